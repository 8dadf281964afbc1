/*
 * Builds a 524 by 254 title picture in code, with a battle scene on the right and lettering on a
 * white panel at the left. makeTitle works from back to front on one QImage, alternating helpers
 * that compute the scene pixel by pixel with QPainter shapes such as tanks, gun and debris. The
 * order matters, since later stages cover or read back what earlier ones left. The smearing pass
 * comes after the whole scene but before the panel, so the lettering stays sharp. The noise seeds
 * and the random generator's seed are constants, so no call depends on a clock or on an earlier
 * call.
 */
#include "Pictures.h"

#include "Noise.h"
#include "Random.h"

#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace morvane::art {

namespace {

// The pixel loops run to these bounds without asking the image for its size, so an image passed to
// them must be at least this large. Many positions in makeTitle are plain numbers chosen for this
// size and do not follow a change here.
constexpr int kWidth = 524;
constexpr int kHeight = 254;
// A nominal boundary: the torn edge drawn in makeTitle wanders around this column.
constexpr int kPanel = 220;   // the white ground for the lettering
constexpr int kHorizon = 170; // the scene's horizon row
const QString kFontFolder = QStringLiteral("/usr/share/fonts/truetype/liberation2/");

// Text as outlines read from the font file itself, so that neither the font
// configuration nor the platform's glyph rendering can change the picture.
QPainterPath textPath(const QString &text, const QString &fontFile, double pixelSize) {
    // The size is in pixels, not points, and hinting is off so that outlines keep their true shape
    // when makeTitle scales them.
    QRawFont font(kFontFolder + fontFile, pixelSize, QFont::PreferNoHinting);
    // A missing or unreadable font file ends the whole picture with an exception instead of
    // falling back to another font.
    if (!font.isValid())
        throw std::runtime_error("cannot load the font " + fontFile.toStdString());
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QPainterPath path;
    // The pen starts on the baseline at the origin, so letters rise into negative y and a later
    // translate by y sets the baseline row.
    QPointF pen(0, 0);
    for (int i = 0; i < glyphs.size(); ++i) {
        path.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
        // Moves by this glyph's own kerned advance, after placing it, so the next outline starts
        // where this one ends.
        pen += advances[i];
    }
    return path;
}

// Blends each channel separately. The clamp lets callers pass fractions outside 0 to 1, as the
// hill shading does with heights over 30 or 14 rows: they simply get the nearer end colour.
QColor lerp(const QColor &a, const QColor &b, double f) {
    f = std::clamp(f, 0.0, 1.0);
    return QColor(int(std::lround(a.red() + (b.red() - a.red()) * f)),
                  int(std::lround(a.green() + (b.green() - a.green()) * f)),
                  int(std::lround(a.blue() + (b.blue() - a.blue()) * f)));
}

// Alpha is dropped on the way in and the result is opaque, which suits the RGB32 image the pixels
// come from.
QRgb lerpRgb(QRgb a, QRgb b, double f) {
    return lerp(QColor(a), QColor(b), f).rgb();
}

// Maps heat to colour from dark red at 0 to near white at 1; values beyond that are clamped, so
// paintBlast may overshoot.
QColor fire(double t) {
    const QColor stops[] = {QColor(70, 12, 4),    QColor(160, 30, 4),   QColor(224, 80, 10),
                            QColor(250, 150, 30), QColor(255, 212, 90), QColor(255, 248, 210)};
    t = std::clamp(t, 0.0, 1.0) * 5.0;
    // Six stops give five intervals. The cap at 4 keeps i + 1 inside the array when t is exactly
    // 1: t becomes 5, i is 4 and the fraction 1 picks the last stop. A heat of 0.5 becomes 2.5,
    // halfway between stops 2 and 3, or (237, 115, 20).
    const int i = std::min(int(t), 4);
    return lerp(stops[i], stops[i + 1], t - i);
}

// The dusk sky, the far hills and the plain, pixel by pixel.
void paintLandscape(QImage &image) {
    for (int y = 0; y < kHeight; ++y) {
        // Starts eight columns left of the panel boundary, because the torn edge can end short of
        // kPanel and would otherwise leave a white gap beside it.
        for (int x = kPanel - 8; x < kWidth; ++x) {
            QColor c;
            if (y < kHorizon) {
                const double t = double(y) / kHorizon;
                // Two gradients share the colour (96, 58, 92) at t = 0.55, about row 93, so the
                // sky has no visible seam there.
                c = t < 0.55 ? lerp(QColor(22, 24, 58), QColor(96, 58, 92), t / 0.55)
                             : lerp(QColor(96, 58, 92), QColor(246, 150, 66), (t - 0.55) / 0.45);
                // Long streaks of cloud, lit orange from below near the horizon.
                const double streak =
                    fractalNoise(x * 0.25, y * 2.2, 9.0, 3, 71u) - 0.52 + 0.1 * std::sin(y * 0.21);
                // Only noise above the threshold makes cloud, and the row limits keep it off the
                // top of the sky and the hills. Noise is sampled far more slowly along x than
                // along y, which draws the patches out sideways.
                if (streak > 0.0 && y > 20 && y < 140) {
                    const QColor cloud = lerp(QColor(52, 36, 70), QColor(236, 120, 80),
                                              std::pow(double(y) / 140.0, 2.0));
                    // Cover grows with the streak and is complete at 0.2, giving the clouds soft
                    // rims.
                    c = lerp(c, cloud, std::min(1.0, streak * 5.0));
                }
                // The low sun's haze.
                const double d = std::hypot(x - 452.0, (y - 158.0) * 1.6);
                c = lerp(c, QColor(255, 226, 160), std::exp(-d / 26.0) * 0.9);
                if (d < 12.0)
                    c = lerp(c, QColor(255, 244, 210), std::min(1.0, (12.0 - d) / 2.0));
                // Far ridges, hazy purple, then nearer dark hills.
                const double far = kHorizon - 22 - 16 * fractalNoise(x, 0, 30.0, 3, 72u);
                // Sampling the noise at y = 0 gives one ridge height per column, so each ridge is
                // a clean skyline. The near hills are tested last and cover the far ones, and both
                // replace the sky colour already computed.
                const double near = kHorizon - 4 - 12 * fractalNoise(x, 0, 18.0, 3, 73u);
                if (y > far)
                    c = lerp(QColor(128, 82, 104), QColor(170, 110, 100), (y - far) / 30.0);
                if (y > near)
                    c = lerp(QColor(64, 44, 54), QColor(86, 60, 50), (y - near) / 14.0);
            } else {
                // The plain: dark olive at the horizon, sandy in front, speckled.
                const double t = double(y - kHorizon) / (kHeight - kHorizon);
                c = lerp(QColor(74, 60, 22), QColor(150, 118, 76), std::pow(t, 0.8));
                const double speck = latticeValue(x, y, 74u) - 0.5;
                // The x frequency falls from 1.6 at the horizon to about 0.6 at the bottom, so
                // clods look larger towards the viewer; the next line also strengthens them with
                // t.
                const double clod = fractalNoise(x * (1.6 - t), y * 2.0, 5.0, 2, 75u) - 0.5;
                const double f = 1.0 + 0.18 * speck + 0.3 * clod * (0.4 + t);
                c = QColor(std::clamp(int(c.red() * f), 0, 255),
                           std::clamp(int(c.green() * f), 0, 255),
                           std::clamp(int(c.blue() * f), 0, 255));
                // Sunset light skimming the ground.
                c = lerp(c, QColor(240, 150, 80), 0.25 * std::exp(-(y - kHorizon) / 10.0));
            }
            image.setPixel(x, y, c.rgb());
        }
    }
}

// A tank seen from the side facing right, the same build as the sprite.
void paintTank(QPainter &p, QPointF at, double scale, const QColor &body, double light) {
    // The shape is drawn in its own units, about 128 wide with the track's bottom at y = 32, and
    // `at` is the top left corner of that box. The ground line therefore lies at at.y + 32 *
    // scale: the tank at y = 156 with scale 0.42 stands at about 169.4, just above the horizon row
    // of 170.
    p.save();
    p.translate(at);
    p.scale(scale, scale);
    const QColor dark = body.darker(170);
    // A light of 0 leaves the body colour alone and 1 replaces it with the sunset tint.
    const QColor lit = lerp(body, QColor(255, 196, 130), light);
    p.setPen(Qt::NoPen);
    // Its shadow on the ground.
    p.setBrush(QColor(30, 22, 12, 110));
    // Drawn first so that the track and hull cover its upper part.
    p.drawEllipse(QPointF(64, 32), 70, 4);
    // Track, with its links, and the road wheels inside it.
    QPainterPath track;
    track.addRoundedRect(QRectF(6, 21, 114, 11), 5.5, 5.5);
    p.setBrush(QColor(44, 42, 40));
    p.drawPath(track);
    // The links are lines and need a pen. It is switched off again afterwards, or the wheels and
    // hull would get outlines. Pen widths scale with the tank.
    p.setPen(QPen(QColor(92, 88, 82), 0.9));
    for (double x = 9; x < 118; x += 3.2)
        p.drawLine(QPointF(x, 31.2), QPointF(x + 1.2, 31.2));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        // Nine wheels, centred from x = 16 to x = 112, which keeps them inside the track's rounded
        // ends.
        const QPointF c(16 + 12 * i, 26.5);
        QRadialGradient rim(c - QPointF(1, 1), 4.6);
        rim.setColorAt(0, QColor(150, 146, 138));
        rim.setColorAt(1, QColor(70, 68, 64));
        p.setBrush(rim);
        p.drawEllipse(c, 4.3, 4.3);
        p.setBrush(QColor(36, 36, 34));
        p.drawEllipse(c, 1.5, 1.5);
    }
    // Hull, with the glacis catching the light.
    QLinearGradient hullShade(0, 15, 0, 25);
    hullShade.setColorAt(0, lit);
    hullShade.setColorAt(0.35, body);
    hullShade.setColorAt(1, dark);
    p.setBrush(hullShade);
    p.drawPolygon(QPolygonF{{8, 15.5}, {115, 15.5}, {126, 23}, {121, 25.5}, {3, 25.5}, {0, 20.5}});
    p.setBrush(QColor(28, 30, 30));
    p.drawRect(QRectF(12, 22, 96, 2));
    p.setBrush(QColor(235, 235, 228));
    p.drawRect(QRectF(60, 18, 12, 1.8));
    // Stowage on the deck, turret, hatch, mantlet, gun.
    p.setBrush(QColor(120, 118, 110));
    p.drawRect(QRectF(16, 13.5, 8, 2));
    p.drawRect(QRectF(100, 13.5, 8, 2));
    QLinearGradient turretShade(0, 5, 0, 16);
    turretShade.setColorAt(0, lit);
    turretShade.setColorAt(0.45, body);
    turretShade.setColorAt(1, dark);
    p.setBrush(turretShade);
    p.drawPolygon(QPolygonF{{35, 5.5}, {75, 5.5}, {80, 8}, {80, 15.5}, {31, 15.5}, {31, 9}});
    p.drawRect(QRectF(49, 2, 14, 3.8));
    p.setBrush(QColor(200, 204, 200));
    p.drawRect(QRectF(38, 8, 4, 4));
    p.setBrush(QColor(240, 244, 236));
    p.drawRect(QRectF(54, 8, 2, 4));
    p.drawRect(QRectF(58, 8, 2, 4));
    QLinearGradient gunShade(0, 9.5, 0, 12);
    gunShade.setColorAt(0, QColor(196, 194, 186));
    gunShade.setColorAt(1, QColor(96, 94, 90));
    p.setBrush(gunShade);
    p.drawRect(QRectF(80, 8, 8, 6));
    p.drawRect(QRectF(88, 9.6, 36, 2.4));
    p.drawRect(QRectF(123, 8.6, 4.5, 4.2));
    p.setPen(QPen(QColor(50, 50, 50), 0.8));
    p.drawLine(QPointF(11.5, 15), QPointF(11, 0));
    // Returns the caller's transform, pen and brush, which makeTitle relies on between its own
    // shapes.
    p.restore();
}

// The player's gun seen from behind, its ribbed barrel rising into the scene.
void paintCannon(QPainter &p, QPointF base, double width, QPointF muzzle) {
    p.save();
    p.setPen(Qt::NoPen);
    const QPointF axis = muzzle - base;
    const double length = std::hypot(axis.x(), axis.y());
    // The base and the muzzle must differ, since this divides by their distance. `across` is the
    // unit vector at right angles to the barrel, used for its half widths.
    const QPointF along = axis / length;
    const QPointF across(-along.y(), along.x());
    // Shades a cylinder from one side to the other with the highlight at 28 percent of the way.
    // `level` brightens only the two middle stops, so the edges stay dark on every ring.
    auto metal = [](QPointF from, QPointF to, double level) {
        QLinearGradient g(from, to);
        g.setColorAt(0, lerp(QColor(40, 40, 42), QColor(0, 0, 0), 0.0));
        g.setColorAt(0.28, lerp(QColor(120, 120, 122), QColor(246, 246, 246), level));
        g.setColorAt(0.5, lerp(QColor(80, 80, 82), QColor(170, 170, 172), level));
        g.setColorAt(1, QColor(30, 30, 32));
        return g;
    };
    // Barrel, tapering away from us: rings with lit lips and dark grooves.
    constexpr int kBands = 30;
    // Goes from breech to muzzle while the half width shrinks from 0.42 to 0.25 of `width`. With
    // width 30 that is 12.6 down to 7.5 pixels, the same as `tip` below, so the muzzle fits the
    // last band.
    for (int i = 0; i < kBands; ++i) {
        const double t0 = double(i) / kBands;
        const double t1 = double(i + 1) / kBands;
        const double w0 = width * (0.42 - 0.17 * t0);
        const double w1 = width * (0.42 - 0.17 * t1);
        // The ribs repeat every four bands: a wide bright lip, a dark groove, then two plain
        // bands.
        const int phase = i % 4;
        const double bulge = phase == 0 ? 1.12 : 1.0;
        const double level = phase == 0 ? 1.0 : (phase == 1 ? 0.35 : 0.7);
        const QPointF c0 = base + axis * t0;
        // Each band runs slightly past its end, so the next one overlaps it and no background
        // shows through the antialiased joints.
        const QPointF c1 = base + axis * (t1 + 0.01);
        p.setBrush(metal(c0 - across * w0, c0 + across * w0, level));
        p.drawPolygon(QPolygonF{c0 - across * w0 * bulge, c0 + across * w0 * bulge,
                                c1 + across * w1 * bulge, c1 - across * w1 * bulge});
    }
    // The domed muzzle.
    const double tip = width * 0.25;
    p.setBrush(metal(muzzle - across * tip, muzzle + across * tip, 0.9));
    p.drawEllipse(muzzle, tip * 1.05, tip * 0.7);
    // The breech: a rounded shield with trunnion lugs reaching out to the cradle.
    QLinearGradient block(base.x() - width, 0, base.x() + width, 0);
    block.setColorAt(0, QColor(214, 214, 214));
    block.setColorAt(0.45, QColor(140, 140, 142));
    block.setColorAt(1, QColor(44, 44, 46));
    p.setBrush(block);
    p.drawRect(QRectF(base.x() - width * 1.05, base.y() - 5, width * 2.1, 4));
    QPainterPath shield;
    shield.addRoundedRect(QRectF(base.x() - width * 0.7, base.y() - 2, width * 1.4, 30), 5, 5);
    p.drawPath(shield);
    p.setBrush(QColor(96, 96, 98));
    p.drawRect(QRectF(base.x() - width * 0.7, base.y() + 4, width * 1.4, 1.2));
    p.setBrush(QColor(210, 210, 210));
    p.drawRect(QRectF(base.x() - width * 0.24, base.y() + 7, width * 0.48, 8));
    p.setBrush(QColor(24, 24, 26));
    p.drawRect(QRectF(base.x() - width * 0.19, base.y() + 8, width * 0.38, 6));
    p.restore();
}

// Fire and smoke painted into the image: a fireball over a burning tank and
// the smoke column it sends up, leaning with the wind.
void paintBlast(QImage &image, double cx, double cy, double radius, std::uint32_t seed) {
    // Each pixel depends only on its own old value, so the image can be changed in place. cy must
    // be greater than 8, because the rise is measured over cy - 8. Three noise fields use seed,
    // seed + 1 and seed + 2, so a second blast needs a seed at least 3 away to share none of them.
    for (int y = 0; y < kHeight; ++y)
        for (int x = kPanel; x < kWidth; ++x) {
            // The smoke column: wider as it climbs, drifting left.
            const double rise = std::clamp((cy - y) / (cy - 8.0), 0.0, 1.0);
            // The drift grows with the square of the rise, so the column leaves the fire almost
            // upright and bends more as it climbs, up to 50 pixels to the left. For a radius of 33
            // its half width grows from about 23 to 76.
            const double axis = cx - 50.0 * rise * rise;
            const double width = radius * (0.7 + 1.6 * rise);
            const double n = fractalNoise(x, y, 11.0, 4, seed);
            // Positive inside the column, falling to zero at its sides; the noise term moves that
            // limit and frays the outline.
            const double column = 1.0 - std::abs(x - axis) / width + 0.8 * (n - 0.5);
            QRgb c = image.pixel(x, y);
            if (y < cy && column > 0.0) {
                const double shade = 0.4 + 0.8 * fractalNoise(x + 50, y, 6.0, 3, seed + 1u);
                const QColor smoke =
                    lerp(QColor(40, 34, 34), QColor(150, 120, 110), shade * (1 - rise * 0.4));
                // Smoke thins with height, to half its cover at the top.
                c = lerpRgb(c, smoke.rgb(), std::min(1.0, column * 2.2) * (1.0 - 0.5 * rise));
            }
            // The fireball.
            // Flatter below, where it hugs the ground; flames lick upwards.
            const double squash = y > cy ? 1.9 : 1.05;
            // Above the centre a pure ball of radius 33 would reach about 31 pixels, below it only
            // about 17.
            const double d = std::hypot(x - cx, (y - cy) * squash) / radius;
            const double lick = fractalNoise(x, y * 0.55, 5.0, 3, seed + 2u) - 0.5;
            const double ball = 1.0 - d + 0.7 * lick;
            if (ball > 0.0) {
                // Heat rises towards the centre and drops by 30 percent at one radius above it.
                // Fire is blended over the smoke already in c.
                const QColor f =
                    fire(0.18 + 1.25 * ball * (1.0 - 0.3 * std::max(0.0, (cy - y) / radius)));
                c = lerpRgb(c, f.rgb(), std::min(1.0, ball * 4.0));
            } else if (ball > -0.35) {
                // Firelight on what is near.
                c = lerpRgb(c, qRgb(255, 140, 50), 0.35 * (1.0 + ball / 0.35));
            }
            image.setPixel(x, y, c);
        }
}

// Gently smears the scene along wandering strokes, as a brush would.
void brushTexture(QImage &image) {
    // Samples must come from the untouched scene. Reading from the image being written would pick
    // up pixels already smeared in this pass and carry them along.
    const QImage source = image.copy();
    for (int y = 0; y < kHeight; ++y)
        for (int x = kPanel; x < kWidth; ++x) {
            const double angle = 6.283 * fractalNoise(x, y, 14.0, 2, 91u);
            const double len = 1.6 * fractalNoise(x, y, 5.0, 2, 92u);
            // The clamps keep the sample inside the image and right of kPanel, so near the border
            // a stroke is shortened instead of reading outside.
            const int sx =
                std::clamp(int(std::lround(x + std::cos(angle) * len)), kPanel, kWidth - 1);
            const int sy = std::clamp(int(std::lround(y + std::sin(angle) * len)), 0, kHeight - 1);
            const QRgb a = source.pixel(x, y);
            const QRgb b = source.pixel(sx, sy);
            QRgb c = lerpRgb(a, b, 0.6);
            const double grain = 1.0 + 0.05 * (latticeValue(x, y, 93u) - 0.5);
            c = qRgb(std::clamp(int(qRed(c) * grain), 0, 255),
                     std::clamp(int(qGreen(c) * grain), 0, 255),
                     std::clamp(int(qBlue(c) * grain), 0, 255));
            image.setPixel(x, y, c);
        }
}

} // namespace

// Palette index 0 in `tank` means transparent. The sprite is copied at its own size to (46, 156),
// so it must be no more than 478 wide and 98 tall to stay inside the picture.
QImage makeTitle(const IndexedImage &tank) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    paintLandscape(image);

    {
        // The inner block ends this painter before paintBlast works on the pixels directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Tanks far off on the ridge, then craters on the plain.
        paintTank(p, QPointF(300, kHorizon - 5), 0.12, QColor(50, 52, 64), 0.3);
        paintTank(p, QPointF(330, kHorizon - 4), 0.10, QColor(50, 52, 64), 0.3);
        p.setPen(Qt::NoPen);
        for (const QPointF &crater : {QPointF(300, 236), QPointF(400, 196), QPointF(250, 190)}) {
            // A pale rim, then a smaller dark hole set slightly higher, so the rim shows most on
            // the near side.
            p.setBrush(QColor(176, 138, 96, 160));
            p.drawEllipse(crater + QPointF(0, 1.5), 15, 4);
            p.setBrush(QColor(52, 38, 24, 220));
            p.drawEllipse(crater, 11, 2.6);
        }
        // The tank that was hit, on the horizon.
        paintTank(p, QPointF(414, kHorizon - 14), 0.42, QColor(30, 90, 100), 0.8);
    }
    // Centred over the hit tank, whose middle is at 414 + 64 * 0.42, about 441. It comes after
    // that tank so that fire and smoke cover it.
    paintBlast(image, 440, kHorizon - 22, 33, 81u);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Flying debris.
        tools::PictureRandom rng(0x7469746C65ull);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 16; ++i) {
            // Image y points down, so angles from 3.4 to 6.0 radians have a negative sine and each
            // piece flies upwards from the fire.
            const double a = rng.uniform(3.4, 6.0);
            const double r = rng.uniform(34, 74);
            const QPointF at(440 + std::cos(a) * r, kHorizon - 24 + std::sin(a) * r * 0.8);
            p.setBrush(QColor(26, 22, 20));
            p.drawRect(QRectF(at, QSizeF(rng.uniform(1.5, 3.5), rng.uniform(1.2, 2.5))));
        }
        // The next tank, rolling in close, its dust behind it.
        QRadialGradient dust(QPointF(236, 212), 46);
        dust.setColorAt(0, QColor(196, 160, 116, 170));
        dust.setColorAt(1, QColor(196, 160, 116, 0));
        p.setBrush(dust);
        p.drawEllipse(QPointF(236, 212), 52, 22);
        paintTank(p, QPointF(250, 188), 1.02, QColor(22, 110, 126), 0.55);
        // The shot that did it: a tracer from our gun's muzzle.
        const QPointF muzzle(466, 196);
        // Faint at the muzzle and nearly opaque at the target. The line is drawn before the gun,
        // whose dome then covers its start.
        QLinearGradient tracer(muzzle, QPointF(442, kHorizon - 18));
        tracer.setColorAt(0, QColor(255, 240, 200, 60));
        tracer.setColorAt(1, QColor(255, 252, 230, 240));
        p.setPen(QPen(QBrush(tracer), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(muzzle, QPointF(443, kHorizon - 18));
        paintCannon(p, QPointF(484, 238), 30, muzzle);
        // Smoke drifting off the muzzle.
        for (int i = 0; i < 5; ++i) {
            // Each puff lies further up and left, larger and fainter: the fifth is at (450, 184)
            // with radius 14 and a centre alpha of 50.
            const QPointF c = muzzle + QPointF(-4.0 * i, -3.0 * i);
            QRadialGradient puff(c, 6 + 2.0 * i);
            puff.setColorAt(0, QColor(220, 214, 204, 150 - 25 * i));
            puff.setColorAt(1, QColor(220, 214, 204, 0));
            // paintCannon restored the tracer's pen, which would otherwise outline the puffs.
            p.setPen(Qt::NoPen);
            p.setBrush(puff);
            p.drawEllipse(c, 6 + 2.0 * i, 5 + 1.6 * i);
        }
    }
    brushTexture(image);

    // The white ground for the lettering, its edge torn like the edge of a page.
    for (int y = 0; y < kHeight; ++y) {
        // Noise sampled down the rows moves the edge smoothly from one row to the next. The column
        // just beyond it is darkened by half to look like the page's shadow.
        const int edge = kPanel - 4 + int(std::lround(8.0 * fractalNoise(0, y, 9.0, 3, 95u)));
        for (int x = 0; x < kWidth && x <= edge + 1; ++x)
            image.setPixel(x, y,
                           x <= edge ? qRgb(255, 255, 255)
                                     : lerpRgb(image.pixel(x, y), qRgb(70, 60, 56), 0.5));
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    // The name, fitted to the panel, with a fire-coloured rule beneath.
    QPainterPath name = textPath(QStringLiteral("Morvane"), "LiberationSans-Bold.ttf", 48);
    // Scales the outline evenly so that its inked width is 186, matching the rule from x = 16 to
    // 202 below it.
    const double fit = 186.0 / name.boundingRect().width();
    name = QTransform::fromScale(fit, fit).map(name);
    // Subtracting the left bound, measured after scaling, puts the first letter's ink at x = 16
    // whatever its side bearing; the baseline is row 92.
    name.translate(16 - name.boundingRect().left(), 92);
    p.setBrush(QColor(200, 200, 196));
    // The grey copy goes first, two pixels down and right, so that it lies behind the letters as a
    // shadow.
    p.drawPath(name.translated(2, 2));
    QLinearGradient ink(0, 50, 0, 92);
    ink.setColorAt(0, QColor(24, 92, 108));
    ink.setColorAt(1, QColor(12, 52, 64));
    p.setBrush(ink);
    p.drawPath(name);
    QLinearGradient rule(16, 0, 202, 0);
    rule.setColorAt(0, QColor(200, 40, 10));
    rule.setColorAt(0.6, QColor(250, 150, 30));
    rule.setColorAt(1, QColor(255, 220, 120));
    p.setBrush(rule);
    p.drawRect(QRectF(16, 102, 186, 4));

    // The tag line.
    QPainterPath tag =
        textPath(QStringLiteral("Nenhum tanque passa!"), "LiberationSans-BoldItalic.ttf", 17);
    tag.translate(18 - tag.boundingRect().left(), 132);
    p.setBrush(QColor(70, 60, 56));
    p.drawPath(tag);

    // The enemy, as the game shows it, parading under the tag line.
    for (int y = 0; y < tank.height; ++y)
        for (int x = 0; x < tank.width; ++x)
            if (tank.at(x, y) != 0)
                image.setPixel(46 + x, 156 + y, tank.colour(x, y));

    QPainterPath credits =
        textPath(QStringLiteral("Créditos: a equipa Morvane"), "LiberationSans-Regular.ttf", 12);
    credits.translate(18 - credits.boundingRect().left(), 236);
    p.setBrush(QColor(110, 104, 100));
    p.drawPath(credits);
    return image;
}

} // namespace morvane::art
