// The game driven tick by tick against plain surfaces: state, sounds asked for,
// and what each frame shows, pixel by pixel.

#include "Startup.h"
#include "FakeWorld.h"
#include "ForkedChild.h"
#include "Game.h"
#include "GameArt.h"
#include "Hud.h"
#include "HudReference.h"
#include "ImageCompare.h"
#include "QtBlit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

#include <string>
#include <vector>

using namespace morvane;
using namespace morvane::scene;
using enum morvane::GamePhase;

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// One game on a fake world.
struct Fixture {
    explicit Fixture(const GameArt &art) : art(art), game(world, world, art) {}

    // Start and the set-up tick: the first tank waits at -128.
    void startRunning() {
        game.start();
        game.tick();
        world.takeSounds();
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            game.tick();
    }
    const QImage &frame() const { return world.area; }
    GameVars &v() { return game.vars; }

    // The colour a masked sprite gives over `below`.
    static QRgb masked(const Surface &pic, int sx, int sy, int halfWidth, QRgb below) {
        return (below & pic.pixel(sx + halfWidth, sy)) | pic.pixel(sx, sy);
    }

    const GameArt &art;
    FakeWorld world;
    Game game;
};

QRgb groundAt(const GameArt &art, int x, int y) {
    return art.ground.pixel(x % kGroundTileWidth, y - kSkyRows);
}

// What the backdrop shows at (x, y): black sky over the tiled ground.
QRgb backdropAt(const GameArt &art, int x, int y) {
    return y < kSkyRows ? kBlack : groundAt(art, x, y);
}

// The top 32 rows as the head-up line should make them.
QImage hudReference(const QString &ammo, const QString &tanks, const QString &kills) {
    QImage expected(kWidth, kHudCellHeight, QImage::Format_RGB32);
    expected.fill(kBlack);
    const QFont font = hudFont();
    drawOpaqueText(expected, font, kHudAmmoX, 0, ammo, kLime);
    drawOpaqueText(expected, font, kHudTanksX, 0, tanks, kLime);
    drawOpaqueText(expected, font, kHudKillsX, 0, kills, kRed);
    return expected;
}

// The whole frame a tick must show, drawn plainly from scratch: the backdrop, the
// tank layer as the tick found it, the cannon, shell and flame where the tick
// started from (`before`), and the head-up line it ends with (`after`, but the
// tank count of `before`: a tank sent in the same tick counts from the next frame).
QImage plainFrame(const GameArt &art, const GameVars &before, const QImage &layerBefore, int aim,
                  const GameVars &after) {
    QImage f(kWidth, kHeight, QImage::Format_RGB32);
    fill(f, QRect(0, 0, kWidth, kSkyRows), kBlack);
    for (int x = 0; x < kWidth; x += kGroundTileWidth)
        blit(f, x, kSkyRows, art.ground, art.ground.rect(), Rop::Copy);
    blit(f, before.TankX, before.TankY, layerBefore, layerBefore.rect(), Rop::Copy);
    const int row = before.ShellY == kShotRow ? kCannonRecoilRow : kCannonRow;
    blit(f, aim, row, art.cannon, QRect(24, 0, 24, 32), Rop::And);
    blit(f, aim, row, art.cannon, QRect(0, 0, 24, 32), Rop::Or);
    if (before.ShellY != 0) {
        fill(f, QRect(before.ShellX, before.ShellY, 1, before.ShellY >= kTallShellFrom ? 2 : 1),
             kWhite);
        if (before.ShellY == kShotRow) {
            const int x = before.ShellX - kFlashOffset;
            blit(f, x, kFlashRow, art.flash, QRect(10, 0, 10, 13), Rop::And);
            blit(f, x, kFlashRow, art.flash, QRect(0, 0, 10, 13), Rop::Or);
        }
    }
    static const QFont font = hudFont();
    drawOpaqueText(f, font, kHudAmmoX, 0, hudText(after.Ammo, 3), kLime);
    drawOpaqueText(f, font, kHudTanksX, 0, hudText(before.TankCount, 2), kLime);
    drawOpaqueText(f, font, kHudKillsX, 0, hudText(after.Kills, 2), kRed);
    return f;
}

// A sound output that refuses one sound, as the game's own port does: the error
// is kept for the window to show, and the call returns.
class Refusing : public SoundPlayer {
public:
    explicit Refusing(SoundId id) : refused(int(id)) {}
    void play(SoundId sound) noexcept override {
        asked.push_back(int(sound));
        if (int(sound) == refused)
            errors.push_back("the sound output refused");
    }
    void setAudible(bool) noexcept override {}
    int refused;
    std::vector<int> asked;
    std::vector<std::string> errors;
};

} // namespace

class TestGame : public QObject {
    Q_OBJECT
    GameArt m_art;

private slots:
    void initTestCase() { m_art = loadGameArt(); }

    void commands_data();
    void commands();
    void newGameAndIdleTicks();
    void flight_data();
    void flight();
    void oneShellAtATime();
    void fireBeforeTheSetUpTick();
    void shellHeight_data();
    void shellHeight();
    void climbIsEightBit_data();
    void climbIsEightBit();
    void zones_data();
    void zones();
    void killOnceEachCrossing_data();
    void killOnceEachCrossing();
    void explosionFrames();
    void crossing();
    void startDuringExplosion();
    void startWithShellInFlight();
    void hud_data();
    void hud();
    void tankClipping_data();
    void tankClipping();
    void cannonEdges_data();
    void cannonEdges();
    void recoilFrame();
    void wholeFramesAndTheirChanges_data();
    void wholeFramesAndTheirChanges();
    void refusedSoundLosesNothing_data();
    void refusedSoundLosesNothing();
    void artAheadOnlyWithMemoryToSpare_data();
    void artAheadOnlyWithMemoryToSpare();
};

// ---- The two commands ---------------------------------------------------------

void TestGame::commands_data() {
    QTest::addColumn<int>("ammo");
    QTest::addColumn<int>("shellY");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<std::vector<int>>("sounds");
    QTest::addColumn<int>("ammoAfter");
    QTest::addColumn<int>("shellYAfter");
    QTest::addColumn<int>("shellXAfter");
    QTest::addColumn<int>("gameStateAfter");

    // A running game with TankCount 7 and Kills 3 before the clicks; "S" is Start,
    // "F" is Fire. The shell, when set, is at column 100 with speed 11.
    QTest::newRow("fire normally") << 9 << 0 << "F" << std::vector<int>{0} << 8 << 220 << 256 << 1;
    QTest::newRow("fire with a shell in flight")
        << 9 << 170 << "F" << std::vector<int>{} << 9 << 170 << 100 << 1;
    QTest::newRow("fire with no shells")
        << 0 << 0 << "F" << std::vector<int>{4} << 0 << 0 << 100 << 1;
    QTest::newRow("fire empty again and again")
        << 0 << 0 << "FFF" << std::vector<int>{4, 4, 4} << 0 << 0 << 100 << 1;
    QTest::newRow("the last shell")
        << 1 << 0 << "FF" << std::vector<int>{0} << 0 << 220 << 256 << 1;
    QTest::newRow("start") << 2 << 0 << "S" << std::vector<int>{} << 15 << 0 << 100 << 2;
    QTest::newRow("two starts") << 2 << 0 << "SS" << std::vector<int>{} << 15 << 0 << 100 << 2;
    QTest::newRow("start with a shell in flight")
        << 2 << 170 << "S" << std::vector<int>{} << 15 << 170 << 100 << 2;
    QTest::newRow("fire between start and tick")
        << 0 << 0 << "SF" << std::vector<int>{0} << 14 << 220 << 256 << 2;
}

void TestGame::commands() {
    QFETCH(int, ammo);
    QFETCH(int, shellY);
    QFETCH(QString, clicks);
    QFETCH(std::vector<int>, sounds);

    Fixture f(m_art);
    f.startRunning();
    f.v().Ammo = ammo;
    f.v().TankCount = 7;
    f.v().Kills = 3;
    f.v().ShellX = 100;
    f.v().ShellY = uint8_t(shellY);
    f.v().ShellSpeed = shellY ? 11 : 0;
    f.v().TankX = 40;
    f.v().ExplosionFrame = 3;
    f.world.aim = 245;
    bool started = false;
    for (QChar click : clicks) {
        if (click == QLatin1Char('S')) {
            f.game.start();
            started = true;
        } else {
            f.game.fire();
        }
    }

    QCOMPARE(f.world.sounds, sounds);
    QTEST(f.v().Ammo, "ammoAfter");
    QTEST(int(f.v().ShellY), "shellYAfter");
    QTEST(f.v().ShellX, "shellXAfter");
    QTEST(int(f.v().GameState), "gameStateAfter");
    QCOMPARE(f.v().ShellSpeed, f.v().ShellY == 220 ? 32 : (shellY ? 11 : 0));
    QCOMPARE(f.v().TankCount, started ? 0 : 7);
    QCOMPARE(f.v().Kills, started ? 0 : 3);
    // Start touches neither the tank nor its explosion; the next tick does.
    QCOMPARE(f.v().TankX, 40);
    QCOMPARE(f.v().ExplosionFrame, 3);
}

void TestGame::newGameAndIdleTicks() {
    // The game is made with its surfaces: the tank layer is pure white until the
    // first tank, the back buffers are the play area's size.
    Fixture f(m_art);
    const QImage layer = imageOf(f.game.tankLayer()); // a view: the layer as it is now
    QCOMPARE(layer.size(), QSize(128, 64));
    QCOMPARE(layer.format(), QImage::Format_RGB32);
    QCOMPARE(firstDifference(layer, layer.rect(), [](int, int) { return kWhite; }), QString());
    QCOMPARE(imageOf(f.game.backBuffer()).size(), QSize(kWidth, kHeight));

    // Idle: however many ticks, the play area keeps what it had.
    f.tick(50);
    QCOMPARE(f.world.repaints, 0);
    QCOMPARE(
        firstDifference(f.frame(), f.frame().rect(), [](int, int) { return FakeWorld::kMarker; }),
        QString());
    // ...and the layer is kept, untouched.
    QCOMPARE(imageOf(f.game.tankLayer()).constBits(), layer.constBits());
    QCOMPARE(firstDifference(layer, layer.rect(), [](int, int) { return kWhite; }), QString());
}

// ---- The flight of a shell -------------------------------------------------------

void TestGame::flight_data() {
    QTest::addColumn<int>("tick");
    QTest::addColumn<int>("rowDrawn");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rowAfter");
    QTest::addColumn<int>("speedAfter");
    QTest::newRow("1") << 1 << 220 << 2 << 188 << 18;
    QTest::newRow("2") << 2 << 188 << 2 << 170 << 11;
    QTest::newRow("3") << 3 << 170 << 2 << 159 << 7;
    QTest::newRow("4") << 4 << 159 << 2 << 152 << 5;
    QTest::newRow("5") << 5 << 152 << 1 << 147 << 4;
    QTest::newRow("6") << 6 << 147 << 1 << 143 << 4;
    QTest::newRow("7 spent") << 7 << 143 << 1 << 0 << 4;
}

void TestGame::flight() {
    QFETCH(int, tick);
    QFETCH(int, rowDrawn);
    QFETCH(int, height);

    Fixture f(m_art);
    f.startRunning();
    f.world.aim = 300; // far from the tank, which is still entering
    f.game.fire();
    QCOMPARE(f.world.takeSounds(), std::vector<int>{int(SoundId::Shot)});
    const int x = f.v().ShellX;
    QCOMPARE(x, 311);
    f.tick(tick);
    QTEST(int(f.v().ShellY), "rowAfter");
    QTEST(f.v().ShellSpeed, "speedAfter");
    QVERIFY(f.world.sounds.empty()); // a miss far from the tank is silent

    const QImage &frame = f.frame();
    if (tick == 1) {
        // The muzzle flash over the shell, and the cannon recoiled by 8 rows.
        const QRect flash(x - kFlashOffset, kFlashRow, 10, 13);
        QCOMPARE(firstDifference(frame, flash,
                                 [&](int px, int py) {
                                     const int sx = px - flash.x(), sy = py - flash.y();
                                     if (m_art.flash.pixel(sx + 10, sy) != kBlack)
                                         return frame.pixel(px, py); // beneath: not the flash's
                                     return m_art.flash.pixel(sx, sy);
                                 }),
                 QString());
        // The shell's lower pixel lies under the flash's black mask at row 221.
        QCOMPARE(frame.pixel(x, 221), m_art.flash.pixel(4, 5));
        QCOMPARE(frame.pixel(300 + 11, kCannonRecoilRow), m_art.cannon.pixel(11, 0));
        return;
    }
    for (int dy = 0; dy < height; ++dy)
        QCOMPARE(frame.pixel(x, rowDrawn + dy), kWhite);
    QCOMPARE(frame.pixel(x, rowDrawn + height), backdropAt(m_art, x, rowDrawn + height));
    QCOMPARE(frame.pixel(x, rowDrawn - 1), backdropAt(m_art, x, rowDrawn - 1));
    // The cannon is back at its normal row.
    QCOMPARE(frame.pixel(300 + 11, kCannonRow), m_art.cannon.pixel(11, 0));
}

void TestGame::oneShellAtATime() {
    Fixture f(m_art);
    f.startRunning();
    f.game.fire();
    QCOMPARE(f.world.takeSounds(), std::vector<int>{int(SoundId::Shot)});
    for (int t = 1; t <= 6; ++t) {
        f.tick();
        f.world.aim = 10 * t; // moving the bar moves only the cannon
        f.game.fire();        // refused, silently, and not remembered
        QVERIFY(f.world.takeSounds().empty());
        QCOMPARE(f.v().Ammo, 14);
        QCOMPARE(f.v().ShellX, 256);
    }
    f.tick(); // the seventh: spent
    QCOMPARE(int(f.v().ShellY), 0);
    f.game.fire();
    QCOMPARE(f.world.takeSounds(), std::vector<int>{int(SoundId::Shot)});
    QCOMPARE(f.v().Ammo, 13);
    QCOMPARE(f.v().ShellX, 60 + 11);
}

void TestGame::fireBeforeTheSetUpTick() {
    // The shell waits at row 220 through the set-up tick and climbs from the first
    // Running tick, whose frame shows the flash and the recoil.
    Fixture f(m_art);
    f.game.start();
    f.game.fire();
    QCOMPARE(f.world.takeSounds(), std::vector<int>{int(SoundId::Shot)});
    f.tick();
    QCOMPARE(int(f.v().ShellY), 220);
    QCOMPARE(f.v().ShellSpeed, 32);
    QCOMPARE(f.world.repaints, 0);
    f.tick();
    QCOMPARE(int(f.v().ShellY), 188);
    QCOMPARE(f.frame().pixel(256, kCannonRecoilRow), m_art.cannon.pixel(11, 0));
    QCOMPARE(f.frame().pixel(256, kFlashRow), m_art.flash.pixel(4, 0));
}

void TestGame::shellHeight_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("height");
    QTest::newRow("153") << 153 << 1;
    QTest::newRow("154") << 154 << 1;
    QTest::newRow("155") << 155 << 2;
    QTest::newRow("156") << 156 << 2;
}

void TestGame::shellHeight() {
    QFETCH(int, row);
    QFETCH(int, height);
    Fixture f(m_art);
    f.startRunning();
    f.v().ShellX = 400;
    f.v().ShellY = uint8_t(row);
    f.v().ShellSpeed = 4;
    f.tick();
    for (int y = row - 1; y <= row + 2; ++y) {
        const bool shell = y >= row && y < row + height;
        QCOMPARE(f.frame().pixel(400, y), shell ? kWhite : backdropAt(m_art, 400, y));
    }
}

void TestGame::climbIsEightBit_data() {
    // States a real flight never reaches, to pin the arithmetic down: the climb
    // subtracts the speed's low 8 bits modulo 256 and "spent" compares unsigned.
    QTest::addColumn<int>("shellY");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("rowAfter");
    QTest::newRow("wraps below 0") << 10 << 20 << 246;
    QTest::newRow("low 8 bits of the speed") << 200 << 256 + 30 << 170;
    QTest::newRow("lands exactly at 140") << 150 << 10 << 140;
    QTest::newRow("139 is spent") << 150 << 11 << 0;
}

void TestGame::climbIsEightBit() {
    QFETCH(int, shellY);
    QFETCH(int, speed);
    Fixture f(m_art);
    f.startRunning();
    f.v().ShellX = 400;
    f.v().ShellY = uint8_t(shellY);
    f.v().ShellSpeed = speed;
    f.tick();
    QTEST(int(f.v().ShellY), "rowAfter");
    QCOMPARE(f.v().ShellSpeed, (speed + 2) / 2 + 1);
}

// ---- Where a shell strikes --------------------------------------------------------

void TestGame::zones_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("explosionBefore");
    QTest::addColumn<std::vector<int>>("sounds");
    QTest::addColumn<bool>("hole");
    QTest::addColumn<bool>("kill");

    using S = std::vector<int>;
    QTest::newRow("far left, negative") << -60 << 0 << S{} << false << false;
    QTest::newRow("-1") << -1 << 0 << S{} << false << false;
    QTest::newRow("10, just outside") << 10 << 0 << S{} << false << false;
    QTest::newRow("11, first hit") << 11 << 0 << S{1} << true << false;
    QTest::newRow("45") << 45 << 0 << S{1} << true << false;
    QTest::newRow("46, kill") << 46 << 0 << S{1, 5} << true << true;
    QTest::newRow("47, kill") << 47 << 0 << S{1, 5} << true << true;
    QTest::newRow("48") << 48 << 0 << S{1} << true << false;
    QTest::newRow("75") << 75 << 0 << S{1} << true << false;
    QTest::newRow("76, growl") << 76 << 0 << S{1, 3} << true << false;
    QTest::newRow("78, growl") << 78 << 0 << S{1, 3} << true << false;
    QTest::newRow("79") << 79 << 0 << S{1} << true << false;
    QTest::newRow("95") << 95 << 0 << S{1} << true << false;
    QTest::newRow("96, scream") << 96 << 0 << S{1, 2} << true << false;
    QTest::newRow("98, scream") << 98 << 0 << S{1, 2} << true << false;
    QTest::newRow("99") << 99 << 0 << S{1} << true << false;
    QTest::newRow("119, last hit") << 119 << 0 << S{1} << true << false;
    QTest::newRow("120, just outside") << 120 << 0 << S{} << false << false;
    QTest::newRow("kill zone on a wreck") << 46 << 8 << S{1} << true << false;
    QTest::newRow("kill zone mid-explosion") << 47 << 4 << S{1} << true << false;
}

void TestGame::zones() {
    QFETCH(int, column);
    QFETCH(int, explosionBefore);
    QFETCH(std::vector<int>, sounds);
    QFETCH(bool, hole);
    QFETCH(bool, kill);

    Fixture f(m_art);
    f.startRunning();
    // The last tick of a flight, with the tank at 200.
    f.v().TankX = 200;
    f.v().ShellX = 200 + column;
    f.v().ShellY = 143;
    f.v().ShellSpeed = 4;
    f.v().ExplosionFrame = explosionBefore;
    f.v().Ammo = 3;
    const QImage before = imageCopyOf(f.game.tankLayer());

    f.tick();
    QCOMPARE(int(f.v().ShellY), 0);
    QCOMPARE(f.world.sounds, sounds);
    QCOMPARE(f.v().Kills, kill ? 1 : 0);
    QCOMPARE(f.v().Ammo, kill ? 8 : 3);

    const QRect holeRect(column, kHoleRow, 2, 2);
    const QImage layer = imageOf(f.game.tankLayer());
    if (hole) {
        // Every hole lands on the hull, and is pure black.
        QCOMPARE(firstDifference(before, holeRect,
                                 [&](int x, int y) {
                                     return before.pixel(x, y) == kBlack ? kWhite
                                                                         : before.pixel(x, y);
                                 }),
                 QString());
        QCOMPARE(firstDifference(layer, holeRect, [](int, int) { return kBlack; }), QString());
    }
    // Below the explosion's rows, nothing but the hole changed.
    const QRect lower(0, 50, 128, 14);
    QCOMPARE(firstDifference(layer, lower,
                             [&](int x, int y) {
                                 return hole && holeRect.contains(x, y) ? kBlack
                                                                        : before.pixel(x, y);
                             }),
             QString());
    const int drawnFrame =
        kill ? 1 : (explosionBefore > 0 && explosionBefore < 8 ? explosionBefore : 0);
    QCOMPARE(f.v().ExplosionFrame, drawnFrame ? drawnFrame + 1 : explosionBefore);
    if (drawnFrame)
        QCOMPARE(firstDifference(layer, QRect(0, 0, 128, 50),
                                 [&](int x, int y) {
                                     return m_art.explosion.pixel(x, 50 * (drawnFrame - 1) + y);
                                 }),
                 QString());
    else
        QCOMPARE(firstDifference(layer, QRect(0, 0, 128, 50),
                                 [&](int x, int y) { return before.pixel(x, y); }),
                 QString());
}

void TestGame::killOnceEachCrossing_data() {
    QTest::addColumn<int>("aim");
    QTest::addColumn<int>("killColumn");
    QTest::newRow("even column") << 245 << 46;
    QTest::newRow("odd column") << 244 << 47;
    QTest::newRow("leftmost") << 0 << 47;
    QTest::newRow("rightmost") << 500 << 47;
}

void TestGame::killOnceEachCrossing() {
    QFETCH(int, aim);
    QFETCH(int, killColumn);

    // Fire once at every tank position of a crossing: exactly one gives a kill,
    // the shell striking seven ticks and 12 pixels later.
    Fixture f(m_art);
    f.startRunning();
    f.world.aim = aim;
    int kills = 0;
    int killedAtDrawnX = 0;
    for (int tankX = kTankStartX; tankX <= kTankGoneAfter - 14; tankX += kTankStep) {
        f.v().GameState = NewTank;
        f.tick();            // a fresh tank...
        f.v().TankX = tankX; // ...at this place
        f.v().ExplosionFrame = 0;
        f.v().Kills = 0;
        f.v().Ammo = 1;
        f.game.fire();
        f.tick(7);
        if (f.v().Kills == 1) {
            ++kills;
            killedAtDrawnX = tankX + 12;
        }
    }
    QCOMPARE(kills, 1);
    QCOMPARE(aim + kMuzzleOffset - killedAtDrawnX, killColumn);
    QVERIFY(killedAtDrawnX <= 464);
}

void TestGame::explosionFrames() {
    Fixture f(m_art);
    f.startRunning();
    // A hole first, then the kill in tick n.
    f.v().TankX = 100;
    f.v().ShellX = 100 + 30;
    f.v().ShellY = 143;
    f.v().ShellSpeed = 4;
    f.tick();
    f.v().ShellX = f.v().TankX + 46;
    f.v().ShellY = 143;
    f.v().ShellSpeed = 4;
    const int tankXAtKill = f.v().TankX;
    f.tick(); // tick n
    QCOMPARE(f.world.takeSounds(), (std::vector<int>{1, 1, 5}));
    QCOMPARE(f.v().Kills, 1);
    // Tick n's own frame still shows the intact turret (tank row 6 at layer row 38).
    QCOMPARE(f.frame().pixel(tankXAtKill + 40, kTankRow + 38), m_art.tank.pixel(40, 6));

    for (int k = 1; k <= 10; ++k) {
        f.tick(); // tick n + k
        const int drawnX = tankXAtKill + 2 * k;
        const int shown = std::min(k, 7);
        const QRect upper(drawnX, kTankRow, 128, 50);
        QCOMPARE(firstDifference(f.frame(), upper,
                                 [&](int x, int y) {
                                     return m_art.explosion.pixel(x - drawnX,
                                                                  50 * (shown - 1) + y - kTankRow);
                                 }),
                 QString());
        // Both holes stay visible below the explosion.
        for (int hx : {30, 46})
            QCOMPARE(f.frame().pixel(drawnX + hx, kTankRow + kHoleRow), kBlack);
        QCOMPARE(f.v().ExplosionFrame, std::min(k + 2, 8));
    }
    QVERIFY(f.world.sounds.empty());
}

// ---- A tank's crossing and the start of a game -------------------------------------

void TestGame::crossing() {
    Fixture f(m_art);
    f.game.start();
    f.tick(); // set-up: no frame of its own
    QCOMPARE(f.world.repaints, 0);
    QCOMPARE(f.frame().pixel(0, 0), FakeWorld::kMarker);
    QCOMPARE(f.v().TankX, kTankStartX);
    QCOMPARE(f.v().TankY, kTankRow);
    QCOMPARE(f.v().TankCount, 1);
    QCOMPARE(int(f.v().GameState), int(Running));

    const QImage firstHud =
        hudReference(QStringLiteral("015"), QStringLiteral("01"), QStringLiteral("00"));
    for (int t = 1; t <= 330; ++t) {
        f.tick();
        QCOMPARE(f.world.repaints, t);
        if (t < 330) {
            QCOMPARE(f.v().TankX, kTankStartX + 2 * t);
            QCOMPARE(f.v().TankCount, 1);
        }
    }
    // The 330th frame drew the tank at 530 and handed over in the same tick.
    QCOMPARE(f.v().TankX, kTankStartX);
    QCOMPARE(f.v().TankCount, 2);
    QCOMPARE(int(f.v().GameState), int(Running));
    QCOMPARE(firstDifference(f.frame(), QRect(0, 0, kWidth, kHudCellHeight),
                             [&](int x, int y) { return firstHud.pixel(x, y); }),
             QString());
    f.tick();
    QCOMPARE(f.world.repaints, 331);
    const QImage secondHud =
        hudReference(QStringLiteral("015"), QStringLiteral("02"), QStringLiteral("00"));
    QCOMPARE(firstDifference(f.frame(), QRect(0, 0, kWidth, kHudCellHeight),
                             [&](int x, int y) { return secondHud.pixel(x, y); }),
             QString());
}

void TestGame::startDuringExplosion() {
    Fixture f(m_art);
    f.startRunning();
    f.v().TankX = 100;
    f.v().ShellX = 146;
    f.v().ShellY = 143;
    f.v().ShellSpeed = 4;
    f.tick(3);
    QCOMPARE(f.v().ExplosionFrame, 4);
    f.game.start();
    f.tick(); // set-up
    QCOMPARE(f.v().ExplosionFrame, 0);
    QCOMPARE(f.v().Kills, 0);
    QCOMPARE(f.v().TankCount, 1);
    QCOMPARE(firstDifference(
                 imageOf(f.game.tankLayer()), QRect(0, 0, kTankLayerWidth, kTankLayerHeight),
                 [&](int x, int y) { return y < 32 ? kBlack : m_art.tank.pixel(x, y - 32); }),
             QString());
}

void TestGame::startWithShellInFlight() {
    Fixture f(m_art);
    f.startRunning();
    f.world.aim = 0; // as close to the entering tank as a shell can be
    f.tick(50);
    f.game.fire();
    f.tick(2);
    const GameVars flying = f.v();
    f.game.start();
    f.tick(); // the set-up tick leaves the shell where it is
    QCOMPARE(int(f.v().ShellY), int(flying.ShellY));
    QCOMPARE(f.v().ShellSpeed, flying.ShellSpeed);
    f.world.takeSounds();
    f.tick(5);
    QCOMPARE(int(f.v().ShellY), 0);
    QVERIFY(f.world.sounds.empty()); // it cannot reach the new tank
    QCOMPARE(f.v().Ammo, 15);
}

// ---- The head-up line -----------------------------------------------------------------

void TestGame::hud_data() {
    QTest::addColumn<int>("ammo");
    QTest::addColumn<int>("tanks");
    QTest::addColumn<int>("kills");
    QTest::addColumn<QString>("ammoText");
    QTest::addColumn<QString>("tanksText");
    QTest::addColumn<QString>("killsText");
    QTest::newRow("first frame") << 15 << 1 << 0 << "015"
                                 << "01"
                                 << "00";
    QTest::newRow("single digits") << 7 << 9 << 3 << "007"
                                   << "09"
                                   << "03";
    QTest::newRow("no shells") << 0 << 12 << 10 << "000"
                               << "12"
                               << "10";
    QTest::newRow("three digits") << 123 << 45 << 67 << "123"
                                  << "45"
                                  << "67";
    QTest::newRow("1000 shells wrap") << 1000 << 99 << 99 << "000"
                                      << "99"
                                      << "99";
    QTest::newRow("1005 shells") << 1005 << 100 << 100 << "005"
                                 << "00"
                                 << "00";
    QTest::newRow("tank 101") << 88 << 101 << 250 << "088"
                              << "01"
                              << "50";
}

void TestGame::hud() {
    QFETCH(int, ammo);
    QFETCH(int, tanks);
    QFETCH(int, kills);
    QFETCH(QString, ammoText);
    QFETCH(QString, tanksText);
    QFETCH(QString, killsText);

    const QFont font = hudFont();
    QCOMPARE(QFontMetrics(font).height(), kHudCellHeight);
    QVERIFY(font.bold());
    QCOMPARE(QFontInfo(font).family(), font.family()); // drawn in the face it names

    Fixture f(m_art);
    f.startRunning();
    f.v().Ammo = ammo;
    f.v().TankCount = tanks;
    f.v().Kills = kills;
    f.tick();
    const QImage expected = hudReference(ammoText, tanksText, killsText);
    QCOMPARE(firstDifference(f.frame(), QRect(0, 0, kWidth, kHudCellHeight),
                             [&](int x, int y) { return expected.pixel(x, y); }),
             QString());

    // Opaque pixel text: only black and the text's colour in each cell, and glyphs
    // in each of the three.
    const QFontMetrics metrics(font);
    struct Cell {
        int x;
        QString text;
        QRgb colour;
    };
    for (const Cell &cell : {Cell{kHudAmmoX, ammoText, kLime}, Cell{kHudTanksX, tanksText, kLime},
                             Cell{kHudKillsX, killsText, kRed}}) {
        int lit = 0;
        for (int y = 0; y < kHudCellHeight; ++y)
            for (int x = cell.x; x < cell.x + metrics.horizontalAdvance(cell.text); ++x) {
                const QRgb p = f.frame().pixel(x, y);
                QVERIFY2(p == kBlack || p == cell.colour, qPrintable(cell.text));
                lit += p == cell.colour;
            }
        QVERIFY(lit > 30 * cell.text.size());
    }
}

// ---- Clipping at the edges --------------------------------------------------------------

void TestGame::tankClipping_data() {
    QTest::addColumn<int>("tankX");
    QTest::addColumn<bool>("visible");
    QTest::newRow("-128, just outside") << -128 << false;
    QTest::newRow("-126, two columns in") << -126 << true;
    QTest::newRow("200, whole") << 200 << true;
    QTest::newRow("522, two columns in") << 522 << true;
    QTest::newRow("524, gone") << 524 << false;
}

void TestGame::tankClipping() {
    QFETCH(int, tankX);
    QFETCH(bool, visible);

    Fixture f(m_art);
    f.startRunning();
    f.v().TankX = tankX;
    f.tick();
    const QImage layer = imageOf(f.game.tankLayer());
    int shown = 0;
    QCOMPARE(firstDifference(f.frame(), QRect(0, kTankRow, kWidth, 64),
                             [&](int x, int y) {
                                 const int lx = x - tankX;
                                 if (lx < 0 || lx >= 128)
                                     return kBlack;
                                 shown += layer.pixel(lx, y - kTankRow) != kBlack;
                                 return layer.pixel(lx, y - kTankRow);
                             }),
             QString());
    QCOMPARE(shown > 0, visible);
}

void TestGame::cannonEdges_data() {
    QTest::addColumn<int>("aim");
    QTest::newRow("left edge") << 0;
    QTest::newRow("middle") << 245;
    QTest::newRow("right edge") << 500;
}

void TestGame::cannonEdges() {
    QFETCH(int, aim);
    Fixture f(m_art);
    f.startRunning();
    f.world.aim = aim;
    f.tick();
    // The whole cannon, masked over the ground, at rows 222..253; the ground elsewhere.
    QCOMPARE(firstDifference(f.frame(), QRect(0, kCannonRow, kWidth, 32),
                             [&](int x, int y) {
                                 const QRgb below = groundAt(m_art, x, y);
                                 if (x < aim || x >= aim + 24)
                                     return below;
                                 return Fixture::masked(m_art.cannon, x - aim, y - kCannonRow, 24,
                                                        below);
                             }),
             QString());
}

void TestGame::recoilFrame() {
    Fixture f(m_art);
    f.startRunning();
    f.world.aim = 100;
    f.game.fire();
    f.tick();
    // Recoiled to row 230: sprite rows 0..23 show, its lowest 8 rows are dropped;
    // rows 222..229 show the ground except where the flame covers them.
    const QRect flash(111 - kFlashOffset, kFlashRow, 10, 13);
    QCOMPARE(firstDifference(f.frame(), QRect(100, kCannonRow, 24, 32),
                             [&](int x, int y) {
                                 const QRgb below = groundAt(m_art, x, y);
                                 if (y < kCannonRecoilRow)
                                     return flash.contains(x, y) ? f.frame().pixel(x, y) : below;
                                 return Fixture::masked(m_art.cannon, x - 100, y - kCannonRecoilRow,
                                                        24, below);
                             }),
             QString());
}

// ---- Whole frames, and where they change ---------------------------------------------

void TestGame::wholeFramesAndTheirChanges_data() {
    // What the player does before a tick: "T:aimN", "T:fire", "T:start".
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("ticks");
    QTest::newRow("shots at both edges and the next tank")
        << "30:aim0 30:fire 80:aim500 80:fire 200:aim300 200:fire" << 345;
    QTest::newRow("a kill, its explosion and a shot into the wreck")
        << "164:aim245 164:fire 176:fire" << 200;
    QTest::newRow("restart during the explosion") << "164:aim245 164:fire 168:start" << 190;
    QTest::newRow("the cannon moves while its shell climbs")
        << "50:aim100 50:fire 51:aim110 52:aim400 53:aim0" << 70;
    QTest::newRow("the last shells, then clicks")
        << "10:fire 20:fire 30:fire 40:fire 50:fire 60:fire 70:fire 80:fire 90:fire 100:fire "
           "110:fire 120:fire 130:fire 140:fire 150:fire 160:fire 170:fire"
        << 180;
}

// Every frame is whole (equal to one drawn from scratch, though the game only
// redraws what its buffer's last frame covered), and the region it says changed
// holds every pixel that differs from the frame before, and little more.
void TestGame::wholeFramesAndTheirChanges() {
    QFETCH(QString, moves);
    QFETCH(int, ticks);
    Fixture f(m_art);
    f.startRunning();
    qint64 changedPixels = 0;
    int frames = 0;
    for (int t = 1; t <= ticks; ++t) {
        for (const QString &move : moves.split(QLatin1Char(' '))) {
            const QString when = move.section(QLatin1Char(':'), 0, 0);
            const QString what = move.section(QLatin1Char(':'), 1);
            if (when.toInt() != t)
                continue;
            if (what == QLatin1String("fire"))
                f.game.fire();
            else if (what == QLatin1String("start"))
                f.game.start();
            else
                f.world.aim = what.mid(3).toInt();
        }
        const GameVars before = f.v();
        const QImage layer = imageCopyOf(f.game.tankLayer());
        const int repaints = f.world.repaints;
        f.tick();
        if (f.world.repaints == repaints)
            continue; // a set-up tick shows nothing
        const QString at = QStringLiteral("tick %1: ").arg(t);
        const QImage expected = plainFrame(m_art, before, layer, f.world.aim, f.v());
        QCOMPARE(at + firstDifference(f.frame(), f.frame().rect(),
                                      [&](int x, int y) { return expected.pixel(x, y); }),
                 at);
        if (f.world.previous.pixel(0, 0) == FakeWorld::kMarker) {
            QCOMPARE(f.world.changedRegion(), QRegion(f.frame().rect()));
            continue;
        }
        const QRegion changed = f.world.changedRegion();
        QCOMPARE(at + firstDifference(f.frame(), f.frame().rect(),
                                      [&](int x, int y) {
                                          return changed.contains(QPoint(x, y))
                                                     ? f.frame().pixel(x, y)
                                                     : f.world.previous.pixel(x, y);
                                      }),
                 at);
        for (const Rect &r : f.world.change.changed)
            changedPixels += qint64(r.width()) * r.height();
        ++frames;
    }
    // The tank slides rather than being drawn again: a tick repaints a few hundred
    // of the 133,096 pixels.
    QVERIFY2(changedPixels / frames < 1000, qPrintable(QString::number(changedPixels / frames)));
}

// A sound the output refuses in the middle of a tick costs the game nothing: the
// strike that asked for it still punches its hole and counts its kill, the later
// sounds are still asked for, and the tick's frame is presented.
void TestGame::refusedSoundLosesNothing_data() {
    QTest::addColumn<int>("refused");
    QTest::newRow("the hit refused") << int(SoundId::Hit);
    QTest::newRow("the explosion refused") << int(SoundId::Explode);
}

void TestGame::refusedSoundLosesNothing() {
    QFETCH(int, refused);
    FakeWorld world;
    Refusing player{SoundId(refused)};
    Game game(world, player, m_art);
    game.start();
    game.tick();
    // The last tick of a flight onto the turret, the tank at 200.
    game.vars.TankX = 200;
    game.vars.ShellX = 200 + 46;
    game.vars.ShellY = 143;
    game.vars.ShellSpeed = 4;
    game.vars.Ammo = 3;
    const int repaints = world.repaints;
    player.asked.clear();

    game.tick();
    QCOMPARE(player.asked, (std::vector<int>{int(SoundId::Hit), int(SoundId::Explode)}));
    QCOMPARE(int(game.vars.ShellY), 0);
    QCOMPARE(game.vars.Kills, 1);
    QCOMPARE(game.vars.Ammo, 3 + kKillAward);
    QCOMPARE(game.vars.ExplosionFrame, 2);
    QCOMPARE(firstDifference(imageOf(game.tankLayer()), QRect(46, kHoleRow, 2, 2),
                             [](int, int) { return kBlack; }),
             QString());
    QCOMPARE(world.repaints, repaints + 1);
    QCOMPARE(player.errors.size(), size_t(1));
}

// ---- The pictures decoded ahead -------------------------------------------------

void TestGame::artAheadOnlyWithMemoryToSpare_data() {
    QTest::addColumn<bool>("memoryShortNow");
    QTest::newRow("memory to spare: on a thread") << false;
    // A thread more can be what leaves glib's allocator, which aborts, without memory.
    QTest::newRow("memory short: no thread, decoded when taken") << true;
}

void TestGame::artAheadOnlyWithMemoryToSpare() {
    QFETCH(bool, memoryShortNow);
    // In a child: the address-space limit stays with the process.
    const int outcome = inChild([&] {
        if (memoryShortNow)
            limitAddressSpace(std::size_t(64) << 20); // enough to decode, not for the peak
        const bool ahead = loadGameArtAhead();
        const GameArt art = takeGameArt();
        const bool whole =
            art.title.size() == Size{524, 254} && !art.tank.isNull() && !art.explosion.isNull();
        return (ahead ? 1 : 0) | (whole ? 2 : 0);
    });
    QCOMPARE(outcome, memoryShortNow ? 2 : 3); // -1: the child crashed; 254: it threw
}

QTEST_MAIN(TestGame)
#include "tst_game.moc"
