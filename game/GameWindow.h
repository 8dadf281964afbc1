#pragma once

#include <QImage>
#include <QRegion>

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
    // Shows a finished frame in the play area before returning. The game leaves
    // the frame untouched and alive until its next call, so the window may paint
    // from it at any time instead of copying it. `changed` holds every pixel where
    // it differs from the frame given before (the whole frame the first time).
    virtual void presentFrame(const QImage &frame, const QRegion &changed) = 0;
};

} // namespace morvane
