#!/usr/bin/python3
"""Runs the counterparts of Keenforge's bench on an image of the same size and
prints ours/theirs at equal threads (target <= 1.0): OpenCV's unsharp mask
(GaussianBlur + addWeighted, the same taps and sigma as our kernel) and
libvips' sharpen beside a Single Radius render of the same radius and amount, cv2.medianBlur beside MedianThreads,
cv2.Sobel with the magnitude beside SobelEdgeThreads; and the renders'
speed-ups over one thread.
Usage: keenforge_bench.exe | kf_compare.py (scripts/bench puts bench/ on PYTHONPATH)"""
import math
import os
import subprocess
import tempfile

import cv2
import numpy as np

from bench_timing import best, echo_rows, measures, print_speedups, ramp_picture, ratio


def vips_sharpen(path, out, threads):
    env = dict(os.environ, VIPS_CONCURRENCY=str(threads))
    # sigma 1 px, the flat and jaggy amounts 1: an unsharp mask of 100 % (the time includes the file read and write)
    subprocess.run(["vips", "sharpen", path, out, "--sigma", "1", "--m1", "1", "--m2", "1"], env=env, check=True)


def kernel_of(radius10):
    """The taps and sigma of Keenforge's kernel blur at a radius in tenths (the
    framework's BuildBlurKernel with trim: half weights below 10 of 255 cut)."""
    s = abs(2.0 * (radius10 / 10.0) + 1.0) + 1.0
    sigma = math.sqrt(s * s / (-2.0 * math.log(1.0 / 255.0)))
    k = min(math.ceil(math.sqrt(-math.log(1.0 / 255.0) * 2.0 * sigma * sigma)), 127)
    while k > 0 and int(255.0 * math.exp(-k * k / (2.0 * sigma * sigma))) < 10:
        k -= 1
    return 2 * k + 1, sigma


def main():
    rows = echo_rows()
    print_speedups(measures(rows, "render"))
    ours = measures(rows)
    img = ramp_picture()
    grey = np.ascontiguousarray(img[:, :, 1])
    with tempfile.TemporaryDirectory() as tmp:
        compare(ours, img, grey, tmp)
    print("  the Dual and Adaptive Radius pipelines: no counterpart")


def compare(ours, img, grey, tmp):
    # The picture in libvips' own format, so its time is the sharpening and not a PNG decode.
    src = os.path.join(tmp, "in.v")
    cv2.imwrite(os.path.join(tmp, "in.png"), img)
    subprocess.run(["vips", "copy", os.path.join(tmp, "in.png"), src], check=True)
    print("Counterparts on a 6000 x 4000 image:")
    for (name, threads), ms in sorted(ours.items()):
        cv2.setNumThreads(threads)
        rows = []
        if name == "unsharp":
            size, sigma = kernel_of(10)

            def unsharp():
                blurred = cv2.GaussianBlur(img, (size, size), sigma)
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
            print("  %-8s %2d threads: ours %9.1f ms, %-32s %8.1f ms, %s"
                  % (name, threads, ms, what, theirs, ratio(ms, theirs)))


if __name__ == "__main__":
    main()
