#pragma once

// The sound port's state, for the tests and benchmarks: read from what its worker
// shares (audio/SoundOutputWorker.h), which the game itself never looks at.

#include "SoundOutput.h"
#include "SoundOutputWorker.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace morvane {

struct SoundOutputProbe {
    // Waits until the worker has handled every request made so far; false when it
    // did not within `limit` (it is held up in the sound server).
    static bool settle(const SoundOutput &output,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        using Clock = SoundOutput::Worker::Clock;
        const uint64_t target = output.m_worker->requests.load(std::memory_order_acquire);
        const auto deadline = Clock::now() + limit;
        while (output.m_worker->handled.load(std::memory_order_acquire) < target) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }
    // Whether an output is open now (false while it is made anew, and after a loss
    // it could not recover from).
    static bool isOpen(const SoundOutput &output) {
        return output.m_worker->state.load(std::memory_order_acquire) ==
               SoundOutput::Worker::State::Open;
    }
    // How many times the output has been made anew after a loss.
    static int rebuildCount(const SoundOutput &output) {
        return output.m_worker->rebuilds.load(std::memory_order_relaxed);
    }
    // Whether the output rests because all six sounds are silent, and how often it did.
    static bool isPaused(const SoundOutput &output) {
        return output.m_worker->paused.load(std::memory_order_acquire);
    }
    static int pauseCount(const SoundOutput &output) {
        return output.m_worker->pauses.load(std::memory_order_relaxed);
    }
    // The output's name ("PulseAudio: " and the sink's, or OpenAL's device's).
    static QString deviceName(const SoundOutput &output) {
        std::lock_guard<std::mutex> lock(output.m_worker->mutex);
        return output.m_worker->deviceName;
    }
    // Whether an output opened ahead still waits for its SoundOutput.
    static bool openedAheadWaiting() { return detail::openedAheadWaiting(); }
    // Workers of outputs already destroyed that are still held up in the sound
    // server (they close their output and end when it answers).
    static int strandedWorkers() { return detail::strandedWorkers(); }
};

} // namespace morvane
