#include "Icon.h"

#include "Error.h"

#include <QImageReader>
#include <QPixmap>

namespace morvane {

QList<QImage> decodeIcon() {
    QImageReader reader(QStringLiteral(":/icon.ico"));
    QList<QImage> pictures;
    QImage image;
    while (reader.read(&image)) {
        pictures.append(image);
        if (!reader.jumpToNextImage())
            break;
    }
    if (pictures.isEmpty())
        throw Error(ErrorCause::DamagedPicture,
                    QStringLiteral("The program's icon (:/icon.ico) is missing or unreadable."));
    return pictures;
}

QIcon iconOf(const QList<QImage> &pictures) {
    QIcon icon;
    for (const QImage &image : pictures)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

} // namespace morvane
