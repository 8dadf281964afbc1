#pragma once

#include <array>

namespace morvane {

// The stored pictures: what the generators write, the loaders read and the tests
// check. Plain data, read by every front end and tool.
struct PictureEntry {
    const char *name;
    const char *path;     // under assets/, and the name it is embedded by
    const char *fileName; // the file's own name, as messages give it
    int width;
    int height;
    int bitsPerPixel;
    int paletteSize; // 0 for true colour
    int storedBytes;
};

enum class PictureId { Title, Ground, Cannon, Flash, Tank, Explosion, HudGlyphs };
inline constexpr int kPictureCount = 7;

inline constexpr std::array<PictureEntry, kPictureCount> kPictureTable{{
    {"title", "pictures/title.png", "title.png", 524, 254, 24, 0, 133610},
    {"ground", "pictures/ground.bmp", "ground.bmp", 131, 100, 8, 256, 14278},
    {"cannon", "pictures/cannon.bmp", "cannon.bmp", 48, 32, 8, 256, 2614},
    {"flash", "pictures/flash.bmp", "flash.bmp", 20, 13, 8, 256, 1338},
    {"tank", "pictures/tank.bmp", "tank.bmp", 128, 32, 4, 16, 2166},
    {"explosion", "pictures/explosion.bmp", "explosion.bmp", 128, 350, 8, 256, 45878},
    // The head-up digits, drawn from the head-up font (see HudGlyphs.h).
    {"head-up digits", "pictures/hudglyphs.bmp", "hudglyphs.bmp", 240, 40, 1, 2, 1342},
}};

// The program's icon, embedded beside the pictures.
inline constexpr const char *kIconPath = "icon.ico";

} // namespace morvane
