// The head-up digit sheet: each digit drawn by the head-up font, as the game's
// head-up line showed it when Qt drew it, kept white on black at one bit a pixel.
#include "HudGlyphs.h"
#include "HudFont.h"
#include "Pictures.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <stdexcept>
#include <string>

namespace morvane::art {

using namespace hudglyphs;

namespace {

// The figures the game draws by (HudGlyphs.h) must be the font's own, or the
// sheet would not draw what the font draws.
void checkMetrics(const QFont &font) {
    const QFontMetrics metrics(font);
    const QFontMetricsF exact(font);
    if (metrics.height() != kCellHeight)
        throw std::runtime_error("the head-up font's cell is not 32 pixels high");
    const auto sixtyFourths = [](qreal pixels) { return int(std::lround(pixels * kSubpixels)); };
    for (int a = 0; a < kGlyphCount; ++a) {
        const QString first = QString::number(a);
        if (sixtyFourths(exact.horizontalAdvance(first)) != kAdvance)
            throw std::runtime_error("the head-up font's digit " + std::to_string(a) +
                                     " does not advance by kAdvance");
        for (int b = 0; b < kGlyphCount; ++b) {
            const QString pair = first + QString::number(b);
            const int kerning = sixtyFourths(exact.horizontalAdvance(pair)) - 2 * kAdvance;
            if (kerning != (a == 1 && b == 1 ? kOnesKerning : 0))
                throw std::runtime_error("the head-up font kerns " + pair.toStdString() +
                                         " otherwise than HudGlyphs.h says");
        }
    }
}

} // namespace

IndexedImage makeHudGlyphs() {
    const QFont font = hudFont();
    checkMetrics(font);
    const int ascent = QFontMetrics(font).ascent();
    IndexedImage sheet(kSheetWidth, kSheetHeight, {qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int digit = 0; digit < kGlyphCount; ++digit) {
        // Drawn alone with room all round, so that ink outside its place shows.
        constexpr int kRoom = 16;
        QImage drawn(kPlaceWidth + 2 * kRoom, kPlaceHeight + 2 * kRoom, QImage::Format_RGB32);
        drawn.fill(Qt::black);
        {
            QPainter painter(&drawn);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QPoint(kRoom + kPenX, kRoom + kCellTop + ascent),
                             QString::number(digit));
        }
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb pixel = drawn.pixel(x, y);
                if (pixel == qRgb(0, 0, 0))
                    continue;
                if (pixel != qRgb(255, 255, 255))
                    throw std::runtime_error("the head-up font draws with smoothed pixels");
                const int px = x - kRoom, py = y - kRoom;
                if (px < 0 || py < 0 || px >= kPlaceWidth || py >= kPlaceHeight)
                    throw std::runtime_error("the head-up digit " + std::to_string(digit) +
                                             " reaches outside its place");
                sheet.at(digit * kPlaceWidth + px, py) = 1;
            }
    }
    return sheet;
}

} // namespace morvane::art
