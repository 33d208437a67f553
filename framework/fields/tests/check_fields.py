#!/usr/bin/python3
"""Recomputes the array-field kernels' cases (fields_driver) with numpy from
their rules and compares element by element."""
import math
import subprocess
import sys

import numpy as np

MASK32 = 0xFFFFFFFF
MASK64 = 0xFFFFFFFFFFFFFFFF


def fill(count, mul, mod):
    return np.array([(i * mul) % mod for i in range(count)], dtype=np.int64)


def stretch(v, low, high, top):
    out = (v - low) * top
    # integer division truncating toward zero
    q = np.where(out >= 0, out // (high - low), -((-out) // (high - low)))
    return np.clip(q, 0, top)


def row_state(seed, row, part):
    z = ((seed & MASK32) << 32) ^ ((row & MASK32) << 1) ^ (part & 1)
    z = (z + 0x9E3779B97F4A7C15) & MASK64
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
    z ^= z >> 31
    return (z ^ (z >> 32)) & MASK32


def gaussian(state, maximum):
    state = (state * 214013 + 2531011) & MASK32
    first = (state >> 16) & 0x7FFF
    state = (state * 214013 + 2531011) & MASK32
    second = (state >> 16) & 0x7FFF
    u = first / 32767.0
    if u == 0.0:
        u = 1.0
    r = math.sqrt(-2.0 * math.log(u))
    t = second / 32767.0 * 2.0 * math.pi
    half = maximum // 2
    k = 54.61333333333334 if maximum == 32768 else maximum / 60.0
    v = math.cos(t) * r * math.sqrt(half) * k + half + math.sin(t) * r * 20.0
    if v < 0:
        return state, 0
    if v > maximum:
        return state, maximum
    return state, int(v + 0.5)


def noise(w, h, planes, colour, seed, amplitude):
    a = np.zeros((h, w, planes), dtype=np.int64)
    for y in range(h):
        for part in (0, 1):
            if part == 0 and colour >= 100:
                continue
            if part == 1 and colour < 1:
                continue
            p0 = 0 if part == 0 else (0 if colour >= 100 else 1)
            count = 1 if part == 0 else 3
            st = row_state(seed, y, part)
            for x in range(w):
                for p in range(count):
                    st, v = gaussian(st, amplitude)
                    a[y, x, p0 + p] = v
    return a.ravel()


def resample(src, sw, sh, nearest, left, top, right, bottom, pw, ph, dw, dh):
    s = src.reshape(sh, sw).astype(np.float64)
    out = np.zeros((dh, dw), dtype=np.int64)
    for y in range(top, bottom):
        for x in range(left, right):
            if nearest:
                v = s[min(y * sh // ph, sh - 1), min(x * sw // pw, sw - 1)]
            else:
                sx = (x + 0.5) * (sw / pw) - 0.5
                sy = (y + 0.5) * (sh / ph) - 0.5
                ix, iy = math.floor(sx), math.floor(sy)
                tx, ty = sx - ix, sy - iy
                g = lambda xx, yy: s[min(max(yy, 0), sh - 1), min(max(xx, 0), sw - 1)]
                t0 = g(ix, iy) * (1 - tx) + g(ix + 1, iy) * tx
                t1 = g(ix, iy + 1) * (1 - tx) + g(ix + 1, iy + 1) * tx
                v = int(t0 * (1 - ty) + t1 * ty + 0.5)
            out[y - top, x - left] = int(v)
    return out.ravel()


def pattern(kind, w, h):
    out = np.zeros((h, w), dtype=np.int64)
    for y in range(h):
        for x in range(w):
            px, py = x & 1, y & 1
            if kind == 1:
                v = (px ^ py) * 255
            elif kind == 2:
                v = 0 if (px ^ py) else 255
            elif kind == 3:
                v = (px | py) * 255
            elif kind == 4:
                v = (px & py) * 255
            else:
                dx = (x + 0.5) / w - 0.5
                dy = (y + 0.5) / h - 0.5
                v = py * 255 if abs(dx) >= abs(dy) else px * 255
            out[y, x] = v
    return out.ravel()


def expected():
    e = {}
    e["stretch8"] = stretch(fill(7 * 5 * 2, 13, 256), 20, 200, 255)
    e["stretch16"] = stretch(fill(4 * 3, 2999, 40000), 1000, 30000, 32768)
    src = fill(35, 37, 256)
    e["resample_bilinear"] = resample(src, 7, 5, 0, 2, 1, 9, 6, 11, 8, 7, 5)
    e["resample_nearest"] = resample(src, 7, 5, 1, 2, 1, 9, 6, 11, 8, 7, 5)
    e["noise16_colour50"] = noise(6, 4, 4, 50, 77, 32768)
    e["noise16_colour100"] = noise(6, 4, 3, 100, -5, 32768)
    e["noise8_mono"] = noise(9, 3, 1, 0, 12345, 255)
    for k in range(1, 6):
        e["pattern%d" % k] = pattern(k, 9, 7)
    return e


def main():
    out = subprocess.run(sys.argv[1:], check=True, capture_output=True, text=True).stdout
    got = {}
    for line in out.splitlines():
        parts = line.split()
        got[parts[0]] = np.array([int(v) for v in parts[1:]], dtype=np.int64)
    failed = 0
    for name, want in expected().items():
        have = got.get(name)
        if have is None or have.shape != want.shape or not np.array_equal(have, want):
            failed += 1
            print("MISMATCH %s\n  want %s\n  have %s" % (name, want.tolist(), None if have is None else have.tolist()))
        else:
            print("ok %s (%d values)" % (name, want.size))
    print("%d cases, %d failed" % (len(expected()), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
