#!/usr/bin/python3
"""Counts the shots that lost their start in recordings of bench/sound_after_silence.sh.

usage: sound_after_silence.py SHOT.wav N NAME=RECORDING.wav ...

Each recording holds 2N shots, the game's and the plain client's in turn. Each is
found where its first 300 ms match best (above 0.9); it is cut when its first
40 ms are not found above 0.93 within 1 ms of there. Prints a line a shot and
then, for each recording and each client, the count cut and the lowest match.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import findsound  # noqa: E402

HEAD_BOUND = 0.93


def normalised(seg, template):
    """Normalised cross-correlation of `template` at every offset in `seg`."""
    template = template - template.mean()
    n = 1 << int(np.ceil(np.log2(len(seg) + len(template))))
    corr = np.fft.irfft(np.fft.rfft(seg, n) * np.conj(np.fft.rfft(template, n)), n)
    corr = corr[: len(seg) - len(template) + 1]
    csum = np.concatenate(([0.0], np.cumsum(seg * seg)))
    energy = csum[len(template):] - csum[: len(seg) - len(template) + 1]
    r = corr / (np.sqrt(np.maximum(energy, 1e-12)) * np.sqrt(np.sum(template * template)))
    r[energy < 1e-6 * len(template)] = 0
    return r


def shots(path, sound):
    """(time, whole, head, head offset in ms) of every shot in the recording, in order."""
    rec, rate = findsound.read(path)
    template = findsound.resampled(*sound, rate)
    whole, head = template[: int(0.3 * rate)], template[: int(0.04 * rate)]
    r = normalised(rec, whole)
    found, i = [], 0
    while True:
        above = np.nonzero(r[i:] > 0.9)[0]
        if len(above) == 0:
            return found
        j = i + above[0]
        k = j + int(np.argmax(r[j:j + rate // 2]))
        a = max(0, k - int(0.05 * rate))
        rh = normalised(rec[a:k + int(0.05 * rate) + len(head)], head)
        m = int(np.argmax(rh))
        found.append((k / rate, r[k], rh[m], (a + m - k) / rate * 1000))
        i = k + int(0.6 * rate)


def main():
    sound = findsound.read(sys.argv[1])
    count = int(sys.argv[2])
    clients = ("game", "plain")
    status = 0
    summary = []
    for arg in sys.argv[3:]:
        name, path = arg.split("=", 1)
        found = shots(path, sound)
        if len(found) != 2 * count:
            print(f"{name}: {len(found)} shots found, not {2 * count}")
            status = 1
        cut = {c: 0 for c in clients}
        low = {c: 1.0 for c in clients}
        for n, (at, whole, head, offset) in enumerate(found):
            client = clients[n % 2]
            bad = head <= HEAD_BOUND or abs(offset) > 1.0
            cut[client] += bad
            low[client] = min(low[client], head)
            print(f"{name} {client} {n // 2 + 1}: at {at:.3f} s, whole {whole:.3f}, "
                  f"first 40 ms {head:.3f} at {offset:+.2f} ms{'  CUT' if bad else ''}")
        for client in clients:
            shown = sum(1 for n in range(len(found)) if clients[n % 2] == client)
            summary.append(f"{name:8} {client:6} cut {cut[client]} of {shown}, "
                           f"lowest first 40 ms {low[client]:.3f}")
    print("\n".join(summary))
    return status


if __name__ == "__main__":
    sys.exit(main())
