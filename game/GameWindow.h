#pragma once

#include <QImage>

namespace morvane {

// What the game needs from the window around it. The main window implements it
// with its controls; tests and the replay tool with plain values.
class GameWindow {
public:
    virtual ~GameWindow() = default;
    // The aim bar's position, 0 to 500: the cannon's left edge.
    virtual int aimPosition() const = 0;
    // Lets the player press "DISPARAR" from now on.
    virtual void enableFire() = 0;
    // Shows a finished frame in the play area before returning.
    virtual void presentFrame(const QImage &frame) = 0;
};

} // namespace morvane
