#pragma once

#include "Surface.h"

#include <QImage>
#include <QPoint>
#include <QRect>

namespace morvane {

// The core's surface seen as a QImage without a copy: the image paints from the
// surface's pixels, which must outlive it. Format_RGB32 is the same 0xffRRGGBB
// word a pixel.
inline QImage imageOf(const Surface &surface) {
    return QImage(surface.bytes(), surface.width(), surface.height(), surface.stride(),
                  QImage::Format_RGB32);
}
// A copy of a surface's pixels as a QImage of its own.
inline QImage imageCopyOf(const Surface &surface) {
    return imageOf(surface).copy();
}
// A Format_RGB32 QImage seen as a surface, in place.
inline Surface surfaceOf(QImage &image) {
    return Surface::wrap(reinterpret_cast<std::uint32_t *>(image.bits()), image.width(),
                         image.height(), int(image.bytesPerLine()));
}

inline QRect qRect(const Rect &r) {
    return r.isEmpty() ? QRect() : QRect(r.x, r.y, r.w, r.h);
}
inline QPoint qPoint(Point p) {
    return QPoint(p.x, p.y);
}

} // namespace morvane
