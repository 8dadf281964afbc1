// The PipeWire output's placement against a fake graph: where each sound lands,
// and that what the graph took is, frame by frame, the mix made straight through
// with the sounds at those frames; when the stream rests and wakes.

#include "FakeGraph.h"
#include "StraightMix.h"
#include "Timing.h"
#include "pipewire/PipeWireOutput.h"

#include <QTest>

using namespace morvane;

namespace {

constexpr int kRate = 48000;
constexpr int64_t kHoldFrames =
    kRate * std::chrono::duration_cast<std::chrono::milliseconds>(timing::kGraphHold).count() /
    1000;

struct Step {
    enum Kind { Play, Run, Stall, Mute, Rest };
    Kind kind;
    int a = 0;   // Play: the sound; Run, Stall (the daemon runs no cycle): frames
    int ago = 0; // Play: frames before now that it was asked for
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Step>)
Q_DECLARE_METATYPE(std::vector<Placed>)

class TestPipeWireOutput : public QObject {
    Q_OBJECT
    SoundSet m_set;

private slots:
    void initTestCase() { m_set = loadSoundSet(); }

    void requests_data() {
        QTest::addColumn<int64_t>("cycle");     // the graph's quantum
        QTest::addColumn<bool>("active");       // cycling for 20 cycles before, or inactive
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<std::vector<Placed>>("placed");
        QTest::addColumn<int64_t>("mutedFrom"); // -1: never muted

        // Frames of the stream and of the clock are the same while it never
        // rested; after the warm-up of 20 cycles both stand at 2560 (128) or
        // 20480 (1024), where a cycle begins. 50 ms are 2400 frames.
        QTest::newRow("a sound at the first frame of the next cycle")
            << int64_t(128) << true << std::vector<Step>{{Step::Run, 50}, {Step::Play, 0}}
            << std::vector<Placed>{{0, 2688}} << int64_t(-1);
        QTest::newRow("a sound at the first frame of the next cycle, 1024")
            << int64_t(1024) << true << std::vector<Step>{{Step::Run, 10}, {Step::Play, 0}}
            << std::vector<Placed>{{0, 21504}} << int64_t(-1);
        // The shot is asked for 10 frames into a cycle and starts 118 late; the
        // hit, asked for 300 later, goes 300 after it: that frame is still to come.
        QTest::newRow("a sound keeps its spacing from the last")
            << int64_t(128) << true
            << std::vector<Step>{{Step::Run, 10}, {Step::Play, 0}, {Step::Run, 300}, {Step::Play, 1}}
            << std::vector<Placed>{{0, 2688}, {1, 2988}} << int64_t(-1);
        // The shot asked for late in its cycle starts 28 late; 300 after it the
        // graph has taken that frame already: the next cycle's first frame.
        QTest::newRow("a sound keeps its spacing only where the graph has not taken it")
            << int64_t(128) << true
            << std::vector<Step>{{Step::Run, 100}, {Step::Play, 0}, {Step::Run, 300}, {Step::Play, 1}}
            << std::vector<Placed>{{0, 2688}, {1, 3072}} << int64_t(-1);
        QTest::newRow("two sounds in one cycle keep their spacing, 1024")
            << int64_t(1024) << true
            << std::vector<Step>{{Step::Run, 10}, {Step::Play, 0}, {Step::Run, 700}, {Step::Play, 1}}
            << std::vector<Placed>{{0, 21504}, {1, 22204}} << int64_t(-1);
        QTest::newRow("a sound early in the next cycle, 1024: at its first frame")
            << int64_t(1024) << true
            << std::vector<Step>{{Step::Run, 1000}, {Step::Play, 0}, {Step::Run, 600}, {Step::Play, 1}}
            << std::vector<Placed>{{0, 21504}, {1, 22528}} << int64_t(-1);
        // Two requests 22 frames apart before one cycle, the later for the sound
        // of the lower number: in the order asked, 22 apart.
        QTest::newRow("two requests before a cycle keep their order")
            << int64_t(128) << true
            << std::vector<Step>{{Step::Run, 10}, {Step::Play, 5, 22}, {Step::Play, 1, 0}}
            << std::vector<Placed>{{5, 2688}, {1, 2710}} << int64_t(-1);
        // The stream woke 1024 frames after the shot (the daemon starting its
        // graph); the hit, asked for 4800 after the shot, keeps that spacing ...
        QTest::newRow("a sound keeps its spacing from the one that woke the stream")
            << int64_t(128) << false
            << std::vector<Step>{{Step::Play, 0}, {Step::Stall, 1000}, {Step::Run, 3800}, {Step::Play, 1}}
            << std::vector<Placed>{{0, 0}, {1, 4800}} << int64_t(-1);
        // ... but not the lateness of a stream that took 64 ms to wake.
        QTest::newRow("a sound keeps its spacing only up to 50 ms")
            << int64_t(128) << false
            << std::vector<Step>{{Step::Play, 0}, {Step::Stall, 3000}, {Step::Run, 4800}, {Step::Play, 1}}
            << std::vector<Placed>{{0, 0}, {1, 4736}} << int64_t(-1);
        // Rested between them, the stream's frames stood still: the spacing from
        // before (1000 past where the stream stands) is not kept.
        constexpr int64_t untilRest = (16000 + kHoldFrames + 127) / 128 * 128;
        QTest::newRow("after a rest a sound goes at once")
            << int64_t(128) << false
            << std::vector<Step>{{Step::Play, 4}, {Step::Run, int(untilRest)}, {Step::Rest},
                                 {Step::Run, 1000}, {Step::Play, 4}}
            << std::vector<Placed>{{4, 0}, {4, untilRest}} << int64_t(-1);
        // The daemon held up: a request that waited past the stale bound for a
        // cycle plays nothing; one that waited less plays.
        QTest::newRow("a request held up past the stale bound is dropped")
            << int64_t(128) << true << std::vector<Step>{{Step::Play, 0}, {Step::Stall, 12100}}
            << std::vector<Placed>{} << int64_t(-1);
        QTest::newRow("a request held up within the stale bound plays")
            << int64_t(128) << true << std::vector<Step>{{Step::Play, 0}, {Step::Stall, 11800}}
            << std::vector<Placed>{{0, 2560}} << int64_t(-1);
        // The window goes inactive while the explosion plays: silent from the
        // next cycle on.
        QTest::newRow("mute while a sound plays")
            << int64_t(128) << true << std::vector<Step>{{Step::Play, 5}, {Step::Run, 4800}, {Step::Mute}}
            << std::vector<Placed>{{5, 2560}} << int64_t(7424);
        // The shot again while it plays: cut off where the new one starts.
        QTest::newRow("a sound restarted")
            << int64_t(128) << true
            << std::vector<Step>{{Step::Play, 0}, {Step::Run, 2200}, {Step::Play, 0}}
            << std::vector<Placed>{{0, 2560}, {0, 4864}} << int64_t(-1);
    }
    void requests() {
        QFETCH(int64_t, cycle);
        QFETCH(bool, active);
        QFETCH(std::vector<Step>, steps);
        QFETCH(std::vector<Placed>, placed);
        QFETCH(int64_t, mutedFrom);

        FakeDaemon daemon;
        daemon.d->cycle = cycle;
        PipeWireOutput output(daemon.graph(), [d = daemon.d] { return d->nowNs; });
        output.load(m_set);
        QVERIFY(!daemon.d->active); // connected at rest
        if (active) {
            daemon.d->active = true;
            daemon.run(20 * cycle);
        }
        for (const Step &step : steps) {
            switch (step.kind) {
            case Step::Play:
                output.play({{step.a, daemon.ago(step.ago)}});
                QVERIFY(daemon.d->active);
                break;
            case Step::Run:
                daemon.run(step.a);
                break;
            case Step::Stall:
                daemon.stall(step.a);
                break;
            case Step::Mute:
                output.setAudible(false);
                break;
            case Step::Rest:
                QCOMPARE(output.rest(), std::nullopt);
                QVERIFY(output.resting());
                break;
            }
        }
        daemon.run(2 * kRate);

        Mix straight = straightMix(m_set, kRate, placed);
        for (const Placed &p : placed)
            QCOMPARE(output.startOf(p.index), straight.startOf(p.index));
        if (placed.empty())
            for (int i = 0; i < kSoundCount; ++i)
                QCOMPARE(output.startOf(i), int64_t(-1));
        if (mutedFrom >= 0)
            straight.setAudible(false, mutedFrom);
        const std::vector<float> &heard = daemon.d->heard;
        if (const QString difference = differenceFrom(straight, heard); !difference.isEmpty())
            QFAIL(qPrintable(difference));
        QCOMPARE(loudestOf(heard) > 0.05f, !placed.empty()); // the sounds are in it
    }

    // The stream rests only once the graph has taken the last sound's end and no
    // request waits for a cycle; the next sound wakes it.
    void restsWhenSilentAndWakes() {
        FakeDaemon daemon;
        PipeWireOutput output(daemon.graph(), [d = daemon.d] { return d->nowNs; });
        output.load(m_set);
        QVERIFY(output.resting());
        QCOMPARE(output.rest(), std::nullopt);
        output.play({{4, daemon.now()}}); // Vazio, 313 ms
        QCOMPARE(daemon.d->activations, 1);
        // Asked for, no cycle yet.
        QCOMPARE(output.rest(), std::optional<Output::Clock::duration>(timing::kRestRecheck));
        daemon.run(kRate / 10);
        // Sounding: called again when the graph will have taken its end (and the
        // hold past it).
        const int64_t left =
            Mix(m_set, kRate).frames(4) - int64_t(daemon.d->heard.size()) + kHoldFrames;
        QCOMPARE(output.rest(), std::optional<Output::Clock::duration>(
                                    std::chrono::nanoseconds(left * 1'000'000'000 / kRate)));
        QVERIFY(!output.resting());
        daemon.run(kRate / 4 + kHoldFrames);
        QCOMPARE(output.rest(), std::nullopt);
        QVERIFY(output.resting());
        QVERIFY(!daemon.d->active);
        const size_t taken = daemon.d->heard.size();
        daemon.run(kRate); // no cycle while it rests
        QCOMPARE(daemon.d->heard.size(), taken);
        output.play({{0, daemon.now()}});
        QCOMPARE(daemon.d->activations, 2);
        daemon.run(daemon.d->cycle); // the next cycle, on the graph's clock
        QCOMPARE(output.startOf(0), int64_t(taken));
    }

    // With the port's requests at hand, a sound asked for while the stream plays
    // starts at the next cycle without waiting for the worker, and once: play()
    // then hands on the same request, which starts nothing again. A mute on the
    // board before a request has the sound start unheard.
    void readsThePortsRequestsAhead() {
        FakeDaemon daemon;
        PipeWireOutput output(daemon.graph(), [d = daemon.d] { return d->nowNs; });
        output.load(m_set);
        std::array<std::atomic<int64_t>, kSoundCount> requested{};
        std::atomic<bool> audible{true};
        const PortRequests board{&requested, &audible};
        output.readAhead(&board);
        output.play({{4, daemon.now()}}); // Vazio wakes the stream, at frame 0
        daemon.run(20 * 128);
        const int64_t hitAt = daemon.now();
        requested[1].store(hitAt); // the game asks; the worker has not come yet
        daemon.run(128);
        QCOMPARE(output.startOf(1), int64_t(20 * 128));
        requested[1].store(0); // the worker takes it ...
        output.play({{1, hitAt}}); // ... and hands it on
        daemon.run(10 * 128);
        QCOMPARE(output.startOf(1), int64_t(20 * 128));
        audible.store(false);
        requested[0].store(daemon.now());
        daemon.run(128);
        QCOMPARE(output.startOf(0), int64_t(31 * 128));
        daemon.run(kRate);

        Mix straight(m_set, kRate);
        straight.start(4, 0);
        straight.start(1, 20 * 128);
        straight.start(0, 31 * 128);
        straight.setAudible(false, 31 * 128);
        if (const QString difference = differenceFrom(straight, daemon.d->heard);
            !difference.isEmpty())
            QFAIL(qPrintable(difference));
    }

    // Lost: the daemon went away, or the stream's node was destroyed.
    void connectedUntilLost() {
        FakeDaemon daemon;
        PipeWireOutput output(daemon.graph(), [d = daemon.d] { return d->nowNs; });
        output.load(m_set);
        QVERIFY(output.connected());
        QCOMPARE(output.name(), QStringLiteral("PipeWire: fake"));
        daemon.d->state = Graph::State::Failed;
        QVERIFY(!output.connected());
    }
};

QTEST_GUILESS_MAIN(TestPipeWireOutput)
#include "tst_pipewireoutput.moc"
