#pragma once

#include <QMargins>

#include <cstdint>
#include <optional>
#include <stop_token>

namespace morvane {

// On X11, the border the window manager will put around a window that is not
// mapped yet (_NET_FRAME_EXTENTS), asked of it ahead (_NET_REQUEST_FRAME_EXTENTS)
// so that the window is mapped at its final size. On any thread: the window
// manager answers by setting a property on the window, which this waits for until
// `stop` is requested or a second has gone. In the window's device pixels;
// nothing when not on X11, when the window manager does not offer that, or gives
// no answer.
std::optional<QMargins> askWindowBorder(uint32_t window, std::stop_token stop);

} // namespace morvane
