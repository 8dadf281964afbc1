#pragma once

#include <stdexcept>
#include <string>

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

// An error from the platform side of the game (pictures, sounds, sound output),
// carrying its cause. The start-up error box shows its kind and its message,
// which is UTF-8.
class Error : public std::runtime_error {
public:
    Error(ErrorCause cause, const std::string &message)
        : std::runtime_error(message), m_cause(cause) {}
    ErrorCause cause() const { return m_cause; }
    std::string message() const { return what(); }
    // The part of the game that failed, as the error box names it.
    const char *kind() const {
        switch (m_cause) {
        case ErrorCause::DamagedPicture:
            return "PictureError";
        case ErrorCause::DamagedSound:
        case ErrorCause::NoSoundOutput:
        case ErrorCause::SoundServerSilent:
        case ErrorCause::SoundOutputFailed:
            return "SoundError";
        case ErrorCause::OutOfMemory: // what ran short of it, the message says
            return "MemoryError";
        case ErrorCause::Other:
            break;
        }
        return "Error";
    }

private:
    ErrorCause m_cause;
};

} // namespace morvane
