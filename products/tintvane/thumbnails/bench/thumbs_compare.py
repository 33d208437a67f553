#!/usr/bin/python3
"""Beside Tintvane's thumbnail bench: OpenCV and ImageMagick make as many
thumbnails, each a resize of a 600 x 400 picture to 96 x 64 and a colour
change (saturation and hue in HSV, then a tone table), on 1 thread and on the
bench's thread count, and the figures are printed side by side.
Usage: tintvane_thumbs_bench.exe | thumbs_compare.py (scripts/bench puts bench/ on PYTHONPATH)"""
import os
import subprocess
import tempfile

import cv2
import numpy as np

from bench_timing import best, echo_rows


def picture():
    y, x = np.mgrid[0:400, 0:600]
    return np.stack([x * 255 // 599, y * 255 // 399, (x + y) * 255 // 998], -1).astype(np.uint8)


def opencv_run(img, count):
    lut = np.clip(np.arange(256) * 5 // 4 - 12, 0, 255).astype(np.uint8)
    for _ in range(count):
        small = cv2.resize(img, (96, 64), interpolation=cv2.INTER_AREA)
        hsv = cv2.cvtColor(small, cv2.COLOR_RGB2HSV)
        hsv[..., 1] = cv2.multiply(hsv[..., 1], 1.3)
        hsv[..., 0] = (hsv[..., 0].astype(np.int32) + 8) % 180
        cv2.LUT(cv2.cvtColor(hsv, cv2.COLOR_HSV2RGB), lut)


def magick_run(path, count, threads):
    subprocess.run(["convert", "-limit", "thread", str(threads), path, "-duplicate", str(count - 1),
                    "-resize", "96x64", "-modulate", "100,130,95", "-level", "5%,95%", "null:"], check=True)


def main():
    # "measure NAME THREADS MS COUNT": the time of COUNT thumbnails.
    ours = {(p[1], int(p[2])): (float(p[3]), int(p[4])) for p in echo_rows() if len(p) == 5 and p[0] == "measure"}
    img = picture()
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "picture.ppm")
        cv2.imwrite(path, cv2.cvtColor(img, cv2.COLOR_RGB2BGR))
        print("The same number of thumbnails elsewhere (resize 600 x 400 -> 96 x 64 + HSV change + tone table each;")
        print("ours: every preset's whole Tintvane render on the reduced picture):")
        for (name, threads), (ms, count) in sorted(ours.items()):
            cv2.setNumThreads(threads)
            cv = best(lambda: opencv_run(img, count))
            im = best(lambda: magick_run(path, count, threads), 1)
            print("  %-18s %2d threads, %3d thumbs: ours %8.1f ms, OpenCV %7.1f ms, ImageMagick %7.1f ms"
                  % (name, threads, count, ms, cv, im))


if __name__ == "__main__":
    main()
