// The play area of the real main window at the scale factor CTest runs this test
// with (QT_SCALE_FACTOR 1, 1.5, 2 and 3): the pixels it shows, read both from its
// own grab and from what reaches the screen, which is painted only where a frame
// changed and scrolled where the tank slid. On the offscreen platform that is the
// window's backing store; on an X display (on_xvfb.sh) the server's own pixels.

#include "MainWindow.h"
#include "QtSurface.h"
#include "RecordingPlayer.h"
#include "ShownWindow.h"

#include <QApplication>
#include <QBackingStore>
#include <QMessageBox>
#include <QScopeGuard>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace morvane;

namespace {

using Window = ShownWindow<>;

// What the device pixels of a control of `logical` size must show for `picture`:
// each picture pixel an n x n block, n the largest whole number not above the
// ratio (at least 1). At a whole ratio the picture starts at the control's
// corner; at a fractional one it is centred, black around it.
QImage expectedPixels(const QImage &picture, qreal ratio, QSize logical) {
    const int n = std::max(1, int(std::floor(ratio + 1e-9)));
    const QSize device(int(std::ceil(logical.width() * ratio - 1e-9)),
                       int(std::ceil(logical.height() * ratio - 1e-9)));
    QPoint origin(0, 0);
    if (std::abs(ratio - std::round(ratio)) > 1e-9)
        origin = QPoint((device.width() - n * picture.width()) / 2,
                        (device.height() - n * picture.height()) / 2);
    QImage expected(device, QImage::Format_RGB32);
    expected.fill(Qt::black);
    for (int y = 0; y < device.height(); ++y)
        for (int x = 0; x < device.width(); ++x) {
            const int px = (x - origin.x()) / n, py = (y - origin.y()) / n;
            if (x >= origin.x() && y >= origin.y() && px < picture.width() && py < picture.height())
                expected.setPixel(x, y, picture.pixel(px, py));
        }
    return expected;
}

QImage rgb(const QImage &image) {
    QImage plain = image.convertToFormat(QImage::Format_RGB32);
    plain.setDevicePixelRatio(1);
    return plain;
}

// The play area's pixels on the screen: the backing store on the offscreen
// platform, the server's own pixels on X (where a scroll is done by the server,
// so the backing store holds less than the screen).
QImage onScreen(QWidget &window, PlayArea &playArea) {
    QImage pixels;
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        if (auto *store = dynamic_cast<QImage *>(window.backingStore()->paintDevice()))
            pixels = *store;
    } else {
        pixels = window.screen()->grabWindow(window.winId()).toImage();
    }
    const qreal ratio = playArea.devicePixelRatioF();
    const QPoint at = playArea.mapTo(&window, QPoint(0, 0));
    const QSize size =
        expectedPixels(QImage(1, 1, QImage::Format_RGB32), ratio, playArea.size()).size();
    return rgb(pixels.copy(QRect((QPointF(at) * ratio).toPoint(), size)));
}

QImage onScreen(Window &w) {
    return onScreen(w.window, *w.controls.playArea);
}

QImage grabbed(Window &w) {
    return rgb(w.controls.playArea->grab().toImage());
}

// A window just shown reaches the screen when the window manager and the server
// are done with it: under load the picture came later than the activation (seen 1
// run in 40 on two busy CPUs: the place held another frame's title bar and the
// picture lower down).
bool shownWhole(Window &w) {
    return w.activated && QTest::qWaitFor([&] { return onScreen(w) == grabbed(w); }, 20000);
}

} // namespace

class TestPlayArea : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void titleInEvenBlocks();
    void everyFrameReachesTheScreen();
    void refusedSoundBoxOverTheTicksFrame();
    void uncoveredShowsTheLastFrame();

private:
    qreal m_ratio = 1;
};

void TestPlayArea::initTestCase() {
    // The run must be at the ratio CTest asked for, or it tests scale 1 again.
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    Window w;
    QVERIFY(w.activated);
    m_ratio = w.controls.playArea->devicePixelRatioF();
    if (!factor.isEmpty())
        QCOMPARE(m_ratio, factor.toDouble());
    qInfo("device pixel ratio %g", m_ratio);
}

void TestPlayArea::titleInEvenBlocks() {
    Window w;
    const QImage expected =
        expectedPixels(imageOf(w.window.game().art().title), m_ratio, w.controls.playArea->size());
    QVERIFY(shownWhole(w));
    for (int i = 0; i < 5; ++i)
        w.window.tick(); // idle ticks leave the title up
    QCOMPARE(grabbed(w), expected);
    QCOMPARE(onScreen(w), expected);
}

// A game with shots at both edges, a kill with its explosion and the next tank:
// after every tick the screen shows the frame just made, in whole blocks.
void TestPlayArea::everyFrameReachesTheScreen() {
    Window w;
    MainWindow &window = w.window;
    const WindowControls &controls = w.controls;
    QVERIFY(shownWhole(w));
    QTest::mouseClick(controls.startButton, Qt::LeftButton);
    window.tick(); // set-up
    struct Shot {
        int tick, aim;
    };
    const Shot shots[] = {{30, 0}, {80, 500}, {164, 245}, {200, 300}, {260, 120}};
    for (int t = 1; t <= 345; ++t) {
        for (const Shot &shot : shots)
            if (shot.tick == t) {
                controls.aimBar->setValue(shot.aim);
                QTest::mouseClick(controls.fireButton, Qt::LeftButton);
            }
        window.tick();
        const QImage expected =
            expectedPixels(imageOf(window.game().backBuffer()), m_ratio, controls.playArea->size());
        QVERIFY2(onScreen(w) == expected, qPrintable(QStringLiteral("tick %1").arg(t)));
        if (t % 50 == 0)
            QVERIFY2(grabbed(w) == expected, qPrintable(QStringLiteral("tick %1").arg(t)));
    }
    QCOMPARE(window.game().vars.Kills, 1);
    QCOMPARE(window.game().vars.TankCount, 2);
}

// A tick whose sound the port refuses: the error box opens once that tick's whole
// frame is presented, and while the box is up the screen shows that frame, also
// where the box uncovered it.
void TestPlayArea::refusedSoundBoxOverTheTicksFrame() {
    Window w;
    MainWindow &window = w.window;
    const WindowControls &controls = w.controls;
    QVERIFY(shownWhole(w));
    QTest::mouseClick(controls.startButton, Qt::LeftButton);
    for (int i = 0; i <= 163; ++i) // set-up, then the tank comes under the cannon
        window.tick();
    controls.aimBar->setValue(245);
    QTest::mouseClick(controls.fireButton, Qt::LeftButton);
    for (int i = 0; i < 6; ++i)
        window.tick();
    const QImage last = imageCopyOf(window.game().backBuffer());
    w.player->refuseNext = int(SoundId::Hit);
    bool boxShown = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        boxShown = true;
        const auto close = qScopeGuard([box] { box->button(QMessageBox::Ok)->click(); });
        const QImage expected =
            expectedPixels(imageOf(window.game().backBuffer()), m_ratio, controls.playArea->size());
        QVERIFY(imageOf(window.game().backBuffer()) != last);
        QCOMPARE(grabbed(w), expected);
        // Aside, so that the screen's pixels of the play area are the window's own.
        box->move(window.frameGeometry().bottomRight() + QPoint(20, 20));
        // QTRY_VERIFY here, inside the box's own event loop, failed where the
        // screen was right at the first look: a plain wait on the condition.
        QVERIFY(QTest::qWaitFor([&] { return onScreen(w) == expected; }, 20000));
    });
    window.tick(); // the shell strikes the hull
    QVERIFY(boxShown);
    QCOMPARE(int(window.game().vars.ShellY), 0);
}

// Another window over the play area, then gone: what it uncovers is the frame of
// the last tick, not an older one from a copy of the window's pixels.
void TestPlayArea::uncoveredShowsTheLastFrame() {
    Window w;
    MainWindow &window = w.window;
    const WindowControls &controls = w.controls;
    QVERIFY(shownWhole(w));
    QTest::mouseClick(controls.startButton, Qt::LeftButton);
    for (int i = 0; i <= 80; ++i) // the tank well in and moving
        window.tick();
    const QImage expected =
        expectedPixels(imageOf(window.game().backBuffer()), m_ratio, controls.playArea->size());
    QCOMPARE(onScreen(w), expected);
    QWidget cover(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setGeometry(
        QRect(controls.playArea->mapToGlobal(QPoint(0, 0)), controls.playArea->size()));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    // On X the cover is seen in the window's place; offscreen, windows hold their
    // own pixels and nothing covers another.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QVERIFY(QTest::qWaitFor([&] { return onScreen(w) != expected; }, 20000));
    cover.hide();
    // The uncovered place is painted again when the server says so; an older frame
    // there would never match.
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(w), expected, 20000);
}

int main(int argc, char *argv[]) {
    qputenv("QT_XCB_NO_MITSHM", "1"); // as the game's main sets it
    QApplication app(argc, argv);
    TestPlayArea test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_playarea.moc"
