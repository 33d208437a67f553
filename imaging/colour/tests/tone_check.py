#!/usr/bin/python3
"""Compares the grey conversions with numpy transcriptions of each weighting and
the automatic 1-bit thresholds with OpenCV and scikit-image.
Usage: tone_check.py <tone_driver>"""
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np
from skimage import filters

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-tone-")
rng = np.random.default_rng(22)
failures = []


def run(op, img, flags=0, *params):
    h, w = img.shape[:2]
    ch = img.shape[2] if img.ndim == 3 else 1
    kind = "u16" if img.dtype == np.uint16 else "u8"
    src, dst = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    img.tofile(src)
    subprocess.run([DRIVER, op, src, dst, str(w), str(h), str(ch), kind, str(flags)] + [str(p) for p in params],
                   check=True)
    return np.fromfile(dst, dtype=np.uint8 if op in ("onebit", "threshold") else img.dtype)


def check(name, ok, detail=""):
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


def rgb_of(img, flags):
    s = img[..., :3].astype(np.uint64)
    return (s[..., 2], s[..., 1], s[..., 0]) if flags & 1 else (s[..., 0], s[..., 1], s[..., 2])


# ---- grey conversions: every weighting, both depths, both orders, 3 and 4 samples ----
for dtype, top in ((np.uint8, 256), (np.uint16, 65536)):
    mask = np.uint64(top - 1)
    for ch in (3, 4):
        img = rng.integers(0, top, size=(23, 31, ch), dtype=np.uint64).astype(dtype)
        img.flat[:ch] = top - 1
        for flags in (0, 1):
            r, g, b = rgb_of(img, flags)
            tag = f"{dtype.__name__} ch{ch} flags{flags}"
            want = ((g * 601 + r * 306 + b * 117) >> np.uint64(10)).astype(dtype)
            got = run("single", img, flags).reshape(want.shape)
            check(f"single fixed {tag}", np.array_equal(got, want))

            want = np.trunc(g.astype(np.float64) * 0.587 + r * 0.299 + b * 0.114).astype(dtype)
            got = run("inplace", img, flags).reshape(img.shape)
            ok = all(np.array_equal(got[..., c], want) for c in range(3))
            if ch == 4:
                ok = ok and np.array_equal(got[..., 3], img[..., 3])
            check(f"in place fixed {tag}", ok)

            for wr, wg, wb in ((0.299, 0.587, 0.114), (0.2126, 0.7152, 0.0722), (1.0, 1.0, 1.0), (0.5, 0.25, 0.0)):
                k = [np.uint64(np.int64(x * 1024.0)) for x in (wr, wg, wb)]
                v = ((r * k[0] + g * k[1] + b * k[2]) & np.uint64(0xFFFFFFFF)) >> np.uint64(10)
                want = (v & mask).astype(dtype)
                got = run("singleweighted", img, flags, wr, wg, wb).reshape(want.shape)
                check(f"single weighted {wr},{wg},{wb} {tag}", np.array_equal(got, want))
                got = run("weighted", img, flags, wr, wg, wb).reshape(img.shape)
                check(f"in place weighted {wr},{wg},{wb} {tag}",
                      all(np.array_equal(got[..., c], want) for c in range(3)))

# ---- automatic thresholds ----
def bimodal(w, h, a, b, spread):
    base = np.where(rng.random((h, w)) < 0.4, a, b)
    return np.clip(base + rng.normal(0, spread, (h, w)), 0, 255).astype(np.uint8)


def threshold(img, mode, arg=0):
    h, w = img.shape
    return int(run("threshold", img, 0, mode, arg).view(np.uint32)[0])


def cross_entropy(img):
    """Minimum cross entropy over bins 1..255 (bin 0 takes no part)."""
    h = np.bincount(img.ravel(), minlength=256).astype(np.float64)
    i = np.arange(256, dtype=np.float64)
    n1, m = h[1:].sum(), (i * h)[1:].sum()
    mu = m / n1
    ih = i * h
    with np.errstate(divide="ignore", invalid="ignore"):
        def part(lo, hi, mean):
            if mean == 0:
                return 0.0
            sel = slice(lo, hi)
            terms = np.where(h[sel] > 0, np.log(i[sel] / mean) * ih[sel], 0.0)
            return float(terms.sum())
        best, t = part(1, 256, mu), 1
        for k in range(2, 256):
            c0, m0 = h[1:k].sum(), ih[1:k].sum()
            mu0 = m0 / c0 if c0 else 0.0
            mu1 = (m - m0) / (n1 - c0) if n1 != c0 else 0.0
            e = part(k, 256, mu1) + part(1, k, mu0)
            if e < best:
                best, t = e, k
    return min(t, 254)


images = [bimodal(101, 67, 60, 170, 18), bimodal(64, 64, 30, 90, 25), bimodal(257, 9, 120, 220, 10),
          rng.integers(0, 256, (40, 40), dtype=np.uint8)]
for i, img in enumerate(images):
    # The reported value is T + 1: the lowest grey that becomes 1.
    t_cv, _ = cv2.threshold(img, 0, 255, cv2.THRESH_BINARY + cv2.THRESH_OTSU)
    t = threshold(img, 4) - 1
    check(f"otsu image {i} vs cv2", t == int(t_cv), f"(library {t}, cv2 {int(t_cv)})")
    t_sk = filters.threshold_otsu(img)
    check(f"otsu image {i} vs skimage", t == int(t_sk), f"(library {t}, skimage {t_sk})")
    check(f"mean image {i}", threshold(img, 2) - 1 == int(img.astype(np.int64).sum() // img.size))
    # Iterative class means and minimum cross entropy are close relatives of
    # skimage's isodata and Li; their stopping rules differ, so loosely.
    t_iso = filters.threshold_isodata(img)
    t = threshold(img, 3) - 1
    check(f"isodata image {i}", abs(t - t_iso) <= 2, f"(library {t}, skimage {t_iso})")
    t = threshold(img, 9) - 1
    want = cross_entropy(img)
    check(f"minimum cross entropy image {i}", t == want, f"(library {t}, transcription {want})")
    hist = np.bincount(img.ravel(), minlength=256)
    for arg in (1, 2500, 5000, 9999, 10000):
        target = np.trunc(arg / 100.0 / 100.0 * img.size)
        want = int(np.argmax(np.cumsum(hist) >= target))
        check(f"percentile {arg} image {i}", threshold(img, 6, arg) == min(want + 1, 255))

# ---- packing: every mode's bits are img >= T + 1, odd widths padded per row ----
for w in (1, 7, 9, 33):
    img = bimodal(w, 5, 70, 180, 30)
    for mode in range(0, 15):
        if mode == 8:
            continue
        cut = threshold(img, mode, 100)
        got = run("onebit", img, 0, mode, 100).reshape(5, (w + 7) // 8)
        want = np.packbits((img >= cut).astype(np.uint8), axis=1)
        check(f"packed mode {mode} width {w}", np.array_equal(got, want))

# ---- adaptive: a transcription of the serpentine moving average ----
img = bimodal(45, 11, 80, 160, 40)
arg = 1500
k, s = (100 - arg / 100.0) / 100.0, float(int(45 * 0.125))
total = s * 127.0
mean = total / s
bits = np.zeros_like(img)
for y in range(img.shape[0]):
    xs = range(45) if y % 2 == 0 else range(44, -1, -1)
    for x in xs:
        v = float(img[y, x])
        total = total - mean + v
        mean = total / s
        bits[y, x] = 0 if mean * k > v else 1
got = run("onebit", img, 0, 8, arg).reshape(11, 6)
check("adaptive serpentine", np.array_equal(got, np.packbits(bits, axis=1)))

print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
