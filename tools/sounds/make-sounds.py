#!/usr/bin/env python3
"""Makes the validator's two result sounds (Debian's Python alone).

Valid.wav: two short rising notes (E6 then A6), a bright "accepted".
Invalid.wav: two lower falling notes (A4 then E4), longer, a clear "refused".
Sine tones with a few soft overtones and smooth edges: no clicks, nothing
harsh at a bus's loudspeaker volume. 16-bit mono at 22050 Hz, well under a
second each.

    python3 tools/sounds/make-sounds.py [output folder]   (default: data/sounds)
"""
import math
import os
import struct
import sys
import wave

RATE = 22050
# Overtones (multiple of the note, relative level): a rounder sound than a
# bare sine, still far from a square wave's buzz.
PARTIALS = ((1, 1.0), (2, 0.25), (3, 0.08))


def note(freq, seconds, level):
    count = int(RATE * seconds)
    attack = int(RATE * 0.008)
    samples = []
    for i in range(count):
        t = i / RATE
        # A quick rise, then an exponential fade, like a struck bell.
        env = min(1.0, i / attack) * math.exp(-4.0 * t / seconds)
        tail = count - i
        if tail < attack:
            env *= tail / attack
        value = sum(a * math.sin(2 * math.pi * freq * k * t) for k, a in PARTIALS)
        samples.append(level * env * value / sum(a for _, a in PARTIALS))
    return samples


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "data", "sounds")
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "Valid.wav"), note(1318.5, 0.09, 0.5) + note(1760.0, 0.16, 0.5))
    write(os.path.join(folder, "Invalid.wav"),
          note(440.0, 0.16, 0.6) + silence(0.04) + note(329.6, 0.28, 0.6))


if __name__ == "__main__":
    main()
