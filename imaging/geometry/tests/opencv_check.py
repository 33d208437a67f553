"""Checks the library's nearest-neighbour resize and quarter turns against
OpenCV and numpy (exact), and its smooth methods against numpy transcriptions
of their own weights and pixel positions (exact, or within one level where the
library sums in float or truncates an intermediate)."""
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np

DRIVER = sys.argv[1]
rng = np.random.default_rng(8)
failures = []


def run(args, img):
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.raw"), os.path.join(d, "out.raw")
        img.tofile(src)
        rc = subprocess.run([DRIVER, args[0], src, dst] + [str(a) for a in args[1:]]).returncode
        if rc != 0:
            failures.append(f"{args}: driver exit {rc}")
            return None
        return np.fromfile(dst, dtype=np.uint8)


def smooth_image(h, w, ch):
    y, x = np.mgrid[0:h, 0:w]
    base = 127 + 60 * np.sin(x / 9.0) * np.cos(y / 7.0)
    return np.clip(np.stack([base + 20 * c for c in range(ch)], axis=-1), 0, 255).astype(np.uint8)


# Nearest neighbour: output x reads source floor(x * in / out), as integer arithmetic.
for (iw, ih, ow, oh, ch) in [(64, 48, 32, 24, 3), (64, 48, 128, 96, 3), (50, 40, 125, 100, 1), (80, 60, 20, 15, 4),
                             (33, 17, 66, 34, 3)]:
    img = rng.integers(0, 256, (ih, iw, ch), dtype=np.uint8)
    got = run(["resize", iw, ih, ow, oh, ch, 18], img)
    if got is None:
        continue
    got = got.reshape(oh, ow, ch)
    rows = (np.arange(oh) * ih) // oh
    cols = (np.arange(ow) * iw) // ow
    if not np.array_equal(got, img[rows][:, cols]):
        failures.append(f"nearest {iw}x{ih}->{ow}x{oh} differs from numpy indexing")
    ref = cv2.resize(img, (ow, oh), interpolation=cv2.INTER_NEAREST).reshape(oh, ow, ch)
    if not np.array_equal(got, ref):
        failures.append(f"nearest {iw}x{ih}->{ow}x{oh} differs from cv2 INTER_NEAREST")

# Quarter and half turns against cv2.rotate and numpy.
codes = {0: cv2.ROTATE_90_CLOCKWISE, 1: cv2.ROTATE_180, 2: cv2.ROTATE_90_COUNTERCLOCKWISE}
for (w, h, ch) in [(7, 5, 3), (64, 33, 1), (31, 40, 4)]:
    img = rng.integers(0, 256, (h, w, ch), dtype=np.uint8)
    for code, cvcode in codes.items():
        got = run(["quick", w, h, ch, code], img)
        if got is None:
            continue
        ref = cv2.rotate(img, cvcode).reshape(-1)
        if not np.array_equal(got, ref):
            failures.append(f"quick turn {code} of {w}x{h}x{ch} differs from cv2.rotate")
        if not np.array_equal(got, np.rot90(img, k=-1 if code == 0 else (2 if code == 1 else 1)).reshape(-1)):
            failures.append(f"quick turn {code} of {w}x{h}x{ch} differs from numpy rot90")

# Smooth methods: each against a numpy transcription of the method's own
# weights (no half-pixel offset, truncation), so the bound can be tight; the
# library's nearest-neighbour output at the same size must fail every bound.
def trunc_store(v):
    return np.clip(np.trunc(v), 0, 255).astype(np.uint8)


def ref_bilinear(img, ow, oh):
    ih, iw = img.shape[:2]

    def axis(n_in, n_out):
        s = n_in / n_out if n_in >= n_out else (n_in - n_in / n_out) / n_out
        p = np.arange(n_out) * s
        i0 = np.trunc(p).astype(int)
        return np.minimum(i0, n_in - 1), np.minimum(i0 + 1, n_in - 1), p - i0

    x0, x1, fx = axis(iw, ow)
    y0, y1, fy = axis(ih, oh)
    src = img.astype(np.float64)
    fx, fy = fx[None, :, None], fy[:, None, None]
    p00, p01 = src[y0][:, x0], src[y0][:, x1]
    p10, p11 = src[y1][:, x0], src[y1][:, x1]
    v = ((p01 * (fx * (1 - fy)) + p00 * ((1 - fx) * (1 - fy))) + p11 * (fx * fy)) + p10 * ((1 - fx) * fy)
    return np.trunc(v).astype(np.uint8)


def cubic_weights(t, one):
    # The a = -1 kernel; `one` carries the arithmetic's type.
    return [-((one - t) * t * (one - t)), one - (t * t + t * t) + t * t * t, (t + one - t * t) * t, (t - one) * t * t]


def cubic_taps(n_in, n_out, clamp):
    s = n_in / n_out
    p = np.arange(n_out) * s
    if clamp:
        p = np.clip(p, 0, n_in - 1)
    i = np.trunc(p).astype(int)
    t0 = np.where(p < 1, 0, i - 1)
    t1 = np.where(p >= n_in - 1, n_in - 1, i)
    t2 = np.where(p >= n_in - 2, t1, i + 1)
    t3 = np.where(p >= n_in - 3, t2, i + 2)
    return [t0, t1, t2, t3], p - i


def ref_bicubic_simd(img, ow, oh):
    # 3 channels: float weights and sums, truncated.
    ih, iw = img.shape[:2]
    cols, tx = cubic_taps(iw, ow, True)
    rows, ty = cubic_taps(ih, oh, False)
    f32 = np.float32
    wx = [w.astype(f32) for w in cubic_weights(tx, 1.0)]
    u = ty.astype(f32)
    wy = cubic_weights(u, f32(1))
    src = img.astype(f32)
    out = np.zeros((oh, ow, img.shape[2]), f32)
    for r in range(4):
        h = np.zeros((oh, ow, img.shape[2]), f32)
        for c in range(4):
            h = h + wx[c][None, :, None] * src[rows[r]][:, cols[c]]
        out = out + wy[r][:, None, None] * h
    return np.clip(np.trunc(out), 0, 255).astype(np.uint8)


def ref_area(img, ow, oh):
    ih, iw = img.shape[:2]
    xs, ys = iw / ow, ih / oh
    n = min(int(xs), int(ys))
    sy = np.trunc(np.arange(oh) * ys).astype(int)
    sx = np.trunc(np.arange(ow) * xs).astype(int)
    acc = np.zeros((oh, ow, img.shape[2]), np.int64)
    for dy in range(n):
        for dx in range(n):
            acc += img[sy + dy][:, sx + dx]
    return (acc // (n * n)).astype(np.uint8)


def coverage_matrix(n_in, n_out):
    s = n_in / n_out
    m = np.zeros((n_out, n_in))
    for i in range(n_out):
        p = i * s
        first = int(p)
        end = int(p + s + 0.99999999999)
        lw = (p + s) - int(p + s)
        lw = 1.0 if lw == 0.0 else lw
        for j in range(first, min(end, n_in)):
            m[i, j] = 1.0
        m[i, first] = 1 - (p - first)
        if end - first >= 2 and end - 1 < n_in:
            m[i, end - 1] = lw
    return m


def ref_decimate(img, ow, oh):
    ih, iw = img.shape[:2]
    mx, my = coverage_matrix(iw, ow), coverage_matrix(ih, oh)
    s = np.einsum("yr,xc,rcn->yxn", my, mx, img.astype(np.float64))
    norm = my.sum(1)[:, None, None] * mx.sum(1)[None, :, None]
    return np.trunc(s / norm).astype(np.uint8)


def lanczos3(x):
    x = np.abs(x)
    with np.errstate(invalid="ignore", divide="ignore"):
        v = np.where(x == 0, 1.0, np.sinc(x) * np.sinc(x / 3))
    return np.where(x < 3, v, 0.0)


def contributors(n_in, n_out, support, kernel):
    scale = n_out / n_in
    lists = []
    for i in range(n_out):
        center = i / scale
        reach = support if scale >= 1 else support / scale
        j = np.arange(int(np.ceil(center - reach)), int(np.floor(center + reach)) + 1)
        w = kernel(center - j) if scale >= 1 else kernel((center - j) * scale) * scale
        idx = np.where(j < 0, -j, np.where(j >= n_in, 2 * n_in - j - 1, j))
        if w.sum() != 0:
            w = w / w.sum()
        lists.append((idx, w))
    return lists


def filter_pass(values, lists, axis):
    # values: samples along `axis`; each output sample filters its list (all-equal lists pass through).
    out = []
    for idx, w in lists:
        v = np.take(values, idx, axis=axis).astype(np.float64)
        shape = [1] * values.ndim
        shape[axis] = len(w)
        total = (v * w.reshape(shape)).sum(axis=axis)
        first = np.take(v, [0], axis=axis)
        same = (v == first).all(axis=axis)
        out.append(np.where(same, np.squeeze(first, axis=axis), np.clip(np.trunc(total), 0, 255)))
    return np.stack(out, axis=axis).astype(np.uint8)


def ref_lanczos(img, ow, oh):
    ih, iw = img.shape[:2]
    temp = filter_pass(img, contributors(iw, ow, 3.0, lanczos3), 1)  # each source row into byte columns
    return filter_pass(temp, contributors(ih, oh, 3.0, lanczos3), 0)


def compare(got, ref):
    d = np.abs(got.astype(int) - ref.astype(int))
    return int(d.max()), float((d > 0).mean())


img = rng.integers(0, 256, (120, 160, 3), dtype=np.uint8)
# method, reference, size, largest difference, share of samples that may differ by it
for method, ref_fn, (ow, oh), max_diff, share in [
        (16, ref_bilinear, (96, 72), 0, 0.0), (16, ref_bilinear, (320, 240), 0, 0.0),
        (17, ref_bicubic_simd, (320, 240), 1, 0.002), (17, ref_bicubic_simd, (100, 90), 1, 0.002),
        (14, ref_area, (80, 60), 0, 0.0), (15, ref_decimate, (64, 48), 0, 0.0),
        (8, ref_lanczos, (200, 150), 1, 0.002)]:
    got = run(["resize", 160, 120, ow, oh, 3, method], img)
    nearest = run(["resize", 160, 120, ow, oh, 3, 18], img)
    if got is None or nearest is None:
        continue
    ref = ref_fn(img, ow, oh)
    worst, differing = compare(got.reshape(oh, ow, 3), ref)
    if worst > max_diff or differing > share:
        failures.append(f"method {method} to {ow}x{oh}: differs from its reference by up to {worst} "
                        f"in {differing:.2%} of the samples")
    worst, differing = compare(nearest.reshape(oh, ow, 3), ref)
    if worst <= max_diff and differing <= share:
        failures.append(f"control: nearest neighbour passes the bound of method {method} to {ow}x{oh}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("geometry matches OpenCV/numpy")
