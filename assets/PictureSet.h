#pragma once

#include <QImage>
#include <QList>
#include <array>

namespace morvane {

struct PictureEntry {
    const char *name;
    const char *resource; // path inside the embedded resources
    const char *fileName; // file under assets/pictures/
    int width;
    int height;
    int bitsPerPixel;
    int paletteSize; // 0 for true colour
    int storedBytes;
};

enum class PictureId { Title, Ground, Cannon, Flash, Tank, Explosion };
inline constexpr int kPictureCount = 6;

inline constexpr std::array<PictureEntry, kPictureCount> kPictureTable{{
    {"title", ":/pictures/title.bmp", "title.bmp", 524, 254, 24, 0, 399342},
    {"ground", ":/pictures/ground.bmp", "ground.bmp", 131, 100, 8, 256, 14278},
    {"cannon", ":/pictures/cannon.bmp", "cannon.bmp", 48, 32, 8, 256, 2614},
    {"flash", ":/pictures/flash.bmp", "flash.bmp", 20, 13, 8, 256, 1338},
    {"tank", ":/pictures/tank.bmp", "tank.bmp", 128, 32, 4, 16, 2166},
    {"explosion", ":/pictures/explosion.bmp", "explosion.bmp", 128, 350, 8, 256, 45878},
}};

// The pictures as decoded from their embedded BMP files, in their stored formats,
// indexed by PictureId.
using PictureSet = std::array<QImage, kPictureCount>;

// Decodes one BMP held in memory; throws Error (a damaged picture) when it does
// not decode or does not have the entry's size.
QImage decodePicture(const QByteArray &bmp, const PictureEntry &entry);

// Decodes the six embedded pictures. Throws Error on the first one that fails.
PictureSet loadPictureSet();

} // namespace morvane
