#pragma once

#include "Game.h"
#include "HandlerErrors.h"
#include "PlayArea.h"
#include "SoundSet.h"

#include <QFrame>
#include <QPushButton>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QScrollArea;

namespace morvane {
class FrameExtentsAhead;
}

namespace morvane {

class Announcer;

// The main window: lays out the controls a player sees, owns them and hands
// their events to the game; the game's rules live in Game.
class MainWindow : public QWidget, private GameWindow {
    Q_OBJECT
public:
    // Makes the sound output for the decoded sound set; throws Error when none opens.
    using SoundFactory = std::function<std::unique_ptr<SoundPlayer>(const SoundSet &)>;
    static SoundFactory defaultSound();

    // Builds the window hidden, with its pictures, sounds and a running timer; the
    // sound output is opened last. Throws Error when any of it fails.
    explicit MainWindow(SoundFactory makeSound = defaultSound());
    ~MainWindow() override;

    // Shows the window at its home place (200, 108), where it opens every run (the
    // game stores nothing), and outer size 544 x 375, or as near to it as keeps the
    // whole window on its screen (placeOnScreen). Throws Error, the window not
    // shown, when too little memory is left for the running game (kRunningBytes).
    void showAtHomePlace();

    // Where the outer frame `home` goes on a screen whose free area is `available`:
    // where it is, when it fits; otherwise moved the least distance that brings it
    // fully on the screen. In a direction where the screen is smaller than the frame,
    // the frame takes the screen's size at its top or left edge, and the window's own
    // scroll bars reach the rest of the controls.
    static QRect placeOnScreen(const QRect &available, const QRect &home);

    // The game's handlers, each guarded by the application's error box.
    void start();
    void tick();
    void fire();

    // Ends the game and releases the sound output at once, for an ending that cannot
    // wait for the window to be destroyed (the display has gone). The controls stay
    // but do nothing from then on.
    void endNow();

    Game &game() { return *m_game; }
    const HandlerErrors &handlerErrors() const { return m_errors; }

    static constexpr QPoint kHomePlace{200, 108};
    static constexpr QSize kHomeOuterSize{544, 375};
    static constexpr QSize kControlsExtent{531, 326};
    static constexpr int kTickMs = 60;

protected:
    bool event(QEvent *event) override;

private:
    // GameWindow
    int aimPosition() const override;
    void enableFire() override;
    void presentFrame(const Surface &frame, const FrameChange &change) override;

    void showErrorBox(const QString &message);
    void fitOuterSize();
    void describeHeadUpCounts();
    void restWhileIdle();

    // The controls, in the window's own order; outside the window they are found
    // by their object names, which are these.
    QFrame *playPanel = nullptr;
    PlayArea *playArea = nullptr;
    QPushButton *startButton = nullptr;
    QTimer *tickTimer = nullptr;
    QScrollBar *aimBar = nullptr;
    QPushButton *fireButton = nullptr;

    QScrollArea *m_scroll = nullptr;
    Announcer *m_announcer = nullptr;
    QWidget *m_client = nullptr;
    SoundSet m_sounds;
    std::unique_ptr<SoundPlayer> m_soundOutput;
    std::unique_ptr<Game> m_game;
    std::array<QImage, 2> m_frameImages; // the game's buffers as Qt sees them
    int m_nextFrameImage = 0;
    HandlerErrors m_errors;
    bool m_sized = false;
    std::array<QString, 3> m_describedTexts; // the head-up texts last described
    std::array<int32_t, 3> m_describedCounts{-1, -1, -1}; // and their counts
    // The tick timer rests on the title screen (restWhileIdle); "Iniciar" resumes it
    // on the beat it has kept since it started.
    QElapsedTimer m_sinceTimerStart;
    QTimer m_resumeTimer;
    bool m_resting = false;
    std::unique_ptr<FrameExtentsAhead> m_frameExtents;
    std::jthread m_fontsAhead; // joined when it goes, also when building the window fails
};

// Call before the application object exists: fontconfig reads its configuration
// and font list on a thread of its own meanwhile, before the window asks for a font.
void startFontconfigAhead();

} // namespace morvane
