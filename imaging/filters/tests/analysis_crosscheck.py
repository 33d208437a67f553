#!/usr/bin/python3
"""Checks the analysis exports against independent references: transcriptions
of their arithmetic in plain Python/numpy (exact), scipy's convex hull and
B-splines, and numpy's FFT. Usage: analysis_crosscheck.py <analysis_driver>"""
import math
import os
import struct
import subprocess
import sys
import shutil
import atexit
import tempfile

import numpy as np
from scipy.interpolate import BSpline
from scipy.spatial import ConvexHull

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-analysis-")
atexit.register(shutil.rmtree, TMP, True)
failures = []


def run(op, data, *args, expect_ok=True):
    src, dst = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    with open(src, "wb") as f:
        f.write(data)
    r = subprocess.run([DRIVER, op, src, dst] + [repr(a) if isinstance(a, float) else str(a) for a in args],
                       capture_output=True, text=True)
    if r.returncode != 0:
        if expect_ok:
            failures.append(f"{op} {args}: {r.stderr.strip()}")
        return None
    with open(dst, "rb") as f:
        return f.read()


def check(name, ok, detail=""):
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


# ---- Gradients: the fills' formulas, pixel by pixel ----

def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def stops_of(colours, positions, flags):
    stops = []
    for i, p in enumerate(positions):
        b = list(colours[4 * i:4 * i + 4])
        if not flags & 1:
            b[0], b[2] = b[2], b[0]
        stops.append((b, min(max(p, 0.0), 100.0)))
    return sorted(stops, key=lambda s: s[1])  # stable, as the library's sort


def colour_at(stops, t, exponent):
    k = next((n for n, s in enumerate(stops) if s[1] > t), len(stops))
    i = min(len(stops) - 1, k)
    j = max(i - 1, 0)
    ci, pi = stops[i]
    cj, pj = stops[j]
    if i == j or t > pi or pi == pj:
        return ci
    f = min((t - pj) / (pi - pj), 1.0)
    if exponent != 1.0:
        f = f ** exponent
    return [int(min(max(cj[b] + (ci[b] - cj[b]) * f, 0.0), 255.0)) for b in range(4)]


def linear_reference(w, h, ch, x1, y1, x2, y2, stops, mode, exponent):
    x1, y1, x2, y2 = int(x1), int(y1), int(x2), int(y2)
    dx, dy = x2 - x1, y2 - y1
    length = math.sqrt(float(dx * dx + dy * dy))
    if dx == 0:
        x3, y3 = x1 + 100, y1
    elif dy == 0:
        x3, y3 = x1, y1 + 100
    else:
        x3 = 0 if x1 != 0 else 100
        y3 = y1 + trunc_div((x1 - x3) * dx, dy)
    bx, by = float(x3 - x1), float(y3 - y1)
    base = math.sqrt(bx * bx + by * by)
    img = np.zeros((h, w, ch), np.uint8)
    for y in range(h):
        for x in range(w):
            if (x, y) in ((x3, y3), (x1, y1)):
                c = stops[0][0]
            else:
                side = bx * (y - y1) - by * (x - x1)
                if mode == 1 and (side > 0) != (bx * dy - by * dx > 0):
                    c = stops[0][0]
                else:
                    d = abs(side) / base if base != 0 else length
                    c = colour_at(stops, min(d / length * 100.0, 100.0), exponent)
            img[y, x] = c[:ch]
    return img


def radial_reference(w, h, ch, radius, cx, cy, stops, exponent):
    img = np.zeros((h, w, ch), np.uint8)
    for y in range(h):
        for x in range(w):
            d = math.sqrt(float((x - cx) ** 2 + (y - cy) ** 2))
            img[y, x] = colour_at(stops, min(d / abs(radius) * 100.0, 100.0), exponent)[:ch]
    return img


def check_gradients():
    rng = np.random.default_rng(1)
    worst = 0
    for case in range(24):
        w, h, ch = int(rng.integers(1, 40)), int(rng.integers(1, 30)), int(rng.integers(1, 5))
        count = int(rng.integers(2, 6))
        colours = bytes(rng.integers(0, 256, 4 * count, dtype=np.uint8))
        positions = [float(v) for v in rng.uniform(-30, 130, count)]
        flags, mode = case & 1, (case >> 1) & 1
        exponent = [1.0, 2.0, 0.5, 3.7][case % 4]
        stops = stops_of(colours, positions, flags)
        blob = colours + struct.pack(f"<{count}d", *positions)
        stride = w * ch + 3
        if case % 3 == 2:
            radius, cx, cy = float(rng.uniform(0.5, 50)), int(rng.integers(0, 60)), int(rng.integers(0, 60))
            out = run("radial", blob, w, h, ch, stride, count, mode, exponent, flags, radius, cx, cy)
            want = radial_reference(w, h, ch, radius, cx, cy, stops, exponent)
        else:
            x1, y1 = float(rng.uniform(-20, 50)), float(rng.uniform(-20, 40))
            x2, y2 = x1 + float(rng.uniform(-40, 40)), y1 + float(rng.uniform(-40, 40))
            if case % 6 == 0:
                y2 = y1  # a horizontal gradient (the base line is vertical)
            if case % 6 == 3:
                x2 = x1
            if int(x1) == int(x2) and int(y1) == int(y2):
                x2 += 5
            out = run("linear", blob, w, h, ch, stride, count, mode, exponent, flags, x1, y1, x2, y2)
            want = linear_reference(w, h, ch, x1, y1, x2, y2, stops, mode, exponent)
        if out is None:
            continue
        got = np.frombuffer(out, np.uint8).reshape(h, stride)[:, :w * ch].reshape(h, w, ch)
        worst = max(worst, int(np.abs(got.astype(int) - want.astype(int)).max()))
    check("gradient fills against the formulas", worst == 0, f"max difference {worst}")


# ---- Convex hull: scipy's vertex set, the wrap's order and rules ----

def pseudo_angle(p, q):
    dx, dy = float(q[0]) - float(p[0]), float(q[1]) - float(p[1])
    t = 0.0 if dx == 0 and dy == 0 else dy / (abs(dx) + abs(dy))
    if dx < 0:
        t = 2 - t
    elif dy < 0:
        t = t + 4
    return t * 90


def gift_wrap(points):
    p = list(points)
    n = len(p)
    start = 0
    for i in range(1, n):
        if p[i][1] < p[start][1] or (p[i][1] == p[start][1] and p[i][0] < p[start][0]):
            start = i
    m, target, previous = 0, start, 0.0
    while True:
        p[m], p[target] = p[target], p[m]
        best, closed = 360.0, False
        for i in range(m + 1, n + 1):
            if i == n and m == 0:
                continue
            a = pseudo_angle(p[m], p[0] if i == n else p[i])
            if previous <= a <= best:
                best, target, closed = a, i, i == n
        previous = best
        if closed or m == n - 1:
            break
        m += 1
    return list(reversed(p[:m + 1]))


def check_hulls():
    rng = np.random.default_rng(2)
    same_set = same_order = True
    for case in range(30):
        n = int(rng.integers(3, 400))
        if case % 2:
            pts = rng.uniform(-1e3, 1e3, (n, 2))
            out = run("hull-double", pts.astype("<f8").tobytes())
            got = np.frombuffer(out, "<f8").reshape(-1, 2) if out else np.zeros((0, 2))
        else:
            pts = rng.integers(-100000, 100000, (n, 2)).astype(np.int64)
            out = run("hull-int", pts.astype("<i4").tobytes())
            got = np.frombuffer(out, "<i4").reshape(-1, 2).astype(np.int64) if out else np.zeros((0, 2))
        hull = ConvexHull(pts.astype(float))
        want_set = {tuple(pts[v]) for v in hull.vertices}
        got_list = [tuple(v) for v in got]
        same_set &= set(got_list) == want_set and len(got_list) == len(want_set)
        same_order &= got_list == [tuple(v) for v in gift_wrap([tuple(v) for v in pts])]
    check("hull vertex sets equal scipy's ConvexHull", same_set)
    check("hull order and start point as the wrap", same_order)
    # Collinear and duplicate points: the wrap's rules, against the transcription.
    rules = True
    for pts in ([(0, 0), (10, 0), (5, 0), (0, 10), (5, 5), (0, 5)], [(0, 0), (5, 0), (10, 0), (10, 10), (10, 10), (0, 10)],
                [(3, 3), (0, 0), (6, 0), (0, 0), (6, 6), (0, 6), (3, 0)]):
        out = run("hull-int", np.array(pts, "<i4").tobytes())
        rules &= out is not None and [tuple(v) for v in np.frombuffer(out, "<i4").reshape(-1, 2)] == gift_wrap(pts)
    check("hull collinear and duplicate rules as the wrap", rules)


# ---- Splines: scipy's B-spline on the open uniform knots ----

def check_splines():
    rng = np.random.default_rng(3)
    worst = 0.0
    exact_end = True
    for ctrl, order, out_count in [(5, 4, 256), (3, 2, 11), (8, 3, 100), (12, 5, 77), (6, 1, 40), (20, 8, 500)]:
        c = rng.uniform(-100, 100, (3, ctrl))
        out = run("spline", c.astype("<f8").tobytes(), out_count, ctrl, order)
        got = np.frombuffer(out, "<f8").reshape(3, out_count)
        n, k = ctrl - 1, order
        knots = [0 if j < k else (n - k + 2 if j > n else j - k + 1) for j in range(n + k + 1)]
        spline = BSpline(np.array(knots, float), c.T, k - 1, extrapolate=False)
        step = (n - k + 2) / (out_count - 1)
        t, ts = 0.0, []
        for _ in range(out_count - 1):
            ts.append(t)
            t += step
        want = spline(np.array(ts)).T
        scale = max(1.0, float(np.abs(c).max()))
        worst = max(worst, float(np.nanmax(np.abs(got[:, :-1] - want))) / scale)
        exact_end &= bool(np.all(got[:, -1] == c[:, -1]))
    check("spline samples against scipy BSpline", worst <= 1e-12, f"max relative difference {worst:.3g}")
    check("spline last sample is the last control point", exact_end)


# ---- Float/integer buffers and normalisation ----

def check_conversions():
    rng = np.random.default_rng(4)
    ok_i2f = ok_f2i = True
    specials = np.array([np.nan, np.inf, -np.inf, -5.0, 300.5, 70000.25, 100.5, 101.5, 254.6], np.float64)
    for length in range(0, 41):
        h, pad = 3, 3
        stride = length + pad
        # Integer to float and double, 8- and 16-bit input.
        for flags in (0, 2, 4, 6):
            it = np.uint16 if flags & 2 else np.uint8
            ot = np.float64 if flags & 4 else np.float32
            src = rng.integers(0, 65536 if flags & 2 else 256, (h, stride)).astype(it)
            scale = 1 / 255
            out = run("i2f", src.tobytes(), length, h, 1, stride, stride, scale, flags, np.dtype(ot).itemsize)
            got = np.frombuffer(out, ot).reshape(h, stride)[:, :length]
            want = src[:, :length].astype(ot) * ot(scale)
            ok_i2f &= np.array_equal(got, want)
        # Float and double to 8- and 16-bit output: clamp, truncate; the float-to-byte rows
        # round their whole 16-sample blocks (this machine runs the vector rows).
        for flags in (0, 2, 4, 6):
            it = np.float64 if flags & 2 else np.float32
            ot = np.uint16 if flags & 4 else np.uint8
            top = 65535 if flags & 4 else 255
            src = rng.uniform(-20, top + 20, (h, stride))
            src.flat[rng.integers(0, src.size, 6)] = rng.choice(specials, 6)
            src = src.astype(it)
            scale = 1.25
            out = run("f2i", src.tobytes(), length, h, 1, stride, stride, scale, flags, np.dtype(ot).itemsize)
            got = np.frombuffer(out, ot).reshape(h, stride)
            with np.errstate(invalid="ignore", over="ignore"):
                v = src[:, :length] * it(scale)
                v = np.where(np.isnan(v), 0, np.clip(v, 0, top))
                want = np.trunc(v)
                if flags == 0:
                    blocks = length // 16 * 16
                    want[:, :blocks] = np.rint(v[:, :blocks])
            ok_f2i &= np.array_equal(got[:, :length], want.astype(ot))
            ok_f2i &= bool(np.all(np.frombuffer(out, np.uint8).reshape(h, -1)[:, length * np.dtype(ot).itemsize:] == 0xCD))
    check("integer to floating point exact against numpy, rows 0..40", ok_i2f)
    check("floating point to integer exact against numpy, rows 0..40", ok_f2i)

    worst_int = 0
    worst_dbl = 0.0
    for flags, t in ((0, np.uint8), (0x200, np.uint16), (0x400, np.float64), (0x600, np.float32)):
        w, h, ch = 13, 7, 3
        stride = w * ch + 2
        if np.dtype(t).kind == "u":
            img = rng.integers(10, 200, (h, stride)).astype(t)
        else:
            img = rng.uniform(-3, 7, (h, stride)).astype(t)
        img[:, 2:w * ch:ch] = img[0, 2]  # a constant channel
        lo, hi = 5.0, 180.0
        out = run("norm", img.tobytes(), w, h, ch, stride, lo, hi, flags)
        got = np.frombuffer(out, t).reshape(h, stride)
        want = img.copy()
        for c in range(ch):
            plane = img[:, c:w * ch:ch].astype(np.float64)
            mn, mx = plane.min(), plane.max()
            rng_c = float(t(img[:, c:w * ch:ch].max() - img[:, c:w * ch:ch].min()))
            v = (plane - mn) * (hi - lo) / rng_c + lo if mx > mn else np.full_like(plane, lo)
            v = np.clip(v, lo, hi)
            want[:, c:w * ch:ch] = np.trunc(v).astype(t) if np.dtype(t).kind == "u" else v.astype(t)
        if np.dtype(t).kind == "u":
            worst_int = max(worst_int, int(np.abs(got.astype(np.int64) - want.astype(np.int64)).max()))
        else:
            worst_dbl = max(worst_dbl, float(np.abs(got.astype(np.float64) - want.astype(np.float64)).max()))
    check("normalise exact for 8- and 16-bit", worst_int == 0, f"max difference {worst_int}")
    check("normalise of float and double", worst_dbl <= 1e-12, f"max difference {worst_dbl:.3g}")


# ---- Fourier transform ----

def fft1d(direction, m, re, im):
    n = 1 << m
    j = 0
    for i in range(n - 1):
        if i < j:
            re[i], re[j] = re[j], re[i]
            im[i], im[j] = im[j], im[i]
        k = n // 2
        while k <= j:
            j -= k
            k //= 2
        j += k
    c1, c2, l2 = -1.0, 0.0, 1
    for _ in range(m):
        l1, l2 = l2, 2 * l2
        u1, u2 = 1.0, 0.0
        for jj in range(l1):
            for i in range(jj, n, l2):
                i1 = i + l1
                t1 = u1 * re[i1] - u2 * im[i1]
                t2 = u1 * im[i1] + u2 * re[i1]
                re[i1] = re[i] - t1
                im[i1] = im[i] - t2
                re[i] += t1
                im[i] += t2
            z = u1 * c1 - u2 * c2
            u2 = u1 * c2 + u2 * c1
            u1 = z
        c2 = math.sqrt((1 - c1) / 2)
        if direction == 0:
            c2 = -c2
        c1 = math.sqrt((1 + c1) / 2)
    if direction == 0:
        for i in range(n):
            re[i] /= n
            im[i] /= n


def fft2d(grid, w, h, direction):
    g = grid.copy()
    for y in range(h):
        re, im = list(g[y, :, 0]), list(g[y, :, 1])
        fft1d(direction, w.bit_length() - 1, re, im)
        g[y, :, 0], g[y, :, 1] = re, im
    for x in range(w):
        re, im = list(g[:, x, 0]), list(g[:, x, 1])
        fft1d(direction, h.bit_length() - 1, re, im)
        g[:, x, 0], g[:, x, 1] = re, im
    return g


def grid_of(out, w, h):
    return np.frombuffer(out, "<f8").reshape(h, w, 2)


def gain(t, d2, p):
    d = math.sqrt(d2)
    if t == 1: return 0.0 if d2 > p[0] * p[0] else 1.0
    if t == 2: return 0.0 if d2 < p[0] * p[0] else 1.0
    if t == 3: return 0.0 if d2 < p[0] * p[0] or d2 > p[1] * p[1] else 1.0
    if t == 4: return math.pow(1 / d2, p[0])
    if t == 5: return 1 / (1 + math.pow(d / p[0], 2 * p[1]))
    if t == 6: return 1 / (1 + math.pow(p[0] / d, 2 * p[1]))
    if t == 7: return math.exp(-d2 / (2 * p[0] * p[0]))
    if t == 8: return 1 - math.exp(-d2 / (2 * p[0] * p[0]))
    if t == 9: return p[1] + p[2] / (1 + math.pow(p[0] / d, 2 * p[1]))
    if t == 10: return p[1] + p[2] * (1 - math.exp(-d2 / (2 * p[0] * p[0])))
    if t == 15: return p[1] + (p[2] - p[1]) * (1 - math.exp(-p[3] * d2 / (p[0] * p[0])))
    return 1.0


def check_fft():
    rng = np.random.default_rng(5)
    exact = True
    for w, h in ((4, 4), (8, 4), (16, 8), (4, 32), (32, 16)):
        img = rng.integers(0, 256, (h, w)).astype(np.uint8)
        got = grid_of(run("fft", img.tobytes(), w, h, 0), w, h)
        grid = np.zeros((h, w, 2))
        grid[..., 0] = img
        want = fft2d(grid, w, h, 0)
        exact &= np.array_equal(got, want)
        back = grid_of(run("fft-inverse", got.tobytes(), w, h, 0), w, h)
        exact &= np.array_equal(back, fft2d(want, w, h, 1))
    check("FFT bit-exact against the recurrence's transcription", exact)

    worst_f = worst_i = 0.0
    for w, h in ((64, 32), (128, 128), (8, 256)):
        img = rng.uniform(-50, 300, (h, w))
        got = grid_of(run("fft", img.astype("<f8").tobytes(), w, h, 0x400), w, h)
        want = np.fft.fft2(img) / (w * h)
        err = np.abs(got[..., 0] + 1j * got[..., 1] - want).max() / np.abs(want).max()
        worst_f = max(worst_f, float(err))
        spec = rng.normal(size=(h, w)) + 1j * rng.normal(size=(h, w))
        grid = np.stack([spec.real, spec.imag], -1)
        got = grid_of(run("fft-inverse", grid.astype("<f8").tobytes(), w, h, 0), w, h)
        want = np.fft.ifft2(spec) * (w * h)
        worst_i = max(worst_i, float(np.abs(got[..., 0] + 1j * got[..., 1] - want).max() / np.abs(want).max()))
    check("FFT forward against numpy.fft.fft2 / (W H)", worst_f <= 1e-9, f"relative error {worst_f:.3g}")
    check("FFT inverse against numpy.fft.ifft2", worst_i <= 1e-9, f"relative error {worst_i:.3g}")

    gains_ok = True
    w, h = 16, 8
    grid = rng.normal(size=(h, w, 2))
    params = {0: (1, 0, 0, 0), 1: (3.5, 0, 0, 0), 2: (2.2, 0, 0, 0), 3: (1.5, 4, 0, 0), 4: (0.7, 0, 0, 0),
              5: (3, 2, 0, 0), 6: (2.5, 1.5, 0, 0), 7: (2, 0, 0, 0), 8: (3, 0, 0, 0), 9: (2, 1.5, 0.75, 0),
              10: (2.5, 0.5, 1.5, 0), 15: (3, 0.25, 2, 1.5)}
    for t, p in params.items():
        got = grid_of(run("fft-filter", grid.astype("<f8").tobytes(), w, h, t, *[float(v) for v in p]), w, h)
        want = grid.copy()
        for y in range(h):
            dy = y if y <= h // 2 else h - y
            for x in range(w):
                dx = x if x <= w // 2 else w - x
                d2 = float(dx * dx + dy * dy)
                if t == 0 or (d2 == 0 and 4 <= t <= 10):
                    continue
                g = gain(t, d2, p)
                want[y, x] *= g
        same = np.array_equal(got, want)
        if not same:
            print(f"     filter type {t} differs by {np.abs(got - want).max():.3g}")
        gains_ok &= same
        # Conjugate symmetry: a real image stays real after filtering.
        img = rng.uniform(0, 255, (h, w))
        spec = grid_of(run("fft", img.astype("<f8").tobytes(), w, h, 0x400), w, h)
        filt = grid_of(run("fft-filter", spec.tobytes(), w, h, t, *[float(v) for v in p]), w, h)
        back = grid_of(run("fft-inverse", filt.tobytes(), w, h, 0), w, h)
        gains_ok &= float(np.abs(back[..., 1]).max()) < 1e-9
    check("FFT filter gains against the table, real images stay real", gains_ok)

    grey_ok = True
    w, h = 8, 4
    grid = rng.uniform(-400, 400, (h, w, 2))
    grid[0, 0] = (180, 240)  # magnitude 300
    mag = np.sqrt(grid[..., 1] ** 2 + grid[..., 0] ** 2)
    for part, plane in ((0, mag), (1, grid[..., 0]), (2, grid[..., 1])):
        for shift in (0, 1):
            want = np.fft.fftshift(plane) if shift else plane
            got8 = np.frombuffer(run("fft-grey", grid.tobytes(), w, h, part, shift, 0), np.uint8).reshape(h, w)
            grey_ok &= np.array_equal(got8, (np.trunc(want).astype(np.int64) & 255).astype(np.uint8))
            gotd = np.frombuffer(run("fft-grey", grid.tobytes(), w, h, part, shift, 0x400), "<f8").reshape(h, w)
            grey_ok &= np.array_equal(gotd, want)
    got8 = np.frombuffer(run("fft-grey", grid.tobytes(), w, h, 0, 0, 0), np.uint8)
    grey_ok &= int(got8[0]) == 44
    check("FFT to greyscale: parts, wrap-around (300 -> 44), quadrant swap", grey_ok)


# ---- Phase correlation ----

def texture(rng, h, w):
    from scipy import ndimage
    return ndimage.gaussian_filter(rng.uniform(0, 255, (h, w)), 1.5)


def check_translation():
    import cv2
    from skimage.registration import phase_cross_correlation
    rng = np.random.default_rng(6)
    kinds = ((0, np.uint8), (0x200, np.uint16), (0x600, np.float32), (0x400, np.float64))
    exact = sign = True
    for case, (sx, sy) in enumerate(((5, 3), (-7, 2), (0, -9), (30, -31), (-2, 0))):
        h, w = 64, 128
        base = texture(rng, h, w)
        # second = first moved back by (dx, dy), wrapping: first(x, y) = second(x - dx, y - dy)
        moved = np.roll(base, (-sy, -sx), axis=(0, 1))
        for flags, t in kinds:
            a = (base * (200 if t == np.uint16 else 1)).astype(t)
            b = (moved * (200 if t == np.uint16 else 1)).astype(t)
            for window in (0, 1):
                if window and abs(sx) > 8:
                    continue  # a taper that hides most of the overlap is not a fair test
                out = run("translate", a.tobytes() + b.tobytes(), w, h, w, h, flags | window, a.itemsize)
                got = tuple(np.frombuffer(out, "<i4")) if out else None
                if got != (sx, sy):
                    print(f"     shift {(sx, sy)} type {t.__name__} window {window}: got {got}")
                    exact = False
        # The independent tools on the same pair.
        sk, _, _ = phase_cross_correlation(base, moved, normalization="phase")
        (cvx, cvy), _ = cv2.phaseCorrelate(moved.astype(np.float64), base.astype(np.float64))
        sign &= (round(sk[1]), round(sk[0])) == (sx, sy) and (round(cvx), round(cvy)) == (sx, sy)
    check("translation of shifted textures, every type, with and without the window", exact)
    check("translation sign as skimage's phase_cross_correlation and cv2.phaseCorrelate", sign)
    # A copy moved inside a larger black frame, different image sizes.
    frame = np.zeros((60, 100), np.uint8)
    frame[10:40, 20:70] = texture(rng, 30, 50).astype(np.uint8)
    moved = np.zeros_like(frame)
    moved[13:43, 25:75] = frame[10:40, 20:70]
    out = run("translate", frame.tobytes() + moved.tobytes(), 100, 60, 100, 60, 0, 1)
    out2 = run("translate", moved.tobytes() + frame.tobytes(), 100, 60, 100, 60, 0, 1)
    framed = tuple(np.frombuffer(out, "<i4")) == (-5, -3) and tuple(np.frombuffer(out2, "<i4")) == (5, 3)
    small = np.ascontiguousarray(moved[:64, :64]) if moved.shape[0] >= 64 else np.pad(moved, ((0, 4), (0, 0)))[:64, :64]
    out3 = run("translate", frame.tobytes() + np.ascontiguousarray(small).tobytes(), 100, 60, 64, 64, 0, 1)
    check("translation inside a frame, roles exchanged, mixed sizes", framed and out3 is not None)


# ---- Canny: the detector's arithmetic step by step (float32 where it uses floats) ----

F = np.float32


def canny_reference(img, sigma, low, high):
    rows, cols = img.shape
    s = F(sigma)
    window = 2 * int(math.ceil(2.5 * float(s))) + 1
    centre = window // 2
    denom = F(math.sqrt(6.2831853) * float(s))
    k = [F(math.pow(2.71828, -0.5 * (i - centre) ** 2 / (float(s) * float(s)))) / denom for i in range(window)]
    total = F(0)
    for v in k:
        total = F(total + v)
    k = [F(v / total) for v in k]
    temp = np.zeros((rows, cols), np.float32)
    for r in range(rows):
        for c in range(cols):
            dot, ks = F(0), F(0)
            for j in range(max(-centre, -c), min(centre, cols - 1 - c) + 1):
                dot = F(dot + F(img[r, c + j]) * k[centre + j])
                ks = F(ks + k[centre + j])
            temp[r, c] = F(dot / ks)
    sm = np.zeros((rows, cols), np.int64)
    for c in range(cols):
        for r in range(rows):
            dot, ks = F(0), F(0)
            for j in range(max(-centre, -r), min(centre, rows - 1 - r) + 1):
                dot = F(dot + k[centre + j] * temp[r + j, c])
                ks = F(ks + k[centre + j])
            sm[r, c] = int(float(dot) * 90.0 / float(ks) + 0.5)
    cl = np.r_[0, np.arange(cols - 1)]
    cr = np.r_[np.arange(1, cols), cols - 1]
    ru = np.r_[0, np.arange(rows - 1)]
    rd = np.r_[np.arange(1, rows), rows - 1]
    dx = sm[:, cr] - sm[:, cl]
    dy = sm[rd, :] - sm[ru, :]
    mag = np.trunc(np.sqrt((dx * dx + dy * dy).astype(np.float32)) + F(0.5)).astype(np.int64)
    nms = np.full((rows, cols), 255, np.uint8)
    nms[0, :] = nms[-1, :] = nms[:, 0] = nms[:, -1] = 0
    if rows >= 4 and cols >= 4:
        for r in range(1, rows - 2):
            for c in range(1, cols - 2):
                m0 = int(mag[r, c])
                if m0 == 0:
                    continue
                P = lambda a, b: int(mag[r + a, c + b])
                gx, gy = int(dx[r, c]), int(dy[r, c])
                xp, yp = F(-F(gx) / F(m0)), F(F(gy) / F(m0))
                e = lambda a, b: F(F(a) * xp + F(b) * yp)
                if gx >= 0 and gy >= 0:
                    if gx >= gy:
                        m1, m2 = e(m0 - P(0, -1), P(-1, -1) - P(0, -1)), e(m0 - P(0, 1), P(1, 1) - P(0, 1))
                    else:
                        m1, m2 = e(P(-1, 0) - P(-1, -1), P(-1, 0) - m0), e(P(1, 0) - P(1, 1), P(1, 0) - m0)
                elif gx >= 0:
                    if gx >= -gy:
                        m1, m2 = e(m0 - P(0, -1), P(0, -1) - P(1, -1)), e(m0 - P(0, 1), P(0, 1) - P(-1, 1))
                    else:
                        m1, m2 = e(P(1, 0) - P(1, -1), m0 - P(1, 0)), e(P(-1, 0) - P(-1, 1), m0 - P(-1, 0))
                elif gy >= 0:
                    if -gx >= gy:
                        m1, m2 = e(P(0, 1) - m0, P(-1, 1) - P(0, 1)), e(P(0, -1) - m0, P(1, -1) - P(0, -1))
                    else:
                        m1, m2 = e(P(-1, 1) - P(-1, 0), P(-1, 0) - m0), e(P(1, -1) - P(1, 0), P(1, 0) - m0)
                else:
                    if -gx > -gy:
                        m1, m2 = e(P(0, 1) - m0, P(0, 1) - P(1, 1)), e(P(0, -1) - m0, P(0, -1) - P(-1, -1))
                    else:
                        m1, m2 = e(P(1, 1) - P(1, 0), m0 - P(1, 0)), e(P(-1, -1) - P(-1, 0), m0 - P(-1, 0))
                if not (m1 > 0 or m2 > 0 or m2 == 0):
                    nms[r, c] = 128
    out = np.where(nms == 128, 128, 255).astype(np.uint8)
    out[:, 0] = out[:, -1] = 255
    out[0, :] = out[-1, :] = 255
    hist = np.bincount(mag[out == 128], minlength=32768)
    total = int(hist[1:].sum())
    nz = np.nonzero(hist[1:])[0]
    maxmag = int(nz[-1]) + 1 if nz.size else 0
    highcount = int(F(F(total) * F(high)) + F(0.5))
    r, count = 1, int(hist[1])
    while r < maxmag - 1 and count < highcount:
        r += 1
        count += int(hist[r])
    hi_t, lo_t = r, int(F(F(r) * F(low)) + F(0.5))
    offsets = ((1, 0), (1, -1), (0, -1), (-1, -1), (-1, 0), (-1, 1), (0, 1), (1, 1))
    for y in range(rows):
        for x in range(cols):
            if out[y, x] != 128 or mag[y, x] < hi_t:
                continue
            out[y, x] = 0
            queue = [(x, y)]
            while queue:
                qx, qy = queue.pop(0)
                for ox, oy in offsets:
                    nx, ny = qx + ox, qy + oy
                    if 0 <= nx < cols and 0 <= ny < rows and out[ny, nx] == 128 and mag[ny, nx] > lo_t:
                        out[ny, nx] = 0
                        queue.append((nx, ny))
    out[out != 0] = 255
    return out


def check_canny():
    from skimage.feature import canny as sk_canny
    from scipy import ndimage
    rng = np.random.default_rng(7)
    yy, xx = np.mgrid[0:48, 0:56]
    disc = np.where((xx - 27.3) ** 2 + (yy - 23.6) ** 2 < 15 ** 2, 200, 40).astype(np.uint8)
    step = np.where(xx < 25, 50, 190).astype(np.uint8)
    photo = np.clip(texture(rng, 48, 56) * 1.6 - 60, 0, 255).astype(np.uint8)
    noisy = rng.integers(0, 256, (23, 31)).astype(np.uint8)
    # Rows narrower than the smoothing window, and just wider.
    narrow = rng.integers(0, 256, (17, 9)).astype(np.uint8)
    wider = rng.integers(0, 256, (6, 12)).astype(np.uint8)
    exact = True
    near = True
    for name, img in (("step", step), ("disc", disc), ("photo", photo), ("noise", noisy), ("narrow", narrow),
                      ("wider", wider)):
        for sigma, low, high in ((1.0, 0.4, 0.7), (0.4, 0.0, 0.0), (2.0, 0.5, 0.9)):
            h, w = img.shape
            got = np.frombuffer(run("canny", img.tobytes(), w, h, sigma, low, high, 0), np.uint8).reshape(h, w)
            want = canny_reference(img.astype(np.int64), sigma, low, high)
            if not np.array_equal(got, want):
                print(f"     {name} sigma {sigma}: {int((got != want).sum())} pixels differ")
                exact = False
        if name in ("noise", "narrow", "wider"):
            continue
        got = np.frombuffer(run("canny", img.tobytes(), w, h, 1.0, 0.4, 0.8, 0), np.uint8).reshape(h, w) == 0
        ref = sk_canny(img.astype(float), sigma=1.0)
        ref_near = ndimage.binary_dilation(ref, np.ones((3, 3), bool))
        share = float((got & ref_near).sum()) / max(1, int(got.sum()))
        print(f"     {name}: {share:.3f} of the edge pixels within 1 pixel of skimage's")
        near &= share >= 0.9
    check("Canny exact against the transcription", exact)
    check("Canny edges lie near skimage.feature.canny's", near)


# ---- Deinterlacing: methods 0, 1, 3 and the collapse in numpy ----

def check_deinterlace():
    rng = np.random.default_rng(8)
    ok = True
    for h in (2, 4, 6, 10):
        for w, ch in ((7, 1), (5, 3), (3, 4)):
            row = w * ch
            stride = row + 3
            img = rng.integers(0, 256, (h, stride)).astype(np.uint8)
            for flags in (0, 4, 1, 5, 3, 7):
                got = np.frombuffer(run("deinterlace", img.tobytes(), w, h, ch, stride, flags), np.uint8)
                got = got.reshape(h, stride)
                want = img.copy()
                body = img[:, :row].astype(np.int64)
                method, even = flags & 3, bool(flags & 4)
                if method == 0:
                    want[:, :row] = np.repeat(body[0::2] if even else body[1::2], 2, axis=0)
                elif method == 1:
                    for i in range(1, h // 2 - 1):
                        t = 2 * i + 1 if even else 2 * i
                        want[t, :row] = (body[t - 1] + body[t + 1]) >> 1
                else:
                    want[:, :row] = np.repeat((body[0::2] + body[1::2]) >> 1, 2, axis=0)
                ok &= np.array_equal(got, want)
            for flags in (0, 4):
                got = np.frombuffer(run("collapse", img.tobytes(), w, h, ch, stride, flags), np.uint8)
                ok &= np.array_equal(got.reshape(h // 2, row), img[(1 if flags else 0)::2, :row])
    check("deinterlace methods 0, 1, 3 and the collapse exact against numpy", ok)


# ---- Adaptive DW-MTM: the trimmed mean in numpy, medians also by scipy ----

def check_dwmtm():
    from scipy import ndimage
    rng = np.random.default_rng(9)
    ok = medians = True
    for t, top in ((np.uint8, 255), (np.uint16, 65535)):
        for w, h, ch, flags, a, b in ((17, 13, 1, 1, 4.0, 5.0), (11, 9, 3, 0b101, 0.0, 1.0),
                                      (8, 7, 2, 3, 1e9, 1.0), (6, 6, 1, 1, -1.0, 3.0), (4, 9, 1, 1, 2.0, 2.0)):
            stride = w * ch + 2
            img = rng.integers(0, top + 1, (h, stride)).astype(t)
            img[img % 7 == 0] = top  # impulses
            out = run("dwmtm", img.tobytes(), w, h, ch, stride, a, b, flags, img.itemsize)
            got = np.frombuffer(out, t).reshape(h, stride)
            want = np.frombuffer(bytes([0xCD]) * img.nbytes, t).reshape(h, stride).copy()
            q = a * b
            for c in range(ch):
                if not flags >> c & 1:
                    continue
                plane = img[:, c:w * ch:ch].astype(np.int64)
                med = ndimage.median_filter(plane, size=3, mode="nearest")
                for y in range(2, h - 2):
                    for x in range(2, w - 2):
                        m = int(np.sort(plane[y - 1:y + 2, x - 1:x + 2].ravel())[4])
                        medians &= m == int(med[y, x])
                        win = plane[y - 2:y + 3, x - 2:x + 3].ravel()
                        keep = win[(win >= m - q) & (win <= m + q)]
                        want[y, x * ch + c] = int(keep.sum() / keep.size) if keep.size else m
            ok &= np.array_equal(got, want)
    check("adaptive DW-MTM exact against numpy, 8- and 16-bit", ok)
    check("its 3 x 3 medians equal scipy.ndimage.median_filter's", medians)


# ---- Adaptive unsharp mask ----

def check_adaptive_usm():
    rng = np.random.default_rng(10)
    dirs = {0: [(-1, 0, 2), (1, 0, 2)], 1: [(-1, 0, 2), (0, -1, 2), (1, 0, 2), (0, 1, 2)],
            2: [(-1, 0, 2), (-1, -1, 1), (0, -1, 2), (1, -1, 1), (1, 0, 2), (1, 1, 1), (0, 1, 2), (-1, 1, 1)]}
    ok = True
    for t, top in ((np.uint8, 255), (np.uint16, 65535)):
        mid = top >> 1
        for w, h, ch, threshold, amount, mode, flags in ((13, 9, 1, 5, 1.5, 0, 0), (9, 7, 3, 0, -0.7, 1, 0),
                                                         (8, 8, 4, 12, 2.25, 2, 4), (5, 3, 2, 70000, 1.0, 2, 0)):
            stride = w * ch + 1
            img = rng.integers(0, top + 1, (h, stride)).astype(t)
            out = run("adaptive-usm", img.tobytes(), w, h, ch, stride, threshold, amount, mode, flags, img.itemsize)
            got = np.frombuffer(out, t).reshape(h, stride)
            want = np.frombuffer(bytes([0xCD]) * img.nbytes, t).reshape(h, stride).copy()
            limit = min(threshold, top)
            for c in range(ch):
                p = img[:, c:w * ch:ch].astype(np.float64)
                hp = None
                for dx, dy, wgt in dirs[mode]:
                    ys = np.clip(np.arange(h) + dy, 0, h - 1)
                    xs = np.clip(np.arange(w) + dx, 0, w - 1)
                    s = wgt * (p - p[ys][:, xs])
                    r = np.trunc(np.clip(np.clip(s, -top, top) * 0.5 + mid, 0, top)).astype(np.int64)
                    hp = r if hp is None else np.clip(hp + r - mid, 0, top)
                if c == 3 and flags & 4:
                    continue
                d = hp - mid
                moved = np.trunc(np.clip(p + amount * d, 0, top))
                want[:, c:w * ch:ch] = np.where(np.abs(d) <= limit, p, moved).astype(t)
            ok &= np.array_equal(got, want)
    check("adaptive unsharp mask exact against numpy, 8- and 16-bit, every mode", ok)


def check_inpaint():
    import cv2
    rng = np.random.default_rng(52)
    h, w = 96, 128
    yy, xx = np.mgrid[0:h, 0:w]
    img = np.clip(128 + 60 * np.sin(xx / 17.0) * np.cos(yy / 23.0) + 0.4 * xx - 0.3 * yy, 0, 255).astype(np.uint8)
    mask = np.zeros((h, w), np.uint8)
    for _ in range(12):  # about 3 % of the image in small blobs
        cy, cx = rng.integers(6, h - 6), rng.integers(6, w - 6)
        mask[cy - 2:cy + 3, cx - 2:cx + 2] = 255
    ref = cv2.inpaint(img, mask, 5, cv2.INPAINT_TELEA).astype(np.int64)
    for flags in (0, 1):
        out = run("inpaint", img.tobytes() + mask.tobytes(), w, h, 1, 5, flags)
        if out is None:
            continue
        got = np.frombuffer(out, np.uint8).reshape(h, w).astype(np.int64)
        hole = mask != 0
        untouched = np.array_equal(got[~hole], img[~hole])
        mad_ref = np.abs(got[hole] - ref[hole]).mean()
        mad_true = np.abs(got[hole] - img[hole].astype(np.int64)).mean()
        check(f"inpaint flags {flags}: untouched outside the mask, near cv2 TELEA and the true image", untouched and
              mad_ref <= 2.0 and mad_true <= 2.5, f"(MAD vs cv2 {mad_ref:.2f}, vs truth {mad_true:.2f})")


# ---- Inpainting: a transcription of the march (stable queue, distances, the
# km/lm sampling rules, both estimators) in float32 arithmetic ----

def inpaint_ref(img, mask, radius, flags):
    import heapq
    from scipy import ndimage
    F = np.float32
    KNOWN, BAND, INSIDE, CHANGED = 0, 1, 2, 3
    H, W, CH = img.shape
    integral = np.issubdtype(img.dtype, np.integer)
    top = float(np.iinfo(img.dtype).max) if integral else None
    r = 1 if radius <= 1 else (100 if radius >= 100 else radius)
    out = img.copy()
    M = np.zeros((H + 2, W + 2), np.uint8)
    M[1:-1, 1:-1][mask != 0] = INSIDE
    M[0, :] = M[-1, :] = M[:, 0] = M[:, -1] = 0

    def ring0(a):
        a[0, :] = a[-1, :] = a[:, 0] = a[:, -1] = 0

    cross = np.array([[0, 1, 0], [1, 1, 1], [0, 1, 0]], bool)
    B = ndimage.maximum_filter(M, footprint=cross, mode="nearest").astype(np.int16) - M
    B = np.clip(B, 0, 255).astype(np.uint8)
    ring0(B)
    T = np.full((H + 2, W + 2), F(1.0e6), np.float32)
    T[B != 0] = 0
    seq = [0]

    def push(q, d, n, m):
        heapq.heappush(q, (float(d), seq[0], n, m))
        seq[0] += 1

    Q = []
    for y, x in zip(*np.nonzero(B)):
        push(Q, 0.0, int(y), int(x))

    def solve(i1, j1, i2, j2, S, Tm):
        a, b = float(Tm[i1, j1]), float(Tm[i2, j2])
        in1, in2 = S[i1, j1] == INSIDE, S[i2, j2] == INSIDE
        if not in1 and not in2:
            v = min(a, b) + 1.0 if abs(a - b) >= 1.0 else (a + b + math.sqrt(2.0 - (a - b) * (a - b))) * 0.5
        elif not in1:
            v = a + 1.0
        elif not in2:
            v = b + 1.0
        else:
            v = min(a, b) + 1.0
        return F(v)

    def arrival(n, m, S, Tm):
        return min(min(solve(n + 1, m, n, m + 1, S, Tm), solve(n - 1, m, n, m + 1, S, Tm)),
                   min(solve(n + 1, m, n, m - 1, S, Tm), solve(n - 1, m, n, m - 1, S, Tm)))

    steps = ((-1, 0), (0, -1), (1, 0), (0, 1))
    if flags & 1:
        side = 2 * r + 1
        Rm = ndimage.maximum_filter(M, size=side, mode="nearest").astype(np.int16) - M
        Rm = np.clip(Rm, 0, 255).astype(np.uint8)
        Q2 = []
        for y, x in zip(*np.nonzero(B)):
            push(Q2, 0.0, int(y), int(x))
        Rm = np.clip(Rm.astype(np.int16) - B, 0, 255).astype(np.uint8)
        ring0(Rm)
        while Q2:
            _, _, i, j = heapq.heappop(Q2)
            Rm[i, j] = CHANGED
            for di, dj in steps:
                n, m = i + di, j + dj
                if Rm[n, m] != INSIDE:
                    continue
                d = arrival(n, m, Rm, T)
                T[n, m] = d
                Rm[n, m] = BAND
                push(Q2, d, n, m)
        T[Rm == CHANGED] = -T[Rm == CHANGED]

    def P(y, x, c):
        y = 0 if y < 0 else (H - 1 if y >= H else y)
        x = 0 if x < 0 else (W - 1 if x >= W else x)
        return out[y, x, c]

    def diff(a, b):
        return F(int(a) - int(b)) if integral else F(a - b)

    def absdiff(a, b):
        return F(abs(int(a) - int(b))) if integral else F(abs(a - b))

    def inside(k, l):
        return M[k, l] == INSIDE

    def samples(k, l):
        return (1 if k == 1 else k - 1, k - 2 if k == H else k - 1, 1 if l == 1 else l - 1, l - 2 if l == W else l - 1)

    def extrapolate(n, m, c):
        def grad(mi, pi_, tm, t0, tp):
            if not mi and not pi_:
                return (tp - tm) * F(0.5)
            if mi and not pi_:
                return tp - t0
            if not mi and pi_:
                return t0 - tm
            return F(0)
        t0 = T[n, m]
        gx = grad(inside(n, m - 1), inside(n, m + 1), T[n, m - 1], t0, T[n, m + 1])
        gy = grad(inside(n - 1, m), inside(n + 1, m), T[n - 1, m], t0, T[n + 1, m])
        Ia, Jx, Jy, s, G = F(0), F(0), F(0), F(1e-20), F(0)
        lo = hi = None  # the range of the weighed samples (floating samples only)
        for k in range(max(1, n - r), min(H, n + r) + 1):
            for l in range(max(1, m - r), min(W, m + r) + 1):
                rx, ry = m - l, n - k
                if inside(k, l) or rx * rx + ry * ry > r * r:
                    continue
                d2 = F(float(rx) * rx + float(ry) * ry)
                dst = F(1.0 / (float(d2) * math.sqrt(float(d2))))
                lev = F(1.0 / (float(abs(T[k, l] - t0)) + 1.0))
                dirD = float(rx) * float(gx) + float(ry) * float(gy)
                if abs(dirD) <= 0.01:
                    dirD = 1.0e-6
                w = abs(lev * dst * F(dirD))
                km, kp, lm, lp = samples(k, l)
                lIn, rIn, uIn, dIn = inside(k, l - 1), inside(k, l + 1), inside(k - 1, l), inside(k + 1, l)
                Ix = Iy = F(0)
                xc, yc = not rIn and not lIn, not dIn and not uIn
                if xc:
                    Ix = F(2) * diff(P(km, lp + 1, c), P(km, lm - 1, c))
                elif lIn and not rIn:
                    Ix = diff(P(km, lp + 1, c), P(km, lm, c))
                elif rIn and not lIn:
                    Ix = diff(P(km, lp, c), P(km, lm - 1, c))
                if yc:
                    Iy = F(2) * diff(P(kp + 1, lm, c), P(km - 1, lm, c))
                elif uIn and not dIn:
                    Iy = diff(P(kp + 1, lm, c), P(km, lm, c))
                elif dIn and not uIn:
                    Iy = diff(P(kp, lm, c), P(km - 1, lm, c))
                Ia += w * F(P(km, lm, c))
                if not integral:
                    sample = F(P(km, lm, c))
                    lo = sample if lo is None else min(lo, sample)
                    hi = sample if hi is None else max(hi, sample)
                if integral:
                    Jx -= w * (Ix * F(rx))
                    Jy -= w * (Iy * F(ry))
                else:
                    dx = F(0.25) * Ix if xc else Ix
                    dy = F(0.25) * Iy if yc else Iy
                    G += w * (dx * F(rx) + dy * F(ry))
                s += w
        if integral:
            return float(Ia / s + (Jx + Jy) / (np.sqrt(Jx * Jx + Jy * Jy) + F(1e-20)))
        v = Ia / s + G / s
        return float(v) if lo is None else float(min(max(v, lo), hi))

    def isophote(n, m, c):
        Ia, s = F(0), F(1e-20)
        for k in range(max(1, n - r), min(H, n + r) + 1):
            for l in range(max(1, m - r), min(W, m + r) + 1):
                rx, ry = l - m, k - n
                if inside(k, l) or rx * rx + ry * ry > r * r:
                    continue
                d2 = F(float(rx) * rx + float(ry) * ry)
                dst = F(1.0 / (float(d2) * float(d2) + 1.0))
                km, kp, lm, lp = samples(k, l)
                lIn, rIn, uIn, dIn = inside(k, l - 1), inside(k, l + 1), inside(k - 1, l), inside(k + 1, l)
                V = Hz = F(0)
                if not dIn and not uIn:
                    V = absdiff(P(kp, lm, c), P(km - 1, lm, c)) + absdiff(P(kp + 1, lm, c), P(kp, lm, c))
                elif uIn and not dIn:
                    V = F(2) * absdiff(P(kp + 1, lm, c), P(kp, lm, c))
                elif dIn and not uIn:
                    V = F(2) * absdiff(P(kp, lm, c), P(km - 1, lm, c))
                if not rIn and not lIn:
                    Hz = absdiff(P(km, lm, c), P(km, lm - 1, c)) + absdiff(P(km, lp + 1, c), P(km, lm, c))
                elif lIn and not rIn:
                    Hz = F(2) * absdiff(P(km, lp + 1, c), P(km, lm, c))
                elif rIn and not lIn:
                    Hz = F(2) * absdiff(P(km, lm, c), P(km, lm - 1, c))
                dirD = -float(V) * rx + float(Hz) * ry
                if abs(dirD) <= 0.01:
                    dirD = 1.0e-6
                else:
                    dirD = abs(dirD / float(np.sqrt((Hz * Hz + V * V) * d2)))
                w = F(dirD) * dst
                Ia += w * F(P(km, lm, c))
                s += w
        return float(Ia) / float(s)

    def store(v):
        if integral:
            q = math.floor(v + 0.5)
            return 0 if not q > 0 else (top if q > top else q)
        return v

    while Q:
        _, _, i, j = heapq.heappop(Q)
        M[i, j] = KNOWN
        for di, dj in steps:
            n, m = i + di, j + dj
            if M[n, m] != INSIDE:
                continue
            T[n, m] = arrival(n, m, M, T)
            for c in range(CH):
                if c == 3 and flags & 2:
                    continue
                out[n - 1, m - 1, c] = store(extrapolate(n, m, c) if flags & 1 else isophote(n, m, c))
            M[n, m] = BAND
            push(Q, T[n, m], n, m)
    return out


def check_inpaint_march():
    rng = np.random.default_rng(112)
    h, w = 18, 24
    yy, xx = np.mgrid[0:h, 0:w]
    base = 120 + 50 * np.sin(xx / 5.0) * np.cos(yy / 7.0) + 2.0 * xx - 1.5 * yy
    mask = np.zeros((h, w), np.uint8)
    mask[6:11, 8:14] = 1
    mask[2, 3] = 9
    mask[0:4, w - 2:] = 255  # touching the edges
    mask[h - 1, 0:3] = 1
    for dtype, tflag in [(np.uint8, 0), (np.uint16, 0x200), (np.float32, 0x600), (np.float64, 0x400)]:
        for ch in (1, 3):
            img = np.stack([base + 9 * c for c in range(ch)], axis=2) + rng.normal(0, 3, (h, w, ch))
            if np.issubdtype(dtype, np.integer):
                scale = 1 if dtype == np.uint8 else 257
                img = np.clip(np.round(img) * scale, 0, np.iinfo(dtype).max).astype(dtype)
            else:
                img = (img / 255.0).astype(dtype)
            for method in (0, 1):
                flags = tflag | method
                out = run("inpaint", img.tobytes() + mask.tobytes(), w, h, ch, 4, flags)
                if out is None:
                    continue
                got = np.frombuffer(out, dtype).reshape(h, w, ch).astype(np.float64)
                want = inpaint_ref(img, mask, 4, flags).astype(np.float64)
                err = float(np.max(np.abs(got - want)))
                tol = 0 if np.issubdtype(dtype, np.integer) else 1e-5
                check(f"inpaint march {np.dtype(dtype).name} {ch} channels estimator {method} = transcription",
                      err <= tol, f"(max {err:.2e})")


# ---- Deskew: the accumulator of the full and the sampled vote ----

DESKEW_TAPS = [0, 0, 0x3, 0x6, 0xC, 0x14, 0x30, 0x60, 0xB8, 0x110, 0x240, 0x500, 0xCA0, 0x1B00, 0x3500, 0x6000,
               0xB400, 0x12000, 0x20400, 0x72000, 0x90000, 0x140000, 0x300000, 0x400000, 0xD80000, 0x1200000,
               0x3880000, 0x7200000, 0x9000000, 0x14000000, 0x32800000, 0x48000000, 0xA3000000]


def deskew_acc_ref(bits, w, h, span, steps, limit, invert):
    m = span / 2.0
    cells = span * steps
    pi = math.acos(-1.0)
    theta = [(90.0 - m + k / steps) * pi / 180.0 for k in range(cells)]
    sine = np.array([int(math.sin(t) * 65536.0) for t in theta], np.int64)
    cosine = np.array([int(math.cos(t) * 65536.0) for t in theta], np.int64)
    R = int(math.sqrt(float(w) * w + float(h) * h) * 0.5)
    fg = bits != 0 if not invert else bits == 0
    if limit >= w * h:
        ys, xs = np.nonzero(fg)
    else:
        bx, by = w.bit_length(), h.bit_length()
        taps = DESKEW_TAPS[bx + by]
        state, count, xs, ys = 1, 0, [], []
        while count < limit:
            x, y = state & ((1 << bx) - 1), state >> bx
            if x < w and y < h:
                count += 1
                if fg[y, x]:
                    xs.append(x)
                    ys.append(y)
            state = (state >> 1) ^ taps if state & 1 else state >> 1
        xs, ys = np.array(xs, np.int64), np.array(ys, np.int64)
    xc = xs.astype(np.int64) - w // 2
    yc = ys.astype(np.int64) - h // 2
    rho = np.clip((cosine[None, :] * xc[:, None] + sine[None, :] * yc[:, None]) >> 16, -R, R)
    acc = np.zeros((2 * R + 1, cells), np.int64)
    np.add.at(acc, (rho + R, np.broadcast_to(np.arange(cells), rho.shape)), 1)
    return acc


def check_deskew_accumulator():
    rng = np.random.default_rng(111)
    for (w, h, span, steps, invert) in [(37, 23, 10, 2, 0), (64, 40, 30, 1, 1), (9, 70, 4, 4, 0)]:
        page = (rng.random((h, w)) < 0.15).astype(np.uint8)
        page[h // 2, :] = 1  # one horizontal line
        if invert:
            page = 1 - page
        packed = np.packbits(page, axis=1)
        stride = packed.shape[1] + 1
        data = np.zeros((h, stride), np.uint8)
        data[:, :packed.shape[1]] = packed
        data[:, packed.shape[1]] = 0xA5  # bytes past a row are never read
        pixels = np.unpackbits(data[:, :packed.shape[1]], axis=1)[:, :w]
        for limit in (w * h, w * h // 3):
            out = run("deskew_acc", data.tobytes(), w, h, stride, span, steps, limit, invert)
            if out is None:
                continue
            R = int(math.sqrt(float(w) * w + float(h) * h) * 0.5)
            got = np.frombuffer(out, np.uint32).reshape(2 * R + 1, span * steps)
            want = deskew_acc_ref(pixels, w, h, span, steps, limit, invert)
            kind = "full" if limit >= w * h else "sampled"
            check(f"deskew accumulator {w}x{h} span {span} steps {steps} {kind} = transcription",
                  np.array_equal(got.astype(np.int64), want), f"({int(want.sum())} votes)")
    # The register of n bits visits each non-zero state once per period 2^n - 1.
    ok = True
    for n in range(2, 19):
        state, seen = 1, 0
        while True:
            state = (state >> 1) ^ DESKEW_TAPS[n] if state & 1 else state >> 1
            seen += 1
            if state == 1:
                break
        ok &= seen == (1 << n) - 1
    check("deskew register: period 2^n - 1 for n = 2..18", ok)


def check_deskew_pages():
    # Pages of text drawn with PIL, rotated by known angles: the angle comes back
    # within one step (0.1 degree) from the full and from the sampled vote.
    # PIL turns counter-clockwise, so a turn by a gives lines that rise to the
    # right: the library's angle -a.
    from PIL import Image, ImageDraw, ImageFont
    w, h = 1400, 900
    rng = np.random.default_rng(52)
    letters = "abcdefghijklmnopqrstuvwxyz"
    small = Image.new("L", (w // 2, h // 2), 255)
    draw = ImageDraw.Draw(small)
    font = ImageFont.load_default()
    for y in range(30, h // 2 - 40, 14):
        words = ["".join(rng.choice(list(letters), int(rng.integers(2, 9)))) for _ in range(40)]
        draw.text((30, y), " ".join(words)[:105], fill=0, font=font)
    page = small.resize((w, h), Image.NEAREST)
    for degrees in (0.0, 1.5, -2.3, 3.7, -4.4):
        turned = np.asarray(page.rotate(degrees, resample=Image.BILINEAR, fillcolor=255))
        ink = (turned < 128).astype(np.uint8)
        packed = np.packbits(ink, axis=1)
        stride = packed.shape[1] + 1
        data = np.zeros((h, stride), np.uint8)
        data[:, :packed.shape[1]] = packed
        for limit, kind in ((0xFFFFFFFF, "full"), (w * h // 5, "sampled")):
            out = run("deskew", data.tobytes(), w, h, stride, 10, 5, limit, 0)
            if out is None:
                continue
            got = struct.unpack("<d", out)[0]
            check(f"deskew of a PIL text page turned by {degrees} degrees, {kind} vote", abs(got + degrees) <= 0.1 + 1e-9,
                  f"(angle {got})")


check_gradients()
check_hulls()
check_splines()
check_conversions()
check_fft()
check_translation()
check_canny()
check_deinterlace()
check_dwmtm()
check_adaptive_usm()
check_inpaint()
check_inpaint_march()
check_deskew_accumulator()
check_deskew_pages()
print(f"{len(failures)} failures")
for f in failures:
    print("  ", f)
sys.exit(1 if failures else 0)
