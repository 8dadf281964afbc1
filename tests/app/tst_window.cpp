// The real main window on the offscreen platform, with a sound player that
// records what it is asked for.

#include "HandlerErrors.h"
#include "MainWindow.h"
#include "PictureSet.h"
#include "RecordingPlayer.h"
#include "ShownWindow.h"

#include <QAccessible>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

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
    void activationRunsOnce();
    void scrollBarsWhenSmall_data();
    void scrollBarsWhenSmall();
    void tankLayerMadeOnFirstRequest();
    void repeatedTickFaultShowsOneBox();
    void errorBoxThenTheGameGoesOn();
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
    QTest::newRow("playPanel") << "playPanel" << QRect(5, 5, 526, 256) << "" << true;
    QTest::newRow("playArea") << "playArea" << QRect(1, 1, 524, 254) << "" << true;
    QTest::newRow("startButton") << "startButton" << QRect(15, 270, 76, 25) << "Iniciar" << true;
    QTest::newRow("aimBar") << "aimBar" << QRect(185, 270, 156, 11) << "" << true;
    QTest::newRow("fireButton") << "fireButton" << QRect(230, 290, 71, 36) << "DISPARAR" << false;
}

void TestWindow::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    Window w;
    auto *control = w.form.findChild<QWidget *>(name);
    QVERIFY(control);
    QVERIFY(control->isVisible());
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isEnabled(), enabled);
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), text);
        QVERIFY(button->font().bold());
        QCOMPARE(button->font().pixelSize(), 11);
        QVERIFY(button->icon().isNull());
        QVERIFY(!button->isCheckable());
    }
}

void TestWindow::windowSettings() {
    Window w;
    QVERIFY(w.activated);
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Morvane"));
    QCOMPARE(w.form.playArea->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(w.form.playArea->parentWidget(), w.form.playPanel);
    QCOMPARE(w.form.aimBar->minimum(), 0);
    QCOMPARE(w.form.aimBar->maximum(), 500);
    QCOMPARE(w.form.aimBar->value(), 245);
    QCOMPARE(w.form.aimBar->singleStep(), 10);
    QCOMPARE(w.form.aimBar->pageStep(), 10);
    QCOMPARE(w.form.aimBar->orientation(), Qt::Horizontal);
    QCOMPARE(w.form.tickTimer->interval(), 60);
    QCOMPARE(w.form.tickTimer->timerType(), Qt::PreciseTimer);
    QCOMPARE(w.form.fireButton->font().family(), QStringLiteral("Arial"));

    // The game holds its art and surfaces; the window keeps only what a player sees.
    const GameArt &art = w.form.game().art();
    QCOMPARE(art.ground.size(), QSize(131, 100));
    QCOMPARE(art.cannon.size(), QSize(48, 32));
    QCOMPARE(art.flash.size(), QSize(20, 13));
    QCOMPARE(art.tank.size(), QSize(128, 32));
    QCOMPARE(art.explosion.size(), QSize(128, 350));
    for (QWidget *child : w.form.findChildren<QWidget *>())
        QVERIFY2(!qobject_cast<PlayArea *>(child) || child == w.form.playArea,
                 qPrintable(child->objectName()));
    // No control takes the keyboard focus; the window itself holds it.
    for (QWidget *child : w.form.findChildren<QWidget *>())
        QVERIFY2(!(child->focusPolicy() & Qt::TabFocus), qPrintable(child->objectName()));
}

void TestWindow::titleUntilTheFirstGame() {
    Window w;
    const QImage title =
        loadPictureSet()[size_t(PictureId::Title)].convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 40; ++i)
        w.form.tick();
    QCOMPARE(w.form.playArea->grab().toImage().convertToFormat(QImage::Format_RGB32), title);
    // A click on the disabled "DISPARAR" does nothing.
    QTest::mouseClick(w.form.fireButton, Qt::LeftButton);
    QVERIFY(w.player->requests.empty());
    QCOMPARE(w.form.game().vars.Ammo, 0);
}

void TestWindow::startAndFire() {
    Window w;
    QTest::mouseClick(w.form.startButton, Qt::LeftButton);
    QVERIFY(w.form.fireButton->isEnabled());
    QCOMPARE(w.form.game().vars.Ammo, 15);
    QCOMPARE(int(w.form.game().vars.GameState), int(GamePhase::NewTank));
    QTest::mouseClick(w.form.startButton, Qt::RightButton); // the right button never clicks
    w.form.aimBar->setValue(100);
    QTest::mouseClick(w.form.fireButton, Qt::LeftButton);
    QCOMPARE(w.player->take(), QStringLiteral("0"));
    QCOMPARE(w.form.game().vars.ShellX, 111);
    QCOMPARE(w.form.game().vars.Ammo, 14);
    w.form.tick(); // set-up
    w.form.tick(); // the first frame replaces the title
    QCOMPARE(w.form.playArea->grab().toImage().convertToFormat(QImage::Format_RGB32),
             w.form.game().backBuffer());
}

void TestWindow::activationRunsOnce() {
    Window w;
    QVERIFY(w.form.game().hasBackBuffer());
    const uchar *buffer = w.form.game().backBuffer().constBits();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QCOMPARE(w.form.game().backBuffer().constBits(), buffer);
}

void TestWindow::scrollBarsWhenSmall_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("stored size") << QSize(536, 348) << false << false;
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
    w.form.resize(client);
    QTest::qWait(20);
    auto *area = w.form.findChild<QScrollArea *>();
    QVERIFY(area);
    QCOMPARE(area->horizontalScrollBar()->isVisible(), horizontal);
    QCOMPARE(area->verticalScrollBar()->isVisible(), vertical);
    // The controls never move.
    QCOMPARE(w.form.fireButton->geometry(), QRect(230, 290, 71, 36));
    QCOMPARE(w.form.playPanel->geometry(), QRect(5, 5, 526, 256));
}

void TestWindow::tankLayerMadeOnFirstRequest() {
    Window w;
    QVERIFY(!w.form.game().hasTankLayer());
    w.form.tick();
    QVERIFY(w.form.game().hasTankLayer());
    const QImage &first = w.form.game().tankLayer();
    QCOMPARE(first.size(), QSize(128, 64));
    QCOMPARE(first.format(), QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            QCOMPARE(first.pixel(x, y), 0xffffffffu);
    const uchar *bits = first.constBits();
    // Later ticks use the same layer, not one made anew.
    QTest::mouseClick(w.form.startButton, Qt::LeftButton);
    w.form.tick();
    const QImage &again = w.form.game().tankLayer();
    QCOMPARE(&again, &first);
    QCOMPARE(again.constBits(), bits);
    QCOMPARE(again.pixel(3, 3), 0xff000000u); // the new tank's black background, drawn in place
}

void TestWindow::repeatedTickFaultShowsOneBox() {
    QStringList boxes;
    HandlerErrors *errorsPtr = nullptr;
    int ticksDuringBox = 0;
    HandlerErrors errors([&](const QString &message) {
        boxes << message;
        // Ticks that come while the box is open are held.
        errorsPtr->run(HandlerErrors::Handler::Tick, [&] { ++ticksDuringBox; });
    });
    errorsPtr = &errors;
    auto failingTick = [](const char *why) { return [why] { throw std::runtime_error(why); }; };
    using H = HandlerErrors::Handler;
    errors.run(H::Tick, failingTick("sound output refused"));
    errors.run(H::Tick, failingTick("sound output refused")); // same fault again: no box
    errors.run(H::Tick, failingTick("sound output refused"));
    QCOMPARE(boxes, QStringList{"sound output refused"});
    errors.run(H::Tick, failingTick("another fault"));        // a different one is shown
    errors.run(H::Tick, [] {});                               // a clean tick...
    errors.run(H::Tick, failingTick("sound output refused")); // ...so it shows again
    errors.run(H::Fire, failingTick("fire failed"));
    errors.run(H::Fire, failingTick("fire failed")); // every click's fault is shown
    QCOMPARE(boxes, (QStringList{"sound output refused", "another fault", "sound output refused",
                                 "fire failed", "fire failed"}));
    QCOMPARE(ticksDuringBox, 0);
    QVERIFY(!errors.boxOpen());
    // What ran before the failing step stays done.
    int steps = 0;
    errors.run(H::Start, [&] {
        ++steps;
        throw std::runtime_error("half way");
    });
    QCOMPARE(steps, 1);
}

namespace {
// A sound output that refuses every request, as a broken one would.
class RefusingPlayer : public SoundPlayer {
public:
    void PlaySound(int) override { throw std::runtime_error("the sound output refused"); }
    void setAudible(bool) override {}
};
} // namespace

void TestWindow::errorBoxThenTheGameGoesOn() {
    MainWindow form([](const SoundSet &) { return std::make_unique<RefusingPlayer>(); });
    form.tickTimer->stop();
    form.showAtStoredPlace();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.startButton, Qt::LeftButton);
    form.tick();

    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool modal = false;
    } seen;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                box->isModal() && box->parentWidget() == &form};
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(form.fireButton, Qt::LeftButton); // Fire fails at its sound
    QCOMPARE(seen.title, QStringLiteral("Morvane"));
    QCOMPARE(seen.text, QStringLiteral("the sound output refused"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(seen.modal); // the main window takes no input while it is open
    // Fire stopped at the failing step: no shell left the cannon.
    QCOMPARE(int(form.game().vars.ShellY), 0);
    QCOMPARE(form.game().vars.Ammo, 15);
    // The game goes on.
    const int tankX = form.game().vars.TankX;
    form.tick();
    QCOMPARE(form.game().vars.TankX, tankX + 2);
    QVERIFY(!form.handlerErrors().boxOpen());
}

void TestWindow::accessible_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QVariant>("value"); // none for controls without a value
    QTest::newRow("mainWindow") << "mainWindow"
                                << "Morvane" << QAccessible::Window
                                << "Teclas: Esquerda e Direita movem o canhão, Home e End "
                                   "levam-no aos extremos, Espaço dispara, F2 ou Ctrl+N começa "
                                   "um jogo novo"
                                << QVariant();
    QTest::newRow("playArea") << "playArea"
                              << "Área de jogo" << QAccessible::Animation << "" << QVariant();
    QTest::newRow("startButton") << "startButton"
                                 << "Iniciar" << QAccessible::PushButton << "Começa um jogo novo"
                                 << QVariant();
    QTest::newRow("aimBar") << "aimBar"
                            << "Mira" << QAccessible::ScrollBar
                            << "Move o canhão para a esquerda e para a direita" << QVariant(245);
    QTest::newRow("fireButton") << "fireButton"
                                << "DISPARAR" << QAccessible::PushButton
                                << "Dispara um tiro do canhão" << QVariant();
}

void TestWindow::accessible() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, description);
    QFETCH(QVariant, value);
    Window w;
    QWidget *widget =
        control == w.form.objectName() ? &w.form : w.form.findChild<QWidget *>(control);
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
        w.form.aimBar->setValue(500);
        QCOMPARE(valueIface->currentValue(), QVariant(500));
    }
}

void TestWindow::headUpDescription_data() {
    QTest::addColumn<int>("ammo");
    QTest::addColumn<int>("tanks");
    QTest::addColumn<int>("kills");
    QTest::addColumn<QString>("description");
    // The head-up line's own digits: three for shells, two for tanks and kills.
    QTest::newRow("a new game") << 15 << 1 << 0 << "Munições 015, tanques 01, destruídos 00";
    QTest::newRow("none left") << 0 << 12 << 34 << "Munições 000, tanques 12, destruídos 34";
    QTest::newRow("last digits") << 1005 << 100 << 107 << "Munições 005, tanques 00, destruídos 07";
}

void TestWindow::headUpDescription() {
    QFETCH(int, ammo);
    QFETCH(int, tanks);
    QFETCH(int, kills);
    QFETCH(QString, description);
    Window w;
    QTest::mouseClick(w.form.startButton, Qt::LeftButton);
    w.form.tick(); // set-up: the first tank
    GameVars &vars = w.form.game().vars;
    vars.Ammo = ammo;
    vars.TankCount = tanks;
    vars.Kills = kills;
    w.form.tick();
    QCOMPARE(w.form.playArea->accessibleDescription(), description);
}

void TestWindow::headUpDescriptionFollowsTheGame() {
    Window w;
    QAccessibleInterface *area = QAccessible::queryAccessibleInterface(w.form.playArea);
    const auto description = [area] { return area->text(QAccessible::Description); };

    // Before the first game the title shows, and no counts.
    for (int i = 0; i < 5; ++i)
        w.form.tick();
    QCOMPARE(description(), QString());

    QTest::mouseClick(w.form.startButton, Qt::LeftButton);
    w.form.tick(); // set-up: the first tank
    QCOMPARE(description(), QStringLiteral("Munições 015, tanques 01, destruídos 00"));

    // A shot shows in the head-up line with the next frame, and so in the description.
    QTest::mouseClick(w.form.fireButton, Qt::LeftButton);
    w.form.tick();
    QCOMPARE(description(), QStringLiteral("Munições 014, tanques 01, destruídos 00"));

    // "Iniciar" again: full ammunition, and the tanks are counted from one again.
    w.form.game().vars.Kills = 3;
    QTest::mouseClick(w.form.startButton, Qt::LeftButton);
    w.form.tick();
    QCOMPARE(description(), QStringLiteral("Munições 015, tanques 01, destruídos 00"));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
