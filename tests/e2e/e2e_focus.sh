#!/usr/bin/env bash
# Sounds are heard only while the game's window is the active window: a shot that
# is sounding when another application takes the focus falls silent, and the next
# shot, with the game active again, is heard.
# usage: e2e_focus.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../../testbed/desktop.sh"
SHOT="$SOURCE/assets/sounds/tiro1.wav"

start_desktop
start_pulse
start_recording "$WORK/sink.wav"
launch_game
xmessage -geometry +700+500 "another application" >/dev/null 2>&1 &
PIDS+=($!)
OTHER=$(wait_window xmessage) || fail "no other application's window"
activate_window "$WIN" || fail "the game window could not be activated"
click_start

# Whether the recording holds any sound from SECONDS on (the null sink is
# otherwise digital silence).
sound_from() {
    /usr/bin/python3 - "$REC_FILE" "$1" <<'PY'
import array, sys
with open(sys.argv[1], "rb") as f:
    f.seek(44 + 2 * int(float(sys.argv[2]) * 44100))
    samples = array.array("h", f.read())
sys.exit(0 if samples and max(map(abs, samples)) > 300 else 1)
PY
}

T1=$(rec_time)
click_fire
# The focus leaves while the shot sounds: once its start is in the recording.
wait_for 10 sound_from "$T1" || fail "the first shot was not heard at all"
activate_window "$OTHER" || fail "the other window could not be activated"
T_AWAY=$(rec_time)
sleep 1.5 # time passing: the stretch in which nothing may be heard
activate_window "$WIN" || fail "the game window could not be activated"
# Some ticks after the window is active again, the game has taken its activation in.
wait_ticks 4 || fail "the play area stood still after the game window was activated again"
T2=$(rec_time)
click_fire
wait_recorded "$(calc "$T2 + 0.8")"
stop_recording

FIRST=$("$FIND" "$WORK/sink.wav" "$SHOT" "$T1" "$(calc "$T1 + 0.5")")
SECOND=$("$FIND" "$WORK/sink.wav" "$SHOT" "$T2" "$(calc "$T2 + 0.5")")
note "first shot: $FIRST; focus left at $T_AWAY; second shot: $SECOND"
correlation_is "$FIRST" ">" 0.7 || fail "the first shot was not heard at all"
correlation_is "$SECOND" ">" 0.7 || fail "the shot after coming back was not heard"
# The silence is judged only if the first shot, 733 ms long and loud for 500 ms,
# was still loud when it began.
[ "$(calc "$T_AWAY + 0.1 < $(found_time "$FIRST") + 0.5")" = 1 ] ||
    fail "the focus left at $T_AWAY s, too late in the first shot to judge its silence"
# From a little after the focus left until the second shot, the sink is silent,
# though the first shot (733 ms) would still be loud there.
/usr/bin/python3 - "$WORK/sink.wav" "$(calc "$T_AWAY + 0.1")" "$(calc "$T2 - 0.1")" <<'PY' ||
import sys, wave
import numpy as np
with wave.open(sys.argv[1]) as w:
    rate = w.getframerate()
    x = np.frombuffer(w.readframes(w.getnframes()), np.int16) / 32768
a, b = int(float(sys.argv[2]) * rate), int(float(sys.argv[3]) * rate)
rms = float(np.sqrt(np.mean(x[a:b] ** 2)))
print(f"-- level while another application was active: {20 * np.log10(rms + 1e-9):.1f} dBFS")
sys.exit(0 if rms < 0.003 else 1)
PY
    fail "sound was heard while another application was active"
close_game
echo "PASS"
