#!/usr/bin/python3
"""Runs bench_core and the same work in OpenCV on the same synthetic 6000 x 4000
RGB image, in one run, and prints each time and the ratio (Rastergem / OpenCV;
below 1 means Rastergem is faster). Usage: bench/core.py [build/linux]"""
import json
import pathlib
import subprocess
import sys

import cv2
import numpy as np

import bench_timing

W, H = 6000, 4000


def image():
    # The benchmark's own generator: s = s * 1103515245 + 12345, byte = s >> 24.
    n = W * H * 3
    out = np.empty(n, dtype=np.uint8)
    s = np.uint32(12345)
    # Vectorised by jumping the generator: a, c for 2^k steps.
    a, c = np.uint64(1103515245), np.uint64(12345)
    mod = np.uint64(1 << 32)
    seq = np.empty(n, dtype=np.uint64)
    seq[0] = (np.uint64(s) * a + c) % mod
    step = 1
    ak, ck = a, c
    while step < n:
        seq[step:2 * step] = (seq[:min(step, n - step)] * ak + ck) % mod
        ak, ck = (ak * ak) % mod, (ck * ak + ck) % mod
        step *= 2
    out[:] = (seq >> np.uint64(24)).astype(np.uint8)
    return out.reshape(H, W, 3)


def best(fn, rounds=15):
    # One call to warm the caches first (tone.py times through this too).
    return bench_timing.best(fn, rounds, warmup=1)


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/linux")
    exe = build / "bin" / "bench_core"
    res = subprocess.run([str(exe), "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True, check=True)
    ours = {}
    for b in json.loads(res.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            ours[b["run_name"].split("/")[0]] = b["real_time"]
    img = image()
    g = img[:, :, 1].copy()
    planes = [g, g, g]
    work = {
        "SwapRB": lambda: cv2.cvtColor(img, cv2.COLOR_RGB2BGR),
        "RgbToRgba": lambda: cv2.cvtColor(img, cv2.COLOR_RGB2RGBA),
        "DibRowsToRgb": lambda: cv2.flip(cv2.cvtColor(img, cv2.COLOR_BGR2RGB), 0),
        "Split": lambda: cv2.split(img),
        "Combine": lambda: cv2.merge(planes),
        "CopyChannel": lambda: cv2.extractChannel(img, 1),
        "FlipLeftRight": lambda: cv2.flip(img, 1),
        "FlipTopBottom": lambda: cv2.flip(img, 0),
    }
    # The library's row operations run on the calling thread: OpenCV on one
    # thread is the equal work, on all of them what a caller gets from it.
    threads = cv2.getNumThreads()
    theirs = {name: best(fn) for name, fn in work.items()}
    cv2.setNumThreads(1)
    single = {name: best(fn) for name, fn in work.items()}
    cv2.setNumThreads(threads)
    print(f"OpenCV {cv2.__version__}, threads {threads} and 1; image {W} x {H} RGB")
    print(f"{'operation':<16}{'Rastergem ms':>14}{'OpenCV ms':>12}{'ratio':>8}{'OpenCV 1 thr':>14}{'ratio':>8}")
    for name, t in theirs.items():
        o, t1 = ours.get(name), single[name]
        print(f"{name:<16}{o:>14.2f}{t:>12.2f}{o / t:>8.2f}{t1:>14.2f}{o / t1:>8.2f}" if o else
              f"{name:<16}{'-':>14}{t:>12.2f}{'':>8}{t1:>14.2f}")


if __name__ == "__main__":
    main()
