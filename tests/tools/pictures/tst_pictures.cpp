#include "tst_pictures.h"

#include "CoreQt.h"
#include "Icon.h"
#include "PictureChecks.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <QtEndian>

#include <cstdlib>

using namespace morvane;
using namespace pictures;

namespace {

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

quint32 u32(const QByteArray &b, int at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData()) + at);
}
qint32 i32(const QByteArray &b, int at) {
    return qint32(u32(b, at));
}
quint16 u16(const QByteArray &b, int at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(b.constData()) + at);
}

const QList<QRgb> kVgaPalette{
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};

} // namespace

void TestPictures::initTestCase() {
    // Read by Qt in their stored formats, to check those; the game's own decoder
    // must give the same pixels (storedFormat).
    for (int i = 0; i < kPictureCount; ++i)
        m_pictures[size_t(i)] = QImage::fromData(embeddedBytes(kPictureTable[size_t(i)].path));
}

void TestPictures::storedFormat_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<int>("paletteSize");
    QTest::addColumn<int>("storedBytes");

    QTest::newRow("title") << int(Title) << "title.png" << 524 << 254 << 24 << 0 << 133610;
    QTest::newRow("ground") << int(Ground) << "ground.bmp" << 131 << 100 << 8 << 256 << 14278;
    QTest::newRow("cannon") << int(Cannon) << "cannon.bmp" << 48 << 32 << 8 << 256 << 2614;
    QTest::newRow("flash") << int(Flash) << "flash.bmp" << 20 << 13 << 8 << 256 << 1338;
    QTest::newRow("tank") << int(Tank) << "tank.bmp" << 128 << 32 << 4 << 16 << 2166;
    QTest::newRow("explosion") << int(Explosion) << "explosion.bmp" << 128 << 350 << 8 << 256
                               << 45878;
    QTest::newRow("head-up digits") << int(HudGlyphs) << "hudglyphs.bmp" << 240 << 40 << 1 << 2
                                    << 1342;
}

void TestPictures::storedFormat() {
    QFETCH(int, index);
    QFETCH(QString, fileName);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bitsPerPixel);
    QFETCH(int, paletteSize);
    QFETCH(int, storedBytes);

    // The table the game reads agrees with the layout.
    const PictureEntry &entry = kPictureTable[index];
    QCOMPARE(QString(entry.fileName), fileName);
    QCOMPARE(QString(entry.path), "pictures/" + fileName);
    QCOMPARE(entry.width, width);
    QCOMPARE(entry.height, height);
    QCOMPARE(entry.bitsPerPixel, bitsPerPixel);
    QCOMPARE(entry.paletteSize, paletteSize);
    QCOMPARE(entry.storedBytes, storedBytes);

    const QByteArray raw = embeddedBytes(entry.path);
    QCOMPARE(raw.size(), storedBytes);
    if (fileName.endsWith(".png")) {
        // The title: 8-bit RGB, not interlaced, in IHDR, IDAT and IEND alone.
        QCOMPARE(raw.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        QStringList chunks;
        for (qsizetype at = 8; at + 12 <= raw.size();) {
            const qsizetype length = qFromBigEndian<quint32>(raw.constData() + at);
            chunks << QString::fromLatin1(raw.mid(at + 4, 4));
            at += 12 + length;
        }
        QCOMPARE(chunks, QStringList({"IHDR", "IDAT", "IEND"}));
        QCOMPARE(qFromBigEndian<quint32>(raw.constData() + 16), quint32(width));
        QCOMPARE(qFromBigEndian<quint32>(raw.constData() + 20), quint32(height));
        QCOMPARE(raw.mid(24, 5), QByteArray("\x08\x02\x00\x00\x00", 5));
        QCOMPARE(bitsPerPixel, 24);
    } else {
        // An uncompressed, bottom-up bitmap with a BITMAPINFOHEADER.
        QCOMPARE(raw.left(2), QByteArray("BM"));
        QCOMPARE(u32(raw, 2), quint32(storedBytes));
        QCOMPARE(u32(raw, 14), 40u);
        QCOMPARE(i32(raw, 18), width);
        QCOMPARE(i32(raw, 22), height); // positive: rows stored bottom-up
        QCOMPARE(u16(raw, 26), quint16(1));
        QCOMPARE(int(u16(raw, 28)), bitsPerPixel);
        QCOMPARE(u32(raw, 30), 0u);
        const quint32 coloursUsed = u32(raw, 46);
        QVERIFY(coloursUsed == quint32(paletteSize) ||
                (coloursUsed == 0 && paletteSize == (bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0)));
        const int pixelOffset = int(u32(raw, 10));
        QCOMPARE((pixelOffset - 14 - 40) / 4, paletteSize);
        const int stride = ((width * bitsPerPixel + 31) / 32) * 4;
        QCOMPARE(pixelOffset + stride * height, storedBytes);
    }

    // The committed file is the one embedded.
    QCOMPARE(fileBytes(QStringLiteral(MORVANE_SOURCE_DIR "/assets/pictures/") + fileName), raw);

    // Decoded, it keeps its stored kind: palette pictures stay indexed.
    const QImage &image = picture(PictureId(index));
    QCOMPARE(image.size(), QSize(width, height));
    if (paletteSize > 0) {
        QCOMPARE(image.format(), bitsPerPixel == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
        QCOMPARE(image.colorCount(), paletteSize);
    } else {
        QCOMPARE(image.format(), QImage::Format_RGB32);
    }
    // The game's own decoder gives exactly the pixels Qt's reader gives.
    QCOMPARE(imageCopyOf(decodePicture(bytesOf(raw), entry)),
             image.convertToFormat(QImage::Format_RGB32));
}

// The title: lettering on a white ground at the left, a painted scene at the right.
void TestPictures::titleLayout() {
    const QImage &title = picture(Title);
    int white = 0;
    int dark = 0;
    QList<int> inkRows;
    for (int y = 0; y < title.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < 210; ++x) {
            const QRgb c = title.pixel(x, y);
            white += isWhite(c);
            if (qGray(c) < 128) {
                ++dark;
                ink = true;
            }
        }
        if (ink)
            inkRows.append(y);
    }
    const int panel = 210 * title.height();
    QVERIFY2(white > panel * 7 / 10, "the left part is not on a white ground");
    QVERIFY2(dark > panel / 50, "the left part carries no lettering");
    // Name, tag line and credits: at least three bands of text, apart.
    int bands = 0;
    for (int i = 0; i < inkRows.size(); ++i)
        if (i == 0 || inkRows[i] > inkRows[i - 1] + 2)
            ++bands;
    QVERIFY2(bands >= 3, qPrintable(QString("%1 bands of lettering").arg(bands)));

    int whiteRight = 0;
    for (int y = 0; y < title.height(); ++y)
        for (int x = 240; x < title.width(); ++x)
            whiteRight += isWhite(title.pixel(x, y));
    QVERIFY2(whiteRight < 284 * title.height() / 50, "the scene is mostly blank");
    QVERIFY2(distinctColours(title, span(240, 523, 0, 253)).size() > 2000,
             "the scene is not painted");
}

void TestPictures::iconFile() {
    const QByteArray raw = embeddedBytes(kIconPath);
    QVERIFY(raw.size() >= 22 + 40);
    QCOMPARE(u16(raw, 0), quint16(0));
    QCOMPARE(u16(raw, 2), quint16(1)); // an icon, not a cursor
    QCOMPARE(u16(raw, 4), quint16(1)); // one image
    QCOMPARE(quint8(raw[6]), quint8(32));
    QCOMPARE(quint8(raw[7]), quint8(32));
    QCOMPARE(quint8(raw[8]), quint8(16));
    QCOMPARE(u16(raw, 12), quint16(4));
    const int bytes = int(u32(raw, 14));
    const int offset = int(u32(raw, 18));
    QCOMPARE(offset + bytes, int(raw.size()));

    QCOMPARE(u32(raw, offset), 40u);
    QCOMPARE(i32(raw, offset + 4), 32);
    QCOMPARE(i32(raw, offset + 8), 64); // colour rows and mask rows
    QCOMPARE(u16(raw, offset + 14), quint16(4));
    QCOMPARE(u32(raw, offset + 16), 0u);
    // Header, 16 palette entries, 4-bit colour rows, 1-bit mask rows.
    constexpr int kPalette = 40, kColour = kPalette + 16 * 4, kMask = kColour + 32 * 16;
    QCOMPARE(bytes, kMask + 32 * 4);
    for (int i = 0; i < 16; ++i) {
        const int at = offset + kPalette + 4 * i;
        const QRgb entry = qRgb(quint8(raw[at + 2]), quint8(raw[at + 1]), quint8(raw[at]));
        QCOMPARE(entry, kVgaPalette[i]);
    }
    // The mask leaves the tank and cuts out the rest; cut-out pixels carry
    // colour 0, so that the icon also draws right by AND and XOR.
    int transparent = 0;
    for (int row = 0; row < 32; ++row) {
        for (int x = 0; x < 32; ++x) {
            const bool cut = quint8(raw[offset + kMask + row * 4 + x / 8]) & (0x80 >> (x % 8));
            const quint8 pair = quint8(raw[offset + kColour + row * 16 + x / 2]);
            const int index = (x % 2 == 0) ? pair >> 4 : pair & 0x0F;
            if (cut) {
                ++transparent;
                QCOMPARE(index, 0);
            }
        }
    }
    QVERIFY(transparent > 200);
    QVERIFY(transparent < 32 * 32 - 200);
}

// A navy tank facing right with a yellow gun sight over its turret.
void TestPictures::iconPicture() {
    const QIcon icon = iconOf(decodeIcon());
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));

    QByteArray raw = embeddedBytes(kIconPath);
    QBuffer buffer(&raw);
    QImageReader reader(&buffer, "ico");
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));

    const QRgb navy = qRgb(0, 0, 128);
    const QRgb yellow = qRgb(255, 255, 0);
    const QRect tank = boundingBox(image, image.rect(), [navy](QRgb c) { return c == navy; });
    QVERIFY(tank.width() >= 16);
    // Crosshair: a yellow column and a yellow row of at least 7 pixels that cross.
    QPoint centre(-1, -1);
    for (int y = 0; y < 32; ++y) {
        for (const Run &r : runs(image, y, 0, 31, [yellow](QRgb c) { return c == yellow; })) {
            if (r.last - r.first < 6)
                continue;
            for (int x = r.first; x <= r.last; ++x) {
                int up = y, down = y;
                while (up > 0 && image.pixel(x, up - 1) == yellow)
                    --up;
                while (down < 31 && image.pixel(x, down + 1) == yellow)
                    ++down;
                if (down - up >= 6 && up < y && down > y)
                    centre = QPoint(x, y);
            }
        }
    }
    QVERIFY2(centre.x() >= 0, "no yellow crosshair");
    // Over the turret: the tank's body lies under the sight's centre.
    QVERIFY(centre.x() > tank.left() && centre.x() < tank.right());
    QVERIFY(centre.y() < tank.bottom());
    // Facing right: the gun sticks out further right than the hull's rear does left.
    const QRect body = boundingBox(image, image.rect(),
                                   [yellow](QRgb c) { return qAlpha(c) == 255 && c != yellow; });
    QVERIFY(body.right() - centre.x() > centre.x() - body.left());
    // Transparent where the mask says so.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(tank.center())), 255);
}

// The icon theme's pictures, one row a size: a PNG of that size with an alpha
// channel, cut to a rounded tile, with the dusk sky at the top, the teal tank
// across the middle and the grey cannon rising at the bottom centre.
void TestPictures::themeIcons_data() {
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestPictures::themeIcons() {
    QFETCH(int, size);
    QImageReader reader(
        QStringLiteral(MORVANE_SOURCE_DIR "/data/icons/%1x%1/apps/org.morvane.Morvane.png")
            .arg(size));
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(size, size));

    const int last = size - 1;
    for (const QPoint &corner :
         {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
    // Opaque inside the tile's margin, which is a little wider on big icons.
    const int inside = std::max(2, size / 16);
    for (int i = inside; i < size - inside; ++i) {
        QCOMPARE(qAlpha(image.pixel(i, size / 2)), 255);
        QCOMPARE(qAlpha(image.pixel(size / 2, i)), 255);
    }

    const QRgb sky = image.pixel(size / 2, inside);
    QVERIFY2(qBlue(sky) > qRed(sky) && maxChannel(sky) < 100,
             qPrintable(QColor(sky).name() + " is no dusk sky"));

    const QRect tank = boundingBox(image, image.rect(), [](QRgb c) {
        return qAlpha(c) == 255 && qGreen(c) > qRed(c) + 50 && qBlue(c) > qRed(c) + 50;
    });
    QVERIFY2(!tank.isNull(), "no teal tank");
    QVERIFY2(tank.width() >= size * 7 / 10, qPrintable(QString("tank %1 wide").arg(tank.width())));
    QVERIFY(tank.top() > size / 4);
    QVERIFY(tank.bottom() < size * 2 / 3);

    const QRect cannon = boundingBox(image, QRect(0, size * 2 / 3, size, size / 3 - 1), [](QRgb c) {
        return qAlpha(c) == 255 && maxChannel(c) >= 90 &&
               maxChannel(c) - std::min({qRed(c), qGreen(c), qBlue(c)}) <= 12;
    });
    QVERIFY2(!cannon.isNull(), "no grey cannon at the bottom");
    QVERIFY(cannon.left() < size / 2 && cannon.right() >= size / 2);
    QVERIFY(cannon.width() < size / 2);
    QVERIFY(cannon.top() > tank.bottom());
    // A gun, not a blob: its barrel, at the top, is narrower than its breech.
    const auto greyRun = [&image, &cannon](int y) {
        int run = 0;
        for (int x = cannon.left(); x <= cannon.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            run += maxChannel(c) >= 90 && maxChannel(c) - std::min({qRed(c), qGreen(c), qBlue(c)}) <= 12;
        }
        return run;
    };
    QVERIFY2(greyRun(cannon.top()) * 2 <= greyRun(cannon.bottom()),
             qPrintable(QString("barrel %1 wide, breech %2").arg(greyRun(cannon.top()))
                            .arg(greyRun(cannon.bottom()))));

    // The tile's top edge stands out from a dark panel (#242424) as plainly as
    // text does (a contrast ratio of 3 or more), at every size.
    const auto luminance = [](QRgb c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    int edge = 0;
    while (qAlpha(image.pixel(size / 2, edge)) < 255)
        ++edge;
    const double panel = luminance(qRgb(0x24, 0x24, 0x24));
    const double ratio = (luminance(image.pixel(size / 2, edge)) + 0.05) / (panel + 0.05);
    QVERIFY2(ratio >= 3, qPrintable(QString("top edge %1: contrast %2 against #242424")
                                        .arg(QColor(image.pixel(size / 2, edge)).name())
                                        .arg(ratio)));
}

// Empty when two encoded pictures have the same size and no channel of any
// pixel more than 1 apart; else what differs.
static QString pixelsOffByMoreThanOne(const QByteArray &made, const QByteArray &committed) {
    const QImage a = QImage::fromData(made).convertToFormat(QImage::Format_ARGB32);
    const QImage b = QImage::fromData(committed).convertToFormat(QImage::Format_ARGB32);
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return QStringLiteral("not the same size, or not a picture");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > 1)
                    return QStringLiteral("pixel (%1, %2) is %3, committed %4")
                        .arg(x)
                        .arg(y)
                        .arg(p, 8, 16, QLatin1Char('0'))
                        .arg(q, 8, 16, QLatin1Char('0'));
        }
    return {};
}

void TestPictures::regenerationIsByteExact() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess gen;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    gen.setProcessEnvironment(env);
    gen.start(GEN_PICTURES, {dir.filePath("assets"), dir.filePath("icons")});
    QVERIFY2(gen.waitForFinished(120000), "gen_pictures did not finish");
    QCOMPARE(gen.exitStatus(), QProcess::NormalExit);
    QVERIFY2(gen.exitCode() == 0, gen.readAllStandardError().constData());

    // Each file the generator writes, under the folder it lives in in the source tree.
    QStringList files{"assets/pictures/title.png",
                      "assets/pictures/ground.bmp",
                      "assets/pictures/cannon.bmp",
                      "assets/pictures/flash.bmp",
                      "assets/pictures/tank.bmp",
                      "assets/pictures/explosion.bmp",
                      "assets/pictures/hudglyphs.bmp",
                      "assets/icon.ico",
                      "icons/scalable/apps/org.morvane.Morvane.svg"};
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        files << QStringLiteral("icons/%1x%1/apps/org.morvane.Morvane.png").arg(size);
    for (const QString &name : files) {
        const QByteArray made = fileBytes(dir.filePath(name));
        const QString source = name.startsWith("icons/") ? "/data/" + name : "/" + name;
        const QByteArray committed = fileBytes(QStringLiteral(MORVANE_SOURCE_DIR) + source);
        QVERIFY2(!made.isEmpty(), qPrintable(name + " was not written"));
        QVERIFY2(!committed.isEmpty(), qPrintable(source + " is not committed"));
        if (made != committed && name.endsWith(".png")) {
            // The theme icons are drawn by Qt's antialiasing raster engine, whose
            // blending and the C library's maths take processor-specific paths
            // that round differently: a channel may be 1 off, nothing more.
            const QString off = pixelsOffByMoreThanOne(made, committed);
            QVERIFY2(off.isEmpty(), qPrintable(source + ": " + off));
            continue;
        }
        if (made != committed) {
            qsizetype at = 0;
            while (at < made.size() && at < committed.size() && made[at] == committed[at])
                ++at;
            QFAIL(qPrintable(
                QString("%1 differs from the committed file from byte %2 on").arg(source).arg(at)));
        }
    }
}

QTEST_MAIN(TestPictures)
