#include "PictureSet.h"

#include "Error.h"
#include "Inflate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace morvane {

namespace {

// `source` names the picture as %1 and its file as %2; `more` fills %3 on.
[[noreturn]] void fail(ErrorCause cause, const PictureEntry &entry, const char *source,
                       std::vector<std::string> more = {}) {
    more.insert(more.begin(), {entry.name, entry.fileName});
    throw Error(cause, source, std::move(more));
}

[[noreturn]] void unreadable(const PictureEntry &entry, const char *format = "BMP") {
    fail(ErrorCause::DamagedPicture, entry,
         MORVANE_TEXT("Morvane", "The %1 picture (%2) is not a readable %3 file."), {format});
}

[[noreturn]] void wrongSize(const PictureEntry &entry, std::int64_t width, std::int64_t height) {
    fail(ErrorCause::DamagedPicture, entry,
         MORVANE_TEXT("Morvane", "The %1 picture (%2) is %3 x %4 pixels; the game needs %5 x %6."),
         {std::to_string(width), std::to_string(height), std::to_string(entry.width),
          std::to_string(entry.height)});
}

[[noreturn]] void outOfMemory(const PictureEntry &entry) {
    fail(ErrorCause::OutOfMemory, entry,
         MORVANE_TEXT("Morvane", "There is not enough memory to decode the %1 picture (%2)."));
}

Surface pixelsFor(const PictureEntry &entry) {
    try {
        return Surface(entry.width, entry.height);
    } catch (const std::bad_alloc &) {
        outOfMemory(entry);
    }
}

// Little-endian fields, widened to 64 bits; the caller has checked that they are there.
std::int64_t u16(Bytes b, std::int64_t at) {
    return std::int64_t(b[size_t(at)]) | std::int64_t(b[size_t(at) + 1]) << 8;
}
std::int64_t u32(Bytes b, std::int64_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}
std::int64_t i32(Bytes b, std::int64_t at) {
    return std::int32_t(std::uint32_t(u32(b, at)));
}

// One colour channel of a BI_BITFIELDS pixel: where its mask lies and how wide it is.
struct Channel {
    int shift = 0, bits = 0;
    std::uint32_t mask = 0;
    explicit Channel(std::uint32_t m) : mask(m) {
        if (m == 0)
            return;
        while (!(m & 1u)) {
            m >>= 1;
            ++shift;
        }
        while (m & 1u) {
            m >>= 1;
            ++bits;
        }
    }
    // The channel as 8 bits: a narrower one stretched to 0..255, a wider one cut.
    std::uint32_t of(std::uint32_t pixel) const {
        if (bits == 0)
            return 0;
        const std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return v >> (bits - 8);
        return v * 255u / ((1u << bits) - 1u);
    }
};

// What the headers say, once checked against the file: every field is at most 32
// bits wide and every size made from them is reckoned in 64 bits, bounded before
// it is multiplied, so no header, however made, overflows here.
struct Layout {
    std::int64_t width, height, bitsPerPixel, stride, pixelStart;
    bool topDown;
    std::vector<std::uint32_t> palette; // 0xffRRGGBB
    std::uint32_t masks[3] = {0x00ff0000, 0x0000ff00, 0x000000ff};
    bool bitfields = false;
};

bool readLayout(Bytes bmp, Layout &out) {
    constexpr std::int64_t kFileHeader = 14;
    constexpr std::int64_t kCoreHeader =
        12; // the oldest header: 16-bit sizes, 3-byte palette entries
    constexpr std::int64_t kInfoHeader = 40; // and every later one, which starts with its fields
    constexpr std::int64_t kBiRgb = 0, kBiBitfields = 3;
    const std::int64_t size = std::int64_t(bmp.size());
    if (size < kFileHeader + 4 || bmp[0] != 'B' || bmp[1] != 'M')
        return false;
    const std::int64_t pixelOffset = u32(bmp, 10);
    const std::int64_t headerSize = u32(bmp, kFileHeader);
    if ((headerSize != kCoreHeader && headerSize < kInfoHeader) || size < kFileHeader + headerSize)
        return false; // no such header, or it is cut off
    std::int64_t planes, colours, paletteEntry, masks = 0;
    if (headerSize == kCoreHeader) {
        out.width = u16(bmp, kFileHeader + 4);
        out.height = u16(bmp, kFileHeader + 6);
        out.topDown = false;
        planes = u16(bmp, kFileHeader + 8);
        out.bitsPerPixel = u16(bmp, kFileHeader + 10);
        colours = out.bitsPerPixel <= 8 ? std::int64_t(1) << out.bitsPerPixel : 0;
        paletteEntry = 3;
    } else {
        out.width = i32(bmp, kFileHeader + 4);
        const std::int64_t height = i32(bmp, kFileHeader + 8);
        out.topDown = height < 0; // rows stored top-down
        out.height = height < 0 ? -height : height;
        planes = u16(bmp, kFileHeader + 12);
        out.bitsPerPixel = u16(bmp, kFileHeader + 14);
        const std::int64_t compression = u32(bmp, kFileHeader + 16);
        // Run-length data has no fixed size, so a cut-off one could not be told
        // apart; the game's pictures are all stored uncompressed.
        if (compression == kBiBitfields && out.bitsPerPixel == 32) {
            out.bitfields = true;
            // The three colour masks follow the short header, or are its next fields.
            const std::int64_t at =
                headerSize == kInfoHeader ? kFileHeader + kInfoHeader : kFileHeader + 40;
            if (headerSize == kInfoHeader)
                masks = 12;
            if (size < at + 12)
                return false;
            for (int i = 0; i < 3; ++i)
                out.masks[i] = std::uint32_t(u32(bmp, at + 4 * i));
        } else if (compression != kBiRgb) {
            return false;
        }
        const std::int64_t coloursUsed = u32(bmp, kFileHeader + 32);
        const std::int64_t most = std::int64_t(1) << std::min<std::int64_t>(out.bitsPerPixel, 8);
        if (out.bitsPerPixel <= 8 && coloursUsed > most)
            return false;
        colours = out.bitsPerPixel > 8 ? 0 : coloursUsed ? coloursUsed : most;
        paletteEntry = 4;
    }
    const std::int64_t bits = out.bitsPerPixel;
    if (planes != 1 || out.width <= 0 || out.height <= 0 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return false;
    // The rows are read from the stated offset, or right after the palette if the
    // offset points back into the headers.
    const std::int64_t paletteAt = kFileHeader + headerSize + masks;
    out.pixelStart = std::max(pixelOffset, paletteAt + colours * paletteEntry);
    if (out.pixelStart > size)
        return false;
    out.stride = ((out.width * bits + 31) / 32) * 4; // below 2^38
    if (out.stride > (size - out.pixelStart) / out.height)
        return false;
    out.palette.resize(size_t(colours));
    for (std::int64_t i = 0; i < colours; ++i) {
        const std::int64_t at = paletteAt + i * paletteEntry;
        out.palette[size_t(i)] = 0xff000000u | std::uint32_t(bmp[size_t(at) + 2]) << 16 |
                                 std::uint32_t(bmp[size_t(at) + 1]) << 8 | bmp[size_t(at)];
    }
    return true;
}

Surface decodeBmp(Bytes bmp, const PictureEntry &entry) {
    Layout layout;
    if (!readLayout(bmp, layout))
        unreadable(entry);
    if (layout.width != entry.width || layout.height != entry.height)
        wrongSize(entry, layout.width, layout.height);
    Surface picture = pixelsFor(entry);
    const int bits = int(layout.bitsPerPixel);
    const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
    for (int y = 0; y < entry.height; ++y) {
        const int stored = layout.topDown ? y : entry.height - 1 - y;
        const std::uint8_t *row = bmp.data() + layout.pixelStart + stored * layout.stride;
        std::uint32_t *out = picture.row(y);
        for (int x = 0; x < entry.width; ++x) {
            if (bits <= 8) {
                const int bit = x * bits;
                const int index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                if (size_t(index) >= layout.palette.size())
                    fail(ErrorCause::DamagedPicture, entry,
                         MORVANE_TEXT("Morvane", "The %1 picture (%2) has pixels of colour %3, "
                                                 "past the end of its %4-colour palette."),
                         {std::to_string(index), std::to_string(layout.palette.size())});
                out[x] = layout.palette[size_t(index)];
            } else if (bits == 24) {
                const std::uint8_t *p = row + 3 * x;
                out[x] = 0xff000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
            } else {
                const std::uint8_t *p = row + 4 * x;
                const std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                        std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
                out[x] = 0xff000000u | red.of(v) << 16 | green.of(v) << 8 | blue.of(v);
            }
        }
    }
    return picture;
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t big32(Bytes b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// CRC-32 four bytes a step (tables for a byte and for the bytes 1, 2 and 3 ahead).
std::uint32_t crc32(Bytes bytes) {
    static const std::array<std::array<std::uint32_t, 256>, 4> table = [] {
        std::array<std::array<std::uint32_t, 256>, 4> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (std::uint32_t n = 0; n < 256; ++n)
            for (size_t k = 1; k < 4; ++k)
                t[k][n] = t[0][t[k - 1][n] & 0xffu] ^ (t[k - 1][n] >> 8);
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    std::size_t at = 0;
    for (; bytes.size() - at >= 4; at += 4) {
        c ^= std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
             std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
        c = table[3][c & 0xffu] ^ table[2][(c >> 8) & 0xffu] ^ table[1][(c >> 16) & 0xffu] ^
            table[0][c >> 24];
    }
    for (; at < bytes.size(); ++at)
        c = table[0][(c ^ bytes[at]) & 0xffu] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Reverses the row filters of 8-bit RGB rows, each a filter byte then the row, in place.
// Each filter has a loop of its own; above the first row lie zeros.
bool unfilterRgb(std::vector<std::uint8_t> &raw, int width, int height) {
    constexpr std::size_t kPixelBytes = 3;
    const std::size_t rowBytes = std::size_t(width) * kPixelBytes;
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t *row = raw.data() + std::size_t(y) * (rowBytes + 1);
        const std::uint8_t *b = y > 0 ? row - rowBytes : zeros.data(); // the row above
        std::uint8_t *p = row + 1;
        const std::size_t n = rowBytes, first = std::min(kPixelBytes, n);
        switch (row[0]) {
        case 0: // none
            break;
        case 1: // the byte to the left
            for (std::size_t i = kPixelBytes; i < n; ++i)
                p[i] = std::uint8_t(p[i] + p[i - kPixelBytes]);
            break;
        case 2: // the byte above
            for (std::size_t i = 0; i < n; ++i)
                p[i] = std::uint8_t(p[i] + b[i]);
            break;
        case 3: // the mean of those two
            for (std::size_t i = 0; i < first; ++i)
                p[i] = std::uint8_t(p[i] + b[i] / 2);
            for (std::size_t i = kPixelBytes; i < n; ++i)
                p[i] = std::uint8_t(p[i] + (p[i - kPixelBytes] + b[i]) / 2);
            break;
        case 4: { // Paeth's predictor of left, above and above left
            // A pixel a step, the left and above-left bytes carried along.
            int left[kPixelBytes] = {}, aboveLeft[kPixelBytes] = {};
            for (std::size_t i = 0; i + kPixelBytes <= n; i += kPixelBytes)
                for (std::size_t k = 0; k < kPixelBytes; ++k) {
                    const int above = b[i + k];
                    left[k] = (p[i + k] + paeth(left[k], above, aboveLeft[k])) & 0xff;
                    p[i + k] = std::uint8_t(left[k]);
                    aboveLeft[k] = above;
                }
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// A PNG file of 8-bit RGB pixels, not interlaced, as the generator writes the
// title: its chunks (every one's checksum checked, IHDR first, the IDAT chunks
// in one run, IEND last; other critical chunks refused, ancillary ones and a
// suggested palette passed over), its pixels inflated by our own inflate.
Surface decodePng(Bytes png, const PictureEntry &entry) {
    constexpr const char *kPng = "PNG";
    std::size_t at = sizeof kPngSignature;
    std::vector<std::uint8_t> stream;
    bool header = false, inData = false, dataDone = false, ended = false;
    std::int64_t width = 0, height = 0;
    while (!ended) {
        if (png.size() - at < 12)
            unreadable(entry, kPng);
        const std::uint32_t length = big32(png, at);
        if (length > png.size() - at - 12)
            unreadable(entry, kPng);
        const Bytes typed = png.subspan(at + 4, 4 + std::size_t(length));
        const Bytes data = typed.subspan(4);
        if (crc32(typed) != big32(png, at + 8 + length))
            unreadable(entry, kPng);
        const std::string type(reinterpret_cast<const char *>(typed.data()), 4);
        at += 12 + std::size_t(length);
        if (!header) {
            if (type != "IHDR" || length != 13)
                unreadable(entry, kPng);
            header = true;
            width = big32(data, 0);
            height = big32(data, 4);
            // 8 bits a channel, RGB, deflate, adaptive filtering, not interlaced.
            if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff ||
                data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                unreadable(entry, kPng);
            if (width != entry.width || height != entry.height)
                wrongSize(entry, width, height);
        } else if (type == "IDAT") {
            if (dataDone)
                unreadable(entry, kPng);
            inData = true;
            stream.insert(stream.end(), data.begin(), data.end());
        } else {
            dataDone = inData;
            if (type == "IEND")
                ended = true;
            else if (type == "PLTE" ? inData : (typed[0] & 0x20u) == 0)
                unreadable(entry, kPng); // a critical chunk we do not know, or out of place
        }
    }
    if (!inData)
        unreadable(entry, kPng);
    std::vector<std::uint8_t> raw;
    const std::size_t rawBytes = std::size_t(height) * (std::size_t(width) * 3 + 1);
    if (!inflateZlib(stream, rawBytes, raw) || !unfilterRgb(raw, int(width), int(height)))
        unreadable(entry, kPng);
    Surface picture = pixelsFor(entry);
    for (int y = 0; y < entry.height; ++y) {
        const std::uint8_t *p =
            raw.data() + std::size_t(y) * (std::size_t(entry.width) * 3 + 1) + 1;
        std::uint32_t *out = picture.row(y);
        for (int x = 0; x < entry.width; ++x, p += 3)
            out[x] = 0xff000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
    return picture;
}

} // namespace

Surface decodePicture(Bytes bytes, const PictureEntry &entry) {
    try {
        if (bytes.size() >= sizeof kPngSignature &&
            std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
            return decodePng(bytes, entry);
        return decodeBmp(bytes, entry);
    } catch (const std::bad_alloc &) {
        outOfMemory(entry);
    }
}

PictureSet loadPictureSet(PictureFiles files) {
    PictureSet pictures;
    for (int i = 0; i < kPictureCount; ++i) {
        const PictureEntry &entry = kPictureTable[size_t(i)];
        const Bytes bytes = files(entry);
        if (bytes.data() == nullptr)
            throw Error(ErrorCause::DamagedPicture,
                        MORVANE_TEXT("Morvane", "The %1 picture is missing from the program (%2)."),
                        {entry.name, entry.path});
        pictures[size_t(i)] = decodePicture(bytes, entry);
    }
    return pictures;
}

} // namespace morvane
