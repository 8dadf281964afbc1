#!/usr/bin/env bash
# A lost sound output while the game runs: another application takes the device
# (its stream is killed), then the sound server is stopped and started again. Each
# time the next shot plays nothing and opens no box, the game goes on, and a later
# shot is heard again.
# usage: e2e_lost_output.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../../testbed/desktop.sh"
SHOT="$SOURCE/assets/sounds/tiro1.wav"

start_desktop
start_pulse
launch_game
click_start

# Each shot is fired while the tank is clear of the muzzle's column (256, at aim
# 245) for the shell's whole flight: a strike's sounds (the hit, and the 2.3 s
# explosion at the turret) would be heard over the shots that follow. tankx.py
# sees the whole tank layer, 128 columns, whose hull is its columns 2 to 120: the
# tank has passed the column, or is so far short of it that another 30 ticks
# (60 columns), besides the flight's 7, would not bring its hull to it.
declare -A FIRED
RECORDING=
clear_of_cannon() {
    local left right
    import -window root -crop "$AREA" +repage -depth 8 rgb:"$WORK/area.rgb"
    read -r left right _ < <("$SUPPORT_DIR/tankx.py" "$WORK/area.rgb")
    left=${left#left=} right=${right#right=}
    [ "$left" -gt 254 ] || [ "$right" -lt 189 ]
}
# fire LABEL: once the tank is clear, clicks "DISPARAR" and remembers when, on the
# current recording; then waits until the shell is spent (7 ticks), so that the
# next click is a new shot, and, while recording, until the stretch that heard()
# searches is recorded, so that it holds no later shot.
fire() {
    local at
    wait_for 30 clear_of_cannon || fail "$1: the tank stayed under the cannon for 30 s"
    at=$(rec_time)
    FIRED[$1]="$REC_FILE $at"
    click_fire
    wait_ticks 10 || fail "$1: the play area stood still after the shot"
    [ -z "$RECORDING" ] || wait_recorded "$(calc "$at + 1.3")"
}
# heard LABEL: the correlation of the shot with the second after its click.
heard() {
    read -r file at <<<"${FIRED[$1]}"
    "$FIND" "$file" "$SHOT" "$at" "$(calc "$at + 1.0")"
}
record() { start_recording "$WORK/sink$1.wav"; RECORDING=1; }
record_end() { stop_recording; RECORDING=; }

record 1
fire before
# The game plays on a stream of its own, named for it, not on OpenAL's (on
# PipeWire on the graph itself).
expect_game_stream before
# Another application takes the device: the server kills the game's stream.
kill_game_stream || fail "the game has no stream on the server"
wait_for 10 stream_gone || fail "the game's stream is still on the server 10 s after it was killed"
# No sign outside the game shows that the server's word has reached it: a moment
# for its sound thread, woken by that word, to take it in.
sleep 0.3
fire taken
# That shot has the lost output made anew: a new stream, before the next shot.
wait_for 10 stream_on_server || fail "no new stream on the server 10 s after the device was taken"
fire after-taken
expect_game_stream after-taken
only_main_window "after the device was taken"
record_end

# The server goes away, and comes back.
stop_pulse
fire no-server
fire no-server-again
only_main_window "while the server was away"
run_pulse
record 2
fire back
wait_for 10 stream_on_server || fail "no new stream on the server 10 s after it came back"
fire after-back
expect_game_stream after-back
only_main_window "after the server came back"
[ -n "${MORVANE_SHOTS:-}" ] && screenshot "$MORVANE_SHOTS/after-lost-output.png"
record_end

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
tank_band() { import -window root -crop "$(play_area 90 64)" +repage -depth 8 rgb:- | md5sum; }
BAND=$(tank_band)
tank_moved() { [ "$(tank_band)" != "$BAND" ]; }
wait_for 10 tank_moved || fail "the game stopped"
close_game
echo "PASS"
