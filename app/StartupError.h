#pragma once

#include <QString>
#include <exception>

namespace morvane {

// A start-up failure as a player reads it: one plain sentence saying what failed
// and what to do, then the technical detail (the error's kind and message), both
// in the locale's language (ownText).
struct StartupProblem {
    QString summary;
    QString detail;
    bool namesMemory = false; // the summary is the one that names memory
};

StartupProblem describeStartupError(const std::exception &error);

// The one line the program writes on standard error before it gives up.
QString startupErrorLine(const StartupProblem &problem);
// Writes that line, before the error box opens.
void writeStartupErrorLine(const StartupProblem &problem);
// "unknown error", for what is thrown and is no exception, translated.
QString unknownErrorText();
// The one line for a display that went away while the game ran.
QString lostDisplayLine();
// Translates, while it can allocate, the lines the last resorts below write
// (endShortOfMemory, an uncaught exception), which cannot. Call it first thing
// after keepStderrLinesWhole; until then they are written in English.
void translateLastResorts();
// Makes the lines that libraries write on standard error go out whole, so that
// each of ours starts a line. Call it first thing.
void keepStderrLinesWhole();

// Where memory runs short beyond what start-up can catch (a thread of Qt's that
// cannot start, leaving Qt waiting for it for ever; an exception on a thread that
// is not ours), the program ends at once, with exit code 1 and one line on
// standard error that names memory (none when the start-up line just written
// named it already). Nothing is allocated on the way.
[[noreturn]] void endShortOfMemory(const char *what);

// Makes every exception that no one catches end the program that way (or, when
// it is no lack of memory, with one line naming it). Call it first thing.
void endUncaughtExceptionsCleanly();

// While start-up runs, a crash inside a library at a moment when memory is short
// (OpenAL Soft, for one, dereferences what libpulse could not allocate) ends the
// program as endShortOfMemory does, on whichever thread it comes; any other crash
// stays a crash. The second call puts the crash signals back once the window is
// shown.
void endCrashesShortOfMemoryCleanly();
void stopEndingCrashesCleanly();

// Whether a message of Qt's, given as it is written, says that a thread could not
// start that Qt then waits for: its reader of the display's events, its D-Bus
// connection's, or one of its thread pool's (Qt 6.4 loses the work it was given,
// and its painting waits for that work for ever).
bool isFatalThreadFailure(const QString &message);

// The one line for a display that could not be opened, from Qt's first complaint
// (`reason`); when Qt found no platform plugin for the display, it says what to
// install.
QString displayErrorLine(const QString &reason);

} // namespace morvane
