#pragma once

#include "GameWindow.h"

#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace morvane {

class X11Frames;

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

    ~PlayArea() override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QImage &shown() const { return m_frame ? *m_frame : m_own; }
    QRect logicalRect(const QRect &pictureRect) const;
    bool showDirectly(const FrameChange &change);
    bool wholeInWindow(QPoint &offset) const;
    void putDirectly(const QRect &pictureRect);
    void renewPlace();
    void forgetPlace() { m_place.known = false; }
    void placeMayHaveMoved(QEvent::Type type, QEvent::Type alsoMoving);
    void watch(QWindow *handle);
    void unwatch();

    QImage m_own;                    // the picture of our own, until the first frame
    const QImage *m_frame = nullptr; // the game's frame, painted from in place
    std::vector<quint32> m_scaled;   // picture pixels replicated, above scale 1

    // Where the picture lands, kept between frames: a tick asks Qt nothing. Forgotten
    // on the events that can change it (this control's or an ancestor's move, resize,
    // showing, hiding or new parent, the window's new native window, screen or
    // exposure, the screen's new resolution) and asked afresh at the next frame.
    struct Place {
        bool known = false;
        qreal ratio = 1;     // device pixels per logical pixel
        bool direct = false; // frames may go straight to the window
        int scale = 1;       // device pixels per picture pixel, when direct
        QPoint origin;       // the picture's corner in the window, device pixels
        QSize picture;       // the picture's size in picture pixels
        uint32_t window = 0;
    };
    Place m_place;

    // On X11 at a whole scale, frames after the first go to the window directly
    // (X11Frames) while the control is wholly in view. Qt's copy of the control's
    // pixels then grows old; it is painted again before Qt shows it (an expose) or
    // when frames go through Qt again.
    std::unique_ptr<X11Frames> m_x11;
    bool m_x11Tried = false;
    bool m_qtCopyOld = false;
    bool m_windowHoldsPicture = false; // the window shows the last frame where Place says
    QPointer<QWindow> m_watchedWindow;
    std::vector<QPointer<QWidget>> m_watchedWidgets; // the ancestors, to the window
    QMetaObject::Connection m_screenChanged, m_logicalDpi, m_physicalDpi;
};

} // namespace morvane
