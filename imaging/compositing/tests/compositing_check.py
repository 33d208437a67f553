#!/usr/bin/python3
"""Compares the compositing exports with numpy transcriptions of their integer
arithmetic: the grey, RGB-through-mask and RGBA alpha blends (every alpha mode,
opacities, placements, the pooled bands), the colour blend through a mask (every
rule and channel count), the rectangle fill and the fade mask, the palette overlays
(nearest colour by a brute-force argmin, lowest index on ties), the RGB overlays
and the HSL components against colorsys, the chroma key's integer arithmetic.
Usage: compositing_check.py <compositing_driver>"""
import math
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import numpy as np

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-compositing-")
atexit.register(shutil.rmtree, TMP, True)
rng = np.random.default_rng(16102)
failures = []


def path(name):
    return os.path.join(TMP, name)


def run(op, arrays, params, out_shape):
    files = []
    for i, a in enumerate(arrays):
        files.append(path(f"in{i}.raw"))
        np.ascontiguousarray(a, dtype=np.uint8).tofile(files[-1])
    out = path("out.raw")
    r = subprocess.run([DRIVER, op] + files + [out] + [repr(p) if isinstance(p, float) else str(p) for p in params],
                       stderr=subprocess.DEVNULL)
    if r.returncode:
        return None
    return np.fromfile(out, dtype=np.uint8).reshape(out_shape)


def check(name, got, want):
    ok = got is not None and got.shape == want.shape and np.array_equal(got, want)
    detail = ""
    if not ok and got is not None and got.shape == want.shape:
        idx = tuple(np.argwhere(got != want)[0])
        detail = f"({np.count_nonzero(got != want)} differ, first at {idx}: {got[idx]} != {want[idx]})"
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


def blend(b, t, a):
    b, t, a = (np.asarray(v, dtype=np.int64) for v in (b, t, a))
    return (b * (255 - a) + t * a) // 255


def window(W, H, w, h, x, y):
    """Bottom and top slices of the overlap."""
    l, r = min(max(x, 0), W), min(max(x + w, 0), W)
    t, b = min(max(y, 0), H), min(max(y + h, 0), H)
    return (slice(t, b), slice(l, r)), (slice(t - y, b - y), slice(l - x, r - x))


# ---- grey blend ----
for (W, H, w, h, x, y, flags) in [(37, 23, 20, 30, -3, 4, 0), (40, 20, 50, 10, 5, -2, 1), (8, 8, 8, 8, 0, 0, 0)]:
    step = 2 if flags & 1 else 1
    bottom = rng.integers(0, 256, (H, W, step), dtype=np.uint8)
    top = rng.integers(0, 256, (h, w, 2), dtype=np.uint8)
    top[0, :, 1] = 0
    top[-1, :, 1] = 255
    want = bottom.copy()
    bs, ts = window(W, H, w, h, x, y)
    want[bs + (0,)] = blend(bottom[bs + (0,)], top[ts + (0,)], top[ts + (1,)])
    check(f"grey {W}x{H} top {w}x{h} at ({x}, {y}) flags {flags}",
          run("gray", [bottom, top], [W, H, w, h, x, y, flags], bottom.shape), want)

# ---- RGB through a mask ----
for (x, y, o) in [(0, 0, 1.0), (-4, 3, 0.5), (7, -5, 0.3), (2, 2, 1.7), (1, 1, -0.5)]:
    W, H, w, h = 41, 29, 33, 27
    bottom = rng.integers(0, 256, (H, W, 3), dtype=np.uint8)
    top = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    mask = rng.integers(0, 256, (h, w), dtype=np.uint8)
    mask[0] = 255
    a = mask.astype(np.int64) if o == 1.0 else np.trunc(mask * min(max(o, 0.0), 1.0)).astype(np.int64)
    want = bottom.copy()
    bs, ts = window(W, H, w, h, x, y)
    want[bs] = blend(bottom[bs], top[ts], a[ts][..., None])
    check(f"RGB through mask at ({x}, {y}) opacity {o}", run("rgb", [bottom, top, mask], [W, H, w, h, x, y, o],
                                                             bottom.shape), want)


# ---- RGBA by its alpha, every alpha mode ----
def rgba_expect(bottom, top, x, y, o, mode):
    H, W, c = bottom.shape
    h, w = top.shape[:2]
    bs, ts = window(W, H, w, h, x, y)
    d = bottom[bs].astype(np.int64)
    s = top[ts].astype(np.int64)
    a = s[..., 3] if o == 1.0 else np.trunc(s[..., 3] * min(max(o, 0.0), 1.0)).astype(np.int64)
    out = d.copy()
    if c == 4 and mode == 4:
        t = (255 - a) * d[..., 3] // 255
        ao = t + a
        f = np.where(ao != 0, a * 255 // np.where(ao == 0, 1, ao), 0)
        out[..., :3] = (f[..., None] * s[..., :3] + (255 - f[..., None]) * d[..., :3]) // 255
        out[..., 3] = ao
    else:
        on = a != 0
        out[..., :3] = np.where(on[..., None], blend(d[..., :3], s[..., :3], a[..., None]), d[..., :3])
        if c == 4:
            d3 = d[..., 3]
            new = {1: a, 2: np.maximum(d3, a), 3: np.minimum(d3 + a, 255),
                   5: 255 - (255 - d3) * (255 - a) // 255}.get(mode, d3)
            out[..., 3] = np.where(on, new, d3)
    want = bottom.copy()
    want[bs] = out
    return want


for c in (3, 4):
    for mode in (0, 1, 2, 3, 4, 5, 7):
        for (x, y, o, flags) in [(0, 0, 1.0, 0), (-6, 9, 0.6, 0), (3, -4, 1.0, 0x100000), (5, 5, 2.5, 0)]:
            W, H, w, h = 53, 90, 47, 85  # more than 20 rows: pooled bands unless flags says otherwise
            bottom = rng.integers(0, 256, (H, W, c), dtype=np.uint8)
            top = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
            top[:4, :, 3] = 0
            top[4:8, :, 3] = 255
            if c == 4:
                bottom[:, :3, 3] = 0
            check(f"RGBA over {c} channels, alpha mode {mode}, at ({x}, {y}) opacity {o} flags {flags:#x}",
                  run("rgba", [bottom, top], [W, H, c, w, h, x, y, o, mode, flags], bottom.shape),
                  rgba_expect(bottom, top, x, y, o, mode))


# ---- colour through a mask, every rule ----
def colour_expect(img, mask, x, y, colour, flags):
    H, W, c = img.shape
    h, w = mask.shape
    bs, ms = window(W, H, w, h, x, y)
    d = img[bs].astype(np.int64)
    m = mask[ms].astype(np.int64)
    k = [colour & 255, (colour >> 8) & 255, (colour >> 16) & 255, colour >> 24]
    if flags & 1:
        k[0], k[2] = k[2], k[0]
    rule = next((b for b in (0x40, 0x20, 0x10, 0x08, 0x04, 0x02) if flags & b), 0)
    out = d.copy()
    rgb = lambda wgt: np.stack([blend(d[..., i], k[i], wgt) for i in range(3)], axis=-1)
    if c == 1:
        out[..., 0] = np.where(m != 0, m, d[..., 0]) if rule == 0x40 else blend(d[..., 0], k[0], m)
    elif c == 3:
        out = rgb(m)
    elif c == 4:
        if rule == 0x20:
            t = (255 - m) * d[..., 3] // 255
            s_ = t + m
            f = np.where(s_ != 0, m * 255 // np.where(s_ == 0, 1, s_), 0)
            out[..., :3] = np.where((d[..., 3] != 0)[..., None], rgb(f), d[..., :3])
        elif rule == 0x10:
            out[..., :3] = k[:3]
            out[..., 3] = m
        else:
            out[..., :3] = rgb(m)
            if rule == 0x02:
                out[..., 3] = blend(d[..., 3], k[3], m)
            elif rule == 0x04:
                out[..., 3] = np.where(m != 0, k[3], d[..., 3])
            elif rule == 0x08:
                out[..., 3] = np.where(m != 0, m, d[..., 3])
    want = img.copy()
    want[bs] = out
    return want


for c in (1, 2, 3, 4, 5):
    for flags in (0, 1, 0x02, 0x06, 0x08, 0x10, 0x20, 0x21, 0x40, 0x7E):
        W, H, w, h, x, y = 45, 31, 38, 25, -5, 9
        img = rng.integers(0, 256, (H, W, c), dtype=np.uint8)
        if c == 4:
            img[:, :4, 3] = 0
        mask = rng.integers(0, 256, (h, w), dtype=np.uint8)
        mask[:, :3] = 0
        mask[:, 3:6] = 255
        colour = 0xC8326496
        got = run("color", [img, mask], [W, H, c, w, h, x, y, colour, flags], img.shape)
        want = colour_expect(img, mask, x, y, colour, flags) if c in (1, 3, 4) else img
        check(f"colour through mask, {c} channels, flags {flags:#x}", got, want)

# ---- rectangle fill at an opacity ----
for c in (3, 4):
    for (rect, o, flags) in [((3, 2, 30, 20), 0.4, 0), ((-5, -5, 100, 100), 1.0, 1), ((10, 4, 20, 15), 0.0, 0),
                             ((2, 2, 25, 9), 0.7, 2), ((2, 2, 25, 9), 0.7, 4), ((20, 5, 3, 30), 0.5, 0),
                             ((0, 0, 40, 30), 1.8, 4), ((0, 0, 40, 30), -0.3, 0)]:
        W, H = 40, 30
        img = rng.integers(0, 256, (H, W, c), dtype=np.uint8)
        colour = 0x8010F0A0
        k = [colour & 255, (colour >> 8) & 255, (colour >> 16) & 255]
        if flags & 1:
            k[0], k[2] = k[2], k[0]
        a = colour >> 24
        oc = min(max(o, 0.0), 1.0)
        l, r = min(max(rect[0], 0), W), min(max(rect[2], 0), W)
        t, b = min(max(rect[1], 0), H), min(max(rect[3], 0), H)
        want = img.copy()
        if l < r and t < b:
            d = img[t:b, l:r].astype(np.float64)
            for i in range(3):
                want[t:b, l:r, i] = np.trunc(k[i] * oc + d[..., i] * (1.0 - oc))
            if c == 4 and not flags & 2:
                want[t:b, l:r, 3] = np.trunc(d[..., 3] * (1.0 - oc) + a * oc) if flags & 4 else a
        check(f"fill {c} channels rect {rect} opacity {o} flags {flags}",
              run("fill", [img], [W, H, c, *rect, colour, o, flags], img.shape), want)

# ---- fade mask ----
for (W, H, f) in [(100, 50, 0.1), (37, 80, 0.33), (9, 1, 0.4), (64, 64, 0.49)]:
    n = int(H * f)
    u, v = np.meshgrid(np.arange(W), np.arange(H))
    dist = np.minimum(np.minimum(u, W - 1 - u), np.minimum(v, H - 1 - v))
    want = np.where(dist < n, np.trunc(dist * (255.0 / max(n, 1))), 255).astype(np.uint8)
    check(f"fade mask {W}x{H} fraction {f}", run("fade", [], [W, H, f], (H, W)), want)


# ---- palette overlays: nearest colour by brute force (lowest index on ties) ----
def nearest(pal, count, r, g, b):
    p = pal[:count].astype(np.int64)
    d = (p[:, 2][None, :] - r.reshape(-1, 1)) ** 2 + (p[:, 1][None, :] - g.reshape(-1, 1)) ** 2 + \
        (p[:, 0][None, :] - b.reshape(-1, 1)) ** 2
    return np.argmin(d, axis=1).reshape(r.shape).astype(np.uint8)


def tables(o):
    o = min(max(o, 0.0), 1.0)
    k = np.arange(256, dtype=np.float64)
    return k * o, k * (1.0 - o), np.trunc(k * o).astype(np.int64), np.trunc(k * (1.0 - o)).astype(np.int64)


pal = rng.integers(0, 256, (256, 4), dtype=np.uint8)
pal[7] = pal[3]  # a duplicate colour: the lower index wins
tpal = rng.integers(0, 256, (256, 4), dtype=np.uint8)
W, H, w, h = 34, 26, 30, 21
for (count, o, x, y, flags, usetop) in [(256, 0.5, -3, 2, 0, 1), (40, 1.0, 4, -5, 1, 0), (16, 0.0, 0, 0, 0, 1),
                                        (200, 2.0, 6, 6, 1, 1), (100, 0.3, -8, -1, 0, 0)]:
    bottom = rng.integers(0, 256 if count == 256 else count + 10, (H, W), dtype=np.uint8)
    top = rng.integers(0, 256, (h, w), dtype=np.uint8)
    trans = int(top[3, 3])
    A, B, C, D = tables(o)
    bs, ts = window(W, H, w, h, x, y)
    bi, ti = bottom[bs].astype(np.int64), top[ts].astype(np.int64)
    TP = tpal if usetop else pal
    mix = [C[TP[ti, k]] + D[pal[np.minimum(bi, 255), k]] for k in range(3)]
    out = nearest(pal, count, mix[2], mix[1], mix[0])
    keep = bi >= count
    if not usetop:
        keep |= ti >= count
    if flags & 1:
        keep |= ti == trans
    want = bottom.copy()
    want[bs] = np.where(keep, bi, out)
    check(f"palette over palette count {count} opacity {o} flags {flags} own top palette {usetop}",
          run("pal8", [bottom, top, pal, tpal], [W, H, w, h, x, y, count, o, trans, flags, usetop], bottom.shape), want)
    # By the palette's alpha.
    T, Bq = pal[np.minimum(ti, 255)].astype(np.int64), pal[np.minimum(bi, 255)].astype(np.int64)
    a = T[..., 3]
    n = [blend(Bq[..., k], T[..., k], a) for k in range(3)]
    out = nearest(pal, count, n[2], n[1], n[0])
    want = bottom.copy()
    want[bs] = np.where((bi >= count) | (ti >= count), bi, out)
    check(f"palette over palette by alpha, count {count}",
          run("alpha8", [bottom, top, pal], [W, H, w, h, x, y, count], bottom.shape), want)

for c in (3, 4):
    for (o, flags) in [(0.5, 0), (0.5, 1), (0.3, 2), (1.0, 4), (-1.0, 0), (2.0, 7)]:
        bottom = rng.integers(0, 256, (H, W, c), dtype=np.uint8)
        top = rng.integers(0, 256, (h, w), dtype=np.uint8)
        trans = int(top[0, 0])
        A, B, C, D = tables(o)
        bs, ts = window(W, H, w, h, 2, -3)
        d = bottom[bs].astype(np.int64)
        P = pal[top[ts]].astype(np.int64)
        p = [P[..., 0], P[..., 1], P[..., 2]] if flags & 2 else [P[..., 2], P[..., 1], P[..., 0]]
        out = d.copy()
        for k in range(3):
            out[..., k] = C[p[k]] + D[d[..., k]] if flags & 1 else np.trunc(A[p[k]] + B[d[..., k]])
        if flags & 4:
            out = np.where((top[ts] == trans)[..., None], d, out)
        want = bottom.copy()
        want[bs] = out
        check(f"palette onto {c} channels opacity {o} flags {flags}",
              run("palimg", [bottom, top, pal], [W, H, c, w, h, 2, -3, o, trans, flags], bottom.shape), want)

for flags in (0, 2, 4, 0x0C, 0x14, 0x1C, 0x1E):
    bottom = rng.integers(0, 256, (H, W, 4), dtype=np.uint8)
    top = rng.integers(0, 256, (h, w), dtype=np.uint8)
    trans = int(top[1, 1])
    bs, ts = window(W, H, w, h, -1, 1)
    d = bottom[bs].copy()
    P = pal[top[ts]]
    col = np.stack([P[..., 0], P[..., 1], P[..., 2]] if flags & 2 else [P[..., 2], P[..., 1], P[..., 0]], axis=-1)
    clear = (top[ts] == trans) if flags & 4 else np.zeros(top[ts].shape, bool)
    out = d.copy()
    paint = ~clear | bool(flags & 0x10)
    out[..., :3] = np.where(paint[..., None], col, d[..., :3])
    out[..., 3] = np.where(~clear, 255, d[..., 3] if flags & 8 else 0)
    want = bottom.copy()
    want[bs] = out
    check(f"palette onto RGBA with a transparent index, flags {flags:#x}",
          run("trans", [bottom, top, pal], [W, H, w, h, -1, 1, trans, flags], bottom.shape), want)

for flags in (0, 1):
    bottom = rng.integers(0, 256, (H, W, 3), dtype=np.uint8)
    top = rng.integers(0, 256, (h, w), dtype=np.uint8)
    bs, ts = window(W, H, w, h, 3, 3)
    d = bottom[bs].astype(np.int64)
    P = pal[top[ts]].astype(np.int64)
    p = [P[..., 0], P[..., 1], P[..., 2]] if flags & 1 else [P[..., 2], P[..., 1], P[..., 0]]
    want = bottom.copy()
    want[bs] = np.stack([blend(d[..., k], p[k], P[..., 3]) for k in range(3)], axis=-1)
    check(f"palette onto RGB by alpha, flags {flags}",
          run("alphargb", [bottom, top, pal], [W, H, w, h, 3, 3, flags], bottom.shape), want)

# ---- RGB overlays ----
for o in (1.0, 0.0, 0.4, 1.7, -0.5):
    bottom = rng.integers(0, 256, (H, W, 4), dtype=np.uint8)
    top = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    A, B, C, D = tables(o)
    bs, ts = window(W, H, w, h, -2, 4)
    want = bottom.copy()
    want[bs + (slice(0, 3),)] = top[ts] if o == 1.0 else np.trunc(A[top[ts]] + B[bottom[bs][..., :3]])
    check(f"RGB onto RGBA opacity {o}", run("rgbrgba", [bottom, top], [W, H, w, h, -2, 4, o], bottom.shape), want)

for (o, colour, tol, flags) in [(1.0, 0x102030, 0, 0), (0.5, 0x102030, 3, 1), (0.7, 0x0000FF, 0, 2),
                                (1.5, 0x808080, 400, 4), (0.25, 0x405060, 100, 8), (0.6, 0xFF00FF, 50, 0x0F)]:
    bs_, ts_ = (4 if flags & 4 else 3), (4 if flags & 8 else 3)
    bottom = rng.integers(0, 256, (H, W, bs_), dtype=np.uint8)
    top = rng.integers(0, 256, (h, w, ts_), dtype=np.uint8)
    k = [colour & 255, (colour >> 8) & 255, (colour >> 16) & 255]
    if flags & 2:
        k[0], k[2] = k[2], k[0]
    top[0, :, :3] = k
    top[1, :, :3] = np.clip(np.array(k) + 1, 0, 255)
    top[2, :, :3] = np.clip(np.array(k) + [2, 0, 0], 0, 255)
    A, B, C, D = tables(o)
    bsl, tsl = window(W, H, w, h, 1, -1)
    t = top[tsl][..., :3].astype(np.int64)
    d = bottom[bsl][..., :3].astype(np.int64)
    dist = ((np.array(k) - t) ** 2).sum(axis=-1)
    skip = (dist == 0) | ((tol != 0) & (dist <= tol))
    mixed = C[t] + D[d] if flags & 1 else np.trunc(A[t] + B[d])
    want = bottom.copy()
    want[bsl + (slice(0, 3),)] = np.where(skip[..., None], d, mixed)
    check(f"colour-keyed RGB opacity {o} colour {colour:#08x} tolerance {tol} flags {flags:#x}",
          run("rgbtrans", [bottom, top], [W, H, w, h, 1, -1, o, colour, tol, flags], bottom.shape), want)

# ---- HSL components: within one level of colorsys' HLS ----
import colorsys
for c in (3, 4):
    for mode in range(4):
        bottom = rng.integers(0, 256, (20, 24, c), dtype=np.uint8)
        top = rng.integers(0, 256, (20, 24, c), dtype=np.uint8)
        top[0, :, :3] = 128  # grey: no hue
        got = run("hsl", [bottom, top], [24, 20, c, 24, 20, 0, 0, mode], bottom.shape)
        want = bottom.astype(np.int64).copy()
        for v in range(20):
            for u in range(24):
                bh, bl, bsat = colorsys.rgb_to_hls(*(bottom[v, u, :3] / 255.0))
                th, tl, tsat = colorsys.rgb_to_hls(*(top[v, u, :3] / 255.0))
                if mode in (0, 2):
                    bh = th
                    if top[v, u, :3].min() == top[v, u, :3].max():
                        bsat = 0.0  # a grey has no hue: the library's hue -1 leaves a grey
                if mode in (1, 2):
                    bsat = tsat
                if mode == 3:
                    bl = tl
                want[v, u, :3] = np.round(np.array(colorsys.hls_to_rgb(bh, bl, bsat)) * 255)
        ok = got is not None and np.abs(got.astype(np.int64) - want).max() <= 1 and (c == 3 or np.array_equal(
            got[..., 3], bottom[..., 3]))
        check(f"HSL mode {mode} on {c} channels within one level of colorsys", np.array(ok), np.array(True))
check("HSL mode 4 refused", np.array(run("hsl", [bottom, top], [24, 20, 4, 24, 20, 0, 0, 4], bottom.shape) is None),
      np.array(True))


# ---- chroma key: a transcription of the integer arithmetic ----
def tdiv(a, n):
    a = np.asarray(a, dtype=np.int64)
    return np.sign(a) * (np.abs(a) // n)


def ycc(rgb):
    r, g, b = (rgb[..., i].astype(np.float64) for i in range(3))
    Y = (0.299 * r + 0.587 * g) + 0.114 * b
    Cb = 0.5 * b - (0.1687 * r + 0.3313 * g)
    Cr = (0.5 * r - 0.4187 * g) - 0.0813 * b
    return np.trunc(Y).astype(np.int64), np.trunc(Cb).astype(np.int64), np.trunc(Cr).astype(np.int64)


def back(Y, Cb, Cr):
    Y, Cb, Cr = (np.asarray(v, dtype=np.float64) for v in (Y, Cb, Cr))
    out = [Y + 1.402 * Cr, (Y - 0.71414 * Cr) - 0.34414 * Cb, Y + 1.772 * Cb]
    return np.stack([np.trunc(np.clip(v, 0, 255)) for v in out], axis=-1).astype(np.uint8)


def key_constants(colour, angle):
    R, G, B = colour & 255, (colour >> 8) & 255, (colour >> 16) & 255
    kY = (0.299 * R + 0.587 * G) + 0.114 * B
    kCb = 0.5 * B - (0.1687 * R + 0.3313 * G)
    kCr = (0.5 * R - 0.4187 * G) - 0.0813 * B
    L = np.sqrt(kCr * kCr + kCb * kCb)
    theta = min(max(angle, 0.0), 89.9)
    # The C library's tan, as the library takes it (numpy's may differ in the last place).
    t = math.tan(theta * math.pi / 180)
    return dict(cbKey=int(np.trunc(kCb / L * 127)), crKey=int(np.trunc(kCr / L * 127)),
                tg=int(np.trunc(np.clip(15 * t, 0, 255))), ctg=255 if t == 0 else int(np.trunc(np.clip(15 / t, 0, 255))),
                oneOverKc=int(np.trunc(510 / L - 255)) & 255,
                kfgy=int(np.trunc(np.clip(float(np.float32(kY) * np.float32(15)) / L, 0, 255))),
                kg=int(np.trunc(min(L, 127))))


def classify(k, cb, cr, radius):
    x = tdiv(cb * k["cbKey"] + cr * k["crKey"], 128)
    z = tdiv(cr * k["cbKey"] - cb * k["crKey"], 128)
    fg = np.abs(z) > tdiv(k["tg"] * x, 16)
    x2 = tdiv(k["ctg"] * z, 16)
    w = x - np.abs(x2)
    alpha = np.clip(tdiv(k["oneOverKc"] * w, 2), 0, 255)
    d2 = np.minimum(z * z + (x - k["kg"]) ** 2, 65535)
    alpha = np.where(d2 < radius * radius, 255, alpha)
    return fg, alpha, w, x2, z


c8 = lambda v: np.clip(v, -128, 127)
for (colour, angle, radius) in [(0x00FF00, 30.0, 0), (0xFF0000, 45.0, 20), (0x10E020, 10.0, 5), (0x00FF00, 0.0, 0),
                                (0xFF2000, 120.0, 100000)]:
    k = key_constants(colour, angle)
    img = rng.integers(0, 256, (50, 41, 3), dtype=np.uint8)
    img[:5] = [colour & 255, (colour >> 8) & 255, (colour >> 16) & 255]
    y_, cb, cr = ycc(img)
    fg, alpha, w, x2, z = classify(k, cb, cr, radius)
    check(f"chroma mask key {colour:#08x} angle {angle} radius {radius}",
          run("chromamask", [img], [41, 50, colour, angle, radius, 0], (50, 41)),
          np.where(fg, 0, alpha).astype(np.uint8))
    bottom = rng.integers(0, 256, (44, 47, 3), dtype=np.uint8)
    x, y = -3, 2
    bs, ts = window(47, 44, 41, 50, x, y)
    yt, cbt, crt, f, a, ww, xx2, zz = (v[ts] for v in (y_, cb, cr, fg, alpha, w, x2, z))
    yb, cbb, crb = (v[bs] for v in ycc(bottom))
    yfg = np.maximum(yt - np.minimum(tdiv(k["kfgy"] * ww, 16), 255), 0)
    Yo = np.minimum(tdiv((255 - a) * yfg + a * yb, 256), 255)
    x1 = c8(tdiv(k["cbKey"] * np.abs(xx2) - k["crKey"] * zz, 128))
    y1 = c8(tdiv(k["cbKey"] * zz + k["crKey"] * np.abs(xx2), 128))
    Cbo = c8(x1 + tdiv(cbb * a, 256))
    Cro = c8(y1 + tdiv(crb * a, 256))
    want = bottom.copy()
    want[bs] = np.where(f[..., None], back(yt, cbt, crt), back(Yo, Cbo, Cro))
    for flags in (0, 0x100000):
        check(f"chroma overlay key {colour:#08x} angle {angle} radius {radius} flags {flags:#x}",
              run("chroma", [bottom, img], [47, 44, 41, 50, x, y, colour, angle, radius, flags], bottom.shape), want)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("all passed")
