#pragma once

#include <QString>
#include <exception>

namespace morvane {

// A start-up failure as a player reads it: one plain sentence saying what failed
// and what to do, then the technical detail (the error's kind and message).
struct StartupProblem {
    QString summary;
    QString detail;
};

StartupProblem describeStartupError(const std::exception &error);

// The one line the program writes on standard error before it gives up.
QString startupErrorLine(const StartupProblem &problem);

// The one line for a display that could not be opened, from Qt's first complaint
// (`reason`); when Qt found no platform plugin for the display, it says what to
// install.
QString displayErrorLine(const QString &reason);

} // namespace morvane
