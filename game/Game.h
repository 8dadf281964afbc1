#pragma once

#include "GameArt.h"
#include "GameVars.h"
#include "GameWindow.h"
#include "Scene.h"
#include "SoundPlayer.h"

#include <QFont>
#include <QImage>
#include <QRegion>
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

    // The main window's activation: makes the two back buffers frames are built in
    // (the first time only: the window may be painting from one of them).
    void activate();
    // "Iniciar": a new game with full ammunition; the next tick sends the first tank.
    void start();
    // "DISPARAR": a shell leaves the cannon, or the empty click sounds.
    void fire();
    // Every 60 ms: advances a running game by one frame, or sets up the next tank.
    void tick();

    const GameArt &art() const { return m_art; }
    bool hasBackBuffer() const { return !m_frames[0].isNull(); }
    // The back buffer the latest frame was drawn in; on screen once presented.
    const QImage &backBuffer() const { return m_frames[size_t(m_latest)]; }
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

    // What a frame draws over the backdrop, item by item, each with where it
    // lands and what decides its pixels. Two frames differ only inside the items
    // that differ between them, since the backdrop is the same in every frame.
    struct Overlay {
        QRect tank;
        quint64 tankLayerVersion = 0;
        QRect cannon, shell, flash; // empty when not drawn
        std::array<QRect, 3> hud;
        std::array<QString, 3> hudText;
    };
    QImage &drawingBuffer() { return m_frames[size_t(m_drawing)]; }
    QRegion changedSince(const Overlay &shown) const;

    GameWindow &m_window;
    SoundPlayer &m_sound;
    const GameArt m_art;
    // Frames are drawn in one back buffer while the window shows the other, so a
    // frame is handed over without a copy, and a tick that fails half way leaves
    // the frame on screen whole.
    std::array<QImage, 2> m_frames;
    int m_drawing = 0; // the buffer the next frame is drawn in
    int m_latest = 0;  // the buffer the latest frame was drawn in
    Overlay m_overlay; // of the frame being drawn
    std::optional<Overlay> m_shown; // of the frame on screen, if the window has one of ours
    std::optional<QImage> m_tankLayer;
    quint64 m_tankLayerVersion = 0; // counts the changes to the tank layer

    // One text of the head-up line, laid out again only when it changes.
    struct HudText {
        QString text;
        QStaticText layout;
        int width = 0;
        QRect glyphs; // what its glyphs may cover, from the cell's top-left corner
    };
    QFont m_font;
    std::array<HudText, 3> m_hud;
};

} // namespace morvane
