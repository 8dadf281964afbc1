#include "Pictures.h"

#include "Quantize.h"
#include "Rng.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace morvane::art {

namespace {

constexpr int kWidth = 131;
constexpr int kHeight = 100;
constexpr int kSpeckleColours = 104; // with the two horizon lines, 106
const QRgb kHorizonDark = qRgb(49, 41, 16);
const QRgb kHorizonLight = qRgb(74, 57, 0);

struct Key {
    double y;
    double r, g, b;
};

// The average colour of each speckle row: dark olive under the horizon, warm
// tan further down, sandy in the foreground, a shade darker at the very bottom.
std::array<double, 3> rowMean(int y)
{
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
                f = f * f * (3.0 - 2.0 * f);
            return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
        }
    }
    return {136, 110, 78};
}

} // namespace

IndexedImage makeGround()
{
    // The speckle, in full colour first. Every noise layer repeats after 131
    // columns, so copies side by side join without a seam. Clods get larger
    // towards the bottom, as nearer ground would.
    std::vector<std::array<double, 3>> wanted(std::size_t(kWidth) * kHeight);
    Rng rng(0x6D6F7276616E6501ull);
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
        const double amount = 0.30 + 0.10 * depth;
        for (int x = 0; x < kWidth; ++x) {
            const double l = amount * (light[x] - meanLight);
            const double w = 0.25 * (warmth[x] - meanWarmth);
            wanted[std::size_t(y) * kWidth + x] = {m[0] * (1.0 + l + w), m[1] * (1.0 + l),
                                                   m[2] * (1.0 + l - w)};
        }
    }

    QHash<QRgb, int> weights;
    auto toRgb = [](const std::array<double, 3> &c) {
        return qRgb(std::clamp(int(std::lround(c[0])), 1, 255),
                    std::clamp(int(std::lround(c[1])), 1, 255),
                    std::clamp(int(std::lround(c[2])), 0, 255));
    };
    for (int y = 2; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            weights[toRgb(wanted[std::size_t(y) * kWidth + x])] += 1;
    const Reduction reduced = medianCut(weights, kSpeckleColours, {kHorizonDark, kHorizonLight});

    QList<QRgb> palette{kHorizonDark, kHorizonLight};
    palette.append(reduced.palette);
    IndexedImage tile(kWidth, kHeight, palette);
    for (int x = 0; x < kWidth; ++x) {
        tile.at(x, 0) = 0;
        tile.at(x, 1) = 1;
    }

    // Each row picks the nearest shades while carrying its rounding error along,
    // so that the row's average stays where it was meant to be.
    std::vector<int> uses(palette.size(), 0);
    for (int y = 2; y < kHeight; ++y) {
        std::array<double, 3> carry{};
        for (int x = 0; x < kWidth; ++x) {
            const auto &w = wanted[std::size_t(y) * kWidth + x];
            const std::array<double, 3> aim{w[0] + carry[0], w[1] + carry[1], w[2] + carry[2]};
            int best = 2;
            double bestDistance = 1e30;
            for (int i = 2; i < palette.size(); ++i) {
                const double dr = qRed(palette[i]) - aim[0];
                const double dg = qGreen(palette[i]) - aim[1];
                const double db = qBlue(palette[i]) - aim[2];
                const double d = 0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            tile.at(x, y) = std::uint8_t(best);
            ++uses[best];
            carry = {aim[0] - qRed(palette[best]), aim[1] - qGreen(palette[best]),
                     aim[2] - qBlue(palette[best])};
        }
    }
    // A shade the rows never picked goes to the pixel that wanted it most.
    for (int i = 2; i < palette.size(); ++i) {
        if (uses[i] > 0)
            continue;
        double bestDistance = 1e30;
        int bestX = 0, bestY = 2;
        for (int y = 2; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (uses[tile.at(x, y)] < 2)
                    continue;
                const auto &w = wanted[std::size_t(y) * kWidth + x];
                const double d = std::pow(qRed(palette[i]) - w[0], 2) +
                                 std::pow(qGreen(palette[i]) - w[1], 2) +
                                 std::pow(qBlue(palette[i]) - w[2], 2);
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
    return tile;
}

} // namespace morvane::art
