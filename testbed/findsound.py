#!/usr/bin/python3
"""Finds a game sound in a recording of the sound output.

usage: findsound.py [--remove=OTHER.wav@SECONDS ...] [--length=SECONDS]
                    RECORDING.wav SOUND.wav [FROM_SECONDS [TO_SECONDS]]

Prints "time=<s> correlation=<r>" for the best match: the normalised
cross-correlation of the sound (resampled to the recording's rate) with each
stretch of the recording, searched between FROM and TO seconds. Each --remove first takes another sound
out of the recording where it was found (near SECONDS), so that a sound that
overlaps it can be found too. --length matches only the sound's first SECONDS
(0.3 unless given), which tells whether its start was heard.
"""
import sys
import wave

import numpy as np


def read(path):
    with wave.open(path, "rb") as w:
        rate, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
        data = w.readframes(w.getnframes())
    if width == 1:
        x = (np.frombuffer(data, np.uint8).astype(np.float64) - 128) / 128
    else:
        x = np.frombuffer(data, np.int16).astype(np.float64) / 32768
    return x.reshape(-1, channels).mean(axis=1), rate


def resampled(sound, sound_rate, rate):
    t = np.arange(int(len(sound) * rate / sound_rate)) / rate
    return np.interp(t, np.arange(len(sound)) / sound_rate, sound)


def remove(rec, rate, path, at):
    """Subtracts a sound found within 30 ms of `at`: placed at its best offset, then
    fitted with a short filter, which absorbs the output's own resampling."""
    other = resampled(*read(path), rate)
    best, best_i = -1.0, 0
    for i in range(max(0, int((at - 0.03) * rate)), int((at + 0.03) * rate)):
        seg = rec[i:i + len(other)]
        score = abs(float(seg @ other[: len(seg)]))
        if score > best:
            best, best_i = score, i
    taps = 7
    lo = max(0, best_i - taps // 2)
    n = min(len(other), len(rec) - lo - taps)
    basis = np.stack([np.concatenate((np.zeros(k), other[: n - k])) for k in range(taps)], axis=1)
    target = rec[lo:lo + n]
    weights, *_ = np.linalg.lstsq(basis, target, rcond=None)
    rec[lo:lo + n] = target - basis @ weights


def main():
    args = [a for a in sys.argv[1:] if not a.startswith(("--remove=", "--length="))]
    length = 0.3
    rec, rate = read(args[0])
    rec = rec.copy()
    for a in sys.argv[1:]:
        if a.startswith("--remove="):
            path, at = a[len("--remove="):].rsplit("@", 1)
            remove(rec, rate, path, float(at))
        elif a.startswith("--length="):
            length = float(a[len("--length="):])
    sound, sound_rate = read(args[1])
    start = float(args[2]) if len(args) > 2 else 0.0
    stop = float(args[3]) if len(args) > 3 else len(rec) / rate
    template = resampled(sound, sound_rate, rate)
    # By default the first 300 ms: they carry the sound's character and are free of
    # later overlaps.
    template = template[: int(length * rate)]
    template -= template.mean()
    a, b = int(start * rate), min(len(rec), int(stop * rate) + len(template))
    seg = rec[a:b]
    if len(seg) < len(template):
        print("time=nan correlation=0")
        return 1
    n = 1 << int(np.ceil(np.log2(len(seg) + len(template))))
    corr = np.fft.irfft(np.fft.rfft(seg, n) * np.conj(np.fft.rfft(template, n)), n)
    corr = corr[: len(seg) - len(template) + 1]
    csum = np.concatenate(([0.0], np.cumsum(seg * seg)))
    energy = csum[len(template):] - csum[: len(seg) - len(template) + 1]
    norm = np.sqrt(np.maximum(energy, 1e-12)) * np.sqrt(np.sum(template * template))
    r = corr / norm
    r[energy < 1e-6 * len(template)] = 0  # silence correlates with nothing
    i = int(np.argmax(r))
    print(f"time={(a + i) / rate:.4f} correlation={r[i]:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
