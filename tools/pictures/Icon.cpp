#include "Pictures.h"

#include <array>

namespace morvane::art {

namespace {

// The standard 16-colour (VGA) palette, in its usual order.
const QList<QRgb> kVgaPalette{
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};

// The icon, one character a pixel: '.' transparent, 'k' black, 'n' navy,
// 'b' blue, 'g' grey, 's' silver, 'y' yellow, 'w' white.
constexpr std::array<const char *, 32> kArt{{
    "................................",
    "................................",
    "................................",
    "................................",
    "...............y................",
    "...............y................",
    "...............y................",
    "...........yyyyyyyyy............",
    "..........y....y....y...........",
    ".........y.....y.....y..........",
    ".....yyyyy...kkkkk...yyyyy......",
    ".........y.kknnnbbnk.y..........",
    "..........ykknnnnnnkyk..........",
    "....kkkkkkkyyyyyyyyyknkkkkkkkkkk",
    "....knnnnnnnkkkyknnnnnnwsssssssk",
    "....kkkkkkkkknnynnnnnnnkkkkkkkkk",
    "........kkkkkkkykkkkkkkk........",
    "......kkbbbbbbbybbbbbbbbbkk.....",
    ".....knbbwbbbbbbbbbbbbbbbbbk....",
    "....knnnnnnnnnnnnnnnnnnnnnnnk...",
    "....knnnnnnnnnnnnnnnnnnnnnnnnk..",
    "....kkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "....kgsgkgsgkgsgkgsgkgsgkgsgk...",
    ".....kssskssskssskssskssskssk...",
    "......kgkkkgkkkgkkkgkkkgkkkgk...",
    ".......kkkkkkkkkkkkkkkkkkkkk....",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
}};

} // namespace

Icon makeIcon()
{
    Icon icon{IndexedImage(32, 32, kVgaPalette), std::vector<bool>(32 * 32, false)};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            int index = 0;
            switch (kArt[std::size_t(y)][x]) {
            case 'k': index = 0; break;
            case 'n': index = 4; break;
            case 'b': index = 12; break;
            case 'g': index = 8; break;
            case 's': index = 7; break;
            case 'y': index = 11; break;
            case 'w': index = 15; break;
            default: icon.transparent[std::size_t(y) * 32 + x] = true; break;
            }
            icon.image.at(x, y) = std::uint8_t(index);
        }
    }
    return icon;
}

} // namespace morvane::art
