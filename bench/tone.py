#!/usr/bin/python3
"""Runs bench_tone and the same work in OpenCV and PIL on the same synthetic
6000 x 4000 image, in one run, and prints each time and the ratio (Rastergem /
other; below 1 means Rastergem is faster). Usage: bench/tone.py [build/linux]"""
import json
import pathlib
import subprocess
import sys
import cv2
import numpy as np
from PIL import Image

from core import best  # the same timing as the core benchmark

W, H = 6000, 4000


def image():
    x = np.arange(W, dtype=np.int64)[None, :]
    y = np.arange(H, dtype=np.int64)[:, None]
    out = np.empty((H, W, 3), np.uint8)
    out[..., 0] = (x * 255 // (W - 1)).astype(np.uint8)
    out[..., 1] = (y * 255 // (H - 1)).astype(np.uint8)
    out[..., 2] = (((x + y) * 7 + ((x * y) >> 9)) & 255).astype(np.uint8)
    return out


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/linux")
    exe = build / "bin" / "bench_tone"
    res = subprocess.run([str(exe), "--benchmark_format=json", "--benchmark_repetitions=1",
                          ], capture_output=True, text=True, check=True)
    ours = {}
    for b in json.loads(res.stdout)["benchmarks"]:
        ours[b["run_name"].split("/")[0]] = b["real_time"]
    img = image()
    pil = Image.fromarray(img)
    pal_img = pil.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    threads = cv2.getNumThreads()
    grey = best(lambda: cv2.cvtColor(img, cv2.COLOR_RGB2GRAY), 15)
    # The library's grey conversion runs on the calling thread: OpenCV on one thread is the equal work.
    cv2.setNumThreads(1)
    grey_single = best(lambda: cv2.cvtColor(img, cv2.COLOR_RGB2GRAY), 15)
    cv2.setNumThreads(threads)
    rows = [
        ("Grey", f"OpenCV cvtColor {threads} thr", grey),
        ("Grey", "OpenCV cvtColor 1 thr", grey_single),
        ("Grey", "PIL convert L", best(lambda: pil.convert("L"), 5)),
        ("ErrorDiffusion", "PIL Floyd-Steinberg", best(lambda: pil.quantize(palette=pal_img, dither=Image.Dither.FLOYDSTEINBERG), 2)),
        ("CubePalette", "PIL median cut", best(lambda: pil.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE), 1)),
        ("MedianCut", "PIL median cut", best(lambda: pil.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE), 1)),
        ("MedianCut", "PIL fast octree RGBA", best(lambda: pil.convert("RGBA").quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE), 1)),
    ]
    print(f"OpenCV {cv2.__version__}, threads {threads} (and 1 where said); PIL {Image.__version__}; image {W} x {H}")
    print(f"{'operation':<16}{'other':<24}{'Rastergem ms':>14}{'other ms':>12}{'ratio':>8}")
    for name, other, t in rows:
        o = ours.get(name)
        print(f"{name:<16}{other:<24}{o:>14.2f}{t:>12.2f}{o / t:>8.2f}" if o else f"{name:<16}{other:<24}{'-':>14}{t:>12.2f}")


if __name__ == "__main__":
    main()
