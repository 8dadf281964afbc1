#include "Pictures.h"

#include <array>

namespace morvane::art {

namespace {

class Painter {
public:
    explicit Painter(IndexedImage &image) : m_image(image) {}

    // Fills columns x0..x1 of rows y0..y1, both ends included.
    void fill(int x0, int x1, int y0, int y1, std::uint8_t colour) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                m_image.at(x, y) = colour;
    }
    void put(int x, int y, std::uint8_t colour) { m_image.at(x, y) = colour; }

private:
    IndexedImage &m_image;
};

} // namespace

IndexedImage makeTank() {
    const QRgb white = qRgb(255, 255, 255);
    IndexedImage tank(128, 32,
                      {qRgb(0, 0, 0), qRgb(16, 90, 107), qRgb(16, 107, 123), qRgb(16, 115, 140),
                       qRgb(24, 132, 148), qRgb(90, 90, 90), qRgb(123, 123, 123),
                       qRgb(173, 173, 173), qRgb(198, 198, 198), white, white, white, white, white,
                       white, white});
    Painter p(tank);

    // Hull, rows 16..23: the rear slopes down to column 0, the glacis out to 124.
    // Rows 19..20 run unbroken, since that is where holes are punched.
    constexpr std::array<int, 8> hullRear{8, 8, 5, 2, 1, 0, 0, 0};
    constexpr std::array<int, 8> hullFront{115, 117, 118, 120, 121, 122, 123, 124};
    constexpr std::array<std::uint8_t, 8> hullShade{Teal4, Teal3, Teal3, Teal3,
                                                    Teal2, Teal2, Teal2, Teal1};
    for (int i = 0; i < 8; ++i) {
        const int y = 16 + i;
        p.fill(hullRear[i], hullFront[i], y, y, hullShade[i]);
        // The glacis catches the light, the sloped rear plate is in shade.
        p.put(hullFront[i], y, i < 5 ? Teal4 : Teal3);
        if (i > 0 && hullRear[i] < hullRear[i - 1])
            p.fill(hullRear[i], hullRear[i - 1] - 1, y, y, Teal1);
    }
    // The dark strip over the running gear: darkest teal, then dark grey.
    p.fill(12, 107, 22, 22, Teal1);
    p.fill(12, 107, 23, 23, Grey1);

    // Marks along the hull side, rows 18..19: rivets, a white recognition bar and
    // the driver's light near the front.
    for (int x = 14; x <= 50; x += 6)
        p.put(x, 18, Grey3);
    for (int x = 80; x <= 104; x += 6)
        p.put(x, 18, Grey3);
    p.fill(58, 59, 18, 19, Grey3);
    p.fill(60, 71, 18, 19, White);
    p.fill(72, 73, 18, 19, Grey3);
    p.fill(108, 111, 18, 18, Grey4);
    p.fill(109, 111, 19, 19, White);

    // Lower rear and front plates, rows 24..27.
    p.fill(0, 13, 24, 24, Teal2);
    p.fill(0, 13, 25, 25, Teal1);
    p.fill(0, 12, 26, 26, Teal1);
    p.fill(2, 11, 27, 27, Teal1);
    p.fill(110, 125, 24, 24, Teal2);
    p.fill(110, 125, 25, 25, Teal1);
    p.fill(110, 123, 26, 26, Teal1);
    p.fill(111, 121, 27, 27, Teal1);
    p.put(125, 24, Teal3);

    // Road wheels in two staggered rows: the upper ones half hidden behind the
    // lower ones, which stand on the track.
    for (int x = 18; x <= 102; x += 12) {
        p.fill(x, x + 3, 25, 27, Grey3);
        for (int y : {25, 27}) {
            p.put(x, y, Grey1);
            p.put(x + 3, y, Grey1);
        }
        p.fill(x + 1, x + 2, 26, 26, Grey1); // hub
    }
    for (int x = 12; x <= 108; x += 12) {
        p.fill(x, x + 3, 28, 28, Grey3);
        p.fill(x + 1, x + 2, 28, 28, Grey4);
        p.fill(x, x + 3, 29, 29, Grey1);
        p.fill(x + 1, x + 2, 29, 29, Grey2);
    }

    // Track, rows 30..31, with its links.
    for (int x = 8; x <= 117; ++x) {
        p.put(x, 30, (x % 3 == 0) ? Grey1 : Grey2);
        p.put(x, 31, (x % 3 == 1) ? Grey2 : Grey1);
    }

    // Fittings on the hull's top: stowage boxes, a jack, a tow hook.
    p.fill(16, 23, 14, 14, Grey3);
    p.fill(16, 23, 15, 15, Grey2);
    p.put(16, 14, Grey4);
    p.fill(28, 31, 14, 15, Grey2);
    p.fill(28, 31, 14, 14, Grey3);
    p.fill(92, 95, 14, 14, Grey3);
    p.fill(92, 95, 15, 15, Grey2);
    p.fill(100, 107, 14, 14, Grey2);
    p.fill(100, 107, 15, 15, Grey1);
    p.fill(101, 106, 14, 14, Grey3);

    // Antenna and its base at the rear.
    p.fill(11, 11, 0, 11, Grey1);
    p.fill(10, 10, 12, 15, Grey4);
    p.fill(11, 11, 12, 15, Grey3);

    // Turret, rows 6..15, lit from above.
    p.fill(32, 79, 6, 6, Teal4);
    p.fill(32, 79, 7, 9, Teal3);
    p.fill(32, 79, 10, 12, Teal2);
    p.fill(32, 79, 13, 15, Teal1);
    p.fill(32, 33, 7, 15, Teal2); // the rear bustle's edge
    p.put(32, 6, Teal3);
    // Commander's hatch.
    p.fill(48, 63, 2, 2, Teal4);
    p.fill(48, 63, 3, 3, Teal3);
    p.fill(48, 63, 4, 5, Teal2);
    p.fill(48, 48, 3, 5, Teal1);
    p.fill(63, 63, 3, 5, Teal1);
    p.fill(52, 53, 3, 3, Grey3); // periscope glass
    // Square port, vision windows, mantlet, base band.
    p.fill(38, 41, 8, 11, Grey3);
    p.fill(38, 41, 8, 8, Grey4);
    p.fill(54, 55, 8, 11, White);
    p.fill(58, 59, 8, 11, White);
    p.fill(74, 75, 10, 11, White);
    p.fill(78, 79, 8, 13, Grey2);
    p.fill(78, 78, 8, 13, Grey3);
    p.fill(48, 79, 14, 14, Grey2);
    p.fill(48, 79, 15, 15, Grey1);

    // Gun sleeve, barrel and muzzle brake.
    p.fill(80, 87, 8, 8, Teal4);
    p.fill(80, 87, 9, 10, Teal3);
    p.fill(80, 87, 11, 12, Teal2);
    p.fill(80, 87, 13, 13, Teal1);
    p.fill(88, 127, 10, 10, Grey3);
    p.fill(88, 127, 11, 11, Grey2);
    p.fill(124, 127, 9, 9, Grey3);
    p.fill(124, 127, 10, 10, Grey4);
    p.fill(124, 127, 11, 11, Grey3);
    p.fill(124, 127, 12, 12, Grey2);
    p.fill(126, 126, 9, 12, Grey1); // the brake's vent

    return tank;
}

} // namespace morvane::art
