#pragma once

#include <QImage>
#include <QWidget>

namespace morvane {

// The play area: shows the last picture it was given at its top-left corner,
// neither stretched nor centred.
class PlayArea : public QWidget {
    Q_OBJECT
public:
    PlayArea(QWidget *parent, QRect geometry);

    // Takes a picture, kept in the display's pixel format, and draws it on the
    // screen before returning.
    void showPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

} // namespace morvane
