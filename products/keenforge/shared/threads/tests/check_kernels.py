#!/usr/bin/python3
"""Checks Keenforge's threaded kernels (kernels_driver) against independent
computations: the edge map against numpy's 3x3 kernels and cv2.Sobel, the
level against a numpy histogram, the median against cv2.medianBlur (8-bit) and
a numpy window sort (16-bit), the noise samples against a transcription of the
generator and formulas (exact sequences) and the moments of each type.
Every case runs split over 1, 2, 3 and 7 shares, which must agree, and the
vector rows also without their AVX2 form."""
import math
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np

DRIVER = sys.argv[1]
PORTRAIT = sys.argv[2] if len(sys.argv) > 2 else ""
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(*args, plain=False):
    # plain: the vector rows without their AVX2 form.
    env = dict(os.environ, KF_WITHOUT_AVX2="1") if plain else None
    return subprocess.run([DRIVER] + [str(a) for a in args], check=True, capture_output=True, text=True, env=env).stdout


def images():
    rng = np.random.default_rng(7)
    out = [("random", rng.integers(0, 256, (23, 37)).astype(np.uint8))]
    # Rows wider than a few vectors, with a tail that does not fill one.
    out.append(("wide", rng.integers(0, 256, (11, 141)).astype(np.uint8)))
    yy, xx = np.mgrid[0:41, 0:53]
    step = ((xx > 20) * 180 + (yy > 15) * 60 + (xx + yy) % 7).clip(0, 255).astype(np.uint8)
    out.append(("steps", step))
    # 16 bits at both ends of the scale: gradients up to the largest, most clamped to the top.
    yy, xx = np.mgrid[0:19, 0:45]
    ends = np.where((xx // 3 + yy // 2) % 2 == 1, 32768, 0)
    ends[10:] = rng.integers(0, 32769, (9, 45))
    out.append(("ends", (ends >> 7).astype(np.uint8), ends.astype(np.uint16)))
    if PORTRAIT and os.path.exists(PORTRAIT):
        img = cv2.imread(PORTRAIT, cv2.IMREAD_GRAYSCALE)
        if img is not None:
            out.append(("portrait", np.ascontiguousarray(img[:90, :120])))
    return out


def tdiv(a, b):
    q = np.abs(a) // np.abs(b)
    return np.where((a < 0) != (b < 0), -q, q)


def sobel_numpy(p, flag, s):
    p = p.astype(np.int64)
    P = lambda dy, dx: p[1 + dy:p.shape[0] - 1 + dy, 1 + dx:p.shape[1] - 1 + dx]
    gx = 2 * (P(0, -1) - P(0, 1)) + P(-1, -1) + P(1, -1) - P(-1, 1) - P(1, 1)
    gy = 2 * (P(-1, 0) - P(1, 0)) + P(-1, -1) + P(-1, 1) - P(1, -1) - P(1, 1)
    if flag == 0:
        v = np.floor(np.sqrt((gx * gx + gy * gy).astype(np.float64))).astype(np.int64) * 255 // 360
    else:
        v = np.trunc((np.arctan2(gx.astype(np.float64), gy.astype(np.float64)) + 3.1415927) * (s * 255.0) / 6.2831854).astype(np.int64)
    return gx, gy, v


with tempfile.TemporaryDirectory() as tmp:
    src_path, out_path = os.path.join(tmp, "in.raw"), os.path.join(tmp, "out.raw")
    for name, img8, *img16 in images():
        h, w = img8.shape
        for depth in (8, 16):
            img = img8 if depth == 8 else img16[0] if img16 else (img8.astype(np.uint16) * 128 + (np.arange(img8.size).reshape(img8.shape) * 37 % 128)).astype(np.uint16)
            eb, s, top = (1, 1, 255) if depth == 8 else (2, 128, 32768)
            img.astype("<u1" if eb == 1 else "<u2").tofile(src_path)
            dtype = "<u1" if eb == 1 else "<u2"
            # Edge map, both modes, three rectangles (one empty).
            # The end values' straight steps point exactly onto a whole direction step, where this
            # script's order of operations rounds the other way: their magnitudes alone.
            for flag in (0,) if img16 else (0, 1):
                gx, gy, v = sobel_numpy(img, flag, s)
                v = v.clip(0, top)
                if flag == 0 and depth == 8:
                    # The same gradients through OpenCV (its x derivative is right minus left).
                    cx = cv2.Sobel(img.astype(np.float64), cv2.CV_64F, 1, 0, ksize=3)[1:-1, 1:-1]
                    cy = cv2.Sobel(img.astype(np.float64), cv2.CV_64F, 0, 1, ksize=3)[1:-1, 1:-1]
                    mag = (np.floor(np.sqrt(cx * cx + cy * cy)).astype(np.int64) * 255 // 360).clip(0, 255)
                    check(np.array_equal(mag, v), f"{name} {depth}: magnitude equals cv2.Sobel's")
                for rect in ((0, w, 0, h), (3, w - 5, 2, h - 4), (0, 0, 0, 0)):
                    xmin, xmax, ymin, ymax = rect
                    ys, xs = np.mgrid[1:h - 1, 1:w - 1]
                    inside = (v > 16 * s) & (xmin < xs) & (xs < xmax) & (ymin < ys) & (ys < ymax)
                    counted = tdiv(v[inside], s)
                    expect = int(counted.sum() // counted.size) if counted.size else 0
                    means = set()
                    for n, plain in ((1, False), (2, False), (3, False), (7, False), (1, True)):
                        mean = int(run("sobel", w, h, eb, flag, xmin, xmax, ymin, ymax, n, src_path, out_path, plain=plain))
                        got = np.fromfile(out_path, dtype=dtype).reshape(h, w).astype(np.int64)
                        check(np.array_equal(got[1:-1, 1:-1], v), f"{name} {depth} flag {flag} n {n} plain {plain}: edge map")
                        check(not got[0].any() and not got[-1].any() and not got[:, 0].any() and not got[:, -1].any(),
                              f"{name} {depth}: outermost rows and columns untouched")
                        means.add(mean)
                    check(means == {expect}, f"{name} {depth} flag {flag} rect {rect}: mean {means} != {expect}")
            # Level.
            clipped = np.minimum(img.astype(np.int64), top)
            counts = np.bincount(clipped.ravel(), minlength=top + 1)
            running = np.cumsum(counts[::-1])[::-1]
            over = np.nonzero(running > (w * h) // 200)[0]
            level = int(over.max()) + 1 if over.size else 0
            if eb == 2:
                level = int(level / 128.5)
            expect = max(255 - level, 0)
            for n in (1, 2, 3, 7):
                check(int(run("level", w, h, eb, n, src_path)) == expect, f"{name} {depth} n {n}: level {expect}")
            # Median, one and three planes.
            for planes in (1, 3):
                grid = img if planes == 1 else np.stack([img, np.flip(img, 1), np.roll(img, 5, 0)], axis=2)
                grid = np.ascontiguousarray(grid)
                grid.astype(dtype).tofile(src_path)
                for r in (0, 1, 2, 3, 4):
                    if depth == 8:
                        expect = cv2.medianBlur(grid, 2 * r + 1) if r > 0 else grid
                    else:
                        capped = np.minimum(grid.astype(np.int64), 32640)
                        pad = np.pad(capped.reshape(h, w, planes), ((r, r), (r, r), (0, 0)), mode="edge")
                        win = np.lib.stride_tricks.sliding_window_view(pad, (2 * r + 1, 2 * r + 1), axis=(0, 1))
                        expect = np.sort(win.reshape(h, w, planes, -1), axis=3)[..., 2 * r * r + 2 * r]
                    expect = np.asarray(expect).reshape(h, w, planes)
                    for n, plain in ((1, False), (3, False), (1, True)):
                        run("median", w, h, planes, eb, r, n, src_path, out_path, plain=plain)
                        got = np.fromfile(out_path, dtype=dtype).reshape(h, w, planes)
                        check(np.array_equal(got, expect), f"{name} {depth} planes {planes} r {r} n {n} plain {plain}: median")
    # A 16-bit median of values all above 32640 gives 32640.
    np.full((9, 11), 32768, dtype="<u2").tofile(src_path)
    run("median", 11, 9, 1, 2, 2, 1, src_path, out_path)
    check(set(np.fromfile(out_path, dtype="<u2").tolist()) == {32640}, "median above 32640")
    # 16-bit values over the whole range: the cap comes before any comparison.
    rng = np.random.default_rng(11)
    full = rng.integers(0, 65536, (13, 70, 3)).astype("<u2")
    full.tofile(src_path)
    for r in (1, 2, 3):
        pad = np.pad(np.minimum(full.astype(np.int64), 32640), ((r, r), (r, r), (0, 0)), mode="edge")
        win = np.lib.stride_tricks.sliding_window_view(pad, (2 * r + 1, 2 * r + 1), axis=(0, 1))
        expect = np.sort(win.reshape(13, 70, 3, -1), axis=3)[..., 2 * r * r + 2 * r]
        for plain in (False, True):
            run("median", 70, 13, 3, 2, r, 2, src_path, out_path, plain=plain)
            check(np.array_equal(np.fromfile(out_path, dtype="<u2").reshape(13, 70, 3), expect),
                  f"full-range 16-bit median r {r} plain {plain}")
    # A flat array's level is value + 1.
    np.full((10, 10), 77, dtype=np.uint8).tofile(src_path)
    check(int(run("level", 10, 10, 1, 1, src_path)) == 255 - 78, "flat level")

# Noise: a transcription of the generator and the four formulas.


def draw(state):
    state = (state * 214013 + 2531011) & 0xFFFFFFFF
    return state, (state >> 16) & 0x7FFF


def sample(state, mean, kind, amount, maxv):
    if kind == 2 and amount == 0:
        return state, min(max(mean, 0), maxv)
    state, d = draw(state)
    u1 = d / 32767.0
    if u1 == 0.0:
        u1 = 1.0
    M, A = float(mean), float(amount)
    if kind == 1:
        r = math.sqrt(-2.0 * math.log(u1))
        state, d2 = draw(state)
        theta = d2 / 32767.0 * 6.283185307179586
        v = M + math.sqrt(max(M, 0.0)) * (A / 30.0) * r * math.cos(theta) + 20.0 * r * math.sin(theta)
    elif kind == 2:
        c = 2.0 / A
        L = math.exp(-M * c)
        p, k = u1, 0
        while p > L:
            state, d = draw(state)
            p *= d / 32767.0
            k += 1
        v = k / c
    elif kind == 3:
        if u1 > 0.5:
            t = 1.0 - u1
            v = maxv + M if t <= 5e-6 else M - A * math.log(2.0 * t)
            if v >= maxv:
                v = M
        elif u1 <= 1e-5:
            v = M - maxv
        else:
            v = M + A * math.log(2.0 * u1)
    else:
        v = M + 2.0 * A * (u1 - 0.5)
    if v < 0:
        return state, 0
    if v > maxv:
        return state, maxv
    return state, int(math.floor(v + 0.5))


for kind, mean, amount, maxv in ((0, 128, 20, 255), (0, 128, 0, 255), (1, 128, 50, 255), (1, 128, 0, 255),
                                 (2, 128, 10, 255), (2, 128, 0, 255), (3, 128, 10, 255), (3, 16384, 300, 32768),
                                 (1, 16384, 40, 32768), (7, 100, 30, 255)):
    for seed in (1, 3, 123456789):
        lines = run("noise", seed, kind, mean, amount, maxv, 4000).split()
        got, end = [int(x) for x in lines[:-2]], int(lines[-1])
        state, expect = seed, []
        for _ in range(4000):
            state, v = sample(state, mean, kind, amount, maxv)
            expect.append(v)
        check(got == expect and end == state, f"noise type {kind} mean {mean} amount {amount} seed {seed}: sequence")
        g = np.array(got, dtype=np.float64)
        check(g.min() >= 0 and g.max() <= maxv, f"noise type {kind}: range")
        if kind in (0, 7):
            check(abs(g.mean() - mean) < 1.0 + amount * 0.05 and g.max() - g.min() <= 2 * amount + 1,
                  f"uniform moments type {kind}")
            if amount:
                check(abs(g.std() - amount / math.sqrt(3)) < 0.05 * amount, "uniform spread")
        elif kind == 1:
            sd = math.sqrt((math.sqrt(mean) * amount / 30.0) ** 2 + 400.0)
            check(abs(g.mean() - mean) < 0.1 * sd and abs(g.std() - sd) < 0.08 * sd, f"gaussian moments {mean} {amount}")
        elif kind == 2 and amount:
            check(abs(g.mean() - mean) < 2.0 and abs(g.std() - math.sqrt(mean * amount / 2.0)) < 3.0, "poisson moments")
        elif kind == 3:
            check(abs(np.median(g) - mean) < amount * 0.1 + 1, "laplace median")
            check(abs(np.mean(np.abs(g - mean)) - amount) < 0.1 * amount, "laplace spread")

print("failures:", len(failures))
sys.exit(1 if failures else 0)
