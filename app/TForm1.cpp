/*
 * Builds the main window and stands between Qt's events and the game. Clicks, timer ticks and the
 * first activation each pass through m_errors.run into m_game, which reaches back through the
 * GameWorld overrides to read the scroll bar, draw into the controls' images, repaint and play
 * sounds. The constructor's order matters: pictures are loaded before m_art collects them, and
 * sounds before Som is made from them. Size and place are settled in two steps, a first guess in
 * showAtStoredPlace and a correction at the first activation.
 */
#include "TForm1.h"

#include "PictureSet.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

namespace morvane {

namespace {

QFont windowFont(const QString &face, bool bold) {
    QFont font(face);
    // A size in pixels does not grow with the screen's DPI setting, so the captions keep fitting
    // buttons whose geometry is fixed in pixels.
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

PictureControl *holder(QWidget *parent, const char *name, QSize size) {
    auto *control =
        new PictureControl(parent, QString::fromLatin1(name), QRect(QPoint(0, 0), size));
    // An explicit hide keeps the control hidden when its parent is shown later; it serves as a
    // store for its picture.
    control->hide();
    return control;
}

} // namespace

// The factory returns the base type SoundPlayer, so a caller of the constructor can pass a
// different player.
TForm1::SoundFactory TForm1::defaultSound() {
    return [](const SoundSet &set) { return std::make_unique<SoundOutput>(set); };
}

// m_game receives m_art while it is still empty; it is filled near the end, before any event can
// reach the game. If something here throws, the destructor below does not run, but the members and
// the child widgets made so far are still destroyed.
TForm1::TForm1(SoundFactory makeSound)
    : m_game(*this, m_art), m_errors([this](const QString &m) { showErrorBox(m); }) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Morvane"));
    setFont(windowFont(QStringLiteral("MS Sans Serif"), false));

    // The controls sit on a client widget in a scroll area, so that a window made
    // smaller than the controls shows its own scroll bars.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The client widget grows with the window but not below its minimum of 531 x 326, the point
    // where scroll bars appear. That extent is the panel's right edge, 5 + 526, and the fire
    // button's bottom edge, 290 + 36.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll);
    m_client = new QWidget;
    m_client->setMinimumSize(ControlsExtent);
    QPalette background = m_client->palette();
    background.setColor(QPalette::Window, background.color(QPalette::Base)); // clWindow
    m_client->setPalette(background);
    m_client->setAutoFillBackground(true);
    // The scroll area takes ownership of the client here, and with it of the controls placed on
    // it.
    m_scroll->setWidget(m_client);

    const PictureSet pictures = loadPictureSet();

    Panel1 = new QFrame(m_client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(5, 5, 526, 256);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);
    Panel1->setAutoFillBackground(true);

    Image1 = new PictureControl(Panel1, QStringLiteral("Image1"), QRect(1, 1, 524, 254));
    Image1->setCursor(Qt::CrossCursor);
    Image1->setPicture(pictures[Title]);
    // The panel's inner area: its one-pixel frame on each side leaves 526 - 2 by 256 - 2.
    Image1->resize(524, 254);

    Image3 = holder(m_client, "Image3", {131, 100});
    Image3->setPicture(pictures[Ground]);

    SpeedButton1 = new QPushButton(QStringLiteral("Iniciar"), m_client);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(15, 270, 76, 25);
    SpeedButton1->setFont(windowFont(QStringLiteral("MS Sans Serif"), true));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    connect(SpeedButton1, &QPushButton::clicked, this, &TForm1::SpeedButton1Click);

    // Counting starts now; ticks reach the game once the event loop runs.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Qt's default coarse timer may drift by 5 percent; the precise one keeps to 60 ms, about 16
    // ticks a second.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(60);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    Image4 = holder(m_client, "Image4", {48, 32});
    Image4->setPicture(pictures[Cannon]);

    ScrollBar1 = new QScrollBar(Qt::Horizontal, m_client);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setGeometry(185, 270, 156, 11);
    ScrollBar1->setRange(0, 500);
    ScrollBar1->setValue(245);
    ScrollBar1->setSingleStep(10);
    ScrollBar1->setPageStep(10);
    ScrollBar1->setFocusPolicy(Qt::NoFocus);

    DGCSoundLib1 = loadSoundSet();

    SpeedButton2 = new QPushButton(QStringLiteral("DISPARAR"), m_client);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(230, 290, 71, 36);
    SpeedButton2->setFont(windowFont(QStringLiteral("Arial"), true));
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    // Stays disabled until the game calls enableFire.
    SpeedButton2->setEnabled(false);
    connect(SpeedButton2, &QPushButton::clicked, this, &TForm1::SpeedButton2Click);

    Image5 = holder(m_client, "Image5", {20, 13});
    Image5->setPicture(pictures[Flash]);
    Image6 = holder(m_client, "Image6", {128, 32});
    Image6->setPicture(pictures[Tank]);
    // This one gets no picture and is not part of m_art: the game draws into it through
    // tankLayer().
    Image2 = holder(m_client, "Image2", {128, 64});
    Image7 = holder(m_client, "Image7", {128, 350});
    Image7->setPicture(pictures[Explosion]);

    // Collected after the setPicture calls above, so that each surface already holds its loaded
    // picture.
    m_art = GameArt{Image3->surface(), Image4->surface(), Image5->surface(), Image6->surface(),
                    Image7->surface()};

    // Last of all, the sound output, once the sound set is complete.
    Som = makeSound(DGCSoundLib1);
    connect(
        qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) { Som->setAudible(state == Qt::ApplicationActive); });
    // The signal reports changes only, so the present state has to be applied once by hand.
    Som->setAudible(QGuiApplication::applicationState() == Qt::ApplicationActive);
}

TForm1::~TForm1() {
    // Timer1 is a child object and is deleted only after the members, m_game among them, are gone;
    // stopping it first ends the ticks.
    Timer1->stop();
    Som.reset(); // released with the window, before the sounds it plays
}

void TForm1::showAtStoredPlace() {
    // Until the window manager has framed the window its frame is unknown; the outer
    // size is made exact once it is (fitOuterSize).
    resize(StoredOuterSize);
    move(StoredPlace);
    show();
    activateWindow();
}

// Qt's resize takes the size without the frame. With margins of 1 left, 1 right, 28 top and 1
// bottom, 544 x 375 outside leaves 542 x 346. Without a native window the margins count as zero.
void TForm1::fitOuterSize() {
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize client(StoredOuterSize.width() - frame.left() - frame.right(),
                       StoredOuterSize.height() - frame.top() - frame.bottom());
    if (size() != client)
        resize(client);
    if (frameGeometry().topLeft() != StoredPlace)
        move(StoredPlace);
}

bool TForm1::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) {
        if (!m_sized) {
            // Both flags are set before the call they guard. An error box opened by FormActivate
            // activates this window again when it closes, and that must not run the handler a
            // second time.
            m_sized = true;
            fitOuterSize();
        }
        // Later activations leave the back buffer alone: there is only this window.
        if (!m_activated) {
            m_activated = true;
            FormActivate();
        }
    }
    return handled;
}

void TForm1::FormActivate() {
    m_errors.run(HandlerErrors::Handler::Activate, [this] { m_game.FormActivate(); });
}

void TForm1::SpeedButton1Click() {
    m_errors.run(HandlerErrors::Handler::Start, [this] { m_game.SpeedButton1Click(); });
}

void TForm1::Timer1Timer() {
    m_errors.run(HandlerErrors::Handler::Tick, [this] { m_game.Timer1Timer(); });
}

void TForm1::SpeedButton2Click() {
    m_errors.run(HandlerErrors::Handler::Fire, [this] { m_game.SpeedButton2Click(); });
}

// Between 0 and 500, the range set on the scroll bar.
int TForm1::aimPosition() const {
    return ScrollBar1->value();
}

void TForm1::enableFire() {
    SpeedButton2->setEnabled(true);
}

void TForm1::PlaySound(int index) {
    Som->PlaySound(index);
}

QImage &TForm1::tankLayer() {
    return Image2->surface();
}

// The image is off-screen memory: what the game draws here shows once repaintPlayArea is called.
QImage &TForm1::playArea() {
    return Image1->surface();
}

void TForm1::repaintPlayArea() {
    Image1->repaintNow();
}

void TForm1::showErrorBox(const QString &message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Morvane"), message, QMessageBox::Ok,
                    this);
    // exec() runs an event loop of its own, so Timer1 goes on firing while the box is open.
    box.exec();
}

} // namespace morvane
