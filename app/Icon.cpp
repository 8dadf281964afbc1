/*
 * Decodes the embedded icon into plain images, and makes them a QIcon in a second step, so that
 * the decoding can be done away from the GUI thread.
 */
#include "Icon.h"

#include "Embedded.h"
#include "Error.h"
#include "OwnTexts.h"
#include "PictureTable.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPixmap>

namespace morvane {

QList<QImage> decodeIcon() {
    const Bytes bytes = embeddedFile(kIconPath);
    // Nothing is copied here: the array points into the embedded bytes.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()),
                                                    qsizetype(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    QList<QImage> pictures;
    QImage image;
    // A picture that cannot be read ends the loop and those before it are kept: if the third
    // fails, two are returned.
    while (reader.read(&image)) {
        pictures.append(image);
        if (!reader.jumpToNextImage())
            break;
    }
    if (pictures.isEmpty())
        throw Error(ErrorCause::DamagedPicture,
                    ownText(QT_TRANSLATE_NOOP("Morvane", "The program's icon (icon.ico) is missing "
                                                         "or unreadable."))
                        .toStdString());
    return pictures;
}

QIcon iconOf(const QList<QImage> &pictures) {
    QIcon icon;
    for (const QImage &image : pictures)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

} // namespace morvane
