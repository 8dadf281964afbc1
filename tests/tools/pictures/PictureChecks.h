#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSet>
#include <algorithm>

// Small pixel queries shared by the picture tests.
namespace pictures {

struct Run {
    int first;
    int last;
    bool operator==(const Run &o) const { return first == o.first && last == o.last; }
};

inline bool isBlack(QRgb c) {
    return (c & 0x00FFFFFFu) == 0;
}
inline bool isWhite(QRgb c) {
    return (c & 0x00FFFFFFu) == 0x00FFFFFFu;
}
inline int maxChannel(QRgb c) {
    return std::max({qRed(c), qGreen(c), qBlue(c)});
}
// Not the background, yet too dark to tell from it by eye.
inline bool isNearlyBlack(QRgb c) {
    return !isBlack(c) && maxChannel(c) <= 24;
}
inline int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Runs of pixels matching `pred` in row y between columns x0 and x1.
template <typename Pred> QList<Run> runs(const QImage &image, int y, int x0, int x1, Pred pred) {
    QList<Run> result;
    for (int x = x0; x <= x1; ++x) {
        if (!pred(image.pixel(x, y)))
            continue;
        if (!result.isEmpty() && result.back().last == x - 1)
            result.back().last = x;
        else
            result.append({x, x});
    }
    return result;
}

inline QList<Run> nonBlackRuns(const QImage &image, int y, int x0, int x1) {
    return runs(image, y, x0, x1, [](QRgb c) { return !isBlack(c); });
}

// Bounding box of the pixels in `area` that match `pred`; null when none do.
template <typename Pred> QRect boundingBox(const QImage &image, const QRect &area, Pred pred) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pred(image.pixel(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

inline QSet<QRgb> distinctColours(const QImage &image, const QRect &area) {
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            colours.insert(image.pixel(x, y) | 0xFF000000u);
    return colours;
}

// A rectangle from its corner pixels, both included, as the layout tables give them.
inline QRect span(int x0, int x1, int y0, int y1) {
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

} // namespace pictures

Q_DECLARE_METATYPE(pictures::Run)
