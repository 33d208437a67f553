#!/usr/bin/python3
"""Cross-checks the colour exports against OpenCV, scikit-image and numpy
transcriptions of the library's colour model. The driver runs one export on a
raw image; this script compares.  Usage: colour_crosscheck.py <driver>"""
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import cv2
import numpy as np
from skimage import color

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="colour_xc_")
atexit.register(shutil.rmtree, TMP, True)
FAILURES = []

WHITE = np.array([0.950456, 1.0, 1.088754])
M_RGB2XYZ = np.array([[0.4360747, 0.3850649, 0.1430804], [0.2225045, 0.7168786, 0.0606169],
                      [0.0139322, 0.0971045, 0.7141733]])
M_XYZ2RGB = np.array([[3.1338561, -1.6168667, -0.4906146], [-0.9787684, 1.9161415, 0.033454],
                      [0.0719453, -0.2289914, 1.4052427]])
EPS, KAPPA = 216 / 24389, 24389 / 27


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + (" " + detail if detail else ""))
    if not ok:
        FAILURES.append(name)


def run(export, data, w, h, out_ch, out_dtype, flags=0, mode=1, gamma=0.0, in_ch=3):
    src = os.path.join(TMP, "in.raw")
    dst = os.path.join(TMP, "out.raw")
    np.ascontiguousarray(data).tofile(src)
    r = subprocess.run([DRIVER, "conv", export, src, dst, str(w), str(h), str(in_ch), str(out_ch),
                        str(np.dtype(out_dtype).itemsize), hex(flags), str(mode), repr(gamma)],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"{export}: {r.stderr.strip()}")
    return np.fromfile(dst, dtype=out_dtype).reshape(h, w, out_ch)


def tool(args, dtype=np.uint32):
    dst = os.path.join(TMP, "out.raw")
    r = subprocess.run([DRIVER] + [str(a) for a in args[:1]] + [os.path.join(TMP, "in.raw"), dst] +
                       [str(a) for a in args[1:]], capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"{args[0]}: {r.stderr.strip()}")
    return np.fromfile(dst, dtype=dtype)


def put(data):
    np.ascontiguousarray(data).tofile(os.path.join(TMP, "in.raw"))


def maxdiff(a, b):
    return float(np.max(np.abs(np.asarray(a, np.float64) - np.asarray(b, np.float64))))


# ---- numpy transcriptions of the library's model ----
def srgb_decode(v):
    a = np.abs(v)
    return np.sign(v) * np.where(a <= 0.04045, a / 12.92, ((a + 0.055) / 1.055) ** 2.4)


def srgb_encode(v):
    a = np.abs(v)
    return np.sign(v) * np.where(a <= 0.0031308, 12.92 * a, 1.055 * a ** (1 / 2.4) - 0.055)


def rgb_to_xyz(rgb, scale=255.0):
    return np.clip(srgb_decode(rgb / scale) @ M_RGB2XYZ.T, 0, 1)


def xyz_to_lab(xyz):
    t = xyz / WHITE
    f = np.where(t > EPS, np.cbrt(t), (KAPPA * t + 16) / 116)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], -1)


def xyz_to_luv(xyz):
    d0 = WHITE[0] + 15 * WHITE[1] + 3 * WHITE[2]
    un, vn = 4 * WHITE[0] / d0, 9 * WHITE[1] / d0
    X, Y, Z = xyz[..., 0], xyz[..., 1], xyz[..., 2]
    d = X + 15 * Y + 3 * Z
    with np.errstate(invalid="ignore", divide="ignore"):
        up = np.where(d > 0, 4 * X / d, 0)
        vp = np.where(d > 0, 9 * Y / d, 0)
    t = Y / WHITE[1]
    L = np.where(t >= EPS, 116 * np.cbrt(t) - 16, 116 * (7.787037037037037 * t + 4 / 29) - 16)
    return np.stack([L, 13 * L * (up - un), 13 * L * (vp - vn)], -1)


def histograms(rng):
    w, h = 53, 31
    img = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    put(img)
    got = tool(["hist", w, h, 4, 0]).reshape(4, 256)
    ref = np.stack([np.bincount(img[..., c].ravel(), minlength=256) for c in range(4)])
    check("8-bit channel histograms exact (vs numpy bincount)", np.array_equal(got, ref))
    ref_cv = np.stack([cv2.calcHist([img], [c], None, [256], [0, 256]).ravel() for c in range(4)])
    check("8-bit channel histograms vs cv2.calcHist", np.array_equal(got, ref_cv))
    check("flags 0x600 reads bytes", np.array_equal(tool(["hist", w, h, 4, 0x600]).reshape(4, 256), ref))
    img16 = rng.integers(0, 65536, (h, w, 3), dtype=np.uint16)
    put(img16)
    got = tool(["hist", w, h, 3, 0x200]).reshape(3, 65536)
    check("16-bit channel histograms exact", all(np.array_equal(got[c], np.bincount(img16[..., c].ravel(), minlength=65536))
                                                 for c in range(3)))

    rgb = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    rgb[0, :3] = [[255, 255, 255], [1, 1, 1], [0, 0, 0]]
    put(rgb)
    f = rgb.astype(np.float64)
    br = (((f[..., 1] * 0.587) + f[..., 0] * 0.299) + f[..., 2] * 0.114).astype(np.int64)
    got = tool(["histb", w, h, 3, 0])
    check("brightness histogram exact (green, red, blue order; truncating)",
          np.array_equal(got, np.bincount(br.ravel(), minlength=256)))
    check("brightness of (1,1,1) counts in bin 0", br[0, 1] == 0 and br[0, 0] == 255)
    bgra = np.concatenate([rgb[..., ::-1], np.zeros((h, w, 1), np.uint8)], -1)
    put(bgra)
    check("brightness histogram B G R A (flags 3)", np.array_equal(tool(["histb", w, h, 4, 3]), got))
    put(np.full((1, 2, 3), 65535, np.uint16))
    g16 = tool(["histb", 2, 1, 3, 0x200])
    check("16-bit white counts in bin 65534", g16[65534] == 2 and g16.sum() == 2)

    for width in (13, 16, 1):
        stride = (width + 7) // 8 + 2
        bits = rng.integers(0, 256, (h, stride), dtype=np.uint8)
        put(bits)
        got = tool(["hist1", width, h, stride, 0])
        ones = int(np.unpackbits(bits, axis=1)[:, :width].sum())
        check(f"1-bit histogram width {width} counts only the row's bits", got.tolist() == [width * h - ones, ones])

    d = rng.normal(0, 10, (h, w, 2))
    d[..., 1] = 3.5
    put(d)
    bins = 100
    out = tool(["histd", w, h, 2, bins, 0])
    counts = out[:2 * bins].reshape(2, bins)
    rng_ = out[2 * bins:].view(np.float64)
    lo, hi = d[..., 0].min(), d[..., 0].max()
    ref = np.bincount(np.trunc((d[..., 0].ravel() - lo) / (hi - lo) * (bins - 1)).astype(int), minlength=bins)
    check("double histogram measured range exact", np.array_equal(counts[0], ref))
    check("double histogram reports the measured range", np.allclose(rng_, [lo, 3.5, hi, 3.5], rtol=0, atol=0))
    check("constant channel all in bin 0", counts[1][0] == w * h)
    out = tool(["histd", w, h, 2, bins, 1, -5, 5, 0, 10])
    c1 = out[:bins]
    ref = np.bincount(np.trunc((np.clip(d[..., 0].ravel(), -5, 5) + 5) / 10 * (bins - 1)).astype(int), minlength=bins)
    check("double histogram given range, clamped", np.array_equal(c1, ref))
    out = tool(["histd", w, h, 2, bins, 3, -5, 5, 0, 10])
    keep = d[..., 0][(d[..., 0] >= -5) & (d[..., 0] <= 5)]
    ref = np.bincount(np.trunc((keep + 5) / 10 * (bins - 1)).astype(int), minlength=bins)
    check("double histogram given range, outside not counted", np.array_equal(out[:bins], ref))


def tone(op, img, w, h, ch, flags=0, *args, dtype=np.uint8, expect_fail=False):
    put(img)
    dst = os.path.join(TMP, "out.raw")
    r = subprocess.run([DRIVER, "tone", op, os.path.join(TMP, "in.raw"), dst, str(w), str(h), str(ch), hex(flags)] +
                       [str(a) for a in args], capture_output=True, text=True)
    if expect_fail:
        return r.returncode != 0 and r.stderr.strip().endswith("error 5")
    if r.returncode != 0:
        raise RuntimeError(f"{op}: {r.stderr.strip()}")
    return np.fromfile(dst, dtype=dtype)


def stretch_lut(hist, total, lo_pct, hi_pct, M=255):
    lo, hi = min(max(lo_pct, 0), 100) / 100, min(max(hi_pct, 0), 100) / 100
    L, H = int(total * lo), int((1 - hi) * total)
    low = high = None
    S = 0
    for i in range(M + 1):
        S += int(hist[i])
        if S >= L and low is None:
            low = i
        elif S >= H:
            high = i
            break
    low, high = low or 0, high or 0
    a, b = min(low, high), high
    scale = 0.0 if b == a else M / (b - a)
    i = np.arange(M + 1)
    if hi == 1.0:
        return np.full(M + 1, M)
    if lo == 1.0:
        return np.zeros(M + 1, int)
    return np.clip(np.trunc((i - a) * scale), 0, M).astype(int)


def tables(rng):
    w, h = 41, 23
    ramp = np.tile(np.arange(256, dtype=np.uint8), (1, 1)).reshape(1, 256, 1)
    g2 = tone("gamma", ramp, 256, 1, 1, 0, 2.0)
    ref = np.trunc((np.arange(256) * 0.00390625) ** 0.5 * 256).astype(int)
    check("gamma 2 table (128 -> 181, 255 -> 255)", np.array_equal(g2, ref) and g2[128] == 181 and g2[255] == 255)
    check("gamma 0 is the identity", np.array_equal(tone("gamma", ramp, 256, 1, 1, 0, 0.0), ramp.ravel()))
    check("gamma -0.5 is error 5", tone("gamma", ramp, 256, 1, 1, 0, -0.5, expect_fail=True))
    check("gamma NaN is error 5", tone("gamma", ramp, 256, 1, 1, 0, "nan", expect_fail=True))
    rgba = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    out = tone("gamma", rgba, w, h, 4, 0, 2.0).reshape(h, w, 4)
    check("gamma leaves the fourth channel with flags 0", np.array_equal(out[..., 3], rgba[..., 3])
          and np.array_equal(out[..., :3], ref[rgba[..., :3]]))
    out = tone("gamma", rgba, w, h, 4, 1, 2.0).reshape(h, w, 4)
    check("gamma maps the fourth channel with flags 1", np.array_equal(out, ref[rgba]))

    check("linear curve mode 1, 0/0 is the identity",
          np.array_equal(tone("bc", ramp, 256, 1, 1, 0, 0, 0, 0.5, 1), ramp.ravel()))
    for mode in (2, 3):
        t = tone("bc", ramp, 256, 1, 1, 0, 0.1, 0.4, 0.5, mode).astype(int)
        check(f"linear curve mode {mode} rises, flat below the first point, brightness added", np.all(np.diff(t) >= 0) and t[0] == 25 and t[-1] == 255
              and t[128] == min(255, 128 + int(0.1 * 255)))
    check("spline 0/0 leaves the image", np.array_equal(tone("bc", rgba, w, h, 4, 0, 0, 0, 0.3, 0).reshape(h, w, 4), rgba))
    check("spline brightness -1 gives black", np.all(tone("bc", ramp, 256, 1, 1, 0, -1, 0.2, 0.5, 0) == 0))
    t = tone("bc", ramp, 256, 1, 1, 0, 0, 0.5, 0.5, 0).astype(int)
    check("spline contrast 0.5 is an S curve", t[64] < 64 and t[192] > 192 and np.all(np.diff(t) >= 0))
    out = tone("bc", rgba, w, h, 4, 1, 0.2, 0.3, 0.5, 2).reshape(h, w, 4)
    check("linear curves keep the fourth channel with flags 1", np.array_equal(out[..., 3], rgba[..., 3]))
    check("brightness/contrast NaN is error 5", tone("bc", ramp, 256, 1, 1, 0, "nan", 0, 0.5, 1, expect_fail=True))

    check("invert, all four channels", np.array_equal(tone("invert", rgba, w, h, 4, 0).reshape(h, w, 4), 255 - rgba))
    out = tone("invert", rgba, w, h, 4, 1).reshape(h, w, 4)
    check("invert flags 1 leaves the fourth channel", np.array_equal(out[..., :3], 255 - rgba[..., :3])
          and np.array_equal(out[..., 3], rgba[..., 3]))
    check("invert flags 1 on 3 channels is error 5", tone("invert", rgba[..., :3].copy(), w, h, 3, 1, expect_fail=True))
    luts = rng.integers(0, 256, (4, 256), dtype=np.uint8)
    path = os.path.join(TMP, "luts.raw")
    luts.tofile(path)
    out = tone("luts", rgba, w, h, 4, 0, path).reshape(h, w, 4)
    check("per-channel tables", all(np.array_equal(out[..., c], luts[c][rgba[..., c]]) for c in range(4)))
    img16 = rng.integers(0, 65536, (h, w, 3), dtype=np.uint16)
    l16 = rng.integers(0, 65536, 65536, dtype=np.uint16)
    l16.tofile(path)
    out = tone("lut0", img16, w, h, 3, 0x200, path, dtype=np.uint16).reshape(h, w, 3)
    check("16-bit table on channel 0 only", np.array_equal(out[..., 0], l16[img16[..., 0]])
          and np.array_equal(out[..., 1:], img16[..., 1:]))
    np.arange(256, dtype=np.uint8).tofile(path)
    rgb = rgba[..., :3].copy()
    check("brightness table identity leaves pixels", np.array_equal(tone("blut", rgb, w, h, 3, 0, path).reshape(h, w, 3), rgb))
    np.clip(np.arange(256) + 10, 0, 255).astype(np.uint8).tofile(path)
    out = tone("blut", rgb, w, h, 3, 0, path).reshape(h, w, 3).astype(int)
    m = rgb.astype(int).sum(-1) // 3
    d = np.clip(m + 10, 0, 255) - m
    check("brightness table +10 moves every sample", np.array_equal(out, np.clip(rgb.astype(int) + d[..., None], 0, 255)))
    check("brightness table on 2 channels is error 5", tone("blut", rgb, w, h, 2, 0, path, expect_fail=True))


def corrections(rng):
    w, h = 64, 48
    flat = np.full((h, w, 1), 100, np.uint8)
    check("stretch of a flat 100 image gives 254", np.all(tone("stretch", flat, w, h, 1, 1, 0, 0, 0) == 254))
    img = rng.integers(20, 220, (h, w, 3), dtype=np.uint8)
    check("stretch 100 % high gives 255", np.all(tone("stretch", img, w, h, 3, 7, 0, 100, 0) == 255))
    check("stretch 100 % low gives 0", np.all(tone("stretch", img, w, h, 3, 7, 100, 0, 0) == 0))
    check("stretch 60 % + 50 % is error 5", tone("stretch", img, w, h, 3, 7, 60, 50, 0, expect_fail=True))
    out = tone("stretch", img, w, h, 3, 5, 1.5, 2.5, 0).reshape(h, w, 3)
    ok = np.array_equal(out[..., 1], img[..., 1])
    for c in (0, 2):
        lut = stretch_lut(np.bincount(img[..., c].ravel(), minlength=256), w * h, 1.5, 2.5)
        ok &= np.array_equal(out[..., c], lut[img[..., c]])
    check("per-channel stretch vs transcription, masked channel left", ok)
    img16 = rng.integers(1000, 60000, (h, w, 1), dtype=np.uint16)
    out = tone("stretch", img16, w, h, 1, 0x201, 1, 1, 0, dtype=np.uint16)
    lut = stretch_lut(np.bincount(img16.ravel(), minlength=65536), w * h, 1, 1, 65535)
    check("16-bit stretch vs transcription", np.array_equal(out, lut[img16.ravel()]))
    hist = np.ones(256, np.uint32)
    t = tone("getlut", hist, 256, 1, 1, 0x100, 0, 0, 128)
    check("midpoint 128 on the identity (1 -> 0, 128 -> 127, 255 -> 255)", t[1] == 0 and t[128] == 127 and t[255] == 255)
    t = tone("getlut", hist, 256, 1, 1, 0x100, 0, 0, 0)
    check("midpoint 0 maps 0 to 127", t[0] == 127)
    check("stretched table accepts 60 % + 50 %", tone("getlut", hist, 256, 1, 1, 0, 60, 50, 0).size == 256)

    # Equalisation: the library spreads the cumulative share over 0..255 without OpenCV's
    # subtraction of the first bin and rounding, so OpenCV differs by at most 255 x cdf_min / N + 1.
    grey = np.clip(rng.normal(110, 30, (h, w)), 0, 255).astype(np.uint8)
    out = tone("equalize", grey, w, h, 1, 1, 0, 255).reshape(h, w)
    hist = np.bincount(grey.ravel(), minlength=256)
    cdf = np.cumsum(hist)
    ref = np.trunc(cdf * (255 / grey.size)).astype(int)
    check("equalisation vs transcription (exact)", np.array_equal(out, ref[grey]))
    cv = cv2.equalizeHist(grey)
    tol = 255 * cdf[cdf > 0][0] / grey.size + 1
    check(f"equalisation vs cv2.equalizeHist (within {tol:.2f})", maxdiff(out, cv) <= tol, f"max {maxdiff(out, cv)}")
    out = tone("equalize", grey, w, h, 1, 1, 200, 80).reshape(h, w)
    inr = (grey >= 80) & (grey <= 200)
    hist = np.bincount(grey[inr], minlength=256)
    ref = np.trunc(np.cumsum(hist) * (255 / inr.sum())).astype(int)
    check("equalisation of a range (swapped), outside left", np.array_equal(out[inr], ref[grey[inr]])
          and np.array_equal(out[~inr], grey[~inr]))
    flat = np.full((10, 10, 1), 77, np.uint8)
    check("equalisation of 100 equal samples gives 254", np.all(tone("equalize", flat, 10, 10, 1, 1, 0, 255) == 254))
    rgb = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    out = tone("bequalize", rgb, w, h, 3, 0, 0, 255).reshape(h, w, 3).astype(int)
    m = rgb.astype(int).sum(-1) // 3
    lut = np.cumsum(np.bincount(m.ravel(), minlength=256)) * 255 // m.size
    d = lut[m] - m
    check("brightness equalisation vs transcription", np.array_equal(out, np.clip(rgb + d[..., None], 0, 255)))
    out = tone("bequalize", np.full((10, 10, 3), 77, np.uint8), 10, 10, 3, 0, 0, 255)
    check("brightness equalisation of equal pixels gives 255", np.all(out == 255))

    # Histogram matching against scikit-image's quantile matching.
    from skimage import exposure
    src = np.clip(rng.normal(90, 25, (h, w)), 0, 255).astype(np.uint8)
    refimg = np.clip(rng.gamma(4, 30, (h, w)), 0, 255).astype(np.uint8)
    target = np.bincount(refimg.ravel(), minlength=256).astype(np.uint32)
    path = os.path.join(TMP, "target.raw")
    target.tofile(path)
    out = tone("spec", src, w, h, 1, 1, path).reshape(h, w)
    sk = exposure.match_histograms(src, refimg)
    mad = float(np.mean(np.abs(out.astype(float) - sk)))
    cdf_o = np.cumsum(np.bincount(out.ravel(), minlength=256)) / out.size
    cdf_t = np.cumsum(target) / target.sum()
    check("histogram matching vs skimage match_histograms (mean diff < 2.5 steps, CDF within 0.05)",
          mad < 2.5 and np.max(np.abs(cdf_o - cdf_t)) < 0.05, f"mean {mad:.2f} cdf {np.max(np.abs(cdf_o - cdf_t)):.3f}")
    np.bincount(src.ravel(), minlength=256).astype(np.uint32).tofile(path)
    check("histogram matching to its own histogram leaves the image", np.array_equal(tone("spec", src, w, h, 1, 1, path).reshape(h, w), src))
    check("histogram matching with mask 0 leaves the image", np.array_equal(tone("spec", src, w, h, 1, 0, path).reshape(h, w), src))
    np.zeros(256, np.uint32).tofile(path)
    check("histogram matching to an empty target is error 5", tone("spec", src, w, h, 1, 1, path, expect_fail=True))

    out = tone("bstretch", rgb, w, h, 3, 0, 1, 1, 0).reshape(h, w, 3).astype(int)
    lut = stretch_lut(np.bincount(m.ravel(), minlength=256), m.size, 1, 1)
    d = lut[m] - m
    check("brightness stretch vs transcription", np.array_equal(out, np.clip(rgb + d[..., None], 0, 255)))
    out = tone("bstretch", rgb, w, h, 3, 0x200, 1, 1, 0).reshape(h, w, 3)
    lo = (rgb.max(-1).astype(int) + rgb.min(-1)) >> 1
    check("lightness stretch widens the lightness range", ((out.max(-1).astype(int) + out.min(-1)) >> 1).std() > lo.std())
    out = tone("sstretch", rgb // 2 + 60, w, h, 3, 0, 1, 1, 0).reshape(h, w, 3)
    sat = lambda a: (a.max(-1).astype(float) - a.min(-1)) / np.maximum(a.max(-1), 1)
    check("saturation stretch raises the saturation", sat(out).mean() > sat(rgb // 2 + 60).mean())
    check("colour stretch of 2 channels is error 5", tone("bstretch", rgb, w, h, 2, 0, 1, 1, 0, expect_fail=True))


def ciede2000_lch(L1, C1, h1, L2, C2, h2):
    """The library's CIEDE2000 on L, C, h as given (no rescaling of a before C and h are formed)."""
    Lm, Cm = (L1 + L2) / 2, (C1 + C2) / 2
    dh = h2 - h1
    if abs(dh) > np.pi:
        dh += 2 * np.pi if h1 >= h2 else -2 * np.pi
    Hm = (h1 + h2) / 2 + (np.pi if abs(h1 - h2) > np.pi else 0)
    Hd = np.degrees(Hm) % 360
    dL, dC, dH = L2 - L1, C2 - C1, 2 * np.sqrt(C1 * C2) * np.sin(dh / 2)
    SL = 1 + 0.015 * (Lm - 50) ** 2 / np.sqrt(20 + (Lm - 50) ** 2)
    SC = 1 + 0.045 * Cm
    H = np.radians(Hd)
    T = (1 - 0.17 * np.cos(H - np.radians(30)) + 0.24 * np.cos(2 * H) + 0.32 * np.cos(3 * H + np.radians(6))
         - 0.20 * np.cos(4 * H - np.radians(63)))
    SH = 1 + 0.015 * Cm * T
    dT = np.radians(30) * np.exp(-((Hd - 275) / 25) ** 2)
    RC = 2 * np.sqrt(Cm ** 7 / (Cm ** 7 + 25.0 ** 7))
    RT = -RC * np.sin(2 * dT)
    l, c, hh = dL / SL, dC / SC, dH / SH
    return np.sqrt(l * l + c * c + hh * hh + RT * c * hh)


def matching(rng):
    rows, ref = [], []
    for _ in range(40):
        a, b = rng.integers(0, 256, 3), rng.integers(0, 256, 3)
        rows.append(list(a) + list(b) + [0])
        la, lb = (xyz_to_lab(np.clip((np.array(v) / 255.0) @ M_RGB2XYZ.T, 0, 1)) for v in (a, b))
        ref.append(ciede2000_lch(la[0], np.hypot(la[1], la[2]), np.arctan2(la[2], la[1]),
                                 lb[0], np.hypot(lb[1], lb[2]), np.arctan2(lb[2], lb[1])))
    for _ in range(20):
        a, b = rng.uniform([0, -80, -80], [100, 80, 80]), rng.uniform([0, -80, -80], [100, 80, 80])
        rows.append(list(a) + list(b) + [2])
        ref.append(ciede2000_lch(a[0], np.hypot(a[1], a[2]), np.arctan2(a[2], a[1]),
                                 b[0], np.hypot(b[1], b[2]), np.arctan2(b[2], b[1])))
    rows += [[50, 20, 0.5, 50, 20, 0.5 + 2 * np.pi, 3], [1, 2, 3, 1, 2, 3, 4], [1, 2, 3, 1, 2, 4, 4]]
    put(np.array(rows, np.float64))
    dst = os.path.join(TMP, "out.raw")
    subprocess.run([DRIVER, "deltae", os.path.join(TMP, "in.raw"), dst], check=True)
    out = np.fromfile(dst, np.float64).reshape(-1, 2)
    check("delta E from RGB and Lab vs CIEDE2000 transcription (1e-9)", maxdiff(out[:60, 0], ref) < 1e-9
          and np.all(out[:60, 1] == 0))
    lab_rows = np.array(rows[40:60])
    sk = color.deltaE_ciede2000(lab_rows[:, :3], lab_rows[:, 3:6])
    check("delta E within 5 % of skimage's CIEDE2000 (which rescales a first)",
          np.all(np.abs(out[40:60, 0] - sk) <= 0.05 * sk + 0.05), f"max rel {np.max(np.abs(out[40:60, 0] - sk) / sk):.3f}")
    check("hues 2 pi apart give delta E 0", abs(out[60, 0]) < 1e-9)
    check("identical colours give 0 at once, space 4 otherwise error 5", out[61, 0] == 0 and out[62].tolist() == [0, 5])

    pal = rng.integers(0, 256, (16, 4), dtype=np.uint8)
    pal[5] = pal[9]
    cols = rng.integers(0, 256, (300, 3), dtype=np.uint8)
    cols[:2] = pal[9][2::-1], pal[3][2::-1]
    path = os.path.join(TMP, "pal.raw")
    pal.tofile(path)
    put(cols)
    dst = os.path.join(TMP, "out.raw")
    subprocess.run([DRIVER, "match", path, os.path.join(TMP, "in.raw"), dst], check=True)
    got = np.fromfile(dst, np.uint32)
    rgbpal = pal[:, 2::-1].astype(int)
    d = ((cols[:, None, :].astype(int) - rgbpal[None]) ** 2).sum(-1)
    check("nearest palette colour (first on ties) for 300 colours past the cache bound",
          np.array_equal(got[:300], d.argmin(1)) and got[0] == 5 and got[1] == 3)
    check("null matcher: all bits set and error 5; destroy NULL: FALSE, 5",
          got[300:305].tolist() == [0xFFFFFFFF, 5, 1, 0, 5])
    check("colour compare: equal, top byte at tolerance 0 and 1, distance 3", got[305:].tolist() == [1, 0, 1, 1, 0])
    open(path, "wb").close()
    subprocess.run([DRIVER, "match", path, os.path.join(TMP, "in.raw"), dst], check=True)
    check("matcher without a palette answers 0", np.all(np.fromfile(dst, np.uint32)[:300] == 0))


def engine(op, src, *args, second=None):
    h, w = src.shape
    put(src.astype(np.float64))
    extra = []
    if second is not None:
        path = os.path.join(TMP, "second.raw")
        second.astype(np.float64).tofile(path)
        extra = [path]
    dst = os.path.join(TMP, "out.raw")
    r = subprocess.run([DRIVER, op, os.path.join(TMP, "in.raw"), dst, str(w), str(h)] + [str(a) for a in args] + extra,
                       capture_output=True, text=True)
    if r.returncode != 0:
        return r.stderr.strip()
    return np.fromfile(dst, np.float64).reshape(h, w)


def bilateral_grid_ref(src, edge, s, r, envelope, clamp):
    """numpy transcription of the grid filter: splat, three axes of two passes, slice."""
    H, W = src.shape
    mn = edge.min()
    ext = edge.max() - mn
    gw, gh, gd = int((W - 1) / s) + 5, int((H - 1) / s) + 5, int(ext / r) + 5
    V = np.zeros((gh, gw, gd))
    Wt = np.zeros((gh, gw, gd))
    ys, xs = np.mgrid[0:H, 0:W]
    gx = np.trunc(xs / s + 0.5).astype(int) + 2
    gy = np.trunc(ys / s + 0.5).astype(int) + 2
    gz = np.trunc((edge - mn) / r + 0.5).astype(int) + 2
    np.add.at(V, (gy, gx, gz), src)
    np.add.at(Wt, (gy, gx, gz), 1.0)
    inner = (slice(1, -1), slice(1, -1), slice(1, -1))
    for axis in (1, 0, 2):  # x, y, value in array axes
        for _ in range(2):
            sl = lambda o: tuple(slice(1 + o, g - 1 + o) if a == axis else slice(1, g - 1)
                                 for a, g in enumerate(V.shape))
            with np.errstate(invalid="ignore", divide="ignore"):
                M = np.where(Wt != 0, V / np.where(Wt != 0, Wt, 1), 0.0)
            nv, nw = np.zeros_like(V), np.zeros_like(Wt)
            for S, D in ((V, nv), (Wt, nw)):
                sym = (S[sl(-1)] + S[sl(1)] + 2 * S[sl(0)]) * 0.25
                up = (2 * S[sl(0)] + S[sl(1)]) * 0.25
                down = (2 * S[sl(0)] + S[sl(-1)]) * 0.25
                if not envelope:
                    D[inner] = sym
                elif axis == 2:
                    D[inner] = up
                else:
                    mp, mm, m0 = M[sl(1)], M[sl(-1)], M[sl(0)]
                    D[inner] = np.select([(mp > m0) & (mm > m0), (mp > m0) & (mm < m0), (mp < m0) & (mm > m0)],
                                         [sym, up, down], S[sl(0)] * 0.5)
            V, Wt = nv, nw
    fx, fy, fz = xs / s + 2, ys / s + 2, (edge - mn) / r + 2
    ix = np.minimum(np.trunc(fx).astype(int), gw - 1)
    iy = np.minimum(np.trunc(fy).astype(int), gh - 1)
    iz = np.minimum(np.trunc(fz).astype(int), gd - 1)
    ax, ay = fx - ix, fy - iy
    ix1, iy1 = np.minimum(ix + 1, gw - 1), np.minimum(iy + 1, gh - 1)

    def tri(z0, z1, az, only0=None):
        val = np.zeros_like(src)
        wt = np.zeros_like(src)
        for cx, wx in ((ix, 1 - ax), (ix1, ax)):
            for cy, wy in ((iy, 1 - ay), (iy1, ay)):
                for cz, wz in ((z0, 1 - az), (z1, az)):
                    k = wx * wy * wz
                    if only0 is not None:
                        k = np.where(only0, np.where(cz is z0, wx * wy * (1 - az), 0), k)
                    val += k * V[cy, cx, cz]
                    wt += k * Wt[cy, cx, cz]
        return val, wt

    if envelope:
        izr = np.minimum(np.trunc(fz + 0.5).astype(int), gd - 1)
        upper = izr != iz
        v1, w1 = tri(iz, np.minimum(iz + 1, gd - 1), fz - iz)
        z = izr
        v2 = np.zeros_like(src)
        w2 = np.zeros_like(src)
        for cx, wx in ((ix, 1 - ax), (ix1, ax)):
            for cy, wy in ((iy, 1 - ay), (iy1, ay)):
                k = wx * wy * (1 - (fz - z))
                v2 += k * V[cy, cx, z]
                w2 += k * Wt[cy, cx, z]
        val, wt = np.where(upper, v2, v1), np.where(upper, w2, w1)
    else:
        val, wt = tri(iz, np.minimum(iz + 1, gd - 1), fz - iz)
    with np.errstate(invalid="ignore", divide="ignore"):
        res = val / wt
    if clamp:
        res = np.where(np.isnan(res), 0, np.clip(res, 0, 1))
    return res


def box_mean(X, r):
    def line(a, axis):
        n = a.shape[axis]
        c = np.cumsum(np.concatenate([np.zeros_like(np.take(a, [0], axis)), a], axis), axis)
        i = np.arange(n)
        lo, hi = np.maximum(0, i - r), np.minimum(n - 1, i + r)
        out = np.take(c, hi + 1, axis) - np.take(c, lo, axis)
        shape = [1, 1]
        shape[axis] = n
        return out / (hi - lo + 1).reshape(shape)
    return line(line(X, 1), 0)


def guided_ref(p, I, r, eps):
    mI, mP = box_mean(I, r), box_mean(p, r)
    cov = box_mean(I * p, r) - mI * mP
    var = box_mean(I * I, r) - mI * mI + (eps * eps if eps else 0)
    a = np.where(var == 0, 0, cov / np.where(var == 0, 1, var))
    b = mP - a * mI
    return box_mean(a, r) * I + box_mean(b, r)


def edge_aware(rng):
    h, w = 29, 37
    img = rng.uniform(0, 1, (h, w))
    img[:, w // 2:] += 2
    for envelope in (0, 1):
        for s_, r_ in ((4.0, 0.25), (2.5, 0.5)):
            got = engine("bgrid", img, s_, r_, envelope, 0)
            ref = bilateral_grid_ref(img, img, s_, r_, envelope, False)
            check(f"bilateral grid {'envelope' if envelope else 'plain'} s {s_} r {r_} vs transcription (1e-9)",
                  maxdiff(got, ref) < 1e-9, f"max {maxdiff(got, ref):.2e}")
    got = engine("bgrid", img, 4.0, 1.0, 0, 0)
    check("bilateral grid smooths each side and keeps the step", np.std(got[:, :w // 2 - 3]) < 0.5 * np.std(img[:, :w // 2 - 3])
          and got[:, w // 2 + 3:].mean() - got[:, :w // 2 - 3].mean() > 1.8)
    guide = rng.uniform(0, 3, (h, w))
    got = engine("bgrid", img, 3.0, 0.3, 0, 1, second=guide)
    check("cross bilateral grid with clamping vs transcription (1e-9)",
          maxdiff(got, bilateral_grid_ref(img, guide, 3.0, 0.3, False, True)) < 1e-9)
    const = np.full((h, w), 0.4)
    got = engine("bgrid", const, 4.0, 0.1, 0, 0)
    check("bilateral grid of a constant plane stays constant", maxdiff(got, 0.4) < 1e-12)
    bad = engine("bgrid", img, 0.0, 0.1, 0, 0)
    check("bilateral grid with spatial sampling 0 is error 5", bad == "bgrid failed: error 5", str(bad))
    bad = engine("bgrid", img, 4.0, float("nan"), 0, 0)
    check("bilateral grid with NaN range sampling is error 5", bad == "bgrid failed: error 5", str(bad))

    for r_, eps in ((0, 0.0), (0, 0.1), (2, 0.0), (3, 0.05), (5, 1.0)):
        got = engine("guided", img, r_, eps)
        ref = guided_ref(img, img, r_, eps)
        check(f"guided filter self-guided r {r_} eps {eps} vs transcription (1e-9)", maxdiff(got, ref) < 1e-9,
              f"max {maxdiff(got, ref):.2e}")
    got = engine("guided", img, 3, 0.2, second=guide)
    check("guided filter with a separate guide vs transcription (1e-9)", maxdiff(got, guided_ref(img, guide, 3, 0.2)) < 1e-9)
    check("guided filter radius 0 returns the input", maxdiff(engine("guided", img, 0, 0.3), img) < 1e-12)
    check("guided filter of a constant stays constant", maxdiff(engine("guided", const, 4, 0.01), 0.4) < 1e-12)
    try:
        import cv2.ximgproc  # noqa: F401  (OpenCV contrib, when present)
        gf = cv2.ximgproc.guidedFilter(guide.astype(np.float32), img.astype(np.float32), 3, 0.2 ** 2)
        got = engine("guided", img, 3, 0.2, second=guide)
        check("guided filter vs OpenCV contrib in the interior (1e-3)", maxdiff(got[6:-6, 6:-6], gf[6:-6, 6:-6]) < 1e-3)
    except (ImportError, AttributeError):
        pass


def tone_map_ref(img, contrast, radius, eps):
    c = img.astype(np.float64)
    I = (c[..., 1] * 40 + c[..., 0] * 20 + c[..., 2]) / 61
    with np.errstate(divide="ignore"):
        L = np.where(I > 0, np.log10(np.where(I > 0, I, 1)), 0)
    B = guided_ref(L, L, max(radius, 2), min(max(eps, 0), 1))
    D = L - B
    s = np.log10(contrast) / np.sqrt(B.max() - B.min())
    N = 10 ** (s * B + D)
    ratio = np.where(I == 0, 0, N / np.where(I == 0, 1, I))
    scale = 1 / 10 ** (B.max() * s)
    with np.errstate(invalid="ignore"):
        v = 255 * (scale * c * ratio[..., None]) ** (1 / 2.2)
    return np.trunc(np.clip(np.nan_to_num(v), 0, 255)).astype(np.uint8)


def tone_mapping(rng):
    h, w = 33, 45
    ys, xs = np.mgrid[0:h, 0:w]
    img = np.clip(np.stack([xs * 5 + 10, ys * 6 + 20, (xs + ys) * 3], -1) + rng.integers(0, 30, (h, w, 3)), 0, 255).astype(np.uint8)
    img[0, 0] = 0
    got = tone("tonemap", img, w, h, 3, 0, 5.0, 4, 0.1).reshape(h, w, 3)
    ref = tone_map_ref(img, 5.0, 4, 0.1)
    check("tone mapping (double planes) vs transcription (within one level)", maxdiff(got, ref) <= 1, f"max {maxdiff(got, ref)}")
    check("tone mapping: black stays black", got[0, 0].tolist() == [0, 0, 0])
    gotf = tone("tonemap", img, w, h, 3, 1, 5.0, 4, 0.1).reshape(h, w, 3)
    check("tone mapping float planes within two levels of double", maxdiff(gotf, got) <= 2, f"max {maxdiff(gotf, got)}")
    # A black pixel keeps log 0 while the others shift, so the invariance holds for images without one.
    lit = img.copy()
    lit[0, 0] = 1
    g8 = tone("tonemap", lit, w, h, 3, 0, 5.0, 4, 0.1).reshape(h, w, 3)
    g16 = tone("tonemap", lit.astype(np.uint16) * 200, w, h, 3, 0x200, 5.0, 4, 0.1).reshape(h, w, 3)
    check("16-bit input scaled by a constant gives the 8-bit result (within one level)", maxdiff(g16, g8) <= 1,
          f"max {maxdiff(g16, g8)}")
    check("radius 0 behaves as 2, epsilon 5 as 1",
          np.array_equal(tone("tonemap", img, w, h, 3, 0, 5.0, 0, 5.0), tone("tonemap", img, w, h, 3, 0, 5.0, 2, 1.0)))
    check("tone mapping of 4 channels is error 5", tone("tonemap", img, w, h, 4, 0, 5.0, 4, 0.1, expect_fail=True))


def retinex(rng):
    h, w = 31, 43
    ys, xs = np.mgrid[0:h, 0:w]
    img = np.clip(40 + xs * 3 + 60 * (ys > h // 2) + rng.normal(0, 8, (h, w)), 0, 255)
    u8 = img.astype(np.uint8)
    u8[0, 0] = 0
    L8 = np.where(u8 > 0, np.log(np.maximum(u8, 1).astype(np.float64)), 0)
    ln255 = np.log(255.0)

    def two_pass(L, first, second, gamma):
        il = first(L)
        refl = L - il + ln255
        d = second(refl)
        v = np.exp((d - ln255) + il / gamma + (1 - 1 / gamma) * ln255)
        return np.clip(np.nan_to_num(v), 0, 255)

    for flags, data, dtype in ((0, u8, np.uint8), (0x400, u8.astype(np.float64), np.float64),
                               (0x600, u8.astype(np.float32), np.float32)):
        got = tone("retinex", data, w, h, 1, flags, 1, 4, 0.2, 0, 0, 2.0, dtype=dtype).reshape(h, w)
        ref = two_pass(L8, lambda a: guided_ref(a, a, 4, 0.2), lambda a: guided_ref(a, a, 4, 0.2), 2.0)
        if dtype == np.uint8:
            ref = np.trunc(ref)
        check(f"Retinex guided ({np.dtype(dtype).name}) vs transcription", maxdiff(got, ref) <= (1 if dtype == np.uint8 else 1e-3),
              f"max {maxdiff(got, ref):.2e}")
    for method in (2, 3, 1000):
        got = tone("retinex", u8.astype(np.float64), w, h, 1, 0x400, method, 4, 0.3, 3, 0.5, 1.5, dtype=np.float64).reshape(h, w)
        ref = two_pass(L8, lambda a: bilateral_grid_ref(a, a, 4, 0.3, True, False),
                       lambda a: bilateral_grid_ref(a, a, 3, 0.5, False, False), 1.5)
        check(f"Retinex bilateral method {method} vs transcription (1e-6)", maxdiff(got, ref) < 1e-6, f"max {maxdiff(got, ref):.2e}")
    # Method 0 through the library's own Gaussian engine: checked against the engine's blur (the
    # driver's gauss op) and the restoration and stretch formulas.
    got = tone("retinex", u8.astype(np.float64), w, h, 1, 0x400, 0, 2.0, 1.5, 0.1, 50.0, dtype=np.float64).reshape(h, w)
    I = u8.astype(np.float64)
    R = np.zeros_like(I)
    for sigma in (3.0, 15.0, 80.0):
        G = scipy_gauss(I, sigma)
        R += (np.log(I + 1) - np.log(G + 1)) * 0.3333333333333333
    R = (np.log(50.0 * (I + 1)) - np.log(I + 1)) * R * 2.0 + 0.1
    t = np.trunc(R)
    dev = np.sqrt(np.mean((t - R.mean()) ** 2))
    low, span = R.mean() - 1.5 * dev, 3.0 * dev
    ref = np.clip((R - low) / span * 255, 0, 255)
    d = np.abs(got - ref)
    check("Retinex Gaussian (double) vs scipy-blur transcription (mean < 3 levels)", d.mean() < 3, f"mean {d.mean():.2f}")
    out8 = tone("retinex", u8, w, h, 1, 0, 0, 2.0, 1.5, 0.1, 50.0).reshape(h, w)
    check("Retinex Gaussian 8-bit within a few levels of double", np.mean(np.abs(out8 - got)) < 4)
    check("Retinex of 16-bit is error 5", tone("retinex", u8.astype(np.uint16), w, h, 1, 0x200, 1, 4, 0.2, 0, 0, 2.0,
                                                dtype=np.uint16, expect_fail=True))
    check("Retinex with NaN epsilon is error 5", tone("retinex", u8, w, h, 1, 0, 1, 4, "nan", 0, 0, 2.0, expect_fail=True))


def scipy_gauss(I, sigma):
    from scipy import ndimage
    return ndimage.gaussian_filter(I, sigma, mode="nearest", truncate=4.0)


def main():
    rng = np.random.default_rng(7)
    w, h = 61, 47
    rgb = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    rgb[0, :8] = [[0, 0, 0], [255, 255, 255], [255, 0, 0], [0, 255, 0], [0, 0, 255], [128, 128, 128],
                  [1, 1, 1], [254, 1, 127]]
    rgbf = rgb.astype(np.float64)

    # HSV: OpenCV's float formula is the same; V stays in 0..255 here.
    hsv = run("RGBToHSL", rgb, w, h, 3, np.float64, flags=1)
    ref = cv2.cvtColor(rgb.astype(np.float32) / 255, cv2.COLOR_RGB2HSV).astype(np.float64)
    ref[..., 2] *= 255
    dh = np.abs(hsv[..., 0] - ref[..., 0])
    dh = np.minimum(dh, 360 - dh)
    check("RGB->HSV vs cv2 (H 1e-3 deg, S 1e-5, V 1e-3)",
          dh.max() < 1e-3 and maxdiff(hsv[..., 1], ref[..., 1]) < 1e-5 and maxdiff(hsv[..., 2], ref[..., 2]) < 1e-3)

    # HSL: OpenCV gives H L S; the library marks grey with H = -1 where OpenCV gives 0.
    hsl = run("RGBToHSL", rgb, w, h, 3, np.float64)
    ref = cv2.cvtColor(rgb.astype(np.float32) / 255, cv2.COLOR_RGB2HLS).astype(np.float64)
    grey = (rgb.max(-1) == rgb.min(-1))
    dh = np.abs(hsl[..., 0] - ref[..., 0])
    dh = np.minimum(dh, 360 - dh)
    check("RGB->HSL vs cv2 (chromatic H 1e-3 deg, S and L 1e-5; grey H = -1)",
          dh[~grey].max() < 1e-3 and maxdiff(hsl[..., 1], ref[..., 2]) < 1e-5 and maxdiff(hsl[..., 2], ref[..., 1]) < 1e-5
          and np.all(hsl[grey][:, 0] == -1))
    check("HSL of black, white, red", np.allclose(hsl[0, 0], [-1, 0, 0]) and np.allclose(hsl[0, 1], [-1, 0, 1])
          and np.allclose(hsl[0, 2], [0, 1, 0.5]))

    for label, flags, dtype in (("double", 0, np.float64), ("16-bit", 0x200, np.uint16), ("float", 0x600, np.float32)):
        for var, vbit in (("HSL", 0), ("HSV", 1)):
            mid = run("RGBToHSL", rgb, w, h, 3, dtype, flags=flags | vbit)
            back = run("HSLToRGB", mid, w, h, 3, np.uint8, flags=flags | vbit)
            check(f"RGB->{var}->RGB {label} round trip within one step", maxdiff(back, rgb) <= 1,
                  f"max {maxdiff(back, rgb)}")
    h16 = run("RGBToHSL", rgb, w, h, 3, np.uint16, flags=0x200)
    check("16-bit HSL of black and red", list(h16[0, 0]) == [0, 0, 0] and list(h16[0, 2]) == [0, 10000, 5000])

    # YCbCr: the JPEG equations centred on 128; OpenCV's float form centres on 127.5 (half of 255)
    # and rounds its factors to three decimals.
    ycc = run("RGBToYCC", rgb, w, h, 3, np.float64)
    ref = cv2.cvtColor(rgb.astype(np.float32) / 255, cv2.COLOR_RGB2YCrCb).astype(np.float64) * 255
    ref[..., 1:] += 0.5
    dy, dcb, dcr = maxdiff(ycc[..., 0], ref[..., 0]), maxdiff(ycc[..., 1], ref[..., 2]), maxdiff(ycc[..., 2], ref[..., 1])
    check("RGB->YCC vs cv2 (Y 1e-3, Cb Cr 0.15 of a step)", dy < 1e-3 and dcb < 0.15 and dcr < 0.15,
          f"max {dy:.2e} {dcb:.2e} {dcr:.2e}")
    Y = 0.299 * rgbf[..., 0] + 0.587 * rgbf[..., 1] + 0.114 * rgbf[..., 2]
    check("RGB->YCC vs transcription (exact)", maxdiff(ycc[..., 0], Y) < 1e-12)
    yccf = run("RGBToYCC", rgb, w, h, 3, np.float32, flags=0x600)
    check("RGB->YCC float is the double rounded", np.array_equal(yccf, ycc.astype(np.float32)))
    for label, data, flags in (("double", ycc, 0), ("float", yccf, 0x600)):
        back = run("YCCToRGB", data, w, h, 3, np.uint8, flags=flags)
        check(f"RGB->YCC->RGB {label} within one step", maxdiff(back, rgb) <= 1, f"max {maxdiff(back, rgb)}")
    edge = np.array([[[0, 128, 128], [255, 128, 128], [300, 400, -50]]], np.float64)
    out = run("YCCToRGB", edge, 3, 1, 3, np.uint8)
    check("YCC black, white, clamped", out[0, 0].tolist() == [0, 0, 0] and out[0, 1].tolist() == [255, 255, 255]
          and out[0, 2].tolist() == [50, 255, 255], str(out.tolist()))

    # XYZ: the library's matrix (D50 primaries) and sRGB curve, clamped.
    xyz = run("RGBToXYZ", rgb, w, h, 3, np.float64)
    check("RGB->XYZ vs transcription (1e-12)", maxdiff(xyz, rgb_to_xyz(rgbf)) < 1e-12)
    rgba = np.concatenate([rgb, np.full((h, w, 1), 77, np.uint8)], -1)
    xyz4 = run("RGBToXYZ", rgba, w, h, 3, np.float64, in_ch=4)
    check("RGB->XYZ reads RGBA and skips alpha", np.array_equal(xyz4, xyz))
    rgb16 = rgb.astype(np.uint16) * 257
    xyz16 = run("RGBToXYZ", rgb16, w, h, 3, np.float64, flags=0x200)
    check("16-bit RGB->XYZ equals 8-bit (1e-12)", maxdiff(xyz16, xyz) < 1e-12)
    back = run("XYZToRGB", xyz, w, h, 3, np.uint8)
    check("RGB->XYZ->RGB within one step (truncating)", maxdiff(back, rgb) <= 1, f"max {maxdiff(back, rgb)}")
    back4 = run("XYZToRGB", xyz, w, h, 4, np.uint8)
    check("XYZ->RGB 4 channels leaves the fourth untouched", np.array_equal(back4[..., :3], back)
          and np.all(back4[..., 3] == 0))
    lin = run("RGBToXYZ", rgb, w, h, 3, np.float64, mode=0)
    check("mode 0 is linear", maxdiff(lin, np.clip(rgbf / 255 @ M_RGB2XYZ.T, 0, 1)) < 1e-12)
    check("mode 7 behaves as mode 0", np.array_equal(run("RGBToXYZ", rgb, w, h, 3, np.float64, mode=7), lin))
    g22 = run("RGBToXYZ", rgb, w, h, 3, np.float64, mode=3, gamma=2.2)
    check("mode 3 gamma 2.2", maxdiff(g22, np.clip((rgbf / 255) ** 2.2 @ M_RGB2XYZ.T, 0, 1)) < 1e-12)
    check("mode 3 gamma 0 gives black", np.all(run("RGBToXYZ", rgb, w, h, 3, np.float64, mode=3, gamma=0.0) == 0))

    # Lab and Luv: scikit-image with its D65 white (the library's white differs by < 2e-5).
    xyzr = rng.uniform(0, 1, (h, w, 3))
    lab = run("XYZToLab", xyzr, w, h, 3, np.float64)
    check("XYZ->Lab vs transcription (1e-12)", maxdiff(lab, xyz_to_lab(xyzr)) < 1e-12)
    check("XYZ->Lab vs skimage D65 (0.01)", maxdiff(lab, color.xyz2lab(xyzr, illuminant="D65")) < 0.01,
          f"max {maxdiff(lab, color.xyz2lab(xyzr, illuminant='D65')):.2e}")
    xyzb = run("LabToXYZ", lab, w, h, 3, np.float64)
    check("Lab->XYZ inverts (1e-9)", maxdiff(xyzb, xyzr) < 1e-9)
    check("Lab->XYZ vs skimage D65 (1e-4)", maxdiff(xyzb, color.lab2xyz(lab, illuminant="D65")) < 1e-4)
    luv = run("XYZToLuv", xyzr, w, h, 3, np.float64)
    check("XYZ->Luv vs transcription (1e-9)", maxdiff(luv, xyz_to_luv(xyzr)) < 1e-9)
    check("XYZ->Luv vs skimage D65 (0.02)", maxdiff(luv, color.xyz2luv(xyzr, illuminant="D65")) < 0.02,
          f"max {maxdiff(luv, color.xyz2luv(xyzr, illuminant='D65')):.2e}")
    check("Luv->XYZ inverts (1e-9)", maxdiff(run("LuvToXYZ", luv, w, h, 3, np.float64), xyzr) < 1e-9)
    zero = run("XYZToLuv", np.zeros((1, 2, 3)), 2, 1, 3, np.float64)
    check("XYZ 0 gives Luv 0", np.all(zero == 0))
    check("Luv L 0 gives XYZ 0", np.all(run("LuvToXYZ", np.zeros((1, 2, 3)), 2, 1, 3, np.float64) == 0))

    lch = run("LabToLCH", lab, w, h, 3, np.float64)
    ref = color.lab2lch(lab)
    ref[..., 2] = np.where(ref[..., 2] > np.pi, ref[..., 2] - 2 * np.pi, ref[..., 2])
    check("Lab->LCH vs skimage (hue in -pi..pi, 1e-12)", maxdiff(lch, ref) < 1e-12)
    check("LCH->Lab inverts (1e-9)", maxdiff(run("LCHToLab", lch, w, h, 3, np.float64), lab) < 1e-9)
    lchu = run("LuvToLCH", luv, w, h, 3, np.float64)
    check("LCH->Luv inverts (1e-9)", maxdiff(run("LCHToLuv", lchu, w, h, 3, np.float64), luv) < 1e-9)

    lab8 = run("RGBToLab", rgb, w, h, 3, np.float64)
    check("RGB->Lab is RGB->XYZ->Lab (1e-12)", maxdiff(lab8, xyz_to_lab(rgb_to_xyz(rgbf))) < 1e-12)
    check("RGB->Lab with 0x400 reads bytes", np.array_equal(run("RGBToLab", rgb, w, h, 3, np.float64, flags=0x400), lab8))
    luv8 = run("RGBToLuv", rgb, w, h, 3, np.float64)
    check("RGB->Luv is RGB->XYZ->Luv (1e-9)", maxdiff(luv8, xyz_to_luv(rgb_to_xyz(rgbf))) < 1e-9)
    for space, flags, mid in (("Lab", 0, None), ("Luv", 0, None), ("LCH", 0, None), ("LCH", 1, None)):
        for label, data, tflags, dtype in (("8-bit", rgb, 0, np.uint8), ("16-bit", rgb16, 0x200, np.uint16)):
            m = run("RGBTo" + space, data, w, h, 3, np.float64, flags=flags | tflags)
            back = run(space + "ToRGB", m, w, h, 3, dtype, flags=flags | tflags)
            step = 1 if dtype == np.uint8 else 257
            d = maxdiff(back, data)
            check(f"RGB->{space}{'(Luv)' if space == 'LCH' and flags else ''}->RGB {label} within one 8-bit step",
                  d <= step, f"max {d}")
    lch1 = run("RGBToLCH", rgb, w, h, 3, np.float64, flags=1)
    check("RGB->LCH bit 1 goes through Luv", maxdiff(lch1[..., 1], np.hypot(luv8[..., 1], luv8[..., 2])) < 1e-9)

    # Pool and calling thread agree; a single pixel converts as inside an image.
    big = rng.integers(0, 256, (400, 97, 3), dtype=np.uint8)
    pooled = run("RGBToLab", big, 97, 400, 3, np.float64)
    single = run("RGBToLab", big, 97, 400, 3, np.float64, flags=0x100000)
    check("pooled and single-thread Lab identical", np.array_equal(pooled, single))
    one = run("RGBToLab", big[:1, :1], 1, 1, 3, np.float64)
    check("1x1 image converts as inside an image", np.array_equal(one[0, 0], pooled[0, 0]))

    histograms(rng)
    tables(rng)
    matching(rng)
    edge_aware(rng)
    tone_mapping(rng)
    retinex(rng)
    corrections(rng)

    # Argument checks.
    r = subprocess.run([DRIVER, "bad"], capture_output=True, text=True, check=True)
    got = {l.split()[0]: (int(l.split()[1]), int(l.split()[2])) for l in r.stdout.splitlines()}
    expect = {"null-in": (0, 5), "null-out": (0, 5), "zero-size": (1, 0), "short-in-stride": (0, 5),
              "short-out-stride": (0, 5), "two-channels": (0, 5), "nan-gamma": (0, 5), "inf-gamma": (0, 5),
              "nan-white": (0, 5), "one-row-short-stride": (1, 0)}
    for k, v in expect.items():
        check(f"bad input {k} -> ok {v[0]} code {v[1]}", got.get(k) == v, f"got {got.get(k)}")

    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
