#pragma once

#include <QHash>
#include <QList>
#include <QRgb>

namespace morvane::art {

// Reduces a set of colours, each weighted by its pixel count, to at most
// `colours` representatives by median cut. Every input colour maps to the mean
// of its box, so every representative is used by at least one pixel. The
// representatives are made distinct from each other and from `avoid`.
struct Reduction {
    QList<QRgb> palette;
    QHash<QRgb, int> indexOf; // input colour -> index into palette
};

Reduction medianCut(const QHash<QRgb, int> &weights, int colours, const QList<QRgb> &avoid = {});

} // namespace morvane::art
