#include "HudFont.h"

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

} // namespace morvane
