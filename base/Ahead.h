#pragma once

#include "MemoryShort.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace morvane {

namespace detail {
// A job is called with a stop token when it takes one, so that it can give up
// once its result is no longer wanted.
template <class Make> auto callJob(Make &make, std::stop_token stop) {
    if constexpr (std::is_invocable_v<Make &, std::stop_token>)
        return make(std::move(stop));
    else
        return make();
}
template <class Make>
using JobResult = decltype(callJob(std::declval<Make &>(), std::declval<std::stop_token>()));
// What a job that returns nothing leaves behind.
struct Done {};
template <class Make> auto callJobKeeping(Make &make, std::stop_token stop) {
    if constexpr (std::is_void_v<JobResult<Make>>) {
        callJob(make, std::move(stop));
        return Done{};
    } else {
        return callJob(make, std::move(stop));
    }
}
} // namespace detail

// Start-up work run on a thread of its own, so that its result is ready by the
// time it is taken. Not while memory is short, where one thread more (its stack,
// its heap) can be what leaves glib's allocator, which aborts, without memory; nor
// where no thread starts. Then `take` makes the result on the calling thread.
//
// A job that takes a std::stop_token is told when its result is no longer wanted:
// by cancel(), by a take whose time ran out, or when the Ahead goes untaken. The
// Ahead waits for its job when it goes, except after a take whose time ran out:
// then the job, which may be held up where no stop reaches (a hung server), ends
// by itself, and what it makes is dropped.
template <class Make> class Ahead {
public:
    using Result = detail::JobResult<Make>;
    using Kept = std::conditional_t<std::is_void_v<Result>, detail::Done, Result>;

    explicit Ahead(Make make) : m_make(std::move(make)) {
        if (memoryShort(kStartupPeakBytes))
            return;
        auto state = std::make_shared<State>();
        try {
            m_thread = std::jthread([state, make = m_make](std::stop_token stop) mutable {
                std::optional<Kept> result;
                std::exception_ptr error;
                try {
                    result.emplace(detail::callJobKeeping(make, stop));
                } catch (...) {
                    error = std::current_exception();
                }
                std::lock_guard lock(state->mutex);
                state->result = std::move(result);
                state->error = error;
                state->done = true;
                state->changed.notify_all();
            });
        } catch (const std::system_error &) {
            return; // made when taken
        }
        m_state = std::move(state);
    }
    ~Ahead() { cancel(); }
    Ahead(Ahead &&) = default;
    Ahead &operator=(Ahead &&other) {
        cancel();
        m_make = std::move(other.m_make);
        m_state = std::move(other.m_state);
        m_thread = std::move(other.m_thread);
        return *this;
    }

    // Whether the work runs on its own thread, not yet taken.
    bool started() const { return m_state != nullptr; }

    // Waits for the result, or makes it now; throws what making it threw.
    Result take() {
        if (!m_state)
            return detail::callJob(m_make, std::stop_token());
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, [&] { return m_state->done; });
        if constexpr (std::is_void_v<Result>)
            takeDone(lock);
        else
            return takeDone(lock);
    }

    // Waits at most `limit` for the result, or makes it now. When the time runs
    // out the job is cancelled and left to end by itself: nothing. (A job that
    // returns nothing gives whether it ended.)
    std::optional<Kept> take(std::chrono::milliseconds limit) {
        if (!m_state)
            return detail::callJobKeeping(m_make, std::stop_token());
        std::unique_lock lock(m_state->mutex);
        if (!m_state->changed.wait_for(lock, limit, [&] { return m_state->done; })) {
            lock.unlock();
            m_thread.request_stop();
            m_thread.detach();
            m_state = nullptr;
            return std::nullopt;
        }
        return takeDone(lock);
    }

    // Tells the job that its result is not wanted, and waits for it to end. What
    // it made is dropped; a take afterwards makes the result anew.
    void cancel() {
        if (!m_state)
            return;
        m_thread.request_stop();
        m_thread.join();
        m_state = nullptr;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        std::optional<Kept> result;
        std::exception_ptr error;
    };

    Kept takeDone(std::unique_lock<std::mutex> &lock) {
        const std::shared_ptr<State> state = std::exchange(m_state, nullptr);
        std::optional<Kept> result = std::move(state->result);
        const std::exception_ptr error = state->error;
        lock.unlock();
        m_thread.join();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }

    Make m_make;
    std::shared_ptr<State> m_state; // while the job runs, not yet taken
    std::jthread m_thread;
};

} // namespace morvane
