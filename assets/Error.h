#pragma once

#include <QString>
#include <stdexcept>

namespace morvane {

// What a player can do about an error depends on what failed, not on its wording.
enum class ErrorCause {
    DamagedPicture,    // a picture carried inside the program does not decode
    DamagedSound,      // a sound carried inside the program does not decode
    NoSoundOutput,     // no sound device or server would open
    SoundServerSilent, // the sound server is there but does not answer
    SoundOutputFailed, // an output opened but refused to start or to play
    OutOfMemory,       // memory ran short (a loader or the sound output was refused it)
    Other,
};

// An error from the platform side of the game (pictures, sounds, sound output).
// Its kind names the component that failed; the start-up error box shows both.
class Error : public std::runtime_error {
public:
    Error(QString kind, const QString &message)
        : Error(kind, message,
                kind == QLatin1String("PictureError") ? ErrorCause::DamagedPicture
                : kind == QLatin1String("SoundError") ? ErrorCause::DamagedSound
                                                      : ErrorCause::Other) {}
    Error(QString kind, const QString &message, ErrorCause cause)
        : std::runtime_error(message.toStdString()), m_kind(std::move(kind)), m_cause(cause) {}
    const QString &kind() const { return m_kind; }
    QString message() const { return QString::fromStdString(what()); }
    ErrorCause cause() const { return m_cause; }

private:
    QString m_kind;
    ErrorCause m_cause;
};

} // namespace morvane
