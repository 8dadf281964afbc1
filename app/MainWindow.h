#pragma once

#include "Accessibility.h"
#include "Ahead.h"
#include "Game.h"
#include "HandlerErrors.h"
#include "Placement.h"
#include "PlayArea.h"
#include "SoundPort.h"
#include "SoundSet.h"
#include "Startup.h"
#include "TickClock.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QScrollArea;

namespace morvane {


// The main window: lays out the controls a player sees, owns them and hands
// their events to the game; the game's rules live in Game.
class MainWindow : public QWidget, private GameWindow {
    Q_OBJECT
public:
    using SoundFactory = StartedAhead::SoundFactory;
    static SoundFactory defaultSound() { return StartedAhead::defaultSound(); }

    // Builds the window hidden, with its pictures, sounds and a running timer, from
    // what start-up has made ahead (StartedAhead); the sound output is taken last.
    // Throws Error when any of it fails.
    explicit MainWindow(StartedAhead &ahead);
    // The same with no start-up of its own: its jobs start now.
    explicit MainWindow(SoundFactory makeSound = defaultSound());
    ~MainWindow() override;

    // Shows the window at its home place (placeAtHome). Throws Error, the window not
    // shown, when too little memory is left for the running game (kRunningBytes).
    void showAtHomePlace();

    // The game's handlers, each guarded by the application's error box, which
    // also shows what the sound port met meanwhile.
    void start();
    void tick();
    void fire();

    // Ends the game and releases the sound output at once, for an ending that cannot
    // wait for the window to be destroyed (the display has gone). The controls stay
    // but do nothing from then on.
    void endNow();

    Game &game() { return *m_game; }
    const HandlerErrors &handlerErrors() const { return m_errors; }

    static constexpr QSize kControlsExtent{531, 326};

protected:
    bool event(QEvent *event) override;

private:
    // GameWindow
    int aimPosition() const override;
    void enableFire() override;
    void presentFrame(const Surface &frame, const FrameChange &change) override;

    MainWindow(StartedAhead &&ahead, int);
    void showErrorBox(const QString &message);

    // The controls, in the window's own order; outside the window they are found
    // by their object names, which are these.
    QFrame *playPanel = nullptr;
    PlayArea *playArea = nullptr;
    QPushButton *startButton = nullptr;
    TickClock *m_clock = nullptr; // its timer is "tickTimer"
    QScrollBar *aimBar = nullptr;
    QPushButton *fireButton = nullptr;

    QScrollArea *m_scroll = nullptr;
    Announcer *m_announcer = nullptr;
    QWidget *m_client = nullptr;
    std::unique_ptr<SoundSet> m_sounds;
    std::unique_ptr<SoundPort> m_soundOutput;
    std::unique_ptr<Game> m_game;
    std::array<QImage, 2> m_frameImages; // the game's buffers as Qt sees them
    int m_nextFrameImage = 0;
    HandlerErrors m_errors;
    HomeFit m_homeFit;
    std::optional<CountsDescription> m_counts;
    // The border the window manager will give the window, asked ahead (askWindowBorder).
    using BorderJob = std::function<std::optional<QMargins>(std::stop_token)>;
    std::optional<Ahead<BorderJob>> m_border;
    StartedAhead::FontsJob m_fonts; // waited for when it goes, also when building the window fails
};

} // namespace morvane
