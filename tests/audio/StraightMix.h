#pragma once

// What an output's tests hold what the server took against: the mix made straight
// through, with each sound at the frame the test expects it.

#include "stream/Mix.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace morvane {

struct Placed {
    int index;
    int64_t frame;
};

inline Mix straightMix(const SoundSet &set, int rate, const std::vector<Placed> &placed) {
    Mix straight(set, rate);
    for (const Placed &p : placed)
        straight.start(p.index, p.frame);
    return straight;
}

// Where what the server took (left channel) first differs from `straight`; empty
// when it is the straight mix frame for frame.
inline QString differenceFrom(const Mix &straight, const std::vector<float> &heard) {
    std::vector<float> want(heard.size() * 2);
    straight.render(0, want.data(), int(heard.size()));
    for (size_t k = 0; k < heard.size(); ++k)
        if (heard[k] != want[2 * k])
            return QStringLiteral("heard %1, the straight mix %2, at frame %3")
                .arg(heard[k])
                .arg(want[2 * k])
                .arg(k);
    return {};
}

inline float loudestOf(const std::vector<float> &heard) {
    float loudest = 0;
    for (float x : heard)
        loudest = std::max(loudest, std::abs(x));
    return loudest;
}

} // namespace morvane
