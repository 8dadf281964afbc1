#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Marks a text of ours for translation where it is written and gives it back as
// it is: the core has no Qt, so it keeps the English text and the front end
// translates it when it shows it. lupdate reads it as QT_TRANSLATE_NOOP
// (-tr-function-alias QT_TRANSLATE_NOOP+=MORVANE_TEXT).
#define MORVANE_TEXT(context, text) text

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

// Puts each argument in place of its %1..%n, in one pass (an argument that
// itself holds "%2" stays as it is). A %n with no argument stays too.
inline std::string fillText(const std::string &text, const std::vector<std::string> &args) {
    std::string filled;
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::size_t end = at + 1;
        std::size_t number = 0;
        while (text[at] == '%' && end < text.size() && text[end] >= '0' && text[end] <= '9')
            number = number * 10 + std::size_t(text[end++] - '0');
        if (number >= 1 && number <= args.size()) {
            filled += args[number - 1];
            at = end - 1;
        } else {
            filled += text[at];
        }
    }
    return filled;
}

// An error from the platform side of the game (pictures, sounds, sound output),
// carrying its cause. Its text is an English source marked with MORVANE_TEXT,
// with %1..%n for its arguments (plain UTF-8 strings); message() is that text
// filled in, in English, and a front end shows the source translated, filled
// with the same arguments. The desktop's sound output, which has Qt, gives a
// text already translated and no arguments: translating it again leaves it.
class Error : public std::runtime_error {
public:
    Error(ErrorCause cause, std::string source, std::vector<std::string> args = {})
        : std::runtime_error(fillText(source, args)), m_cause(cause), m_source(std::move(source)),
          m_args(std::move(args)) {}
    ErrorCause cause() const { return m_cause; }
    std::string message() const { return what(); }
    const std::string &source() const { return m_source; }
    const std::vector<std::string> &args() const { return m_args; }
    // The part of the game that failed, as the error box names it (in English;
    // a front end translates it).
    const char *kind() const {
        switch (m_cause) {
        case ErrorCause::DamagedPicture:
            return MORVANE_TEXT("Morvane", "PictureError");
        case ErrorCause::DamagedSound:
        case ErrorCause::NoSoundOutput:
        case ErrorCause::SoundServerSilent:
        case ErrorCause::SoundOutputFailed:
            return MORVANE_TEXT("Morvane", "SoundError");
        case ErrorCause::OutOfMemory: // what ran short of it, the message says
            return MORVANE_TEXT("Morvane", "MemoryError");
        case ErrorCause::Other:
            break;
        }
        return MORVANE_TEXT("Morvane", "Error");
    }

private:
    ErrorCause m_cause;
    std::string m_source;
    std::vector<std::string> m_args;
};

} // namespace morvane
