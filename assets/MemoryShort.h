#pragma once

#include <cstddef>

namespace morvane {

// Whether `bytes` more could not be mapped now. The libraries the game loads with
// (Qt's image readers, OpenAL Soft, libpulse) report a refused allocation like any
// other failure; asked right after one fails, this tells a lack of memory (an
// address-space limit, or no memory left to commit) from their own fault.
bool memoryShort(std::size_t bytes);

} // namespace morvane
