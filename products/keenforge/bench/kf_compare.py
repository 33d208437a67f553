#!/usr/bin/python3
"""Runs the counterparts of Keenforge's bench on an image of the same size and
prints ours/theirs at equal threads (target <= 1.0): OpenCV's unsharp mask
(GaussianBlur + addWeighted) and libvips' sharpen beside a Single Radius
render of the same radius and amount, cv2.medianBlur beside MedianThreads,
cv2.Sobel with the magnitude beside SobelEdgeThreads.
Usage: kf_compare.py < bench-output"""
import os
import subprocess
import sys
import tempfile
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


def vips_sharpen(path, out, threads):
    env = dict(os.environ, VIPS_CONCURRENCY=str(threads))
    # sigma 1 px, the flat and jaggy amounts 1: an unsharp mask of 100 % (the time includes the file read and write)
    subprocess.run(["vips", "sharpen", path, out, "--sigma", "1", "--m1", "1", "--m2", "1"], env=env, check=True)


def main():
    ours = {}
    for line in sys.stdin:
        sys.stdout.write(line)
        parts = line.split()
        if len(parts) == 4 and parts[0] == "measure":
            ours[(parts[1], int(parts[2]))] = float(parts[3])
    img = ((np.arange(6000 * 4000 * 3, dtype=np.int64) * 37) >> 3).astype(np.uint8).reshape(4000, 6000, 3)
    grey = np.ascontiguousarray(img[:, :, 1])
    tmp = tempfile.mkdtemp()
    src = os.path.join(tmp, "in.v")
    cv2.imwrite(os.path.join(tmp, "in.png"), img)
    subprocess.run(["vips", "copy", os.path.join(tmp, "in.png"), src], check=True)
    print("Counterparts on a 6000 x 4000 image:")
    for (name, threads), ms in sorted(ours.items()):
        cv2.setNumThreads(threads)
        rows = []
        if name == "unsharp":
            def unsharp():
                blurred = cv2.GaussianBlur(img, (0, 0), 1.0)
                return cv2.addWeighted(img, 2.0, blurred, -1.0, 0)
            rows.append(("OpenCV GaussianBlur+addWeighted", best(unsharp)))
            rows.append(("vips sharpen (with file I/O)", best(lambda: vips_sharpen(src, os.path.join(tmp, "out.v"), threads))))
        elif name == "median":
            rows.append(("cv2.medianBlur 5x5", best(lambda: cv2.medianBlur(grey, 5))))
        elif name == "sobel":
            def sobel():
                gx = cv2.Sobel(grey, cv2.CV_32F, 1, 0, ksize=3)
                gy = cv2.Sobel(grey, cv2.CV_32F, 0, 1, ksize=3)
                return cv2.magnitude(gx, gy)
            rows.append(("cv2.Sobel + magnitude", best(sobel)))
        for what, theirs in rows:
            print("  %-8s %2d threads: ours %9.1f ms, %-32s %8.1f ms, ours/theirs %.2f (target <= 1.0)"
                  % (name, threads, ms, what, theirs, ms / theirs))
    print("  the Dual and Adaptive Radius pipelines: no counterpart")


if __name__ == "__main__":
    main()
