// The picture and sound loaders on crafted files: every header field pushed to its
// edges (zero, negative, huge, INT32_MIN/INT32_MAX), sizes and bit depths that do
// not agree, data cut off at many points. A file that is really valid must decode to
// exactly what it holds; anything else must end in a clean Error of the loader's
// kind, never in undefined behaviour (the sanitizer build runs this table too).
// The embedded files themselves, damaged or offered for the wrong entry, must be
// refused the same way, naming the picture or sound.

#include "CoreQt.h"
#include "Error.h"
#include "ForkedChild.h"
#include "Inflate.h"
#include "PictureSet.h"
#include "SoundSet.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <unistd.h>
#include <vector>

using namespace morvane;

namespace {

constexpr qint32 kInt32Min = std::numeric_limits<qint32>::min();
constexpr qint32 kInt32Max = std::numeric_limits<qint32>::max();

// Appends little-endian fields to a byte array, as every RIFF and BMP field is stored.
struct Writer : QDataStream {
    explicit Writer(QByteArray *out) : QDataStream(out, QIODevice::WriteOnly) {
        setByteOrder(LittleEndian);
    }
};

// ---- Pictures ----

// The fields of a BMP file. Left alone, they describe the reference picture given to
// bmpFile() at its own size and depth, complete; each case changes a few.
struct BmpFields {
    QByteArray magic = "BM";
    quint32 headerSize = 40;
    std::optional<qint32> width = std::nullopt;  // default: the picture's
    std::optional<qint32> height = std::nullopt; // default: the picture's, rows stored bottom-up
    bool topDown = false;                        // negative height, rows stored top-down
    quint16 planes = 1;
    quint16 bitsPerPixel = 8;
    quint32 compression = 0;
    quint32 coloursUsed = 0;
    std::optional<int> paletteEntries = std::nullopt;  // written; default: what the header implies
    std::optional<quint32> pixelOffset = std::nullopt; // default: right after the palette
    int gapBeforeRows = 0;                             // bytes written between palette and rows
    std::optional<qint64> pixelBytes = std::nullopt;   // default: the picture's rows, encoded
    int trailingBytes = 0;
    std::optional<int> cutTo = std::nullopt; // the file is cut to this many bytes
};

qint64 strideOf(qint64 width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

// The rows of a picture, encoded at the given depth: palette indices packed from the
// high bits for 1, 4 and 8 bits, blue-green-red (and a spare byte) for 24 and 32.
QByteArray encodeRows(const QImage &picture, int bitsPerPixel, bool topDown) {
    const qint64 stride = strideOf(picture.width(), bitsPerPixel);
    QByteArray rows(stride * picture.height(), '\0');
    for (int r = 0; r < picture.height(); ++r) {
        const int y = topDown ? r : picture.height() - 1 - r;
        auto *row = reinterpret_cast<uchar *>(rows.data() + r * stride);
        for (int x = 0; x < picture.width(); ++x) {
            if (bitsPerPixel <= 8) {
                const int bit = x * bitsPerPixel;
                const int shift = 8 - bitsPerPixel - bit % 8;
                row[bit / 8] |= uchar(picture.pixelIndex(x, y) << shift);
            } else {
                const QRgb c = picture.pixel(x, y);
                uchar *p = row + x * (bitsPerPixel / 8);
                p[0] = uchar(qBlue(c));
                p[1] = uchar(qGreen(c));
                p[2] = uchar(qRed(c));
            }
        }
    }
    return rows;
}

QByteArray bmpFile(const BmpFields &f, const QImage &picture) {
    const int paletteEntries = f.paletteEntries.value_or(f.bitsPerPixel > 8 ? 0
                                                         : f.coloursUsed    ? int(f.coloursUsed)
                                                                            : 1 << f.bitsPerPixel);
    const int entrySize = f.headerSize == 12 ? 3 : 4;
    const int masks = f.compression == 3 && f.headerSize == 40 ? 12 : 0; // red, green, blue
    const quint32 rowsAt = 14 + f.headerSize + masks + paletteEntries * entrySize + f.gapBeforeRows;
    const QByteArray rows = f.pixelBytes ? QByteArray(*f.pixelBytes, '\x5a')
                                         : encodeRows(picture, f.bitsPerPixel, f.topDown);
    const qint32 width = f.width.value_or(picture.width());
    const qint32 height = f.height.value_or(f.topDown ? -picture.height() : picture.height());

    QByteArray out;
    Writer s(&out);
    s.writeRawData(f.magic.constData(), int(f.magic.size()));
    s << quint32(rowsAt + rows.size() + f.trailingBytes) << quint32(0)
      << f.pixelOffset.value_or(rowsAt);
    s << f.headerSize;
    if (f.headerSize == 12) {
        s << quint16(width) << quint16(height) << f.planes << f.bitsPerPixel;
    } else {
        s << width << height << f.planes << f.bitsPerPixel << f.compression << quint32(rows.size())
          << qint32(2835) << qint32(2835) << f.coloursUsed << quint32(0);
        // The later headers' extra fields, up to the largest there is (124 bytes).
        for (quint32 i = 40; i < std::min(f.headerSize, 124u); ++i)
            s << quint8(0);
    }
    if (masks)
        s << quint32(0x00ff0000) << quint32(0x0000ff00) << quint32(0x000000ff);
    for (int i = 0; i < paletteEntries; ++i) {
        const QRgb c = i < picture.colorCount() ? picture.color(i) : qRgb(i, i, i);
        s << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c));
        if (entrySize == 4)
            s << quint8(0);
    }
    for (int i = 0; i < f.gapBeforeRows; ++i)
        s << quint8(0xee);
    s.writeRawData(rows.constData(), int(rows.size()));
    for (int i = 0; i < f.trailingBytes; ++i)
        s << quint8(0);
    return f.cutTo ? out.left(*f.cutTo) : out;
}

// A reference picture in the flash picture's size: palette indices in a pattern that
// differs in every row and column, or true colours for the deeper depths.
QImage referencePicture(int bitsPerPixel, int colours = 0, QSize size = {20, 13}) {
    if (bitsPerPixel > 8) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x * 12, y * 19, (x * y * 7) & 0xff));
        return image;
    }
    if (colours == 0)
        colours = 1 << bitsPerPixel;
    QImage image(size, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table << qRgb((i * 41) & 0xff, 255 - ((i * 17) & 0xff), (i * 93) & 0xff);
    image.setColorTable(table);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, uint((x * 3 + y * 5) % colours));
    return image;
}

} // namespace

class TestDecoders : public QObject {
    Q_OBJECT

private slots:
    void craftedPicture_data();
    void craftedPicture();
    void picturesCutAnywhere_data();
    void picturesCutAnywhere();
    void setPictureRefused_data();
    void setPictureRefused();
    void pictureRefusedMemory();
    void craftedPng_data();
    void craftedPng();
    void inflateAsZlib_data();
    void inflateAsZlib();
    void craftedSound_data();
    void craftedSound();
    void soundsCutAnywhere_data();
    void soundsCutAnywhere();
    void setSoundKeepsTheBytes();
    void setSoundRefused_data();
    void setSoundRefused();
    void missingSoundIsAnError();
    void mutatedFiles_data();
    void mutatedFiles();
};

void TestDecoders::craftedPicture_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected"); // null: the file must be refused
    QTest::addColumn<QString>("complaint");
    const QString unreadable = QStringLiteral("not a readable BMP file");
    const QImage p8 = referencePicture(8);
    const QImage p4 = referencePicture(4);
    const QImage p1 = referencePicture(1);
    const QImage p24 = referencePicture(24);
    const auto valid = [](const char *name, const BmpFields &f, const QImage &picture) {
        QTest::newRow(name) << bmpFile(f, picture) << picture << QString();
    };
    const auto refused = [&](const char *name, const BmpFields &f, const QImage &picture,
                             const QString &complaint) {
        QTest::newRow(name) << bmpFile(f, picture) << QImage() << complaint;
    };

    // Files that are valid, if not the way the game stores its pictures, decode to
    // exactly the picture they hold.
    valid("8-bit", {}, p8);
    valid("4-bit", {.bitsPerPixel = 4}, p4);
    valid("1-bit, rows padded", {.bitsPerPixel = 1}, p1);
    valid("24-bit where 8-bit is stored", {.bitsPerPixel = 24}, p24);
    valid("32-bit", {.bitsPerPixel = 32}, p24);
    valid("32-bit with colour masks", {.bitsPerPixel = 32, .compression = 3}, p24);
    valid("rows top-down", {.topDown = true}, p8);
    valid("7 colours used", {.coloursUsed = 7}, referencePicture(8, 7));
    valid("a gap before the rows", {.gapBeforeRows = 37}, p8);
    valid("bytes after the rows", {.trailingBytes = 300}, p8);
    valid("pixel offset into the palette", {.pixelOffset = 54}, p8);
    valid("old 12-byte header", {.headerSize = 12}, p8);
    valid("124-byte header", {.headerSize = 124, .bitsPerPixel = 24}, p24);

    // Sizes.
    refused("wrong size", {}, referencePicture(8, 0, {20, 14}), "is 20 x 14 pixels");
    refused("width 0", {.width = 0}, p8, unreadable);
    refused("width -20", {.width = -20}, p8, unreadable);
    refused("width INT32_MIN", {.width = kInt32Min}, p8, unreadable);
    refused("width INT32_MAX", {.width = kInt32Max}, p8, unreadable);
    refused("width 21, rows for 20", {.width = 21}, p8, unreadable);
    refused("height 0", {.height = 0}, p8, unreadable);
    refused("height INT32_MIN", {.height = kInt32Min}, p8, unreadable);
    refused("height INT32_MAX", {.height = kInt32Max}, p8, unreadable);
    refused("height -14, rows for 13", {.height = -14}, p8, unreadable);
    refused("both INT32_MAX at 32 bits",
            {.width = kInt32Max, .height = kInt32Max, .bitsPerPixel = 32, .pixelBytes = 4096}, p24,
            unreadable);
    // With 64-bit sizes the product of these fields is about 2^76: it must not wrap
    // to a size the file seems to hold.
    refused("INT32_MAX x INT32_MAX at 65535 bits",
            {.width = kInt32Max, .height = kInt32Max, .bitsPerPixel = 65535, .pixelBytes = 4096},
            p24, unreadable);
    refused("INT32_MAX x INT32_MIN at 65535 bits",
            {.width = kInt32Max, .height = kInt32Min, .bitsPerPixel = 65535, .pixelBytes = 4096},
            p24, unreadable);
    refused("old header 65535 x 65535", {.headerSize = 12, .width = 65535, .height = 65535}, p8,
            unreadable);

    // Depths that do not match the data, or exist nowhere.
    refused("0 bits", {.bitsPerPixel = 0, .pixelBytes = 4096}, p8, unreadable);
    refused("7 bits", {.bitsPerPixel = 7, .pixelBytes = 4096}, p8, unreadable);
    refused("65535 bits", {.bitsPerPixel = 65535, .pixelBytes = 4096}, p8, unreadable);
    refused("24 bits, rows for 8", {.bitsPerPixel = 24, .pixelBytes = 20 * 13}, p8, unreadable);
    refused("8 bits, rows for 4", {.pixelBytes = 12 * 13}, p8, unreadable);
    refused("2 planes", {.planes = 2}, p8, unreadable);

    // Palettes.
    refused("INT32_MAX colours", {.coloursUsed = quint32(kInt32Max), .paletteEntries = 256}, p8,
            unreadable);
    refused("2^32 - 1 colours", {.coloursUsed = 0xffffffff, .paletteEntries = 256}, p8, unreadable);
    refused("palette cut short", {.paletteEntries = 100}, p8, unreadable);
    refused("300 colours at 8 bits", {.coloursUsed = 300}, p8, unreadable);
    // Fewer colours than the pixels use: the missing ones have no colour to draw.
    const QString pastPalette = QStringLiteral("past the end of its");
    refused("1 colour used, pixels of 256", {.coloursUsed = 1}, p8,
            pastPalette + " 1-colour palette");
    refused("1 colour counted, all 256 entries there", {.coloursUsed = 1, .paletteEntries = 256},
            p8, pastPalette + " 1-colour palette");
    // The reference picture's indices run up to 117: one colour short is refused,
    // none short decodes.
    refused("117 colours used, pixels of 118", {.coloursUsed = 117}, p8,
            "colour 117, past the end of its 117-colour palette");
    valid("118 colours used, pixels of 118", {.coloursUsed = 118}, referencePicture(8, 118));
    refused("4-bit, 3 colours used", {.bitsPerPixel = 4, .coloursUsed = 3}, p4,
            pastPalette + " 3-colour palette");
    refused("1-bit, 1 colour used", {.bitsPerPixel = 1, .coloursUsed = 1}, p1,
            "colour 1, past the end of its 1-colour palette");

    // Headers and offsets.
    refused("not BM", {.magic = "MB"}, p8, unreadable);
    refused("header size 0", {.headerSize = 0}, p8, unreadable);
    refused("header size 39", {.headerSize = 39}, p8, unreadable);
    refused("header size 2^32 - 1", {.headerSize = 0xffffffff}, p8, unreadable);
    refused("124-byte header cut off", {.headerSize = 124, .cutTo = 100}, p8, unreadable);
    refused("colour masks cut off", {.bitsPerPixel = 32, .compression = 3, .cutTo = 60}, p24,
            unreadable);
    // The reader takes the rows after the masks or palette even when the offset
    // points before them: the file must hold every row from there.
    refused(
        "colour masks, offset into them, rows one byte short",
        {.bitsPerPixel = 32, .compression = 3, .pixelOffset = 54, .pixelBytes = 20 * 13 * 4 - 1},
        p24, unreadable);
    refused("offset into the palette, rows one byte short",
            {.pixelOffset = 54, .pixelBytes = 20 * 13 - 1}, p8, unreadable);
    refused("run-length compressed", {.compression = 1}, p8, unreadable);
    refused("unknown compression", {.compression = 0x7fffffff}, p8, unreadable);
    refused("pixel offset at the end", {.pixelOffset = 14 + 40 + 1024 + 260}, p8, unreadable);
    refused("pixel offset past the end", {.pixelOffset = 0x10000}, p8, unreadable);
    refused("pixel offset 2^32 - 1", {.pixelOffset = 0xffffffff}, p8, unreadable);
}

void TestDecoders::craftedPicture() {
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    QFETCH(QString, complaint);
    const PictureEntry &entry = kPictureTable[size_t(PictureId::Flash)];
    try {
        const Surface image = decodePicture(bytesOf(bytes), entry);
        QVERIFY2(!expected.isNull(), "a bad picture was accepted");
        QCOMPARE(imageCopyOf(image), expected.convertToFormat(QImage::Format_RGB32));
    } catch (const Error &e) {
        QVERIFY2(expected.isNull(), qPrintable(messageOf(e)));
        QCOMPARE(kindOf(e), QStringLiteral("PictureError"));
        QVERIFY2(messageOf(e).contains(complaint), qPrintable(messageOf(e)));
        QVERIFY2(messageOf(e).contains(QLatin1String(entry.name)), qPrintable(messageOf(e)));
    }
}

// Every cut through a valid file, of every stored depth: inside the file header, the
// info header, the palette, the first, a middle and the last row.
void TestDecoders::picturesCutAnywhere_data() {
    QTest::addColumn<QByteArray>("bytes");
    for (const int bits : {1, 4, 8, 24}) {
        const QByteArray whole = bmpFile({.bitsPerPixel = quint16(bits)}, referencePicture(bits));
        const int rowsAt = bits > 8 ? 54 : 54 + 4 * (1 << bits);
        const int stride = int(strideOf(20, bits));
        for (const int cut : {0,
                              1,
                              2,
                              6,
                              10,
                              13,
                              14,
                              15,
                              17,
                              18,
                              22,
                              26,
                              30,
                              34,
                              46,
                              50,
                              53,
                              rowsAt - 3,
                              rowsAt,
                              rowsAt + 1,
                              rowsAt + stride - 1,
                              rowsAt + stride * 6 + 1,
                              int(whole.size()) - stride,
                              int(whole.size()) - 1}) {
            if (cut >= 0 && cut < whole.size())
                QTest::addRow("%d-bit, %d of %d bytes", bits, cut, int(whole.size()))
                    << whole.left(cut);
        }
    }
}

void TestDecoders::picturesCutAnywhere() {
    QFETCH(QByteArray, bytes);
    const PictureEntry &entry = kPictureTable[size_t(PictureId::Flash)];
    try {
        decodePicture(bytesOf(bytes), entry);
        QFAIL("a cut-off picture was accepted");
    } catch (const Error &e) {
        QCOMPARE(kindOf(e), QStringLiteral("PictureError"));
        QVERIFY2(messageOf(e).contains(QStringLiteral("not a readable BMP file")),
                 qPrintable(messageOf(e)));
    }
}

// The embedded pictures, damaged or offered for another entry.
void TestDecoders::setPictureRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("mentions");

    const QByteArray cannon = embeddedBytes(kPictureTable[size_t(PictureId::Cannon)].path);
    const QByteArray flash = embeddedBytes(kPictureTable[size_t(PictureId::Flash)].path);
    const QByteArray tank = embeddedBytes(kPictureTable[size_t(PictureId::Tank)].path);
    const int cannonId = int(PictureId::Cannon), tankId = int(PictureId::Tank);
    QTest::newRow("nothing") << QByteArray() << tankId << "tank";
    QTest::newRow("not a bitmap") << QByteArray(3000, 'x') << cannonId << "cannon";
    QTest::newRow("headers only") << cannon.left(54) << cannonId << "cannon";
    QTest::newRow("palette cut") << cannon.left(600) << cannonId << "cannon";
    QTest::newRow("last row missing") << cannon.left(cannon.size() - 48) << cannonId << "cannon";
    QTest::newRow("one byte short") << tank.left(tank.size() - 1) << tankId << "tank";
    QTest::newRow("wrong size") << flash << cannonId << "20 x 13";
    QTest::newRow("another picture's file") << tank << int(PictureId::Explosion) << "128 x 32";
    // The four bytes of its colour count changed from 256 to 1.
    QByteArray oneColour = flash;
    qToLittleEndian<quint32>(1, oneColour.data() + 46);
    QTest::newRow("flash counting 1 colour of its 256")
        << oneColour << int(PictureId::Flash) << "past the end of its 1-colour palette";
}

void TestDecoders::setPictureRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, entry);
    QFETCH(QString, mentions);
    try {
        decodePicture(bytesOf(bytes), kPictureTable[entry]);
        QFAIL("decodePicture accepted a bad picture");
    } catch (const Error &e) {
        QCOMPARE(kindOf(e), QStringLiteral("PictureError"));
        QVERIFY2(messageOf(e).contains(mentions), qPrintable(messageOf(e)));
        QVERIFY2(messageOf(e).contains(kPictureTable[entry].name), qPrintable(messageOf(e)));
    }
}

// The title picture decoded in a child process that can map almost nothing more:
// the decoder is refused the memory for its pixels, and that is what the error
// must say, not that the picture is damaged.
void TestDecoders::pictureRefusedMemory() {
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer's allocator ends the program when an address-space limit refuses it");
#endif
    const PictureEntry &entry = kPictureTable[size_t(PictureId::Title)];
    const QByteArray title = embeddedBytes(entry.path);
    QVERIFY(!title.isEmpty());
    enum Outcome { Memory = 10, Damaged, Other, Decoded };
    const int outcome = inChild([&] {
        // Nothing more can be mapped, and what the heap has free is taken but for
        // 256 KiB in small blocks: enough for the reader's and the error's small
        // needs, not for the picture's 532 KiB of pixels.
        std::vector<void *> held;
        held.reserve(1 << 20);
        limitAddressSpace(0);
        while (held.size() < held.capacity())
            if (void *block = malloc(16 * 1024))
                held.push_back(block);
            else
                break;
        for (int i = 0; i < 16 && !held.empty(); ++i) {
            free(held.back());
            held.pop_back();
        }
        try {
            decodePicture(bytesOf(title), entry);
        } catch (const Error &e) {
            return e.cause() == ErrorCause::OutOfMemory &&
                           messageOf(e).contains(QLatin1String("not enough memory")) &&
                           messageOf(e).contains(QLatin1String(entry.name))
                       ? Memory
                   : messageOf(e).contains(QLatin1String("not a readable")) ? Damaged
                                                                            : Other;
        }
        return Decoded;
    });
    QCOMPARE(outcome, int(Memory)); // -1: the child ended by a signal
}

// ---- PNG pictures ----

namespace {

void putBig32(QByteArray &out, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(value >> shift));
}

quint32 crcOf(const QByteArray &typed) {
    quint32 c = 0xffffffffu;
    for (const char byte : typed) {
        c ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
}

QByteArray pngChunk(const char *type, const QByteArray &data, bool badCrc = false) {
    QByteArray out;
    putBig32(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    putBig32(out, crcOf(typed) ^ (badCrc ? 1u : 0u));
    return out;
}

// Every chunk's checksum made right again, as far as the chunks can be walked:
// so that a change reaches what lies past the checksums.
QByteArray withChecksumsMended(QByteArray png) {
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (length > png.size() - at - 12)
            break;
        qToBigEndian<quint32>(crcOf(png.mid(at + 4, 4 + length)), png.data() + at + 8 + length);
        at += 12 + length;
    }
    return png;
}

// A zlib stream of one deflate block in the fixed codes, every byte a literal.
QByteArray fixedCodes(const QByteArray &raw) {
    QByteArray out("\x78\x01", 2);
    quint32 buffer = 0;
    int held = 0;
    const auto put = [&](quint32 bits, int count) { // LSB first
        buffer |= bits << held;
        held += count;
        while (held >= 8) {
            out.append(char(buffer & 0xff));
            buffer >>= 8;
            held -= 8;
        }
    };
    const auto code = [&](quint32 value, int length) { // Huffman codes go MSB first
        for (int i = length - 1; i >= 0; --i)
            put((value >> i) & 1u, 1);
    };
    put(1, 1); // the last block
    put(1, 2); // fixed codes
    for (const char byte : raw) {
        const quint32 v = quint8(byte);
        if (v < 144)
            code(0x30 + v, 8);
        else
            code(0x190 + v - 144, 9);
    }
    code(0, 7); // the end of the block
    if (held > 0)
        put(0, 8 - held);
    quint32 a = 1, b = 0;
    for (const char byte : raw) {
        a = (a + quint8(byte)) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(out, b << 16 | a);
    return out;
}

// The fields of a PNG file of the reference picture; each case changes a few.
struct PngFields {
    qint64 width = -1, height = -1; // default: the picture's
    quint8 depth = 8, colourType = 2, compression = 0, filterMethod = 0, interlace = 0;
    int filter = -1;       // every row's filter; -1: each row its own, 0 to 4 in turn
    int level = 9;         // zlib's level (0 stores); -1: one block of fixed codes, literals only
    int extraRowBytes = 0; // bytes added to (or, negative, taken off) the raw rows
    bool badAdler = false;
    bool dictionary = false;  // the zlib header's preset dictionary flag set
    bool badCrc = false;      // IHDR's checksum wrong
    int idatPieces = 1;       // the stream split over this many IDAT chunks
    QByteArray between = {};  // a whole chunk put between IHDR and the data
    QByteArray amidData = {}; // a whole chunk put between the first two IDAT chunks
    bool iend = true;
    QByteArray trailing = {}; // after IEND
};

QByteArray pngFile(const PngFields &f, const QImage &picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray raw, above(rgb.width() * 3, '\0');
    for (int y = 0; y < rgb.height(); ++y) {
        const QByteArray row(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
        const int filter = f.filter >= 0 ? f.filter : y % 5;
        raw.append(char(filter));
        for (int i = 0; i < row.size(); ++i) {
            const int a = i >= 3 ? quint8(row[i - 3]) : 0, b = quint8(above[i]),
                      c = i >= 3 ? quint8(above[i - 3]) : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                      pc = std::abs(p - c);
            const int predicted = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? (pa <= pb && pa <= pc ? a
                                                   : pb <= pc           ? b
                                                                        : c)
                                                : 0;
            raw.append(char(quint8(row[i]) - predicted));
        }
        above = row;
    }
    if (f.extraRowBytes > 0)
        raw.append(QByteArray(f.extraRowBytes, '\0'));
    else
        raw.chop(-f.extraRowBytes);
    QByteArray zlib = f.level < 0 ? fixedCodes(raw) : qCompress(raw, f.level).mid(4);
    if (f.dictionary) {
        zlib[1] = char(quint8(zlib[1]) | 0x20);
        zlib[1] =
            char(quint8(zlib[1]) + (31 - (quint8(zlib[0]) * 256 + quint8(zlib[1])) % 31) % 31);
    }
    if (f.badAdler)
        zlib[zlib.size() - 1] = char(zlib[zlib.size() - 1] ^ 1);

    QByteArray header;
    putBig32(header, quint32(f.width >= 0 ? f.width : picture.width()));
    putBig32(header, quint32(f.height >= 0 ? f.height : picture.height()));
    header.append(char(f.depth)).append(char(f.colourType)).append(char(f.compression));
    header.append(char(f.filterMethod)).append(char(f.interlace));
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out.append(pngChunk("IHDR", header, f.badCrc));
    out.append(f.between);
    const qsizetype piece = (zlib.size() + f.idatPieces - 1) / f.idatPieces;
    for (int i = 0; i < f.idatPieces; ++i) {
        out.append(pngChunk("IDAT", zlib.mid(i * piece, piece)));
        if (i == 0)
            out.append(f.amidData);
    }
    if (f.iend)
        out.append(pngChunk("IEND", {}));
    return out + f.trailing;
}

} // namespace

void TestDecoders::craftedPng_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected"); // null: the file must be refused
    QTest::addColumn<QString>("complaint");
    const QString unreadable = QStringLiteral("not a readable PNG file");
    const QImage p = referencePicture(24);
    const auto valid = [&](const char *name, const QByteArray &bytes) {
        QTest::newRow(name) << bytes << p << QString();
    };
    const auto refused = [](const char *name, const QByteArray &bytes, const QString &complaint) {
        QTest::newRow(name) << bytes << QImage() << complaint;
    };

    // Written by another encoder (Qt's own, through libpng), at its extremes.
    for (const int quality : {0, 50, 100}) {
        QByteArray written;
        QBuffer buffer(&written);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(quality); // 100: no compression, stored blocks
        QVERIFY(writer.write(p));
        QTest::addRow("Qt's PNG at quality %d", quality) << written << p << QString();
    }
    valid("each filter in turn, dynamic codes", pngFile({}, p));
    for (int filter = 0; filter <= 4; ++filter)
        QTest::addRow("filter %d on every row", filter)
            << pngFile({.filter = filter}, p) << p << QString();
    valid("stored blocks", pngFile({.level = 0}, p));
    valid("fixed codes", pngFile({.level = -1}, p));
    valid("the data in five chunks", pngFile({.idatPieces = 5}, p));
    valid("a text chunk before the data", pngFile({.between = pngChunk("tEXt", "a\0b")}, p));
    valid("a suggested palette", pngFile({.between = pngChunk("PLTE", QByteArray(6, 'p'))}, p));

    refused("wrong size", pngFile({.width = 21}, p), "is 21 x 13 pixels");
    refused("width 0", pngFile({.width = 0}, p), unreadable);
    refused("width 2^31", pngFile({.width = 0x80000000}, p), unreadable);
    refused("height 2^32 - 1", pngFile({.height = 0xffffffff}, p), unreadable);
    refused("16 bits a channel", pngFile({.depth = 16}, p), unreadable);
    refused("RGBA", pngFile({.colourType = 6}, p), unreadable);
    refused("palette colours", pngFile({.colourType = 3}, p), unreadable);
    refused("interlaced", pngFile({.interlace = 1}, p), unreadable);
    refused("unknown compression", pngFile({.compression = 1}, p), unreadable);
    refused("unknown filter method", pngFile({.filterMethod = 1}, p), unreadable);
    refused("filter 5", pngFile({.filter = 5}, p), unreadable);
    refused("IHDR's checksum wrong", pngFile({.badCrc = true}, p), unreadable);
    refused("one row byte more", pngFile({.extraRowBytes = 1}, p), unreadable);
    refused("one row byte less", pngFile({.extraRowBytes = -1}, p), unreadable);
    refused("zlib's checksum wrong", pngFile({.badAdler = true}, p), unreadable);
    refused("a preset dictionary", pngFile({.dictionary = true}, p), unreadable);
    refused("no IEND", pngFile({.iend = false}, p), unreadable);
    refused("an unknown critical chunk", pngFile({.between = pngChunk("ABCD", "x")}, p),
            unreadable);
    refused("a second IHDR", pngFile({.between = pngChunk("IHDR", QByteArray(13, '\0'))}, p),
            unreadable);
    refused("the data in two runs",
            pngFile({.idatPieces = 2, .amidData = pngChunk("tEXt", "a\0b")}, p), unreadable);
    refused("a palette amid the data",
            pngFile({.idatPieces = 2, .amidData = pngChunk("PLTE", QByteArray(6, 'p'))}, p),
            unreadable);
    refused("a chunk claiming 2^32 - 1 bytes",
            pngFile({.between = QByteArray("\xff\xff\xff\xfftEXt", 8)}, p), unreadable);
    refused("no data", pngFile({}, p).left(8 + 25) + pngChunk("IEND", {}), unreadable);
    refused("signature only", QByteArray("\x89PNG\r\n\x1a\n", 8), unreadable);
    valid("bytes after IEND", pngFile({.trailing = "after"}, p));
    const QByteArray whole = pngFile({}, p);
    for (const qsizetype cut : {9, 20, 33, 40, 60})
        QTest::addRow("cut to %d of %d bytes", int(cut), int(whole.size()))
            << whole.left(cut) << QImage() << unreadable;
}

void TestDecoders::craftedPng() {
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    QFETCH(QString, complaint);
    const PictureEntry &entry = kPictureTable[size_t(PictureId::Flash)];
    try {
        const Surface image = decodePicture(bytesOf(bytes), entry);
        QVERIFY2(!expected.isNull(), "a bad picture was accepted");
        QCOMPARE(imageCopyOf(image), expected.convertToFormat(QImage::Format_RGB32));
    } catch (const Error &e) {
        QVERIFY2(expected.isNull(), qPrintable(messageOf(e)));
        QCOMPARE(kindOf(e), QStringLiteral("PictureError"));
        QVERIFY2(messageOf(e).contains(complaint), qPrintable(messageOf(e)));
        QVERIFY2(messageOf(e).contains(QLatin1String(entry.name)), qPrintable(messageOf(e)));
    }
}

// Our inflate against zlib's deflate (qCompress) at its levels, on data that
// makes each kind of code: the literals of random bytes (stored blocks), a skewed
// alphabet whose rarest symbols have codes of up to 15 bits (past the one-look-up
// length), runs that copy over themselves at distances 1 to 3, and matches the
// whole 32 KB window back; and the title's own rows.
void TestDecoders::inflateAsZlib_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("level");
    std::mt19937 random(20270103u);
    QByteArray noise(70000, Qt::Uninitialized), skewed(200000, Qt::Uninitialized), runs, window;
    for (char &byte : noise)
        byte = char(random());
    // Symbol k about twice as likely as k + 1: lengths from 1 bit to the longest.
    for (char &byte : skewed) {
        int k = 0;
        while (k < 40 && random() % 2)
            ++k;
        byte = char(k == 40 ? random() : uint32_t(k));
    }
    for (int i = 0; i < 3000; ++i)
        runs.append(QByteArray(int(1 + random() % 300), char(random() % 4)))
            .append(QByteArray::number(i % 3 == 0 ? 7 : i % 3 == 1 ? 42 : 365).repeated(40));
    const QByteArray block = noise.left(32000);
    window = block + noise.mid(40000, 700) + block.mid(5, 31000) + noise.right(500) + block;
    const PictureEntry &title = kPictureTable[size_t(PictureId::Title)];
    const QImage rgb =
        QImage::fromData(embeddedBytes(title.path), "PNG").convertToFormat(QImage::Format_RGB888);
    QByteArray rows;
    for (int y = 0; y < rgb.height(); ++y)
        rows.append('\0').append(reinterpret_cast<const char *>(rgb.constScanLine(y)),
                                 rgb.width() * 3);
    QVERIFY(!rows.isEmpty());
    const std::pair<const char *, QByteArray> data[] = {
        {"random bytes", noise}, {"a skewed alphabet", skewed}, {"overlapping runs", runs},
        {"matches across the window", window}, {"the title's rows", rows},
        {"one byte", QByteArray("x")}};
    for (const auto &[name, raw] : data)
        for (const int level : {0, 1, 6, 9})
            QTest::addRow("%s, level %d", name, level) << raw << level;
}

void TestDecoders::inflateAsZlib() {
    QFETCH(QByteArray, raw);
    QFETCH(int, level);
    const QByteArray stream = qCompress(raw, level).mid(4); // less Qt's size prefix
    std::vector<std::uint8_t> out;
    QVERIFY(inflateZlib(bytesOf(stream), size_t(raw.size()), out));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size())), raw);
    // One byte more asked for than the stream holds, or one less: refused.
    QVERIFY(!inflateZlib(bytesOf(stream), size_t(raw.size()) + 1, out));
    QVERIFY(!inflateZlib(bytesOf(stream), size_t(raw.size()) - 1, out));
}

// ---- Sounds ----

namespace {

// The entry the crafted sounds are decoded against: a short sound, so each case
// is a small file.
constexpr SoundEntry kProbe{"Probe", "sounds/probe.wav", "probe.wav", 11025, 64};

QByteArray probeSamples(int count = kProbe.sampleCount) {
    QByteArray samples(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        samples[i] = char(128 + (i * 29) % 97 - 48);
    return samples;
}

// The fields of a RIFF WAV file. Left alone, they describe kProbe's sound: unsigned
// 8-bit mono PCM at 11025 Hz, 64 samples, all present.
struct WavFields {
    QByteArray riffId = "RIFF";
    std::optional<quint32> riffSize = std::nullopt; // default: the true size
    QByteArray waveId = "WAVE";
    bool extensible = false;                       // WAVE_FORMAT_EXTENSIBLE with a PCM sub-format
    std::optional<quint32> fmtSize = std::nullopt; // default: what is written, 16 or 40
    quint16 formatTag = 1;
    quint16 channels = 1;
    quint32 rate = 11025;
    std::optional<quint32> byteRate = std::nullopt;
    std::optional<quint16> blockAlign = std::nullopt;
    quint16 bitsPerSample = 8;
    QByteArray chunkBeforeData = {}; // a whole chunk, written as it is
    bool dataChunk = true;
    std::optional<quint32> dataSize = std::nullopt; // default: the bytes written
    int dataBytes = kProbe.sampleCount;
    std::optional<int> cutTo = std::nullopt;
};

QByteArray wavFile(const WavFields &f) {
    const quint16 blockAlign =
        f.blockAlign.value_or(quint16(f.channels * ((f.bitsPerSample + 7) / 8)));
    QByteArray fmt;
    {
        Writer s(&fmt);
        s << (f.extensible ? quint16(0xfffe) : f.formatTag) << f.channels << f.rate
          << f.byteRate.value_or(f.rate * blockAlign) << blockAlign << f.bitsPerSample;
        if (f.extensible) {
            // cbSize, valid bits, channel mask, then the PCM sub-format's GUID.
            s << quint16(22) << f.bitsPerSample << quint32(0x4) << quint32(f.formatTag)
              << quint16(0x0000) << quint16(0x0010);
            for (const quint8 b : {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71})
                s << b;
        }
    }
    const QByteArray samples = probeSamples(f.dataBytes);
    QByteArray body;
    {
        Writer s(&body);
        s.writeRawData(f.waveId.constData(), 4);
        s.writeRawData("fmt ", 4);
        s << f.fmtSize.value_or(quint32(fmt.size()));
        s.writeRawData(fmt.constData(), int(fmt.size()));
        s.writeRawData(f.chunkBeforeData.constData(), int(f.chunkBeforeData.size()));
        if (f.dataChunk) {
            s.writeRawData("data", 4);
            s << f.dataSize.value_or(quint32(samples.size()));
            s.writeRawData(samples.constData(), int(samples.size()));
        }
    }
    QByteArray out;
    Writer s(&out);
    s.writeRawData(f.riffId.constData(), 4);
    s << f.riffSize.value_or(quint32(body.size()));
    s.writeRawData(body.constData(), int(body.size()));
    return f.cutTo ? out.left(*f.cutTo) : out;
}

QByteArray chunk(const char *id, const QByteArray &payload, std::optional<quint32> size = {}) {
    QByteArray out;
    Writer s(&out);
    s.writeRawData(id, 4);
    s << size.value_or(quint32(payload.size()));
    s.writeRawData(payload.constData(), int(payload.size()));
    if (payload.size() % 2)
        s << quint8(0); // chunks are padded to even sizes
    return out;
}

// RF64: the RIFF layout with 64-bit sizes in a "ds64" chunk, here as large as they go.
QByteArray rf64File(quint64 riffSize, quint64 dataSize, quint64 sampleCount) {
    QByteArray out;
    Writer s(&out);
    s.writeRawData("RF64", 4);
    s << quint32(0xffffffff);
    s.writeRawData("WAVEds64", 8);
    s << quint32(28) << riffSize << dataSize << sampleCount << quint32(0);
    s.writeRawData("fmt ", 4);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(11025) << quint32(11025) << quint16(1)
      << quint16(8);
    s.writeRawData("data", 4);
    s << quint32(0xffffffff);
    const QByteArray samples = probeSamples();
    s.writeRawData(samples.constData(), int(samples.size()));
    return out;
}

// Sun's AU: big-endian fields, 8-bit linear PCM, mono at kProbe's rate.
QByteArray auFile() {
    QByteArray out;
    Writer s(&out);
    s.setByteOrder(QDataStream::BigEndian);
    s.writeRawData(".snd", 4);
    s << quint32(24) << quint32(kProbe.sampleCount) << quint32(2) << quint32(kProbe.sampleRate)
      << quint32(1);
    const QByteArray samples = probeSamples();
    s.writeRawData(samples.constData(), int(samples.size()));
    return out;
}

// GNU Octave's MAT4: a 1 x 1 matrix "samplerate", then a 16-bit matrix "wavedata" of
// `rows` channels by `cols` frames, both as the header claims them.
QByteArray mat4File(qint32 rows, qint32 cols) {
    QByteArray out;
    Writer s(&out);
    s << qint32(0) << qint32(1) << qint32(1) << qint32(0) << qint32(11); // doubles, 1 x 1, real
    s.writeRawData("samplerate", 11);
    s << double(kProbe.sampleRate);
    s << qint32(30) << rows << cols << qint32(0) << qint32(9); // 16-bit integers
    s.writeRawData("wavedata", 9);
    const QByteArray samples = probeSamples(256);
    s.writeRawData(samples.constData(), int(samples.size()));
    return out;
}

} // namespace

void TestDecoders::craftedSound_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected"); // empty: the file must be refused
    QTest::addColumn<QString>("complaint");
    const QString unreadable = QStringLiteral("not a readable sound file");
    const auto valid = [](const char *name, const WavFields &f) {
        QTest::newRow(name) << wavFile(f) << probeSamples() << QString();
    };
    const auto refused = [](const char *name, const QByteArray &bytes, const QString &complaint) {
        QTest::newRow(name) << bytes << QByteArray() << complaint;
    };

    // Valid files, stored otherwise than the game's own, give exactly their samples.
    valid("as the game stores it", {});
    valid("extensible format, PCM inside", {.extensible = true});
    valid("a chunk before the data", {.chunkBeforeData = chunk("LIST", QByteArray(26, 'i'))});
    valid("an odd-sized chunk, padded", {.chunkBeforeData = chunk("note", QByteArray(7, 'n'))});
    valid("RIFF size too small", {.riffSize = 20});
    valid("RIFF size 2^32 - 1", {.riffSize = 0xffffffff});
    valid("wrong byte rate", {.byteRate = 1});
    valid("block align 0", {.blockAlign = 0}); // one byte a sample is all it can be
    // A data chunk claiming more than the file holds: the samples that are there
    // are taken, and here they are all the game needs.
    valid("data size past the end", {.dataSize = 100});
    valid("data size 2^31 - 1", {.dataSize = 0x7fffffff});
    valid("data size 2^32 - 1", {.dataSize = 0xffffffff});

    // Sizes of the data chunk.
    refused("data size 0", wavFile({.dataSize = 0}), "has 0 samples, not 64");
    refused("data size half", wavFile({.dataSize = 32}), "has 32 samples, not 64");
    refused("data cut short", wavFile({.dataBytes = 40}), "has 40 samples, not 64");
    refused("data cut short, size 2^32 - 1", wavFile({.dataSize = 0xffffffff, .dataBytes = 40}),
            "has 40 samples, not 64");
    refused("no data chunk", wavFile({.dataChunk = false}), unreadable);
    refused("a chunk claiming 2^32 - 1 bytes before the data",
            wavFile({.chunkBeforeData = chunk("LIST", QByteArray(8, 'i'), 0xffffffff)}),
            unreadable);
    refused("RF64 with 64-bit sizes near 2^63",
            rf64File(0x7fffffffffffffff, 0x7ffffffffffffff0, 0x7ffffffffffffff0), "not a WAV");
    refused("RF64 with 64-bit sizes 2^64 - 1",
            rf64File(0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff), unreadable);

    // The format chunk.
    refused("fmt size 0", wavFile({.fmtSize = 0}), unreadable);
    refused("fmt size 14", wavFile({.fmtSize = 14}), unreadable);
    refused("fmt size 2^32 - 1", wavFile({.fmtSize = 0xffffffff}), unreadable);
    refused("0 channels", wavFile({.channels = 0}), unreadable);
    refused("2 channels", wavFile({.channels = 2}), "has 2 channels, not 1");
    refused("65535 channels", wavFile({.channels = 65535}), unreadable);
    refused("16-bit", wavFile({.bitsPerSample = 16, .dataBytes = 128}),
            "holds Signed 16 bit PCM, not unsigned 8-bit PCM");
    refused("16-bit stereo", wavFile({.channels = 2, .bitsPerSample = 16, .dataBytes = 256}),
            "not unsigned 8-bit PCM");
    refused("0 bits a sample", wavFile({.bitsPerSample = 0}), unreadable);
    refused("65535 bits a sample", wavFile({.bitsPerSample = 65535}), unreadable);
    refused("22050 Hz", wavFile({.rate = 22050}), "plays at 22050 Hz, not 11025 Hz");
    refused("0 Hz", wavFile({.rate = 0}), unreadable);
    refused("2^32 - 1 Hz", wavFile({.rate = 0xffffffff}), unreadable);
    refused("floating point, 8 bits", wavFile({.formatTag = 3}), unreadable);
    refused("unknown format tag", wavFile({.formatTag = 0x7777}), unreadable);

    // Not RIFF WAV at all.
    refused("RIFX on little-endian fields", wavFile({.riffId = "RIFX"}), unreadable);
    refused("not RIFF", wavFile({.riffId = "RIFT"}), unreadable);
    refused("not WAVE", wavFile({.waveId = "AVI "}), unreadable);
    refused("empty", QByteArray(), unreadable);
    // Other sound formats are refused by their first bytes, valid or not.
    const QString notWave = QStringLiteral("not a readable sound file (it does not start as a "
                                           "RIFF WAVE file does)");
    refused("AU, 8-bit PCM", auFile(), notWave);
    refused("MAT4, one channel", mat4File(1, 128), notWave);
    refused("MAT4, 205 channels of -100663296 frames", mat4File(205, -100663296), notWave);
    refused("RIFF of 11 bytes", wavFile({}).left(11), notWave);
}

void TestDecoders::craftedSound() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    QFETCH(QString, complaint);
    try {
        const Sound sound = decodeSound(bytesOf(bytes), kProbe);
        QVERIFY2(!expected.isEmpty(), "a bad sound was accepted");
        QCOMPARE(sound.sampleRate, kProbe.sampleRate);
        QCOMPARE(qBytes(sound.samples), expected);
    } catch (const Error &e) {
        QVERIFY2(expected.isEmpty(), qPrintable(messageOf(e)));
        QCOMPARE(kindOf(e), QStringLiteral("SoundError"));
        QVERIFY2(messageOf(e).contains(complaint), qPrintable(messageOf(e)));
        QVERIFY2(messageOf(e).contains(QLatin1String(kProbe.name)), qPrintable(messageOf(e)));
    }
}

// Cuts through a valid file: in the RIFF header, the format chunk and the samples.
// Within the samples the length the file claims no longer matches what is there.
void TestDecoders::soundsCutAnywhere_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("complaint");
    const QByteArray whole = wavFile({});
    const QString unreadable = QStringLiteral("not a readable sound file");
    for (const int cut : {0, 1, 4, 8, 11, 12, 16, 20, 22, 24, 28, 32, 34, 35, 36, 40, 43})
        QTest::addRow("%d of %d bytes", cut, int(whole.size())) << whole.left(cut) << unreadable;
    // From the data chunk's whole header on (byte 44), what is left of the samples
    // is taken.
    for (const int cut : {44, 45, 60, 107})
        QTest::addRow("%d of %d bytes", cut, int(whole.size()))
            << whole.left(cut)
            << QStringLiteral("has %1 samples, not 64").arg(std::max(0, cut - 44));
}

void TestDecoders::soundsCutAnywhere() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, complaint);
    try {
        decodeSound(bytesOf(bytes), kProbe);
        QFAIL("a cut-off sound was accepted");
    } catch (const Error &e) {
        QCOMPARE(kindOf(e), QStringLiteral("SoundError"));
        QVERIFY2(messageOf(e).contains(complaint), qPrintable(messageOf(e)));
    }
}

// The sound set's own entries: what decodes is the file's bytes, at the entry's
// rate, with no pan and no volume change.
void TestDecoders::setSoundKeepsTheBytes() {
    const SoundEntry &entry = kSoundTable[1];
    const QByteArray wav = wavFile({.rate = 10000, .dataBytes = entry.sampleCount});
    const Sound sound = decodeSound(bytesOf(wav), entry);
    QCOMPARE(QString::fromUtf8(sound.name), QStringLiteral("Acerta"));
    QCOMPARE(sound.sampleRate, 10000);
    QCOMPARE(qBytes(sound.samples), wav.mid(44));
}

void TestDecoders::setSoundRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("complaint");
    const int count = kSoundTable[0].sampleCount;
    const QByteArray good = wavFile({.dataBytes = count});
    QTest::newRow("not a WAV at all")
        << QByteArray("Morvane keeps its sounds as WAV files.").repeated(40) << "not a readable";
    QTest::newRow("empty") << QByteArray() << "not a readable";
    QTest::newRow("truncated header") << good.left(30) << "not a readable";
    QTest::newRow("RF64 container") << rf64File(36 + 36 + 64, 64, 64) << "not a WAV";
    QTest::newRow("16-bit") << wavFile({.bitsPerSample = 16, .dataBytes = 2 * count})
                            << "not unsigned 8-bit";
    QTest::newRow("A-law") << wavFile({.formatTag = 6, .dataBytes = count}) << "not unsigned 8-bit";
    QTest::newRow("stereo") << wavFile({.channels = 2, .dataBytes = 2 * count}) << "2 channels";
    QTest::newRow("wrong rate") << wavFile({.rate = 22050, .dataBytes = count}) << "22050 Hz";
    QTest::newRow("one sample short") << wavFile({.dataBytes = count - 1}) << "8082 samples";
    QTest::newRow("one sample long") << wavFile({.dataBytes = count + 1}) << "8084 samples";
    QTest::newRow("data cut off") << wavFile({.dataSize = quint32(count), .dataBytes = 4000})
                                  << "4000 samples";
}

// Every way a sound of the set can be wrong is an Error of kind SoundError that
// names the sound and says what is wrong with it.
void TestDecoders::setSoundRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, complaint);
    const SoundEntry &entry = kSoundTable[0];
    try {
        decodeSound(bytesOf(bytes), entry);
        QFAIL("decodeSound accepted it");
    } catch (const Error &error) {
        QCOMPARE(kindOf(error), QStringLiteral("SoundError"));
        QVERIFY2(messageOf(error).contains(QStringLiteral("Tiro1")), qPrintable(messageOf(error)));
        QVERIFY2(messageOf(error).contains(complaint), qPrintable(messageOf(error)));
    }
}

// A sound missing from the program is an error that names it; the others are
// taken from the embedded files as they are.
void TestDecoders::missingSoundIsAnError() {
    QString kind;
    QString message;
    try {
        loadSoundSet([](const SoundEntry &entry) {
            return std::string_view(entry.name) == "Grito" ? Bytes() : embeddedSound(entry);
        });
    } catch (const Error &error) {
        kind = kindOf(error);
        message = messageOf(error);
    }
    QCOMPARE(kind, QStringLiteral("SoundError"));
    QVERIFY2(message.contains(QStringLiteral("Grito")) && message.contains("missing"),
             qPrintable(message));
    QCOMPARE(loadSoundSet()[2].samples.size(), size_t(kSoundTable[2].sampleCount));
}

// Every embedded picture and sound, and small files of each kind, with bytes
// changed, cut or added at random (a fixed seed, so a failure comes back): each
// decodes or ends in the loader's Error, and what decodes has the entry's size.
// Under the sanitizer build this is the decoders' fuzzing.
void TestDecoders::mutatedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("entry");
    for (int i = 0; i < kPictureCount; ++i)
        QTest::addRow("%s", kPictureTable[size_t(i)].fileName)
            << embeddedBytes(kPictureTable[size_t(i)].path) << true << i;
    for (int i = 0; i < kSoundCount; ++i)
        QTest::addRow("%s", kSoundTable[size_t(i)].fileName)
            << embeddedBytes(kSoundTable[size_t(i)].path) << false << i;
    // Small files, where a change lands in the headers more often.
    const int flash = int(PictureId::Flash);
    for (const int bits : {1, 4, 8, 24, 32})
        QTest::addRow("crafted %d-bit picture", bits)
            << bmpFile({.bitsPerPixel = quint16(bits)}, referencePicture(bits)) << true << flash;
    QTest::newRow("crafted 124-byte header")
        << bmpFile({.headerSize = 124, .bitsPerPixel = 32, .compression = 3}, referencePicture(24))
        << true << flash;
    QTest::newRow("crafted PNG picture") << pngFile({}, referencePicture(24)) << true << flash;
    QTest::newRow("crafted PNG picture, stored blocks")
        << pngFile({.level = 0}, referencePicture(24)) << true << flash;
    QTest::newRow("crafted sound") << wavFile({}) << false << -1;
    QTest::newRow("crafted extensible sound") << wavFile({.extensible = true}) << false << -1;
}

void TestDecoders::mutatedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, picture);
    QFETCH(int, entry);
    QVERIFY(!bytes.isEmpty());
    std::mt19937 random(20270103u + uint32_t(entry) * 7919u + uint32_t(bytes.size()));
    const auto below = [&](qsizetype n) { return qsizetype(random() % uint32_t(n)); };
    // Headers and the first rows take most of the changes: that is where sizes are.
    const auto place = [&](qsizetype size) {
        return random() % 4 ? below(std::min<qsizetype>(size, 96)) : below(size);
    };
    int decoded = 0, refused = 0;
    for (int round = 0; round < 600; ++round) {
        QByteArray mutant = bytes;
        for (int changes = 1 + int(random() % 4); changes > 0 && !mutant.isEmpty(); --changes) {
            switch (random() % 6) {
            case 0: // one byte anything
                mutant[place(mutant.size())] = char(random());
                break;
            case 1: // a field to an edge of its range
            {
                const qsizetype at = place(mutant.size());
                const char edge = "\x00\xff\x7f\x80"[random() % 4];
                for (qsizetype k = at; k < std::min(mutant.size(), at + 4); ++k)
                    mutant[k] = edge;
                break;
            }
            case 2: // one bit
                mutant[place(mutant.size())] ^= char(1 << (random() % 8));
                break;
            case 3: // cut short
                mutant.truncate(below(mutant.size()));
                break;
            case 4: // bytes left out in the middle
            {
                const qsizetype at = place(mutant.size());
                mutant.remove(at, 1 + below(16));
                break;
            }
            default: // bytes put in
                mutant.insert(place(mutant.size()), QByteArray(1 + int(below(16)), char(random())));
                break;
            }
        }
        // Half the changes to a PNG file get their checksums made right, or none
        // would reach the inflate and the row filters.
        if (mutant.startsWith("\x89PNG") && random() % 2)
            mutant = withChecksumsMended(mutant);
        try {
            if (picture) {
                const PictureEntry &e = kPictureTable[size_t(entry)];
                const Surface image = decodePicture(bytesOf(mutant), e);
                QCOMPARE(image.size(), (Size{e.width, e.height}));
            } else {
                const SoundEntry &e = entry < 0 ? kProbe : kSoundTable[size_t(entry)];
                const Sound sound = decodeSound(bytesOf(mutant), e);
                QCOMPARE(sound.samples.size(), size_t(e.sampleCount));
            }
            ++decoded;
        } catch (const Error &e) {
            QCOMPARE(kindOf(e),
                     picture ? QStringLiteral("PictureError") : QStringLiteral("SoundError"));
            ++refused;
        }
    }
    qInfo("%d decoded, %d refused", decoded, refused);
    QVERIFY(refused > 0); // the changes do reach what the decoders check
}

QTEST_GUILESS_MAIN(TestDecoders)
#include "tst_decoders.moc"
