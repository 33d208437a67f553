#!/usr/bin/python3
"""Runs the same blur and table look-up as Tintvane's bench with OpenCV on an
image of the same size, and prints ours/theirs at equal threads (target <= 1.0).
Usage: tv_compare.py < bench-output"""
import sys
import time

import cv2
import numpy as np


def best(fn, rounds=2):
    t = 1e30
    for _ in range(rounds):
        t0 = time.perf_counter()
        fn()
        t = min(t, (time.perf_counter() - t0) * 1000)
    return t


def main():
    ours = {}
    for line in sys.stdin:
        sys.stdout.write(line)
        parts = line.split()
        if len(parts) == 4 and parts[0] == "measure":
            ours[(parts[1], int(parts[2]))] = float(parts[3])
    img = ((np.arange(6000 * 4000 * 3, dtype=np.int64) * 37) >> 3).astype(np.uint8).reshape(4000, 6000, 3)
    lut = np.clip(np.arange(256) * 5 // 4 + 12, 0, 255).astype(np.uint8)
    print("OpenCV on the same 6000 x 4000 image (the whole pipeline has no counterpart):")
    for (name, threads), ms in sorted(ours.items()):
        cv2.setNumThreads(threads)
        if name == "diffusion_blur":
            theirs = best(lambda: cv2.GaussianBlur(img, (0, 0), 8.0))
            what = "GaussianBlur sigma 8"
        else:
            theirs = best(lambda: cv2.LUT(img, lut))
            what = "LUT (ours: the whole tone stage render)"
        print("  %-15s %2d threads: ours %9.1f ms, %s %8.1f ms, ours/theirs %.2f (target <= 1.0)"
              % (name, threads, ms, what, theirs, ms / theirs))


if __name__ == "__main__":
    main()
