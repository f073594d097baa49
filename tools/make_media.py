#!/usr/bin/env python3
"""Generates the program's own alarm sounds and the message window's default
picture into data/ (standard library only):

    tools/make_media.py [data-folder]

Sounds: 8 kHz, 8-bit mono waves, a few KB each. Picture: a 125 x 41 PNG.
The output is deterministic, so running it again changes no file."""

import math
import os
import struct
import sys
import wave
import zlib

RATE = 8000


def tone(freqs, seconds, volume=0.6):
    """A tone gliding from freqs[0] to freqs[-1], with short ramps at the ends."""
    n = int(RATE * seconds)
    ramp = min(int(RATE * 0.005), n // 4)
    out, phase = [], 0.0
    for i in range(n):
        f = freqs[0] + (freqs[-1] - freqs[0]) * i / max(n - 1, 1)
        phase += 2 * math.pi * f / RATE
        edge = min(i, n - 1 - i)
        gain = volume * (edge / ramp if edge < ramp else 1.0)
        # A little of the octave gives the beep some body.
        out.append(gain * (0.8 * math.sin(phase) + 0.2 * math.sin(2 * phase)))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write_wave(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(bytes(max(0, min(255, round(128 + 127 * s))) for s in samples))


def sounds():
    short = tone([1000], 0.1)
    long_ = tone([1000], 0.6)
    tri = []
    for k in range(3):
        tri += tone([1000], 0.2) + (silence(0.15) if k < 2 else [])
    alarm = []
    for _ in range(6):
        for f in (500, 600, 700):
            alarm += tone([f], 0.06)
    permanent = tone([500, 800], 0.4) + silence(0.1)
    return {"SBeep": short, "LBeep": long_, "TriBeep": tri, "Alarm": alarm, "Permanent": permanent}


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    head = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(png_chunk(b"IHDR", head))
        f.write(png_chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(png_chunk(b"IEND", b""))


def picture(x, y):
    """A bell with sound waves on a blue plate with a darker frame."""
    w, h = 125, 41
    if x in (0, w - 1) or y in (0, h - 1):
        return (30, 60, 110)
    shade = int(40 * y / h)
    back = (70 - shade // 2, 120 - shade, 190 - shade)
    white = (250, 250, 245)
    # Bell: a dome over a flared body, a rim and a clapper, centred at x 24.
    cx, dx = 24, abs(x - 24)
    if 8 <= y <= 26 and dx <= 5 + (y - 8) * 0.45 and (y >= 13 or (dx * dx + (y - 13) ** 2) <= 36):
        return white
    if 27 <= y <= 29 and dx <= 15:
        return white
    if (x - cx) ** 2 + (y - 32) ** 2 <= 6:
        return white
    if 5 <= y <= 7 and dx <= 1:
        return white
    # Three arcs on each side of the bell.
    for r in (18, 23, 28):
        d = math.hypot(x - cx, (y - 19) * 1.1)
        if abs(d - r) < 1.1 and abs(y - 19) < r * 0.55:
            return white
    # Three bars standing for a message's text.
    for row, length in ((9, 60), (19, 48), (29, 54)):
        if row <= y <= row + 3 and 62 <= x <= 62 + length - 8:
            return (215, 228, 245)
    return back


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    os.makedirs(os.path.join(root, "Sounds"), exist_ok=True)
    os.makedirs(os.path.join(root, "Pictures"), exist_ok=True)
    for name, samples in sounds().items():
        write_wave(os.path.join(root, "Sounds", name + ".wav"), samples)
    write_png(os.path.join(root, "Pictures", "Default.png"), 125, 41, picture)


if __name__ == "__main__":
    main()
