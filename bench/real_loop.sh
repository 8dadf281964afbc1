#!/usr/bin/env bash
# The game as it really runs: the real window on its 60 ms timer, on a desktop of
# its own (bench/desktop_bench.sh), set against baselines measured in the same run,
# in interleaved rounds:
#   - start-up to the settled first frame (first_frame --settle): Morvane (its
#     title picture) against bare_window showing a 524 x 254 picture
#   - per-thread CPU (schedstat) and wake-ups (context switches) of the program's
#     GUI thread and all its threads, the X server and the sound server, over
#     LOOP_SECONDS of each scenario: bare (the idle baseline), naive, floor, title,
#     game (see desktop_bench.sh), and with --before OTHER_MORVANE, before_title
#     and before_game: the same with that program, for figures before and after a
#     change from the same run.
# Nothing here fails on a time; bench/desktop_report.py prints medians over the
# rounds with every round's value, and the ratios.
#
# usage: bench/real_loop.sh [--before OTHER_MORVANE] [BUILD_DIR]
# settings (environment), with their defaults:
#   ROUNDS=3 LOOP_SECONDS=60 LAUNCHES=10 SETTLE_MS=1000
#   DESK_CPUS=   the desktop and every program run pinned to these CPUs (empty: not pinned)
#   KEEP_SAMPLES=FILE   a copy of the samples
HERE=$(cd "$(dirname "$0")" && pwd)
SOURCE=$HERE/..
BEFORE=
if [ "${1:-}" = --before ]; then
    BEFORE=$(realpath "$2")
    shift 2
fi
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
. "$SOURCE/testbed/desktop.sh"
. "$HERE/desktop_bench.sh"

ROUNDS=${ROUNDS:-3}
IDLE_SECONDS=${LOOP_SECONDS:-60}
PLAY_SECONDS=$IDLE_SECONDS
LAUNCHES=${LAUNCHES:-10}
DESK_CPUS=${DESK_CPUS:-}

need_built morvane bench/first_frame bench/bare_window bench/naive_window bench/floor_window bench/clicker
[ -z "$BEFORE" ] || [ -x "$BEFORE" ] || fail "$BEFORE is not a program"

start_bench_desktop
if [ -n "$BEFORE" ]; then
    startups "$LAUNCHES" bare morvane before
    rounds "$ROUNDS" bare naive floor title game before_title before_game
else
    startups "$LAUNCHES" bare morvane
    rounds "$ROUNDS" bare naive floor title game
fi

echo
python3 "$HERE/desktop_report.py" "$SAMPLES"
[ -n "${KEEP_SAMPLES:-}" ] && cp "$SAMPLES" "$KEEP_SAMPLES"
exit 0
