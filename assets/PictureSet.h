#pragma once

#include "Embedded.h"
#include "PictureTable.h"
#include "Surface.h"

#include <array>

namespace morvane {

// The pictures as decoded, 0xffRRGGBB a pixel, indexed by PictureId.
using PictureSet = std::array<Surface, kPictureCount>;

// Decodes one picture held in memory: an uncompressed BMP (1, 4, 8, 24 or 32 bits
// a pixel), or a PNG of 8-bit RGB (the title's form: with its row filters it is
// an eighth smaller than its BMP gzipped, as a web page is sent), inflated by our
// own code. Throws Error (a damaged picture) when it does not decode, has pixels past
// its palette or not the entry's size, and Error (out of memory) when its pixels
// cannot be had; each names the entry.
Surface decodePicture(Bytes file, const PictureEntry &entry);

// Where the pictures' files come from: the embedded copies, unless a test says.
using PictureFiles = Bytes (*)(const PictureEntry &entry);
inline Bytes embeddedPicture(const PictureEntry &entry) {
    return embeddedFile(entry.path);
}

// Decodes every stored picture. Throws Error on the first one that fails.
PictureSet loadPictureSet(PictureFiles files = embeddedPicture);

} // namespace morvane
