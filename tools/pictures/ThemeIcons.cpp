#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace morvane::art {

namespace {

// The icon is one scene of filled shapes: the dusk sky over the plain, one of the
// enemy tanks on the horizon and the player's cannon rising from the bottom edge,
// as the game shows them. Each size is laid out afresh in its own pixels, with
// fewer details and edges on whole pixels where pixels are few; the SVG file is
// the same scene at 256 pixels, without the snapping.

struct Stop {
    double at;
    QColor colour;
};

struct Paint {
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    QColor colour;
    QPointF from; // linear: the start; radial: the centre
    QPointF to;   // linear: the end
    double radius = 0;
    std::vector<Stop> stops;
};

Paint solid(const QColor &colour) {
    Paint p;
    p.colour = colour;
    return p;
}

Paint linear(QPointF from, QPointF to, std::vector<Stop> stops) {
    Paint p;
    p.kind = Paint::Kind::Linear;
    p.from = from;
    p.to = to;
    p.stops = std::move(stops);
    return p;
}

Paint radial(QPointF centre, double radius, std::vector<Stop> stops) {
    Paint p;
    p.kind = Paint::Kind::Radial;
    p.from = centre;
    p.radius = radius;
    p.stops = std::move(stops);
    return p;
}

QColor grey(int level, int alpha = 255) {
    return QColor(level, level, level, alpha);
}

struct Layer {
    QPainterPath path;
    Paint paint;
    bool clipped; // to the tile
};

class Scene {
public:
    Scene(int size, bool snap) : m_size(size), m_snap(snap) {}

    int size() const { return m_size; }
    bool snapping() const { return m_snap; }
    // Whether a detail of this least icon size is drawn.
    bool shows(int leastSize) const { return m_size >= leastSize; }
    double snap(double v) const { return m_snap ? std::round(v) : v; }

    void fill(QPainterPath path, const Paint &paint, bool clipped = false) {
        path.setFillRule(Qt::WindingFill);
        m_layers.push_back({std::move(path), paint, clipped});
    }
    void fillRect(const QRectF &r, const Paint &paint, bool clipped = false) {
        QPainterPath path;
        path.addRect(r);
        fill(path, paint, clipped);
    }
    void setTile(const QPainterPath &tile) { m_tile = tile; }

    const QPainterPath &tile() const { return m_tile; }
    const std::vector<Layer> &layers() const { return m_layers; }

private:
    int m_size;
    bool m_snap;
    QPainterPath m_tile;
    std::vector<Layer> m_layers;
};

// Where a sprite stands in the icon: sprite pixel (X, Y) lands at
// (x + X * sx, y + Y * sy) icon pixels.
struct Placement {
    double x, y, sx, sy;
};

class SpritePen {
public:
    SpritePen(Scene &scene, Placement at) : m_scene(scene), m_at(at) {}

    double x(double X) const { return m_scene.snap(m_at.x + X * m_at.sx); }
    double y(double Y) const { return m_scene.snap(m_at.y + Y * m_at.sy); }
    QPointF point(double X, double Y) const { return QPointF(x(X), y(Y)); }
    // Sprite columns X0..X1 and rows Y0..Y1 as edges (not pixel indices), at least
    // one icon pixel each way once snapped.
    QRectF box(double X0, double Y0, double X1, double Y1) const {
        double l = x(X0), r = x(X1), t = y(Y0), b = y(Y1);
        if (m_scene.snapping()) {
            r = std::max(r, l + 1.0);
            b = std::max(b, t + 1.0);
        }
        return QRectF(QPointF(l, t), QPointF(r, b));
    }
    QPolygonF polygon(std::initializer_list<QPointF> spritePoints) const {
        QPolygonF out;
        for (const QPointF &p : spritePoints)
            out << point(p.x(), p.y());
        return out;
    }
    void rect(double X0, double Y0, double X1, double Y1, const Paint &paint, bool clip = false) {
        m_scene.fillRect(box(X0, Y0, X1, Y1), paint, clip);
    }
    void shape(const QPolygonF &polygon, const Paint &paint, bool clip = false) {
        QPainterPath path;
        path.addPolygon(polygon);
        path.closeSubpath();
        m_scene.fill(path, paint, clip);
    }
    void ellipse(double X, double Y, double rX, double rY, const Paint &paint, bool clip = false) {
        QPainterPath path;
        path.addEllipse(QPointF(m_at.x + X * m_at.sx, m_at.y + Y * m_at.sy), rX * m_at.sx,
                        rY * m_at.sy);
        m_scene.fill(path, paint, clip);
    }
    // A vertical gradient over sprite rows Y0..Y1.
    Paint down(double Y0, double Y1, std::vector<Stop> stops) const {
        return linear(QPointF(0, m_at.y + Y0 * m_at.sy), QPointF(0, m_at.y + Y1 * m_at.sy),
                      std::move(stops));
    }
    // A horizontal gradient over sprite columns X0..X1.
    Paint across(double X0, double X1, std::vector<Stop> stops) const {
        return linear(QPointF(m_at.x + X0 * m_at.sx, 0), QPointF(m_at.x + X1 * m_at.sx, 0),
                      std::move(stops));
    }
    Scene &scene() { return m_scene; }

private:
    Scene &m_scene;
    Placement m_at;
};

// The tank sprite's colours.
const QColor kTeal1(16, 90, 107);
const QColor kTeal2(16, 107, 123);
const QColor kTeal3(16, 115, 140);
const QColor kTeal4(24, 132, 148);
const QColor kTealLit(96, 178, 184);
const QColor kGrey1(90, 90, 90);
const QColor kGrey2(123, 123, 123);
const QColor kGrey3(173, 173, 173);
const QColor kGrey4(198, 198, 198);
const QColor kTrack(44, 42, 40);

// The enemy tank facing right, built as the sprite is: track and road wheels,
// the hull with its glacis, the turret with its hatch, and the long gun.
void drawTank(Scene &scene, Placement at) {
    SpritePen p(scene, at);
    const bool shaded = scene.shows(48);

    // Its shadow on the plain.
    if (scene.shows(48))
        p.ellipse(64, 31.5, 66, 2.6, solid(QColor(40, 28, 16, 90)));

    // Track, with road wheels inside it.
    QPainterPath track;
    const QRectF trackBox = p.box(5, 21, 121, 32);
    const double round = std::min(trackBox.height() / 2, 5.5 * at.sy);
    track.addRoundedRect(trackBox, round, round);
    scene.fill(track, solid(kTrack));
    if (scene.shows(128)) {
        for (double X = 9; X < 117; X += 3.2)
            p.rect(X, 30.6, X + 1.4, 31.6, solid(QColor(96, 92, 86)));
    }
    if (scene.shows(22)) {
        for (int i = 0; i < 9; ++i) {
            const double X = 16 + 12 * i;
            if (scene.shows(64)) {
                const QPointF c(at.x + X * at.sx, at.y + 26.5 * at.sy);
                p.ellipse(X, 26.5, 4.4, 4.4,
                          radial(c - QPointF(at.sx, at.sy), 4.8 * at.sx,
                                 {{0, QColor(170, 166, 158)}, {1, QColor(74, 72, 68)}}));
                p.ellipse(X, 26.5, 1.6, 1.6, solid(QColor(40, 40, 38)));
            } else {
                // A light square a wheel, in the middle of the track.
                const double side = std::max(1.0, std::round(5.0 * at.sx));
                const double cx = std::round(at.x + X * at.sx - side / 2);
                const double cy = std::round(at.y + 26.5 * at.sy - side / 2);
                scene.fillRect(QRectF(cx, cy, side, side),
                               solid(side > 1 ? QColor(150, 146, 138) : kGrey3));
            }
        }
    }

    // Hull: lit along the top, darker to the skirts; the glacis and the sloped
    // rear plate as in the sprite.
    const Paint hullPaint =
        shaded ? p.down(15.5, 25.5, {{0, kTealLit}, {0.3, kTeal4}, {0.65, kTeal2}, {1, kTeal1}})
               : solid(kTeal3);
    p.shape(p.polygon({{8, 15.5}, {115, 15.5}, {126, 22.5}, {121, 25}, {3, 25}, {0, 20.5}}),
            hullPaint);
    if (!shaded)
        p.rect(8, 15.5, 115, 17, solid(kTealLit));
    if (scene.shows(32)) {
        p.rect(12, 22, 108, 24, solid(QColor(20, 50, 58)));
        // The white recognition bar and the driver's light.
        p.rect(60, 18, 72, 20, solid(QColor(240, 244, 236)));
    }
    if (scene.shows(48)) {
        p.rect(108, 18, 112, 19.5, solid(kGrey4));
        for (double X = 14; X <= 50; X += 6)
            p.ellipse(X + 0.5, 18.5, 0.7, 0.7, solid(kGrey3));
        for (double X = 80; X <= 104; X += 6)
            p.ellipse(X + 0.5, 18.5, 0.7, 0.7, solid(kGrey3));
        // Stowage boxes on the deck.
        p.rect(16, 13.5, 24, 15.5, solid(kGrey3));
        p.rect(100, 13.5, 108, 15.5, solid(kGrey2));
    }
    if (scene.shows(64)) // the antenna at the rear
        p.rect(10.6, 0, 11.6, 15.5, solid(QColor(50, 54, 56)));

    // Gun: sleeve, barrel and muzzle brake, reaching past the hull's front.
    const Paint metal =
        shaded ? p.down(8.6, 12.8,
                        {{0, QColor(214, 212, 204)}, {0.5, kGrey3}, {1, QColor(92, 90, 86)}})
               : solid(kGrey3);
    if (scene.shows(24)) {
        p.rect(80, 8, 88, 14, shaded ? p.down(8, 14, {{0, kTeal4}, {1, kTeal1}}) : solid(kTeal2));
        p.rect(88, 9.6, 123, 12, metal);
    } else {
        p.rect(80, 9.5, 124, 12, solid(kGrey3));
    }
    if (scene.shows(32))
        p.rect(122.5, 8.6, 127.5, 12.8, metal);

    // Turret and commander's hatch, lit from above.
    const Paint turretPaint =
        shaded ? p.down(2, 15.5, {{0, kTealLit}, {0.35, kTeal4}, {0.7, kTeal3}, {1, kTeal1}})
               : solid(kTeal4);
    p.shape(p.polygon({{35, 5.5}, {75, 5.5}, {80, 8}, {80, 15.5}, {31, 15.5}, {31, 9}}),
            turretPaint);
    if (scene.shows(24))
        p.rect(49, 2, 63, 5.8, turretPaint);
    if (!shaded)
        p.rect(35, 5.5, 75, 7, solid(kTealLit));
    if (scene.shows(48)) {
        p.rect(38, 8, 42, 12, solid(kGrey4));
        p.rect(54, 8, 56, 12, solid(QColor(240, 244, 236)));
        p.rect(58, 8, 60, 12, solid(QColor(240, 244, 236)));
        p.rect(31, 15, 80, 16, solid(QColor(12, 60, 72, 160)));
    }
}

// Half the width of the cannon's ribbed barrel at sprite row Y (0 at the muzzle,
// 16 where it meets the trunnions): the bell of the sprite's rows.
double barrelHalfWidth(double Y) {
    return 10.5 - 8.0 * std::pow(1.0 - std::clamp(Y, 0.0, 16.0) / 16.0, 2.2);
}

// The player's cannon as the sprite draws it, seen from behind: the ribbed
// barrel rising to its muzzle, the trunnions and the breech block.
void drawCannon(Scene &scene, Placement at) {
    SpritePen p(scene, at);
    constexpr double kAxis = 12.0;
    const bool shaded = scene.shows(32);

    // Light from the upper left: a glint a third of the way across the barrel.
    const Paint barrelPaint =
        shaded ? p.across(kAxis - 10.5, kAxis + 10.5,
                          {{0, grey(118)},
                           {0.28, grey(250)},
                           {0.5, grey(186)},
                           {0.75, grey(104)},
                           {1, grey(44)}})
               : p.across(kAxis - 10.5, kAxis + 10.5, {{0, grey(200)}, {1, grey(110)}});
    QPolygonF bell;
    constexpr int kSteps = 24;
    for (int i = kSteps; i >= 0; --i) {
        const double Y = 16.0 * i / kSteps;
        bell << QPointF(at.x + (kAxis - barrelHalfWidth(Y)) * at.sx, at.y + Y * at.sy);
    }
    // The muzzle's domed face.
    const double cap = barrelHalfWidth(0);
    for (int i = 1; i < kSteps; ++i) {
        const double a = M_PI * i / kSteps;
        bell << QPointF(at.x + (kAxis - cap * std::cos(a)) * at.sx,
                        at.y + (0.0 - 0.9 * std::sin(a)) * at.sy);
    }
    for (int i = 0; i <= kSteps; ++i) {
        const double Y = 16.0 * i / kSteps;
        bell << QPointF(at.x + (kAxis + barrelHalfWidth(Y)) * at.sx, at.y + Y * at.sy);
    }
    QPainterPath barrel;
    barrel.addPolygon(bell);
    barrel.closeSubpath();
    scene.fill(barrel, barrelPaint, true);

    // Rings round the barrel: a dark groove every third row with a lit lip above it.
    if (scene.shows(22)) {
        const int ringStep = scene.shows(48) ? 3 : 5;
        for (int Y = 2; Y < 15; Y += ringStep) {
            QPainterPath groove;
            groove.addRect(p.box(0, Y, 24, Y + 1));
            scene.fill(groove.intersected(barrel), solid(QColor(0, 0, 0, 110)), true);
            if (scene.shows(48)) {
                QPainterPath lip;
                lip.addRect(p.box(0, Y + 1, 24, Y + 1.8));
                scene.fill(lip.intersected(barrel), solid(QColor(255, 255, 255, 60)), true);
            }
        }
    }

    // Trunnion lugs out to the cradle, bolted at both ends.
    p.rect(0, 16, 24, 18,
           shaded ? p.down(16, 18, {{0, grey(226)}, {1, grey(136)}}) : solid(grey(190)), true);
    if (scene.shows(48)) {
        p.rect(0, 16, 2, 18, solid(grey(112)), true);
        p.rect(22, 16, 24, 18, solid(grey(80)), true);
    }

    // The breech block: lit from the left, with a seam, a dark bore and rivets.
    p.rect(2, 18, 23, 34,
           shaded ? p.across(2, 23,
                             {{0, grey(232)},
                              {0.12, grey(176)},
                              {0.85, grey(150)},
                              {0.93, grey(88)},
                              {1, grey(70)}})
                  : solid(grey(160)),
           true);
    if (scene.shows(24)) {
        p.rect(4, 22, 21, 23, solid(grey(96)), true);
        p.rect(4, 23, 21, 24, solid(grey(200)), true);
    }
    if (scene.shows(32)) {
        p.rect(8, 26, 15, 31, solid(grey(204)), true);
        p.rect(9, 27, 15, 31, p.down(27, 31, {{0, grey(24)}, {1, grey(48)}}), true);
    }
    if (scene.shows(48)) {
        for (const QPointF &rivet :
             {QPointF(5.5, 20.5), QPointF(19.5, 20.5), QPointF(5.5, 29.5), QPointF(19.5, 29.5)})
            p.ellipse(rivet.x(), rivet.y(), 0.8, 0.8, solid(grey(250)), true);
    }
}

// The cannon where pixels are few (16 to 24): the sprite's shape drawn as a
// sign, a light barrel two pixels wide on a wider breech, both outlined dark,
// so that it reads as a gun and not as a grey blob.
void drawSmallCannon(Scene &scene, double top) {
    const int size = scene.size();
    const double axis = size / 2.0;
    const double barrel = 2, breech = size <= 16 ? 4 : 6;
    // The breech fills the last rows inside the tile's rim: two at 16, three above.
    const double bottom = scene.tile().boundingRect().bottom();
    const double breechTop = bottom - (size <= 16 ? 2 : 3);
    const auto box = [&scene](double l, double t, double r, double b, const QColor &colour) {
        scene.fillRect(QRectF(QPointF(l, t), QPointF(r, b)), solid(colour), true);
    };
    const QColor dark = grey(34);
    // The outlines first, a pixel round each part.
    box(axis - barrel / 2 - 1, top - 1, axis + barrel / 2 + 1, breechTop, dark);
    box(axis - breech / 2 - 1, breechTop - 1, axis + breech / 2 + 1, bottom, dark);
    box(axis - barrel / 2, top, axis + barrel / 2, breechTop, grey(236));
    box(axis - breech / 2, breechTop, axis + breech / 2, bottom, grey(168));
    // The lit left edge of the breech, as the sprite's light comes from the left.
    box(axis - breech / 2, breechTop, axis - breech / 2 + 1, bottom, grey(224));
}

// The muzzle flash as the flash sprite draws it: a flame pointing up, dark red at
// its edges and pale yellow at its heart, here with a glow round it.
void drawFlash(Scene &scene, Placement at) {
    const auto point = [&at](double X, double Y) {
        return QPointF(at.x + X * at.sx, at.y + Y * at.sy);
    };
    if (scene.shows(48)) {
        QPainterPath glow;
        glow.addEllipse(point(5, 9), 11 * at.sx, 11 * at.sy);
        scene.fill(glow, radial(point(5, 9), 11 * at.sx,
                                {{0, QColor(255, 200, 90, 150)}, {1, QColor(255, 140, 40, 0)}}));
    }
    QPainterPath flame;
    flame.moveTo(point(5, 0));
    flame.cubicTo(point(6.6, 3), point(10, 6), point(10, 9.4));
    flame.cubicTo(point(10, 11.8), point(8, 13), point(5, 13));
    flame.cubicTo(point(2, 13), point(0, 11.8), point(0, 9.4));
    flame.cubicTo(point(0, 6), point(3.4, 3), point(5, 0));
    flame.closeSubpath();
    scene.fill(flame, radial(point(5, 10), 7.5 * at.sx,
                             {{0, QColor(255, 248, 210)},
                              {0.3, QColor(255, 212, 90)},
                              {0.6, QColor(236, 96, 8)},
                              {1, QColor(176, 24, 0)}}));
}

// The whole icon at `size` pixels.
Scene drawIcon(int size, bool snap) {
    Scene scene(size, snap);
    const double k = size / 256.0;
    // The tile: a rounded square with a narrow margin, as icon themes have them.
    const double margin = size <= 32 ? 1.0 : std::round(size / 32.0);
    const QRectF tileBox(margin, margin, size - 2 * margin, size - 2 * margin);
    const double corner = std::max(2.0, size * 0.14);
    QPainterPath outer;
    outer.addRoundedRect(tileBox, corner, corner);
    // A pale rim round the tile, so that its dark top edge stands out from a dark
    // panel as its plain does from a light one; everything else lies inside it.
    const double rim = std::max(1.0, std::round(size / 64.0));
    scene.fill(outer, solid(QColor(196, 186, 226)));
    QPainterPath tile;
    tile.addRoundedRect(tileBox.adjusted(rim, rim, -rim, -rim), corner - rim, corner - rim);
    scene.setTile(tile);

    // From 48 pixels on there is room for the muzzle flash between the cannon and
    // the tank; below that the two stand close.
    const bool roomy = size >= 48;
    const double horizon = scene.snap(roomy ? 124 * k : size * 0.56);
    // The dusk sky of the title picture, brightest at the horizon.
    scene.fill(
        tile,
        linear(QPointF(0, tileBox.top()), QPointF(0, horizon),
               {{0, QColor(22, 24, 58)}, {0.55, QColor(96, 58, 92)}, {1, QColor(246, 150, 66)}}));
    if (scene.shows(32)) {
        // The low sun's haze.
        const QPointF sun(198 * k, horizon - 10 * k);
        QPainterPath haze;
        haze.addEllipse(sun, 70 * k, 70 * k);
        scene.fill(haze,
                   radial(sun, 70 * k,
                          {{0, QColor(255, 236, 180, 230)},
                           {0.18, QColor(255, 210, 140, 150)},
                           {1, QColor(255, 190, 120, 0)}}),
                   true);
    }
    if (scene.shows(64)) {
        // Long streaks of cloud.
        for (const QRectF &streak :
             {QRectF(20, 46, 104, 7), QRectF(128, 30, 92, 6), QRectF(150, 70, 80, 5)}) {
            QPainterPath cloud;
            cloud.addEllipse(QRectF(streak.topLeft() * k, streak.size() * k));
            scene.fill(cloud,
                       linear(QPointF(0, streak.top() * k), QPointF(0, streak.bottom() * k),
                              {{0, QColor(58, 40, 78, 200)}, {1, QColor(150, 80, 96, 200)}}),
                       true);
        }
    }
    if (scene.shows(48)) {
        // Far ridges, hazy purple.
        QPainterPath ridge;
        ridge.moveTo(0, horizon);
        const double heights[] = {4, 9, 6, 12, 8, 5, 10, 14, 9, 6, 3};
        for (int i = 0; i < 11; ++i)
            ridge.lineTo(i * 25.6 * k, horizon - heights[i] * k);
        ridge.lineTo(size, horizon - 4 * k);
        ridge.lineTo(size, horizon);
        ridge.closeSubpath();
        scene.fill(ridge, solid(QColor(112, 64, 96, 200)), true);
    }
    // The plain.
    scene.fillRect(
        QRectF(0, horizon, size, size - horizon),
        linear(QPointF(0, horizon), QPointF(0, size),
               {{0, QColor(104, 84, 44)}, {0.35, QColor(140, 110, 64)}, {1, QColor(118, 90, 54)}}),
        true);

    // The tank on the horizon; at small sizes it stands taller than its sprite,
    // so that hull and turret keep a pixel row or two each.
    const double tankScale = 1.62 * k;
    const double stretch = size <= 16   ? 1.75
                           : size <= 24 ? 1.5
                           : size <= 32 ? 1.4
                           : size <= 48 ? 1.2
                                        : 1.0;
    const double tankBottom = horizon + (roomy ? 4 * k : 1.0);
    const Placement tank{128 * k - 64 * tankScale, tankBottom - 32 * tankScale * stretch, tankScale,
                         tankScale * stretch};
    drawTank(scene, tank);

    // The cannon, rising from the bottom edge below the tank; where there is
    // room, firing.
    const double cannonScale = (roomy ? 2.9 : 3.3) * k;
    const double cannonTop = scene.snap(roomy ? 170 * k : tankBottom + 1.0);
    if (size < 32)
        drawSmallCannon(scene, cannonTop - 1); // its outline meets the tank's track
    else
        drawCannon(scene, Placement{128 * k - 12 * cannonScale, cannonTop, cannonScale, cannonScale});
    if (roomy) {
        const double flameScale = 3.0 * k;
        drawFlash(scene, Placement{128 * k - 5 * flameScale, cannonTop - 11.5 * flameScale,
                                   flameScale, flameScale});
    }
    return scene;
}

QImage render(const Scene &scene) {
    QImage image(scene.size(), scene.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    for (const Layer &layer : scene.layers()) {
        const Paint &paint = layer.paint;
        QBrush brush;
        if (paint.kind == Paint::Kind::Solid) {
            brush = QBrush(paint.colour);
        } else {
            QGradient gradient = paint.kind == Paint::Kind::Linear
                                     ? QGradient(QLinearGradient(paint.from, paint.to))
                                     : QGradient(QRadialGradient(paint.from, paint.radius));
            for (const Stop &s : paint.stops)
                gradient.setColorAt(s.at, s.colour);
            brush = QBrush(gradient);
        }
        if (layer.clipped)
            painter.setClipPath(scene.tile());
        else
            painter.setClipping(false);
        painter.setBrush(brush);
        painter.drawPath(layer.path);
    }
    return image;
}

QString number(double v) {
    QString s = QString::number(v, 'f', 3);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString svgPath(const QPainterPath &path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            if (i > 0)
                d += QLatin1String("Z");
            d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isLineTo()) {
            d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isCurveTo()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                          number(end.y));
            i += 2;
        }
    }
    return d + QLatin1String("Z");
}

// A colour as SVG attributes: fill="#rrggbb" fill-opacity="a", or the same
// for a gradient stop.
QString colourAttributes(const QColor &c, bool stop) {
    QString out = QStringLiteral(" %1=\"%2\"")
                      .arg(stop ? QStringLiteral("stop-color") : QStringLiteral("fill"),
                           c.name(QColor::HexRgb));
    if (c.alpha() != 255)
        out += QStringLiteral(" %1=\"%2\"")
                   .arg(stop ? QStringLiteral("stop-opacity") : QStringLiteral("fill-opacity"),
                        number(c.alpha() / 255.0));
    return out;
}

QByteArray writeSvg(const Scene &scene) {
    QString defs;
    QString body;
    int gradients = 0;
    for (const Layer &layer : scene.layers()) {
        const Paint &paint = layer.paint;
        QString fill;
        if (paint.kind == Paint::Kind::Solid) {
            fill = colourAttributes(paint.colour, false);
        } else {
            const QString id = QStringLiteral("g%1").arg(++gradients);
            if (paint.kind == Paint::Kind::Linear)
                defs += QStringLiteral("<linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" "
                                       "x1=\"%2\" y1=\"%3\" x2=\"%4\" y2=\"%5\">\n")
                            .arg(id, number(paint.from.x()), number(paint.from.y()),
                                 number(paint.to.x()), number(paint.to.y()));
            else
                defs += QStringLiteral("<radialGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" "
                                       "cx=\"%2\" cy=\"%3\" r=\"%4\">\n")
                            .arg(id, number(paint.from.x()), number(paint.from.y()),
                                 number(paint.radius));
            for (const Stop &s : paint.stops)
                defs += QStringLiteral("<stop offset=\"%1\"%2/>\n")
                            .arg(number(s.at), colourAttributes(s.colour, true));
            defs += paint.kind == Paint::Kind::Linear ? QStringLiteral("</linearGradient>\n")
                                                      : QStringLiteral("</radialGradient>\n");
            fill = QStringLiteral(" fill=\"url(#%1)\"").arg(id);
        }
        body += QStringLiteral("<path d=\"%1\"%2%3/>\n")
                    .arg(svgPath(layer.path), fill,
                         layer.clipped ? QStringLiteral(" clip-path=\"url(#tile)\"") : QString());
    }
    const QString size = QString::number(scene.size());
    const QString svg =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                       "viewBox=\"0 0 %1 %1\">\n"
                       "<title>Morvane</title>\n"
                       "<defs>\n<clipPath id=\"tile\"><path d=\"%2\"/></clipPath>\n%3</defs>\n"
                       "%4</svg>\n")
            .arg(size, svgPath(scene.tile()), defs, body);
    return svg.toUtf8();
}

} // namespace

QImage makeThemeIcon(int size) {
    if (size < 16)
        throw std::invalid_argument("theme icons start at 16 pixels");
    return render(drawIcon(size, size <= 64));
}

QByteArray makeThemeIconSvg() {
    return writeSvg(drawIcon(256, false));
}

} // namespace morvane::art
