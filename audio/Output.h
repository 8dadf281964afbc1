#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace morvane {

// One sound output as the worker of SoundOutput drives it: every call on that
// thread. StreamOutput plays on a sound server's stream, OpenAlOutput on OpenAL's
// own device.
class Output {
public:
    using Clock = std::chrono::steady_clock;
    // Sound `index`, asked for at `at` (Clock, nanoseconds).
    struct Request {
        int index;
        int64_t at;
    };

    virtual ~Output() = default;
    // "PulseAudio: " and the sink's name, or the name OpenAL gives its device.
    virtual QString name() const = 0;
    // False once the server or the device is lost.
    virtual bool connected() const = 0;
    // Starts each sound, oldest request first (a sound started again is cut off).
    // Throws Error for the first sound the output refused, having started the rest.
    virtual void play(const std::vector<Request> &requests) = 0;
    // Sounds are heard only while audible; they go on, unheard, meanwhile.
    virtual void setAudible(bool audible) = 0;
    // Waits for the worker's wake descriptor, the output's own events or `timeout`
    // (none: for ever), and handles the output's events.
    virtual void wait(std::optional<Clock::duration> timeout) = 0;
    // Rests (stops running) if nothing sounds. Returns when to call again (while
    // something still sounds, or before a deeper rest), or nothing once at rest.
    // The next play() wakes it.
    virtual std::optional<Clock::duration> rest() = 0;
    virtual bool resting() const = 0;
};

} // namespace morvane
