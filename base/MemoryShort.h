#pragma once

#include <cstddef>

namespace morvane {

// Whether `bytes` more could not be mapped now. The libraries the game loads with
// (Qt's image readers, OpenAL Soft, libpulse) report a refused allocation like any
// other failure; asked right after one fails, this tells a lack of memory (an
// address-space limit, or no memory left to commit) from their own fault.
bool memoryShort(std::size_t bytes);

// How much must be there to be had for a failure at start-up not to be memory's:
// what the sound output maps while it opens, about 420 MiB (four client pools of
// libpulse's, 64 MiB each: two connections, each with the server's pool too; and
// the stacks and heaps of the threads of OpenAL, libpulse and its own). It opens on
// a thread of its own while the window is built, and gives that back when it
// fails, so a step that failed meanwhile may have met that peak and not find it
// after.
inline constexpr std::size_t kStartupPeakBytes = std::size_t(512) << 20;

// How much must be there to be had, once the window is made and before it is
// shown, for the running game: what its first paints, the first frames of a game
// and its head-up texts map (from there to the end of a game the program grew by
// 4.3 to 6.2 MiB; with 1 MiB or less left there, its window came up and froze, or
// the program quit), with room to spare.
inline constexpr std::size_t kRunningBytes = std::size_t(16) << 20;

} // namespace morvane
