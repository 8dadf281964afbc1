#pragma once

#include <QImage>

namespace morvane {

// The stored pictures the game shows and builds its frames from, as
// Format_RGB32 surfaces, read-only once loaded.
struct GameArt {
    QImage title;     // 524 x 254, shown until the first frame
    QImage ground;    // 131 x 100, tiled along the bottom
    QImage cannon;    // 48 x 32: sprite | mask; also the shell pixel and the hole block
    QImage flash;     // 20 x 13: sprite | mask
    QImage tank;      // 128 x 32
    QImage explosion; // 128 x 350: seven frames of 50 rows
};

// Decodes the embedded pictures. Throws Error on the first one that fails.
GameArt loadGameArt();

// Starts decoding them on a thread of their own, once, so that they are ready by
// the time the window asks for them (takeGameArt); while memory is short, or where
// no thread can start, they are decoded when taken. Whether they are being decoded.
bool loadGameArtAhead();
// The pictures decoded ahead, waiting for them, or else decoded now. Throws Error
// as loadGameArt does.
GameArt takeGameArt();

} // namespace morvane
