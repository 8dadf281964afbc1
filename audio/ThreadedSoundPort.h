#pragma once

#include "Outputs.h"
#include "SoundPort.h"
#include "SoundSet.h"
#include "Timing.h"

#include <chrono>
#include <memory>
#include <thread>

namespace morvane {

struct SoundPortProbe;
namespace detail {
struct OpenedAhead;
}

// How long the port waits for its worker (tests shorten them).
struct PortWaits {
    std::chrono::milliseconds startup = timing::kStartupWait;   // for the first open
    std::chrono::milliseconds shutdown = timing::kShutdownWait; // for it to close the output
};

// The game's sound port on the system: plays the sound set on the first output of
// a list that opens (Outputs.h), from a worker thread of its own.
//
// The worker opens the output and makes every call into the sound libraries. The
// game's thread only leaves requests in atomics and wakes the worker; it never
// calls the sound libraries, takes no lock and never waits. That matters because
// a sound server can hang: OpenAL Soft waits for it (opening a device then takes
// 30 s or more), and a stream answers only when the server does.
//
// The rules the port keeps, whichever output plays: a request older than
// timing::kStaleAfter when the worker comes to it is dropped; a lost output is
// opened anew by walking the list again, and the request that found it lost
// plays nothing; while all six sounds are silent the output rests.
class ThreadedSoundPort : public SoundPort {
public:
    // Starts walking the system's outputs now, on a thread of its own, so that one
    // is open while the window is being built; the first port made on the system's
    // outputs takes it, or waits for it. Call it once, after the OpenAL settings
    // are in place (applyOpenAlDefaults).
    static void openDefaultAhead();

    // On the system's outputs (systemOutputs()), taking the one opened ahead.
    explicit ThreadedSoundPort(const SoundSet &set);
    // Opens the first of `outputs` that opens and makes the six voices, waiting
    // for that at most `waits.startup`. Throws Error, with its cause, when none
    // opens, when the sound server does not answer in time, or when a voice is
    // refused, having released what it made.
    ThreadedSoundPort(const SoundSet &set, Outputs outputs, PortWaits waits = {});
    // Stops the sounds and closes the output. Waits at most `waits.shutdown` for
    // the worker; a worker held up in the sound server is left to close the
    // output and end by itself.
    ~ThreadedSoundPort() override;
    ThreadedSoundPort(const ThreadedSoundPort &) = delete;
    ThreadedSoundPort &operator=(const ThreadedSoundPort &) = delete;

    // Asks for `sound` to be started from its beginning, once, and returns at
    // once. While the output is opened anew requests are dropped.
    void play(SoundId sound) noexcept override;
    void setAudible(bool audible) noexcept override;
    // The latest request the output refused, as the worker found it.
    std::optional<Error> takeError() noexcept override;

private:
    ThreadedSoundPort(const SoundSet &set, Outputs outputs, PortWaits waits,
                      std::shared_ptr<detail::OpenedAhead> ahead);

    // Reads the port's state, for the tests and benchmarks (testbed/).
    friend struct SoundPortProbe;
    // What the worker and the game's thread share: PortWorker.h.
    struct Worker;
    std::shared_ptr<Worker> m_worker;
    std::thread m_thread;
};

} // namespace morvane
