#!/usr/bin/python3
"""Benchmark of the library's Gaussian blur (each method), unsharp mask and
median against OpenCV and libvips on one 24-megapixel 8-bit RGB image, at one
thread and at all threads. Prints times and ratios (library / other), each the
best of VM_BENCH_ROUNDS runs (2 unless set); the one-thread direct Gaussian at
sigma 2, a short run that load swings most, takes at least 5 on both sides, on
the processor a probe finds quickest.
Usage: bench/filters.py [build/linux/bin/filters_bench]"""
import json
import shutil
import os
import subprocess
import sys
import atexit
import tempfile

import cv2
import numpy as np

from bench_timing import best, least_by_case, quiet_cpu

BENCH = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "linux", "bin", "filters_bench")
W, H, C = 6000, 4000, 3
ALL = os.cpu_count() or 1
tmp = tempfile.mkdtemp(prefix="rg-bench-")
atexit.register(shutil.rmtree, tmp, True)
rng = np.random.default_rng(7)
img = (np.add.outer(np.arange(H) // 16, np.arange(W) // 24)[..., None] % 200 + rng.integers(0, 56, (H, W, C))).astype(np.uint8)
raw = os.path.join(tmp, "image.raw")
img.tofile(raw)
ROUNDS = max(1, int(os.environ.get("VM_BENCH_ROUNDS", "2")))
SMALL_ROUNDS = max(5, ROUNDS)
SMALL = ("gauss_direct", 2, 1)  # the row timed apart, as SMALL_ROUNDS
CPUS = sorted(os.sched_getaffinity(0))


def library(filt=None, rounds=ROUNDS):
    env = dict(os.environ, RG_BENCH_IMAGE=raw, RG_BENCH_THREADS=str(ALL), RG_BENCH_ROUNDS=str(rounds))
    args = [BENCH, "--benchmark_format=json"] + ([f"--benchmark_filter={filt}"] if filt else [])
    out = subprocess.run(args, env=env, check=True, capture_output=True, text=True).stdout
    return least_by_case(json.loads(out)["benchmarks"])


# The library.
ours = library()


# OpenCV.
cv = {}
for threads in (1, ALL):
    cv2.setNumThreads(threads)
    for sigma in (2, 10, 50):
        cv[("gauss", sigma, threads)] = best(lambda: cv2.GaussianBlur(img, (0, 0), sigma, borderType=cv2.BORDER_REPLICATE), ROUNDS)
    for n in (3, 7):
        cv[("median", n, threads)] = best(lambda: cv2.medianBlur(img, n), ROUNDS)

# The short row again, both sides on one quiet processor (the library's run
# inherits the affinity). After OpenCV's first runs: its thread pool sizes
# itself to the processors it may use when it starts.
QUIET = quiet_cpu(SMALL_ROUNDS)
os.sched_setaffinity(0, {QUIET})
ours[("GaussianDirect", 2, 1)] = library("BM_GaussianDirect/2/1/", SMALL_ROUNDS)[("GaussianDirect", 2, 1)]
cv2.setNumThreads(1)
cv[SMALL] = best(lambda: cv2.GaussianBlur(img, (0, 0), 2, borderType=cv2.BORDER_REPLICATE), SMALL_ROUNDS)
os.sched_setaffinity(0, set(CPUS))

# libvips through its command (load and save of its own format included).
vin = os.path.join(tmp, "image.v")
vout = os.path.join(tmp, "out.v")
subprocess.run(["vips", "rawload", raw, vin, str(W), str(H), str(C)], check=True)
vips = {}
for threads in (1, ALL):
    venv = dict(os.environ, VIPS_CONCURRENCY=str(threads))
    for sigma in (2, 10, 50):
        vips[("gauss", sigma, threads)] = best(lambda: subprocess.run(["vips", "gaussblur", vin, vout, str(sigma)], env=venv, check=True), ROUNDS)
    for n in (3, 7):
        # The median is the rank filter at the middle index of the n x n window.
        vips[("median", n, threads)] = best(lambda: subprocess.run(["vips", "rank", vin, vout, str(n), str(n), str(n * n // 2)], env=venv, check=True), ROUNDS)
vips[SMALL] = vips[("gauss", 2, 1)]


def row(label, mine, key):
    c, v = cv.get(key), vips.get(key)
    cols = f"{label:34} {mine:9.1f} ms"
    if c:
        cols += f" | OpenCV {c:8.1f} ms  ratio {mine / c:6.2f}"
    if v:
        cols += f" | vips {v:8.1f} ms  ratio {mine / v:6.2f}"
    print(cols)


print(f"24-megapixel 8-bit RGB ({W} x {H}), {ALL} processors; ratio = library time / other time; best of {ROUNDS}"
      f" (direct sigma 2 at one thread: best of {SMALL_ROUNDS}, both sides on processor {QUIET})")
for threads in (1, ALL):
    print(f"-- threads {threads}")
    for method in ("GaussianDirect", "GaussianBox", "GaussianRecursive"):
        for sigma in (2, 10, 50):
            if method == "GaussianDirect" and (sigma, threads) == SMALL[1:]:
                row(f"{method} sigma {sigma} (best of {SMALL_ROUNDS})", ours[(method, sigma, threads)], SMALL)
            else:
                row(f"{method} sigma {sigma}", ours[(method, sigma, threads)], ("gauss", sigma, threads))
    row("UnsharpMask radius 2", ours[("UnsharpMask", 2, threads)], None)
    for n in (3, 7):
        row(f"Median {n}x{n}", ours[("Median", n, threads)], ("median", n, threads))
for method in ("GaussianBox", "GaussianRecursive"):
    t = [ours[(method, s, 1)] for s in (2, 10, 50)]
    print(f"{method}: sigma 50 / sigma 2 cost ratio {t[2] / t[0]:.2f}")

shutil.rmtree(tmp, ignore_errors=True)
