#!/usr/bin/python3
"""Checks Hushgrain's engine (engine_driver) against a numpy transcription of
its rules: the non-local means step by step in the stated float32 and double
order (per offset: horizontal running sums, the vertical running sums over the
column, the weights, the direct and then the mirrored updates), exact bytes in
8 and 16 bits for patch radius 0 and above, with and without a strength map,
with search windows reaching the border; the sigma mean by direct window
statistics; the tone and colour weighting. Every filter case runs on 1, 2, 3
and 7 threads and several strip widths, in the plain and the vector kernel,
which must give the same bytes."""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

DRIVER = sys.argv[1]
failures = []
f32, f64 = np.float32, np.float64


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(*args):
    return subprocess.run([DRIVER] + [str(a) for a in args], check=True, capture_output=True)


def tdiv(a, b):
    a = np.asarray(a, dtype=np.int64)
    b = np.asarray(b, dtype=np.int64)
    q = np.abs(a) // np.abs(b)
    return np.where((a < 0) != (b < 0), -q, q)


# ---- non-local means ---------------------------------------------------------

def nl_constants(r, h, bytes_):
    if r == 0:
        K, invK = 2.25125, 0.44419766796224314
    else:
        n = (130050 * r + 65025) * (2 * r + 1)
        K = float(n) * 0.000025 - 1.0
        invK = 1.0 / K
    return K, invK


def inv_h2(h, bytes_):
    h = np.asarray(h, dtype=f64)
    return 1.0 / (h * h * 16512.0) if bytes_ == 2 else 1.0 / (h * h)


def nlmeans_numpy(padded, W, H, P, bytes_, h, R, r, smap):
    s = padded.astype(np.int64)
    S = lambda xs, ys: s[P + ys, P + xs]
    K, invK = nl_constants(r, h, bytes_)
    ws = np.zeros((H, W), f32)
    wt = np.zeros((H, W), f32)
    X = np.arange(W)
    Yd = np.arange(-R, H + R)                 # rows of the accumulation step
    if smap is not None:
        rows = np.clip(Yd, 0, H - 1)
        invmap = inv_h2(smap[rows, :].astype(f64), bytes_)   # (len(Yd), W)
    else:
        invmap = np.full((len(Yd), W), inv_h2(h, bytes_))
    for dx in range(-R, 1):
        for dy in range(-R, R + 1):
            if r >= 1:
                ys = np.arange(-r - R, H + R + r)
                xs = np.arange(-r - 1, W + r)
                d = (S(xs[None, :] + dx, ys[:, None] + dy) - S(xs[None, :], ys[:, None])).astype(f64) ** 2
                # d column j is x = j - r - 1
                hsum = np.zeros((len(ys), W), f32)
                run_ = d[:, 0:2 * r + 1].sum(axis=1)  # x = -r-1 .. r-1 (exact integers)
                for c in range(W):
                    run_ = run_ + (d[:, c + 2 * r + 1] - d[:, c])   # d(c + r) - d(c - r - 1)
                    hsum[:, c] = run_.astype(f32)
                B = hsum                               # position k = row index
                last = B.shape[0] - 1
                vs = (f32(r + 1) * B[0]).astype(f32).astype(f64)
                for j in range(r):
                    vs = vs + B[j].astype(f64)
                D = np.zeros(B.shape, f32)
                for k in range(last + 1):
                    diff = (B[min(k + r, last)] - B[max(k - r - 1, 0)]).astype(f32)
                    vs = vs + diff.astype(f64)
                    D[k] = vs.astype(f32)
                Dy = D[r:r + len(Yd)].astype(f64)       # position k = y + r + R
            else:
                Dy = (S(X[None, :] + dx, Yd[:, None] + dy) - S(X[None, :], Yd[:, None])).astype(f64) ** 2
            w = (K - Dy * invmap) * invK
            pos = w > 0
            w = np.where(pos, w, 0.0)
            # direct, rows 0 .. H - 1
            inner = slice(R, R + H)
            q = S(X[None, :] + dx, np.arange(H)[:, None] + dy).astype(f64)
            ws += (q * w[inner]).astype(f32)
            wt += w[inner].astype(f32)
            # mirrored
            if dx != 0:
                tx = X + dx
                ty = Yd + dy
                okx = (tx >= 0) & (tx < W)
                oky = (ty >= 0) & (ty < H)
                src = S(X[None, :], Yd[:, None]).astype(f64)
                contrib = (src * w).astype(f32)
                wcon = w.astype(f32)
                yy, xx = np.nonzero(oky[:, None] & okx[None, :])
                ws[ty[yy], tx[xx]] += contrib[yy, xx]
                wt[ty[yy], tx[xx]] += wcon[yy, xx]
    q = (ws / wt).astype(f32)
    top = f32(32768 if bytes_ == 2 else 255)
    q = np.minimum(q, top)
    return np.trunc(q).astype(np.int64)


def test_image(W, H, P, bytes_, kind, rng):
    top = 32768 if bytes_ == 2 else 255
    shape = (H + 2 * P, W + 2 * P)
    if kind == "flat":
        return np.full(shape, top * 3 // 7, np.int64)
    yy, xx = np.mgrid[0:shape[0], 0:shape[1]]
    base = np.where(xx > shape[1] // 2, top * 3 // 4, top // 5) + np.where(yy > shape[0] // 3, top // 8, 0)
    noise = rng.normal(0, top / 12.0, shape)
    img = np.clip(base + noise, 0, top).astype(np.int64)
    img[0, 0] = top
    img[-1, -1] = 0
    if kind == "extremes":
        img = np.where(rng.random(shape) < 0.5, 0, top).astype(np.int64)
    return img


with tempfile.TemporaryDirectory() as tmp:
    inp, outp, mapp = (os.path.join(tmp, n) for n in ("in.raw", "out.raw", "map.raw"))
    rng = np.random.default_rng(45)
    cases = [
        # W, H, R, r, extra border, kind, with map, strength
        (13, 11, 1, 0, 0, "noisy", False, 20),
        (13, 11, 2, 1, 0, "noisy", False, 20),
        (17, 9, 3, 2, 0, "noisy", True, 20),
        (9, 14, 2, 2, 3, "noisy", False, 50),
        (12, 10, 1, 1, 0, "extremes", True, 1),
        (8, 7, 0, 2, 0, "noisy", False, 10),
        (11, 8, 2, 0, 0, "noisy", True, 35),
        (10, 10, 2, 2, 0, "flat", False, 20),
        (1, 1, 2, 3, 0, "noisy", False, 30),
        (1, 9, 1, 2, 0, "noisy", True, 20),
        (9, 1, 3, 1, 0, "noisy", False, 20),
        (5, 4, 1, 6, 0, "noisy", False, 40),
    ]
    for W, H, R, r, extra, kind, with_map, h in cases:
        P = max(2 * R + r, R + r + 1) + extra
        for bytes_ in (1, 2):
            img = test_image(W, H, P, bytes_, kind, rng)
            img.astype("<u1" if bytes_ == 1 else "<u2").tofile(inp)
            smap = None
            if with_map:
                smap = rng.integers(1, 51, (H, W)).astype(np.uint8)
                smap.tofile(mapp)
            want = nlmeans_numpy(img, W, H, P, bytes_, h, R, r, smap)
            name = f"nlmeans {W}x{H} R{R} r{r} P{P} {kind} map{int(with_map)} h{h} {bytes_ * 8}-bit"
            if kind == "noisy" and R >= 1 and W * H > 1:
                check(np.any(want != img[P:P + H, P:P + W]), name + ": the filter changes a noisy plane")
            if kind == "flat":
                check(np.all(want == img[P:P + H, P:P + W]), name + ": numpy keeps a flat plane")
            runs = [(1, 0, 1), (1, 0, 0), (2, 0, 0), (3, 4, 0), (7, 1, 0), (2, 3, 1)]
            first = None
            for threads, strip, plain in runs:
                run("nlmeans", W, H, bytes_, h, R, r, P, threads, strip, plain, inp, mapp if with_map else "-", outp)
                got = np.fromfile(outp, "<u1" if bytes_ == 1 else "<u2").astype(np.int64).reshape(H, W)
                label = f"{name} threads {threads} strip {strip} plain {plain}"
                if first is None:
                    first = got
                    bad = np.argwhere(got != want)
                    check(len(bad) == 0, f"{label}: equals numpy ({len(bad)} differ, first {bad[:3].tolist()})")
                else:
                    check(np.array_equal(got, first), f"{label}: same bytes as one thread")
            print("ok" if not failures else "..", name)

    # A border too small for the radii is refused (plane unchanged, exit 5).
    img = test_image(6, 6, 2, 2, "noisy", rng)
    img.astype("<u2").tofile(inp)
    res = subprocess.run([DRIVER, "nlmeans", 6, 6, 2, 20, 1, 1, 2, 1, 0, 0, inp, "-", outp][:1] +
                         [str(a) for a in ["nlmeans", 6, 6, 2, 20, 1, 1, 2, 1, 0, 0, inp, "-", outp]], capture_output=True)
    check(res.returncode == 5, f"a border of 2 for R 1, r 1 is refused (exit {res.returncode})")

    # ---- sigma mean ----------------------------------------------------------
    def sigma_numpy(src, W, H, P, bytes_, r, t):
        s = src.astype(np.int64)
        lo, hix, hiy = -P, W + P - 1, H + P - 1
        bins = lambda v: v if bytes_ == 1 else np.minimum(v // 129, 255)
        ys, xs = np.mgrid[0:H, 0:W]
        cent = bins(s[ys + P, xs + P])
        count = np.zeros((H, W), np.int64)
        total = np.zeros((H, W), np.int64)
        for j in range(-r, r + 1):
            for i in range(-r, r + 1):
                v = bins(s[np.clip(ys + j, lo, hiy) + P, np.clip(xs + i, lo, hix) + P])
                ok = np.abs(v - cent) <= t
                count += ok
                total += np.where(ok, v, 0)
        return total // count if bytes_ == 1 else total * 129 // count

    for W, H, P, r, t in [(15, 12, 0, 2, 10), (15, 12, 4, 3, 6), (1, 7, 0, 1, 5), (7, 1, 3, 2, 0),
                          (9, 9, 2, 0, 20), (11, 6, 1, 3, 100), (6, 5, 0, 4, 255)]:
        for bytes_ in (1, 2):
            top = 255 if bytes_ == 1 else 32768
            src = rng.integers(0, top + 1, (H + 2 * P, W + 2 * P))
            src[: (H + 2 * P) // 2] = rng.integers(top // 3, top // 3 + top // 10, src[: (H + 2 * P) // 2].shape)
            src.astype("<u1" if bytes_ == 1 else "<u2").tofile(inp)
            want = sigma_numpy(src, W, H, P, bytes_, r, t)
            for threads in (1, 2, 3, 7):
                run("sigma", W, H, bytes_, r, t, P, threads, inp, outp)
                got = np.fromfile(outp, "<u1" if bytes_ == 1 else "<u2").astype(np.int64).reshape(H, W)
                check(np.array_equal(got, want), f"sigma {W}x{H} P{P} r{r} t{t} {bytes_ * 8}-bit threads {threads}")
    # An outlier of 200 in a plane of 50s, t 10, r 1.
    src = np.full((5, 5), 50, np.int64)
    src[2, 2] = 200
    src.astype("<u1").tofile(inp)
    run("sigma", 5, 5, 1, 1, 10, 0, 1, inp, outp)
    got = np.fromfile(outp, "<u1").reshape(5, 5)
    check(got[2, 2] == 200 and np.all(np.delete(got.ravel(), 12) == 50), "sigma: an outlier keeps itself, neighbours 50")

    # ---- weighting -------------------------------------------------------------
    def hue_np(r8, g8, b8):
        mx = np.maximum(np.maximum(r8, g8), b8)
        mn = np.minimum(np.minimum(r8, g8), b8)
        d = np.where(mx == mn, 1, mx - mn)
        h = np.where(r8 == mx, tdiv((g8 - b8) * 255, d),
                     np.where(g8 == mx, tdiv((b8 - r8) * 255, d) + 510, tdiv((r8 - g8) * 255, d) + 1020))
        hue = tdiv(h, 6)
        hue = np.where(hue < 0, hue + 255, hue)
        return np.where(mx == mn, 0, hue)

    ZONES = [(225, 235, 10, 20), (5, 10, 30, 40), (25, 30, 45, 50), (40, 45, 117, 127), (107, 117, 137, 147),
             (127, 137, 185, 195), (175, 185, 235, 245)]

    def strength_np(z, R8, G8, B8):
        return [tdiv((2 * R8 - G8 - B8) * 50, 31), tdiv((2 * R8 + G8) * 33 - 100 * B8, 31),
                tdiv((R8 + G8 - 2 * B8) * 50, 31), tdiv((2 * G8 - R8 - B8) * 50, 31),
                tdiv((G8 + B8 - 2 * R8) * 50, 31), tdiv((2 * B8 - R8 - G8) * 50, 31),
                tdiv((R8 + B8 - 2 * G8) * 50, 31)][z]

    def weight_np(z, hue):
        a, b, c, d = ZONES[z]
        if z == 0:
            return np.where((hue > b) | (hue < c), 255,
                            np.where((hue >= a) & (hue <= b), tdiv((hue - a) * 255, b - a),
                                     np.where((hue >= c) & (hue <= d), 255 + tdiv((c - hue) * 255, d - c), 0)))
        return np.where(hue < a, 0, np.where(hue <= b, tdiv((hue - a) * 255, b - a),
                                             np.where(hue < c, 255, np.where(hue <= d, 255 + tdiv((c - hue) * 255, d - c), 0))))

    def weighting_np(v):
        base, Y8, R8, G8, B8, s8, grey, cterms = (v[:, i] for i in range(8))
        tone = v[:, 8:12]
        col = v[:, 12:19]
        val = base.copy()
        sh, mid, hi, gt = (tone[:, i] for i in range(4))
        val += np.where(Y8 < 85, sh, np.where(Y8 <= 128, tdiv((128 - Y8) * sh, 43), 0))
        val += np.where((Y8 >= 86) & (Y8 <= 169), mid,
                        np.where((Y8 >= 43) & (Y8 <= 85), tdiv((Y8 - 43) * mid, 43),
                                 np.where((Y8 >= 170) & (Y8 <= 212), tdiv((212 - Y8) * mid, 43), 0)))
        val += np.where(Y8 > 170, hi, np.where(Y8 >= 128, tdiv((Y8 - 128) * hi, 43), 0))
        t = tdiv((16 - s8) * gt, 16)
        t = np.where(Y8 < 85, tdiv(t * Y8, 85), t)
        val += np.where((grey == 0) & (s8 < 16), t, 0)
        hue = hue_np(R8, G8, B8)
        for z in range(7):
            w = weight_np(z, hue)
            add = tdiv(tdiv(strength_np(z, R8, G8, B8) * w, 255) * col[:, z], 255)
            val += np.where((cterms != 0) & (col[:, z] != 0) & (w >= 1), add, 0)
        return val

    n = 20000
    rec = np.zeros((n, 19), np.int64)
    rec[:, 0] = rng.integers(-100, 101, n)
    rec[:, 1] = rng.integers(0, 257, n)
    rec[:, 2:5] = rng.integers(-20, 280, (n, 3))
    rec[:, 5] = rng.integers(0, 40, n)
    rec[:, 6] = rng.integers(0, 2, n)
    rec[:, 7] = rng.integers(0, 2, n)
    rec[:, 8:12] = rng.integers(-100, 101, (n, 4))
    rec[:, 12:19] = rng.integers(-100, 101, (n, 7)) * (rng.random((n, 7)) < 0.7)
    # Worked examples of the rule.
    examples = [([20, 40, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0] + [0] * 7, 30), ([20, 106, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0] + [0] * 7, 25),
                ([0, 64, 0, 0, 0, 0, 0, 0, 0, -40, 0, 0] + [0] * 7, -19),
                ([0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20] + [0] * 7, 20), ([0, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20] + [0] * 7, 9),
                ([0, 128, 255, 0, 0, 40, 0, 1, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0], 64),
                ([0, 128, 255, 255, 0, 40, 0, 1, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0], 0)]
    ex = np.array([e for e, _ in examples], np.int64)
    rec = np.vstack([rec, ex])
    rec.astype("<i4").tofile(inp)
    run("weighting", inp, outp)
    got = np.fromfile(outp, "<i4").astype(np.int64)
    want = weighting_np(rec)
    bad = np.nonzero(got != want)[0]
    check(len(bad) == 0, f"weighting equals numpy ({len(bad)} differ, first {bad[:3].tolist()})")
    for i, (_, value) in enumerate(examples):
        check(got[n + i] == value, f"weighting example {i}: {got[n + i]} (want {value})")
    # A pure yellow pixel: hue 42, in the yellow zone, outside orange.
    check(hue_np(np.array([255]), np.array([255]), np.array([0]))[0] == 42, "yellow hue 42")

    # ---- Reveal Shadows curve and the composition -------------------------------
    run("reveal", outp)
    curve = np.fromfile(outp, "<u2").astype(np.int64)
    i = np.arange(32768)
    want_curve = np.where(i < 16384, np.trunc(np.power(i / 16384.0, 0.33) * 16384.0 + 0.5), i).clip(0, 32768)
    check(np.array_equal(curve[:32768], want_curve) and curve[32768] == 32768, "reveal curve equals numpy")

    def td(a, b):
        q = abs(a) // abs(b)
        return -q if (a < 0) != (b < 0) else q

    def sat(r, g, b):
        mx, mn = max(r, g, b), min(r, g, b)
        if mx == mn:
            return 0
        if td(mx + mn, 2) < 16384:
            return td((mx - mn) * 32768, mx + mn)
        d = 2 * 32768 - mx - mn
        return td((mx - mn) * 32768, d) if d > 0 else 32768

    def compose_py(v, q):
        (grey, eight, _shown, lumOn, lumBlend, colOn, colBlend, cterms, thrShown, sharpOn, satOn, grainOn,
         lumView, colView, iView, tView, removed, reveal, fromOrig) = v[:19]
        I0, Ic0, amount, srad, surface, recover, grain = v[19:26]
        tone, cz = v[26:30], v[30:33]
        W = 32768
        R, G, B, yfIn, cbIn, crIn, blurred, edge, packed = q
        strength, noise = packed & 0xFFFF, (packed >> 16) & 0xFFFF
        Ys = td(299 * R + 587 * G + 114 * B, 1000)
        Yf = yfIn if lumOn else Ys
        CbS = td(500 * B - 331 * G - 169 * R, 1000) + 16384
        CrS = td(500 * R - 419 * G - 81 * B, 1000) + 16384
        Cb, Cr = (cbIn, crIn) if colOn else (CbS, CrS)
        cb, cr = Cb - 16384, Cr - 16384
        rec = np.array([[I0, td(Yf, 128), td(Yf + td(1402 * cr, 1000), 128),
                         td(Yf - td(714 * cr + 344 * cb, 1000), 128), td(Yf + td(1772 * cb, 1000), 128),
                         td(abs(cb) + abs(cr), 128), grey, cterms] + list(tone) + [cz[0], 0, 0, cz[1], 0, cz[2], 0]])
        I = int(weighting_np(rec)[0])
        if colBlend:
            Cb = td(CbS * (100 - Ic0) + Ic0 * Cb, 100)
            Cr = td(CrS * (100 - Ic0) + Ic0 * Cr, 100)
        Y = Yf
        if I < 100 or lumBlend:
            ic = min(max(I, 0), 100)
            Y = td(Yf * ic + (100 - ic) * Ys, 100)
        if sharpOn:
            k = int(100.0 / (100.0 - 25.0 * math.log2(min(max(srad, 1), 80) / 10.0)) * 100.0)
            d = td((Yf - blurred) * amount, k)
            if surface >= 100:
                Y = Y + d
            else:
                e = edge
                if e > 0:
                    e = min(td(e * W, 4096), W)
                Y1 = Y + d
                m = td(Y1 * e + (W - e) * Y, W)
                Y = td(surface * Y1 + (100 - surface) * m, 100)
        if satOn:
            rc = min(max(recover, 0), 50)
            sa = rc * 256 if fromOrig else td(rc * 30, 100) * 128
            if fromOrig:
                cb, cr = Cb - 16384, Cr - 16384
                rr = min(max(Y + td(1402 * cr, 1000), 0), W)
                gr = min(max(Y - td(714 * cr + 344 * cb, 1000), 0), W)
                br = min(max(Y + td(1772 * cb, 1000), 0), W)
                diff = max(sat(R, G, B) - sat(rr, gr, br), 0)
                cbx = min(max(td((Cb - sa) * W, W - 2 * sa), 0), W)
                crx = min(max(td((Cr - sa) * W, W - 2 * sa), 0), W)
                Cb = td(cbx * diff + Cb * (W - diff), W)
                Cr = td(crx * diff + Cr * (W - diff), W)
            else:
                Cb = td((Cb - sa) * W, W - 2 * sa)
                Cr = td((Cr - sa) * W, W - 2 * sa)
        if grainOn:
            g = td((noise * 128 - 16384) * grain, 200) + 16384
            Y = td(g * Y * 2, W) if Y < 16384 else W + td((g - W) * (W - Y) * 2, W)
        if lumView:
            o = [Y, Y, Y]
        elif colView:
            cbc = td((Cb - 10922) * W, 10922) - 16384
            crc = td((Cr - 10922) * W, 10922) - 16384
            o = [16384 + td(1402 * crc, 1000), 16384 - td(714 * crc + 344 * cbc, 1000), 16384 + td(1772 * cbc, 1000)]
        elif iView:
            o = [td(I * W, 100)] * 3
        elif tView:
            o = [td(strength * W, 40) if thrShown else 16384] * 3
        elif removed:
            yo = 16384 + 2 * (Ys - Y)
            cbd, crd = 2 * (CbS - Cb), 2 * (CrS - Cr)
            o = [yo + td(1402 * crd, 1000), yo - td(714 * crd + 344 * cbd, 1000), yo + td(1772 * cbd, 1000)]
        else:
            cb, cr = Cb - 16384, Cr - 16384
            o = [Y + td(1402 * cr, 1000), Y - td(714 * cr + 344 * cb, 1000), Y + td(1772 * cb, 1000)]
        if reveal and not removed and v[33]:
            for j in range(1 if grey else 3):
                if o[j] < 16384:
                    o[j] = int(want_curve[max(o[j], 0)])
        if eight:
            o = [td(x * 255, W) for x in o]
        return o

    n = 6000
    recs = []
    for _ in range(n):
        f = list(rng.integers(0, 2, 19))
        f[1] = rng.integers(0, 2)
        # at most one view (the first matching wins anyway), mostly none
        for j in (12, 13, 14, 15, 16):
            f[j] = 1 if rng.random() < 0.08 else 0
        settings = f + [int(rng.integers(-20, 140)), int(rng.integers(0, 101)), int(rng.integers(0, 301)),
                        int(rng.integers(10, 81)), int(rng.integers(0, 101)), int(rng.integers(0, 51)),
                        int(rng.integers(0, 101))] + list(rng.integers(-100, 101, 4) * (rng.random(4) < 0.5)) + \
                   list(rng.integers(-100, 101, 3) * (rng.random(3) < 0.5)) + [int(rng.integers(0, 2))]
        r_, g_, b_ = (int(x) for x in rng.integers(0, 32769, 3))
        inputs = [r_, g_, b_, int(np.clip(r_ * 0.3 + g_ * 0.6 + b_ * 0.1 + rng.normal(0, 2000), 0, 32768)),
                  int(rng.integers(6000, 26000)), int(rng.integers(6000, 26000)), int(rng.integers(0, 32769)),
                  int(rng.integers(0, 8000)), int(rng.integers(1, 51)) | (int(rng.integers(60, 200)) << 16)]
        recs.append([int(x) for x in settings] + inputs)
    arr = np.array(recs, np.int64)
    arr.astype("<i4").tofile(inp)
    run("compose", inp, outp)
    got = np.fromfile(outp, "<i4").astype(np.int64).reshape(n, 3)
    bad = [i for i in range(n) if list(got[i]) != compose_py([int(x) for x in arr[i, :34]], [int(x) for x in arr[i, 34:]])]
    check(not bad, f"composition equals the transcription ({len(bad)} differ, first {bad[:3]})")

print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
