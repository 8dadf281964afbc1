/*
 * Keeps one 32-bit picture that callers replace whole or draw on through a reference, and copies
 * the exposed part of it to the widget when painted.
 */
#include "PictureControl.h"

#include <QPaintEvent>
#include <QPainter>

namespace morvane {

PictureControl::PictureControl(QWidget *parent, const QString &name, QRect geometry)
    : QWidget(parent) {
    setObjectName(name);
    setGeometry(geometry);
    // The picture covers the control, so nothing is cleared before it is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureControl::setPicture(const QImage &picture) {
    m_picture = picture.convertToFormat(QImage::Format_RGB32);
    resize(m_picture.size());
    update();
}

// Drawing on the returned image schedules no paint; repaintNow() brings it to the screen.
QImage &PictureControl::surface() {
    if (m_picture.isNull()) {
        m_picture = QImage(size(), QImage::Format_RGB32);
        m_picture.fill(Qt::white);
    }
    return m_picture;
}

void PictureControl::repaintNow() {
    repaint();
}

void PictureControl::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    if (m_picture.isNull()) {
        // With WA_OpaquePaintEvent Qt clears nothing, so an empty control must fill its own
        // background.
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // One rectangle serves as target and source, so pixel (10, 20) of the picture lands at (10,
    // 20).
    painter.drawImage(event->rect().topLeft(), m_picture, event->rect());
}

} // namespace morvane
