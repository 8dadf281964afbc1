/*
 * Derives the window's outer frame from its home place and the screen's free area, then takes the
 * border off to get the client size. This is done before showing, with the announced border, and
 * once more on activation, with the margins Qt reports by then. Both passes share placedOuter, so
 * the second changes nothing when screen and margins agree.
 */
#include "Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace morvane {

namespace {

// The outer frame the window takes on `screen`.
QRect placedOuter(const QScreen *screen) {
    const QRect home(kHomePlace, kHomeOuterSize);
    return screen ? placeOnScreen(screen->availableGeometry(), home) : home;
}

} // namespace

QRect placeOnScreen(const QRect &available, const QRect &home) {
    if (available.isEmpty())
        return home;
    // One direction at a time: the span [pos, pos + length) moved the least distance
    // that puts it inside [start, start + room), shortened to the room if longer.
    const auto fit = [](int pos, int length, int start, int room) {
        // Shortening first keeps clamp's upper bound from falling below start. With 640 x 480 free
        // at (0, 0), x moves from 200 to 640 - 544 = 96 and y from 108 to 480 - 375 = 105.
        length = std::min(length, room);
        return std::pair{std::clamp(pos, start, start + room - length), length};
    };
    const auto [x, width] = fit(home.x(), home.width(), available.x(), available.width());
    const auto [y, height] = fit(home.y(), home.height(), available.y(), available.height());
    return QRect(x, y, width, height);
}

QScreen *homeScreen() {
    QScreen *screen = QGuiApplication::screenAt(kHomePlace);
    return screen ? screen : QGuiApplication::primaryScreen();
}

void placeAtHome(QWidget *window, const std::optional<QMargins> &border) {
    const QRect outer = placedOuter(homeScreen());
    QMargins frame;
    if (border) {
        // resize() takes logical pixels: at ratio 2, a 60-pixel top border counts as 30. The
        // native window must already exist here.
        const qreal ratio = window->windowHandle()->devicePixelRatio();
        frame = QMargins(qRound(border->left() / ratio), qRound(border->top() / ratio),
                         qRound(border->right() / ratio), qRound(border->bottom() / ratio));
    }
    window->resize(outer.size().shrunkBy(frame));
    window->move(outer.topLeft());
}

bool HomeFit::fitOnceActive(QWidget *window) {
    if (m_fitted)
        return false;
    // Set before resizing and moving, so an activation during either does nothing.
    m_fitted = true;
    const QWindow *native = window->windowHandle();
    const QMargins frame = native ? native->frameMargins() : QMargins();
    const QRect outer =
        placedOuter(native && native->screen() ? native->screen() : homeScreen());
    const QSize client = outer.size().shrunkBy(frame);
    if (window->size() != client)
        window->resize(client);
    if (window->frameGeometry().topLeft() != outer.topLeft())
        window->move(outer.topLeft());
    return true;
}

} // namespace morvane
