/*
 * Checks the ground tile's pixels: two plain lines at the top, the mean colour of chosen rows, the
 * speckle below them, and how the tile joins its own copy sideways. The tests read the picture
 * through picture(Ground), so initTestCase must have loaded the set first. Tests with a _data
 * partner run once per row of that table. The helpers reduce pixels to a mean colour or a mean
 * brightness step, which the tests compare with fixed figures or with each other.
 */
#include "tst_pictures.h"

#include "PictureChecks.h"

#include <QTest>
#include <cmath>

using namespace morvane;
using namespace pictures;

namespace {

constexpr int kWidth = 131;
constexpr int kHeight = 100;

double luminance(QRgb c) {
    return 0.30 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c);
}

std::array<double, 3> averageColour(const QImage &image, int firstRow, int lastRow) {
    std::array<double, 3> sum{};
    for (int y = firstRow; y <= lastRow; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            sum[0] += qRed(c);
            sum[1] += qGreen(c);
            sum[2] += qBlue(c);
        }
    // Both row bounds are inclusive, hence the + 1: rows 60 to 90 give 31 * 131 = 4061 pixels.
    const double n = double(image.width()) * (lastRow - firstRow + 1);
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

// Mean brightness step between two columns of the speckle.
double columnStep(const QImage &image, int a, int b) {
    double sum = 0.0;
    // Starts below the two plain lines, which are the same in every column and would only dilute
    // the mean; 98 rows remain.
    for (int y = 2; y < kHeight; ++y)
        sum += std::abs(luminance(image.pixel(a, y)) - luminance(image.pixel(b, y)));
    return sum / (kHeight - 2);
}

} // namespace

void TestPictures::groundHorizon_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("row 0, dark line") << 0 << qRgb(49, 41, 16);
    QTest::newRow("row 1, light line") << 1 << qRgb(74, 57, 0);
}

void TestPictures::groundHorizon() {
    QFETCH(int, row);
    QFETCH(QRgb, colour);
    for (int x = 0; x < kWidth; ++x)
        QCOMPARE(picture(Ground).pixel(x, row), colour);
}

void TestPictures::groundRowAverages_data() {
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<QRgb>("average");
    QTest::newRow("row 2") << 2 << 2 << qRgb(81, 70, 0);
    QTest::newRow("row 30") << 30 << 30 << qRgb(120, 100, 46);
    QTest::newRow("rows 60..90") << 60 << 90 << qRgb(145, 118, 80);
    QTest::newRow("row 99") << 99 << 99 << qRgb(136, 110, 78);
}

void TestPictures::groundRowAverages() {
    QFETCH(int, firstRow);
    QFETCH(int, lastRow);
    QFETCH(QRgb, average);
    const auto got = averageColour(picture(Ground), firstRow, lastRow);
    const int want[] = {qRed(average), qGreen(average), qBlue(average)};
    // Each channel may be off by 2 either way, so a wanted red of 81 accepts 79 to 83.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::abs(got[i] - want[i]) <= 2.0,
                 qPrintable(QString("channel %1 averages %2").arg(i).arg(got[i])));
}

// Rows 2..99 are a speckle of brown shades, never black, lighter further down.
void TestPictures::groundSpeckle() {
    const QImage &ground = picture(Ground);
    QCOMPARE(distinctColours(ground, ground.rect()).size(), 106);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            QVERIFY(!isBlack(ground.pixel(x, y)));
    // Rows 0 and 1 are left out because a row of one colour has no spread and would fail the check
    // below.
    for (int y = 2; y < kHeight; ++y) {
        double sum = 0.0, sumSq = 0.0;
        for (int x = 0; x < kWidth; ++x) {
            const QRgb c = ground.pixel(x, y);
            QVERIFY2(qRed(c) >= qGreen(c) && qGreen(c) >= qBlue(c), "not a brown shade");
            sum += luminance(c);
            sumSq += luminance(c) * luminance(c);
        }
        // Standard deviation of the row's brightness, as the root of the mean square less the
        // squared mean.
        const double spread = std::sqrt(sumSq / kWidth - (sum / kWidth) * (sum / kWidth));
        QVERIFY2(spread >= 6.0, qPrintable(QString("row %1 is flat").arg(y)));
    }
    // Brightness is a weighted sum of the channels, so weighting the averaged channels equals
    // averaging each pixel's brightness.
    auto lum = [&](int a, int b) {
        const auto c = averageColour(ground, a, b);
        return 0.30 * c[0] + 0.59 * c[1] + 0.11 * c[2];
    };
    QVERIFY(lum(2, 2) < lum(10, 10));
    QVERIFY(lum(10, 10) < lum(30, 30));
    QVERIFY(lum(30, 30) < lum(60, 90));
}

// Copies side by side show no seam: the step from the last column to the first
// is no bigger than the steps inside the tile, while unrelated columns differ more.
void TestPictures::groundWraps() {
    const QImage &ground = picture(Ground);
    double largestInside = 0.0;
    double meanInside = 0.0;
    for (int x = 0; x + 1 < kWidth; ++x) {
        const double step = columnStep(ground, x, x + 1);
        largestInside = std::max(largestInside, step);
        // The loop visits 130 neighbouring pairs, so dividing each step by kWidth - 1 adds up to
        // their mean.
        meanInside += step / (kWidth - 1);
    }
    const double seam = columnStep(ground, kWidth - 1, 0);
    QVERIFY2(seam <= largestInside,
             qPrintable(QString("seam step %1, largest inside %2").arg(seam).arg(largestInside)));
    // The check has teeth only if neighbours are alike: columns far apart differ more.
    double far = 0.0;
    // Pairs each column with the one 65 further on, wrapping past the edge: column 100 meets (100
    // + 65) % 131 = 34.
    for (int x = 0; x < kWidth; ++x)
        far += columnStep(ground, x, (x + kWidth / 2) % kWidth) / kWidth;
    QVERIFY2(far > 1.2 * meanInside,
             qPrintable(QString("far %1, near %2").arg(far).arg(meanInside)));
}
