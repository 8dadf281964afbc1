#pragma once

#include <QImage>
#include <QRect>

namespace morvane {

// The three raster operations of a block transfer, on the 32-bit colour values.
enum class Rop { Copy, And, Or };

// Copies `from` (a rectangle of src) to (dx, dy) of dst with `rop`, dropping
// whatever would land outside dst. Both surfaces must be Format_RGB32.
void blit(QImage &dst, int dx, int dy, const QImage &src, const QRect &from, Rop rop);

// Fills [rect) of dst with colour, clipped to dst.
void fill(QImage &dst, const QRect &rect, QRgb colour);

} // namespace morvane
