// Morvane: start-up. The program takes no command line of its own beyond --help and
// --version, and stores nothing.

#include "Ahead.h"
#include "Error.h"
#include "ArtAhead.h"
#include "LibraryNoise.h"
#include "MainWindow.h"
#include "MemoryShort.h"
#include "OpenAlConfig.h"
#include "OwnTexts.h"
#include "Icon.h"
#include "SoundOutput.h"
#include "StartupError.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QPixmapCache>
#include <QThreadPool>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <latch>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr char kAppId[] = "org.morvane.Morvane";

// Until the application object exists, Qt's own complaints about a missing display
// are collected, and a fatal one ends the program with one clear line and exit
// code 1 instead of an abort.
QString startupMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (morvane::isFatalThreadFailure(message))
        morvane::endShortOfMemory(qPrintable(message));
    if (type != QtFatalMsg) {
        startupMessages += message + QLatin1Char('\n');
        return;
    }
    QString reason = startupMessages.section(QLatin1Char('\n'), 0, 0);
    if (reason.isEmpty())
        reason = message.section(QLatin1Char('\n'), 0, 0);
    // Refused the memory for the display plugin and its libraries (about 10 MiB),
    // Qt says only that it could not load the plugin.
    if (morvane::memoryShort(morvane::kStartupPeakBytes))
        morvane::endShortOfMemory(qPrintable(reason));
    std::fprintf(stderr, "%s\n", qPrintable(morvane::displayErrorLine(reason)));
    std::fflush(stderr);
    _exit(1);
}

// When the display goes away, Qt (through xcb) or Xlib ends the program at once,
// each with messages of its own. Either way the sound output is released first and
// the player reads one line of ours.
QtMessageHandler qtHandler = nullptr;
morvane::MainWindow *runningWindow = nullptr;

[[noreturn]] void endForLostDisplay() {
    std::fprintf(stderr, "morvane: the connection to the display was lost\n");
    std::fflush(stderr);
    std::fflush(stdout);
    if (runningWindow)
        runningWindow->endNow();
    _exit(1);
}

void runningMessageHandler(QtMsgType type, const QMessageLogContext &context,
                           const QString &message) {
    if (message.contains(QLatin1String("X11 connection broke")))
        endForLostDisplay();
    if (morvane::isFatalThreadFailure(message))
        morvane::endShortOfMemory(qPrintable(message));
    qtHandler(type, context, message);
}

int xlibIoError(void *) {
    endForLostDisplay();
}

// Qt's X11 backend also talks through Xlib, whose own handler would print its
// complaint and exit first. It is replaced through the library Qt has already
// loaded, so the game does not link Xlib itself.
void watchXlibForLostDisplay() {
    void *xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib)
        return; // not on X11
    using IoErrorHandler = int (*)(void *);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler")))
        set(xlibIoError);
}

bool displayNamed() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true; // the user chose a platform; let Qt judge it
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Before the application object exists. On X, frames then reach the server as
// requests on its socket rather than through shared memory: a frame changes a few
// hundred pixels, and shared memory costs a round trip to the server before every
// paint that touches what the last one showed (bench_tick measures both). A choice
// already made in the environment stands.
void sendFramesOverTheSocket() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

const char kUsage[] = QT_TRANSLATE_NOOP(
    "Morvane",
    "Usage: morvane [--help | --version]\n"
    "\n"
    "Morvane: shoot down the enemy tanks that cross the horizon. A cannon at the\n"
    "bottom of the play area fires shells straight up. \"Iniciar\" starts a game,\n"
    "the aim bar moves the cannon, \"DISPARAR\" fires.\n"
    "\n"
    "Keys:\n"
    "  Left, Right  move the cannon (held down, it keeps moving)\n"
    "  Home, End    move the cannon to the far left, to the far right\n"
    "  Space        fire, as \"DISPARAR\" does\n"
    "  F2, Ctrl+N   start a new game, as \"Iniciar\" does\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Other arguments are ignored; Qt's own options (such as -platform) apply.\n"
    "Exit status: 0 when the window is closed, 1 when the game cannot start.\n"
    "See morvane(6).\n");

// --help and --version answer without a display or a sound output.
bool answeredInformationOption(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(morvane::ownText(kUsage).toLocal8Bit().constData(), stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("morvane %s\n", MORVANE_VERSION);
            return true;
        }
    }
    return false;
}

// Under an address-space limit (ulimit -v), glibc's heap for each thread, which
// reserves 64 MiB of address space at the thread's first allocation while there
// is room for it, takes what the sound output and Qt's threads are refused later:
// the game needed some 600 MB to start, and did not at every limit above that.
// With one heap for all of its threads it starts under less (bench/memory_short.sh).
// Without such a limit the threads keep a heap each (the game maps 1.3 GB at its
// peak so).
void shareOneHeapUnderAnAddressLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < (rlim_t(2) << 30))
        mallopt(M_ARENA_MAX, 1);
}

// Qt's painting and image conversion split their work over Qt's thread pool and
// wait for it; where no thread can be made for it (memory short), Qt loses that
// work, and the window freezes at its next paint. The pool's threads are kept for
// good, so that they are made only while the game starts, where one that cannot
// start ends the program with the memory line (isFatalThreadFailure), and all of
// them before the window is shown (fillQtThreadPool): the running game never
// needs another. Two: the game's paints are small, and a game on 15 cores made
// no more than two.
int keepQtThreadPool() {
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 2));
    return pool->maxThreadCount();
}

// Makes every thread of the pool, and waits until they all run.
void fillQtThreadPool(int count) {
    // Each holds its thread until all have one.
    auto started = std::make_shared<std::latch>(count + 1);
    for (int i = 0; i < count; ++i)
        QThreadPool::globalInstance()->start([started] { started->arrive_and_wait(); });
    started->arrive_and_wait();
}

int failAtStartup(const std::exception &error) {
    const morvane::StartupProblem problem = morvane::describeStartupError(error);
    morvane::writeStartupErrorLine(problem);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Morvane"), problem.summary,
                    QMessageBox::Ok);
    box.setInformativeText(problem.detail);
    box.exec();
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    shareOneHeapUnderAnAddressLimit(); // before any thread
    morvane::keepStderrLinesWhole();
    morvane::endUncaughtExceptionsCleanly();
    morvane::endCrashesShortOfMemoryCleanly();
    // A write to a display or sound server that has gone away fails, and is handled
    // as that loss, instead of ending the game with no word on the signal it raises.
    std::signal(SIGPIPE, SIG_IGN);
    if (answeredInformationOption(argc, argv)) {
        std::fflush(stdout);
        return std::ferror(stdout) ? 1 : 0;
    }
    if (!displayNamed()) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(morvane::ownText(QT_TRANSLATE_NOOP(
                         "Morvane", "morvane: no display to open (neither DISPLAY nor "
                                    "WAYLAND_DISPLAY is set); Morvane needs a graphical desktop"))));
        return 1;
    }

    sendFramesOverTheSocket();
    // The sound output starts opening now, on a thread of its own, while Qt and
    // the window are set up: it is the slowest step of start-up. Fontconfig reads
    // its configuration ahead too, but not while memory is short, where one
    // thread more can be what leaves it without memory, and refused memory it
    // crashes.
    morvane::quietSoundLibraries();
    morvane::applyOpenAlDefaults();
    morvane::SoundOutput::openDefaultAhead();
    if (!morvane::memoryShort(morvane::kStartupPeakBytes))
        morvane::startFontconfigAhead();
    qInstallMessageHandler(startupMessageHandler);
    QApplication app(argc, argv); // takes Qt's own options; the rest is ignored
    const int poolThreads = keepQtThreadPool();
    // The pictures and the icon are decoded while the rest starts (the first
    // picture a process decodes also sets up Qt's image plugins, most of a
    // millisecond): not before the application object exists, whose making resets
    // the image plugins' loader that decoding reads; and not while memory is short
    // (Ahead), where they are decoded when needed.
    morvane::Ahead iconAhead(morvane::decodeIcon);
    // Qt's accessibility bridge is made by the window's first accessible change,
    // and connects to the session bus then, on this thread: the bus is connected
    // ahead, while the rest starts.
    morvane::Ahead busAhead([] { return QDBusConnection::sessionBus().isConnected(); });
    morvane::loadGameArtAhead();
    // Qt's own handler, which the second call returns once the first put it back,
    // prints what Qt says from here on.
    qInstallMessageHandler(nullptr);
    qtHandler = qInstallMessageHandler(runningMessageHandler);
    watchXlibForLostDisplay();
    QApplication::setApplicationName(QStringLiteral("Morvane"));
    QApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    // The window's class (X11) and app id (Wayland) then match the launcher entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
    // The style keeps the controls' pictures in Qt's pixmap cache, which ages them on
    // a timer: a wake-up half a minute into the title screen, where nothing runs. The
    // few controls draw as fast without it.
    QPixmapCache::setCacheLimit(0);

    std::unique_ptr<morvane::MainWindow> window;
    // The icon is taken once the window is built, which its decoding has had the
    // time for, and set before the window is shown, which maps it with its icon.
    // The error box of a start that failed has it too, where it decodes.
    const auto setIcon = [&] { QApplication::setWindowIcon(morvane::iconOf(iconAhead.take())); };
    const auto setIconForTheBox = [&] {
        if (window)
            return;
        try {
            setIcon();
        } catch (...) {
        }
    };
    try {
        window = std::make_unique<morvane::MainWindow>();
        setIcon();
        busAhead.take(); // long done: the window's making waited for the bus
        runningWindow = window.get();
        fillQtThreadPool(poolThreads);
        window->showAtHomePlace();
    } catch (const std::exception &error) {
        runningWindow = nullptr;
        setIconForTheBox();
        return failAtStartup(error);
    } catch (...) {
        runningWindow = nullptr;
        setIconForTheBox();
        return failAtStartup(std::runtime_error("unknown error"));
    }
    morvane::stopEndingCrashesCleanly();
    const int code = app.exec();
    runningWindow = nullptr;
    window.reset();
    return code;
}
