#!/usr/bin/env bash
# How long a hung sound server holds up the game, on a display and a PulseAudio
# of its own:
#  - running: the game's stream is killed, the server stopped (SIGSTOP), then one
#    click on "DISPARAR"; the play area is watched for WATCH s, and the longest it
#    stood still is reported with when that began;
#  - start-up: the game is started with the server stopped; the time until its
#    first window (the error box) appears.
# Each ends with its verdict line; anything that keeps the benchmark from one
# fails it (non-zero exit code).
# usage: bench/sound_freeze.sh [BUILD_DIR]   (default: build)
BUILD=$(cd "${1:-build}" && pwd)
. "$(dirname "$0")/../testbed/desktop.sh"
WATCH=40  # seconds watched after the click: more than a client's 30 s wait on a hung server
LIMIT=120 # seconds watched at most, while the play area stands still

start_desktop
start_pulse
launch_game
click_start
hang_server_after_stream_lost
CLICK=$(date +%s.%N)
click_fire
# The play area moves every tick (the tank), and rests for a moment between two
# tanks. A stretch it stood still runs from the first look at a picture to the
# first look at another; a look takes about 0.05 s.
PREV= SINCE= LONGEST=0 LONGEST_AT=0 STILL=0
while :; do
    NOW=$(area_digest)
    AT=$(date +%s.%N)
    if [ "$NOW" != "$PREV" ]; then
        if [ -n "$SINCE" ] && [ "$(calc "$AT - $SINCE > $LONGEST")" = 1 ]; then
            LONGEST=$(calc "$AT - $SINCE") LONGEST_AT=$(calc "$SINCE - $CLICK")
        fi
        PREV=$NOW SINCE=$AT
        [ "$(calc "$AT - $CLICK < $WATCH")" = 1 ] || break
    elif [ "$(calc "$AT - $CLICK >= $LIMIT")" = 1 ]; then
        STILL=1
        break
    fi
done
if [ "$STILL" = 1 ]; then
    echo "running: the play area stood still from $(calc "$SINCE - $CLICK") s after the click" \
         "to the end of the watch, $LIMIT s"
else
    echo "running: the longest the play area stood still in the $WATCH s after the click:" \
         "$LONGEST s, from $LONGEST_AT s"
fi
kill -CONT "$SERVER_PID"
sleep 0.5
kill "$GAME" 2>/dev/null || true
wait "$GAME" 2>/dev/null || true
forget_pids "$GAME"

kill -STOP "$SERVER_PID"
START=$(date +%s.%N)
"$BUILD/morvane" >"$WORK/startup.out" 2>&1 &
GAME=$!
PIDS+=($GAME)
if wait_window Morvane "$LIMIT" >/dev/null; then
    echo "start-up: the first window appeared after $(calc "$(date +%s.%N) - $START") s"
else
    echo "start-up: no window within $LIMIT s"
fi
kill -CONT "$SERVER_PID"
