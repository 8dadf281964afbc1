#!/usr/bin/env bash
# The sound server hangs while the game runs: the game's stream is killed (another
# application takes the device), then the server is stopped (SIGSTOP), so that
# making the output anew would wait for it. Clicks on "DISPARAR" for 5 s: the play
# area keeps changing from shot to shot and no box opens. The server goes on
# (SIGCONT): a later shot is heard.
# usage: e2e_hung_server.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../support/desktop.sh"
SHOT="$SOURCE/assets/sounds/tiro1.wav"
# A stopped server ignores SIGTERM until it runs again. (Under set -e a failing
# command would end the trap before cleanup: cleanup reads the test's status.)
trap 'status=$?; kill -CONT "${SERVER_PID:-}" 2>/dev/null || :; (exit "$status") || cleanup; cleanup' EXIT

start_desktop
start_sound_server
launch_game
click_start
AREA="524x254+$((CX + 6))+$((CY + 6))"
only_main_window() {
    [ "$(xdotool search --onlyvisible --name '^Morvane$' | wc -l)" = 1 ] || fail "a box opened: $1"
    kill -0 "$GAME" || fail "the game ended: $1"
}

kill_game_stream
sleep 0.3
kill -STOP "$SERVER_PID" # no pactl from here until SIGCONT: it would hang too
note "server stopped"

# A click a second and screenshots in between, for 5 s. Each shot asks for a
# sound; the first finds the output lost and has it made anew, which waits for
# the server.
START=$(date +%s.%N)
CLICKED=0
N=0
while [ "$(calc "$(date +%s.%N) - $START < 5")" = 1 ]; do
    if [ "$(calc "$(date +%s.%N) - $CLICKED >= 1")" = 1 ]; then
        CLICKED=$(date +%s.%N)
        click_fire
    fi
    screenshot "$WORK/hung$N.png"
    date +%s.%N >"$WORK/hung$N.time"
    N=$((N + 1))
done
only_main_window "while the server hung"
[ "$N" -ge 10 ] || fail "only $N screenshots in 5 s"
# The longest the play area stood still: from a screenshot to the last one
# after it that still showed the same.
SAME=0 STILL=0 FROM=$(cat "$WORK/hung0.time")
for ((i = 1; i < N; i++)); do
    if cmp -s <(crop_rgb "$WORK/hung$((i - 1)).png" "$AREA") <(crop_rgb "$WORK/hung$i.png" "$AREA"); then
        SAME=$((SAME + 1))
        still=$(calc "$(cat "$WORK/hung$i.time") - $FROM")
        [ "$(calc "$still > $STILL")" = 1 ] && STILL=$still
    else
        FROM=$(cat "$WORK/hung$i.time")
    fi
done
note "$N screenshots in 5 s; $SAME unchanged from the one before; stood still for $STILL s at most"
[ -n "${MORVANE_SHOTS:-}" ] && cp "$WORK/hung$((N - 1)).png" "$MORVANE_SHOTS/hung-server.png"
[ "$SAME" = 0 ] || fail "the play area stood still while the server hung"

kill -CONT "$SERVER_PID"
note "server continued"
sleep 1.0 # the open that waited for the server completes
only_main_window "after the server went on"
start_recording "$WORK/sink.wav"
sleep 1.2 # a shell fired before may still be in flight
AT=$(rec_time)
click_fire
sleep 1.2
stop_recording
HEARD=$("$FIND" "$WORK/sink.wav" "$SHOT" "$AT" "$(calc "$AT + 1.0")")
note "shot after the server went on: $HEARD"
[ "$(calc "$(correlation "$HEARD") > 0.7")" = 1 ] || fail "no shot heard after the server went on"
close_game
echo "PASS"
