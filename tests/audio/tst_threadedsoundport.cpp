// The sound port, playing through OpenAL itself on its loopback device: what comes
// out is compared sample by sample with the sounds' own samples. A fake opener
// stands in for a sound server that refuses, hangs or comes back.

#include "CoreQt.h"
#include "Error.h"
#include "ForkedChild.h"
#include "Loopback.h"
#include "SoundPortProbe.h"
#include "SoundSet.h"
#include "stream/StreamOutput.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTest>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

using namespace morvane;

namespace {

// A server's stream that could not be made.
class RefusedStream : public Stream {
public:
    State state() const override { return State::Failed; }
    void iterate(std::optional<timing::Clock::duration>) override {}
    void watch(int) override {}
    void onWanted(std::function<void(int64_t)>) override {}
    int64_t writable() const override { return 0; }
    void write(int64_t, const float *, int64_t) override {}
    int64_t written() const override { return 0; }
    bool askReadPosition(std::function<void(std::optional<int64_t>)>) override { return false; }
    void setCorked(bool) override {}
    bool corked() const override { return true; }
    void relax() override {}
    std::string sinkName() const override { return {}; }
};

// An output of its own: records the sounds it started, refuses one.
class FakeOutput : public Output {
public:
    FakeOutput(QString name, std::shared_ptr<std::vector<int>> started, int refused)
        : m_name(std::move(name)), m_started(std::move(started)), m_refused(refused) {}
    QString name() const override { return m_name; }
    void load(const SoundSet &) override {}
    bool connected() const override { return true; }
    void play(const std::vector<Request> &requests) override {
        bool refused = false;
        for (const Request &request : requests) {
            if (request.index == m_refused)
                refused = true;
            else
                m_started->push_back(request.index);
        }
        if (refused)
            fail(QStringLiteral("cannot start sound %1").arg(m_refused));
    }
    void setAudible(bool) override {}
    std::optional<Clock::duration> rest() override { return std::nullopt; }
    bool resting() const override { return false; }

private:
    QString m_name;
    std::shared_ptr<std::vector<int>> m_started;
    int m_refused;
};

// An opener that opens a FakeOutput named `name`, or throws `error`, and counts
// its calls.
Opener fakeOpener(const QString &name, std::optional<Error> error, std::shared_ptr<int> calls,
                  std::shared_ptr<std::vector<int>> started = std::make_shared<std::vector<int>>(),
                  int refused = -1) {
    return [=](const Opening &) -> std::unique_ptr<Output> {
        ++*calls;
        if (error)
            throw *error;
        return std::make_unique<FakeOutput>(name, started, refused);
    };
}

float level(const Sound &sound, int i) {
    return (uchar(sound.samples[i]) - 128) / 128.0f;
}

// The largest difference between `out` from `offset` on and the sound's samples
// from `from` on (silence past the sound's end).
float worstError(const std::vector<float> &out, int offset, const Sound &sound, int from = 0) {
    float worst = 0;
    for (size_t i = size_t(offset); i < out.size(); ++i) {
        const int j = from + int(i) - offset;
        const float want = j < int(sound.samples.size()) ? level(sound, j) : 0.0f;
        worst = std::max(worst, std::abs(out[i] - want));
    }
    return worst;
}

// Levels are exact to float rounding: no resampling at the sound's own rate.
constexpr float kExact = 1e-5f;

bool silent(const std::vector<float> &out) {
    return std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; });
}

// Not a speed target: a call that waited for the blocked open would take as
// long as the test holds it, which is far longer than this.
constexpr qint64 kReturnsAtOnceNs = 50'000'000;

// OpenAL's devices as the worker sees them behind a sound server: a device can be
// reported lost, and each open returns null, blocks until released, or succeeds on
// a loopback device, as the test says.
class FakeOpenAlDevices {
public:
    enum class Open { Null, BlockUntilReleased, Succeed };

    explicit FakeOpenAlDevices(int rate) : m_loopback(rate) {}
    const Loopback &loopback() const { return m_loopback; }

    Outputs outputs() {
        OpenAlOutput::Options options = m_loopback.options();
        options.openDevice = [state = m_state, open = options.openDevice]() -> ALCdevice * {
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->opens;
            state->changed.notify_all();
            if (state->mode == Open::BlockUntilReleased)
                state->changed.wait(lock, [&] { return state->released; });
            if (state->mode == Open::Null)
                return nullptr;
            state->lost = nullptr; // a new device (OpenAL may reuse the lost one's address)
            return open();
        };
        options.connected = [state = m_state](ALCdevice *device) {
            return device != state->lost.load();
        };
        return {openAlOpener(options)};
    }
    void setOpen(Open mode) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->mode = mode;
        m_state->released = false;
    }
    // The blocked open (and every later one) then succeeds.
    void release() {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->mode = Open::Succeed;
        m_state->released = true;
        m_state->changed.notify_all();
    }
    void lose(ALCdevice *device) { m_state->lost = device; }
    int opens() const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->opens;
    }
    bool waitForOpens(int count, int ms = 5000) const {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        return m_state->changed.wait_for(lock, std::chrono::milliseconds(ms),
                                         [&] { return m_state->opens >= count; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        Open mode = Open::Succeed;
        bool released = false;
        int opens = 0;
        std::atomic<ALCdevice *> lost{nullptr};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    Loopback m_loopback;
};

// The slowest of `count` play calls, in nanoseconds, a few ms apart.
qint64 slowestPlay(ThreadedSoundPort &output, int index, int count) {
    qint64 slowest = 0;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        output.play(SoundId(index));
        slowest = std::max(slowest, timer.nsecsElapsed());
        QTest::qSleep(5);
    }
    return slowest;
}

// What `what` writes to standard error, where OpenAL writes its warnings.
template <typename F> QByteArray standardErrorOf(F what) {
    QTemporaryFile file;
    if (!file.open())
        return {};
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(file.handle(), 2);
    what();
    std::fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    file.seek(0);
    return file.readAll();
}

} // namespace

class TestThreadedSoundPort : public QObject {
    Q_OBJECT
    SoundSet m_set;

private slots:
    void initTestCase() { m_set = loadSoundSet(); }

    void playsItsOwnSamplesOnce_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < kSoundCount; ++i)
            QTest::newRow(kSoundTable[size_t(i)].name) << i;
    }
    void playsItsOwnSamplesOnce() {
        QFETCH(int, index);
        const Sound &sound = m_set[size_t(index)];
        Loopback device(sound.sampleRate);
        ThreadedSoundPort output(m_set, device.outputs());
        QVERIFY(device.render(output, 256) == std::vector<float>(256, 0.0f));
        output.play(SoundId(index));
        // Twice its length: the second half must be silence, nothing loops.
        const auto out = device.render(output, int(sound.samples.size()) * 2);
        QCOMPARE_LE(worstError(out, 0, sound), kExact);
    }

    void restartCutsOff() {
        const Sound &shot = m_set[0];
        Loopback device(shot.sampleRate);
        ThreadedSoundPort output(m_set, device.outputs());
        output.play(SoundId(0));
        const auto first = device.render(output, 3000);
        QCOMPARE_LE(worstError(first, 0, shot), kExact);
        output.play(SoundId(0)); // while it still sounds: cut off, from the top again
        const auto again = device.render(output, int(shot.samples.size()) + 500);
        QCOMPARE_LE(worstError(again, 0, shot), kExact);
    }

    void differentSoundsMix() {
        // The kill: "Acerta" then "Explode", both heard together. Rendered at
        // 11025 Hz, Explode is exact and Acerta (10000 Hz) is resampled, so check
        // the mix against Explode plus Acerta played alone on a twin device.
        const Sound &boom = m_set[5];
        Loopback mixedDevice(11025), aloneDevice(11025);
        ThreadedSoundPort mixed(m_set, mixedDevice.outputs());
        ThreadedSoundPort alone(m_set, aloneDevice.outputs());
        mixed.play(SoundId(1));
        mixed.play(SoundId(5));
        alone.play(SoundId(1));
        const int n = int(boom.samples.size()) + 200;
        const auto both = mixedDevice.render(mixed, n);
        const auto hit = aloneDevice.render(alone, n);
        float worst = 0, hitEnergy = 0;
        for (int i = 0; i < n; ++i) {
            const float want =
                hit[size_t(i)] + (i < int(boom.samples.size()) ? level(boom, i) : 0.0f);
            worst = std::max(worst, std::abs(both[size_t(i)] - want));
            hitEnergy += hit[size_t(i)] * hit[size_t(i)];
        }
        QCOMPARE_LE(worst, 1e-4f);
        QVERIFY(hitEnergy > 10.0f); // Acerta really is in the mix
    }

    void otherSoundsGoOnWhenOneRestarts() {
        const Sound &scream = m_set[2];
        const Sound &click = m_set[4];
        Loopback device(11025);
        ThreadedSoundPort output(m_set, device.outputs());
        output.play(SoundId(2));
        const auto start = device.render(output, 1000);
        QCOMPARE_LE(worstError(start, 0, scream), kExact);
        output.play(SoundId(4));
        output.play(SoundId(4)); // restarting one sound leaves the other alone
        const auto out = device.render(output, int(click.samples.size()));
        float worst = 0;
        for (int i = 0; i < int(out.size()); ++i)
            worst = std::max(worst,
                             std::abs(out[size_t(i)] - level(scream, 1000 + i) - level(click, i)));
        QCOMPARE_LE(worst, kExact);
    }

    void indexOutsideTheSetIsIgnored() {
        Loopback device(11025);
        ThreadedSoundPort output(m_set, device.outputs());
        for (int index : {-1, 6, 1000})
            output.play(SoundId(index));
        QVERIFY(device.render(output, 2000) == std::vector<float>(2000, 0.0f));
    }

    void silentWhileInactive() {
        const Sound &shot = m_set[0];
        Loopback device(shot.sampleRate);
        ThreadedSoundPort output(m_set, device.outputs());
        output.setAudible(false);
        output.play(SoundId(0));
        QVERIFY(device.render(output, 2000) == std::vector<float>(2000, 0.0f));
        output.setAudible(true); // the sound went on playing, unheard
        // OpenAL fades a gain change in over one mix, to keep it click-free; the
        // mix after that is the sound's own samples again.
        const auto fading = device.render(output, 256);
        QVERIFY(std::abs(fading.back()) > 0 || level(shot, 2255) == 0);
        const auto out = device.render(output, 2000);
        QCOMPARE_LE(worstError(out, 0, shot, 2256), kExact);
    }

    // A request that waited behind a call into a hung server longer than the
    // stale bound (250 ms) is dropped, as is one made meanwhile: heard that late
    // a shot belongs to nothing on the screen. A shorter hold plays them.
    void staleRequestsAreDropped_data() {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("heard");
        QTest::newRow("held 400 ms: dropped") << 400 << false;
        QTest::newRow("held 100 ms: played") << 100 << true;
    }
    void staleRequestsAreDropped() {
        QFETCH(int, holdMs);
        QFETCH(bool, heard);
        Loopback device(11025);
        OpenAlOutput::Options options = device.options();
        auto hold = std::make_shared<std::atomic<int>>(0); // how long the next look takes
        options.connected = [hold](ALCdevice *) {
            if (const int ms = hold->exchange(0))
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return true;
        };
        ThreadedSoundPort output(m_set, {openAlOpener(options)});
        hold->store(holdMs);
        output.play(SoundId::Empty); // the worker looks at the output, and is held up
        QTest::qSleep(holdMs / 8);
        output.play(SoundId::Shot); // waits behind it
        const auto out = device.render(output, int(m_set[0].samples.size()) + 200);
        if (heard) {
            // Both started in the same mix: the shot and the click together.
            float worst = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                const float want =
                    (i < size_t(m_set[0].samples.size()) ? level(m_set[0], int(i)) : 0.0f) +
                    (i < size_t(m_set[4].samples.size()) ? level(m_set[4], int(i)) : 0.0f);
                worst = std::max(worst, std::abs(out[i] - want));
            }
            QCOMPARE_LE(worst, kExact);
        } else {
            QVERIFY(silent(out));
        }
        output.play(SoundId::Empty); // a fresh request plays
        QCOMPARE_LE(worstError(device.render(output, 4000), 0, m_set[4]), kExact);
    }

    // The list is walked in order and the first output that opens plays; an
    // opener's Error passes to the next, but one of memory ends the walk; when
    // none opens, the last one's Error is what start-up shows.
    void walksTheListInOrder_data() {
        QTest::addColumn<int>("firstCause"); // -1: the first opens
        QTest::addColumn<int>("secondCause");
        QTest::addColumn<QString>("playing"); // empty: none, and `thrown` is thrown
        QTest::addColumn<int>("secondCalls");
        QTest::addColumn<QString>("thrown");
        const int none = -1, noOutput = int(ErrorCause::NoSoundOutput),
                  memory = int(ErrorCause::OutOfMemory),
                  failed = int(ErrorCause::SoundOutputFailed);
        QTest::newRow("the first opens") << none << none << "first" << 0 << "";
        QTest::newRow("the first refused, the second opens")
            << noOutput << none << "second" << 1 << "";
        QTest::newRow("memory ends the walk") << memory << none << "" << 0 << "first refused";
        QTest::newRow("none opens: the last one's error")
            << noOutput << failed << "" << 1 << "second refused";
    }
    void walksTheListInOrder() {
        QFETCH(int, firstCause);
        QFETCH(int, secondCause);
        QFETCH(QString, playing);
        QFETCH(int, secondCalls);
        QFETCH(QString, thrown);
        const auto error = [](int cause, const char *message) -> std::optional<Error> {
            if (cause < 0)
                return std::nullopt;
            return Error(ErrorCause(cause), message);
        };
        auto firstCalls = std::make_shared<int>(0), second = std::make_shared<int>(0);
        const Outputs outputs{fakeOpener("first", error(firstCause, "first refused"), firstCalls),
                              fakeOpener("second", error(secondCause, "second refused"), second)};
        try {
            ThreadedSoundPort port(m_set, outputs);
            QCOMPARE(SoundPortProbe::status(port).deviceName, playing);
        } catch (const Error &failed) {
            QVERIFY2(playing.isEmpty(), failed.what());
            QCOMPARE(messageOf(failed), thrown);
        }
        QCOMPARE(*firstCalls, 1);
        QCOMPARE(*second, secondCalls);
    }

    // A sound the output refuses reaches the game as nothing at all: play()
    // returns, the other sounds start, and the error waits for the front end,
    // which takes it once.
    void refusedSoundIsKeptForTheFrontEnd() {
        auto started = std::make_shared<std::vector<int>>();
        ThreadedSoundPort port(m_set, {fakeOpener("fake", std::nullopt, std::make_shared<int>(0),
                                                  started, int(SoundId::Hit))});
        QVERIFY(!port.takeError());
        port.play(SoundId::Hit);
        port.play(SoundId::Explode);
        QVERIFY(SoundPortProbe::settle(port));
        const std::optional<Error> error = port.takeError();
        QVERIFY(error);
        QCOMPARE(messageOf(*error), QStringLiteral("cannot start sound 1"));
        QCOMPARE(error->cause(), ErrorCause::SoundOutputFailed);
        QVERIFY(!port.takeError());
        port.play(SoundId::Shot);
        QVERIFY(SoundPortProbe::settle(port));
        QVERIFY(!port.takeError());
        QCOMPARE(*started, (std::vector<int>{int(SoundId::Explode), int(SoundId::Shot)}));
    }

    void startupFailures_data() {
        QTest::addColumn<bool>("device");
        QTest::addColumn<int>("badIndex");
        QTest::addColumn<QString>("message");
        QTest::newRow("no device") << false << -1 << "no usable sound device";
        QTest::newRow("buffer refused") << true << 3 << "\"Wookie\"";
    }
    void startupFailures() {
        QFETCH(bool, device);
        QFETCH(int, badIndex);
        QFETCH(QString, message);
        SoundSet set = m_set;
        if (badIndex >= 0)
            set[size_t(badIndex)].sampleRate = 0; // OpenAL refuses a buffer at 0 Hz
        OpenAlOutput::Options options = Loopback(11025).options();
        if (!device)
            options.openDevice = [] { return static_cast<ALCdevice *>(nullptr); };
        try {
            ThreadedSoundPort output(set, {openAlOpener(options)});
            QFAIL("the output opened");
        } catch (const Error &error) {
            QCOMPARE(kindOf(error), QStringLiteral("SoundError"));
            QVERIFY2(messageOf(error).contains(message), qPrintable(messageOf(error)));
        }
        // Whatever was made before the failure is gone: a fresh output still works.
        Loopback fresh(11025);
        ThreadedSoundPort output(m_set, fresh.outputs());
        output.play(SoundId(4));
        QCOMPARE_LE(worstError(fresh.render(output, 4000), 0, m_set[4]), kExact);
    }
    // After a loss, the worker makes the output anew while the game goes on:
    // play() never waits for it, whatever the server does, and once an open
    // succeeds sound comes back by itself.
    void lossNeverHoldsUpTheCaller_data() {
        QTest::addColumn<int>("open");
        QTest::addColumn<bool>("heardMeanwhile");
        QTest::newRow("open returns null") << int(FakeOpenAlDevices::Open::Null) << false;
        QTest::newRow("open blocks until released")
            << int(FakeOpenAlDevices::Open::BlockUntilReleased) << false;
        QTest::newRow("open succeeds") << int(FakeOpenAlDevices::Open::Succeed) << true;
    }
    void lossNeverHoldsUpTheCaller() {
        QFETCH(int, open);
        QFETCH(bool, heardMeanwhile);
        const auto mode = FakeOpenAlDevices::Open(open);
        const Sound &click = m_set[4];
        FakeOpenAlDevices devices(11025);
        const Loopback &device = devices.loopback();
        ThreadedSoundPort output(m_set, devices.outputs());
        output.play(SoundId(4));
        QCOMPARE_LE(worstError(device.render(output, 4000), 0, click), kExact);

        devices.setOpen(mode);
        devices.lose(device.device());
        const int opensBefore = devices.opens();
        qint64 slowest = slowestPlay(output, 0, 1);    // finds the loss
        QVERIFY(devices.waitForOpens(opensBefore + 1)); // the worker is opening (or blocked)
        slowest = std::max(slowest, slowestPlay(output, 0, 20));
        QCOMPARE_LT(slowest, kReturnsAtOnceNs);
        QVERIFY(!SoundPortProbe::status(output).open || mode == FakeOpenAlDevices::Open::Succeed);

        // The server answers again.
        if (mode == FakeOpenAlDevices::Open::Null) {
            QVERIFY(SoundPortProbe::settle(output)); // every retry so far has failed
            devices.setOpen(FakeOpenAlDevices::Open::Succeed);
            output.play(SoundId(0)); // tries again; plays nothing itself
        } else if (mode == FakeOpenAlDevices::Open::BlockUntilReleased) {
            devices.release();
        }
        QTRY_VERIFY(SoundPortProbe::status(output).open);
        QCOMPARE(SoundPortProbe::status(output).rebuilds, 1);
        // Requests dropped while the output was away do not play late; those made
        // on the new output do.
        QCOMPARE(silent(device.render(output, int(m_set[0].samples.size()) + 500)),
                 !heardMeanwhile);
        output.play(SoundId(4));
        QCOMPARE_LE(worstError(device.render(output, 4000), 0, click), kExact);
    }

    // A hung server at start-up: the constructor gives up after its bound with
    // an error that names the cause; the worker left in the server ends by
    // itself, closing what it opened, once the server answers.
    void startupGivesUpOnAHungServer() {
        FakeOpenAlDevices devices(11025);
        devices.setOpen(FakeOpenAlDevices::Open::BlockUntilReleased);
        QElapsedTimer timer;
        timer.start();
        try {
            ThreadedSoundPort output(m_set, devices.outputs(),
                                     {.startup = std::chrono::milliseconds(300)});
            QFAIL("the output opened");
        } catch (const Error &error) {
            QCOMPARE(kindOf(error), QStringLiteral("SoundError"));
            QVERIFY2(messageOf(error).contains("the sound server does not answer"),
                     qPrintable(messageOf(error)));
            QVERIFY2(messageOf(error).contains("0.3 s"), qPrintable(messageOf(error)));
        }
        QCOMPARE_GE(timer.elapsed(), 300);
        QCOMPARE_LT(timer.elapsed(), 300 + 2000); // gave up, did not wait for the server
        QCOMPARE(SoundPortProbe::strandedWorkers(), 1);
        devices.release();
        QTRY_COMPARE(SoundPortProbe::strandedWorkers(), 0);
    }

    // Destroying the output while its worker is held up in the server returns
    // within the destructor's bound.
    void destructorLeavesAHungWorkerBehind() {
        FakeOpenAlDevices devices(11025);
        auto output = std::make_unique<ThreadedSoundPort>(
            m_set, devices.outputs(), PortWaits{.shutdown = std::chrono::milliseconds(200)});
        devices.setOpen(FakeOpenAlDevices::Open::BlockUntilReleased);
        devices.lose(devices.loopback().device());
        output->play(SoundId::Shot);
        QVERIFY(devices.waitForOpens(2));
        QElapsedTimer timer;
        timer.start();
        output.reset();
        QCOMPARE_LT(timer.elapsed(), 200 + 2000);
        QCOMPARE(SoundPortProbe::strandedWorkers(), 1);
        devices.release();
        QTRY_COMPARE(SoundPortProbe::strandedWorkers(), 0);
    }

    // A failed open releases every buffer it made, also the one being filled:
    // OpenAL, closing the device, finds none to delete itself.
    void failedOpenLeavesNothingBehind() {
        if (qgetenv("ALSOFT_LOGLEVEL").toInt() < 2)
            QSKIP("needs OpenAL's warnings (ALSOFT_LOGLEVEL=2, as CTest sets it)");
        SoundSet set = m_set;
        set[3].sampleRate = 0; // OpenAL refuses to fill a buffer at 0 Hz
        const QByteArray warnings = standardErrorOf([&] {
            QVERIFY_THROWS_EXCEPTION(Error,
                                     (void)ThreadedSoundPort(set, Loopback(11025).outputs()));
        });
        QVERIFY2(warnings.contains("Invalid sample rate 0"), warnings.constData());
        QVERIFY2(!warnings.contains(" Deleted "), warnings.constData());
    }

    // While all six sounds are silent the device is paused, and the next
    // request resumes it (OpenAL's null device, which mixes on a real clock).
    void pausedWhileSilent() {
        ThreadedSoundPort output(m_set, systemOutputs());
        QCOMPARE(SoundPortProbe::status(output).deviceName, QStringLiteral("No Output"));
        QTRY_VERIFY_WITH_TIMEOUT(SoundPortProbe::status(output).paused,
                                 2000); // silent from the start
        QCOMPARE(SoundPortProbe::status(output).pauses, 1);
        output.play(SoundId(5)); // "Explode", 2298 ms
        QVERIFY(SoundPortProbe::settle(output));
        QVERIFY(!SoundPortProbe::status(output).paused);
        QTest::qSleep(1000);
        QVERIFY(
            !SoundPortProbe::status(output).paused); // not while it sounds (the source still plays)
        QTRY_VERIFY_WITH_TIMEOUT(SoundPortProbe::status(output).paused, 5000);
        QCOMPARE(SoundPortProbe::status(output).pauses, 2);
    }

    // The output is given the port's requests where the game's thread leaves them
    // (an output on a thread of its own reads them there), and play() still hands
    // each on.
    void outputReadsTheRequestsAhead() {
        struct Reading : FakeOutput {
            using FakeOutput::FakeOutput;
            std::shared_ptr<const PortRequests *> seen;
            void readAhead(const PortRequests *board) override { *seen = board; }
        };
        auto board = std::make_shared<const PortRequests *>(nullptr);
        auto started = std::make_shared<std::vector<int>>();
        Outputs outputs{[=](const Opening &) -> std::unique_ptr<Output> {
            auto output = std::make_unique<Reading>(QStringLiteral("reading"), started, -1);
            output->seen = board;
            return output;
        }};
        ThreadedSoundPort port(m_set, outputs);
        port.play(SoundId::Hit);
        QVERIFY(SoundPortProbe::settle(port));
        QCOMPARE(*started, std::vector<int>{int(SoundId::Hit)});
        QVERIFY(*board);
        QCOMPARE((**board).requested->at(size_t(SoundId::Hit)).load(), int64_t(0)); // taken
        QVERIFY((**board).audible->load());
        port.setAudible(false);
        QVERIFY(!(**board).audible->load()); // at once, before the worker
    }

    // The output opened ahead of the window goes to the first port made on the
    // system's outputs, and to no other: a test's loopback port leaves it, a
    // second system port opens a device of its own.
    void openedAhead() {
        ThreadedSoundPort::openDefaultAhead();
        QVERIFY(SoundPortProbe::openedAheadWaiting());
        {
            ThreadedSoundPort loopback(m_set, Loopback(m_set[0].sampleRate).outputs());
            QVERIFY(SoundPortProbe::openedAheadWaiting());
            QVERIFY(!SoundPortProbe::status(loopback).openedAhead);
        }
        ThreadedSoundPort first(m_set);
        QVERIFY(!SoundPortProbe::openedAheadWaiting());
        QCOMPARE(SoundPortProbe::status(first).deviceName, QStringLiteral("No Output"));
        QVERIFY(SoundPortProbe::status(first).openedAhead);
        ThreadedSoundPort second(m_set);
        QVERIFY(!SoundPortProbe::status(second).openedAhead);
        QCOMPARE(SoundPortProbe::status(second).deviceName, QStringLiteral("No Output"));
        first.play(SoundId::Explode);
        QVERIFY(SoundPortProbe::settle(first));
        QVERIFY(!SoundPortProbe::status(first).paused);
    }

    // An output that fails to open while memory is short says so, not that there
    // is no device: in a child limited to what it maps now and a little more
    // (none: no limit, and the device's absence stays what is reported).
    void memoryShortAtOpening_data() {
        QTest::addColumn<int>("headroomMiB");
        QTest::addColumn<bool>("streamRefused"); // a server's stream tried first, and refused
        QTest::addColumn<bool>("memory");
        QTest::addColumn<QString>("message");
        QTest::newRow("no stack for its thread")
            << 1 << false << true << "its thread could not start";
        QTest::newRow("no device, and no memory to speak of")
            << 64 << false << true
            << "not enough memory to open the sound output (no usable sound device";
        QTest::newRow("no device, memory to spare")
            << -1 << false << false << "no usable sound device";
        // OpenAL's device is not tried then: libpulse, refused inside it, would end
        // the program.
        QTest::newRow("a stream refused, and no memory to speak of")
            << 64 << true << true << "the sound server's stream could not be made";
        QTest::newRow("a stream refused, memory to spare")
            << -1 << true << false << "no usable sound device";
    }
    void memoryShortAtOpening() {
#ifdef __SANITIZE_ADDRESS__
        QSKIP(
            "AddressSanitizer's allocator ends the program when an address-space limit refuses it");
#endif
        QFETCH(int, headroomMiB);
        QFETCH(bool, streamRefused);
        QFETCH(bool, memory);
        QFETCH(QString, message);
        enum Outcome { AsExpected = 10, OtherCause, OtherMessage, Opened };
        OpenAlOutput::Options options = Loopback(11025).options();
        options.openDevice = [] { return static_cast<ALCdevice *>(nullptr); };
        Outputs outputs{openAlOpener(options)};
        if (streamRefused)
            outputs.insert(outputs.begin(),
                           streamOpener([] { return std::unique_ptr<Stream>(new RefusedStream); }));
        const int outcome = inChild([&] {
            // Threads' stacks larger than any the C library keeps for reuse, so
            // that a new thread needs a new mapping.
            pthread_attr_t larger;
            pthread_attr_init(&larger);
            pthread_attr_setstacksize(&larger, 16 << 20);
            pthread_setattr_default_np(&larger);
            if (headroomMiB >= 0)
                limitAddressSpace(rlim_t(headroomMiB) << 20);
            try {
                ThreadedSoundPort output(m_set, outputs);
            } catch (const Error &error) {
                return (error.cause() == ErrorCause::OutOfMemory) != memory ? OtherCause
                       : messageOf(error).contains(message)                 ? AsExpected
                                                                            : OtherMessage;
            }
            return Opened;
        });
        QCOMPARE(outcome, int(AsExpected)); // -1: the child ended by a signal
    }
};

QTEST_GUILESS_MAIN(TestThreadedSoundPort)
#include "tst_threadedsoundport.moc"
