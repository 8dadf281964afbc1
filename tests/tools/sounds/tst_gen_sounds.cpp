// The sound generator's work (tools/sounds/gen_sounds): every figure here is measured
// from the bytes that loadSoundSet() decodes from the embedded files, and a fresh run
// of the generator must write those files again byte for byte.

#include "CoreQt.h"
#include "SoundSet.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace morvane;

namespace {

// A decoded sound with its samples as Qt holds bytes.
struct Decoded {
    const char *name;
    int sampleRate;
    QByteArray samples;
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kSilentDb = -std::numeric_limits<double>::infinity();

double sampleValue(char byte) {
    return (static_cast<uint8_t>(byte) - 128) / 128.0;
}

int toIndex(const Decoded &sound, double ms) {
    return std::clamp(int(std::lround(ms * sound.sampleRate / 1000.0)), 0,
                      int(sound.samples.size()));
}

// Samples before the first one that differs from silence by more than 4; -1 if none does.
int onset(const QByteArray &samples) {
    for (int i = 0; i < samples.size(); ++i) {
        if (std::abs(static_cast<uint8_t>(samples[i]) - 128) > 4)
            return i;
    }
    return -1;
}

int peak(const QByteArray &samples) {
    int best = 0;
    for (char s : samples)
        best = std::max(best, std::abs(static_cast<uint8_t>(s) - 128));
    return best;
}

// RMS of samples [from, to) in dB relative to full scale.
double rmsDb(const QByteArray &samples, int from, int to) {
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += sampleValue(samples[i]) * sampleValue(samples[i]);
    return sum > 0.0 ? 10.0 * std::log10(sum / (to - from)) : kSilentDb;
}

// Levels of the consecutive 10 ms windows, in dBFS.
std::vector<double> windowLevels(const Decoded &sound) {
    const int width = sound.sampleRate / 100;
    std::vector<double> levels;
    for (int start = 0; start + width <= sound.samples.size(); start += width)
        levels.push_back(rmsDb(sound.samples, start, start + width));
    return levels;
}

void fft(std::vector<std::complex<double>> &a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * kPi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Magnitude-weighted mean frequency of the spectrum of samples [from, to), zero-padded to a
// power of two; the DC bin carries no pitch and is left out.
double spectralCentre(const Decoded &sound, int from, int to) {
    size_t n = 1;
    while (n < size_t(to - from))
        n <<= 1;
    std::vector<std::complex<double>> bins(n);
    for (int i = from; i < to; ++i)
        bins[i - from] = sampleValue(sound.samples[i]);
    fft(bins);
    double weighted = 0.0;
    double total = 0.0;
    for (size_t k = 1; k <= n / 2; ++k) {
        const double magnitude = std::abs(bins[k]);
        weighted += magnitude * k * sound.sampleRate / double(n);
        total += magnitude;
    }
    return weighted / total;
}

struct PitchFrame {
    double hz;
    double correlation;
};

// Pitch of the 40 ms frame at start by normalised autocorrelation over 80 to 1000 Hz. The
// shortest lag that comes within 10% of the best one wins, so that a period-doubled or
// formant-heavy frame is not read an octave low.
PitchFrame framePitch(const Decoded &sound, int start) {
    const int length = sound.sampleRate * 40 / 1000;
    const int minLag = sound.sampleRate / 1000;
    const int maxLag = sound.sampleRate / 80;
    std::vector<double> x(length + maxLag + 1);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = sampleValue(sound.samples[start + int(i)]);
    std::vector<double> r(maxLag + 2, 0.0);
    double energy0 = 0.0;
    for (int i = 0; i < length; ++i)
        energy0 += x[i] * x[i];
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double cross = 0.0;
        double energy = 0.0;
        for (int i = 0; i < length; ++i) {
            cross += x[i] * x[i + lag];
            energy += x[i + lag] * x[i + lag];
        }
        r[lag] = energy0 > 0.0 && energy > 0.0 ? cross / std::sqrt(energy0 * energy) : 0.0;
    }
    const double best = *std::max_element(r.begin() + minLag, r.begin() + maxLag + 1);
    int lag = minLag;
    while (lag < maxLag && !(r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]))
        ++lag;
    const double curve = r[lag - 1] - 2.0 * r[lag] + r[lag + 1];
    const double shift = curve < 0.0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / curve : 0.0;
    return {sound.sampleRate / (lag + shift), r[lag]};
}

const Decoded &soundSet(int index) {
    static const std::vector<Decoded> set = [] {
        std::vector<Decoded> decoded;
        for (const Sound &sound : loadSoundSet())
            decoded.push_back({sound.name, sound.sampleRate, qBytes(sound.samples)});
        return decoded;
    }();
    return set[size_t(index)];
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint32 le32(const QByteArray &b, int at) {
    return quint32(uint8_t(b[at])) | quint32(uint8_t(b[at + 1])) << 8 |
           quint32(uint8_t(b[at + 2])) << 16 | quint32(uint8_t(b[at + 3])) << 24;
}

quint16 le16(const QByteArray &b, int at) {
    return quint16(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

enum class Reference { FullScale, Loudest };

} // namespace

Q_DECLARE_METATYPE(Reference)

class TestGenSounds : public QObject {
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void level_data();
    void level();
    void loudness_data();
    void loudness();
    void spanLevel_data();
    void spanLevel();
    void explodeIsSaturated();
    void spectralCentre_data();
    void spectralCentre();
    void pitch_data();
    void pitch();
    void generatorReproducesCommittedFiles();
};

void TestGenSounds::format_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("count");
    QTest::newRow("0 Tiro1") << 0 << "Tiro1" << 11025 << 8083;
    QTest::newRow("1 Acerta") << 1 << "Acerta" << 10000 << 3862;
    QTest::newRow("2 Grito") << 2 << "Grito" << 11025 << 10641;
    QTest::newRow("3 Wookie") << 3 << "Wookie" << 11025 << 11904;
    QTest::newRow("4 Vazio") << 4 << "Vazio" << 11025 << 3450;
    QTest::newRow("5 Explode") << 5 << "Explode" << 11025 << 25338;
}

// The decoded sound, and the committed file's canonical 44-byte PCM header behind it.
void TestGenSounds::format() {
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(int, rate);
    QFETCH(int, count);
    const Decoded &sound = soundSet(index);
    QCOMPARE(QString::fromUtf8(sound.name), name);
    QCOMPARE(sound.sampleRate, rate);
    QCOMPARE(sound.samples.size(), count);

    const QByteArray file = embeddedBytes(kSoundTable[index].path);
    QCOMPARE(file.size(), 44 + count);
    QCOMPARE(file.left(4), QByteArray("RIFF"));
    QCOMPARE(le32(file, 4), quint32(36 + count));
    QCOMPARE(file.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(le32(file, 16), 16u);        // plain PCM fmt chunk
    QCOMPARE(le16(file, 20), quint16(1)); // format tag: PCM
    QCOMPARE(le16(file, 22), quint16(1)); // mono
    QCOMPARE(le32(file, 24), quint32(rate));
    QCOMPARE(le32(file, 28), quint32(rate)); // bytes a second
    QCOMPARE(le16(file, 32), quint16(1));    // bytes a frame
    QCOMPARE(le16(file, 34), quint16(8));
    QCOMPARE(file.mid(36, 4), QByteArray("data"));
    QCOMPARE(le32(file, 40), quint32(count));
    QCOMPARE(file.mid(44), sound.samples);
}

void TestGenSounds::level_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expectedOnset");
    QTest::addColumn<int>("onsetSlack");
    QTest::addColumn<int>("minPeak");
    QTest::addColumn<int>("maxPeak");
    QTest::addColumn<double>("expectedRmsDb");
    // Onsets are sample counts and the attacks are sharp, so two samples (0.2 ms) of slack is
    // plenty; Wookie's first loud sample rises out of a -40 dBFS swell, where a fraction of a
    // decibel moves the crossing, so it gets 8 (0.7 ms). Full scale is a sample at 0 or 255.
    // RMS within 0.5 dB: finer than a listener can tell apart, coarse enough for rounding.
    QTest::newRow("Tiro1") << 0 << 37 << 2 << 127 << 128 << -9.5;
    QTest::newRow("Acerta") << 1 << 17 << 2 << 127 << 128 << -10.2;
    QTest::newRow("Grito") << 2 << 0 << 0 << 127 << 128 << -9.2;
    QTest::newRow("Wookie") << 3 << 157 << 8 << 126 << 126 << -9.2;
    QTest::newRow("Vazio") << 4 << 3 << 2 << 127 << 128 << -16.7;
    QTest::newRow("Explode") << 5 << 4 << 2 << 127 << 128 << -5.8;
}

void TestGenSounds::level() {
    QFETCH(int, index);
    QFETCH(int, expectedOnset);
    QFETCH(int, onsetSlack);
    QFETCH(int, minPeak);
    QFETCH(int, maxPeak);
    QFETCH(double, expectedRmsDb);
    const Decoded &sound = soundSet(index);
    const int measuredOnset = onset(sound.samples);
    QVERIFY2(std::abs(measuredOnset - expectedOnset) <= onsetSlack,
             qPrintable(QStringLiteral("onset %1").arg(measuredOnset)));
    const int measuredPeak = peak(sound.samples);
    QVERIFY2(measuredPeak >= minPeak && measuredPeak <= maxPeak,
             qPrintable(QStringLiteral("peak %1").arg(measuredPeak)));
    const double rms = rmsDb(sound.samples, 0, sound.samples.size());
    QVERIFY2(std::abs(rms - expectedRmsDb) <= 0.5,
             qPrintable(QStringLiteral("RMS %1 dBFS").arg(rms, 0, 'f', 2)));
}

void TestGenSounds::loudness_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("fromMs");
    QTest::addColumn<double>("toMs");
    QTest::addColumn<double>("minShare");
    QTest::addColumn<double>("maxShare");
    // The share of the span's 10 ms windows that are loud: within 6 dB of the sound's loudest
    // window. Noise bodies dip now and then, so "loud" spans ask for most windows, not all;
    // the quiet spans allow none.
    QTest::newRow("Tiro1 body") << 0 << 10.0 << 540.0 << 0.75 << 1.0;
    QTest::newRow("Tiro1 fading") << 0 << 600.0 << 733.0 << 0.0 << 0.0;
    QTest::newRow("Acerta first 140 ms") << 1 << 0.0 << 140.0 << 0.9 << 1.0;
    QTest::newRow("Acerta damped") << 1 << 170.0 << 386.0 << 0.0 << 0.0;
    QTest::newRow("Grito held") << 2 << 0.0 << 520.0 << 0.95 << 1.0;
    QTest::newRow("Grito a little softer") << 2 << 520.0 << 840.0 << 0.8 << 1.0;
    QTest::newRow("Grito fading") << 2 << 870.0 << 965.0 << 0.0 << 0.0;
    QTest::newRow("Wookie swelling") << 3 << 0.0 << 250.0 << 0.0 << 0.1;
    QTest::newRow("Wookie roar") << 3 << 320.0 << 1000.0 << 0.8 << 1.0;
    QTest::newRow("Wookie letting go") << 3 << 1030.0 << 1080.0 << 0.0 << 0.0;
    QTest::newRow("Vazio first burst") << 4 << 0.0 << 10.0 << 1.0 << 1.0;
    QTest::newRow("Vazio second burst") << 4 << 240.0 << 250.0 << 1.0 << 1.0;
    QTest::newRow("Explode rumble") << 5 << 10.0 << 1790.0 << 0.6 << 1.0;
    QTest::newRow("Explode dying away") << 5 << 1950.0 << 2298.0 << 0.0 << 0.0;
}

void TestGenSounds::loudness() {
    QFETCH(int, index);
    QFETCH(double, fromMs);
    QFETCH(double, toMs);
    QFETCH(double, minShare);
    QFETCH(double, maxShare);
    const Decoded &sound = soundSet(index);
    const std::vector<double> levels = windowLevels(sound);
    const double loudest = *std::max_element(levels.begin(), levels.end());
    int windows = 0;
    int loud = 0;
    for (size_t w = 0; w < levels.size(); ++w) {
        if (w * 10.0 >= fromMs - 1e-9 && (w + 1) * 10.0 <= toMs + 1e-9) {
            ++windows;
            loud += levels[w] >= loudest - 6.0;
        }
    }
    QVERIFY(windows > 0);
    const double share = double(loud) / windows;
    QVERIFY2(share >= minShare - 1e-9 && share <= maxShare + 1e-9,
             qPrintable(QStringLiteral("%1 of %2 windows loud").arg(loud).arg(windows)));
}

void TestGenSounds::spanLevel_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("fromMs");
    QTest::addColumn<double>("toMs");
    QTest::addColumn<Reference>("reference");
    QTest::addColumn<double>("minDb");
    QTest::addColumn<double>("maxDb");
    // "About" a level gets 3 to 4 dB either way; "silent" and "near silence" mean below
    // -40 dBFS, where only the last bit or two of an 8-bit sample moves.
    const double none = kSilentDb;
    QTest::newRow("Tiro1 silent at its end")
        << 0 << 713.0 << 733.0 << Reference::FullScale << none << -45.0;
    QTest::newRow("Acerta 20 dB down by 230 ms")
        << 1 << 230.0 << 240.0 << Reference::Loudest << -26.0 << -16.0;
    QTest::newRow("Acerta faded out")
        << 1 << 366.0 << 386.0 << Reference::FullScale << none << -45.0;
    QTest::newRow("Grito a little softer")
        << 2 << 560.0 << 830.0 << Reference::Loudest << -6.0 << -1.5;
    QTest::newRow("Grito faded out")
        << 2 << 945.0 << 965.0 << Reference::FullScale << none << -40.0;
    QTest::newRow("Wookie from about -40 dBFS")
        << 3 << 14.2 << 34.0 << Reference::FullScale << -44.0 << -36.0;
    QTest::newRow("Wookie quiet before the swell")
        << 3 << 0.0 << 14.0 << Reference::FullScale << none << -45.0;
    QTest::newRow("Vazio near silence between bursts")
        << 4 << 125.0 << 238.0 << Reference::FullScale << none << -40.0;
    QTest::newRow("Vazio near silence after")
        << 4 << 302.0 << 313.0 << Reference::FullScale << none << -40.0;
    QTest::newRow("Explode ending at about -24 dBFS")
        << 5 << 2248.0 << 2298.0 << Reference::FullScale << -27.0 << -21.0;
}

void TestGenSounds::spanLevel() {
    QFETCH(int, index);
    QFETCH(double, fromMs);
    QFETCH(double, toMs);
    QFETCH(Reference, reference);
    QFETCH(double, minDb);
    QFETCH(double, maxDb);
    const Decoded &sound = soundSet(index);
    double level = rmsDb(sound.samples, toIndex(sound, fromMs), toIndex(sound, toMs));
    if (reference == Reference::Loudest) {
        const std::vector<double> levels = windowLevels(sound);
        level -= *std::max_element(levels.begin(), levels.end());
    }
    QVERIFY2(level >= minDb && level <= maxDb,
             qPrintable(QStringLiteral("%1 dB").arg(level, 0, 'f', 1)));
}

// An overdriven rumble: about a tenth of the samples sit on a rail. 7% to 13% tells
// "saturated" apart from both a clean sound and a square wave.
void TestGenSounds::explodeIsSaturated() {
    const QByteArray &samples = soundSet(5).samples;
    const auto railed = std::count_if(samples.begin(), samples.end(), [](char s) {
        return static_cast<uint8_t>(s) == 0 || static_cast<uint8_t>(s) == 255;
    });
    const double share = double(railed) / samples.size();
    QVERIFY2(share >= 0.07 && share <= 0.13, qPrintable(QString::number(share)));
}

void TestGenSounds::spectralCentre_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("fromMs");
    QTest::addColumn<double>("toMs");
    QTest::addColumn<double>("expectedHz");
    // Each sound's register in round figures ("about"); 10% either way keeps the shot's
    // early and late centres well apart and every sound clear of its neighbours.
    QTest::newRow("Tiro1 early") << 0 << 10.0 << 110.0 << 1900.0;
    QTest::newRow("Tiro1 late") << 0 << 440.0 << 540.0 << 1000.0;
    QTest::newRow("Acerta") << 1 << 0.0 << 386.2 << 1700.0;
    QTest::newRow("Grito") << 2 << 0.0 << 965.2 << 1400.0;
    QTest::newRow("Wookie") << 3 << 0.0 << 1079.7 << 1000.0;
    QTest::newRow("Vazio") << 4 << 0.0 << 313.0 << 2800.0;
    QTest::newRow("Explode") << 5 << 0.0 << 2298.2 << 700.0;
}

void TestGenSounds::spectralCentre() {
    QFETCH(int, index);
    QFETCH(double, fromMs);
    QFETCH(double, toMs);
    QFETCH(double, expectedHz);
    const Decoded &sound = soundSet(index);
    const double centre = ::spectralCentre(sound, toIndex(sound, fromMs), toIndex(sound, toMs));
    QVERIFY2(std::abs(centre - expectedHz) <= 0.1 * expectedHz,
             qPrintable(QStringLiteral("%1 Hz").arg(centre, 0, 'f', 0)));
}

void TestGenSounds::pitch_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("fromMs");
    QTest::addColumn<double>("toMs");
    QTest::addColumn<double>("lowHz");
    QTest::addColumn<double>("highHz");
    QTest::addColumn<double>("minSpreadHz");
    // Frames of 40 ms every 20 ms over the loud part. Nine frames in ten must lie in the
    // stated range (a frame straddling a glide may stray), every frame must be clearly
    // periodic, and the pitch must move: the scream's vibrato swings it by about 2%, the
    // growl wanders; a voice held on one exact pitch would sound like a tone generator.
    QTest::newRow("Grito") << 2 << 0.0 << 840.0 << 440.0 << 480.0 << 10.0;
    QTest::newRow("Wookie") << 3 << 320.0 << 1000.0 << 200.0 << 250.0 << 5.0;
}

void TestGenSounds::pitch() {
    QFETCH(int, index);
    QFETCH(double, fromMs);
    QFETCH(double, toMs);
    QFETCH(double, lowHz);
    QFETCH(double, highHz);
    QFETCH(double, minSpreadHz);
    const Decoded &sound = soundSet(index);
    const int hop = sound.sampleRate / 50;
    // A frame reads 40 ms plus the longest lag (12.5 ms) and one sample more.
    const int last = std::min(toIndex(sound, toMs) - sound.sampleRate * 40 / 1000,
                              int(sound.samples.size()) - sound.sampleRate * 53 / 1000 - 2);
    std::vector<double> pitches;
    int inRange = 0;
    for (int start = toIndex(sound, fromMs); start <= last; start += hop) {
        const PitchFrame frame = framePitch(sound, start);
        QVERIFY2(frame.correlation >= 0.8,
                 qPrintable(QStringLiteral("frame at %1 ms: correlation %2")
                                .arg(1000.0 * start / sound.sampleRate)
                                .arg(frame.correlation)));
        pitches.push_back(frame.hz);
        inRange += frame.hz >= lowHz && frame.hz <= highHz;
    }
    QVERIFY(pitches.size() >= 10);
    const auto [lowest, highest] = std::minmax_element(pitches.begin(), pitches.end());
    QVERIFY2(inRange >= 0.9 * pitches.size(),
             qPrintable(QStringLiteral("%1 of %2 frames in range, %3 to %4 Hz")
                            .arg(inRange)
                            .arg(pitches.size())
                            .arg(*lowest, 0, 'f', 1)
                            .arg(*highest, 0, 'f', 1)));
    QVERIFY2(*highest - *lowest >= minSpreadHz,
             qPrintable(QStringLiteral("pitch spread %1 Hz").arg(*highest - *lowest)));
}

void TestGenSounds::generatorReproducesCommittedFiles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess generator;
    generator.start(QStringLiteral(GEN_SOUNDS), {dir.path()});
    QVERIFY(generator.waitForFinished(60000));
    QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
    QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());
    for (const SoundEntry &entry : kSoundTable) {
        const QString name = QString::fromUtf8(entry.fileName);
        const QByteArray made = readFile(dir.filePath(name));
        const QByteArray committed =
            readFile(QStringLiteral(MORVANE_SOURCE_DIR "/assets/sounds/") + name);
        QVERIFY2(!made.isEmpty(), qPrintable(name));
        QVERIFY2(made == committed, qPrintable(name + " differs from the committed file"));
    }
}

QTEST_GUILESS_MAIN(TestGenSounds)
#include "tst_gen_sounds.moc"
