#pragma once

#include "Surface.h"

namespace morvane {

// The three raster operations of a block transfer, on the 32-bit colour values.
enum class Rop { Copy, And, Or };

// Copies `from` (a rectangle of src) to (dx, dy) of dst with `rop`, dropping
// whatever would land outside dst.
void blit(Surface &dst, int dx, int dy, const Surface &src, const Rect &from, Rop rop);

// Fills [rect) of dst with colour (made opaque), clipped to dst.
void fill(Surface &dst, const Rect &rect, Rgb colour);

} // namespace morvane
