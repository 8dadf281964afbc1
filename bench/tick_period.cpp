// The tick period as a player sees it: when each frame of the play area reaches the
// screen, seen from outside the game through the Damage extension (the X server
// reports a drawing once it is done), and the distribution of the gaps between
// frames. It watches a window that is already shown, from its first frame for the
// given time; bench/run_desktop_benchmarks.sh starts the game and fires meanwhile.
//
// usage: tick_period --window ID --area X,Y,W,H --seconds S [--label TEXT] [--gaps FILE]
// prints: one line with the frame count, median, 95th and 99th percentile and worst
// gap in ms, each also as a ratio to the game's 60 ms; FILE gets every gap, one a line.

#include "XWatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace xwatch;

namespace {

constexpr double kTickMs = 60;
// One frame can arrive as several rectangles (a flush split into strips); pieces
// closer together than this are one frame. Far below any tick gap.
constexpr double kSameFrameMs = 4;
constexpr double kFirstFrameTimeoutMs = 15000;

int usage() {
    std::fprintf(stderr, "usage: tick_period --window ID --area X,Y,W,H --seconds S "
                         "[--label TEXT] [--gaps FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    Window window = 0;
    std::optional<Area> area;
    double seconds = 0;
    std::string label = "frames", gapsFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--window")
            window = Window(std::strtoul(value.c_str(), nullptr, 0));
        else if (option == "--area")
            area = parseArea(value);
        else if (option == "--seconds")
            seconds = std::atof(value.c_str());
        else if (option == "--label")
            label = value;
        else if (option == "--gaps")
            gapsFile = value;
        else
            return usage();
    }
    if (argc % 2 == 0 || !window || !area || seconds <= 0)
        return usage();

    Connection x;
    x.watch(window);
    // A new watch reports the whole window at once; that is no frame.
    XSync(x.display, False);
    while (XPending(x.display)) {
        XEvent ignored;
        XNextEvent(x.display, &ignored);
    }
    std::vector<double> frames; // ms, when the first piece of each frame was reported
    double last = -1e9;
    const double began = nowMs();
    for (;;) {
        const double now = nowMs();
        if (frames.empty() ? now - began > kFirstFrameTimeoutMs
                           : now - frames.front() > seconds * 1000)
            break;
        XEvent event;
        if (!x.nextEvent(event, 100) || event.type != x.damageEvent + XDamageNotify)
            continue;
        const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
        if (!area->intersects(damage.area))
            continue;
        const double at = nowMs();
        if (at - last > kSameFrameMs)
            frames.push_back(at);
        last = at;
    }
    if (frames.size() < 2) {
        std::fprintf(stderr, "%s: %zu frames of the play area reached the screen\n", label.c_str(),
                     frames.size());
        return 1;
    }
    // The last frame may lie past the end; the gaps are what counts.
    std::vector<double> gaps;
    for (size_t i = 1; i < frames.size(); ++i)
        gaps.push_back(frames[i] - frames[i - 1]);
    if (!gapsFile.empty()) {
        if (FILE *out = std::fopen(gapsFile.c_str(), "w")) {
            for (double g : gaps)
                std::fprintf(out, "%.3f\n", g);
            std::fclose(out);
        }
    }
    const Distribution d(gaps);
    const double span = (frames.back() - frames.front()) / 1000;
    std::printf("%s: %zu frames in %.1f s (%.3fx the ticks due); gap ms median %.1f, "
                "95th %.1f, 99th %.1f, worst %.1f (x60 ms: %.2f, %.2f, %.2f, %.2f)\n",
                label.c_str(), frames.size(), span, double(gaps.size()) * kTickMs / 1000 / span,
                d.median(), d.percentile(95), d.percentile(99), d.worst(), d.median() / kTickMs,
                d.percentile(95) / kTickMs, d.percentile(99) / kTickMs, d.worst() / kTickMs);
    return 0;
}
