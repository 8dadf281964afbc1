// A player's clicks for the real-loop benchmark, through one X connection kept
// open: each line "X Y" on standard input moves the pointer there and clicks the
// left button (XTest). xdotool would connect anew for every click, and the X
// server's work for that would count as the game's.
//
// usage: clicker < COMMANDS

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <ctime>

namespace {
void pause(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&t, nullptr);
}
} // namespace

int main() {
    Display *display = XOpenDisplay(nullptr);
    int event, error, major, minor;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "clicker: no X display with the XTest extension\n");
        return 1;
    }
    int x, y;
    while (std::scanf("%d %d", &x, &y) == 2) {
        XTestFakeMotionEvent(display, -1, x, y, 0);
        XSync(display, False);
        pause(50); // the pointer is there before the button goes down, as a hand does it
        XTestFakeButtonEvent(display, 1, True, 0);
        XSync(display, False);
        pause(20);
        XTestFakeButtonEvent(display, 1, False, 0);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return 0;
}
