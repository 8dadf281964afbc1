/*
 * Pins down how the tank picture is drawn: its palette, the entries used inside named areas, the
 * exact non-black runs on chosen rows, and the shape of the hull ends and wheels. The tests read
 * one picture, picture(Tank), through const references, so none depends on another having run
 * first. Qt Test calls a function ending in _data first and then runs its partner once per row, so
 * the names and types in QFETCH must match the columns added there. Coordinates are inclusive at
 * both ends, in span as in Run.
 */
#include "tst_pictures.h"

#include "PictureChecks.h"

#include <QTest>

using namespace morvane;
using namespace pictures;

namespace {

// The tank's palette entries by what they paint.
const QList<int> kTeal{1, 2, 3, 4};
const QList<int> kGrey{5, 6, 7, 8};
// A subset of kGrey: the two brightest greys, 173 and 198.
const QList<int> kLightGrey{7, 8};
// Seven entries hold the same white, so a check by index has to accept all of them.
const QList<int> kWhite{9, 10, 11, 12, 13, 14, 15};
// Entry 0, the black, is left out, so this list means "painted, whatever the colour".
const QList<int> kAnyColour{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

} // namespace

void TestPictures::tankPalette() {
    const QList<QRgb> expected{
        qRgb(0, 0, 0),       qRgb(16, 90, 107),   qRgb(16, 107, 123),  qRgb(16, 115, 140),
        qRgb(24, 132, 148),  qRgb(90, 90, 90),    qRgb(123, 123, 123), qRgb(173, 173, 173),
        qRgb(198, 198, 198), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255),
        qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255)};
    QCOMPARE(picture(Tank).colorTable(), expected);
}

void TestPictures::tankParts_data() {
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QList<int>>("entries"); // the palette entries allowed there

    QTest::newRow("antenna") << QList<QRect>{span(11, 11, 0, 11)} << QList<int>{5};
    QTest::newRow("antenna base") << QList<QRect>{span(10, 11, 12, 15)} << kLightGrey;
    QTest::newRow("hatch") << QList<QRect>{span(48, 63, 2, 5)} << kAnyColour;
    // The areas overlap. The port, windows, mantlet and turret band lie inside the turret, so this
    // row can only demand non-black, and the narrower rows tighten it.
    QTest::newRow("turret") << QList<QRect>{span(32, 79, 6, 15)} << kAnyColour;
    QTest::newRow("square port") << QList<QRect>{span(38, 41, 8, 11)} << kLightGrey;
    QTest::newRow("windows") << QList<QRect>{span(54, 55, 8, 11), span(58, 59, 8, 11),
                                             span(74, 75, 10, 11)}
                             << kWhite;
    QTest::newRow("mantlet") << QList<QRect>{span(78, 79, 8, 13)} << kGrey;
    QTest::newRow("turret band") << QList<QRect>{span(48, 79, 14, 15)} << kGrey;
    QTest::newRow("gun sleeve") << QList<QRect>{span(80, 87, 8, 13)} << kTeal;
    QTest::newRow("barrel") << QList<QRect>{span(88, 127, 10, 11)} << kGrey;
    QTest::newRow("muzzle brake") << QList<QRect>{span(124, 127, 9, 12)} << kGrey;
    QTest::newRow("fittings") << QList<QRect>{span(16, 23, 14, 15), span(28, 31, 14, 15),
                                              span(92, 95, 14, 15), span(100, 107, 14, 15)}
                              << kAnyColour;
    QTest::newRow("hull marks") << QList<QRect>{span(8, 111, 18, 19)} << kAnyColour;
    QTest::newRow("dark strip, teal") << QList<QRect>{span(12, 107, 22, 22)} << QList<int>{1};
    QTest::newRow("dark strip, grey") << QList<QRect>{span(12, 107, 23, 23)} << QList<int>{5};
    QTest::newRow("track") << QList<QRect>{span(8, 117, 30, 31)} << kGrey;
}

// Compares palette indexes rather than colours, because entries 9 to 15 look identical. The first
// wrong pixel ends the current row and reports its entry and position.
void TestPictures::tankParts() {
    QFETCH(QList<QRect>, areas);
    QFETCH(QList<int>, entries);
    const QImage &tank = picture(Tank);
    for (const QRect &area : areas)
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                QVERIFY2(
                    entries.contains(tank.pixelIndex(x, y)),
                    qPrintable(
                        QString("entry %1 at %2,%3").arg(tank.pixelIndex(x, y)).arg(x).arg(y)));
    // The hull marks are light grey and white, not just the hull's teal.
    if (QTest::currentDataTag() == QByteArray("hull marks")) {
        // The row's own list allows any colour, so an all-teal strip would pass the loop above.
        // The tag compared here must stay equal to the row name in tankParts_data, or this check
        // is skipped.
        bool light = false, white = false;
        for (int y = 18; y <= 19; ++y)
            for (int x = 8; x <= 111; ++x) {
                light |= kLightGrey.contains(tank.pixelIndex(x, y));
                white |= kWhite.contains(tank.pixelIndex(x, y));
            }
        QVERIFY(light && white);
    }
}

void TestPictures::tankRows_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<Run>>("expected"); // the row's non-black runs, exactly

    const QList<Run> antennaOnly{{11, 11}};
    // Antenna base, two fittings, turret with its band, two more fittings; the
    // gaps are where the sound zones look through to the black.
    const QList<Run> deck{{10, 11}, {16, 23}, {28, 79}, {92, 95}, {100, 107}};
    QTest::newRow("row 0, antenna tip") << 0 << antennaOnly;
    QTest::newRow("row 1") << 1 << antennaOnly;
    // The fitting at 28 to 31 touches the turret at 32 to 79, so the two read as one run, 28 to
    // 79.
    QTest::newRow("row 14, deck") << 14 << deck;
    QTest::newRow("row 15, deck") << 15 << deck;
    QTest::newRow("row 16, hull top") << 16 << QList<Run>{{8, 115}};
    QTest::newRow("row 19, holes") << 19 << QList<Run>{{2, 120}};
    QTest::newRow("row 20, holes") << 20 << QList<Run>{{1, 121}};
    QTest::newRow("row 23, hull bottom") << 23 << QList<Run>{{0, 124}};
    // Below row 23 the hull no longer spans the middle, which leaves columns 14 to 109 black on
    // this row.
    QTest::newRow("row 24, hull ends") << 24 << QList<Run>{{0, 13}, {110, 125}};
    QTest::newRow("row 30, track") << 30 << QList<Run>{{8, 117}};
    QTest::newRow("row 31, track") << 31 << QList<Run>{{8, 117}};
}

void TestPictures::tankRows() {
    QFETCH(int, row);
    QFETCH(QList<Run>, expected);
    QCOMPARE(nonBlackRuns(picture(Tank), row, 0, 127), expected);
}

void TestPictures::tankEnds_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("extent");
    // Each window is wider than its expected extent, so an end drawn too wide is caught: paint at
    // column 14 would stretch the rear's box beyond 13.
    QTest::newRow("rear") << span(0, 16, 24, 27) << span(0, 13, 24, 27);
    QTest::newRow("front") << span(106, 127, 24, 27) << span(110, 125, 24, 27);
}

// The hull's ends reach lower than its middle.
void TestPictures::tankEnds() {
    QFETCH(QRect, window);
    QFETCH(QRect, extent);
    const QImage &tank = picture(Tank);
    QCOMPARE(boundingBox(tank, window, [](QRgb c) { return !isBlack(c); }), extent);
    for (int y = extent.top(); y <= extent.bottom(); ++y)
        for (int x = extent.left(); x <= extent.right(); ++x)
            if (!isBlack(tank.pixel(x, y)))
                QVERIFY(kTeal.contains(tank.pixelIndex(x, y)));
}

// The tank fills its whole picture: every column and every row is reached.
void TestPictures::tankReach() {
    const QImage &tank = picture(Tank);
    for (int x = 0; x < 128; ++x) {
        // One painted pixel is enough for a column; the last ones, 126 and 127, are reached by the
        // barrel on rows 10 and 11.
        bool any = false;
        for (int y = 0; y < 32; ++y)
            any |= !isBlack(tank.pixel(x, y));
        QVERIFY2(any, qPrintable(QString("column %1 is empty").arg(x)));
    }
    for (int y = 0; y < 32; ++y)
        QVERIFY2(!nonBlackRuns(tank, y, 0, 127).isEmpty(),
                 qPrintable(QString("row %1 is empty").arg(y)));
    // The hull's rear is the only part at column 0, in rows 21..26.
    for (int y = 0; y < 32; ++y)
        QCOMPARE(!isBlack(tank.pixel(0, y)), y >= 21 && y <= 26);
}

// Two staggered rows of road wheels between columns 12 and 111, on the track.
void TestPictures::tankRunningGear() {
    // Columns 14 to 109 lie between the hull ends, whose teal would otherwise fail this grey-only
    // check.
    const QImage &tank = picture(Tank);
    for (int y = 25; y <= 29; ++y)
        for (int x = 14; x <= 109; ++x)
            if (!isBlack(tank.pixel(x, y)))
                QVERIFY(kGrey.contains(tank.pixelIndex(x, y)));
    // The hull ends stop at row 27, so from here the whole width can be scanned and must hold
    // nothing but wheels.
    for (int y = 28; y <= 29; ++y) {
        const QList<Run> gear = nonBlackRuns(tank, y, 0, 127);
        QVERIFY(!gear.isEmpty());
        QVERIFY(gear.front().first >= 12 && gear.back().last <= 111);
    }
    // Row 26 still crosses the hull ends, hence the narrower scan; row 28 does not.
    const QList<Run> upper = nonBlackRuns(tank, 26, 14, 109);
    const QList<Run> lower = nonBlackRuns(tank, 28, 0, 127);
    // Without a minimum count, empty lists would let the loops below pass with no wheel checked.
    QVERIFY(upper.size() >= 6 && lower.size() >= 6);
    for (const QList<Run> &wheels : {upper, lower})
        for (const Run &w : wheels)
            QCOMPARE(w.last - w.first + 1, 4);
    // Each upper wheel is held against each lower one, and the two may not share even one column:
    // 20 to 23 beside 24 to 27 passes, 20 to 23 beside 23 to 26 fails.
    for (const Run &u : upper)
        for (const Run &l : lower)
            QVERIFY2(u.last < l.first || u.first > l.last, "upper and lower wheels not staggered");
}
