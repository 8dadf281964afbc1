#include "Pictures.h"

#include "Noise.h"
#include "Quantize.h"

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

Colour mix(const Colour &a, const Colour &b, double f) {
    return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
}

Colour scaled(const Colour &a, double f) {
    return {a[0] * f, a[1] * f, a[2] * f};
}

// Fire by heat: embers, red, orange, yellow, a white-hot core.
Colour fireColour(double t) {
    struct Stop {
        double t;
        Colour c;
    };
    static const std::array<Stop, 7> stops{{{0.0, {84, 14, 4}},
                                            {0.15, {150, 26, 4}},
                                            {0.35, {212, 62, 6}},
                                            {0.55, {246, 128, 16}},
                                            {0.72, {255, 184, 44}},
                                            {0.88, {255, 230, 124}},
                                            {1.0, {255, 252, 222}}}};
    t = std::clamp(t, 0.0, 1.0);
    for (std::size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].t)
            return mix(stops[i - 1].c, stops[i].c,
                       (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t));
    return stops.back().c;
}

struct Blob {
    double x;
    double y;
    double rx;
    double ry;
};

// A billowing cloud: ellipses melted into one another, its rim frayed by
// warped noise. The field is about 1 deep inside and 0 at the rim.
struct Cloud {
    std::vector<Blob> blobs;
    double fray = 0.4;
    double cell = 5.0;
    std::uint32_t seed = 1;
    Blob core{0, 0, 0, 0}; // where a fireball burns hottest; none when its size is 0

    double field(double x, double y) const {
        const double wx = x + 4.0 * (valueNoise(x, y, 7.0, seed + 11u) - 0.5);
        const double wy = y + 4.0 * (valueNoise(x, y, 7.0, seed + 13u) - 0.5);
        double sum = 0.0;
        for (const Blob &b : blobs) {
            const double dx = (wx - b.x) / b.rx;
            const double dy = (wy - b.y) / b.ry;
            sum += std::exp(-6.0 * std::sqrt(dx * dx + dy * dy));
        }
        // Smooth union: distance to the nearest blob, with the seams filled in.
        const double d = -std::log(std::max(sum, 1e-12)) / 6.0;
        return 1.0 - d + fray * (fractalNoise(wx, wy, cell, 3, seed) - 0.5);
    }
};

// One frame being painted in full colour. Pixels nothing was painted on stay
// pure black; everything else keeps at least a glimmer, so a dim fringe never
// turns into background.
struct Frame {
    std::array<Colour, kWidth * kFrameRows> colour{};
    std::array<bool, kWidth * kFrameRows> painted{};
    std::array<bool, kWidth * kFrameRows> tank{};

    static std::size_t index(int x, int y) { return std::size_t(y) * kWidth + x; }
    static bool inside(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kFrameRows; }
    Colour &at(int x, int y) { return colour[index(x, y)]; }
    bool isTank(int x, int y) const { return inside(x, y) && tank[index(x, y)]; }

    void paint(int x, int y, const Colour &c) {
        if (!inside(x, y))
            return;
        at(x, y) = c;
        painted[index(x, y)] = true;
        tank[index(x, y)] = false;
    }
    // Lays a translucent layer over what is there, or over the black sky.
    void layer(int x, int y, const Colour &c, double alpha) {
        if (!inside(x, y) || alpha <= 0.0)
            return;
        at(x, y) = mix(at(x, y), c, std::min(alpha, 1.0));
        painted[index(x, y)] = true;
    }
};

Colour rgbOf(QRgb c) {
    return {double(qRed(c)), double(qGreen(c)), double(qBlue(c))};
}

// Where each frame's fire, smoke and debris may touch the repeated tank (frame
// rows 32..47); elsewhere the tank shows as it is, and rows 48..49 always do.
const std::array<std::vector<QRect>, kFrames> kDisturbed{{
    {QRect(QPoint(46, 32), QPoint(65, 41))},
    {QRect(QPoint(44, 32), QPoint(65, 43))},
    {QRect(QPoint(34, 32), QPoint(85, 47))},
    {QRect(QPoint(26, 32), QPoint(95, 47))},
    {QRect(QPoint(26, 32), QPoint(95, 47))},
    {QRect(QPoint(32, 32), QPoint(85, 47)), QRect(QPoint(0, 40), QPoint(31, 47))},
    {QRect(QPoint(30, 32), QPoint(89, 47)), QRect(QPoint(0, 40), QPoint(31, 47))},
}};

class ExplosionPainter {
public:
    explicit ExplosionPainter(const IndexedImage &tank) : m_tank(tank) {}

    Frame frame(int k) const;

private:
    void hatchPopsUp(Frame &f) const;
    void fireJet(Frame &f) const;
    void flamesOverTurret(Frame &f) const;
    void fireballAtLargest(Frame &f) const;
    void fireballRises(Frame &f) const;
    void cloudDrifts(Frame &f) const;
    void wreck(Frame &f) const;
    void restoreUndisturbed(Frame &f, int k) const;
    void tankTop(Frame &f, bool withHatch) const;
    void hatch(Frame &f, double left, double top, double tilt) const;
    // A fireball: fire inside, a smoky rim around it. Heat scales the fire's
    // brightness, dim darkens all of it; fire only shows inside fireArea.
    void fireball(Frame &f, const Cloud &cloud, double fireEdge, double heat, double dim,
                  const QRect &area, const QRect &fireArea, const Colour &smoke) const;
    void smoke(Frame &f, const Cloud &cloud, const Colour &tint, const QRect &area) const;
    void piece(Frame &f, int x, int y, int shape, double glow, int trailX, int trailY) const;
    void scorch(Frame &f, const QRect &area, double amount, std::uint32_t seed) const;
    void glowOnTank(Frame &f, double cx, double cy, double radius, double strength) const;

    const IndexedImage &m_tank;
};

void ExplosionPainter::tankTop(Frame &f, bool withHatch) const {
    for (int ty = 0; ty < kTankRows; ++ty)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t index = m_tank.at(x, ty);
            const bool isHatch = ty >= 2 && ty <= 5 && x >= 48 && x <= 63;
            if (index == 0 || (isHatch && !withHatch))
                continue;
            f.paint(x, kTankTop + ty, rgbOf(m_tank.palette[index]));
            f.tank[Frame::index(x, kTankTop + ty)] = true;
        }
}

// The hatch lid, 16 x 4, its right end raised by `tilt` rows.
void ExplosionPainter::hatch(Frame &f, double left, double top, double tilt) const {
    for (int hx = 0; hx < 16; ++hx) {
        const double lift = tilt * hx / 15.0;
        for (int hy = 0; hy < 4; ++hy)
            f.paint(int(std::lround(left + hx)), int(std::lround(top + hy - lift)),
                    rgbOf(m_tank.colour(48 + hx, 2 + hy)));
    }
}

void ExplosionPainter::fireball(Frame &f, const Cloud &cloud, double fireEdge, double heat,
                                double dim, const QRect &area, const QRect &fireArea,
                                const Colour &smoke) const {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double v = cloud.field(x, y);
            if (v <= 0.0)
                continue;
            if (v > fireEdge && fireArea.contains(x, y)) {
                const double depth = (v - fireEdge) / (1.0 - fireEdge);
                const double flicker = fractalNoise(x, y, 3.0, 2, cloud.seed + 5u) - 0.5;
                // Hottest in the core, cooling to red at the rim, so the lobes
                // round its edge do not burn as bright as its heart.
                double coreHeat = 1.0;
                if (cloud.core.rx > 0.0) {
                    const double dx = (x - cloud.core.x) / cloud.core.rx;
                    const double dy = (y - cloud.core.y) / cloud.core.ry;
                    coreHeat = std::clamp(1.15 - 0.6 * (dx * dx + dy * dy), 0.35, 1.0);
                }
                const double t =
                    std::clamp(0.2 + heat * coreHeat * (0.9 * depth + 0.35 * flicker), 0.0, 1.0);
                f.layer(x, y, scaled(fireColour(t), dim), std::min(1.0, v * 5.0));
            } else {
                // Smoke rolling round the fire, lit red from inside, fading out.
                const double glow = std::clamp(v / fireEdge, 0.0, 1.0);
                const double billow = fractalNoise(x + 31, y, 3.5, 2, cloud.seed + 9u);
                Colour c = mix(scaled(smoke, 0.55 + 0.7 * billow), scaled(Colour{150, 52, 20}, dim),
                               glow * glow * 0.8);
                f.layer(x, y, c, std::min(1.0, v * 5.0));
            }
        }
}

void ExplosionPainter::smoke(Frame &f, const Cloud &cloud, const Colour &tint,
                             const QRect &area) const {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double v = cloud.field(x, y);
            if (v <= 0.0)
                continue;
            // Billows lit from above: each puff is lighter on top than below.
            const double above = cloud.field(x, y - 2.0);
            const double billow = fractalNoise(x + 17, y, 3.0, 2, cloud.seed + 7u);
            const double light =
                std::clamp(0.72 + 0.5 * (billow - 0.5) + 1.6 * (v - above) + 0.25 * v, 0.35, 1.25);
            f.layer(x, y, scaled(tint, light), std::min(1.0, v * 4.0));
        }
}

// A fragment of the tank: dark metal, its leading edge still hot, a faint trail
// of smoke behind it.
void ExplosionPainter::piece(Frame &f, int x, int y, int shape, double glow, int trailX,
                             int trailY) const {
    static const std::array<std::array<const char *, 3>, 5> shapes{{
        {"##", ".#", ""},
        {"#.", "##", "#."},
        {"###", "", ""},
        {"#", "#", "#"},
        {".#", "##", ""},
    }};
    for (int i = 1; i <= 3; ++i)
        f.layer(x + trailX * i, y + trailY * i, Colour{70, 62, 56}, 0.5 / i);
    const Colour metal{62, 66, 64};
    const Colour hot{156, 76, 34};
    for (int row = 0; row < 3; ++row) {
        const char *line = shapes[std::size_t(shape)][std::size_t(row)];
        for (int col = 0; line[col] != '\0'; ++col)
            if (line[col] == '#')
                f.paint(x + col, y + row, mix(metal, hot, (row == 0 ? 1.0 : 0.45) * glow));
    }
}

// Blackens the burnt parts of the tank.
void ExplosionPainter::scorch(Frame &f, const QRect &area, double amount,
                              std::uint32_t seed) const {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!f.isTank(x, y))
                continue;
            const double n = fractalNoise(x, y, 4.0, 2, seed);
            const double a = std::clamp(amount * (0.5 + 1.0 * n), 0.0, 0.85);
            f.at(x, y) = mix(f.at(x, y), Colour{36, 32, 28}, a);
        }
}

// Firelight falling on the tank near the blast.
void ExplosionPainter::glowOnTank(Frame &f, double cx, double cy, double radius,
                                  double strength) const {
    for (int y = kTankTop; y < 48; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The white vision blocks stay as they are: they would read as flame.
            if (!f.isTank(x, y) || f.at(x, y) == Colour{255, 255, 255})
                continue;
            const double d = std::hypot((x - cx) / radius, (y - cy) / (0.6 * radius));
            if (d < 1.0)
                f.at(x, y) = mix(f.at(x, y), Colour{240, 140, 50}, strength * (1.0 - d));
        }
}

void ExplosionPainter::hatchPopsUp(Frame &f) const {
    // The hatch pops up; a flash inside the turret shows through the opening.
    hatch(f, 48, 31, 0);
    for (int y = 35; y <= 37; ++y)
        for (int x = 51; x <= 59; ++x) {
            const double v = 1.0 - std::abs(x - 55.0) / 4.5 - 0.3 * (37 - y);
            if (v > 0.0)
                f.layer(x, y, fireColour(0.45 + 0.55 * v), std::min(1.0, 2.5 * v));
        }
    for (int y = 38; y <= 40; ++y)
        for (int x = 51; x <= 59; ++x) {
            const double v = 1.0 - std::abs(x - 55.0) / 6.0 - 0.15 * (y - 38);
            f.paint(x, y, fireColour(0.6 + 0.4 * v));
        }
    glowOnTank(f, 55, 39, 10, 0.35);
}

void ExplosionPainter::fireJet(Frame &f) const {
    // A jet of fire out of the hatch opening throws the lid higher.
    hatch(f, 48, 25, 0);
    for (int y = 29; y <= 43; ++y)
        for (int x = 48; x <= 59; ++x) {
            const double across = std::abs(x - 53.5) / 6.0;
            const double flicker = fractalNoise(x, y * 0.5, 2.5, 2, 202u) - 0.5;
            double v = 1.0 - across * across * (y < 38 ? 1.3 : 0.8) + 0.45 * flicker;
            if (y >= 38)
                v *= 1.0 - 0.13 * (y - 38);
            if (v <= 0.0)
                continue;
            f.layer(x, y, fireColour(0.3 + 0.75 * v), std::min(1.0, 3.0 * v));
        }
    glowOnTank(f, 53.5, 39, 12, 0.45);
}

void ExplosionPainter::flamesOverTurret(Frame &f) const {
    // Flames over the turret; the lid tumbles away to the upper left.
    smoke(f, Cloud{{{58, 23, 15, 4}, {52, 19, 8, 3}, {65, 18, 8, 3}}, 0.45, 4.0, 301u},
          {76, 64, 56}, QRect(QPoint(34, 16), QPoint(86, 31)));
    fireball(f,
             Cloud{{{60, 41, 21, 5},
                    {49, 34, 6, 8},
                    {60, 30, 6, 11},
                    {71, 34, 6, 7},
                    {42, 38, 4, 4},
                    {78, 38, 4, 4},
                    {54, 25, 3, 6},
                    {66, 25, 3, 6}},
                   0.45,
                   3.0,
                   303u,
                   {60, 38, 20, 12}},
             0.22, 1.1, 1.0, QRect(QPoint(36, 16), QPoint(83, 47)),
             QRect(QPoint(38, 17), QPoint(81, 47)), {58, 48, 42});
    glowOnTank(f, 60, 40, 26, 0.4);
    hatch(f, 19, 18, 3);
}

void ExplosionPainter::fireballAtLargest(Frame &f) const {
    // The fireball at its largest, pieces flying.
    fireball(f,
             Cloud{{{61, 24, 22, 13},
                    {46, 30, 13, 11},
                    {76, 30, 13, 11},
                    {52, 13, 10, 7.5},
                    {70, 13, 10, 7.5},
                    {61, 38, 20, 7},
                    {34, 32, 7, 6},
                    {88, 31, 7, 6}},
                   0.4,
                   4.0,
                   403u,
                   {61, 27, 26, 18}},
             0.2, 1.3, 1.0, QRect(QPoint(20, 4), QPoint(101, 47)),
             QRect(QPoint(30, 6), QPoint(91, 47)), {64, 50, 42});
    glowOnTank(f, 61, 40, 36, 0.5);
    piece(f, 99, 3, 3, 0.8, -1, 1);
    piece(f, 16, 9, 0, 0.7, 1, 1);
    piece(f, 24, 4, 2, 0.9, 1, 1);
    piece(f, 106, 13, 1, 0.6, -1, 1);
    piece(f, 100, 20, 4, 0.8, -1, 1);
    piece(f, 12, 22, 2, 0.5, 1, 0);
    piece(f, 113, 25, 0, 0.4, -1, 0);
}

void ExplosionPainter::fireballRises(Frame &f) const {
    // The fireball rises and dims to dark orange; pieces come down.
    scorch(f, QRect(QPoint(36, 38), QPoint(81, 47)), 0.3, 501u);
    fireball(f,
             Cloud{{{61, 17, 24, 11},
                    {42, 21, 12, 9},
                    {80, 20, 12, 9},
                    {61, 30, 17, 8},
                    {52, 9, 11, 5},
                    {70, 9, 11, 5},
                    {61, 39, 12, 4}},
                   0.5,
                   4.5,
                   503u,
                   {61, 24, 22, 16}},
             0.42, 0.62, 0.8, QRect(QPoint(24, 5), QPoint(98, 47)),
             QRect(QPoint(30, 6), QPoint(91, 47)), {80, 64, 54});
    glowOnTank(f, 61, 40, 30, 0.3);
    piece(f, 106, 11, 0, 0.3, 0, -1);
    piece(f, 13, 17, 2, 0.3, 0, -1);
    piece(f, 112, 22, 3, 0.2, 0, -1);
    piece(f, 18, 28, 4, 0.2, 0, -1);
    piece(f, 100, 28, 2, 0.2, 0, -1);
}

void ExplosionPainter::cloudDrifts(Frame &f) const {
    // A grey-brown cloud drifts back over the hull; debris lies at the rear.
    scorch(f, QRect(QPoint(34, 38), QPoint(83, 47)), 0.5, 601u);
    smoke(f,
          Cloud{{{48, 16, 24, 8},
                 {28, 20, 13, 7},
                 {15, 24, 8, 5},
                 {70, 15, 15, 7},
                 {58, 26, 18, 5},
                 {38, 10, 10, 4},
                 {60, 9, 11, 4},
                 {83, 22, 7, 6}},
                0.45,
                5.0,
                602u},
          {120, 106, 92}, QRect(QPoint(7, 5), QPoint(90, 31)));
    // Still fed from the hatch opening below.
    smoke(f, Cloud{{{56, 35, 4, 4}, {55, 30, 6, 4}}, 0.35, 3.0, 604u}, {104, 94, 84},
          QRect(QPoint(46, 26), QPoint(66, 38)));
    // The last of the fire, smouldering in the hatch opening.
    for (int y = 34; y <= 38; ++y)
        for (int x = 49; x <= 62; ++x) {
            const double v = 1.0 - std::abs(x - 55.5) / 7.0 - 0.22 * (38 - y) +
                             0.4 * (fractalNoise(x, y, 2.0, 2, 603u) - 0.5);
            if (v > 0.0)
                f.layer(x, y, fireColour(0.1 + 0.4 * v), std::min(1.0, 3.0 * v));
        }
    piece(f, 6, 45, 4, 0.1, 0, 0);
    piece(f, 14, 46, 2, 0.0, 0, 0);
    piece(f, 21, 44, 0, 0.1, 0, 0);
    piece(f, 26, 46, 2, 0.0, 0, 0);
}

void ExplosionPainter::wreck(Frame &f) const {
    // The wreck: a scorched turret, a thin puff of smoke, debris at the rear.
    scorch(f, QRect(QPoint(32, 38), QPoint(87, 47)), 0.65, 701u);
    for (int y = 14; y <= 39; ++y) {
        const double rise = (39 - y) / 25.0;
        const double centre = 56 - 5.0 * std::sin(rise * 2.6) - 5.0 * rise;
        const double width = 1.8 + 5.0 * rise;
        for (int x = int(centre - width - 2); x <= int(centre + width + 2); ++x) {
            const double d = std::abs(x - centre) / width;
            double v = 1.0 - d * d + 0.7 * (fractalNoise(x, y, 3.0, 2, 702u) - 0.5);
            v *= std::min(1.0, (y - 13) / 4.0);
            if (v <= 0.0)
                continue;
            const double shade = 0.55 + 0.5 * fractalNoise(x + 9, y, 3.0, 2, 703u);
            f.layer(x, y, scaled(Colour{120, 112, 104}, shade), std::min(1.0, 1.1 * v));
        }
    }
    for (int x = 51; x <= 59; x += 4)
        f.paint(x, 38, fireColour(0.3)); // embers in the open hatch
    piece(f, 6, 45, 4, 0.0, 0, 0);
    piece(f, 14, 46, 2, 0.0, 0, 0);
    piece(f, 21, 44, 0, 0.0, 0, 0);
    piece(f, 26, 46, 2, 0.0, 0, 0);
}

// Keep the tank exact away from the explosion, and the hull's top rows
// exactly as in the tank picture, so that frames join the hull below.
void ExplosionPainter::restoreUndisturbed(Frame &f, int k) const {
    Frame plain;
    tankTop(plain, true);
    for (int y = kTankTop; y < kFrameRows; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto &areas = kDisturbed[std::size_t(k - 1)];
            const bool disturbed =
                y < 48 && std::any_of(areas.begin(), areas.end(),
                                      [&](const QRect &r) { return r.contains(x, y); });
            if (!disturbed) {
                f.at(x, y) = plain.at(x, y);
                f.painted[Frame::index(x, y)] = plain.painted[Frame::index(x, y)];
            }
        }
}

Frame ExplosionPainter::frame(int k) const {
    Frame f;
    tankTop(f, false);
    // The seven stages of the explosion, in the order they are shown.
    switch (k) {
    case 1:
        hatchPopsUp(f);
        break;
    case 2:
        fireJet(f);
        break;
    case 3:
        flamesOverTurret(f);
        break;
    case 4:
        fireballAtLargest(f);
        break;
    case 5:
        fireballRises(f);
        break;
    case 6:
        cloudDrifts(f);
        break;
    case 7:
        wreck(f);
        break;
    default:
        break;
    }
    restoreUndisturbed(f, k);
    return f;
}

QRgb toRgb(const Colour &c) {
    const int r = std::clamp(int(std::lround(c[0])), 0, 255);
    const int g = std::clamp(int(std::lround(c[1])), 0, 255);
    const int b = std::clamp(int(std::lround(c[2])), 0, 255);
    if (r + g + b == 0)
        return qRgb(3, 2, 2); // painted, however faintly: not background
    return qRgb(r, g, b);
}

} // namespace

IndexedImage makeExplosion(const IndexedImage &tank) {
    const ExplosionPainter painter(tank);
    std::vector<QRgb> strip(std::size_t(kWidth) * kFrameRows * kFrames, qRgb(0, 0, 0));
    for (int k = 1; k <= kFrames; ++k) {
        const Frame f = painter.frame(k);
        for (int y = 0; y < kFrameRows; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (f.painted[Frame::index(x, y)])
                    strip[(std::size_t(k - 1) * kFrameRows + y) * kWidth + x] =
                        toRgb(f.colour[Frame::index(x, y)]);
    }

    // The tank's own colours keep their entries; fire and smoke share the rest.
    QList<QRgb> present{qRgb(0, 0, 0)};
    QHash<QRgb, int> weights;
    for (QRgb c : strip) {
        if (tank.palette.contains(c)) {
            if (!present.contains(c))
                present.append(c);
        } else {
            weights[c] += 1;
        }
    }
    const Reduction reduced = medianCut(weights, kColours - int(present.size()), present);
    QList<int> order(reduced.palette.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    auto brightness = [](QRgb c) { return qRed(c) * 3 + qGreen(c) * 6 + qBlue(c); };
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const QRgb ca = reduced.palette[a], cb = reduced.palette[b];
        return brightness(ca) < brightness(cb) || (brightness(ca) == brightness(cb) && ca < cb);
    });
    QList<QRgb> palette = present;
    QList<int> newIndex(order.size());
    for (int i : order) {
        newIndex[i] = int(palette.size());
        palette.append(reduced.palette[i]);
    }

    IndexedImage image(kWidth, kFrameRows * kFrames, palette);
    for (std::size_t i = 0; i < strip.size(); ++i) {
        const int index = present.indexOf(strip[i]);
        image.pixels[i] =
            std::uint8_t(index >= 0 ? index : newIndex[reduced.indexOf.value(strip[i])]);
    }
    return image;
}

} // namespace morvane::art
