#pragma once

// What ThreadedSoundPort's worker thread and the game's thread share, and the
// output opened ahead. Private to the port (ThreadedSoundPort.cpp) and to the
// tests' probe of its state (testbed/SoundPortProbe.h); the game never sees it.

#include "Error.h"
#include "Output.h"
#include "SoundSet.h"
#include "ThreadedSoundPort.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace morvane {

namespace detail {

// Whether an output opened ahead (openDefaultAhead) still waits for its port.
bool openedAheadWaiting();
// Workers of ports already destroyed that are still held up in the sound server.
int strandedWorkers();

} // namespace detail

// The port's state as the worker last left it, read whole by the probe.
struct PortStatus {
    bool open = false;        // false while opened anew, and after a loss it could not recover from
    int rebuilds = 0;         // times opened anew after a loss
    bool paused = false;      // resting, all six sounds silent
    int pauses = 0;           // times it came to rest
    QString deviceName;       // "PulseAudio: " and the sink's, or OpenAL's device's
    bool openedAhead = false; // the output is the one openDefaultAhead opened
};

// Everything the worker thread and the game's thread share. The worker holds it
// too, so that a worker left behind in the sound server after its port was
// destroyed still has all it touches (it keeps its own copy of the set; the
// samples themselves are shared, not copied).
struct ThreadedSoundPort::Worker {
    using Clock = timing::Clock;
    enum class State { Opening, Open, Closed }; // Closed: the last open failed

    Worker(const SoundSet &s, Outputs o, PortWaits w, std::shared_ptr<detail::OpenedAhead> a);
    ~Worker();

    const SoundSet set;
    const Outputs outputs;
    const PortWaits waits;
    std::array<Clock::duration, kSoundCount> length{};

    // From the game's thread to the worker, lock-free.
    std::array<std::atomic<int64_t>, kSoundCount> requested{}; // time of the last request, 0: none
    std::atomic<bool> wantAudible{true};
    const PortRequests board{&requested, &wantAudible}; // the two above, for the output
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> requests{0}; // requests made, for SoundPortProbe::settle
    const int wakeFd;

    // From the worker to everyone.
    std::atomic<State> state{State::Opening};
    std::atomic<uint64_t> handled{0};
    std::atomic<Error *> pendingError{nullptr};

    // The status, the first open and the end of the worker, which the constructor
    // and the destructor wait for (never play()).
    std::mutex mutex;
    std::condition_variable changed;
    PortStatus status;
    bool started = false;
    std::optional<Error> startupError;
    bool finished = false;
    bool abandoned = false;

    // The worker's own.
    std::shared_ptr<detail::OpenedAhead> ahead; // until the first open takes it
    std::unique_ptr<Output> output;
    bool audible = true;
    std::optional<Clock::time_point> restAt; // when to try resting, if not resting

    bool giveUp() const { return stopping.load(std::memory_order_acquire); }
    template <typename Change> void publish(Change change) {
        std::lock_guard<std::mutex> lock(mutex);
        change(status);
    }
    void open();
    void run();
    void serve();
    void report(const Error &error) { delete pendingError.exchange(new Error(error)); }
    void finish();
};

} // namespace morvane
