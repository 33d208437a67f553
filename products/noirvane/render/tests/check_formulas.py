#!/usr/bin/python3
"""Noirvane's render stage by stage against an independent numpy
transcription of each stage's formulas, in 8 and 16 bits, on a crop of the
test portrait and on random colours. Integer stages must agree exactly;
stages with floating-point geometry (gradients, vignette) may differ where a
value lies within 1e-9 of a truncation step: at most 0.2 % of the values by
one level. Later passes are checked from the intermediate arrays the driver
writes (the blurs themselves are the framework's and tested there).
Usage: check_formulas.py <wine-run> <driver.exe>"""
import math
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import numpy as np

from equalize_reference import equalize, td
from hsl_reference import hsl_to_rgb as hsl_to_rgb_component

WINE_RUN, DRIVER = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
TMP = tempfile.mkdtemp(prefix="nv-formulas-")
atexit.register(shutil.rmtree, TMP, True)
failures = []

DEFAULTS = {0: 3, 3: 50, 11: 128, 12: 128, 15: 0xFF8000, 29: 0xFFFFFF, 31: 25, 32: 48, 33: 255, 34: 64, 41: 64,
            47: 64, 50: 75, 51: 25, 52: 128, 53: 64, 54: 32, 55: 4, 57: 1, 58: 1, 65: 80, 66: 250, 69: 20, 77: 80,
            93: 128, 94: 128, 95: -100, 99: 100, 120: 0xFFFFFF, 122: 50, 123: 0x0080FF, 128: 0x0080FF,
            131: 0xFF8000, 132: 64, 167: 100, 186: 128, 187: 128, 207: 32, 208: 1, 242: 50, 273: 160, 274: 128,
            275: 128, 281: 10, 301: 0x808080, 333: 1, 339: 1}


def clamp(v, hi):
    return np.clip(v, 0, hi)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(parts[4][: w * h * 3], np.uint8).reshape(h, w, 3).astype(np.int64)


def images():
    photo = read_ppm(os.path.join(HERE, "data", "portrait.ppm"))[40:72, 30:78]
    rng = np.random.default_rng(7)
    rand8 = rng.integers(0, 256, (16, 24, 3))
    rand16 = rng.integers(0, 32769, (16, 24, 3))
    photo16 = photo * 128 + rng.integers(0, 128, photo.shape)
    return [("photo", photo, 8), ("random", rand8, 8), ("photo", photo16, 16), ("random", rand16, 16)]


# --- the driver ---------------------------------------------------------------

jobs = []


def job(name, img, bits, values, arrays=None, threads=2):
    h, w = img.shape[:2]
    base = os.path.join(TMP, f"{len(jobs):03d}")
    img.astype(np.uint8 if bits == 8 else "<u2").tofile(base + ".in")
    items = [f"{k}={v}" for k, v in values.items()]
    for (a, i, j), v in (arrays or {}).items():
        items.append(f"a{a}:{i}:{j}={v}")
    jobs.append((name, img, bits, values, base))
    return f"render {name.replace(' ', '_')} {w} {h} {bits} Z:{base}.in Z:{base}.out {threads} " + " ".join(items)


def result(base, shape, bits, suffix="", planes=3):
    path = base + ".out" + suffix
    if not os.path.exists(path):
        return None
    v = np.fromfile(path, np.uint8 if (bits == 8 or suffix == "eq8") else "<u2").astype(np.int64)
    return v.reshape(shape[0], shape[1], -1)


def changed(name, want, before):
    """A stage case must change the image, or it checks nothing."""
    share = np.count_nonzero(want != before) / want.size
    if share < 0.01:
        print(f"FAIL {name}: the stage changes only {share:.2%} of the values")
        failures.append(name + " (no effect)")


def check(name, got, want, tol_fraction=0.0):
    if got is None:
        print(f"FAIL {name}: no output")
        failures.append(name)
        return
    diff = np.abs(got - want)
    bad = np.count_nonzero(diff)
    worst = int(diff.max()) if diff.size else 0
    ok = bad == 0 or (worst <= 1 and bad <= tol_fraction * diff.size)
    print(f"{'ok' if ok else 'FAIL':4} {name}: {bad} of {diff.size} differ, worst {worst}")
    if not ok:
        failures.append(name)


# --- transcriptions -----------------------------------------------------------

class Depth:
    def __init__(self, bits):
        self.M = 32768 if bits == 16 else 255
        self.H = 16384 if bits == 16 else 128
        self.Q = 8192 if bits == 16 else 64
        self.S = 128 if bits == 16 else 1


def v_of(values):
    d = dict(DEFAULTS)
    d.update(values)
    return lambda k: d.get(k, 0)


def rgb_of(colour):
    return colour & 255, (colour >> 8) & 255, (colour >> 16) & 255


def yuv(c):
    r, g, b = c[..., 0], c[..., 1], c[..., 2]
    return td(587 * g + 299 * r + 114 * b, 1000), td(500 * b - 331 * g - 169 * r, 500), td(500 * r - 418 * g - 82 * b, 500)


def from_yuv(y, u, v):
    return np.stack([y + td(1402 * v, 2000), y - td(714 * v + 346 * u, 2000), y + td(1771 * u, 2000)], axis=-1)


def interp(x, x0, x1, y0, y1):
    if x0 == x1:
        return np.zeros_like(x)
    return y0 + td((y1 - y0) * (x - x0), x1 - x0)


def convert(img, bits, V):
    """Polarizer, colour contrast, conversion, lightness: the grey of each pixel."""
    D = Depth(bits)
    M, S = D.M, D.S
    c = img.copy()
    R, G, B = c[..., 0], c[..., 1], c[..., 2]
    sky, fol, skin = V(24), V(42), V(286)
    n = (sky != 0) + (fol != 0) + (skin != 0)
    if n:
        Y, U, Vv = yuv(c)

        def t(d):
            return td(clamp(td(d * 50, 16) + M, M), S)

        total = np.zeros_like(Y)
        if sky:
            ys = 6 * R - 5 * Y
            tt = t(B - 2 * R + G)
            ys = np.where(tt != 255, td((255 - tt) * Y + tt * ys, 255), ys)
            if sky != 100:
                ys = td((100 - sky) * Y + sky * ys, 100)
            total = total + ys
        if fol:
            yf = R + 4 * (G - B)
            t1 = t(G - 2 * B + R)
            yf = np.where(t1 != 255, td((255 - t1) * Y + t1 * yf, 255), yf)
            t2 = t(B - 2 * R + G)
            yf = np.where(t2 != 255, td((255 - t2) * Y + t2 * yf, 255), yf)
            if fol != 100:
                yf = td((100 - fol) * Y + fol * yf, 100)
            total = total + yf
        if skin:
            yk = 3 * R - B - G
            tt = t(G - 2 * B + R)
            yk = np.where(tt != 255, td((255 - tt) * Y + tt * yk, 255), yk)
            if skin != 100:
                yk = td((100 - skin) * Y + skin * yk, 100)
            total = total + yk
        y2 = td(total + 2 * Y, 3) if n == 1 else (td(total + Y, 3) if n == 2 else td(total, 3))
        c = from_yuv(y2, U, Vv)
    if V(56):
        cc = td(V(56), 2)
        Y, U, Vv = yuv(c)
        y3 = td(Y * (100 - cc) + (3 * c[..., 0] - c[..., 2] - c[..., 1]) * cc, 100)
        c = clamp(from_yuv(y3, U, Vv), M)
    R, G, B = c[..., 0], c[..., 1], c[..., 2]
    R0, G0, B0 = img[..., 0], img[..., 1], img[..., 2]
    s, hue = V(232), V(50)
    w16 = 16 * s if s >= 0 else -16 * s - 8
    w8 = 8 * s if s >= 0 else -8 * s - 4
    k64 = s + 1
    f = hsl_to_rgb_component(hue, 2 * s + 256, 128)
    hl = hsl_to_rgb_component(V(51), 2 * s + 256, 128)
    method = V(270)
    mx, mn = np.maximum(np.maximum(R, G), B), np.minimum(np.minimum(R, G), B)
    if method == 0:
        g = td(R * f[0] + G * f[1] + B * f[2], sum(f))
    elif method == 2:
        g = td(715 * G + 213 * R + 72 * B, 1000)
        if s > 0:
            g = td((255 - w16) * g + w16 * G0, 255)
        elif s < 0:
            g = td((255 - w16) * g + w16 * td(R + G + B, 3), 255)
    elif method == 3:
        g = td(mn + mx, 2)
        if s != 0:
            g = td((64 - k64) * g + k64 * (R + G + B - mx - mn), 64)
    elif method == 4:
        g = td(R + G + B, 3)
        if s < 0:
            g = td((255 - w8) * g + w8 * td(R0 + B0, 2), 255)
        elif s > 0:
            g = td((255 - w8) * g + w8 * G0, 255)
    elif method == 6:
        L = td(587 * G + 299 * R + 114 * B, 1000)
        k = s + 80 + td((255 - hue) * 48, 128) if hue >= 128 else s - td(hue, 2) + 192
        X = td((R0 + G0 - B0) * k + (128 - k) * L, 128)
        if hue < 128:
            Z = td((2 * G0 - B0) * k + (128 - k) * L, 128)
            g = td(hue * X + (128 - hue) * Z, 128)
        else:
            Z = td((3 * R0 - B0 - G0) * k + (128 - k) * L, 128)
            g = td((256 - hue) * X + (hue - 128) * Z, 128)
        g = np.maximum(g, 0)
    else:
        g1 = td(R * f[0] + G * f[1] + B * f[2], sum(f))
        g2 = td(R * hl[0] + G * hl[1] + B * hl[2], sum(hl))
        A = td(R0 + G0 + B0, 3)
        lo, hi = (V(52) - V(53)) * S, (V(52) + V(53)) * S
        t = interp(A, lo, hi, 0, M)
        mid = td(t * g2 + (M - t) * g1, M)
        g = np.where(A < lo, g1, np.where(A > hi, g2, mid))
    if V(233):
        q = 2 * V(233) + 129
        g = g + td(q * mx + (255 - q) * mn, 255) - td(mx + mn, 2)
    g = clamp(g, M)
    return np.stack([g, g, g], axis=-1)


def hue_int(r, g, b):
    """Hue of 8-bit colours by the integer conversion (full turn 255)."""
    mx = np.maximum(np.maximum(r, g), b)
    mn = np.minimum(np.minimum(r, g), b)
    d = mx - mn
    dd = np.where(d == 0, 1, d)
    h = np.where(r == mx, td((g - b) * 255, dd),
                 np.where(g != mx, td((r - g) * 255, dd) + 4 * 255, td((b - r) * 255, dd) + 2 * 255))
    h = td(h, 6)
    h = np.where(h < 0, h + 255, h)
    return np.where(d == 0, 0, h)


def colour_key(c, img, bits, V, rows):
    """Selective colour keys (no brightness or contrast rows), then the intensity."""
    D = Depth(bits)
    r8, g8, b8 = (td(img[..., i], D.S) for i in range(3))
    H = hue_int(r8, g8, b8)
    grey = c[..., 0].copy()
    c = c.copy()
    for i, (key, tol, rng_, vec) in rows.items():
        T = int(np.clip(tol + V(40), 0, 90))
        if i == 8:
            d = np.abs(g8 - b8) + np.abs(r8 - b8) + np.abs(r8 - g8)
            w = td(np.where(d >= 256, 0, 255 - d) * (100 - T) + np.where(4 * d >= 256, 0, 255 - 4 * d) * T, 100)
        else:
            a, b, cc, e = rng_
            rising = (H >= a) & (H <= b)
            w = np.full(H.shape, -1, np.int64)
            w = np.where(rising, td((H - a) * 255, b - a), w)
            if b < cc:
                w = np.where(~rising & (b < H) & (H < cc), 255, w)
            if b > cc:
                w = np.where(~rising & ((H > b) | (H < cc)), 255, w)
            rest = (w == -1)
            skip = rest & (((b <= cc) & (H < cc)) | (H > e))
            w = np.where(rest & ~skip, td((cc - H) * 255, e - cc) + 255, w)
            w = np.where(skip | (w < 1), 0, w)
            w = np.where(w > 0, td(td(vec[0] * r8 + vec[1] * g8 + vec[2] * b8, 101 - T) * w, 255), 0)
        w = w[..., None]
        x = td((255 - 4 * w) * c + 4 * w * img, 255)
        c = np.where(w > 0, td(x * key + (255 - key) * c, 255), c)
    I = V(97)
    if I:
        g = grey[..., None]
        c = np.broadcast_to(g, c.shape).copy() if I == -100 else td((I + 100) * c - I * g, 100)
    return clamp(c, D.M)


def lab(c, bits, V):
    D = Depth(bits)
    M, S = D.M, D.S
    I, kind, A, A2 = V(140), V(36), V(132), V(47)
    before = c.copy()
    c = c.copy()
    sine = np.array([int(512.0 * math.sin(i * math.pi / 512.0)) for i in range(1024)], np.int64)
    if kind == 0 and 1 <= A <= 254:
        c = td((td((255 - A) * c, 255) + A * S) * np.minimum(td(c * 255, A), M), M)
    elif kind == 1:
        lo = max(0, (V(34) - td(V(207) * V(34), 128)) * S)
        hi = min(M, (td(V(54) * (255 - V(34)), 128) + V(34)) * S)
        a = td(c.sum(axis=-1), 3)[..., None]
        c = np.where(a < lo, 0, np.where(a > hi, M, interp(c, lo, hi, 0, M)))
    elif kind == 2:
        q = A * S
        a = td(c.sum(axis=-1), 3)[..., None]
        c = c - a % (q + td(q, 2) + 1)
    elif kind == 3:
        for a in [A] + ([A2] if V(125) else []):
            if a == 255:
                c = M - c
            elif a > 0:
                t = (255 - a) * S
                c = np.where(c > t, td((M - c) * 255, a), td(c * 255, 255 - a))
    elif kind == 4:
        if bits == 16:
            c = (sine[(td(c, 32) + 4 * A + 256) & 1023] + 512) * 32
        else:
            c = td(sine[((A + c) * 4 + 256) & 1023] + 512, 4)
        if V(125):
            c = td(sine[((A2 + td(c, S)) * 4 + 256) & 1023] + 512, 4) * S
    if I < 100:
        c = td(I * c + (100 - I) * before, 100)
    return clamp(c, M)


def linear_gradient(h, w, middle, offset, density, rotation):
    div = 256 if middle else 512
    half = td(density * h, div)
    W = int(2 * half) or 1
    p0 = int(td(offset * h, 255) - half)
    if rotation == 0:
        s, c = 0.0, 1.0
    else:
        a = (360 - rotation) * 0.01745328888888889
        s, c = math.sin(a), math.cos(a)
    y, x = np.mgrid[0:h, 0:w]
    q = (x - w // 2) * s + (y - h // 2) * c + h // 2
    g = td((p0 - np.trunc(q).astype(np.int64)) * 255, W) + 255
    if middle:
        g = np.where(g > 128, 2 * (255 - g), 2 * g)
    return clamp(g, 255)


def circular_geometry(h, w, offset, density):
    D = int(math.sqrt((w // 2) * (w // 2) + (h // 2) * (h // 2)))
    R = offset * D
    W = int(td(td(2 * R, 255) * density, 256)) or 1
    p0 = int(td(R, 255) - td(W, 2))
    return p0, W


def circular_gradient(h, w, offset, density, rotation, e):
    p0, W = circular_geometry(h, w, offset, density)
    a = (180 - rotation) * 0.01745328888888889
    s, c = math.sin(a), math.cos(a)
    y, x = np.mgrid[0:h, 0:w]
    dx, dy = x - w // 2, y - h // 2
    A, B = dx * s + dy * c, dx * c - dy * s
    r2 = A * A * 100 / (101 - e) + B * B if w >= h else B * B * 100 / (101 - e) + A * A
    r = np.sqrt(np.trunc(r2)).astype(np.int64)
    return clamp(td((r - p0) * 255, W), 255)


def vignette(c, bits, V):
    D = Depth(bits)
    h, w = c.shape[:2]
    p0, W = circular_geometry(h, w, V(93), V(94))
    a = (180 - V(96)) * 0.01745328888888889
    s, co = math.sin(a), math.cos(a)
    y, x = np.mgrid[0:h, 0:w]
    dx, dy = x - w // 2, y - h // 2
    A, B = dx * s + dy * co, dx * co - dy * s
    shape = V(95)
    if shape > 0:
        E = shape * 6 / 90 + 2 if shape < 90 else (shape - 90) * 8 / 10 + 8
        r = (np.abs(B) ** E * (h / w) ** E + np.abs(A) ** E) ** (1 / E) if w >= h else \
            (np.abs(A) ** E * (w / h) ** E + np.abs(B) ** E) ** (1 / E)
    else:
        k = (shape + 100) / 100
        r2 = B * B * (((h / w) ** 2 - 1) * k + 1) + A * A if w >= h else A * A * (((w / h) ** 2 - 1) * k + 1) + B * B
        r = np.sqrt(np.trunc(r2)).astype(np.int64)
    v = clamp(td((p0 - np.trunc(r).astype(np.int64)) * 255, W) + 255, 255)[..., None]
    if V(236):
        v = 255 - v
    Iv = V(28)
    col = np.array(rgb_of(V(119))) * D.S
    vc = col if Iv == 100 else td((100 - Iv) * c + Iv * col, 100)
    return clamp(np.where(v != 255, td(v * c + (255 - v) * vc, 255), c), D.M)


def fade(c, src, bits, V):
    D = Depth(bits)
    a = V(101)
    if a:
        c = clamp(src if a == -100 else td((a + 100) * c - a * src, 100), D.M)
    if V(203) or V(204):
        ys, us, vs = yuv(src)
        yw, uw, vw = yuv(c)

        def f(k, w, s):
            return s if k == -100 else td((k + 100) * w - k * s, 100)

        c = clamp(from_yuv(f(V(203), yw, ys), f(V(204), uw, us), f(V(204), vw, vs)), D.M)
    return c


def frame(c, bits, V):
    D = Depth(bits)
    h, w = c.shape[:2]
    m = min(w, h)
    o, b, n = td(m * V(66), 4000), td(m * V(69), 4000), td(m * V(65), 4000)
    outer = [o, o, w - o - 1, h - o - 1]
    border = [outer[0] + b, outer[1] + b, outer[2] - b, outer[3] - b]
    inner = [border[0] + n, border[1] + n, border[2] - n, border[3] - n]
    if V(66) > 0:
        outer[0], outer[1] = max(outer[0], 1), max(outer[1], 1)
        outer[2] = w - 2 if outer[2] == 0 else outer[2]
        outer[3] = h - 2 if outer[3] == 0 else outer[3]
    if V(69) > 0:
        border = [max(border[0], outer[0] + 1), max(border[1], outer[1] + 1), min(border[2], outer[2] - 1),
                  min(border[3], outer[3] - 1)]
    if V(65) > 0:
        inner = [max(inner[0], border[0] + 1), max(inner[1], border[1] + 1), min(inner[2], border[2] - 1),
                 min(inner[3], border[3] - 1)]
    y, x = np.mgrid[0:h, 0:w]

    def outside(r):
        return (x < r[0]) | (y < r[1]) | (x > r[2]) | (y > r[3])

    F1, F2 = np.array(rgb_of(V(29))) * D.S, np.array(rgb_of(V(68))) * D.S
    zone = np.zeros((h, w), np.int64)
    o_ = outside(outer) if V(66) > 0 else np.zeros((h, w), bool)
    b_ = outside(border) if V(69) > 0 else np.zeros((h, w), bool)
    i_ = outside(inner) if V(65) > 0 else np.zeros((h, w), bool)
    zone = np.where(o_, 1, np.where(b_, 2, np.where(i_, 1, 0)))
    if V(285):
        zone = np.where(zone == 1, 0, zone)
    Fi = V(110)
    out = c.copy()
    for z, F in ((1, F1), (2, F2)):
        sel = zone == z
        val = np.broadcast_to(F, c.shape) if Fi == 100 else td((100 - Fi) * c + Fi * F, 100)
        out[sel] = val[sel]
    return out


def paper(a10, a11, bits, V, dynamic):
    D = Depth(bits)
    Y, U, Vv = yuv(a10)
    d = td(Y - a11[..., 0], 2)
    H = V(41)
    if H > 0:
        d = np.where(Y > (255 - H) * D.S, td((D.M - Y) * d, H * D.S), d)
    c = from_yuv(Y + d, U, Vv)
    I = V(21)
    if dynamic and 2 * I != 100:
        c = td(2 * (I * c + (50 - I) * a10), 100)
    elif not dynamic and I < 100:
        c = td(I * c + (100 - I) * a10, 100)
    return clamp(c, D.M)


def dynamic(c, a17, bits, V):
    D = Depth(bits)
    Y, U, Vv = yuv(c)
    m = td(a17[..., 0] + Y, 2)
    I = V(76)
    if I != 100:
        m = td(m * I + (100 - I) * Y, 100)
    return clamp(from_yuv(m, U, Vv), D.M)


def diffusion_glow(a10, a11, a13, img, bits, V):
    D = Depth(bits)
    M, H = D.M, D.H
    c = a10.copy()
    if V(30) >= 1:
        o, c0, bc = V(3), a10, a11
        s = np.where(bc >= H, M - td(2 * (M - bc) * (M - c0), M), td(2 * c0 * bc, M))
        hc = td(c0, 2) + D.Q
        s2 = np.where(c0 >= H, M - td(2 * (M - hc) * (M - bc), M), td(2 * hc * bc, M))
        if o <= 0:
            r = s
        elif o < 50:
            r = td(s * (50 - o) + s2 * o, 50)
        elif o == 50:
            r = s2
        elif o < 100:
            r = td(s2 * (100 - o) + bc * (o - 50), 50)
        else:
            r = bc
        I = V(30)
        if I < 100:
            r = td(I * r + (100 - I) * c0, 100)
        c = clamp(r, M)
    if V(121) >= 1:
        gl = a13[..., :1]
        E = V(235)
        if E > 0:
            gl = gl + td(gl * E, 128)
        elif E < 0:
            gl = gl + td((M - gl) * E, 128)
        gl = clamp(gl, M)
        K = np.array(rgb_of(V(120))) * D.S
        I = V(121)
        gc = np.broadcast_to(K, c.shape) if I == 100 else td((100 - I) * c + I * K, 100)
        c = td(gl * gc + (M - gl) * c, M)
    return c


def bump(i):
    i = np.clip(i, 0, 255)
    return np.maximum(0, np.trunc(np.sqrt(i / 512.0) * 255.0 - i).astype(np.int64))


def grain(c, a12, bits, V):
    """Grain from the noise field alone (size 20 and above), weighted and blended, in a one-pass render."""
    D = Depth(bits)
    M, H = D.M, D.H
    I, Q = V(70), V(134)
    div = 1 if bits == 16 else 128
    an = td(td(a12, div) - H, 1) * I
    an = td(an, 200)
    if Q == 0:
        n = np.repeat(an[..., :1], 3, axis=-1)
    elif Q == 100:
        n = an[..., :3]
    else:
        n = td(Q * an[..., 1:4] + (100 - Q) * an[..., :1], 100)
    if V(72) or V(73) or V(74):
        L = td(587 * c[..., 1] + 299 * c[..., 0] + 114 * c[..., 2], 1000)[..., None]
        Ls = td(L, D.S)
        k = np.where(L < H, V(73), V(72))
        j = np.where(L < H, Ls, 255 - Ls)
        nB = td(n * td((k + 100) * bump(j), 50), 52)
        nM = td(n * td((V(74) + 100) * td(bump(191 - Ls) + bump(Ls - 64), 2), 50), 52)
        n = np.where(np.abs(nM) > np.abs(nB), nM, nB)
    return clamp(np.where(c >= H, M - td(2 * (M - c) * (M - H - n), M), td(2 * (n + H) * c, M)), M)


def glow_source(img, bits, V):
    D = Depth(bits)
    L = td(715 * img[..., 1] + 213 * img[..., 0] + 72 * img[..., 2], 1000)
    t = td(V(33) * 32768, 255) if bits == 16 else V(33)
    wd = V(32) * D.S
    return np.where((t - wd < L) & (L < t + wd), D.M, 0)[..., None]


# --- the cases ------------------------------------------------------------------

CONVERSIONS = [
    ("colour filter", {}),
    ("colour filter hue 200 saturation 60", {50: 200, 232: 60}),
    ("standard", {270: 2}),
    ("standard saturation 40", {270: 2, 232: 40}),
    ("standard saturation -50 lightness 30", {270: 2, 232: -50, 233: 30}),
    ("desaturation", {270: 3}),
    ("desaturation saturation -1", {270: 3, 232: -1}),
    ("desaturation saturation 70", {270: 3, 232: 70}),
    ("average saturation -40", {270: 4, 232: -40}),
    ("average saturation 25", {270: 4, 232: 25}),
    ("infra-red hue 40", {270: 6, 50: 40}),
    ("infra-red hue 190 saturation 20", {270: 6, 50: 190, 232: 20}),
    ("split", {270: 7, 51: 210, 52: 110, 53: 40}),
    ("split hard", {270: 7, 51: 20, 52: 128, 53: 0}),
    ("sky", {270: 2, 24: 100}),
    ("sky only", {24: 100}),
    ("sky foliage skin", {270: 2, 24: 60, 42: -70, 286: 40}),
    ("colour contrast only", {270: 3, 56: -60}),
    ("polarizer and contrast", {270: 4, 42: 100, 56: 80}),
    ("lightness -90", {270: 2, 233: -90}),
]
LABS = [
    ("lith", {270: 2, 140: 100, 36: 0, 132: 100}),
    ("lith mixed", {270: 2, 140: 60, 36: 0, 132: 30}),
    ("monochrome", {270: 2, 140: 100, 36: 1, 34: 90, 207: 40, 54: 60}),
    ("posterization", {270: 2, 140: 100, 36: 2, 132: 40}),
    ("solarization double", {270: 2, 140: 80, 36: 3, 132: 180, 125: 1, 47: 255}),
    ("pseudo-solarization", {270: 2, 140: 100, 36: 4, 132: 30}),
    ("pseudo-solarization double", {270: 2, 140: 50, 36: 4, 132: 70, 125: 1, 47: 20}),
]
MASKS = [
    ("linear mask", {1: 3, 16: 1, 11: 100, 12: 200, 14: 0}),
    ("linear mask rotated", {1: 3, 16: 1, 11: 160, 12: 90, 14: 35}),
    ("linear mask inverted dense 0", {1: 3, 16: 1, 2: 1, 12: 0}),
    ("circular mask", {1: 4, 16: 1, 11: 90, 12: 160, 14: 20, 13: 30}),
]
VIGNETTES = [
    ("vignette round", {270: 2, 28: 100}),
    ("vignette shape 40", {270: 2, 28: 70, 95: 40, 93: 100, 94: 200, 96: 30, 119: 0x204060}),
    ("vignette shape 95 inverted", {270: 2, 28: 50, 95: 95, 236: 1}),
    ("vignette shape -30", {270: 2, 28: 100, 95: -30, 93: 180}),
]
FADES = [
    ("main fade", {270: 2, 101: -35}),
    ("main fade past", {270: 2, 101: 60}),
    ("luma and colour fade", {270: 2, 203: 40, 204: -60}),
    ("colour back", {270: 2, 204: -100}),
]
FRAMES = [
    ("frame", {270: 2, 110: 100, 66: 120, 69: 200, 65: 150, 68: 0x103050}),
    ("frame border only", {270: 2, 110: 70, 66: 120, 69: 200, 65: 150, 285: 1}),
    ("frame outside only", {270: 2, 110: 100, 66: 400, 69: 0, 65: 0}),
]
LATER = [
    ("paper", {270: 2, 21: 70, 23: 5, 41: 0}),
    ("paper highlights", {270: 2, 21: 100, 23: 20, 41: 90}),
    ("dynamic contrast", {270: 2, 76: 70, 77: 40}),
    ("paper with dynamic contrast", {270: 2, 21: 80, 76: 100, 77: 120}),
    ("diffusion", {270: 2, 30: 70, 31: 6, 3: 30}),
    ("diffusion opacity 80", {270: 2, 30: 100, 31: 3, 3: 80}),
    ("glow", {270: 2, 121: 60, 122: 4, 33: 200, 32: 60, 235: 40}),
    ("diffusion and glow", {270: 2, 30: 50, 31: 5, 3: 50, 121: 100, 122: 3, 33: 150, 32: 90, 235: -60,
                            120: 0x40C0FF}),
]
# row: (key, tolerance, hue range a, b, c, e, colour vector)
KEYS = [
    ("colour key red", {270: 2}, {0: (255, 10, (0, 10, 20, 40), (100, 0, 0))}),
    ("colour key blue wide", {270: 3, 40: 30}, {5: (200, 0, (130, 150, 180, 200), (0, 40, 100))}),
    ("colour key wrapping with intensity", {270: 2, 97: 50}, {6: (255, 20, (200, 220, 10, 30), (70, 0, 70))}),
    ("grey key", {270: 4, 97: -40}, {8: (180, 40, (0, 0, 0, 0), (0, 0, 0))}),
]
GRAINS = [
    ("grain mono", {270: 2, 70: 100, 71: 30}),
    ("grain colour", {270: 2, 70: 200, 71: 25, 134: 100}),
    ("grain half colour weighted", {270: 2, 70: 150, 71: 40, 134: 40, 72: 50, 73: -30, 74: 20}),
]
EQUALIZE = [
    ("noirvane's call", (80, 255, 255, 255, 100, 0, 0)),
    ("clipped", (60, 255, 30, 0, 100, 0, 0)),
    ("clipped and stretched", (40, 200, 50, 100, 60, 0, 0)),
    ("stretch only", (100, 255, 10, 50, 50, 0, 0)),
    ("brighten", (80, 255, 255, 0, 100, 60, 0)),
    ("darken", (80, 180, 255, 0, 100, 0, 70)),
]


def main():
    lines = []
    expected = []
    for label, img, bits in images():
        tag = f"{label} {bits}-bit"
        for name, values in CONVERSIONS:
            lines.append(job(f"{tag} {name}", img, bits, values))
            expected.append((f"{tag} {name}", convert(img, bits, v_of(values)), 0.0))
        for name, values in LABS:
            V = v_of(values)
            lines.append(job(f"{tag} {name}", img, bits, values))
            expected.append((f"{tag} {name}", lab(convert(img, bits, V), bits, V), 0.0))
        for name, values in MASKS:
            V = v_of(values)
            h, w = img.shape[:2]
            if V(1) == 3:
                g = linear_gradient(h, w, False, V(11), V(12), V(14))
            else:
                g = circular_gradient(h, w, V(11), V(12), V(14), V(13))
            if V(2):
                g = 255 - g
            lines.append(job(f"{tag} {name}", img, bits, values))
            expected.append((f"{tag} {name}", np.repeat(g[..., None], 3, axis=-1) * Depth(bits).S, 0.002))
        for name, values in VIGNETTES:
            V = v_of(values)
            lines.append(job(f"{tag} {name}", img, bits, values))
            expected.append((f"{tag} {name}", vignette(convert(img, bits, V), bits, V), 0.002))
        for name, values in FADES:
            V = v_of(values)
            lines.append(job(f"{tag} {name}", img, bits, values))
            expected.append((f"{tag} {name}", fade(convert(img, bits, V), img, bits, V), 0.0))
        for name, values in FRAMES:
            V = v_of(values)
            lines.append(job(f"{tag} {name}", img, bits, values))
            expected.append((f"{tag} {name}", frame(convert(img, bits, V), bits, V), 0.0))
        for name, values, rows in KEYS:
            V = v_of(values)
            arrays = {}
            for i, (key, tol, rng_, vec) in rows.items():
                arrays[(21, i, 2)] = key
                arrays[(21, i, 4)] = tol
                for j in range(4):
                    arrays[(19, i, j)] = rng_[j]
                for j in range(3):
                    arrays[(19, i, 4 + j)] = vec[j]
            lines.append(job(f"{tag} {name}", img, bits, values, arrays))
            expected.append((f"{tag} {name}", colour_key(convert(img, bits, V), img, bits, V, rows), 0.0))
        for name, values in GRAINS:
            lines.append(job(f"{tag} {name}", img, bits, values))
            expected.append((f"{tag} {name}", "grain", 0.0))
        for name, values in LATER:
            lines.append(job(f"{tag} {name}", img, bits, values))
            expected.append((f"{tag} {name}", None, 0.0))
    # Near-white colours, where the polarizer's luma leaves the range: the
    # conversion weighs the unclamped colour. (255, 252, 249) with the sky at 100
    # gives 255 (a clamp before the conversion gave 253).
    bright = np.array([[[255, 252, 249], [250, 255, 240], [255, 255, 230], [240, 250, 255]],
                       [[255, 240, 220], [230, 255, 255], [255, 230, 255], [248, 248, 255]]], np.int64)
    polar_cases = [(n, v) for n, v in CONVERSIONS if 24 in v or 42 in v or 286 in v]
    for name, values in polar_cases:
        lines.append(job(f"bright 8-bit {name}", bright, 8, values))
        want = convert(bright, 8, v_of(values))
        if name == "sky only":
            check("bright 8-bit sky only at (255, 252, 249)", want[:1, :1, :1], np.array([[[255]]]))
        expected.append((f"bright 8-bit {name}", want, 0.0))
    eq_cases = []
    rng = np.random.default_rng(11)
    for sixteen in (False, True):
        base = read_ppm(os.path.join(HERE, "data", "portrait.ppm"))
        grey = (299 * base[..., 0] + 587 * base[..., 1] + 114 * base[..., 2]) // 1000
        plane = grey * 128 + rng.integers(0, 128, grey.shape) if sixteen else grey
        plane = plane[:, :117]
        for name, params in EQUALIZE:
            path = os.path.join(TMP, f"eq{len(eq_cases):02d}")
            plane.astype("<u2" if sixteen else np.uint8).tofile(path + ".in")
            h, w = plane.shape
            lines.append(f"equalize {w} {h} {2 if sixteen else 1} {' '.join(map(str, params))} Z:{path}.in Z:{path}.out")
            eq_cases.append((f"equalize {'16' if sixteen else '8'}-bit {name}", plane, sixteen, params, path))
    jobfile = os.path.join(TMP, "jobs.txt")
    with open(jobfile, "w") as f:
        f.write("\n".join(lines) + "\n")
    run = subprocess.run([WINE_RUN, DRIVER, "Z:" + jobfile], capture_output=True, text=True)
    print(run.stdout.strip())
    if run.returncode != 0:
        print(run.stderr)
        failures.append("driver")

    later = {name: values for name, values in LATER}
    for (name, img, bits, values, base), (ename, want, tol) in zip(jobs, expected):
        got = result(base, img.shape, bits)
        if isinstance(want, str):
            V = v_of(values)
            a12 = result(base, img.shape, 16, ".a12")
            check(name, got, grain(convert(img, bits, V), a12, bits, V))
            continue
        if want is not None:
            check(name, got, want, tol)
            if not any(name.endswith(" " + c[0]) for c in CONVERSIONS):
                changed(name, want, convert(img, bits, v_of(values)))
            continue
        V = v_of(values)
        kind = name.split("-bit ", 1)[1]
        pass1 = convert(img, bits, V)
        a10 = result(base, img.shape, bits, ".a10")
        a11 = result(base, img.shape, bits, ".a11")
        if a10 is None:
            check(name + " (array 10)", None, pass1)
            continue
        check(name + ": pass 1 into array 10", a10, pass1)
        P = V(21) != 0 or V(76) != 0
        G = V(30) >= 1 or V(121) >= 1
        if P:
            c = a10
            if V(21):
                c = paper(a10, a11, bits, V, V(76) != 0)
            if V(76):
                a17 = result(base, img.shape, bits, ".a17")
                sixteen = bits == 16
                luma = clamp(td(299 * pass1[..., 0] + 587 * pass1[..., 1] + 114 * pass1[..., 2], 1000), Depth(bits).M)
                check(name + ": equalised luma (array 17)", a17[..., 0],
                      equalize(luma, sixteen, V(77), 255, 255, 255, 100, 0, 0))
                c = dynamic(c, a17, bits, V)
            check(name, got, c)
        if G:
            a13 = result(base, img.shape, bits, ".a13")
            if V(121) >= 1:
                # Array 13 holds the blurred glow source; its sharp form must be where the blur came from.
                src = glow_source(img, bits, V)
                print(f"     {name}: glow source covers {int((src > 0).sum())} pixels")
            check(name, got, diffusion_glow(a10, a11, a13, img, bits, V))

    for name, plane, sixteen, params, path in eq_cases:
        got = np.fromfile(path + ".out", "<u2" if sixteen else np.uint8).astype(np.int64).reshape(plane.shape)
        check(name, got, equalize(plane.astype(np.int64), sixteen, *params))

    print(f"{len(failures)} failed" if failures else "all agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
