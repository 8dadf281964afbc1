#pragma once

// The game's block transfers on QImages (Format_RGB32), for tests that draw
// their expected frames plainly.

#include "Blit.h"
#include "QtSurface.h"

#include <QImage>
#include <QRect>

namespace morvane {

inline Rect rectOf(const QRect &r) {
    return Rect(r.x(), r.y(), r.width(), r.height());
}
// A QImage's pixels as a surface, in place; only read through it.
inline Surface sourceOf(const QImage &image) {
    return Surface::wrap(reinterpret_cast<std::uint32_t *>(const_cast<uchar *>(image.constBits())),
                         image.width(), image.height(), int(image.bytesPerLine()));
}

inline void blit(QImage &dst, int dx, int dy, const Surface &src, const Rect &from, Rop rop) {
    Surface target = surfaceOf(dst);
    blit(target, dx, dy, src, from, rop);
}
inline void blit(QImage &dst, int dx, int dy, const Surface &src, const QRect &from, Rop rop) {
    blit(dst, dx, dy, src, rectOf(from), rop);
}
inline void blit(QImage &dst, int dx, int dy, const QImage &src, const QRect &from, Rop rop) {
    blit(dst, dx, dy, sourceOf(src), rectOf(from), rop);
}
inline void fill(QImage &dst, const QRect &rect, QRgb colour) {
    Surface target = surfaceOf(dst);
    fill(target, rectOf(rect), colour);
}

} // namespace morvane
