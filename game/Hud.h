#pragma once

#include "GameVars.h"

#include <QFont>
#include <QString>
#include <array>
#include <cstdint>

namespace morvane {

// The head-up font: Liberation Sans, bold, with a character cell (ascent plus
// descent) of exactly `scene::kHudCellHeight` pixels.
QFont hudFont();

// The last `digits` characters of the zero padding + the decimal form of value.
QString hudText(int32_t value, int digits);

// The head-up line's texts for the counts in `vars`, in the order it shows them:
// shells (three digits), tanks and kills (two each).
std::array<QString, 3> hudTexts(const GameVars &vars);

} // namespace morvane
