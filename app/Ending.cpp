#include "Ending.h"

#include "MemoryShort.h"
#include "OwnTexts.h"
#include "StartupError.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <exception>
#include <execinfo.h>
#include <new>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace morvane {

namespace {

// The texts of the last resorts, which may allocate nothing, in the locale's
// language once translateLastResorts has run (in English before).
template <size_t N> struct LastResortText {
    explicit constexpr LastResortText(const char *source) : text{} {
        for (size_t i = 0; source[i] && i + 1 < N; ++i)
            text[i] = source[i];
    }
    char text[N];
};
constinit LastResortText<400> memorySummary{kMemorySummary};
constinit LastResortText<200> stoppedSummary{kStoppedSummary};
constinit LastResortText<100> unknownError{kUnknownError};
constinit LastResortText<200> lostDisplay{kLostDisplayLine};

template <size_t N> void translateInto(LastResortText<N> &into, const char *source) {
    const QByteArray text = ownText(source).toUtf8();
    if (size_t(text.size()) >= N)
        return; // a translation too long for its room: the English stays
    std::memcpy(into.text, text.constData(), size_t(text.size()) + 1);
}

// Set once a start-up line naming memory is out: the box it comes with may itself
// run out of memory, and the player reads one line, not two.
std::atomic<bool> memoryLineWritten{false};

void writeLine(const char *summary, const char *what) {
    // One write past stdio, which holds other threads' unfinished lines
    // (keepStderrLinesWhole): a line that their output can neither split nor
    // start.
    char line[512];
    int length = std::snprintf(line, sizeof line, "morvane: %s (%s)\n", summary, what);
    if (length < 0)
        return;
    if (size_t(length) >= sizeof line) { // cut short: it still ends the line
        length = int(sizeof line - 1);
        line[length - 1] = '\n';
    }
    (void)!::write(STDERR_FILENO, line, size_t(length));
}

[[noreturn]] void endOnUncaughtException() {
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::bad_alloc &error) {
        endShortOfMemory(error.what());
    } catch (const std::system_error &error) {
        if (isMemoryError(error))
            endShortOfMemory(error.what());
        writeLine(stoppedSummary.text, error.what());
        _exit(1);
    } catch (const std::exception &error) {
        writeLine(stoppedSummary.text, error.what());
        _exit(1);
    } catch (...) {
    }
    writeLine(stoppedSummary.text, unknownError.text);
    _exit(1);
}

// Until the application object exists, Qt's own complaints about a missing display
// are collected, and a fatal one ends the program with one clear line and exit
// code 1 instead of an abort.
QString startupMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (isFatalThreadFailure(message))
        endShortOfMemory(qPrintable(message));
    if (type != QtFatalMsg) {
        startupMessages += message + QLatin1Char('\n');
        return;
    }
    QString reason = startupMessages.section(QLatin1Char('\n'), 0, 0);
    if (reason.isEmpty())
        reason = message.section(QLatin1Char('\n'), 0, 0);
    // Refused the memory for the display plugin and its libraries (about 10 MiB),
    // Qt says only that it could not load the plugin.
    if (memoryShort(kStartupPeakBytes))
        endShortOfMemory(qPrintable(reason));
    std::fprintf(stderr, "%s\n", qPrintable(displayErrorLine(reason)));
    std::fflush(stderr);
    _exit(1);
}

// When the display goes away, Qt (through xcb) or Xlib ends the program at once,
// each with messages of its own. Either way what is to be released goes first and
// the player reads one line of ours.
QtMessageHandler qtHandler = nullptr;
std::function<void()> releaseFirst;

[[noreturn]] void endForLostDisplay() {
    std::fprintf(stderr, "%s\n", lostDisplay.text);
    std::fflush(stderr);
    std::fflush(stdout);
    if (releaseFirst)
        releaseFirst();
    _exit(1);
}

void runningMessageHandler(QtMsgType type, const QMessageLogContext &context,
                           const QString &message) {
    if (message.contains(QLatin1String("X11 connection broke")))
        endForLostDisplay();
    if (isFatalThreadFailure(message))
        endShortOfMemory(qPrintable(message));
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

} // namespace

void writeStartupErrorLine(const StartupProblem &problem) {
    const QByteArray line = startupErrorLine(problem).toLocal8Bit() + '\n';
    (void)!::write(STDERR_FILENO, line.constData(), size_t(line.size()));
    if (problem.namesMemory)
        memoryLineWritten.store(true);
}

void keepStderrLinesWhole() {
    // Fontconfig, among others, writes a line of standard error in pieces, and
    // unbuffered each piece is a write of its own, between which another thread's
    // line would land. Line-buffered, its lines go out whole, and ours (a write
    // each, past stdio) land between them. The buffer is static: stdio's own is
    // allocated, and not to be had when memory is short.
    static char buffer[4096];
    std::setvbuf(stderr, buffer, _IOLBF, sizeof buffer);
}

void translateLastResorts() {
    translateInto(memorySummary, kMemorySummary);
    translateInto(stoppedSummary, kStoppedSummary);
    translateInto(unknownError, kUnknownError);
    translateInto(lostDisplay, kLostDisplayLine);
}

void endShortOfMemory(const char *what) {
    if (!memoryLineWritten.load())
        writeLine(memorySummary.text, what);
    _exit(1);
}

void endUncaughtExceptionsCleanly() {
    std::set_terminate(endOnUncaughtException);
}

namespace {
// A crash, and the ends libraries make of a refused allocation: glib aborts, and
// libpulse raises SIGQUIT.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGQUIT};
constexpr size_t kCrashSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
// What each did before (SIGQUIT may have been ignored), put back afterwards.
struct sigaction previousActions[kCrashSignalCount];

std::atomic<bool> crashing{false};

[[maybe_unused]] void endCrashShortOfMemory(int signal) {
    // Short of memory, a library on two threads at once may fail: one crash
    // decides at a time, and the others wait for the end it makes (which the
    // default action, killing the program, would otherwise overtake).
    while (crashing.exchange(true)) {
        const timespec aWhile{0, 1000000};
        nanosleep(&aWhile, nullptr);
    }
    if (memoryShort(kStartupPeakBytes))
        endShortOfMemory("a library failed while memory was short");
    for (size_t i = 0; i < kCrashSignalCount; ++i)
        if (kCrashSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    crashing.store(false);
    raise(signal); // delivered once this returns, as it was before
}
} // namespace

void endCrashesShortOfMemoryCleanly() {
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer's own handler reports such a crash
    // A stack of its own: the crash may come from a thread whose stack is spent.
    static char stack[64 * 1024];
    const stack_t alternate{stack, 0, sizeof stack};
    sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_handler = endCrashShortOfMemory;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kCrashSignalCount; ++i)
        sigaction(kCrashSignals[i], &action, &previousActions[i]);
#endif
}

void stopEndingCrashesCleanly() {
#ifndef __SANITIZE_ADDRESS__
    for (size_t i = 0; i < kCrashSignalCount; ++i)
        sigaction(kCrashSignals[i], &previousActions[i], nullptr);
#endif
}

bool isFatalThreadFailure(const QString &message) {
    if (!message.startsWith(QLatin1String("QThread::start: Thread creation error")))
        return false;
    // Who asked for the thread is on the stack, under Qt's message functions and
    // QThread::start: Qt's thread pool (whoever gave it work: the work is lost
    // with the thread, and Qt's painting and image conversion wait for theirs),
    // or else the display's platform plugin or Qt's D-Bus library. When the stack
    // cannot be read, ending is safer than waiting for ever.
    void *frames[48];
    const int count = backtrace(frames, 48);
    if (count <= 0)
        return true;
    for (int i = 0; i < count; ++i) {
        Dl_info where{};
        if (!dladdr(frames[i], &where))
            continue;
        if ((where.dli_sname && std::strstr(where.dli_sname, "QThreadPool")) ||
            (where.dli_fname && (std::strstr(where.dli_fname, "libQt6XcbQpa") ||
                                 std::strstr(where.dli_fname, "libQt6WaylandClient") ||
                                 std::strstr(where.dli_fname, "libQt6DBus"))))
            return true;
    }
    return false;
}

void handleStartupMessages() {
    qInstallMessageHandler(startupMessageHandler);
}

void handleRunningMessages() {
    // Qt's own handler, which the second call returns once the first put it back,
    // prints what Qt says from here on.
    qInstallMessageHandler(nullptr);
    qtHandler = qInstallMessageHandler(runningMessageHandler);
    watchXlibForLostDisplay();
}

void releaseOnLostDisplay(std::function<void()> release) {
    releaseFirst = std::move(release);
}

} // namespace morvane
