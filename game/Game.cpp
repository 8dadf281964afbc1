#include "Game.h"

#include "Blit.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstring>

namespace morvane {

using namespace scene;

namespace {
// Source areas of the stored pictures.
const QRect CannonSprite(0, 0, 24, 32);
const QRect CannonMask(24, 0, 24, 32);
const QRect HoleBlock(20, 0, 2, 2);
const QRect FlashSprite(0, 0, 10, 13);
const QRect FlashMask(10, 0, 10, 13);
constexpr int ShellPixelX = 24;
constexpr int ExplosionFrameRows = 50;
} // namespace

QFont hudFont() {
    QFont font(QStringLiteral("arial"));
    font.setBold(true);
    // Crisp pixel text: every glyph pixel is the font colour, none in between.
    font.setStyleStrategy(QFont::NoAntialias);
    // The cell height in pixels is ascent plus descent; the pixel size that gives it
    // depends on the face fontconfig picks for "arial", so search for it.
    int best = HudCellHeight;
    for (int size = HudCellHeight; size >= HudCellHeight / 2; --size) {
        font.setPixelSize(size);
        const int height = QFontMetrics(font).height();
        if (height == HudCellHeight)
            return font;
        if (height < HudCellHeight) {
            best = size;
            break;
        }
    }
    font.setPixelSize(best);
    return font;
}

void drawOpaqueText(QImage &surface, const QFont &font, int x, int y, const QString &text,
                    QRgb colour) {
    const QFontMetrics metrics(font);
    fill(surface, QRect(x, y, metrics.horizontalAdvance(text), HudCellHeight), Black);
    QPainter painter(&surface);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(colour));
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

QString hudText(int32_t value, int digits) {
    const QString padded =
        (digits == 3 ? QStringLiteral("00") : QStringLiteral("0")) + QString::number(value);
    return padded.right(digits);
}

Game::Game(GameWorld &world, const GameArt &art) : m_world(world), m_art(art) {}

void Game::FormActivate() {
    // A fresh back buffer per activation; every frame paints all of it before it shows.
    const QImage &area = m_world.playArea();
    m_backBuffer.emplace(area.width(), area.height(), QImage::Format_RGB32);
    m_font = hudFont();
    m_hud = {};
}

void Game::SpeedButton1Click() {
    vars.GameState = NewTank;
    m_world.enableFire();
    vars.TankCount = 0;
    vars.Kills = 0;
    vars.Ammo = StartAmmo;
}

void Game::SpeedButton2Click() {
    if (vars.ShellY != 0)
        return;
    if (vars.Ammo == 0) {
        m_world.PlaySound(SoundEmpty);
        return;
    }
    m_world.PlaySound(SoundShot);
    vars.ShellX = m_world.aimPosition() + MuzzleOffset;
    vars.ShellSpeed = ShotSpeed;
    vars.Ammo = vars.Ammo - 1;
    vars.ShellY = ShotRow;
}

void Game::Timer1Timer() {
    // Asking for the layer makes it on the first tick, whatever the phase.
    QImage &layer = m_world.tankLayer();
    if (!m_backBuffer)
        return;
    if (vars.GameState == Running)
        blockA(layer);
    if (vars.GameState == NewTank)
        blockB(layer);
}

void Game::blockA(QImage &layer) {
    DrawBackdrop();
    const int cannonRow = vars.ShellY == ShotRow ? CannonRecoilRow : CannonRow;
    DrawTankLayer(layer);
    DrawCannon(cannonRow);
    if (vars.ShellY != 0) {
        DrawShell();
        if (vars.ShellY == ShotRow)
            DrawMuzzleFlash();
        vars.ShellY = uint8_t(vars.ShellY - uint8_t(vars.ShellSpeed));
        vars.ShellSpeed = (vars.ShellSpeed + 2) / 2 + 1;
        if (vars.ShellY < SpentBelow) {
            vars.ShellY = 0;
            const int32_t c = vars.ShellX - vars.TankX;
            if (c > 10 && c < 120) {
                m_world.PlaySound(SoundHit);
                PunchHole(layer, c);
                if (c > 95 && c < 99)
                    m_world.PlaySound(SoundScream);
                if (c > 75 && c < 79)
                    m_world.PlaySound(SoundGrowl);
                if (c > 45 && c < 48 && vars.ExplosionFrame == 0) {
                    m_world.PlaySound(SoundExplode);
                    vars.ExplosionFrame = 1;
                    vars.Kills = vars.Kills + 1;
                    vars.Ammo = vars.Ammo + KillAward;
                }
            }
        }
    }
    if (vars.ExplosionFrame > 0 && vars.ExplosionFrame < 8) {
        DrawExplosionFrame(layer, vars.ExplosionFrame);
        vars.ExplosionFrame = vars.ExplosionFrame + 1;
    }
    vars.TankX = vars.TankX + TankStep;
    if (vars.TankX > TankGoneAfter)
        vars.GameState = NewTank;
    DrawHud();
    PresentFrame();
}

void Game::blockB(QImage &layer) {
    ResetTankLayer(layer);
    vars.TankX = TankStartX;
    vars.TankY = TankRow;
    vars.ExplosionFrame = 0;
    vars.TankCount = vars.TankCount + 1;
    vars.GameState = Running;
}

void Game::DrawBackdrop() {
    QImage &bb = *m_backBuffer;
    fill(bb, QRect(0, 0, Width, SkyRows), Black);
    for (int i = 0; i < 4; ++i)
        blit(bb, i * GroundTileWidth, SkyRows, m_art.ground,
             QRect(0, 0, GroundTileWidth, GroundTileHeight), Rop::Copy);
}

void Game::DrawTankLayer(QImage &layer) {
    blit(*m_backBuffer, vars.TankX, vars.TankY, layer, QRect(0, 0, 128, 64), Rop::Copy);
}

void Game::DrawCannon(int cannonRow) {
    const int x = m_world.aimPosition();
    blit(*m_backBuffer, x, cannonRow, m_art.cannon, CannonMask, Rop::And);
    blit(*m_backBuffer, x, cannonRow, m_art.cannon, CannonSprite, Rop::Or);
}

void Game::DrawShell() {
    const int h = vars.ShellY >= TallShellFrom ? 2 : 1;
    blit(*m_backBuffer, vars.ShellX, vars.ShellY, m_art.cannon, QRect(ShellPixelX, 0, 1, h),
         Rop::Copy);
}

void Game::DrawMuzzleFlash() {
    const int x = vars.ShellX - FlashOffset;
    blit(*m_backBuffer, x, FlashRow, m_art.flash, FlashMask, Rop::And);
    blit(*m_backBuffer, x, FlashRow, m_art.flash, FlashSprite, Rop::Or);
}

void Game::PunchHole(QImage &layer, int column) {
    blit(layer, column, HoleRow, m_art.cannon, HoleBlock, Rop::Copy);
}

void Game::DrawExplosionFrame(QImage &layer, int frame) {
    blit(layer, 0, 0, m_art.explosion,
         QRect(0, ExplosionFrameRows * (frame - 1), 128, ExplosionFrameRows), Rop::Copy);
}

void Game::ResetTankLayer(QImage &layer) {
    fill(layer, QRect(0, 0, 128, 64), Black);
    blit(layer, 0, 32, m_art.tank, QRect(0, 0, 128, 32), Rop::Copy);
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
    drawHudTexts();
}

void Game::drawHudTexts() {
    // Same pixels as drawOpaqueText, with the layouts kept from frame to frame.
    QImage &bb = *m_backBuffer;
    static constexpr int x[3] = {HudAmmoX, HudTanksX, HudKillsX};
    static constexpr QRgb colour[3] = {Lime, Lime, Red};
    for (size_t i = 0; i < 3; ++i)
        fill(bb, QRect(x[i], 0, m_hud[i].width, HudCellHeight), Black);
    QPainter painter(&bb);
    painter.setFont(m_font);
    for (size_t i = 0; i < 3; ++i) {
        painter.setPen(QColor::fromRgb(colour[i]));
        painter.drawStaticText(QPoint(x[i], 0), m_hud[i].layout);
    }
}

void Game::PresentFrame() {
    QImage &area = m_world.playArea();
    const QImage &bb = *m_backBuffer;
    if (area.format() != bb.format() || area.size() != bb.size())
        area = bb.copy(); // only if Image1 ever held something else
    else
        std::memcpy(area.bits(), bb.constBits(), size_t(bb.sizeInBytes()));
    m_world.repaintPlayArea();
}

} // namespace morvane
