#include "StartupError.h"

#include "Error.h"

#include <new>

namespace morvane {

namespace {

QString adviceFor(ErrorCause cause) {
    switch (cause) {
    case ErrorCause::NoSoundOutput:
        return QStringLiteral("No sound output could be opened. Check that a sound device is "
                              "connected and the sound server is running, then start Morvane "
                              "again.");
    case ErrorCause::SoundServerSilent:
        return QStringLiteral("The sound server does not answer. Check that it is running, or "
                              "restart it, then start Morvane again.");
    case ErrorCause::SoundOutputFailed:
        return QStringLiteral("The sound output opened but would not start. Check the sound "
                              "settings, then start Morvane again.");
    case ErrorCause::DamagedPicture:
        return QStringLiteral("A picture inside Morvane is damaged. Reinstall Morvane.");
    case ErrorCause::DamagedSound:
        return QStringLiteral("A sound inside Morvane is damaged. Reinstall Morvane.");
    case ErrorCause::Other:
        break;
    }
    return QStringLiteral("Morvane could not start because of an unexpected error.");
}

} // namespace

StartupProblem describeStartupError(const std::exception &error) {
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return {adviceFor(own->cause()), QStringLiteral("%1: %2").arg(own->kind(), own->message())};
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return {QStringLiteral("There is not enough memory to start Morvane. Close other "
                               "programs, then start Morvane again."),
                QStringLiteral("out of memory (%1)").arg(QString::fromUtf8(error.what()))};
    return {adviceFor(ErrorCause::Other), QString::fromUtf8(error.what())};
}

QString startupErrorLine(const StartupProblem &problem) {
    return QStringLiteral("morvane: %1 (%2)").arg(problem.summary, problem.detail);
}

} // namespace morvane
