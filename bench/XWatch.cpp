/*
 * Lets a benchmark follow another program's windows over its own X connection and see when given
 * pixels are on screen. A caller turns text into an area, opens the connection, puts a damage
 * watch on a window, then pulls events one at a time and reads the area back to compare it. Failed
 * X requests are ignored process-wide, so a vanished window shows up as a pid of 0 or a mismatch.
 * The timings gathered can then be sorted once and queried by rank.
 */
#include "XWatch.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <time.h>

namespace xwatch {

namespace {

// Windows come and go while we watch (the program's helper windows, a frame the
// window manager drops): a request on one that has just gone is no fault of ours.
int ignoreErrors(Display *, XErrorEvent *) {
    return 0;
}

} // namespace

std::optional<Area> parseArea(const std::string &text) {
    Area a;
    char tail = 0;
    // The trailing %c catches leftovers: "1,2,3,4" converts 4 items, while "1,2,3,4x" converts 5
    // and is refused. Negative x and y pass, but an empty size does not.
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &a.x, &a.y, &a.width, &a.height, &tail) != 4 ||
        a.width <= 0 || a.height <= 0)
        return std::nullopt;
    return a;
}

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Connection::Connection() {
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display (DISPLAY=%s)\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        std::exit(2);
    }
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &errorBase)) {
        std::fprintf(stderr, "the X server has no Damage extension\n");
        std::exit(2);
    }
    int major = 1, minor = 1;
    // The Damage protocol wants the version negotiated before its other requests.
    XDamageQueryVersion(display, &major, &minor);
    XSetErrorHandler(ignoreErrors);
    root = DefaultRootWindow(display);
}

Connection::~Connection() {
    XCloseDisplay(display);
}

bool Connection::nextEvent(XEvent &event, double timeoutMs) {
    const double deadline = nowMs() + timeoutMs;
    // XPending comes before poll because events Xlib has already read no longer show on the
    // socket; it also flushes pending requests. Even with a timeout of 0, a queued event is
    // returned.
    while (!XPending(display)) {
        const double left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        // Rounding up keeps a remainder such as 0.3 ms from becoming a poll of 0 that spins.
        poll(&fd, 1, int(std::ceil(std::min(left, 100.0))));
    }
    XNextEvent(display, &event);
    return true;
}

Damage Connection::watch(Window window) {
    const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XFlush(display);
    return damage;
}

pid_t Connection::windowPid(Window window) {
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    pid_t pid = 0;
    // Xlib hands back format 32 items as longs, even where a long has 64 bits, hence the cast
    // below.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = pid_t(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

bool Connection::shows(Window window, const Area &area, const std::vector<uint8_t> &rgb) {
    if (rgb.size() != size_t(area.width) * size_t(area.height) * 3)
        return false;
    XImage *image = XGetImage(display, window, area.x, area.y, unsigned(area.width),
                              unsigned(area.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    // Read through the visual's masks so any 24-bit TrueColor layout compares right.
    auto shift = [](unsigned long mask) {
        int s = 0;
        // A mask of 0xff00 gives 8; the test for zero keeps an empty mask from looping forever.
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int rs = shift(image->red_mask), gs = shift(image->green_mask),
              bs = shift(image->blue_mask);
    bool same = image->red_mask && image->green_mask && image->blue_mask;
    const uint8_t *p = rgb.data();
    for (int y = 0; same && y < area.height; ++y)
        for (int x = 0; x < area.width; ++x, p += 3) {
            const unsigned long v = XGetPixel(image, x, y);
            if (uint8_t((v & image->red_mask) >> rs) != p[0] ||
                uint8_t((v & image->green_mask) >> gs) != p[1] ||
                uint8_t((v & image->blue_mask) >> bs) != p[2]) {
                same = false;
                break;
            }
        }
    XDestroyImage(image);
    return same;
}

Distribution::Distribution(std::vector<double> values) : m_sorted(std::move(values)) {
    std::sort(m_sorted.begin(), m_sorted.end());
}

double Distribution::percentile(double p) const {
    if (m_sorted.empty())
        return 0;
    // Nearest rank: the smallest value with at least p % of the values at or below it.
    const size_t rank = size_t(std::ceil(p / 100.0 * double(m_sorted.size())));
    // With 10 values, p = 95 gives rank 10 and index 9; p = 50 gives index 4, the lower middle
    // value. The clamp lifts rank 0, from p = 0, to the first value.
    return m_sorted[std::clamp<size_t>(rank, 1, m_sorted.size()) - 1];
}

} // namespace xwatch
