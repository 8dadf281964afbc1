// Morvane: start-up. The program takes no command line of its own beyond --help and
// --version, and stores nothing.

#include "Ahead.h"
#include "Error.h"
#include "GameArt.h"
#include "LibraryNoise.h"
#include "MainWindow.h"
#include "MemoryShort.h"
#include "OpenAlConfig.h"
#include "OwnTexts.h"
#include "PictureSet.h"
#include "SoundOutput.h"
#include "StartupError.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QPixmapCache>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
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
    // the window are set up: it is the slowest step of start-up.
    morvane::quietSoundLibraries();
    morvane::applyOpenAlDefaults();
    morvane::SoundOutput::openDefaultAhead();
    morvane::startFontconfigAhead();
    qInstallMessageHandler(startupMessageHandler);
    QApplication app(argc, argv); // takes Qt's own options; the rest is ignored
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
    qtHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(runningMessageHandler);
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
    } catch (const std::exception &error) {
        setIconForTheBox();
        return failAtStartup(error);
    } catch (...) {
        setIconForTheBox();
        return failAtStartup(std::runtime_error("unknown error"));
    }
    runningWindow = window.get();
    window->showAtHomePlace();
    morvane::stopEndingCrashesCleanly();
    const int code = app.exec();
    runningWindow = nullptr;
    window.reset();
    return code;
}
