#pragma once

#include "GameArt.h"
#include "GameVars.h"
#include "GameWindow.h"
#include "Scene.h"
#include "SoundPlayer.h"

#include <QFont>
#include <QImage>
#include <QStaticText>
#include <QString>
#include <array>
#include <optional>

namespace morvane {

// The game: its state, the two commands, the tick, and the surfaces it draws on.
// It reaches the world only through the window port and the sound port.
class Game {
public:
    Game(GameWindow &window, SoundPlayer &sound, GameArt art);

    GameVars vars;

    // The main window's first activation: makes the back buffer frames are built in.
    void activate();
    // "Iniciar": a new game with full ammunition; the next tick sends the first tank.
    void start();
    // "DISPARAR": a shell leaves the cannon, or the empty click sounds.
    void fire();
    // Every 60 ms: advances a running game by one frame, or sets up the next tank.
    void tick();

    const GameArt &art() const { return m_art; }
    bool hasBackBuffer() const { return m_backBuffer.has_value(); }
    const QImage &backBuffer() const { return *m_backBuffer; }
    // The tank with its holes and explosion, made pure white on the first tick.
    bool hasTankLayer() const { return m_tankLayer.has_value(); }
    const QImage &tankLayer() const { return *m_tankLayer; }

private:
    void advanceRunningGame();
    void strike();
    void setUpNextTank();
    void playSound(SoundId id);

    // The drawing operations a frame is made of.
    void DrawBackdrop();
    void DrawTankLayer();
    void DrawCannon(int cannonRow);
    void DrawShell();
    void DrawMuzzleFlash();
    void PunchHole(int column);
    void DrawExplosionFrame(int frame);
    void ResetTankLayer();
    void DrawHud();
    void PresentFrame();

    GameWindow &m_window;
    SoundPlayer &m_sound;
    const GameArt m_art;
    std::optional<QImage> m_backBuffer;
    std::optional<QImage> m_tankLayer;

    // One text of the head-up line, laid out again only when it changes.
    struct HudText {
        QString text;
        QStaticText layout;
        int width = 0;
    };
    QFont m_font;
    std::array<HudText, 3> m_hud;
};

} // namespace morvane
