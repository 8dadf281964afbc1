#pragma once

#include <initializer_list>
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

// Qt's marker for a text lupdate collects, as Qt spells it: the core has no Qt.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

// Our own texts in the player's language: the desktop points this at its
// translator (base/OwnTexts); where nothing does, as in the browser, they stay
// in English.
inline std::string (*ownTextTranslator)(const char *source) = nullptr;

// `source`, an English text marked with QT_TRANSLATE_NOOP("Morvane", ...), in the
// player's language, its %1 to %9 filled in from `arguments` in turn.
inline std::string ownTextOf(const char *source,
                             std::initializer_list<std::string> arguments = {}) {
    const std::string text = ownTextTranslator ? ownTextTranslator(source) : source;
    std::string filled;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t n = i + 1 < text.size() ? size_t(text[i + 1] - '1') : arguments.size();
        if (text[i] == '%' && n < arguments.size()) {
            filled += arguments.begin()[n];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

// An error from the platform side of the game (pictures, sounds, sound output),
// carrying its cause. The start-up error box shows its kind and its message,
// which is UTF-8.
class Error : public std::runtime_error {
public:
    Error(ErrorCause cause, const std::string &message)
        : std::runtime_error(message), m_cause(cause) {}
    ErrorCause cause() const { return m_cause; }
    std::string message() const { return what(); }
    // The part of the game that failed, as the error box names it (in English;
    // the box shows it translated).
    const char *kind() const {
        switch (m_cause) {
        case ErrorCause::DamagedPicture:
            return QT_TRANSLATE_NOOP("Morvane", "PictureError");
        case ErrorCause::DamagedSound:
        case ErrorCause::NoSoundOutput:
        case ErrorCause::SoundServerSilent:
        case ErrorCause::SoundOutputFailed:
            return QT_TRANSLATE_NOOP("Morvane", "SoundError");
        case ErrorCause::OutOfMemory: // what ran short of it, the message says
            return QT_TRANSLATE_NOOP("Morvane", "MemoryError");
        case ErrorCause::Other:
            break;
        }
        return QT_TRANSLATE_NOOP("Morvane", "Error");
    }

private:
    ErrorCause m_cause;
};

} // namespace morvane
