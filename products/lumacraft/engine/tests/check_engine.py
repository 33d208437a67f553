#!/usr/bin/python3
"""Checks Lumacraft's engine (engine_driver) against a numpy transcription of
its rules: the tone curves of both depths over a grid of Brightness, Contrast
and Amplify, the sine and square-root table, the Shift curve, the light-mask
methods with stretch, shift and anti-halo, single and overlapping light spots
with folding and reflection, each colour family of the colour masks, the
composition of both sets with every colour and saturation method, fade, B/W and
selection, and local contrast. Integer rules are exact; the curves, the shift
curve and the spot ellipses are doubles evaluated in the same order, so they
are exact as well except where noted."""
import math
import subprocess
import sys

import numpy as np

DRIVER = sys.argv[1]
failures = []
checked = [0]
rng = np.random.default_rng(7)


def check(ok, what):
    checked[0] += 1
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(args, ints=()):
    data = np.asarray(ints, dtype=np.int32).tobytes() if len(ints) else b""
    out = subprocess.run([DRIVER] + [str(a) for a in args], input=data, check=True, capture_output=True).stdout
    return np.frombuffer(out, dtype=np.int32).astype(np.int64)


def tdiv(a, b):
    a = np.asarray(a, dtype=np.int64)
    b = np.asarray(b, dtype=np.int64)
    q = np.abs(a) // np.abs(b)
    return np.where((a < 0) != (b < 0), -q, q)


def scale(sixteen):
    return (128, 32640) if sixteen else (1, 255)


# ---- tone curves -------------------------------------------------------------

def gamma(B):
    if B < 0:
        return ((B + 500) / 100) / 6 + 0.167
    if B <= 100:
        return (0.96 * B + 100) / 100
    if B <= 200:
        return (0.59 * (B - 100) + 196) / 100
    if B <= 300:
        return (0.57 * (B - 200) + 255) / 100
    if B <= 400:
        return (0.73 * (B - 300) + 312) / 100
    return (1.15 * (B - 400) + 385) / 100


def tone_curve(B, K, A, sixteen):
    n, W, top = (32768, 32640, 65535) if sixteen else (256, 255, 255)
    g = gamma(B) if B != 0 else 1.0
    if B == 0:
        e = 1 / ((2 * K + 200) / 300 + 0.33) if K < 0 else 1 / ((2 * K + 100) / 100)
    else:
        e = 1 / g - (K / g) / 200 if K > 0 else 1 / g - (K / g) / 50
    out = []
    for i in range(n):
        v = float(i)
        if B != 0:
            v = 32767 * (i / 32768) ** (1 / g) if sixteen else 255 * (i / 255) ** (1 / g)
        if B != 0 or K != 0:
            if not sixteen:
                if v < 128:
                    v = 128 * (v / 128) ** (1 / e)
                elif v > 128:
                    v = 256 - 128 * ((256 - v) / 128) ** (1 / e)
            else:
                if v < 16384:
                    v = 16384 * (v / 16384) ** (1 / e) + 0.5
                elif v > 16384:
                    v = 32767 - 16383 * ((32767 - v) / 16383) ** (1 / e) - 0.5
        if A > 0:
            v = v + A * v / 128
        elif A < 0:
            v = v + (W - v) * A / 128
        out.append(min(max(math.trunc(v), 0), top))
    return np.array(out, dtype=np.int64)


for sixteen in (0, 1):
    for B, K, A in [(0, 0, 0), (100, 0, 0), (0, -100, 0), (0, 100, 0), (-500, 0, 0), (-250, 40, 0), (150, -30, 0),
                    (250, 60, 0), (350, -80, 20), (500, 100, 0), (0, 0, 128), (0, 0, -127), (75, 25, -60),
                    (-100, -100, 128)]:
        got = run(["curve", B, K, A, sixteen])
        want = tone_curve(B, K, A, sixteen)
        # pow of C and of Python may differ in the last bit: allow one step where
        # a value lands on an integer (never seen, but not excluded).
        check(len(got) == len(want) and np.abs(got - want).max() <= 1 and (got != want).sum() <= 2,
              f"tone curve B={B} K={K} A={A} sixteen={sixteen}")

# Edge cases the rules name: Brightness 100 gives g = 1.96; Amplify 128 doubles.
c = run(["curve", 0, 0, 128, 0])
check(c[100] == 200 and c[200] == 255, "Amplify 128 doubles the curve, clamped")
c = run(["curve", 0, -100, 0, 0])
check(c[0] == 0 and c[10] > 40 and c[245] < 215 and c[128] == 128, "Contrast -100 flattens toward the middle")

# ---- table and shift curve ---------------------------------------------------------

t = run(["table"])
# One-byte entries: the last one (a hair below 0) is stored as 0.
sine = np.clip([math.trunc(254 * math.sin(i * 0.012344175442043222)) for i in range(256)], 0, 255)
root = np.array([math.trunc(255 * math.sqrt(i / 255)) for i in range(256)])
check(np.array_equal(t[:256], sine) and np.array_equal(t[256:], root), "sine and square-root table")
check(t[:256].max() == t[127] == 253, "the sine ramp peaks at 127")


def shift_curve(shift, sixteen):
    g = 100 / (100 - min(shift, 99))
    if sixteen:
        return np.array([min(math.trunc((i / 32766) ** g * 32766 + 0.5), 65535) for i in range(32768)])
    return np.array([math.trunc((i / 255) ** g * 255) for i in range(256)])


for sixteen in (0, 1):
    for shift in (1, 30, 75, 100):
        got = run(["shift", shift, sixteen])
        check(np.abs(got - shift_curve(shift, sixteen)).max() <= 1, f"shift curve {shift} sixteen={sixteen}")


# ---- light masks -------------------------------------------------------------

def light_mask(rgb, sixteen, method, threshold, rng_, range2, shift, anti, stretch, weights):
    s, W = scale(sixteen)
    R, G, B = (rgb[..., i].astype(np.int64) for i in range(3))
    Y = tdiv(299 * R + 587 * G + 114 * B, 1000)
    wsum = sum(weights)
    Yw = tdiv(weights[0] * R + weights[1] * G + weights[2] * B, wsum) if wsum >= 1 else \
        weights[0] * R + weights[1] * G + weights[2] * B
    if method in (0, 1):
        m = Y + tdiv((100 - range2) * Y, 100) if method == 0 and range2 < 100 else Y.copy()
        m = np.clip(m, 0, W)
        if method == 1:
            yr = Y + tdiv((100 - range2) * Y, 100)
            m = np.clip(W - tdiv((W - yr) * (W - m), W), 0, W)
        return m
    if threshold == 0:
        m = np.full(Y.shape, W, dtype=np.int64)
    elif threshold == 255:
        m = np.zeros(Y.shape, dtype=np.int64)
    else:
        base = Y if method == 2 else Yw
        m = np.where(base < threshold * s, 0, W).astype(np.int64)
        k = rng_ * 128 // 100
        if method != 2 and k > 0:
            m = tdiv((128 - k) * m + k * Yw, 128)
        m = np.clip(m, 0, W)
        lo, hi = min(int(m.min()), W), max(int(m.max()), 0)
        due = stretch and hi - lo > (2048 if sixteen else 16)
        if due:
            m = tdiv(W * (m - lo), hi - lo)
        if shift:
            curve = shift_curve(shift, sixteen)
            m = W - curve[np.clip(W - m, 0, len(curve) - 1)]
        m = np.clip(m, 0, 65535 if sixteen else 255)
    if method >= 3 and anti > 0:
        m = np.clip(tdiv((W - tdiv((W - 2 * Yw) * (W - m), W)) * anti + (100 - anti) * m, 100), 0, W)
    return m


for sixteen in (0, 1):
    s, W = scale(sixteen)
    h, w = 9, 13
    rgb = rng.integers(0, W + 1, size=(h, w, 3))
    cases = [(0, 85, 0, 50, 0, 0, 1), (0, 85, 0, 100, 0, 0, 1), (1, 85, 0, 20, 0, 0, 1), (1, 85, 0, 100, 0, 0, 0),
             (2, 0, 0, 0, 0, 0, 1), (2, 255, 0, 0, 0, 0, 1), (2, 120, 0, 0, 0, 0, 1), (2, 120, 0, 0, 40, 0, 1),
             (4, 85, 0, 0, 0, 0, 1), (4, 85, 60, 0, 0, 0, 1), (4, 140, 30, 0, 25, 50, 1), (4, 0, 30, 0, 0, 70, 1),
             (4, 255, 30, 0, 0, 70, 0), (3, 60, 100, 0, 90, 10, 0)]
    for method, thr, rg, r2, shift, anti, stretch in cases:
        weights = (299, 587, 114) if method != 3 else (255, 0, 64)
        got = run(["lightmask", sixteen, w, h, method, thr, rg, r2, shift, anti, stretch, *weights], rgb.ravel())
        want = light_mask(rgb, sixteen, method, thr, rg, r2, shift, anti, stretch, weights).ravel()
        check(np.array_equal(got, want), f"light mask method {method} thr {thr} range {rg} range2 {r2} shift {shift} "
                                         f"anti {anti} stretch {stretch} sixteen={sixteen}")

# The luma masks on rows several vectors wide with a short tail, on samples up
# to the element type's top (16-bit ones above the white level too).
for sixteen in (0, 1):
    top = 65535 if sixteen else 255
    rgb = rng.integers(0, top + 1, size=(5, 67, 3))
    rgb[0, :8, :] = top
    rgb[1, :8, :] = 0
    for method, r2 in ((0, 100), (0, 37), (0, 0), (1, 100), (1, 60)):
        got = run(["lightmask", sixteen, 67, 5, method, 85, 0, r2, 0, 0, 0, 299, 587, 114], rgb.ravel())
        want = light_mask(rgb, sixteen, method, 85, 0, r2, 0, 0, 0, (299, 587, 114)).ravel()
        check(np.array_equal(got, want), f"wide luma mask method {method} range2 {r2} sixteen={sixteen}")

# Light Mask without Range on samples up to the element type's top, with weights
# whose sums need more than 32 bits too: grey pixels one below, on and one
# above each threshold, where the weighted sum lands right on the cut.
for sixteen in (0, 1):
    s, W = scale(sixteen)
    top = 65535 if sixteen else 255
    for weights, thr in (((255, 0, 64), 60), ((32640, 32640, 0), 128), ((40000, 30000, 100), 200),
                         ((0, 0, 7), 1), ((1, 1, 1), 254), ((299, 587, 114), 85)):
        rgb = rng.integers(0, top + 1, size=(6, 11, 3))
        for i, d in enumerate((-1, 0, 1)):
            rgb[5, i, :] = thr * s + d
        for method in (3, 4):
            got = run(["lightmask", sixteen, 11, 6, method, thr, 0, 0, 0, 0, 0, *weights], rgb.ravel())
            want = light_mask(rgb, sixteen, method, thr, 0, 0, 0, 0, 0, weights).ravel()
            check(np.array_equal(got, want), f"light mask method {method} without range, weights {weights} "
                                             f"thr {thr} sixteen={sixteen}")

# The same on rows several of the widest vectors long with a short tail.
for sixteen in (0, 1):
    s, W = scale(sixteen)
    top = 65535 if sixteen else 255
    for weights, thr in (((0, W, W // 100), 85), ((255, 0, 64), 60), ((299, 587, 114), 200)):
        rgb = rng.integers(0, top + 1, size=(5, 83, 3))
        rgb[4, :40, :] = thr * s + rng.integers(-1, 2, size=(40, 1))
        for method in (3, 4):
            got = run(["lightmask", sixteen, 83, 5, method, thr, 0, 0, 0, 0, 0, *weights], rgb.ravel())
            want = light_mask(rgb, sixteen, method, thr, 0, 0, 0, 0, 0, weights).ravel()
            check(np.array_equal(got, want), f"wide light mask method {method} without range, weights {weights} "
                                             f"thr {thr} sixteen={sixteen}")

# A flat B/W mask with Stretch and Shift on: only the Shift curve (no division by an empty range).
flat = np.full((4, 5, 3), 200, dtype=np.int64)
got = run(["lightmask", 0, 5, 4, 2, 100, 0, 0, 50, 0, 1, 299, 587, 114], flat.ravel())
check(np.all(got == 255 - shift_curve(50, 0)[0]), "flat B/W mask with Stretch and Shift")


# ---- light spots -------------------------------------------------------------

def spot_map(w, h, z, full_min, pro, brightness, spots, refl, sixteen):
    s, W = scale(sixteen)
    m = np.full((h, w), W, dtype=np.int64)
    for i, (sx, sy, size, o, hard, I, a, reflection) in enumerate(spots):
        cx, cy = int(sx / z), int(sy / z)
        r = int(size * full_min / (z * 10000))
        q = 100 - reflection if pro else 0
        if r <= 0 and I == 0:
            continue
        k = 255 / r if r > 0 else 0.0
        phi = (180 - a) * 0.01745328888888889
        sn, cs = math.sin(phi), math.cos(phi)
        for y in range(max(cy - r, 0), min(cy + r, h - 1) + 1):
            for x in range(max(cx - r, 0), min(cx + r, w - 1) + 1):
                X, Y = x - cx, y - cy
                u = (X * sn + Y * cs) * k
                ww = (X * cs - Y * sn) * k
                dd = math.trunc(ww * ww * 100 / (101 - o) + u * u)
                d = (math.isqrt(dd) if dd >= 1 else 0) * s
                v = d
                if hard > 0:
                    v = min(max(W - int(tdiv((W - d) * (hard + 255), 255)), 0), W)
                if q > 0:
                    b = int(refl[y, x])
                    if (brightness < 0 < I) or (I < 0 < brightness):
                        b = W - b
                    v = int(tdiv((W - int(tdiv((W - b) * (W - v), W))) * q + (100 - q) * v, 100))
                    if q > 100 and d >= W:
                        v = W
                v = min(max(v, 0), W)
                v = W - int(tdiv((W - v) * abs(I), 255))
                if I < 0:
                    v += 256 * s
                if i > 0:
                    p = int(m[y, x])
                    v = min(max(v, 0), 511 * s)
                    if v > W:
                        v = 767 * s - v
                    if p > W:
                        p = 767 * s - p
                    v = int(tdiv(p * v, W))
                    if v > W:
                        v = 767 * s - v
                m[y, x] = min(max(v, 0), 511 * s)
    return m


for sixteen in (0, 1):
    s, W = scale(sixteen)
    w, h = 41, 33
    refl = rng.integers(0, W + 1, size=(h, w))
    cases = [
        ("single spot", 1, 0, 0, [(20, 16, 3000, 0, 0, 255, 0, 0)]),
        ("oval, hard, turned", 1, 0, 0, [(20, 16, 4000, 70, 200, 180, 35, 0)]),
        ("ovality 100", 1, 0, 0, [(20, 16, 4000, 100, 0, 255, -60, 0)]),
        ("darkening spot", 1, 0, 0, [(20, 16, 3000, 0, 0, -255, 0, 0)]),
        ("zero radius", 1, 0, 0, [(7, 9, 1, 0, 0, 200, 0, 0)]),
        ("zero intensity skipped", 1, 0, 0, [(7, 9, 0, 0, 0, 0, 0, 0), (20, 16, 2000, 0, 0, 255, 0, 0)]),
        ("overlapping with folding", 1, 0, 0,
         [(14, 14, 3500, 20, 50, 255, 10, 0), (26, 18, 3500, 0, 0, -200, -30, 0), (20, 16, 2500, 50, 0, 120, 80, 0)]),
        ("partly outside, zoom 2", 2, 1, 0, [(70, 5, 5000, 0, 0, 255, 0, 0), (-10, 60, 6000, 30, 0, -128, 45, 0)]),
        ("reflection", 1, 1, 120, [(20, 16, 3500, 0, 0, 255, 0, 0), (10, 10, 3000, 0, 0, -200, 0, -100)]),
        ("reflection, opposite brightness", 1, 1, -120, [(20, 16, 3500, 0, 100, 255, 0, 60)]),
        ("reflection ignored in Virtual Studio", 1, 0, 120, [(20, 16, 3500, 0, 0, 255, 0, 40)]),
    ]
    full_min = 33
    for name, z, pro, brightness, spots in cases:
        got = run(["spots", sixteen, w, h, z, full_min, pro, brightness, len(spots)],
                  np.concatenate([np.array(spots).ravel(), refl.ravel()]))
        want = spot_map(w, h, z, full_min, pro, brightness, spots, refl, sixteen).ravel()
        check(np.array_equal(got, want), f"spots: {name} sixteen={sixteen} (differ at {np.count_nonzero(got != want)})")
    got = run(["spots", sixteen, w, h, 1, full_min, 0, 0, 1], np.concatenate([[20, 16, 3000, 0, 0, -255, 0, 0], refl.ravel()]))
    # Radius 3000 * 33 / 10000 = 9: the box spans x 11..29, y 7..25.
    check(got[16 * w + 20] == 256 * s and got[7 * w + 11] == 511 * s and got[0] == W,
          f"darkening centre 256 s, its box corner 511 s, outside W sixteen={sixteen}")


# ---- colour masks ------------------------------------------------------------

WEIGHTS = [(100, -50, -50), (-50, 100, -50), (-50, -50, 100), (-100, 50, 50), (50, -100, 50), (50, 50, -100)]


def colour_mask(rgb, table, invert, sixteen, range_off):
    s, W = scale(sixteen)
    R, G, B = (rgb[..., i].astype(np.int64) for i in range(3))
    a0 = np.full(R.shape, W, dtype=np.int64)
    first = True
    for c in range(6):
        I, rad, Q, P = table[c]
        if range_off:
            Q = 0
        if I <= 0:
            continue
        wr, wg, wb = WEIGHTS[c]
        div = 101 - P
        raw = tdiv(wr * R + wg * G + wb * B, div) + tdiv(Q * 255, 100) * (100 // div + 1)
        if not invert:
            raw = W - raw
        m = np.clip(tdiv(I * raw + W * (255 - I), 255), 0, W)
        if first:
            a0 = m
        else:
            a0 = np.maximum(a0, m) if invert else np.minimum(a0, m)
        first = False
    return a0


for sixteen in (0, 1):
    s, W = scale(sixteen)
    h, w = 7, 11
    rgb = rng.integers(0, W + 1, size=(h, w, 3))
    rgb[0, :] = rgb[0, :1, :1]  # a grey row: only the range term
    for c in range(6):
        for I, P, Q in [(255, 100, 0), (255, 0, 0), (1, 50, 0), (180, 60, 40), (255, 80, -70)]:
            table = [[0, 0, 0, 0] for _ in range(6)]
            table[c] = [I, 0, Q, P]
            for invert in (0, 1):
                got = run(["colour", sixteen, w, h, invert, 0], np.concatenate([np.ravel(table), rgb.ravel()]))
                want = colour_mask(rgb, table, invert, sixteen, 0).ravel()
                check(np.array_equal(got, want), f"colour {c} I={I} P={P} Q={Q} invert={invert} sixteen={sixteen}")
    table = [[255, 0, 10, 70], [0, 0, 0, 0], [200, 15, -20, 90], [0, 0, 0, 0], [128, 0, 0, 40], [255, 30, 0, 100]]
    for invert in (0, 1):
        for off in (0, 1):
            got = run(["colour", sixteen, w, h, invert, off], np.concatenate([np.ravel(table), rgb.ravel()]))
            check(np.array_equal(got, colour_mask(rgb, table, invert, sixteen, off).ravel()),
                  f"four colours merged invert={invert} range off={off} sixteen={sixteen}")


# ---- composition -------------------------------------------------------------

def compose(c0, m, a, sixteen, mode, blend, sets, fade, bw):
    s, W = scale(sixteen)
    n = len(m)
    c0 = c0.astype(np.int64)
    outs = []
    spot = mode in (2, 6)
    for k, (tone, colour, sat, B, K, A, method, o, ref, amount) in enumerate(sets):
        c = c0.copy()
        if tone:
            curve = tone_curve(B, K, A, sixteen)
            t = curve[np.clip(c, 0, len(curve) - 1)]
            c = np.where(((m > W) & spot)[:, None] if k == 0 else False, 2 * c - t, t)
        if colour:
            total = c.sum(axis=1)
            o = np.array(o, dtype=np.int64)[None, :]
            if method == 2:
                tt = sine[np.clip(tdiv(total, 3), 0, 255)][:, None]
                c = np.where((total < 384)[:, None], c + tdiv(tt * o, 255), c + o * s)
            elif method == 3:
                c = tdiv((o + 128) * c, 128)
            elif method == 4:
                c = c + tdiv(c * o, root[np.clip(c, 0, 255)] + 1)
            else:
                c = c + o * s
        if sat:
            r, g, b = c[:, 0], c[:, 1], c[:, 2]
            mn, mx = c.min(axis=1), c.max(axis=1)
            refs = {0: tdiv(mn + mx, 2), 2: r + g + b - mn - mx,
                    3: np.trunc(0.2126 * r + 0.7152 * g + 0.0722 * b).astype(np.int64), 4: tdiv(r + g + b, 3),
                    6: r, 7: g, 8: b, 9: tdiv(g + b, 2), 10: tdiv(r + b, 2), 11: tdiv(r + g, 2)}
            rf = refs[ref][:, None]
            f = 100 + 2 * amount if amount >= 0 else 100 + amount
            c = tdiv(f * c + (100 - f) * rf, 100)
        outs.append(c)
    s1, s2 = outs
    if blend:
        mw = np.where(spot & (m > W), m - 256 * s, m)[:, None]
        c = tdiv(s2 * mw + s1 * (W - mw), W)
    else:
        c = s1.copy()
    f = tdiv(c0 * (100 - fade) + c * fade, 100) if fade < 100 else c.copy()
    A_ = a[:, None]
    if not bw:
        fin = np.where((A_ < 0) | (A_ >= 255), f, np.where(A_ == 0, c0, tdiv((255 - A_) * c0 + A_ * f, 255)))
    else:
        L = tdiv(715 * f[:, 1] + 212 * f[:, 0] + 72 * f[:, 2], 1000)
        g0 = tdiv(715 * c0[:, 1] + 212 * c0[:, 0] + 72 * c0[:, 2], 1000)
        aa = a
        gg = np.where(aa == 0, g0, np.where((aa > 0) & (aa < 255), tdiv(g0 * (255 - aa) + aa * L, 255), L))
        fin = np.stack([gg, gg, gg], axis=1)
    return np.concatenate([s1, s2, c, fin], axis=1)


for sixteen in (0, 1):
    s, W = scale(sixteen)
    n = 400
    c0 = rng.integers(0, (32768 if sixteen else 255) + 1, size=(n, 3))
    c0[:40] = rng.integers(0, 120 * s, size=(40, 3))  # dark pixels for the Standard method
    for mode in (0, 1, 2, 5, 6, 8, 9, 10):
        top = 511 * s if mode in (2, 6) else W
        m = rng.integers(0, top + 1, size=n)
        a = np.where(rng.random(n) < 0.5, -1, rng.integers(0, 256, size=n))
        for method in (0, 2, 3, 4):
            for ref, amount in [(0, 40), (2, -100), (3, 100), (4, -30), (6, -100), (7, 20), (8, 55), (9, -10),
                                (10, 70), (11, -60)][(method % 4)::2]:
                sets = [(1, 1, 1, 180, -40, 20, method, (60, -30, 25), ref, amount),
                        (mode in (1, 5, 6, 10), mode in (5, 6, 10), mode in (1, 5, 6, 10), -200, 50, -30,
                         (method + 2) % 5 if (method + 2) % 5 != 1 else 0, (-70, 40, 10), (ref + 3) % 12 if (ref + 3) % 12 not in (1, 5) else 0, -amount)]
                for fade, bw in [(100, 0), (37, 0), (100, 1), (0, 1)]:
                    args = ["compose", sixteen, mode, int(mode not in (0, 4))]
                    for st in sets:
                        args += [int(st[0]), int(st[1]), int(st[2]), st[3], st[4], st[5], st[6], *st[7], st[8], st[9]]
                    args += [fade, bw]
                    got = run(args, np.concatenate([[n], c0.ravel(), m, a])).reshape(n, 12)
                    want = compose(c0, m, a, sixteen, mode, mode not in (0, 4), sets, fade, bw)
                    check(np.array_equal(got, want),
                          f"compose mode {mode} method {method} ref {ref} fade {fade} bw {bw} sixteen={sixteen} "
                          f"(rows differ: {np.count_nonzero((got != want).any(axis=1))})")


# ---- local contrast ----------------------------------------------------------

for sixteen in (0, 1):
    s, W = scale(sixteen)
    n = 300
    base = rng.integers(0, W + 1, size=(n, 3)).astype(np.int64)
    l1, l2, m = (rng.integers(0, W + 1, size=n) for _ in range(3))
    for a1, a2, two in [(100, 0, 0), (0, 60, 1), (45, 80, 1), (100, 100, 1), (30, 0, 1)]:
        got = run(["localcontrast", sixteen, a1, a2, two], np.concatenate([[n], base.ravel(), l1, l2, m])).reshape(n, 3)
        R, G, B = base[:, 0], base[:, 1], base[:, 2]
        Y = tdiv(299 * R + 587 * G + 114 * B, 1000)
        u = tdiv(500 * B - 331 * G - 169 * R, 500)
        v = tdiv(500 * R - 418 * G - 82 * B, 500)
        y1 = Y + tdiv((Y - l1) * a1, 100) if a1 else Y
        if two:
            y2 = Y + tdiv((Y - l2) * a2, 100) if a2 else Y
            y1 = tdiv((W - m) * y1 + m * y2, W)
        want = np.stack([tdiv(1402 * v, 2000) + y1, y1 - tdiv(714 * v + 346 * u, 2000), tdiv(1771 * u, 2000) + y1], axis=1)
        check(np.array_equal(got, want), f"local contrast {a1} {a2} two sets {two} sixteen={sixteen}")

print("engine checks: %d," % checked[0], "FAILED %d" % len(failures) if failures else "all passed")
sys.exit(1 if failures else 0)
