#!/usr/bin/python3
"""Benchmark of the whole-image colour conversions against OpenCV's cvtColor on one
12-megapixel 8-bit RGB image, at one thread and at all threads, in one run.
OpenCV works on float32 images in 0..1 for HSV/HSL/YCrCb/XYZ/Lab/Luv (its float
paths compute per pixel as the library does); the library converts to float
(HSV, HSL, YCC) or double (XYZ, Lab, Luv). OpenCV's XYZ has no transfer curve: the
"_linear" lines (companding none) do its work, the plain XYZ lines add the sRGB
curve on the library's side. Prints times and ratios (library / OpenCV).
Usage: bench/colour.py [build/linux/bin/colour_bench]"""
import os
import shutil
import subprocess
import sys
import atexit
import tempfile

import cv2
import numpy as np

from bench_timing import best, quiet_cpu

BENCH = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "linux", "bin", "colour_bench")
W, H = 4000, 3000
ALL = os.cpu_count() or 1
tmp = tempfile.mkdtemp(prefix="rg-colour-bench-")
atexit.register(shutil.rmtree, tmp, True)
rng = np.random.default_rng(7)
img = rng.integers(0, 256, (H, W, 3), dtype=np.uint8)
raw = os.path.join(tmp, "image.raw")
img.tofile(raw)
f32 = img.astype(np.float32) / 255


ROUNDS = 5  # best of five on each side: a shared machine's slow rounds drop out


pairs = {
    "RGBToHSV_f32": lambda: cv2.cvtColor(f32, cv2.COLOR_RGB2HSV),
    "HSVToRGB_f32": lambda: cv2.cvtColor(hsv, cv2.COLOR_HSV2RGB),
    "RGBToHSL_f32": lambda: cv2.cvtColor(f32, cv2.COLOR_RGB2HLS),
    "HSLToRGB_f32": lambda: cv2.cvtColor(hls, cv2.COLOR_HLS2RGB),
    "RGBToYCC_f32": lambda: cv2.cvtColor(f32, cv2.COLOR_RGB2YCrCb),
    "YCCToRGB_f32": lambda: cv2.cvtColor(ycc, cv2.COLOR_YCrCb2RGB),
    "RGBToXYZ_f64": lambda: cv2.cvtColor(f32, cv2.COLOR_RGB2XYZ),
    "XYZToRGB_f64": lambda: cv2.cvtColor(xyz, cv2.COLOR_XYZ2RGB),
    "RGBToXYZ_linear_f64": lambda: cv2.cvtColor(f32, cv2.COLOR_RGB2XYZ),
    "XYZToRGB_linear_f64": lambda: cv2.cvtColor(xyz, cv2.COLOR_XYZ2RGB),
    "RGBToLab_f64": lambda: cv2.cvtColor(f32, cv2.COLOR_RGB2Lab),
    "LabToRGB_f64": lambda: cv2.cvtColor(lab, cv2.COLOR_Lab2RGB),
    "RGBToLuv_f64": lambda: cv2.cvtColor(f32, cv2.COLOR_RGB2Luv),
    "LuvToRGB_f64": lambda: cv2.cvtColor(luv, cv2.COLOR_Luv2RGB),
    "EqualizeHist_u8": lambda: cv2.equalizeHist(grey),
}
hsv = cv2.cvtColor(f32, cv2.COLOR_RGB2HSV)
hls = cv2.cvtColor(f32, cv2.COLOR_RGB2HLS)
ycc = cv2.cvtColor(f32, cv2.COLOR_RGB2YCrCb)
xyz = cv2.cvtColor(f32, cv2.COLOR_RGB2XYZ)
lab = cv2.cvtColor(f32, cv2.COLOR_RGB2Lab)
luv = cv2.cvtColor(f32, cv2.COLOR_RGB2Luv)
grey = img.reshape(H, W * 3)

# The one-thread runs of both sides go on the processor a short probe finds quickest.
CPUS = sorted(os.sched_getaffinity(0))
QUIET = quiet_cpu(ROUNDS)

print(f"12-megapixel 8-bit RGB ({W} x {H}), {ALL} processors; ratio = library time / OpenCV time")
for threads in sorted({1, ALL}):
    os.sched_setaffinity(0, {QUIET} if threads == 1 else set(CPUS))  # the library's run inherits it
    out = subprocess.run([BENCH, raw, str(W), str(H), str(threads), "", str(ROUNDS)], check=True, capture_output=True,
                         text=True).stdout
    ours = {l.split()[0]: float(l.split()[1]) for l in out.splitlines()}
    cv2.setNumThreads(threads)
    print(f"-- threads {threads}" + (f" (processor {QUIET})" if threads == 1 else ""))
    for name, fn in pairs.items():
        c = best(fn, ROUNDS)
        print(f"{name:20} {ours[name]:9.1f} ms | OpenCV {c:8.1f} ms  ratio {ours[name] / c:6.2f}")
    # The equalisation's line includes copying the image it works on in place.
    print(f"{'  of which copy':20} {ours['EqualizeHist_copy']:9.1f} ms")

shutil.rmtree(tmp, ignore_errors=True)
