#include "MainWindow.h"

#include "Accessibility.h"
#include "Error.h"
#include "Fonts.h"
#include "KeptLookButton.h"
#include "KeyControls.h"
#include "MemoryShort.h"
#include "OwnTexts.h"
#include "Placement.h"
#include "QtSurface.h"
#include "TickClock.h"
#include "WindowBorder.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

namespace morvane {

MainWindow::MainWindow(SoundFactory makeSound) : MainWindow(StartedAhead(std::move(makeSound)), 0) {}

MainWindow::MainWindow(StartedAhead &&ahead, int) : MainWindow(ahead) {}

MainWindow::MainWindow(StartedAhead &ahead)
    : m_errors([this](const QString &m) { showErrorBox(m); },
               [this] { return m_soundOutput ? m_soundOutput->takeError() : std::nullopt; }),
      m_fonts(ahead.handOverFonts()) {
    // To assistive technology the play area is an animation, the window a window.
    giveAccessibleRole(PlayArea::staticMetaObject, QAccessible::Animation);
    giveAccessibleRole(staticMetaObject, QAccessible::Window);
    // The native window, not mapped yet: the window manager is asked now what border
    // it will give it, and answers while the rest of the window is made. Showing
    // the window waits for that answer, so it is asked first of all.
    const auto native = uint32_t(winId());
    m_border.emplace([native](std::stop_token stop) { return askWindowBorder(native, stop); });
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Morvane"));
    // The window holds the focus: a screen reader reads its description (the
    // keys) when it is activated, and what changes in a game is announced
    // (m_announcer).
    setAccessibleDescription(ownText(QT_TRANSLATE_NOOP(
        "Morvane", "Keys: Left and Right move the cannon, Home and End take it to either "
                   "end, Space fires, F2 or Ctrl+N starts a new game")));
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
    // Its description carries the head-up counts once a game runs (m_counts).
    playArea->setAccessibleName(ownText(QT_TRANSLATE_NOOP("Morvane", "Play area")));

    startButton = new KeptLookButton(QStringLiteral("Iniciar"), m_client);
    startButton->setObjectName(QStringLiteral("startButton"));
    startButton->setGeometry(15, 270, 76, 25);
    startButton->setFont(windowFont(QStringLiteral("DejaVu Sans"), true));
    startButton->setFocusPolicy(Qt::NoFocus);
    startButton->setAccessibleDescription(
        ownText(QT_TRANSLATE_NOOP("Morvane", "Starts a new game")));
    connect(startButton, &QPushButton::clicked, this, &MainWindow::start);

    // Counting starts now; ticks reach the game once the event loop runs.
    m_clock = new TickClock(
        this, [this] { tick(); },
        [this] { return m_game && m_game->vars.GameState == GamePhase::Idle; });

    aimBar = new QScrollBar(Qt::Horizontal, m_client);
    aimBar->setObjectName(QStringLiteral("aimBar"));
    aimBar->setGeometry(185, 270, 156, 11);
    aimBar->setRange(0, 500);
    aimBar->setValue(245);
    aimBar->setSingleStep(10);
    aimBar->setPageStep(10);
    aimBar->setFocusPolicy(Qt::NoFocus);
    aimBar->setAccessibleName(ownText(QT_TRANSLATE_NOOP("Morvane", "Aim")));
    aimBar->setAccessibleDescription(
        ownText(QT_TRANSLATE_NOOP("Morvane", "Moves the cannon to the left and to the right")));
    m_announcer = new Announcer(this);
    m_counts.emplace(playArea, m_announcer);
    connect(aimBar, &QScrollBar::valueChanged, this,
            [this, said = ownText(QT_TRANSLATE_NOOP("Morvane", "Aim %1"))](int aim) {
                m_announcer->say(said.arg(aim));
            });

    GameArt art = takeGameArt();
    playArea->showPicture(imageOf(art.title));

    fireButton = new KeptLookButton(QStringLiteral("DISPARAR"), m_client);
    fireButton->setObjectName(QStringLiteral("fireButton"));
    fireButton->setGeometry(230, 290, 71, 36);
    fireButton->setFont(windowFont(QStringLiteral("Liberation Sans"), true));
    fireButton->setFocusPolicy(Qt::NoFocus);
    fireButton->setEnabled(false);
    fireButton->setAccessibleDescription(
        ownText(QT_TRANSLATE_NOOP("Morvane", "Fires a shell from the cannon")));
    connect(fireButton, &QPushButton::clicked, this, &MainWindow::fire);
    new KeyControls(this, aimBar, startButton, fireButton);

    // Last of all, the sound output; its errors are the window's.
    StartedAhead::Sounds sounds = ahead.takeSounds();
    m_sounds = std::move(sounds.set);
    m_soundOutput = std::move(sounds.output);
    SoundPort *output = m_soundOutput.get();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [output](Qt::ApplicationState state) {
                output->setAudible(state == Qt::ApplicationActive);
            });
    output->setAudible(QGuiApplication::applicationState() == Qt::ApplicationActive);

    GameWindow &port = *this;
    m_game = std::make_unique<Game>(port, *m_soundOutput, std::move(art));

    // Set before the window is shown, which maps it with its icon.
    ahead.setIcon();
    ahead.takeBus(); // long done: the window's making waited for the bus
}

MainWindow::~MainWindow() {
    endNow();
}

void MainWindow::endNow() {
    m_clock->stop();
    playArea->keepFrameCopy(); // the frame on screen lives in the game's buffers
    m_game.reset();
    m_soundOutput.reset(); // before the sounds it plays
}

void MainWindow::showAtHomePlace() {
    // The window is mapped once, at its final size: its border is asked of the
    // window manager before that.
    const std::optional<std::optional<QMargins>> border =
        m_border->take(std::chrono::milliseconds(200));
    placeAtHome(this, border ? *border : std::nullopt);
    m_fonts.take();
    // What the running game maps from here on (its first paints, a game's first
    // frames and head-up texts) must be there to be had: refused it, a library
    // crashes or a paint fails, so without it the game ends here, as a start-up
    // that failed.
    if (memoryShort(kRunningBytes))
        throw Error(ErrorCause::OutOfMemory,
                    ownText(QT_TRANSLATE_NOOP("Morvane", "not enough memory left to run the "
                                                         "game once started"))
                        .toStdString());
    show();
    activateWindow();
    // While the window manager maps the window (milliseconds), the slow part of the
    // first paint is done off screen: the fonts' engines and glyphs are made, the
    // buttons keep their looks. The paint at the first expose then mostly copies.
    m_client->grab();
}

bool MainWindow::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        m_homeFit.fitOnceActive(this);
    return handled;
}

void MainWindow::start() {
    if (!m_game)
        return;
    m_errors.run([this] { m_game->start(); });
    m_clock->resume();
}

void MainWindow::tick() {
    if (!m_game)
        return;
    m_errors.run([this] { m_game->tick(); });
    m_counts->update(m_game->vars);
}

void MainWindow::fire() {
    if (!m_game)
        return;
    m_errors.run([this] { m_game->fire(); });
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

void MainWindow::showErrorBox(const QString &message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Morvane"), message, QMessageBox::Ok,
                    this);
    box.exec();
}

} // namespace morvane
