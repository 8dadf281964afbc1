#!/usr/bin/env python3
"""Prints the desktop benchmarks' figures from the samples bench/desktop_bench.sh
collected (for real_loop.sh and run_desktop_benchmarks.sh alike): medians over the
interleaved rounds (each round's value in brackets, to show the noise),
distributions, and ratios to the baselines measured in the same run. A section
is printed for whatever the samples hold.

usage: desktop_report.py SAMPLES_FILE [GAPS_DIR]

SAMPLES_FILE lines:
  start NAME pid=.. window=.. mapped_ms=.. first_draw_ms=.. painted_ms=.. settled_ms=..
        drawings_after=.. resizes_after=.. still_shown=..
  loop SCENARIO ROUND then two snapshots of
       SECONDS, then for the program, the X server and the sound server in turn:
       GUI_THREAD_NS GUI_THREAD_SWITCHES TID:NS:SWITCHES,TID:NS:SWITCHES,...
  mem SCENARIO KB
  machine CPU_LINE_OF_/proc/stat LOAD_AVERAGE (at the start and at the end)
GAPS_DIR holds gaps-SCENARIO-ROUND files from tick_period, one gap in ms a line.
All threads' figures count the threads alive at the end of the window: a thread
that ended in it is left out (its last figures are not known), one that began in
it counts from zero.
"""

import glob
import math
import os
import statistics
import sys
from collections import defaultdict

TICK_MS = 60.0
# The scenarios in the order they are shown, with their captions.
CAPTIONS = {
    "bare": "bare Qt window, no sound (idle baseline)",
    "openal_window": "a Qt window with an OpenAL device on OpenAL's defaults (second baseline)",
    "naive": "naive: fill and repaint all 524 x 254 pixels every 60 ms (Qt's default path)",
    "floor": "floor: one pixel a tick straight over xcb on the same timer",
    "title": "Morvane, title screen",
    "title_defaults": "Morvane, title screen, OpenAL's defaults",
    "game": "Morvane, a game with a shot every 2 s",
    "game_loaded": "Morvane, the same game, other cores loaded",
    "before_title": "before: Morvane, title screen",
    "before_game": "before: Morvane, a game with a shot every 2 s",
}
STARTERS = {
    "morvane": "Morvane, title picture",
    "before": "before: Morvane, title picture",
    "bare": "bare Qt window, a 524 x 254 picture",
}
TICKING = {"naive", "floor", "game", "game_loaded", "before_game"}
PARTS = [("GUI thread", "program_gui"), ("all its threads", "program"),
         ("X server", "x"), ("sound server", "sound")]


def med(values):
    return statistics.median(values) if values else float("nan")


def percentile(values, p):
    """Nearest rank, as tick_period computes it."""
    ordered = sorted(values)
    rank = max(1, math.ceil(p / 100 * len(ordered)))
    return ordered[rank - 1]


def rounds(values, fmt="{:.1f}"):
    return "[" + " ".join(fmt.format(v) for v in values) + "]"


def ratio(a, b):
    return f"{a / b:.2f}x" if b else "-"


def paired(values, baselines, least=0.0):
    """Each round against the baseline of the same round, measured minutes apart;
    against a baseline of `least` or less a ratio says nothing."""
    return [a / b for a, b in zip(values, baselines) if b > least]


def tasks(field):
    """TID:NS:SWITCHES,... as {tid: (ns, switches)}."""
    if field == "none":
        return {}
    out = {}
    for item in field.split(","):
        tid, ns, sw = item.split(":")
        out[tid] = (float(ns), float(sw))
    return out


def loop_figures(a, b):
    """µs on a CPU and switches a second of each part, from two snapshots."""
    seconds = float(b[0]) - float(a[0])
    fig = {"seconds": seconds}
    for i, part in enumerate(["program", "x", "sound"]):
        main_ns = float(b[1 + 3 * i]) - float(a[1 + 3 * i])
        main_sw = float(b[2 + 3 * i]) - float(a[2 + 3 * i])
        before, after = tasks(a[3 + 3 * i]), tasks(b[3 + 3 * i])
        all_ns = sum(ns - before.get(t, (0, 0))[0] for t, (ns, _) in after.items())
        all_sw = sum(sw - before.get(t, (0, 0))[1] for t, (_, sw) in after.items())
        if part == "program":
            fig["program_gui_us_s"] = main_ns / 1e3 / seconds
            fig["program_gui_wake_s"] = main_sw / seconds
        fig[part + "_us_s"] = all_ns / 1e3 / seconds
        fig[part + "_wake_s"] = all_sw / seconds
    # The three processes together.
    fig["total_us_s"] = fig["program_us_s"] + fig["x_us_s"] + fig["sound_us_s"]
    return fig


def read_samples(name):
    starts = defaultdict(list)
    loops = defaultdict(dict)  # scenario -> round -> figures
    mem = defaultdict(list)
    machine = []
    for line in open(name):
        f = line.split()
        if not f:
            continue
        if f[0] == "start":
            starts[f[1]].append(dict(kv.split("=", 1) for kv in f[2:]))
        elif f[0] == "loop":
            loops[f[1]][int(f[2])] = loop_figures(f[3:13], f[13:23])
        elif f[0] == "mem":
            mem[f[1]].append(int(f[2]))
        elif f[0] == "machine":
            machine.append(([int(v) for v in f[2:10]], f[-1]))
    return starts, loops, mem, machine


def print_machine(machine):
    if len(machine) != 2:
        return
    # user nice system idle iowait irq softirq steal
    d = [b - a for a, b in zip(machine[0][0], machine[1][0])]
    total = sum(d) or 1
    busy = d[0] + d[1] + d[2] + d[5] + d[6]
    print(f"The machine meanwhile: {busy / total * 100:.0f} % busy, "
          f"{d[7] / total * 100:.1f} % stolen by the host, load average "
          f"{machine[0][1]} at the start, {machine[1][1]} at the end.\n")


def print_startups(starts):
    if not starts:
        return
    print("== Start-up: launch to the settled first frame, from X events and pixels (ms)")
    settled = {}
    for name, caption in STARTERS.items():
        runs = starts.get(name)
        if not runs:
            continue
        painted = [float(r["painted_ms"]) for r in runs]
        mapped = [float(r["mapped_ms"]) for r in runs]
        s = [float(r["settled_ms"]) for r in runs]
        settled[name] = med(s)
        drawings = [int(r["drawings_after"]) for r in runs]
        resizes = [int(r["resizes_after"]) for r in runs]
        shown = sum(int(r["still_shown"]) for r in runs)
        print(f"  {caption}: settled median {med(s):.1f} (min {min(s):.1f}, max {max(s):.1f}) "
              f"over {len(s)} launches; first picture median {med(painted):.1f}, window mapped "
              f"at {med(mapped):.1f}; after it: drawings median {med(drawings):.0f} (max "
              f"{max(drawings)}), resizes median {med(resizes):.0f} (max {max(resizes)}); "
              f"still showing it at the end {shown}/{len(runs)}")
    for name in settled:
        if name != "bare" and "bare" in settled:
            print(f"  ratio {name} / bare window, settled medians: "
                  f"{ratio(settled[name], settled['bare'])} (goal: at most 1.25x)")
    print()


def print_loops(loops):
    if not loops:
        return
    print("== CPU (µs a second, and % of a core) and wake-ups (switches a second), "
          "median of rounds, each round in brackets")
    base = [loops["bare"][r] for r in sorted(loops["bare"])] if "bare" in loops else None
    per = {}
    for key, caption in CAPTIONS.items():
        if key not in loops:
            continue
        rs = [loops[key][r] for r in sorted(loops[key])]
        print(f"  {caption} ({len(rs)} rounds of {med([r['seconds'] for r in rs]):.0f} s):")
        for label, part in PARTS:
            c = [r[part + "_us_s"] for r in rs]
            w = [r[part + "_wake_s"] for r in rs]
            print(f"    {label:16s} {med(c):8.1f} µs/s {rounds(c)}  ({med(c) / 1e4:.3f} % of a core); "
                  f"wake-ups {med(w):6.1f}/s {rounds(w)}")
        t = [r["total_us_s"] for r in rs]
        line = f"    {'all three':16s} {med(t):8.1f} µs/s {rounds(t)}  ({med(t) / 1e4:.3f} % of a core)"
        if base and key != "bare":
            # Against a baseline under 0.01 % of a core a ratio says nothing.
            b = [r["total_us_s"] for r in base]
            line += (f"; {ratio(med(t), med(b)) if med(b) >= 100 else '-'} the idle baseline's, "
                     f"round by round {rounds(paired(t, b, 100), '{:.2f}')}")
        print(line)
        if key in TICKING:
            g = [r["program_gui_us_s"] * TICK_MS / 1e3 for r in rs]
            x = [r["x_us_s"] * TICK_MS / 1e3 for r in rs]
            per[key] = (g, x)
            print(f"    per tick: GUI thread {med(g):.1f} µs {rounds(g)}, X server {med(x):.1f} µs "
                  f"{rounds(x)}")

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
        if key in loops and base:
            t = [loops[key][r]["program_gui_wake_s"] for r in sorted(loops[key])]
            tw = [loops[key][r]["program_wake_s"] for r in sorted(loops[key])]
            b = [r["program_gui_wake_s"] for r in base]
            bw = [r["program_wake_s"] for r in base]
            print(f"  {key}: GUI thread wake-ups {med(t):.2f}/s against the bare window's "
                  f"{med(b):.2f}/s; all threads {med(tw):.2f}/s against {med(bw):.2f}/s "
                  f"(goal: no more than the bare window)")
    for key, name in (("bare", "the idle baseline"), ("openal_window", "the OpenAL window")):
        if key in loops and "game" in loops:
            g = [loops["game"][r]["total_us_s"] for r in sorted(loops["game"])]
            o = [loops[key][r]["total_us_s"] for r in sorted(loops[key])]
            print(f"  a running game against {name}, all three processes: "
                  f"{ratio(med(g), med(o)) if med(o) >= 100 else '-'}, "
                  f"round by round {rounds(paired(g, o, 100), '{:.2f}')}")
    if "game" in per and "before_game" in per:
        g, x = per["game"]
        bg, bx = per["before_game"]
        print(f"  game after / before, GUI thread per tick: {ratio(med(g), med(bg))}; "
              f"X server per tick: {ratio(med(x), med(bx))}")
    print()


def print_gaps(gaps_dir):
    pooled = {}
    for key, caption in CAPTIONS.items():
        files = sorted(glob.glob(os.path.join(gaps_dir, f"gaps-{key}-*")))
        gaps, worsts = [], []
        for name in files:
            values = [float(v) for v in open(name) if v.strip()]
            gaps += values
            if values:
                worsts.append(max(values))
        if not gaps:
            continue
        if not pooled:
            print("== Tick period: gaps between frames reaching the screen (ms; ratio to 60 ms)")
        pooled[key] = gaps
        q = [med(gaps), percentile(gaps, 95), percentile(gaps, 99), max(gaps)]
        print(f"  {caption}: {len(gaps)} gaps over {len(files)} rounds")
        # A frame that looks like the one before reaches the screen as nothing (a new
        # tank's black edge coming in): those gaps span several ticks by design.
        single = [g for g in gaps if g < 1.5 * TICK_MS]
        if single:
            print(f"    single-tick gaps: {len(single)}, median {med(single):.2f}, "
                  f"99th {percentile(single, 99):.2f}, worst {max(single):.2f} "
                  f"(goal: 99th at most 61 ms); {len(gaps) - len(single)} gaps of more ticks")
        print("    median {:.1f}, 95th {:.1f}, 99th {:.1f}, worst {:.1f}".format(*q) +
              " (x60 ms: " + ", ".join(f"{v / TICK_MS:.2f}" for v in q) + ")" +
              f"; worst per round {rounds(worsts)}")
    if "game" in pooled and "game_loaded" in pooled:
        a, b = pooled["game"], pooled["game_loaded"]
        print("  loaded / unloaded: median {}, 95th {}, 99th {}, worst {}".format(
            ratio(med(b), med(a)), ratio(percentile(b, 95), percentile(a, 95)),
            ratio(percentile(b, 99), percentile(a, 99)), ratio(max(b), max(a))))
    if pooled:
        print()


def print_memory(mem):
    if not mem:
        return
    print("== Peak memory (VmHWM, kB, median of rounds)")
    m = {k: med(mem[k]) for k in CAPTIONS if k in mem}
    for k, v in m.items():
        print(f"  {k:15s} {v:8.0f} {rounds(mem[k], '{:.0f}')}")
    if "game" in m and "bare" in m:
        print(f"  ratio Morvane's game / the idle baseline: {ratio(m['game'], m['bare'])}")


def main():
    starts, loops, mem, machine = read_samples(sys.argv[1])
    print_machine(machine)
    print_startups(starts)
    print_loops(loops)
    if len(sys.argv) > 2:
        print_gaps(sys.argv[2])
    print_memory(mem)


if __name__ == "__main__":
    main()
