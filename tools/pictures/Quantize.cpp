/*
 * Sorts weighted colours into boxes, splitting the box with the largest error in two until there
 * are enough boxes or none has any spread left. Each box caches its error and widest channel,
 * which choose the next box to split and the axis to cut along. Once splitting ends, each box
 * gives one palette colour, its weighted mean, and its entries are mapped to that colour's index.
 */
#include "Quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace morvane::art {

namespace {

struct Entry {
    std::array<int, 3> c;
    int weight;
    QRgb rgb;
};

// The error and channel are cached, so measure() must run again whenever the entries change.
struct Box {
    std::vector<Entry> entries;
    double error = 0.0; // weighted squared distance from the mean
    int channel = 0;    // the channel with the largest spread

    void measure() {
        std::array<double, 3> sum{}, sumSq{};
        double total = 0.0;
        for (const Entry &e : entries) {
            for (int k = 0; k < 3; ++k) {
                sum[k] += double(e.c[k]) * e.weight;
                sumSq[k] += double(e.c[k]) * e.c[k] * e.weight;
            }
            total += e.weight;
        }
        error = 0.0;
        double best = -1.0;
        for (int k = 0; k < 3; ++k) {
            // Equals the weighted sum of squared distances from the mean: 10 and 20, each of
            // weight 1, give 500 - 900 / 2 = 50.
            const double var = sumSq[k] - sum[k] * sum[k] / total;
            error += var;
            if (var > best) {
                best = var;
                channel = k;
            }
        }
        // Rounding can leave a tiny error on a lone colour, and a box of one entry must not be
        // chosen for splitting.
        if (entries.size() < 2)
            error = 0.0;
    }

    QRgb mean() const {
        std::array<double, 3> sum{};
        double total = 0.0;
        for (const Entry &e : entries) {
            for (int k = 0; k < 3; ++k)
                sum[k] += double(e.c[k]) * e.weight;
            total += e.weight;
        }
        return qRgb(int(std::lround(sum[0] / total)), int(std::lround(sum[1] / total)),
                    int(std::lround(sum[2] / total)));
    }
};

} // namespace

Reduction medianCut(const QHash<QRgb, int> &weights, int colours, const QList<QRgb> &avoid) {
    std::vector<Entry> all;
    for (auto it = weights.cbegin(); it != weights.cend(); ++it) {
        // Alpha is forced to 255, so the keys of indexOf are opaque too.
        const QRgb c = it.key() | 0xFF000000u;
        all.push_back({{qRed(c), qGreen(c), qBlue(c)}, it.value(), c});
    }
    // QHash order depends on its seed; sort so the cut is the same every run.
    std::sort(all.begin(), all.end(), [](const Entry &a, const Entry &b) { return a.rgb < b.rgb; });

    std::vector<Box> boxes(1);
    boxes[0].entries = std::move(all);
    boxes[0].measure();
    while (int(boxes.size()) < colours) {
        auto worst = std::max_element(boxes.begin(), boxes.end(),
                                      [](const Box &a, const Box &b) { return a.error < b.error; });
        if (worst->error <= 0.0)
            break;
        Box &box = *worst;
        const int k = box.channel;
        std::stable_sort(box.entries.begin(), box.entries.end(),
                         [k](const Entry &a, const Entry &b) { return a.c[k] < b.c[k]; });
        long total = 0;
        for (const Entry &e : box.entries)
            total += e.weight;
        long running = 0;
        // The cut stays between 1 and size - 1, so neither half is empty: weights 5, 1, 1 cut
        // after the first, 1, 1, 6 after the second.
        std::size_t cut = 1;
        for (std::size_t i = 0; i + 1 < box.entries.size(); ++i) {
            running += box.entries[i].weight;
            cut = i + 1;
            if (2 * running >= total)
                break;
        }
        Box upper;
        upper.entries.assign(box.entries.begin() + long(cut), box.entries.end());
        box.entries.resize(cut);
        box.measure();
        upper.measure();
        // Comes last, since growing the vector may invalidate the reference box.
        boxes.push_back(std::move(upper));
    }

    Reduction result;
    QList<QRgb> taken = avoid;
    for (const Box &box : boxes) {
        QRgb m = box.mean();
        // Two boxes can round to the same mean; step to the nearest free colour.
        for (int step = 1; taken.contains(m); ++step) {
            // Offsets to red run +1, -1, +2, -2, from the unshifted mean.
            const int d = (step % 2 == 1) ? (step + 1) / 2 : -(step / 2);
            const QRgb base = box.mean();
            m = qRgb(std::clamp(qRed(base) + d, 1, 255), qGreen(base), qBlue(base));
        }
        taken.append(m);
        const int index = int(result.palette.size());
        result.palette.append(m);
        for (const Entry &e : box.entries)
            result.indexOf.insert(e.rgb, index);
    }
    return result;
}

} // namespace morvane::art
