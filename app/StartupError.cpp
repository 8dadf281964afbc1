/*
 * Turns what goes wrong at start-up into text for the player, translated through ownText. An
 * exception is sorted by its dynamic type: the program's own Error brings a cause that picks the
 * advice, a refused allocation or thread gets the memory sentence, and anything else gets a
 * general one. The resulting summary and detail can then be joined into one line for standard
 * error. A display that will not open takes a separate path, which reads the plugin's name out of
 * Qt's own message.
 */
#include "StartupError.h"

#include "Error.h"
#include "OwnTexts.h"

#include <QRegularExpression>

#include <new>
#include <system_error>

namespace morvane {

namespace {

// Other leaves the switch for the general sentence at the end, as would a value outside the
// enumeration. With no default label, a compiler can warn when a new cause has no case here.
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
        // The same constant describeStartupError uses, so a memory failure reads alike whichever
        // exception reported it.
        return ownText(kMemorySummary);
    case ErrorCause::Other:
        break;
    }
    return ownText(
        QT_TRANSLATE_NOOP("Morvane", "Morvane could not start because of an unexpected error."));
}

} // namespace

// Comparing with std::errc matches by meaning, so system codes such as ENOMEM and EAGAIN count
// too. EAGAIN is what std::thread reports when no thread can be started.
bool isMemoryError(const std::system_error &error) {
    return error.code() == std::errc::not_enough_memory ||
           error.code() == std::errc::resource_unavailable_try_again;
}

StartupProblem describeStartupError(const std::exception &error) {
    // Tested first, so that an Error is described by its own cause. Its kind is translated, while
    // its message goes in as it stands.
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return {adviceFor(own->cause()),
                QStringLiteral("%1: %2").arg(ownText(own->kind()),
                                             QString::fromStdString(own->message())),
                own->cause() == ErrorCause::OutOfMemory};
    // A system_error with some other code is no memory failure and falls through to the general
    // advice.
    const auto *refused = dynamic_cast<const std::system_error *>(&error);
    if (dynamic_cast<const std::bad_alloc *>(&error) || (refused && isMemoryError(*refused)))
        return {ownText(kMemorySummary),
                ownText(QT_TRANSLATE_NOOP("Morvane", "out of memory (%1)"))
                    .arg(QString::fromUtf8(error.what())),
                true};
    return {adviceFor(ErrorCause::Other), QString::fromUtf8(error.what()), false};
}

QString unknownErrorText() {
    return ownText(kUnknownError);
}

QString lostDisplayLine() {
    return ownText(kLostDisplayLine);
}

QString startupErrorLine(const StartupProblem &problem) {
    // Passing both texts to one arg call fills them in a single pass, so a "%1" inside the summary
    // is not taken for a place to fill.
    return QStringLiteral("morvane: %1 (%2)").arg(problem.summary, problem.detail);
}

QString displayErrorLine(const QString &reason) {
    // Qt: Could not find (or load) the Qt platform plugin "wayland" in "..."
    static const QRegularExpression noPlugin(
        QStringLiteral("Could not (?:find|load) the Qt platform plugin \"([^\"]*)\""));
    const QRegularExpressionMatch match = noPlugin.match(reason);
    // For a reason holding: Could not load the Qt platform plugin "wayland", captured(1) is
    // wayland. The two known names come before the general match below, which would otherwise take
    // them.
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
    // The reason does not have the expected wording, so it is passed on whole.
    return ownText(QT_TRANSLATE_NOOP("Morvane", "morvane: cannot open the display: %1")).arg(reason);
}

} // namespace morvane
