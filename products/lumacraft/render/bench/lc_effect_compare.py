#!/usr/bin/python3
"""Runs the counterparts of Lumacraft's effect bench on an image of the same
size and prints ours/theirs at equal threads (target <= 1.0): cv2.GaussianBlur
at the light mask's radius (60 px) beside the worker's blur of a one-byte
plane, and an OpenCV large-radius unsharp mask (GaussianBlur at 30 px +
addWeighted) beside a Brightness/Contrast Pro render with local contrast 100
at radius 30 px (which also runs the main pass). CLAHE is printed for
reference only: it is another operation. Also prints the worker's speed-ups
over one thread.
Usage: lumacraft_effect_bench.exe | lc_effect_compare.py (scripts/bench puts bench/ on PYTHONPATH)"""
import cv2
import numpy as np

from bench_timing import best, echo_rows, measures, print_speedups, ramp_picture, ratio


def main():
    rows = echo_rows()
    print_speedups(measures(rows, "render"))
    ours = measures(rows)
    img = ramp_picture()
    grey = np.ascontiguousarray(img[:, :, 1])
    print("Counterparts on a 6000 x 4000 image:")
    for (name, threads), ms in sorted(ours.items()):
        cv2.setNumThreads(threads)
        if name == "blur":
            what, theirs = "cv2.GaussianBlur sigma 60 (grey)", best(lambda: cv2.GaussianBlur(grey, (0, 0), 60.0))
        else:
            def unsharp():
                blurred = cv2.GaussianBlur(img, (0, 0), 30.0)
                return cv2.addWeighted(img, 2.0, blurred, -1.0, 0)
            what, theirs = "GaussianBlur 30 + addWeighted (RGB)", best(unsharp)
        print("  %-6s %2d threads: ours %9.1f ms, %-36s %8.1f ms, %s" % (name, threads, ms, what, theirs, ratio(ms, theirs)))
        if name == "local":
            clahe = cv2.createCLAHE(clipLimit=2.0, tileGridSize=(8, 8))
            print("  (reference only) cv2 CLAHE on the grey plane, %d threads: %.1f ms" % (threads, best(lambda: clahe.apply(grey))))


if __name__ == "__main__":
    main()
