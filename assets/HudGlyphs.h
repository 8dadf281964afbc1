#pragma once

namespace morvane::hudglyphs {

// The head-up digits as the head-up font draws them (Liberation Sans Bold with a
// 32-pixel cell, no antialiasing), kept as one stored picture: ten places side by
// side, the digits 0 to 9, each a white glyph on black. tools/pictures draws it
// from the font and checks these figures against the font's; the game draws its
// head-up counts from it.
constexpr int kGlyphCount = 10;
constexpr int kPlaceWidth = 24, kPlaceHeight = 40; // one digit's place in the sheet
// Where a digit's pen starts in its place: its head-up cell's top-left corner
// (the baseline is the font's ascent below it). Glyphs reach left of the pen and
// past the cell's 32 rows by less than these margins.
constexpr int kPenX = 4, kCellTop = 4;
constexpr int kCellHeight = 32;

// The pen moves in 64ths of a pixel, and a glyph lands at the whole pixel at or
// left of the pen: every digit advances it by kAdvance, one after a one by
// kAdvance + kOnesKerning. A text's cell is its whole advance, rounded.
constexpr int kSubpixels = 64;
constexpr int kAdvance = 1032;     // 16.125 pixels
constexpr int kOnesKerning = -102; // -1.59375 pixels

constexpr int kSheetWidth = kGlyphCount * kPlaceWidth, kSheetHeight = kPlaceHeight;

} // namespace morvane::hudglyphs
