#include "Game.h"

#include "Blit.h"
#include "Hud.h"
#include "Scene.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace morvane {

using namespace scene;

namespace {
// Source areas of the stored pictures.
constexpr Rect kCannonSprite(0, 0, 24, 32);
constexpr Rect kCannonMask(24, 0, 24, 32);
constexpr Rect kHoleBlock(20, 0, 2, 2);
constexpr Rect kFlashSprite(0, 0, 10, 13);
constexpr Rect kFlashMask(10, 0, 10, 13);
constexpr Rect kTankPicture(0, 0, 128, 32);
constexpr Rect kWholeTankLayer(0, 0, kTankLayerWidth, kTankLayerHeight);
constexpr Rect kFrame(0, 0, kWidth, kHeight);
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

// Calls `each` with the parts of `area` outside `cut` (none, `area` itself, or up to
// four bands).
template <typename Each> void eachOutside(const Rect &area, const Rect &cut, Each each) {
    const Rect in = area & cut;
    if (in.isEmpty()) {
        each(area);
        return;
    }
    const Rect pieces[4] = {Rect(area.left(), area.top(), area.width(), in.top() - area.top()),
                            Rect(area.left(), in.bottom() + 1, area.width(), area.bottom() - in.bottom()),
                            Rect(area.left(), in.top(), in.left() - area.left(), in.height()),
                            Rect(in.right() + 1, in.top(), area.right() - in.right(), in.height())};
    for (const Rect &piece : pieces)
        if (!piece.isEmpty())
            each(piece);
}
} // namespace

Game::Game(GameWindow &window, SoundPlayer &sound, GameArt art)
    : m_window(window), m_sound(sound),
      m_art(std::move(art)), m_frames{Surface(kWidth, kHeight), Surface(kWidth, kHeight)},
      m_tankLayer(kTankLayerWidth, kTankLayerHeight), m_tankDrawn(kWholeTankLayer) {
    m_tankLayer.fill(kWhite);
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
    if (vars.GameState == GamePhase::Running)
        advanceRunningGame();
    if (vars.GameState == GamePhase::NewTank)
        setUpNextTank();
}

void Game::advanceRunningGame() {
    m_latest = m_drawing;
    DrawBackdrop();
    const int cannonRow = this->cannonRow();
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
    m_sound.play(id);
}

// The backdrop is the same in every frame, so a buffer that holds it needs it
// back only where its latest frame drew over it; a new buffer needs all of it.
// Nothing but the head-up line is ever drawn above this row: the tank's layer
// starts at its row, a shell is drawn only from kSpentBelow down, the flame and
// the cannon lower still.
constexpr int kOnlyHudAbove = std::min({kTankRow, kSpentBelow, kFlashRow, kCannonRow});

void Game::DrawBackdrop() {
    const size_t d = size_t(m_drawing);
    m_hudLeft = {};
    m_cannonLeft = false;
    if (!m_hasBackdrop[d]) {
        drawBackdropIn(kFrame);
        m_hasBackdrop[d] = true;
        m_overlays[d] = {};
        return;
    }
    const Overlay old = m_overlays[d];
    Overlay &left = m_overlays[d];
    left = {};
    // Where this frame's items land. The tank is copied opaque over its area, so
    // the backdrop goes back only where the old one lay outside it.
    const Rect tank = tankArea();
    const Rect cannon = cannonArea(cannonRow());
    eachOutside(old.tank, tank, [this](const Rect &piece) { drawBackdropIn(piece); });
    // A cannon in the same place with nothing else on or near it, old or new, is
    // already there as this frame draws it: most ticks the aim stays.
    const Rect hudRows(0, 0, kWidth, kOnlyHudAbove);
    m_cannonLeft = !old.cannon.isEmpty() && old.cannon == cannon;
    for (const Rect &other : {old.tank, old.shell, old.flash, tank, shellArea(), flashArea(), hudRows})
        m_cannonLeft = m_cannonLeft && !other.intersects(cannon);
    if (m_cannonLeft)
        left.cannon = old.cannon; // there, as it is, should the tick fail before
    else
        drawBackdropIn(old.cannon);
    for (const Rect &area : {old.shell, old.flash})
        drawBackdropIn(area);
    // A head-up text where nothing else is drawn stays for DrawHud to decide on:
    // most ticks it is the same text, already there. Until then the overlay says
    // it is there, as it is, should the tick fail before.
    for (size_t i = 0; i < 3; ++i) {
        if (!old.hud[i].isEmpty() && old.hud[i].bottom() < kOnlyHudAbove &&
            vars.TankY >= kOnlyHudAbove) {
            m_hudLeft[i] = true;
            left.hud[i] = old.hud[i];
            left.hudValue[i] = old.hudValue[i];
        } else {
            drawBackdropIn(old.hud[i]);
        }
    }
}

int Game::cannonRow() const {
    return vars.ShellY == kShotRow ? kCannonRecoilRow : kCannonRow;
}

// The part of the tank's layer that is copied: over the sky, its plain black part
// gives the sky's own pixels, so only the part drawn on.
Rect Game::tankPart() const {
    const Rect whole = kWholeTankLayer.translated(vars.TankX, vars.TankY);
    return whole.bottom() < kSkyRows ? m_tankDrawn : kWholeTankLayer;
}

Rect Game::tankArea() const {
    return kFrame & tankPart().translated(vars.TankX, vars.TankY);
}

Rect Game::cannonArea(int row) const {
    return kFrame & kCannonSprite.translated(m_window.aimPosition(), row);
}

Rect Game::shellArea() const {
    if (vars.ShellY == 0)
        return {};
    return kFrame & Rect(vars.ShellX, vars.ShellY, 1, vars.ShellY >= kTallShellFrom ? 2 : 1);
}

Rect Game::flashArea() const {
    if (vars.ShellY != kShotRow)
        return {};
    return kFrame & kFlashSprite.translated(vars.ShellX - kFlashOffset, kFlashRow);
}

// Black sky over four ground tiles, inside `area` only.
void Game::drawBackdropIn(const Rect &area) {
    if (area.isEmpty())
        return;
    Surface &bb = drawingBuffer();
    fill(bb, area & Rect(0, 0, kWidth, kSkyRows), kBlack);
    for (int i = 0; i < 4; ++i) {
        const Rect tile(i * kGroundTileWidth, kSkyRows, kGroundTileWidth, kGroundTileHeight);
        const Rect part = tile & area;
        if (!part.isEmpty())
            blit(bb, part.x, part.y, m_art.ground, part.translated(-tile.x, -tile.y), Rop::Copy);
    }
}

void Game::DrawTankLayer() {
    const Rect part = tankPart();
    blit(drawingBuffer(), vars.TankX + part.x, vars.TankY + part.y, m_tankLayer, part, Rop::Copy);
    drawingOverlay().tank = tankArea();
    drawingOverlay().tankAt = Point{vars.TankX, vars.TankY};
    drawingOverlay().tankDrawn = kFrame & m_tankDrawn.translated(vars.TankX, vars.TankY);
}

void Game::DrawCannon(int cannonRow) {
    if (m_cannonLeft)
        return; // in place since this buffer's last frame
    const int x = m_window.aimPosition();
    blit(drawingBuffer(), x, cannonRow, m_art.cannon, kCannonMask, Rop::And);
    blit(drawingBuffer(), x, cannonRow, m_art.cannon, kCannonSprite, Rop::Or);
    drawingOverlay().cannon = cannonArea(cannonRow);
}

void Game::DrawShell() {
    // Near the cannon the shell is two pixels tall.
    const int h = vars.ShellY >= kTallShellFrom ? 2 : 1;
    blit(drawingBuffer(), vars.ShellX, vars.ShellY, m_art.cannon, Rect(kShellPixelX, 0, 1, h),
         Rop::Copy);
    drawingOverlay().shell = shellArea();
}

void Game::DrawMuzzleFlash() {
    const int x = vars.ShellX - kFlashOffset;
    blit(drawingBuffer(), x, kFlashRow, m_art.flash, kFlashMask, Rop::And);
    blit(drawingBuffer(), x, kFlashRow, m_art.flash, kFlashSprite, Rop::Or);
    drawingOverlay().flash = flashArea();
}

void Game::PunchHole(int column) {
    blit(m_tankLayer, column, kHoleRow, m_art.cannon, kHoleBlock, Rop::Copy);
    m_tankDrawn |= kWholeTankLayer & Rect(Point{column, kHoleRow}, kHoleBlock.size());
}

void Game::DrawExplosionFrame(int frame) {
    blit(m_tankLayer, 0, 0, m_art.explosion,
         Rect(0, kExplosionFrameRows * (frame - 1), 128, kExplosionFrameRows), Rop::Copy);
    m_tankDrawn |= Rect(0, 0, 128, kExplosionFrameRows);
}

void Game::ResetTankLayer() {
    fill(m_tankLayer, kWholeTankLayer, kBlack);
    blit(m_tankLayer, 0, kTankPictureRow, m_art.tank, kTankPicture, Rop::Copy);
    m_tankDrawn = kTankPicture.translated(0, kTankPictureRow);
}

void Game::DrawHud() {
    const std::array<int32_t, 3> values = hudCounts(vars);
    static constexpr int x[3] = {kHudAmmoX, kHudTanksX, kHudKillsX};
    static constexpr Rgb colour[3] = {kLime, kLime, kRed};
    Overlay &drawn = drawingOverlay();
    for (size_t i = 0; i < 3; ++i) {
        HudText &slot = m_hud[i];
        // The text is made again only when its count changes: most ticks change none.
        if (slot.sprite.isNull() || slot.value != values[i]) {
            makeHudSprite(slot, hudText(values[i], kHudDigits[i]), colour[i]);
            slot.value = values[i];
        }
        const Point at = Point{x[i], 0} + slot.offset;
        const Rect area = kFrame & slot.sprite.rect().translated(at);
        if (m_hudLeft[i]) {
            if (drawn.hudValue[i] == values[i] && drawn.hud[i] == area)
                continue; // the same text, in place
            drawBackdropIn(drawn.hud[i]);
        }
        blit(drawingBuffer(), at.x, at.y, slot.mask, slot.mask.rect(), Rop::And);
        blit(drawingBuffer(), at.x, at.y, slot.sprite, slot.sprite.rect(), Rop::Or);
        drawn.hud[i] = area;
        drawn.hudValue[i] = values[i];
    }
}

// Opaque text drawn once over black and once over white: the pixels that come
// out alike are the text's own; the others show what lies below.
void Game::makeHudSprite(HudText &slot, std::string_view text, Rgb colour) const {
    const Rect box = hudTextBounds(text);
    const Point cell{-box.x, -box.y};
    Surface over[2] = {Surface(box.w, box.h), Surface(box.w, box.h)};
    over[0].fill(kBlack);
    over[1].fill(kWhite);
    for (Surface &surface : over)
        drawHudText(surface, cell, text, colour, m_art.hudGlyphs);
    slot.sprite = Surface(box.w, box.h);
    slot.mask = Surface(box.w, box.h);
    for (int y = 0; y < box.h; ++y) {
        const std::uint32_t *black = over[0].row(y), *white = over[1].row(y);
        std::uint32_t *sprite = slot.sprite.row(y), *mask = slot.mask.row(y);
        for (int x = 0; x < box.w; ++x) {
            const bool own = black[x] == white[x];
            sprite[x] = own ? black[x] : 0u;
            mask[x] = own ? 0u : 0xffffffffu;
        }
    }
    slot.offset = box.topLeft();
}

void Game::PresentFrame() {
    m_window.presentFrame(drawingBuffer(),
                          m_shown ? changeSinceShown() : FrameChange{{kFrame}, {}, {}});
    m_shown = true;
    m_drawing = 1 - m_drawing; // the next frame goes into the buffer no longer shown
}

namespace {

// The screen after a scroll of `area` by `by`: the pixels of `moved` come from
// `by` back; the rest of `area` is uncovered, to be drawn again anyway.
struct AfterScroll {
    Rect area, moved;
    Point by;
};

// What `scroll` uncovers: its area less the part it moved, which lies against
// two of its sides, so at most a band across and one down.
void addUncovered(RectList<32> &changed, const AfterScroll &scroll) {
    const Rect &a = scroll.area, &m = scroll.moved;
    if (m.isEmpty()) {
        changed.append(a);
        return;
    }
    const Rect pieces[4] = {Rect(a.left(), a.top(), a.width(), m.top() - a.top()),
                            Rect(a.left(), m.bottom() + 1, a.width(), a.bottom() - m.bottom()),
                            Rect(a.left(), m.top(), m.left() - a.left(), m.height()),
                            Rect(m.right() + 1, m.top(), a.right() - m.right(), m.height())};
    for (const Rect &piece : pieces)
        if (!piece.isEmpty())
            changed.append(piece);
}

// Adds to `changed` the pixels of `area` where `drawn` differs from `shown` after
// the scroll (what it uncovers left out), as one rectangle per band of
// consecutive rows that differ, as wide as their differences.
void addDifferences(RectList<32> &changed, const Surface &shown, const AfterScroll &scroll,
                    const Surface &drawn, const Rect &area) {
    struct Run {
        int x0, x1; // [x0, x1)
        const std::uint32_t *was;
    };
    Rect band;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const std::uint32_t *now = drawn.row(y);
        const std::uint32_t *was = shown.row(y);
        const int left = area.left(), right = area.right() + 1;
        Run runs[3] = {{left, right, was}, {0, 0, was}, {0, 0, was}};
        if (y >= scroll.area.top() && y <= scroll.area.bottom()) {
            auto clip = [&](int x) { return std::clamp(x, left, right); };
            runs[0] = {left, clip(scroll.area.left()), was};
            runs[2] = {clip(scroll.area.right() + 1), right, was};
            if (y >= scroll.moved.top() && y <= scroll.moved.bottom())
                runs[1] = {clip(scroll.moved.left()), clip(scroll.moved.right() + 1),
                           shown.row(y - scroll.by.y) - scroll.by.x};
        }
        int first = -1, last = -1;
        for (const Run &run : runs) {
            if (run.x0 >= run.x1 ||
                std::memcmp(run.was + run.x0, now + run.x0, size_t(run.x1 - run.x0) * 4) == 0)
                continue;
            int f = run.x0, l = run.x1 - 1;
            while (run.was[f] == now[f])
                ++f;
            while (run.was[l] == now[l])
                --l;
            first = first < 0 ? f : std::min(first, f);
            last = std::max(last, l);
        }
        if (first < 0) {
            if (!band.isEmpty())
                changed.append(std::exchange(band, Rect()));
            continue;
        }
        band |= Rect(first, y, last - first + 1, 1);
    }
    if (!band.isEmpty())
        changed.append(band);
}

} // namespace

// How the frame just drawn differs from the one on screen: the tank slides, as
// a scroll of the part of its layer drawn on (the rest is black, like the sky it
// crosses) in both places, then inside the items that differ between the two
// frames, narrowed to the pixels that do. What the scroll does not cover is
// compared as it is, so the scroll only saves work, never hides a change.
FrameChange Game::changeSinceShown() const {
    const Overlay &now = m_overlays[size_t(m_drawing)];
    const Overlay &shown = m_overlays[size_t(1 - m_drawing)];
    FrameChange change;
    AfterScroll scroll;
    if (shown.tankDrawn.intersects(now.tankDrawn) && shown.tankAt != now.tankAt) {
        change.scrolled = shown.tankDrawn | now.tankDrawn;
        change.by = now.tankAt - shown.tankAt;
        scroll = {change.scrolled, change.scrolled & change.scrolled.translated(change.by),
                  change.by};
        addUncovered(change.changed, scroll); // drawn again
    }
    std::array<Rect, 2 * 7> areas;
    size_t n = 0;
    auto unlessSame = [&](const Rect &was, const Rect &is, bool sameLook) {
        if (sameLook && was == is)
            return;
        // A sprite that moved a little: one area for both places.
        if (was.intersects(is)) {
            areas[n++] = was | is;
        } else {
            areas[n++] = was;
            areas[n++] = is;
        }
    };
    // The tank moves every frame, and its layer changes under it.
    unlessSame(shown.tank, now.tank, false);
    unlessSame(shown.cannon, now.cannon, true);
    unlessSame(shown.shell, now.shell, true);
    unlessSame(shown.flash, now.flash, true);
    for (size_t i = 0; i < 3; ++i)
        unlessSame(shown.hud[i], now.hud[i], shown.hudValue[i] == now.hudValue[i]);
    const Surface &drawn = m_frames[size_t(m_drawing)];
    const Surface &onScreen = m_frames[size_t(1 - m_drawing)];
    for (size_t i = 0; i < n; ++i)
        if (!areas[i].isEmpty())
            addDifferences(change.changed, onScreen, scroll, drawn, areas[i]);
    return change;
}

} // namespace morvane
