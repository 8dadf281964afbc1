#pragma once

// The sound port's state, for the tests and benchmarks: read from what its worker
// shares (audio/PortWorker.h), which the game itself never looks at.

#include "PortWorker.h"
#include "ThreadedSoundPort.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace morvane {

struct SoundPortProbe {
    // Waits until the worker has handled every request made so far; false when it
    // did not within `limit` (it is held up in the sound server).
    static bool settle(const ThreadedSoundPort &port,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const uint64_t target = port.m_worker->requests.load(std::memory_order_acquire);
        const auto deadline = timing::Clock::now() + limit;
        while (port.m_worker->handled.load(std::memory_order_acquire) < target) {
            if (timing::Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }
    // The port's state as its worker last left it (PortWorker.h), in one piece.
    static PortStatus status(const ThreadedSoundPort &port) {
        std::lock_guard<std::mutex> lock(port.m_worker->mutex);
        return port.m_worker->status;
    }
    // Whether an output opened ahead still waits for its port.
    static bool openedAheadWaiting() { return detail::openedAheadWaiting(); }
    // Workers of ports already destroyed that are still held up in the sound
    // server (they close their output and end when it answers).
    static int strandedWorkers() { return detail::strandedWorkers(); }
};

} // namespace morvane
