#!/usr/bin/env bash
# Where no sound server runs, OpenAL's own device on ALSA: here ALSA's PulseAudio
# plugin, a device with a clock of its own. The device rests while all is silent,
# and the sound that wakes it must be heard whole from its first sample; a sound
# asked for while another plays comes where it was asked, behind the device's queue.
# usage: e2e_openal_alsa.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../../testbed/desktop.sh"
SOUNDS=$SOURCE/assets/sounds
start_pulse
start_recording "$WORK/sink.wav"
sleep 2.5 # past a null sink's idle block, as in e2e_mix
FROM=$(rec_time)
# A shot that wakes the device, the empty click while it plays; 3 s of rest; the
# click that wakes it again, a shot while that plays.
ALSOFT_DRIVERS=alsa "$BUILD/tests/audio/play_sounds" --openal 1000:0 1300:4 5000:4 5250:0 \
    >"$WORK/play.out" 2>&1 || fail "play_sounds: $(cat "$WORK/play.out")"
stop_recording
grep -q '^device=ALSA Default$' "$WORK/play.out" || fail "not on OpenAL's ALSA device: $(cat "$WORK/play.out")"

# WAKING.wav FROM TO OTHER.wav ASKED_MS: the sound that woke the device, found
# between FROM and TO seconds, whole from its start; then the other, asked for
# ASKED_MS after it while it plays, heard where it was asked, give or take the
# device's queue (7 periods of 128 frames, 20 ms).
wake_then_play() {
    local first at second ms
    first=$("$FIND" --length=0.2 "$WORK/sink.wav" "$SOUNDS/$1" "$2" "$3")
    note "$1, which woke the device: $first"
    correlation_is "$first" ">" 0.9 || fail "$1, which woke the device, not heard"
    at=$(found_time "$first")
    # The start that a resume lost left 0.70 to 0.93 here.
    whole_from_its_start "$WORK/sink.wav" "$SOUNDS/$1" "$at" 0.95 "$1"
    second=$("$FIND" --remove="$SOUNDS/$1@$at" "$WORK/sink.wav" "$SOUNDS/$4" \
        "$(calc "$at + ($5 - 100) / 1000")" "$(calc "$at + ($5 + 150) / 1000")")
    note "$4 while $1 plays: $second"
    correlation_is "$second" ">" 0.9 || fail "$4 while $1 plays not heard"
    ms=$(calc "($(found_time "$second") - $at) * 1000 - $5")
    note "$4 while $1 plays: $ms ms off"
    [ "$(calc "$ms < 25 && $ms > -25")" = 1 ] || fail "$4 while $1 plays: $ms ms off where it was asked"
}
wake_then_play tiro1.wav "$(calc "$FROM + 0.8")" "$(calc "$FROM + 1.5")" vazio.wav 300
wake_then_play vazio.wav "$(calc "$FROM + 4.8")" "$(calc "$FROM + 5.5")" tiro1.wav 250
echo "PASS"
