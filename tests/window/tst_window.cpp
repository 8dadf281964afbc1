// The real main window on the offscreen platform, with a sound player that
// records what it is asked for.

#include "HandlerErrors.h"
#include "PictureSet.h"
#include "RecordingPlayer.h"
#include "TForm1.h"

#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace morvane;

namespace {

// A shown form with a recording player and a stopped timer, so that game ticks come from the
// tests' direct calls to Timer1Timer and can be counted.
struct Window {
    Window()
        : form([this](const SoundSet &) {
              // Ownership goes to the form with the returned pointer. The raw copy in player is
              // for inspection only and must not be used once the form has dropped the recorder.
              auto recorder = std::make_unique<RecordingPlayer>();
              player = recorder.get();
              return recorder;
          }) {
        form.Timer1->stop(); // the test runs the handler itself
        form.showAtStoredPlace();
        activated = QTest::qWaitForWindowActive(&form);
    }
    // Declared before form on purpose: members are initialised in this order, so a null set after
    // the form was built would wipe out a pointer stored by the lambda during its construction.
    RecordingPlayer *player = nullptr;
    TForm1 form;
    // Kept as a result because a failed QVERIFY inside the constructor would return from the
    // constructor alone and let the test run on.
    bool activated = false;
};

} // namespace

// A test that needs the form builds its own, so no game state carries over from one test or data
// row to the next.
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
};

// Geometry is relative to the parent widget. Image1 sits inside Panel1 with a border of one pixel
// on each side: 1 + 524 + 1 = 526 wide and 1 + 254 + 1 = 256 high. The text column is compared for
// push buttons only and stays empty for the others.
void TestWindow::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("Panel1") << "Panel1" << QRect(5, 5, 526, 256) << "" << true;
    QTest::newRow("Image1") << "Image1" << QRect(1, 1, 524, 254) << "" << true;
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(15, 270, 76, 25) << "Iniciar" << true;
    QTest::newRow("ScrollBar1") << "ScrollBar1" << QRect(185, 270, 156, 11) << "" << true;
    QTest::newRow("SpeedButton2") << "SpeedButton2" << QRect(230, 290, 71, 36) << "DISPARAR"
                                  << false;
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
    // The cast gives null for anything that is not a QPushButton, which then skips these checks.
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
    QCOMPARE(w.form.Image1->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(w.form.Image1->parentWidget(), w.form.Panel1);
    QCOMPARE(w.form.ScrollBar1->minimum(), 0);
    QCOMPARE(w.form.ScrollBar1->maximum(), 500);
    QCOMPARE(w.form.ScrollBar1->value(), 245);
    QCOMPARE(w.form.ScrollBar1->singleStep(), 10);
    QCOMPARE(w.form.ScrollBar1->pageStep(), 10);
    QCOMPARE(w.form.ScrollBar1->orientation(), Qt::Horizontal);
    QCOMPARE(w.form.Timer1->interval(), 60);
    QCOMPARE(w.form.Timer1->timerType(), Qt::PreciseTimer);
    QCOMPARE(w.form.SpeedButton2->font().family(), QStringLiteral("Arial"));

    // The stored flag tells whether the control already has a picture when the form opens. Image2
    // is the exception, as its surface is made on demand; see tankLayerMadeOnFirstRequest.
    struct Holder {
        PictureControl *control;
        QSize size;
        bool stored;
    };
    for (const Holder &h :
         {Holder{w.form.Image2, {128, 64}, false}, Holder{w.form.Image3, {131, 100}, true},
          Holder{w.form.Image4, {48, 32}, true}, Holder{w.form.Image5, {20, 13}, true},
          Holder{w.form.Image6, {128, 32}, true}, Holder{w.form.Image7, {128, 350}, true}}) {
        QVERIFY(!h.control->isVisible());
        QCOMPARE(h.control->size(), h.size);
        QCOMPARE(h.control->hasPicture(), h.stored);
    }
    // No control takes the keyboard focus; the window itself holds it.
    for (QWidget *child : w.form.findChildren<QWidget *>())
        QVERIFY2(!(child->focusPolicy() & Qt::TabFocus), qPrintable(child->objectName()));
}

void TestWindow::titleUntilTheFirstGame() {
    Window w;
    // Both sides are brought to one pixel format, because QImage counts images of different
    // formats as unequal even when they look the same.
    const QImage title = loadPictureSet()[Title].convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 40; ++i)
        w.form.Timer1Timer();
    QCOMPARE(w.form.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32), title);
    // A click on the disabled "DISPARAR" does nothing.
    QTest::mouseClick(w.form.SpeedButton2, Qt::LeftButton);
    QVERIFY(w.player->requests.empty());
    QCOMPARE(w.form.game().vars.Ammo, 0);
}

// Follows one shot from the start button to the screen. The order matters: the fire button is
// enabled by starting a game, and the bar is set before the click so that the shell's column can
// be predicted.
void TestWindow::startAndFire() {
    Window w;
    QTest::mouseClick(w.form.SpeedButton1, Qt::LeftButton);
    QVERIFY(w.form.SpeedButton2->isEnabled());
    QCOMPARE(w.form.game().vars.Ammo, 15);
    QCOMPARE(int(w.form.game().vars.GameState), int(NewTank));
    QTest::mouseClick(w.form.SpeedButton1, Qt::RightButton); // the right button never clicks
    w.form.ScrollBar1->setValue(100);
    QTest::mouseClick(w.form.SpeedButton2, Qt::LeftButton);
    // One request was recorded, for sound 0.
    QCOMPARE(w.player->take(), QStringLiteral("0"));
    // With the bar at 100 the shell's column is 111, which is 11 more than the bar's value.
    QCOMPARE(w.form.game().vars.ShellX, 111);
    QCOMPARE(w.form.game().vars.Ammo, 14);
    w.form.Timer1Timer(); // set-up
    w.form.Timer1Timer(); // the first frame replaces the title
    // The back buffer is not converted, so this also requires it to be RGB32 already.
    QCOMPARE(w.form.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32),
             w.form.game().backBuffer());
}

// Another window has to take the activation first, or the form would get no second one. If
// activation set the game up again, the back buffer would be allocated anew and its pixel address
// would normally change.
void TestWindow::activationRunsOnce() {
    Window w;
    QVERIFY(w.form.game().hasBackBuffer());
    // constBits does not detach, whereas bits could copy shared pixels and so change the very
    // address being compared.
    const uchar *buffer = w.form.game().backBuffer().constBits();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QCOMPARE(w.form.game().backBuffer().constBits(), buffer);
}

// Panel1 ends at 5 + 526 = 531 across and SpeedButton2 at 290 + 36 = 326 down. A client 400 wide
// therefore needs the horizontal bar and one 250 high the vertical bar, while 536 by 348 needs
// neither.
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
    // Gives the event loop time to lay the scroll area out again before the bars are read.
    QTest::qWait(20);
    auto *area = w.form.findChild<QScrollArea *>();
    QVERIFY(area);
    QCOMPARE(area->horizontalScrollBar()->isVisible(), horizontal);
    QCOMPARE(area->verticalScrollBar()->isVisible(), vertical);
    // The controls never move.
    QCOMPARE(w.form.SpeedButton2->geometry(), QRect(230, 290, 71, 36));
    QCOMPARE(w.form.Panel1->geometry(), QRect(5, 5, 526, 256));
}

void TestWindow::tankLayerMadeOnFirstRequest() {
    Window w;
    QVERIFY(!w.form.Image2->hasPicture());
    // Held as a reference, so that the address comparison below tests for the same QImage object
    // and not just equal pixels.
    QImage &first = w.form.Image2->surface();
    QCOMPARE(first.size(), QSize(128, 64));
    QCOMPARE(first.format(), QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            QCOMPARE(first.pixel(x, y), 0xffffffffu);
    // Marks one pixel of the white surface, since a surface made anew would be white there again.
    // The address is read after this write because setPixel may detach.
    first.setPixel(3, 3, 0xff000000u);
    const uchar *bits = first.constBits();
    QImage &again = w.form.Image2->surface();
    QCOMPARE(&again, &first);
    QCOMPARE(again.constBits(), bits);
    QCOMPARE(again.pixel(3, 3), 0xff000000u); // kept, not made anew
}

// Drives HandlerErrors directly, without a form. A tick fault is shown once until a different
// fault or a clean tick intervenes, while faults from the fire handler are shown each time.
void TestWindow::repeatedTickFaultShowsOneBox() {
    QStringList boxes;
    // The callback has to reach the object it is being passed to, so it goes through this pointer,
    // which must be set before the first run.
    HandlerErrors *errorsPtr = nullptr;
    int ticksDuringBox = 0;
    HandlerErrors errors([&](const QString &message) {
        boxes << message;
        // Ticks that come while the box is open are held.
        errorsPtr->run(HandlerErrors::Handler::Tick, [&] { ++ticksDuringBox; });
    });
    errorsPtr = &errors;
    // Builds a handler that throws the given text. It captures just the pointer, which is fine for
    // the string literals used here.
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
    // Seven failing runs give five boxes, as the second and third "sound output refused" were held
    // back.
    QCOMPARE(boxes, (QStringList{"sound output refused", "another fault", "sound output refused",
                                 "fire failed", "fire failed"}));
    QCOMPARE(ticksDuringBox, 0);
    QVERIFY(!errors.boxOpen());
    // What ran before the failing step stays done.
    int steps = 0;
    // The exception must end inside run; if it came through, the checks below would not be
    // reached.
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
    // Does nothing rather than throw, so a sound request is the one thing that fails.
    void setAudible(bool) override {}
};
} // namespace

// Builds the form directly because Window always installs the recording player. One tick after the
// start takes the new game through its set-up before the shot.
void TestWindow::errorBoxThenTheGameGoesOn()
{
    TForm1 form([](const SoundSet &) { return std::make_unique<RefusingPlayer>(); });
    form.Timer1->stop();
    form.showAtStoredPlace();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    form.Timer1Timer();

    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool modal = false;
    } seen;
    // Must be queued before the click. The box runs its own event loop inside the click, so
    // mouseClick does not return until the box is closed, and this callback is what closes it.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // The values are copied before OK is clicked, because the box may be gone by the time they
        // are compared. If the callback never finds a box, seen keeps its defaults and the
        // comparisons fail.
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                box->isModal() && box->parentWidget() == &form};
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(form.SpeedButton2, Qt::LeftButton); // Fire fails at its sound
    QCOMPARE(seen.title, QStringLiteral("Morvane"));
    QCOMPARE(seen.text, QStringLiteral("the sound output refused"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(seen.modal); // the main window takes no input while it is open
    // Fire stopped at the failing step: no shell left the cannon.
    QCOMPARE(int(form.game().vars.ShellY), 0);
    // The sound is requested before the ammunition is counted down, so the refused shot costs
    // nothing: 15 here, against 14 after the successful shot in startAndFire.
    QCOMPARE(form.game().vars.Ammo, 15);
    // The game goes on.
    const int tankX = form.game().vars.TankX;
    // Ticks are held while a box is open, so the tank's move of 2 also shows that the closed box
    // no longer blocks them.
    form.Timer1Timer();
    QCOMPARE(form.game().vars.TankX, tankX + 2);
    QVERIFY(!form.handlerErrors().boxOpen());
}

// Creates the QApplication that widgets need before any test runs.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
