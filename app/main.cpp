// Morvane: start-up. The program takes no command line of its own beyond --help and
// --version, and stores nothing.

#include "Ending.h"
#include "LibraryNoise.h"
#include "MainWindow.h"
#include "OwnTexts.h"
#include "Startup.h"
#include "StartupError.h"
#include "openal/OpenAlConfig.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmapCache>
#include <QThreadPool>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <malloc.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr char kAppId[] = "org.morvane.Morvane";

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
    morvane::translateLastResorts();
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
    // The sound libraries' settings, before the sound output starts opening.
    morvane::quietSoundLibraries();
    morvane::applyOpenAlDefaults();
    // Every job of start-up starts here, each on a thread of its own while Qt and
    // the window are set up, and the window takes them; not while memory is
    // short (Ahead), where one thread more can be what leaves a library without
    // memory, and each is done when the window takes it.
    std::optional<QApplication> app;
    int poolThreads = 0;
    morvane::StartedAhead ahead(
        [&] {
            morvane::handleStartupMessages();
            app.emplace(argc, argv); // takes Qt's own options; the rest is ignored
            poolThreads = keepQtThreadPool();
        },
        morvane::StartedAhead::defaultSound());
    morvane::handleRunningMessages();
    QApplication::setApplicationName(QStringLiteral("Morvane"));
    QApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    // The window's class (X11) and app id (Wayland) then match the launcher entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
    // The style keeps the controls' pictures in Qt's pixmap cache, which ages them on
    // a timer: a wake-up half a minute into the title screen, where nothing runs. The
    // few controls draw as fast without it.
    QPixmapCache::setCacheLimit(0);

    std::unique_ptr<morvane::MainWindow> window;
    // The error box of a start that failed has the icon too, where it decodes.
    const auto setIconForTheBox = [&] {
        try {
            ahead.setIcon();
        } catch (...) {
        }
    };
    try {
        window = std::make_unique<morvane::MainWindow>(ahead);
        morvane::releaseOnLostDisplay([&window] { window->endNow(); });
        fillQtThreadPool(poolThreads);
        window->showAtHomePlace();
    } catch (const std::exception &error) {
        morvane::releaseOnLostDisplay({});
        setIconForTheBox();
        return failAtStartup(error);
    } catch (...) {
        morvane::releaseOnLostDisplay({});
        setIconForTheBox();
        return failAtStartup(std::runtime_error(morvane::unknownErrorText().toStdString()));
    }
    morvane::stopEndingCrashesCleanly();
    const int code = app->exec();
    morvane::releaseOnLostDisplay({});
    window.reset();
    return code;
}
