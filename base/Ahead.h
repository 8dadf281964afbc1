#pragma once

#include "MemoryShort.h"

#include <future>
#include <system_error>
#include <utility>

namespace morvane {

// Start-up work run on a thread of its own, so that its result is ready by the
// time it is taken. Not while memory is short, where one thread more (its stack,
// its heap) can be what leaves glib's allocator, which aborts, without memory; nor
// where no thread starts. Then `take` makes the result on the calling thread.
template <class Make> class Ahead {
public:
    explicit Ahead(Make make) : m_make(std::move(make)) {
        if (memoryShort(kStartupPeakBytes))
            return;
        try {
            m_result = std::async(std::launch::async, m_make);
        } catch (const std::system_error &) {
            // Made when taken.
        }
    }

    // Whether the work runs on its own thread, not yet taken.
    bool started() const { return m_result.valid(); }
    // Waits for the result, or makes it now; throws what making it threw.
    auto take() { return m_result.valid() ? m_result.get() : m_make(); }

private:
    Make m_make;
    std::future<decltype(std::declval<Make &>()())> m_result;
};

} // namespace morvane
