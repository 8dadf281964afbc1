#pragma once

#include <QImage>
#include <QWidget>

namespace morvane {

// A picture control: holds one picture and shows it at its top-left corner,
// neither stretched nor centred.
class PictureControl : public QWidget {
    Q_OBJECT
public:
    PictureControl(QWidget *parent, const QString &name, QRect geometry);

    // Takes a picture, kept in the display's pixel format, and the picture's size.
    void setPicture(const QImage &picture);
    bool hasPicture() const { return !m_picture.isNull(); }

    // The picture's drawing surface; a control that holds none makes a pure
    // white one of its own size on the first request and keeps it.
    QImage &surface();

    // Draws the picture on the screen before returning.
    void repaintNow();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

} // namespace morvane
