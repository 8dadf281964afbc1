#pragma once

#include "Game.h"
#include "HandlerErrors.h"
#include "PictureControl.h"
#include "SoundOutput.h"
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

// The main window. It lays out the controls, owns them, and hands its four events
// to the game; the game's rules live in Game.
class TForm1 : public QWidget, private GameWorld {
    Q_OBJECT
public:
    // Builds the window hidden, with its pictures, sounds and a running timer; the
    // sound output is opened last. Throws Error when any of it fails.
    using SoundFactory = std::function<std::unique_ptr<SoundPlayer>(const SoundSet &)>;
    static SoundFactory defaultSound();
    explicit TForm1(SoundFactory makeSound = defaultSound());
    ~TForm1() override;

    // Shows the window at its stored place (200, 108) and outer size 544 x 375.
    void showAtStoredPlace();

    // The components, in the window's own order.
    QFrame *Panel1 = nullptr;
    PictureControl *Image1 = nullptr;
    PictureControl *Image3 = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QTimer *Timer1 = nullptr;
    PictureControl *Image4 = nullptr;
    QScrollBar *ScrollBar1 = nullptr;
    SoundSet DGCSoundLib1;
    std::unique_ptr<SoundPlayer> Som;
    QPushButton *SpeedButton2 = nullptr;
    PictureControl *Image5 = nullptr;
    PictureControl *Image6 = nullptr;
    PictureControl *Image2 = nullptr;
    PictureControl *Image7 = nullptr;

    // The four handlers, each guarded by the application's error box.
    void FormActivate();
    void SpeedButton1Click();
    void Timer1Timer();
    void SpeedButton2Click();

    Game &game() { return m_game; }
    const HandlerErrors &handlerErrors() const { return m_errors; }

    static constexpr QPoint StoredPlace{200, 108};
    static constexpr QSize StoredOuterSize{544, 375};
    static constexpr QSize ControlsExtent{531, 326};

protected:
    bool event(QEvent *event) override;

private:
    // GameWorld
    int aimPosition() const override;
    void enableFire() override;
    void PlaySound(int index) override;
    QImage &tankLayer() override;
    QImage &playArea() override;
    void repaintPlayArea() override;

    void showErrorBox(const QString &message);
    void fitOuterSize();

    QScrollArea *m_scroll = nullptr;
    QWidget *m_client = nullptr;
    GameArt m_art;
    Game m_game;
    HandlerErrors m_errors;
    bool m_activated = false;
    bool m_sized = false;
};

} // namespace morvane
