#!/usr/bin/env bash
# The page heard: Chromium plays into the test's own sound server's null sink, and
# the recording holds the shot where it was fired, whole from its first sample
# though it woke the resting context, and the hit and the explosion where the
# shell struck, found as e2e_mix finds them; nothing of the shots fired
# while the page was hidden or not focused.
# usage: web_heard.sh BUILD_DIR WEB_DIR SOURCE_DIR
BUILD=$1 WEB=$2 SOURCE=$3
. "$SOURCE/testbed/desktop.sh" || exit 1
SOUNDS=$SOURCE/assets/sounds
start_pulse
start_heard_recording "$WORK/sink.wav"
# The page's first sound waits until the recording is past the null sink's idle
# block (see docs/sound-output.md), so that each sound comes on time.
REC_FILE=$HEARD_FILE node "$SOURCE/tests/web/web_heard.js" "$BUILD" "$WEB" "$SOURCE" >"$WORK/page.out" 2>&1 &
PAGE_PID=$!
PIDS+=($PAGE_PID)
wait "$PAGE_PID" || { cat "$WORK/page.out" >&2; fail "the page's run failed"; }
cat "$WORK/page.out"
read -r FIRE STRIKE HIDDEN UNFOCUSED < <(sed -n 's/^fire=\(.*\) strike=\(.*\) hidden=\(.*\) unfocused=\(.*\)$/\1 \2 \3 \4/p' "$WORK/page.out")
[ -n "$UNFOCUSED" ] || fail "the page's run gave no times"
# The last stretch searched, the unfocused shot's, recorded whole.
wait_recorded "$(calc "$UNFOCUSED + 0.6 + 0.3")"
stop_heard_recording
note "fired at $FIRE s, struck at $STRIKE s, hidden at $HIDDEN s, unfocused at $UNFOCUSED s"

SHOT=$("$FIND" "$WORK/sink.wav" "$SOUNDS/tiro1.wav" "$(calc "$FIRE - 0.1")" "$(calc "$FIRE + 0.5")")
note "shot: $SHOT"
correlation_is "$SHOT" ">" 0.9 || fail "shot not heard"
AT=$(found_time "$SHOT")
# From its first sample, though the sound woke the resting context.
whole_from_its_start "$WORK/sink.wav" "$SOUNDS/tiro1.wav" "$AT" 0.93 "shot"
EXPLODE=$("$FIND" --remove="$SOUNDS/tiro1.wav@$AT" "$WORK/sink.wav" "$SOUNDS/explode.wav" \
    "$(calc "$STRIKE - 0.1")" "$(calc "$STRIKE + 0.5")")
note "explosion: $EXPLODE"
correlation_is "$EXPLODE" ">" 0.7 || fail "explosion not heard"
BOOM=$(found_time "$EXPLODE")
HIT=$("$FIND" --remove="$SOUNDS/tiro1.wav@$AT" --remove="$SOUNDS/explode.wav@$BOOM" \
    "$WORK/sink.wav" "$SOUNDS/acerta.wav" "$(calc "$BOOM - 0.03")" "$(calc "$BOOM + 0.03")")
note "hit: $HIT"
correlation_is "$HIT" ">" 0.8 || fail "hit not heard under the explosion"
for when in HIDDEN UNFOCUSED; do
    QUIET=$("$FIND" "$WORK/sink.wav" "$SOUNDS/tiro1.wav" "$(calc "${!when} - 0.1")" "$(calc "${!when} + 0.6")")
    note "shot while ${when,,}: $QUIET"
    correlation_is "$QUIET" "<" 0.5 || fail "a shot heard while the page was ${when,,}"
done
echo "PASS"
