// What a tick costs the GUI thread, through the real window and its repaint,
// against what the same work costs at its floor and in a plain Qt loop.
//
// Run without arguments it is a driver: it starts an Xvfb display of its own
// (-displayfd, stopped by its pid at the end), runs itself once per platform
// (offscreen, xcb on that display) and scale factor (QT_SCALE_FACTOR 1, 1.5, 2,
// 3) in rounds, each run a Google Benchmark with repetitions, and prints medians,
// spreads and ratios from the same run. The game's figures run with the game's
// own way to the screen (QT_XCB_NO_MITSHM, as main sets it), the baseline with Qt's
// default; on X the game is timed with Qt's default as well. --before=OTHER
// interleaves another build's bench_tick (an older tree) run for run, for
// before/after figures; --rounds=N, --repetitions=N, --min-time=SECONDS,
// --scales=1,2,3 and --platforms=offscreen,xcb narrow or widen it.
// --child [--transport=game|qt] runs benchmarks of one configuration in this
// process (platform and scale from the environment), passing the remaining
// arguments to Google Benchmark.
//
// The benchmarks of one configuration:
//   Tick            one tick of a running game in the real, shown main window,
//                   repainted synchronously, the event loop drained after it; a
//                   player moves the aim and fires every 33 ticks (about 2 s).
//                   Counters: the whole process's CPU and the X server's CPU
//                   per tick (the X server only on xcb).
//   FillAndRepaint  the baseline: fill a 524 x 254 picture and repaint an opaque
//                   widget that draws it, the event loop drained after it.
//   MemoryFloor     the bytes of a whole frame written once (sky set, ground
//                   copied) and copied once more, as memset and memcpy.
//   ChangedFloor    only the pixels a tick actually changes, copied as the runs
//                   of differing pixels between one frame and the next of the
//                   same game, cycled over 660 ticks.

#include "MainWindow.h"
#include "QtSurface.h"
#include "Scene.h"
#include "SoundPort.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

using namespace morvane;

namespace {

// ---- One configuration, in this process -----------------------------------------

class SilentPlayer : public SoundPort {
public:
    void play(SoundId) noexcept override {}
    void setAudible(bool) noexcept override {}
    std::optional<Error> takeError() noexcept override { return std::nullopt; }
};

MainWindow::SoundFactory silence() {
    return [](const SoundSet &) { return std::make_unique<SilentPlayer>(); };
}

constexpr int kPlayerEvery = 33;

// The player's move before tick t: every 33 ticks the aim moves and a shell
// leaves, with ammunition topped up so that shells keep flying.
bool playerMoves(int64_t t) {
    return t % kPlayerEvery == 0;
}
void playerMove(MainWindow &window, int64_t t) {
    window.findChild<QScrollBar *>(QStringLiteral("aimBar"))
        ->setValue(100 + int((t / kPlayerEvery) * 37 % 300));
    if (window.game().vars.Ammo == 0)
        window.game().vars.Ammo = 15;
    window.fire();
}

struct Shown {
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QWidget> baseline;
    int64_t ticks = 0;
};
Shown *g_shown = nullptr;

// The baseline's widget: an opaque widget that draws its picture at (0, 0).
class PictureWidget : public QWidget {
public:
    PictureWidget() : picture(scene::kWidth, scene::kHeight, QImage::Format_RGB32) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        picture.fill(Qt::black);
    }
    QImage picture;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.drawImage(0, 0, picture);
    }
};

Shown &shown() {
    if (g_shown->window)
        return *g_shown;
    auto window = std::make_unique<MainWindow>(silence());
    // The benchmark runs the handler itself.
    window->findChild<QTimer *>(QStringLiteral("tickTimer"))->stop();
    window->showAtHomePlace();
    // A display without a window manager may never activate it; the game runs all the same.
    (void)QTest::qWaitForWindowActive(window.get(), 5000);
    auto baseline = std::make_unique<PictureWidget>();
    baseline->setWindowTitle(QStringLiteral("baseline"));
    baseline->setFixedSize(scene::kWidth, scene::kHeight);
    baseline->move(760, 108); // beside the main window, not over it
    baseline->show();
    if (!QTest::qWaitForWindowExposed(baseline.get(), 5000) ||
        !QTest::qWaitForWindowExposed(window.get(), 5000))
        std::fprintf(stderr, "bench_tick: a window was never shown\n");
    window->start();
    window->tick();
    QCoreApplication::processEvents();
    g_shown->window = std::move(window);
    g_shown->baseline = std::move(baseline);
    return *g_shown;
}

// CPU time of the X server, whose pid the driver passes on; 0 without one.
clockid_t xServerClock(bool *ok) {
    static const qint64 pid = qEnvironmentVariableIntValue("MORVANE_XSERVER_PID");
    clockid_t clock{};
    *ok = pid > 0 && clock_getcpuclockid(pid_t(pid), &clock) == 0;
    return clock;
}
double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Counters every on-screen benchmark reports: the process's and the X server's
// CPU per iteration, in microseconds. Ends with a round trip to the X server so
// that it has done what it was asked for.
class CpuCounters {
public:
    CpuCounters() {
        m_x = xServerClock(&m_hasX);
        m_process0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        m_x0 = m_hasX ? seconds(m_x) : 0;
    }
    void report(benchmark::State &state) {
        QGuiApplication::sync();
        const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
        state.counters["process_us"] = (seconds(CLOCK_PROCESS_CPUTIME_ID) - m_process0) / n * 1e6;
        if (m_hasX)
            state.counters["xserver_us"] = (seconds(m_x) - m_x0) / n * 1e6;
    }

private:
    clockid_t m_x{};
    bool m_hasX = false;
    double m_process0 = 0, m_x0 = 0;
};

void Tick(benchmark::State &state) {
    Shown &s = shown();
    MainWindow &window = *s.window;
    CpuCounters cpu;
    for (auto _ : state) {
        if (playerMoves(s.ticks)) {
            state.PauseTiming();
            playerMove(window, s.ticks);
            QCoreApplication::processEvents(); // the aim bar's own repaint
            state.ResumeTiming();
        }
        window.tick();
        QCoreApplication::processEvents();
        ++s.ticks;
    }
    cpu.report(state);
}

void FillAndRepaint(benchmark::State &state) {
    Shown &s = shown();
    auto &widget = static_cast<PictureWidget &>(*s.baseline);
    CpuCounters cpu;
    QRgb colour = 0xff204060;
    for (auto _ : state) {
        colour ^= 0x00ffffff;
        widget.picture.fill(colour);
        widget.repaint();
        QCoreApplication::processEvents();
    }
    cpu.report(state);
}

void MemoryFloor(benchmark::State &state) {
    QImage back(scene::kWidth, scene::kHeight, QImage::Format_RGB32);
    QImage area(scene::kWidth, scene::kHeight, QImage::Format_RGB32);
    QImage ground(scene::kWidth, scene::kGroundTileHeight, QImage::Format_RGB32);
    ground.fill(0xff806040);
    const size_t row = size_t(back.bytesPerLine());
    const size_t sky = row * scene::kSkyRows;
    for (auto _ : state) {
        std::memset(back.bits(), 0, sky);
        std::memcpy(back.bits() + sky, ground.constBits(), row * scene::kGroundTileHeight);
        std::memcpy(area.bits(), back.constBits(), row * scene::kHeight);
        benchmark::DoNotOptimize(area.constBits());
        benchmark::ClobberMemory();
    }
}

// A run of pixels of one row that differ from the frame before.
struct Run {
    int frame, y, x, width;
};
struct ChangedPixels {
    std::vector<QImage> frames;
    std::vector<std::vector<Run>> runs; // per tick
    double pixelsPerTick = 0;
};

// The frames of 660 ticks of the same game and player, and what each changed.
const ChangedPixels &changedPixels() {
    static ChangedPixels changed = [] {
        ChangedPixels c;
        MainWindow window(silence());
        window.findChild<QTimer *>(QStringLiteral("tickTimer"))->stop();
        window.start();
        window.tick();
        QImage previous = imageCopyOf(window.game().backBuffer());
        size_t pixels = 0;
        for (int64_t t = 0; t < 660; ++t) {
            if (playerMoves(t))
                playerMove(window, t);
            window.tick();
            QImage frame = imageCopyOf(window.game().backBuffer());
            std::vector<Run> runs;
            for (int y = 0; y < frame.height(); ++y) {
                const auto *a = reinterpret_cast<const QRgb *>(previous.constScanLine(y));
                const auto *b = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
                for (int x = 0; x < frame.width();) {
                    if (a[x] == b[x]) {
                        ++x;
                        continue;
                    }
                    const int from = x;
                    while (x < frame.width() && a[x] != b[x])
                        ++x;
                    runs.push_back({int(c.frames.size()), y, from, x - from});
                    pixels += size_t(x - from);
                }
            }
            c.runs.push_back(std::move(runs));
            c.frames.push_back(frame);
            previous = std::move(frame);
        }
        c.pixelsPerTick = double(pixels) / double(c.runs.size());
        return c;
    }();
    return changed;
}

void ChangedFloor(benchmark::State &state) {
    const ChangedPixels &c = changedPixels();
    QImage area(scene::kWidth, scene::kHeight, QImage::Format_RGB32);
    uchar *to = area.bits();
    const qsizetype stride = area.bytesPerLine();
    size_t t = 0;
    for (auto _ : state) {
        for (const Run &run : c.runs[t]) {
            const QImage &frame = c.frames[size_t(run.frame)];
            std::memcpy(to + run.y * stride + run.x * 4, frame.constScanLine(run.y) + run.x * 4,
                        size_t(run.width) * 4);
        }
        benchmark::DoNotOptimize(area.constBits());
        benchmark::ClobberMemory();
        t = (t + 1) % c.runs.size();
    }
    state.counters["pixels"] = c.pixelsPerTick;
}

int runChild(int argc, char **argv) {
    // The game's own way to the screen, or Qt's default one.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--transport=game") == 0)
            qputenv("QT_XCB_NO_MITSHM", "1"); // as the game's main sets it
    QApplication app(argc, argv);
    Shown shownWindows;
    g_shown = &shownWindows;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i)
        if (std::strncmp(argv[i], "--transport=", 12) != 0)
            args.push_back(argv[i]);
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    for (auto *b : {benchmark::RegisterBenchmark("Tick", Tick),
                    benchmark::RegisterBenchmark("FillAndRepaint", FillAndRepaint),
                    benchmark::RegisterBenchmark("MemoryFloor", MemoryFloor),
                    benchmark::RegisterBenchmark("ChangedFloor", ChangedFloor)})
        b->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shownWindows = {};
    return 0;
}

// ---- The driver ---------------------------------------------------------------

struct Options {
    QStringList platforms{QStringLiteral("offscreen"), QStringLiteral("xcb")};
    QStringList scales{QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2"),
                       QStringLiteral("3")};
    int rounds = 3;
    int repetitions = 5;
    QString minTime = QStringLiteral("0.2");
    QString before;
    QStringList benchmarkArgs;
};

// Samples of one figure: one per repetition, over all rounds.
using Samples = std::vector<double>;
// build -> platform -> scale -> "Benchmark.metric" -> samples
using Results = std::map<QString, std::map<QString, std::map<QString, std::map<QString, Samples>>>>;

double median(Samples s) {
    if (s.empty())
        return 0;
    std::sort(s.begin(), s.end());
    const size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

QString spread(const Samples &s) {
    if (s.empty())
        return QStringLiteral("-");
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    return QStringLiteral("%1 [%2 - %3]")
        .arg(median(s), 0, 'f', 1)
        .arg(*lo, 0, 'f', 1)
        .arg(*hi, 0, 'f', 1);
}

class XServer {
public:
    bool start() {
        m_process.setProgram(QStringLiteral("Xvfb"));
        // Big enough for the main window and the baseline side by side at scale 3.
        m_process.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                                QStringLiteral("-screen"), QStringLiteral("0"),
                                QStringLiteral("4096x2048x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        display = QStringLiteral(":") + QString::fromLatin1(m_process.readLine()).trimmed();
        return display.size() > 1;
    }
    ~XServer() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }
    qint64 pid() const { return m_process.processId(); }
    QString display;

private:
    QProcess m_process;
};

// One child run: `filter` of the benchmarks with one way to the screen; each
// figure it prints is stored under its benchmark's name and `suffix`.
struct ChildRun {
    QString transport, filter, suffix;
};

bool runOnce(const QString &program, const QString &platform, const QString &scale,
             const XServer *x, const Options &o, const ChildRun &what,
             std::map<QString, Samples> &into) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    env.remove(QStringLiteral("QT_XCB_NO_MITSHM"));
    if (x) {
        env.insert(QStringLiteral("DISPLAY"), x->display);
        env.insert(QStringLiteral("MORVANE_XSERVER_PID"), QString::number(x->pid()));
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QStringLiteral("--child"),
                     QStringLiteral("--transport=") + what.transport,
                     QStringLiteral("--benchmark_filter=") + what.filter,
                     QStringLiteral("--benchmark_format=json"),
                     QStringLiteral("--benchmark_repetitions=%1").arg(o.repetitions),
                     QStringLiteral("--benchmark_min_time=%1").arg(o.minTime)};
    args += o.benchmarkArgs;
    child.start(program, args);
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        std::fprintf(stderr, "bench_tick: %s on %s at scale %s failed\n", qPrintable(program),
                     qPrintable(platform), qPrintable(scale));
        return false;
    }
    const QJsonArray runs =
        QJsonDocument::fromJson(child.readAllStandardOutput()).object()["benchmarks"].toArray();
    for (const QJsonValue &value : runs) {
        const QJsonObject run = value.toObject();
        if (run["run_type"].toString() != QLatin1String("iteration"))
            continue;
        const QString name = run["run_name"].toString().section(QLatin1Char('/'), 0, 0);
        for (auto it = run.begin(); it != run.end(); ++it) {
            const QString key = it.key();
            if (key == QLatin1String("cpu_time") || key == QLatin1String("real_time") ||
                key.endsWith(QLatin1String("_us")) || key == QLatin1String("pixels"))
                into[name + what.suffix + QLatin1Char('.') + key].push_back(it.value().toDouble());
        }
    }
    return true;
}

class Report {
public:
    Report(const Results &results, const Options &o, const QStringList &builds)
        : m_results(results), m_options(o), m_builds(builds) {}

    void print() const {
        std::printf("\nmicroseconds per iteration (pixels for ChangedFloor.pixels), median "
                    "[min - max] over %d rounds x %d repetitions; CPU is the GUI thread's "
                    "unless named\n",
                    m_options.rounds, m_options.repetitions);
        for (const QString &p : m_options.platforms)
            for (const QString &s : m_options.scales)
                printConfiguration(p, s);
        printTargets();
    }

private:
    const Samples &get(const QString &b, const QString &p, const QString &s,
                       const QString &figure) const {
        static const Samples none;
        auto bi = m_results.find(b);
        if (bi == m_results.end())
            return none;
        auto pi = bi->second.find(p);
        if (pi == bi->second.end())
            return none;
        auto si = pi->second.find(s);
        if (si == pi->second.end())
            return none;
        auto fi = si->second.find(figure);
        return fi == si->second.end() ? none : fi->second;
    }
    static QString ratio(const Samples &a, const Samples &b) {
        const double mb = median(b);
        return !a.empty() && mb > 0 ? QString::number(median(a) / mb, 'f', 3) : QStringLiteral("-");
    }

    void printConfiguration(const QString &p, const QString &s) const {
        static const std::pair<const char *, const char *> figures[] = {
            {"Tick.cpu_time", "Tick, GUI thread CPU"},
            {"Tick.real_time", "Tick, wall time"},
            {"Tick.process_us", "Tick, whole process CPU"},
            {"Tick.xserver_us", "Tick, X server CPU"},
            {"Tick@qt.cpu_time", "Tick over shared memory, GUI thread CPU"},
            {"Tick@qt.xserver_us", "Tick over shared memory, X server CPU"},
            {"FillAndRepaint.cpu_time", "FillAndRepaint, GUI thread CPU"},
            {"FillAndRepaint.real_time", "FillAndRepaint, wall time"},
            {"FillAndRepaint.xserver_us", "FillAndRepaint, X server CPU"},
            {"MemoryFloor.cpu_time", "MemoryFloor"},
            {"ChangedFloor.cpu_time", "ChangedFloor"},
            {"ChangedFloor.pixels", "ChangedFloor.pixels (changed per tick)"},
        };
        for (const QString &b : m_builds) {
            std::printf("\n== %s: platform %s, scale %s\n", qPrintable(b), qPrintable(p),
                        qPrintable(s));
            for (const auto &[key, label] : figures) {
                const Samples &v = get(b, p, s, QString::fromLatin1(key));
                if (!v.empty())
                    std::printf("  %-44s %s\n", label, qPrintable(spread(v)));
            }
            const Samples &tick = get(b, p, s, QStringLiteral("Tick.cpu_time"));
            std::printf("  ratio Tick / FillAndRepaint: GUI thread CPU %s, wall %s",
                        qPrintable(ratio(tick, get(b, p, s, "FillAndRepaint.cpu_time"))),
                        qPrintable(ratio(get(b, p, s, "Tick.real_time"),
                                         get(b, p, s, "FillAndRepaint.real_time"))));
            if (p == QLatin1String("xcb"))
                std::printf(", X server CPU %s",
                            qPrintable(ratio(get(b, p, s, "Tick.xserver_us"),
                                             get(b, p, s, "FillAndRepaint.xserver_us"))));
            std::printf("\n  ratio Tick / MemoryFloor %s, Tick / ChangedFloor %s\n",
                        qPrintable(ratio(tick, get(b, p, s, "MemoryFloor.cpu_time"))),
                        qPrintable(ratio(tick, get(b, p, s, "ChangedFloor.cpu_time"))));
            if (s != QLatin1String("1"))
                std::printf("  ratio Tick at scale %s / at scale 1, GUI thread CPU %s\n",
                            qPrintable(s),
                            qPrintable(ratio(tick, get(b, p, "1", "Tick.cpu_time"))));
        }
        if (m_builds.size() == 2)
            std::printf("  ratio Tick %s / %s, GUI thread CPU %s\n", qPrintable(m_builds[0]),
                        qPrintable(m_builds[1]),
                        qPrintable(ratio(get(m_builds[0], p, s, "Tick.cpu_time"),
                                         get(m_builds[1], p, s, "Tick.cpu_time"))));
    }

    void printTargets() const {
        std::printf("\n== targets, GUI thread CPU per tick, ratios of medians\n");
        for (const QString &b : m_builds)
            for (const QString &p : m_options.platforms) {
                const Samples &one = get(b, p, "1", QStringLiteral("Tick.cpu_time"));
                std::printf("  %s, %s: Tick / FillAndRepaint at scale 1 = %s (target <= 0.5)",
                            qPrintable(b), qPrintable(p),
                            qPrintable(ratio(one, get(b, p, "1", "FillAndRepaint.cpu_time"))));
                for (const char *s : {"2", "3"})
                    if (m_options.scales.contains(QLatin1String(s)))
                        std::printf("; scale %s / scale 1 = %s", s,
                                    qPrintable(ratio(get(b, p, s, "Tick.cpu_time"), one)));
                std::printf(" (target <= 1.5)\n");
            }
    }

    const Results &m_results;
    const Options &m_options;
    const QStringList &m_builds;
};

int runDriver(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Options o;
    for (const QString &arg : app.arguments().mid(1)) {
        const QString value = arg.section(QLatin1Char('='), 1);
        if (arg.startsWith(QLatin1String("--rounds=")))
            o.rounds = value.toInt();
        else if (arg.startsWith(QLatin1String("--repetitions=")))
            o.repetitions = value.toInt();
        else if (arg.startsWith(QLatin1String("--min-time=")))
            o.minTime = value;
        else if (arg.startsWith(QLatin1String("--scales=")))
            o.scales = value.split(QLatin1Char(','));
        else if (arg.startsWith(QLatin1String("--platforms=")))
            o.platforms = value.split(QLatin1Char(','));
        else if (arg.startsWith(QLatin1String("--before=")))
            o.before = QFileInfo(value).absoluteFilePath();
        else
            o.benchmarkArgs << arg;
    }
    const bool onX = o.platforms.contains(QLatin1String("xcb"));
    XServer x;
    if (onX && !x.start()) {
        std::fprintf(stderr, "bench_tick: Xvfb did not start\n");
        return 1;
    }
    if (onX)
        std::printf("Xvfb on %s, pid %lld\n", qPrintable(x.display), x.pid());
    QStringList builds{QStringLiteral("this build")};
    std::map<QString, QString> program{{builds.front(), QCoreApplication::applicationFilePath()}};
    if (!o.before.isEmpty()) {
        builds << QStringLiteral("before");
        program[builds.back()] = o.before;
    }
    // The game's figures with its own way to the screen, the baseline with Qt's.
    const ChildRun game{QStringLiteral("game"), QStringLiteral("^(Tick|MemoryFloor|ChangedFloor)$"),
                        QString()};
    const ChildRun baseline{QStringLiteral("qt"), QStringLiteral("^FillAndRepaint$"), QString()};
    const ChildRun gameOverQt{QStringLiteral("qt"), QStringLiteral("^Tick$"),
                              QStringLiteral("@qt")};
    Results results;
    for (int r = 0; r < o.rounds; ++r)
        for (const QString &p : o.platforms)
            for (const QString &s : o.scales)
                for (const QString &b : builds) {
                    std::vector<ChildRun> runs{game, baseline};
                    if (p == QLatin1String("xcb") && b == builds.front())
                        runs.push_back(gameOverQt);
                    for (const ChildRun &run : runs) {
                        std::fprintf(stderr, "round %d: %s, %s, scale %s, %s\n", r + 1,
                                     qPrintable(b), qPrintable(p), qPrintable(s),
                                     qPrintable(run.filter));
                        if (!runOnce(program[b], p, s, p == QLatin1String("xcb") ? &x : nullptr, o,
                                     run, results[b][p][s]))
                            return 1;
                    }
                }
    Report(results, o, builds).print();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--child") == 0) {
            std::copy(argv + i + 1, argv + argc + 1, argv + i); // benchmark's own flags only
            --argc;
            return runChild(argc, argv);
        }
    return runDriver(argc, argv);
}
