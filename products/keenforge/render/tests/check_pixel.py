#!/usr/bin/python3
"""Recomputes Keenforge's per-pixel pipeline (pixel_driver) from its rules:
the edge-mask views, the sharpening steps (colour-noise removal, glow,
Single, Dual and Adaptive Radius with halos, tonal and peak limits, surface,
soften, grain, Lab resaturation, fade, high pass, black and white, the host's
mask) for each image kind in 8 and 16 bits, and the before-render curves.
Integer arithmetic truncates toward zero, as the product's."""
import math
import random
import subprocess
import sys

import numpy as np

DRIVER = sys.argv[1]
failures = []
RGB, GREY, LAB, CMYK = 0, 1, 2, 3


def check(ok, what):
    if not ok:
        failures.append(what)
        if len(failures) < 20:
            print("FAIL", what)


def td(a, b):
    if b == 0:
        return 0
    q = abs(a) // abs(b)
    return -q if (a < 0) != (b < 0) else q


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def percent(r):
    if r <= 0:
        return 50
    if r > 80:
        return 400
    return int(100.0 / (100.0 - 25.0 * math.log2(r / 10.0)) * 100.0)


def planes(kind):
    return {RGB: 3, GREY: 1, LAB: 3, CMYK: 4}[kind]


# ---- the noise sample, for grain ---------------------------------------------------------
def draw(state):
    state = (state * 214013 + 2531011) & 0xFFFFFFFF
    return state, (state >> 16) & 0x7FFF


def noise(state, mean, kind, amount, maxv):
    if kind == 2 and amount == 0:
        return state, clamp(mean, 0, maxv)
    state, d = draw(state)
    u1 = d / 32767.0 or 1.0
    M, A = float(mean), float(amount)
    if kind == 1:
        r = math.sqrt(-2.0 * math.log(u1))
        state, d2 = draw(state)
        t = d2 / 32767.0 * 6.283185307179586
        v = M + math.sqrt(max(M, 0.0)) * (A / 30.0) * r * math.cos(t) + 20.0 * r * math.sin(t)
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


# ---- the before-render curves --------------------------------------------------------------
def edge_curves(c, sixteen):
    M, s, cen = (32768, 128, 16384) if sixteen else (255, 1, 128)
    I, Rm = c[9], c[6]
    T = td((I - Rm) * I, 255) - 1
    g = 1.0 / ((td(c[15], 2) + 50) * 6.0 / 100.0 + 1.0)
    k = (2.0 * c[30] + 200.0) / 300.0 + 0.33 if c[30] < 0 else (2.0 * c[30] + 100.0) / 100.0
    H = 32767.0 - cen if sixteen else 256.0 - cen
    half = 0.5 if sixteen else 0.0

    def con(x, v):
        if x < cen:
            return int(math.pow(max(v, 0) / cen, k) * cen + half)
        if x > cen:
            base = max(0.0, (H - (v - cen)) / H)
            return int(H - (math.pow(base, k) * H + half)) + cen
        return v

    def light(v):
        L = c[7]
        if L == 100:
            return M
        if L == -100:
            return 0
        if L > 0:
            return td((100 - L) * v + L * M, 100)
        return td((L + 100) * v, 100)

    curve, glow = [], []
    for x in range(M + 1):
        v = x
        if Rm > 0 or I > 0:
            if Rm == 255:
                v = 0
            elif sixteen and I == 255:
                v = 32768
            else:
                den = (255 - T) * s - Rm * s
                v = 0 if den == 0 else clamp(td(M * (x - Rm * s), den), 0, M)
        gv = v
        if c[15] > -100:
            v = int(math.pow(v / 32768.0, g) * 32767.0 + 0.5) if sixteen else int(math.pow(v / 255.0, g) * 255.0)
        if c[30] != 0:
            v, gv = con(x, v), con(x, gv)
        if c[8] < 3 and c[7] != 0:
            v, gv = light(v), light(gv)
        curve.append(clamp(v, 0, M))
        glow.append(clamp(gv, 0, M))
    return curve, glow


def detail_curve(mm, sixteen):
    M = 32768 if sixteen else 255
    p = 400 - 6 * mm if mm <= 50 else (100 - mm) * 2
    e = 1.0 / ((p + 100) / 100.0)
    out = []
    for j in range(M + 1):
        i = M - j
        a = int(math.pow(i / M, 1.0 / e) * M + 0.5)
        b = int(math.pow(j / M, e) * M + 0.5)
        out.append(td(b - a + M, 2))
    return out


# ---- one pixel -----------------------------------------------------------------------------
def amounts(c, kind, sixteen, dialog):
    A = dict(E=c[0], S=c[10])
    if c[28] == 2:
        A["pA"], A["pB"] = percent(c[21]), percent(c[22])
    else:
        A["pA"], A["pB"] = percent(c[2]), percent(c[12])
    if dialog and c[87] == 27 and (c[61] != 0 or c[64] >= 3):
        lst = c[224] if c[64] == 3 else c[225] if c[64] == 4 else c[226]
        f = [30, 25, 20, 15, 11, 7, 4][lst] if 0 <= lst <= 6 else 50
        if c[36] in (3, 6):
            A["E"] *= 4
            A["S"] *= 8
        elif c[36] == 7:
            A["E"] *= 2
            A["S"] *= 4
        A["E"], A["S"] = td(A["E"] * f, 100), td(A["S"] * f, 100)
    return A


def shape(c, s, maxv, Y, d):
    wh, bh = c[68], c[69]
    if wh > 0 or bh >= 1:
        if d >= (128 - wh) * s:
            d = (128 - wh) * s
        elif d <= (bh - 128) * s:
            d = (bh - 128) * s
    sh, hl = c[79], c[78]
    if sh > 0 and Y < sh * s:
        d = td(d * Y, sh * s)
    if hl > 0 and Y > (255 - hl) * s:
        d = td(d * (255 * s - Y), hl * s)
    n = Y + d
    bp, wp = c[168], c[167]
    if bp > 0 and n < bp * s:
        p = max(n, 0)
        n = td((bp * s - p) * Y + p * p, bp * s)
    if wp > 0 and n > maxv - wp * s:
        q = min(maxv, n)
        n = td((maxv - q) * q + (wp * s - maxv + q) * Y, wp * s)
    return n


def pixel(c, kind, sixteen, dialog, case, detail):
    maxv, s, mid = (32768, 128, 16384) if sixteen else (255, 1, 128)
    W = 255 * s
    p0, rgb, e, gv, a0, a1, a6, a7, a8, a3, a4, mask, eh, shh, state, hostmask = case
    np_ = planes(kind)
    glowc = [(c[80] >> (8 * i)) & 255 for i in range(3)]
    g = c[20]
    if 1 <= c[8] <= 6:
        m = c[8]
        out3 = []
        for ch in range(3):
            cv = rgb[ch]
            v = [None, e, W - e, td((cv + W - e) * e, W), td(cv * e + (W - e) ** 2, W), td(cv * (W - e) + e * e, W),
                 td((cv + e) * (W - e), W)][m]
            if m >= 3:
                L = c[7]
                if L == 100:
                    v = cv
                elif L > 0:
                    v = td(cv * L + v * (100 - L), 100)
                elif L < 0:
                    aL = -L
                    if m == 3:
                        v = td(v * (100 - aL), 100)
                    elif m == 4:
                        v = td(v * (100 - aL) + W * aL, 100)
                    else:
                        v = td(v * (100 - aL) + cv * aL, 100)
            if g != 0:
                v += td(td(g * glowc[ch], 255) * e, 200)
            out3.append(v)
        grey = clamp(td(212 * out3[0] + 715 * out3[1] + 72 * out3[2], 1000), 0, maxv)
        if kind == GREY:
            return [grey, 0, 0, 0], state
        if kind == LAB:
            return [grey, mid, mid, 0], state
        if kind == CMYK:
            return [grey, grey, grey, clamp(2 * grey, 0, maxv)], state
        if c[39] == 1:
            return [grey, grey, grey, 0], state
        return [clamp(v, 0, maxv) for v in out3] + [0], state

    A_ = amounts(c, kind, sixteen, dialog)
    E, S, pA, pB = A_["E"], A_["S"], A_["pA"], A_["pB"]
    P1 = list(p0)
    ab = [P1[1], P1[2]]
    if c[81] > 0 and c[82] > 0 and kind in (RGB, LAB):
        rm = c[81]
        if kind == RGB:
            R, G, B = P1[:3]
            Y = td(299 * R + 587 * G + 114 * B, 1000)
            cb, cr = a4[0] - mid, a4[1] - mid
            P1[0] = td((Y + td(1402 * cr, 2000)) * rm + R * (100 - rm), 100)
            P1[1] = td((Y - td(714 * cr + 346 * cb, 2000)) * rm + G * (100 - rm), 100)
            P1[2] = td((Y + td(1771 * cb, 2000)) * rm + B * (100 - rm), 100)
        else:
            ab = [a4[0], a4[1]]
    P2 = list(P1)
    if g != 0:
        for ch in range(3 if kind in (RGB, CMYK) else 1):
            P2[ch] = max(0, P1[ch] + td(td(g * glowc[ch], 255) * gv, 200))
    Y, cb, cr = 0, 0, 0
    if E > 0 or S >= 1:
        Y = td(299 * P2[0] + 587 * P2[1] + 114 * P2[2], 1000) if kind in (RGB, CMYK) else P2[0]
        if kind == RGB:
            cb = td(500 * P2[2] - 331 * P2[1] - 169 * P2[0], 500)
            cr = td(500 * P2[0] - 418 * P2[1] - 82 * P2[2], 500)
    E1, S1 = td(E * eh, 2), td(S * shh, 2)

    def rebuild(n, cb, cr):
        if kind == RGB:
            return [n + td(1402 * cr, 2000), n - td(714 * cr + 346 * cb, 2000), n + td(1771 * cb, 2000), P2[3]]
        if kind == GREY:
            return [n, P2[1], P2[2], P2[3]]
        if kind == LAB:
            return [n, ab[0], ab[1], P2[3]]
        t = mid + 2 * (n - Y)
        return [maxv + td((maxv - v) * (t - maxv) * 2, maxv) if v >= mid else td(t * v * 2, maxv) for v in P2]

    def delta(blur, amount, pc):
        return td(((Y - blur) * 2 - 1) * amount, 2 * pc)

    base = list(P2)
    if kind == LAB:
        base[1], base[2] = ab
    A = list(base)
    if E > 0:
        if c[28] == 2:
            m = a6
            h = c[128]
            if h > 0:
                x1 = (255 - h) * s
                m = 0 if x1 == 0 else td((32640 if sixteen else 255) * m, x1)
            if c[23] < 100:
                m = detail[clamp(m, 0, len(detail) - 1)]
            dA, dB = delta(a7, E1, pA), delta(a8, E1, pB)
            d = td((32768 - m) * dB + dA * m, 32768) if sixteen else td(dA * m + dB * (255 - m), 255)
        else:
            d = delta(a0, E1, pA)
        n = shape(c, s, maxv, Y, d)
        k = clamp(c[67], 0, 32)
        if kind == RGB and k >= 1:
            cb = -128 * s + td((cb - (k - 128) * s) * maxv, 2 * (128 - k) * s)
            cr = -128 * s + td((cr - (k - 128) * s) * maxv, 2 * (128 - k) * s)
        A = rebuild(n, cb, cr)
    B = list(base)
    sf = c[11]
    if c[28] == 1:
        Bs = list(base)
        if S >= 1:
            sb = a0 if (c[2] == c[12] and c[42] == 0 and c[0] >= 1) else a1
            Bs = rebuild(shape(c, s, maxv, Y, delta(sb, S1, pB)), cb, cr)
        if sf >= 1:
            sh, hl = c[79], c[78]
            Ls = 0
            if sh > 0 or hl > 0:
                Ls = td(299 * P2[0] + 587 * P2[1] + 114 * P2[2], 1000) if kind in (RGB, CMYK) else P2[0]
            f = []
            for ch in range(np_):
                cv, b = P2[ch], a3[ch]
                if sh > 0 and Ls < sh * s:
                    b = cv - td((cv - b) * Ls, sh * s)
                if hl > 0 and Ls > (255 - hl) * s:
                    b = cv - td((cv - b) * (255 * s - Ls), hl * s)
                f.append(td(b * sf + cv * (100 - sf), 100))
            if S >= 1:
                w = abs(sf - td(S, 4))
                for ch in range(np_):
                    B[ch] = td(w * f[ch] + (100 - w) * Bs[ch], 100)
            else:
                B[:np_] = f
        elif S >= 1:
            B = list(Bs)
    O = list(base)
    comb = 1 if kind in (LAB, GREY) else np_
    if c[28] == 1:
        if E >= 1:
            for ch in range(comb):
                O[ch] = td(A[ch] * e + B[ch] * (W - e), W)
            if kind == LAB:
                O[1], O[2] = B[1], B[2]
        elif S >= 1 or sf >= 1:
            for ch in range(comb):
                O[ch] = td(P2[ch] * e + B[ch] * (W - e), W)
            if kind == LAB:
                O[1], O[2] = B[1], B[2]
    elif E > 0:
        sp = c[16]
        for ch in range(comb):
            Mx = td(P2[ch] * (W - e) + A[ch] * e, W)
            O[ch] = td(sp * A[ch] + (100 - sp) * Mx, 100)
        if kind == LAB:
            O[1], O[2] = A[1], A[2]
    gi = c[40]
    if gi != 0:
        if c[29] == 1:
            state, nv = noise(state, 128, 1, gi, maxv)
            v = td(nv * td(gi, 3) * s + (100 - td(gi, 3)) * mid, 100)
        elif c[29] == 2:
            state, nv = noise(state, 128, 3, td(gi, 10), maxv)
            v = nv * s
        else:
            state, nv = noise(state, 128, 0, td(gi, 5), maxv)
            v = nv * s
        for ch in range(3 if kind == RGB else 4 if kind == CMYK else 1):
            O[ch] += v - mid
    k = clamp(c[67], 0, 32)
    if kind == LAB and k >= 1:
        for ch in (1, 2):
            O[ch] = td((O[ch] - k * s) * maxv, maxv - 2 * k * s)
    fd = c[198]
    if fd > 0:
        for ch in range(np_):
            O[ch] = td(P1[ch] * fd + O[ch] * (100 - fd), 100)
    if c[65] != 0:
        if kind == RGB:
            O[0] = O[1] = O[2] = mid + 2 * (O[1] - P1[1])
        elif kind == GREY:
            O[0] = mid + 2 * (O[0] - P1[0])
        elif kind == LAB:
            O[0] = mid + 2 * (O[0] - P1[0])
            O[1] = O[2] = mid
        else:
            t = mid + 2 * (td(299 * O[0] + 587 * O[1] + 114 * O[2], 1000) - td(299 * P2[0] + 587 * P2[1] + 114 * P2[2], 1000))
            O[0] = O[1] = O[2] = t
            O[3] = td(t * mid, maxv) + 64 * s
    if c[39] == 1 and kind != GREY:
        gg = O[0] if kind == LAB else td(212 * O[0] + 715 * O[1] + 72 * O[2], 1000)
        O[0] = O[1] = O[2] = gg
        if kind == LAB:
            O[1] = O[2] = mid
    if hostmask and mask < 255:
        mm = max(mask, 0)
        for ch in range(np_):
            O[ch] = td(P1[ch] * (255 - mm) + O[ch] * mm, 255)
    out = [clamp(O[ch], 0, maxv) for ch in range(np_)] + [0] * (4 - np_)
    return out, state


rng = random.Random(11)


def controls(kind, setup):
    c = [0] * 256
    c[2], c[12], c[21], c[22], c[23], c[80] = 10, 10, 5, 30, 100, 0xFFFFFF
    r = rng.randint
    c[0] = r(0, 300)
    c[28] = setup % 3
    c[2], c[12] = r(0, 120), r(0, 120)
    if r(0, 3) == 0:
        c[12] = c[2]
    c[21], c[22] = r(0, 60), r(10, 200)
    c[10] = r(0, 200)
    c[11] = r(0, 100) if r(0, 1) else 0
    c[16] = r(0, 100)
    c[42] = r(0, 1)
    c[81], c[82] = (r(1, 100), r(1, 30)) if r(0, 1) else (0, 0)
    c[20] = r(-100, 100) if r(0, 1) else 0
    c[80] = r(0, 0xFFFFFF)
    c[68], c[69] = (r(0, 128), r(0, 128)) if r(0, 1) else (0, 0)
    c[79], c[78] = (r(0, 100), r(0, 100)) if r(0, 1) else (0, 0)
    c[168], c[167] = (r(0, 60), r(0, 60)) if r(0, 1) else (0, 0)
    c[128] = r(0, 200) if r(0, 1) else 0
    c[23] = r(0, 99) if r(0, 1) else 100
    c[67] = r(0, 32) if r(0, 2) == 0 else 0
    c[40], c[29] = (r(-50, 100), r(0, 2)) if r(0, 1) else (0, 0)
    c[198] = r(0, 100) if r(0, 2) == 0 else 0
    c[65] = 1 if r(0, 5) == 0 else 0
    c[39] = 1 if r(0, 4) == 0 else 0
    c[8] = r(1, 6) if setup == 5 else 0
    c[7] = r(-100, 100)
    # The soft-proof rule now and then.
    c[87] = 27 if r(0, 3) == 0 else 11
    c[61], c[64], c[36] = r(0, 1), r(0, 5), r(0, 8)
    c[224], c[225], c[226] = r(0, 7), r(0, 7), r(0, 7)
    return c


total = 0
for sixteen in (0, 1):
    maxv, s, mid = (32768, 128, 16384) if sixteen else (255, 1, 128)
    for kind in (RGB, GREY, LAB, CMYK):
        for setup in range(6):
            for trial in range(6):
                c = controls(kind, setup)
                dialog = rng.randint(0, 1)
                detail = detail_curve(c[23], sixteen) if c[23] < 100 else None
                cases = []
                for _ in range(60):
                    rv = lambda: rng.randint(0, maxv)
                    p0 = [rv() for _ in range(4)]
                    if kind == GREY:
                        p0[1:] = [0, 0, 0]
                    if kind in (RGB, LAB):
                        p0[3] = 0
                    rgb = [p0[0]] * 3 if kind == GREY else p0[:3]
                    cases.append((p0, rgb, rv(), rv(), rv(), rv(), rng.randint(0, 32640 if sixteen else 255), rv(), rv(),
                                  [rv() for _ in range(4)], [rv(), rv()], rng.randint(0, 255), rng.randint(0, 4),
                                  rng.randint(0, 4), rng.randint(0, 2 ** 32 - 1), rng.randint(0, 1)))
                text = f"{kind} {sixteen} {dialog}\n" + " ".join(map(str, c)) + f"\n{len(cases)}\n"
                for cs in cases:
                    flat = list(cs[0]) + list(cs[1]) + list(cs[2:9]) + list(cs[9]) + list(cs[10]) + list(cs[11:])
                    text += " ".join(map(str, flat)) + "\n"
                got = subprocess.run([DRIVER, "pixel"], input=text, capture_output=True, text=True, check=True).stdout.split("\n")
                if detail is None:
                    detail = [0]
                for cs, line in zip(cases, got):
                    vals = [int(x) for x in line.split()]
                    exp, st = pixel(c, kind, sixteen, dialog, cs, detail if c[23] < 100 else [0])
                    total += 1
                    ok = vals[:4] == exp and vals[4] == st
                    check(ok, f"kind {kind} sixteen {sixteen} setup {setup}: got {vals} expected {exp + [st]}")

# The curves, including the documented cases.
for sixteen in (0, 1):
    for trial in range(12):
        c = [0] * 256
        c[6], c[9], c[7], c[15], c[30], c[8], c[23] = (rng.randint(0, 255), rng.randint(0, 255), rng.randint(-100, 100),
                                                       rng.randint(-100, 100), rng.randint(-100, 100), rng.randint(0, 6),
                                                       rng.randint(0, 99))
        if trial == 0:
            c[6], c[9], c[7], c[15], c[30] = 8, 0, 0, -100, 0
        if trial == 1:
            c[6], c[7], c[30] = 255, 0, 0
        if trial == 2:
            c[6], c[9] = 10, 255
        if trial == 3:
            c[23] = 50
        got = subprocess.run([DRIVER, "curves"], input=" ".join(map(str, c)) + f" {sixteen}\n", capture_output=True,
                             text=True, check=True).stdout.split("\n")
        curve, glow = edge_curves(c, sixteen)
        check([int(x) for x in got[0].split()] == curve, f"edge curve {sixteen} {trial}")
        check([int(x) for x in got[1].split()] == glow, f"glow curve {sixteen} {trial}")
        check([int(x) for x in got[2].split()] == detail_curve(c[23], sixteen), f"detail curve {sixteen} {trial}")
        if trial == 0 and not sixteen:
            check(curve == [clamp(td(255 * (x - 8), 248), 0, 255) for x in range(256)], "the default curve")
        if trial == 1:
            check(set(curve) == {0}, "Remove 255")

print("pixels:", total, "failures:", len(failures))
sys.exit(1 if failures else 0)
