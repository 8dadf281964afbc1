#include "ThreadedSoundPort.h"

#include "Error.h"
#include "MemoryShort.h"
#include "OwnTexts.h"
#include "PortWorker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace morvane {

namespace {

using Clock = timing::Clock;

// Neither OpenAL nor libpulse says when memory was what it was refused, so a
// failure to open while not even what opening maps could be had is reported as
// the lack of memory it is.
Error asMemoryIfShort(const Error &error) {
    if (error.cause() == ErrorCause::OutOfMemory || !memoryShort(kStartupPeakBytes))
        return error;
    return Error(
        ErrorCause::OutOfMemory,
        ownText(QT_TRANSLATE_NOOP("Morvane", "not enough memory to open the sound output (%1)"))
            .arg(QString::fromStdString(error.message()))
            .toStdString());
}

// False when no thread could be made for `body` (no memory for its stack).
template <typename Body> bool startDetached(Body body) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

std::mutex aheadMutex;
// Until a port takes it. Never destroyed: an output nobody took stays open until
// the process ends, as the libraries' own state does.
std::shared_ptr<detail::OpenedAhead> &openedAhead() {
    static auto *slot = new std::shared_ptr<detail::OpenedAhead>;
    return *slot;
}

std::atomic<int> strandedCount{0};

std::shared_ptr<detail::OpenedAhead> takeOpenedAhead() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    return std::exchange(openedAhead(), nullptr);
}

// The game's thread wakes the worker through an eventfd: a write that never
// blocks, and no lost wake-up (the worker empties it before it looks at the
// requests, and the output waits on it).
void wakeWorker(int fd) {
    const uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
}

void clearWake(int fd) {
    uint64_t count = 0;
    (void)!::read(fd, &count, sizeof count);
}

} // namespace

// The system's outputs walked ahead of their port (openDefaultAhead). The thread
// that walks them holds this too: with a hung server that thread stays in the
// server long after start-up gave up waiting for it.
struct detail::OpenedAhead {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> cancelled{false}; // its port gave up waiting
    std::unique_ptr<Output> output;
    std::optional<Error> error;
};

void ThreadedSoundPort::openDefaultAhead() {
    auto ahead = std::make_shared<detail::OpenedAhead>();
    {
        std::lock_guard<std::mutex> lock(aheadMutex);
        if (openedAhead())
            return;
        openedAhead() = ahead;
    }
    // Without a thread of its own the output opens when its port is made.
    const bool started = startDetached([ahead] {
        std::unique_ptr<Output> output;
        std::optional<Error> error;
        try {
            output =
                openFirst(systemOutputs(), Opening{-1, [&] { return ahead->cancelled.load(); }});
        } catch (const Error &failed) {
            error = failed;
        }
        std::lock_guard<std::mutex> lock(ahead->mutex);
        ahead->output = std::move(output);
        ahead->error = std::move(error);
        ahead->finished = true;
        ahead->done.notify_all();
    });
    if (!started) {
        std::lock_guard<std::mutex> lock(aheadMutex);
        openedAhead() = nullptr;
    }
}

bool detail::openedAheadWaiting() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    return openedAhead() != nullptr;
}

int detail::strandedWorkers() {
    return strandedCount.load();
}

ThreadedSoundPort::Worker::Worker(const SoundSet &s, Outputs o, PortWaits w,
                                  std::shared_ptr<detail::OpenedAhead> a)
    : set(s), outputs(std::move(o)), waits(w), wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      ahead(std::move(a)) {
    for (int i = 0; i < kSoundCount; ++i) {
        const Sound &sound = set[size_t(i)];
        length[size_t(i)] =
            sound.sampleRate > 0
                ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                      double(sound.samples.size()) / sound.sampleRate))
                : Clock::duration::zero();
    }
}

ThreadedSoundPort::Worker::~Worker() {
    delete pendingError.load();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

// The one open path, at start-up (taking what was opened ahead, if anything) and
// after a loss: the list walked, then the voices made. Throws Error, with no
// output left.
void ThreadedSoundPort::Worker::open() {
    output.reset();
    std::unique_ptr<Output> opened;
    bool tookAhead = false;
    if (const auto taken = std::exchange(ahead, nullptr)) {
        std::unique_lock<std::mutex> lock(taken->mutex);
        while (
            !taken->done.wait_for(lock, timing::kConnectRecheck, [&] { return taken->finished; })) {
            if (giveUp()) {
                taken->cancelled.store(true);
                fail(ownText(QT_TRANSLATE_NOOP("Morvane", "the sound server does not answer")),
                     ErrorCause::SoundServerSilent);
            }
        }
        if (taken->error)
            throw *taken->error;
        opened = std::move(taken->output);
        tookAhead = true;
    } else {
        opened = openFirst(outputs, Opening{wakeFd, [this] { return giveUp(); }});
    }
    opened->load(set);
    output = std::move(opened);
    output->setAudible(audible);
    output->readAhead(&board);
    restAt = Clock::now() + timing::kRestAfterSilence;
    publish([&](PortStatus &s) {
        s.paused = false;
        s.deviceName = output->name();
        s.openedAhead = tookAhead;
    });
}

void ThreadedSoundPort::Worker::run() {
    audible = wantAudible.load(std::memory_order_acquire);
    try {
        open();
    } catch (const Error &error) {
        const Error reported = asMemoryIfShort(error);
        output.reset();
        {
            std::lock_guard<std::mutex> lock(mutex);
            started = true;
            startupError = reported;
        }
        changed.notify_all();
        finish();
        return;
    }
    state.store(State::Open, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex);
        status.open = true;
        started = true;
    }
    changed.notify_all();

    while (!giveUp()) {
        clearWake(wakeFd);
        serve();
        if (giveUp())
            break;
        std::optional<Clock::duration> timeout;
        if (restAt)
            timeout = std::max(Clock::duration::zero(), *restAt - Clock::now());
        if (output)
            output->wait(wakeFd, timeout);
        else // the last open failed: the next request tries again
            Output::waitForWake(wakeFd, std::nullopt);
    }
    output.reset();
    finish();
}

void ThreadedSoundPort::Worker::finish() {
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    if (abandoned)
        strandedCount.fetch_sub(1);
    changed.notify_all();
}

void ThreadedSoundPort::Worker::serve() {
    const uint64_t upTo = requests.load(std::memory_order_acquire);
    std::array<int64_t, kSoundCount> times{};
    bool any = false;
    for (int i = 0; i < kSoundCount; ++i) {
        times[size_t(i)] = requested[size_t(i)].exchange(0, std::memory_order_acquire);
        any = any || times[size_t(i)] != 0;
    }
    // The gain first: a sound asked for after setAudible(false) starts unheard.
    const bool want = wantAudible.load(std::memory_order_acquire);
    if (output && want != audible)
        output->setAudible(want);
    audible = want;

    if (any && (!output || !output->connected())) {
        // The lost output is made anew; these requests play nothing, and those
        // made meanwhile are dropped by play() itself.
        state.store(State::Opening, std::memory_order_release);
        publish([](PortStatus &s) { s.open = false; });
        try {
            open();
            state.store(State::Open, std::memory_order_release);
            publish([](PortStatus &s) {
                s.open = true;
                ++s.rebuilds;
            });
        } catch (const Error &) {
            output.reset();
            state.store(State::Closed, std::memory_order_release);
        }
    } else if (any) {
        // Oldest request first, as the game asked; stale ones dropped.
        const int64_t now = timing::nowNs();
        const int64_t staleNs = std::chrono::nanoseconds(timing::kStaleAfter).count();
        std::vector<Output::Request> fresh;
        for (int i = 0; i < kSoundCount; ++i)
            if (times[size_t(i)] != 0 && now - times[size_t(i)] <= staleNs)
                fresh.push_back({i, times[size_t(i)]});
        std::sort(fresh.begin(), fresh.end(),
                  [](const Output::Request &a, const Output::Request &b) { return a.at < b.at; });
        if (!fresh.empty()) {
            try {
                output->play(fresh);
            } catch (const Error &error) {
                report(error);
            }
            publish([](PortStatus &s) { s.paused = false; });
            Clock::time_point silent = restAt.value_or(Clock::now());
            for (const auto &request : fresh)
                silent = std::max(silent, Clock::now() + length[size_t(request.index)] +
                                              timing::kRestAfterSilence);
            restAt = silent;
        }
    }
    if (output && restAt && Clock::now() >= *restAt) {
        const auto again = output->rest();
        if (output->resting())
            publish([](PortStatus &s) {
                if (!s.paused)
                    ++s.pauses;
                s.paused = true;
            });
        restAt.reset();
        if (again)
            restAt = Clock::now() + *again;
    }
    handled.store(upTo, std::memory_order_release);
}

ThreadedSoundPort::ThreadedSoundPort(const SoundSet &set)
    : ThreadedSoundPort(set, systemOutputs(), {}, takeOpenedAhead()) {}

ThreadedSoundPort::ThreadedSoundPort(const SoundSet &set, Outputs outputs, PortWaits waits)
    : ThreadedSoundPort(set, std::move(outputs), waits, nullptr) {}

ThreadedSoundPort::ThreadedSoundPort(const SoundSet &set, Outputs outputs, PortWaits waits,
                                     std::shared_ptr<detail::OpenedAhead> ahead)
    : m_worker(std::make_shared<Worker>(set, std::move(outputs), waits, std::move(ahead))) {
    try {
        m_thread = std::thread([worker = m_worker] { worker->run(); });
    } catch (const std::system_error &error) {
        fail(ownText(QT_TRANSLATE_NOOP("Morvane", "not enough memory to open the sound output: "
                                                  "its thread could not start (%1)"))
                 .arg(QString::fromLocal8Bit(error.what())),
             ErrorCause::OutOfMemory);
    }
    std::unique_lock<std::mutex> lock(m_worker->mutex);
    if (!m_worker->changed.wait_for(lock, waits.startup, [&] { return m_worker->started; })) {
        // The server does not answer. The worker stays there until it does (or
        // OpenAL gives up); it then closes whatever it opened, and ends.
        m_worker->stopping.store(true, std::memory_order_release);
        m_worker->abandoned = true;
        strandedCount.fetch_add(1);
        lock.unlock();
        m_thread.detach();
        // A thread of libpulse's that could not start leaves OpenAL waiting for it.
        throw asMemoryIfShort(
            Error(ErrorCause::SoundServerSilent,
                  ownText(QT_TRANSLATE_NOOP("Morvane", "the sound server does not answer: no "
                                                       "sound output opened within %1 s"))
                      .arg(double(waits.startup.count()) / 1000.0)
                      .toStdString()));
    }
    if (m_worker->startupError) {
        const Error error = *m_worker->startupError;
        lock.unlock();
        m_thread.join(); // it has released what it made, and ends
        throw error;
    }
}

ThreadedSoundPort::~ThreadedSoundPort() {
    m_worker->stopping.store(true, std::memory_order_release);
    wakeWorker(m_worker->wakeFd);
    std::unique_lock<std::mutex> lock(m_worker->mutex);
    if (m_worker->changed.wait_for(lock, m_worker->waits.shutdown,
                                   [&] { return m_worker->finished; })) {
        lock.unlock();
        m_thread.join();
        return;
    }
    m_worker->abandoned = true;
    strandedCount.fetch_add(1);
    lock.unlock();
    m_thread.detach();
}

void ThreadedSoundPort::play(SoundId sound) noexcept {
    const int index = int(sound);
    if (index < 0 || index >= kSoundCount)
        return;
    Worker &worker = *m_worker;
    if (worker.state.load(std::memory_order_acquire) == Worker::State::Opening)
        return; // dropped while the output is made anew
    worker.requested[size_t(index)].store(timing::nowNs(), std::memory_order_release);
    worker.requests.fetch_add(1, std::memory_order_release);
    wakeWorker(worker.wakeFd);
}

void ThreadedSoundPort::setAudible(bool audible) noexcept {
    m_worker->wantAudible.store(audible, std::memory_order_release);
    m_worker->requests.fetch_add(1, std::memory_order_release);
    wakeWorker(m_worker->wakeFd);
}

std::optional<Error> ThreadedSoundPort::takeError() noexcept {
    if (!m_worker->pendingError.load(std::memory_order_relaxed))
        return std::nullopt;
    std::unique_ptr<Error> error(m_worker->pendingError.exchange(nullptr));
    if (!error)
        return std::nullopt;
    return std::move(*error);
}

} // namespace morvane
