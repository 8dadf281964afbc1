#!/usr/bin/env bash
# Click to shot in the sink: the page's "DISPARAR" against a minimal page that
# starts the same buffer in its click handler, in Debian's Chromium on a PulseAudio
# null sink of the test desktop's; medians, their ratio (goal: at most 1.1), and
# each context's base and output latency.
# usage: bench/web_click.sh [CLICKS]   (20 of each; needs build/ and build-web/)
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
. "$SOURCE/testbed/desktop.sh" || exit 1
CLICKS=${1:-20}
mkdir -p "$WORK/minimal"
cp "$SOURCE/assets/sounds/tiro1.wav" "$WORK/minimal/"
cat >"$WORK/minimal/index.html" <<'HTML'
<!DOCTYPE html><html><head><meta charset="utf-8"><title>minimal</title></head><body>
<button id="play">play</button><script>
// The same samples as the page's shot, made into a buffer the same way.
const context = new AudioContext({ latencyHint: 'interactive' });
let buffer;
fetch('tiro1.wav').then((r) => r.arrayBuffer()).then((bytes) => {
  const samples = new Uint8Array(bytes, 44);
  buffer = new AudioBuffer({ numberOfChannels: 1, length: samples.length, sampleRate: 11025 });
  const channel = buffer.getChannelData(0);
  for (let i = 0; i < samples.length; ++i) channel[i] = (samples[i] - 128) / 128;
  window.ready = true;
});
document.getElementById('play').addEventListener('click', () => {
  context.resume();
  const source = new AudioBufferSourceNode(context, { buffer });
  source.connect(context.destination);
  source.start();
});
window.morvaneLatency = () => `base=${(context.baseLatency * 1000).toFixed(1)}ms output=${(context.outputLatency * 1000).toFixed(1)}ms`;
</script></body></html>
HTML
start_pulse
start_recording "$WORK/sink.wav"
REC_FILE=$WORK/sink.wav node "$SOURCE/bench/web_click.js" "$WORK/minimal" "$CLICKS" >"$WORK/clicks" 2>&1 &
PIDS+=($!)
wait "${PIDS[-1]}" || { cat "$WORK/clicks" >&2; fail "the clicks failed"; }
sleep 1
stop_recording
grep '^latency' "$WORK/clicks"
declare -A took
while read -r _ name at; do
    found=$("$FIND" "$WORK/sink.wav" "$SOURCE/assets/sounds/tiro1.wav" "$(calc "$at - 0.02")" "$(calc "$at + 0.4")")
    correlation_is "$found" ">" 0.9 || { note "$name click at $at: not found ($found)"; continue; }
    took[$name]+="$(calc "($(found_time "$found") - $at) * 1000") "
done < <(grep '^click' "$WORK/clicks")
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
PAGE=$(median <<<"${took[page]:-}")
FLOOR=$(median <<<"${took[minimal]:-}")
echo "click to shot in the sink: page median $PAGE ms ($(wc -w <<<"${took[page]:-}") clicks), minimal page median $FLOOR ms ($(wc -w <<<"${took[minimal]:-}") clicks)"
echo "ratio $(calc "$PAGE / $FLOOR"); goal at most 1.1"
