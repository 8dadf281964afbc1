#!/usr/bin/env bash
# Figures of the real game on a desktop: Xvfb with openbox and a PulseAudio null
# sink, all started here and stopped at the end.
#   - time from launch to the window on screen (5 launches)
#   - CPU while idle for 10 s, peak memory
#   - CPU of a running game over 20 s
#   - the tick period over a whole crossing (330 ticks), with the worst gap
#   - the sound output's latency, reported and measured
# usage: bench/run_desktop_benchmarks.sh [BUILD_DIR]
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-$HERE/../build}
. "$HERE/../tests/e2e/desktop.sh"
start_desktop
start_pulse
HZ=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

for run in 1 2 3 4 5; do
    T0=$(date +%s.%N)
    "$BUILD/morvane" >/dev/null 2>&1 &
    GAME=$!
    WIN=$(wait_window Morvane) || fail "no window"
    T1=$(date +%s.%N)
    echo "launch to window on screen: $(calc "int(($T1 - $T0) * 1000)") ms"
    if [ "$run" -lt 5 ]; then
        kill "$GAME"; wait "$GAME" 2>/dev/null || true
    fi
done
PIDS+=($GAME)
sleep 1
read -r CX CY CW CH < <(client_geometry "$WIN")
C0=$(cpu_ticks "$GAME"); sleep 10; C1=$(cpu_ticks "$GAME")
echo "CPU while idle for 10 s: $(calc "($C1 - $C0) * 100 / $HZ / 10") % of one core"
click_at $((CX + 53)) $((CY + 282)) # Iniciar
sleep 1
C0=$(cpu_ticks "$GAME"); sleep 20; C1=$(cpu_ticks "$GAME")
echo "CPU while playing for 20 s: $(calc "($C1 - $C0) * 100 / $HZ / 20") % of one core"
echo "peak memory: $(awk '/VmHWM/{print $2, $3}' "/proc/$GAME/status")"
echo "pulseaudio CPU is not counted above."
kill "$GAME"; wait "$GAME" 2>/dev/null || true

"$BUILD/bench/tick_period"
"$BUILD/bench/latency" morvane_sink.monitor
