#pragma once

#include "HudFont.h"
#include "Scene.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <string>

namespace morvane {

// The head-up text drawn the plain way, by the head-up font through Qt, as the
// oracle for the game's own: the cell at (x, y), its top-left corner, is filled
// black, then the glyphs are drawn in `colour`.
inline void drawOpaqueText(QImage &surface, const QFont &font, int x, int y, const QString &text,
                           QRgb colour) {
    const QFontMetrics metrics(font);
    const QRect cell =
        QRect(x, y, metrics.horizontalAdvance(text), scene::kHudCellHeight) & surface.rect();
    for (int row = cell.top(); row <= cell.bottom(); ++row)
        for (int column = cell.left(); column <= cell.right(); ++column)
            surface.setPixel(column, row, scene::kBlack);
    QPainter painter(&surface);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(colour));
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
}
inline void drawOpaqueText(QImage &surface, const QFont &font, int x, int y,
                           const std::string &text, QRgb colour) {
    drawOpaqueText(surface, font, x, y, QString::fromStdString(text), colour);
}

} // namespace morvane
