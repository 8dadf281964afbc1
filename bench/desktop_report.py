#!/usr/bin/env python3
"""Prints the desktop benchmarks' figures from the samples run_desktop_benchmarks.sh
collected: medians over the interleaved rounds (each round's value in brackets, to
show the noise), distributions, and ratios to the baseline measured in the same run.

usage: desktop_report.py SAMPLES_FILE GAPS_DIR

SAMPLES_FILE lines:
  start NAME PAINTED_MS MAPPED_MS FIRST_DRAW_MS SETTLED_MS DRAWINGS_AFTER RESIZES_AFTER
  cpu SCENARIO ROUND then two snapshots of
      SECONDS PROGRAM_NS PROGRAM_SWITCHES X_NS X_SWITCHES SOUND_NS SOUND_SWITCHES
      (nanoseconds on a CPU from schedstat, all threads)
  mem NAME KB
  machine CPU_LINE_OF_/proc/stat LOAD_AVERAGE (at the start and at the end)
GAPS_DIR holds gaps-SCENARIO-ROUND files from tick_period, one gap in ms a line.
"""

import glob
import math
import os
import statistics
import sys
from collections import defaultdict

TICK_MS = 60.0

# The scenarios in the order they are shown, with their captions.
SCENARIOS = [
    ("baseline", "idle baseline: a bare Qt window, no sound"),
    ("openal_window", "second baseline: a Qt window with an OpenAL device on OpenAL's defaults"),
    ("title", "Morvane, title screen"),
    ("title_defaults", "Morvane, title screen, OpenAL's defaults"),
    ("game", "Morvane, a game with a shot every 2 s"),
    ("game_loaded", "Morvane, the same game, other cores loaded"),
]
PARTS = ["program", "X server", "sound server"]


def percentile(values, p):
    """Nearest rank, as tick_period computes it."""
    ordered = sorted(values)
    rank = max(1, math.ceil(p / 100 * len(ordered)))
    return ordered[rank - 1]


def ratio(a, b):
    return f"{a / b:.2f}x" if b else "-"


def cpu_ratio(a, b):
    """Against a baseline of under 0.01 % of a core (or under one switch a second),
    a ratio says nothing."""
    return ratio(a, b) if b >= 0.01 else "-"


def rounds(values, fmt="{:.2f}"):
    return "[" + " ".join(fmt.format(v) for v in values) + "]"


def paired_ratios(values, baselines):
    """Each round against the baseline of the same round, measured minutes apart."""
    return [a / b for a, b in zip(values, baselines) if b >= 0.01]


def main():
    samples_file, gaps_dir = sys.argv[1], sys.argv[2]
    starts = defaultdict(list)
    cpu = defaultdict(list)  # scenario -> per round: (cpu % x3, switches/s x3)
    mem = defaultdict(list)
    machine = []
    for line in open(samples_file):
        f = line.split()
        if not f:
            continue
        if f[0] == "machine":
            machine.append(([int(v) for v in f[2:10]], f[-1]))
        elif f[0] == "start":
            starts[f[1]].append([float(v) for v in f[2:8]])
        elif f[0] == "mem":
            mem[f[1]].append(int(f[2]))
        elif f[0] == "cpu":
            a = [float(v) for v in f[3:10]]
            b = [float(v) for v in f[10:17]]
            seconds = b[0] - a[0]
            percent = [(b[1 + 2 * i] - a[1 + 2 * i]) / 1e9 / seconds * 100 for i in range(3)]
            switches = [(b[2 + 2 * i] - a[2 + 2 * i]) / seconds for i in range(3)]
            cpu[f[1]].append((percent, switches))

    if len(machine) == 2:
        # user nice system idle iowait irq softirq steal
        d = [b - a for a, b in zip(machine[0][0], machine[1][0])]
        total = sum(d) or 1
        busy = d[0] + d[1] + d[2] + d[5] + d[6]
        print(f"The machine meanwhile: {busy / total * 100:.0f} % busy, "
              f"{d[7] / total * 100:.1f} % stolen by the host, load average "
              f"{machine[0][1]} at the start, {machine[1][1]} at the end.\n")

    print("== Start-up: launch to the settled first frame, from X events and pixels (ms)")
    medians = {}
    for name, caption in [("morvane", "Morvane, title picture"),
                          ("baseline", "bare Qt window, a 524 x 254 picture")]:
        if not starts[name]:
            continue
        painted = [s[0] for s in starts[name]]
        mapped = [s[1] for s in starts[name]]
        settled = [s[3] for s in starts[name]]
        after = [s[4] for s in starts[name]]
        resizes = [s[5] for s in starts[name]]
        medians[name] = statistics.median(settled)
        print(f"  {caption:36s} settled median {medians[name]:6.1f}, min {min(settled):6.1f}, "
              f"max {max(settled):6.1f} over {len(settled)} launches; first picture at median "
              f"{statistics.median(painted):.1f}, window mapped at {statistics.median(mapped):.1f}; "
              f"after the first picture {statistics.median(after):.0f} drawings, "
              f"{max(resizes):.0f} resizes at most")
    if len(medians) == 2:
        print(f"  ratio Morvane / bare window, settled: "
              f"{ratio(medians['morvane'], medians['baseline'])} (medians; goal: at most 1.25x)")

    print("\n== CPU, % of one core (median of rounds, each round in brackets)")
    base = cpu.get("baseline")
    base_total = statistics.median([sum(p) for p, _ in base]) if base else 0
    base_parts = [statistics.median([p[i] for p, _ in base]) for i in range(3)] if base else []
    for key, caption in SCENARIOS:
        if key not in cpu:
            continue
        runs = cpu[key]
        print(f"  {caption}:")
        for i, part in enumerate(PARTS):
            values = [p[i] for p, _ in runs]
            m = statistics.median(values)
            vs = f", {cpu_ratio(m, base_parts[i])} the baseline's" if base and key != "baseline" else ""
            print(f"    {part:13s} {m:6.2f} {rounds(values)}{vs}")
        totals = [sum(p) for p, _ in runs]
        m = statistics.median(totals)
        vs = ""
        if base and key != "baseline":
            vs = f", {cpu_ratio(m, base_total)} the baseline's total"
            paired = paired_ratios(totals, [sum(p) for p, _ in base])
            if paired:
                vs += f" (round by round {rounds(paired)})"
        print(f"    {'total':13s} {m:6.2f} {rounds(totals)}{vs}")
    for key, name in (("baseline", "the idle baseline"), ("openal_window", "the OpenAL window")):
        if key in cpu and "game" in cpu:
            other = cpu[key]
            game_total = statistics.median([sum(p) for p, _ in cpu["game"]])
            paired = paired_ratios([sum(p) for p, _ in cpu["game"]], [sum(p) for p, _ in other])
            print(f"  a running game against {name}, all three processes: "
                  f"{cpu_ratio(game_total, statistics.median([sum(p) for p, _ in other]))}, "
                  f"round by round {rounds(paired)}")

    print("\n== Context switches per second, all threads (median of rounds)")
    base_sw = [statistics.median([s[i] for _, s in base]) for i in range(3)] if base else []
    for key, caption in SCENARIOS:
        if key not in cpu:
            continue
        runs = cpu[key]
        cells = []
        for i, part in enumerate(PARTS):
            values = [s[i] for _, s in runs]
            m = statistics.median(values)
            vs = f" ({cpu_ratio(m, base_sw[i] if base_sw[i] >= 1 else 0)})" if base and key != "baseline" else ""
            cells.append(f"{part} {m:.0f}{vs} {rounds(values, '{:.0f}')}")
        print(f"  {caption}:\n    " + "; ".join(cells))

    print("\n== Tick period: gaps between frames reaching the screen (ms; ratio to 60 ms)")
    pooled = {}
    for key, caption in SCENARIOS:
        files = sorted(glob.glob(os.path.join(gaps_dir, f"gaps-{key}-*")))
        gaps, worsts = [], []
        for name in files:
            values = [float(v) for v in open(name) if v.strip()]
            gaps += values
            if values:
                worsts.append(max(values))
        if not gaps:
            continue
        pooled[key] = gaps
        q = [statistics.median(gaps), percentile(gaps, 95), percentile(gaps, 99), max(gaps)]
        print(f"  {caption}: {len(gaps)} gaps over {len(files)} rounds")
        # A frame that looks like the one before reaches the screen as nothing (a new
        # tank's black edge coming in): those gaps span several ticks by design.
        single = [g for g in gaps if g < 1.5 * TICK_MS]
        if single:
            print(f"    single-tick gaps: {len(single)}, median {statistics.median(single):.2f}, "
                  f"99th {percentile(single, 99):.2f}, worst {max(single):.2f} "
                  f"(goal: 99th at most 61 ms); {len(gaps) - len(single)} gaps of more ticks")
        print("    median {:.1f}, 95th {:.1f}, 99th {:.1f}, worst {:.1f}".format(*q) +
              " (x60 ms: " + ", ".join(f"{v / TICK_MS:.2f}" for v in q) + ")" +
              f"; worst per round {rounds(worsts, '{:.1f}')}")
    if "game" in pooled and "game_loaded" in pooled:
        a, b = pooled["game"], pooled["game_loaded"]
        print("  loaded / unloaded: median {}, 95th {}, 99th {}, worst {}".format(
            ratio(statistics.median(b), statistics.median(a)),
            ratio(percentile(b, 95), percentile(a, 95)),
            ratio(percentile(b, 99), percentile(a, 99)), ratio(max(b), max(a))))

    if mem:
        print("\n== Peak memory (VmHWM, kB, median of rounds)")
        m = {k: statistics.median(v) for k, v in mem.items()}
        for k, v in m.items():
            print(f"  {k:10s} {v:8.0f} {rounds(mem[k], '{:.0f}')}")
        if "morvane" in m and "baseline" in m:
            print(f"  ratio Morvane / baseline: {ratio(m['morvane'], m['baseline'])}")


if __name__ == "__main__":
    main()
