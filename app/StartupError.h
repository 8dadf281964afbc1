#pragma once

#include <QString>
#include <exception>
#include <system_error>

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

// Lines written where nothing may be allocated on the way (memory short, the
// display gone): the English, marked for translation; Ending translates them
// while it still can (translateLastResorts).
inline constexpr char kMemorySummary[] = QT_TRANSLATE_NOOP(
    "Morvane", "There is not enough memory to start Morvane. Close other programs, then "
               "start Morvane again.");
inline constexpr char kStoppedSummary[] =
    QT_TRANSLATE_NOOP("Morvane", "Morvane stopped because of an unexpected error.");
inline constexpr char kUnknownError[] = QT_TRANSLATE_NOOP("Morvane", "unknown error");
inline constexpr char kLostDisplayLine[] =
    QT_TRANSLATE_NOOP("Morvane", "morvane: the connection to the display was lost");

// "unknown error", for what is thrown and is no exception, translated.
QString unknownErrorText();
// The one line for a display that went away while the game ran, translated.
QString lostDisplayLine();

// A thread or a mapping refused: the system has no memory to give.
bool isMemoryError(const std::system_error &error);

// The one line the program writes on standard error before it gives up.
QString startupErrorLine(const StartupProblem &problem);
// The one line for a display that could not be opened, from Qt's first complaint
// (`reason`); when Qt found no platform plugin for the display, it says what to
// install.
QString displayErrorLine(const QString &reason);

} // namespace morvane
