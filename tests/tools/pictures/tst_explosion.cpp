#include "tst_pictures.h"

#include "PictureChecks.h"

#include <QTest>

using namespace morvane;
using namespace pictures;

namespace {

constexpr int kFrameRows = 50;
constexpr int kTankTop = 32; // frame row over tank picture row 0

QImage frame(const QImage &strip, int k) {
    return strip.copy(0, kFrameRows * (k - 1), 128, kFrameRows);
}

// Yellow-white fire: its blue stays below its red, unlike the tank's white windows.
bool isBrightFire(QRgb c) {
    return qRed(c) >= 240 && qGreen(c) >= 200 && qRed(c) - qBlue(c) >= 24;
}
// Flame colours: strong red, some green, little blue, or the white-hot core.
// Neither the tank's teal and greys nor grey-brown smoke pass.
bool isFire(QRgb c) {
    return (qRed(c) >= 160 && qRed(c) - qBlue(c) >= 100 && qGreen(c) >= 32) || isBrightFire(c);
}

int count(const QImage &image, const QRect &area, bool (*pred)(QRgb)) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += pred(image.pixel(x, y));
    return n;
}

// The fire's and smoke's area, where frame rows 32..47 may differ from the tank.
const QList<QRect> kDisturbed[] = {
    {span(46, 65, 32, 41)},
    {span(44, 65, 32, 43)},
    {span(34, 85, 32, 47)},
    {span(26, 95, 32, 47)},
    {span(26, 95, 32, 47)},
    {span(32, 85, 32, 47), span(0, 31, 40, 47)}, // smouldering turret, debris at the rear
    {span(30, 89, 32, 47), span(0, 31, 40, 47)},
};

} // namespace

void TestPictures::explosionExtent_data() {
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("topRow");
    QTest::addColumn<int>("leftColumn");
    const int top[] = {31, 25, 15, 3, 5, 5, 14};
    const int left[] = {8, 8, 8, 8, 8, 6, 6};
    for (int k = 1; k <= 7; ++k)
        QTest::addRow("frame %d", k) << k << top[k - 1] << left[k - 1];
}

// Each frame's non-black rows run from its top row to 49 and its non-black
// columns from its left column to 127, with no empty row or column between.
// Rows 48..49 have exactly the outline of tank rows 16..17, so the frame joins
// the hull below it without a step.
void TestPictures::explosionExtent() {
    QFETCH(int, k);
    QFETCH(int, topRow);
    QFETCH(int, leftColumn);
    const QImage f = frame(picture(Explosion), k);
    for (int y = 0; y < kFrameRows; ++y)
        QVERIFY2(nonBlackRuns(f, y, 0, 127).isEmpty() == (y < topRow),
                 qPrintable(QString("row %1").arg(y)));
    for (int x = 0; x < 128; ++x) {
        bool any = false;
        for (int y = 0; y < kFrameRows; ++y)
            any |= !isBlack(f.pixel(x, y));
        QVERIFY2(any == (x >= leftColumn), qPrintable(QString("column %1").arg(x)));
    }
    const QImage &tank = picture(Tank);
    for (int y = 48; y <= 49; ++y)
        QCOMPARE(nonBlackRuns(f, y, 0, 127), nonBlackRuns(tank, y - kTankTop, 0, 127));
}

void TestPictures::explosionRepeatsTank_data() {
    QTest::addColumn<int>("k");
    QTest::addColumn<QList<QRect>>("disturbed");
    for (int k = 1; k <= 7; ++k)
        QTest::addRow("frame %d", k) << k << kDisturbed[k - 1];
}

// Away from the explosion, frame rows 32..49 are the tank's rows 0..17 within
// 8 levels a channel, with the same black background.
void TestPictures::explosionRepeatsTank() {
    QFETCH(int, k);
    QFETCH(QList<QRect>, disturbed);
    const QImage f = frame(picture(Explosion), k);
    const QImage &tank = picture(Tank);
    int compared = 0;
    int tankPixels = 0;
    for (int y = kTankTop; y < kFrameRows; ++y)
        for (int x = 0; x < 128; ++x) {
            const QRgb want = tank.pixel(x, y - kTankTop);
            tankPixels += !isBlack(want);
            if (std::any_of(disturbed.begin(), disturbed.end(),
                            [x, y](const QRect &r) { return r.contains(x, y); }))
                continue;
            const QRgb got = f.pixel(x, y);
            QVERIFY2(isBlack(got) == isBlack(want) && channelDistance(got, want) <= 8,
                     qPrintable(QString("at %1,%2").arg(x).arg(y)));
            compared += !isBlack(want);
        }
    // Most of the tank stays recognisable in every frame; the gun's muzzle always does.
    QVERIFY(compared * 3 >= tankPixels);
    for (const QRect &r : disturbed)
        QVERIFY(!r.intersects(span(100, 127, 41, 44)));
}

void TestPictures::explosionHatch_data() {
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("hatchTop"); // the hatch's top row in the frame; its seat is row 34
    QTest::newRow("frame 1, thrown up 3 rows") << 1 << 31;
    QTest::newRow("frame 2, thrown up 9 rows") << 2 << 25;
    QTest::newRow("frame 3, flying off") << 3 << 15;
}

void TestPictures::explosionHatch() {
    QFETCH(int, k);
    QFETCH(int, hatchTop);
    const QImage f = frame(picture(Explosion), k);
    const QImage &tank = picture(Tank);
    if (k <= 2) {
        // Lifted straight up over its seat, unchanged.
        for (int y = 0; y < 4; ++y)
            for (int x = 48; x <= 63; ++x)
                QVERIFY(channelDistance(f.pixel(x, hatchTop + y), tank.pixel(x, 2 + y)) <= 8);
        // Its seat is left open: nothing but the fire in the opening.
        for (int y = hatchTop + 4; y <= 37; ++y)
            for (int x = 60; x <= 63; ++x)
                QVERIFY(isBlack(f.pixel(x, y)));
    } else {
        // Away to the upper left, clear of the flames over columns 38..81.
        auto isTeal = [](QRgb c) { return qGreen(c) > qRed(c) + 40 && qBlue(c) > qRed(c) + 40; };
        const QRect flying = boundingBox(f, span(0, 37, 0, 31), isTeal);
        QCOMPARE(flying.top(), hatchTop);
        QVERIFY(flying.width() >= 12 && flying.height() >= 4);
        QVERIFY(nonBlackRuns(f, hatchTop, 0, 127).back().last < 38);
    }
}

void TestPictures::explosionFire_data() {
    QTest::addColumn<int>("k");
    QTest::addColumn<QRect>("limit");  // every fire pixel lies inside
    QTest::addColumn<bool>("reaches"); // the fire reaches the limit's left, right and top
    QTest::addColumn<bool>("bright");  // yellow-white fire shows (or must not)

    QTest::newRow("1: flash on the turret") << 1 << span(51, 59, 35, 40) << false << true;
    QTest::newRow("2: jet out of the hatch") << 2 << span(48, 59, 25, 43) << false << true;
    QTest::newRow("3: flames over the turret") << 3 << span(38, 81, 15, 47) << false << true;
    QTest::newRow("4: fireball") << 4 << span(30, 91, 6, 47) << true << true;
    QTest::newRow("5: dimming") << 5 << span(26, 95, 5, 47) << false << false;
    QTest::newRow("6: smoke") << 6 << span(46, 66, 32, 40) << false << false;
    QTest::newRow("7: wreck") << 7 << span(48, 60, 36, 40) << false << false;
}

void TestPictures::explosionFire() {
    QFETCH(int, k);
    QFETCH(QRect, limit);
    QFETCH(bool, reaches);
    QFETCH(bool, bright);
    const QImage f = frame(picture(Explosion), k);
    const QRect fire = boundingBox(f, f.rect(), isFire);
    if (!fire.isNull())
        QVERIFY2(limit.contains(fire), qPrintable(QString("fire over %1..%2, rows %3..%4")
                                                      .arg(fire.left())
                                                      .arg(fire.right())
                                                      .arg(fire.top())
                                                      .arg(fire.bottom())));
    if (reaches) {
        QCOMPARE(fire.left(), limit.left());
        QCOMPARE(fire.right(), limit.right());
        QCOMPARE(fire.top(), limit.top());
    }
    QCOMPARE(count(f, f.rect(), isBrightFire) > 0, bright);
    // Frame 1's flash is yellow all over.
    if (k == 1)
        QCOMPARE(count(f, span(51, 59, 38, 40), isFire), 27);
}

// One fireball that grows, dims and turns to smoke.
void TestPictures::explosionSequence() {
    const QImage &strip = picture(Explosion);
    int fire[8] = {};
    int bright[8] = {};
    int smoke[8] = {};
    auto isSmoke = [](QRgb c) { return !isBlack(c) && !isFire(c); };
    for (int k = 1; k <= 7; ++k) {
        const QImage f = frame(strip, k);
        fire[k] = count(f, f.rect(), isFire);
        bright[k] = count(f, f.rect(), isBrightFire);
        for (int y = 0; y < kTankTop; ++y)
            for (int x = 0; x < 128; ++x)
                smoke[k] += isSmoke(f.pixel(x, y));
    }
    for (int k = 2; k <= 4; ++k)
        QVERIFY2(fire[k] > fire[k - 1], qPrintable(QString("frame %1 has less fire").arg(k)));
    for (int k = 5; k <= 7; ++k)
        QVERIFY2(fire[k] < fire[k - 1], qPrintable(QString("frame %1 has more fire").arg(k)));
    QVERIFY(bright[4] > bright[3] && bright[4] > bright[2]);
    QVERIFY(smoke[6] > smoke[4] && smoke[6] > 3 * smoke[7]);

    // Frame 6's cloud spans columns 7..90 above the tank, grey-brown throughout.
    const QImage six = frame(strip, 6);
    const QRect cloud = boundingBox(six, span(0, 127, 0, kTankTop - 1), isSmoke);
    QCOMPARE(cloud.left(), 7);
    QCOMPARE(cloud.right(), 90);
    for (int y = 0; y < kTankTop; ++y)
        for (int x = 0; x < 128; ++x) {
            const QRgb c = six.pixel(x, y);
            if (isBlack(c))
                continue;
            QVERIFY(qRed(c) >= qBlue(c) && qRed(c) - qBlue(c) <= 60);
        }
}

void TestPictures::explosionColours() {
    const QImage &strip = picture(Explosion);
    QCOMPARE(distinctColours(strip, strip.rect()).size(), 255);
    // Smoke and debris fade out through nearly black fringes.
    for (int k = 3; k <= 7; ++k) {
        const QImage f = frame(strip, k);
        QVERIFY2(count(f, span(0, 127, 0, 47), isNearlyBlack) >= 3,
                 qPrintable(QString("frame %1 has no dim fringe").arg(k)));
    }
}
