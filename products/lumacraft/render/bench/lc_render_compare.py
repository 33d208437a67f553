#!/usr/bin/python3
"""Reads lumacraft_bench's output (passed through): prints the render's
speed-ups over one thread, then times OpenCV on the same 8-bit picture at the
same thread counts and prints ours/theirs (target <= 1.0): cv2.GaussianBlur at
the light mask's default radius (sigma 60 px) on the picture's green beside
the worker's blur of that plane, and a large-radius unsharp local contrast
(GaussianBlur sigma 30 px + addWeighted, RGB) beside the local-contrast pass of
a Brightness/Contrast Pro render at 30 px (its blur of one luminance plane and
the per-pixel pass). CLAHE is another operation: printed for reference only.
Usage: lumacraft_bench.exe ROUNDS PICTURE | lc_render_compare.py PICTURE
(scripts/bench puts bench/ on PYTHONPATH)"""
import os
import sys

import cv2
import numpy as np

from bench_timing import best, echo_rows, measures, print_speedups, ratio


def main():
    rows = echo_rows()
    print_speedups(measures(rows, "render"))
    ours = measures(rows)
    picture = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR) if len(sys.argv) > 1 else None
    if picture is None or not ours:
        print("no picture or no measures to compare")
        return 1
    img = np.ascontiguousarray(picture[:, :, ::-1])  # the bench's RGB order
    grey = np.ascontiguousarray(img[:, :, 1])
    h, w = grey.shape
    print("Counterparts on the same %d x %d 8-bit picture:" % (w, h))
    for (name, threads), ms in sorted(ours.items()):
        cv2.setNumThreads(threads)
        if name == "blur":
            what, theirs = "cv2.GaussianBlur sigma 60 (grey)", best(lambda: cv2.GaussianBlur(grey, (0, 0), 60.0))
        elif name == "local":
            def unsharp():
                blurred = cv2.GaussianBlur(img, (0, 0), 30.0)
                return cv2.addWeighted(img, 2.0, blurred, -1.0, 0)
            what, theirs = "GaussianBlur 30 + addWeighted (RGB)", best(unsharp)
        else:
            continue
        print("  %-6s %2d threads: ours %9.1f ms, %-36s %8.1f ms, %s" % (name, threads, ms, what, theirs, ratio(ms, theirs)))
        if name == "local":
            clahe = cv2.createCLAHE(clipLimit=2.0, tileGridSize=(8, 8))
            print("  (reference only, another operation) cv2 CLAHE on the grey plane, %d threads: %.1f ms"
                  % (threads, best(lambda: clahe.apply(grey))))
    print("load average while measuring: %.1f on %d cores" % (os.getloadavg()[0], os.cpu_count()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
