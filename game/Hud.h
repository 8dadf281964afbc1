#pragma once

#include "GameVars.h"
#include "Surface.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

// The last `digits` characters of the zero padding + the decimal form of value.
std::string hudText(int32_t value, int digits);

// The head-up line's counts in `vars`, in the order it shows them: shells, tanks,
// kills; and the digits each is shown with.
std::array<int32_t, 3> hudCounts(const GameVars &vars);
constexpr std::array<int, 3> kHudDigits{3, 2, 2};

// The head-up line's texts for the counts in `vars`, in the order it shows them:
// shells (three digits), tanks and kills (two each).
std::array<std::string, 3> hudTexts(const GameVars &vars);

// The width of `text`'s cell in the head-up font: its whole advance.
int hudTextWidth(std::string_view text);

// Draws `text` as opaque head-up text: its cell, with its top-left corner at
// `cell`, filled black, then the glyphs of `glyphs` (the head-up digit sheet) in
// `colour` over it, clipped to dst. Characters other than digits advance the pen
// but draw nothing.
void drawHudText(Surface &dst, Point cell, std::string_view text, Rgb colour,
                 const Surface &glyphs);

// Where drawHudText may draw, relative to the cell's corner: the cell and every
// glyph's place.
Rect hudTextBounds(std::string_view text);

} // namespace morvane
