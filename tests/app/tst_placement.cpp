// Where the main window opens: the placement rule on its own, and the real window
// on virtual screens of several sizes and scale factors. The scale factor is fixed
// when the application starts, so each screen gets a process of its own: this
// program started again with --show-window.

#include "MainWindow.h"
#include "Placement.h"
#include "RecordingPlayer.h"
#include "WindowControls.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace morvane;

namespace {

const QRect kHome(kHomePlace, kHomeOuterSize); // 200, 108, 544 x 375

QString rectText(const QRect &r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The child's part: opens the real window on the platform it was given and prints
// where it ended up, all in device-independent pixels.
int showWindow(int argc, char *argv[]) {
    QApplication app(argc, argv);
    MainWindow window([](const SoundSet &) { return std::make_unique<RecordingPlayer>(); });
    WindowControls(window).tickTimer->stop();
    window.showAtHomePlace();
    if (!QTest::qWaitForWindowActive(&window))
        return 3;
    QTest::qWait(20); // the scroll area lays out after the last resize
    const auto *area = window.findChild<QScrollArea *>();
    QTextStream out(stdout);
    out << "frame " << rectText(window.frameGeometry()) << '\n'
        << "available " << rectText(window.screen()->availableGeometry()) << '\n'
        << "ratio " << window.screen()->devicePixelRatio() << '\n'
        << "scrollbars " << area->horizontalScrollBar()->isVisible() << ' '
        << area->verticalScrollBar()->isVisible() << '\n';
    return 0;
}

} // namespace

class TestPlacement : public QObject {
    Q_OBJECT

private slots:
    void placeOnScreen_data();
    void placeOnScreen();
    void onVirtualScreen_data();
    void onVirtualScreen();
};

void TestPlacement::placeOnScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");
    // Where it fits, the home place.
    QTest::newRow("1024 x 768") << QRect(0, 0, 1024, 768) << kHome;
    QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << kHome;
    QTest::newRow("just fits, 744 x 483") << QRect(0, 0, 744, 483) << kHome;
    QTest::newRow("panel on the left") << QRect(64, 0, 960, 768) << kHome;
    // Otherwise the least move that brings it on.
    QTest::newRow("a pixel too narrow") << QRect(0, 0, 743, 483) << QRect(199, 108, 544, 375);
    QTest::newRow("a pixel too low") << QRect(0, 0, 744, 482) << QRect(200, 107, 544, 375);
    QTest::newRow("640 x 480") << QRect(0, 0, 640, 480) << QRect(96, 105, 544, 375);
    QTest::newRow("1280 x 800 at scale 2") << QRect(0, 0, 640, 400) << QRect(96, 25, 544, 375);
    QTest::newRow("panel on top") << QRect(0, 120, 1024, 648) << QRect(200, 120, 544, 375);
    QTest::newRow("screen on the right") << QRect(1024, 0, 800, 600) << QRect(1024, 108, 544, 375);
    QTest::newRow("screen on the left") << QRect(-800, 0, 800, 600) << QRect(-544, 108, 544, 375);
    // Smaller than the window: the screen's size, from its top or left edge.
    QTest::newRow("1024 x 768 at scale 2") << QRect(0, 0, 512, 384) << QRect(0, 9, 512, 375);
    QTest::newRow("800 x 600 at scale 2") << QRect(0, 0, 400, 300) << QRect(0, 0, 400, 300);
    QTest::newRow("small, not at the origin")
        << QRect(100, 50, 400, 300) << QRect(100, 50, 400, 300);
    QTest::newRow("low and wide") << QRect(0, 0, 1920, 340) << QRect(200, 0, 544, 340);
}

void TestPlacement::placeOnScreen() {
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    const QRect got = morvane::placeOnScreen(available, kHome);
    QCOMPARE(got, placed);
    QVERIFY(available.contains(got));
}

void TestPlacement::onVirtualScreen_data() {
    QTest::addColumn<QSize>("screen"); // device pixels
    QTest::addColumn<int>("scale");
    QTest::addColumn<QRect>("frame"); // device-independent pixels
    QTest::addColumn<bool>("horizontalBar");
    QTest::addColumn<bool>("verticalBar");
    QTest::newRow("1024 x 768") << QSize(1024, 768) << 1 << kHome << false << false;
    QTest::newRow("800 x 600") << QSize(800, 600) << 1 << kHome << false << false;
    QTest::newRow("640 x 480") << QSize(640, 480) << 1 << QRect(96, 105, 544, 375) << false
                               << false;
    // At scale 2 the 544 x 375 window is 1088 x 750 device pixels.
    QTest::newRow("1280 x 800, scale 2")
        << QSize(1280, 800) << 2 << QRect(96, 25, 544, 375) << false << false;
    QTest::newRow("1024 x 768, scale 2")
        << QSize(1024, 768) << 2 << QRect(0, 9, 512, 375) << true << false;
    QTest::newRow("800 x 600, scale 2")
        << QSize(800, 600) << 2 << QRect(0, 0, 400, 300) << true << true;
}

void TestPlacement::onVirtualScreen() {
    QFETCH(QSize, screen);
    QFETCH(int, scale);
    QFETCH(QRect, frame);
    QFETCH(bool, horizontalBar);
    QFETCH(bool, verticalBar);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"({"screens": [{"name": "virtual", "x": 0, "y": 0,
                                  "width": %1, "height": %2}]})")
                   .arg(screen.width())
                   .arg(screen.height())
                   .toUtf8());
    file.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    env.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--show-window")});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardError().constData());

    QMap<QString, QString> seen;
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split('\n'))
        if (!line.isEmpty())
            seen.insert(line.section(' ', 0, 0), line.section(' ', 1));
    // The child saw the screen asked for...
    QCOMPARE(seen.value("available"), rectText(QRect(QPoint(0, 0), screen / scale)));
    QCOMPARE(seen.value("ratio"), QString::number(scale));
    // ...and the window's outer frame lies wholly on it, at the home place where it fits.
    QCOMPARE(seen.value("frame"), rectText(frame));
    QCOMPARE(seen.value("scrollbars"),
             QStringLiteral("%1 %2").arg(int(horizontalBar)).arg(int(verticalBar)));
}

int main(int argc, char *argv[]) {
    if (argc == 2 && qstrcmp(argv[1], "--show-window") == 0)
        return showWindow(argc, argv);
    QApplication app(argc, argv);
    TestPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placement.moc"
