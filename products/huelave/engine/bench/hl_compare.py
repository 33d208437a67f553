#!/usr/bin/python3
"""Runs the Huelave engine benchmark and times OpenCV's RGB to Lab and back on
the same 24 MP image beside the product's Lab round trip, at equal threads.
The correction as a whole has no counterpart in OpenCV. Timings on a shared
machine: the load average is printed with them."""
import os
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np

bench = sys.argv[1]
rounds = os.environ.get("VM_BENCH_ROUNDS", "1")
with tempfile.TemporaryDirectory() as tmp:
    ppm = os.path.join(tmp, "image.ppm")
    out = subprocess.run([bench, rounds, ppm], check=True, capture_output=True, text=True).stdout
    img = cv2.imread(ppm, cv2.IMREAD_COLOR)[:, :, ::-1].copy()
rows = [l.split()[1:] for l in out.splitlines() if l.startswith("bench ")]
for l in out.splitlines():
    if l.startswith("lab paths"):
        print(l)
for name, threads, ms in rows:
    print("%-22s threads %3s %10.1f ms" % (name, threads, float(ms)))
lab = {int(t): float(ms) for name, t, ms in rows if name == "lab_roundtrip"}
for threads in sorted(lab):
    cv2.setNumThreads(threads)
    best = 1e30
    for _ in range(3):
        t0 = time.perf_counter()
        back = cv2.cvtColor(cv2.cvtColor(img, cv2.COLOR_RGB2Lab), cv2.COLOR_Lab2RGB)
        best = min(best, (time.perf_counter() - t0) * 1000)
    print("cv2 Lab round trip     threads %3d %10.1f ms   product / OpenCV = %.2f" % (threads, best, lab[threads] / best))
full = {(n, int(t)): float(ms) for n, t, ms in rows}
for n in sorted({n for n, _ in full}):
    ts = sorted(t for m, t in full if m == n)
    if ts[0] == 1:
        for t in ts[1:]:
            up = full[(n, 1)] / full[(n, t)]
            print("%-22s speed-up on %2d threads: %5.2f (%.2f x N)" % (n, t, up, up / t))
print("load average while measuring: %.1f on %d cores" % (os.getloadavg()[0], os.cpu_count()))
