// Playback through OpenAL itself, on its loopback device: what comes out is
// compared sample by sample with the sounds' own samples.

#include "Error.h"
#include "Loopback.h"
#include "SoundSet.h"

#include <QTest>
#include <cmath>

using namespace morvane;

namespace {

float level(const Sound &sound, int i) {
    return (uchar(sound.samples[i]) - 128) / 128.0f;
}

// The largest difference between `out` from `offset` on and the sound's samples
// from `from` on (silence past the sound's end).
float worstError(const std::vector<float> &out, int offset, const Sound &sound, int from = 0) {
    float worst = 0;
    for (size_t i = size_t(offset); i < out.size(); ++i) {
        const int j = from + int(i) - offset;
        const float want = j < sound.samples.size() ? level(sound, j) : 0.0f;
        worst = std::max(worst, std::abs(out[i] - want));
    }
    return worst;
}

// Levels are exact to float rounding: no resampling at the sound's own rate.
constexpr float Exact = 1e-5f;

} // namespace

class TestSoundOutput : public QObject {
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
        SoundOutput output(m_set, loopbackBackend(sound.sampleRate));
        QVERIFY(render(output.device(), 256) == std::vector<float>(256, 0.0f));
        output.PlaySound(index);
        // Twice its length: the second half must be silence, nothing loops.
        const auto out = render(output.device(), int(sound.samples.size()) * 2);
        QCOMPARE_LE(worstError(out, 0, sound), Exact);
        ALint state = 0;
        alGetSourcei(output.source(index), AL_SOURCE_STATE, &state);
        QCOMPARE(state, AL_STOPPED);
    }

    void restartCutsOff() {
        const Sound &shot = m_set[0];
        SoundOutput output(m_set, loopbackBackend(shot.sampleRate));
        output.PlaySound(0);
        const auto first = render(output.device(), 3000);
        QCOMPARE_LE(worstError(first, 0, shot), Exact);
        output.PlaySound(0); // while it still sounds: cut off, from the top again
        const auto again = render(output.device(), int(shot.samples.size()) + 500);
        QCOMPARE_LE(worstError(again, 0, shot), Exact);
    }

    void differentSoundsMix() {
        // The kill: "Acerta" then "Explode", both heard together. Rendered at
        // 11025 Hz, Explode is exact and Acerta (10000 Hz) is resampled, so check
        // the mix against Explode plus Acerta played alone on a twin device.
        const Sound &boom = m_set[5];
        SoundOutput mixed(m_set, loopbackBackend(11025));
        SoundOutput alone(m_set, loopbackBackend(11025));
        mixed.PlaySound(1);
        mixed.PlaySound(5);
        alone.PlaySound(1);
        const int n = int(boom.samples.size()) + 200;
        const auto both = render(mixed.device(), n);
        const auto hit = render(alone.device(), n);
        float worst = 0, hitEnergy = 0;
        for (int i = 0; i < n; ++i) {
            const float want = hit[size_t(i)] + (i < boom.samples.size() ? level(boom, i) : 0.0f);
            worst = std::max(worst, std::abs(both[size_t(i)] - want));
            hitEnergy += hit[size_t(i)] * hit[size_t(i)];
        }
        QCOMPARE_LE(worst, 1e-4f);
        QVERIFY(hitEnergy > 10.0f); // Acerta really is in the mix
    }

    void otherSoundsGoOnWhenOneRestarts() {
        const Sound &scream = m_set[2];
        const Sound &click = m_set[4];
        SoundOutput output(m_set, loopbackBackend(11025));
        output.PlaySound(2);
        const auto start = render(output.device(), 1000);
        QCOMPARE_LE(worstError(start, 0, scream), Exact);
        output.PlaySound(4);
        output.PlaySound(4); // restarting one sound leaves the other alone
        const auto out = render(output.device(), int(click.samples.size()));
        float worst = 0;
        for (int i = 0; i < int(out.size()); ++i)
            worst = std::max(worst,
                             std::abs(out[size_t(i)] - level(scream, 1000 + i) - level(click, i)));
        QCOMPARE_LE(worst, Exact);
    }

    void indexOutsideTheSetIsIgnored() {
        SoundOutput output(m_set, loopbackBackend(11025));
        for (int index : {-1, 6, 1000})
            output.PlaySound(index);
        QVERIFY(render(output.device(), 2000) == std::vector<float>(2000, 0.0f));
    }

    void silentWhileInactive() {
        const Sound &shot = m_set[0];
        SoundOutput output(m_set, loopbackBackend(shot.sampleRate));
        output.setAudible(false);
        output.PlaySound(0);
        QVERIFY(render(output.device(), 2000) == std::vector<float>(2000, 0.0f));
        output.setAudible(true); // the sound went on playing, unheard
        // OpenAL fades a gain change in over one mix, to keep it click-free; the
        // mix after that is the sound's own samples again.
        const auto fading = render(output.device(), 256);
        QVERIFY(std::abs(fading.back()) > 0 || level(shot, 2255) == 0);
        const auto out = render(output.device(), 2000);
        QCOMPARE_LE(worstError(out, 0, shot, 2256), Exact);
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
        SoundOutput::Backend backend = loopbackBackend(11025);
        if (!device)
            backend.openDevice = [] { return static_cast<ALCdevice *>(nullptr); };
        try {
            SoundOutput output(set, backend);
            QFAIL("the output opened");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), QStringLiteral("SoundError"));
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
        // Whatever was made before the failure is gone: a fresh output still works.
        SoundOutput output(m_set, loopbackBackend(11025));
        output.PlaySound(4);
        QCOMPARE_LE(worstError(render(output.device(), 4000), 0, m_set[4]), Exact);
    }
};

QTEST_GUILESS_MAIN(TestSoundOutput)
#include "tst_soundoutput.moc"
