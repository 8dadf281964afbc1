#include "MainWindow.h"

#include "Ahead.h"
#include "ArtAhead.h"
#include "Announcer.h"
#include "Error.h"
#include "Hud.h"
#include "KeptLookButton.h"
#include "KeyControls.h"
#include "MemoryShort.h"
#include "QtSurface.h"
#include "SoundOutput.h"
#include "X11Frames.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <dlfcn.h>
#include <utility>

namespace morvane {

namespace {

QFont windowFont(const QString &face, bool bold) {
    QFont font(face);
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

// Reads the font database and looks up the window's faces, which the first paint
// needs (the head-up line is drawn from the game's own glyphs).
void lookUpFonts() {
    for (const QFont &font : {windowFont(QStringLiteral("DejaVu Sans"), false),
                              windowFont(QStringLiteral("DejaVu Sans"), true),
                              windowFont(QStringLiteral("Liberation Sans"), true)})
        QFontMetrics(font).height();
}

// To assistive technology a plain widget is a "client" area, which says nothing of
// what it shows: the play area is an animation, and the main window a window.
QAccessibleInterface *accessibleByRole(const QString &className, QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String(PlayArea::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Animation);
    if (className == QLatin1String(MainWindow::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

// The screen the window opens on: the one that holds its home place, or else
// the primary one.
QScreen *homeScreen() {
    QScreen *screen = QGuiApplication::screenAt(MainWindow::kHomePlace);
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The outer frame the window takes on `screen`.
QRect placedFrame(const QScreen *screen) {
    const QRect home(MainWindow::kHomePlace, MainWindow::kHomeOuterSize);
    return screen ? MainWindow::placeOnScreen(screen->availableGeometry(), home) : home;
}

} // namespace

MainWindow::SoundFactory MainWindow::defaultSound() {
    return [](const SoundSet &set) { return std::make_unique<SoundOutput>(set); };
}

MainWindow::MainWindow(SoundFactory makeSound)
    : m_errors([this](const QString &m) { showErrorBox(m); }) {
    // The sounds are decoded and the output made on another thread while the window
    // is built: making the output waits on its own thread's start, about a
    // millisecond the window's building covers.
    Ahead outputAhead([this, makeSound = std::move(makeSound)] {
        m_sounds = loadSoundSet();
        return makeSound(m_sounds);
    });
    // The fonts are looked up on another thread while the window is built: they
    // take longer to find than the rest of the window takes to build. Not while
    // memory is short (see Ahead): then before the window is shown.
    if (!memoryShort(kStartupPeakBytes))
        m_fontsAhead = std::jthread(lookUpFonts);
    static const bool rolesInstalled = (QAccessible::installFactory(accessibleByRole), true);
    Q_UNUSED(rolesInstalled);
    // The native window, not mapped yet: the window manager is asked now what frame
    // it will give it, and answers while the rest of the window is made. Showing
    // the window waits for that answer, so it is asked first of all.
    winId();
    m_frameExtents = std::make_unique<FrameExtentsAhead>(windowHandle());
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Morvane"));
    // The window holds the focus: a screen reader reads its description (the
    // keys) when it is activated, and what changes in a game is announced
    // (m_announcer).
    setAccessibleDescription(QStringLiteral(
        "Teclas: Esquerda e Direita movem o canhão, Home e End levam-no aos extremos, "
        "Espaço dispara, F2 ou Ctrl+N começa um jogo novo"));
    setFont(windowFont(QStringLiteral("DejaVu Sans"), false));

    // The controls sit on a client widget in a scroll area, so that a window made
    // smaller than the controls shows its own scroll bars.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll);
    m_client = new QWidget;
    m_client->setMinimumSize(kControlsExtent);
    // The client area has the colour of a text field's background, not of a dialog.
    QPalette background = m_client->palette();
    background.setColor(QPalette::Window, background.color(QPalette::Base));
    m_client->setPalette(background);
    m_client->setAutoFillBackground(true);
    m_scroll->setWidget(m_client);

    // The pictures are decoded on another thread while the controls are made, if
    // start-up has not set them going already.
    loadGameArtAhead();

    playPanel = new QFrame(m_client);
    playPanel->setObjectName(QStringLiteral("playPanel"));
    playPanel->setGeometry(5, 5, 526, 256);
    playPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    playPanel->setLineWidth(1);
    QPalette black = playPanel->palette();
    black.setColor(QPalette::Window, Qt::black);
    playPanel->setPalette(black);
    playPanel->setAutoFillBackground(true);

    playArea = new PlayArea(playPanel, QRect(1, 1, 524, 254));
    playArea->setObjectName(QStringLiteral("playArea"));
    playArea->setCursor(Qt::CrossCursor);
    // Its description carries the head-up counts once a game runs (describeHeadUpCounts).
    playArea->setAccessibleName(QStringLiteral("Área de jogo"));

    startButton = new KeptLookButton(QStringLiteral("Iniciar"), m_client);
    startButton->setObjectName(QStringLiteral("startButton"));
    startButton->setGeometry(15, 270, 76, 25);
    startButton->setFont(windowFont(QStringLiteral("DejaVu Sans"), true));
    startButton->setFocusPolicy(Qt::NoFocus);
    startButton->setAccessibleDescription(QStringLiteral("Começa um jogo novo"));
    connect(startButton, &QPushButton::clicked, this, &MainWindow::start);

    // Counting starts now; ticks reach the game once the event loop runs.
    tickTimer = new QTimer(this);
    tickTimer->setObjectName(QStringLiteral("tickTimer"));
    tickTimer->setTimerType(Qt::PreciseTimer);
    tickTimer->setInterval(kTickMs);
    connect(tickTimer, &QTimer::timeout, this, [this] {
        tick();
        restWhileIdle();
    });
    tickTimer->start();
    m_sinceTimerStart.start();
    m_resumeTimer.setSingleShot(true);
    m_resumeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_resumeTimer, &QTimer::timeout, this, [this] {
        tickTimer->start();
        tick();
    });

    aimBar = new QScrollBar(Qt::Horizontal, m_client);
    aimBar->setObjectName(QStringLiteral("aimBar"));
    aimBar->setGeometry(185, 270, 156, 11);
    aimBar->setRange(0, 500);
    aimBar->setValue(245);
    aimBar->setSingleStep(10);
    aimBar->setPageStep(10);
    aimBar->setFocusPolicy(Qt::NoFocus);
    aimBar->setAccessibleName(QStringLiteral("Mira"));
    aimBar->setAccessibleDescription(
        QStringLiteral("Move o canhão para a esquerda e para a direita"));
    m_announcer = new Announcer(this);
    connect(aimBar, &QScrollBar::valueChanged, this, [this](int aim) {
        m_announcer->say(QStringLiteral("Mira %1").arg(aim));
    });

    GameArt art = takeGameArt();
    playArea->showPicture(imageOf(art.title));

    fireButton = new KeptLookButton(QStringLiteral("DISPARAR"), m_client);
    fireButton->setObjectName(QStringLiteral("fireButton"));
    fireButton->setGeometry(230, 290, 71, 36);
    fireButton->setFont(windowFont(QStringLiteral("Liberation Sans"), true));
    fireButton->setFocusPolicy(Qt::NoFocus);
    fireButton->setEnabled(false);
    fireButton->setAccessibleDescription(QStringLiteral("Dispara um tiro do canhão"));
    connect(fireButton, &QPushButton::clicked, this, &MainWindow::fire);
    new KeyControls(this, aimBar, startButton, fireButton);

    // Last of all, the sound output; its errors are the window's.
    m_soundOutput = outputAhead.take();
    SoundPlayer *output = m_soundOutput.get();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [output](Qt::ApplicationState state) {
                output->setAudible(state == Qt::ApplicationActive);
            });
    output->setAudible(QGuiApplication::applicationState() == Qt::ApplicationActive);

    GameWindow &port = *this;
    m_game = std::make_unique<Game>(port, *m_soundOutput, std::move(art));
}

MainWindow::~MainWindow() {
    endNow();
}

void MainWindow::endNow() {
    tickTimer->stop();
    m_resumeTimer.stop();
    playArea->keepFrameCopy(); // the frame on screen lives in the game's buffers
    m_game.reset();
    m_soundOutput.reset(); // before the sounds it plays
}

QRect MainWindow::placeOnScreen(const QRect &available, const QRect &home) {
    if (available.isEmpty())
        return home;
    // One direction at a time: the span [pos, pos + length) moved the least distance
    // that puts it inside [start, start + room), shortened to the room if longer.
    const auto fit = [](int pos, int length, int start, int room) {
        length = std::min(length, room);
        return std::pair{std::clamp(pos, start, start + room - length), length};
    };
    const auto [x, width] = fit(home.x(), home.width(), available.x(), available.width());
    const auto [y, height] = fit(home.y(), home.height(), available.y(), available.height());
    return QRect(x, y, width, height);
}

void MainWindow::showAtHomePlace() {
    // The window is mapped once, at its final size: its frame is asked of the
    // window manager before that. Where the answer cannot be had ahead, the window
    // is placed as if it had no frame, and its outer frame made exact once it has
    // one (fitOuterSize).
    const QRect outer = placedFrame(homeScreen());
    QMargins frame;
    if (const std::optional<QMargins> ahead = m_frameExtents->answer(200)) {
        const qreal ratio = windowHandle()->devicePixelRatio();
        frame = QMargins(qRound(ahead->left() / ratio), qRound(ahead->top() / ratio),
                         qRound(ahead->right() / ratio), qRound(ahead->bottom() / ratio));
    }
    resize(outer.size().shrunkBy(frame));
    move(outer.topLeft());
    if (m_fontsAhead.joinable())
        m_fontsAhead.join();
    else
        lookUpFonts();
    // What the running game maps from here on (its first paints, a game's first
    // frames and head-up texts) must be there to be had: refused it, a library
    // crashes or a paint fails, so without it the game ends here, as a start-up
    // that failed.
    if (memoryShort(kRunningBytes))
        throw Error(ErrorCause::OutOfMemory,
                    "not enough memory left to run the game once started");
    show();
    activateWindow();
    // While the window manager maps the window (milliseconds), the slow part of the
    // first paint is done off screen: the fonts' engines and glyphs are made, the
    // buttons keep their looks. The paint at the first expose then mostly copies.
    m_client->grab();
}

void MainWindow::fitOuterSize() {
    const QWindow *window = windowHandle();
    const QMargins frame = window ? window->frameMargins() : QMargins();
    const QRect outer = placedFrame(window && window->screen() ? window->screen() : homeScreen());
    const QSize client = outer.size().shrunkBy(frame);
    if (size() != client)
        resize(client);
    if (frameGeometry().topLeft() != outer.topLeft())
        move(outer.topLeft());
}

bool MainWindow::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && !m_sized) {
        m_sized = true;
        fitOuterSize();
    }
    return handled;
}

void MainWindow::start() {
    if (!m_game)
        return;
    m_errors.run(HandlerErrors::Handler::Start, [this] { m_game->start(); });
    if (m_resting && m_game->vars.GameState != GamePhase::Idle) {
        // The next tick comes when it would have come had the timer never rested.
        m_resting = false;
        const qint64 tickNs = qint64(kTickMs) * 1000000;
        const qint64 untilNs = tickNs - m_sinceTimerStart.nsecsElapsed() % tickNs;
        m_resumeTimer.start(int((untilNs + 999999) / 1000000));
    }
}

// A tick on the title screen changes nothing, and only "Iniciar" leaves it: the
// timer rests there rather than wake the program 16 times a second for nothing.
// Only the timer's own ticks rest it, so a timer stopped from outside stays so.
void MainWindow::restWhileIdle() {
    if (m_game && m_game->vars.GameState == GamePhase::Idle) {
        tickTimer->stop();
        m_resting = true;
    }
}

void MainWindow::tick() {
    if (!m_game)
        return;
    m_errors.run(HandlerErrors::Handler::Tick, [this] { m_game->tick(); });
    describeHeadUpCounts();
}

void MainWindow::describeHeadUpCounts() {
    const GameVars &vars = m_game->vars;
    if (vars.GameState == GamePhase::Idle)
        return; // the title picture shows no counts
    // Most ticks change no count: that is known without making the texts.
    const std::array<int32_t, 3> counts = hudCounts(vars);
    if (counts == m_describedCounts)
        return;
    m_describedCounts = counts;
    // The same digits as the head-up line shows; a count may change and its text not.
    const std::array<std::string, 3> made = hudTexts(vars);
    const std::array<QString, 3> texts = {QString::fromStdString(made[0]),
                                          QString::fromStdString(made[1]),
                                          QString::fromStdString(made[2])};
    if (texts == m_describedTexts)
        return;
    m_describedTexts = texts;
    const QString described =
        QStringLiteral("Munições %1, tanques %2, destruídos %3").arg(texts[0], texts[1], texts[2]);
    playArea->setAccessibleDescription(described);
    m_announcer->say(described);
}

void MainWindow::fire() {
    if (!m_game)
        return;
    m_errors.run(HandlerErrors::Handler::Fire, [this] { m_game->fire(); });
}

int MainWindow::aimPosition() const {
    return aimBar->value();
}

void MainWindow::enableFire() {
    fireButton->setEnabled(true);
}

void MainWindow::presentFrame(const Surface &frame, const FrameChange &change) {
    // Each of the game's two buffers is seen once as a QImage that paints from it
    // in place, kept while the play area may paint from it.
    QImage *image = nullptr;
    for (QImage &kept : m_frameImages)
        if (!kept.isNull() && kept.constBits() == frame.bytes())
            image = &kept;
    if (!image) {
        image = &m_frameImages[m_nextFrameImage];
        m_nextFrameImage = 1 - m_nextFrameImage;
        *image = imageOf(frame);
    }
    playArea->showFrame(*image, change);
}

void startFontconfigAhead() {
    // Through the library Qt has loaded already, so the game does not link it.
    void *fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    using Init = int (*)();
    if (auto init = fontconfig ? reinterpret_cast<Init>(dlsym(fontconfig, "FcInit")) : nullptr)
        std::thread([init] { init(); }).detach();
}

void MainWindow::showErrorBox(const QString &message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Morvane"), message, QMessageBox::Ok,
                    this);
    box.exec();
}

} // namespace morvane
