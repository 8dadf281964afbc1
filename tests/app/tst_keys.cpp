// Keyboard play on the real main window: each key press is delivered as the
// window system delivers it, to the focused widget or else to the window, and
// must act as the mouse would on the controls while nothing takes the focus.

#include "MainWindow.h"
#include "OwnLanguage.h"
#include "RecordingPlayer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace morvane;

Q_DECLARE_METATYPE(Qt::Key)

namespace {

// A key press, possibly an automatic repeat of a held key.
struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool repeat = false;
};

// The window shown and active, its timer stopped: the test runs the ticks.
struct KeyWindow {
    KeyWindow()
        : window([this](const SoundSet &) {
              auto recorder = std::make_unique<RecordingPlayer>();
              player = recorder.get();
              return recorder;
          }) {
        control<QTimer>("tickTimer")->stop();
        window.showAtHomePlace();
        activated = QTest::qWaitForWindowActive(&window);
    }
    template <class T> T *control(const char *name) {
        return window.findChild<T *>(QLatin1String(name));
    }
    QScrollBar *aim() { return control<QScrollBar>("aimBar"); }
    QAbstractButton *fire() { return control<QAbstractButton>("fireButton"); }
    QAbstractButton *start() { return control<QAbstractButton>("startButton"); }

    // Whether the press was taken; delivered where Qt delivers a key from the
    // window system.
    bool press(const Press &p) {
        QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QKeyEvent down(QEvent::KeyPress, p.key, p.modifiers, QString(), p.repeat);
        QApplication::sendEvent(receiver, &down);
        QKeyEvent up(QEvent::KeyRelease, p.key, p.modifiers, QString(), p.repeat);
        QApplication::sendEvent(receiver, &up);
        return down.isAccepted();
    }

    RecordingPlayer *player = nullptr;
    MainWindow window;
    bool activated = false;
};

} // namespace

class TestKeys : public QObject {
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void spaceFiresAsAClick();
    void heldArrowRepeats();
    void announced();
};



void TestKeys::keys_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("started");  // a game runs before the key
    QTest::addColumn<int>("aimBefore");
    QTest::addColumn<int>("aimAfter");
    QTest::addColumn<int>("ammoAfter"); // 0 in the title screen, 15 in a fresh game
    QTest::addColumn<QString>("sounds");

    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    // key, modifiers, repeat, started, aim before, aim after, ammo after, sounds
    QTest::newRow("Left") << Qt::Key_Left << none << false << false << 245 << 235 << 0 << "-";
    QTest::newRow("Right") << Qt::Key_Right << none << false << false << 245 << 255 << 0 << "-";
    QTest::newRow("Left repeated") << Qt::Key_Left << none << true << true << 245 << 235 << 15 << "-";
    QTest::newRow("keypad Right") << Qt::Key_Right << int(Qt::KeypadModifier) << false << true
                                  << 100 << 110 << 15 << "-";
    QTest::newRow("Left at 0") << Qt::Key_Left << none << false << true << 0 << 0 << 15 << "-";
    QTest::newRow("Left at 5") << Qt::Key_Left << none << false << true << 5 << 0 << 15 << "-";
    QTest::newRow("Right at 500") << Qt::Key_Right << none << false << true << 500 << 500 << 15 << "-";
    QTest::newRow("Home") << Qt::Key_Home << none << false << true << 245 << 0 << 15 << "-";
    QTest::newRow("End") << Qt::Key_End << none << false << true << 245 << 500 << 15 << "-";
    QTest::newRow("Space in a game") << Qt::Key_Space << none << false << true << 245 << 245 << 14 << "0";
    QTest::newRow("Space held") << Qt::Key_Space << none << true << true << 245 << 245 << 15 << "-";
    QTest::newRow("Space on the title") << Qt::Key_Space << none << false << false << 245 << 245 << 0 << "-";
    QTest::newRow("F2") << Qt::Key_F2 << none << false << false << 245 << 245 << 15 << "-";
    QTest::newRow("Ctrl+N") << Qt::Key_N << ctrl << false << false << 245 << 245 << 15 << "-";
    QTest::newRow("F2 held") << Qt::Key_F2 << none << true << false << 245 << 245 << 0 << "-";
    // Keys a player may hit by accident never start a game or move anything.
    QTest::newRow("N") << Qt::Key_N << none << false << false << 245 << 245 << 0 << "-";
    QTest::newRow("Return") << Qt::Key_Return << none << false << false << 245 << 245 << 0 << "-";
    QTest::newRow("Tab") << Qt::Key_Tab << none << false << true << 245 << 245 << 15 << "-";
    QTest::newRow("Page Down") << Qt::Key_PageDown << none << false << true << 245 << 245 << 15 << "-";
    QTest::newRow("Up") << Qt::Key_Up << none << false << true << 245 << 245 << 15 << "-";
    QTest::newRow("Shift+Left") << Qt::Key_Left << int(Qt::ShiftModifier) << false << true
                                << 245 << 245 << 15 << "-";
    QTest::newRow("Ctrl+Space") << Qt::Key_Space << ctrl << false << true << 245 << 245 << 15 << "-";
    QTest::newRow("Alt+F2") << Qt::Key_F2 << int(Qt::AltModifier) << false << false
                            << 245 << 245 << 0 << "-";
}

void TestKeys::keys() {
    QFETCH(Qt::Key, key);
    QFETCH(int, modifiers);
    QFETCH(bool, repeat);
    QFETCH(bool, started);
    QFETCH(int, aimBefore);
    QFETCH(int, aimAfter);
    QFETCH(int, ammoAfter);
    QFETCH(QString, sounds);
    KeyWindow w;
    QVERIFY(w.activated);
    if (started)
        w.start()->click();
    w.aim()->setValue(aimBefore);
    w.player->take();

    w.press({key, Qt::KeyboardModifiers(modifiers), repeat});
    QCOMPARE(w.aim()->value(), aimAfter);
    QCOMPARE(w.window.game().vars.Ammo, ammoAfter);
    QCOMPARE(w.fire()->isEnabled(), started || ammoAfter > 0);
    QCOMPARE(w.player->take(), sounds);
    // The window keeps the focus: no control has taken it.
    QCOMPARE(QApplication::focusWidget(), nullptr);
    QCOMPARE(QApplication::activeWindow(), &w.window);
    QVERIFY(!w.fire()->isDown());
    QVERIFY(!w.start()->isDown());
}

// Space leaves the game in the very state a click on "DISPARAR" leaves it in, in
// the same tick of a game and at the same aim.
void TestKeys::spaceFiresAsAClick() {
    auto play = [](bool byKey) {
        KeyWindow w;
        w.start()->click();
        w.aim()->setValue(310);
        for (int i = 0; i < 25; ++i)
            w.window.tick();
        if (byKey)
            w.press({Qt::Key_Space});
        else
            QTest::mouseClick(w.fire(), Qt::LeftButton);
        for (int i = 0; i < 8; ++i)
            w.window.tick();
        const GameVars &v = w.window.game().vars;
        return std::tuple{w.player->take(), v.Ammo, v.ShellX, int(v.ShellY), v.TankX,
                          w.window.game().backBuffer()};
    };
    const auto clicked = play(false);
    const auto pressed = play(true);
    QCOMPARE(std::get<0>(pressed), std::get<0>(clicked));
    QCOMPARE(std::get<1>(pressed), 14);
    QCOMPARE(std::get<1>(pressed), std::get<1>(clicked));
    QCOMPARE(std::get<2>(pressed), std::get<2>(clicked));
    QCOMPARE(std::get<3>(pressed), std::get<3>(clicked));
    QCOMPARE(std::get<4>(pressed), std::get<4>(clicked));
    QVERIFY(std::get<5>(pressed) == std::get<5>(clicked));
}

// A held arrow repeats: each repeat moves the aim one more step, up to the end.
void TestKeys::heldArrowRepeats() {
    KeyWindow w;
    w.press({Qt::Key_Right});
    for (int i = 0; i < 30; ++i)
        w.press({Qt::Key_Right, Qt::NoModifier, true});
    QCOMPARE(w.aim()->value(), 500);
    w.press({Qt::Key_Left});
    for (int i = 0; i < 9; ++i)
        w.press({Qt::Key_Left, Qt::NoModifier, true});
    QCOMPARE(w.aim()->value(), 400);
}

// What a screen reader says of its own accord: the window describes the keys
// (read when it is activated); the announcer, a notification of no size, carries
// the aim as it moves and the counts as they change, and the screen reader is told
// it shows anew with each (a notification that shows is what Orca speaks;
// e2e_screen_reader hears it). The widget itself is shown only once: showing it
// again would ask the X server where the pointer is, a round trip a count.
void TestKeys::announced() {
    KeyWindow w;
    const QString keys = QAccessible::queryAccessibleInterface(&w.window)->text(QAccessible::Description);
    QVERIFY2(keys.startsWith(inOwnLanguage("Keys: Left and Right", "Teclas: Esquerda e Direita",
                                           "Teclas: Esquerda e Direita")),
             qPrintable(keys));
    auto *announcer = w.control<QWidget>("announcer");
    QVERIFY(announcer);
    QAccessibleInterface *notification = QAccessible::queryAccessibleInterface(announcer);
    QCOMPARE(notification->role(), QAccessible::Notification);
    QCOMPARE(announcer->size(), QSize(0, 0)); // nothing to see
    int shown = 0; // times the widget itself was shown
    struct ShowCounter : QObject {
        int *count;
        bool eventFilter(QObject *, QEvent *event) override {
            *count += event->type() == QEvent::Show;
            return false;
        }
    } counter;
    counter.count = &shown;
    announcer->installEventFilter(&counter);
    const auto said = [notification] { return notification->text(QAccessible::Name); };
    // Marks what was said, so that saying nothing new shows.
    const auto heard = [announcer] { announcer->setAccessibleName(QStringLiteral("-")); };

    w.press({Qt::Key_F2});
    w.window.tick(); // the first tank: the counts
    QCOMPARE(said(), inOwnLanguage("Shells 015, tanks 01, destroyed 00",
                                   "Munições 015, tanques 01, destruídos 00",
                                   "Munições 015, tanques 01, destruídos 00"));
    QCOMPARE(shown, 1);
    heard();
    w.window.tick(); // no count changes: nothing new
    QCOMPARE(said(), QStringLiteral("-"));
    w.press({Qt::Key_Right});
    QCOMPARE(said(), inOwnLanguage("Aim 255", "Mira 255", "Mira 255"));
    w.press({Qt::Key_Space});
    w.window.tick();
    QCOMPARE(said(), inOwnLanguage("Shells 014, tanks 01, destroyed 00",
                                   "Munições 014, tanques 01, destruídos 00",
                                   "Munições 014, tanques 01, destruídos 00"));
    w.press({Qt::Key_End});
    QCOMPARE(said(), inOwnLanguage("Aim 500", "Mira 500", "Mira 500"));
    heard();
    w.press({Qt::Key_End}); // already there: nothing new
    QCOMPARE(said(), QStringLiteral("-"));
    QTest::mouseClick(w.aim(), Qt::LeftButton, {}, QPoint(3, 5)); // the bar's left arrow
    QCOMPARE(said(), inOwnLanguage("Aim 490", "Mira 490", "Mira 490"));
    QCOMPARE(shown, 1);
    QVERIFY(announcer->isVisible());
    QCOMPARE(announcer->size(), QSize(0, 0));
    // The window's own description stays the keys.
    QCOMPARE(QAccessible::queryAccessibleInterface(&w.window)->text(QAccessible::Description), keys);
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
