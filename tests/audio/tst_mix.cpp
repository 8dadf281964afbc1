// The stream path's mixer: mixing a stretch again from any frame gives the mix made
// straight through, and it plays each sound as loud as OpenAL's own output does.

#include "Loopback.h"
#include "SoundSet.h"
#include "stream/Mix.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace morvane;

namespace {

constexpr int kRate = 44100; // the game's stream

// Index, output frame: sound `index` starts at that frame.
struct Start {
    int index;
    int64_t at;
};

// The left channel of frames [from, to).
std::vector<float> left(const Mix &mix, int64_t from, int64_t to) {
    std::vector<float> stereo(size_t(to - from) * 2);
    mix.render(from, stereo.data(), int(to - from));
    std::vector<float> out(size_t(to - from));
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = stereo[2 * k];
    return out;
}

// Root mean square of `v` over [from, to).
double rms(const std::vector<float> &v, size_t from, size_t to) {
    double sum = 0;
    for (size_t k = from; k < to && k < v.size(); ++k)
        sum += double(v[k]) * v[k];
    return std::sqrt(sum / double(to - from));
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Start>)

class TestMix : public QObject {
    Q_OBJECT
    SoundSet m_set;

private slots:
    void initTestCase() { m_set = loadSoundSet(); }

    // Each start is mixed once straight through (the reference), and once as the
    // stream does it: the queue mixed `ahead` frames past the start before the
    // sound came, then mixed again from the start on.
    void mixingAgainGivesTheStraightMix_data() {
        QTest::addColumn<std::vector<Start>>("starts");
        QTest::addColumn<int64_t>("ahead");
        // Tiro1 is 8083 samples at 11025 Hz: 32332 frames here.
        QTest::newRow("a second sound over one still playing")
            << std::vector<Start>{{0, 0}, {2, 8000}} << int64_t(4410);
        QTest::newRow("the same sound restarted: cut off, not doubled")
            << std::vector<Start>{{0, 0}, {0, 12000}} << int64_t(4410);
        // Vazio is 3450 samples: 13800 frames.
        QTest::newRow("a sound that ended in the stretch mixed ahead plays again")
            << std::vector<Start>{{4, 0}, {2, 8000}, {4, 9000}} << int64_t(8000);
        QTest::newRow("a sound that ended before stays silent")
            << std::vector<Start>{{4, 0}, {2, 20000}} << int64_t(4410);
        QTest::newRow("a whole queue ahead, three sounds")
            << std::vector<Start>{{0, 0}, {5, 1000}, {3, 6000}} << int64_t(20000);
        // Acerta's own 10000 Hz does not divide the output rate.
        QTest::newRow("a sound whose own rate does not divide the output's")
            << std::vector<Start>{{1, 0}, {2, 6001}} << int64_t(4410);
    }
    void mixingAgainGivesTheStraightMix() {
        QFETCH(std::vector<Start>, starts);
        QFETCH(int64_t, ahead);
        const int64_t end = starts.back().at + 40000;
        Mix straight(m_set, kRate);
        for (const Start &start : starts)
            straight.start(start.index, start.at);
        const std::vector<float> want = left(straight, 0, end);

        Mix mix(m_set, kRate);
        std::vector<float> got(size_t(end), 0.0f);
        int64_t written = 0;
        for (const Start &start : starts) {
            // The queue as it stood: mixed past the start, without the sound.
            const int64_t to = std::min(end, start.at + ahead);
            if (to > written) {
                const auto queued = left(mix, written, to);
                std::copy(queued.begin(), queued.end(), got.begin() + written);
                written = to;
            }
            mix.start(start.index, start.at);
            const auto again = left(mix, start.at, written);
            std::copy(again.begin(), again.end(), got.begin() + start.at);
        }
        const auto rest = left(mix, written, end);
        std::copy(rest.begin(), rest.end(), got.begin() + written);

        for (int64_t i = 0; i < end; ++i)
            if (got[size_t(i)] != want[size_t(i)])
                QFAIL(qPrintable(QStringLiteral("%1 against %2 at frame %3")
                                     .arg(got[size_t(i)]).arg(want[size_t(i)]).arg(i)));
        // Not a mix of silence: the sounds are in it.
        QVERIFY(*std::max_element(want.begin(), want.end()) > 0.05f);
    }

    // A sound started again is cut off there: from then on the mix is the sound's
    // own samples from its beginning, not two of it.
    void restartCutsOff() {
        Mix mix(m_set, kRate);
        mix.start(0, 0);
        mix.start(0, 12000);
        const std::vector<float> shot = resampledTo(m_set[0], kRate);
        const auto out = left(mix, 0, 12000 + int64_t(shot.size()) + 100);
        for (size_t k = 0; k < out.size(); ++k) {
            const size_t at = k < 12000 ? k : k - 12000;
            QCOMPARE(out[k], at < shot.size() ? shot[at] * Mix::kCentreGain : 0.0f);
        }
    }

    // Silent from a frame on, heard again from a later one: the sounds go on
    // meanwhile, unheard, and a stretch mixed again keeps both changes.
    void silentStretch() {
        Mix mix(m_set, kRate);
        mix.start(5, 0);
        mix.setAudible(false, 1000);
        mix.setAudible(true, 3000);
        const auto out = left(mix, 0, 5000);
        Mix plain(m_set, kRate);
        plain.start(5, 0);
        const auto loud = left(plain, 0, 5000);
        for (int k = 0; k < 5000; ++k)
            QCOMPARE(out[size_t(k)], k >= 1000 && k < 3000 ? 0.0f : loud[size_t(k)]);
        // Overruled: silent from 2000 on instead.
        mix.setAudible(false, 2000);
        QCOMPARE(left(mix, 2500, 2501)[0], 0.0f);
        QCOMPARE(left(mix, 999, 1000)[0], loud[999]);
    }

    // On the output's frames that fall on one of the sound's own samples, the
    // resampled sound is that sample; it ends on the sound's last sample.
    void resampledKeepsTheSamples_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("every"); // frames from one such frame to the next
        QTest::newRow("Tiro1, 11025 Hz") << 0 << 4;
        QTest::newRow("Acerta, 10000 Hz") << 1 << 441;
    }
    void resampledKeepsTheSamples() {
        QFETCH(int, index);
        QFETCH(int, every);
        const Sound &sound = m_set[size_t(index)];
        const std::vector<float> out = resampledTo(sound, kRate);
        const int64_t count = sound.samples.size();
        QCOMPARE(int64_t(out.size()), (count - 1) * kRate / sound.sampleRate + 1);
        const auto level = [&](int64_t i) { return (int(uchar(sound.samples[qsizetype(i)])) - 128) / 128.0f; };
        int64_t checked = 0;
        for (int64_t k = 0; k < int64_t(out.size()); k += every) {
            QCOMPARE(out[size_t(k)], level(k * sound.sampleRate / kRate));
            ++checked;
        }
        QVERIFY(checked > 8);
        // Between two samples, between their levels.
        const int64_t k = (100 * int64_t(kRate) + kRate / 2) / sound.sampleRate;
        QVERIFY(out[size_t(k)] >= std::min(level(100), level(101)) &&
                out[size_t(k)] <= std::max(level(100), level(101)));
    }

    // One sequence of starts, through this mixer and through OpenAL's own output
    // (its loopback device, stereo at the stream's rate): the same level in every
    // 10 ms, on each channel.
    void sameLevelsAsOpenAl_data() {
        QTest::addColumn<std::vector<Start>>("starts");
        QTest::newRow("the shot") << std::vector<Start>{{0, 0}};
        QTest::newRow("the kill: hit and explosion together")
            << std::vector<Start>{{1, 0}, {5, 0}};
        QTest::newRow("a scream, the empty click restarted over it")
            << std::vector<Start>{{2, 0}, {4, 4410}, {4, 8820}};
        QTest::newRow("the growl") << std::vector<Start>{{3, 0}};
    }
    void sameLevelsAsOpenAl() {
        QFETCH(std::vector<Start>, starts);
        const int64_t end = 44100; // a second
        Mix mix(m_set, kRate);
        for (const Start &start : starts)
            mix.start(start.index, start.at);
        std::vector<float> ours(size_t(end) * 2);
        mix.render(0, ours.data(), int(end));

        Loopback loopback(kRate, true);
        std::vector<float> theirs;
        {
            ThreadedSoundPort output(m_set, loopback.outputs());
            int64_t at = 0;
            for (const Start &start : starts) {
                const auto part = loopback.render(output, int(start.at - at));
                theirs.insert(theirs.end(), part.begin(), part.end());
                at = start.at;
                output.play(SoundId(start.index));
            }
            const auto part = loopback.render(output, int(end - at));
            theirs.insert(theirs.end(), part.begin(), part.end());
        }
        int loudWindows = 0;
        for (int channel = 0; channel < 2; ++channel) {
            std::vector<float> a(static_cast<size_t>(end)), b(static_cast<size_t>(end));
            for (size_t k = 0; k < size_t(end); ++k) {
                a[k] = ours[2 * k + size_t(channel)];
                b[k] = theirs[2 * k + size_t(channel)];
            }
            for (size_t w = 0; w + 441 <= size_t(end); w += 441) {
                const double x = rms(a, w, w + 441), y = rms(b, w, w + 441);
                if (std::max(x, y) < 0.01)
                    continue; // near silence: a level ratio means nothing
                ++loudWindows;
                const double db = 20 * std::log10(std::max(x, 1e-9) / std::max(y, 1e-9));
                QVERIFY2(std::abs(db) < 0.5, qPrintable(QStringLiteral("channel %1, %2 ms: %3 dB")
                                                            .arg(channel).arg(w / 44.1).arg(db)));
            }
        }
        QVERIFY(loudWindows > 10);
    }
};

QTEST_GUILESS_MAIN(TestMix)
#include "tst_mix.moc"
