#pragma once

#include <QFont>
#include <QString>

namespace morvane {

// The window's text is drawn in DejaVu Sans, "DISPARAR" in Liberation Sans, each
// named as it is drawn, at 11 pixels.
QFont windowFont(const QString &face, bool bold);

// Reads the font database and looks up the window's faces, which the first paint
// needs (the head-up line is drawn from the game's own glyphs).
void lookUpFonts();

// Has fontconfig read its configuration and font list, through the library Qt
// has loaded already (so the game does not link it). Before the application
// object exists, on a thread of its own, it is done before the window asks for a
// font.
void initFontconfig();

} // namespace morvane
