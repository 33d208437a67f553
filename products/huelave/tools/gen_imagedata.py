#!/usr/bin/python3
"""Draws the picture that the B key shows in Huelave's dialog: a lakeside
scene at dusk beside a grey card and a row of colour patches, as a 24-bit
Windows bitmap named imagedata.dll (the name the product looks for).

  gen_imagedata.py OUT_FILE
"""
import math
import struct
import sys

W, H = 720, 440


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def ridge(x, base, amp, freq, phase):
    return base - amp * (0.55 * math.sin(x * freq + phase) + 0.3 * math.sin(x * freq * 2.7 + phase * 1.9) +
                         0.15 * math.sin(x * freq * 6.1 + phase * 0.7))


def scene(x, y):
    horizon = 250
    sun = (470, 150)
    if y < horizon:
        sky = mix((52, 78, 140), (250, 176, 110), (y / horizon) ** 1.6)
        d = math.hypot(x - sun[0], y - sun[1])
        if d < 34:
            sky = mix((255, 246, 210), sky, (d / 34) ** 4)
        else:
            sky = mix(sky, (255, 214, 150), max(0.0, 1 - d / 260) * 0.5)
        if y > ridge(x, 205, 55, 0.011, 0.4):
            sky = mix((92, 84, 110), (70, 66, 88), (y - 150) / 100)
        if y > ridge(x, 232, 30, 0.021, 2.2):
            sky = mix((60, 70, 58), (40, 52, 42), (y - 200) / 50)
        return sky
    # The lake mirrors the sky with ripples and darkens toward the shore.
    my = 2 * horizon - y + 3 * math.sin(x * 0.09 + y * 0.4)
    top = scene(x, max(0, min(horizon - 1, int(my))))
    water = mix(top, (30, 46, 66), 0.35 + 0.4 * (y - horizon) / (H - horizon))
    if y > 400:
        water = mix((88, 74, 56), (64, 52, 40), (y - 400) / 40)
    return water


PATCHES = [(115, 82, 68), (194, 150, 130), (98, 122, 157), (87, 108, 67), (133, 128, 177), (103, 189, 170),
           (214, 126, 44), (80, 91, 166), (193, 90, 99), (94, 60, 108), (157, 188, 64), (224, 163, 46)]


def pixel(x, y):
    # A grey card and a chart of twelve patches on the left, the scene beside them.
    if x < 150:
        if 20 <= y < 120 and 20 <= x < 130:
            return (128, 128, 128)
        if 140 <= y < 420 and 20 <= x < 130:
            row, col = (y - 140) // 47, (x - 20) // 55
            if (y - 140) % 47 < 42 and (x - 20) % 55 < 50 and row < 6:
                return PATCHES[row * 2 + col]
        return (38, 38, 40)
    return tuple(clamp(v) for v in scene(x - 150 + 70, y))


def main():
    out = sys.argv[1]
    row_bytes = (W * 3 + 3) & ~3
    data = bytearray()
    for y in range(H - 1, -1, -1):
        row = bytearray()
        for x in range(W):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b'\0' * (row_bytes - W * 3)
        data += row
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(out, 'wb') as f:
        f.write(header + info + data)


if __name__ == '__main__':
    main()
