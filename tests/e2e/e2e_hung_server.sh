#!/usr/bin/env bash
# The sound server hangs while the game runs: the game's stream is killed (another
# application takes the device), then the server is stopped (SIGSTOP), so that
# making the output anew would wait for it. Clicks on "DISPARAR" for 5 s: the play
# area keeps changing (every second of it shows several pictures) and no box
# opens. The server goes on (SIGCONT): a later shot is heard.
# usage: e2e_hung_server.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../../testbed/desktop.sh"
SHOT="$SOURCE/assets/sounds/tiro1.wav"
STRETCH=1.0 # seconds of screenshots ...
MOVES=3     # ... that must show at least this many different pictures

start_desktop
start_pulse
launch_game
click_start

hang_server_after_stream_lost
note "server stopped"

# A click a second and looks at the play area in between, for 5 s. Each shot asks
# for a sound; the first finds the output lost and has it made anew, which waits
# for the server. Each look leaves a line "seconds digest" in shots.
START=$(date +%s.%N)
CLICKED=0
N=0
while [ "$(calc "$(date +%s.%N) - $START < 5")" = 1 ]; do
    if [ "$(calc "$(date +%s.%N) - $CLICKED >= 1")" = 1 ]; then
        CLICKED=$(date +%s.%N)
        click_fire
    fi
    DIGEST=$(area_digest)
    echo "$(calc "$(date +%s.%N) - $START") $DIGEST" >>"$WORK/shots"
    N=$((N + 1))
done
only_main_window "while the server hung"
[ -n "${MORVANE_SHOTS:-}" ] && screenshot "$MORVANE_SHOTS/hung-server.png"
# The play area changes at every 60 ms tick, so two looks within one tick may
# match; a stretch of STRETCH seconds from any look must hold at least MOVES
# different pictures.
read -r STRETCHES FEWEST AT FRAMES SAME < <(awk -v stretch="$STRETCH" '
    { t[NR] = $1; d[NR] = $2; same += NR > 1 && d[NR] == d[NR - 1] }
    END {
        fewest = -1
        for (i = 1; i <= NR && t[i] + stretch <= t[NR]; i++) {
            split("", seen); n = 0; shots = 0
            for (j = i; j <= NR && t[j] < t[i] + stretch; j++) {
                shots++
                if (!(d[j] in seen)) { seen[d[j]] = 1; n++ }
            }
            if (fewest < 0 || n < fewest) { fewest = n; at = t[i]; frames = shots }
            stretches++
        }
        print stretches + 0, fewest, at + 0, frames + 0, same + 0
    }' "$WORK/shots")
note "$N looks in 5 s, $SAME the same as the one before; the fewest different pictures in" \
     "$STRETCH s: $FEWEST of $FRAMES looks, from $AT s"
[ "$STRETCHES" -gt 0 ] || fail "no stretch of $STRETCH s to judge"
[ "$FRAMES" -ge "$MOVES" ] || fail "only $FRAMES looks in $STRETCH s from $AT s: too few to judge"
[ "$FEWEST" -ge "$MOVES" ] ||
    fail "the play area stood still while the server hung: $FEWEST different pictures in $STRETCH s from $AT s"

kill -CONT "$SERVER_PID"
note "server continued"
# The open that waited for the server completes: the game's stream is there again.
wait_for 20 stream_on_server || fail "the game has no stream on the server 20 s after it went on"
only_main_window "after the server went on"
start_recording "$WORK/sink.wav"
# A shell fired before may still be in flight: it is spent after 7 ticks.
wait_ticks 10 || fail "the play area stood still after the server went on"
AT=$(rec_time)
click_fire
wait_recorded "$(calc "$AT + 1.3")"
stop_recording
HEARD=$("$FIND" "$WORK/sink.wav" "$SHOT" "$AT" "$(calc "$AT + 1.0")")
note "shot after the server went on: $HEARD"
correlation_is "$HEARD" ">" 0.7 || fail "no shot heard after the server went on"
close_game
echo "PASS"
