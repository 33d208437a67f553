#!/usr/bin/python3
"""Benchmark of the library's Fourier transform, Canny, phase correlation and
inpainting against numpy.fft, cv2.dft, cv2.Canny, cv2.phaseCorrelate and
cv2.inpaint (TELEA) on the same images and mask, one thread on both sides. Prints times and ratios (library / other).
Usage: bench/analysis.py [build/linux/bin/analysis_bench]
RG_BENCH_BEFORE=<another build's analysis_bench> adds its times (an older
library) to each row; RG_BENCH_FILTER=<regex> runs only the matching benchmarks."""
import json
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import cv2
import numpy as np

from bench_timing import best

BENCH = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "linux", "bin", "analysis_bench")
W, H = 6000, 4000
tmp = tempfile.mkdtemp(prefix="rg-bench-")
atexit.register(shutil.rmtree, tmp, True)
rng = np.random.default_rng(7)
img = (np.add.outer(np.arange(H) // 16, np.arange(W) // 24) % 200 + rng.integers(0, 56, (H, W))).astype(np.uint8)
raw = os.path.join(tmp, "grey.raw")
img.tofile(raw)
# Holes: discs of radius 2..6 until 3 % of a 2000 x 1500 corner is covered (the
# inpainting runs there: cv2.inpaint's time grows much faster than the hole count).
IW, IH = 2000, 1500
mask = np.zeros((H, W), np.uint8)
while np.count_nonzero(mask) < 0.03 * IW * IH:
    for cx, cy, r in zip(rng.integers(0, IW, 500), rng.integers(0, IH, 500), rng.integers(2, 7, 500)):
        cv2.circle(mask, (int(cx), int(cy)), int(r), 255, -1)
mask[IH:, :] = 0
mask[:, IW:] = 0
mask_raw = os.path.join(tmp, "mask.raw")
mask.tofile(mask_raw)



def run_bench(path):
    out = subprocess.run([path, "--benchmark_format=json", "--benchmark_filter=" + os.environ.get("RG_BENCH_FILTER", ".")],
                         env=dict(os.environ, RG_BENCH_IMAGE=raw, RG_BENCH_MASK=mask_raw), check=True, capture_output=True, text=True).stdout
    return {b["name"].split("/")[0].replace("BM_", ""): b["real_time"] for b in json.loads(out)["benchmarks"]}


ours = run_bench(BENCH)
before = run_bench(os.environ["RG_BENCH_BEFORE"]) if os.environ.get("RG_BENCH_BEFORE") else {}


cv2.setNumThreads(1)
block = img[:2048, :2048].astype(np.float64)
others = {
    "FFT2048": [("numpy.fft", best(lambda: np.fft.ifft2(np.fft.fft2(block)))),
                ("cv2.dft", best(lambda: cv2.dft(cv2.dft(block, flags=cv2.DFT_COMPLEX_OUTPUT),
                                                 flags=cv2.DFT_INVERSE | cv2.DFT_SCALE)))],
    # The library's thresholds follow the magnitude histogram (0.4 / 0.8 mark
    # about 8.6 million edge pixels here), cv2's are absolute: 40 / 100 mark
    # 44 thousand, 10 / 25 about as many as the library, so its tracing does
    # the same amount of work.
    "Canny": [("cv2.Canny 40/100", best(lambda: cv2.Canny(cv2.GaussianBlur(img, (7, 7), 1.0), 40, 100))),
              ("cv2.Canny 10/25", best(lambda: cv2.Canny(cv2.GaussianBlur(img, (7, 7), 1.0), 10, 25)))],
    "PhaseCorrelation": [("cv2.phaseCorrelate",
                          best(lambda: cv2.phaseCorrelate(img[:1024, :1024].astype(np.float64),
                                                          img[7:1031, 5:1029].astype(np.float64))))],
}
if not os.environ.get("RG_BENCH_FILTER") or "Inpaint" in os.environ["RG_BENCH_FILTER"]:
    telea = [("cv2.inpaint TELEA", best(lambda: cv2.inpaint(img[:IH, :IW].copy(), mask[:IH, :IW].copy(), 3,
                                                           cv2.INPAINT_TELEA)))]
    others["InpaintExtrapolate"] = others["InpaintIsophote"] = telea
    print(f"inpainting: radius 3, holes {100.0 * np.count_nonzero(mask) / (IW * IH):.1f} % of {IW} x {IH}")
print("one thread on both sides; ratio = library time / other time")
for name, rows in others.items():
    mine, old = ours.get(name), before.get(name)
    if mine is None:
        continue
    for label, t in rows:
        was = f" (before {old:9.1f} ms, ratio {old / t:6.2f})" if old else ""
        print(f"{name:18} {mine:9.1f} ms{was} | {label:20} {t:9.1f} ms  ratio {mine / t:6.2f}")
