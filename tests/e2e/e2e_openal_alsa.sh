#!/usr/bin/env bash
# Where no sound server runs, OpenAL's own device on ALSA: here ALSA's PulseAudio
# plugin, a device with a clock of its own. The device rests while all is silent,
# and the sound that wakes it must be heard whole from its first sample; a sound
# asked for while another plays comes where it was asked, behind the device's queue.
# usage: e2e_openal_alsa.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../support/desktop.sh"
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

found_at() { local at=${1#time=}; echo "${at%% *}"; }
# WHAT SOUND.wav SECONDS: its first 40 ms found where the whole sound is. The start
# that a resume lost left 0.70 to 0.93 here.
whole_from_its_start() {
    local head at
    head=$("$FIND" --length=0.04 "$WORK/sink.wav" "$2" "$(calc "$3 - 0.05")" "$(calc "$3 + 0.05")")
    note "$1, its first 40 ms: $head"
    correlation_is "$head" ">" 0.95 || fail "$1: its start is not heard"
    at=$(found_at "$head")
    [ "$(calc "($at - $3) < 0.001 && ($3 - $at) < 0.001")" = 1 ] ||
        fail "$1: its start heard at $at, the whole sound at $3"
}
# WHAT FOUND FIRST_AT ASKED_MS: the second sound heard ASKED_MS after the first,
# give or take the device's queue (7 periods of 128 frames, 20 ms).
spaced() {
    local ms
    correlation_is "$2" ">" 0.9 || fail "$1 not heard"
    ms=$(calc "($(found_at "$2") - $3) * 1000 - $4")
    note "$1: $ms ms off"
    [ "$(calc "$ms < 25 && $ms > -25")" = 1 ] || fail "$1: $ms ms off where it was asked"
}

SHOT=$("$FIND" "$WORK/sink.wav" "$SOUNDS/tiro1.wav" "$(calc "$FROM + 0.8")" "$(calc "$FROM + 1.5")")
note "shot: $SHOT"
correlation_is "$SHOT" ">" 0.9 || fail "shot not heard"
AT=$(found_at "$SHOT")
whole_from_its_start "the shot that woke the device" "$SOUNDS/tiro1.wav" "$AT"
CLICK=$("$FIND" --remove="$SOUNDS/tiro1.wav@$AT" "$WORK/sink.wav" "$SOUNDS/vazio.wav" \
    "$(calc "$AT + 0.2")" "$(calc "$AT + 0.45")")
note "click while the shot plays: $CLICK"
spaced "the click while the shot plays" "$CLICK" "$AT" 300

WAKE=$("$FIND" --length=0.2 "$WORK/sink.wav" "$SOUNDS/vazio.wav" "$(calc "$AT + 3.8")" "$(calc "$AT + 4.3")")
note "click after the rest: $WAKE"
correlation_is "$WAKE" ">" 0.9 || fail "the click after the rest not heard"
WAKE_AT=$(found_at "$WAKE")
whole_from_its_start "the click that woke the device again" "$SOUNDS/vazio.wav" "$WAKE_AT"
LAST=$("$FIND" --remove="$SOUNDS/vazio.wav@$WAKE_AT" "$WORK/sink.wav" "$SOUNDS/tiro1.wav" \
    "$(calc "$WAKE_AT + 0.15")" "$(calc "$WAKE_AT + 0.4")")
note "shot while the click plays: $LAST"
spaced "the shot while the click plays" "$LAST" "$WAKE_AT" 250
echo "PASS"
