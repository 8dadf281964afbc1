#pragma once

#include "Blit.h"
#include "Scene.h"

#include <QFontMetrics>
#include <QPainter>

namespace morvane {

// The head-up text drawn the plain way, as the oracle for the game's own: the
// cell at (x, y), its top-left corner, is filled black, then the glyphs are drawn
// in `colour`.
inline void drawOpaqueText(QImage &surface, const QFont &font, int x, int y, const QString &text,
                           QRgb colour) {
    const QFontMetrics metrics(font);
    fill(surface, QRect(x, y, metrics.horizontalAdvance(text), scene::kHudCellHeight),
         scene::kBlack);
    QPainter painter(&surface);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(colour));
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

} // namespace morvane
