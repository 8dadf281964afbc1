#!/usr/bin/env bash
# Figures of the real game on a desktop of its own (bench/desktop_bench.sh), each
# set against a baseline measured in the same run, in interleaved rounds:
#   - start-up: launch to the settled first frame (first_frame --settle), Morvane
#     (its title picture) against bare_window showing a 524 x 254 picture
#   - CPU and wake-ups of the program, the X server and the sound server over
#     IDLE_SECONDS idle for the idle baseline (bare), the OpenAL window
#     (openal_window), Morvane's title screen (title) and Morvane with OpenAL's
#     defaults (title_defaults), and over GAME_SECONDS of a game with a shot every
#     2 s (game), also with load on other cores (game_loaded)
#   - the tick period: gaps between frames of the play area reaching the screen
#     (tick_period), in both games
#   - peak memory, and the sound output's latency against OpenAL's defaults
#     (bench/latency, LATENCY_SAMPLES shots each)
# Nothing here fails on a time; figures are printed as ratios and distributions.
#
# usage: bench/run_desktop_benchmarks.sh [BUILD_DIR]
# settings (environment), with their defaults:
#   ROUNDS=3 LAUNCHES=10 IDLE_SECONDS=60 GAME_SECONDS=60 LATENCY_SAMPLES=100 SETTLE_MS=1000
#   DESK_CPUS=0,1   the desktop and every program run pinned to these CPUs (empty: not pinned)
#   LOAD_CPUS=2,3   the load: stress-ng, one busy CPU worker pinned to each of these
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
SOURCE=$HERE/..
. "$SOURCE/testbed/desktop.sh"
. "$HERE/desktop_bench.sh"

ROUNDS=${ROUNDS:-3}
LAUNCHES=${LAUNCHES:-10}
IDLE_SECONDS=${IDLE_SECONDS:-60}
PLAY_SECONDS=${GAME_SECONDS:-60}
DESK_CPUS=${DESK_CPUS-0,1}
TICK_GAPS=1

need_built morvane bench/first_frame bench/tick_period bench/baseline_window bench/bare_window \
    bench/latency bench/clicker
command -v stress-ng >/dev/null || fail "stress-ng is missing (./test installs it)"

start_bench_desktop
note "load on CPUs $LOAD_CPUS"
machine
startups "$LAUNCHES" bare morvane
rounds "$ROUNDS" bare openal_window title title_defaults game game_loaded
machine

echo
python3 "$HERE/desktop_report.py" "$SAMPLES" "$WORK"
echo
"$BUILD/bench/latency" morvane_sink.monitor --samples "${LATENCY_SAMPLES:-100}"
