// The real main window on the offscreen platform, with a sound player that
// records what it is asked for.

#include "CoreQt.h"
#include "Error.h"
#include "HandlerErrors.h"
#include "MainWindow.h"
#include "OwnLanguage.h"
#include "PictureSet.h"
#include "RecordingPlayer.h"
#include "ShownWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

using namespace morvane;

namespace {

using Window = ShownWindow<>;

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void windowSettings();
    void titleUntilTheFirstGame();
    void startAndFire();
    void buffersStayAcrossActivations();
    void scrollBarsWhenSmall_data();
    void scrollBarsWhenSmall();
    void tankLayerMadeOnce();
    void timerRestsOnTheTitle();
    void handlerErrorsShowEachOnce();
    void refusedSoundShownOnce_data();
    void refusedSoundShownOnce();
    void soundOutputErrorsAreTheWindows_data();
    void soundOutputErrorsAreTheWindows();
    void accessible_data();
    void accessible();
    void headUpDescription_data();
    void headUpDescription();
    void headUpDescriptionFollowsTheGame();
};

void TestWindow::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("face"); // of a button's caption
    QTest::newRow("playPanel") << "playPanel" << QRect(5, 5, 526, 256) << "" << true << "";
    QTest::newRow("playArea") << "playArea" << QRect(1, 1, 524, 254) << "" << true << "";
    QTest::newRow("startButton") << "startButton" << QRect(15, 270, 76, 25) << "Iniciar" << true
                                 << "DejaVu Sans";
    QTest::newRow("aimBar") << "aimBar" << QRect(185, 270, 156, 11) << "" << true << "";
    QTest::newRow("fireButton") << "fireButton" << QRect(230, 290, 71, 36) << "DISPARAR" << false
                                << "Liberation Sans";
}

void TestWindow::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(QString, face);
    Window w;
    auto *control = w.window.findChild<QWidget *>(name);
    QVERIFY(control);
    QVERIFY(control->isVisible());
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isEnabled(), enabled);
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), text);
        QVERIFY(button->font().bold());
        QCOMPARE(button->font().pixelSize(), 11);
        QCOMPARE(button->font().family(), face);
        QCOMPARE(QFontInfo(button->font()).family(), face); // drawn in it, not in a substitute
        QVERIFY(button->icon().isNull());
        QVERIFY(!button->isCheckable());
    }
}

void TestWindow::windowSettings() {
    Window w;
    QVERIFY(w.activated);
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Morvane"));
    QCOMPARE(w.controls.playArea->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(w.controls.playArea->parentWidget(), w.controls.playPanel);
    QCOMPARE(w.controls.aimBar->minimum(), 0);
    QCOMPARE(w.controls.aimBar->maximum(), 500);
    QCOMPARE(w.controls.aimBar->value(), 245);
    QCOMPARE(w.controls.aimBar->singleStep(), 10);
    QCOMPARE(w.controls.aimBar->pageStep(), 10);
    QCOMPARE(w.controls.aimBar->orientation(), Qt::Horizontal);
    QCOMPARE(w.controls.tickTimer->interval(), 60);
    QCOMPARE(w.controls.tickTimer->timerType(), Qt::PreciseTimer);
    QCOMPARE(w.window.font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(QFontInfo(w.window.font()).family(), QStringLiteral("DejaVu Sans"));

    // The game holds its art and surfaces; the window keeps only what a player sees.
    const GameArt &art = w.window.game().art();
    QCOMPARE(imageOf(art.ground).size(), QSize(131, 100));
    QCOMPARE(imageOf(art.cannon).size(), QSize(48, 32));
    QCOMPARE(imageOf(art.flash).size(), QSize(20, 13));
    QCOMPARE(imageOf(art.tank).size(), QSize(128, 32));
    QCOMPARE(imageOf(art.explosion).size(), QSize(128, 350));
    for (QWidget *child : w.window.findChildren<QWidget *>())
        QVERIFY2(!qobject_cast<PlayArea *>(child) || child == w.controls.playArea,
                 qPrintable(child->objectName()));
    // No control takes the keyboard focus; the window itself holds it.
    for (QWidget *child : w.window.findChildren<QWidget *>())
        QVERIFY2(!(child->focusPolicy() & Qt::TabFocus), qPrintable(child->objectName()));
}

void TestWindow::titleUntilTheFirstGame() {
    Window w;
    const QImage title = imageCopyOf(loadPictureSet()[size_t(PictureId::Title)]);
    for (int i = 0; i < 40; ++i)
        w.window.tick();
    QCOMPARE(w.controls.playArea->grab().toImage().convertToFormat(QImage::Format_RGB32), title);
    // A click on the disabled "DISPARAR" does nothing.
    QTest::mouseClick(w.controls.fireButton, Qt::LeftButton);
    QVERIFY(w.player->requests.empty());
    QCOMPARE(w.window.game().vars.Ammo, 0);
}

void TestWindow::startAndFire() {
    Window w;
    QTest::mouseClick(w.controls.startButton, Qt::LeftButton);
    QVERIFY(w.controls.fireButton->isEnabled());
    QCOMPARE(w.window.game().vars.Ammo, 15);
    QCOMPARE(int(w.window.game().vars.GameState), int(GamePhase::NewTank));
    QTest::mouseClick(w.controls.startButton, Qt::RightButton); // the right button never clicks
    w.controls.aimBar->setValue(100);
    QTest::mouseClick(w.controls.fireButton, Qt::LeftButton);
    QCOMPARE(w.player->take(), QStringLiteral("0"));
    QCOMPARE(w.window.game().vars.ShellX, 111);
    QCOMPARE(w.window.game().vars.Ammo, 14);
    w.window.tick(); // set-up
    w.window.tick(); // the first frame replaces the title
    QCOMPARE(w.controls.playArea->grab().toImage().convertToFormat(QImage::Format_RGB32),
             imageOf(w.window.game().backBuffer()));
}

void TestWindow::buffersStayAcrossActivations() {
    // The play area paints from the game's buffers in place: they are never made
    // again, whatever happens to the window.
    Window w;
    QTest::mouseClick(w.controls.startButton, Qt::LeftButton);
    w.window.tick(); // set-up
    w.window.tick();
    const uchar *shown = w.window.game().backBuffer().bytes();
    w.window.tick();
    const uchar *next = w.window.game().backBuffer().bytes();
    QVERIFY(next != shown);
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QCOMPARE(w.window.game().backBuffer().bytes(), next);
    w.window.tick();
    QCOMPARE(w.window.game().backBuffer().bytes(), shown);
}

void TestWindow::scrollBarsWhenSmall_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("home size") << QSize(536, 348) << false << false;
    QTest::newRow("large") << QSize(900, 700) << false << false;
    QTest::newRow("narrow") << QSize(400, 500) << true << false;
    QTest::newRow("low") << QSize(700, 250) << false << true;
    QTest::newRow("small") << QSize(300, 200) << true << true;
}

void TestWindow::scrollBarsWhenSmall() {
    QFETCH(QSize, client);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    Window w;
    w.window.resize(client);
    QTest::qWait(20);
    auto *area = w.window.findChild<QScrollArea *>();
    QVERIFY(area);
    QCOMPARE(area->horizontalScrollBar()->isVisible(), horizontal);
    QCOMPARE(area->verticalScrollBar()->isVisible(), vertical);
    // The controls never move.
    QCOMPARE(w.controls.fireButton->geometry(), QRect(230, 290, 71, 36));
    QCOMPARE(w.controls.playPanel->geometry(), QRect(5, 5, 526, 256));
}

void TestWindow::tankLayerMadeOnce() {
    Window w;
    w.window.tick();
    const Surface &first = w.window.game().tankLayer();
    QCOMPARE(imageOf(first).size(), QSize(128, 64));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            QCOMPARE(first.pixel(x, y), 0xffffffffu);
    const uchar *bits = first.bytes();
    // Later ticks use the same layer, not one made anew.
    QTest::mouseClick(w.controls.startButton, Qt::LeftButton);
    w.window.tick();
    const Surface &again = w.window.game().tankLayer();
    QCOMPARE(&again, &first);
    QCOMPARE(again.bytes(), bits);
    QCOMPARE(again.pixel(3, 3), 0xff000000u); // the new tank's black background, drawn in place
}

void TestWindow::timerRestsOnTheTitle() {
    // The real timer this time, as a player's window runs.
    MainWindow window([](const SoundSet &) { return std::make_unique<RecordingPlayer>(); });
    auto *timer = window.findChild<QTimer *>(QStringLiteral("tickTimer"));
    auto *start = window.findChild<QPushButton *>(QStringLiteral("startButton"));
    QVERIFY(timer && start);
    QSignalSpy ticks(timer, &QTimer::timeout);
    window.showAtHomePlace();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::qWait(250);
    // The first tick came, as it does on any screen, and then nothing runs.
    QCOMPARE(ticks.count(), 1);
    QVERIFY(!timer->isActive());
    QElapsedTimer sinceClick;
    QTest::mouseClick(start, Qt::LeftButton);
    sinceClick.start();
    // The next tick sets up the first tank, within one period of the click.
    while (window.game().vars.GameState != GamePhase::Running && sinceClick.elapsed() < 1000)
        QTest::qWait(1);
    QCOMPARE(int(window.game().vars.GameState), int(GamePhase::Running));
    QVERIFY2(sinceClick.elapsed() <= 60 + 25, qPrintable(QString::number(sinceClick.elapsed())));
    // From then on the timer ticks on its own.
    QVERIFY(timer->isActive());
    const int32_t x = window.game().vars.TankX;
    QTest::qWait(400);
    QVERIFY(window.game().vars.TankX >= x + 3 * 2);
}

// What a handler throws, then what the sound port met meanwhile, each in a box of
// its own, once; a handler that comes while a box is open is held.
void TestWindow::handlerErrorsShowEachOnce() {
    QStringList boxes;
    std::optional<Error> soundError;
    HandlerErrors *errorsPtr = nullptr;
    int heldRan = 0;
    HandlerErrors errors(
        [&](const QString &message) {
            boxes << message;
            errorsPtr->run([&] { ++heldRan; }); // a tick while the box is open
        },
        [&] { return std::exchange(soundError, std::nullopt); });
    errorsPtr = &errors;
    const Error refused(ErrorCause::SoundOutputFailed, "the sound output refused");
    int steps = 0;
    errors.run([&] {
        ++steps;
        throw std::runtime_error("half way");
    });
    QCOMPARE(steps, 1); // what ran before the failing step stays done
    QCOMPARE(boxes, QStringList{"half way"});
    soundError = refused;
    errors.run([&] { ++steps; }); // runs whole; then the port's error
    errors.run([&] { ++steps; }); // taken once, shown once
    QCOMPARE(steps, 3);
    QCOMPARE(boxes, (QStringList{"half way", "the sound output refused"}));
    soundError = refused;
    errors.run([] { throw std::runtime_error("fire failed"); });
    QCOMPARE(boxes, (QStringList{"half way", "the sound output refused", "fire failed",
                                 "the sound output refused"}));
    QCOMPARE(heldRan, 0);
    QVERIFY(!errors.boxOpen());
}

namespace {
// Every message box the window opens, as it was shown, each closed with OK.
struct BoxesSeen {
    struct Box {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool modal = false;
    };
    explicit BoxesSeen(QWidget *parent) {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, parent] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                            box->isModal() && box->parentWidget() == parent});
            box->button(QMessageBox::Ok)->click();
        });
        timer.start();
    }
    QTimer timer;
    std::vector<Box> seen;
};
} // namespace

// A sound the port refuses costs the game nothing: the handler that asked for it
// runs whole, and the window shows the port's error after it, in the error box,
// once. The game goes on.
void TestWindow::refusedSoundShownOnce_data() {
    QTest::addColumn<int>("refused");
    QTest::newRow("the shot, on Fire") << int(SoundId::Shot);
    QTest::newRow("the hit, in a tick") << int(SoundId::Hit);
}

void TestWindow::refusedSoundShownOnce() {
    QFETCH(int, refused);
    Window w;
    MainWindow &window = w.window;
    QVERIFY(w.activated);
    QTest::mouseClick(w.controls.startButton, Qt::LeftButton);
    window.tick();
    GameVars &vars = window.game().vars;
    BoxesSeen boxes(&window);
    w.player->refuseNext = refused;
    if (SoundId(refused) == SoundId::Shot) {
        QTest::mouseClick(w.controls.fireButton, Qt::LeftButton);
        QCOMPARE(int(vars.ShellY), 220); // the shell left the cannon
        QCOMPARE(vars.Ammo, 14);
    } else {
        // The last tick of a flight onto the turret.
        vars.TankX = 200;
        vars.ShellX = 200 + 46;
        vars.ShellY = 143;
        vars.ShellSpeed = 4;
        window.tick();
        QCOMPARE(int(vars.ShellY), 0);
        QCOMPARE(vars.Kills, 1);
    }
    QCOMPARE(boxes.seen.size(), size_t(1));
    const BoxesSeen::Box &box = boxes.seen.front();
    QCOMPARE(box.title, QStringLiteral("Morvane"));
    QCOMPARE(box.text, QStringLiteral("the sound output refused"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.modal); // the main window takes no input while it is open
    // The game goes on, and the error is not shown again.
    const int tankX = vars.TankX;
    window.tick();
    QCOMPARE(vars.TankX, tankX + 2);
    QCOMPARE(boxes.seen.size(), size_t(1));
    QVERIFY(!window.handlerErrors().boxOpen());
}

// The output is made while the window is built; what making it throws is still
// thrown by the window's making, as itself, for the start-up error box to name.
void TestWindow::soundOutputErrorsAreTheWindows_data() {
    QTest::addColumn<bool>("ours");
    QTest::addColumn<int>("cause");
    QTest::newRow("no server") << true << int(ErrorCause::SoundServerSilent);
    QTest::newRow("memory") << true << int(ErrorCause::OutOfMemory);
    QTest::newRow("a library's") << false << -1;
}

void TestWindow::soundOutputErrorsAreTheWindows() {
    QFETCH(bool, ours);
    QFETCH(int, cause);
    const QString message = QStringLiteral("the output would not open");
    std::atomic<int> made{0};
    bool setComplete = false;
    std::optional<ErrorCause> thrownCause;
    QString thrownMessage;
    try {
        MainWindow window([&](const SoundSet &set) -> std::unique_ptr<SoundPort> {
            ++made;
            setComplete = std::all_of(set.begin(), set.end(),
                                      [](const Sound &s) { return !s.samples.empty(); });
            if (ours)
                throw Error(ErrorCause(cause), message.toStdString());
            throw std::runtime_error(message.toStdString());
        });
        QFAIL("the window was made without its sound output");
    } catch (const Error &error) {
        thrownCause = error.cause();
        thrownMessage = messageOf(error);
    } catch (const std::runtime_error &error) {
        thrownMessage = QString::fromStdString(error.what());
    }
    QCOMPARE(made.load(), 1);
    QVERIFY(setComplete);
    QCOMPARE(thrownMessage, message);
    QCOMPARE(thrownCause.has_value(), ours);
    if (ours)
        QCOMPARE(int(*thrownCause), cause);
}

void TestWindow::accessible_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QVariant>("value"); // none for controls without a value
    QTest::newRow("mainWindow") << "mainWindow"
                                << "Morvane" << QAccessible::Window
                                << inOwnLanguage(
                                       "Keys: Left and Right move the cannon, Home and End take "
                                       "it to either end, Space fires, F2 or Ctrl+N starts a new "
                                       "game",
                                       "Teclas: Esquerda e Direita movem o canhão, Home e End o "
                                       "levam aos extremos, Espaço dispara, F2 ou Ctrl+N começa "
                                       "um novo jogo",
                                       "Teclas: Esquerda e Direita movem o canhão, Home e End "
                                       "levam-no aos extremos, Espaço dispara, F2 ou Ctrl+N "
                                       "começa um jogo novo")
                                << QVariant();
    QTest::newRow("playArea") << "playArea"
                              << inOwnLanguage("Play area", "Área de jogo", "Área de jogo")
                              << QAccessible::Animation << "" << QVariant();
    QTest::newRow("startButton") << "startButton"
                                 << "Iniciar" << QAccessible::PushButton
                                 << inOwnLanguage("Starts a new game", "Começa um novo jogo",
                                                  "Começa um jogo novo")
                                 << QVariant();
    QTest::newRow("aimBar") << "aimBar" << inOwnLanguage("Aim", "Mira", "Mira")
                            << QAccessible::ScrollBar
                            << inOwnLanguage("Moves the cannon to the left and to the right",
                                             "Move o canhão para a esquerda e para a direita",
                                             "Move o canhão para a esquerda e para a direita")
                            << QVariant(245);
    QTest::newRow("fireButton") << "fireButton"
                                << "DISPARAR" << QAccessible::PushButton
                                << inOwnLanguage("Fires a shell from the cannon",
                                                 "Dispara um tiro do canhão",
                                                 "Dispara um tiro do canhão")
                                << QVariant();
}

void TestWindow::accessible() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, description);
    QFETCH(QVariant, value);
    Window w;
    QWidget *widget =
        control == w.window.objectName() ? &w.window : w.window.findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface && iface->isValid());
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Description), description);
    QAccessibleValueInterface *valueIface = iface->valueInterface();
    QCOMPARE(valueIface != nullptr, value.isValid());
    if (valueIface) {
        // The aim bar's value is the aim, wherever the bar is moved.
        QCOMPARE(valueIface->currentValue(), value);
        QCOMPARE(valueIface->minimumValue(), QVariant(0));
        QCOMPARE(valueIface->maximumValue(), QVariant(500));
        w.controls.aimBar->setValue(500);
        QCOMPARE(valueIface->currentValue(), QVariant(500));
    }
}

// The head-up counts as the play area's description says them.
QString counts(const char *shells, const char *tanks, const char *destroyed) {
    return inOwnLanguage("Shells %1, tanks %2, destroyed %3",
                         "Munições %1, tanques %2, destruídos %3",
                         "Munições %1, tanques %2, destruídos %3")
        .arg(QLatin1String(shells), QLatin1String(tanks), QLatin1String(destroyed));
}

void TestWindow::headUpDescription_data() {
    QTest::addColumn<int>("ammo");
    QTest::addColumn<int>("tanks");
    QTest::addColumn<int>("kills");
    QTest::addColumn<QString>("description");
    // The head-up line's own digits: three for shells, two for tanks and kills.
    QTest::newRow("a new game") << 15 << 1 << 0 << counts("015", "01", "00");
    QTest::newRow("none left") << 0 << 12 << 34 << counts("000", "12", "34");
    QTest::newRow("last digits") << 1005 << 100 << 107 << counts("005", "00", "07");
    // One count changes after the set-up tick has described the others.
    QTest::newRow("a tank more") << 15 << 2 << 0 << counts("015", "02", "00");
    QTest::newRow("a kill") << 15 << 1 << 1 << counts("015", "01", "01");
}

void TestWindow::headUpDescription() {
    QFETCH(int, ammo);
    QFETCH(int, tanks);
    QFETCH(int, kills);
    QFETCH(QString, description);
    Window w;
    QTest::mouseClick(w.controls.startButton, Qt::LeftButton);
    w.window.tick(); // set-up: the first tank
    GameVars &vars = w.window.game().vars;
    vars.Ammo = ammo;
    vars.TankCount = tanks;
    vars.Kills = kills;
    w.window.tick();
    QCOMPARE(w.controls.playArea->accessibleDescription(), description);
}

void TestWindow::headUpDescriptionFollowsTheGame() {
    Window w;
    QAccessibleInterface *area = QAccessible::queryAccessibleInterface(w.controls.playArea);
    const auto description = [area] { return area->text(QAccessible::Description); };

    // Before the first game the title shows, and no counts.
    for (int i = 0; i < 5; ++i)
        w.window.tick();
    QCOMPARE(description(), QString());

    QTest::mouseClick(w.controls.startButton, Qt::LeftButton);
    w.window.tick(); // set-up: the first tank
    QCOMPARE(description(), counts("015", "01", "00"));

    // A shot shows in the head-up line with the next frame, and so in the description.
    QTest::mouseClick(w.controls.fireButton, Qt::LeftButton);
    w.window.tick();
    QCOMPARE(description(), counts("014", "01", "00"));

    // "Iniciar" again: full ammunition, and the tanks are counted from one again.
    w.window.game().vars.Kills = 3;
    QTest::mouseClick(w.controls.startButton, Qt::LeftButton);
    w.window.tick();
    QCOMPARE(description(), counts("015", "01", "00"));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
