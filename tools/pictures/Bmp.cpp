#include "Bmp.h"

#include <stdexcept>

namespace morvane::art {

namespace {

// Low byte first, as these formats require on any host: 0x1234 becomes 34 12.
void put16(QByteArray &out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void put32(QByteArray &out, std::int64_t value) {
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

int rowStride(int width, int bitsPerPixel) {
    // Rounds the row's bits up to whole 32-bit words: 9 pixels at 4 bits are 36 bits, (36 + 31) /
    // 32 = 2 words, so 8 bytes.
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

// 96 dots per inch, the usual value for screen pictures.
constexpr int kPixelsPerMetre = 3780;

void putInfoHeader(QByteArray &out, int width, int height, int bitsPerPixel, int imageBytes,
                   int coloursUsed, int pixelsPerMetre = kPixelsPerMetre) {
    put32(out, 40);
    put32(out, width);
    // A positive height declares bottom-up rows, so the writers must loop from the last row to the
    // first.
    put32(out, height);
    put16(out, 1);
    put16(out, bitsPerPixel);
    put32(out, 0); // BI_RGB, uncompressed
    put32(out, imageBytes);
    put32(out, pixelsPerMetre);
    put32(out, pixelsPerMetre);
    put32(out, coloursUsed);
    put32(out, 0);
}

void putPalette(QByteArray &out, const QList<QRgb> &palette, int entries) {
    for (int i = 0; i < entries; ++i) {
        // Filling up with black keeps the table at its full length, which the pixel offset in the
        // file header counts on.
        const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append(char(0));
    }
}

void putFileHeader(QByteArray &out, int fileBytes, int pixelOffset) {
    out.append("BM", 2);
    put32(out, fileBytes);
    put32(out, 0);
    put32(out, pixelOffset);
}

// Packs the rows bottom-up at 1, 4 or 8 bits per pixel, each padded to 4 bytes,
// the leftmost pixel in the high bits.
void putIndexedRows(QByteArray &out, const IndexedImage &image, int bitsPerPixel) {
    const int stride = rowStride(image.width, bitsPerPixel);
    for (int y = image.height - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < image.width; ++x) {
            const int index = image.at(x, y);
            if (bitsPerPixel == 8) {
                row[x] = char(index);
            } else if (bitsPerPixel == 1) {
                row[x / 8] = char(row[x / 8] | ((index & 1) << (7 - x % 8)));
            } else {
                const int shift = (x % 2 == 0) ? 4 : 0;
                row[x / 2] = char(row[x / 2] | ((index & 0x0F) << shift));
            }
        }
        out.append(row);
    }
}

} // namespace

QByteArray writeIndexedBmp(const IndexedImage &image, int bitsPerPixel, int paletteSize) {
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8)
        throw std::invalid_argument("only 1, 4 and 8 bits per pixel are written");
    if (image.palette.size() > paletteSize)
        throw std::invalid_argument("palette larger than the file's palette");
    for (std::uint8_t index : image.pixels) {
        if (index >= paletteSize || index >= image.palette.size())
            throw std::invalid_argument("pixel index outside the palette");
    }
    const int imageBytes = rowStride(image.width, bitsPerPixel) * image.height;
    const int pixelOffset = 14 + 40 + 4 * paletteSize;
    QByteArray out;
    putFileHeader(out, pixelOffset + imageBytes, pixelOffset);
    putInfoHeader(out, image.width, image.height, bitsPerPixel, imageBytes, paletteSize);
    putPalette(out, image.palette, paletteSize);
    putIndexedRows(out, image, bitsPerPixel);
    return out;
}

// The mask is read row by row from the top, so it needs width * height entries.
QByteArray writeIcon4(const IndexedImage &image, const std::vector<bool> &transparent) {
    const int xorBytes = rowStride(image.width, 4) * image.height;
    const int andStride = rowStride(image.width, 1);
    const int andBytes = andStride * image.height;
    // For 32 x 32 pixels: 40 + 64 + 512 + 128 = 744 bytes.
    const int imageBytes = 40 + 16 * 4 + xorBytes + andBytes;

    QByteArray out;
    // ICONDIR: reserved, type 1 (icon), one image.
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    // ICONDIRENTRY.
    out.append(char(image.width));
    out.append(char(image.height));
    out.append(char(16)); // colours
    out.append(char(0));
    put16(out, 1); // planes
    put16(out, 4); // bits per pixel
    put32(out, imageBytes);
    put32(out, 6 + 16);
    // The image itself: a DIB of twice the height, colour rows then mask rows.
    // An icon's header leaves the resolution at zero.
    putInfoHeader(out, image.width, 2 * image.height, 4, xorBytes + andBytes, 0, 0);
    // The header's colour count of 0 means all 16 at 4 bits, so 16 entries must follow however few
    // the picture has.
    putPalette(out, image.palette, 16);
    putIndexedRows(out, image, 4);
    for (int y = image.height - 1; y >= 0; --y) {
        QByteArray row(andStride, '\0');
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < image.width; ++x) {
            if (transparent[std::size_t(y) * image.width + x])
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

} // namespace morvane::art
