/*
 * Pixel copying and filling on 32-bit surfaces: both functions first clip to the surfaces
 * involved, then work row by row, so rectangles reaching outside are cut down, not rejected.
 */
#include "Blit.h"

#include <algorithm>
#include <cstring>

namespace morvane {

void blit(Surface &dst, int dx, int dy, const Surface &src, const Rect &from, Rop rop) {
    const Rect source = from & src.rect();
    // Cutting the source's left or top moves the destination equally: from.x = -3 clipped to 0
    // adds 3 to dx.
    dx += source.x - from.x;
    dy += source.y - from.y;
    // Clip the destination rectangle, then move the source corner by as much.
    const Rect target = Rect(dx, dy, source.w, source.h) & dst.rect();
    if (target.isEmpty())
        return;
    // With dx = -5 the target starts at 0, so reading starts 5 pixels into the source.
    const int sx = source.x + (target.x - dx);
    const int sy = source.y + (target.y - dy);
    const int w = target.w;
    for (int row = 0; row < target.h; ++row) {
        const std::uint32_t *s = src.row(sy + row) + sx;
        std::uint32_t *d = dst.row(target.y + row) + target.x;
        switch (rop) {
        case Rop::Copy:
            std::memmove(d, s, size_t(w) * 4);
            break;
        // All 32 bits take part: a mask pixel of 0xffffffff keeps the destination, 0 clears it for
        // a later Or.
        case Rop::And:
            for (int i = 0; i < w; ++i)
                d[i] &= s[i];
            break;
        case Rop::Or:
            for (int i = 0; i < w; ++i)
                d[i] |= s[i];
            break;
        }
    }
}

void fill(Surface &dst, const Rect &rect, Rgb colour) {
    const Rect target = rect & dst.rect();
    if (target.isEmpty())
        return;
    const std::uint32_t value = colour | 0xff000000u;
    // Stride is in bytes; equality means no padding between rows that a single run would
    // overwrite.
    if (target.w == dst.width() && dst.stride() == dst.width() * 4) {
        // Whole rows lie end to end: one run.
        std::fill_n(dst.row(target.y), size_t(target.h) * size_t(target.w), value);
        return;
    }
    for (int row = 0; row < target.h; ++row)
        std::fill_n(dst.row(target.y + row) + target.x, target.w, value);
}

} // namespace morvane
