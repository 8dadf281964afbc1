#!/usr/bin/env bash
# Sounds that overlap on the system's output, as in the game when a shell strikes
# a spot with a sound of its own: the shot, then the hit and the explosion in the
# same tick 0.42 s later. Each is found in the recording, the hit once the other
# two are taken out: the mix adds them, nothing squeezes one under the others.
# Then a shot after 7 s of silence, when the corked stream has relaxed: whole from
# its first sample, as is the first shot. (A recorded sink is never suspended, on
# either server; bench/sound_after_silence.sh --pipe plays into one that is.)
# What is heard is recorded through a second null sink (start_heard_recording):
# a recording of the sink's own monitor lost the start of a shot after a silence
# that the sink played whole.
# usage: e2e_mix.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../../testbed/desktop.sh"
SOUNDS=$SOURCE/assets/sounds
start_pulse
start_heard_recording "$WORK/sink.wav"
# After a null sink's idle block (see docs/sound-output.md), so that each sound comes on time.
sleep 2.5
FROM=$(rec_time)
"$BUILD/tests/audio/play_sounds" 1000:0 1420:1 1420:5 10500:0 >"$WORK/play.out" 2>&1 ||
    fail "play_sounds: $(cat "$WORK/play.out")"
stop_heard_recording
grep -q "^device=$(game_output_name)" "$WORK/play.out" || fail "not on the stream of its own: $(cat "$WORK/play.out")"
SHOT=$("$FIND" "$WORK/sink.wav" "$SOUNDS/tiro1.wav" "$FROM" "$(calc "$FROM + 2.5")")
note "shot: $SHOT"
correlation_is "$SHOT" ">" 0.9 || fail "shot not heard"
AT=$(found_time "$SHOT")
EXPLODE=$("$FIND" --remove="$SOUNDS/tiro1.wav@$AT" "$WORK/sink.wav" "$SOUNDS/explode.wav" \
    "$(calc "$AT + 0.3")" "$(calc "$AT + 0.6")")
note "explosion: $EXPLODE"
correlation_is "$EXPLODE" ">" 0.7 || fail "explosion not heard"
# Taken out where it was found: on PipeWire a request can land a few ms off.
BOOM=$(found_time "$EXPLODE")
HIT=$("$FIND" --remove="$SOUNDS/tiro1.wav@$AT" --remove="$SOUNDS/explode.wav@$BOOM" \
    "$WORK/sink.wav" "$SOUNDS/acerta.wav" "$(calc "$AT + 0.3")" "$(calc "$AT + 0.6")")
note "hit: $HIT"
# Left out of the sequence, the hit's best match here is about 0.1. Heard, it is 0.9
# or more on PulseAudio, and on PipeWire, whose graph resamples the stream, what the
# explosion's removal leaves behind holds it near 0.9 (0.899 to 0.944 seen).
correlation_is "$HIT" ">" 0.8 || fail "hit not heard under the explosion"

# The shot's first 40 ms (its onset 3.4 ms in) found where the whole shot is.
whole_from_its_start "$WORK/sink.wav" "$SOUNDS/tiro1.wav" "$AT" 0.93 "first shot"
LATE=$("$FIND" "$WORK/sink.wav" "$SOUNDS/tiro1.wav" "$(calc "$AT + 9")" "$(calc "$AT + 10.5")")
note "shot after the silence: $LATE"
correlation_is "$LATE" ">" 0.9 || fail "the shot after the silence not heard"
whole_from_its_start "$WORK/sink.wav" "$SOUNDS/tiro1.wav" "$(found_time "$LATE")" 0.93 "shot after the silence"
echo "PASS"
