#pragma once

#include "SoundPort.h"
#include "SoundSet.h"

#include <memory>
#include <thread>

namespace morvane {

struct SoundOutputProbe;

// The game's sound port: plays the sound set on the system's output, from a
// worker thread of its own.
//
// The worker opens the output (Output: StreamOutput on a sound server's stream,
// else OpenAlOutput on OpenAL's own device) and makes every call into OpenAL and
// PulseAudio. The game's thread only leaves requests in atomics and wakes the
// worker; it never calls the sound libraries, takes no lock and never waits. That
// matters because a sound server can hang: OpenAL Soft waits for it (opening a
// device then takes 30 s or more), and a stream answers only when the server does.
//
// The rules the port keeps, whichever output plays: a request older than
// timing::StaleAfter when the worker comes to it is dropped; a lost output is
// made anew by the one open path, and the request that found it lost plays
// nothing; while all six sounds are silent the output rests.
class SoundOutput : public SoundPort {
public:
    // How the output is opened and the waits allowed: SoundBackend.h.
    struct Backend;

    // Starts connecting to the system's default output now, on a thread of its
    // own, so that it is done while the window is being built. The first output
    // made with Backend::system() takes what it opened, or waits for it. Call it
    // once, after the OpenAL settings are in place (applyOpenAlDefaults).
    static void openDefaultAhead();

    // Opens the default output and makes the six voices. Waits for that at most
    // 5 s. Throws Error, with its cause, when no output can be opened, when the
    // sound server does not answer in time, or when a buffer is refused, having
    // released what it made.
    explicit SoundOutput(const SoundSet &set);
    SoundOutput(const SoundSet &set, const Backend &backend);
    // Stops the sounds and closes the output. Waits a bounded time for the
    // worker; a worker held up in the sound server is left to close the output
    // and end by itself.
    ~SoundOutput() override;
    SoundOutput(const SoundOutput &) = delete;
    SoundOutput &operator=(const SoundOutput &) = delete;

    // Asks for `sound` to be started from its beginning, once, and returns at
    // once. While the output is made anew requests are dropped.
    void play(SoundId sound) noexcept override;
    void setAudible(bool audible) noexcept override;
    // The latest request the output refused, as the worker found it.
    std::optional<Error> takeError() noexcept override;

private:
    // Reads the port's state, for the tests and benchmarks (tests/support).
    friend struct SoundOutputProbe;
    // What the worker and the game's thread share: SoundOutputWorker.h.
    struct Worker;
    std::shared_ptr<Worker> m_worker;
    std::thread m_thread;
};

} // namespace morvane
