#!/usr/bin/python3
"""Checks Huelave's correction core (cast pass, saturation methods, contrast,
exposure curve, highlights and shadows) against a numpy transcription of its
rules on a small image, exactly, in 8-bit and 16-bit mode."""
import math
import subprocess
import sys

import numpy as np

driver = sys.argv[1]
lines = subprocess.run([driver, "core"], check=True, capture_output=True, text=True).stdout.splitlines()


def tdiv(a, b):
    """Integer division truncating toward zero, elementwise."""
    a = np.asarray(a, dtype=np.int64)
    b = np.asarray(b, dtype=np.int64)
    q = np.abs(a) // np.abs(b)
    return np.where((a < 0) != (b < 0), -q, q)


def pattern(sixteen, dark):
    w, h = 23, 17
    y, x = np.mgrid[0:h, 0:w]
    base = (x * 37 + y * 91) % 256
    v = [base, (base * 3 + 50) % 256, (255 - base + x) % 256]
    if dark:
        v = [c // 3 for c in v]
    if sixteen:
        v = [v[c] * 128 + (x * y + c) % 128 for c in range(3)]
    return [np.asarray(c, dtype=np.int64) for c in v]


def curve(p, top, sens):
    out = np.zeros(top + 1, dtype=np.int64)
    for i in range(top + 1):
        a = top - int(math.pow((top - i) / top, p / 100.0) * top + 0.5)
        b = int(math.pow(i / top, 100.0 / p) * top + 0.5)
        if a <= b:
            b = int(tdiv((100 - sens) * b + (100 + sens) * a, 200))
        out[i] = b
    return out


def percent(v):
    if 1 <= v <= 100: return int(tdiv(v * 7, 10)) + 100
    if 101 <= v <= 200: return int(tdiv((v - 100) * 14, 10)) + 170
    if 201 <= v <= 300: return int(tdiv((v - 200) * 14, 10)) + 310
    if -100 <= v <= -1: return int(tdiv(v * 375, 1000)) + 100
    if -200 <= v <= -101: return int((v + 100) * 2 / 10 + 62.5)
    if -300 <= v <= -201: return int((v + 200) * 75 / 1000 + 42.5)
    return 100


def combine(t, e):
    if t < 100 and e != 0:
        k = 10000 // t - 100
        return e - k + 100 if e >= k else 10000 // (k - e + 100)
    return t + e


def thirds(bins):
    s, m, h = int(bins[:85].sum()), int(bins[85:171].sum()), int(bins[171:].sum())
    total = s + m + h
    if total:
        s, m, h = s * 1000 // total, m * 1000 // total, h * 1000 // total
    return s, m, h


def search(bins, v9, sens):
    S, M, H = thirds(bins)
    if v9 == 2:
        mx = max(S, M, H)
        if S == mx or (H == mx and mx - mx // 20 < S):
            mode, up = 1, True
        elif M == mx:
            mode, up = 2, S >= H
        else:
            mode, up = 3, False
    elif v9 == 3:
        mode, up = 1, S > M
    elif v9 == 4:
        mode, up = 2, S >= H
    else:
        mode, up = 3, M >= H
    best, remembered = 1000, (450 if up else 35)
    for p in (range(100, 451) if up else range(100, 34, -1)):
        cv = curve(p, 255, sens)
        mapped = np.bincount(np.clip(cv, 0, 255), weights=bins, minlength=256)
        s, m, h = thirds(mapped.astype(np.int64))
        a, b = {1: (m, s), 2: (h, s), 3: (h, m)}[mode]
        if (a >= b) if up else (b >= a):
            return p
        if abs(a - b) < best:
            best, remembered = abs(a - b), p
    if up:
        return remembered if remembered < 450 else 100
    return remembered if remembered > 35 else 100


def fixed_amount(mean, v9):
    e0 = 0
    for h in range(1, 501):
        if int(math.pow(mean / 255.0, 100.0 / h) * 255.0 + 0.5) > 127:
            e0 = h - 100
            break
    return {7: int(e0 / 8), 8: int(e0 / 4), 9: int(e0 / 2), 10: int(e0 * 3 / 4), 11: e0}[v9]


def neutral(method, r, g, b):
    mx, mn = np.maximum(np.maximum(r, g), b), np.minimum(np.minimum(r, g), b)
    return {2: r + g + b - mn - mx, 3: np.trunc(0.7152 * g + 0.2126 * r + 0.0722 * b).astype(np.int64),
            4: tdiv(r + g + b, 3), 6: r, 7: g, 8: b, 9: tdiv(b + g, 2), 10: tdiv(b + r, 2),
            11: tdiv(g + r, 2)}.get(method, tdiv(mx + mn, 2))


def saturate(V, px):
    v = V.get(55, 0)
    n = neutral(V.get(54, 0), *px)
    f = 2 * v + 100 if v >= 0 else v + 100
    return [tdiv(c * f + (100 - f) * n, 100) for c in px]


def simulate(sixteen, dialog, src, tgt, V, dark):
    s = 128 if sixteen else 1
    mx = 32640 if sixteen else 255
    half = 16384 if sixteen else 128
    top = 32768 if sixteen else 255
    n = 32768 if sixteen else 256
    g = lambda k: V.get(k, 0)
    tone = g(9) != 0 or g(25) == 16 or g(41) != 0 or g(43) != 0
    contrast = g(40) != 0 or (g(8) != 0 and not tone)
    cast_active = src != tgt and g(60) >= 2
    px = pattern(sixteen, dark)
    inp = [c.copy() for c in px]
    ramp3 = np.array([int(math.sin(i * 6.2831853 / (s * 509)) * s * 254) for i in range(n)], dtype=np.int64)
    ramp6 = np.array([int(math.sin((192 * s + i) * 6.2831853 / (s * 256)) * s * 126) + 128 * s for i in range(n)],
                     dtype=np.int64)
    root = np.array([int(math.pow(i / (255 * s), 0.5) * 255) for i in range(n)], dtype=np.int64)
    # Pass 1.
    sat_here = g(55) != 0 and not contrast and not tone
    if cast_active:
        k = g(60)
        R, G, B = src
        precise, sample = g(21), g(31)
        green = precise != 0 or sample == 5
        L = 72 * B // 1000 + 212 * R // 1000 + 715 * G // 1000
        if sample == 5:
            m = [tgt[0] / R, tgt[1] / G, tgt[2] / B]
            d = [tgt[0] - R, tgt[1] - G, tgt[2] - B]
        elif not precise:
            m = [G / R, 1.0, G / B]
            d = [G - R, 0, G - B]
        else:
            m = [L / R, L / G, L / B]
            d = [L - R, L - G, L - B]
        r, gg, b = px
        a = tdiv(r + gg + b, 3)
        dd = [np.full(r.shape, d[c], dtype=np.int64) for c in range(3)]
        mm = [np.full(r.shape, m[c]) for c in range(3)]
        if g(81) != 0 or g(82) != 0:
            i = tdiv(a, s)
            for c in range(3):
                base = (np.full(r.shape, int(128 * m[c]) - 128, dtype=np.int64) if k == 4 else dd[c])
                lo = tdiv(i * base + tdiv((g(82) + 100) * base, 100) * (128 - i), 128)
                hi = tdiv((256 - i) * base + tdiv((g(81) + 100) * base, 100) * (i - 128), 128)
                v = np.where(i < 128, lo, hi)
                if k == 4:
                    mm[c] = (v + 128) / 128.0
                else:
                    dd[c] = v
        out = []
        for c in range(3):
            v = px[c]
            if c == 1 and not green:
                out.append(v)
                continue
            D = dd[c]
            if k in (3, 7):
                ramp = ramp3 if k == 3 else ramp6
                v = np.where(a < half, v + tdiv(ramp[np.clip(a, 0, n - 1)] * D, 255), v + D * s)
            elif k == 9:
                v = v + tdiv(ramp6[np.clip(a, 0, n - 1)] * D, 255)
            elif k == 10:
                v = v + D * s
            elif k == 4:
                v = np.trunc(v * mm[c]).astype(np.int64)
            elif k == 5:
                w = root[np.clip(v, 0, n - 1)]
                v = np.where(w != 0, v + tdiv(v * D, np.where(w == 0, 1, w)), v)
            elif k == 8:
                v = np.where(v > mx + D, 2 * v - mx, np.where(v < D * s, 2 * v, v + D * s))
            out.append(v)
        px = out
    if sat_here:
        px = saturate(V, px)
    if cast_active or sat_here:
        px = [np.clip(c, 0, top) for c in px]
    # Pass 2.
    if contrast:
        low, high = 0, 255
        if g(40) > 0 and g(20) != 8 and dialog:
            hist = np.bincount(np.clip(tdiv(px[0] + px[1] + px[2], 3), 0, n - 1).ravel(), minlength=n)
            bins = hist.reshape(256, -1).sum(1) if sixteen else hist
            c_ = 1 if (g(20) == 1 or g(40) == 1) else max(1, int(bins.max()) * g(40) // 10000)
            reach = np.nonzero(bins >= c_)[0]
            low = max(int(reach[0]) - 1, 0) if len(reach) else 255
            high = min(int(reach[-1]) + 1, 255) if len(reach) else 0
            if sixteen:
                low, high = low * 128, high * 128
            if high < low:
                low, high = 0, mx
        if g(40) > 0 and g(20) != 8 and high != low:
            px = [tdiv(mx * (c - low), high - low) for c in px]
        if g(8) != 0 and not tone:
            cv = curve(percent(g(8)), 32640 if sixteen else 255, g(13))
            px = [cv[np.clip(c, 0, mx)] for c in px]
        if g(55) != 0 and not tone:
            px = saturate(V, px)
        px = [np.clip(c, 0, top) for c in px]
        pass2_total = int(tdiv(px[0] + px[1] + px[2], s).sum())
    # Final pass, with the exposure fix measured on the whole image.
    if tone:
        e = 0
        if 2 <= g(9) <= 5 and dialog:
            hist = np.bincount(np.clip(tdiv(px[0] + px[1] + px[2], 3), 0, n - 1).ravel(), minlength=n)
            bins = hist.reshape(256, -1).sum(1) if sixteen else hist
            e = search(bins.astype(np.int64), g(9), g(13)) - 100
        elif g(9) >= 7 and dialog:
            # Counted afresh over the input, or the contrast pass's count of its output.
            afresh = src == tgt and g(40) == 0
            total = int(tdiv(inp[0] + inp[1] + inp[2], s).sum()) if afresh else pass2_total
            e = fixed_amount(total // (3 * inp[0].size), g(9))
        if not (g(8) or e or g(55) or g(41) or g(43) or g(25) == 16):
            return np.stack(px, -1).ravel()
        cv = curve(combine(percent(g(8)), e), 32640 if sixteen else 255, g(13))
        if g(49):
            r, gg, b = px
            Y = cv[np.clip(tdiv(587 * gg + 299 * r + 114 * b, 1000), 0, len(cv) - 1)]
            u, w = tdiv(500 * b - 331 * gg - 169 * r, 500), tdiv(500 * r - 418 * gg - 82 * b, 500)
            px = [Y + tdiv(1402 * w, 2000), Y - tdiv(714 * w + 346 * u, 2000), Y + tdiv(1771 * u, 2000)]
        else:
            px = [cv[np.clip(c, 0, len(cv) - 1)] for c in px]
        if g(41) or g(43):
            kh = 192 + g(51) if g(41) > 0 else 192 - g(51)
            if sixteen and kh == 255:
                kh = 256
            ks = max(1, 64 + g(52) if g(43) > 0 else 64 - g(52))
            i = np.arange(n, dtype=np.int64)
            def tent(amount, knee):
                den = (255 - knee) * s
                return np.where(i <= knee * s, tdiv(i * amount * s, knee * s),
                                tdiv((mx - i) * amount * s, den if den != 0 else 1) if den != 0 else 0)
            d = np.zeros(n, dtype=np.int64)
            if g(43):
                d = tent(g(43), ks)
            if g(41):
                d = d + tent(g(41), kh)
            table = d if g(49) else i + d
            if g(49):
                add = table[np.clip(tdiv(px[0] + px[1] + px[2], 3), 0, n - 1)]
                px = [c + add for c in px]
            else:
                px = [table[np.clip(c, 0, n - 1)] for c in px]
        if g(55):
            px = saturate(V, px)
        px = [np.clip(c, 0, top) for c in px]
    return np.stack(px, -1).ravel()


fails, count = [], 0
for head, body in zip(lines[0::2], lines[1::2]):
    f = head.split()
    name, sixteen, dialog = f[1], f[2] == "1", f[3] == "1"
    src, tgt = [int(v) for v in f[4:7]], [int(v) for v in f[7:10]]
    nv = int(f[10])
    V = {int(f[11 + 2 * i]): int(f[12 + 2 * i]) for i in range(nv)}
    got = np.array([int(v) for v in body.split()[1:]], dtype=np.int64)
    want = simulate(sixteen, dialog, src, tgt, V, name.startswith("dark"))
    count += 1
    if not np.array_equal(got, want):
        bad = np.nonzero(got != want)[0]
        fails.append("%s (16-bit %d): %d samples differ, first at %d: %d vs %d" %
                     (name, sixteen, len(bad), bad[0], got[bad[0]], want[bad[0]]))
print("cases:", count)
if fails:
    print("\n".join(fails[:40]))
    sys.exit(1)
print("all exact")
