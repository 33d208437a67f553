#!/usr/bin/python3
"""Checks the guided and cross bilateral exports, local histogram enhancement,
the multiscale pyramid, the directional blurs and the edge-response convolution
against numpy transcriptions of their arithmetic, and where one exists against
an independent filter (cv2.ximgproc.guidedFilter, cv2.filter2D,
scipy.ndimage.correlate).
Usage: edge_filters_crosscheck.py <edge_filters_driver>"""
import math
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import cv2
import numpy as np
from scipy import ndimage

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-edge-")
atexit.register(shutil.rmtree, TMP, True)
failures = []
rng = np.random.default_rng(231)
f32 = np.float32


def check(name, ok, detail=""):
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


def run(op, data, numbers, out_dtype):
    src, dst = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    np.concatenate([np.ascontiguousarray(d).reshape(-1).view(np.uint8) for d in data]).tofile(src)
    r = subprocess.run([DRIVER, op, src, dst] + [repr(float(n)) if isinstance(n, float) else str(n) for n in numbers],
                       capture_output=True, text=True)
    if r.returncode != 0:
        failures.append(f"{op} {numbers}: exit {r.returncode} {r.stderr.strip()}")
        print(f"FAIL {op} {numbers}: {r.stderr.strip()}")
        return None
    return np.fromfile(dst, dtype=out_dtype)


# ---- guided filter: box means over windows clipped at the borders ----
def box_mean(p, r):
    H, W = p.shape
    c = np.zeros((H + 1, W + 1))
    c[1:, 1:] = p.cumsum(0).cumsum(1)
    y0 = np.clip(np.arange(H) - r, 0, H)[:, None]
    y1 = np.clip(np.arange(H) + r + 1, 0, H)[:, None]
    x0 = np.clip(np.arange(W) - r, 0, W)[None, :]
    x1 = np.clip(np.arange(W) + r + 1, 0, W)[None, :]
    s = c[y1, x1] - c[y0, x1] - c[y1, x0] + c[y0, x0]
    return s / ((y1 - y0) * (x1 - x0))


def guided_ref(P, I, r, eps):
    mI, mP = box_mean(I, r), box_mean(P, r)
    cov = box_mean(I * P, r) - mI * mP
    var = box_mean(I * I, r) - mI * mI + eps * eps
    a = np.where(var == 0, 0.0, cov / np.where(var == 0, 1, var))
    b = mP - a * mI
    return box_mean(a, r) * I + box_mean(b, r)


for dtype, flags, tol in [(np.float64, 0x400, 1e-12), (np.float32, 0x600, 1e-6)]:
    for (H, W, CH, r, eps) in [(30, 41, 1, 3, 0.1), (17, 23, 3, 2, 0.05), (12, 9, 4, 5, 0.3), (20, 20, 2, 0, 0.2)]:
        P = rng.random((H, W, CH)).astype(dtype)
        I = np.clip(P + rng.normal(0, 0.1, P.shape), 0, 1).astype(dtype)
        got = run("guided", [P, I], [W, H, CH, flags, r, eps], dtype)
        if got is None:
            continue
        got = got.reshape(H, W, CH)
        want = np.stack([guided_ref(P[:, :, c].astype(np.float64), I[:, :, c].astype(np.float64), r, eps)
                         for c in range(CH)], axis=2)
        err = float(np.max(np.abs(got - want)))
        check(f"guided {np.dtype(dtype).name} {W}x{H}x{CH} r{r} = box transcription", err <= tol, f"max {err:.2e}")
# OpenCV's guided filter, eps = epsilon^2; its borders reflect, so the interior only.
P = rng.random((60, 70)).astype(np.float32)
P = cv2.GaussianBlur(P, (0, 0), 2)
I = P + rng.normal(0, 0.02, P.shape).astype(np.float32)
r, eps = 4, 0.1
got = run("guided", [P, I], [70, 60, 1, 0x600, r, eps], np.float32)
if got is not None:
    cv = cv2.ximgproc.guidedFilter(I, P, r, eps * eps)
    inner = (slice(2 * r, -2 * r), slice(2 * r, -2 * r))
    err = float(np.max(np.abs(got.reshape(60, 70)[inner] - cv[inner])))
    check("guided float interior = cv2.ximgproc.guidedFilter(eps = epsilon^2)", err <= 1e-4, f"max {err:.2e}")

# ---- local histogram enhancement ----
def lhe_ref(img, window, mean, dev, k0, k1, k2, gain, flags, hi, prior):
    H, W, CH = img.shape
    h = window // 2
    n = float((2 * h + 1) ** 2)
    out = prior.copy()
    for c in range(CH):
        if not flags >> c & 1:
            continue
        pad = np.pad(img[:, :, c].astype(np.float64), h, mode="edge")
        s = np.zeros((H, W))
        for dy in range(2 * h + 1):
            for dx in range(2 * h + 1):
                s = s + pad[dy:dy + H, dx:dx + W]
        m = s / n
        sq = np.zeros((H, W))
        for dy in range(2 * h + 1):
            for dx in range(2 * h + 1):
                d = pad[dy:dy + H, dx:dx + W] - m
                sq = sq + d * d
        sd = np.sqrt(sq / n)
        region = m <= k0 * mean[c] if flags & 0x100 else m >= k0 * mean[c]
        sel = region & (sd >= k1 * dev[c]) & (sd <= k2 * dev[c])
        p = img[:, :, c].astype(np.float64)
        out[:, :, c] = np.where(sel, np.trunc(np.clip(p * gain, 0, hi)), p)
    return out


for dtype, tflag in [(np.uint8, 0), (np.uint16, 0x200)]:
    hi = np.iinfo(dtype).max
    for (H, W, CH, window, mode, gain) in [(19, 23, 1, 3, 0, 1.7), (16, 14, 3, 4, 0x100, 2.5), (9, 30, 2, 7, 0, 0.6),
                                           (6, 5, 4, 1, 0, 3.0)]:
        img = rng.integers(0, hi + 1, (H, W, CH)).astype(dtype)
        img[: H // 2] //= 3  # dark and bright halves
        mean = img.reshape(-1, CH).mean(0)
        dev = img.reshape(-1, CH).std(0)
        k0, k1, k2 = 0.8, 0.02, 0.9
        if window == 1:
            k1 = 0.0
        chans = 0b1011 if CH == 4 else (1 << CH) - 1
        flags = tflag | mode | chans
        args = [W, H, CH, flags, window, k0, k1, k2, gain] + [float(x) for x in mean] + [float(x) for x in dev]
        got = run("lhe", [img], args, dtype)
        if got is None:
            continue
        got = got.reshape(H, W, CH)
        prior = np.frombuffer(bytes([0x5A]) * img.nbytes, dtype=dtype).reshape(H, W, CH).astype(np.float64)
        want = lhe_ref(img, window, mean, dev, k0, k1, k2, gain, flags, hi, prior)
        changed = int(np.sum(want != img))
        check(f"local enhancement {np.dtype(dtype).name} {W}x{H}x{CH} w{window} mode {mode:#x} exact",
              np.array_equal(got.astype(np.float64), want), f"({changed} samples differ from the input)")

# ---- multiscale pyramid: float32 transcription of the a-trous steps ----
def smooth_line(a, d):
    n = a.shape[-1]
    i = np.arange(n)
    lo = np.where(i >= d, i - d, d - i)
    hi = np.where(i + d < n, i + d, 2 * n - i - d - 2)
    return (f32(2) * a + a[..., lo]) + a[..., hi]


def smooth(cur, d):
    nxt = f32(0.25) * smooth_line(cur, d)
    return (f32(0.25) * smooth_line(nxt.T, d)).T


def decompose_ref(img, levels, byte):
    cur = img.astype(np.float32)
    layers = []
    for L in range(levels):
        nxt = smooth(cur, 1 << L)
        diff = cur - nxt
        layers.append(np.trunc(np.clip(f32(127) + diff, 0, 255)) if byte else diff)
        cur = nxt
    layers.append(np.trunc(np.clip(cur, 0, 255)) if byte else cur)
    return layers


def denoise_ref(img, noise, falloff, byte):
    noise, falloff = float(f32(noise)), float(f32(falloff))
    T = [f32(0.8002 * noise * math.exp(-2.5 * falloff * (math.sqrt(L + 1) - 1))) for L in range(7)]
    A = img.astype(np.float32)
    cur = A
    for L in range(7):
        nxt = smooth(cur, 1 << L)
        w = cur - nxt
        s = np.where(w < -T[L], w + T[L], np.where(w > T[L], w - T[L], f32(0))).astype(np.float32)
        if L == 0:
            A = s
        else:
            A = A + s
        cur = nxt
    res = cur + A
    return np.trunc(np.clip(res, 0, 255)) if byte else res


for byte in (True, False):
    dtype, flags = (np.uint8, 0) if byte else (np.float32, 0x600)
    tname = "8-bit" if byte else "float"
    for (H, W, levels) in [(37, 50, 3), (64, 70, 6), (9, 8, 1)]:
        img = (rng.integers(0, 256, (H, W)) if byte else rng.random((H, W)) * 300 - 20).astype(dtype)
        got = run("msdec", [img], [W, H, levels, flags], dtype)
        if got is None:
            continue
        got = got.reshape(levels + 1, H, W).astype(np.float64)
        want = decompose_ref(img, levels, byte)
        err = max(float(np.max(np.abs(got[l] - want[l]))) for l in range(levels + 1))
        check(f"decompose {tname} {W}x{H} levels {levels} = transcription", err <= (1 if byte else 1e-5),
              f"max {err:.2e}")
        back = run("msrec", [got.astype(dtype)], [W, H, levels + 1, flags], dtype)
        if back is None:
            continue
        back = back.reshape(H, W).astype(np.float64)
        if byte:
            s = np.zeros((H, W), np.float32)
            for l in range(levels, -1, -1):
                s = s + got[l].astype(np.float32)
            ref = np.trunc(np.clip(s - f32(levels * 127), 0, 255))
            check(f"recompose 8-bit {W}x{H} = transcription", np.array_equal(back, ref))
        else:
            err = float(np.max(np.abs(back - img)))
            check(f"float decompose then recompose {W}x{H} returns the input", err <= 1e-3, f"max {err:.2e}")
    H, W = 130, 140
    base = cv2.GaussianBlur(rng.random((H, W)), (0, 0), 6) * 200 + 20
    img = np.clip(base + rng.normal(0, 8, (H, W)), 0, 255).astype(dtype)
    for noise, falloff in [(0.0, 1.0), (6.0, 1.0), (12.0, 0.3)]:
        got = run("msden", [img], [W, H, 1, flags, noise, falloff], dtype)
        if got is None:
            continue
        got = got.reshape(H, W).astype(np.float64)
        want = denoise_ref(img, noise, falloff, byte)
        err = float(np.max(np.abs(got - want)))
        check(f"denoise {tname} noise {noise} = transcription", err <= (1 if byte else 1e-3), f"max {err:.2e}")
        if noise == 0:
            err = float(np.max(np.abs(got - img)))
            check(f"denoise {tname} noise 0 returns the input", err <= (1 if byte else 1e-3), f"max {err:.2e}")
    # Several channels: the selected ones denoised on their own, the others copied.
    img3 = np.stack([img, img[::-1], img[:, ::-1]], axis=2)
    got = run("msden", [img3], [W, H, 3, flags | 0b101, 6.0, 1.0], dtype)
    if got is not None:
        got = got.reshape(H, W, 3).astype(np.float64)
        ok = float(np.max(np.abs(got[:, :, 0] - denoise_ref(img, 6.0, 1.0, byte)))) <= (1 if byte else 1e-3)
        ok &= bool(np.array_equal(got[:, :, 1], img3[:, :, 1].astype(np.float64)))
        ok &= float(np.max(np.abs(got[:, :, 2] - denoise_ref(img3[:, :, 2], 6.0, 1.0, byte)))) <= (1 if byte else 1e-3)
        check(f"denoise {tname} 3 channels, channel 1 copied", ok)

# ---- directional blurs ----
def gaussian_kernel(sigma):
    r = int(math.ceil(2.5 * sigma))
    w = [math.pow(2.71828, k * k * (1.0 / (sigma * sigma)) * -0.5) * (1.0 / (sigma * 2.5066282731988805))
         for k in range(-r, r + 1)]
    norm = f32(1) / f32(sum(w))
    return [f32(f32(x) * norm) for x in w]


def motion_ref(img, angle, sigma, flags, prior):
    H, W, CH = img.shape
    k = gaussian_kernel(sigma) if sigma > 0 else [f32(1)]
    n = len(k)
    c, s = math.cos(angle), math.sin(angle)
    L = math.sqrt((n * s) ** 2 + (n * c) ** 2)
    taps = []
    for i in range(-(n // 2), n // 2 + 1):
        dx, dy = int(i * n * c / L + 0.5), int(i * n * s / L + 0.5)
        taps.append((dx, dy, f32(1) if flags & 0x1000 else k[i + n // 2]))
    out = prior.copy()
    for ch in range(CH):
        if not flags >> ch & 1:
            continue
        p = img[:, :, ch].astype(np.float32)
        sm = np.zeros((H, W), np.float32)
        tot = np.zeros((H, W), np.float32)
        for dx, dy, w in taps:
            ys, xs = np.arange(H)[:, None] + dy, np.arange(W)[None, :] + dx
            inside = (ys >= 0) & (ys < H) & (xs >= 0) & (xs < W)
            v = p[np.clip(ys, 0, H - 1), np.clip(xs, 0, W - 1)]
            sm = np.where(inside, sm + w * v, sm).astype(np.float32)
            tot = np.where(inside, tot + w, tot).astype(np.float32)
        out[:, :, ch] = np.where(tot == 0, 0, np.trunc(sm / np.where(tot == 0, 1, tot)))
    return out


def radial_ref(img, angle, quality, cx, cy, flags):
    H, W, CH = img.shape
    q = min(max(quality, 0.001), 1.0)
    R = max(math.hypot(x - cx, y - cy) for x in (0, W - 1) for y in (0, H - 1))
    theta0 = math.acos((2 * R * R - 2) / (2 * R * R))
    n = int(int(angle / theta0) * q) if theta0 > 0 else 2
    n = max(n, 2)
    step = angle / (n - 1)
    th = [i * step - (n - 1) * step * 0.5 for i in range(n)]
    cs, sn = [math.cos(t) for t in th], [math.sin(t) for t in th]
    if flags & 0x1000:
        wt = [1.0] * n
    else:
        k = gaussian_kernel((n - 1) * 0.5 / 2.5)
        wt = [float(k[i]) if i < len(k) else 0.0 for i in range(n)]
    out = np.zeros(img.shape, np.float64)
    for c in range(CH):
        for y in range(H):
            for x in range(W):
                dx, dy = x - cx, y - cy
                r = math.sqrt(dx * dx + dy * dy)
                if r == 0:
                    out[y, x, c] = img[y, x, c]
                    continue
                s = int(R / r)
                s = 1 if s == 0 else (n - 1 if s >= n else s)
                sm = tot = 0.0
                for i in range(0, n, s):
                    sx = int(cs[i] * dx + cx - sn[i] * dy)
                    sy = int(sn[i] * dx + cy + cs[i] * dy)
                    if 0 <= sx < W and 0 <= sy < H:
                        sm += wt[i] * float(img[sy, sx, c])
                        tot += wt[i]
                out[y, x, c] = math.trunc(sm / tot) if tot > 0 else img[y, x, c]
    return out


def zoom_ref(img, amount, cx, cy, flags, prior):
    H, W, CH = img.shape
    box = bool(flags & 0x1800)
    g = None if box else gaussian_kernel(20.0)
    out = prior.copy()
    for c in range(CH):
        if not flags >> c & 1:
            continue
        for y in range(H):
            for x in range(W):
                vx, vy = (x - cx + 1) * amount, (y - cy + 1) * amount
                L = math.sqrt(vx * vx + vy * vy)
                N = int(L) if L >= 1 else 0
                if N < 1:
                    out[y, x, c] = img[y, x, c]
                    continue
                ux, uy = vx / L, vy / L
                px, py, sm, tot = float(x), float(y), 0.0, 0.0
                for t in range(N):
                    sx, sy = int(px), int(py)
                    if -1 < px < W and -1 < py < H:
                        w = 1.0 if box else float(g[50 + int(t * 50 / L)])
                        sm += w * float(img[sy, sx, c])
                        tot += w
                    px -= ux
                    py -= uy
                out[y, x, c] = img[y, x, c] if sm == 0 else math.trunc(sm / tot)
    return out


for dtype, tflag in [(np.uint8, 0), (np.uint16, 0x200)]:
    hi = np.iinfo(dtype).max
    H, W, CH = 17, 23, 3
    img = rng.integers(0, hi + 1, (H, W, CH)).astype(dtype)
    prior = np.frombuffer(bytes([0x5A]) * img.nbytes, dtype=dtype).reshape(H, W, CH).astype(np.float64)
    tname = np.dtype(dtype).name
    for angle, sigma, box in [(0.0, 1.0, 0), (0.7, 2.0, 0), (2.4, 1.5, 0x1000), (-1.2, 3.3, 0), (1.0, 0.0, 0)]:
        flags = tflag | box | 0b101
        got = run("motion", [img], [W, H, CH, flags, angle, sigma], dtype)
        if got is not None:
            want = motion_ref(img, angle, sigma, flags, prior)
            check(f"motion {tname} angle {angle} sigma {sigma} box {bool(box)} exact",
                  np.array_equal(got.reshape(H, W, CH).astype(np.float64), want))
    for angle, quality, cx, cy, box in [(0.6, 1.0, 11, 8, 0), (1.5, 0.4, 3, 14, 0x1000), (1e-4, 1.0, 11, 8, 0),
                                        (6.0, 0.7, -4, 30, 0)]:
        flags = tflag | box
        got = run("radial", [img], [W, H, CH, flags, angle, quality, cx, cy], dtype)
        if got is not None:
            want = radial_ref(img, angle, quality, cx, cy, flags)
            check(f"radial {tname} angle {angle} quality {quality} centre ({cx},{cy}) box {bool(box)} exact",
                  np.array_equal(got.reshape(H, W, CH).astype(np.float64), want))
    for amount, cx, cy, fl in [(0.3, 11, 8, 0), (0.8, 0, 0, 0x1000), (0.0, 5, 5, 0), (0.5, 20, 3, 0x800),
                               (2.5, 11, 8, 0)]:
        flags = tflag | fl | 0b011
        got = run("zoom", [img], [W, H, CH, flags, amount, cx, cy], dtype)
        if got is not None:
            want = zoom_ref(img, amount, cx, cy, flags, prior)
            check(f"zoom {tname} amount {amount} centre ({cx},{cy}) flags {fl:#x} exact",
                  np.array_equal(got.reshape(H, W, CH).astype(np.float64), want))
# A larger image, so that most rows and columns take the border-free path.
for angle, sigma in [(0.7, 2.0), (2.0, 1.2)]:
    big = rng.integers(0, 256, (48, 64, 2)).astype(np.uint8)
    pr = np.frombuffer(bytes([0x5A]) * big.nbytes, dtype=np.uint8).reshape(big.shape).astype(np.float64)
    got = run("motion", [big], [64, 48, 2, 0b11, angle, sigma], np.uint8)
    if got is not None:
        check(f"motion 64x48 angle {angle} sigma {sigma} exact",
              np.array_equal(got.reshape(big.shape).astype(np.float64), motion_ref(big, angle, sigma, 0b11, pr)))
# Motion blur at angle 0 with equal weights is a one-row box: cv2.filter2D in the interior.
img = rng.integers(0, 256, (40, 60, 1)).astype(np.uint8)
got = run("motion", [img], [60, 40, 1, 0x1001, 0.0, 2.0], np.uint8)
if got is not None:
    n = 2 * math.ceil(2.5 * 2.0) + 1
    taps = [int(k + 0.5) for k in range(-(n // 2), n // 2 + 1)]
    kernel = np.zeros((1, max(map(abs, taps)) * 2 + 1), np.float32)
    for t in taps:
        kernel[0, t + kernel.shape[1] // 2] += 1
    sm = cv2.filter2D(img[:, :, 0].astype(np.float32), -1, kernel, borderType=cv2.BORDER_CONSTANT)
    want = np.trunc(sm / f32(n))
    m = kernel.shape[1] // 2
    check("motion angle 0 box interior = cv2.filter2D one-row kernel",
          np.array_equal(got.reshape(40, 60)[:, m:-m], want[:, m:-m]))

# ---- edge-response convolution: scipy.ndimage.correlate(mode='nearest'), then the mapping ----
for dtype, tflag in [(np.uint8, 0), (np.uint16, 0x200)]:
    hi = np.iinfo(dtype).max
    for (H, W, CH, kw, kh, sgn, scale) in [(11, 13, 3, 3, 3, 1, 1.0), (9, 7, 1, 4, 2, 0, 0.5), (6, 10, 2, 5, 3, 1, 1.0),
                                           (5, 5, 1, 1, 1, 0, 1.0)]:
        img = rng.integers(0, hi + 1, (H, W, CH)).astype(dtype)
        kh2, kw2 = 2 * (kh // 2) + 1, 2 * (kw // 2) + 1
        kernel = rng.integers(-16, 17, (kh2, kw2)) / 8.0
        got = run("conv", [img], [W, H, CH, tflag, kw, kh, int(sgn), scale] + [float(x) for x in kernel.reshape(-1)],
                  dtype)
        if got is None:
            continue
        want = np.zeros(img.shape)
        for c in range(CH):
            s = ndimage.correlate(img[:, :, c].astype(np.float64), kernel, mode="nearest")
            v = np.clip(s, -hi, hi) * 0.5 + (hi >> 1) if sgn else s * scale
            want[:, :, c] = np.trunc(np.clip(v, 0, hi))
        check(f"edge convolution {np.dtype(dtype).name} {kw}x{kh} signed {sgn} = scipy correlate",
              np.array_equal(got.reshape(H, W, CH).astype(np.float64), want))

print(f"{len(failures)} failures")
for f in failures:
    print("  ", f)
sys.exit(1 if failures else 0)
