#!/usr/bin/env bash
# What the sound path costs while no sound plays: the game idle on its title
# screen against a minimal Qt window with an OpenAL device opened with OpenAL's
# own defaults (bench/baseline_window), on an Xvfb and a PulseAudio of their own.
# For each program: CPU of the program, of the PulseAudio server and of the X
# server (% of one core), and context switches a second, measured over SECONDS
# in ROUNDS interleaved rounds; medians, and ratios to the baseline.
# With --firing, each game instead plays: "Iniciar", then "DISPARAR" every 2 s
# while it is measured (the baseline stays idle, as the reference).
# usage: bench/sound_idle.sh [--build DIR] [--rounds R] [--seconds S] [--firing] [VARIANT ...]
#   Always measured: "baseline", "game", and "game@1024x3", the game with OpenAL's
#   default buffering (3 periods of 1024 frames, set in the user's own OpenAL file,
#   which wins over the game's). More variants: "game@SIZExPERIODS", or
#   NAME=PROGRAM for another game binary (e.g. before=/tmp/old/build/morvane).
set -euo pipefail
BUILD=build ROUNDS=5 SECONDS_=20 FIRING=0
while [ $# -gt 0 ]; do
    case $1 in
    --firing) FIRING=1; shift ;;
    --build) BUILD=$2; shift 2 ;;
    --rounds) ROUNDS=$2; shift 2 ;;
    --seconds) SECONDS_=$2; shift 2 ;;
    *) break ;;
    esac
done
BUILD=$(cd "$BUILD" && pwd)
. "$(dirname "$0")/../tests/e2e/desktop.sh"
XVFB_PID=

NAMES=(baseline game game@1024x3)
declare -A PROGRAM=([baseline]="$BUILD/bench/baseline_window")
for extra in "$@"; do
    case $extra in
    *=*) NAMES+=("${extra%%=*}"); PROGRAM[${extra%%=*}]=${extra#*=} ;;
    *) NAMES+=("$extra") ;;
    esac
done

start_desktop
XVFB_PID=${PIDS[0]}
start_pulse
for name in "${NAMES[@]}"; do
    case $name in
    game | game@*) PROGRAM[$name]="$BUILD/morvane" ;;
    esac
    if [[ $name == *@*x* ]]; then # its own HOME, with the periods in the user's file
        buffering=${name#*@}
        mkdir -p "$WORK/home-$name"
        printf 'period_size = %s\nperiods = %s\n' "${buffering%x*}" "${buffering#*x}" \
            >"$WORK/home-$name/.alsoftrc"
    fi
done

# CPU time in ns and context switches of every thread of PID: "ns switches".
usage_of() {
    local ns=0 cs=0 t v n
    for t in /proc/"$1"/task/*; do
        read -r v _ <"$t/schedstat" 2>/dev/null || continue
        ns=$((ns + v))
        n=$(awk '/ctxt_switches/{s += $2} END{print s + 0}' "$t/status" 2>/dev/null || echo 0)
        cs=$((cs + n))
    done
    echo "$ns $cs"
}

# One run: prints "name prog% pulse% x% prog_cs/s pulse_cs/s".
measure() {
    local name=$1 title=Morvane env=(env) pid
    case $name in
    baseline) title=baseline ;;
    *@*x*) env+=(HOME="$WORK/home-$name") ;;
    esac
    "${env[@]}" "${PROGRAM[$name]}" >"$WORK/$name.out" 2>&1 &
    pid=$!
    PIDS+=($pid)
    WIN=$(wait_window "$title") || fail "$name: no window titled $title"
    sleep 3 # past start-up: the window shown, the output settled (paused, if it pauses)
    local firing=0
    if [ "$FIRING" = 1 ] && [ "$title" = Morvane ]; then
        firing=1
        read -r CX CY CW CH < <(client_geometry "$WIN")
        click_start
    fi
    read -r p0 pc0 < <(usage_of "$pid")
    read -r s0 sc0 < <(usage_of "$PULSE_PID")
    read -r x0 _ < <(usage_of "$XVFB_PID")
    local t0 t1
    t0=$(date +%s%N)
    if [ "$firing" = 1 ]; then
        for ((k = 0; k < SECONDS_ / 2; k++)); do
            click_fire
            sleep 1.9
        done
    else
        sleep "$SECONDS_"
    fi
    t1=$(date +%s%N)
    read -r p1 pc1 < <(usage_of "$pid")
    read -r s1 sc1 < <(usage_of "$PULSE_PID")
    read -r x1 _ < <(usage_of "$XVFB_PID")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v n="$name" -v dt=$((t1 - t0)) -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v x=$((x1 - x0)) \
        -v pc=$((pc1 - pc0)) -v sc=$((sc1 - sc0)) \
        'BEGIN{printf "%s %.3f %.3f %.3f %.1f %.1f\n", n, 100*p/dt, 100*s/dt, 100*x/dt, pc*1e9/dt, sc*1e9/dt}'
}

for ((r = 1; r <= ROUNDS; r++)); do
    for name in "${NAMES[@]}"; do
        line=$(measure "$name")
        echo "round $r: $line"
        echo "$line" >>"$WORK/runs"
    done
done

echo
echo "medians of $ROUNDS rounds of ${SECONDS_} s$([ "$FIRING" = 1 ] && echo ", the games firing every 2 s");" \
     "CPU in % of one core; sound path = program + PulseAudio"
awk -v names="${NAMES[*]}" '
function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j-1] > a[j]; j--) { t = a[j]; a[j] = a[j-1]; a[j-1] = t }
    return n % 2 ? a[(n+1)/2] : (a[n/2] + a[n/2+1]) / 2
}
{ k = $1; c[k]++; i = c[k]; P[k,i] = $2; S[k,i] = $3; X[k,i] = $4; PC[k,i] = $5; SC[k,i] = $6; T[k,i] = $2 + $3; TC[k,i] = $5 + $6 }
END {
    split(names, order, " ")
    printf "%-22s %8s %8s %8s %10s %10s %10s %8s %8s\n", "program", "process", "pulse", "X", "sound path", "ctxsw/s", "pulse cs/s", "ratio", "cs ratio"
    for (o = 1; o in order; o++) {
        k = order[o]; n = c[k]
        for (i = 1; i <= n; i++) { a1[i] = P[k,i]; a2[i] = S[k,i]; a3[i] = X[k,i]; a4[i] = T[k,i]; a5[i] = PC[k,i]; a6[i] = SC[k,i]; a7[i] = TC[k,i] }
        m[k,1] = median(a1, n); m[k,2] = median(a2, n); m[k,3] = median(a3, n); m[k,4] = median(a4, n)
        m[k,5] = median(a5, n); m[k,6] = median(a6, n); m[k,7] = median(a7, n)
    }
    for (o = 1; o in order; o++) {
        k = order[o]
        printf "%-22s %8.3f %8.3f %8.3f %10.3f %10.1f %10.1f %8.2f %8.2f\n", k, m[k,1], m[k,2], m[k,3], m[k,4], m[k,5], m[k,6], m[k,4] / m["baseline",4], m[k,7] / m["baseline",7]
    }
}' "$WORK/runs"
