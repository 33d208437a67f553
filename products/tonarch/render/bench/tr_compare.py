#!/usr/bin/python3
"""Reads tonarch_bench's output and runs the counterparts of its stages on the
same grey plane at equal threads, printing ours/theirs (target <= 1.0):
OpenCV's CLAHE (createCLAHE with the same tile grid and clip limit) beside the
Dynamic result, cv2.erode and cv2.dilate with the same square window beside
the sliding extremes, cv2.GaussianBlur beside the Local blur (sigma = the
radius in pixels). Also prints the render's speed-up over one thread.
Usage: tonarch_bench.exe | tr_compare.py (scripts/bench puts bench/ on PYTHONPATH)"""
import cv2
import numpy as np

from bench_timing import best, echo_rows, measures, print_speedups, ratio

W, H = 6000, 4000


def picture():
    # The bench's picture, channel by channel, and its luminance.
    y, x = np.mgrid[0:H, 0:W].astype(np.uint32)
    chans = []
    for c in range(3):
        v = (x * 7 + y * 3 + c * 50) + ((x * y) >> 9) + ((x // 300 + y // 200) % 3) * 60
        chans.append((v & 255).astype(np.int64))
    r, g, b = chans
    return ((299 * r + 587 * g + 114 * b) // 1000).astype(np.uint8)


def main():
    rows = echo_rows()
    renders = measures(rows, "render")
    # "stage NAME THREADS MS ARGS...": a stage timed alone, with the settings its counterpart needs.
    stages = [(p[1], int(p[2]), float(p[3]), [int(v) for v in p[4:]]) for p in rows if len(p) >= 4 and p[0] == "stage"]
    print_speedups(renders)
    grey = picture()
    print("Counterparts on the same 6000 x 4000 grey plane:")
    for name, threads, ms, args in stages:
        cv2.setNumThreads(threads)
        if name == "clahe":
            nx, ny, clip = args
            clahe = cv2.createCLAHE(clipLimit=clip / 10.0, tileGridSize=(nx, ny))
            theirs, label = best(lambda: clahe.apply(grey)), f"cv2 CLAHE {nx}x{ny} tiles, clip {clip / 10.0}"
        elif name == "minmax":
            (window,) = args
            kernel = cv2.getStructuringElement(cv2.MORPH_RECT, (window, window))
            theirs = best(lambda: (cv2.erode(grey, kernel, borderType=cv2.BORDER_REPLICATE),
                                   cv2.dilate(grey, kernel, borderType=cv2.BORDER_REPLICATE)))
            label = f"cv2.erode + cv2.dilate {window}x{window}"
        elif name == "blur":
            (radius10,) = args
            deep = grey.astype(np.uint16) * 128
            # One round: a kernel of this sigma takes OpenCV tens of seconds.
            theirs = best(lambda: cv2.GaussianBlur(deep, (0, 0), radius10 / 10.0), rounds=1)
            label = f"cv2.GaussianBlur sigma {radius10 / 10.0} (16-bit)"
        else:
            continue
        print(f"  {name:7s} {threads:2d} threads: ours {ms:8.1f} ms, {label} {theirs:8.1f} ms, {ratio(ms, theirs)}")


main()
