#!/usr/bin/python3
"""Compares the library's filters with scipy.ndimage and OpenCV on random
images: box blur, window mean/maximum/minimum, convolution, median and the
three-box Gaussian. Usage: crosscheck.py <crosscheck_driver>"""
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
TMP = tempfile.mkdtemp(prefix="rg-crosscheck-")
atexit.register(shutil.rmtree, TMP, True)
DTYPES = {"u8": np.uint8, "u16": np.uint16, "f64": np.float64}
failures = []


def run(op, img, kind, *params):
    h, w = img.shape[:2]
    ch = img.shape[2] if img.ndim == 3 else 1
    src, dst = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    img.astype(DTYPES[kind]).tofile(src)
    subprocess.run([DRIVER, op, src, dst, str(w), str(h), str(ch), kind] + [str(p) for p in params], check=True)
    return np.fromfile(dst, dtype=DTYPES[kind]).reshape(img.shape)


def per_channel(img, fn):
    if img.ndim == 2:
        return fn(img)
    return np.stack([fn(img[..., c]) for c in range(img.shape[2])], axis=-1)


def check(name, got, want, tol=0):
    diff = np.abs(got.astype(np.float64) - want.astype(np.float64))
    worst = float(diff.max()) if diff.size else 0.0
    status = "ok" if worst <= tol else "FAIL"
    print(f"{status:4} {name}: max difference {worst:g} (allowed {tol:g})")
    if worst > tol:
        failures.append(name)


def window_sum(plane, n):
    return ndimage.correlate(plane.astype(np.int64), np.ones((n, n), np.int64), mode="nearest")


def round_half_up(v):
    return np.floor(v + 0.5)


def box_widths(sigma, n=3):
    ideal = np.sqrt(sigma * 12.0 * sigma / n + 1.0)
    wl = int(ideal)
    if wl % 2 == 0:
        wl -= 1
    wu = wl + 2
    m = int((12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4) + 0.5)
    return [wl if i < m else wu for i in range(n)]


def three_box(plane, sx, sy):
    """Three passes of a horizontal then vertical running box, rounded half up."""
    out = plane.astype(np.float64)
    for bx, by in zip(box_widths(sx), box_widths(sy)):
        out = round_half_up(ndimage.uniform_filter1d(out, bx, axis=1, mode="nearest"))
        out = round_half_up(ndimage.uniform_filter1d(out, by, axis=0, mode="nearest"))
    return out


rng = np.random.default_rng(20261221)
rgb = rng.integers(0, 256, size=(37, 53, 3), dtype=np.uint8)
grey16 = rng.integers(0, 65536, size=(41, 29), dtype=np.uint16)
grey_d = rng.normal(100.0, 40.0, size=(23, 31))

# Box blur at full amount: the window sum divided by the area, truncated.
for n in (3, 5, 7, 4):
    side = n | 1
    check(f"blur u8 window {n}", run("blur", rgb, "u8", n, 1.0),
          per_channel(rgb, lambda p: window_sum(p, side) // (side * side)))
check("blur u16 window 9", run("blur", grey16, "u16", 9, 1.0), window_sum(grey16, 9) // 81)
# The same mean through separable uniform filters.
mean5 = per_channel(rgb, lambda p: ndimage.uniform_filter1d(
    ndimage.uniform_filter1d(p.astype(np.float64), 5, axis=0, mode="nearest"), 5, axis=1, mode="nearest"))
check("filter arithmetic mean u8 window 5", run("filter", rgb, "u8", 5, 0, 1), np.floor(mean5 + 1e-9))

# Maximum and minimum: scipy and OpenCV (replicated border).
for n in (3, 7):
    k = np.ones((n, n), np.uint8)
    got_max, got_min = run("filter", rgb, "u8", n, 5, 1), run("filter", rgb, "u8", n, 6, 1)
    check(f"maximum u8 window {n} vs scipy", got_max, per_channel(rgb, lambda p: ndimage.maximum_filter(p, n, mode="nearest")))
    check(f"minimum u8 window {n} vs scipy", got_min, per_channel(rgb, lambda p: ndimage.minimum_filter(p, n, mode="nearest")))
    check(f"maximum u8 window {n} vs cv2.dilate", got_max, cv2.dilate(rgb, k, borderType=cv2.BORDER_REPLICATE))
    check(f"minimum u8 window {n} vs cv2.erode", got_min, cv2.erode(rgb, k, borderType=cv2.BORDER_REPLICATE))
check("maximum f64 window 5", run("filter", grey_d, "f64", 5, 5, 1), ndimage.maximum_filter(grey_d, 5, mode="nearest"))

# Convolution: the kernel as laid out is a correlation.
kernel = rng.integers(-3, 4, size=(5, 3)).astype(np.float64)
kfile = os.path.join(TMP, "kernel.f64")
kernel.tofile(kfile)
want = per_channel(rgb, lambda p: ndimage.correlate(p.astype(np.float64), kernel, mode="nearest"))
check("convolve u8 5x3 integer kernel", run("convolve", rgb, "u8", 3, 5, 0, 1.0, kfile), np.clip(want, 0, 255))
kernel_d = rng.normal(0.0, 1.0, size=(3, 7))
kernel_d.tofile(kfile)
check("convolve f64 3x7 kernel", run("convolve", grey_d, "f64", 7, 3, 0, 1.0, kfile),
      ndimage.correlate(grey_d, kernel_d, mode="nearest"), tol=1e-9)

# Median: scipy for every type, OpenCV for 8-bit (its 3 and 5 replicate the border).
for n in (3, 5, 7):
    got = run("median", rgb, "u8", n)
    check(f"median u8 window {n} vs scipy", got, per_channel(rgb, lambda p: ndimage.median_filter(p, n, mode="nearest")))
    if n <= 5:
        check(f"median u8 window {n} vs cv2.medianBlur", got, cv2.medianBlur(rgb, n))
for n in (3, 5):
    check(f"median u16 window {n}", run("median", grey16, "u16", n), ndimage.median_filter(grey16, n, mode="nearest"))
# A window wider than the image: every read clamps.
check("median u8 window 31 on 37 x 53", run("median", rgb, "u8", 31),
      per_channel(rgb, lambda p: ndimage.median_filter(p, 31, mode="nearest")))
check("median f64 window 3", run("median", grey_d, "f64", 3), ndimage.median_filter(grey_d, 3, mode="nearest"))
# An even window n spans n + 1 samples a side and takes rank n^2 / 2 + 1.
check("median f64 window 6 (rank 19 of 7x7)", run("median", grey_d, "f64", 6),
      ndimage.rank_filter(grey_d, 18, size=7, mode="nearest"))

# Three-box Gaussian: three running boxes per direction (uniform_filter1d, nearest).
for sx, sy in ((1.0, 1.0), (2.0, 3.5), (5.0, 2.0)):
    check(f"gaussian box method sigma {sx},{sy}", run("gauss", rgb, "u8", sx, sy, 7),
          per_channel(rgb, lambda p: three_box(p, sx, sy)))

if failures:
    print("failed:", ", ".join(failures))
    sys.exit(1)
print("all comparisons agree")
