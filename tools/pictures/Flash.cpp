#include "Pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace morvane::art {

namespace {

constexpr int kHalf = 10;
constexpr int kRows = 13;
// The flame's runs, row by row, top to bottom: the same in the sprite and the mask.
constexpr std::array<std::array<int, 2>, kRows> kRuns{{{4, 4},
                                                       {3, 4},
                                                       {4, 5},
                                                       {3, 5},
                                                       {3, 6},
                                                       {2, 6},
                                                       {2, 7},
                                                       {1, 9},
                                                       {0, 8},
                                                       {0, 9},
                                                       {0, 9},
                                                       {0, 9},
                                                       {0, 9}}};
// Colours of the flame besides pure black, counting the two embers.
constexpr int kFlameColours = 80;

struct Stop {
    double t;
    double r, g, b;
};

// Dark red at the edges, through orange, to a pale yellow core.
QRgb flameColour(double t) {
    constexpr std::array<Stop, 6> stops{{{0.0, 96, 6, 0},
                                         {0.25, 176, 24, 0},
                                         {0.5, 236, 96, 8},
                                         {0.72, 255, 170, 34},
                                         {0.9, 255, 228, 120},
                                         {1.0, 255, 255, 239}}};
    t = std::clamp(t, 0.0, 1.0);
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].t) {
            const Stop &a = stops[i - 1];
            const Stop &b = stops[i];
            const double f = (t - a.t) / (b.t - a.t);
            return qRgb(int(std::lround(a.r + (b.r - a.r) * f)),
                        int(std::lround(a.g + (b.g - a.g) * f)),
                        int(std::lround(a.b + (b.b - a.b) * f)));
        }
    }
    return qRgb(255, 255, 239);
}

int colourDistance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

} // namespace

IndexedImage makeFlash() {
    // Heat: the blast is hottest just above the muzzle (the bottom rows) on the
    // flame's axis, and cools towards its tip and its sides.
    std::map<std::pair<int, int>, QRgb> flame;
    for (int y = 0; y < kRows; ++y) {
        const auto [first, last] = kRuns[y];
        for (int x = first; x <= last; ++x) {
            const double axis = 4.5 + 0.35 * std::sin(y * 0.9); // a slight flicker
            const double across = std::abs(x - axis) / (y >= 9 ? 4.8 : 1.0 + 0.45 * y);
            const double along = std::clamp((y + 1.5) / 11.0, 0.0, 1.0);
            double t = along * (1.0 - 0.95 * across * across);
            if (y == 12)
                t *= 0.82;                      // the flame's root, darkened by the muzzle's shadow
            t += 0.012 * ((x * 7 + y * 3) % 5); // keeps neighbours apart
            flame[{x, y}] = flameColour(t);
        }
    }
    // The hottest pixel is the core's pale yellow.
    auto hottest = std::max_element(flame.begin(), flame.end(), [](const auto &a, const auto &b) {
        return qGreen(a.second) + qBlue(a.second) < qGreen(b.second) + qBlue(b.second);
    });
    hottest->second = qRgb(255, 255, 239);

    // Exactly kFlameColours - 2 flame colours: merge the closest pairs, or nudge
    // repeats apart, until the count is right.
    const int wanted = kFlameColours - 2;
    auto distinct = [&flame] {
        QList<QRgb> list;
        for (const auto &[pos, c] : flame)
            if (!list.contains(c))
                list.append(c);
        return list;
    };
    for (QList<QRgb> list = distinct(); list.size() != wanted; list = distinct()) {
        if (list.size() > wanted) {
            int best = 1 << 30;
            QRgb from = 0, to = 0;
            for (int i = 0; i < list.size(); ++i)
                for (int j = i + 1; j < list.size(); ++j) {
                    const int d = colourDistance(list[i], list[j]);
                    if (d < best && list[j] != qRgb(255, 255, 239)) {
                        best = d;
                        from = list[j];
                        to = list[i];
                    }
                }
            for (auto &[pos, c] : flame)
                if (c == from)
                    c = to;
        } else {
            std::map<QRgb, int> seen;
            for (auto &[pos, c] : flame) {
                if (seen[c]++ == 1) {
                    // One step less green at a time keeps the hue a flame's.
                    QRgb n = c;
                    while (list.contains(n) && qGreen(n) > qBlue(n))
                        n = qRgb(qRed(n), qGreen(n) - 1, qBlue(n));
                    while (list.contains(n))
                        n = qRgb(qRed(n) - 1, qGreen(n), qBlue(n));
                    c = n;
                    break;
                }
            }
        }
    }

    // Palette: black, white, the two embers, then the flame from coolest to hottest.
    QList<QRgb> palette{qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(16, 0, 0), qRgb(8, 0, 0)};
    QList<QRgb> colours = distinct();
    std::sort(colours.begin(), colours.end(), [](QRgb a, QRgb b) {
        return qRed(a) + qGreen(a) + qBlue(a) < qRed(b) + qGreen(b) + qBlue(b) ||
               (qRed(a) + qGreen(a) + qBlue(a) == qRed(b) + qGreen(b) + qBlue(b) && a < b);
    });
    palette.append(colours);

    IndexedImage image(2 * kHalf, kRows, palette);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kHalf; ++x)
            image.at(kHalf + x, y) = 1;
    for (const auto &[pos, c] : flame) {
        image.at(pos.first, pos.second) = std::uint8_t(palette.indexOf(c));
        image.at(kHalf + pos.first, pos.second) = 0;
    }
    // Two embers thrown off the flame's flanks.
    image.at(6, 2) = 2;
    image.at(8, 6) = 3;
    return image;
}

} // namespace morvane::art
