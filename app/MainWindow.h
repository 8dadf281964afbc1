#pragma once

#include "Game.h"
#include "HandlerErrors.h"
#include "PlayArea.h"
#include "SoundSet.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QScrollArea;

namespace morvane {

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

    // Shows the window at its stored place (200, 108) and outer size 544 x 375.
    void showAtStoredPlace();

    // The controls, in the window's own order.
    QFrame *playPanel = nullptr;
    PlayArea *playArea = nullptr;
    QPushButton *startButton = nullptr;
    QTimer *tickTimer = nullptr;
    QScrollBar *aimBar = nullptr;
    QPushButton *fireButton = nullptr;

    // The game's handlers, each guarded by the application's error box.
    void activate();
    void start();
    void tick();
    void fire();

    Game &game() { return *m_game; }
    const HandlerErrors &handlerErrors() const { return m_errors; }

    static constexpr QPoint kStoredPlace{200, 108};
    static constexpr QSize kStoredOuterSize{544, 375};
    static constexpr QSize kControlsExtent{531, 326};

protected:
    bool event(QEvent *event) override;

private:
    // GameWindow
    int aimPosition() const override;
    void enableFire() override;
    void presentFrame(const QImage &frame, const FrameChange &change) override;

    void showErrorBox(const QString &message);
    void fitOuterSize();

    QScrollArea *m_scroll = nullptr;
    QWidget *m_client = nullptr;
    SoundSet m_sounds;
    std::unique_ptr<SoundPlayer> m_soundOutput;
    std::unique_ptr<Game> m_game;
    HandlerErrors m_errors;
    bool m_activated = false;
    bool m_sized = false;
};

} // namespace morvane
