#include "SoundOutput.h"

#include "Error.h"
#include "MemoryShort.h"
#include "MixTimeline.h"
#include "PulseStream.h"
#include "SoundBackend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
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
// On PulseAudio a new sound is mixed in this far past where the server reads:
// it takes a round trip to learn that, and the sink takes its next block meanwhile.
constexpr int64_t RewriteMarginFrames = PulseStream::Rate * 5 / 1000;
// How often a thread that waits for the server to connect looks whether it
// should give up.
constexpr auto ConnectRecheck = 100ms;

std::atomic<int> strandedCount{0};

// The default output opened ahead of its SoundOutput (openDefaultAhead). The
// thread that opens it holds it too: with a hung server that thread stays in
// OpenAL long after start-up gave up waiting for it.
struct OpenedAhead {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> cancelled{false}; // its output gave up waiting
    // A ready stream and the loopback device that mixes for it; or else OpenAL's
    // own device.
    std::unique_ptr<PulseStream> stream;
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

// The game's thread wakes the worker through an eventfd: a write that never
// blocks, and no lost wake-up (the worker empties it before it looks at the
// requests, and waits on it in poll(), or in PulseAudio's main loop).
void wakeWorker(int fd) {
    const uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
}

void clearWake(int fd) {
    uint64_t count = 0;
    (void)!::read(fd, &count, sizeof count);
}

void waitForWake(int fd, std::optional<Clock::duration> timeout) {
    pollfd wake{fd, POLLIN, 0};
    int ms = -1;
    if (timeout)
        ms = int(std::clamp<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(*timeout).count(),
                                     0, 60'000));
    ::poll(&wake, 1, ms);
}

// The loopback device that mixes for a PulseAudio stream, and its context.
ALCdevice *openMixer(ALCcontext *&context) {
    ALCdevice *device = alcLoopbackOpenDeviceSOFT(nullptr);
    // clang-format off
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, PulseStream::Rate,
                                 ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                                 0};
    // clang-format on
    context = device ? alcCreateContext(device, attributes) : nullptr;
    return device;
}

void closeDevice(ALCdevice *&device, ALCcontext *&context) {
    if (context)
        alcDestroyContext(context);
    if (device)
        alcCloseDevice(device);
    device = nullptr;
    context = nullptr;
}

// Waits until a stream of the game's own is ready, or has failed, or `giveUp`
// says so.
template <typename GiveUp> void awaitConnection(PulseStream &stream, GiveUp giveUp) {
    while (stream.state() == PulseStream::State::Connecting && !giveUp())
        stream.iterate(ConnectRecheck);
}

[[noreturn]] void fail(const QString &message, ErrorCause cause = ErrorCause::SoundOutputFailed) {
    throw Error(cause, message);
}

// Neither OpenAL nor libpulse says when memory was what it was refused, so a
// failure to open while not even what opening maps could be had is reported as
// the lack of memory it is.
Error asMemoryIfShort(const Error &error) {
    if (error.cause() == ErrorCause::OutOfMemory || !memoryShort(kStartupPeakBytes))
        return error;
    return Error(
        ErrorCause::OutOfMemory,
        QStringLiteral("not enough memory to open the sound output (%1)").arg(error.message()));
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
    backend.triesPulse = true;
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
        // OpenAL's first call sets it up (its PulseAudio backend connects to the
        // server to try it): done while the server answers this stream's connection.
        auto stream = std::make_unique<PulseStream>();
        ALCcontext *context = nullptr;
        ALCdevice *device = openMixer(context);
        awaitConnection(*stream, [&] { return ahead->cancelled.load(); });
        if (stream->state() != PulseStream::State::Ready) {
            stream.reset();
            closeDevice(device, context);
            if (!ahead->cancelled.load()) {
                // Opening the device connects to the server; making the context
                // creates the stream. Each takes about half of the time.
                device = alcOpenDevice(nullptr);
                context = device ? alcCreateContext(device, nullptr) : nullptr;
            }
        }
        std::lock_guard<std::mutex> lock(ahead->mutex);
        ahead->stream = std::move(stream);
        ahead->device = device;
        ahead->context = context;
        ahead->finished = true;
        ahead->done.notify_all();
    });
    if (!started) {
        std::lock_guard<std::mutex> lock(aheadMutex);
        openedAhead = nullptr;
    }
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

    Worker(const SoundSet &s, Backend b)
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

    const SoundSet set;
    const Backend backend;
    std::array<Clock::duration, kSoundCount> length{};

    // From the game's thread to the worker, lock-free.
    std::array<std::atomic<int64_t>, kSoundCount> requested{}; // time of the last request, 0: none
    std::atomic<bool> wantAudible{true};
    std::atomic<bool> wantLatency{false};
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> requests{0}; // requests made, for settle()
    const int wakeFd;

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
    // On PulseAudio (the system's output when a server runs): OpenAL mixes on a
    // loopback device into a stream of the game's own. Chosen at the first open.
    bool onPulse = false;
    std::unique_ptr<PulseStream> stream;
    std::unique_ptr<PulseStream> connecting; // the stream being made anew after a loss
    std::optional<MixTimeline> timeline;
    std::array<int64_t, kSoundCount> waiting{}; // requests waiting for the read position
    bool placeAgain = false; // the queue should be mixed again from the read position

    ~Worker() {
        delete pendingError.load();
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void run();
    void open();
    void acquire(std::unique_ptr<PulseStream> &pulse);
    void makeVoices(int rate);
    void attach(std::unique_ptr<PulseStream> pulse);
    void close();
    bool connected();
    void rebuild();
    void finishRebuild();
    // Ends a rebuild: open, or closed when `make` (making the output anew) throws.
    template <typename Make> void endRebuild(Make make) {
        try {
            make();
        } catch (const Error &) {
            close();
            state.store(State::Closed, std::memory_order_release);
            return;
        }
        rebuilds.fetch_add(1, std::memory_order_relaxed);
        state.store(State::Open, std::memory_order_release);
    }
    void serve();
    void wait();
    std::array<int, kSoundCount> inOrder(const std::array<int64_t, kSoundCount> &times,
                                         int &count) const;
    void play(const std::array<int64_t, kSoundCount> &times);
    void place(std::optional<int64_t> readFrame);
    void pauseIfSilent();
    std::optional<Clock::duration> untilPause() const;
    void report(const Error &error) { delete pendingError.exchange(new Error(error)); }
    void finish();
};

void SoundOutput::Worker::run() {
    try {
        open();
    } catch (const Error &error) {
        const Error reported = asMemoryIfShort(error); // before close() gives memory back
        close();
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
    if (stream)
        stream->fill(); // the stream is corked: no need to hold up start-up for it

    while (!stopping.load(std::memory_order_acquire)) {
        clearWake(wakeFd);
        serve();
        if (stopping.load(std::memory_order_acquire))
            break;
        wait();
    }
    close();
    connecting.reset();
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
    std::unique_ptr<PulseStream> pulse;
    acquire(pulse);
    if (pulse) {
        attach(std::move(pulse));
        return;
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
    makeVoices(0);
    canPause = backend.pauseWhileSilent && alcIsExtensionPresent(device, "ALC_SOFT_pause_device");
    std::lock_guard<std::mutex> lock(mutex);
    deviceName = QString::fromUtf8(alcGetString(device, ALC_ALL_DEVICES_SPECIFIER));
}

// A ready PulseAudio stream in `pulse`, or else OpenAL's own device (and maybe
// its context) opened.
void SoundOutput::Worker::acquire(std::unique_ptr<PulseStream> &pulse) {
    const auto giveUp = [&] { return stopping.load(std::memory_order_acquire); };
    const auto silent = [] {
        fail(QStringLiteral("the sound server does not answer"), ErrorCause::SoundServerSilent);
    };
    const auto ahead = backend.takesOpenedAhead ? takeOpenedAhead() : nullptr;
    if (ahead) {
        std::unique_lock<std::mutex> lock(ahead->mutex);
        while (!ahead->done.wait_for(lock, ConnectRecheck, [&] { return ahead->finished; })) {
            if (giveUp()) {
                ahead->cancelled.store(true);
                silent();
            }
        }
        pulse = std::move(ahead->stream);
        device = ahead->device;
        context = ahead->context;
        return;
    }
    if (backend.triesPulse) {
        pulse = std::make_unique<PulseStream>();
        awaitConnection(*pulse, giveUp);
        if (pulse->state() == PulseStream::State::Ready)
            return;
        pulse.reset();
        if (giveUp())
            silent();
    }
    device = backend.openDevice();
}

// OpenAL mixes on a loopback device (opened ahead, or now) into the stream,
// which asks for sound as the server needs it.
void SoundOutput::Worker::attach(std::unique_ptr<PulseStream> pulse) {
    if (!device)
        device = openMixer(context);
    if (!device)
        fail(QStringLiteral("cannot mix the sound output: OpenAL has no loopback device"));
    if (!context || !alcSetThreadContext(context))
        fail(QStringLiteral("cannot mix the sound output: OpenAL refused its format"));
    alGetError();
    makeVoices(PulseStream::Rate);
    timeline.emplace(device);
    for (int i = 0; i < kSoundCount; ++i) {
        ALint bytes = 0;
        alGetBufferi(buffers[size_t(i)], AL_SIZE, &bytes);
        timeline->add({sources[size_t(i)], int64_t(bytes) / 2}); // 16-bit mono
    }
    onPulse = true;
    canPause = backend.pauseWhileSilent;
    stream = std::move(pulse);
    stream->watch(wakeFd);
    stream->setRender([this](float *out, int frames) { timeline->render(out, frames); });
    std::lock_guard<std::mutex> lock(mutex);
    deviceName = QStringLiteral("PulseAudio: %1").arg(QString::fromStdString(stream->sinkName()));
}

// The six buffers and sources, with pan and volume, in index order; the buffers
// hold the sounds as they are, or else resampled to `rate`.
void SoundOutput::Worker::makeVoices(int rate) {
    for (int i = 0; i < kSoundCount; ++i) {
        const Sound &sound = set[size_t(i)];
        alGenBuffers(1, &buffers[size_t(i)]);
        check("make the playback buffer", sound);
        ++bufferCount; // from here on close() deletes it, also when filling fails
        if (rate > 0) {
            const std::vector<int16_t> samples = resampledTo(sound, rate);
            alBufferData(buffers[size_t(i)], AL_FORMAT_MONO16, samples.data(),
                         ALsizei(samples.size() * sizeof(int16_t)), rate);
        } else {
            alBufferData(buffers[size_t(i)], AL_FORMAT_MONO8, sound.samples.constData(),
                         ALsizei(sound.samples.size()), sound.sampleRate);
        }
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
    silentFrom = Clock::now();
}

void SoundOutput::Worker::close() {
    stream.reset(); // first: it mixes through the timeline
    timeline.reset();
    waiting = {};
    placeAgain = false;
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
    if (onPulse)
        return stream && stream->state() == PulseStream::State::Ready;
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
    if (onPulse) {
        // Never waits: the worker goes on serving while the server answers (a hung
        // one may take its 30 s), and finishRebuild() takes the stream once ready.
        connecting = std::make_unique<PulseStream>();
        connecting->watch(wakeFd);
        finishRebuild();
        return;
    }
    endRebuild([&] { open(); });
}

void SoundOutput::Worker::finishRebuild() {
    if (!connecting || connecting->state() == PulseStream::State::Connecting)
        return;
    if (connecting->state() == PulseStream::State::Failed) {
        connecting.reset();
        state.store(State::Closed, std::memory_order_release);
        return;
    }
    endRebuild([&] {
        attach(std::move(connecting));
        stream->fill();
    });
}

void SoundOutput::Worker::wait() {
    const auto timeout = untilPause();
    if (stream) {
        stream->iterate(timeout);
    } else if (connecting) {
        connecting->iterate(timeout);
        finishRebuild();
    } else {
        waitForWake(wakeFd, timeout);
    }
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
        placeAgain = onPulse; // what is queued was mixed at the old gain
    }
    if (any) {
        if (!isOpen || !connected()) {
            rebuild(); // the lost output: these requests play nothing
        } else if (onPulse) {
            for (int i = 0; i < kSoundCount; ++i)
                waiting[size_t(i)] = std::max(waiting[size_t(i)], times[size_t(i)]);
            placeAgain = true;
        } else {
            play(times);
        }
    }
    if (placeAgain && stream && state.load(std::memory_order_relaxed) == State::Open) {
        const bool anyWaiting =
            std::any_of(waiting.begin(), waiting.end(), [](int64_t t) { return t != 0; });
        if (stream->corked() && !anyWaiting)
            placeAgain = false; // nothing queued plays, so nothing to mix again
        else if (stream->askReadPosition([this](std::optional<int64_t> read) { place(read); }))
            placeAgain = false;
        // else a question is out already, and its answer places these too
    }
    if (wantLatency.exchange(false, std::memory_order_acq_rel)) {
        int64_t ns = -1;
        if (stream) {
            ns = int64_t(
                (double(RewriteMarginFrames) / PulseStream::Rate * 1e3 + stream->sinkLatencyMs()) *
                1e6);
        } else if (device && alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) {
            ALCint64SOFT latency = 0;
            alcGetInteger64vSOFT(device, ALC_DEVICE_LATENCY_SOFT, 1, &latency);
            ns = latency;
        }
        latencyNs.store(ns, std::memory_order_release);
    }
    pauseIfSilent();
    handled.store(upTo, std::memory_order_release);
}

// The sounds asked for at `times`, oldest request first, as the game asked for
// them; stale ones are dropped.
std::array<int, kSoundCount>
SoundOutput::Worker::inOrder(const std::array<int64_t, kSoundCount> &times, int &count) const {
    const int64_t now = nowNs();
    const auto staleNs = std::chrono::nanoseconds(StaleAfter).count();
    std::array<int, kSoundCount> order{};
    count = 0;
    for (int i = 0; i < kSoundCount; ++i) {
        if (times[size_t(i)] == 0 || now - times[size_t(i)] > staleNs)
            continue;
        int at = count++;
        for (; at > 0 && times[size_t(order[size_t(at - 1)])] > times[size_t(i)]; --at)
            order[size_t(at)] = order[size_t(at - 1)];
        order[size_t(at)] = i;
    }
    return order;
}

void SoundOutput::Worker::play(const std::array<int64_t, kSoundCount> &times) {
    int count = 0;
    const auto order = inOrder(times, count);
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

// The server read at `readFrame` (nothing: it could not tell): the waiting
// sounds start just past it, and what is queued from there is mixed again.
void SoundOutput::Worker::place(std::optional<int64_t> readFrame) {
    if (!stream || !timeline || stream->state() != PulseStream::State::Ready)
        return;
    placeAgain = false; // the sounds asked for while the question was out come now too
    const int64_t written = stream->written();
    const int64_t from = readFrame ? std::min(*readFrame + RewriteMarginFrames, written) : written;
    timeline->seek(from);
    int count = 0;
    const auto order = inOrder(waiting, count);
    waiting = {};
    alGetError();
    for (int k = 0; k < count; ++k) {
        const int index = order[size_t(k)];
        try {
            timeline->start(index);
            check("start the sound", set[size_t(index)]);
        } catch (const Error &error) {
            report(error);
            continue;
        }
        silentFrom = std::max(silentFrom, Clock::now() + length[size_t(index)]);
    }
    stream->rewrite(from, PulseStream::QueuedFrames);
    if (count > 0 && stream->corked()) {
        stream->setCorked(false);
        paused.store(false, std::memory_order_release);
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
    if (stream) {
        // What stays queued is silence; the next sound writes over it.
        stream->setCorked(true);
    } else {
        // Blocks while the server hangs (30 s); requests meanwhile go stale.
        alcDevicePauseSOFT(device);
    }
    pauses.fetch_add(1, std::memory_order_relaxed);
    paused.store(true, std::memory_order_release);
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
        // The server does not answer. The worker stays in OpenAL until it does (or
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
                      .arg(double(backend.startupWait.count()) / 1000.0)));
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
    wakeWorker(worker.wakeFd);
}

void SoundOutput::setAudible(bool audible) {
    m_worker->wantAudible.store(audible, std::memory_order_release);
    m_worker->requests.fetch_add(1, std::memory_order_release);
    wakeWorker(m_worker->wakeFd);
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
    wakeWorker(m_worker->wakeFd);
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
