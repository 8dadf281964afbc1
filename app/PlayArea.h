#pragma once

#include "GameWindow.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <vector>

namespace morvane {

// The play area: shows a picture with every picture pixel as an equal square
// block of device pixels. At a whole device pixel ratio (1, 2, 3) a picture pixel
// is ratio x ratio device pixels and the picture sits at the top-left corner, as
// large as the control; at a fractional ratio (1.5) it is shown at the largest
// whole scale that fits and centred, black around it.
class PlayArea : public QWidget {
    Q_OBJECT
public:
    PlayArea(QWidget *parent, QRect geometry);

    // Shows a copy of a picture of its own (the title), drawn before returning.
    void showPicture(const QImage &picture);
    // Shows the game's frame without copying it: paints from `frame`, which must
    // stay unchanged and alive until the next showFrame, showPicture or
    // keepFrameCopy. Scrolls and repaints as `change` says (in frame pixels)
    // before returning, or repaints all of it when it showed something else.
    void showFrame(const QImage &frame, const FrameChange &change);
    // Goes on showing the frame from a copy of its own: for when the game's
    // buffers go away.
    void keepFrameCopy();

    // How a picture lands on the device pixels of this control.
    struct Placement {
        int scale;     // device pixels per picture pixel, each way
        QPoint origin; // the picture's top-left corner in device pixels
    };
    static Placement placement(QSize widgetSize, qreal devicePixelRatio, QSize pictureSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage &shown() const { return m_frame ? *m_frame : m_own; }
    QRect logicalRect(const QRect &pictureRect) const;

    QImage m_own;                    // the picture of our own, until the first frame
    const QImage *m_frame = nullptr; // the game's frame, painted from in place
    std::vector<quint32> m_scaled;   // picture pixels replicated, above scale 1
};

} // namespace morvane
