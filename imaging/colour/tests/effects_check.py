#!/usr/bin/python3
"""Compares the colour and detail adjustments with numpy transcriptions of their
rules: colour balance, tint, automatic brightness, contrast mask, the bilateral
filter's two kernels and four weights, detail enhancement, and the HSV colour-match
mask (its region modes against scipy.ndimage.label).
Usage: effects_check.py <effects_driver>"""
import math
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import numpy as np
from scipy import ndimage

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-effects-")
atexit.register(shutil.rmtree, TMP, True)
rng = np.random.default_rng(107)
failures = []


def run(op, img, *params, out_dtype=np.uint8, ch=None):
    h, w = img.shape[:2]
    if ch is None:
        ch = img.shape[2] if img.ndim == 3 else 1
    src, dst = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    np.ascontiguousarray(img).tofile(src)
    subprocess.run([DRIVER, op, src, dst, str(w), str(h), str(ch)] + [repr(p) if isinstance(p, float) else str(p)
                                                                       for p in params], check=True)
    return np.fromfile(dst, dtype=out_dtype)


def check(name, got, want):
    ok = got.shape == want.shape and np.array_equal(got, want)
    detail = "" if ok else f"({np.count_nonzero(got != want) if got.shape == want.shape else 'shape'} differ)"
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


def tdiv(a, b):
    """Integer division rounding toward zero."""
    a = np.asarray(a, dtype=np.int64)
    return np.sign(a) * (np.abs(a) // b)


def grey_single(img):
    s = img[..., :3].astype(np.int64)
    return ((s[..., 1] * 601 + s[..., 0] * 306 + s[..., 2] * 117) >> 10).astype(np.uint8)


# ---- colour balance ----
def balance(img, mid, sha, hig, k, flags):
    cs = lambda v: max(-128, min(128, v))
    m, s, h = [cs(v) for v in mid], [cs(v) for v in sha], [cs(v) for v in hig]
    for t in (s, h):
        lo = min(t)
        if lo < 0:
            t[:] = [v - lo for v in t]
    i = np.arange(256, dtype=np.int64)
    w = 128 - np.abs(128 - i)
    tables = []
    for c in range(3):
        d, e = (c + 1) % 3, (c + 2) % 3
        N = w * (m[c] - m[d] - m[e]) - (s[d] + s[e]) * (255 - i) + h[c] * i - 8 * w * k
        tables.append(np.clip(i + tdiv(N, 255), 0, 255).astype(np.uint8))
    out = img.copy()
    order = [None, tables[1], tables[2], tables[0]] if flags & 1 else tables + [None]
    for c in range(img.shape[2]):
        if order[c] is not None:
            out[..., c] = order[c][img[..., c]]
    return out


for ch in (3, 4):
    img = rng.integers(0, 256, size=(13, 17, ch), dtype=np.uint8)
    for mid, sha, hig, k, flags in (([20, -5, 0], [0, 0, 0], [0, 0, 0], 0, 0),
                                    ([0, 0, 0], [-30, 10, 45], [12, -70, 3], 0, 0),
                                    ([300, -300, 60], [-200, 5, 0], [0, 0, 999], 7, 0),
                                    ([5, 5, -40], [10, 0, -10], [-10, 20, 0], -3, 1)):
        got = run("balance", img, *mid, *sha, *hig, k, flags).reshape(img.shape)
        check(f"balance ch{ch} {mid} {sha} {hig} k{k} flags{flags}", got, balance(img, mid, sha, hig, k, flags))


# ---- tint ----
def tint(img, angle, flags):
    c256 = 256.0 * math.cos(angle * math.acos(-1.0) / 180.0)
    s256 = 256.0 * math.sin(angle * math.acos(-1.0) / 180.0)
    ri, bi = (2, 0) if flags & 1 else (0, 2)
    p = img.astype(np.int64)
    R, G, B = p[..., ri], p[..., 1], p[..., bi]
    Y = tdiv(30 * R + 59 * G + 11 * B, 100)
    U, V = tdiv(70 * R - 59 * G - 11 * B, 100), tdiv(89 * B - 30 * R - 59 * G, 100)
    u = np.trunc((U * c256 + V * s256) / 256.0)
    v = np.trunc((V * c256 - U * s256) / 256.0)
    out = img.copy()
    out[..., ri] = np.clip(Y + u, 0, 255)
    out[..., bi] = np.clip(Y + v, 0, 255)
    out[..., 1] = np.clip(Y + np.trunc((-19.0 * v - 51.0 * u) / 100.0), 0, 255)
    return out


for step in (3, 4):
    img = rng.integers(0, 256, size=(11, 19, step), dtype=np.uint8)
    for angle in (0, 33, 90, -145, 180, 721):
        for flags in (0, 1):
            got = run("tint", img, angle, flags).reshape(img.shape)
            check(f"tint step{step} angle{angle} flags{flags}", got, tint(img, angle, flags))


# ---- automatic brightness ----
def shift_by_grey(img, corrected):
    p = img.astype(np.int64)
    D = np.trunc(0.587 * p[..., 1] + 0.299 * p[..., 0] + 0.114 * p[..., 2]).astype(np.int64) - corrected
    return np.clip(p - D[..., None], 0, 255).astype(np.uint8)


def equalise(g, low, high):
    inside = (g >= low) & (g <= high)
    hist = np.bincount(g[inside], minlength=256).astype(np.float64)
    n = int(inside.sum())
    lut = np.floor(np.cumsum(hist) * (255.0 / n)).astype(np.int64) if n else np.zeros(256, np.int64)
    return np.where(inside, lut[g], g)


img = np.clip(rng.normal(70, 18, size=(21, 27, 3)), 0, 255).astype(np.uint8)
img[::5, ::3, 2] = 250  # pixels far from grey
for low, high in ((0, 255), (30, 200), (90, 90)):
    got = run("autobright", img, low, high, 1).reshape(img.shape)
    check(f"autobright equalise {low}..{high}", got, shift_by_grey(img, equalise(grey_single(img), low, high)))
for low, high, method in ((0, 255, 0), (10, 240, 2), (40, 255, 7)):
    stretched = run("greystretch", img, low * 100 / 255, (255 - high) * 100 / 255).reshape(img.shape[:2])
    got = run("autobright", img, low, high, method).reshape(img.shape)
    check(f"autobright stretch {low}..{high} method{method}", got, shift_by_grey(img, stretched.astype(np.int64)))


# ---- contrast mask ----
def contrast(img, mask, mode):
    out = img.copy()
    m = mask.astype(np.int64)[..., None]
    c = img[..., :3].astype(np.int64)
    if mode == 0:
        a = c * (255 - m) // 255
        b = (255 - c) * m // 255
        r = a + (255 - b - a) * c // 255
    elif mode == 1:
        r = np.where(c < 128, (c * (255 - m)) >> 7, 255 - (((255 - c) * m) >> 7))
    else:
        r = c
    out[..., :3] = r
    return out


for ch in (3, 4):
    img = rng.integers(0, 256, size=(24, 30, ch), dtype=np.uint8)
    for sigma in (0.8, 3.0, 12.0):
        mask = run("greyblur", img, sigma).reshape(img.shape[:2])
        for mode in (0, 1, 2):
            got = run("contrast", img, mode, sigma).reshape(img.shape)
            check(f"contrast ch{ch} sigma{sigma} mode{mode}", got, contrast(img, mask, mode))


# ---- bilateral filter: both kernels, every weight, 8 and 16 bits ----
def weight(x, sigma, kind):
    if kind == 1:
        return 1.0 - x / sigma if sigma >= x else 0.0
    if kind == 2:
        return math.cos(math.acos(-1.0) * x / (2.0 * sigma)) if sigma >= x else 0.0
    if kind == 3:
        return 1.0 / sigma if sigma >= x else 0.0
    return math.exp(-x * x / (2.0 * sigma * sigma))


def mean_of(total, sums, centre, top):
    out = centre.astype(np.float64).copy()
    good = total > 0
    v = np.zeros_like(sums)
    np.divide(sums, total, out=v, where=good)
    v += 0.5
    out[good] = np.minimum(np.trunc(v[good]), top)
    return out.astype(np.int64)


def bilateral_plane(P, window, kind, sigma, separable, top):
    odd = window if window % 2 else window + 1
    hh = odd // 2
    rtab = np.array([weight(d, sigma, kind) for d in range(top + 1)])
    H, W = P.shape
    P = P.astype(np.int64)
    if separable:
        sp = [weight(abs(k), sigma, kind) for k in range(-hh, hh + 1)]
        sp[hh] *= 20.0

        def one_pass(A, axis):
            sums = np.zeros(A.shape)
            total = np.zeros(A.shape)
            n = A.shape[axis]
            for k in range(-hh, hh + 1):
                idx = np.arange(n) + k
                valid = (idx >= 0) & (idx < n)
                Q = np.take(A, np.clip(idx, 0, n - 1), axis=axis)
                wt = rtab[np.abs(A - Q)] * sp[k + hh]
                vmask = valid if axis == 1 else valid[:, None]
                sums += np.where(vmask, Q * wt, 0.0)
                total += np.where(vmask, wt, 0.0)
            return mean_of(total, sums, A, top)

        return one_pass(one_pass(P, 1), 0)
    side = 2 * hh + 1
    sp = np.array([[weight(math.sqrt(float(dx * dx + dy * dy)), sigma, kind) for dx in range(-hh, hh + 1)]
                   for dy in range(-hh, hh + 1)])
    sp[hh, hh] *= 20.0
    sums = np.zeros(P.shape)
    total = np.zeros(P.shape)
    ys, xs = np.arange(H), np.arange(W)
    for dy in range(-hh, hh + 1):
        yv = (ys + dy >= 0) & (ys + dy < H)
        for dx in range(-hh, hh + 1):
            xv = (xs + dx >= 0) & (xs + dx < W)
            Q = P[np.clip(ys + dy, 0, H - 1)][:, np.clip(xs + dx, 0, W - 1)]
            wt = rtab[np.abs(P - Q)] * sp[dy + hh, dx + hh]
            valid = yv[:, None] & xv[None, :]
            sums += np.where(valid, Q * wt, 0.0)
            total += np.where(valid, wt, 0.0)
    return mean_of(total, sums, P, top)


for dtype, top, op in ((np.uint8, 255, "bilateral8"), (np.uint16, 65535, "bilateral16")):
    img = rng.integers(0, top + 1, size=(12, 14, 3), dtype=np.int64).astype(dtype)
    img[3:9, 4:10] = img[3:9, 4:10] // 4  # an edge to preserve
    for window, kind, sigma, flags in ((5, 0, 30.0, 0x107), (4, 0, 80.0, 0x007), (3, 1, 2.5, 0x105),
                                       (5, 2, 3.0, 0x003), (3, 3, 1.5, 0x106), (7, 0, top / 3.0, 0x100007)):
        got = run(op, img, window, kind, sigma, flags, out_dtype=dtype).reshape(img.shape)
        want = np.zeros_like(img)
        for c in range(3):
            if flags >> c & 1:
                want[..., c] = bilateral_plane(img[..., c], window, kind, sigma, bool(flags & 0x100), top)
        check(f"{op} window{window} type{kind} sigma{sigma:.1f} flags{flags:#x}", got, want)


# ---- detail enhancement ----
def vivid(b, t):
    lowside = np.where(t == 0, 0, np.maximum(255 - (255 - b) * 255 // np.maximum(2 * t, 1), 0))
    d = 2 * (t - 128)
    highside = np.where(d == 255, 255, np.minimum(b * 255 // np.maximum(255 - d, 1), 255))
    return np.where(t < 128, lowside, highside)


def overlay(b, t):
    return np.where(b < 128, 2 * b * t // 255, 255 - 2 * (255 - t) * (255 - b) // 255)


for shape, window, sigma in (((16, 20), 5, 25.0), ((9, 31), 3, 60.0), ((25, 18), 9, 2000.0)):
    img = np.clip(rng.normal(128, 50, size=shape + (3,)), 0, 255).astype(np.uint8)
    img[:, shape[1] // 2:] //= 2
    s = img.astype(np.int64)
    smooth = np.stack([bilateral_plane(255 - s[..., c], window, 0, min(max(sigma, 1e-6), 1000.0), True, 255)
                       for c in range(3)], axis=-1)
    want = overlay(s, vivid(s, smooth)).astype(np.uint8)
    got = run("enhance", img, window, sigma).reshape(img.shape)
    check(f"enhance {shape} window{window} sigma{sigma}", got, want)


# ---- HSV colour-match mask ----
def hue_distance(hh, target):
    d = np.abs(hh - target)
    wrap = np.where(hh > 180, 360 - hh + target, 360 - target + hh)
    return np.where(d > 180, wrap, d)


H, W = 23, 29
hsv = np.stack([rng.integers(0, 12, size=(H, W)) * 30.0, rng.integers(0, 5, size=(H, W)) * 0.25,
                rng.integers(0, 5, size=(H, W)) * 0.25], axis=-1)
target = (330.0, 0.5, 0.5)
for mode, flags, tol in ((2, 0, (40, 0.3, 0.3)), (3, 0, (360, 1, 1)), (4, 0, (90, 0.6, 1)), (5, 1, (180, 1, 0.6)),
                         (5, 0, (180, 1, 0.6))):
    dH, dS, dV = hue_distance(hsv[..., 0], target[0]), np.abs(hsv[..., 1] - target[1]), np.abs(hsv[..., 2] - target[2])
    ok = (dH <= tol[0]) & (dS <= tol[1]) & (dV <= tol[2])
    grade = {2: np.full((H, W), 255.0), 3: (360 - dH) * 0.7083333333333334, 4: (1 - dS) * 255,
             5: (1 - dV) * 255 if flags & 1 else 255 - dV}[mode]
    want = np.where(ok, np.trunc(np.clip(grade, 0, 255)), 0).astype(np.uint8)
    got = run("hsvmask", hsv, 0, 0, *target, mode, *map(float, tol), flags, ch=3).reshape(H, W)
    check(f"hsvmask graded mode{mode} flags{flags}", got, want)

# Regions: the 4-connected component of takeable pixels that holds the seed, on an
# image of few colours so that regions span many pixels.
hsv = np.stack([rng.integers(0, 3, size=(H, W)) * 30.0, rng.integers(1, 3, size=(H, W)) * 0.5,
                np.where(rng.random((H, W)) < 0.85, 1.0, 0.5)], axis=-1)
target = (60.0, 1.0, 1.0)
for mode, tol, flags in ((1, (0.0, 0.0, 0.0), 0), (1, (30.0, 0.5, 0.0), 2), (0, (0.0, 0.0, 0.0), 0),
                         (6, (10.0, 0.1, 0.6), 2)):
    for sx, sy in ((3, 4), (20, 10)):
        seed = hsv[sy, sx]
        ref = seed if mode == 1 else target
        if any(tol):
            m = (hue_distance(hsv[..., 0], ref[0]) <= tol[0]) & (np.abs(hsv[..., 1] - ref[1]) <= tol[1]) & \
                (np.abs(hsv[..., 2] - ref[2]) <= tol[2])
        else:
            m = np.all(hsv == np.asarray(ref), axis=-1)
        takeable = m if mode == 1 else ~m
        labels, _ = ndimage.label(takeable)
        region = (labels == labels[sy, sx]) & takeable
        want = np.where(region, 255 if flags & 2 else 1, 0).astype(np.uint8)
        got = run("hsvmask", hsv, sx, sy, *target, mode, *tol, flags, ch=3).reshape(H, W)
        check(f"hsvmask region mode{mode} tol{tol} seed({sx},{sy}) ({int(region.sum())} px)", got, want)

print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
