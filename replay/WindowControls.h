/*
 * Looks up the window's controls once, at construction, and keeps plain pointers for the replay
 * script to click, set and stop. The window's object tree owns the controls, so the pointers hold
 * only while the window lives.
 */
#pragma once

#include "MainWindow.h"
#include "PlayArea.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace morvane {

// The main window's controls, found by their object names, as any tool outside
// the window finds them.
struct WindowControls {
    explicit WindowControls(const MainWindow &window)
        : playPanel(find<QFrame>(window, "playPanel")),
          playArea(find<PlayArea>(window, "playArea")),
          startButton(find<QPushButton>(window, "startButton")),
          tickTimer(find<QTimer>(window, "tickTimer")), aimBar(find<QScrollBar>(window, "aimBar")),
          fireButton(find<QPushButton>(window, "fireButton")) {}

    QFrame *playPanel;
    PlayArea *playArea;
    QPushButton *startButton;
    QTimer *tickTimer;
    QScrollBar *aimBar;
    QPushButton *fireButton;

private:
    template <class Control> static Control *find(const MainWindow &window, const char *name) {
        auto *control = window.findChild<Control *>(QLatin1String(name));
        // qFatal does not return, so a constructed WindowControls has no null pointer and its
        // users need no checks.
        if (!control)
            qFatal("the main window has no control named %s", name);
        return control;
    }
};

} // namespace morvane
