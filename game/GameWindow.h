#pragma once

#include "RectList.h"
#include "Surface.h"

namespace morvane {

// How a frame differs from the one presented before it. First the pixels inside
// `scrolled` move by `by`, as a scroll of that rectangle moves them (what moves
// out of it is dropped; what it uncovers is in `changed`), so that a sprite that
// only slid, as the tank does every tick, need not be drawn again; then the
// pixels of `changed` are new. A window that cannot scroll repaints `scrolled`
// as well.
struct FrameChange {
    // Rectangles that may overlap, held in place: a tick lists a handful, and
    // making them allocates nothing.
    RectList<32> changed;
    Rect scrolled; // empty when nothing moves
    Point by;
};

// What the game needs from the window around it. The main window implements it
// with its controls; the game's own tests with plain values.
class GameWindow {
public:
    virtual ~GameWindow() = default;
    // The aim bar's position, 0 to 500: the cannon's left edge.
    virtual int aimPosition() const = 0;
    // Lets the player press "DISPARAR" from now on.
    virtual void enableFire() = 0;
    // Shows a finished frame in the play area before returning. The game leaves
    // the frame untouched and alive until its next call, so the window may paint
    // from it at any time instead of copying it. `change` tells where it differs
    // from the frame given before (all of it the first time).
    virtual void presentFrame(const Surface &frame, const FrameChange &change) = 0;
};

} // namespace morvane
