#!/usr/bin/python3
"""Runs the geometry benchmark and OpenCV / libvips on the same images in one
run and prints the library's time over each comparison's time (below 1: faster).
Usage: bench/geometry.py [build/linux/bin/geometry_bench]"""
import json
import os
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np

BENCH = sys.argv[1] if len(sys.argv) > 1 else "build/linux/bin/geometry_bench"
BIG, SMALL = (6000, 4000), (3000, 2000)


def best_of(fn, n=5):
    best = 1e30
    for _ in range(n):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best * 1000.0


rng = np.random.default_rng(1)
images = {BIG: rng.integers(0, 256, (BIG[1], BIG[0], 3), dtype=np.uint8),
          SMALL: rng.integers(0, 256, (SMALL[1], SMALL[0], 3), dtype=np.uint8)}

out = subprocess.run([BENCH, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
ours = {}
for b in json.loads(out)["benchmarks"]:
    key = "/".join(p for p in b["name"].split("/") if not p.startswith(("min_time", "real_time")))
    ours[key] = b["real_time"]

inter = {16: cv2.INTER_LINEAR, 17: cv2.INTER_CUBIC, 14: cv2.INTER_AREA}
names = {16: "bilinear", 17: "bicubic", 14: "area"}
cv = {}
for threads in (1, 0):
    cv2.setNumThreads(threads if threads else os.cpu_count())
    for up in (0, 1):
        src, dst = (SMALL, BIG) if up else (BIG, SMALL)
        for m, flag in inter.items():
            if m == 14 and up:
                continue
            cv[(m, up, threads)] = best_of(lambda: cv2.resize(images[src], dst, interpolation=flag))
    cv[("rot", threads)] = best_of(lambda: cv2.rotate(images[BIG], cv2.ROTATE_90_CLOCKWISE))

# libvips through its command line on its own format (load and save included).
vips = {}
with tempfile.TemporaryDirectory() as d:
    for size, name in ((BIG, "big"), (SMALL, "small")):
        cv2.imwrite(os.path.join(d, name + ".png"), images[size])
        subprocess.run(["vips", "copy", os.path.join(d, name + ".png"), os.path.join(d, name + ".v")], check=True)
    for up in (0, 1):
        src = os.path.join(d, "small.v" if up else "big.v")
        scale = "2" if up else "0.5"
        for kernel, m in (("linear", 16), ("cubic", 17)):
            vips[(m, up)] = best_of(lambda: subprocess.run(
                ["vips", "resize", src, os.path.join(d, "o.v"), scale, "--kernel", kernel], check=True), 3)

print(f"{'case':44s} {'ours ms':>9s} {'cv2 ms':>8s} {'ours/cv2':>8s} {'vips ms':>8s} {'ours/vips':>9s}")
for up in (0, 1):
    for m in (16, 17, 14):
        if m == 14 and up:
            continue
        for simd in ((1, 0) if m == 17 else (1,)):
            for pool in (0, 1):
                key = f"BM_Resize/method:{m}/up:{up}/pool:{pool}/simd:{simd}"
                if key not in ours:
                    continue
                t = ours[key]
                c = cv[(m, up, 1 if not pool else 0)]
                v = vips.get((m, up))
                label = f"{'up 6->24MP' if up else 'down 24->6MP'} {names[m]}{'' if m != 17 else (' SIMD' if simd else ' scalar')} {'all threads' if pool else '1 thread'}"
                vs = f"{v:8.1f} {t / v:9.2f}" if v else f"{'-':>8s} {'-':>9s}"
                print(f"{label:44s} {t:9.1f} {c:8.1f} {t / c:8.2f} {vs}")
t = ours["BM_Rotate90"]
for threads in (1, 0):
    c = cv[("rot", threads)]
    print(f"{'rotate 90 24MP (cv2 ' + ('1 thread' if threads else 'all threads') + ')':44s} {t:9.1f} {c:8.1f} {t / c:8.2f}")
