#pragma once

#include "MainWindow.h"
#include "RecordingPlayer.h"
#include "WindowControls.h"

#include <QTest>
#include <memory>

namespace morvane {

// The real main window shown at its home place, with a sound player that
// records (Player, a RecordingPlayer or one derived from it) and its tick timer
// stopped: the test runs the handler itself. Its controls are found by name.
template <class Player = RecordingPlayer> struct ShownWindow {
    ShownWindow()
        : window([this](const SoundSet &) {
              auto recorder = std::make_unique<Player>();
              player = recorder.get();
              return recorder;
          }),
          controls(window) {
        controls.tickTimer->stop();
        window.showAtHomePlace();
        activated = QTest::qWaitForWindowActive(&window);
    }
    Player *player = nullptr;
    MainWindow window;
    WindowControls controls;
    bool activated = false;
};

} // namespace morvane
