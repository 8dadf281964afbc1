#include "StartupError.h"

#include "Error.h"
#include "MemoryShort.h"
#include "OwnTexts.h"

#include <QRegularExpression>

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

namespace morvane {

namespace {

constexpr char kMemorySummary[] = "There is not enough memory to start Morvane. Close other "
                                  "programs, then start Morvane again.";

constexpr char kStoppedSummary[] = "Morvane stopped because of an unexpected error.";

// Set once a start-up line naming memory is out: the box it comes with may itself
// run out of memory, and the player reads one line, not two.
std::atomic<bool> memoryLineWritten{false};

// A thread or a mapping refused: the system has no memory to give.
bool isMemoryError(const std::system_error &error) {
    return error.code() == std::errc::not_enough_memory ||
           error.code() == std::errc::resource_unavailable_try_again;
}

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
        writeLine(kStoppedSummary, error.what());
        _exit(1);
    } catch (const std::exception &error) {
        writeLine(kStoppedSummary, error.what());
        _exit(1);
    } catch (...) {
    }
    writeLine(kStoppedSummary, "unknown error");
    _exit(1);
}

QString adviceFor(ErrorCause cause) {
    switch (cause) {
    case ErrorCause::NoSoundOutput:
        return ownText(QT_TRANSLATE_NOOP("Morvane", "No sound output could be opened. Check that a "
                                                     "sound device is connected and the sound "
                                                     "server is running, then start Morvane again."));
    case ErrorCause::SoundServerSilent:
        return ownText(QT_TRANSLATE_NOOP("Morvane", "The sound server does not answer. Check that it "
                                                     "is running, or restart it, then start Morvane "
                                                     "again."));
    case ErrorCause::SoundOutputFailed:
        return ownText(QT_TRANSLATE_NOOP("Morvane", "The sound output opened but would not start. "
                                                     "Check the sound settings, then start Morvane "
                                                     "again."));
    case ErrorCause::DamagedPicture:
        return ownText(
            QT_TRANSLATE_NOOP("Morvane", "A picture inside Morvane is damaged. Reinstall Morvane."));
    case ErrorCause::DamagedSound:
        return ownText(
            QT_TRANSLATE_NOOP("Morvane", "A sound inside Morvane is damaged. Reinstall Morvane."));
    case ErrorCause::OutOfMemory:
        return QString::fromLatin1(kMemorySummary);
    case ErrorCause::Other:
        break;
    }
    return ownText(
        QT_TRANSLATE_NOOP("Morvane", "Morvane could not start because of an unexpected error."));
}

} // namespace

StartupProblem describeStartupError(const std::exception &error) {
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return {adviceFor(own->cause()), QStringLiteral("%1: %2").arg(QLatin1String(own->kind()),
                                                                       QString::fromUtf8(own->what()))};
    const auto *refused = dynamic_cast<const std::system_error *>(&error);
    if (dynamic_cast<const std::bad_alloc *>(&error) || (refused && isMemoryError(*refused)))
        return {QString::fromLatin1(kMemorySummary),
                QStringLiteral("out of memory (%1)").arg(QString::fromUtf8(error.what()))};
    return {adviceFor(ErrorCause::Other), QString::fromUtf8(error.what())};
}

QString startupErrorLine(const StartupProblem &problem) {
    return QStringLiteral("morvane: %1 (%2)").arg(problem.summary, problem.detail);
}

QString displayErrorLine(const QString &reason) {
    // Qt: Could not find (or load) the Qt platform plugin "wayland" in "..."
    static const QRegularExpression noPlugin(
        QStringLiteral("Could not (?:find|load) the Qt platform plugin \"([^\"]*)\""));
    const QRegularExpressionMatch match = noPlugin.match(reason);
    if (match.hasMatch() && match.captured(1) == QLatin1String("wayland"))
        return ownText(QT_TRANSLATE_NOOP("Morvane", "morvane: Qt's Wayland support is not "
                                                    "installed: install the qt6-wayland package, "
                                                    "or start Morvane under Xwayland (%1)"))
            .arg(reason);
    if (match.hasMatch() && match.captured(1) == QLatin1String("xcb"))
        return ownText(QT_TRANSLATE_NOOP("Morvane", "morvane: Qt's X11 support is damaged: "
                                                    "reinstall the libqt6gui6 package (%1)"))
            .arg(reason);
    if (match.hasMatch())
        return ownText(QT_TRANSLATE_NOOP("Morvane", "morvane: Qt has no display platform named "
                                                    "\"%1\": set QT_QPA_PLATFORM to wayland or "
                                                    "xcb, or unset it (%2)"))
            .arg(match.captured(1), reason);
    return ownText(QT_TRANSLATE_NOOP("Morvane", "morvane: cannot open the display: %1")).arg(reason);
}

void writeStartupErrorLine(const StartupProblem &problem) {
    const QByteArray line = startupErrorLine(problem).toLocal8Bit() + '\n';
    (void)!::write(STDERR_FILENO, line.constData(), size_t(line.size()));
    if (problem.summary == QLatin1String(kMemorySummary))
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

void endShortOfMemory(const char *what) {
    if (!memoryLineWritten.load())
        writeLine(kMemorySummary, what);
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

} // namespace morvane
