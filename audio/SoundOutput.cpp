#include "SoundOutput.h"

#include "Error.h"
#include "MemoryShort.h"
#include "PulseStream.h"
#include "SoundBackend.h"
#include "SoundOutputWorker.h"
#include "StreamOutput.h"
#include "Timing.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace morvane {

namespace {

using Clock = Output::Clock;
using namespace std::chrono_literals;

// How often a thread that waits for the server to connect looks whether it
// should give up.
constexpr auto ConnectRecheck = 100ms;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void fail(const QString &message, ErrorCause cause = ErrorCause::SoundOutputFailed) {
    throw Error(cause, message.toStdString());
}

// Neither OpenAL nor libpulse says when memory was what it was refused, so a
// failure to open while not even what opening maps could be had is reported as
// the lack of memory it is.
Error asMemoryIfShort(const Error &error) {
    if (error.cause() == ErrorCause::OutOfMemory || !memoryShort(kStartupPeakBytes))
        return error;
    return Error(
        ErrorCause::OutOfMemory,
        "not enough memory to open the sound output (" + error.message() + ")");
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

// What connecting found: a ready stream, or else OpenAL's device (and its
// context, when made already); the part of opening that needs no sound set.
struct Connection {
    std::unique_ptr<Stream> stream;
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
    bool gaveUp = false; // the caller gave up while the server kept it waiting
    bool memoryShort = false; // the stream was refused for want of memory
};

// The first half of the one open path: connects a stream to the server, or else
// opens OpenAL's device. `giveUp` is asked while the server keeps it waiting.
template <typename GiveUp>
Connection connect(const SoundOutput::Backend &backend, int wakeFd, GiveUp giveUp) {
    Connection found;
    if (backend.openStream) {
        std::unique_ptr<Stream> stream = backend.openStream();
        if (wakeFd >= 0)
            stream->watch(wakeFd);
        while (stream->state() == Stream::State::Connecting && !giveUp())
            stream->iterate(ConnectRecheck);
        if (stream->state() == Stream::State::Ready) {
            found.stream = std::move(stream);
            return found;
        }
        if (giveUp()) {
            found.gaveUp = true;
            return found;
        }
        // Refused for want of memory, the stream is not worth OpenAL's device: that
        // maps more through the same library, which ends the program from inside
        // when it is refused (libpulse writes "Not enough memory" and exits).
        if (memoryShort(kStartupPeakBytes)) {
            found.memoryShort = true;
            return found;
        }
    }
    if (backend.openDevice)
        found.device = backend.openDevice();
    return found;
}

// The second half: the output, its voices made. Throws Error.
std::unique_ptr<Output> makeOutput(const SoundSet &set, const SoundOutput::Backend &backend,
                                   Connection found, int wakeFd) {
    if (found.gaveUp)
        fail(QStringLiteral("the sound server does not answer"), ErrorCause::SoundServerSilent);
    if (found.memoryShort)
        fail(QStringLiteral("not enough memory to open the sound output: the sound server's "
                            "stream could not be made"),
             ErrorCause::OutOfMemory);
    if (found.stream) {
        auto output = std::make_unique<StreamOutput>(set, std::move(found.stream));
        output->fill(); // the stream is corked: it holds up nothing
        return output;
    }
    return std::make_unique<OpenAlOutput>(set, found.device, found.context, backend.openAl, wakeFd);
}

// The default output opened ahead of its SoundOutput (openDefaultAhead). The
// thread that opens it holds it too: with a hung server that thread stays in the
// server long after start-up gave up waiting for it.
struct OpenedAhead {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> cancelled{false}; // its output gave up waiting
    Connection found;
};
std::mutex aheadMutex;
std::shared_ptr<OpenedAhead> openedAhead; // until an output takes it

std::atomic<int> strandedCount{0};

std::shared_ptr<OpenedAhead> takeOpenedAhead() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    return std::exchange(openedAhead, nullptr);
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

SoundOutput::Backend SoundOutput::Backend::system() {
    Backend backend;
    backend.openStream = [] { return std::make_unique<PulseStream>(); };
    backend.openDevice = [] { return alcOpenDevice(nullptr); };
    backend.takesOpenedAhead = true;
    return backend;
}

void SoundOutput::openDefaultAhead() {
    auto ahead = std::make_shared<OpenedAhead>();
    {
        std::lock_guard<std::mutex> lock(aheadMutex);
        if (openedAhead)
            return;
        openedAhead = ahead;
    }
    // Without a thread of its own the output opens when it is made, and reports it.
    const bool started = startDetached([ahead] {
        Connection found = connect(Backend::system(), -1, [&] { return ahead->cancelled.load(); });
        // Opening OpenAL's device connects to the server; making the context
        // creates its stream. Each takes about half of the time.
        if (found.device)
            found.context = alcCreateContext(found.device, nullptr);
        std::lock_guard<std::mutex> lock(ahead->mutex);
        ahead->found = std::move(found);
        ahead->finished = true;
        ahead->done.notify_all();
    });
    if (!started) {
        std::lock_guard<std::mutex> lock(aheadMutex);
        openedAhead = nullptr;
    }
}

bool detail::openedAheadWaiting() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    return openedAhead != nullptr;
}

int detail::strandedWorkers() {
    return strandedCount.load();
}

SoundOutput::Worker::Worker(const SoundSet &s, Backend b)
    : set(s), backend(std::move(b)), wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    for (int i = 0; i < kSoundCount; ++i) {
        const Sound &sound = set[size_t(i)];
        length[size_t(i)] =
            sound.sampleRate > 0
                ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                      double(sound.samples.size()) / sound.sampleRate))
                : Clock::duration::zero();
    }
}

SoundOutput::Worker::~Worker() {
    delete pendingError.load();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

// The one open path: ahead of the window (the connection only), at start-up and
// after a loss. Throws Error, with no output left.
void SoundOutput::Worker::open(bool first) {
    output.reset();
    Connection found;
    const auto ahead = first && backend.takesOpenedAhead ? takeOpenedAhead() : nullptr;
    if (ahead) {
        std::unique_lock<std::mutex> lock(ahead->mutex);
        while (!ahead->done.wait_for(lock, ConnectRecheck, [&] { return ahead->finished; })) {
            if (giveUp()) {
                ahead->cancelled.store(true);
                found.gaveUp = true;
                break;
            }
        }
        if (!found.gaveUp) {
            found = std::move(ahead->found);
            if (found.stream)
                found.stream->watch(wakeFd);
        }
    } else {
        found = connect(backend, wakeFd, [this] { return giveUp(); });
    }
    output = makeOutput(set, backend, std::move(found), wakeFd);
    output->setAudible(audible);
    restAt = Clock::now() + timing::RestAfterSilence;
    paused.store(false, std::memory_order_release);
    std::lock_guard<std::mutex> lock(mutex);
    deviceName = output->name();
}

void SoundOutput::Worker::run() {
    audible = wantAudible.load(std::memory_order_acquire);
    try {
        open(true);
    } catch (const Error &error) {
        const Error reported = asMemoryIfShort(error); // before the output gives memory back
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
        if (output) {
            output->wait(timeout);
        } else { // the last open failed: the next request tries again
            pollfd wake{wakeFd, POLLIN, 0};
            ::poll(&wake, 1, -1);
        }
    }
    output.reset();
    finish();
}

void SoundOutput::Worker::finish() {
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    if (abandoned)
        strandedCount.fetch_sub(1);
    changed.notify_all();
}

void SoundOutput::Worker::serve() {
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
        try {
            open(false);
            rebuilds.fetch_add(1, std::memory_order_relaxed);
            state.store(State::Open, std::memory_order_release);
        } catch (const Error &) {
            output.reset();
            state.store(State::Closed, std::memory_order_release);
        }
    } else if (any) {
        // Oldest request first, as the game asked; stale ones dropped.
        const int64_t now = nowNs();
        const int64_t staleNs = std::chrono::nanoseconds(timing::StaleAfter).count();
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
            paused.store(false, std::memory_order_release);
            Clock::time_point silent = restAt.value_or(Clock::now());
            for (const auto &request : fresh)
                silent = std::max(silent, Clock::now() + length[size_t(request.index)] +
                                              timing::RestAfterSilence);
            restAt = silent;
        }
    }
    if (output && restAt && Clock::now() >= *restAt) {
        const auto again = output->rest();
        if (output->resting() && !paused.load(std::memory_order_relaxed)) {
            pauses.fetch_add(1, std::memory_order_relaxed);
            paused.store(true, std::memory_order_release);
        }
        restAt.reset();
        if (again)
            restAt = Clock::now() + *again;
    }
    handled.store(upTo, std::memory_order_release);
}

SoundOutput::SoundOutput(const SoundSet &set) : SoundOutput(set, Backend::system()) {}

SoundOutput::SoundOutput(const SoundSet &set, const Backend &backend)
    : m_worker(std::make_shared<Worker>(set, backend)) {
    try {
        m_thread = std::thread([worker = m_worker] { worker->run(); });
    } catch (const std::system_error &error) {
        fail(QStringLiteral("not enough memory to open the sound output: its thread could not "
                            "start (%1)")
                 .arg(QString::fromLocal8Bit(error.what())),
             ErrorCause::OutOfMemory);
    }
    std::unique_lock<std::mutex> lock(m_worker->mutex);
    if (!m_worker->changed.wait_for(lock, backend.startupWait, [&] { return m_worker->started; })) {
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
                  QStringLiteral("the sound server does not answer: no sound output opened "
                                 "within %1 s")
                      .arg(double(backend.startupWait.count()) / 1000.0)
                      .toStdString()));
    }
    if (m_worker->startupError) {
        const Error error = *m_worker->startupError;
        lock.unlock();
        m_thread.join(); // it has released what it made, and ends
        throw error;
    }
}

SoundOutput::~SoundOutput() {
    m_worker->stopping.store(true, std::memory_order_release);
    wakeWorker(m_worker->wakeFd);
    std::unique_lock<std::mutex> lock(m_worker->mutex);
    if (m_worker->changed.wait_for(lock, m_worker->backend.shutdownWait,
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

void SoundOutput::play(SoundId sound) {
    const int index = int(sound);
    if (index < 0 || index >= kSoundCount)
        return;
    Worker &worker = *m_worker;
    if (worker.pendingError.load(std::memory_order_relaxed)) {
        std::unique_ptr<Error> error(worker.pendingError.exchange(nullptr));
        if (error)
            throw Error(*error);
    }
    if (worker.state.load(std::memory_order_acquire) == Worker::State::Opening)
        return; // dropped while the output is made anew
    worker.requested[size_t(index)].store(nowNs(), std::memory_order_release);
    worker.requests.fetch_add(1, std::memory_order_release);
    wakeWorker(worker.wakeFd);
}

void SoundOutput::setAudible(bool audible) {
    m_worker->wantAudible.store(audible, std::memory_order_release);
    m_worker->requests.fetch_add(1, std::memory_order_release);
    wakeWorker(m_worker->wakeFd);
}

} // namespace morvane
