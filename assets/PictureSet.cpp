#include "PictureSet.h"

#include "Error.h"
#include "MemoryShort.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

#include <algorithm>

namespace morvane {

namespace {

// Qt's BMP reader accepts a file whose pixel rows stop short and leaves the
// missing rows undefined, so a cut-off picture is caught here instead. The header's
// fields are at most 32 bits wide and every size made from them is reckoned in 64
// bits, bounded before it is multiplied, so no header, however made, overflows here.
bool pixelDataComplete(const QByteArray &bmp) {
    constexpr qint64 kFileHeader = 14;
    constexpr qint64 kCoreHeader = 12; // the oldest header: 16-bit sizes, 3-byte palette entries
    constexpr qint64 kInfoHeader = 40; // and every later one, which starts with its fields
    constexpr quint32 kBiRgb = 0;
    constexpr quint32 kBiBitfields = 3;
    const qint64 size = bmp.size();
    if (size < kFileHeader + 4)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(bmp.constData());
    const auto u16 = [bytes](qint64 at) -> qint64 {
        return qFromLittleEndian<quint16>(bytes + at);
    };
    const auto u32 = [bytes](qint64 at) -> qint64 {
        return qFromLittleEndian<quint32>(bytes + at);
    };
    const auto i32 = [bytes](qint64 at) -> qint64 { return qFromLittleEndian<qint32>(bytes + at); };

    const qint64 pixelOffset = u32(10);
    const qint64 headerSize = u32(kFileHeader);
    if ((headerSize != kCoreHeader && headerSize < kInfoHeader) || size < kFileHeader + headerSize)
        return false; // no such header, or it is cut off
    qint64 width, height, bitsPerPixel, colours, paletteEntry, masks = 0;
    if (headerSize == kCoreHeader) {
        width = u16(kFileHeader + 4);
        height = u16(kFileHeader + 6);
        bitsPerPixel = u16(kFileHeader + 10);
        colours = bitsPerPixel <= 8 ? qint64(1) << bitsPerPixel : 0;
        paletteEntry = 3;
    } else {
        width = i32(kFileHeader + 4);
        height = qAbs(i32(kFileHeader + 8)); // negative: rows stored top-down
        bitsPerPixel = u16(kFileHeader + 14);
        const qint64 compression = u32(kFileHeader + 16);
        // Run-length data has no fixed size, so a cut-off one could not be told
        // apart; the game's pictures are all stored uncompressed.
        if (compression != kBiRgb && compression != kBiBitfields)
            return false;
        if (compression == kBiBitfields && headerSize == kInfoHeader)
            masks = 12; // the three colour masks follow the short header
        const qint64 coloursUsed = u32(kFileHeader + 32);
        colours = bitsPerPixel > 8 ? 0 : coloursUsed ? coloursUsed : qint64(1) << bitsPerPixel;
        paletteEntry = 4;
    }
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0)
        return false;
    // The reader takes the rows from the stated offset, or right after the palette
    // if the offset points back into the headers.
    const qint64 pixelStart =
        std::max(pixelOffset, kFileHeader + headerSize + masks + colours * paletteEntry);
    if (pixelStart > size)
        return false;
    const qint64 stride = ((width * bitsPerPixel + 31) / 32) * 4; // below 2^47
    return stride <= (size - pixelStart) / height;
}

// Qt keeps the pixels of a palette picture whose header declares fewer colours
// than its pixels use, and draws the missing colours black. The first index past
// the palette, or -1 when every pixel has its colour.
int indexPastPalette(const QImage &image) {
    const int colours = image.colorCount();
    if (colours == 0)
        return -1; // true colour
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const int index = image.pixelIndex(x, y); index >= colours)
                return index;
    return -1;
}

} // namespace

QImage decodePicture(const QByteArray &bmp, const PictureEntry &entry) {
    QImage image;
    const bool complete = pixelDataComplete(bmp);
    // A whole file that Qt still cannot read while memory is short: the reader was
    // refused memory for its pixels (it says only that it could not read them).
    if (complete && !image.loadFromData(bmp, "BMP") && memoryShort(kStartupPeakBytes))
        throw Error(ErrorCause::OutOfMemory,
                    QStringLiteral("There is not enough memory to decode the %1 picture (%2).")
                        .arg(QLatin1String(entry.name), QLatin1String(entry.fileName)));
    if (!complete || image.isNull())
        throw Error(ErrorCause::DamagedPicture,
                    QStringLiteral("The %1 picture (%2) is not a readable BMP file.")
                        .arg(QLatin1String(entry.name), QLatin1String(entry.fileName)));
    if (image.width() != entry.width || image.height() != entry.height)
        throw Error(ErrorCause::DamagedPicture,
                    QStringLiteral("The %1 picture (%2) is %3 x %4 pixels; the game "
                                   "needs %5 x %6.")
                        .arg(QLatin1String(entry.name), QLatin1String(entry.fileName))
                        .arg(image.width())
                        .arg(image.height())
                        .arg(entry.width)
                        .arg(entry.height));
    if (const int index = indexPastPalette(image); index >= 0)
        throw Error(ErrorCause::DamagedPicture,
                    QStringLiteral("The %1 picture (%2) has pixels of colour %3, past the end "
                                   "of its %4-colour palette.")
                        .arg(QLatin1String(entry.name), QLatin1String(entry.fileName))
                        .arg(index)
                        .arg(image.colorCount()));
    return image;
}

PictureSet loadPictureSet() {
    PictureSet pictures;
    for (int i = 0; i < kPictureCount; ++i) {
        const PictureEntry &entry = kPictureTable[i];
        QFile file(QLatin1String(entry.resource));
        if (!file.open(QIODevice::ReadOnly))
            throw Error(ErrorCause::DamagedPicture,
                        QStringLiteral("The %1 picture is missing from the program (%2).")
                            .arg(QLatin1String(entry.name), QLatin1String(entry.resource)));
        pictures[i] = decodePicture(file.readAll(), entry);
    }
    return pictures;
}

} // namespace morvane
