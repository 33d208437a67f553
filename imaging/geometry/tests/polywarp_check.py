#!/usr/bin/python3
"""Checks the projective mapping, the perspective warp and the push distortion against OpenCV,
scikit-image and numpy transcriptions of the sampling rules."""
import math
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np
from skimage.transform import ProjectiveTransform

DRIVER = sys.argv[1]
RNG = np.random.default_rng(20261228)
DTYPES = {0: np.uint8, 0x200: np.uint16, 0x400: np.float64, 0x600: np.float32}
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def random_quad(w, h, jitter):
    """Four points in the warp's order (TL, BL, TR, BR) of a jittered rectangle."""
    base = [(0, 0), (0, h - 1), (w - 1, 0), (w - 1, h - 1)]
    pts = []
    for x, y in base:
        pts += [int(np.clip(x + RNG.integers(-jitter, jitter + 1), 0, w - 1)),
                int(np.clip(y + RNG.integers(-jitter, jitter + 1), 0, h - 1))]
    return pts


def corners(q):
    return np.array(q, dtype=np.float64).reshape(4, 2)


# ---- mapping of single points ----

def getpoint(first, second, x, y):
    out = subprocess.run([DRIVER, "getpoint", *map(str, first), *map(str, second), repr(x), repr(y)],
                         capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), float(out[1]), int(out[2])


for trial in range(40):
    first, second = random_quad(200, 150, 40), random_quad(300, 250, 60)
    a, b = corners(first), corners(second)
    cvm = cv2.getPerspectiveTransform(a.astype(np.float32), b.astype(np.float32), solveMethod=cv2.DECOMP_SVD)
    # float32 corners are exact for these integers, and the solve is in doubles.
    sk = ProjectiveTransform()
    sk.estimate(a, b)
    for _ in range(5):
        x, y = float(RNG.uniform(-50, 250)), float(RNG.uniform(-50, 200))
        rx, ry, code = getpoint(first, second, x, y)
        p = cvm @ np.array([x, y, 1.0])
        ex, ey = p[0] / p[2], p[1] / p[2]
        sx, sy = sk(np.array([[x, y]]))[0]
        scale = max(1.0, abs(ex), abs(ey))
        check(code == 0 and abs(rx - ex) <= 1e-9 * scale and abs(ry - ey) <= 1e-9 * scale,
              f"getpoint vs cv2 {first} {second} ({x}, {y}): {rx, ry} vs {ex, ey}")
        check(abs(rx - sx) <= 1e-9 * scale and abs(ry - sy) <= 1e-9 * scale,
              f"getpoint vs skimage {first} {second} ({x}, {y}): {rx, ry} vs {sx, sy}")


# ---- transcription of the warp's matrix and sampling rules ----

def square_to_quad(q):
    x0, y0, x1, y1, x2, y2, x3, y3 = q
    px, py = x0 - x1 + x2 - x3, y0 - y1 + y2 - y3
    if -1e-13 < px < 1e-13 and -1e-13 < py < 1e-13:
        return [x1 - x0, y1 - y0, 0.0, x2 - x1, y2 - y1, 0.0, x0, y0, 1.0], 0
    dx1, dx2, dy1, dy2 = x1 - x2, x3 - x2, y1 - y2, y3 - y2
    d = dx1 * dy2 - dx2 * dy1
    if d == 0:
        return None, -1
    g = (px * dy2 - dx2 * py) / d
    hh = (dx1 * py - px * dy1) / d
    return [x1 - x0 + g * x1, y1 - y0 + g * y1, g, x3 - x0 + hh * x3, y3 - y0 + hh * y3, hh, x0, y0, 1.0], 1


def adjoint(a):
    return [a[4] * a[8] - a[7] * a[5], a[7] * a[2] - a[8] * a[1], a[5] * a[1] - a[4] * a[2],
            a[6] * a[5] - a[8] * a[3], a[0] * a[8] - a[6] * a[2], a[3] * a[2] - a[0] * a[5],
            a[7] * a[3] - a[4] * a[6], a[6] * a[1] - a[7] * a[0], a[0] * a[4] - a[3] * a[1]]


def warp_matrix(sq, dq):
    order = [0, 2, 3, 1]
    v = [(float(sq[2 * p]), float(sq[2 * p + 1]), float(dq[2 * p]), float(dq[2 * p + 1])) for p in order]
    s = [c for vv in v for c in vv[:2]]
    d = [c for vv in v for c in vv[2:]]
    if v[0][1] == v[1][1] and v[2][1] == v[3][1] and v[1][0] == v[2][0] and v[3][0] == v[0][0]:
        x0, y0, x1, y1, q = v[0][0], v[0][1], v[2][0], v[2][1], d
    elif v[0][0] == v[1][0] and v[2][0] == v[3][0] and v[1][1] == v[2][1] and v[3][1] == v[0][1]:
        x0, y0, x1, y1, q = v[1][0], v[1][1], v[3][0], v[3][1], d[2:] + d[:2]
    else:
        sb, kb = square_to_quad(d)
        bs = adjoint(sb)
        sa, ka = square_to_quad(s)
        return [bs[i * 3] * sa[j] + bs[i * 3 + 1] * sa[3 + j] + bs[i * 3 + 2] * sa[6 + j]
                for i in range(3) for j in range(3)]
    r, _ = square_to_quad(q)
    du, dv = x1 - x0, y1 - y0
    for i in range(3):
        r[i] /= du
        r[3 + i] /= dv
    r[6] -= r[0] * x0 + r[3] * y0
    r[7] -= r[1] * x0 + r[4] * y0
    r[8] -= r[2] * x0 + r[5] * y0
    return adjoint(r)


def apply(m, x, y):
    X = x * m[0] + y * m[3] + m[6]
    Y = x * m[1] + y * m[4] + m[7]
    W = x * m[2] + y * m[5] + m[8]
    if W == 0:
        return X, -1.0, -1.0
    return X / W, Y / W, W


def store(v, dtype):
    if dtype == np.uint8 or dtype == np.uint16:
        top = 255.0 if dtype == np.uint8 else 65535.0
        return int(min(max(v, 0.0), top))
    return v


def ref_bilinear(src, dst, m):
    h, w, ch = src.shape
    out = dst.copy()
    for y in range(dst.shape[0]):
        for x in range(dst.shape[1]):
            sx, sy, _ = apply(m, float(x), float(y))
            if not (-2 < sx < w and -2 < sy < h):
                continue
            x0, y0 = math.floor(sx), math.floor(sy)
            x1, y1 = int(sx + 1), int(sy + 1)
            fx, fy = sx - x0, sy - y0
            a = 1 - fx; b = 1 - a; c = 1 - fy; d = 1 - c
            ux0, ux1, uy0, uy1 = 0 <= x0 < w, 0 <= x1 < w, 0 <= y0 < h, 0 <= y1 < h
            if not ((ux0 or ux1) and (uy0 or uy1)):
                continue
            for k in range(ch):
                cur = float(dst[y, x, k])
                p00 = float(src[y0, x0, k]) if ux0 and uy0 else cur
                p10 = float(src[y1, x0, k]) if ux0 and uy1 else cur
                p01 = float(src[y0, x1, k]) if ux1 and uy0 else cur
                p11 = float(src[y1, x1, k]) if ux1 and uy1 else cur
                out[y, x, k] = store(((p10 * d * a + p00 * c * a) + p01 * c * b) + p11 * d * b, src.dtype)
    return out


def cubic_weights(t):
    return [(t - 1) * t * (1 - t), 1 - (t + t) * t + t * t * t, (t + 1 - t * t) * t, t * t * (t - 1)]


def ref_bicubic(src, dst, m):
    h, w, ch = src.shape
    out = dst.astype(np.float64).copy()
    touched = np.zeros(dst.shape[:2], bool)
    for y in range(dst.shape[0]):
        for x in range(dst.shape[1]):
            sx, sy, _ = apply(m, float(x), float(y))
            if not (-2 <= sx < w and -2 <= sy < h):
                continue
            def taps(s, n):
                return [int(s + k - 1) for k in range(4)], [1 <= s < n, 0 <= s < n, -1 <= s < n - 1, -2 <= s < n - 2]
            cols, ucol = taps(sx, w)
            rows, urow = taps(sy, h)
            if not any(ucol) or not any(urow):
                continue
            def fraction(s):
                # handed over as a float, whose fractional part the sampler keeps
                a = abs(s)
                f = np.float32(s) if s >= 0 else np.float32(math.trunc(a) + 1 - (a - math.trunc(a)))
                return float(f - np.trunc(f))
            fx, fy = fraction(sx), fraction(sy)
            wx, wy = cubic_weights(fx), cubic_weights(fy)
            for c in range(ch):
                cur = float(dst[y, x, c])
                v = 0.0
                for k in range(4):
                    for l in range(4):
                        s = float(src[rows[k], cols[l], c]) if urow[k] and ucol[l] else cur
                        v += wy[k] * wx[l] * s
                out[y, x, c] = v
            touched[y, x] = True
    return out, touched


def ref_ewa(src, dst, m):
    h, w, ch = src.shape
    table = [math.exp((i / 1023.0) * -2.0) for i in range(1024)]
    out = dst.copy()
    for y in range(dst.shape[0]):
        for x in range(dst.shape[1]):
            U, V, _ = apply(m, float(x), float(y))
            U1, V1, _ = apply(m, float(x) + 1, float(y) + 1)
            if not ((0 <= min(U, U1) < w or 0 <= max(U, U1) < w) and (0 <= min(V, V1) < h or 0 <= max(V, V1) < h)):
                continue
            ux = uy = U1 - U  # both derivative vectors are the diagonal step
            vx = vy = V1 - V
            A = vx * vx + vy * vy + 1
            B = -2 * (ux * vx + uy * vy)
            E = ux * ux + uy * uy + 1
            F = A * E - B * B / 4
            if not F > 0:
                continue
            G = E * 4 * A - B * B
            ru = min(math.sqrt(G * E * F) * (2 / G), 64.0)
            rv = min(math.sqrt(G * A * F) * (2 / G), 64.0)
            u0, u1 = math.floor(U - ru), math.ceil(U + ru)
            v0, v1 = math.floor(V - rv), math.ceil(V + rv)
            if u0 >= w or u1 < 0 or v0 >= h or v1 < 0:
                continue
            S = [0.0] * ch
            T = 0.0
            for v in range(v0, v1 + 1):
                dv = v - V
                du = u0 - U
                Q = (dv * E + du * B) * dv + du * A * du
                dQ = dv * B + (2 * du + 1) * A
                for u in range(u0, u1 + 1):
                    if Q < F:
                        wt = table[int(Q / F * 1023)]
                        inside = 0 <= u < w and 0 <= v < h
                        for c in range(ch):
                            s = float(src[v, u, c]) if inside else float(dst[y, x, c])
                            S[c] = s * wt + S[c]
                        T = wt + T
                    Q = Q + dQ
                    dQ = dQ + 2 * A
            for c in range(ch):
                val = S[c] / T if T > 0 else 0.0
                out[y, x, c] = store(val, src.dtype) if src.dtype != np.float32 else np.float32(val)
    return out


def run_warp(src, dst, sq, dq, method, type_flag):
    h, w, ch = src.shape
    dh, dw, _ = dst.shape
    with tempfile.TemporaryDirectory() as tmp:
        sp, dp = os.path.join(tmp, "s.bin"), os.path.join(tmp, "d.bin")
        src.tofile(sp)
        dst.tofile(dp)
        out = subprocess.run([DRIVER, "warp", hex(type_flag), str(method), str(ch), str(w), str(h), str(dw), str(dh),
                              *map(str, sq), *map(str, dq), sp, dp], capture_output=True, text=True, check=True)
        ok, code = map(int, out.stdout.split())
        return ok, code, np.fromfile(dp, dtype=src.dtype).reshape(dst.shape)


def make(shape, dtype, seed):
    r = np.random.default_rng(seed)
    if dtype == np.uint8:
        return r.integers(0, 256, shape).astype(np.uint8)
    if dtype == np.uint16:
        return r.integers(0, 65536, shape).astype(np.uint16)
    return r.uniform(0, 255, shape).astype(dtype)


W, H, DW, DH = 37, 29, 45, 33
cases = [
    ([2, 3, 5, 27, 33, 1, 30, 25], [-4, 2, 6, 35, 44, -3, 40, 30]),   # projective, reaching outside
    ([0, 0, 0, 28, 36, 0, 36, 28], [3, 5, 3, 30, 40, 5, 40, 30]),     # rectangle source
    ([4, 4, 4, 20, 30, 4, 30, 20], [0, 0, 10, 32, 44, 0, 34, 32]),    # stretched perspective
]
for sq, dq in cases:
    m = warp_matrix(sq, dq)
    for type_flag, dtype in DTYPES.items():
        src = make((H, W, 3), dtype, 1)
        prior = make((DH, DW, 3), dtype, 2)
        ok, code, got = run_warp(src, prior, sq, dq, 1, type_flag)
        ref = ref_bilinear(src, prior, m)
        if dtype in (np.uint8, np.uint16):
            check(ok == 1 and code == 0 and np.array_equal(got, ref), f"bilinear {dtype.__name__} {sq} {dq}")
        else:
            check(np.allclose(got, ref, rtol=1e-6 if dtype == np.float32 else 1e-12, atol=1e-4 if dtype == np.float32 else 1e-9),
                  f"bilinear {dtype.__name__} {sq} {dq}")
        ok, code, got = run_warp(src, prior, sq, dq, 2, type_flag)
        rb, touched = ref_bicubic(src, prior, m)
        diff = np.abs(got.astype(np.float64) - rb)
        if dtype in (np.uint8, np.uint16):
            # The sampler sums in floats and clamps; untouched pixels are exact.
            clipped = np.clip(rb, 0, 255 if dtype == np.uint8 else 65535)
            d2 = np.abs(got.astype(np.float64) - clipped)
            check(d2.max() <= 1.0 + (0 if dtype == np.uint8 else 0.02 * 65535 / 255), f"bicubic {dtype.__name__} {sq} {dq}: {d2.max()}")
            check(np.array_equal(got[~touched], prior[~touched]), f"bicubic untouched {dtype.__name__}")
        else:
            check(diff.max() <= (1e-3 if dtype == np.float32 else 1e-4), f"bicubic {dtype.__name__} {sq} {dq}: {diff.max()}")
        ok, code, got = run_warp(src, prior, sq, dq, 3, type_flag)
        re = ref_ewa(src, prior, m)
        if dtype in (np.uint8, np.uint16, np.float64):
            check(np.array_equal(got, re), f"ewa {dtype.__name__} {sq} {dq}: {np.abs(got.astype(float) - re).max()}")
        else:
            check(np.allclose(got, re, rtol=1e-6, atol=1e-4), f"ewa float {sq} {dq}")
        ok, code, got = run_warp(src, prior, sq, dq, 0, type_flag)
        # Nearest against OpenCV where the mapped position is a whole number
        # (both then read the same pixel); elsewhere OpenCV rounds, the warp truncates.
        cvm = np.array(m).reshape(3, 3).T
        ys, xs = np.mgrid[0:DH, 0:DW]
        P = cvm @ np.stack([xs.ravel(), ys.ravel(), np.ones(xs.size)])
        mx, my = (P[0] / P[2]).reshape(DH, DW), (P[1] / P[2]).reshape(DH, DW)
        # whole numbers in the warp's own doubles (a hair below one truncates down)
        mapped = [[apply(m, float(x), float(y)) for x in range(DW)] for y in range(DH)]
        whole = np.array([[p[0] == math.floor(p[0]) and p[1] == math.floor(p[1]) for p in row] for row in mapped])
        if True:
            cvw = cv2.warpPerspective(src, cvm, (DW, DH), dst=prior.copy(),
                                      flags=cv2.INTER_NEAREST | cv2.WARP_INVERSE_MAP, borderMode=cv2.BORDER_TRANSPARENT)
            check(np.array_equal(got[whole], cvw[whole]), f"nearest vs cv2 {dtype.__name__} {sq} {dq}")
        # and everywhere against the truncation rule
        ref = prior.copy()
        for y in range(DH):
            for x in range(DW):
                sx, sy, _ = apply(m, float(x), float(y))
                if -1 < sx < W and -1 < sy < H:
                    ref[y, x] = src[int(sy), int(sx)]
        check(np.array_equal(got, ref), f"nearest transcription {dtype.__name__} {sq} {dq}")

# An integer-scaled affine warp has many whole mapped positions for OpenCV's nearest.
sq, dq = [0, 0, 0, 20, 20, 0, 20, 20], [1, 2, 1, 42, 41, 2, 41, 42]
src = make((25, 25, 3), np.uint8, 9)
prior = make((50, 50, 3), np.uint8, 10)
ok, code, got = run_warp(src, prior, sq, dq, 0, 0)
m = warp_matrix(sq, dq)
cvm = np.array(m).reshape(3, 3).T
cvw = cv2.warpPerspective(src, cvm, (50, 50), dst=prior.copy(), flags=cv2.INTER_NEAREST | cv2.WARP_INVERSE_MAP,
                          borderMode=cv2.BORDER_TRANSPARENT)
ys, xs = np.mgrid[0:50, 0:50]
whole = ((xs - 1) % 2 == 0) & ((ys - 2) % 2 == 0)
check(whole.sum() > 400 and np.array_equal(got[whole], cvw[whole]), "nearest vs cv2 on an affine 2x warp")



# ---- push distortion ----

def ref_push(src, tx, ty, sx, sy, flags):
    h, w, ch = src.shape
    out = src.copy()
    D = 2 * int(math.sqrt(float(sx - tx) ** 2 + float(sy - ty) ** 2))
    if (sx, sy) == (tx, ty) or D == 0:
        return out
    rects = [(tx - D, ty - D, tx, ty, 3), (tx, ty - D, tx + D, ty, 2), (tx - D, ty, tx, ty + D, 1),
             (tx, ty, tx + D, ty + D, 0)]
    written = 3 if ch == 4 and flags & 1 else ch
    for l, t, r, b, moved in rects:
        l, t, r, b = max(0, l), max(0, t), min(w, r), min(h, b)
        Wq, Hq = r - l, b - t
        if Wq < 1 or Hq < 1:
            continue
        P = [(l, t), (r, t), (l, b), (r, b)]
        P[moved] = (sx, sy)
        P = [(float(a), float(c)) for a, c in P]
        for i in range(Wq):
            u = i / Wq
            top = (P[0][0] + (P[1][0] - P[0][0]) * u, P[0][1] + (P[1][1] - P[0][1]) * u)
            bot = (P[2][0] + (P[3][0] - P[2][0]) * u, P[2][1] + (P[3][1] - P[2][1]) * u)
            for j in range(Hq):
                v = j / Hq
                x = min(max(top[0] + (bot[0] - top[0]) * v, 0.0), w - 1.0)
                y = min(max(top[1] + (bot[1] - top[1]) * v, 0.0), h - 1.0)
                if flags & 2:
                    def taps(s, n):
                        i0 = int(s)
                        t0 = i0 - 1 if s >= 1 else 0
                        t1 = i0 if s < n - 1 else n - 1
                        t2 = i0 + 1 if s < n - 2 else t1
                        t3 = i0 + 2 if s < n - 3 else t2
                        return [t0, t1, t2, t3]
                    cols, rows = taps(x, w), taps(y, h)
                    wx, wy = cubic_weights(x - math.trunc(x)), cubic_weights(y - math.trunc(y))
                    for c in range(written):
                        acc = 0.0
                        for k in range(4):
                            hrow = ((wx[0] * float(src[rows[k], cols[0], c]) + wx[1] * float(src[rows[k], cols[1], c]))
                                    + wx[2] * float(src[rows[k], cols[2], c])) + wx[3] * float(src[rows[k], cols[3], c])
                            acc += wy[k] * hrow
                        acc += 1e-9
                        out[t + j, l + i, c] = 0 if not acc > 0 else 255 if acc >= 255 else int(acc)
                else:
                    x0, y0 = int(x), int(y)
                    fx = x - x0
                    x1 = int(min(x + 1, w - 1.0))
                    for c in range(written):
                        out[t + j, l + i, c] = int(float(src[y0, x0, c]) * (1 - fx) + float(src[y0, x1, c]) * fx)
    return out


def run_push(src, tx, ty, sx, sy, flags):
    h, w, ch = src.shape
    with tempfile.TemporaryDirectory() as tmp:
        sp, dp = os.path.join(tmp, "s.bin"), os.path.join(tmp, "d.bin")
        src.tofile(sp)
        out = subprocess.run([DRIVER, "push", str(ch), str(w), str(h), str(tx), str(ty), str(sx), str(sy),
                              hex(flags | 0x100000), sp, dp], capture_output=True, text=True, check=True)
        ok, code = map(int, out.stdout.split())
        return ok, code, np.fromfile(dp, dtype=np.uint8).reshape(src.shape)


for ch in (3, 4):
    src = make((41, 53, ch), np.uint8, 30 + ch)
    for tx, ty, sx, sy in [(20, 18, 26, 13), (3, 4, 0, 9), (50, 38, 45, 30), (26, 20, 27, 20)]:
        for flags in (0, 1, 2, 3):
            ok, code, got = run_push(src, tx, ty, sx, sy, flags)
            ref = ref_push(src, tx, ty, sx, sy, flags)
            check(ok == 1 and code == 0 and np.array_equal(got, ref),
                  f"push ch {ch} T ({tx}, {ty}) S ({sx}, {sy}) flags {flags}: {np.abs(got.astype(int) - ref).max()}")

print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
