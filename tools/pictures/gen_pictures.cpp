// Writes the game's pictures and its icon under the assets folder given on the
// command line: pictures/*.bmp and icon.ico. Given a second folder, writes the
// icon theme's pictures there too, named by the application id.
#include "Pictures.h"
#include "Png.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <stdexcept>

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
        const QString pictures = assets.filePath("pictures");
        const IndexedImage tank = makeTank();
        save(pictures + "/title.bmp", writeTrueColourBmp(makeTitle(tank)));
        save(pictures + "/ground.bmp", writeIndexedBmp(makeGround(), 8, 256));
        save(pictures + "/cannon.bmp", writeIndexedBmp(makeCannon(), 8, 256));
        save(pictures + "/flash.bmp", writeIndexedBmp(makeFlash(), 8, 256));
        save(pictures + "/tank.bmp", writeIndexedBmp(tank, 4, 16));
        save(pictures + "/explosion.bmp", writeIndexedBmp(makeExplosion(tank), 8, 256));
        save(pictures + "/hudglyphs.bmp", writeIndexedBmp(makeHudGlyphs(), 1, 2));
        const Icon icon = makeIcon();
        save(assets.filePath("icon.ico"), writeIcon4(icon.image, icon.transparent));
        if (argc == 3)
            saveThemeIcons(QDir(QString::fromLocal8Bit(argv[2])));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "gen_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
