#!/usr/bin/env bash
# What the title screen costs the sound server: its wake-ups (context switches of
# all its threads) and CPU time over SECONDS with Morvane on its title screen,
# against the same with a bare Qt window (baseline_window on OpenAL's null output:
# no sound client at all), in interleaved rounds; medians and the ratio.
# usage: bench/sound_idle.sh [--build DIR] [--rounds N] [--seconds S]
#   MORVANE_SOUND_SERVER=pulse|pulse-suspend|pipewire chooses the server.
set -euo pipefail
BUILD=build ROUNDS=3 SECONDS_=20
while [ $# -gt 0 ]; do
    case $1 in
    --build) BUILD=$2; shift 2 ;;
    --rounds) ROUNDS=$2; shift 2 ;;
    --seconds) SECONDS_=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--rounds N] [--seconds S]" >&2; exit 2 ;;
    esac
done
BUILD=$(cd "$BUILD" && pwd)
. "$(dirname "$0")/../testbed/desktop.sh"

# Context switches and CPU ticks (1/100 s) of every thread of the server's processes.
server_counts() {
    local pid switches=0 ticks=0 s t
    for pid in "${SOUND_PIDS[@]}"; do
        s=$(cat /proc/"$pid"/task/*/status 2>/dev/null |
            awk '/^(nonv|v)oluntary_ctxt_switches/{n += $2} END{print n + 0}')
        t=$(awk '{print $14 + $15}' /proc/"$pid"/stat)
        switches=$((switches + s)) ticks=$((ticks + t))
    done
    echo "$switches $ticks"
}

start_desktop
start_pulse
note "server: $SOUND_SERVER, processes ${SOUND_PIDS[*]}"
declare -A WAKE CPU
for round in $(seq "$ROUNDS"); do
    for variant in game baseline; do
        if [ "$variant" = game ]; then
            "$BUILD/morvane" >"$WORK/$variant.out" 2>&1 &
        else
            ALSOFT_DRIVERS=null "$BUILD/bench/baseline_window" >"$WORK/$variant.out" 2>&1 &
        fi
        pid=$!
        PIDS+=($pid)
        sleep 3 # started, and the window shown
        read -r s0 t0 < <(server_counts)
        sleep "$SECONDS_"
        read -r s1 t1 < <(server_counts)
        [ "$variant" = game ] && pactl list sinks | grep -E '^\s*Latency' | sed 's/^\s*/-- sink /'
        kill "$pid"; wait "$pid" 2>/dev/null || true
        WAKE[$variant]+="$(calc "($s1 - $s0) / $SECONDS_") "
        CPU[$variant]+="$(calc "($t1 - $t0) * 10") "
        note "round $round $variant: $(calc "($s1 - $s0) / $SECONDS_") wake-ups/s, $(calc "($t1 - $t0) * 10") ms CPU in $SECONDS_ s"
        sleep 1
    done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END{print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
gw=$(median <<<"${WAKE[game]}") bw=$(median <<<"${WAKE[baseline]}")
gc=$(median <<<"${CPU[game]}") bc=$(median <<<"${CPU[baseline]}")
printf '%-10s %14s %22s\n' "" "wake-ups/s" "CPU ms in $SECONDS_ s"
printf '%-10s %14s %22s\n' game "$gw" "$gc" baseline "$bw" "$bc"
printf '%-10s %14s %22s\n' ratio "$(calc "$bw > 0 ? $gw / $bw : 0")" "$(calc "$bc > 0 ? $gc / $bc : 0")"
echo "(server $SOUND_SERVER; CPU counted in ticks of 10 ms; medians of $ROUNDS rounds)"
