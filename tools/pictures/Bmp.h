#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <cstdint>
#include <vector>

namespace morvane::art {

// A palette picture as the generator builds it: one palette index per pixel,
// rows top to bottom.
struct IndexedImage {
    int width = 0;
    int height = 0;
    QList<QRgb> palette;
    std::vector<std::uint8_t> pixels;

    IndexedImage() = default;
    IndexedImage(int w, int h, QList<QRgb> colours)
        : width(w), height(h), palette(std::move(colours)), pixels(std::size_t(w) * h, 0) {}

    std::uint8_t &at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    QRgb colour(int x, int y) const { return palette[at(x, y)]; }
};

// An uncompressed, bottom-up Windows bitmap with a BITMAPINFOHEADER and a
// palette of paletteSize entries (unused entries are written black).
QByteArray writeIndexedBmp(const IndexedImage &image, int bitsPerPixel, int paletteSize);

// A Windows icon file holding one 4-bit image with its AND mask; a set mask bit
// marks a transparent pixel.
QByteArray writeIcon4(const IndexedImage &image, const std::vector<bool> &transparent);

} // namespace morvane::art
