#pragma once

// What SoundOutput's worker thread and the game's thread share, and the output
// opened ahead. Private to the sound output (SoundOutput.cpp) and to the tests'
// probe of its state (testbed/SoundOutputProbe.h); the game never sees it.

#include "Error.h"
#include "Output.h"
#include "SoundBackend.h"
#include "SoundSet.h"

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

// Whether an output opened ahead (openDefaultAhead) still waits for its SoundOutput.
bool openedAheadWaiting();
// Workers of outputs already destroyed that are still held up in the sound server.
int strandedWorkers();

} // namespace detail

// Everything the worker thread and the game's thread share. The worker holds it
// too, so that a worker left behind in the sound server after its output was
// destroyed still has all it touches (it keeps its own copy of the set; the
// samples themselves are shared, not copied).
struct SoundOutput::Worker {
    using Clock = Output::Clock;
    enum class State { Opening, Open, Closed }; // Closed: the last open failed

    Worker(const SoundSet &s, Backend b);
    ~Worker();

    const SoundSet set;
    const Backend backend;
    std::array<Clock::duration, kSoundCount> length{};

    // From the game's thread to the worker, lock-free.
    std::array<std::atomic<int64_t>, kSoundCount> requested{}; // time of the last request, 0: none
    std::atomic<bool> wantAudible{true};
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> requests{0}; // requests made, for SoundOutputProbe::settle
    const int wakeFd;

    // From the worker to everyone.
    std::atomic<State> state{State::Opening};
    std::atomic<uint64_t> handled{0};
    std::atomic<int> rebuilds{0};
    std::atomic<int> pauses{0};
    std::atomic<bool> paused{false};
    std::atomic<Error *> pendingError{nullptr};

    // The first open and the end of the worker, which the constructor and the
    // destructor wait for (never play()).
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    std::optional<Error> startupError;
    bool finished = false;
    bool abandoned = false;
    QString deviceName;

    // The worker's own.
    std::unique_ptr<Output> output;
    bool audible = true;
    std::optional<Clock::time_point> restAt; // when to try resting, if not resting

    bool giveUp() const { return stopping.load(std::memory_order_acquire); }
    void open(bool first);
    void run();
    void serve();
    void report(const Error &error) { delete pendingError.exchange(new Error(error)); }
    void finish();
};

} // namespace morvane
