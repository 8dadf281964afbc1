#!/usr/bin/env bash
# How long a hung sound server holds up the game, on a display and a PulseAudio
# of its own:
#  - running: the game's stream is killed, the server stopped (SIGSTOP), then one
#    click on "DISPARAR"; the play area is watched until it moves again;
#  - start-up: the game is started with the server stopped; the time until its
#    first window (the error box) appears.
# usage: bench/sound_freeze.sh [BUILD_DIR]   (default: build)
BUILD=$(cd "${1:-build}" && pwd)
. "$(dirname "$0")/../tests/support/desktop.sh"
trap 'kill -CONT "${PULSE_PID:-}" 2>/dev/null || true; cleanup' EXIT
LIMIT=120 # seconds watched at most

start_desktop
start_pulse
launch_game
click_start
AREA="524x254+$((CX + 6))+$((CY + 6))"
INPUT=$(pactl list short sink-inputs | awk '{print $1}' | head -n1)
pacmd kill-sink-input "$INPUT"
sleep 0.3
kill -STOP "$PULSE_PID"
screenshot "$WORK/before.png"
CLICK=$(date +%s.%N)
click_fire
# The play area moves every tick (the tank); the freeze ends at the first
# screenshot that differs from the one before it, after the click.
crop_rgb "$WORK/before.png" "$AREA" >"$WORK/prev.rgb"
FROZEN=
while [ "$(calc "$(date +%s.%N) - $CLICK < $LIMIT")" = 1 ]; do
    screenshot "$WORK/now.png"
    AT=$(date +%s.%N)
    crop_rgb "$WORK/now.png" "$AREA" >"$WORK/now.rgb"
    if cmp -s "$WORK/prev.rgb" "$WORK/now.rgb"; then
        FROZEN=${FROZEN:-$AT}
    elif [ -n "$FROZEN" ]; then
        break
    fi
    mv "$WORK/now.rgb" "$WORK/prev.rgb"
done
echo "running: the play area stood still for $(calc "${AT} - ${FROZEN:-$AT}") s after the click" \
     "(0 = never; screenshots every ~0.15 s)"
kill -CONT "$PULSE_PID"
sleep 0.5
kill "$GAME" 2>/dev/null || true
wait "$GAME" 2>/dev/null || true

kill -STOP "$PULSE_PID"
START=$(date +%s.%N)
"$BUILD/morvane" >"$WORK/startup.out" 2>&1 &
GAME=$!
PIDS+=($GAME)
while ! xdotool search --onlyvisible --name '^Morvane$' >/dev/null 2>&1; do
    [ "$(calc "$(date +%s.%N) - $START < $LIMIT")" = 1 ] || break
    sleep 0.05
done
echo "start-up: the first window appeared after $(calc "$(date +%s.%N) - $START") s"
kill -CONT "$PULSE_PID"
