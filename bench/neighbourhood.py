#!/usr/bin/python3
"""Benchmark of the library's grey and 1-bit morphology, Sobel magnitude,
bilateral filter (two-dimensional and separable), motion blur, guided filter and
cross bilateral filter against OpenCV, libvips and ImageMagick on the same
24-megapixel image in one run, at one thread and at all threads. Prints times
and ratios (library / other).
Usage: bench/neighbourhood.py [build/linux/bin/neighbourhood_bench]
RG_BENCH_BEFORE=<another build's neighbourhood_bench> adds its times (an older
library) to each row; RG_BENCH_FILTER=<regex> runs only the matching benchmarks.
Every figure is the best of rounds: RG_BENCH_ROUNDS (default 2), and at least
7 for the morphology, whose runs take milliseconds and vary about twofold.
Last, callgrind's instruction counts per pixel of the bilateral kernels and of
OpenCV's filter on a crop (RG_BENCH_CALLGRIND=0 leaves them out)."""
import json
import re
import os
import shutil
import subprocess
import sys
import atexit
import tempfile

import cv2
import numpy as np

from bench_timing import best, least_by_case

BENCH = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "linux", "bin",
                                                           "neighbourhood_bench")
W, H, C = 6000, 4000, 3
ALL = len(os.sched_getaffinity(0)) or 1  # the processors this run may use
tmp = tempfile.mkdtemp(prefix="rg-bench-")
atexit.register(shutil.rmtree, tmp, True)
rng = np.random.default_rng(7)
img = (np.add.outer(np.arange(H) // 16, np.arange(W) // 24)[..., None] % 200 + rng.integers(0, 56, (H, W, C))).astype(np.uint8)
raw = os.path.join(tmp, "image.raw")
img.tofile(raw)
grey = np.ascontiguousarray(img[:, :, 0])
greyf = grey.astype(np.float32) / np.float32(255)
bits = np.where(grey > 127, 255, 0).astype(np.uint8)

env = dict(os.environ, RG_BENCH_IMAGE=raw, RG_BENCH_THREADS=str(ALL))
FILTER = os.environ.get("RG_BENCH_FILTER", ".")
ROUNDS = max(1, int(os.environ.get("RG_BENCH_ROUNDS", "2")))
MORPHO_ROUNDS = max(7, ROUNDS)


def run_bench(path):
    # The morphology on its own with more rounds, the rest with the common count.
    rows = []
    for pattern, rounds in (("Dilate|Erode", MORPHO_ROUNDS), ("Sobel|Bilateral|MotionBlur|Guided", ROUNDS)):
        out = subprocess.run([path, "--benchmark_format=json", f"--benchmark_filter={pattern}"],
                             env=dict(env, RG_BENCH_ROUNDS=str(rounds)), check=True, capture_output=True,
                             text=True).stdout
        rows += [b for b in json.loads(out)["benchmarks"] if re.search(FILTER, b["name"])]
    return least_by_case(rows)


ours = run_bench(BENCH)
before = run_bench(os.environ["RG_BENCH_BEFORE"]) if os.environ.get("RG_BENCH_BEFORE") else {}


def sobel_magnitude(a):
    flat = a.reshape(H, W * C)
    gx = cv2.Sobel(a, cv2.CV_32F, 1, 0, ksize=3, borderType=cv2.BORDER_REPLICATE).reshape(H, W * C)
    gy = cv2.Sobel(a, cv2.CV_32F, 0, 1, ksize=3, borderType=cv2.BORDER_REPLICATE).reshape(H, W * C)
    return cv2.magnitude(gx, gy), flat


cv = {}
for threads in (1, ALL):
    cv2.setNumThreads(threads)
    for n in (3, 15):
        k = np.ones((n, n), np.uint8)
        cv[("DilateGray", n, threads)] = best(lambda: cv2.dilate(grey, k, borderType=cv2.BORDER_REPLICATE),
                                              MORPHO_ROUNDS)
        cv[("ErodeGray", n, threads)] = best(lambda: cv2.erode(grey, k, borderType=cv2.BORDER_REPLICATE),
                                             MORPHO_ROUNDS)
    cv[("Dilate1Bit", 3, threads)] = best(lambda: cv2.dilate(bits, np.ones((3, 3), np.uint8)), MORPHO_ROUNDS)
    cv[("Sobel", 0, threads)] = best(lambda: sobel_magnitude(img), ROUNDS)
    cv[("Bilateral", 5, threads)] = best(lambda: cv2.bilateralFilter(img, 5, 10, 10, borderType=cv2.BORDER_REPLICATE), ROUNDS)
    box = np.ones((1, 11), np.float32) / np.float32(11)
    cv[("MotionBlur", 2, threads)] = best(lambda: cv2.filter2D(img, -1, box, borderType=cv2.BORDER_CONSTANT), ROUNDS)
    cv[("Guided", 4, threads)] = best(lambda: cv2.ximgproc.guidedFilter(greyf, greyf, 4, 0.01), ROUNDS)
    cv[("CrossBilateral", 8, threads)] = best(lambda: cv2.ximgproc.jointBilateralFilter(grey, grey, 9, 25.5, 8), ROUNDS)

# libvips and ImageMagick through their commands (their own load and save included).
graw = os.path.join(tmp, "grey.raw")
grey.tofile(graw)
vin, vout = os.path.join(tmp, "grey.v"), os.path.join(tmp, "out.v")
subprocess.run(["vips", "rawload", graw, vin, str(W), str(H), "1"], check=True)
other = {}
for threads in (1, ALL):
    venv = dict(os.environ, VIPS_CONCURRENCY=str(threads))
    menv = dict(os.environ, MAGICK_THREAD_LIMIT=str(threads))
    for n in (3, 15):
        mask = os.path.join(tmp, f"square{n}.mat")
        with open(mask, "w") as f:
            f.write(f"{n} {n}\n" + "\n".join(" ".join(["255"] * n) for _ in range(n)) + "\n")
        for op, name in (("dilate", "DilateGray"), ("erode", "ErodeGray")):
            other[("vips", name, n, threads)] = best(
                lambda: subprocess.run(["vips", "morph", vin, vout, mask, op], env=venv, check=True), ROUNDS)
            other[("magick", name, n, threads)] = best(lambda: subprocess.run(
                ["convert", "-size", f"{W}x{H}", "-depth", "8", f"gray:{graw}", "-morphology", op.capitalize(),
                 f"Square:{n // 2}", f"gray:{os.path.join(tmp, 'out.raw')}"], env=menv, check=True), 1)


def row(label, key, versus=None):
    if key not in ours:
        return
    mine, old = ours[key], before.get(key)
    cols = f"{label:36} {mine:9.1f} ms"
    if old:
        cols += f" (before {old:9.1f} ms)"
    if versus:
        key = versus
    c = cv.get(key)
    if c:
        cols += f" | OpenCV {c:8.1f} ms  ratio {mine / c:6.2f}" + (f" (before {old / c:7.2f})" if old else "")
    for tool in ("vips", "magick"):
        v = other.get((tool,) + key)
        if v:
            cols += f" | {tool} {v:8.1f} ms  ratio {mine / v:6.2f}"
    print(cols)


print(f"24-megapixel image ({W} x {H}), {ALL} processors; ratio = library time / other time")
print("grey plane for morphology, guided and cross bilateral; 8-bit RGB for Sobel, bilateral and motion blur;")
print("vips and ImageMagick times include their own loading and saving")
for threads in (1, ALL):
    print(f"-- threads {threads}")
    for n in (3, 15):
        row(f"grey dilation {n}x{n}", ("DilateGray", n, threads))
        row(f"grey erosion {n}x{n}", ("ErodeGray", n, threads))
    row("1-bit dilation 3x3 (OpenCV unpacked)", ("Dilate1Bit", 3, threads))
    row("Sobel magnitude per channel", ("Sobel", 0, threads))
    row("bilateral 5x5 (OpenCV d=5)", ("Bilateral", 5, threads))
    row("bilateral separable 5 (vs OpenCV d=5)", ("BilateralSeparable", 5, threads), ("Bilateral", 5, threads))
    row("motion blur angle 0, 11 taps, box", ("MotionBlur", 2, threads))
    row("guided filter float r=4", ("Guided", 4, threads))
    row("cross bilateral grid s=8 (OpenCV d=9)", ("CrossBilateral", 8, threads))



def callgrind_ir(cmd, collect, env=None):
    """Instructions executed inside the functions matching collect (callgrind's
    count, the program's start-up left out), or None without valgrind."""
    if not shutil.which("valgrind"):
        return None
    out = os.path.join(tmp, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", f"--toggle-collect={collect}"] +
                   cmd, env=env, check=True, capture_output=True)
    with open(out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    return None


# Instruction counts per pixel of one call on one thread (a crop, so that
# callgrind takes seconds): the two-dimensional kernel's defined arithmetic
# (25 taps a sample in double, in order) against OpenCV's whole filter.
# RG_BENCH_CALLGRIND=0 leaves them out.
if os.environ.get("RG_BENCH_CALLGRIND", "1") != "0" and re.search(FILTER, "BM_Bilateral"):
    PW, PH = 600, 400
    cv_code = ("import numpy as np, cv2; cv2.setNumThreads(1); "
               f"a = np.ascontiguousarray(np.fromfile({raw!r}, np.uint8).reshape({H}, {W}, {C})[:{PH}, :{PW}]); "
               "cv2.bilateralFilter(a, 5, 10, 10, borderType=cv2.BORDER_REPLICATE)")
    theirs = callgrind_ir([sys.executable, "-c", cv_code], "cv::bilateralFilter*")
    if theirs:
        print(f"instructions per pixel (callgrind, {PW} x {PH} RGB, one thread, inside the call only):")
        print(f"  OpenCV bilateralFilter d=5 {theirs / (PW * PH):7.1f}")
        for label, flags in (("bilateral 5x5", 0x7), ("bilateral separable 5", 0x107)):
            mine = callgrind_ir([BENCH], "_rg6_BilateralFilterImage", dict(env, RG_BENCH_PROBE=f"{PW}x{PH}:{flags:x}"))
            if mine:
                print(f"  {label:26} {mine / (PW * PH):7.1f}  ratio {mine / theirs:5.2f}")

shutil.rmtree(tmp, ignore_errors=True)
