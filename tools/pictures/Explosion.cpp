#include "Pictures.h"

#include "Quantize.h"
#include "Rng.h"

#include <QRect>
#include <algorithm>
#include <array>
#include <cmath>

namespace morvane::art {

namespace {

constexpr int kWidth = 128;
constexpr int kFrameRows = 50;
constexpr int kFrames = 7;
constexpr int kTankTop = 32;  // frame row of tank picture row 0
constexpr int kTankRows = 18; // tank picture rows 0..17 are repeated
constexpr int kColours = 255;

using Colour = std::array<double, 3>;

Colour mix(const Colour &a, const Colour &b, double f)
{
    return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
}

Colour scaled(const Colour &a, double f) { return {a[0] * f, a[1] * f, a[2] * f}; }

// Fire by heat: embers, red, orange, yellow, a white-hot core.
Colour fireColour(double t)
{
    struct Stop {
        double t;
        Colour c;
    };
    static const std::array<Stop, 7> stops{{{0.0, {60, 8, 2}},
                                            {0.15, {128, 20, 2}},
                                            {0.35, {200, 52, 4}},
                                            {0.55, {244, 120, 12}},
                                            {0.72, {255, 180, 40}},
                                            {0.88, {255, 228, 120}},
                                            {1.0, {255, 252, 220}}}};
    t = std::clamp(t, 0.0, 1.0);
    for (std::size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].t)
            return mix(stops[i - 1].c, stops[i].c, (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t));
    return stops.back().c;
}

struct Blob {
    double x;
    double y;
    double rx;
    double ry;
};

// A soft field made of overlapping ellipses, frayed by noise: 1 in the middle
// of a blob, falling to 0 at its rim.
double blobField(const std::vector<Blob> &blobs, double x, double y, double fray, std::uint32_t seed,
                 double cell = 6.0)
{
    double v = 0.0;
    for (const Blob &b : blobs) {
        const double dx = (x - b.x) / b.rx;
        const double dy = (y - b.y) / b.ry;
        v = std::max(v, 1.0 - std::sqrt(dx * dx + dy * dy));
    }
    if (fray > 0.0)
        v += fray * (fractalNoise(x, y, cell, 3, seed) - 0.5);
    return v;
}

// One frame being painted in full colour. Pixels nothing was painted on stay
// pure black; everything else keeps at least a glimmer, so a dim fringe never
// turns into background.
struct Frame {
    std::array<Colour, kWidth * kFrameRows> colour{};
    std::array<bool, kWidth * kFrameRows> painted{};
    std::array<bool, kWidth * kFrameRows> tank{};

    Colour &at(int x, int y) { return colour[std::size_t(y) * kWidth + x]; }
    bool &isPainted(int x, int y) { return painted[std::size_t(y) * kWidth + x]; }
    bool &isTank(int x, int y) { return tank[std::size_t(y) * kWidth + x]; }
    bool inside(int x, int y) const { return x >= 0 && x < kWidth && y >= 0 && y < kFrameRows; }

    void paint(int x, int y, const Colour &c)
    {
        if (!inside(x, y))
            return;
        at(x, y) = c;
        isPainted(x, y) = true;
    }
    void erase(int x, int y)
    {
        at(x, y) = {0, 0, 0};
        isPainted(x, y) = false;
        isTank(x, y) = false;
    }
    // Lays a translucent layer over what is there (or over the black sky).
    void layer(int x, int y, const Colour &c, double alpha)
    {
        if (!inside(x, y) || alpha <= 0.0)
            return;
        at(x, y) = mix(at(x, y), c, std::min(alpha, 1.0));
        isPainted(x, y) = true;
    }
};

Colour rgbOf(QRgb c) { return {double(qRed(c)), double(qGreen(c)), double(qBlue(c))}; }

// Where each frame's fire, smoke and debris may touch the repeated tank (frame
// rows 32..47); elsewhere the tank shows as it is.
const std::array<QRect, kFrames> kDisturbed{{QRect(QPoint(46, 32), QPoint(65, 41)),
                                             QRect(QPoint(44, 32), QPoint(65, 43)),
                                             QRect(QPoint(34, 32), QPoint(85, 47)),
                                             QRect(QPoint(26, 32), QPoint(95, 47)),
                                             QRect(QPoint(26, 32), QPoint(95, 47)),
                                             QRect(QPoint(0, 32), QPoint(95, 47)),
                                             QRect(QPoint(0, 32), QPoint(95, 47))}};

class ExplosionPainter {
public:
    explicit ExplosionPainter(const IndexedImage &tank) : m_tank(tank) {}

    Frame frame(int k);

private:
    void tankTop(Frame &f, bool withHatch);
    void hatch(Frame &f, double cx, double top, double tilt);
    void fire(Frame &f, const std::vector<Blob> &blobs, double fray, double heat, double dim,
              const QRect &bounds, std::uint32_t seed);
    void smoke(Frame &f, const std::vector<Blob> &blobs, const Colour &tint, double thickness,
               const QRect &bounds, std::uint32_t seed);
    void piece(Frame &f, int x, int y, int shape, double glow);
    void scorch(Frame &f, const QRect &area, double amount, std::uint32_t seed);

    const IndexedImage &m_tank;
};

void ExplosionPainter::tankTop(Frame &f, bool withHatch)
{
    for (int ty = 0; ty < kTankRows; ++ty) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t index = m_tank.at(x, ty);
            const bool isHatch = ty >= 2 && ty <= 5 && x >= 48 && x <= 63;
            if (index == 0 || (isHatch && !withHatch))
                continue;
            f.paint(x, kTankTop + ty, rgbOf(m_tank.palette[index]));
            f.isTank(x, kTankTop + ty) = true;
        }
    }
}

// The hatch lid, 16 x 4, tilted by `tilt` rows over its length.
void ExplosionPainter::hatch(Frame &f, double cx, double top, double tilt)
{
    for (int hx = 0; hx < 16; ++hx) {
        const double lift = tilt * (hx - 7.5) / 16.0;
        for (int hy = 0; hy < 4; ++hy) {
            const int x = int(std::lround(cx - 8 + hx));
            const int y = int(std::lround(top + hy + lift));
            f.paint(x, y, rgbOf(m_tank.colour(48 + hx, 2 + hy)));
        }
    }
}

void ExplosionPainter::fire(Frame &f, const std::vector<Blob> &blobs, double fray, double heat,
                            double dim, const QRect &bounds, std::uint32_t seed)
{
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            const double v = blobField(blobs, x, y, fray, seed, 5.0);
            if (v <= 0.0)
                continue;
            const double t = std::min(1.0, v * heat);
            const double alpha = std::min(1.0, v * 3.5);
            f.layer(x, y, scaled(fireColour(t), dim), alpha);
        }
    }
}

void ExplosionPainter::smoke(Frame &f, const std::vector<Blob> &blobs, const Colour &tint,
                             double thickness, const QRect &bounds, std::uint32_t seed)
{
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            const double v = blobField(blobs, x, y, 0.5, seed, 7.0);
            if (v <= 0.02)
                continue;
            // Billows: lit tops, shaded undersides, dim and thin at the fringe.
            const double billow = fractalNoise(x + 40, y, 4.0, 2, seed + 7u);
            const double shade = std::clamp(0.35 + 0.9 * billow + 1.2 * v, 0.12, 1.15);
            const double alpha = std::min(1.0, v * thickness);
            f.layer(x, y, scaled(tint, shade * std::min(1.0, 0.25 + 2.0 * v)), alpha);
        }
    }
}

// A fragment of the tank: a plate, a rod or a clod, dark metal with a hot edge.
void ExplosionPainter::piece(Frame &f, int x, int y, int shape, double glow)
{
    static const std::array<std::array<const char *, 3>, 5> shapes{{
        {"##", ".#", ""},
        {"#.", "##", "#."},
        {"###", "", ""},
        {"#", "#", "#"},
        {".#", "##", ""},
    }};
    const Colour metal{58, 62, 60};
    const Colour hot{150, 70, 30};
    for (int row = 0; row < 3; ++row) {
        const char *line = shapes[std::size_t(shape)][std::size_t(row)];
        for (int col = 0; line[col] != '\0'; ++col) {
            if (line[col] != '#')
                continue;
            const double edge = (row == 0 ? 1.0 : 0.4) * glow;
            f.paint(x + col, y + row, mix(metal, hot, edge));
        }
    }
}

// Blackens the burnt parts of the tank.
void ExplosionPainter::scorch(Frame &f, const QRect &area, double amount, std::uint32_t seed)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!f.isTank(x, y))
                continue;
            const double n = fractalNoise(x, y, 4.0, 2, seed);
            const double a = std::clamp(amount * (0.6 + 0.8 * n), 0.0, 0.85);
            f.at(x, y) = mix(f.at(x, y), Colour{34, 30, 26}, a);
        }
}

Frame ExplosionPainter::frame(int k)
{
    Frame f;
    switch (k) {
    case 1: {
        // The hatch pops up; a flash inside the turret.
        tankTop(f, false);
        hatch(f, 56, 31, 0);
        for (int y = 35; y <= 37; ++y)
            for (int x = 51; x <= 59; ++x) {
                const double v = 1.0 - std::abs(x - 55.0) / 5.0 - 0.25 * (37 - y);
                if (v > 0.0)
                    f.layer(x, y, fireColour(0.5 + 0.5 * v), std::min(1.0, 2.5 * v));
            }
        for (int y = 38; y <= 40; ++y)
            for (int x = 51; x <= 59; ++x) {
                const double v = 1.0 - std::abs(x - 55.0) / 6.0 - 0.12 * (y - 38);
                f.paint(x, y, fireColour(0.62 + 0.38 * v));
            }
        break;
    }
    case 2: {
        // A jet of fire out of the hatch opening throws the lid higher.
        tankTop(f, false);
        hatch(f, 56, 25, 0);
        for (int y = 29; y <= 42; ++y)
            for (int x = 48; x <= 59; ++x) {
                const double across = std::abs(x - 53.5) / 6.2;
                const double flicker = fractalNoise(x, y * 0.6, 2.5, 2, 202u) - 0.5;
                double v = 1.0 - across * across + 0.5 * flicker;
                if (y < 32)
                    v -= 0.12 * (32 - y) * across * 2.0; // it narrows under the lid
                if (y >= 38)
                    v = std::max(v, 0.95 - 0.2 * (y - 38) - 0.4 * across);
                if (v <= 0.0)
                    continue;
                f.layer(x, y, fireColour(0.35 + 0.65 * v), std::min(1.0, 2.5 * v));
            }
        // Glow on the turret roof either side of the jet.
        for (int y = 38; y <= 41; ++y)
            for (int x = 44; x <= 65; ++x)
                if (f.isTank(x, y) && (x < 48 || x > 59))
                    f.at(x, y) = mix(f.at(x, y), Colour{230, 120, 30},
                                     0.45 * std::max(0.0, 1.0 - std::abs(x - 53.5) / 12.0) *
                                         (1.0 - 0.2 * (y - 38)));
        break;
    }
    case 3: {
        // Flames over the turret; the lid tumbles away to the upper left.
        tankTop(f, false);
        smoke(f, {{58, 22, 16, 5}, {50, 19, 8, 3.5}, {68, 20, 9, 3.5}}, {70, 58, 50}, 1.4,
              QRect(QPoint(34, 16), QPoint(86, 31)), 301u);
        fire(f,
             {{60, 40, 22, 8}, {50, 33, 7, 8}, {62, 30, 8, 10}, {72, 34, 7, 7}, {44, 37, 6, 5},
              {79, 38, 4, 4}, {56, 24, 4, 6}, {66, 22, 3, 5}},
             0.5, 1.05, 1.0, QRect(QPoint(38, 17), QPoint(81, 45)), 303u);
        hatch(f, 27, 17, -4);
        break;
    }
    case 4: {
        // The fireball at its largest, pieces flying.
        tankTop(f, false);
        smoke(f, {{60, 10, 22, 6}, {42, 14, 10, 5}, {78, 13, 11, 5}}, {64, 52, 44}, 1.5,
              QRect(QPoint(26, 4), QPoint(95, 24)), 401u);
        fire(f,
             {{61, 25, 30, 17}, {46, 30, 16, 14}, {76, 30, 16, 14}, {53, 14, 13, 10},
              {69, 13, 13, 10}, {61, 38, 22, 8}, {33, 31, 5, 6}, {89, 30, 5, 6}},
             0.45, 1.35, 1.0, QRect(QPoint(30, 6), QPoint(91, 46)), 403u);
        piece(f, 99, 3, 3, 0.8);
        piece(f, 16, 9, 0, 0.7);
        piece(f, 24, 4, 2, 0.9);
        piece(f, 104, 13, 1, 0.6);
        piece(f, 96, 19, 4, 0.8);
        piece(f, 20, 22, 2, 0.5);
        piece(f, 112, 24, 0, 0.4);
        break;
    }
    case 5: {
        // The fireball rises and dims; smoke closes over it, pieces come down.
        tankTop(f, false);
        scorch(f, QRect(QPoint(36, 38), QPoint(81, 47)), 0.35, 501u);
        smoke(f,
              {{60, 13, 26, 9}, {40, 18, 12, 7}, {82, 17, 12, 7}, {60, 26, 20, 9},
               {50, 7, 10, 3}, {70, 7, 10, 3}},
              {82, 66, 54}, 1.6, QRect(QPoint(26, 5), QPoint(95, 40)), 502u);
        fire(f, {{60, 20, 17, 10}, {50, 27, 9, 8}, {70, 27, 9, 8}, {60, 36, 14, 5}}, 0.5, 0.75,
             0.78, QRect(QPoint(34, 8), QPoint(86, 44)), 503u);
        piece(f, 104, 10, 0, 0.3);
        piece(f, 14, 16, 2, 0.3);
        piece(f, 110, 21, 3, 0.2);
        piece(f, 19, 27, 4, 0.2);
        piece(f, 99, 28, 2, 0.2);
        break;
    }
    case 6: {
        // A grey-brown cloud drifts back over the hull; debris lies at the rear.
        tankTop(f, false);
        scorch(f, QRect(QPoint(34, 38), QPoint(83, 47)), 0.5, 601u);
        smoke(f,
              {{50, 15, 32, 10}, {28, 19, 16, 8}, {16, 23, 10, 6}, {72, 14, 18, 8},
               {60, 27, 22, 8}, {38, 9, 12, 4}, {62, 8, 12, 4}, {84, 22, 8, 7}},
              {118, 104, 90}, 1.5, QRect(QPoint(7, 5), QPoint(90, 40)), 602u);
        // A last glow deep in the smoke over the hatch opening.
        fire(f, {{56, 35, 8, 3}}, 0.5, 0.35, 0.8, QRect(QPoint(46, 32), QPoint(66, 40)), 603u);
        piece(f, 6, 45, 4, 0.1);
        piece(f, 14, 46, 2, 0.0);
        piece(f, 20, 44, 0, 0.1);
        piece(f, 26, 46, 2, 0.0);
        break;
    }
    case 7: {
        // The wreck: a scorched turret, a thin puff of smoke, debris at the rear.
        tankTop(f, false);
        scorch(f, QRect(QPoint(32, 38), QPoint(87, 47)), 0.65, 701u);
        for (int y = 14; y <= 40; ++y) {
            const double rise = (40 - y) / 26.0;
            const double centre = 56 - 5.0 * std::sin(rise * 2.6) - 4.0 * rise;
            const double width = 2.2 + 5.5 * rise;
            for (int x = int(centre - width - 2); x <= int(centre + width + 2); ++x) {
                const double d = std::abs(x - centre) / width;
                double v = 1.0 - d * d + 0.6 * (fractalNoise(x, y, 3.0, 2, 702u) - 0.5);
                v *= std::min(1.0, (y - 13) / 4.0);
                if (v <= 0.05)
                    continue;
                const double shade = 0.45 + 0.5 * fractalNoise(x + 9, y, 3.0, 2, 703u);
                f.layer(x, y, scaled(Colour{128, 116, 104}, shade), std::min(1.0, 1.2 * v));
            }
        }
        // Embers in the open hatch.
        for (int x = 50; x <= 58; x += 4)
            f.paint(x, 38, fireColour(0.3));
        piece(f, 6, 45, 4, 0.0);
        piece(f, 14, 46, 2, 0.0);
        piece(f, 20, 44, 0, 0.0);
        piece(f, 26, 46, 2, 0.0);
        break;
    }
    default:
        break;
    }

    // Keep the tank exact away from the explosion, and the hull's top rows
    // exactly as in the tank picture, so that frames join the hull below.
    Frame plain;
    ExplosionPainter(m_tank).tankTop(plain, true);
    for (int y = kTankTop; y < kFrameRows; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (y >= 48 || !kDisturbed[std::size_t(k - 1)].contains(x, y)) {
                f.at(x, y) = plain.at(x, y);
                f.isPainted(x, y) = plain.isPainted(x, y);
            }
        }
    return f;
}

QRgb quantise(const Colour &c)
{
    const int r = std::clamp(int(std::lround(c[0])), 0, 255);
    const int g = std::clamp(int(std::lround(c[1])), 0, 255);
    const int b = std::clamp(int(std::lround(c[2])), 0, 255);
    if (r + g + b == 0)
        return qRgb(3, 2, 2); // painted, however faintly: not background
    return qRgb(r, g, b);
}

} // namespace

IndexedImage makeExplosion(const IndexedImage &tank)
{
    ExplosionPainter painter(tank);
    std::vector<QRgb> strip(std::size_t(kWidth) * kFrameRows * kFrames, qRgb(0, 0, 0));
    for (int k = 1; k <= kFrames; ++k) {
        Frame f = painter.frame(k);
        for (int y = 0; y < kFrameRows; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (f.isPainted(x, y))
                    strip[(std::size_t(k - 1) * kFrameRows + y) * kWidth + x] = quantise(f.at(x, y));
    }

    // The tank's own colours keep their entries; fire and smoke share the rest.
    QList<QRgb> fixed{qRgb(0, 0, 0)};
    for (QRgb c : tank.palette)
        if (!fixed.contains(c))
            fixed.append(c);
    QHash<QRgb, int> weights;
    QList<QRgb> present{qRgb(0, 0, 0)};
    for (QRgb c : strip) {
        if (fixed.contains(c)) {
            if (!present.contains(c))
                present.append(c);
        } else {
            weights[c] += 1;
        }
    }
    const Reduction reduced = medianCut(weights, kColours - int(present.size()), present);
    QList<QRgb> rest = reduced.palette;
    QList<int> order(rest.size());
    for (int i = 0; i < rest.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&rest](int a, int b) {
        const int la = qRed(rest[a]) * 3 + qGreen(rest[a]) * 6 + qBlue(rest[a]);
        const int lb = qRed(rest[b]) * 3 + qGreen(rest[b]) * 6 + qBlue(rest[b]);
        return la < lb || (la == lb && rest[a] < rest[b]);
    });
    QList<QRgb> palette = present;
    QList<int> newIndex(rest.size());
    for (int i = 0; i < order.size(); ++i) {
        newIndex[order[i]] = int(palette.size());
        palette.append(rest[order[i]]);
    }

    IndexedImage image(kWidth, kFrameRows * kFrames, palette);
    for (std::size_t i = 0; i < strip.size(); ++i) {
        const QRgb c = strip[i];
        const int index = present.indexOf(c);
        image.pixels[i] = std::uint8_t(index >= 0 ? index : newIndex[reduced.indexOf.value(c)]);
    }
    return image;
}

} // namespace morvane::art
