// A stand-in for the game in the harness check (harness_standins.py): a window
// titled "Morvane", of the main window's size, that never draws a picture and
// never changes. Every end-to-end test that starts the game must fail against it.
// With --placed it also takes the game's own place and outer size on the screen
// (morvane::placeOnScreen), so that only what it shows gives it away: every
// placement test must fail against that too.

#include "Placement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstring>

namespace {

// The frame the game takes on the screen, in device-independent pixels.
QRect homeFrame() {
    const QRect home(morvane::kHomePlace, morvane::kHomeOuterSize);
    const QScreen *screen = morvane::homeScreen();
    return screen ? morvane::placeOnScreen(screen->availableGeometry(), home) : home;
}

// Once the window manager has framed it (its first activation), the window's
// outer frame is made the game's, as the game makes its own.
class PlacedWindow : public QWidget {
protected:
    bool event(QEvent *event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::WindowActivate && !m_fitted) {
            m_fitted = true;
            const QRect outer = homeFrame();
            resize(outer.size().shrunkBy(windowHandle()->frameMargins()));
            move(outer.topLeft());
        }
        return handled;
    }

private:
    bool m_fitted = false;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const bool placed = argc > 1 && std::strcmp(argv[1], "--placed") == 0;
    PlacedWindow placedWindow;
    QWidget stillWindow;
    QWidget &window = placed ? placedWindow : stillWindow;
    window.setWindowTitle(QStringLiteral("Morvane"));
    window.setStyleSheet(QStringLiteral("background: #808080"));
    if (placed) {
        const QRect outer = homeFrame();
        window.resize(outer.size());
        window.move(outer.topLeft());
        window.show();
        window.activateWindow();
    } else {
        window.resize(542, 350);
        window.show();
    }
    return app.exec();
}
