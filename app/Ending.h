#pragma once

#include <QString>

#include <functional>

namespace morvane {

// How the program ends when it cannot go on: at once, with exit code 1 and one
// line of ours on standard error, whatever library was in the middle of it.

// Makes the lines that libraries write on standard error go out whole, so that
// each of ours starts a line. Call it first thing.
void keepStderrLinesWhole();

// Translates, while it can allocate, the lines the last resorts below write
// (endShortOfMemory, an uncaught exception, the lost display), which cannot. Call
// it first thing after keepStderrLinesWhole; until then they are written in
// English.
void translateLastResorts();

struct StartupProblem;
// Writes the one line (startupErrorLine) before the error box opens.
void writeStartupErrorLine(const StartupProblem &problem);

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

// Until the application object exists, Qt's own complaints about a missing
// display are collected, and a fatal one ends the program with one clear line
// (displayErrorLine) and exit code 1 instead of an abort.
void handleStartupMessages();

// From then on what Qt says goes to Qt's own handler, but when the display goes
// away, Qt (through xcb) or Xlib ends the program at once, each with messages of
// its own: then it ends with one line of ours (kLostDisplayLine, translated), after what
// releaseOnLostDisplay names. Call it once the application object exists.
void handleRunningMessages();
// What is released before that end (the running window's sound output); an
// empty function for nothing.
void releaseOnLostDisplay(std::function<void()> release);

} // namespace morvane
