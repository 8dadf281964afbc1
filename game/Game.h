#pragma once

#include "GameArt.h"
#include "GameVars.h"
#include "GameWindow.h"
#include "Scene.h"
#include "SoundPlayer.h"

#include <array>
#include <string_view>

namespace morvane {

// The game: its state, the two commands, the tick, and the surfaces it draws on.
// It reaches the world only through the window port and the sound port.
class Game {
public:
    Game(GameWindow &window, SoundPlayer &sound, GameArt art);

    GameVars vars;

    // "Iniciar": a new game with full ammunition; the next tick sends the first tank.
    void start();
    // "DISPARAR": a shell leaves the cannon, or the empty click sounds.
    void fire();
    // Every 60 ms: advances a running game by one frame, or sets up the next tank.
    void tick();

    const GameArt &art() const { return m_art; }
    // The back buffer the latest frame was drawn in; on screen once presented.
    const Surface &backBuffer() const { return m_frames[size_t(m_latest)]; }
    // The tank with its holes and explosion; pure white until the first tank.
    const Surface &tankLayer() const { return m_tankLayer; }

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
        Rect tank, cannon, shell, flash; // where drawn, clipped; empty when not drawn
        Point tankAt;                    // the tank layer's corner, unclipped
        Rect tankDrawn;                  // where its drawn-on part landed, clipped
        std::array<Rect, 3> hud;
        std::array<int32_t, 3> hudValue{}; // the counts the head-up texts show
        std::array<Rect, 7> areas() const {
            return {tank, cannon, shell, flash, hud[0], hud[1], hud[2]};
        }
    };
    void drawBackdropIn(const Rect &area);
    // Where this tick's items land, clipped: from the state before they are drawn.
    int cannonRow() const;
    Rect tankPart() const;
    Rect tankArea() const;
    Rect cannonArea(int row) const;
    Rect shellArea() const;
    Rect flashArea() const;
    // The cannon left in the buffer by DrawBackdrop, where this frame draws it.
    bool m_cannonLeft = false;
    // Head-up texts left in the buffer by DrawBackdrop, for DrawHud to keep when
    // their counts are the same or to clear first.
    std::array<bool, 3> m_hudLeft = {};
    Surface &drawingBuffer() { return m_frames[size_t(m_drawing)]; }
    Overlay &drawingOverlay() { return m_overlays[size_t(m_drawing)]; }
    FrameChange changeSinceShown() const;

    GameWindow &m_window;
    SoundPlayer &m_sound;
    const GameArt m_art;
    // Frames are drawn in one back buffer while the window shows the other, so a
    // frame is handed over without a copy, and a tick that fails half way leaves
    // the frame on screen whole. A buffer holds the backdrop with its overlay on
    // top: the next frame drawn in it puts the backdrop back only under that.
    // Both are made with the game and never again: the window may be painting
    // from one of them at any time.
    std::array<Surface, 2> m_frames;
    std::array<Overlay, 2> m_overlays;      // what each buffer's latest frame drew
    std::array<bool, 2> m_hasBackdrop = {}; // whether a buffer was ever drawn whole
    int m_drawing = 0;                      // the buffer the next frame is drawn in
    int m_latest = 0;                       // the buffer the latest frame was drawn in
    bool m_shown = false;                   // the window shows our other buffer
    Surface m_tankLayer;
    Rect m_tankDrawn; // the part of the layer not plain black since its reset

    // One text of the head-up line as a masked sprite, made again only when the
    // text changes: drawn as (below AND mask) OR sprite, it gives the pixels of the
    // opaque text drawn in place.
    struct HudText {
        int32_t value = 0; // the count the text shows
        Surface sprite, mask;
        Point offset; // of the sprite's corner from the cell's
    };
    void makeHudSprite(HudText &slot, std::string_view text, Rgb colour) const;
    std::array<HudText, 3> m_hud;
};

} // namespace morvane
