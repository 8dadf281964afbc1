#!/usr/bin/env bash
# play() to sound in the output, on a sound server of its own (null sink): the
# distribution of bench/latency's variants, shots interleaved, with the underruns
# the server logs (PulseAudio), optionally while two busy processes load two cores.
# MORVANE_SOUND_SERVER chooses the server (testbed/desktop.sh: pulse,
# pulse-suspend, pipewire); --quantum N forces PipeWire's graph cycle to N frames.
# usage: bench/sound_latency.sh [--build DIR] [--load] [--pin CPU,CPU] [--quantum N]
#                               [latency's options and variants]
#   e.g. bench/sound_latency.sh --load --samples 300 --interval 2000 game defaults
# --pin A,B runs the benchmark (OpenAL's threads with it) on CPU A and the server on
# CPU B, the load on the others, with a real-time thread on each of A and B that
# tells when the host held that CPU up.
set -euo pipefail
BUILD=build LOAD=0 PIN= QUANTUM=
while [ $# -gt 0 ]; do
    case $1 in
    --build) BUILD=$2; shift 2 ;;
    --load) LOAD=1; shift ;;
    --pin) PIN=$2; shift 2 ;;
    --quantum) QUANTUM=$2; shift 2 ;;
    *) break ;;
    esac
done
BUILD=$(cd "$BUILD" && pwd)
. "$(dirname "$0")/../testbed/desktop.sh"

start_pulse
UNDERRUNS=()
if [ "$SOUND_SERVER" != pipewire ]; then
    pacmd set-log-level 4 # debug: the server then logs every underrun
    UNDERRUNS=(--underruns-from "$WORK/pulse.log")
fi
if [ -n "$QUANTUM" ]; then
    [ "$SOUND_SERVER" = pipewire ] || fail "--quantum is PipeWire's"
    pw-metadata -n settings 0 clock.force-quantum "$QUANTUM" >/dev/null
fi
note "server: $SOUND_SERVER${QUANTUM:+, quantum $QUANTUM}"
RUN=()
LOAD_ON=()
if [ -n "$PIN" ]; then
    mixer=${PIN%,*} server=${PIN#*,}
    taskset -a -p -c "$server" "$PULSE_PID" >/dev/null
    others=$(seq 0 $(($(nproc) - 1)) | grep -vx -e "$mixer" -e "$server" | paste -sd,)
    LOAD_ON=(taskset -c "$others")
    RUN=(env MORVANE_WATCH_CPUS="$mixer,$server" taskset -c "$mixer")
    note "benchmark on CPU $mixer, server on CPU $server, load on $others"
fi
if [ "$LOAD" = 1 ]; then
    for i in 1 2; do
        "${LOAD_ON[@]}" yes >/dev/null &
        PIDS+=($!)
    done
    note "two cores loaded (yes > /dev/null, twice)"
fi
"${RUN[@]}" "$BUILD/bench/latency" morvane_sink.monitor "${UNDERRUNS[@]}" "$@"
