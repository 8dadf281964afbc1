#pragma once

#include <cstdint>

// The generators' random numbers. Fixed seeds and engines of our own, because the
// standard library's engines and distributions differ between versions: a
// regeneration writes the committed files byte for byte. The committed sounds were
// drawn from Pcg32 and the committed pictures from SplitMix64, so each engine stays
// as long as files drawn from it are committed; what is drawn from them is the same.
namespace morvane::tools {

// PCG32: 32 bits a draw.
class Pcg32 {
public:
    explicit Pcg32(std::uint64_t seed) {
        next();
        m_state += seed;
        next();
    }

    std::uint32_t next() {
        const std::uint64_t old = m_state;
        m_state = old * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto shifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (shifted >> rot) | (shifted << ((32u - rot) & 31u));
    }

    // Uniform in [0, 1), from one draw.
    double unit() { return double(next()) * (1.0 / 4294967296.0); }

private:
    std::uint64_t m_state = 0;
};

// SplitMix64: 64 bits a draw.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1), from one draw.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    std::uint64_t m_state;
};

template <typename Engine> class Random {
public:
    explicit Random(std::uint64_t seed) : m_engine(seed) {}

    // Uniform in [0, 1).
    double uniform() { return m_engine.unit(); }
    // Uniform in [lo, hi).
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform in [-1, 1).
    double bipolar() { return 2.0 * uniform() - 1.0; }
    // Uniform integer in [lo, hi].
    int range(int lo, int hi) { return lo + int(m_engine.next() % std::uint64_t(hi - lo + 1)); }
    // Doubles go to uniform(lo, hi); this would cut them to integers.
    int range(double, double) = delete;
    // Unit variance and close enough to Gaussian for noise; needs no log or sqrt. The
    // draws are sequenced one by one: the order of operands in a sum is the compiler's
    // choice.
    double gauss() {
        double sum = 0.0;
        for (int i = 0; i < 4; ++i)
            sum += bipolar();
        return sum * 0.8660254037844386;
    }

private:
    Engine m_engine;
};

using SoundRandom = Random<Pcg32>;
using PictureRandom = Random<SplitMix64>;

} // namespace morvane::tools
