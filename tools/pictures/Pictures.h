#pragma once

#include "Bmp.h"

#include <QImage>
#include <vector>

namespace morvane::art {

// Palette indices of the tank picture.
enum TankColour : std::uint8_t {
    Black = 0,
    Teal1 = 1, // darkest
    Teal2 = 2,
    Teal3 = 3,
    Teal4 = 4, // lightest
    Grey1 = 5, // darkest
    Grey2 = 6,
    Grey3 = 7,
    Grey4 = 8, // lightest
    White = 9,
};

IndexedImage makeCannon();
IndexedImage makeFlash();
IndexedImage makeTank();
// The explosion strip repeats the tank's upper part, so it is built from it.
IndexedImage makeExplosion(const IndexedImage &tank);
IndexedImage makeGround();
QImage makeTitle(const IndexedImage &tank);
// The head-up digits drawn by the head-up font (assets/HudGlyphs.h).
IndexedImage makeHudGlyphs();

struct Icon {
    IndexedImage image;
    std::vector<bool> transparent;
};
Icon makeIcon();

// The icon theme's pictures: the same scene drawn afresh at each size, and as SVG.
constexpr int kThemeIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
QImage makeThemeIcon(int size);
QByteArray makeThemeIconSvg();

} // namespace morvane::art
