#pragma once

#include "Error.h"
#include "SoundSet.h"
#include "Timing.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace morvane {

// The port's requests as the game's thread leaves them, before the worker hands
// them on: each sound's latest request (Clock, nanoseconds; 0: none or taken) and
// whether sounds are heard. The port keeps it for as long as any output it opens.
struct PortRequests {
    const std::array<std::atomic<int64_t>, kSoundCount> *requested;
    const std::atomic<bool> *audible;
};

// One sound output as the port's worker drives it: every call on that thread.
// Each output lives in a folder of its own (pipewire/, stream/, openal/) and is opened by an
// Opener on the port's list (Outputs.h).
class Output {
public:
    using Clock = timing::Clock;
    // Sound `index`, asked for at `at` (Clock, nanoseconds).
    struct Request {
        int index;
        int64_t at;
    };

    virtual ~Output() = default;
    // "PipeWire: " or "PulseAudio: " and the sink's name, or the name OpenAL gives
    // its device.
    virtual QString name() const = 0;
    // Makes the six sounds' voices, once, before the first play(). Throws Error when
    // one is refused, having released what the output holds.
    virtual void load(const SoundSet &set) = 0;
    // False once the server or the device is lost.
    virtual bool connected() const = 0;
    // Starts each sound, oldest request first (a sound started again is cut off).
    // Throws Error for the first sound the output refused, having started the rest.
    virtual void play(const std::vector<Request> &requests) = 0;
    // Sounds are heard only while audible; they go on, unheard, meanwhile.
    virtual void setAudible(bool audible) = 0;
    // Waits for `wakeFd`, the output's own events or `timeout` (none: for ever),
    // and handles the output's events.
    virtual void wait(int wakeFd, std::optional<Clock::duration> timeout) {
        waitForWake(wakeFd, timeout);
    }
    // Rests (stops running) if nothing sounds. Returns when to call again (while
    // something still sounds, or before a deeper rest), or nothing once at rest.
    // The next play() wakes it.
    virtual std::optional<Clock::duration> rest() = 0;
    virtual bool resting() const = 0;
    // An output that plays on a thread of its own may read the port's requests
    // there as soon as they are made, ahead of play(), which still follows with
    // each of them (none: it waits for play()).
    virtual void readAhead(const PortRequests *) {}

    // Waits until `fd` is readable or `timeout` (at most timing::kLongestWait) passes.
    static void waitForWake(int fd, std::optional<Clock::duration> timeout);
};

// What an opener is given: the worker's wake descriptor (-1 when opened ahead of
// the port), and whether to give up while a server keeps it waiting.
struct Opening {
    int wakeFd = -1;
    std::function<bool()> giveUp = [] { return false; };
};

// Opens one output: returns it connected (its voices not made yet, see
// Output::load), or throws the Error it will be shown as. May block for as long
// as a sound server keeps it, asking Opening::giveUp where it can.
using Opener = std::function<std::unique_ptr<Output>(const Opening &)>;

// Throws the sound output's Error.
[[noreturn]] void fail(const QString &message, ErrorCause cause = ErrorCause::SoundOutputFailed);

} // namespace morvane
