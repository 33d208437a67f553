#!/usr/bin/python3
"""Checks Tonarch's kernels against independent computations: the sliding
extremes against scipy.ndimage's minimum and maximum filters (erosion and
dilation with repeated edges), the range-limited envelope, the mix methods, the
Local combine and shadow gamma and the tone curves against numpy
transcriptions of their formulas. Integer results must be exact; results of
pow() may differ by one step where libm and numpy round a last bit apart.

With --render WINE_RUN DRIVER it checks the records of the render itself: the
Dynamic result against a numpy transcription of the tiled equalisation with
Tonarch's arguments (exact: its arithmetic is integer), and the Local result
with its blur against the recursive Gaussian transcribed on doubles (within
the tolerance stated at LOCAL_TOLERANCE, and exact with the blur's ratios
formed once).

usage: check_engine.py ENGINE_DRIVER | --render WINE_RUN RENDER_DRIVER"""
import os
import subprocess
import sys

import numpy as np
from scipy import ndimage

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..', '..', '..')
sys.path.insert(0, os.path.join(ROOT, 'products', 'noirvane', 'render', 'tests'))
sys.path.insert(0, os.path.join(ROOT, 'framework', 'tests'))
from equalize_reference import equalize  # noqa: E402
from iir_reference import iir_blur  # noqa: E402

render = sys.argv[1] == '--render'
command = sys.argv[2:4] if render else sys.argv[1:2]
out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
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
    head, *rest = line.split("|")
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


def local_combine(E, M, compress, expand):
    """The blurred compress and expand of step 9.6."""
    G = E - M + 16384
    t = np.where(E < 16384, tdiv((32768 - M) * E * 2, 32768), 32768 + tdiv((-M) * (32768 - E) * 2, 32768))
    F = tdiv(t * compress + (100 - compress) * E, 100)
    u = np.where(F < 16384, tdiv(F * G * 2, 32768), 32768 + tdiv((F - 32768) * (32768 - G) * 2, 32768))
    B = expand // 2 if expand <= 100 else (expand - 100) * 3 // 2 + 50
    return tdiv(u * B + (100 - B) * F, 100)


def local_shadow(E, M, SL, shadows, intensity):
    """The Local Shadows gamma of step 9.7 (a blurred M of 0 counts as 1)."""
    aJ = SL * 16384.0 / 100.0
    aE = shadows * 100 // intensity
    a0 = (aE * SL / 250.0) / 100.0
    Ef = E.astype(np.float64)
    g = np.where(aJ > Ef, aJ / np.maximum(M, 1) * a0 + 1.0, 1.0 / np.maximum(1.0, aJ / np.maximum(32768 - M, 1) * a0))
    gamma = np.clip(np.trunc(32768.0 * np.power(np.maximum(Ef, 0) / 32768.0, 1.0 / g) + 0.5), 0, 32768)
    return np.where(g == 1.0, E, gamma).astype(np.int64)


def local(args, arrays):
    compress, expand, SL, shadows, intensity = map(int, args[1:6])
    E, M, combined, shadowed = arrays
    expect(f"local combine {compress},{expand}", combined, local_combine(E, M, compress, expand))
    expect(f"local shadow SL={SL} shadows={shadows}", shadowed, local_shadow(E, M, SL, shadows, intensity), tol=1)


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


def luminance(rgb, w, h):
    rgb = rgb.reshape(h, w, 3)
    return tdiv(299 * rgb[..., 0] + 587 * rgb[..., 1] + 114 * rgb[..., 2], 1000)


def dynamic(args, arrays):
    w, h, sixteen, d, strength, variation, highlights, shadows, b = map(int, args[1:10])
    rgb, curve, got = arrays
    Y = luminance(rgb, w, h)
    if b:
        Y = curve[Y]
    t = 80 if d <= 80 else tdiv((80 - d) * 40, 80) + 80 if d <= 160 else tdiv((160 - d) * 20, 160) + 40
    clip = 20 + tdiv((2 * t - 20) * strength, 100)
    want = equalize(Y, bool(sixteen), d, 255, int(clip), 5 * strength + 1, 100 - variation, 4 * shadows // 10,
                    4 * highlights // 10)
    expect(f"dynamic {w}x{h} {'16' if sixteen else '8'}-bit detail {d} strength {strength} variation {variation} "
           f"highlights {highlights} shadows {shadows} brighten {b}", got.reshape(h, w), want)


# The Local result's worst allowed difference from the blur as the recursive
# Gaussian is described, by depth. The blur runs on doubles, and the product
# forms the ratios b / b0 once (and q's powers as products) where the
# description divides each step's sum by b0: a value on the edge of a whole number then truncates one apart (most
# often on a line of one value, which settles on the value itself), the combine
# doubles such a step and the shadow gamma widens it in dark pixels. 8-bit: one
# level; 16-bit: 16 of 32768 (an eighth of an 8-bit step). With the blur's
# arithmetic in that order the result must be exact.
LOCAL_TOLERANCE = {0: 1, 1: 16}


def local_of(v, rL, compress, expand, SL, shadows, intensity, outcurve, ratios):
    """Steps 9.5 to 9.8 from the curved luminance v."""
    E = np.clip(local_combine(v, iir_blur(v, rL, 1, 32768, ratios), compress, expand), 0, 32768)
    if shadows > 0:
        E = local_shadow(E, iir_blur(E, rL, 1, 32768, ratios), SL, shadows, intensity)
    return outcurve[np.clip(E, 0, 32768)]


def local_result(args, arrays):
    w, h, sixteen, radius, compress, expand, SL, shadows, intensity, b, fullW, fullH, zoom = map(int, args[1:14])
    rgb, incurve, br16, outcurve, got = arrays
    v = incurve[luminance(rgb, w, h)]
    if b:
        v = br16[v]
    rL = int(tdiv(tdiv(radius * min(fullW, fullH), 100), zoom))
    got = got.reshape(h, w)
    name = (f"local result {w}x{h} {'16' if sixteen else '8'}-bit radius {radius} (r10 {rL}) compress {compress} "
            f"expand {expand} soft light {SL} shadows {shadows} brighten {b}")
    literal = local_of(v, rL, compress, expand, SL, shadows, intensity, outcurve, False)
    expect(name + ", blur as described", got, literal, LOCAL_TOLERANCE[sixteen])
    expect(name + ", blur with the ratios formed once", got,
           local_of(v, rL, compress, expand, SL, shadows, intensity, outcurve, True))
    stats.append((int(np.abs(got - literal).max()), float(np.mean(got != literal))))


stats = []
if render:
    handlers = {"dynamic": dynamic, "localresult": local_result}
else:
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
if stats:
    print(f"local results from the blur as described: {sum(s[0] > 0 for s in stats)} of {len(stats)} differ, "
          f"worst by {max(s[0] for s in stats)}, at most {max(s[1] for s in stats):.0%} of a result's values")
if fails:
    print("\n".join(fails))
    sys.exit(1)
print("all records agree")
