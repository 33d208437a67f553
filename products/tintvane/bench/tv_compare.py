#!/usr/bin/python3
"""Runs the same blur and table look-up as Tintvane's bench with OpenCV on an
image of the same size, and prints ours/theirs at equal threads (target <= 1.0):
the look-up with the table the tone stage applied (the bench's "table" line).
Usage: tintvane_bench.exe | tv_compare.py (scripts/bench puts bench/ on PYTHONPATH)"""
import cv2
import numpy as np

from bench_timing import best, echo_rows, measures, ramp_picture, ratio


def main():
    rows = echo_rows()
    ours = measures(rows)
    img = ramp_picture()
    lut = np.clip(np.arange(256) * 5 // 4 + 12, 0, 255).astype(np.uint8)
    for p in rows:
        if len(p) == 258 and p[0] == "table" and p[1] == "tone_table":
            lut = np.array([int(v) for v in p[2:]], dtype=np.uint8)
    print("OpenCV on the same 6000 x 4000 image (the whole pipeline has no counterpart):")
    for (name, threads), ms in sorted(ours.items()):
        cv2.setNumThreads(threads)
        if name == "diffusion_blur":
            theirs = best(lambda: cv2.GaussianBlur(img, (0, 0), 8.0))
            what = "GaussianBlur sigma 8"
        else:
            theirs = best(lambda: cv2.LUT(img, lut))
            what = "LUT, the stage's table"
        print("  %-15s %2d threads: ours %9.1f ms, %s %8.1f ms, %s"
              % (name, threads, ms, what, theirs, ratio(ms, theirs)))


if __name__ == "__main__":
    main()
