#!/usr/bin/python3
"""Recomputes Tintvane's stage arithmetic (tv_stage_driver) from the rules,
written out here independently with numpy, and compares every line.
Integer rules are compared exactly; the gradient and mask geometry use doubles
in both, and the tolerance there is 0 as well (same formulas, same order). The
recursive blur is within one step at under 1 % of its values (see main)."""
import math
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "noirvane", "render",
                                "tests"))
from hsl_reference import hsl_to_rgb, rgb_to_hsl  # noqa: E402

DEG = 0.01745328888888889


def td(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def scale(sixteen):
    return (32768, 16384, 8192, 128, 1) if sixteen else (255, 128, 64, 1, 128)


def y601(r, g, b):
    return td(299 * r + 587 * g + 114 * b, 1000)


def y709(r, g, b):
    return td(213 * r + 715 * g + 72 * b, 1000)


def cu(r, g, b):
    return td(500 * b - 331 * g - 169 * r, 500)


def cv(r, g, b):
    return td(500 * r - 418 * g - 82 * b, 500)


def from_yuv(y, u, v):
    return [y + td(1402 * v, 2000), y - td(714 * v + 346 * u, 2000), y + td(1771 * u, 2000)]


def colour(v):
    return [v & 255, (v >> 8) & 255, (v >> 16) & 255]


def isqrt(n):
    return int(math.sqrt(float(n))) if n >= 1 else 0


def gradient(o, n, r, e, circ, mid, inv, W, H, cx, cy, wide, x, y):
    f = 101 - e or 1
    if circ:
        hd = isqrt((W // 2) * W // 2 + (H // 2) * H // 2)
        ofs = o * hd
        width = td(td(2 * ofs, 255) * n, 256) or 1
        start = td(ofs, 255) - td(width, 2)
        a = (180 - r) * DEG
        sa, ca = math.sin(a), math.cos(a)
        dx, dy = float(x - cx), float(y - cy)
        u = dx * sa + dy * ca
        v = dx * ca - dy * sa
        d2 = u * u * 100 / f + v * v if wide else v * v * 100 / f + u * u
        t = td((isqrt(int(d2)) - start) * 255, width)
    else:
        ofs, dens = o * H, n * H
        half = td(dens, 256) if mid else td(dens, 512)
        start = td(ofs, 255) - half
        width = 2 * half or 1
        if r == 0:
            sa, ca = 0.0, 1.0
        else:
            a = (360 - r) * DEG
            sa, ca = math.sin(a), math.cos(a)
        p = int((x - W // 2) * sa + (y - H // 2) * ca + H // 2)
        t = 255 + td((start - p) * 255, width)
        if mid:
            if t > 128:
                t = 255 - t
            t *= 2
    t = clamp(t, 0, 255)
    return 255 - t if inv else t


def summer(c, a, b):
    R, G, B = c
    e = td(1792 * B - 1184 * G - 608 * R, 255)
    f = td(416 * (6 * R - 5 * G - B), 255)
    d = f - e
    w = 100 - td(a, 16)
    return [td(td((R + d) * a, 16) + R * w, 100), td(td((G + td(b * d, 100)) * a, 16) + G * w, 100), B]


def warmth(sx, c, cw, gm):
    M, H, Q, D, _ = scale(sx)
    k = td((cw + 100) * 255, 200)
    pairs = [(k * D + H, k * D - H), ((128 - gm) * D + H, (128 - gm) * D - H),
             ((255 - k) * D + H, (255 - k) * D - H)]
    out = []
    for ch, (lo, hi) in zip(c, pairs):
        out.append(td(ch * lo, M) if ch <= H else M - td((M - hi) * (M - ch), M))
    return out


def polarizer(sx, c, sky, fol, skin, br):
    M, H, Q, D, _ = scale(sx)
    R, G, B = c
    Y, U, V = y601(R, G, B), cu(R, G, B), cv(R, G, B)
    n = (sky != 0) + (fol != 0) + (skin != 0)

    def q(a):
        return td(clamp(td(a * 50, 16) + M, 0, M), D)

    def blend(x, qq):
        return td(qq * x + (255 - qq) * Y, 255) if qq < 255 else x

    if n:
        s = 0
        if sky:
            s = blend(6 * R - 5 * Y, q(B - 2 * R + G))
            if sky != 100:
                s = td(sky * s + (100 - sky) * Y, 100)
        if fol:
            f = blend(R + 4 * (G - B), q(G - 2 * B + R))
            f = blend(f, q(B - 2 * R + G))
            if fol != 100:
                f = td((100 - fol) * Y + fol * f, 100)
            s += f
        if skin:
            k = blend(3 * R - B - G, q(G - 2 * B + R))
            if skin != 100:
                k = td((100 - skin) * Y + skin * k, 100)
            s += k
        Y = td(s + 2 * Y, 3) if n == 1 else (td(s + Y, 3) if n == 2 else td(s, 3))
    if br:
        b = br * 2 + 129
        mn, mx = min(c), max(c)
        Y = Y + td((255 - b) * mn + b * mx, 255) - td(mn + mx, 2)
    return from_yuv(Y, U, V)


def table_for(M):
    return [min(M, td(i * 5, 4) + td(M, 20)) for i in range(M + 1)]


def look(t, v):
    return t[clamp(v, 0, len(t) - 1)]


def protect(t, y8, sh, hi):
    if sh and y8 < 2 * sh:
        t = min(t, td(y8 * 256, 2 * sh))
    if hi and y8 > 255 - 2 * hi:
        t = min(t, td((255 - y8) * 256, 2 * hi))
    return t


def grad(a):
    (sx, mode, k77, o, n, r, e, inv, p231, p232, k242, k263, c135, c35, c137, W, H, cx, cy, x, y) = a[:21]
    c, inp = a[21:24], a[24:27]
    M, Hh, Q, D, _ = scale(sx)
    t = gradient(o, n, r, e, mode >= 5, mode == 1, inv, W, H, cx, cy, 1, x, y)
    if p231 or p232:
        t = protect(t, td(y709(*inp), D), p231, p232)

    def shifted(col):
        return [k * D - Hh + ch for k, ch in zip(colour(col), c)]

    s1 = shifted(c135)
    if mode in (2, 6):
        s2 = shifted(c137)
        o2 = [td(t * a1 + (255 - t) * b1, 255) for a1, b1 in zip(s1, s2)]
    elif mode in (3, 7):
        s2, sm = shifted(c137), shifted(c35)
        if t < 128:
            o2 = [td(b1 * (128 - t) + m1 * t, 128) for b1, m1 in zip(s2, sm)]
        else:
            j = 255 - t
            o2 = [td(a1 * (128 - j) + m1 * j, 128) for a1, m1 in zip(s1, sm)]
    else:
        o2 = [td(t * a1 + (255 - t) * ch, 255) for a1, ch in zip(s1, c)]
    if k77 < 100:
        o2 = [td(k77 * a1 + (100 - k77) * ch, 100) for a1, ch in zip(o2, c)]
    if k242:
        yb = y601(*c)
        cl = [clamp(v, 0, M) for v in o2]
        yn = yb if k242 == 128 else td((128 - k242) * y601(*cl) + k242 * yb, 128)
        o2 = from_yuv(yn, cu(*cl), cv(*cl))
    if k263:
        tab = table_for(M)
        if t == 255 or mode in (2, 3, 4, 6, 7):
            o2 = [look(tab, v) for v in o2]
        elif t > 0:
            o2 = [td(look(tab, v) * t + (255 - t) * v, 255) for v in o2]
    return o2


def ndgrad(a):
    (sx, o, n, r, e, circ, mid, inv, p229, p230, W, H, cx, cy, x, y) = a[:16]
    c, inp = a[16:19], a[19:22]
    M, Hh, Q, D, _ = scale(sx)
    t = gradient(o, n, r, e, circ, mid, inv, W, H, cx, cy, 1, x, y)
    if p229 or p230:
        t = protect(t, td(y709(*inp), D), p229, p230)
    tab = table_for(M)
    if t == 255:
        return [look(tab, v) for v in c]
    if t > 0:
        return [td(look(tab, v) * t + (255 - t) * v, 255) for v in c]
    return list(c)


def tone14():
    return [clamp(int(255 * math.sqrt(i / 512.0) - i), 0, 255) for i in range(256)]


def grain(a):
    sx, n, col, size, k72, k73, k74, mainp = a[:8]
    tex, rnd_, c = a[8:12], a[12:16], a[16:19]
    M, H, Q, D, tdiv = scale(sx)

    def tx(q):
        return td((td(tex[q], tdiv) - H) * n, 200)

    def rnd(k):
        return td((rnd_[k] - H) * n, 200)

    def mix(gc, g0):
        return td(col * gc + (100 - col) * g0, 100) if col < 100 else gc

    planes = (0, 1, 2) if col >= 100 else (1, 2, 3)
    if size >= 20:
        if col == 0:
            g = [tx(0)] * 3
        else:
            g0 = tx(0)
            g = [mix(tx(p), g0) for p in planes]
    else:
        if col == 0:
            v = rnd(0)
            if size > 0:
                v = td(tx(0) * size + v * (20 - size), 20)
            g = [v] * 3
        else:
            g0 = rnd(0)
            g = [mix(rnd(k), g0) for k in (1, 2, 3)]
            if size > 0:
                t0 = tx(0)
                g = [td(mix(tx(p), t0) * size + v * (20 - size), 20) for p, v in zip(planes, g)]
    if k72 or k73 or k74:
        t = tone14()
        yy = y601(*c)
        y8 = td(yy, D)

        def a14(i):
            return t[clamp(i, 0, 255)]

        fs = td((k73 + 100) * a14(y8), 50)
        fh = td((k72 + 100) * a14(255 - y8), 50)
        fm = td((k74 + 100) * td(a14(y8 - 64) + a14(191 - y8), 2), 50)
        out = []
        for v in g:
            if mainp:
                gt = td(v * (fs if yy < H else fh), 52)
                gm = td(v * fm, 52)
            else:
                if yy < H and k73:
                    gt = td(v * fs, 52)
                elif k72:
                    gt = td(v * fh, 52)
                else:
                    gt = v
                gm = td(v * fm, 52) if k74 else v
            out.append(gm if abs(gm) > abs(gt) else gt)
        g = out
    res = []
    for ch, v in zip(c, g):
        b = v + H
        o = M + td((b - M) * (M - ch) * 2, M) if ch >= H else td(b * ch * 2, M)
        res.append(clamp(o, 0, M))
    return res


def final(a):
    sx, m, l, k, ma, mw, ba, bw = a[:8]
    c, f = list(a[8:11]), a[11:14]
    M = scale(sx)[0]
    if ma:
        c = [clamp(td(mw * x + (255 - mw) * y, 255), 0, M) for x, y in zip(c, f)]
    if ba:
        c = [td(bw * x + (255 - bw) * y, 255) for x, y in zip(c, f)]
    if m == -100:
        c = list(f)
    elif m:
        c = [clamp(td((m + 100) * x - m * y, 100), 0, M) for x, y in zip(c, f)]
    if l or k:
        yf, uf, vf = y601(*f), cu(*f), cv(*f)
        yc, uc, vc = y601(*c), cu(*c), cv(*c)
        yy = yf if l == -100 else td((l + 100) * yc - l * yf, 100)
        uu = uf if k == -100 else td((k + 100) * uc - k * uf, 100)
        vv = vf if k == -100 else td((k + 100) * vc - k * vf, 100)
        c = [clamp(v, 0, M) for v in from_yuv(yy, uu, vv)]
    return c


def frame_geometry(k66, k69, k65, pw, ph):
    m = min(pw, ph)
    outer = td(k66 * m, 4000)
    r0, b0 = pw - outer - 1, ph - outer - 1
    border = td(k69 * m, 4000)
    l1, r1, b1 = outer + border, r0 - border, b0 - border
    inner = td(k65 * m, 4000)
    return outer, r0, b0, l1, r1, b1, l1 + inner, r1 - inner, b1 - inner


def framerect(a):
    sx, I, k66, k69, k65, k285, c29, c68, x, y = a[:10]
    c = a[10:13]
    M, H, Q, D, _ = scale(sx)
    l0, r0, b0, l1, r1, b1, l2, r2, b2 = frame_geometry(k66, k69, k65, 200, 150)
    fr = [v * D for v in colour(c29)]
    bo = [v * D for v in colour(c68)]

    def paint(k):
        return list(k) if I >= 100 else [td(I * a1 + (100 - I) * ch, 100) for a1, ch in zip(k, c)]

    outer = k66 and (x < l0 or x > r0 or y < l0 or y > b0)
    if not outer:
        if k69 and not (l1 <= x <= r1 and l1 <= y <= b1):
            return [clamp(v, 0, M) for v in paint(bo)]
        if not k65 or (l2 <= x <= r2 and l2 <= y <= b2):
            return list(c)
    if k285:
        return list(c)
    return [clamp(v, 0, M) for v in paint(fr)]


def frameshaped(a):
    sx, I, k285, c29, c68, p0, p1 = a[:7]
    c = a[7:10]
    M, H, Q, D, _ = scale(sx)
    fr = [v * D for v in colour(c29)]
    bo = [v * D for v in colour(c68)]
    f0 = min(255, td(p0, 128))

    def mixw(w, x1, x2):
        return [td(w * u + (255 - w) * v, 255) for u, v in zip(x1, x2)]

    if k285:
        out = bo if f0 == 255 else mixw(f0, bo, c)
    else:
        f1 = min(255, td(p1, 128))
        e = bo if f0 == 255 else mixw(f0, bo, fr)
        out = list(c) if f1 == 255 else mixw(f1, c, e)
    if I < 100:
        out = [td(I * u + (100 - I) * v, 100) for u, v in zip(out, c)]
    return [clamp(v, 0, M) for v in out]


def interp(x, x0, x1, y0, y1):
    return 0 if x0 == x1 else y0 + td((y1 - y0) * (x - x0), x1 - x0)


def softness(a):
    S, R = a
    if R <= 10:
        return [S]
    if R <= 20:
        m = 2 * (10 - R)
    elif R <= 79:
        m = -R
    elif R <= 159:
        m = -80 - td(R - 80, 8)
    else:
        m = -90 - td(R - 160, 32)
    return [interp(S, -100, 0, -100, m) if S < 0 else interp(S, 0, 100, m, 100)]


def stretchbounds(a):
    lo, hi, S = a
    if abs(hi - lo) < 128:
        lo, hi = 0, 32768
    k = td((100 - S) * 64, 200) + 64
    d = td(k * (hi - lo), 256)
    return [max(0, lo + d), min(32768, hi - d + 1 if lo + d == hi - d else hi - d)]


def percentiles(a):
    vals = np.minimum(np.array(a, dtype=np.int64), 32768)
    hist = np.bincount(vals, minlength=32769)
    t = max(len(a) // 200, 1)
    up = np.cumsum(hist)
    down = np.cumsum(hist[::-1])
    low = int(np.argmax(up > t)) if (up > t).any() else 32768
    high = 32768 - int(np.argmax(down > t)) if (down > t).any() else 0
    return [low, high]


def framemask(a):
    k66, k69, k65, k264, k271, k272, pw, ph, W, H, z, shaping, p, x, y = a
    l0, r0, b0, l1, r1, b1, l2, r2, b2 = frame_geometry(k66, k69, k65, pw, ph)
    s = min(W, H) / 500.0

    def f(edge):
        return s / ((103 - edge) * 16 * float(z) / 100)

    oo = om = oi = 0
    if shaping:
        d = p - 128
        if k264:
            oo = int(d * f(k264))
        if k271:
            om = int(d * f(k271))
        if k272:
            oi = int(d * f(k272))
    if k66 and (x < l0 - oo or x > r0 + oo or y < l0 - oo or y > b0 + oo):
        return [0, 0]
    if k69 and (x < l1 - om or x > r1 + om or y < l1 - om or y > b1 + om):
        return [32768, 0]
    if not k65:
        return [0, 32768]
    if l2 - oi <= x <= r2 + oi and l2 - oi <= y <= b2 + oi:
        return [0, 32768]
    return [0, 0]


def diffusion(a):
    sx, o, k = a[:3]
    p, bl = a[3:6], a[6:9]
    M, H, Q, D, _ = scale(sx)
    out = []
    for pc, b in zip(p, bl):
        av = M - td(2 * (M - b) * (M - pc), M) if b >= H else td(2 * pc * b, M)
        m = td(pc, 2) + Q
        bv = M - td(2 * (M - m) * (M - b), M) if pc >= H else td(2 * m * b, M)
        if o <= 0:
            r = av
        elif o < 50:
            r = td(o * bv + (50 - o) * av, 50)
        elif o == 50:
            r = bv
        elif o < 100:
            r = td((o - 50) * b + (100 - o) * bv, 50)
        else:
            r = b
        out.append(td((100 - k) * pc + k * r, 100) if k < 100 else r)
    return out


def glow(a):
    sx, e, i, col, g = a[:5]
    c = a[5:8]
    M, H, Q, D, _ = scale(sx)
    if e > 0:
        g = g + td(e * g, 128)
    elif e < 0:
        g = g + td((M - g) * e, 128)
    g = clamp(g, 0, M)
    k = [v * D for v in colour(col)]
    if i != 100:
        k = [td(i * kk + (100 - i) * ch, 100) for kk, ch in zip(k, c)]
    return [td((M - g) * ch + g * kk, M) for ch, kk in zip(c, k)]


def paper(a):
    sx, hi, k, bv = a[:4]
    p = a[4:7]
    M, H, Q, D, _ = scale(sx)
    Y, U, V = y601(*p), cu(*p), cv(*p)
    d = td(Y - bv, 2)
    if hi > 0 and Y > (255 - hi) * D:
        d = td((M - Y) * d, hi * D)
    c = from_yuv(Y + d, U, V)
    if k < 100:
        c = [td(k * x + (100 - k) * y, 100) for x, y in zip(c, p)]
    return [clamp(x, 0, M) for x in c]


def vignette(a):
    size, dens, shape, rot, inv, W, H, cx, cy, x, y = a
    hd = isqrt((W // 2) * W // 2 + (H // 2) * H // 2)
    ofs = size * hd
    band = td(td(2 * ofs, 255) * dens, 256) or 1
    start = td(ofs, 255) - td(band, 2)
    ang = (180 - rot) * DEG
    sa, ca = math.sin(ang), math.cos(ang)
    p = (shape - 90) * 8 / 10 + 8 if shape >= 90 else shape * 6 / 90 + 2
    hw, wh = H / W, W / H
    qh = (hw * hw - 1) * (shape + 100) / 100 + 1
    qw = (wh * wh - 1) * (shape + 100) / 100 + 1
    ph, pw = hw ** p, wh ** p
    dx, dy = float(x - cx), float(y - cy)
    u = dx * sa + dy * ca
    v = dx * ca - dy * sa
    wide = W >= H
    if shape > 0:
        r = (abs(v) ** p * ph + abs(u) ** p) ** (1 / p) if wide else (abs(u) ** p * pw + abs(v) ** p) ** (1 / p)
    else:
        r = isqrt(int(v * v * qh + u * u)) if wide else isqrt(int(u * u * qw + v * v))
    t = clamp(255 + td((start - int(r)) * 255, band), 0, 255)
    return [255 - t if inv else t]


# --- the HSL-based stages and the brush weight (tv_hsl_stage_driver) -------

def rgb_to_hsl_int(r, g, b):
    """The integer conversion of 8-bit pixels (0..255, half 128)."""
    M, half = 255, 128
    r, g, b = clamp(r, 0, M), clamp(g, 0, M), clamp(b, 0, M)
    mx, mn = max(r, g, b), min(r, g, b)
    s_, L, d = mx + mn, td(mx + mn, 2), mx - mn
    if d == 0:
        return [0, 0, L]
    div = 2 * M - mx - mn if L >= half else s_
    S = td(M * d, div) if div else 0
    if r == mx:
        H = td((g - b) * M, d)
    elif g != mx:
        H = td((r - g) * M, d) + 4 * M
    else:
        H = td((b - r) * M, d) + 2 * M
    H = td(H, 6)
    return [H + M if H < 0 else H, S, L]


def hsl_to_rgb_int(H, S, L):
    M, half = 255, 128
    t2 = L - td(L * S, M) + S if L > half else td((M + S) * L, M)
    t1 = 2 * L - t2
    third, two = td(M, 3), td(2 * M, 3)

    def wrap(x):
        return x + M if x < 0 else (x - M if x > M else x)

    def ch(x):
        if 6 * x < M:
            return t1 + td((t2 - t1) * x * 6, M)
        if 2 * x < M:
            return t2
        if 3 * x < 2 * M:
            return t1 + td((two - x) * (t2 - t1) * 6, M)
        return t1

    return [ch(wrap(H + third)), ch(wrap(H)), ch(wrap(wrap(H) - third))]


def to_hsl(sx, c):
    return rgb_to_hsl(*c, scale=32768.0) if sx else rgb_to_hsl_int(*c)


def from_hsl(sx, c):
    return hsl_to_rgb(*c, scale=32768.0) if sx else hsl_to_rgb_int(*c)


def fadehsl(a):
    sx, ks, kl = a[:3]
    c, f = a[3:6], a[6:9]
    M = scale(sx)[0]
    if ks == 0 and kl == 0:
        return list(c)
    hf, hc = to_hsl(sx, f), to_hsl(sx, c)
    S = hf[1] if ks == -100 else td((ks + 100) * hc[1] - ks * hf[1], 100)
    L = hf[2] if kl == -100 else td((kl + 100) * hc[2] - kl * hf[2], 100)
    o = from_hsl(sx, [hc[0], clamp(S, 0, M), clamp(L, 0, M)])
    return [clamp(x, 0, M) for x in o]


# The remap tables of TechniColor (2) and Infra Red (3), from the driver's "remap" lines.
REMAP = {}


def remap_telling_values():
    """The tables' documented values and bounds."""
    ok = True

    def want(what, cond):
        nonlocal ok
        if not cond:
            ok = False
            print("MISMATCH remap %s" % what)

    th, ts, tl = REMAP[2]
    want("TechniColor hue shift", th[0] == 9 and th[14] == 0 and th[255] == -246)
    want("TechniColor saturation", all(v == 127 for v in ts[0:9] + ts[229:256]) and 10 <= ts[31] <= 18)
    want("TechniColor lightness", tl[0] == -25 and tl[31] == 35 and -28 <= tl[254] <= -22)
    want("TechniColor bounds", -246 <= min(th) and max(th) <= 67 and -119 <= min(ts) and max(ts) <= 127
         and -52 <= min(tl) and max(tl) <= 65)
    th, ts, tl = REMAP[3]
    want("Infra Red hue shift", th[0] == 17 and th[18] == -18 and th[19] == 235
         and all(v == -238 for v in th[238:]))
    want("Infra Red bounds", -238 <= min(th) and max(th) <= 235 and -84 <= min(ts) and max(ts) <= 91
         and -34 <= min(tl) and max(tl) <= 34)
    return ok


def mix_row(row, p):
    return td(sum(x * y for x, y in zip(p, row)), max(sum(row), 1))


def falsecolour(a):
    sx, k, mode = a[:3]
    classic = [a[3 + 3 * i:6 + 3 * i] for i in range(3)]
    enhanced = [a[12 + 3 * i:15 + 3 * i] for i in range(3)]
    c = list(a[21:24])
    M, half, Q, D, _ = scale(sx)
    cs = list(c)
    if mode == 0:
        m = [mix_row(classic[i], c) for i in range(3)]
        return [td(2 * (k * m[i] + (50 - k) * c[i]), 100) for i in range(3)]
    if mode in (2, 3):
        TH, TS, TL = REMAP[mode]
        H, S, L = to_hsl(sx, c)
        if not sx:
            i = clamp(H, 0, 255)
            dl = td(TL[i] * (255 - L if L > 128 else L), 128)
            if S < 128:
                dl = td(dl * S, 128)
            L = clamp(L + dl, 0, 255)
            S = clamp(S + td(TS[i] * (255 - S if S > 128 else S), 128), 0, 255)
            H = clamp(H + TH[i], 0, 255)
        else:
            i = clamp(td(H, D), 0, 255)
            dl = td(((M - L) * TL[i] if L > half else TL[i] * L) * D, half)
            if S < half:
                dl = td(S * dl, half)
            L = clamp(L + dl, 0, M)
            S = clamp(S + td(((M - S) * TS[i] if S > half else TS[i] * S) * D, half), 0, M)
            H = clamp(H + TH[i] * D, 0, M)
        c = from_hsl(sx, [H, S, L])
    y = y601(*c)
    c = [c[i] + mix_row(enhanced[i], c) - y for i in range(3)]
    return [td(2 * (k * c[i] + (50 - k) * cs[i]), 100) for i in range(3)]


def selective(a):
    sx, k97 = a[:2]
    ents = [a[2 + 12 * i:14 + 12 * i] for i in range(9)]
    c, inp = list(a[110:113]), a[113:116]
    M, half, Q, D, _ = scale(sx)
    tab = table_for(M)
    cb = list(c)
    r8, g8, b8 = [td(x, D) for x in inp]
    hue = rgb_to_hsl_int(r8, g8, b8)[0]
    for i, e in enumerate(ents):
        amt, tol, hr = e[:4], e[4], e[5:12]
        if not any(amt):
            continue
        if i == 8:
            sm = abs(g8 - b8) + abs(r8 - b8) + abs(r8 - g8)
            g1 = 255 - sm if sm < 256 else 0
            g4 = 255 - 4 * sm if 4 * sm < 256 else 0
            w = td(g4 * tol + (100 - tol) * g1, 100)
        else:
            h0, h1, h2, h3 = hr[:4]
            if h0 <= hue <= h1:
                h = td((hue - h0) * 255, h1 - h0) if h1 > h0 else 255
            elif h1 < h2 and h1 < hue < h2:
                h = 255
            elif h1 > h2 and (hue > h1 or hue < h2):
                h = 255
            elif h1 <= h2 and hue < h2:
                continue
            elif hue > h3:
                continue
            else:
                h = td((h2 - hue) * 255, h3 - h2) + 255 if h3 > h2 else 0
            if h < 1:
                continue
            w = td(td(hr[4] * r8 + hr[5] * g8 + hr[6] * b8, 101 - tol) * h, 255)
        if w < 1:
            continue
        if amt[0] or amt[1]:
            c = [td(w * look(tab, x) + (255 - w) * x, 255) for x in c]
        if amt[2] or (amt[3] and i < 8):
            H, S, L = to_hsl(sx, c)
            H += td(w * amt[2] * D, 255)
            if i < 8:
                S += td((256 if sx else 2) * w * amt[3], 255)
            c = from_hsl(sx, [H, S, L])
        if i == 8 and amt[3]:
            kk = td(2 * w * amt[3], 255) + 100
            m = td(min(c) + max(c), 2) * (100 - kk)
            c = [td(kk * x + m, 100) for x in c]
    if k97 == -100:
        c = cb
    elif k97:
        c = [td((k97 + 100) * x - k97 * y, 100) for x, y in zip(c, cb)]
    return [clamp(x, 0, M) for x in c]


def interpolate(x, x0, x1, y0, y1):
    return y0 if x0 == x1 else y0 + td((y1 - y0) * (x - x0), x1 - x0)


def brush(a):
    sx, has90, has91, b, s, mode, k346, k347, k376, t0, t1, bi = a[:12]
    p = a[12:15]
    D = scale(sx)[3]
    if not has90:
        return [255]
    if has91 and mode in (1, 2):
        if k346:
            if mode == 2:
                s = 255 - s
            dist = max(abs(k - td(x, D)) for k, x in zip(colour(k376), p))
            q = clamp(td((dist - t0) * 255, t1), 0, 255)
            s2 = td((255 - q) * (255 - s), 255)
            s = s2 if mode == 2 else 255 - s2
        merged = td(s * b, 255) if mode == 1 else 255 - td((255 - s) * (255 - b), 255)
        b = merged if k347 >= 100 else td(merged * k347 + b * (100 - k347), 100)
    if bi == -100:
        b = 255 - b
    elif bi < 0:
        b = td(b * bi + 25500, 100)
    elif bi < 100:
        b = interpolate(b, 0, 255, td((100 - bi) * 255, 100), 255)
    return [b]


def plateau(value, tone, limit):
    l2 = 2 * limit
    if not (tone - l2 < value < tone + l2):
        return 255
    a = abs(tone - value)
    q = td((255 - a) * (511 - l2) + (limit - 128) * 510, 255) if limit > 128 else 255 - td(a * 255, l2)
    return 255 - min(255, q) if q >= 0 else 255


def mask(a):
    sx, active, k18, k4, k7, k10, k5, k159, k9, k8, k6, k85, k86, k87 = a[:14]
    c15, l15, p = a[14:17], a[17], a[18:21]
    D = scale(sx)[3]
    if not active:
        return [255]
    vc = vs = vb = 255
    if k18:
        h, s_, _ = rgb_to_hsl_int(*[td(x, D) for x in p])
        back = hsl_to_rgb_int(h, s_, l15)
        dist = max(abs(x - y) for x, y in zip(back, c15))
        vc = 255 - clamp(td((k18 - dist) * 255, k18), 0, 255)
        vc = 255 - vc if k4 else vc
    if k7:
        sat = td(max(abs(p[1] - p[2]), abs(p[0] - p[2]), abs(p[0] - p[1])), D)
        vs = plateau(sat, k10, k7)
        vs = 255 - vs if k5 else vs
    if k159 == 0 and k9:
        vb = plateau(td(y709(*p), D), k8, k9)
        vb = 255 - vb if k6 else vb
    elif k159 == 1 and (k85 or k86 or k87):
        vb = min(255, td(td(y601(*p), D) * 3, 4) + 40)
        vb = 255 - vb if k6 else vb
    return [min(vc, vs, vb)]


def general(a):
    """The general groups in their order: the master curve (on the Y601
    luminance or per channel), contrast by the high/low colours, the toning
    colours up and down, the three single channels, and saturation by a
    reference or through HSL."""
    sx = a[0]
    M, _, _, D, _ = scale(sx)
    rows = [a[1 + 3 * g: 4 + 3 * g] for g in range(7)]
    k38, k168, k269, k123, k131 = a[22:27]
    chi, clo, c = a[27:30], a[30:33], list(a[33:36])
    on = [r[0] for r in rows]
    tables = [np.clip(np.arange(M + 1, dtype=np.int64) * r[1] // 64 + r[2], 0, M) for r in rows]

    def L(value, row):
        return int(tables[row][clamp(value, 0, M)])

    if on[0]:
        if k38:
            t = L(y601(*c), 0)
            c = [clamp(v, 0, M) for v in from_yuv(t, cu(*c), cv(*c))]
        else:
            c = [L(v, 0) for v in c]
    if on[1]:
        def one(ch, hi, lo):
            d = L(ch, 1) - ch
            return clamp(ch + td((127 - lo if d < 0 else hi - 128) * d, 128), 0, M)
        c = [one(c[i], chi[i], clo[i]) for i in range(3)]
    if on[2]:
        up, down = colour(k123), colour(k131)

        def one(ch, u, dn):
            w = L(ch, 2)
            f = (u - 128) if w >= ch else (127 - dn)
            return clamp(ch + td(f * (w - ch), 128), 0, M)
        c = [one(c[i], up[i], down[i]) for i in range(3)]
    for i in range(3):
        if on[3 + i]:
            c[i] = L(c[i], 3 + i)
    if on[6]:
        T = y601(*c)
        if k168 != 0:
            refs = {1: td(min(c) + max(c), 2), 3: c[0], 4: td(c[0] + c[1], 2), 5: c[1], 6: td(c[1] + c[2], 2),
                    7: c[2], 8: td(c[2] + c[0], 2)}
            rf = refs.get(k168)
            if rf is not None:
                k = td(L(T, 6) - T if k269 else L(rf, 6) - rf, D) + 100
                c = [clamp(td(k * v + (100 - k) * rf, 100), 0, M) for v in c]
        else:
            h, sat, l = to_hsl(sx, c)
            sat = clamp(sat + L(T, 6) - T, 0, M) if k269 else L(sat, 6)
            c = list(from_hsl(sx, [h, sat, l]))
    return c


def iir_line(v, r10, p, mode, top):
    """One line of the recursive Gaussian: warm-up, forward and backward,
    each stored value truncated and clamped, the recursion on doubles."""
    q = r10 / 10.0
    b0 = 1.57825 + 2.44413 * q + 1.4281 * q ** 2 + 0.422205 * q ** 3
    b1 = 2.44413 * q + 2.85619 * q ** 2 + 1.26661 * q ** 3
    b2 = -(1.4281 * q ** 2 + 1.26661 * q ** 3)
    b3 = 0.422205 * q ** 3
    B = 1 - (b1 + b2 + b3) / b0
    n = len(v)
    state = [0.0, 0.0, 0.0]

    def step(x):
        w = B * x + (b1 * state[0] + b2 * state[1] + b3 * state[2]) / b0
        state[2], state[1], state[0] = state[1], state[0], w
        return w

    def store(w):
        return int(min(max(math.trunc(w), 0), top))

    # A line of 2p values or fewer warms up from its last value.
    s = float(v[min(2 * p, n - 1)]) if mode == 0 else float(v[0])
    state[:] = [s, s, s]
    for k in range(2 * p, 0, -1):
        step(float(v[min(k, n - 1)]) if mode == 0 else float(v[0]))
    for k in range(n):
        v[k] = store(step(float(v[k])))
    if mode != 0:
        for _ in range(p):
            step(float(v[n - 1]))
    for k in range(n - 1, -1, -1):
        v[k] = store(step(float(v[k])))


def iirblur(a):
    nbytes, w, h, planes, r10, mode = a[:6]
    top = 32768 if nbytes == 2 else 255
    img = np.array(a[6:], dtype=np.int64).reshape(h, w, planes)
    p = min(r10 // 10, w // 2, h // 2)
    for c in range(planes):
        for y in range(h):
            line = list(img[y, :, c])
            iir_line(line, r10, p, mode, top)
            img[y, :, c] = line
        for x in range(w):
            line = list(img[:, x, c])
            iir_line(line, r10, p, mode, top)
            img[:, x, c] = line
    return [int(v) for v in img.ravel()]


CHECKS = {
    "mask": mask,
    "general": general,
    "iirblur": iirblur,
    "fadehsl": fadehsl,
    "falsecolour": falsecolour,
    "selective": selective,
    "brush": brush,
    "diffusion": diffusion,
    "glow": glow,
    "paper": paper,
    "vignette": vignette,
    "gradient": lambda a: [gradient(*a)],
    "summer": lambda a: summer(a[1:4], a[4], a[5]),
    "warmth": lambda a: warmth(a[0], a[1:4], a[4], a[5]),
    "polarizer": lambda a: polarizer(a[0], a[1:4], *a[4:8]),
    "grad": grad,
    "ndgrad": ndgrad,
    "grain": grain,
    "final": final,
    "framerect": framerect,
    "frameshaped": frameshaped,
    "softness": softness,
    "stretchbounds": stretchbounds,
    "tone14": lambda a: tone14(),
    "percentiles": percentiles,
    "framemask": framemask,
}

# Values documented outright.
NAMED = [("softness", [0, 19], [-18]), ("softness", [0, 20], [-20]), ("softness", [0, 21], [-21]),
         ("softness", [0, 10], [0])]


def main():
    out = subprocess.run(sys.argv[1:], check=True, capture_output=True, text=True).stdout
    counts, failures = {}, 0
    blur_values = [0, 0]
    seen = []
    for line in out.splitlines():
        name, ins, outs = [p.strip() for p in line.split("|")]
        a = [int(v) for v in ins.split()] if ins else []
        have = [int(v) for v in outs.split()]
        if name == "remap":
            REMAP[a[0]] = (have[:256], have[256:512], have[512:])
            counts[name] = counts.get(name, 0) + 1
            continue
        want = CHECKS[name](a)
        seen.append((name, a, have))
        counts[name] = counts.get(name, 0) + 1
        if name == "iirblur" and len(want) == len(have):
            # The Part divides the sum by b0 at every step, the framework divides
            # the coefficients once: the two orders round apart, and a value on an
            # integer cut truncates one step apart. Within 1, at under 1 % of values.
            d = [abs(x - y) for x, y in zip(want, have)]
            blur_values[0] += len(d)
            blur_values[1] += sum(1 for x in d if x)
            if max(d) <= 1:
                continue
        if list(want) != have:
            failures += 1
            if failures < 20:
                print("MISMATCH %s in=%s want=%s have=%s" % (name, a, list(want), have))
    for name, a, want in NAMED:
        if name not in counts:
            continue  # the other driver's cases
        hits = [h for n, aa, h in seen if n == name and aa == a]
        if not hits or hits[0] != want:
            failures += 1
            print("MISMATCH named %s %s: want %s have %s" % (name, a, want, hits[:1]))
    tone = [h for n, aa, h in seen if n == "tone14"]
    # A bump: 0 at entry 0, peak near 32, positive below 126 (where the
    # difference falls under one step) and 0 from 127 on; its plateau spans the 30s.
    if tone and not (tone[0][0] == 0 and all(v > 0 for v in tone[0][1:125])
                     and all(v == 0 for v in tone[0][126:]) and tone[0][32] == max(tone[0])):
        failures += 1
        print("MISMATCH tone14 shape: %s" % tone[0])
    if "remap" in counts and not remap_telling_values():
        failures += 1
    if blur_values[0]:
        print("iirblur: %d of %d values one step apart" % (blur_values[1], blur_values[0]))
        if blur_values[1] * 100 >= blur_values[0]:
            failures += 1
            print("MISMATCH iirblur: too many values one step apart")
    for name in sorted(counts):
        print("%-14s %4d cases" % (name, counts[name]))
    print("%d lines, %d failed" % (sum(counts.values()), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
