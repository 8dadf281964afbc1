#include "PlayArea.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace morvane {

namespace {

// Writes the pixels of `from` (a rectangle of src) into dst, each as a
// scale x scale block: nearest neighbour at a whole factor, with no filtering.
template <int Scale>
void replicateAt(const QImage &src, const QRect &from, QImage &dst, int scale = Scale) {
    const size_t rowBytes = size_t(from.width()) * size_t(scale) * 4;
    for (int y = from.top(); y <= from.bottom(); ++y) {
        const auto *in = reinterpret_cast<const quint32 *>(src.constScanLine(y)) + from.left();
        uchar *first = dst.scanLine(y * scale) + size_t(from.left()) * size_t(scale) * 4;
        auto *out = reinterpret_cast<quint32 *>(first);
        for (int x = 0; x < from.width(); ++x)
            for (int i = 0; i < (Scale ? Scale : scale); ++i)
                *out++ = in[x];
        for (int i = 1; i < scale; ++i)
            std::memcpy(dst.scanLine(y * scale + i) + size_t(from.left()) * size_t(scale) * 4,
                        first, rowBytes);
    }
}

void replicate(const QImage &src, const QRect &from, QImage &dst, int scale) {
    switch (scale) {
    case 2:
        replicateAt<2>(src, from, dst);
        break;
    case 3:
        replicateAt<3>(src, from, dst);
        break;
    default:
        replicateAt<0>(src, from, dst, scale);
    }
}

QRect toDevice(const QRect &logical, qreal ratio) {
    return QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio)
        .toAlignedRect();
}

} // namespace

PlayArea::PlayArea(QWidget *parent, QRect geometry) : QWidget(parent) {
    setGeometry(geometry);
    // The picture and its border cover the control, so nothing is cleared first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PlayArea::Placement PlayArea::placement(QSize widgetSize, qreal ratio, QSize pictureSize) {
    const int whole = int(std::floor(ratio + 1e-6));
    const int scale = std::max(1, whole);
    if (std::abs(ratio - whole) < 1e-6)
        return {scale, QPoint(0, 0)};
    const QSize device = toDevice(QRect(QPoint(0, 0), widgetSize), ratio).size();
    const QSize drawn = pictureSize * scale;
    return {scale, QPoint(std::max(0, (device.width() - drawn.width()) / 2),
                          std::max(0, (device.height() - drawn.height()) / 2))};
}

void PlayArea::showPicture(const QImage &picture) {
    m_own = picture.convertToFormat(QImage::Format_RGB32).copy();
    m_frame = nullptr;
    repaint();
}

void PlayArea::showFrame(const QImage &frame, const QRegion &changed) {
    const bool hadFrame = m_frame && m_frame->size() == frame.size();
    m_frame = &frame;
    if (!hadFrame) {
        repaint();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0) {
        repaint(changed);
        return;
    }
    QRegion logical;
    for (const QRect &r : changed)
        logical += logicalRect(r);
    repaint(logical);
}

void PlayArea::keepFrameCopy() {
    if (!m_frame)
        return;
    m_own = m_frame->copy();
    m_frame = nullptr;
}

// The control's pixels, in its own coordinates, that show `pictureRect`.
QRect PlayArea::logicalRect(const QRect &pictureRect) const {
    const qreal ratio = devicePixelRatioF();
    const Placement at = placement(size(), ratio, shown().size());
    const QRectF device(QPointF(at.origin + pictureRect.topLeft() * at.scale),
                        QSizeF(pictureRect.size() * at.scale));
    return QRectF(device.topLeft() / ratio, device.size() / ratio).toAlignedRect();
}

void PlayArea::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QImage &picture = shown();
    if (picture.isNull()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const Placement at = placement(size(), ratio, picture.size());
    const QRect drawn(at.origin, picture.size() * at.scale);
    if (at.scale > 1 && m_scaled.size() != drawn.size())
        m_scaled = QImage(drawn.size(), QImage::Format_RGB32);
    // From here on in device pixels: every copy below is 1:1, never resampled.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &logical : event->region()) {
        const QRect device = toDevice(logical, ratio);
        if (!drawn.contains(device)) // the border at a fractional ratio
            for (const QRect &border : QRegion(device).subtracted(drawn))
                painter.fillRect(border, Qt::black);
        const QRect inside = device & drawn;
        if (inside.isEmpty())
            continue;
        const QRect from = inside.translated(-at.origin);
        if (at.scale == 1) {
            painter.drawImage(inside.topLeft(), picture, from);
            continue;
        }
        const int s = at.scale;
        replicate(picture,
                  QRect(QPoint(from.left() / s, from.top() / s),
                        QPoint(from.right() / s, from.bottom() / s)),
                  m_scaled, s);
        painter.drawImage(inside.topLeft(), m_scaled, from);
    }
}

} // namespace morvane
