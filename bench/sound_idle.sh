#!/usr/bin/env bash
# What the game's sound output costs the sound server: its wake-ups (context
# switches of all its threads) and CPU time over SECONDS, in interleaved rounds;
# medians and the ratios.
# - By default, with Morvane on its title screen (its output resting) against a
#   bare Qt window (baseline_window on OpenAL's null output: no sound client at all).
# - With --shots, with a shot every 2 s played by the game's output (play_sounds),
#   against the game's PulseAudio stream playing the same ("stream", as where no
#   PipeWire daemon runs, and today's output on PipeWire) and against no client.
# usage: bench/sound_idle.sh [--build DIR] [--rounds N] [--seconds S] [--shots]
#   MORVANE_SOUND_SERVER=pulse|pulse-suspend|pipewire chooses the server.
set -euo pipefail
BUILD=build ROUNDS=3 SECONDS_=20 SHOTS=0
while [ $# -gt 0 ]; do
    case $1 in
    --build) BUILD=$2; shift 2 ;;
    --rounds) ROUNDS=$2; shift 2 ;;
    --seconds) SECONDS_=$2; shift 2 ;;
    --shots) SHOTS=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--rounds N] [--seconds S] [--shots]" >&2; exit 2 ;;
    esac
done
BUILD=$(cd "$BUILD" && pwd)
. "$(dirname "$0")/../testbed/desktop.sh"

# Context switches and CPU ticks (1/100 s) of every thread of the server's
# processes: the sums, then each process's ticks.
server_counts() {
    local pid switches=0 ticks=0 s t each=()
    for pid in "${SOUND_PIDS[@]}"; do
        s=$(cat /proc/"$pid"/task/*/status 2>/dev/null |
            awk '/^(nonv|v)oluntary_ctxt_switches/{n += $2} END{print n + 0}')
        t=$(awk '{print $14 + $15}' /proc/"$pid"/stat)
        switches=$((switches + s)) ticks=$((ticks + t))
        each+=("$t")
    done
    echo "$switches $ticks ${each[*]}"
}

# A shot every 2 s from 2 s on, for the whole count.
SHOT_ARGS=()
for ms in $(seq 2000 2000 $(((SECONDS_ + 2) * 1000))); do SHOT_ARGS+=("$ms:0"); done

if [ "$SHOTS" = 1 ]; then
    VARIANTS=(game stream none) BASE=stream
else
    VARIANTS=(game baseline) BASE=baseline
    start_desktop
fi
start_pulse
NAMES=()
for pid in "${SOUND_PIDS[@]}"; do NAMES+=("$(cat /proc/"$pid"/comm)"); done
note "server: $SOUND_SERVER, processes ${SOUND_PIDS[*]} (${NAMES[*]})"
declare -A WAKE CPU EACH
for round in $(seq "$ROUNDS"); do
    for variant in "${VARIANTS[@]}"; do
        pid=
        case $variant in
        game) if [ "$SHOTS" = 1 ]; then
                  "$BUILD/tests/audio/play_sounds" "${SHOT_ARGS[@]}" >"$WORK/$variant.out" 2>&1 &
              else
                  "$BUILD/morvane" >"$WORK/$variant.out" 2>&1 &
              fi ;;
        stream) "$BUILD/tests/audio/play_sounds" --stream "${SHOT_ARGS[@]}" >"$WORK/$variant.out" 2>&1 & ;;
        baseline) ALSOFT_DRIVERS=null "$BUILD/bench/baseline_window" >"$WORK/$variant.out" 2>&1 & ;;
        none) sleep $((SECONDS_ + 5)) & ;;
        esac
        pid=$!
        PIDS+=($pid)
        sleep 3 # started, the window shown, the first shot played
        read -r -a c0 < <(server_counts)
        sleep "$SECONDS_"
        read -r -a c1 < <(server_counts)
        s0=${c0[0]} t0=${c0[1]} s1=${c1[0]} t1=${c1[1]} e0=("${c0[@]:2}") e1=("${c1[@]:2}")
        [ "$variant" = game ] && [ "$SOUND_SERVER" != pipewire ] &&
            pactl list sinks | grep -E '^\s*Latency' | sed 's/^\s*/-- sink /'
        [ "$SHOTS" = 1 ] && [ "$variant" != none ] && note "$variant: $(head -n1 "$WORK/$variant.out")"
        kill "$pid"; ended_on_term "$pid" "$variant"
        forget_pids "$pid"
        WAKE[$variant]+="$(calc "($s1 - $s0) / $SECONDS_") "
        CPU[$variant]+="$(calc "($t1 - $t0) * 10") "
        each=
        for i in "${!NAMES[@]}"; do
            ms=$(((e1[i] - e0[i]) * 10))
            EACH[$variant,$i]+="$ms "
            each+=" ${NAMES[i]} $ms"
        done
        note "round $round $variant: $(calc "($s1 - $s0) / $SECONDS_") wake-ups/s, $(calc "($t1 - $t0) * 10") ms CPU in $SECONDS_ s (ms:$each)"
        sleep 1
    done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END{print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf '%-10s %14s %22s   %s\n' "" "wake-ups/s" "CPU ms in $SECONDS_ s" "CPU ms a process: ${NAMES[*]}"
bw=$(median <<<"${WAKE[$BASE]}") bc=$(median <<<"${CPU[$BASE]}")
for variant in "${VARIANTS[@]}"; do
    each=
    for i in "${!NAMES[@]}"; do each+=" $(median <<<"${EACH[$variant,$i]}")"; done
    printf '%-10s %14s %22s  %s\n' "$variant" "$(median <<<"${WAKE[$variant]}")" "$(median <<<"${CPU[$variant]}")" "$each"
done
gw=$(median <<<"${WAKE[game]}") gc=$(median <<<"${CPU[game]}")
printf '%-10s %14s %22s\n' "game/$BASE" "$(calc "$bw > 0 ? $gw / $bw : 0")" "$(calc "$bc > 0 ? $gc / $bc : 0")"
echo "(server $SOUND_SERVER; CPU counted in ticks of 10 ms; medians of $ROUNDS rounds)"
