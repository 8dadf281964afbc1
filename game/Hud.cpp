/*
 * Turns the game's counts into fixed-width digit strings and measures and paints them with glyphs
 * from a sheet. Width, bounds and drawing all walk the same pen, so the cell that is measured is
 * the cell that gets filled, and a kerning change reaches all three together.
 */
#include "Hud.h"

#include "Blit.h"
#include "HudGlyphs.h"
#include "Scene.h"

namespace morvane {

using namespace hudglyphs;

std::string hudText(int32_t value, int digits) {
    // One decimal character is enough to reach the width for 2 or 3 digits, so the substr start
    // cannot go below zero. With three digits, 5 gives "005" and 1234 gives "001234", cut to
    // "234".
    const std::string padded = (digits == 3 ? "00" : "0") + std::to_string(value);
    return padded.substr(padded.size() - size_t(digits));
}

std::array<int32_t, 3> hudCounts(const GameVars &vars) {
    return {vars.Ammo, vars.TankCount, vars.Kills};
}

std::array<std::string, 3> hudTexts(const GameVars &vars) {
    const std::array<int32_t, 3> counts = hudCounts(vars);
    return {hudText(counts[0], kHudDigits[0]), hudText(counts[1], kHudDigits[1]),
            hudText(counts[2], kHudDigits[2])};
}

namespace {

// Calls at(i, x) with each character's pen position in whole pixels, and returns
// the text's whole advance in 64ths of a pixel.
template <class At> int walkPen(std::string_view text, At at) {
    int pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Kerning applies only between two ones, before the second is placed: "11" puts it at
        // kAdvance + kOnesKerning.
        if (i > 0)
            pen += kAdvance + (text[i - 1] == '1' && text[i] == '1' ? kOnesKerning : 0);
        at(i, pen / kSubpixels); // the pen never goes left of 0, so this is the floor
    }
    return text.empty() ? 0 : pen + kAdvance;
}

} // namespace

int hudTextWidth(std::string_view text) {
    // Adding half a pixel rounds to the nearest: 95 sixty-fourths give 1 pixel, 96 give 2.
    return (walkPen(text, [](size_t, int) {}) + kSubpixels / 2) / kSubpixels;
}

Rect hudTextBounds(std::string_view text) {
    Rect bounds(0, 0, hudTextWidth(text), scene::kHudCellHeight);
    walkPen(text, [&](size_t, int x) {
        bounds |= Rect(x - kPenX, -kCellTop, kPlaceWidth, kPlaceHeight);
    });
    return bounds;
}

void drawHudText(Surface &dst, Point cell, std::string_view text, Rgb colour,
                 const Surface &glyphs) {
    fill(dst, Rect(cell, Size{hudTextWidth(text), scene::kHudCellHeight}), scene::kBlack);
    const Rect target = dst.rect();
    walkPen(text, [&](size_t i, int x) {
        const char c = text[i];
        // Leaves only this character's callback; the pen walk goes on.
        if (c < '0' || c > '9')
            return;
        const Point place{(c - '0') * kPlaceWidth, 0};
        const Point corner = cell + Point{x - kPenX, -kCellTop};
        for (int gy = 0; gy < kPlaceHeight; ++gy) {
            const int y = corner.y + gy;
            if (y < 0 || y >= target.height())
                continue;
            const Rgb *from = glyphs.row(place.y + gy) + place.x;
            Rgb *to = dst.row(y);
            for (int gx = 0; gx < kPlaceWidth; ++gx) {
                const int xx = corner.x + gx;
                // The alpha byte is masked off because black sheet pixels still carry 0xff there.
                if (xx >= 0 && xx < target.width() && (from[gx] & 0xffffffu) != 0)
                    to[xx] = colour;
            }
        }
    });
}

} // namespace morvane
