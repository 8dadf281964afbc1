// The head-up digits as the game draws them from its glyph sheet, against the
// head-up font drawn by Qt: every count the head-up line can show, in both its
// colours, over a backdrop that shows what the text covers and what it leaves.

#include "CoreQt.h"
#include "GameArt.h"
#include "Hud.h"
#include "HudFont.h"
#include "HudReference.h"
#include "ImageCompare.h"
#include "QtBlit.h"
#include "Scene.h"

#include <QFontMetrics>
#include <QTest>

using namespace morvane;
using namespace morvane::scene;

namespace {

// A backdrop unlike black and unlike either text colour, different in every pixel.
QImage backdrop(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(40 + (x * 7) % 150, 30 + (y * 11) % 170, 90 + (x + y) % 60));
    return image;
}

} // namespace

class TestHud : public QObject {
    Q_OBJECT
    GameArt m_art;

private slots:
    void initTestCase() { m_art = loadGameArt(); }
    void drawsWhatTheFontDraws_data();
    void drawsWhatTheFontDraws();
    void clippedAtTheEdges();
};

void TestHud::drawsWhatTheFontDraws_data() {
    QTest::addColumn<int>("digits");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("shells: three digits, lime") << 3 << kLime;
    QTest::newRow("tanks: two digits, lime") << 2 << kLime;
    QTest::newRow("kills: two digits, red") << 2 << kRed;
}

// Each text drawn at an odd place in a larger picture: the cell's black, the
// glyphs, and nothing else changed, pixel for pixel as Qt draws the font.
void TestHud::drawsWhatTheFontDraws() {
    QFETCH(int, digits);
    QFETCH(QRgb, colour);
    const QFont font = hudFont();
    const QFontMetrics metrics(font);
    const QPoint at(13, 7);
    for (int value = 0; value < (digits == 3 ? 1000 : 100); ++value) {
        const std::string text = hudText(value, digits);
        const QString name = QString::fromStdString(text);
        QCOMPARE(name + ": " + QString::number(hudTextWidth(text)),
                 name + ": " + QString::number(metrics.horizontalAdvance(name)));
        QImage expected = backdrop(QSize(90, 50));
        drawOpaqueText(expected, font, at.x(), at.y(), name, colour);
        QImage drawn = backdrop(expected.size());
        Surface surface = surfaceOf(drawn);
        drawHudText(surface, Point{at.x(), at.y()}, text, colour, m_art.hudGlyphs);
        QCOMPARE(name + ": " +
                     firstDifference(drawn, drawn.rect(),
                                     [&](int x, int y) { return expected.pixel(x, y); }),
                 name + ": ");
        // Where it may draw covers all it drew.
        const QRect bounds = qRect(hudTextBounds(text)).translated(at);
        const QImage untouched = backdrop(expected.size());
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (!bounds.contains(x, y) && drawn.pixel(x, y) != untouched.pixel(x, y))
                    QFAIL(qPrintable(name + QStringLiteral(": drew at %1, %2").arg(x).arg(y)));
    }
}

// A text half off the picture draws the part inside, as the font does there.
void TestHud::clippedAtTheEdges() {
    const QFont font = hudFont();
    for (const QPoint at : {QPoint(-9, -5), QPoint(70, 30), QPoint(-40, 0)}) {
        QImage expected = backdrop(QSize(90, 50));
        drawOpaqueText(expected, font, at.x(), at.y(), QStringLiteral("118"), kLime);
        QImage drawn = backdrop(expected.size());
        Surface surface = surfaceOf(drawn);
        drawHudText(surface, Point{at.x(), at.y()}, "118", kLime, m_art.hudGlyphs);
        QCOMPARE(firstDifference(drawn, drawn.rect(),
                                 [&](int x, int y) { return expected.pixel(x, y); }),
                 QString());
    }
}

QTEST_MAIN(TestHud)
#include "tst_hud.moc"
