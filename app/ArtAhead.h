#pragma once

#include "GameArt.h"

namespace morvane {

// Starts decoding the game's pictures on a thread of their own, once, so that
// they are ready by the time the window asks for them (takeGameArt); while memory
// is short, or where no thread can start, they are decoded when taken. Whether
// they are being decoded.
bool loadGameArtAhead();
// The pictures decoded ahead, waiting for them, or else decoded now. Throws Error
// as loadGameArt does.
GameArt takeGameArt();

} // namespace morvane
