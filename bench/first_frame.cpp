// Start-up to the first painted frame, seen from outside the program: launches it,
// watches every window it makes with the Damage extension from before the window
// exists, and prints one line once its window is painted. Painted means drawn into
// and, with --expect, showing exactly the expected picture in the given area.
// With --settle MS it goes on watching that window for MS ms after that and also
// prints when it settled: the last drawing into it or change of its size before
// the quiet end of that time (the painted time itself when nothing came after),
// how many drawings and size changes came after the painted frame, and whether
// the area still shows the expected picture at the end.
// Then it waits for the program to end and exits with its code; whoever runs this
// stops the program by the pid it printed.
//
// usage: first_frame [--expect RGB_FILE --area X,Y,W,H] [--settle MS] -- PROGRAM [ARGS...]
// prints: pid=P window=0xW mapped_ms=M first_draw_ms=D painted_ms=T
//         [settled_ms=S drawings_after=N resizes_after=R still_shown=0|1]
// (times from just before the launch; the program's standard output goes to
// standard error so that standard output carries that one line.)

#include "XWatch.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xwatch;

namespace {

constexpr double kTimeoutMs = 30000;

int usage() {
    std::fprintf(stderr,
                 "usage: first_frame [--expect RGB_FILE --area X,Y,W,H] [--settle MS] -- "
                 "PROGRAM [ARGS...]\n");
    return 2;
}

int exitCode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Stopped by the benchmark, as intended.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        return 0;
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace

int main(int argc, char *argv[]) {
    std::vector<uint8_t> expected;
    std::optional<Area> area;
    double settleMs = -1;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--expect") == 0 && i + 1 < argc) {
            std::ifstream file(argv[++i], std::ios::binary);
            expected.assign(std::istreambuf_iterator<char>(file), {});
            if (expected.empty()) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) {
            settleMs = std::atof(argv[++i]);
            if (settleMs <= 0)
                return usage();
        } else if (std::strcmp(argv[i], "--area") == 0 && i + 1 < argc) {
            if (!(area = parseArea(argv[++i])))
                return usage();
        } else {
            return usage();
        }
    }
    if (i + 1 >= argc || expected.empty() != !area)
        return usage();
    if (area && expected.size() != size_t(area->width) * size_t(area->height) * 3) {
        std::fprintf(stderr, "the expected picture is not %dx%d RGB\n", area->width, area->height);
        return 2;
    }
    char **program = argv + i + 1;

    pid_t pid = 0;
    int status = 0;
    bool ended = false;
    {
        Connection x;
        // Every window made on the screen from now on is reported to us.
        XSelectInput(x.display, x.root, SubstructureNotifyMask);
        XSync(x.display, False);

        const double launched = nowMs();
        pid = fork();
        if (pid == 0) {
            // Should we be stopped early, the program goes with us.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            execvp(program[0], program);
            std::fprintf(stderr, "cannot run %s: %s\n", program[0], std::strerror(errno));
            _exit(127);
        }
        if (pid < 0) {
            std::perror("fork");
            return 1;
        }

        std::map<Window, bool> ours; // windows seen, whether the program made them
        auto isOurs = [&](Window w) {
            auto it = ours.find(w);
            if (it == ours.end() || !it->second)
                it = ours.insert_or_assign(w, x.windowPid(w) == pid).first;
            return it->second;
        };
        Window window = 0;
        double mapped = -1, firstDraw = -1, painted = -1;
        while (painted < 0) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                std::fprintf(stderr, "%s ended before its window was painted\n", program[0]);
                break;
            }
            if (nowMs() - launched > kTimeoutMs) {
                std::fprintf(stderr, "no painted window from %s in %.0f s\n", program[0],
                             kTimeoutMs / 1000);
                break;
            }
            XEvent event;
            if (!x.nextEvent(event, 100))
                continue;
            const double at = nowMs() - launched;
            if (event.type == CreateNotify && event.xcreatewindow.parent == x.root) {
                // Watched before it can be mapped, so its first drawing is not missed.
                const Window w = event.xcreatewindow.window;
                XSelectInput(x.display, w, StructureNotifyMask);
                x.watch(w);
                ours.emplace(w, false);
            } else if (event.type == MapNotify && mapped < 0 && isOurs(event.xmap.window)) {
                mapped = at;
            } else if (event.type == x.damageEvent + XDamageNotify) {
                const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
                if (!isOurs(damage.drawable))
                    continue;
                if (firstDraw < 0) {
                    firstDraw = at;
                    window = damage.drawable;
                }
                if (!area)
                    painted = at;
                else if (damage.drawable == window && area->intersects(damage.area) &&
                         x.shows(window, *area, expected))
                    painted = at;
            }
        }
        if (painted < 0) {
            if (!ended)
                kill(pid, SIGTERM);
        } else {
            std::printf("pid=%d window=0x%lx mapped_ms=%.1f first_draw_ms=%.1f painted_ms=%.1f",
                        int(pid), window, mapped, firstDraw, painted);
            if (settleMs > 0) {
                // The size it was painted at; any other size later is a resize.
                XWindowAttributes at{};
                XGetWindowAttributes(x.display, window, &at);
                int width = at.width, height = at.height;
                double settled = painted;
                int drawings = 0, resizes = 0;
                while (nowMs() - launched < painted + settleMs) {
                    XEvent event;
                    if (!x.nextEvent(event, painted + settleMs - (nowMs() - launched)))
                        continue;
                    const double t = nowMs() - launched;
                    if (event.type == ConfigureNotify && event.xconfigure.window == window &&
                        (event.xconfigure.width != width || event.xconfigure.height != height)) {
                        width = event.xconfigure.width;
                        height = event.xconfigure.height;
                        ++resizes;
                        settled = t;
                    } else if (event.type == x.damageEvent + XDamageNotify &&
                               reinterpret_cast<const XDamageNotifyEvent &>(event).drawable ==
                                   window) {
                        ++drawings;
                        settled = t;
                    }
                }
                const bool still = !area || x.shows(window, *area, expected);
                std::printf(" settled_ms=%.1f drawings_after=%d resizes_after=%d still_shown=%d",
                            settled, drawings, resizes, int(still));
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        if (painted < 0) {
            if (!ended)
                waitpid(pid, &status, 0);
            return 1;
        }
    } // the display is closed: nothing more is reported to us while we wait
    if (!ended)
        waitpid(pid, &status, 0);
    return exitCode(status);
}
