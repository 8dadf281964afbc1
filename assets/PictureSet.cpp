#include "PictureSet.h"

#include "Error.h"

#include <QFile>
#include <QtEndian>

namespace morvane {

namespace {

// Qt's BMP reader accepts a file whose pixel rows stop short and leaves the
// missing rows undefined, so a cut-off picture is caught here instead.
bool pixelDataComplete(const QByteArray &bmp) {
    constexpr int kFileHeader = 14;
    constexpr int kBiRgb = 0;
    constexpr int kBiBitfields = 3;
    if (bmp.size() < kFileHeader + 16)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(bmp.constData());
    const qint64 pixelOffset = qFromLittleEndian<quint32>(bytes + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes + kFileHeader);
    if (headerSize < 40 || bmp.size() < kFileHeader + 40)
        return true; // an old-style header: leave it to the reader
    const qint64 width = qFromLittleEndian<qint32>(bytes + kFileHeader + 4);
    const qint64 height = qAbs(qFromLittleEndian<qint32>(bytes + kFileHeader + 8));
    const qint64 bitsPerPixel = qFromLittleEndian<quint16>(bytes + kFileHeader + 14);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + kFileHeader + 16);
    if (compression != kBiRgb && compression != kBiBitfields)
        return true; // run-length data has no fixed size
    const qint64 stride = ((width * bitsPerPixel + 31) / 32) * 4;
    return bmp.size() >= pixelOffset + stride * height;
}

} // namespace

QImage decodePicture(const QByteArray &bmp, const PictureEntry &entry) {
    QImage image;
    if (!pixelDataComplete(bmp) || !image.loadFromData(bmp, "BMP"))
        throw Error("PictureError",
                    QStringLiteral("The %1 picture (%2) is not a readable BMP file.")
                        .arg(QLatin1String(entry.name), QLatin1String(entry.fileName)));
    if (image.width() != entry.width || image.height() != entry.height)
        throw Error("PictureError",
                    QStringLiteral("The %1 picture (%2) is %3 x %4 pixels; the game "
                                   "needs %5 x %6.")
                        .arg(QLatin1String(entry.name), QLatin1String(entry.fileName))
                        .arg(image.width())
                        .arg(image.height())
                        .arg(entry.width)
                        .arg(entry.height));
    return image;
}

PictureSet loadPictureSet() {
    PictureSet pictures;
    for (int i = 0; i < kPictureCount; ++i) {
        const PictureEntry &entry = kPictureTable[i];
        QFile file(QLatin1String(entry.resource));
        if (!file.open(QIODevice::ReadOnly))
            throw Error("PictureError",
                        QStringLiteral("The %1 picture is missing from the program (%2).")
                            .arg(QLatin1String(entry.name), QLatin1String(entry.resource)));
        pictures[i] = decodePicture(file.readAll(), entry);
    }
    return pictures;
}

QIcon loadIcon() {
    QIcon icon(QStringLiteral(":/icon.ico"));
    if (icon.isNull())
        throw Error("PictureError",
                    QStringLiteral("The program's icon (:/icon.ico) is missing or unreadable."));
    return icon;
}

} // namespace morvane
