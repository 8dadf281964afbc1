#include "SoundOutput.h"

#include "Error.h"
#include "SoundBackend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <linux/futex.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A request older than this when the worker comes to it is dropped: it waited
// behind a call into a hung sound server, and a shot heard that late belongs
// to nothing on the screen any more (a shell flies 420 ms).
constexpr auto StaleAfter = 250ms;
// How long all six sounds stay silent before the device is paused. Longer than
// the stream still holds after a sound's last sample is mixed (about 20 ms), so
// the pause cuts nothing off and the paused stream holds only silence.
constexpr auto PauseAfterSilence = 100ms;
// While a source still plays past its computed end (the output's clock runs a
// little slow), look again this much later.
constexpr auto PauseRecheck = 20ms;

std::atomic<int> strandedCount{0};

// The default output opened ahead of its SoundOutput (openDefaultAhead). The
// thread that opens it holds it too: with a hung server that thread stays in
// OpenAL long after start-up gave up waiting for it.
struct OpenedAhead {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
};
std::mutex aheadMutex;
std::shared_ptr<OpenedAhead> openedAhead; // until an output takes it

std::shared_ptr<OpenedAhead> takeOpenedAhead() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    return std::exchange(openedAhead, nullptr);
}

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The worker sleeps on a futex word that the game's thread bumps: no lock, no
// lost wake-up (the wait returns at once if the word moved on since it was read).
void wakeWorker(std::atomic<uint32_t> &word) {
    word.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
            0);
}

void waitForWake(std::atomic<uint32_t> &word, uint32_t seen,
                 std::optional<Clock::duration> timeout) {
    timespec ts{};
    if (timeout) {
        const auto ns = std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(*timeout).count());
        ts.tv_sec = time_t(ns / 1000000000);
        ts.tv_nsec = long(ns % 1000000000);
    }
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word), FUTEX_WAIT_PRIVATE, seen,
            timeout ? &ts : nullptr, nullptr, 0);
}

[[noreturn]] void fail(const QString &message,
                       ErrorCause cause = ErrorCause::SoundOutputFailed) {
    throw Error(QStringLiteral("SoundError"), message, cause);
}

QString alErrorName(ALenum error) {
    switch (error) {
    case AL_INVALID_NAME:
        return QStringLiteral("invalid name");
    case AL_INVALID_ENUM:
        return QStringLiteral("invalid enum");
    case AL_INVALID_VALUE:
        return QStringLiteral("invalid value");
    case AL_INVALID_OPERATION:
        return QStringLiteral("invalid operation");
    case AL_OUT_OF_MEMORY:
        return QStringLiteral("out of memory");
    default:
        return QStringLiteral("error 0x%1").arg(error, 0, 16);
    }
}

void check(const char *what, const Sound &sound) {
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        fail(QStringLiteral("cannot %1 for sound \"%2\" (OpenAL: %3)")
                 .arg(QLatin1String(what), QLatin1String(sound.name), alErrorName(error)));
}

// Hundredths of a decibel to a linear gain.
float gainOf(int32_t centibels) {
    return float(std::pow(10.0, centibels / 2000.0));
}

} // namespace

SoundOutput::Backend SoundOutput::Backend::system() {
    Backend backend;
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
    std::thread([ahead] {
        // Opening the device connects to the server; making the context creates
        // the stream. Each takes about half of the time.
        ALCdevice *device = alcOpenDevice(nullptr);
        ALCcontext *context = device ? alcCreateContext(device, nullptr) : nullptr;
        std::lock_guard<std::mutex> lock(ahead->mutex);
        ahead->device = device;
        ahead->context = context;
        ahead->finished = true;
        ahead->done.notify_all();
    }).detach();
}

bool SoundOutput::openedAheadWaiting() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    return openedAhead != nullptr;
}

// Everything the worker thread and the game's thread share. The worker holds
// it too, so that a worker left behind in the sound server after its output
// was destroyed still has all it touches (it keeps its own copy of the set;
// the samples themselves are shared, not copied).
struct SoundOutput::Worker {
    enum class State { Opening, Open, Closed }; // Closed: the last open failed

    Worker(const SoundSet &s, Backend b) : set(s), backend(std::move(b)) {
        for (int i = 0; i < kSoundCount; ++i) {
            const Sound &sound = set[size_t(i)];
            length[size_t(i)] =
                sound.sampleRate > 0
                    ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                          double(sound.samples.size()) / sound.sampleRate))
                    : Clock::duration::zero();
        }
    }

    const SoundSet set;
    const Backend backend;
    std::array<Clock::duration, kSoundCount> length{};

    // From the game's thread to the worker, lock-free.
    std::array<std::atomic<int64_t>, kSoundCount> requested{}; // time of the last request, 0: none
    std::atomic<bool> wantAudible{true};
    std::atomic<bool> wantLatency{false};
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> requests{0}; // requests made, for settle()
    std::atomic<uint32_t> wakeWord{0};

    // From the worker to everyone.
    std::atomic<State> state{State::Opening};
    std::atomic<uint64_t> handled{0}; // requests handled
    std::atomic<int> rebuilds{0};
    std::atomic<int> pauses{0};
    std::atomic<bool> paused{false}; // written by the worker alone
    std::atomic<int64_t> latencyNs{-1};
    std::atomic<Error *> pendingError{nullptr};

    // The first open and the end of the worker, which the constructor and the
    // destructor wait for (never PlaySound).
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    std::optional<Error> startupError;
    bool finished = false;
    bool abandoned = false;
    QString deviceName;

    // Owned by the worker thread alone.
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
    std::array<ALuint, kSoundCount> buffers{};
    std::array<ALuint, kSoundCount> sources{};
    int bufferCount = 0; // buffers and sources made so far
    int sourceCount = 0;
    bool audible = true;
    bool canPause = false;
    Clock::time_point silentFrom{}; // when the last sound started ends

    ~Worker() { delete pendingError.load(); }

    void run();
    void open();
    void close();
    bool connected();
    void rebuild();
    void serve();
    void play(const std::array<int64_t, kSoundCount> &times);
    void pauseIfSilent();
    std::optional<Clock::duration> untilPause() const;
    void report(const Error &error) { delete pendingError.exchange(new Error(error)); }
    void finish();
};

void SoundOutput::Worker::run() {
    try {
        open();
    } catch (const Error &error) {
        close();
        {
            std::lock_guard<std::mutex> lock(mutex);
            started = true;
            startupError = error;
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

    while (!stopping.load(std::memory_order_acquire)) {
        const uint32_t seen = wakeWord.load(std::memory_order_acquire);
        serve();
        if (stopping.load(std::memory_order_acquire))
            break;
        waitForWake(wakeWord, seen, untilPause());
    }
    close();
    finish();
}

void SoundOutput::Worker::finish() {
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    if (abandoned)
        strandedCount.fetch_sub(1);
    changed.notify_all();
}

void SoundOutput::Worker::open() {
    const auto ahead = backend.takesOpenedAhead ? takeOpenedAhead() : nullptr;
    if (ahead) {
        std::unique_lock<std::mutex> lock(ahead->mutex);
        ahead->done.wait(lock, [&] { return ahead->finished; });
        device = ahead->device;
        context = ahead->context;
    } else {
        device = backend.openDevice();
    }
    if (!device)
        fail(QStringLiteral("no usable sound device: OpenAL could not open the default "
                            "sound output"),
             ErrorCause::NoSoundOutput);
    if (!context) {
        std::vector<ALCint> attributes = backend.contextAttributes;
        attributes.push_back(0);
        context = alcCreateContext(device, attributes.data());
    }
    // The context is current on this thread only, so that outputs on other
    // threads (tests run two) never see it.
    if (!context || !alcSetThreadContext(context))
        fail(QStringLiteral("cannot start the sound output on \"%1\"")
                 .arg(QString::fromUtf8(alcGetString(device, ALC_DEVICE_SPECIFIER))));
    alGetError();

    for (int i = 0; i < kSoundCount; ++i) {
        const Sound &sound = set[size_t(i)];
        alGenBuffers(1, &buffers[size_t(i)]);
        check("make the playback buffer", sound);
        ++bufferCount; // from here on close() deletes it, also when filling fails
        alBufferData(buffers[size_t(i)], AL_FORMAT_MONO8, sound.samples.constData(),
                     ALsizei(sound.samples.size()), sound.sampleRate);
        check("fill the playback buffer", sound);
        alGenSources(1, &sources[size_t(i)]);
        if (alGetError() != AL_NO_ERROR)
            fail(QStringLiteral("cannot make the playback voice for sound \"%1\"")
                     .arg(QLatin1String(sound.name)));
        ++sourceCount;
        const ALuint source = sources[size_t(i)];
        alSourcei(source, AL_BUFFER, ALint(buffers[size_t(i)]));
        alSourcei(source, AL_LOOPING, AL_FALSE);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        // Pan, then volume: a pan of 0 sits in the centre; otherwise the source is
        // moved along the unit circle towards the side that stays loud.
        const float side =
            sound.pan == 0 ? 0.0f
                           : std::copysign(1.0f - gainOf(-std::abs(sound.pan)), float(sound.pan));
        alSource3f(source, AL_POSITION, side, 0.0f, -std::sqrt(1.0f - side * side));
        alSourcef(source, AL_GAIN, gainOf(sound.volume));
        check("set pan and volume", sound);
    }
    audible = wantAudible.load(std::memory_order_acquire);
    alListenerf(AL_GAIN, audible ? 1.0f : 0.0f);
    canPause = backend.pauseWhileSilent && alcIsExtensionPresent(device, "ALC_SOFT_pause_device");
    silentFrom = Clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    deviceName = QString::fromUtf8(alcGetString(device, ALC_ALL_DEVICES_SPECIFIER));
}

void SoundOutput::Worker::close() {
    if (context) {
        alcSetThreadContext(context);
        for (int i = 0; i < sourceCount; ++i) {
            alSourceStop(sources[size_t(i)]);
            alDeleteSources(1, &sources[size_t(i)]);
        }
        for (int i = 0; i < bufferCount; ++i)
            alDeleteBuffers(1, &buffers[size_t(i)]);
        alcSetThreadContext(nullptr);
        alcDestroyContext(context); // stops a running device: 30 s on a hung server
    }
    bufferCount = 0;
    sourceCount = 0;
    context = nullptr;
    if (device)
        alcCloseDevice(device);
    device = nullptr;
    sources = {};
    buffers = {};
    canPause = false;
    paused.store(false, std::memory_order_release);
}

bool SoundOutput::Worker::connected() {
    if (backend.connected)
        return backend.connected(device);
    if (!alcIsExtensionPresent(device, "ALC_EXT_disconnect"))
        return true;
    ALCint isConnected = ALC_TRUE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &isConnected);
    return isConnected != ALC_FALSE;
}

void SoundOutput::Worker::rebuild() {
    // Requests that come while this runs are dropped by PlaySound itself.
    state.store(State::Opening, std::memory_order_release);
    close();
    try {
        open();
    } catch (const Error &) {
        close();
        state.store(State::Closed, std::memory_order_release);
        return;
    }
    rebuilds.fetch_add(1, std::memory_order_relaxed);
    state.store(State::Open, std::memory_order_release);
}

void SoundOutput::Worker::serve() {
    const uint64_t upTo = requests.load(std::memory_order_acquire);
    std::array<int64_t, kSoundCount> times{};
    bool any = false;
    for (int i = 0; i < kSoundCount; ++i) {
        times[size_t(i)] = requested[size_t(i)].exchange(0, std::memory_order_acquire);
        any = any || times[size_t(i)] != 0;
    }
    const bool isOpen = state.load(std::memory_order_relaxed) == State::Open;
    // The gain first: a sound asked for after setAudible(false) starts unheard.
    const bool want = wantAudible.load(std::memory_order_acquire);
    if (isOpen && want != audible) {
        audible = want;
        alListenerf(AL_GAIN, audible ? 1.0f : 0.0f);
    }
    if (any) {
        if (!isOpen || !connected())
            rebuild(); // the lost output: these requests play nothing
        else
            play(times);
    }
    if (wantLatency.exchange(false, std::memory_order_acq_rel)) {
        int64_t ns = -1;
        if (device && alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) {
            ALCint64SOFT latency = 0;
            alcGetInteger64vSOFT(device, ALC_DEVICE_LATENCY_SOFT, 1, &latency);
            ns = latency;
        }
        latencyNs.store(ns, std::memory_order_release);
    }
    pauseIfSilent();
    handled.store(upTo, std::memory_order_release);
}

void SoundOutput::Worker::play(const std::array<int64_t, kSoundCount> &times) {
    // Oldest request first, as the game asked for them; stale ones are dropped.
    const int64_t now = nowNs();
    const auto staleNs = std::chrono::nanoseconds(StaleAfter).count();
    std::array<int, kSoundCount> order{};
    int count = 0;
    for (int i = 0; i < kSoundCount; ++i) {
        if (times[size_t(i)] == 0 || now - times[size_t(i)] > staleNs)
            continue;
        int at = count++;
        for (; at > 0 && times[size_t(order[size_t(at - 1)])] > times[size_t(i)]; --at)
            order[size_t(at)] = order[size_t(at - 1)];
        order[size_t(at)] = i;
    }
    if (count == 0)
        return;

    if (paused.load(std::memory_order_relaxed)) {
        alcDeviceResumeSOFT(device);
        paused.store(false, std::memory_order_release);
    }
    alGetError();
    for (int k = 0; k < count; ++k) {
        const int index = order[size_t(k)];
        const ALuint source = sources[size_t(index)];
        const Sound &sound = set[size_t(index)];
        try {
            alSourceStop(source);
            check("stop the sound", sound);
            alSourceRewind(source);
            check("rewind the sound", sound);
            alSourcePlay(source);
            check("start the sound", sound);
        } catch (const Error &error) {
            report(error);
            continue;
        }
        silentFrom = std::max(silentFrom, Clock::now() + length[size_t(index)]);
    }
}

std::optional<Clock::duration> SoundOutput::Worker::untilPause() const {
    if (!canPause || paused.load(std::memory_order_relaxed) ||
        state.load(std::memory_order_relaxed) != State::Open)
        return std::nullopt;
    return silentFrom + PauseAfterSilence - Clock::now();
}

void SoundOutput::Worker::pauseIfSilent() {
    const auto left = untilPause();
    if (!left || *left > Clock::duration::zero())
        return;
    for (int i = 0; i < sourceCount; ++i) {
        ALint sourceState = AL_STOPPED;
        alGetSourcei(sources[size_t(i)], AL_SOURCE_STATE, &sourceState);
        if (sourceState == AL_PLAYING) {
            silentFrom = Clock::now() + PauseRecheck - PauseAfterSilence;
            return;
        }
    }
    // Blocks while the server hangs (30 s); requests meanwhile go stale.
    alcDevicePauseSOFT(device);
    pauses.fetch_add(1, std::memory_order_relaxed);
    paused.store(true, std::memory_order_release);
}

SoundOutput::SoundOutput(const SoundSet &set) : SoundOutput(set, Backend::system()) {}

SoundOutput::SoundOutput(const SoundSet &set, const Backend &backend)
    : m_worker(std::make_shared<Worker>(set, backend)) {
    m_thread = std::thread([worker = m_worker] { worker->run(); });
    std::unique_lock<std::mutex> lock(m_worker->mutex);
    if (!m_worker->changed.wait_for(lock, backend.startupWait, [&] { return m_worker->started; })) {
        // The server does not answer. The worker stays in OpenAL until it does (or
        // OpenAL gives up); it then closes whatever it opened, and ends.
        m_worker->stopping.store(true, std::memory_order_release);
        m_worker->abandoned = true;
        strandedCount.fetch_add(1);
        lock.unlock();
        m_thread.detach();
        fail(QStringLiteral("the sound server does not answer: no sound output opened within "
                            "%1 s")
                 .arg(double(backend.startupWait.count()) / 1000.0),
             ErrorCause::SoundServerSilent);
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
    wakeWorker(m_worker->wakeWord);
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

void SoundOutput::PlaySound(int index) {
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
    wakeWorker(worker.wakeWord);
}

void SoundOutput::setAudible(bool audible) {
    m_worker->wantAudible.store(audible, std::memory_order_release);
    m_worker->requests.fetch_add(1, std::memory_order_release);
    wakeWorker(m_worker->wakeWord);
}

bool SoundOutput::audible() const {
    return m_worker->wantAudible.load(std::memory_order_relaxed);
}

bool SoundOutput::settle(std::chrono::milliseconds limit) const {
    const uint64_t target = m_worker->requests.load(std::memory_order_acquire);
    const auto deadline = Clock::now() + limit;
    while (m_worker->handled.load(std::memory_order_acquire) < target) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(100us);
    }
    return true;
}

bool SoundOutput::isOpen() const {
    return m_worker->state.load(std::memory_order_acquire) == Worker::State::Open;
}

int SoundOutput::rebuildCount() const {
    return m_worker->rebuilds.load(std::memory_order_relaxed);
}

bool SoundOutput::isPaused() const {
    return m_worker->paused.load(std::memory_order_acquire);
}

int SoundOutput::pauseCount() const {
    return m_worker->pauses.load(std::memory_order_relaxed);
}

std::optional<double> SoundOutput::latencyMs() const {
    m_worker->wantLatency.store(true, std::memory_order_release);
    m_worker->requests.fetch_add(1, std::memory_order_release);
    wakeWorker(m_worker->wakeWord);
    if (!settle())
        return std::nullopt;
    const int64_t ns = m_worker->latencyNs.load(std::memory_order_acquire);
    if (ns < 0)
        return std::nullopt;
    return double(ns) / 1e6;
}

QString SoundOutput::deviceName() const {
    std::lock_guard<std::mutex> lock(m_worker->mutex);
    return m_worker->deviceName;
}

int SoundOutput::strandedWorkers() {
    return strandedCount.load();
}

ALCdevice *OpenAlAccess::device(const SoundOutput &output) {
    output.settle();
    return output.m_worker->device;
}

ALCcontext *OpenAlAccess::context(const SoundOutput &output) {
    output.settle();
    return output.m_worker->context;
}

ALuint OpenAlAccess::source(const SoundOutput &output, int index) {
    output.settle();
    return output.m_worker->sources[size_t(index)];
}

} // namespace morvane
