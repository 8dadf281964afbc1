#include "Pictures.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace morvane::art {

namespace {

struct Run {
    int first;
    int last;
};

// Row by row: the sprite's coloured run and the mask's black run. Where the
// mask is wider the sprite stays black, drawing a thin rim.
constexpr std::array<Run, 32> kSprite{
    {{9, 13}, {8, 15}, {7, 15}, {6, 16}, {5, 17}, {5, 18}, {4, 18}, {3, 19},
     {3, 20}, {2, 20}, {2, 21}, {2, 21}, {2, 21}, {2, 21}, {2, 22}, {2, 22},
     {0, 23}, {0, 23}, {1, 23}, {1, 22}, {2, 22}, {2, 22}, {2, 22}, {2, 22},
     {2, 22}, {2, 22}, {2, 22}, {2, 22}, {2, 22}, {2, 22}, {2, 22}, {2, 22}}};
constexpr std::array<Run, 32> kMask{{{9, 13}, {7, 15}, {6, 16}, {5, 17}, {5, 18}, {4, 18}, {4, 19},
                                     {3, 20}, {3, 20}, {2, 21}, {2, 21}, {1, 21}, {1, 21}, {1, 22},
                                     {1, 22}, {1, 22}, {0, 23}, {0, 23}, {1, 23}, {1, 22}, {1, 22},
                                     {1, 22}, {1, 22}, {1, 22}, {1, 22}, {1, 22}, {1, 22}, {1, 22},
                                     {1, 22}, {1, 22}, {1, 22}, {1, 22}}};

constexpr int kHalf = 24;
constexpr int kDarkest = 24;

// Light comes from the upper left: a round barrel shows a narrow glint a third
// of the way across, a broad lit side and a flank falling off into shadow.
double cylinderShade(double u) {
    const double diffuse = std::max(0.0, std::cos((u - 0.36) * 2.9));
    const double glint = std::exp(-std::pow((u - 0.3) / 0.09, 2.0));
    return std::clamp(0.16 + 0.62 * diffuse + 0.3 * glint, 0.0, 1.0);
}

} // namespace

IndexedImage makeCannon() {
    // A grey ramp: index n is (n, n, n), so 0 is black and 255 white.
    QList<QRgb> greys;
    for (int i = 0; i < 256; ++i)
        greys.append(qRgb(i, i, i));
    IndexedImage cannon(2 * kHalf, 32, greys);

    for (int y = 0; y < 32; ++y) {
        const Run s = kSprite[y];
        const double width = s.last - s.first + 1;
        for (int x = s.first; x <= s.last; ++x) {
            const double u = (x - s.first + 0.5) / width;
            double v = cylinderShade(u);
            if (y == 0) {
                v = 0.5 + 0.45 * cylinderShade(u); // the domed muzzle's face
            } else if (y <= 15) {
                // Barrel rings: a dark groove every third row, a lit lip above it.
                const int phase = y % 3;
                if (phase == 2)
                    v *= 0.5;
                else if (phase == 0)
                    v = std::min(1.0, v * 1.15 + 0.05);
            } else if (y <= 17) {
                // Trunnion lugs out to the cradle, bolted at both ends.
                v = (y == 16 ? 0.92 : 0.62) * (0.6 + 0.4 * cylinderShade(u));
                if (x <= 1 || x >= 22)
                    v = (y == 16) ? 0.7 : 0.4;
            } else {
                // Breech block: a box lit from the left, darker towards the bottom,
                // with a seam across it and rivets at its corners.
                v = 0.66 - 0.012 * (y - 18);
                if (x <= s.first + 1)
                    v = 0.9;
                else if (x >= s.last - 1)
                    v = 0.32;
                if (y == 18)
                    v = std::max(v, 0.8);
                if (y == 22 && x > s.first + 1 && x < s.last - 1)
                    v = 0.38;
                if (y == 23 && x > s.first + 1 && x < s.last - 1)
                    v = 0.76;
                if (y == 31)
                    v = 0.26;
                if ((x == s.first + 3 || x == s.last - 3) && (y == 20 || y == 29))
                    v = 0.98;
            }
            cannon.at(x, y) = std::uint8_t(std::clamp(int(std::lround(v * 255.0)), kDarkest, 255));
        }
    }
    // Glint on the barrel's lit side.
    for (int y = 3; y <= 5; ++y)
        cannon.at(9, y) = 255;
    // Breech opening: a dark bore with a lit ring around it.
    for (int y = 26; y <= 30; ++y)
        for (int x = 8; x <= 14; ++x)
            cannon.at(x, y) = (y == 26 || x == 8) ? 200 : 110;
    for (int y = 27; y <= 29; ++y)
        for (int x = 9; x <= 13; ++x)
            cannon.at(x, y) = std::uint8_t(kDarkest + 6 * (y - 27) + ((x == 13) ? 0 : 2));
    cannon.at(13, 27) = kDarkest;

    // Mask half: black where the cannon covers the ground, white elsewhere.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < kHalf; ++x)
            cannon.at(kHalf + x, y) = (x >= kMask[y].first && x <= kMask[y].last) ? 0 : 255;
    return cannon;
}

} // namespace morvane::art
