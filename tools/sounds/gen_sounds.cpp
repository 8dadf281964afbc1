// Writes the game's six sound effects as 8-bit unsigned mono WAV files into the
// folder given on the command line. Every random choice comes from fixed seeds,
// so a regeneration reproduces the committed files byte for byte.

#include "Random.h"
#include "SoundTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Signal = std::vector<double>;
using Pcm = std::vector<uint8_t>;

using Rng = morvane::tools::SoundRandom;

// Topology-preserving state-variable filter; stays well-behaved while its cutoff moves.
class Svf {
public:
    struct Out {
        double low;
        double band;
        double high;
    };

    Out process(double x, double cutoff, double q, double rate) {
        const double g = std::tan(kPi * std::min(cutoff, 0.45 * rate) / rate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - m_ic2;
        const double v1 = a1 * m_ic1 + a2 * v3;
        const double v2 = m_ic2 + a2 * m_ic1 + a3 * v3;
        m_ic1 = 2.0 * v1 - m_ic1;
        m_ic2 = 2.0 * v2 - m_ic2;
        return {v2, v1, x - k * v1 - v2};
    }

private:
    double m_ic1 = 0.0;
    double m_ic2 = 0.0;
};

// A struck mode: a two-pole resonator that rings at freq and dies away with time constant
// decay. A unit impulse sets it ringing at amplitude 1.
class Mode {
public:
    Mode(double freq, double decay, double rate)
        : m_r(std::exp(-1.0 / (decay * rate))), m_c(2.0 * m_r * std::cos(kTwoPi * freq / rate)),
          m_norm(std::sin(kTwoPi * freq / rate)) {}

    double process(double x) {
        const double y = m_c * m_y1 - m_r * m_r * m_y2 + m_norm * x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    double m_r;
    double m_c;
    double m_norm;
    double m_y1 = 0.0;
    double m_y2 = 0.0;
};

// A slow random wander in [-1, 1]: fresh targets at rateHz, joined by cosine steps.
class Wander {
public:
    Wander(uint64_t seed, double rateHz, double sampleRate)
        : m_rng(seed), m_step(rateHz / sampleRate), m_from(m_rng.bipolar()), m_to(m_rng.bipolar()) {
    }

    double next() {
        if (m_phase >= 1.0) {
            m_phase -= 1.0;
            m_from = m_to;
            m_to = m_rng.bipolar();
        }
        const double s = 0.5 - 0.5 * std::cos(kPi * m_phase);
        m_phase += m_step;
        return m_from + (m_to - m_from) * s;
    }

private:
    Rng m_rng;
    double m_step;
    double m_phase = 0.0;
    double m_from;
    double m_to;
};

// Evens out the chance swells and sags of filtered noise, so that only the
// envelope we draw shapes its loudness.
class Leveller {
public:
    Leveller(double seconds, double rate) : m_a(1.0 - std::exp(-1.0 / (seconds * rate))) {}

    double process(double x) {
        m_power += m_a * (x * x - m_power);
        return x / std::sqrt(m_power + 1e-9);
    }

private:
    double m_a;
    double m_power = 0.0;
};

double fromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

// Breakpoint envelope, straight lines in decibels between (ms, dB) points.
struct Point {
    double ms;
    double db;
};

double envelope(const std::vector<Point> &points, double ms) {
    if (ms <= points.front().ms)
        return fromDb(points.front().db);
    for (size_t i = 1; i < points.size(); ++i) {
        if (ms <= points[i].ms) {
            const Point &a = points[i - 1];
            const Point &b = points[i];
            return fromDb(a.db + (b.db - a.db) * (ms - a.ms) / (b.ms - a.ms));
        }
    }
    return fromDb(points.back().db);
}

// Short drops in level, the gaps and flutters of a blast's body.
struct Dip {
    double centreMs;
    double widthMs;
    double depthDb;
};

std::vector<Dip> makeDips(Rng &rng, double fromMs, double toMs, double minGapMs, double maxGapMs,
                          double maxDepthDb) {
    std::vector<Dip> dips;
    for (double ms = fromMs + rng.uniform(minGapMs, maxGapMs) * 0.5; ms < toMs;
         ms += rng.uniform(minGapMs, maxGapMs)) {
        const double width = rng.uniform(12.0, 30.0);
        const double depth = rng.uniform(0.5 * maxDepthDb, maxDepthDb);
        dips.push_back({ms, width, depth});
    }
    return dips;
}

double dipGain(const std::vector<Dip> &dips, double ms) {
    double db = 0.0;
    for (const Dip &d : dips) {
        const double u = (ms - d.centreMs) / (0.5 * d.widthMs);
        if (u > -1.0 && u < 1.0)
            db -= d.depthDb * (0.5 + 0.5 * std::cos(kPi * u));
    }
    return fromDb(db);
}

// Quantizes to unsigned 8 bits, silence at 128, clipping at both rails.
Pcm quantize(const Signal &x, double gain) {
    Pcm out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double v = std::floor(128.0 + 128.0 * gain * x[i] + 0.5);
        out[i] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return out;
}

double rmsDb(const Pcm &pcm) {
    double sum = 0.0;
    for (uint8_t s : pcm) {
        const double v = (s - 128) / 128.0;
        sum += v * v;
    }
    return 10.0 * std::log10(sum / pcm.size());
}

// Finds the value in [lo, hi] (geometric bisection) at which level(value) meets targetDb;
// level must grow with the value.
double solve(double lo, double hi, double targetDb, const std::function<double(double)> &level) {
    for (int i = 0; i < 80; ++i) {
        const double mid = std::sqrt(lo * hi);
        (level(mid) < targetDb ? lo : hi) = mid;
    }
    return hi;
}

// Sets the overall gain so that the quantized sound, clipped at the rails, has the RMS
// level wanted.
Pcm fitRms(const Signal &x, double targetDb) {
    const double gain = solve(1e-3, 1e3, targetDb, [&](double g) { return rmsDb(quantize(x, g)); });
    return quantize(x, gain);
}

// Peak held at peakLevel of 128 while a tanh drive brings the RMS up to targetDb.
Pcm fitPeakAndRms(const Signal &x, int peakLevel, double targetDb) {
    double peak = 0.0;
    for (double v : x)
        peak = std::max(peak, std::abs(v));
    auto shaped = [&](double drive) {
        Signal y(x.size());
        const double norm = peakLevel / 128.0 / std::tanh(drive * peak);
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = norm * std::tanh(drive * x[i]);
        return quantize(y, 1.0);
    };
    const double drive =
        solve(1e-3 / peak, 1e3 / peak, targetDb, [&](double d) { return rmsDb(shaped(d)); });
    return shaped(drive);
}

// Harmonic voice, built additively so that no partial folds over the Nyquist frequency.
struct Formant {
    double freq;
    double width;
    double gain;
};

struct VoiceFrame {
    double f0;
    double amplitude;
    std::array<Formant, 4> formants;
    double tilt;              // source roll-off: harmonic k has amplitude k^-tilt
    double subharmonic = 0.0; // level of the half-pitch partials of a rough, doubled period
    double phaseSpread = 0.0; // 0: all partials peak together (a sharp pulse); 1: smeared
};

double formantShape(const std::array<Formant, 4> &formants, double f) {
    double sum = 0.02;
    for (const Formant &fm : formants) {
        const double u = (f - fm.freq) / (0.5 * fm.width);
        sum += fm.gain / std::sqrt(1.0 + u * u);
    }
    return sum;
}

// theta, where given, receives the glottal phase of each sample (0 at each pulse).
Signal voice(int rate, int count, const std::function<VoiceFrame(int)> &frameAt,
             Signal *theta = nullptr) {
    constexpr int kMaxHarmonics = 40;
    Signal x(count, 0.0);
    if (theta)
        theta->assign(count, 0.0);
    // Runs over two periods, so that the half-pitch partials stay continuous.
    double phase = 0.0;
    const double limit = 0.46 * rate;
    auto partial = [&](const VoiceFrame &v, double k) {
        const double f = k * v.f0;
        const double edge = std::min(1.0, (limit - f) / 300.0);
        // Schroeder-style start phases spread each pulse over the period and lower its crest.
        const double start = v.phaseSpread * kPi * k * k / 24.0;
        return edge * std::pow(k, -v.tilt) * formantShape(v.formants, f) *
               std::cos(k * phase + start);
    };
    for (int i = 0; i < count; ++i) {
        const VoiceFrame v = frameAt(i);
        double sum = 0.0;
        for (int k = 1; k <= kMaxHarmonics && k * v.f0 < limit; ++k)
            sum += partial(v, k);
        if (v.subharmonic > 0.0) {
            for (int k = 1; k <= kMaxHarmonics && (k - 0.5) * v.f0 < limit; ++k)
                sum += v.subharmonic * partial(v, k - 0.5);
        }
        x[i] = v.amplitude * sum;
        if (theta)
            (*theta)[i] = std::fmod(phase, kTwoPi);
        phase = std::fmod(phase + kTwoPi * v.f0 / rate, 2.0 * kTwoPi);
    }
    return x;
}

// --- The six sounds ---------------------------------------------------------------

// Sound 0, the shot: a pressure front and a low thump, then the roar of the gases,
// whose noise darkens as they cool, with short flutters, fading out to silence.
Pcm makeTiro1() {
    constexpr int kRate = 11025;
    constexpr int kCount = 8083;
    constexpr int kStart = 37;
    Rng rng(0x7140'0001);
    Rng dipRng(0x7140'0002);
    const std::vector<Dip> dips = makeDips(dipRng, 40.0, 520.0, 50.0, 110.0, 9.0);
    const std::vector<Point> env{{0, 0}, {60, -1}, {300, -2}, {500, -3.5}, {560, -8}, {696, -60}};
    Svf body;
    Svf thumpNoise;
    Signal x(kCount, 0.0);
    double thumpPhase = 0.0;
    for (int i = kStart; i < kCount; ++i) {
        const double t = double(i - kStart) / kRate;
        const double ms = 1000.0 * t;
        const double front = std::exp(-(i - kStart) / 4.0);
        const double crack = rng.gauss() * std::exp(-t / 0.006);
        const double cutoff = 360.0 + 2800.0 * std::exp(-t / 0.16);
        const Svf::Out b = body.process(rng.gauss(), cutoff, 0.8, kRate);
        const double thumpFreq = 48.0 + 60.0 * std::exp(-t / 0.07);
        thumpPhase += kTwoPi * thumpFreq / kRate;
        const double thump =
            (std::sin(thumpPhase) + 0.5 * thumpNoise.process(rng.gauss(), 160.0, 0.7, kRate).low) *
            std::exp(-t / 0.16);
        // Holds the roar's power while its cutoff falls.
        const double roar = std::sqrt(3720.0 / cutoff) * (1.1 * b.low + 0.5 * b.band);
        x[i] = envelope(env, ms) * dipGain(dips, ms) * std::tanh(0.8 * crack + roar + 1.4 * thump) +
               1.5 * front;
    }
    return fitRms(x, -9.5);
}

// Sound 1, the hit on the tank: a bright scrape of noise over the clang of a steel
// plate, whose inharmonic modes ring and beat until the hull damps them.
Pcm makeAcerta() {
    constexpr int kRate = 10000;
    constexpr int kCount = 3862;
    constexpr int kStart = 17;
    Rng rng(0xACE7'0001);
    struct Partial {
        double freq;
        double gain;
        double decay;
    };
    const std::array<Partial, 9> partials{{{612, 0.7, 0.9},
                                           {1131, 0.9, 0.8},
                                           {1587, 1.0, 0.7},
                                           {1594, 0.8, 0.7},
                                           {2218, 0.6, 0.6},
                                           {2861, 0.3, 0.5},
                                           {2870, 0.2, 0.5},
                                           {3517, 0.12, 0.4},
                                           {4232, 0.07, 0.3}}};
    std::vector<Mode> modes;
    for (const Partial &p : partials)
        modes.emplace_back(p.freq, p.decay, kRate);
    const std::vector<Point> env{{0, 0}, {125, -4.5}, {222, -20}, {369, -58}};
    Svf hiss;
    Signal x(kCount, 0.0);
    for (int i = kStart; i < kCount; ++i) {
        const double t = double(i - kStart) / kRate;
        const double ms = 1000.0 * t;
        const double impact = i == kStart ? 1.0 : 0.0;
        const double strike = impact + rng.gauss() * std::exp(-t / 0.003);
        double clang = 0.0;
        for (size_t m = 0; m < modes.size(); ++m)
            clang += partials[m].gain * modes[m].process(strike);
        const Svf::Out h = hiss.process(rng.gauss(), 820.0, 0.9, kRate);
        const double noise = h.band + 0.05 * h.high;
        x[i] = envelope(env, ms) * (3.0 * impact + 0.4 * strike + 0.25 * clang + 0.8 * noise);
    }
    for (double &v : x)
        v = std::tanh(0.8 * v);
    return fitRms(x, -10.2);
}

// Sound 2, the scream: a bright, strained voice around 460 Hz with open-vowel
// formants, vibrato and a little waver, sagging as the breath runs out.
Pcm makeGrito() {
    constexpr int kRate = 11025;
    constexpr int kCount = 10641;
    Wander waver(0x6121'0001, 9.0, kRate);
    Wander shimmer(0x6121'0002, 23.0, kRate);
    Rng breath(0x6121'0003);
    const std::vector<Point> env{{0, 0}, {500, -0.5}, {560, -3}, {830, -3.5}, {965, -50}};
    Signal x = voice(kRate, kCount, [&](int i) {
        const double t = double(i) / kRate;
        const double contour = 462.0 + 6.0 * std::sin(kPi * std::min(t / 0.7, 1.0)) - 8.0 * t;
        const double vibratoDepth = 0.015 + 0.01 * std::min(t / 0.5, 1.0);
        const double f0 =
            contour * (1.0 + vibratoDepth * std::sin(kTwoPi * 5.8 * t) + 0.004 * waver.next());
        const double open = std::min(t / 0.08, 1.0);
        VoiceFrame v;
        v.f0 = f0;
        v.amplitude = envelope(env, 1000.0 * t) * (1.0 + 0.08 * shimmer.next());
        v.formants = {{{800.0 + 200.0 * open, 250.0, 1.0},
                       {1650.0, 300.0, 0.7},
                       {2900.0, 350.0, 0.35},
                       {3800.0, 400.0, 0.15}}};
        v.tilt = 1.7;
        v.phaseSpread = 1.0;
        return v;
    });
    Svf aspiration;
    for (int i = 0; i < kCount; ++i) {
        const double t = double(i) / kRate;
        const double n = aspiration.process(breath.gauss(), 2000.0, 1.2, kRate).band;
        x[i] += 0.04 * envelope(env, 1000.0 * t) * n;
    }
    return fitRms(x, -9.2);
}

// Sound 3, the growl: a low, rough roar around 225 Hz that swells in from almost
// nothing, with a throat rattle, and lets go at the end.
Pcm makeWookie() {
    constexpr int kRate = 11025;
    constexpr int kCount = 11904;
    constexpr int kStart = 157;
    Wander waver(0x3001'0001, 7.0, kRate);
    Wander jitter(0x3001'0002, 90.0, kRate);
    Wander rattle(0x3001'0003, 40.0, kRate);
    Rng breath(0x3001'0004);
    const std::vector<Point> env{{0, -33}, {360, -1}, {700, 0}, {1000, -0.5}, {1080, -45}};
    Signal theta;
    Signal x = voice(
        kRate, kCount,
        [&](int i) {
            const double t = double(i) / kRate;
            const double ms = 1000.0 * t;
            const double swell = std::min(ms / 320.0, 1.0);
            const double contour =
                208.0 + 24.0 * swell - 14.0 * std::max(0.0, (ms - 850.0) / 230.0);
            const double f0 = contour * (1.0 + 0.02 * waver.next() + 0.02 * jitter.next());
            VoiceFrame v;
            v.f0 = f0;
            v.amplitude = (i < kStart ? 0.0 : envelope(env, ms)) * (1.0 + 0.6 * rattle.next());
            v.formants = {{{450.0 + 200.0 * swell, 160.0, 1.0},
                           {850.0, 200.0, 0.6},
                           {2200.0, 280.0, 0.12},
                           {3200.0, 350.0, 0.08}}};
            v.tilt = 1.7 - 0.4 * swell;
            v.subharmonic = 0.12 * swell;
            v.phaseSpread = swell;
            return v;
        },
        &theta);
    // Noise in bursts at each glottal pulse: the rasp of a throat forced open.
    Svf rasp;
    for (int i = kStart; i < kCount; ++i) {
        const double ms = 1000.0 * i / kRate;
        const double n = rasp.process(breath.gauss(), 900.0, 0.8, kRate).band;
        const double pulse = std::pow(0.5 + 0.5 * std::cos(theta[i]), 3.0);
        x[i] += 0.12 * envelope(env, ms) * pulse * n;
    }
    return fitPeakAndRms(x, 126, -9.2);
}

// Sound 4, the empty gun: the hammer falls on nothing (a sharp click and the
// mechanism's rattle), then the slide springs back with a shorter clack.
Pcm makeVazio() {
    constexpr int kRate = 11025;
    constexpr int kCount = 3450;
    Rng rng(0x0A21'0001);
    struct Click {
        double ms;
        double gain;
        double decayMs;
    };
    const std::array<Click, 9> clicks{{{0.27, 1.0, 1.2},
                                       {5.5, 0.45, 1.0},
                                       {16.0, 0.35, 1.5},
                                       {29.0, 0.22, 2.0},
                                       {47.0, 0.12, 3.0},
                                       {70.0, 0.06, 4.0},
                                       {240.0, 0.95, 1.0},
                                       {246.5, 0.4, 1.0},
                                       {258.0, 0.18, 1.5}}};
    std::vector<Mode> ring{Mode(2290.0, 0.022, kRate), Mode(3410.0, 0.016, kRate),
                           Mode(4370.0, 0.012, kRate), Mode(1730.0, 0.03, kRate)};
    const std::array<double, 4> ringGain{0.064, 0.037, 0.028, 0.043};
    Signal x(kCount, 0.0);
    for (int i = 0; i < kCount; ++i) {
        const double ms = 1000.0 * i / kRate;
        double e = 0.0;
        for (const Click &c : clicks) {
            if (ms >= c.ms)
                e += c.gain * std::exp(-(ms - c.ms) / c.decayMs);
        }
        const double excitation = e * rng.gauss();
        double r = 0.0;
        for (size_t m = 0; m < ring.size(); ++m)
            r += ringGain[m] * ring[m].process(excitation);
        // The two bursts end cleanly: a short fade before 120 ms and before 300 ms.
        double gate = 1.0;
        if (ms > 110.0 && ms < 240.0)
            gate = ms < 120.0 ? 0.5 + 0.5 * std::cos(kPi * (ms - 110.0) / 10.0) : 0.0;
        else if (ms > 290.0)
            gate = ms < 300.0 ? 0.5 + 0.5 * std::cos(kPi * (ms - 290.0) / 10.0) : 0.0;
        x[i] = gate * (excitation + r);
    }
    return fitRms(x, -16.7);
}

// Sound 5, the tank blowing up: a blast, then a long saturated rumble with rolling
// swells, flying debris and short gaps, dying away slowly at the end.
Pcm makeExplode() {
    constexpr int kRate = 11025;
    constexpr int kCount = 25338;
    constexpr int kStart = 4;
    Rng rng(0xE5B1'0001);
    Rng dipRng(0xE5B1'0002);
    Rng debrisRng(0xE5B1'0003);
    Wander roll(0xE5B1'0004, 5.0, kRate);
    const std::vector<Dip> dips = makeDips(dipRng, 60.0, 1760.0, 90.0, 200.0, 8.0);
    const std::vector<Point> env{{0, 0}, {1000, -0.5}, {1790, -1.5}, {2298, -23}};
    Leveller leveller(0.015, kRate);
    Wander boomWander(0xE5B1'0005, 3.0, kRate);
    double boomPhase = 0.0;
    Svf blastFilter;
    Svf rumble;
    Svf rumble2;
    Svf deep;
    Svf debrisFilter;
    double debris = 0.0;
    Signal x(kCount, 0.0);
    for (int i = kStart; i < kCount; ++i) {
        const double t = double(i - kStart) / kRate;
        const double ms = 1000.0 * t;
        if (ms < 1800.0 && debrisRng.uniform() < 18.0 / kRate)
            debris += debrisRng.uniform(0.5, 1.5);
        debris *= std::exp(-1.0 / (0.008 * kRate));
        const double blast =
            blastFilter.process(rng.gauss(), 1600.0, 0.7, kRate).low * std::exp(-t / 0.06);
        const double front = std::exp(-(i - kStart) / 5.0);
        const double r =
            rumble2.process(rumble.process(rng.gauss(), 260.0, 0.7, kRate).low, 260.0, 0.7, kRate)
                .low;
        const double d = deep.process(rng.gauss(), 90.0, 1.2, kRate).low;
        const double bits = debrisFilter.process(rng.gauss(), 700.0, 1.5, kRate).band * debris;
        const double body = leveller.process(r + 1.2 * d + 0.3 * bits);
        x[i] = envelope(env, ms) * dipGain(dips, ms) * (1.0 + 0.3 * roll.next()) *
               (2.0 * front + 0.5 * blast + 0.3 * body + 0.25 * std::sin(boomPhase));
        boomPhase += kTwoPi * (55.0 + 15.0 * boomWander.next()) / kRate;
    }
    return fitRms(x, -5.8);
}

void put16(std::vector<uint8_t> &out, uint16_t v) {
    out.push_back(v & 0xff);
    out.push_back(v >> 8);
}

void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back((v >> (8 * i)) & 0xff);
}

// The canonical 44-byte header: RIFF, a 16-byte PCM fmt chunk, then data.
bool writeWav(const std::filesystem::path &path, uint32_t rate, const Pcm &samples) {
    std::vector<uint8_t> bytes;
    const auto size = static_cast<uint32_t>(samples.size());
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put32(bytes, 36 + size);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(bytes, 16);
    put16(bytes, 1);    // PCM
    put16(bytes, 1);    // mono
    put32(bytes, rate); // frames a second
    put32(bytes, rate); // bytes a second
    put16(bytes, 1);    // bytes a frame
    put16(bytes, 8);    // bits a sample
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put32(bytes, size);
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

// Each sound's maker, in the sound table's order; the table (assets/SoundTable.h)
// gives its file, rate and length.
constexpr std::array<Pcm (*)(), morvane::kSoundCount> kMakers{makeTiro1,  makeAcerta, makeGrito,
                                                              makeWookie, makeVazio,  makeExplode};

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_sounds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    // A folder that cannot be made shows up as a write failure below.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (size_t i = 0; i < kMakers.size(); ++i) {
        const morvane::SoundEntry &entry = morvane::kSoundTable[i];
        const Pcm samples = kMakers[i]();
        if (samples.size() != size_t(entry.sampleCount)) {
            std::fprintf(stderr, "gen_sounds: %s came out with %zu samples, not %d\n",
                         entry.fileName, samples.size(), entry.sampleCount);
            return 1;
        }
        if (!writeWav(folder / entry.fileName, uint32_t(entry.sampleRate), samples)) {
            std::fprintf(stderr, "gen_sounds: cannot write %s\n",
                         (folder / entry.fileName).string().c_str());
            return 1;
        }
    }
    return 0;
}
