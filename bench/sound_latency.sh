#!/usr/bin/env bash
# PlaySound to sound in the output, on a PulseAudio of its own (null sink): the
# distribution of bench/latency's variants, shots interleaved, with the underruns
# the server logs, optionally while two busy processes load two cores.
# usage: bench/sound_latency.sh [--build DIR] [--load] [latency's options and variants]
#   e.g. bench/sound_latency.sh --load --samples 300 --interval 2000 game defaults
set -euo pipefail
BUILD=build LOAD=0
while [ $# -gt 0 ]; do
    case $1 in
    --build) BUILD=$2; shift 2 ;;
    --load) LOAD=1; shift ;;
    *) break ;;
    esac
done
BUILD=$(cd "$BUILD" && pwd)
. "$(dirname "$0")/../tests/e2e/desktop.sh"

start_pulse
pacmd set-log-level 4 # debug: the server then logs every underrun
if [ "$LOAD" = 1 ]; then
    for i in 1 2; do
        yes >/dev/null &
        PIDS+=($!)
    done
    note "two cores loaded (yes > /dev/null, twice)"
fi
"$BUILD/bench/latency" morvane_sink.monitor --underruns-from "$WORK/pulse.log" "$@"
