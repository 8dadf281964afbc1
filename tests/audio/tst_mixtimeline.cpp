// Mixing a stretch again from an earlier frame, as the PulseAudio output does on
// each new sound: on a loopback device, what comes out after a seek must be what
// a mix that never went ahead gives.

#include "MixTimeline.h"
#include "SoundSet.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace morvane;

namespace {

constexpr int Rate = 44100; // the game's stream

// A loopback device with the six sounds resampled to its rate, as the output has
// them, each on a source of its own, and a timeline over them; mono float, so
// levels compare directly.
class Mixer {
public:
    explicit Mixer(const SoundSet &set) {
        m_device = alcLoopbackOpenDeviceSOFT(nullptr);
        // clang-format off
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, Rate,
                                     ALC_HRTF_SOFT, ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
        // clang-format on
        m_context = alcCreateContext(m_device, attributes);
        alcSetThreadContext(m_context);
        m_timeline.emplace(m_device);
        for (int i = 0; i < kSoundCount; ++i) {
            const Sound &sound = set[size_t(i)];
            const std::vector<int16_t> samples = resampledTo(sound, Rate);
            alGenBuffers(1, &m_buffers[size_t(i)]);
            alBufferData(m_buffers[size_t(i)], AL_FORMAT_MONO16, samples.data(),
                         ALsizei(samples.size() * sizeof(int16_t)), Rate);
            alGenSources(1, &m_sources[size_t(i)]);
            alSourcei(m_sources[size_t(i)], AL_BUFFER, ALint(m_buffers[size_t(i)]));
            alSourcei(m_sources[size_t(i)], AL_SOURCE_RELATIVE, AL_TRUE);
            m_timeline->add({m_sources[size_t(i)], int64_t(samples.size())});
        }
    }
    ~Mixer() {
        for (ALuint &source : m_sources)
            alDeleteSources(1, &source);
        for (ALuint &buffer : m_buffers)
            alDeleteBuffers(1, &buffer);
        alcSetThreadContext(nullptr);
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
    }
    bool ok() const { return m_context && alGetError() == AL_NO_ERROR; }
    MixTimeline &timeline() { return *m_timeline; }

    // Mixes up to frame `to`, keeping what each frame holds.
    void renderTo(int64_t to) {
        const int64_t from = m_timeline->frame();
        m_out.resize(size_t(std::max<int64_t>(to, int64_t(m_out.size()))));
        m_timeline->render(m_out.data() + from, int(to - from));
    }
    const std::vector<float> &out() const { return m_out; }

private:
    ALCdevice *m_device = nullptr;
    ALCcontext *m_context = nullptr;
    std::optional<MixTimeline> m_timeline;
    std::array<ALuint, kSoundCount> m_buffers{};
    std::array<ALuint, kSoundCount> m_sources{};
    std::vector<float> m_out;
};

// Index, output frame: sound `index` starts at that frame.
struct Start {
    int index;
    int64_t at;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Start>)

class TestMixTimeline : public QObject {
    Q_OBJECT
    SoundSet m_set;

private slots:
    void initTestCase() { m_set = loadSoundSet(); }

    // Each start is mixed once straight through (the reference), and once with
    // the mix run `ahead` frames past the start before going back to it.
    void seekGivesTheStraightMix_data() {
        QTest::addColumn<std::vector<Start>>("starts");
        QTest::addColumn<int64_t>("ahead");
        // Tiro1 is 8083 samples at 11025 Hz: 32332 frames here.
        QTest::newRow("a second sound over one still playing")
            << std::vector<Start>{{0, 0}, {2, 8000}} << int64_t(4410);
        QTest::newRow("the same sound restarted: cut off, not doubled")
            << std::vector<Start>{{0, 0}, {0, 12000}} << int64_t(4410);
        // Vazio is 3450 samples: 13800 frames.
        QTest::newRow("a sound that ended in the stretch mixed ahead plays again")
            << std::vector<Start>{{4, 0}, {2, 8000}} << int64_t(8000);
        QTest::newRow("a sound that ended before the seek stays silent")
            << std::vector<Start>{{4, 0}, {2, 20000}} << int64_t(4410);
        QTest::newRow("a whole queue ahead, three sounds")
            << std::vector<Start>{{0, 0}, {5, 1000}, {3, 6000}} << int64_t(20000);
        // Acerta's own 10000 Hz does not divide the output rate.
        QTest::newRow("a sound whose own rate does not divide the output's")
            << std::vector<Start>{{1, 0}, {2, 6001}} << int64_t(4410);
    }
    void seekGivesTheStraightMix() {
        QFETCH(std::vector<Start>, starts);
        QFETCH(int64_t, ahead);
        const int64_t end = starts.back().at + 20000;

        std::vector<float> straight;
        {
            Mixer mixer(m_set);
            QVERIFY(mixer.ok());
            for (const Start &start : starts) {
                mixer.renderTo(start.at);
                mixer.timeline().start(start.index);
            }
            mixer.renderTo(end);
            QVERIFY(mixer.ok());
            straight = mixer.out();
        }
        Mixer mixer(m_set);
        for (const Start &start : starts) {
            mixer.renderTo(start.at + ahead); // the queue, mixed before the sound came
            mixer.timeline().seek(start.at);
            QCOMPARE(mixer.timeline().frame(), start.at);
            mixer.timeline().start(start.index);
        }
        mixer.renderTo(end);
        QVERIFY(mixer.ok());

        float worst = 0;
        int64_t worstAt = 0;
        for (int64_t i = 0; i < end; ++i) {
            const float d = std::abs(mixer.out()[size_t(i)] - straight[size_t(i)]);
            if (d > worst) {
                worst = d;
                worstAt = i;
            }
        }
        QVERIFY2(worst <= 1e-5f,
                 qPrintable(QStringLiteral("%1 off at frame %2").arg(worst).arg(worstAt)));
        // Not a mix of silence: the sounds are in it.
        QVERIFY(*std::max_element(straight.begin(), straight.end()) > 0.1f);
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
        const std::vector<int16_t> out = resampledTo(sound, Rate);
        const int64_t count = sound.samples.size();
        QCOMPARE(int64_t(out.size()), (count - 1) * Rate / sound.sampleRate + 1);
        int64_t checked = 0;
        for (int64_t k = 0; k < int64_t(out.size()); k += every) {
            const int64_t i = k * sound.sampleRate / Rate;
            QCOMPARE(int(out[size_t(k)]), (int(uchar(sound.samples.at(qsizetype(i)))) - 128) * 256);
            ++checked;
        }
        QVERIFY(checked > 8);
        // Between two samples, between their levels.
        const int a = (int(uchar(sound.samples[100])) - 128) * 256;
        const int b = (int(uchar(sound.samples[101])) - 128) * 256;
        const int64_t k = (100 * int64_t(Rate) + Rate / 2) / sound.sampleRate;
        QVERIFY(out[size_t(k)] >= std::min(a, b) && out[size_t(k)] <= std::max(a, b));
    }

    void soundingFollowsTheFrame() {
        Mixer mixer(m_set);
        MixTimeline &timeline = mixer.timeline();
        QVERIFY(!timeline.sounding(4));
        timeline.start(4); // Vazio: 3450 samples at 11025 Hz, 13800 frames
        mixer.renderTo(13000);
        QVERIFY(timeline.sounding(4));
        mixer.renderTo(14000);
        QVERIFY(!timeline.sounding(4));
        timeline.seek(13000);
        QVERIFY(timeline.sounding(4));
        // Never forward: a seek past what was mixed stays where it is.
        timeline.seek(20000);
        QCOMPARE(timeline.frame(), int64_t(13000));
    }
};

QTEST_MAIN(TestMixTimeline)
#include "tst_mixtimeline.moc"
