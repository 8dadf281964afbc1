#!/usr/bin/env bash
# Soak: the real game played at random for a given time on a private desktop (Xvfb,
# openbox, PulseAudio null sink), while the sound server is faulted now and then:
# the game's stream killed, the server hung (stopped, then continued a few seconds
# later), the stream killed and then the server hung, the server killed and started
# again. Prints one line a minute about the game process, then a verdict of growth.
# Stops early, saying why, if the game dies, a box opens or the window stays frozen.
#   usage: bench/soak.sh SECONDS [SEED] [BUILD_DIR]
# The seed fixes the faults and their times, and the sequence of the player's random
# choices (actions, delays); how many actions fit in the run depends on the machine.
HERE=$(cd "$(dirname "$0")" && pwd)
USAGE="usage: bench/soak.sh SECONDS [SEED] [BUILD_DIR]"
DURATION=${1:?$USAGE}
SEED=${2:-$(($(date +%s) % 32768))}
BUILD=${3:-$HERE/../build}
[[ $DURATION =~ ^[0-9]+$ && $SEED =~ ^[0-9]+$ ]] || { echo "$USAGE" >&2; exit 2; }
[ -x "$BUILD/morvane" ] || { echo "no $BUILD/morvane: build it first" >&2; exit 2; }
. "$HERE/../testbed/desktop.sh"
export LC_ALL=C # a dot in $EPOCHREALTIME and in awk's numbers
RANDOM=$SEED

PROBE_MS=500       # how often the play area is looked at
FROZEN_MS=1000     # a running game changes its play area every 60 ms tick; still this long is frozen
GIVE_UP_MS=120000  # frozen this long in one piece: the soak stops
SAMPLE_MS=5000     # how often memory, files and threads are sampled for the verdict
WARMUP_MS=$((DURATION * 100 > 60000 ? DURATION * 100 : 60000)) # 10 % of the run, at least a minute
HZ=$(getconf CLK_TCK)

# Any command that fails ends the soak (set -e), functions and subshells included
# (set -E): the first to fail is named, and a soak that has begun ends with its verdict
# and a non-zero exit code.
set -E
FAILED= VERDICT_GIVEN=0
trap '[ -n "$FAILED" ] || FAILED="line $LINENO: $BASH_COMMAND (exit $?)"' ERR
trap 'finish "$?"' EXIT
trap 'exit 130' INT TERM
finish() {
    if [ "$1" != 0 ] && [ "$VERDICT_GIVEN" = 0 ] && [ -n "${START:-}" ]; then
        clock
        echo "STOP at $(since_start): ${FAILED:-exit code $1}"
        verdict || true
    fi
    cleanup "$1"
}

clock() { NOW=$((${EPOCHREALTIME/./} / 1000)); } # milliseconds, into NOW
rand() { R=$(($1 + RANDOM % ($2 - $1 + 1))); }   # uniform in [$1, $2], into R
decimal() { awk "BEGIN {printf \"%.1f\", ($*)}"; } # one decimal of an expression
since_start() { local s=$(((NOW - START) / 1000)); printf '%d:%02d' $((s / 60)) $((s % 60)); }

# --- the player -----------------------------------------------------------------
# The aim bar (client 185,270, 156x11): an arrow at each end, the groove between.
BAR_Y=275 LEFT_ARROW=190 RIGHT_ARROW=335 GROOVE_FROM=200 GROOVE_TO=325
STARTS=0 SHOTS=0 AIMS=0
play_one() {
    rand 0 99
    if [ "$R" -lt 4 ]; then
        click_start; STARTS=$((STARTS + 1))
    elif [ "$R" -lt 74 ]; then
        click_fire; SHOTS=$((SHOTS + 1))
    elif [ "$R" -lt 88 ]; then # a few clicks on one arrow
        local x=$LEFT_ARROW n
        [ $((RANDOM % 2)) = 0 ] || x=$RIGHT_ARROW
        rand 1 4; n=$R
        xdotool mousemove $((CX + x)) $((CY + BAR_Y)) sleep 0.05 click --repeat "$n" --delay 80 1
        AIMS=$((AIMS + 1))
    else # a drag along the groove: moves the slider if it starts on it, pages otherwise
        local from to
        rand $GROOVE_FROM $GROOVE_TO; from=$R
        rand $GROOVE_FROM $GROOVE_TO; to=$R
        xdotool mousemove $((CX + from)) $((CY + BAR_Y)) sleep 0.05 mousedown 1 sleep 0.1 \
            mousemove $((CX + to)) $((CY + BAR_Y)) sleep 0.1 mouseup 1
        AIMS=$((AIMS + 1))
    fi
    rand 150 1200; NEXT_ACTION=$((NOW + R))
}

# --- the faults -----------------------------------------------------------------
FAULT=none FAULT_END=0
KILLS=0 HANGS=0 LOST_HANGS=0 RESTARTS=0
faults() { echo $((KILLS + HANGS + LOST_HANGS + RESTARTS)); }

# The faults are drawn before the run, so that a seed gives the same faults at the
# same times: FAULT_AT (ms after the start), FAULT_KIND (0 stream killed, 1 server
# hung, 2 stream killed then server hung, 3 server killed and started again) and
# FAULT_LEN (how long the server stays hung or away, ms).
FAULT_AT=() FAULT_KIND=() FAULT_LEN=() NEXT_FAULT=0
plan_faults() {
    local t=0 n=0
    while :; do
        rand 15000 60000; t=$((t + R))
        [ "$t" -lt $((DURATION * 1000)) ] || break
        rand 0 3; FAULT_KIND[n]=$R
        case $R in
            0) R=0 ;;
            1|2) rand 2000 8000 ;;
            3) rand 1000 5000 ;;
        esac
        FAULT_AT[n]=$t FAULT_LEN[n]=$R
        t=$((t + R)) n=$((n + 1))
    done
}
fault_due() {
    [ "$FAULT" = none ] && [ "$NEXT_FAULT" -lt "${#FAULT_AT[@]}" ] &&
        [ $((NOW - START)) -ge "${FAULT_AT[NEXT_FAULT]}" ]
}
start_fault() {
    local kind=${FAULT_KIND[NEXT_FAULT]} length=${FAULT_LEN[NEXT_FAULT]}
    NEXT_FAULT=$((NEXT_FAULT + 1))
    case $kind in
        0) if kill_game_stream; then KILLS=$((KILLS + 1)); fi ;;
        1|2) if [ "$kind" = 1 ]; then
                 HANGS=$((HANGS + 1))
             elif kill_game_stream; then # the next sound reopens the output on a hung server
                 sleep 0.3; LOST_HANGS=$((LOST_HANGS + 1))
             else
                 HANGS=$((HANGS + 1))
             fi
             kill -STOP "$SERVER_PID"
             FAULT=hung FAULT_END=$((NOW + length)) ;;
        3) stop_pulse
           RESTARTS=$((RESTARTS + 1))
           FAULT=down FAULT_END=$((NOW + length)) ;;
    esac
    clock
}
end_fault() {
    case $FAULT in
        hung) kill -CONT "$SERVER_PID" ;;
        down) run_pulse ;;
    esac
    FAULT=none
    clock
}

# --- the watchdog ---------------------------------------------------------------
# The play area of a running game changes at every tick. Frozen: the same picture
# for FROZEN_MS or more; its length runs from the first look at that picture to the
# first look at another one (good to about PROBE_MS).
SEEN= SEEN_AT=0 LAST_PROBE=0 IN_FREEZE=0
FREEZES=0 FROZEN_TOTAL=0 FROZEN_MINUTE=0 LONGEST=0
stop_soak() {
    echo "STOP at $(since_start): $*"
    verdict
    exit 1
}
watchdog() {
    if ! kill -0 "$GAME" 2>/dev/null; then
        local code=0
        wait "$GAME" || code=$?
        forget_pids "$GAME"
        stop_soak "the game died, exit code $code; its last output: $(tail -n 3 "$WORK/game.out" | tr '\n' ' ')"
    fi
    local windows; windows=$(windows_named Morvane)
    if [ "$windows" -gt 1 ]; then
        local shot=${MORVANE_SHOTS:-/tmp}/soak-box-$$.png
        screenshot "$shot"
        stop_soak "a box opened (screen in $shot)"
    fi
    if [ "$windows" = 0 ]; then # looked for again, so that a moment's miss is no lost window
        sleep 0.2
        windows=$(windows_named Morvane)
        [ "$windows" = 1 ] || stop_soak "the game's window is gone"
    fi
    local picture; picture=$(area_digest)
    if [ "$picture" != "$SEEN" ]; then
        if [ "$IN_FREEZE" = 1 ]; then
            FROZEN_MINUTE=$((FROZEN_MINUTE + NOW - LAST_PROBE))
            [ $((NOW - SEEN_AT)) -le "$LONGEST" ] || LONGEST=$((NOW - SEEN_AT))
        fi
        SEEN=$picture SEEN_AT=$NOW IN_FREEZE=0
    elif [ $((NOW - SEEN_AT)) -ge $FROZEN_MS ]; then
        if [ "$IN_FREEZE" = 0 ]; then
            IN_FREEZE=1 FREEZES=$((FREEZES + 1))
            FROZEN_MINUTE=$((FROZEN_MINUTE + NOW - SEEN_AT))
        else
            FROZEN_MINUTE=$((FROZEN_MINUTE + NOW - LAST_PROBE))
        fi
        [ $((NOW - SEEN_AT)) -lt $GIVE_UP_MS ] ||
            stop_soak "the window has not changed for $(((NOW - SEEN_AT) / 1000)) s (the game still runs)"
    fi
    LAST_PROBE=$NOW
    NEXT_PROBE=$((NOW + PROBE_MS))
}

# --- the figures ----------------------------------------------------------------
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$GAME/status"; }
threads() { awk '/^Threads/ {print $2}' "/proc/$GAME/status"; }
files() { ls "/proc/$GAME/fd" | wc -l; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$GAME/stat"; }
sample() { # ms since start, RSS KB, open files, threads
    echo "$((NOW - START)) $(rss_kb) $(files) $(threads)" >>"$WORK/samples"
    NEXT_SAMPLE=$((NOW + SAMPLE_MS))
}
report_minute() {
    local ticks; ticks=$(cpu_ticks)
    printf '%7s %8s %5s %7s %6s %6s %8s %6s\n' "$(since_start)" "$(rss_kb)" "$(files)" \
        "$(threads)" "$(decimal "($ticks - $CPU_TICKS) * 100 * 1000 / $HZ / ($NOW - $CPU_AT)")" \
        "$(faults)" "$(decimal "$FROZEN_MINUTE / 1000")" \
        "$((STARTS + SHOTS + AIMS))"
    FROZEN_TOTAL=$((FROZEN_TOTAL + FROZEN_MINUTE)) FROZEN_MINUTE=0
    CPU_TICKS=$ticks CPU_AT=$NOW
    NEXT_MINUTE=$((NEXT_MINUTE + 60000))
}

# The least-squares slope of RSS over the samples after the warm-up. "No growth"
# when the rise that the fitted line makes over those samples is no larger than
# twice the scatter of RSS around the line (its residual standard deviation), or
# than 1 MB, whichever is larger: without any trend RSS steps up and down by
# hundreds of KB to a few MB as the allocator takes and gives back memory, and a
# single step up in a short run is no leak. A real leak keeps rising past both.
verdict() {
    VERDICT_GIVEN=1
    echo "actions: $STARTS Iniciar, $SHOTS DISPARAR, $AIMS on the aim bar;" \
         "faults: $KILLS streams killed, $HANGS hangs, $LOST_HANGS stream kills then hangs," \
         "$RESTARTS server restarts;" \
         "frozen $(decimal "($FROZEN_TOTAL + $FROZEN_MINUTE) / 1000") s in $FREEZES freezes," \
         "longest $(decimal "$LONGEST / 1000") s"
    awk -v warmup="$WARMUP_MS" '
        { t = $1; if (t < warmup) next
          n++; x[n] = t / 3600000; y[n] = $2; f[n] = $3; th[n] = $4
          if (n == 1 || $3 < fmin) fmin = $3; if ($3 > fmax) fmax = $3
          if (n == 1 || $4 < tmin) tmin = $4; if ($4 > tmax) tmax = $4 }
        END {
            if (n < 3) { print "verdict: too short for a verdict (" n + 0 " samples after the warm-up of " warmup / 1000 " s)"; exit }
            for (i = 1; i <= n; i++) { sx += x[i]; sy += y[i] }
            mx = sx / n; my = sy / n
            for (i = 1; i <= n; i++) { sxx += (x[i] - mx) ^ 2; sxy += (x[i] - mx) * (y[i] - my) }
            slope = sxy / sxx
            for (i = 1; i <= n; i++) ss += (y[i] - my - slope * (x[i] - mx)) ^ 2
            sd = sqrt(ss / (n - 2))
            rise = slope * (x[n] - x[1])
            noise = 2 * sd > 1024 ? 2 * sd : 1024
            word = (rise <= noise && rise >= -noise) ? "no growth" : (rise > 0 ? "GROWTH" : "shrinking")
            printf "verdict: %s. RSS after the warm-up (%d samples over %.1f min): mean %.0f KB, slope %+.0f KB/hour, rise %+.0f KB against noise %.0f KB; files %d -> %d (%d..%d), threads %d -> %d (%d..%d)\n",
                word, n, (x[n] - x[1]) * 60, my, slope, rise, noise, f[1], f[n], fmin, fmax, th[1], th[n], tmin, tmax
        }' "$WORK/samples"
}

# --- the run --------------------------------------------------------------------
plan_faults
start_desktop
start_pulse
launch_game
click_start
STARTS=1
clock
START=$NOW END=$((NOW + DURATION * 1000))
NEXT_ACTION=$NOW NEXT_PROBE=$NOW NEXT_SAMPLE=$NOW NEXT_MINUTE=$((NOW + 60000))
CPU_TICKS=$(cpu_ticks) CPU_AT=$NOW
: >"$WORK/samples"
echo "soak of $DURATION s, seed $SEED, game pid $GAME; a line a minute:"
printf '%7s %8s %5s %7s %6s %6s %8s %6s\n' elapsed RSS_KB files threads CPU% faults frozen_s actions
while [ "$NOW" -lt "$END" ]; do
    if [ "$NOW" -ge "$NEXT_PROBE" ]; then watchdog; fi
    if [ "$NOW" -ge "$NEXT_ACTION" ]; then play_one; fi
    if fault_due; then start_fault; fi
    if [ "$FAULT" != none ] && [ "$NOW" -ge "$FAULT_END" ]; then end_fault; fi
    if [ "$NOW" -ge "$NEXT_SAMPLE" ]; then sample; fi
    if [ "$NOW" -ge "$NEXT_MINUTE" ]; then report_minute; fi
    sleep 0.05
    clock
done
if [ $((NOW - CPU_AT)) -ge 5000 ]; then report_minute; fi # the last, partial minute
if [ "$FAULT" != none ]; then end_fault; fi
verdict

# Closed as a user would; it must end cleanly.
xdotool windowactivate "$WIN" key alt+F4
for i in $(seq 400); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.1; done
kill -0 "$GAME" 2>/dev/null && fail "the game did not end within 40 s of Alt+F4"
code=0
wait "$GAME" || code=$?
forget_pids "$GAME"
[ "$code" = 0 ] || fail "exit code $code after closing the window"
echo "closed with Alt+F4: exit code 0"
