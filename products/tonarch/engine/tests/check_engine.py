#!/usr/bin/python3
"""Checks Tonarch's kernels against independent computations: the sliding
extremes against scipy.ndimage's minimum and maximum filters (erosion and
dilation with repeated edges), the range-limited envelope, the mix methods, the
Local combine and shadow gamma and the tone curves against numpy
transcriptions of their formulas. Integer results must be exact; results of
pow() may differ by one step where libm and numpy round a last bit apart."""
import subprocess
import sys

import numpy as np
from scipy import ndimage

driver = sys.argv[1]
out = subprocess.run([driver], check=True, capture_output=True, text=True).stdout
fails = []


def tdiv(a, b):
    """Integer division truncating toward zero, as C does."""
    a = np.asarray(a, dtype=np.int64)
    b = np.asarray(b, dtype=np.int64)
    q = np.abs(a) // np.abs(b)
    return np.where((a < 0) ^ (b < 0), -q, q)


def expect(name, got, want, tol=0):
    got = np.asarray(got, dtype=np.int64)
    want = np.asarray(want, dtype=np.int64)
    if got.shape != want.shape:
        fails.append(f"{name}: shape {got.shape} vs {want.shape}")
        return
    d = np.abs(got - want)
    if d.max(initial=0) > tol:
        i = int(np.argmax(d))
        fails.append(f"{name}: {int((d > tol).sum())} values off, worst {int(d.max())} at {i} ({got.flat[i]} vs {want.flat[i]})")


def parts(line):
    head, *rest = line.split(" | ")
    return head.split(), [np.array(r.split(), dtype=np.int64) for r in rest]


def running(args, arrays):
    w, h, window, rng = map(int, args[1:5])
    src = arrays[0].reshape(h, w)
    env = arrays[1].reshape(h, w, 2)
    lo = ndimage.minimum_filter(src, size=(window, window), mode="nearest")
    hi = ndimage.maximum_filter(src, size=(window, window), mode="nearest")
    if rng < 100:
        c = src
        dmax, dmin = np.abs(hi - c), np.abs(c - lo)
        first = dmin < dmax
        hi2 = np.where(first, tdiv((c + dmin) * (100 - rng) + rng * hi, 100), hi)
        lo2 = np.where(first, lo, tdiv((c - dmax) * (100 - rng) + rng * lo, 100))
        lo, hi = lo2, hi2
    expect(f"running {w}x{h} W={window} range={rng} min", env[..., 0], lo)
    expect(f"running {w}x{h} W={window} range={rng} max", env[..., 1], hi)


def range_envelope(args, arrays):
    w, h, r, T, vary, depth = map(int, args[1:7])
    src, edges = arrays[0].reshape(h, w), arrays[1].reshape(h, w)
    env = arrays[2].reshape(h, w, 2)
    if vary:
        e = edges >> 7 if depth == 2 else edges
        q = 4 * np.minimum(e, 64)
        rad = np.maximum(2, r * (255 - q) * 2 // 255)
    else:
        rad = np.full((h, w), r)
    rmax = int(rad.max())
    xs, ys = np.arange(w), np.arange(h)
    lo, hi = src.copy(), src.copy()
    for dx in range(-rmax, rmax + 1):
        if dx == 0:
            continue
        v = src[:, np.clip(xs + dx, 0, w - 1)]
        ok = (abs(dx) <= rad) & (v >= src - T) & (v <= src + T)
        lo = np.where(ok, np.minimum(lo, v), lo)
        hi = np.where(ok, np.maximum(hi, v), hi)
    mn = lo.copy()
    rlo, rhi = lo.copy(), hi.copy()
    for dy in range(-rmax, rmax + 1):
        if dy == 0:
            continue
        rows = np.clip(ys + dy, 0, h - 1)
        a, b = lo[rows, :], hi[rows, :]
        near = abs(dy) <= rad
        rlo = np.where(near & (a >= mn - T) & (a <= mn + T) & (a < rlo), a, rlo)
        rhi = np.where(near & (b >= mn - T) & (b <= mn + T) & (b > rhi), b, rhi)
    name = f"range {w}x{h} r={r} T={T} vary={vary} depth={depth}"
    expect(name + " min", env[..., 0], rlo)
    expect(name + " max", env[..., 1], rhi)
    # A neighbour outside c +- T never widens the envelope beyond it.
    if ((env[..., 0] < src - 2 * T) | (env[..., 1] > src + 2 * T)).any():
        fails.append(name + ": envelope beyond twice the range")


def method(m, r, t, e, M):
    if m == 1:
        return tdiv(((M - r) + t) * r, M)
    if m == 2:
        return tdiv((M - r) * t + r * r, M)
    if m == 3:
        return tdiv((M - e) * r + t * e, M)
    if m == 4:
        return tdiv((M - e) * t + e * r, M)
    return t


def mix(args, arrays):
    mode, s0, s1, s2, m0, m1, m2, i0, i1, i2, M, edges = map(int, args[1:13])
    L, D, A, Lc, E, got = arrays
    e = E if edges else np.zeros_like(E)
    if mode in (0, 7):
        total = L.copy()
        for share, res, m, local in ((s0, D, m0, False), (s1, A, m1, False), (s2, Lc, m2, True)):
            if share <= 0:
                total = total + L
                continue
            a = 3 * share if local else tdiv(share * 3, 2)
            t = tdiv((100 - a) * L + a * res, 100)
            total = total + method(m, L, t, e, M)
        want = tdiv(total, 4)
    elif mode in (3, 4):
        i = i0 if mode == 3 else i1
        res = D if mode == 3 else A
        want = tdiv((100 - i // 2) * L + (i // 2) * res, 100) if i > 0 else L
    else:
        want = tdiv((100 - i2) * L + i2 * Lc, 100)
    expect(f"mix mode {mode} shares {s0},{s1},{s2} methods {m0},{m1},{m2} M={M}", got, np.clip(want, 0, M))


def local(args, arrays):
    compress, expand, SL, shadows, intensity = map(int, args[1:6])
    E, M, combined, shadowed = arrays
    G = E - M + 16384
    t = np.where(E < 16384, tdiv((32768 - M) * E * 2, 32768), 32768 + tdiv((-M) * (32768 - E) * 2, 32768))
    F = tdiv(t * compress + (100 - compress) * E, 100)
    u = np.where(F < 16384, tdiv(F * G * 2, 32768), 32768 + tdiv((F - 32768) * (32768 - G) * 2, 32768))
    B = expand // 2 if expand <= 100 else (expand - 100) * 3 // 2 + 50
    expect(f"local combine {compress},{expand}", combined, tdiv(u * B + (100 - B) * F, 100))
    aJ = SL * 16384.0 / 100.0
    aE = shadows * 100 // intensity
    a0 = (aE * SL / 250.0) / 100.0
    Ef = E.astype(np.float64)
    g = np.where(aJ > Ef, aJ / np.maximum(M, 1) * a0 + 1.0, 1.0 / np.maximum(1.0, aJ / np.maximum(32768 - M, 1) * a0))
    gamma = np.clip(np.trunc(32768.0 * np.power(np.maximum(Ef, 0) / 32768.0, 1.0 / g) + 0.5), 0, 32768)
    expect(f"local shadow SL={SL} shadows={shadows}", shadowed, np.where(g == 1.0, E, gamma), tol=1)


def brighten(args, arrays):
    b = int(args[1])
    if 1 <= b <= 100:
        v = (100 + 0.96 * b) / 100
    elif 101 <= b <= 200:
        v = (196 + 0.59 * (b - 100)) / 100
    elif b > 200:
        v = (255 + 0.57 * (b - 200)) / 100
    else:
        v = ((b + 500) / 100) / 6 + 0.167
    e = 1.0 / v
    i8, i16 = np.arange(256), np.arange(32769)
    expect(f"brighten {b} 8-bit", arrays[0], np.trunc(255 * np.power(i8 / 255, e)), tol=1)
    expect(f"brighten {b} 16-bit", arrays[1], np.clip(np.trunc(32767 * np.power(i16 / 32768, e) + 0.5), 0, 32768), tol=1)


def contrast_exponent(x):
    return (2 * x + 200) / 300 + 0.33 if x < 0 else (2 * x + 100) / 100


def contrast(args, arrays):
    s, h = int(args[1]), int(args[2])
    vS, vH = contrast_exponent(s), contrast_exponent(h)
    i = np.arange(256, dtype=np.float64)
    y = i.copy()
    if s:
        y = np.where(i < 128, 128 * np.power(i / 128, vS), y)
    if h:
        y = np.where(i > 128, 128 - 128 * np.power(np.maximum(0, (128 - (y - 128)) / 128), vH) + 128, y)
    expect(f"contrast {s},{h} 8-bit", arrays[0], np.clip(np.trunc(y), 0, 255), tol=1)
    if s == 0:
        expect(f"contrast 0,{h} 8-bit keeps 0..128", arrays[0][:129], np.arange(129))
    m, q = 16384.0, 32767.0 - 16384.0
    i = np.arange(32768, dtype=np.float64)
    y = i.copy()
    if s:
        y = np.where(i < m, m * np.power(i / m, vS) + 0.5, y)
    if h:
        y = np.where(i > m, q - (q * np.power(np.maximum(0, (q - (y - 16384)) / q), vH) + 0.5) + m, y)
    want = np.append(np.clip(np.trunc(y), 0, 32768), 32768)
    expect(f"contrast {s},{h} 16-bit", arrays[1], want, tol=1)
    if np.any(np.diff(arrays[0]) < 0) or np.any(np.diff(arrays[1]) < 0):
        fails.append(f"contrast {s},{h}: not monotonic")


def localcurves(args, arrays):
    aK = int(args[1])
    i8, i16 = np.arange(256), np.arange(32769)
    expect(f"local input {aK} 8-bit", arrays[0], np.clip(np.trunc(32768 * np.power(i8 / 255, 100 / aK)), 0, 32768), tol=1)
    expect(f"local input {aK} 16-bit", arrays[1], np.clip(np.trunc(32768 * np.power(i16 / 32768, 100 / aK)), 0, 32768), tol=1)
    expect(f"local output {aK}", arrays[2], np.clip(np.trunc(255 * np.power(i16 / 32768, aK / 100)), 0, 255), tol=1)


def rebuild(v, R, G, B):
    cb = tdiv(500 * B - 331 * G - 169 * R, 500)
    cr = tdiv(500 * R - 418 * G - 82 * B, 500)
    return v + tdiv(cr * 1402, 2000), v - tdiv(cr * 714 + cb * 346, 2000), v + tdiv(cb * 1771, 2000)


def apply(args, arrays):
    sixteen, pol, hm, sm, sat, meth, smask, fade = map(int, args[1:9])
    inp, v, mask, got = arrays
    inp = inp.reshape(-1, 3)
    R, G, B = inp[:, 0], inp[:, 1], inp[:, 2]
    k = 128 if sixteen else 1
    top = 32768 if sixteen else 255
    X = list(rebuild(np.clip(v, 0, top), R, G, B))
    if pol:
        q4 = tdiv(pol, 4)
        vp = tdiv((3 * X[0] - X[2] - X[1]) * q4 + (100 - q4) * np.clip(v, 0, top), 100)
        X = list(rebuild(vp, X[0], X[1], X[2]))
    ins = [R, G, B]
    Yo = tdiv(tdiv(299 * R + 587 * G + 114 * B, 1000), k)
    if hm > 0:
        a, b = hm - 255 + Yo, 255 - Yo
        X = [np.where(Yo > 255 - hm, tdiv(b * x + a * i, hm), x) for x, i in zip(X, ins)]
    if sm > 0:
        X = [np.where(Yo < sm, tdiv(Yo * x + (sm - Yo) * i, sm), x) for x, i in zip(X, ins)]
    if sat:
        satF = 100 + 2 * sat if sat > 0 else 100 + sat
        st = np.stack(X)
        mx, mn = st.max(axis=0), st.min(axis=0)
        g = {2: X[0] + X[1] + X[2] - mx - mn, 3: np.trunc(0.2126 * X[0] + 0.7152 * X[1] + 0.0722 * X[2]).astype(np.int64),
             4: tdiv(X[0] + X[1] + X[2], 3), 6: X[0], 7: X[1], 8: X[2], 9: tdiv(X[1] + X[2], 2),
             10: tdiv(X[0] + X[2], 2), 11: tdiv(X[0] + X[1], 2)}.get(meth, tdiv(mx + mn, 2))
        X = [tdiv(x * satF + g * (100 - satF), 100) for x in X]
    if smask > 0:
        mx, mn = tdiv(inp.max(axis=1), k), tdiv(inp.min(axis=1), k)
        s = np.where(mx + mn > 255, 512 - mn - mx, mx + mn)
        s = np.where(mx == mn, 0, np.clip(tdiv((mx - mn) * 255, np.maximum(s, 1)), 0, 255))
        X = [tdiv((tdiv(s * i + (255 - s) * x, 255) * smask + (50 - smask) * x) * 2, 100) for x, i in zip(X, ins)]
    if fade > 0:
        X = [tdiv((100 - fade) * x + fade * i, 100) for x, i in zip(X, ins)]
    X = [np.where(mask < 255, tdiv(mask * x + (255 - mask) * i, 255), x) for x, i in zip(X, ins)]
    want = np.clip(np.stack(X, axis=1), 0, top)
    expect(f"apply {'16' if sixteen else '8'}-bit polarize {pol} masks {hm},{sm} saturation {sat} method {meth} "
           f"sat mask {smask} fade {fade}", got.reshape(-1, 3), want)


handlers = {"running": running, "range": range_envelope, "mix": mix, "local": local, "brighten": brighten,
            "contrast": contrast, "localcurves": localcurves, "apply": apply}
seen = {}
for line in out.splitlines():
    args, arrays = parts(line)
    handlers[args[0]](args, arrays)
    seen[args[0]] = seen.get(args[0], 0) + 1
for k in handlers:
    if not seen.get(k):
        fails.append(f"no {k} records")
print(", ".join(f"{k}: {v}" for k, v in seen.items()))
if fails:
    print("\n".join(fails))
    sys.exit(1)
print("all kernels agree")
