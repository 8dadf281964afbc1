// Writes the game's pictures and its icon under the assets folder given on the
// command line: pictures/*.bmp and icon.ico. Given a second folder, writes the
// icon theme's pictures there too, named by the application id.
#include "PictureTable.h"
#include "Pictures.h"
#include "Png.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

void save(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

const QString kAppId = QStringLiteral("org.morvane.Morvane");

void saveThemeIcons(const QDir &folder) {
    using namespace morvane::art;
    for (int size : kThemeIconSizes) {
        const QString apps = QStringLiteral("%1x%1/apps").arg(size);
        if (!folder.mkpath(apps))
            throw std::runtime_error("cannot make the folder " + apps.toStdString());
        save(folder.filePath(apps + "/" + kAppId + ".png"), writePng(makeThemeIcon(size)));
    }
    if (!folder.mkpath("scalable/apps"))
        throw std::runtime_error("cannot make the folder scalable/apps");
    save(folder.filePath("scalable/apps/" + kAppId + ".svg"), makeThemeIconSvg());
}

} // namespace

int main(int argc, char **argv) {
    // The title's lettering needs a font engine, which needs a GUI application;
    // no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: gen_pictures ASSETS_FOLDER [THEME_ICONS_FOLDER]\n");
        return 2;
    }
    try {
        using namespace morvane::art;
        const QDir assets(QString::fromLocal8Bit(argv[1]));
        if (!assets.mkpath("pictures"))
            throw std::runtime_error("cannot make the pictures folder");
        // Each picture where the picture table puts it, in the form it gives.
        using morvane::PictureId;
        const auto write = [&](PictureId id, const QByteArray &bytes) {
            save(assets.filePath(QLatin1String(morvane::kPictureTable[size_t(id)].path)), bytes);
        };
        const auto indexed = [&](PictureId id, const IndexedImage &image) {
            const morvane::PictureEntry &entry = morvane::kPictureTable[size_t(id)];
            if (image.width != entry.width || image.height != entry.height)
                throw std::runtime_error(std::string("the ") + entry.name +
                                         " picture is not the table's size");
            write(id, writeIndexedBmp(image, entry.bitsPerPixel, entry.paletteSize));
        };
        const IndexedImage tank = makeTank();
        // The title, many-coloured, is the one picture PNG's row filters pay for.
        write(PictureId::Title, writePng(makeTitle(tank), PngChannels::Rgb));
        indexed(PictureId::Ground, makeGround());
        indexed(PictureId::Cannon, makeCannon());
        indexed(PictureId::Flash, makeFlash());
        indexed(PictureId::Tank, tank);
        indexed(PictureId::Explosion, makeExplosion(tank));
        indexed(PictureId::HudGlyphs, makeHudGlyphs());
        const Icon icon = makeIcon();
        save(assets.filePath(QLatin1String(morvane::kIconPath)),
             writeIcon4(icon.image, icon.transparent));
        if (argc == 3)
            saveThemeIcons(QDir(QString::fromLocal8Bit(argv[2])));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "gen_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
