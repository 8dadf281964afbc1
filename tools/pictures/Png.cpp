/*
 * Encodes a QImage as a complete PNG file in memory. The picture is converted to 8-bit RGB or
 * RGBA, each row is filtered against the unfiltered row above it, and the filtered rows are
 * compressed together as one zlib stream. Header, data and end marker are then wrapped in chunks
 * that carry their own length and checksum. A null picture throws std::invalid_argument before any
 * output is built.
 */
#include "Png.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace morvane::art {

namespace {

// Entry n is what remains of byte n after eight shifts through the reflected CRC-32 polynomial.
// For n = 128, seven shifts leave 1 and the eighth gives 0xEDB88320.
std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

std::uint32_t crc32(const QByteArray &bytes) {
    static const std::array<std::uint32_t, 256> table = makeCrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char byte : bytes)
        c = table[(c ^ std::uint8_t(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, as PNG stores its integers: 300 becomes 00 00 01 2C.
void putBig32(QByteArray &out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// The length counts the data alone, while the checksum covers the type and the data.
void putChunk(QByteArray &out, const char type[4], const QByteArray &data) {
    QByteArray typed(type, 4);
    typed.append(data);
    putBig32(out, std::uint32_t(data.size()));
    out.append(typed);
    putBig32(out, crc32(typed));
}

// Picks the neighbour nearest to a + b - c. Ties go to a, then b, then c, and decoders rely on
// that order. With a = 10, b = 20, c = 15 the estimate is 15, so c wins.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Row bytes after filter `type` (0 none, 1 sub, 2 up, 3 average, 4 Paeth), with
// `previous` the unfiltered row above (all zero for the first row).
QByteArray filtered(const QByteArray &row, const QByteArray &previous, int type,
                    int kBytesPerPixel) {
    QByteArray out(row.size() + 1, '\0');
    out[0] = char(type);
    for (qsizetype i = 0; i < row.size(); ++i) {
        const int x = std::uint8_t(row[i]);
        // The same channel of the pixel to the left, or 0 in the row's first pixel.
        const int a = i >= kBytesPerPixel ? std::uint8_t(row[i - kBytesPerPixel]) : 0;
        const int b = std::uint8_t(previous[i]);
        const int c = i >= kBytesPerPixel ? std::uint8_t(previous[i - kBytesPerPixel]) : 0;
        int predicted = 0;
        switch (type) {
        case 1:
            predicted = a;
            break;
        case 2:
            predicted = b;
            break;
        case 3:
            predicted = (a + b) / 2;
            break;
        case 4:
            predicted = paeth(a, b, c);
            break;
        default:
            break;
        }
        // The difference wraps modulo 256, so 3 predicted as 5 is stored as 254 and a decoder's
        // addition restores 3.
        out[i + 1] = char((x - predicted) & 0xFF);
    }
    return out;
}

// The usual heuristic: the filter whose output, read as signed bytes, has the
// smallest sum of magnitudes.
QByteArray bestFiltered(const QByteArray &row, const QByteArray &previous, int bytesPerPixel) {
    QByteArray best;
    long bestCost = -1;
    for (int type = 0; type <= 4; ++type) {
        QByteArray candidate = filtered(row, previous, type, bytesPerPixel);
        long cost = 0;
        // Starts past the filter type byte; a stored 254 counts as -2 and so costs 2.
        for (qsizetype i = 1; i < candidate.size(); ++i)
            cost += std::abs(int(std::int8_t(candidate[i])));
        // The strict comparison keeps the lower filter number on a tie.
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            best = std::move(candidate);
        }
    }
    return best;
}

} // namespace

QByteArray writePng(const QImage &source, PngChannels channels) {
    if (source.isNull())
        throw std::invalid_argument("no picture to write as PNG");
    const bool alpha = channels == PngChannels::Rgba;
    const QImage image =
        source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int bytesPerPixel = alpha ? 4 : 3;
    const int rowBytes = image.width() * bytesPerPixel;

    QByteArray raw;
    QByteArray previous(rowBytes, '\0');
    for (int y = 0; y < image.height(); ++y) {
        // Copies just the pixel bytes, since QImage pads scan lines to a multiple of four: five
        // RGB pixels use 15 bytes of 16.
        const QByteArray row(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes);
        raw.append(bestFiltered(row, previous, bytesPerPixel));
        previous = row;
    }
    // qCompress gives a zlib stream, which is what IDAT holds, after a 4-byte
    // length of its own.
    const QByteArray zlib = qCompress(raw, 9).mid(4);

    QByteArray header;
    putBig32(header, std::uint32_t(image.width()));
    putBig32(header, std::uint32_t(image.height()));
    header.append(char(8));             // bits per channel
    header.append(char(alpha ? 6 : 2)); // RGBA or RGB
    header.append(char(0));             // deflate
    header.append(char(0));             // adaptive filtering
    header.append(char(0));             // not interlaced

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", zlib);
    putChunk(out, "IEND", {});
    return out;
}

} // namespace morvane::art
