#!/usr/bin/env bash
# A lost sound output while the game runs: another application takes the device
# (its stream is killed), then the sound server is stopped and started again. Each
# time the next shot plays nothing and opens no box, the game goes on, and a later
# shot is heard again.
# usage: e2e_lost_output.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../support/desktop.sh"
SHOT="$SOURCE/assets/sounds/tiro1.wav"

start_desktop
start_pulse
launch_game
click_start

# fire LABEL: clicks "DISPARAR" and remembers when, on the current recording.
declare -A FIRED
fire() {
    FIRED[$1]="$REC_FILE $(rec_time)"
    click_fire
    sleep 1.2 # longer than the flight, so the next click is a new shot
}
# heard LABEL: the correlation of the shot with the second after its click.
heard() {
    read -r file at <<<"${FIRED[$1]}"
    "$FIND" "$file" "$SHOT" "$at" "$(calc "$at + 1.0")"
}
record() { start_recording "$WORK/sink$1.wav"; }

record 1
fire before
# The game plays on a stream of its own, named for it, not on OpenAL's.
STREAMS=$(pactl list sink-inputs)
grep -q 'application.name = "Morvane"' <<<"$STREAMS" || fail "no stream of the game's own: $STREAMS"
grep -q 'media.role = "game"' <<<"$STREAMS" || fail "the game's stream has no role"
# Another application takes the device: the server kills the game's stream.
kill_game_stream || fail "the game has no stream on the server"
sleep 0.3
fire taken
fire after-taken
only_main_window "after the device was taken"
stop_recording

# The server goes away, and comes back.
stop_pulse
fire no-server
fire no-server-again
only_main_window "while the server was away"
run_pulse
record 2
fire back
fire after-back
only_main_window "after the server came back"
[ -n "${MORVANE_SHOTS:-}" ] && screenshot "$MORVANE_SHOTS/after-lost-output.png"
stop_recording

for label in before taken after-taken back after-back; do
    note "$label: $(heard $label)"
done
expect() { # expect LABEL heard|silent
    local found; found=$(heard "$1")
    if [ "$2" = heard ]; then correlation_is "$found" ">" 0.7 || fail "$1: not heard ($found)"
    else correlation_is "$found" "<" 0.3 || fail "$1: heard ($found)"; fi
}
expect before heard
expect taken silent
expect after-taken heard
expect back silent
expect after-back heard
# The game went on: the tank still moves across the play area.
screenshot "$WORK/a.png"; sleep 0.5; screenshot "$WORK/b.png"
cmp -s <(crop_rgb "$WORK/a.png" "$(play_area 90 64)") \
       <(crop_rgb "$WORK/b.png" "$(play_area 90 64)") && fail "the game stopped"
close_game
echo "PASS"
