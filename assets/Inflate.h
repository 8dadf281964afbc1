#pragma once

#include "Embedded.h"

#include <cstdint>
#include <vector>

namespace morvane {

// Decompresses a zlib stream (RFC 1950, deflate inside: RFC 1951) that must give
// exactly `size` bytes, into `out`. False when the stream is damaged, cut short,
// fails its checksum, uses a preset dictionary, or gives more or fewer bytes.
// It never writes past `size` bytes, whatever the stream says. Throws
// std::bad_alloc when those bytes cannot be had.
bool inflateZlib(Bytes stream, std::size_t size, std::vector<std::uint8_t> &out);

} // namespace morvane
