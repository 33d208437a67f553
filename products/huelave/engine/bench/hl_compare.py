#!/usr/bin/python3
"""Runs the Huelave engine benchmark and times OpenCV's RGB to Lab and back on
the same 24 MP image beside the product's Lab round trip, at equal threads.
The correction as a whole has no counterpart in OpenCV. Timings on a shared
machine: the load average is printed with them.
Usage: hl_compare.py BENCH (scripts/bench puts bench/ on PYTHONPATH)"""
import os
import subprocess
import sys
import tempfile

import cv2

from bench_timing import best, print_speedups, ratio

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
    theirs = best(lambda: cv2.cvtColor(cv2.cvtColor(img, cv2.COLOR_RGB2Lab), cv2.COLOR_Lab2RGB), 3)
    print("cv2 Lab round trip     threads %3d %10.1f ms   %s" % (threads, theirs, ratio(lab[threads], theirs)))
print("the correction as a whole (full_*, preview_*): no counterpart in OpenCV")
print_speedups({(n, int(t)): float(ms) for n, t, ms in rows})
print("load average while measuring: %.1f on %d cores" % (os.getloadavg()[0], os.cpu_count()))
