#include "Pictures.h"

#include <utility>

namespace morvane::art {

namespace {

// The standard 16-colour (VGA) palette, in its usual order.
const QList<QRgb> kVgaPalette{
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};

enum Vga : std::uint8_t {
    VgaBlack = 0,
    VgaNavy = 4,
    VgaSilver = 7,
    VgaGrey = 8,
    VgaYellow = 11,
    VgaBlue = 12,
    VgaWhite = 15,
};

constexpr int kSize = 32;

class IconCanvas {
public:
    IconCanvas()
        : m_icon{IndexedImage(kSize, kSize, kVgaPalette), std::vector<bool>(kSize * kSize, true)} {}

    void put(int x, int y, std::uint8_t colour) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize)
            return;
        m_icon.image.at(x, y) = colour;
        m_icon.transparent[std::size_t(y) * kSize + x] = false;
    }
    void fill(int x0, int x1, int y0, int y1, std::uint8_t colour) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                put(x, y, colour);
    }
    bool opaque(int x, int y) const {
        return x >= 0 && y >= 0 && x < kSize && y < kSize &&
               !m_icon.transparent[std::size_t(y) * kSize + x];
    }
    // A one-pixel black outline round everything drawn so far, so the tank
    // stands out on light and dark desktops alike.
    void outline() {
        std::vector<QPoint> rim;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (!opaque(x, y) &&
                    (opaque(x - 1, y) || opaque(x + 1, y) || opaque(x, y - 1) || opaque(x, y + 1)))
                    rim.push_back(QPoint(x, y));
        for (const QPoint &p : rim)
            put(p.x(), p.y(), VgaBlack);
    }
    Icon take() { return std::move(m_icon); }

private:
    Icon m_icon;
};

} // namespace

Icon makeIcon() {
    IconCanvas c;
    // Track with its road wheels.
    c.fill(5, 26, 22, 27, VgaGrey);
    c.fill(4, 27, 23, 26, VgaGrey);
    for (int x = 6; x <= 22; x += 4) {
        c.fill(x, x + 2, 23, 25, VgaSilver);
        c.put(x + 1, 24, VgaBlack);
    }
    // Hull, lit along its top edge, with a white mark on its side.
    c.fill(3, 26, 17, 17, VgaBlue);
    c.fill(2, 28, 18, 18, VgaNavy);
    c.fill(2, 29, 19, 20, VgaNavy);
    c.fill(3, 28, 21, 21, VgaNavy);
    c.fill(6, 8, 19, 19, VgaWhite);
    // Turret with a hatch and an antenna, the gun pointing right.
    c.fill(10, 18, 11, 11, VgaBlue);
    c.fill(9, 19, 12, 12, VgaBlue);
    c.fill(8, 20, 13, 16, VgaNavy);
    c.fill(12, 16, 9, 10, VgaNavy);
    c.fill(13, 15, 9, 9, VgaBlue);
    c.fill(21, 30, 13, 13, VgaSilver);
    c.fill(21, 30, 14, 14, VgaGrey);
    c.fill(29, 30, 12, 15, VgaSilver);
    c.outline();

    // The gun sight, centred over the turret: a ring and a cross.
    constexpr int cx = 14;
    constexpr int cy = 13;
    // Midpoint circle, so the ring is one clean pixel wide.
    for (int x = 0, y = 6, d = 1 - 6; x <= y; ++x) {
        for (const auto &[dx, dy] :
             {std::pair{x, y}, {y, x}, {-x, y}, {-y, x}, {x, -y}, {y, -x}, {-x, -y}, {-y, -x}})
            c.put(cx + dx, cy + dy, VgaYellow);
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
    }
    c.fill(cx, cx, cy - 9, cy + 9, VgaYellow);
    c.fill(cx - 9, cx + 9, cy, cy, VgaYellow);
    return c.take();
}

} // namespace morvane::art
