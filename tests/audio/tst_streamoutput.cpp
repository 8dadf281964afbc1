// The stream path's request logic against a fake server: where each sound lands,
// and that what the server reads is, frame by frame, the mix made straight through
// with the sounds at those frames.

#include "FakeStream.h"
#include "StreamOutput.h"
#include "Timing.h"

#include <QTest>

using namespace morvane;

namespace {

struct Step {
    enum Kind { Play, Run, RunAnswering, Answer, AnswerUnknown, Mute };
    Kind kind;
    int a = 0; // Play: the sound; Run: frames
    int ago = 0; // Play: frames before now that it was asked for
};

struct Placed {
    int index;
    int64_t frame;
};

// Frames the warm-up runs: the stream plays, and the server has answered at each
// of its requests.
constexpr int64_t Warm = 20 * timing::RequestFrames; // 4400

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
        QTest::addColumn<int>("questions");     // asked during the steps, before the last run

        // Asked at 4400, and 2 ms later while the question is out: both placed by
        // the one answer (read 4488), not before 4488 + the margin; the second
        // where it was asked, 6 ms on, the spacing kept.
        QTest::newRow("a sound while the read position is being asked")
            << true
            << std::vector<Step>{{Step::Play, 0}, {Step::Run, 88}, {Step::Play, 1}, {Step::Answer}}
            << std::vector<Placed>{{0, 4708}, {1, 4752}} << int64_t(-1) << 1;
        // Two requests half a millisecond apart, one answer: each 6 ms after the
        // moment it was asked, in order.
        QTest::newRow("two sounds in one question keep their order")
            << true
            << std::vector<Step>{{Step::Play, 1, 22}, {Step::Play, 5, 0}, {Step::Answer}}
            << std::vector<Placed>{{1, 4642}, {5, 4664}} << int64_t(-1) << 1;
        // The explosion plays; 100 ms later, with 100 ms of it queued, the window
        // goes inactive: silent from the margin past the read position (8810).
        QTest::newRow("mute with 100 ms queued")
            << true
            << std::vector<Step>{{Step::Play, 5}, {Step::Answer}, {Step::RunAnswering, 4410},
                                 {Step::Mute}, {Step::Answer}}
            << std::vector<Placed>{{5, 4664}} << int64_t(9030) << 0;
        // Corked since it was made, the read position stood at 0 while time went
        // by: the sound starts the margin past it, and the stream plays again.
        QTest::newRow("a sound on a corked stream")
            << false
            << std::vector<Step>{{Step::Run, 3000}, {Step::Play, 0}, {Step::Answer}}
            << std::vector<Placed>{{0, 220}} << int64_t(-1) << 1;
        // The server cannot tell: past what is queued, late but whole.
        QTest::newRow("an unknown read position")
            << true << std::vector<Step>{{Step::Play, 0}, {Step::AnswerUnknown}}
            << std::vector<Placed>{{0, Warm + timing::QueuedFrames}} << int64_t(-1) << 1;
        // The shot again while it plays: cut off where the new one starts.
        QTest::newRow("a sound restarted")
            << true
            << std::vector<Step>{{Step::Play, 0}, {Step::Answer}, {Step::RunAnswering, 2200},
                                 {Step::Play, 0}, {Step::Answer}}
            << std::vector<Placed>{{0, 4664}, {0, 6864}} << int64_t(-1) << 0;
    }
    void requests() {
        QFETCH(bool, playing);
        QFETCH(std::vector<Step>, steps);
        QFETCH(std::vector<Placed>, placed);
        QFETCH(int64_t, mutedFrom);
        QFETCH(int, questions);

        FakeServer server;
        StreamOutput output(m_set, server.stream(), [s = server.s] { return s->nowNs; });
        output.fill();
        QCOMPARE(output.stream().written(), timing::QueuedFrames);
        const auto runAnswering = [&](int64_t frames) {
            for (int64_t k = 0; k < frames; k += timing::RequestFrames) {
                server.run(std::min(frames - k, timing::RequestFrames));
                server.answer();
            }
        };
        if (playing) {
            server.s->corked = false;
            runAnswering(Warm);
            QVERIFY(!server.s->question);
        }
        const int askedBefore = server.s->questions;
        int asked = 0;
        for (const Step &step : steps) {
            switch (step.kind) {
            case Step::Play:
                output.play({{step.a, server.now() - int64_t(step.ago) * 1'000'000'000 /
                                                          timing::StreamRate}});
                break;
            case Step::Run:
                server.run(step.a);
                break;
            case Step::RunAnswering:
                asked += server.s->questions - askedBefore;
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
        if (questions > 0)
            QCOMPARE(server.s->questions - askedBefore, questions);
        QVERIFY(!server.s->corked);
        runAnswering(40000);

        Mix straight(m_set, timing::StreamRate);
        for (const Placed &p : placed)
            straight.start(p.index, p.frame);
        for (const Placed &p : placed)
            QCOMPARE(output.startOf(p.index), straight.endOf(p.index) - straight.frames(p.index));
        if (mutedFrom >= 0)
            straight.setAudible(false, mutedFrom);
        const std::vector<float> &heard = server.s->heard;
        std::vector<float> want(heard.size() * 2);
        straight.render(0, want.data(), int(heard.size()));
        for (size_t k = 0; k < heard.size(); ++k)
            if (heard[k] != want[2 * k])
                QFAIL(qPrintable(QStringLiteral("heard %1, the straight mix %2, at frame %3")
                                     .arg(heard[k]).arg(want[2 * k]).arg(k)));
        float loudest = 0;
        for (float x : heard)
            loudest = std::max(loudest, std::abs(x));
        QVERIFY(loudest > 0.05f); // the sounds are in it
    }

    // Silent again: the stream corks once the last sound's end is written, and
    // relaxes (asks for long blocks) a while later.
    void corksWhenSilent() {
        FakeServer server;
        StreamOutput output(m_set, server.stream(), [s = server.s] { return s->nowNs; });
        output.fill();
        output.play({{4, server.now()}}); // Vazio: 13800 frames
        QVERIFY(server.answer());
        QVERIFY(!output.resting());
        server.run(4410);
        server.answer();
        QCOMPARE(output.rest(), std::optional<Output::Clock::duration>(timing::RestRecheck)); // not written yet
        for (int k = 0; k < 60; ++k) {
            server.run(220);
            server.answer();
        }
        // Corked, and asked again to relax later.
        QCOMPARE(output.rest(), std::optional<Output::Clock::duration>(timing::RelaxAfter));
        QVERIFY(output.resting());
        QVERIFY(server.s->corked);
        QVERIFY(!server.s->relaxed);
        QCOMPARE(output.rest(), std::nullopt);
        QVERIFY(server.s->relaxed);
    }
};

QTEST_GUILESS_MAIN(TestStreamOutput)
#include "tst_streamoutput.moc"
