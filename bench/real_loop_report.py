#!/usr/bin/env python3
"""Prints the real-loop figures from the samples bench/real_loop.sh collected:
medians over the interleaved rounds (each round's value in brackets, to show the
noise) and ratios to the baselines of the same run.

usage: real_loop_report.py SAMPLES_FILE

SAMPLES_FILE lines:
  start NAME pid=.. window=.. mapped_ms=.. first_draw_ms=.. painted_ms=.. settled_ms=..
        drawings_after=.. resizes_after=.. still_shown=..
  loop SCENARIO ROUND then two snapshots of
       SECONDS, then for the program, the X server and the sound server in turn:
       GUI_THREAD_NS GUI_THREAD_SWITCHES TID:NS:SWITCHES,TID:NS:SWITCHES,...
All threads' figures count the threads alive at the end of the window: a thread
that ended in it is left out (its last figures are not known), one that began in
it counts from zero.
"""

import statistics
import sys
from collections import defaultdict

TICK_S = 0.060
CAPTIONS = {
    "bare": "bare Qt window, no sound (idle baseline)",
    "naive": "naive: fill and repaint all 524 x 254 pixels every 60 ms (Qt's default path)",
    "floor": "floor: one pixel a tick straight over xcb on the same timer",
    "title": "Morvane, title screen",
    "game": "Morvane, a game with a shot every 2 s",
    "before_title": "before: Morvane, title screen",
    "before_game": "before: Morvane, a game with a shot every 2 s",
}
TICKING = {"naive", "floor", "game", "before_game"}


def med(values):
    return statistics.median(values) if values else float("nan")


def rounds(values, fmt="{:.1f}"):
    return "[" + " ".join(fmt.format(v) for v in values) + "]"


def ratio(a, b):
    return f"{a / b:.2f}x" if b else "-"


def tasks(field):
    """TID:NS:SWITCHES,... as {tid: (ns, switches)}."""
    if field == "none":
        return {}
    out = {}
    for item in field.split(","):
        tid, ns, sw = item.split(":")
        out[tid] = (float(ns), float(sw))
    return out


def main():
    starts = defaultdict(list)
    loops = defaultdict(dict)  # scenario -> round -> figures
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        if f[0] == "start":
            starts[f[1]].append(dict(kv.split("=", 1) for kv in f[2:]))
        elif f[0] == "loop":
            a, b = f[3:13], f[13:23]
            seconds = float(b[0]) - float(a[0])
            fig = {"seconds": seconds}
            for i, part in enumerate(["program", "x", "sound"]):
                main_ns = float(b[1 + 3 * i]) - float(a[1 + 3 * i])
                main_sw = float(b[2 + 3 * i]) - float(a[2 + 3 * i])
                before, after = tasks(a[3 + 3 * i]), tasks(b[3 + 3 * i])
                all_ns = sum(ns - before.get(t, (0, 0))[0] for t, (ns, _) in after.items())
                all_sw = sum(sw - before.get(t, (0, 0))[1] for t, (_, sw) in after.items())
                fig[part + "_gui_us_s"] = main_ns / 1e3 / seconds
                fig[part + "_gui_wake_s"] = main_sw / seconds
                fig[part + "_us_s"] = all_ns / 1e3 / seconds
                fig[part + "_wake_s"] = all_sw / seconds
            loops[f[1]][int(f[2])] = fig

    print("== Start-up: launch to the settled first frame, from X events and pixels (ms)")
    settled = {}
    for name in starts:
        runs = starts[name]
        painted = [float(r["painted_ms"]) for r in runs]
        s = [float(r["settled_ms"]) for r in runs]
        settled[name] = med(s)
        drawings = [int(r["drawings_after"]) for r in runs]
        resizes = [int(r["resizes_after"]) for r in runs]
        shown = sum(int(r["still_shown"]) for r in runs)
        print(f"  {name:13s} settled median {med(s):6.1f} (min {min(s):.1f}, max {max(s):.1f}); "
              f"first picture median {med(painted):6.1f}; after it: drawings median "
              f"{med(drawings):.0f} (max {max(drawings)}), resizes median {med(resizes):.0f} "
              f"(max {max(resizes)}); still showing it at the end {shown}/{len(runs)}")
    for name in starts:
        if name != "bare" and "bare" in settled:
            print(f"  ratio {name} / bare window, settled medians: "
                  f"{ratio(settled[name], settled['bare'])} (goal: at most 1.25x)")

    print("\n== The real loop: CPU (µs a second) and wake-ups (switches a second), "
          "median of rounds, each round in brackets")
    per = {}
    for key, caption in CAPTIONS.items():
        if key not in loops:
            continue
        rs = [loops[key][r] for r in sorted(loops[key])]
        secs = med([r["seconds"] for r in rs])
        print(f"  {caption} ({len(rs)} rounds of {secs:.0f} s):")
        rows = [("GUI thread", "program_gui_us_s", "program_gui_wake_s"),
                ("all its threads", "program_us_s", "program_wake_s"),
                ("X server", "x_us_s", "x_wake_s"),
                ("sound server", "sound_us_s", "sound_wake_s")]
        for label, cpu, wake in rows:
            c = [r[cpu] for r in rs]
            w = [r[wake] for r in rs]
            print(f"    {label:16s} {med(c):8.1f} µs/s {rounds(c)}  ({med(c) / 1e4:.3f} % of a core); "
                  f"wake-ups {med(w):6.1f}/s {rounds(w)}")
        if key in TICKING:
            g = [r["program_gui_us_s"] * TICK_S for r in rs]
            x = [r["x_us_s"] * TICK_S for r in rs]
            per[key] = (g, x)
            print(f"    per tick: GUI thread {med(g):.1f} µs {rounds(g)}, X server {med(x):.1f} µs "
                  f"{rounds(x)}")

    def paired(a, b):
        return [u / v for u, v in zip(a, b) if v]

    print("\n== Ratios (medians; round by round in brackets)")
    for key in ("game", "before_game"):
        if key in per and "naive" in per:
            g, x = per[key]
            ng, nx = per["naive"]
            print(f"  {key} / naive, GUI thread per tick: {ratio(med(g), med(ng))} "
                  f"{rounds(paired(g, ng), '{:.2f}')} (goal: at most 0.5x)")
            print(f"  {key} / naive, X server per tick:   {ratio(med(x), med(nx))} "
                  f"{rounds(paired(x, nx), '{:.2f}')} (goal: at most 0.5x)")
    if "floor" in per and "naive" in per:
        # What no drawing can go below: a frame's wake-up, dispatch and one request.
        fg, fx = per["floor"]
        ng, nx = per["naive"]
        print(f"  floor / naive, GUI thread per tick: {ratio(med(fg), med(ng))} "
              f"{rounds(paired(fg, ng), '{:.2f}')}; X server per tick: {ratio(med(fx), med(nx))} "
              f"{rounds(paired(fx, nx), '{:.2f}')} (the least any frame costs)")
        for key in ("game", "before_game"):
            if key in per:
                g, x = per[key]
                print(f"  {key} above the floor, per tick: GUI thread {med(g) - med(fg):.1f} µs, "
                      f"X server {med(x) - med(fx):.1f} µs; naive above it: "
                      f"{med(ng) - med(fg):.1f} µs, {med(nx) - med(fx):.1f} µs")
    for key in ("title", "before_title"):
        if key in loops and "bare" in loops:
            t = [loops[key][r]["program_gui_wake_s"] for r in sorted(loops[key])]
            b = [loops["bare"][r]["program_gui_wake_s"] for r in sorted(loops["bare"])]
            tw = [loops[key][r]["program_wake_s"] for r in sorted(loops[key])]
            bw = [loops["bare"][r]["program_wake_s"] for r in sorted(loops["bare"])]
            print(f"  {key}: GUI thread wake-ups {med(t):.2f}/s against the bare window's "
                  f"{med(b):.2f}/s; all threads {med(tw):.2f}/s against {med(bw):.2f}/s "
                  f"(goal: no more than the bare window)")
    if "game" in per and "before_game" in per:
        g, x = per["game"]
        bg, bx = per["before_game"]
        print(f"  game after / before, GUI thread per tick: {ratio(med(g), med(bg))}; "
              f"X server per tick: {ratio(med(x), med(bx))}")


if __name__ == "__main__":
    main()
