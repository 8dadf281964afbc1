#pragma once

#include "Surface.h"

namespace morvane {

// The stored pictures the game shows and builds its frames from, 0xffRRGGBB a
// pixel, read-only once loaded.
struct GameArt {
    Surface title;     // 524 x 254, shown until the first frame
    Surface ground;    // 131 x 100, tiled along the bottom
    Surface cannon;    // 48 x 32: sprite | mask; also the shell pixel and the hole block
    Surface flash;     // 20 x 13: sprite | mask
    Surface tank;      // 128 x 32
    Surface explosion; // 128 x 350: seven frames of 50 rows
    Surface hudGlyphs; // the head-up digits, white on black (HudGlyphs.h)
};

// Decodes the embedded pictures. Throws Error on the first one that fails.
GameArt loadGameArt();

} // namespace morvane
