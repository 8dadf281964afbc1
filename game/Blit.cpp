/*
 * Copies or combines pixel rectangles between 32-bit images, and fills rectangles with one colour.
 * Both functions clip first and return when nothing is left, so their raw pointer loops run only
 * over the clipped area.
 */
#include "Blit.h"

#include <algorithm>
#include <cstring>

namespace morvane {

void blit(QImage &dst, int dx, int dy, const QImage &src, const QRect &from, Rop rop) {
    Q_ASSERT(dst.format() == QImage::Format_RGB32 && src.format() == QImage::Format_RGB32);
    QRect source = from.intersected(src.rect());
    // Cutting the source's left or top edge moves the destination equally: with from.x() = -3, dx
    // grows by 3.
    dx += source.x() - from.x();
    dy += source.y() - from.y();
    // Clip the destination rectangle, then move the source corner by as much.
    const QRect target = QRect(dx, dy, source.width(), source.height()).intersected(dst.rect());
    if (target.isEmpty())
        return;
    // With dx = -5, target.x() is 0 and reading starts 5 pixels further into the source.
    const int sx = source.x() + (target.x() - dx);
    const int sy = source.y() + (target.y() - dy);
    const int w = target.width();

    const int srcStride = src.bytesPerLine();
    const uchar *srcBits = src.constBits();
    const int dstStride = dst.bytesPerLine();
    uchar *dstBits = dst.bits();
    for (int row = 0; row < target.height(); ++row) {
        const auto *s = reinterpret_cast<const quint32 *>(srcBits + (sy + row) * srcStride) + sx;
        auto *d =
            reinterpret_cast<quint32 *>(dstBits + (target.y() + row) * dstStride) + target.x();
        switch (rop) {
        case Rop::Copy:
            // Unlike memcpy, memmove allows the two runs to overlap within a row.
            std::memmove(d, s, size_t(w) * 4);
            break;
        // A white source pixel keeps the destination; 0xff000000 turns it black.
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

void fill(QImage &dst, const QRect &rect, QRgb colour) {
    Q_ASSERT(dst.format() == QImage::Format_RGB32);
    const QRect target = rect.intersected(dst.rect());
    if (target.isEmpty())
        return;
    // Format_RGB32 expects 0xff in the top byte, whatever alpha the caller passed.
    const quint32 value = colour | 0xff000000u;
    // Counted in pixels, not bytes.
    const qsizetype stride = dst.bytesPerLine() / 4;
    quint32 *first = reinterpret_cast<quint32 *>(dst.bits()) + target.y() * stride + target.x();
    if (target.width() == stride) { // whole rows lie end to end: one run
        std::fill_n(first, qsizetype(target.height()) * stride, value);
        return;
    }
    for (int row = 0; row < target.height(); ++row)
        std::fill_n(first + row * stride, target.width(), value);
}

} // namespace morvane
