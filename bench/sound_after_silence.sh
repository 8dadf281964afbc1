#!/usr/bin/env bash
# Sounds after a silence: how many lose their start, the game's against a plain
# client's, in the same run on the same server. Shots take turns, each after
# SECONDS of silence: the game's output (tests/audio/play_sounds, one output
# for the whole run, as in the game) and paplay (a fresh stream each shot). Each
# is looked for in two recordings at once: the sink's monitor recorded by parecord
# (what e2e_mix recorded until now) and a second null sink fed from that monitor by
# module-loopback (start_heard_recording in testbed/desktop.sh, what e2e_mix
# records now). A shot is cut when its first 40 ms are not found above 0.93 within
# 1 ms of where the whole shot is (as whole_from_its_start checks).
# Any recording of a sink keeps PulseAudio from suspending it: with --pipe both
# clients play instead into a pipe sink that suspend-on-idle does suspend (reading
# its FIFO holds nothing up), and what it rendered, read from the FIFO, is the one
# recording (suspended, it renders nothing: the silences shrink there).
# usage: bench/sound_after_silence.sh [--build DIR] [--shots N] [--silence SECONDS] [--load] [--pipe]
#   MORVANE_SOUND_SERVER=pulse|pulse-suspend|pipewire chooses the server.
#   --load: two busy loops on the CPUs this script may run on; run it under
#   taskset -c A,B to see the server, the clients and the load on two cores.
set -euo pipefail
BUILD=build SHOTS=12 SILENCE=7 LOAD=0 PIPE=0
while [ $# -gt 0 ]; do
    case $1 in
    --build) BUILD=$2; shift 2 ;;
    --shots) SHOTS=$2; shift 2 ;;
    --silence) SILENCE=$2; shift 2 ;;
    --load) LOAD=1; shift ;;
    --pipe) PIPE=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--shots N] [--silence SECONDS] [--load] [--pipe]" >&2; exit 2 ;;
    esac
done
BUILD=$(cd "$BUILD" && pwd)
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
. "$SOURCE/testbed/desktop.sh"
SHOT=$SOURCE/assets/sounds/tiro1.wav

if [ "$LOAD" = 1 ]; then
    for i in 1 2; do
        sh -c 'while :; do :; done' &
        PIDS+=($!)
    done
fi
start_pulse
note "server: $SOUND_SERVER, $SHOTS shots each after ${SILENCE} s of silence, CPUs $(taskset -pc $$ | sed 's/.*: //'), load $LOAD, pipe $PIPE"
if [ "$PIPE" = 1 ]; then
    [ "$SOUND_SERVER" != pipewire ] || fail "--pipe is PulseAudio's"
    pacmd set-log-level 3 # info: the server logs each suspend
    timeout 5 pactl load-module module-pipe-sink sink_name=pipe_sink file="$WORK/fifo" \
        format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes >/dev/null ||
        fail "no pipe sink"
    cat "$WORK/fifo" >"$WORK/pipe.raw" &
    PIPE_READER=$!
    PIDS+=($PIPE_READER)
    timeout 5 pactl set-default-sink pipe_sink || fail "the pipe sink is not the default"
else
    start_heard_recording "$WORK/heard.wav"
    start_recording "$WORK/monitor.wav"
fi

# A shot every SILENCE + 1 s (the shot lasts 0.73 s), the game's and paplay's in turn.
PERIOD_MS=$(((SILENCE + 1) * 1000))
times=()
for i in $(seq 0 $((SHOTS - 1))); do times+=("$((1000 + 2 * i * PERIOD_MS)):0"); done
start_ns=$(date +%s%N)
"$BUILD/tests/audio/play_sounds" "${times[@]}" >"$WORK/play.out" 2>&1 &
PLAYER=$!
PIDS+=($PLAYER)
for i in $(seq 0 $((SHOTS - 1))); do
    at_ns=$((start_ns + (1000 + (2 * i + 1) * PERIOD_MS) * 1000000))
    wait_ns=$((at_ns - $(date +%s%N)))
    [ "$wait_ns" -gt 0 ] && sleep "$(calc "$wait_ns / 1e9")"
    paplay "$SHOT" || fail "paplay failed"
done
wait "$PLAYER" || fail "play_sounds: $(cat "$WORK/play.out")"
forget_pids "$PLAYER"
sleep 1
if [ "$PIPE" = 1 ]; then
    SUSPENDS=$(grep -c 'Sink pipe_sink idle for too long, suspending' "$WORK/pulse.log" || true)
    note "the pipe sink was suspended $SUSPENDS times"
    /usr/bin/python3 - "$WORK/pipe.raw" "$WORK/pipe.wav" <<'PY'
import sys, wave
data = open(sys.argv[1], "rb").read()
with wave.open(sys.argv[2], "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(44100)
    w.writeframes(data[: len(data) // 4 * 4])
PY
    /usr/bin/python3 "$SOURCE/bench/sound_after_silence.py" "$SHOT" "$SHOTS" pipe="$WORK/pipe.wav"
else
    stop_recording
    stop_heard_recording
    /usr/bin/python3 "$SOURCE/bench/sound_after_silence.py" "$SHOT" "$SHOTS" \
        monitor="$WORK/monitor.wav" heard="$WORK/heard.wav"
fi
