#include "Game.h"

#include "Blit.h"
#include "Hud.h"
#include "Scene.h"

#include <QFontMetrics>
#include <QPainter>

namespace morvane {

using namespace scene;

namespace {
// Source areas of the stored pictures.
const QRect kCannonSprite(0, 0, 24, 32);
const QRect kCannonMask(24, 0, 24, 32);
const QRect kHoleBlock(20, 0, 2, 2);
const QRect kFlashSprite(0, 0, 10, 13);
const QRect kFlashMask(10, 0, 10, 13);
const QRect kTankPicture(0, 0, 128, 32);
const QRect kWholeTankLayer(0, 0, kTankLayerWidth, kTankLayerHeight);
constexpr int kShellPixelX = 24;
constexpr int kExplosionFrameRows = 50;
constexpr int kTankPictureRow = 32;

// Where a shell that comes down at column c of the tank layer lands.
constexpr bool onHull(int32_t c) {
    return c > 10 && c < 120;
}
constexpr bool onScreamSpot(int32_t c) {
    return c > 95 && c < 99;
}
constexpr bool onGrowlSpot(int32_t c) {
    return c > 75 && c < 79;
}
constexpr bool onTurretSpot(int32_t c) {
    return c > 45 && c < 48;
}
} // namespace

Game::Game(GameWindow &window, SoundPlayer &sound, GameArt art)
    : m_window(window), m_sound(sound), m_art(std::move(art)) {}

void Game::activate() {
    // A fresh back buffer per activation; every frame paints all of it before it shows.
    m_backBuffer.emplace(kWidth, kHeight, QImage::Format_RGB32);
    m_font = hudFont();
    m_hud = {};
}

void Game::start() {
    vars.GameState = GamePhase::NewTank;
    m_window.enableFire();
    vars.TankCount = 0;
    vars.Kills = 0;
    vars.Ammo = kStartAmmo;
}

void Game::fire() {
    if (vars.ShellY != 0)
        return;
    if (vars.Ammo == 0) {
        playSound(SoundId::Empty);
        return;
    }
    playSound(SoundId::Shot);
    vars.ShellX = m_window.aimPosition() + kMuzzleOffset;
    vars.ShellSpeed = kShotSpeed;
    vars.Ammo = vars.Ammo - 1;
    vars.ShellY = kShotRow;
}

void Game::tick() {
    // The layer exists from the first tick on, whatever the phase.
    if (!m_tankLayer) {
        m_tankLayer.emplace(kTankLayerWidth, kTankLayerHeight, QImage::Format_RGB32);
        m_tankLayer->fill(Qt::white);
    }
    if (!m_backBuffer)
        return;
    if (vars.GameState == GamePhase::Running)
        advanceRunningGame();
    if (vars.GameState == GamePhase::NewTank)
        setUpNextTank();
}

void Game::advanceRunningGame() {
    DrawBackdrop();
    const int cannonRow = vars.ShellY == kShotRow ? kCannonRecoilRow : kCannonRow;
    DrawTankLayer();
    DrawCannon(cannonRow);
    if (vars.ShellY != 0) {
        DrawShell();
        if (vars.ShellY == kShotRow)
            DrawMuzzleFlash();
        vars.ShellY = uint8_t(vars.ShellY - uint8_t(vars.ShellSpeed));
        vars.ShellSpeed = (vars.ShellSpeed + 2) / 2 + 1;
        if (vars.ShellY < kSpentBelow) {
            vars.ShellY = 0;
            strike();
        }
    }
    if (vars.ExplosionFrame > 0 && vars.ExplosionFrame < 8) {
        DrawExplosionFrame(vars.ExplosionFrame);
        vars.ExplosionFrame = vars.ExplosionFrame + 1;
    }
    vars.TankX = vars.TankX + kTankStep;
    if (vars.TankX > kTankGoneAfter)
        vars.GameState = GamePhase::NewTank;
    DrawHud();
    PresentFrame();
}

// The spent shell comes down on the horizon.
void Game::strike() {
    const int32_t c = vars.ShellX - vars.TankX;
    if (!onHull(c))
        return;
    playSound(SoundId::Hit);
    PunchHole(c);
    if (onScreamSpot(c))
        playSound(SoundId::Scream);
    if (onGrowlSpot(c))
        playSound(SoundId::Growl);
    if (onTurretSpot(c) && vars.ExplosionFrame == 0) {
        playSound(SoundId::Explode);
        vars.ExplosionFrame = 1;
        vars.Kills = vars.Kills + 1;
        vars.Ammo = vars.Ammo + kKillAward;
    }
}

void Game::setUpNextTank() {
    ResetTankLayer();
    vars.TankX = kTankStartX;
    vars.TankY = kTankRow;
    vars.ExplosionFrame = 0;
    vars.TankCount = vars.TankCount + 1;
    vars.GameState = GamePhase::Running;
}

void Game::playSound(SoundId id) {
    m_sound.PlaySound(int(id));
}

void Game::DrawBackdrop() {
    QImage &bb = *m_backBuffer;
    fill(bb, QRect(0, 0, kWidth, kSkyRows), kBlack);
    for (int i = 0; i < 4; ++i)
        blit(bb, i * kGroundTileWidth, kSkyRows, m_art.ground,
             QRect(0, 0, kGroundTileWidth, kGroundTileHeight), Rop::Copy);
}

void Game::DrawTankLayer() {
    blit(*m_backBuffer, vars.TankX, vars.TankY, *m_tankLayer, kWholeTankLayer, Rop::Copy);
}

void Game::DrawCannon(int cannonRow) {
    const int x = m_window.aimPosition();
    blit(*m_backBuffer, x, cannonRow, m_art.cannon, kCannonMask, Rop::And);
    blit(*m_backBuffer, x, cannonRow, m_art.cannon, kCannonSprite, Rop::Or);
}

void Game::DrawShell() {
    // Near the cannon the shell is two pixels tall.
    const int h = vars.ShellY >= kTallShellFrom ? 2 : 1;
    blit(*m_backBuffer, vars.ShellX, vars.ShellY, m_art.cannon, QRect(kShellPixelX, 0, 1, h),
         Rop::Copy);
}

void Game::DrawMuzzleFlash() {
    const int x = vars.ShellX - kFlashOffset;
    blit(*m_backBuffer, x, kFlashRow, m_art.flash, kFlashMask, Rop::And);
    blit(*m_backBuffer, x, kFlashRow, m_art.flash, kFlashSprite, Rop::Or);
}

void Game::PunchHole(int column) {
    blit(*m_tankLayer, column, kHoleRow, m_art.cannon, kHoleBlock, Rop::Copy);
}

void Game::DrawExplosionFrame(int frame) {
    blit(*m_tankLayer, 0, 0, m_art.explosion,
         QRect(0, kExplosionFrameRows * (frame - 1), 128, kExplosionFrameRows), Rop::Copy);
}

void Game::ResetTankLayer() {
    fill(*m_tankLayer, kWholeTankLayer, kBlack);
    blit(*m_tankLayer, 0, kTankPictureRow, m_art.tank, kTankPicture, Rop::Copy);
}

void Game::DrawHud() {
    const QString texts[3] = {hudText(vars.Ammo, 3), hudText(vars.TankCount, 2),
                              hudText(vars.Kills, 2)};
    const QFontMetrics metrics(m_font);
    for (size_t i = 0; i < 3; ++i) {
        HudText &slot = m_hud[i];
        if (slot.text != texts[i] || slot.layout.text().isEmpty()) {
            slot.text = texts[i];
            slot.layout.setText(slot.text);
            slot.layout.setTextFormat(Qt::PlainText);
            slot.layout.prepare(QTransform(), m_font);
            slot.width = metrics.horizontalAdvance(slot.text);
        }
    }
    // Opaque text: each cell is filled black, then the glyphs are drawn over it.
    QImage &bb = *m_backBuffer;
    static constexpr int x[3] = {kHudAmmoX, kHudTanksX, kHudKillsX};
    static constexpr QRgb colour[3] = {kLime, kLime, kRed};
    for (size_t i = 0; i < 3; ++i)
        fill(bb, QRect(x[i], 0, m_hud[i].width, kHudCellHeight), kBlack);
    QPainter painter(&bb);
    painter.setFont(m_font);
    for (size_t i = 0; i < 3; ++i) {
        painter.setPen(QColor::fromRgb(colour[i]));
        painter.drawStaticText(QPoint(x[i], 0), m_hud[i].layout);
    }
}

void Game::PresentFrame() {
    m_window.presentFrame(*m_backBuffer);
}

} // namespace morvane
