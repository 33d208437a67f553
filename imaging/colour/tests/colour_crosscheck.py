#!/usr/bin/python3
"""Cross-checks the colour exports against OpenCV, scikit-image and numpy
transcriptions of the library's colour model. The driver runs one export on a
raw image; this script compares.  Usage: colour_crosscheck.py <driver>"""
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np
from skimage import color

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="colour_xc_")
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
