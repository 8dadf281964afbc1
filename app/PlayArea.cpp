#include "PlayArea.h"

#include <QPaintEvent>
#include <QPainter>

#include <cstring>

namespace morvane {

PlayArea::PlayArea(QWidget *parent, QRect geometry) : QWidget(parent) {
    setGeometry(geometry);
    // The picture covers the control, so nothing is cleared before it is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlayArea::showPicture(const QImage &picture) {
    if (picture.format() == QImage::Format_RGB32 && m_picture.size() == picture.size() &&
        m_picture.format() == picture.format() && m_picture.isDetached())
        // Frames come every tick at the same size: reuse our own pixels.
        std::memcpy(m_picture.bits(), picture.constBits(), size_t(picture.sizeInBytes()));
    else
        m_picture = picture.convertToFormat(QImage::Format_RGB32).copy();
    repaint();
}

void PlayArea::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(event->rect().topLeft(), m_picture, event->rect());
}

} // namespace morvane
