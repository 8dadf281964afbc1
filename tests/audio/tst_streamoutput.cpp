// The stream path's request logic against a fake server: where each sound lands,
// and that what the server reads is, frame by frame, the mix made straight through
// with the sounds at those frames.

#include "FakeStream.h"
#include "StraightMix.h"
#include "Timing.h"
#include "stream/StreamOutput.h"

#include <QTest>

using namespace morvane;

namespace {

struct Step {
    enum Kind { Play, Run, Stall, RunAnswering, Answer, AnswerUnknown, Mute };
    Kind kind;
    int a = 0; // Play: the sound; Run, Stall (the server reads nothing): frames
    int ago = 0; // Play: frames before now that it was asked for
};

// Frames the warm-up runs: the stream plays, and the server has answered at each
// of its requests.
constexpr int64_t kWarm = 20 * timing::kRequestFrames; // 4400

} // namespace

Q_DECLARE_METATYPE(std::vector<Step>)
Q_DECLARE_METATYPE(std::vector<Placed>)

class TestStreamOutput : public QObject {
    Q_OBJECT
    SoundSet m_set;

private slots:
    void initTestCase() { m_set = loadSoundSet(); }

    void requests_data() {
        QTest::addColumn<bool>("playing");      // warmed up, or corked at frame 0
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<std::vector<Placed>>("placed");
        QTest::addColumn<int64_t>("mutedFrom"); // -1: never muted
        QTest::addColumn<int>("questions");     // asked during the steps (-1: not counted)

        // kPlaceDelay and kRoundTripMargin in frames: 57 and 44.
        // Right after the stream plays again no answer is kept yet: a sound asked
        // for meanwhile waits for one. Its question is already out (the server's
        // write request after 88 frames asked), and another sound comes 44 frames
        // later: the one answer (read 132) places both, the first not before 132 +
        // the round trip's margin (it waited longer than kPlaceDelay allows for), the
        // second 44 frames after it, as it was asked.
        QTest::newRow("a sound while the read position is being asked")
            << false
            << std::vector<Step>{{Step::Play, 0}, {Step::Answer}, {Step::Run, 88}, {Step::Play, 1},
                                 {Step::Run, 44}, {Step::Play, 5}, {Step::Answer}}
            << std::vector<Placed>{{0, 0}, {1, 176}, {5, 220}} << int64_t(-1) << 2;
        // The shot starts the corked stream at frame 0, which the server reads
        // only 200 frames after it was asked for (the answer and the server's next
        // block); the hit, asked for 4610 frames after it, goes 4610 frames after
        // it, not kPlaceDelay past the read position (4467).
        QTest::newRow("a sound keeps its spacing from the one that started the stream")
            << false
            << std::vector<Step>{{Step::Play, 0}, {Step::Run, 200}, {Step::Answer},
                                 {Step::RunAnswering, 4410}, {Step::Play, 1}}
            << std::vector<Placed>{{0, 0}, {1, 4610}} << int64_t(-1) << -1;
        // The stream started 3000 frames (68 ms) after the shot was asked for: the
        // hit does not take on that lateness.
        QTest::newRow("a sound keeps its spacing only up to a limit")
            << false
            << std::vector<Step>{{Step::Play, 0}, {Step::Run, 3000}, {Step::Answer},
                                 {Step::RunAnswering, 4410}, {Step::Play, 1}}
            << std::vector<Placed>{{0, 0}, {1, 4467}} << int64_t(-1) << -1;
        // The stream started at once: the spacing would put the hit where the
        // server has just read (4410), so it goes the round trip's margin past it.
        QTest::newRow("a sound keeps its spacing only where the server has not read")
            << false
            << std::vector<Step>{{Step::Play, 0}, {Step::Answer}, {Step::RunAnswering, 4410},
                                 {Step::Play, 1}}
            << std::vector<Placed>{{0, 0}, {1, 4454}} << int64_t(-1) << -1;
        // Two requests half a millisecond apart on a corked stream, one answer: the
        // spacing kept from where the read position stands still.
        QTest::newRow("two sounds in one question keep their order")
            << false
            << std::vector<Step>{{Step::Play, 1, 22}, {Step::Play, 5, 0}, {Step::Answer}}
            << std::vector<Placed>{{1, 0}, {5, 22}} << int64_t(-1) << 1;
        // While it plays, the answers to the write requests place a sound at once,
        // kPlaceDelay after the moment it was asked for (the server read 4400 last,
        // just now), with no question: each keeps its spacing.
        QTest::newRow("sounds on a playing stream, without a question")
            << true << std::vector<Step>{{Step::Play, 1, 10}, {Step::Play, 5, 0}}
            << std::vector<Placed>{{1, 4447}, {5, 4457}} << int64_t(-1) << 0;
        // The server held up for a second, reading nothing: the line its last
        // answers draw would place the sound a second late, so the sound waits for
        // a fresh answer.
        QTest::newRow("a sound after the server was held up")
            << true
            << std::vector<Step>{{Step::Stall, 45000}, {Step::Play, 0}, {Step::Answer}}
            << std::vector<Placed>{{0, 4457}} << int64_t(-1) << 1;
        // The explosion plays; 100 ms later, with 100 ms of it queued, the window
        // goes inactive: silent from the round trip's margin past the read
        // position (8810).
        QTest::newRow("mute with 100 ms queued")
            << true
            << std::vector<Step>{{Step::Play, 5}, {Step::RunAnswering, 4410}, {Step::Mute},
                                 {Step::Answer}}
            << std::vector<Placed>{{5, 4457}} << int64_t(8854) << -1;
        // Corked since it was made, the read position stood at 0 while time went
        // by: the sound starts right at it (it moves once the stream plays again,
        // after the write), and the stream plays again.
        QTest::newRow("a sound on a corked stream")
            << false
            << std::vector<Step>{{Step::Run, 3000}, {Step::Play, 0}, {Step::Answer}}
            << std::vector<Placed>{{0, 0}} << int64_t(-1) << 1;
        // The server cannot tell: past what is queued, late but whole.
        QTest::newRow("an unknown read position")
            << false << std::vector<Step>{{Step::Play, 0}, {Step::AnswerUnknown}}
            << std::vector<Placed>{{0, timing::kQueuedFrames}} << int64_t(-1) << 1;
        // The shot again while it plays: cut off where the new one starts.
        QTest::newRow("a sound restarted")
            << true << std::vector<Step>{{Step::Play, 0}, {Step::RunAnswering, 2200}, {Step::Play, 0}}
            << std::vector<Placed>{{0, 4457}, {0, 6657}} << int64_t(-1) << -1;
    }
    void requests() {
        QFETCH(bool, playing);
        QFETCH(std::vector<Step>, steps);
        QFETCH(std::vector<Placed>, placed);
        QFETCH(int64_t, mutedFrom);
        QFETCH(int, questions);

        FakeStreamServer server;
        StreamOutput output(server.stream(), [s = server.s] { return s->nowNs; });
        output.load(m_set);
        QCOMPARE(server.s->written, timing::kQueuedFrames);
        const auto runAnswering = [&](int64_t frames) {
            for (int64_t k = 0; k < frames; k += timing::kRequestFrames) {
                server.run(std::min(frames - k, timing::kRequestFrames));
                server.answer();
            }
        };
        if (playing) {
            server.s->corked = false;
            runAnswering(kWarm);
            QVERIFY(!server.s->question);
        }
        const int askedBefore = server.s->questions;
        for (const Step &step : steps) {
            switch (step.kind) {
            case Step::Play:
                output.play({{step.a, server.now() - int64_t(step.ago) * 1'000'000'000 /
                                                         timing::kStreamRate}});
                break;
            case Step::Run:
                server.run(step.a);
                break;
            case Step::Stall:
                server.stall(step.a);
                break;
            case Step::RunAnswering:
                runAnswering(step.a);
                break;
            case Step::Answer:
                QVERIFY(server.answer());
                break;
            case Step::AnswerUnknown:
                QVERIFY(server.answer(false));
                break;
            case Step::Mute:
                output.setAudible(false);
                break;
            }
        }
        if (questions >= 0)
            QCOMPARE(server.s->questions - askedBefore, questions);
        QVERIFY(!server.s->corked);
        runAnswering(40000);

        Mix straight = straightMix(m_set, timing::kStreamRate, placed);
        for (const Placed &p : placed)
            QCOMPARE(output.startOf(p.index), straight.startOf(p.index));
        if (mutedFrom >= 0)
            straight.setAudible(false, mutedFrom);
        const std::vector<float> &heard = server.s->heard;
        if (const QString difference = differenceFrom(straight, heard); !difference.isEmpty())
            QFAIL(qPrintable(difference));
        QVERIFY(loudestOf(heard) > 0.05f); // the sounds are in it
    }

    // A server that reads a whole cycle at a time (PipeWire's graph) answers with a
    // read position that stands still between jumps: a sound asked for at any point
    // of a cycle lands kPlaceDelay after where the server's clock stood, so that two
    // requests keep their spacing, and none is written where the server has read.
    void spacingAtAnyPointOfACycle_data() {
        QTest::addColumn<int64_t>("cycle"); // frames read at once
        QTest::addColumn<int64_t>("phase"); // frames into a cycle at the first request
        QTest::addColumn<int64_t>("apart"); // frames from the first request to the second

        QTest::newRow("PulseAudio's 5 ms blocks") << int64_t(0) << int64_t(0) << int64_t(300);
        QTest::newRow("256, mid-cycle") << int64_t(256) << int64_t(128) << int64_t(300);
        QTest::newRow("1024, just after a jump") << int64_t(1024) << int64_t(10) << int64_t(700);
        QTest::newRow("1024, just before a jump") << int64_t(1024) << int64_t(1000) << int64_t(700);
        QTest::newRow("1024, the second a cycle on") << int64_t(1024) << int64_t(500) << int64_t(1500);
    }
    void spacingAtAnyPointOfACycle() {
        QFETCH(int64_t, cycle);
        QFETCH(int64_t, phase);
        QFETCH(int64_t, apart);

        FakeStreamServer server;
        server.s->cycle = cycle;
        StreamOutput output(server.stream(), [s = server.s] { return s->nowNs; });
        output.load(m_set);
        server.s->corked = false;
        // Time goes by in small steps; a question out is answered at each.
        const auto runAnswering = [&](int64_t frames) {
            for (int64_t k = 0; k < frames; k += 13) {
                server.run(std::min<int64_t>(frames - k, 13));
                server.answer();
            }
        };
        const int64_t block = cycle > 0 ? cycle : timing::kRequestFrames;
        runAnswering(20 * block + phase);
        // Each answered 13 frames (0.3 ms) after it was asked.
        const int64_t firstAsked = server.s->clock;
        output.play({{0, server.now()}});
        runAnswering(apart);
        const int64_t secondAsked = server.s->clock;
        output.play({{1, server.now()}});
        runAnswering(40000);

        const int64_t first = output.startOf(0), second = output.startOf(1);
        QVERIFY2(std::abs(first - (firstAsked + timing::kPlaceDelay)) <= 1,
                 qPrintable(QStringLiteral("first at %1, asked at %2").arg(first).arg(firstAsked)));
        QVERIFY2(std::abs(second - first - (secondAsked - firstAsked)) <= 1,
                 qPrintable(QStringLiteral("%1 apart, asked %2 apart")
                                .arg(second - first)
                                .arg(secondAsked - firstAsked)));
        Mix straight(m_set, timing::kStreamRate);
        straight.start(0, first);
        straight.start(1, second);
        const std::vector<float> &heard = server.s->heard;
        if (const QString difference = differenceFrom(straight, heard); !difference.isEmpty())
            QFAIL(qPrintable(difference));
    }

    // A stream that connects at rest is asked for 2 s: a sound needs only what is
    // queued, so the rest waits for the worker's first wait instead of holding up
    // the start, but the server gets all it asked for (it asks for nothing more
    // until then).
    void writesTheRequestAtConnectionInTwoParts() {
        FakeStreamServer server;
        server.s->askedAtConnection = 2 * timing::kStreamRate;
        StreamOutput output(server.stream(), [s = server.s] { return s->nowNs; });
        output.load(m_set);
        QCOMPARE(server.s->written, timing::kQueuedFrames);
        output.wait(-1, std::chrono::milliseconds(0));
        QCOMPARE(server.s->written, 2 * timing::kStreamRate);
        output.wait(-1, std::chrono::milliseconds(0));
        QCOMPARE(server.s->written, 2 * timing::kStreamRate);
    }

    // Silent again: the stream corks once the last sound's end is written, and
    // relaxes (asks for long blocks) a while later.
    void corksWhenSilent() {
        FakeStreamServer server;
        StreamOutput output(server.stream(), [s = server.s] { return s->nowNs; });
        output.load(m_set);
        output.play({{4, server.now()}}); // Vazio: 13800 frames
        QVERIFY(server.answer());
        QVERIFY(!output.resting());
        server.run(4410);
        server.answer();
        QCOMPARE(output.rest(),
                 std::optional<Output::Clock::duration>(timing::kRestRecheck)); // not written yet
        for (int k = 0; k < 60; ++k) {
            server.run(220);
            server.answer();
        }
        // Corked, and asked again to relax later.
        QCOMPARE(output.rest(), std::optional<Output::Clock::duration>(timing::kRelaxAfter));
        QVERIFY(output.resting());
        QVERIFY(server.s->corked);
        QVERIFY(!server.s->relaxed);
        QCOMPARE(output.rest(), std::nullopt);
        QVERIFY(server.s->relaxed);
    }

    // Just after the stream plays again, the server's requests for more wait for
    // timing::kQuietAfterPlay (on PulseAudio a write then makes the sink rewind once
    // more, and a recording of its monitor loses the sound's start); the wait
    // comes back for them in time, and what the server reads is the mix throughout.
    void holdsTheServersRequestsJustAfterPlaying() {
        FakeStreamServer server;
        StreamOutput output(server.stream(), [s = server.s] { return s->nowNs; });
        output.load(m_set);
        output.wait(-1, std::chrono::milliseconds(0)); // the rest of the connection's request
        output.play({{0, server.now()}}); // the shot
        QVERIFY(server.answer());
        QVERIFY(!server.s->corked);
        const int64_t written = server.s->written;
        const int64_t quiet =
            timing::kStreamRate *
            std::chrono::duration_cast<std::chrono::milliseconds>(timing::kQuietAfterPlay).count() /
            1000;
        while (server.s->clock + timing::kRequestFrames < quiet) {
            server.run(timing::kRequestFrames); // the server asks for what it read
            server.answer();
            output.wait(-1, std::chrono::seconds(1));
            QCOMPARE(server.s->written, written);
            QVERIFY(server.s->waitedFor.has_value());
            QVERIFY(*server.s->waitedFor <= timing::kQuietAfterPlay);
        }
        server.stall(timing::kRequestFrames); // past it, with no request of the server's
        output.wait(-1, std::chrono::seconds(1));
        QCOMPARE(server.s->written, server.s->read + timing::kQueuedFrames);
        for (int k = 0; k < 40; ++k) {
            server.run(timing::kRequestFrames);
            server.answer();
            QCOMPARE(server.s->written, server.s->read + timing::kQueuedFrames);
        }
        Mix straight(m_set, timing::kStreamRate);
        straight.start(0, output.startOf(0));
        QCOMPARE(differenceFrom(straight, server.s->heard), QString());
    }
};

QTEST_GUILESS_MAIN(TestStreamOutput)
#include "tst_streamoutput.moc"
