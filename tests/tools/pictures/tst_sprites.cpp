#include "tst_pictures.h"

#include "PictureChecks.h"

#include <QTest>

using namespace morvane;
using namespace pictures;

namespace {

constexpr int kCannonHalf = 24;
constexpr int kFlashHalf = 10;

} // namespace

void TestPictures::cannonRows_data() {
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<Run>("sprite"); // non-black columns of the sprite half
    QTest::addColumn<Run>("mask");   // black columns of the mask half

    const struct {
        int first, last;
        Run sprite, mask;
    } rows[] = {
        {0, 0, {9, 13}, {9, 13}},   {1, 1, {8, 15}, {7, 15}},   {2, 2, {7, 15}, {6, 16}},
        {3, 3, {6, 16}, {5, 17}},   {4, 4, {5, 17}, {5, 18}},   {5, 5, {5, 18}, {4, 18}},
        {6, 6, {4, 18}, {4, 19}},   {7, 7, {3, 19}, {3, 20}},   {8, 8, {3, 20}, {3, 20}},
        {9, 9, {2, 20}, {2, 21}},   {10, 10, {2, 21}, {2, 21}}, {11, 12, {2, 21}, {1, 21}},
        {13, 13, {2, 21}, {1, 22}}, {14, 15, {2, 22}, {1, 22}}, {16, 17, {0, 23}, {0, 23}},
        {18, 18, {1, 23}, {1, 23}}, {19, 19, {1, 22}, {1, 22}}, {20, 31, {2, 22}, {1, 22}},
    };
    for (const auto &r : rows)
        QTest::addRow("rows %d..%d", r.first, r.last) << r.first << r.last << r.sprite << r.mask;
}

// Each row's sprite and mask are one unbroken run each; outside them the sprite
// is pure black and the mask pure white.
void TestPictures::cannonRows() {
    QFETCH(int, firstRow);
    QFETCH(int, lastRow);
    QFETCH(Run, sprite);
    QFETCH(Run, mask);
    const QImage &cannon = picture(Cannon);
    for (int y = firstRow; y <= lastRow; ++y) {
        QCOMPARE(nonBlackRuns(cannon, y, 0, kCannonHalf - 1), QList<Run>{sprite});
        const Run shifted{mask.first + kCannonHalf, mask.last + kCannonHalf};
        QCOMPARE(runs(cannon, y, kCannonHalf, 2 * kCannonHalf - 1, isBlack), QList<Run>{shifted});
        for (int x = kCannonHalf; x < 2 * kCannonHalf; ++x)
            QVERIFY(isBlack(cannon.pixel(x, y)) || isWhite(cannon.pixel(x, y)));
    }
}

// The mask covers the sprite and 28 black pixels more: a rim down the left side,
// and single pixels on the sides of the dome and down the right flank.
void TestPictures::cannonRim() {
    const QImage &cannon = picture(Cannon);
    int sprite = 0;
    int mask = 0;
    QList<QPoint> rim;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < kCannonHalf; ++x) {
            const bool covered = isBlack(cannon.pixel(kCannonHalf + x, y));
            const bool coloured = !isBlack(cannon.pixel(x, y));
            QVERIFY2(covered || !coloured, "a sprite pixel outside the mask");
            sprite += coloured;
            mask += covered;
            if (covered && !coloured)
                rim.append(QPoint(x, y));
        }
    QCOMPARE(sprite, 596);
    QCOMPARE(mask, 624);
    QCOMPARE(rim.size(), 28);

    for (int y = 11; y <= 31; ++y)
        if (y <= 15 || y >= 20)
            QVERIFY2(rim.removeOne(QPoint(1, y)), qPrintable(QString("no rim at 1,%1").arg(y)));
    bool left = false;
    bool right = false;
    for (const QPoint &p : rim) {
        const QList<Run> run = nonBlackRuns(cannon, p.y(), 0, kCannonHalf - 1);
        QVERIFY(p.y() >= 1 && p.y() <= 13);
        QVERIFY2(p.x() == run[0].first - 1 || p.x() == run[0].last + 1,
                 "a rim pixel that does not touch the cannon");
        left |= p.x() < run[0].first;
        right |= p.x() > run[0].last;
        if (p.x() < run[0].first)
            QVERIFY2(p.y() <= 7, "a left rim pixel below the dome");
    }
    QVERIFY(left && right);
}

// Grey metal from (24, 24, 24) up to pure white.
void TestPictures::cannonShades() {
    const QImage &cannon = picture(Cannon);
    int darkest = 255;
    int lightest = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < kCannonHalf; ++x) {
            const QRgb c = cannon.pixel(x, y);
            if (isBlack(c))
                continue;
            QVERIFY2(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c), "a cannon pixel not grey");
            darkest = std::min(darkest, qRed(c));
            lightest = std::max(lightest, qRed(c));
        }
    QCOMPARE(darkest, 24);
    QCOMPARE(lightest, 255);
}

void TestPictures::cannonFeatures() {
    const QImage &cannon = picture(Cannon);
    // The highlight down the barrel's lit side.
    for (int y = 3; y <= 5; ++y)
        QVERIFY(isWhite(cannon.pixel(9, y)));
    // The breech opening: dark, framed by lighter metal.
    int opening = 0;
    for (int y = 27; y <= 29; ++y)
        for (int x = 9; x <= 13; ++x)
            opening = std::max(opening, qGray(cannon.pixel(x, y)));
    QVERIFY2(opening <= 60, qPrintable(QString("breech opening up to %1").arg(opening)));
    for (int y = 26; y <= 30; ++y)
        for (int x = 8; x <= 14; ++x)
            if (y == 26 || y == 30 || x == 8 || x == 14)
                QVERIFY(qGray(cannon.pixel(x, y)) >= opening + 40);
    // Ribs: down the barrel's middle the shade dips again and again.
    int dips = 0;
    for (int y = 2; y <= 14; ++y) {
        const int here = qGray(cannon.pixel(11, y));
        if (here < qGray(cannon.pixel(11, y - 1)) && here < qGray(cannon.pixel(11, y + 1)))
            ++dips;
    }
    QVERIFY2(dips >= 3, qPrintable(QString("%1 ribs").arg(dips)));
}

void TestPictures::colourSources_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("shell pixel") << span(24, 24, 0, 1) << qRgb(255, 255, 255);
    QTest::newRow("hole block") << span(20, 21, 0, 1) << qRgb(0, 0, 0);
}

// The shell and the holes are copied out of the cannon picture.
void TestPictures::colourSources() {
    QFETCH(QRect, area);
    QFETCH(QRgb, colour);
    const QImage &cannon = picture(Cannon);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            QCOMPARE(cannon.pixel(x, y), colour);
}

void TestPictures::flashRows_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<Run>("flame");
    const Run flame[] = {{4, 4}, {3, 4}, {4, 5}, {3, 5}, {3, 6}, {2, 6}, {2, 7},
                         {1, 9}, {0, 8}, {0, 9}, {0, 9}, {0, 9}, {0, 9}};
    for (int y = 0; y < 13; ++y)
        QTest::addRow("row %d", y) << y << flame[y];
}

// The mask is black exactly where the flame is, and the flame fills its runs.
// Beside it the sprite is black but for two embers.
void TestPictures::flashRows() {
    QFETCH(int, row);
    QFETCH(Run, flame);
    const QImage &flash = picture(Flash);
    const Run shifted{flame.first + kFlashHalf, flame.last + kFlashHalf};
    QCOMPARE(runs(flash, row, kFlashHalf, 2 * kFlashHalf - 1, isBlack), QList<Run>{shifted});
    for (int x = kFlashHalf; x < 2 * kFlashHalf; ++x)
        QVERIFY(isBlack(flash.pixel(x, row)) || isWhite(flash.pixel(x, row)));

    const QHash<QPoint, QRgb> embers{{QPoint(6, 2), qRgb(16, 0, 0)}, {QPoint(8, 6), qRgb(8, 0, 0)}};
    for (int x = 0; x < kFlashHalf; ++x) {
        const QRgb c = flash.pixel(x, row) | 0xFF000000u;
        if (x >= flame.first && x <= flame.last)
            QVERIFY2(maxChannel(c) >= 64, "a flame pixel too dark to show");
        else
            QCOMPARE(c, embers.value(QPoint(x, row), qRgb(0, 0, 0)));
    }
}

// A pale yellow core shading through orange to dark red, in 80 colours.
void TestPictures::flashColours() {
    const QImage &flash = picture(Flash);
    int black = 0;
    int white = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = kFlashHalf; x < 2 * kFlashHalf; ++x) {
            black += isBlack(flash.pixel(x, y));
            white += isWhite(flash.pixel(x, y));
        }
    QCOMPARE(black, 81);
    QCOMPARE(white, 49);

    QSet<QRgb> colours = distinctColours(flash, span(0, kFlashHalf - 1, 0, 12));
    colours.remove(qRgb(0, 0, 0));
    QCOMPARE(colours.size(), 80);
    QVERIFY(colours.contains(qRgb(255, 255, 239)));

    QPoint core;
    int coreHeat = -1;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < kFlashHalf; ++x) {
            const QRgb c = flash.pixel(x, y);
            if (!isBlack(flash.pixel(kFlashHalf + x, y)))
                continue;
            // Fire colours: red at least as strong as green, green as blue.
            QVERIFY(qRed(c) >= qGreen(c) && qGreen(c) >= qBlue(c));
            QVERIFY(qBlue(c) <= 239);
            if (qGreen(c) + qBlue(c) > coreHeat) {
                coreHeat = qGreen(c) + qBlue(c);
                core = QPoint(x, y);
            }
        }
    // The core sits low, over the muzzle; the tip and the sides are dark red.
    QVERIFY(core.y() >= 7);
    QVERIFY(core.x() >= 2 && core.x() <= 7);
    for (const QPoint &edge : {QPoint(4, 0), QPoint(0, 10), QPoint(9, 10)}) {
        const QRgb c = flash.pixel(edge);
        QVERIFY2(qGreen(c) * 2 < qRed(c) && qRed(c) <= 200, "the flame's edge is not dark red");
    }
}
