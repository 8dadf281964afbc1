#include "Hud.h"

#include "Scene.h"

#include <QFontMetrics>

namespace morvane {

using namespace scene;

QFont hudFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    // Crisp pixel text: every glyph pixel is the font colour, none in between.
    font.setStyleStrategy(QFont::NoAntialias);
    // The cell height in pixels is ascent plus descent; the pixel size that gives it
    // depends on the face's metrics, so search for it.
    int best = kHudCellHeight;
    for (int size = kHudCellHeight; size >= kHudCellHeight / 2; --size) {
        font.setPixelSize(size);
        const int height = QFontMetrics(font).height();
        if (height == kHudCellHeight)
            return font;
        if (height < kHudCellHeight) {
            best = size;
            break;
        }
    }
    font.setPixelSize(best);
    return font;
}

QString hudText(int32_t value, int digits) {
    const QString padded =
        (digits == 3 ? QStringLiteral("00") : QStringLiteral("0")) + QString::number(value);
    return padded.right(digits);
}

std::array<QString, 3> hudTexts(const GameVars &vars) {
    return {hudText(vars.Ammo, 3), hudText(vars.TankCount, 2), hudText(vars.Kills, 2)};
}

} // namespace morvane
