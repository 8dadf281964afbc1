#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace morvane {

// The files under assets/ that the program carries inside it (every picture,
// every sound, the icon), compiled in as byte arrays by the morvane_embedded
// library: nothing is read from disk at run time, on any front end.
using Bytes = std::span<const std::uint8_t>;

// The embedded copy of the file at `path` under assets/ ("sounds/tiro1.wav",
// "icon.ico"): a table's `path`. Empty (a null data pointer) when there is none.
Bytes embeddedFile(std::string_view path);

} // namespace morvane
