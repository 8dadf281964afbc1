#pragma once

#include <QFont>
#include <QString>
#include <cstdint>

namespace morvane {

// The head-up font: Liberation Sans, bold, with a character cell (ascent plus
// descent) of exactly `scene::kHudCellHeight` pixels.
QFont hudFont();

// The last `digits` characters of the zero padding + the decimal form of value.
QString hudText(int32_t value, int digits);

} // namespace morvane
