#pragma once

#include <cmath>
#include <cstdint>

namespace morvane::art {

// A hash of a lattice point, uniform in [0, 1).
inline double latticeValue(int x, int y, std::uint32_t seed) {
    std::uint64_t h = std::uint64_t(std::uint32_t(x)) * 0x8DA6B343ull ^
                      std::uint64_t(std::uint32_t(y)) * 0xD8163841ull ^
                      std::uint64_t(seed) * 0xCB1AB31Full;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return double(h >> 11) * (1.0 / 9007199254740992.0);
}

inline int wrapIndex(int i, int period) {
    if (period <= 0)
        return i;
    const int r = i % period;
    return r < 0 ? r + period : r;
}

// Smooth value noise in [0, 1) on a lattice of the given cell size. With a
// period (in lattice cells) the noise repeats along x, which the ground tile
// needs so that copies side by side join without a seam.
inline double valueNoise(double x, double y, double cell, std::uint32_t seed, int periodCells = 0) {
    const double fx = x / cell;
    const double fy = y / cell;
    const int ix = int(std::floor(fx));
    const int iy = int(std::floor(fy));
    const double tx = fx - ix;
    const double ty = fy - iy;
    const double sx = tx * tx * (3.0 - 2.0 * tx);
    const double sy = ty * ty * (3.0 - 2.0 * ty);
    const int x0 = wrapIndex(ix, periodCells);
    const int x1 = wrapIndex(ix + 1, periodCells);
    const double a = latticeValue(x0, iy, seed);
    const double b = latticeValue(x1, iy, seed);
    const double c = latticeValue(x0, iy + 1, seed);
    const double d = latticeValue(x1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Several octaves of value noise, in [0, 1).
inline double fractalNoise(double x, double y, double cell, int octaves, std::uint32_t seed,
                           int periodCells = 0) {
    double sum = 0.0;
    double weight = 1.0;
    double total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * valueNoise(x, y, cell, seed + 977u * std::uint32_t(o), periodCells);
        total += weight;
        weight *= 0.5;
        cell *= 0.5;
        periodCells *= 2;
    }
    return sum / total;
}

} // namespace morvane::art
