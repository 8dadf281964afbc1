#!/usr/bin/env bash
# How long a hung sound server holds up the game, on a display and a PulseAudio
# of its own:
#  - running: the game's stream is killed, the server stopped (SIGSTOP), then one
#    click on "DISPARAR"; the play area is watched until it moves again;
#  - start-up: the game is started with the server stopped; the time until its
#    first window (the error box) appears.
# Each ends with its verdict line; anything that keeps the benchmark from one
# fails it (non-zero exit code).
# usage: bench/sound_freeze.sh [BUILD_DIR]   (default: build)
BUILD=$(cd "${1:-build}" && pwd)
. "$(dirname "$0")/../tests/support/desktop.sh"
LIMIT=120 # seconds watched at most

start_desktop
start_pulse
launch_game
click_start
hang_server_after_stream_lost
screenshot "$WORK/before.png"
CLICK=$(date +%s.%N)
click_fire
# The play area moves every tick (the tank); the freeze ends at the first
# screenshot that differs from the one before it, after the click.
PREV=$(area_digest "$WORK/before.png")
FROZEN= MOVED=0
while [ "$(calc "$(date +%s.%N) - $CLICK < $LIMIT")" = 1 ]; do
    screenshot "$WORK/now.png"
    AT=$(date +%s.%N)
    NOW=$(area_digest "$WORK/now.png")
    if [ "$NOW" = "$PREV" ]; then
        FROZEN=${FROZEN:-$AT}
    elif [ -n "$FROZEN" ]; then
        MOVED=1
        break
    fi
    PREV=$NOW
done
if [ -z "$FROZEN" ] || [ "$MOVED" = 1 ]; then
    echo "running: the play area stood still for $(calc "$AT - ${FROZEN:-$AT}") s after the click" \
         "(0 = never; screenshots every ~0.15 s)"
else
    echo "running: the play area stood still from $(calc "$FROZEN - $CLICK") s after the click" \
         "to the end of the watch, $LIMIT s"
fi
kill -CONT "$PULSE_PID"
sleep 0.5
kill "$GAME" 2>/dev/null || true
wait "$GAME" 2>/dev/null || true
forget_pids "$GAME"

kill -STOP "$PULSE_PID"
START=$(date +%s.%N)
"$BUILD/morvane" >"$WORK/startup.out" 2>&1 &
GAME=$!
PIDS+=($GAME)
if wait_window Morvane "$LIMIT" >/dev/null; then
    echo "start-up: the first window appeared after $(calc "$(date +%s.%N) - $START") s"
else
    echo "start-up: no window within $LIMIT s"
fi
kill -CONT "$PULSE_PID"
