#include "Pictures.h"

#include "Noise.h"
#include "Quantize.h"
#include "Random.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace morvane::art {

namespace {

constexpr int kWidth = 131;
constexpr int kHeight = 100;
constexpr int kSpeckleColours = 104; // with the two horizon lines, 106
constexpr int kFirstRowColours = 10;
const QRgb kHorizonDark = qRgb(49, 41, 16);
const QRgb kHorizonLight = qRgb(74, 57, 0);

struct Key {
    double y;
    double r, g, b;
};

// The average colour of each speckle row: dark olive under the horizon, warm
// tan further down, sandy in the foreground, a shade darker at the very bottom.
std::array<double, 3> rowMean(int y) {
    constexpr std::array<Key, 6> keys{{{2, 81, 70, 0},
                                       {30, 120, 100, 46},
                                       {56, 145, 118, 80},
                                       {92, 145, 118, 80},
                                       {96, 141, 114, 79},
                                       {99, 136, 110, 78}}};
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (y <= keys[i].y) {
            const Key &a = keys[i - 1];
            const Key &b = keys[i];
            double f = (y - a.y) / (b.y - a.y);
            if (i == 2)
                f = f * f * (3.0 - 2.0 * f); // ease from tan into the sandy foreground
            return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
        }
    }
    return {136, 110, 78};
}

} // namespace

IndexedImage makeGround() {
    // The speckle, in full colour first. Every noise layer repeats after 131
    // columns, so copies side by side join without a seam. Clods get larger
    // towards the bottom, as nearer ground would.
    std::vector<std::array<double, 3>> wanted(std::size_t(kWidth) * kHeight);
    tools::PictureRandom rng(0x6D6F7276616E6501ull);
    for (int y = 2; y < kHeight; ++y) {
        const double depth = (y - 2) / 97.0;
        std::array<double, kWidth> light{};
        std::array<double, kWidth> warmth{};
        for (int x = 0; x < kWidth; ++x) {
            const double fine = fractalNoise(x, y * 2.0, kWidth / 44.0, 2, 11u, 44) - 0.5;
            const double clods = fractalNoise(x, y * 1.4, kWidth / 12.0, 3, 23u, 12) - 0.5;
            const double grain = latticeValue(x, y, 37u) - 0.5;
            light[x] = (0.55 - 0.25 * depth) * fine + (0.35 + 0.6 * depth) * clods + 0.55 * grain;
            warmth[x] = fractalNoise(x, y, kWidth / 8.0, 2, 51u, 8) - 0.5;
        }
        // Stones: a few lighter and darker pebbles, more of them nearer the front.
        const int stones = 2 + int(depth * 5);
        for (int s = 0; s < stones; ++s) {
            const int x = rng.range(0, kWidth - 1);
            const double v = rng.uniform() < 0.5 ? -0.7 : 0.8;
            light[x] += v;
            light[(x + 1) % kWidth] += 0.5 * v;
        }
        // Each row keeps its average colour exactly; the speckle only moves shades about it.
        double meanLight = 0.0, meanWarmth = 0.0;
        for (int x = 0; x < kWidth; ++x) {
            meanLight += light[x] / kWidth;
            meanWarmth += warmth[x] / kWidth;
        }
        const auto m = rowMean(y);
        const double amount = 0.42 - 0.06 * depth;
        for (int x = 0; x < kWidth; ++x) {
            const double l = amount * (light[x] - meanLight);
            const double w = 0.25 * (warmth[x] - meanWarmth);
            wanted[std::size_t(y) * kWidth + x] = {m[0] * (1.0 + l + w), m[1] * (1.0 + l),
                                                   m[2] * (1.0 + l - w)};
        }
    }

    auto toRgb = [](const std::array<double, 3> &c) {
        return qRgb(std::clamp(int(std::lround(c[0])), 1, 255),
                    std::clamp(int(std::lround(c[1])), 1, 255),
                    std::clamp(int(std::lround(c[2])), 0, 255));
    };
    // Row 2 averages no blue at all, so every pixel in it must be free of blue:
    // it gets shades of its own, cut from its colours alone.
    QHash<QRgb, int> firstRow, rest;
    for (int y = 2; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            (y == 2 ? firstRow : rest)[toRgb(wanted[std::size_t(y) * kWidth + x])] += 1;
    const Reduction top = medianCut(firstRow, kFirstRowColours, {kHorizonDark, kHorizonLight});
    QList<QRgb> avoid{kHorizonDark, kHorizonLight};
    avoid.append(top.palette);
    const Reduction below = medianCut(rest, kSpeckleColours - kFirstRowColours, avoid);

    QList<QRgb> palette{kHorizonDark, kHorizonLight};
    palette.append(top.palette);
    palette.append(below.palette);
    IndexedImage tile(kWidth, kHeight, palette);
    for (int x = 0; x < kWidth; ++x) {
        tile.at(x, 0) = 0;
        tile.at(x, 1) = 1;
    }
    const int firstBelow = 2 + int(top.palette.size());

    // Each row picks the nearest shades while carrying its rounding error along,
    // so that the row's average stays close to where it was meant to be.
    auto distance = [](QRgb p, const std::array<double, 3> &w) {
        const double dr = qRed(p) - w[0], dg = qGreen(p) - w[1], db = qBlue(p) - w[2];
        return 0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
    };
    for (int y = 2; y < kHeight; ++y) {
        const int from = 2;
        const int to = (y == 2) ? firstBelow : int(palette.size());
        std::array<double, 3> carry{};
        for (int x = 0; x < kWidth; ++x) {
            const auto &w = wanted[std::size_t(y) * kWidth + x];
            const std::array<double, 3> aim{w[0] + carry[0], w[1] + carry[1], w[2] + carry[2]};
            int best = from;
            for (int i = from; i < to; ++i)
                if (distance(palette[i], aim) < distance(palette[best], aim))
                    best = i;
            tile.at(x, y) = std::uint8_t(best);
            carry = {aim[0] - qRed(palette[best]), aim[1] - qGreen(palette[best]),
                     aim[2] - qBlue(palette[best])};
        }
    }

    // A shade no row picked goes to the pixel that wanted it most.
    std::vector<int> uses(palette.size(), 0);
    for (int y = 2; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ++uses[tile.at(x, y)];
    for (int i = 2; i < palette.size(); ++i) {
        if (uses[i] > 0)
            continue;
        double bestDistance = 1e30;
        int bestX = 0, bestY = 3;
        for (int y = (i < firstBelow ? 2 : 3); y <= (i < firstBelow ? 2 : kHeight - 1); ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (uses[tile.at(x, y)] < 2)
                    continue;
                const double d = distance(palette[i], wanted[std::size_t(y) * kWidth + x]);
                if (d < bestDistance) {
                    bestDistance = d;
                    bestX = x;
                    bestY = y;
                }
            }
        --uses[tile.at(bestX, bestY)];
        tile.at(bestX, bestY) = std::uint8_t(i);
        ++uses[i];
    }

    // Last, trim each row's average: swap single pixels to a neighbouring shade
    // while that brings the average nearer its aim.
    for (int y = 2; y < kHeight; ++y) {
        const auto aim = rowMean(y);
        const int to = (y == 2) ? firstBelow : int(palette.size());
        for (int pass = 0; pass < 200; ++pass) {
            std::array<double, 3> error{-aim[0] * kWidth, -aim[1] * kWidth, -aim[2] * kWidth};
            for (int x = 0; x < kWidth; ++x) {
                const QRgb c = palette[tile.at(x, y)];
                error[0] += qRed(c);
                error[1] += qGreen(c);
                error[2] += qBlue(c);
            }
            auto cost = [](const std::array<double, 3> &e) {
                return e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
            };
            double bestGain = 0.0;
            int bestX = -1, bestIndex = 0;
            for (int x = 0; x < kWidth; ++x) {
                const int now = tile.at(x, y);
                if (uses[now] < 2)
                    continue;
                const QRgb c = palette[now];
                const auto &w = wanted[std::size_t(y) * kWidth + x];
                for (int i = 2; i < to; ++i) {
                    const QRgb n = palette[i];
                    // Only shades close to what the pixel wanted.
                    if (distance(n, w) > distance(c, w) + 120.0)
                        continue;
                    const std::array<double, 3> moved{error[0] + qRed(n) - qRed(c),
                                                      error[1] + qGreen(n) - qGreen(c),
                                                      error[2] + qBlue(n) - qBlue(c)};
                    const double gain = cost(error) - cost(moved);
                    if (gain > bestGain) {
                        bestGain = gain;
                        bestX = x;
                        bestIndex = i;
                    }
                }
            }
            if (bestX < 0)
                break;
            --uses[tile.at(bestX, y)];
            tile.at(bestX, y) = std::uint8_t(bestIndex);
            ++uses[bestIndex];
        }
    }
    return tile;
}

} // namespace morvane::art
