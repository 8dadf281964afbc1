// The sound output's latency on the running sound server: the time from play()
// to the shot's first sample in the server's output, read with parec from
// MONITOR (a sink's monitor source), for the game's output and for variants of it,
// OpenAL's own defaults among them, in one run with their shots interleaved.
//
// usage: latency MONITOR [--samples N] [--interval MS] [--blocks B]
//                        [--underruns-from PULSE_LOG] [VARIANT...]
// A variant is "game" (the game's output: on PipeWire its own stream on the graph,
// else its own PulseAudio stream, with its mixer, resting while silent), "stream"
// (the game's PulseAudio stream, as where no PipeWire daemon runs), "nativeN" (a
// bare PipeWire stream asking for N frames a cycle, the sound at the next cycle;
// "nativeN-idle": inactive while silent, made active on request), "openal" (the game's output on
// OpenAL's own device, as where no PulseAudio server runs: 7 periods of 128 frames, paused while
// silent), "defaults" (OpenAL's own device with its defaults, never paused), or "SIZExPERIODS"
// (OpenAL's own device with that period size and count), each optionally followed by
// "-nopause" (OpenAL's device never paused), "+pulseMS" (PULSE_LATENCY_MSEC=MS), "+rt"
// (rt-prio = 1: OpenAL's mixer at real-time priority, where the user may have it)
// and "+stall" (the whole process stopped for 40 ms during each shot: a gap that
// must show, to check the gap count below), or "+pair" (instead of the shot, the
// empty click twice, kPairMs apart: how far the second lands from where it was
// asked for, against the first).
// Default variants: game defaults. With --underruns-from, the underruns the
// server logged (at log level debug) while each variant played are counted.
//
// The server logs an underrun whenever a stream's queue is empty when the sink
// asks it for data, also when it can still rewind and render late data in the
// silence's place; so each shot is also searched for what a listener would hear:
// a gap, a run of silent samples inside the loud body of the shot, which the
// shot's own samples never have. A thread in the same process that asks to wake
// every millisecond tells whether the machine held the process up meanwhile.
//
// Each variant runs in a process of its own (OpenAL reads its settings once),
// in B blocks of N/B shots, the blocks of all variants taking turns.

#include "NativeStream.h"
#include "SoundPortProbe.h"
#include "SoundSet.h"
#include "openal/OpenAlConfig.h"
#include "openal/OpenAlOutput.h"
#include "pipewire/PipeWireOutput.h"
#include "stream/StreamOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace morvane;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 44100;
// A captured sample louder than this (of 32768) is the shot's sound.
constexpr int kLoud = 400;
// A run of this many silent samples inside the shot's body is a gap (0.09 ms);
// the shot's own turns through silence last one sample.
constexpr int kGapSamples = 4;
// A watcher this late has left a 20 ms buffer nearly empty.
constexpr double kStallMs = 10;
// A pinned real-time watcher this late: the host held that CPU up.
constexpr double kCpuStallMs = 5;
// The latency of a shot not found in the capture.
constexpr double kNotFound = -1000;
// The two clicks of "+pair", start to start: the first (313 ms) has ended.
constexpr int kPairMs = 400;

struct Variant {
    QString name;
    bool gameSettings = true;
    bool pause = true;
    QString periods; // "SIZExCOUNT", or empty
    QString pulseLatency;
    bool realtime = false;
    bool stall = false;
    bool pair = false;
    bool ownStream = true;    // the game's output on its own PulseAudio stream
    bool graph = true;        // ... or on PipeWire's graph, first
    int nativeFrames = 0;     // a bare PipeWire stream of that many frames a cycle
    bool nativeIdle = false;  // ... inactive while silent
};

Variant parseVariant(const QString &name) {
    Variant v;
    v.name = name;
    QString rest = name;
    for (bool more = true; more;) {
        more = false;
        if (rest.endsWith(QLatin1String("+rt"))) {
            v.realtime = more = true;
            rest.chop(3);
        }
        if (rest.endsWith(QLatin1String("+pair"))) {
            v.pair = more = true;
            rest.chop(5);
        }
        if (rest.endsWith(QLatin1String("+stall"))) {
            v.stall = more = true;
            rest.chop(6);
        }
    }
    const int plus = rest.indexOf(QLatin1String("+pulse"));
    if (plus >= 0) {
        v.pulseLatency = rest.mid(plus + 6);
        rest = rest.left(plus);
    }
    if (rest.endsWith(QLatin1String("-nopause"))) {
        v.pause = false;
        rest.chop(8);
    }
    static const QRegularExpression native(QStringLiteral("^native(\\d+)(-idle)?$"));
    if (const auto m = native.match(rest); m.hasMatch()) {
        v.nativeFrames = m.captured(1).toInt();
        v.nativeIdle = m.capturedLength(2) > 0;
        v.gameSettings = false;
        v.ownStream = v.graph = false;
    } else if (rest == QLatin1String("stream")) {
        v.graph = false;
    } else if (rest == QLatin1String("defaults")) {
        v.gameSettings = false;
        v.pause = false;
        v.ownStream = false;
    } else if (rest == QLatin1String("openal")) {
        v.ownStream = false;
    } else if (rest != QLatin1String("game")) {
        v.periods = rest;
        v.ownStream = false;
    }
    if (!v.ownStream)
        v.graph = false;
    return v;
}

double maxOf(const std::vector<double> &v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const size_t i = size_t(at);
    const double frac = at - double(i);
    return i + 1 < v.size() ? v[i] * (1 - frac) + v[i + 1] * frac : v[i];
}

// Samples of the shot before it first gets loud: not the output's latency.
double leadInMs(const Sound &sound) {
    int i = 0;
    while (i < int(sound.samples.size()) && std::abs(int(uchar(sound.samples[i])) - 128) < 4)
        ++i;
    return i * 1000.0 / sound.sampleRate;
}

// The loud body of the shot, from its onset: where a silent run is a gap.
double bodyMs(const Sound &sound) {
    int first = 0, last = 0;
    for (int i = 0; i < int(sound.samples.size()); ++i)
        if (std::abs(int(uchar(sound.samples[i])) - 128) >= 4) {
            if (!first)
                first = i;
            last = i;
        }
    // The fading tail is left out: near its end the mix rounds to silence.
    return (last - first) * 1000.0 / sound.sampleRate - 30;
}

// The longest run of exactly silent samples in `samples`: the server fills what
// a stream failed to deliver with exact silence.
int longestSilence(const short *samples, size_t count) {
    int longest = 0, run = 0;
    for (size_t i = 0; i < count; ++i) {
        run = samples[i] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Stops this whole process, OpenAL's mixer with it, for `ms` after `afterMs`;
// returns the child that does it.
pid_t stallLater(int afterMs, int ms) {
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child != 0)
        return child;
    // Only async-signal-safe calls here: the parent has threads.
    const timespec before{0, long(afterMs) * 1000000L}, during{0, long(ms) * 1000000L};
    nanosleep(&before, nullptr);
    kill(self, SIGSTOP);
    nanosleep(&during, nullptr);
    kill(self, SIGCONT);
    _exit(0);
}

// The underruns the server has logged since the last call; 0 without a log.
class UnderrunLog {
public:
    explicit UnderrunLog(const QString &path) : file(path) {
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
            file.seek(file.size());
    }
    int fresh() {
        if (!file.isOpen())
            return 0;
        pending += file.readAll();
        const int end = int(pending.lastIndexOf('\n')) + 1; // whole lines only
        const int n = int(pending.left(end).count("underrun of"));
        pending.remove(0, end);
        return n;
    }

private:
    QFile file;
    QByteArray pending;
};

// A thread that asks to wake every millisecond and keeps how late it woke at
// worst: how long the machine left a ready thread waiting, as it may leave
// OpenAL's mixer. At real-time priority (where allowed), nothing in this system
// should keep it waiting; what still does is the host taking the CPU away.
class StallWatch {
public:
    // cpu >= 0: the thread runs on that CPU only.
    explicit StallWatch(bool realtime, int cpu = -1)
        : realtime(realtime), cpu(cpu), thread([this] { run(); }) {}
    ~StallWatch() {
        stop = true;
        thread.join();
    }
    // The worst lateness since the last call, ms.
    double take() { return double(worstUs.exchange(0)) / 1000.0; }
    bool isRealtime() const { return gotRealtime; }

private:
    void run() {
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        }
        if (realtime) {
            // Above the sound server's own real-time threads (priority 5), whose
            // work is not the host's doing.
            const sched_param param{cpu >= 0 ? 10 : 1};
            gotRealtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        }
        auto next = Clock::now();
        while (!stop) {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            const auto now = Clock::now();
            const long late =
                long(std::chrono::duration_cast<std::chrono::microseconds>(now - next).count());
            long worst = worstUs.load();
            while (late > worst && !worstUs.compare_exchange_weak(worst, late)) {
            }
            if (now - next > std::chrono::milliseconds(1))
                next = now; // no catching up after a stall
        }
    }

    const bool realtime;
    const int cpu;
    std::atomic<bool> gotRealtime{false}, stop{false};
    std::atomic<long> worstUs{0};
    std::thread thread;
};

// Time the host has taken away from all of this machine's CPUs so far ("steal"
// in /proc/stat), in the kernel's ticks of 10 ms; 0 where it is not a guest.
long stolenTicks() {
    FILE *stat = std::fopen("/proc/stat", "r");
    if (!stat)
        return 0;
    long steal = 0;
    // cpu user nice system idle iowait irq softirq steal
    if (std::fscanf(stat, "cpu %*d %*d %*d %*d %*d %*d %*d %ld", &steal) != 1)
        steal = 0;
    std::fclose(stat);
    return steal;
}

// One variant's shots, in this process: prints one line a shot.
int runShots(const Variant &variant, const QString &monitor, int count, int intervalMs,
             const QString &pulseLog) {
    if (variant.gameSettings)
        applyOpenAlDefaults();
    const SoundSet set = loadSoundSet();
    OpenAlOutput::Options openAl;
    openAl.pauseWhileSilent = variant.pause;
    Outputs outputs{openAlOpener(openAl)};
    if (variant.ownStream)
        outputs.insert(outputs.begin(), streamOpener());
    if (variant.graph)
        outputs.insert(outputs.begin(), pipeWireOpener());
    std::unique_ptr<ThreadedSoundPort> output;
    std::unique_ptr<NativeStream> native;
    if (variant.nativeFrames > 0) {
        native = std::make_unique<NativeStream>(set, variant.nativeFrames, variant.nativeIdle);
        std::printf("device %s, %d frames\n", native->name().c_str(), variant.nativeFrames);
    } else {
        output = std::make_unique<ThreadedSoundPort>(set, outputs);
        std::printf("device %s\n", qPrintable(SoundPortProbe::status(*output).deviceName));
    }
    const auto play = [&](SoundId sound) { native ? native->play(sound) : output->play(sound); };
    const auto isPaused = [&] {
        return native ? native->resting() : SoundPortProbe::status(*output).paused;
    };

    unsetenv("PULSE_LATENCY_MSEC"); // the output's stream has it; the capture must not

    // The shell says parec's pid first, so that it can be stopped at the end.
    const std::string command = "echo $$; exec parec --raw --format=s16le --rate=44100 "
                                "--channels=1 --latency-msec=2 -d " +
                                monitor.toStdString();
    FILE *capture = popen(command.c_str(), "r");
    if (!capture)
        return 1;
    char pidLine[32] = {};
    if (!fgets(pidLine, sizeof pidLine, capture))
        return 1;
    const long parecPid = std::atol(pidLine);
    std::mutex lock;
    std::vector<std::pair<Clock::time_point, size_t>> arrivals; // time, samples so far
    std::vector<short> samples;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        short chunk[64];
        while (true) {
            const size_t n = fread(chunk, sizeof(short), 64, capture);
            if (n == 0 || done)
                break;
            const auto now = Clock::now();
            std::lock_guard<std::mutex> guard(lock);
            samples.insert(samples.end(), chunk, chunk + n);
            arrivals.emplace_back(now, samples.size());
        }
    });
    // The capture stream takes a while to start; the output settles meanwhile. A
    // null sink that went idle before anything asked it for a low latency renders
    // up to 2 s ahead, which it cannot take back for a stream that starts then (a
    // sound card's sink rewinds instead): that long, this capture's 2 ms request
    // is not in force yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    const Sound &sound = set[size_t(variant.pair ? SoundId::Empty : SoundId::Shot)];
    const double leadIn = leadInMs(sound);
    const size_t body = size_t(bodyMs(sound) * kRate / 1000);
    UnderrunLog underruns(pulseLog);
    StallWatch normalWatch(false), realtimeWatch(true);
    // Real-time watchers on the CPUs the benchmark pinned OpenAL's threads and the
    // sound server to: a gap with none of them late is not the host's doing.
    std::vector<std::unique_ptr<StallWatch>> cpuWatches;
    for (const QString &cpu : qEnvironmentVariable("MORVANE_WATCH_CPUS").split(',', Qt::SkipEmptyParts))
        cpuWatches.push_back(std::make_unique<StallWatch>(true, cpu.toInt()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // its thread has started
    std::printf("watch %s\n", realtimeWatch.isRealtime() ? "realtime" : "normal");
    // Longer than any latency seen, plus the shot's body.
    const auto lateBy = std::chrono::milliseconds(900);
    for (int k = 0; k < count; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs) - lateBy);
        size_t before;
        {
            std::lock_guard<std::mutex> guard(lock);
            before = samples.size();
        }
        const int between = underruns.fresh(); // since the last shot's end: while paused
        const bool wasPaused = isPaused();
        normalWatch.take();
        realtimeWatch.take();
        for (auto &watch : cpuWatches)
            watch->take();
        const long stolenBefore = stolenTicks();
        const Clock::time_point played = Clock::now();
        play(variant.pair ? SoundId::Empty : SoundId::Shot);
        const double callUs =
            std::chrono::duration<double, std::micro>(Clock::now() - played).count();
        double askedMs = 0; // "+pair": from the first request to the second
        if (variant.pair) {
            std::this_thread::sleep_until(played + std::chrono::milliseconds(kPairMs));
            const Clock::time_point second = Clock::now();
            play(SoundId::Empty);
            askedMs = std::chrono::duration<double, std::milli>(second - played).count();
        }
        const pid_t staller = variant.stall ? stallLater(100, 40) : -1;
        // Underruns while the shot's body plays, and after it, the pause among them.
        const auto bodyEnds = std::chrono::milliseconds(650);
        std::this_thread::sleep_for(bodyEnds);
        const int during = underruns.fresh();
        const double stallMs = normalWatch.take(), realtimeStallMs = realtimeWatch.take();
        const long stolen = stolenTicks() - stolenBefore;
        double cpuStallMs = 0;
        for (auto &watch : cpuWatches)
            cpuStallMs = std::max(cpuStallMs, watch->take());
        std::this_thread::sleep_for(lateBy - bodyEnds);
        const int after = underruns.fresh();
        if (staller > 0)
            waitpid(staller, nullptr, 0);
        std::lock_guard<std::mutex> guard(lock);
        size_t onset = before;
        while (onset < samples.size() && std::abs(samples[onset]) < kLoud)
            ++onset;
        double ms = kNotFound; // a shot that comes at once can measure a little below 0
        for (const auto &[when, total] : arrivals)
            if (total > onset) {
                // The chunk that carried the onset arrived at `when`; the onset sample
                // itself was rendered (total - onset) samples earlier.
                ms = std::chrono::duration<double, std::milli>(when - played).count() -
                     double(total - onset) * 1000.0 / kRate - leadIn;
                break;
            }
        // -1: the capture did not hold the whole body.
        const int silence = !variant.pair && ms > kNotFound && onset + body <= samples.size()
                                ? longestSilence(samples.data() + onset, body)
                                : -1;
        // "+pair": the second click's onset, past the first's end, against the first's.
        double spacingErrorMs = 0;
        if (variant.pair && ms > kNotFound) {
            size_t second = onset + size_t(sound.samples.size()) * kRate / size_t(sound.sampleRate);
            while (second < samples.size() && std::abs(samples[second]) < kLoud)
                ++second;
            spacingErrorMs =
                second < samples.size() ? double(second - onset) * 1000.0 / kRate - askedMs : -1000;
        }
        std::printf("shot paused=%d call_us=%.2f latency_ms=%.3f silence=%d underruns=%d,%d,%d "
                    "stall_ms=%.2f,%.2f stolen=%ld cpu_stall_ms=%.2f spacing_ms=%.3f\n",
                    int(wasPaused), callUs, ms, silence, between, during, after, stallMs,
                    realtimeStallMs, stolen, cpuStallMs, spacingErrorMs);
        std::fflush(stdout);
        // Keep the capture short: only what follows `before` is looked at.
        if (samples.size() > size_t(kRate) * 4) {
            const size_t drop = samples.size() - size_t(kRate);
            samples.erase(samples.begin(), samples.begin() + long(drop));
            arrivals.clear();
        }
    }
    done = true;
    if (parecPid > 0)
        kill(pid_t(parecPid), SIGTERM); // the reader then sees the end of its output
    reader.join();
    pclose(capture);
    return 0;
}

struct Results {
    std::vector<double> latency, call;
    std::vector<double> latencyResting, latencyPlaying; // the shots that found it resting, or not
    std::vector<double> spacing; // "+pair": the second click's error, ms
    int paused = 0, missed = 0, underruns = 0;
    int gaps = 0, unchecked = 0, longestSilence = 0;
    int underrunsDuring = 0; // logged while a shot's body played
    // Shots whose watcher (normal, real-time) woke kStallMs late or more, and those
    // of the first that had a gap.
    int stalled = 0, stalledRealtime = 0, gapsStalled = 0;
    std::vector<double> stallMs, realtimeStallMs;
    // Shots during whose body the host took time from any CPU, and those of them
    // that had a gap.
    int stolen = 0, gapsStolen = 0;
    // With MORVANE_WATCH_CPUS: the worst lateness of the pinned watchers a shot;
    // shots with kCpuStallMs or more, and those of them that had a gap.
    std::vector<double> cpuStallMs;
    int cpuStalled = 0, gapsCpuStalled = 0;
    bool realtimeWatch = false;
    QString device;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 6 && args[0] == QLatin1String("--child"))
        return runShots(parseVariant(args[1]), args[2], args[3].toInt(), args[4].toInt(),
                        args[5]);
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: latency MONITOR [--samples N] [--interval MS] [--blocks B] "
                             "[--underruns-from PULSE_LOG] [VARIANT...]\n");
        return 2;
    }
    const QString monitor = args.takeFirst();
    int samples = 200, intervalMs = 1200, blocks = 4;
    QString pulseLog;
    QStringList names;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--samples") && !args.isEmpty())
            samples = args.takeFirst().toInt();
        else if (a == QLatin1String("--interval") && !args.isEmpty())
            intervalMs = args.takeFirst().toInt();
        else if (a == QLatin1String("--blocks") && !args.isEmpty())
            blocks = args.takeFirst().toInt();
        else if (a == QLatin1String("--underruns-from") && !args.isEmpty())
            pulseLog = args.takeFirst();
        else
            names << a;
    }
    if (names.isEmpty())
        names = {QStringLiteral("game"), QStringLiteral("defaults")};
    blocks = std::max(1, std::min(blocks, samples));
    if (intervalMs < 1000) {
        std::fprintf(stderr, "latency: --interval must be at least 1000 ms, for the whole shot "
                             "to be captured\n");
        return 2;
    }
    const SoundSet set = loadSoundSet();
    std::printf("%d shots a variant, %d ms apart, in %d blocks; Tiro1's own lead-in "
                "(%.2f ms before it gets loud) not counted\n",
                samples, intervalMs, blocks, leadInMs(set[0]));

    std::map<QString, Results> results;
    QTemporaryDir homes;
    UnderrunLog serverLog(pulseLog);
    for (int b = 0; b < blocks; ++b) {
        const int n = samples / blocks + (b < samples % blocks ? 1 : 0);
        for (const QString &name : names) {
            const Variant v = parseVariant(name);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            const QString home = homes.filePath(QString(name).replace(QLatin1Char('/'), '_'));
            QDir().mkpath(home);
            env.insert(QStringLiteral("HOME"), home);
            env.remove(QStringLiteral("XDG_CONFIG_HOME"));
            env.remove(QStringLiteral("ALSOFT_CONF"));
            env.remove(QStringLiteral("PULSE_LATENCY_MSEC"));
            if (!v.gameSettings)
                env.insert(QStringLiteral("ALSOFT_CONF"), QStringLiteral("/dev/null"));
            // The user's own file wins over the game's defaults.
            QFile rc(home + QStringLiteral("/.alsoftrc"));
            if (rc.open(QIODevice::WriteOnly)) {
                if (!v.periods.isEmpty())
                    rc.write(QStringLiteral("period_size = %1\nperiods = %2\n")
                                 .arg(v.periods.section('x', 0, 0), v.periods.section('x', 1))
                                 .toUtf8());
                if (v.realtime)
                    rc.write("rt-prio = 1\n");
                rc.close(); // written out before the child reads it
            }
            if (!v.pulseLatency.isEmpty())
                env.insert(QStringLiteral("PULSE_LATENCY_MSEC"), v.pulseLatency);
            serverLog.fresh(); // not this variant's
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(app.applicationFilePath(),
                        {QStringLiteral("--child"), name, monitor, QString::number(n),
                         QString::number(intervalMs), pulseLog});
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                std::fprintf(stderr, "latency: variant %s failed\n", qPrintable(name));
                return 1;
            }
            Results &r = results[name];
            r.underruns += serverLog.fresh();
            static const QRegularExpression shot(
                QStringLiteral("^shot paused=(\\d) call_us=([\\d.]+) latency_ms=(-?[\\d.]+) "
                               "silence=(-?\\d+) underruns=(\\d+),(\\d+),(\\d+) "
                               "stall_ms=([\\d.]+),([\\d.]+) stolen=(\\d+) "
                               "cpu_stall_ms=([\\d.]+) spacing_ms=(-?[\\d.]+)"));
            for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                const QString text = QString::fromUtf8(line);
                if (text.startsWith(QLatin1String("device ")))
                    r.device = text.mid(7);
                if (text == QLatin1String("watch realtime"))
                    r.realtimeWatch = true;
                const auto m = shot.match(text);
                if (!m.hasMatch())
                    continue;
                r.paused += m.captured(1).toInt();
                r.call.push_back(m.captured(2).toDouble());
                const int silence = m.captured(4).toInt();
                const bool gap = silence >= kGapSamples;
                if (silence < 0)
                    ++r.unchecked;
                r.gaps += gap;
                if (gap)
                    std::printf("gap in %s, block %d: %s\n", qPrintable(name), b + 1,
                                qPrintable(text.mid(5)));
                r.longestSilence = std::max(r.longestSilence, silence);
                r.underrunsDuring += m.captured(6).toInt();
                const double stall = m.captured(8).toDouble(), rtStall = m.captured(9).toDouble();
                const bool stalled = stall >= kStallMs;
                r.stalled += stalled;
                r.gapsStalled += stalled && gap;
                r.stalledRealtime += rtStall >= kStallMs;
                const bool stolen = m.captured(10).toInt() > 0;
                r.stolen += stolen;
                r.gapsStolen += stolen && gap;
                const double cpuStall = m.captured(11).toDouble();
                r.cpuStallMs.push_back(cpuStall);
                const bool cpuStalled = cpuStall >= kCpuStallMs;
                r.cpuStalled += cpuStalled;
                r.gapsCpuStalled += cpuStalled && gap;
                r.stallMs.push_back(stall);
                r.realtimeStallMs.push_back(rtStall);
                if (v.pair)
                    r.spacing.push_back(m.captured(12).toDouble());
                const double ms = m.captured(3).toDouble();
                if (ms <= kNotFound)
                    ++r.missed;
                else {
                    r.latency.push_back(ms);
                    (m.captured(1) == QLatin1String("1") ? r.latencyResting : r.latencyPlaying)
                        .push_back(ms);
                }
            }
            std::printf("block %d %-20s done\n", b + 1, qPrintable(name));
            std::fflush(stdout);
        }
    }

    const Results &base = results[names.contains(QStringLiteral("defaults"))
                                      ? QStringLiteral("defaults")
                                      : names.first()];
    const double baseMedian = percentile(base.latency, 0.5);
    std::printf("\nplay() to the shot in the sink's monitor, ms (ratio: median to the "
                "median of %s)\n",
                names.contains(QStringLiteral("defaults")) ? "defaults" : qPrintable(names[0]));
    std::printf("%-20s %5s %7s %7s %7s %7s %7s %6s %7s %9s %5s %8s   %s\n", "variant", "n",
                "median", "p95", "p99", "max", "ratio", "paused", "missed", "underruns", "gaps",
                "silence", "play() call, us: median p99 max");
    for (const QString &name : names) {
        const Results &r = results[name];
        const double median = percentile(r.latency, 0.5);
        // Without the server's log nothing is known of underruns: "-", not 0.
        const QByteArray underruns =
            pulseLog.isEmpty() ? QByteArray("-")
                               : QByteArray::number(r.underruns) + '/' +
                                     QByteArray::number(r.underrunsDuring);
        std::printf("%-20s %5zu %7.2f %7.2f %7.2f %7.2f %7.2f %6d %7d %9s %5d %8d   %.1f %.1f "
                    "%.1f\n",
                    qPrintable(name), r.latency.size(), median, percentile(r.latency, 0.95),
                    percentile(r.latency, 0.99),
                    maxOf(r.latency),
                    baseMedian > 0 ? median / baseMedian : 0, r.paused, r.missed,
                    underruns.constData(), r.gaps, r.longestSilence,
                    percentile(r.call, 0.5), percentile(r.call, 0.99),
                    maxOf(r.call));
    }
    std::printf("underruns: all that the server logged / those while a shot's body played\n");
    std::printf("\nThe shots that found the output resting, and those that found it playing: "
                "n, median, p95, max, ms\n");
    for (const QString &name : names) {
        const Results &r = results[name];
        std::printf("%-20s resting %3zu %7.2f %7.2f %7.2f   playing %3zu %7.2f %7.2f %7.2f\n",
                    qPrintable(name), r.latencyResting.size(), percentile(r.latencyResting, 0.5),
                    percentile(r.latencyResting, 0.95), maxOf(r.latencyResting),
                    r.latencyPlaying.size(), percentile(r.latencyPlaying, 0.5),
                    percentile(r.latencyPlaying, 0.95), maxOf(r.latencyPlaying));
    }
    std::printf("\nA thread asking to wake every 1 ms during each shot's body, worst lateness "
                "a shot, ms: median p99 max; shots with %.0f ms or more; of those, shots with a "
                "gap\n",
                kStallMs);
    for (const QString &name : names) {
        const Results &r = results[name];
        std::printf("%-20s normal priority %6.2f %6.2f %6.2f  %3d stalled, %d with a gap;  "
                    "%s %6.2f %6.2f %6.2f  %3d stalled\n",
                    qPrintable(name), percentile(r.stallMs, 0.5), percentile(r.stallMs, 0.99),
                    maxOf(r.stallMs), r.stalled, r.gapsStalled,
                    r.realtimeWatch ? "real-time" : "real-time refused, normal",
                    percentile(r.realtimeStallMs, 0.5), percentile(r.realtimeStallMs, 0.99),
                    maxOf(r.realtimeStallMs), r.stalledRealtime);
    }
    std::printf("\nShots during whose body the host took time away from any CPU (steal in "
                "/proc/stat); of those, shots with a gap; gaps in all\n");
    for (const QString &name : names) {
        const Results &r = results[name];
        std::printf("%-20s %4d of %zu, %d with a gap; %d gaps\n", qPrintable(name), r.stolen,
                    r.call.size(), r.gapsStolen, r.gaps);
    }
    const QString watched = qEnvironmentVariable("MORVANE_WATCH_CPUS");
    if (!watched.isEmpty()) {
        std::printf("\nReal-time threads pinned to CPUs %s (OpenAL's and the server's), worst "
                    "lateness a shot, ms: median p99 max; shots with %.0f ms or more; of those, "
                    "shots with a gap\n",
                    qPrintable(watched), kCpuStallMs);
        for (const QString &name : names) {
            const Results &r = results[name];
            std::printf("%-20s %6.2f %6.2f %6.2f  %3d held up, %d with a gap; %d gaps\n",
                        qPrintable(name), percentile(r.cpuStallMs, 0.5),
                        percentile(r.cpuStallMs, 0.99), maxOf(r.cpuStallMs), r.cpuStalled, r.gapsCpuStalled, r.gaps);
        }
    }
    for (const QString &name : names) {
        const Results &r = results[name];
        if (r.spacing.empty())
            continue;
        std::vector<double> size;
        for (double e : r.spacing)
            size.push_back(std::abs(e));
        std::printf("%s: the second click %d ms after the first lands off by, ms: median %.2f, "
                    "p95 %.2f, max %.2f of |error| (signed median %.2f; -1000: not found)\n",
                    qPrintable(name), kPairMs, percentile(size, 0.5), percentile(size, 0.95),
                    maxOf(size), percentile(r.spacing, 0.5));
    }
    std::printf("gaps: shots with a run of %d or more silent samples inside the shot's first "
                "%.0f ms; silence: the longest such run, in samples at %d Hz\n",
                kGapSamples, bodyMs(set[0]), kRate);
    for (const QString &name : names) {
        std::printf("%s: %s\n", qPrintable(name), qPrintable(results[name].device));
        if (results[name].unchecked)
            std::printf("%s: %d shots not searched for gaps (captured too short)\n",
                        qPrintable(name), results[name].unchecked);
    }
    return 0;
}
