#pragma once

#include <QFont>

namespace morvane {

// The head-up font: Liberation Sans, bold, unsmoothed, with a character cell
// (ascent plus descent) of exactly `scene::kHudCellHeight` pixels. The head-up
// digit sheet is drawn from it (tools/pictures) and checked against it (tests).
QFont hudFont();

} // namespace morvane
