#pragma once

#include "GameState.h"

#include <QFont>
#include <QImage>
#include <QStaticText>
#include <QString>
#include <array>
#include <optional>

namespace morvane {

// What the game needs from the window around it. The window implements it with
// its controls; tests and the replay tool implement it with plain surfaces.
class GameWorld {
public:
    virtual ~GameWorld() = default;
    // ScrollBar1's position, 0 to 500.
    virtual int aimPosition() const = 0;
    // Enables "DISPARAR".
    virtual void enableFire() = 0;
    // Restarts sound `index` of the sound set and returns at once.
    virtual void PlaySound(int index) = 0;
    // Image2's surface: made pure white 128 x 64 on the first request, the same one after.
    virtual QImage &tankLayer() = 0;
    // Image1's own picture, which every finished frame is copied into.
    virtual QImage &playArea() = 0;
    // Draws Image1's picture on the screen before returning.
    virtual void repaintPlayArea() = 0;
};

// The stored pictures the frames are built from, as Format_RGB32 surfaces.
struct GameArt {
    QImage ground;    // Image3, 131 x 100
    QImage cannon;    // Image4, 48 x 32: sprite | mask
    QImage flash;     // Image5, 20 x 13: sprite | mask
    QImage tank;      // Image6, 128 x 32
    QImage explosion; // Image7, 128 x 350: seven frames of 50 rows
};

// Sound indices of the set.
enum SoundIndex {
    SoundShot = 0,
    SoundHit = 1,
    SoundScream = 2,
    SoundGrowl = 3,
    SoundEmpty = 4,
    SoundExplode = 5
};

// Fixed places of the scene.
namespace scene {
constexpr int Width = 524, Height = 254;
constexpr int SkyRows = 154;
constexpr int GroundTileWidth = 131, GroundTileHeight = 100;
constexpr int CannonRow = 222, CannonRecoilRow = 230;
constexpr int ShotRow = 220, ShotSpeed = 32, MuzzleOffset = 11;
constexpr int FlashRow = 216, FlashOffset = 4;
constexpr int SpentBelow = 140;
constexpr int TallShellFrom = 155;
constexpr int HoleRow = 51;
constexpr int TankStartX = -128, TankRow = 90, TankStep = 2, TankGoneAfter = 530;
constexpr int StartAmmo = 15, KillAward = 5;
constexpr int HudCellHeight = 32;
constexpr int HudAmmoX = 5, HudTanksX = 430, HudKillsX = 480;
constexpr QRgb Lime = 0xff00ff00, Red = 0xffff0000, Black = 0xff000000;
} // namespace scene

// The head-up font: "arial", bold, with a character cell (ascent plus descent) of
// exactly `scene::HudCellHeight` pixels on whatever face "arial" resolves to.
QFont hudFont();

// Draws `text` opaque at (x, y), the top-left corner of its cell: the cell is
// filled black, then the glyphs are drawn in `colour`.
void drawOpaqueText(QImage &surface, const QFont &font, int x, int y, const QString &text,
                    QRgb colour);

// The last `digits` characters of `pad` + the decimal form of value.
QString hudText(int32_t value, int digits);

// The game: its state, the two commands, the tick and the drawing operations.
class Game {
public:
    Game(GameWorld &world, const GameArt &art);

    GameVars vars;

    // The four handlers of the main window.
    void FormActivate();
    void SpeedButton1Click(); // Start
    void SpeedButton2Click(); // Fire
    void Timer1Timer();

    // The drawing operations a tick is made of.
    void DrawBackdrop();
    void DrawTankLayer(QImage &layer);
    void DrawCannon(int cannonRow);
    void DrawShell();
    void DrawMuzzleFlash();
    void PunchHole(QImage &layer, int column);
    void DrawExplosionFrame(QImage &layer, int frame);
    void ResetTankLayer(QImage &layer);
    void DrawHud();
    void PresentFrame();

    bool hasBackBuffer() const { return m_backBuffer.has_value(); }
    const QImage &backBuffer() const { return *m_backBuffer; }

private:
    void blockA(QImage &layer);
    void blockB(QImage &layer);

    GameWorld &m_world;
    const GameArt &m_art;
    // One text of the head-up line, laid out again only when it changes.
    struct HudText {
        QString text;
        QStaticText layout;
        int width = 0;
    };
    void drawHudTexts();

    std::optional<QImage> m_backBuffer;
    QFont m_font;
    std::array<HudText, 3> m_hud;
};

} // namespace morvane
