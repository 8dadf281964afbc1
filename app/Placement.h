#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QScreen;
class QWidget;

namespace morvane {

// Where the window opens: at its home place (200, 108), every run (the game
// stores nothing), with outer size 544 x 375, or as near to it as keeps the whole
// window on its screen.
inline constexpr QPoint kHomePlace{200, 108};
inline constexpr QSize kHomeOuterSize{544, 375};

// Where the outer frame `home` goes on a screen whose free area is `available`:
// where it is, when it fits; otherwise moved the least distance that brings it
// fully on the screen. In a direction where the screen is smaller than the frame,
// the frame takes the screen's size at its top or left edge, and the window's own
// scroll bars reach the rest of the controls.
QRect placeOnScreen(const QRect &available, const QRect &home);

// The screen the window opens on: the one that holds its home place, or else the
// primary one.
QScreen *homeScreen();

// Places `window`, not shown yet, so that it is mapped once, at its final size.
// `border` is what the window manager said it will put around it, in the window's
// device pixels; without it the window is placed as if it had none, and its
// outer frame is made exact once it has one (fitOnceActive).
void placeAtHome(QWidget *window, const std::optional<QMargins> &border);

// Makes the outer frame exact, the first time `window` is activated; later calls
// do nothing. Whether it did.
class HomeFit {
public:
    bool fitOnceActive(QWidget *window);

private:
    bool m_fitted = false;
};

} // namespace morvane
