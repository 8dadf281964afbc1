#pragma once

// What the desktop benchmarks need from X to see frames reach the screen: the
// Damage extension reports every drawing into a window once it is done, with no
// polling, and an area of a window can be read back to see what it shows.
// Used by first_frame and tick_period; no Qt here, so nothing disturbs the program
// being watched.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace xwatch {

// A rectangle inside a window, in the window's own coordinates.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    bool intersects(const XRectangle &r) const {
        return r.x < x + width && x < r.x + r.width && r.y < y + height && y < r.y + r.height;
    }
};

// "X,Y,W,H"; nothing when it does not parse.
std::optional<Area> parseArea(const std::string &text);

// Monotonic time in milliseconds, with microseconds.
double nowMs();

// The display named by DISPLAY, with the Damage extension. Exits with a message
// on standard error when either is missing.
struct Connection {
    Connection();
    ~Connection();
    Display *display = nullptr;
    Window root = 0;
    int damageEvent = 0; // event base of the Damage extension

    // Waits up to timeoutMs for the next event; false on timeout.
    bool nextEvent(XEvent &event, double timeoutMs);

    // Reports every drawing into the window, one rectangle an event.
    Damage watch(Window window);

    // The _NET_WM_PID of a window, or 0.
    pid_t windowPid(Window window);

    // Whether the area of the window shows exactly the given 24-bit RGB pixels,
    // row by row (3 bytes a pixel). False also when the area cannot be read.
    bool shows(Window window, const Area &area, const std::vector<uint8_t> &rgb);
};

// The median and upper percentiles of a set of values, by nearest rank.
struct Distribution {
    explicit Distribution(std::vector<double> values);
    size_t count() const { return m_sorted.size(); }
    double percentile(double p) const;
    double median() const { return percentile(50); }
    double worst() const { return m_sorted.empty() ? 0 : m_sorted.back(); }

private:
    std::vector<double> m_sorted;
};

} // namespace xwatch
