#!/usr/bin/python3
"""Displacement transforms and their pass against a numpy transcription of the
mapping rules and sampling taps; the bilinear pass also against cv2.remap."""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

DRIVER = sys.argv[1]
failures = []


def run(*args):
    out = subprocess.run([DRIVER, *map(str, args)], capture_output=True, text=True, check=True).stdout
    return out


def grid(*args):
    out = run("map", *args)
    if out.startswith("refused"):
        return None, int(out.split()[1])
    a = np.array([[float(v) for v in line.split()] for line in out.splitlines()])
    return a, 0


class Base:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.cx, self.cy = (w - 1) / 2, (h - 1) / 2
        self.R = math.sqrt(self.cx ** 2 + self.cy ** 2)


def place(x, cx, cy, dx, dy, d, r):
    if dx == 0:
        return x, (cy - r if dy < 0 else cy + r)
    return cx + r * dx / d, cy + r * dy / d


def radial(b, x, y, ox, oy, rad, rule, keep_zero=True, keep_far=True):
    cx, cy = b.cx + ox, b.cy + oy
    dx, dy = x - cx, y - cy
    d = math.sqrt(dx * dx + dy * dy)
    if (keep_zero and d == 0) or (keep_far and d > rad):
        return x, y, True
    return (*place(x, cx, cy, dx, dy, d, rule(d)), True)


def lens(w, h, rad, ox, oy):
    b = Base(w, h)
    return lambda x, y: radial(b, x, y, ox, oy, rad, lambda d: math.sin(d / b.R * math.pi * 0.5) * d)


def pinch(w, h, rad, amount, ox, oy):
    b = Base(w, h)
    return lambda x, y: radial(b, x, y, ox, oy, rad, lambda d: max(0.0, (1 - d / b.R) * amount + d))


def attractor(w, h, strength, ox, oy, prof, k):
    b = Base(w, h)

    def f(t):
        if prof == 0: return 1 - t * k
        if prof == 1: return math.sin(k * math.pi * t)
        if prof == 2: return math.cos(t * math.pi * k) * 0.5 + 0.5
        if prof == 3:
            u = -(t * k)
            return u + u * u
        if prof == 4:
            u = t - 0.7
            return (18 * u ** 3 + 12 * u * u + u - 2) * 0.5 + 1.5
        if prof == 5: return math.atan(t * k)
        return 0.0
    return lambda x, y: radial(b, x, y, ox, oy, math.inf,
                               lambda d: max(0.0, f(d / b.R) * strength + d), keep_far=False)


def wow(w, h, rad, prof):
    b = Base(w, h)

    def r(d):
        t = d / b.R
        s = math.sin(t * math.pi * 0.125) if prof == 1 else t
        return (1 - s) * d
    return lambda x, y: radial(b, x, y, 0, 0, rad, r)


def ripple(w, h, rad, amp, waves, ox, oy, prof):
    b = Base(w, h)

    def r(d):
        q = d / rad
        g = {1: 1 - q, 2: (1 - q) ** 2, 3: math.sin(math.pi * 0.5 * q), 4: math.cos(math.pi * 0.5 * q)}.get(prof, 1)
        return d + math.sin(math.pi * q * waves) * amp * g
    return lambda x, y: radial(b, x, y, ox, oy, rad, r, keep_zero=False)


def spin(w, h, rad, ang, ox, oy, k=None):
    b = Base(w, h)
    a0 = ang * math.acos(-1) / 180

    def m(x, y):
        cx, cy = b.cx + ox, b.cy + oy
        dx, dy = x - cx, y - cy
        d = math.sqrt(dx * dx + dy * dy)
        if d == 0 or d > rad:
            return x, y, True
        t = d / rad
        a = (1 - t if k is None else 1 - math.cos(t * k) * t) * a0
        return cx + dx * math.cos(a) - dy * math.sin(a), cy + dx * math.sin(a) + dy * math.cos(a), True
    return m


def ellipse(w, h, a, bb, ox, oy, mode):
    b = Base(w, h)

    def m(x, y):
        u, v = x - ox, y - oy
        X, Y = x, y
        if u < 0 or v < 0 or u > w or v > h:
            return X, Y, False
        if mode in (1, 2):
            s = (1 - (u - b.cx) ** 2 / (a * a)) * bb * bb
            if s <= 0: return X, Y, False
            hh = math.sqrt(s)
            Y = (v - (b.cy - hh)) / (2 * hh) * h
            X = u
        if mode in (0, 2):
            s = (1 - (v - b.cy) ** 2 / (bb * bb)) * a * a
            if s <= 0: return X, Y, False
            hh = math.sqrt(s)
            X = (u - (b.cx - hh)) / (2 * hh) * w
            if mode == 0: Y = v
        return X, Y, True
    return m


def offset(w, h, sx, sy, wrap):
    def m(x, y):
        X, Y = x - sx, y - sy
        if wrap in (1, 2):
            if X < 0: X += w
            elif X > w - 1: X -= w
        if wrap in (1, 3):
            if Y < 0: Y += h
            elif Y > h - 1: Y -= h
        return X, Y, True
    return m


def shift_map(b, table, by_row):
    def col(x, y, w, h, cy):
        if not x < len(table): return w, y
        if x < 0: return 0, y
        s = table[int(x)]
        r = (h - 1) - s
        if y >= s:
            d = y - s
            return x, (d / r * cy + cy if d != 0 and r != 0 else y)
        return x, (y * cy / s if s != 0 else y)

    def m(x, y):
        if by_row:
            Y, X = col(y, x, b.h, b.w, b.cx)
            return X, Y, True
        X, Y = col(x, y, b.w, b.h, b.cy)
        return X, Y, True
    return m


def lineslice(w, h, a, e, direction):
    b = Base(w, h)
    n = h if direction == 1 else w
    table = [(a if (a == e or n == 1) else a + i * (e - a) / (n - 1)) if direction <= 1 else 0 for i in range(n)]
    if direction > 1: return lambda x, y: (x, y, True)
    return shift_map(b, table, direction == 1)


def zigzag(w, h, pct, count, direction):
    b = Base(w, h)
    if direction > 1: return lambda x, y: (x, y, True)
    n = h if direction == 1 else w
    p = n // count
    size, centre = (h, b.cx) if direction == 1 else (w, b.cy)
    half = p // 2
    table = []
    for i in range(n):
        m = i % p
        if half - 1 == 0:
            table.append(centre)
            continue
        t = m / (half - 1) - 0.5 if m < half else (p - m - 1) / (half - 1) - 0.5
        table.append(t * pct / 100 * size + centre)
    return shift_map(b, table, direction == 1)


def wave(w, h, pct, waves, mode):
    b = Base(w, h)
    if mode > 3: return lambda x, y: (x, y, True)
    rows = mode in (1, 3)
    n = h if rows else w
    amp = pct / 100 * (w if rows else h)
    centre = b.cx if rows else b.cy
    fn = math.sin if mode < 2 else math.cos
    table = [fn(i / (n - 1) * math.pi * waves if n > 1 else 0) * amp + centre for i in range(n)]
    return shift_map(b, table, rows)


def bump(w, h, amount, mw, mh):
    i, j = np.meshgrid(np.arange(mw), np.arange(mh))
    bm = ((i * 37 + j * 91 + i * j * 7) & 255).astype(np.float64)

    def H(x, y):
        return bm[math.trunc(y) % mh, math.trunc(x) % mw] / 255

    def m(x, y):
        TL, T, TR = H(x - 1, y - 1), H(x, y - 1), H(x + 1, y - 1)
        L, R = H(x - 1, y), H(x + 1, y)
        BL, B, BR = H(x - 1, y + 1), H(x, y + 1), H(x + 1, y + 1)
        return x + amount * ((TL + L + BL) - (TR + R + BR)), y + amount * ((BL + B + BR) - (TL + T + TR)), True
    return m


def compare(name, args, fn, tol=1e-12):
    a, code = grid(*args)
    if a is None:
        failures.append(f"{name}: refused with {code}")
        return
    bad = 0
    for x, y, sx, sy, ok in a:
        e = fn(x, y)
        if e is None:
            continue
        ex, ey, eok = e
        if bool(ok) != eok or (abs(sx - ex) > tol * max(1, abs(ex)) or abs(sy - ey) > tol * max(1, abs(ey))):
            if bad < 3:
                failures.append(f"{name} {args}: ({x}, {y}) -> ({sx}, {sy}, {ok}), expected ({ex}, {ey}, {eok})")
            bad += 1
    if bad:
        failures.append(f"{name}: {bad} of {len(a)} positions differ")


W, H = 37, 29
cases = [
    ("lens", [W, H, 12.5, 2, -3], lens(W, H, 12.5, 2, -3)),
    ("pinch", [W, H, 14, 6.5, -1, 1], pinch(W, H, 14, 6.5, -1, 1)),
    ("pinch clamp", [W, H, 14, -40, 0, 0], pinch(W, H, 14, -40, 0, 0)),
    ("wow0", [W, H, 11, 0], wow(W, H, 11, 0)),
    ("wow1", [W, H, 11, 1], wow(W, H, 11, 1)),
    ("spin", [W, H, 13, 80, 1, 2], spin(W, H, 13, 80, 1, 2)),
    ("spin zero", [W, H, 13, 0, 0, 0], spin(W, H, 13, 0, 0, 0)),
    ("spinwave", [W, H, 13, -45, 2.5, -2, 0], spin(W, H, 13, -45, -2, 0, k=2.5)),
    ("ellipse0", [W, H, 15, 11, 2, 1, 0], ellipse(W, H, 15, 11, 2, 1, 0)),
    ("ellipse1", [W, H, 15, 11, 2, 1, 1], ellipse(W, H, 15, 11, 2, 1, 1)),
    ("ellipse2", [W, H, 15, 11, -1, 0, 2], ellipse(W, H, 15, 11, -1, 0, 2)),
    ("offset none", [W, H, 5.5, -3.25, 0], offset(W, H, 5.5, -3.25, 0)),
    ("offset both", [W, H, 5.5, -3.25, 1], offset(W, H, 5.5, -3.25, 1)),
    ("offset x", [W, H, float(W), 2, 2], offset(W, H, W, 2, 2)),
    ("offset y", [W, H, 40, 31, 3], offset(W, H, 40, 31, 3)),
    ("lineslice0", [W, H, 3, 20, 0], lineslice(W, H, 3, 20, 0)),
    ("lineslice1", [W, H, 30, 4, 1], lineslice(W, H, 30, 4, 1)),
    ("lineslice flat", [W, H, 14, 14, 0], lineslice(W, H, 14, 14, 0)),
    ("zigzag0", [W, H, 20, 4, 0], zigzag(W, H, 20, 4, 0)),
    ("zigzag1", [W, H, 15, 3, 1], zigzag(W, H, 15, 3, 1)),
    ("zigzag period 2", [W, H, 15, 14, 1], zigzag(W, H, 15, 14, 1)),
    ("zigzag direction 5", [W, H, 15, 3, 5], zigzag(W, H, 15, 3, 5)),
    ("bump", [W, H, 3.5, 7, 5], bump(W, H, 3.5, 7, 5)),
    ("bump 1x1", [W, H, 3.5, 1, 1], bump(W, H, 3.5, 1, 1)),
]
for mode in range(5):
    cases.append((f"wave{mode}", [W, H, 10, 2.5, mode], wave(W, H, 10, 2.5, mode)))
    cases.append((f"wave{mode} flat", [W, H, 10, 0, mode], wave(W, H, 10, 0, mode)))
for prof in range(7):
    cases.append((f"attractor{prof}", [W, H, 6.5, 3, -2, prof, 1.7], attractor(W, H, 6.5, 3, -2, prof, 1.7)))
for prof in range(6):
    cases.append((f"ripple{prof}", [W, H, 12, 2.5, 3, -1.5, 2.25, prof], ripple(W, H, 12, 2.5, 3, -1.5, 2.25, prof)))
for name, args, fn in cases:
    compare(name, [name.split()[0].rstrip("0123456789"), *args], fn)

# Two transforms compose: the first added maps first.
s1, s2 = spin(W, H, 13, 80, 1, 2), wave(W, H, 10, 2.5, 1)


def composed(x, y):
    x1, y1, ok = s1(x, y)
    return s2(x1, y1)


compare("spin+wave", ["spin", W, H, 13, 80, 1, 2, "+", "wave", W, H, 10, 2.5, 1], composed)


# Polygon transform: spans of the convex hull, scan-converted at row centres.
def polygon_spans(pts, rows):
    n = len(pts)
    table = {}
    for r in range(rows + 1):
        yc = r + 0.5
        xs = []
        for i in range(n):
            (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
            if (y0 <= yc < y1) or (y1 <= yc < y0):
                xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
        if len(xs) >= 2:
            table[r] = (min(xs), max(xs))
    return table


def polygon(w, h, mode, pts):
    rows = polygon_spans(pts, h)
    cols = polygon_spans([(y, x) for x, y in pts], w)

    def m(x, y):
        X, Y = x, y
        if x < 0 or y < 0 or x > w or y > h: return X, Y, False
        if mode in (0, 2):
            e = rows.get(int(y))
            if e is None: return X, Y, False
            s, t = e
            if min(abs(x - s), abs(x - t)) < 1e-9: return None  # on the edge: rounding decides
            if (mode == 0 and (x < s or x > t)) or (mode == 2 and (x <= s or x >= t)): return X, Y, False
            X = w / (t - s) * (x - s) if t - s > 0 else s
            if mode == 0: return X, Y, True
        if mode in (1, 2):
            e = cols.get(int(x))
            if e is None: return X, Y, False
            s, t = e
            if min(abs(y - s), abs(y - t)) < 1e-9: return None
            if y <= s or y >= t: return X, Y, False
            Y = h / (t - s) * (y - s) if t - s > 0 else s
        return X, Y, True
    return m


quad = [(4, 2), (30, 5), (33, 25), (2, 22)]
flat = [v for p in quad for v in p]
for mode in (0, 1, 2, 3):
    compare(f"polygon{mode}", ["polygon", W, H, mode, *flat], polygon(W, H, mode, quad), tol=1e-9)
# A concave outline acts like its hull (the notch point is dropped).
compare("polygon concave", ["polygon", W, H, 0, 4, 2, 17, 12, 30, 5, 33, 25, 2, 22], polygon(W, H, 0, quad), tol=1e-9)
for name, args, code in [
    ("spin radius 0", ["spin", W, H, 0, 30, 0, 0], 5),
    ("lens size 0", ["lens", 0, H, 5, 0, 0], 5),
    ("zigzag count above width", ["zigzag", 3, H, 10, 4, 0], 5),
    ("zigzag count 0", ["zigzag", W, H, 10, 0, 0], 5),
    ("ellipse mode 3", ["ellipse", W, H, 5, 5, 0, 0, 3], 5),
    ("ellipse radius 0", ["ellipse", W, H, 0, 5, 0, 0, 0], 5),
    ("ripple radius 0", ["ripple", W, H, 0, 1, 1, 0, 0, 0], 5),
    ("polygon two points", ["polygon", W, H, 0, 1, 1, 5, 5], 5),
    ("polygon collinear", ["polygon", W, H, 0, 1, 1, 5, 5, 9, 9, 12, 12], 5),
    ("bump 0 wide", ["bump", W, H, 1, 0, 4], 5),
]:
    a, got = grid(args[0], *args[1:])
    if got != code:
        failures.append(f"{name}: code {got}, expected {code}")

# Perlin displacement: its noise values as the object gives them.
out = run("noise", 23, 17, 6.5, 3.25)
rows = [line.split() for line in out.splitlines()]
N = {(int(r[0]), int(r[1])): float(r[2]) for r in rows}
for r in rows:
    x, y = int(r[0]), int(r[1])
    if not (0 <= x < 23 and 0 <= y < 17): continue
    n = lambda dx, dy: N[(x + dx, y + dy)]
    ex = x + 1.5 * ((n(-1, -1) + n(0, -1) + n(1, -1)) - (n(-1, 1) + n(0, 1) + n(1, 1)))
    ey = y + 1.5 * ((n(1, -1) + n(1, 0) + n(1, 1)) - (n(-1, -1) + n(-1, 0) + n(-1, 1)))
    if abs(float(r[3]) - ex) > 1e-12 or abs(float(r[4]) - ey) > 1e-12:
        failures.append(f"perlin ({x}, {y}): {r[3]}, {r[4]} expected {ex}, {ey}")
        break

# Marble: the displacement table indexed by the noise value the object gives.
turb, msx, msy = 2.5, 7.0, 3.5
ang = [2 * math.pi * i / 256 * turb for i in range(256)]
tx = [-math.sin(a) * msy for a in ang]
ty = [math.cos(a) * msy for a in ang]
for line in run("marble", 19, 13, turb, msx, msy).splitlines():
    x, y, n, sx, sy = line.split()
    x, y, n = int(x), int(y), float(n)
    i = min(max(math.trunc((n + 1) * 127), 0), 255)
    if abs(float(sx) - (x + tx[i])) > 1e-12 or abs(float(sy) - (y + ty[i])) > 1e-12:
        failures.append(f"marble ({x}, {y}): {sx}, {sy} expected {x + tx[i]}, {y + ty[i]}")
        break

# Glass block: each block's own noise tile as the object holds it, the blend
# toward the block's corner, the bevel shifts and the tile's neighbour sums.
def glass_check(w, h, bw, bh, e, d, flag, k, scale, amount):
    lines = run("glass", w, h, bw, bh, e, d, flag, k, scale, amount).splitlines()
    count, tw, th, per_row = map(int, lines[0].split()[1:])
    tiles = [list(map(int, line.split()[2:])) for line in lines[1:1 + count]]
    def tile_at(t, px, py):
        px, py = min(max(px, 0), tw - 1), min(max(py, 0), th - 1)
        return tiles[t][px + py * tw]
    per_col = count // per_row
    for line in lines[1 + count:]:
        x, y, sx, sy = map(float, line.split())
        bxd, byd = math.trunc(x / bw), math.trunc(y / bh)
        fx, fy = x - bxd * bw, y - byd * bh
        X = fx / bw * ((1 - k) * w) + k * x
        Y = fy / bh * ((1 - k) * h) + k * y
        bevel = False
        if e > 0:
            gx, gy = (bxd + 1) * bw - x, (byd + 1) * bh - y
            if fx < e: X += (e - fx) / e * d; bevel = True
            if gx < e: X -= (e - gx) / e * d; bevel = True
            if fy < e: Y += (e - fy) / e * d; bevel = True
            if gy < e: Y -= (e - gy) / e * d; bevel = True
        if not (flag and bevel):
            t = min(max(bxd, 0), per_row - 1) + min(max(byd, 0), per_col - 1) * per_row
            px, py = int(math.fmod(math.trunc(x), bw)) % bw, int(math.fmod(math.trunc(y), bh)) % bh
            v = lambda dx, dy: tile_at(t, px + dx, py + dy)
            X += amount * ((v(0, -1) + v(-1, -1) + v(1, -1)) - (v(-1, 1) + v(0, 1) + v(1, 1)))
            Y += amount * ((v(1, 0) + v(1, -1) + v(1, 1)) - (v(-1, -1) + v(-1, 0) + v(-1, 1)))
        X, Y = min(X, w - 1), min(Y, h - 1)
        X, Y = max(X, 0), max(Y, 0)
        if abs(sx - X) > 1e-12 or abs(sy - Y) > 1e-12:
            failures.append(f"glass {w}x{h} block {bw}x{bh} ({x}, {y}): {sx}, {sy} expected {X}, {Y}")
            return
    if len(set(map(tuple, tiles))) < min(count, 2):
        failures.append(f"glass {w}x{h}: the blocks share one tile")


glass_check(23, 17, 6, 5, 2, 3, 0, 0.8, 0.3, 0.05)
glass_check(23, 17, 6, 5, 2, 3, 1, 0.8, 0.45, 0.05)
glass_check(9, 7, 20, 30, 0, 0, 0, 1.0, 0.35, 0.1)

# The pass: taps of the three interpolations against the library's own map.
def bicubic_weights(t):
    # The library's bicubic sampler weights.
    return [(t - 1) * t * (1 - t), 1 - (t + t) * t + t * t * t, (t + 1 - t * t) * t, t * t * (t - 1)]


def expected_pass(src, mp, out0, bg, w, h, ch, mode, dbl):
    interp, keep, clamp = mode & 3, bool(mode & 4), bool(mode & 8)
    out = out0.copy()
    for y in range(h):
        for x in range(w):
            sx, sy, good = mp[y, x]
            failed = good == 0
            if clamp:
                sx = min(max(sx, 0), w - 1)
                sy = min(max(sy, 0), h - 1)
            b = out[y, x].copy() if keep else np.array(bg[:ch], dtype=out.dtype)
            if interp == 0:
                if failed or sx < 0 or sy < 0 or sx > w or sy > h:
                    out[y, x] = b
                else:
                    c = min(max(math.trunc(sx + 0.9999999999), 0), w - 1)
                    r = min(max(math.trunc(sy + 0.9999999999), 0), h - 1)
                    out[y, x] = src[r, c]
            elif interp == 1:
                fx, fy = math.floor(sx), math.floor(sy)
                dx, dy = sx - fx, sy - fy
                cl = lambda v, n: min(max(v, 0), n - 1)
                c0, c1, r0, r1 = cl(fx, w), cl(fx + 1, w), cl(fy, h), cl(fy + 1, h)
                ci0, ci1 = 0 <= sx < w, -1 < sx < w - 1
                ri0, ri1 = 0 <= sy < h, -1 < sy < h - 1
                tap = lambda ok, r, c: src[r, c].astype(np.float64) if ok and not failed else b.astype(np.float64)
                v = (tap(ci0 and ri0, r0, c0) * (1 - dx) * (1 - dy) + tap(ci1 and ri0, r0, c1) * dx * (1 - dy) +
                     tap(ci1 and ri1, r1, c1) * dx * dy + tap(ci0 and ri1, r1, c0) * (1 - dx) * dy)
                out[y, x] = np.trunc(v) if not dbl else v
            elif interp == 2:
                lo, hi = [1, 0, -1, -2], [0, 0, 1, 2]
                rin = [not failed and lo[i] <= sy < h - hi[i] for i in range(4)]
                cin = [not failed and lo[i] <= sx < w - hi[i] for i in range(4)]
                if not any(rin[i] and cin[j] for i in range(4) for j in range(4)) and keep:
                    continue
                bxy = [s if s >= 0 else math.trunc(abs(s)) + 1 - (abs(s) - math.trunc(abs(s))) for s in (sx, sy)]
                wx = bicubic_weights(bxy[0] - math.trunc(bxy[0]))
                wy = bicubic_weights(bxy[1] - math.trunc(bxy[1]))
                for c in range(ch):
                    acc = 0.0
                    for i in range(4):
                        hrow = 0.0
                        for j in range(4):
                            v = (float(src[math.trunc(sy + i - 1), math.trunc(sx + j - 1), c]) if rin[i] and cin[j]
                                 else float(b[c]))
                            hrow = hrow + wx[j] * v
                        acc += wy[i] * hrow
                    out[y, x, c] = acc if dbl else min(max(math.trunc(acc + 1e-9), 0), 255)
    return out


with tempfile.TemporaryDirectory() as tmp:
    w, h, ch = 41, 33, 3
    results = {}
    for mode in (0, 1, 2, 3, 4, 5, 6, 8, 9, 10):
        for flags in (0x100000, 0, 0x400 | 0x100000):
            path = os.path.join(tmp, "p.bin")
            run("process", w, h, ch, mode, flags, path)
            raw = open(path, "rb").read()
            n = w * h * ch
            src = np.frombuffer(raw[:n], np.uint8).reshape(h, w, ch)
            mp = np.frombuffer(raw[n:n + w * h * 3 * 8], np.float64).reshape(h, w, 3)
            dbl = flags & 0x400
            if dbl:
                got = np.frombuffer(raw[n + w * h * 24:], np.float64).reshape(h, w, ch)
                exp = expected_pass(src.astype(np.float64), mp, np.full((h, w, ch), 90.0), [200.5, 10.25, 77], w, h,
                                    ch, mode, True)
                if not np.allclose(got, exp, rtol=0, atol=1e-9):
                    failures.append(f"pass double mode {mode}: {np.abs(got - exp).max()} off")
            else:
                got = np.frombuffer(raw[n + w * h * 24:], np.uint8).reshape(h, w, ch)
                exp = expected_pass(src, mp, np.full((h, w, ch), 0x5A, np.uint8), [200, 10, 77], w, h, ch, mode, False)
                if not np.array_equal(got, exp):
                    diff = np.argwhere(got != exp)
                    failures.append(f"pass mode {mode} flags {flags:#x}: {len(diff)} samples differ, first {diff[0]}"
                                    f" got {got[tuple(diff[0])]} expected {exp[tuple(diff[0])]}")
                results[(mode, flags)] = got
            if mode == 1 and flags == 0x100000:
                # cv2 weighs in steps of 1/32 pixel: compared on a smooth image, where that costs under a level.
                import cv2
                run("process", w, h, ch, mode, flags, path, "smooth")
                raw = open(path, "rb").read()
                src = np.frombuffer(raw[:n], np.uint8).reshape(h, w, ch)
                got = np.frombuffer(raw[n + w * h * 24:], np.uint8).reshape(h, w, ch)
                m32 = mp[:, :, :2].astype(np.float32)
                ref = cv2.remap(src, m32[:, :, 0], m32[:, :, 1], cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT,
                                borderValue=(200, 10, 77))
                inner = (mp[:, :, 0] >= 1) & (mp[:, :, 0] <= w - 2) & (mp[:, :, 1] >= 1) & (mp[:, :, 1] <= h - 2)
                d = np.abs(ref.astype(int) - got.astype(int))[inner]
                if d.max() > 1:
                    failures.append(f"bilinear pass differs from cv2.remap by {d.max()} inside")
    for mode in (0, 1, 2):
        if not np.array_equal(results[(mode, 0)], results[(mode, 0x100000)]):
            failures.append(f"pooled pass mode {mode} differs from the single-threaded one")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("transforms: all cases agree")
