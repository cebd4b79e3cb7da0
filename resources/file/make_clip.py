#!/usr/bin/python3
"""Writes aud.pcm: the built-in audio clip that clip-reference packets play from.

Five seconds of signed 16-bit little-endian mono at 8000 Hz (80000 bytes): a soft two-note pad
(C5 and G5) at about -24 dBFS with a slow swell, faded in and out so that it never clicks.
Every 1024-sample block carries sound, so any clip reference plays something audible.

Run: /usr/bin/python3 resources/file/make_clip.py
"""
import math
import os
import struct

RATE = 8000
SECONDS = 5
LEVEL = 0.063          # peak of the sum of the partials, about -24 dBFS
FADE = 0.02            # seconds


def sample(i):
    t = i / float(RATE)
    swell = 0.8 + 0.2 * math.sin(2 * math.pi * 0.5 * t)
    tone = (0.6 * math.sin(2 * math.pi * 523.25 * t)
            + 0.3 * math.sin(2 * math.pi * 783.99 * t)
            + 0.1 * math.sin(2 * math.pi * 1046.5 * t))
    edge = min(1.0, t / FADE, (SECONDS - t) / FADE)
    return int(round(32767 * LEVEL * swell * tone * edge))


def main():
    count = RATE * SECONDS
    data = struct.pack("<%dh" % count, *(sample(i) for i in range(count)))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "aud.pcm")
    with open(path, "wb") as out:
        out.write(data)
    print("%s %d bytes" % (path, len(data)))


if __name__ == "__main__":
    main()
