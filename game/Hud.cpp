#include "Hud.h"

#include "Scene.h"

#include <QFontMetrics>

namespace morvane {

using namespace scene;

namespace {

QFont findHudFont() {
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

} // namespace

QFont hudFont() {
    // Searched once a run (the faces do not change meanwhile), by whichever thread
    // asks first; kept to the end of the program, past the application object.
    static const QFont *const found = new QFont(findHudFont());
    return *found;
}

QString hudText(int32_t value, int digits) {
    const QString padded =
        (digits == 3 ? QStringLiteral("00") : QStringLiteral("0")) + QString::number(value);
    return padded.right(digits);
}

std::array<int32_t, 3> hudCounts(const GameVars &vars) {
    return {vars.Ammo, vars.TankCount, vars.Kills};
}

std::array<QString, 3> hudTexts(const GameVars &vars) {
    const std::array<int32_t, 3> counts = hudCounts(vars);
    return {hudText(counts[0], kHudDigits[0]), hudText(counts[1], kHudDigits[1]),
            hudText(counts[2], kHudDigits[2])};
}

} // namespace morvane
