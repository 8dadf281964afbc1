#include "PlayArea.h"

#include "QtSurface.h"
#include "X11Frames.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace morvane {

namespace {

// Writes the pixels of `from` (a rectangle of src) into `to`, whose top-left
// corner they fill, each as a scale x scale block: nearest neighbour at a whole
// factor, with no filtering.
template <int Scale>
void replicateRows(const quint32 *in, qsizetype inStride, int width, int rows, quint32 *to,
                   qsizetype toStride, int scale) {
    if constexpr (Scale != 0)
        scale = Scale;
    for (int y = 0; y < rows; ++y, in += inStride, to += scale * toStride) {
        quint32 *out = to;
        for (int x = 0; x < width; ++x, out += scale)
            for (int i = 0; i < scale; ++i)
                out[i] = in[x];
        for (int i = 1; i < scale; ++i)
            std::copy_n(to, width * scale, to + i * toStride);
    }
}

// Built for AVX2 as well and picked at run time: code before it in this process
// can leave the upper halves of the vector registers in use, and then the plain
// SSE build of this loop ran ten times slower (measured at scale factor 3).
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void replicate(const QImage &src, const QRect &from, quint32 *to, qsizetype toStride, int scale) {
    const auto *in = reinterpret_cast<const quint32 *>(src.constScanLine(from.top())) + from.left();
    const qsizetype inStride = src.bytesPerLine() / 4;
    switch (scale) {
    case 2:
        replicateRows<2>(in, inStride, from.width(), from.height(), to, toStride, 2);
        break;
    case 3:
        replicateRows<3>(in, inStride, from.width(), from.height(), to, toStride, 3);
        break;
    default:
        replicateRows<0>(in, inStride, from.width(), from.height(), to, toStride, scale);
    }
}

// The 32-bit image being painted (the window's backing store), when the painter
// reaches it in whole device pixels: replicated pixels can go straight there
// instead of through a second copy. Null otherwise (a grab paints a pixmap).
QImage *directTarget(QPainter &painter) {
    QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
        f != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
        t.dy() != std::floor(t.dy()))
        return nullptr;
    return image;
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

PlayArea::~PlayArea() {
    unwatch();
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
    m_windowHoldsPicture = false; // the window's pixels are Qt's again
    m_qtCopyOld = false;
    forgetPlace();
    repaint();
}

void PlayArea::showFrame(const QImage &frame, const FrameChange &change) {
    const bool hadFrame = m_frame && m_frame->size() == frame.size();
    m_frame = &frame;
    if (!hadFrame)
        forgetPlace();
    if (!m_place.known)
        renewPlace();
    if (hadFrame && showDirectly(change))
        return;
    m_windowHoldsPicture = false;
    if (!hadFrame || std::exchange(m_qtCopyOld, false)) {
        repaint();
        return;
    }
    const qreal ratio = m_place.ratio;
    if (ratio == std::floor(ratio)) {
        // A picture pixel is a whole number of device pixels from the corner: the
        // window system moves what slid, and our pixels are the control's.
        if (!change.scrolled.isEmpty())
            scroll(change.by.x, change.by.y, qRect(change.scrolled));
        QRegion changed; // also what the scroll uncovered
        for (const Rect &r : change.changed)
            changed += qRect(r);
        repaint(changed);
        return;
    }
    QRegion logical = logicalRect(qRect(change.scrolled));
    for (const Rect &r : change.changed)
        logical += logicalRect(qRect(r));
    repaint(logical);
}

// Where the control lies in its window, in its own pixels, when none of it is
// cut off by a parent (a scrolled or too small window).
bool PlayArea::wholeInWindow(QPoint &offset) const {
    offset = QPoint(0, 0);
    for (const QWidget *w = this; !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        const QWidget *parent = w->parentWidget();
        if (!parent || !w->isVisible() || !QRect(-offset, parent->size()).contains(rect()))
            return false;
    }
    return true;
}

// Asks Qt and the server what a frame needs, once until something changes it.
void PlayArea::renewPlace() {
    if (m_watchedWidgets.empty())
        for (QWidget *w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            w->installEventFilter(this);
            m_watchedWidgets.emplace_back(w);
        }
    Place place;
    place.known = true;
    place.ratio = devicePixelRatioF();
    place.picture = shown().size();
    place.scale = int(place.ratio);
    QWindow *handle = window()->windowHandle();
    watch(handle);
    QPoint offset;
    if (place.scale == place.ratio && handle && handle->isExposed() && wholeInWindow(offset)) {
        if (!m_x11Tried) {
            m_x11Tried = true;
            m_x11 = X11Frames::forApplication();
        }
        place.window = uint32_t(handle->winId());
        place.origin = offset * place.scale;
        place.direct = m_x11 && m_x11->target(place.window);
    }
    if (!place.direct || place.scale != m_place.scale || place.origin != m_place.origin ||
        place.picture != m_place.picture || place.window != m_place.window)
        m_windowHoldsPicture = false;
    m_place = place;
}

// Follows the window's events that can move the picture or change its scale.
void PlayArea::watch(QWindow *handle) {
    if (handle == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    QObject::disconnect(m_screenChanged);
    QObject::disconnect(m_logicalDpi);
    QObject::disconnect(m_physicalDpi);
    m_watchedWindow = handle;
    if (!handle)
        return;
    handle->installEventFilter(this);
    const auto watchScreen = [this](QScreen *screen) {
        QObject::disconnect(m_logicalDpi);
        QObject::disconnect(m_physicalDpi);
        if (!screen)
            return;
        m_logicalDpi =
            connect(screen, &QScreen::logicalDotsPerInchChanged, this, &PlayArea::forgetPlace);
        m_physicalDpi =
            connect(screen, &QScreen::physicalDotsPerInchChanged, this, &PlayArea::forgetPlace);
    };
    watchScreen(handle->screen());
    m_screenChanged =
        connect(handle, &QWindow::screenChanged, this, [this, watchScreen](QScreen *s) {
            forgetPlace();
            watchScreen(s);
        });
}

void PlayArea::unwatch() {
    for (const QPointer<QWidget> &w : m_watchedWidgets)
        if (w)
            w->removeEventFilter(this);
    m_watchedWidgets.clear();
    watch(nullptr);
}

bool PlayArea::showDirectly(const FrameChange &change) {
    if (!m_place.direct)
        return false;
    if (!m_windowHoldsPicture) {
        // From Qt's pixels to ours: the whole picture, once.
        putDirectly(QRect(QPoint(0, 0), m_place.picture));
        m_windowHoldsPicture = true;
    } else {
        // What slid goes as pixels too, last: a put too large for xcb's buffer is
        // written at once, with what the buffer holds, so the tick is one write.
        for (const Rect &r : change.changed)
            if (!change.scrolled.contains(r))
                putDirectly(qRect(r));
        putDirectly(qRect(change.scrolled));
    }
    m_x11->flush();
    m_qtCopyOld = true;
    return true;
}

// The picture's pixels of `pictureRect`, each a scale x scale block, into the window.
void PlayArea::putDirectly(const QRect &pictureRect) {
    const QImage &picture = shown();
    const QRect r = pictureRect & QRect(QPoint(0, 0), m_place.picture);
    if (r.isEmpty())
        return;
    const int scale = m_place.scale;
    const QRect device(m_place.origin + r.topLeft() * scale, r.size() * scale);
    if (scale == 1) {
        m_x11->put(reinterpret_cast<const quint32 *>(picture.constScanLine(r.top())) + r.left(),
                   picture.bytesPerLine() / 4, device);
        return;
    }
    uint32_t *to = m_x11->scratch(size_t(device.width()) * size_t(device.height()));
    replicate(picture, r, to, device.width(), scale);
    m_x11->put(to, device.width(), device);
}

// A move, resize, showing, hiding or new parent of this control or an ancestor, or
// `alsoMoving` (this control's new screen, an ancestor's new native window).
void PlayArea::placeMayHaveMoved(QEvent::Type type, QEvent::Type alsoMoving) {
    switch (type) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        forgetPlace();
        break;
    case QEvent::ParentChange:
        unwatch();
        forgetPlace();
        break;
    default:
        if (type == alsoMoving)
            forgetPlace();
        break;
    }
}

bool PlayArea::event(QEvent *event) {
    placeMayHaveMoved(event->type(), QEvent::ScreenChangeInternal);
    return QWidget::event(event);
}

bool PlayArea::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedWindow) {
        // Qt shows its own copy of the window's pixels where the window is
        // uncovered: it is painted from the frame first.
        if (event->type() == QEvent::Expose) {
            forgetPlace();
            if (std::exchange(m_qtCopyOld, false))
                update();
        }
        return QWidget::eventFilter(watched, event);
    }
    placeMayHaveMoved(event->type(), QEvent::WinIdChange); // an ancestor's
    return QWidget::eventFilter(watched, event);
}

void PlayArea::keepFrameCopy() {
    if (!m_frame)
        return;
    m_own = m_frame->copy();
    m_frame = nullptr;
}

// The control's pixels, in its own coordinates, that show `pictureRect`.
QRect PlayArea::logicalRect(const QRect &pictureRect) const {
    const qreal ratio = m_place.ratio;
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
    // From here on in device pixels: every copy below is 1:1, never resampled.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    QImage *direct = at.scale > 1 ? directTarget(painter) : nullptr;
    const QPoint directOffset = direct ? painter.deviceTransform().map(QPoint(0, 0)) : QPoint();
    for (const QRect &logical : event->region()) {
        const QRect device = toDevice(logical, ratio);
        if (!drawn.contains(device)) // the border at a fractional ratio
            for (const QRect &border : QRegion(device).subtracted(drawn))
                painter.fillRect(border, Qt::black);
        const QRect inside = device & drawn;
        if (inside.isEmpty())
            continue;
        const QRect from = inside.translated(-at.origin);
        // A clip of one rectangle keeps Qt on its plain row copy; the region's
        // own clip would send every pixel through its general path.
        painter.setClipRect(inside);
        if (at.scale == 1) {
            painter.drawImage(inside.topLeft(), picture, from);
            continue;
        }
        const int s = at.scale;
        const QRect source(QPoint(from.left() / s, from.top() / s),
                           QPoint(from.right() / s, from.bottom() / s));
        if (direct && direct->rect().contains(inside.translated(directOffset)) &&
            (from.left() % s | from.top() % s | (from.right() + 1) % s | (from.bottom() + 1) % s) ==
                0) {
            // Whole blocks: replicated straight into the pixels being painted.
            const QPoint to = inside.topLeft() + directOffset;
            replicate(picture, source,
                      reinterpret_cast<quint32 *>(direct->scanLine(to.y())) + to.x(),
                      direct->bytesPerLine() / 4, s);
            continue;
        }
        // The picture pixels under it, replicated into a block of their own: small
        // and contiguous, so it stays in the cache between the two copies.
        const QSize blocks = source.size() * s;
        m_scaled.resize(size_t(blocks.width()) * size_t(blocks.height()));
        replicate(picture, source, m_scaled.data(), blocks.width(), s);
        const QImage scaled(reinterpret_cast<const uchar *>(m_scaled.data()), blocks.width(),
                            blocks.height(), blocks.width() * 4, QImage::Format_RGB32);
        painter.drawImage(inside.topLeft(), scaled,
                          QRect(from.topLeft() - source.topLeft() * s, inside.size()));
    }
}

} // namespace morvane
