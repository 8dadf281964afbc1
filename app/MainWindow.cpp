#include "MainWindow.h"

#include "SoundOutput.h"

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
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

} // namespace

MainWindow::SoundFactory MainWindow::defaultSound() {
    return [](const SoundSet &set) { return std::make_unique<SoundOutput>(set); };
}

MainWindow::MainWindow(SoundFactory makeSound)
    : m_errors([this](const QString &m) { showErrorBox(m); }) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Morvane"));
    setFont(windowFont(QStringLiteral("MS Sans Serif"), false));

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

    GameArt art = loadGameArt();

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
    playArea->showPicture(art.title);

    startButton = new QPushButton(QStringLiteral("Iniciar"), m_client);
    startButton->setObjectName(QStringLiteral("startButton"));
    startButton->setGeometry(15, 270, 76, 25);
    startButton->setFont(windowFont(QStringLiteral("MS Sans Serif"), true));
    startButton->setFocusPolicy(Qt::NoFocus);
    connect(startButton, &QPushButton::clicked, this, &MainWindow::start);

    // Counting starts now; ticks reach the game once the event loop runs.
    tickTimer = new QTimer(this);
    tickTimer->setObjectName(QStringLiteral("tickTimer"));
    tickTimer->setTimerType(Qt::PreciseTimer);
    tickTimer->setInterval(60);
    connect(tickTimer, &QTimer::timeout, this, &MainWindow::tick);
    tickTimer->start();

    aimBar = new QScrollBar(Qt::Horizontal, m_client);
    aimBar->setObjectName(QStringLiteral("aimBar"));
    aimBar->setGeometry(185, 270, 156, 11);
    aimBar->setRange(0, 500);
    aimBar->setValue(245);
    aimBar->setSingleStep(10);
    aimBar->setPageStep(10);
    aimBar->setFocusPolicy(Qt::NoFocus);

    m_sounds = loadSoundSet();

    fireButton = new QPushButton(QStringLiteral("DISPARAR"), m_client);
    fireButton->setObjectName(QStringLiteral("fireButton"));
    fireButton->setGeometry(230, 290, 71, 36);
    fireButton->setFont(windowFont(QStringLiteral("Arial"), true));
    fireButton->setFocusPolicy(Qt::NoFocus);
    fireButton->setEnabled(false);
    connect(fireButton, &QPushButton::clicked, this, &MainWindow::fire);

    // Last of all, the sound output, once the sound set is complete.
    m_soundOutput = makeSound(m_sounds);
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
    tickTimer->stop();
    playArea->keepFrameCopy(); // the frame on screen lives in the game's buffers
    m_game.reset();
    m_soundOutput.reset(); // released with the window, before the sounds it plays
}

void MainWindow::showAtStoredPlace() {
    // Until the window manager has framed the window its frame is unknown; the outer
    // size is made exact once it is (fitOuterSize).
    resize(kStoredOuterSize);
    move(kStoredPlace);
    show();
    activateWindow();
}

void MainWindow::fitOuterSize() {
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize client(kStoredOuterSize.width() - frame.left() - frame.right(),
                       kStoredOuterSize.height() - frame.top() - frame.bottom());
    if (size() != client)
        resize(client);
    if (frameGeometry().topLeft() != kStoredPlace)
        move(kStoredPlace);
}

bool MainWindow::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) {
        if (!m_sized) {
            m_sized = true;
            fitOuterSize();
        }
        // Later activations leave the back buffer alone: there is only this window.
        if (!m_activated) {
            m_activated = true;
            activate();
        }
    }
    return handled;
}

void MainWindow::activate() {
    m_errors.run(HandlerErrors::Handler::Activate, [this] { m_game->activate(); });
}

void MainWindow::start() {
    m_errors.run(HandlerErrors::Handler::Start, [this] { m_game->start(); });
}

void MainWindow::tick() {
    m_errors.run(HandlerErrors::Handler::Tick, [this] { m_game->tick(); });
}

void MainWindow::fire() {
    m_errors.run(HandlerErrors::Handler::Fire, [this] { m_game->fire(); });
}

int MainWindow::aimPosition() const {
    return aimBar->value();
}

void MainWindow::enableFire() {
    fireButton->setEnabled(true);
}

void MainWindow::presentFrame(const QImage &frame, const FrameChange &change) {
    playArea->showFrame(frame, change);
}

void MainWindow::showErrorBox(const QString &message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Morvane"), message, QMessageBox::Ok,
                    this);
    box.exec();
}

} // namespace morvane
