#!/usr/bin/python3
"""Hushgrain's engine beside OpenCV on one 24 MP noisy luminance plane in one
run: the non-local means (R 3, patch radius 2, the defaults) against
cv2.fastNlMeansDenoising with templateWindowSize 2r + 1 and searchWindowSize
2R + 1 at equal threads (comparable work: the weights differ, the windows do
not), the sigma mean beside cv2.bilateralFilter, and, for reference only,
cv2.fastNlMeansDenoisingColored on the colour picture. Usage:
hg_compare.py BENCH [width height] (scripts/bench puts bench/ on PYTHONPATH)"""
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np

from bench_timing import best

bench = sys.argv[1]
W, H = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (6000, 4000)
R, r = 3, 2
# The processors this process may run on (a pinned run has fewer than the
# machine): both sides take that many threads.
cpus = len(os.sched_getaffinity(0)) or 1

rng = np.random.default_rng(45)
yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
clean = (96 + 60 * np.sin(xx / 180.0) * np.cos(yy / 240.0) + 50 * (((xx // 97 + yy // 131) % 2) - 0.5)).astype(np.float32)
colour = np.stack([clean * 0.9, clean, clean * 1.1], axis=2)
noisy_c = np.clip(colour + rng.normal(0, 8, colour.shape).astype(np.float32), 0, 255).astype(np.uint8)
luma = cv2.cvtColor(noisy_c, cv2.COLOR_BGR2GRAY)


def timed(f):
    # One run in seconds, as the engine bench reports its own.
    return best(f, 1) / 1000.0


rows = {}
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "luma.raw")
    luma.tofile(path)
    out = subprocess.run([bench, path, str(W), str(H), str(R), str(r), "1", str(cpus)], check=True,
                         capture_output=True, text=True).stdout
    for line in out.split("\n"):
        if line.strip():
            name, n, sec = line.split()
            rows[(name, int(n))] = float(sec)

print(f"picture {W}x{H} ({W * H / 1e6:.1f} MP), R {R}, r {r}, {cpus} processors")
for n in (1, cpus):
    cv2.setNumThreads(n)
    cv_nl = timed(lambda: cv2.fastNlMeansDenoising(luma, None, h=10, templateWindowSize=2 * r + 1,
                                                     searchWindowSize=2 * R + 1))
    cv_bil = timed(lambda: cv2.bilateralFilter(luma, 2 * 8 + 1, 30, 8))
    hg16, hg8, sig = rows[("nlmeans16", n)], rows[("nlmeans8", n)], rows[("sigma16", n)]
    print(f"threads {n:2d}: HushgrainNlMeans 16-bit {hg16:7.3f} s, 8-bit {hg8:7.3f} s | "
          f"cv2.fastNlMeansDenoising {cv_nl:7.3f} s | ratio (16-bit / OpenCV) {hg16 / cv_nl:5.2f}")
    print(f"            HushgrainSigmaMean 16-bit r 8 {sig:7.3f} s | cv2.bilateralFilter d 17 {cv_bil:7.3f} s")
cv2.setNumThreads(cpus)
cv_col = timed(lambda: cv2.fastNlMeansDenoisingColored(noisy_c, None, 10, 10, 2 * r + 1, 2 * R + 1))
print(f"reference only: cv2.fastNlMeansDenoisingColored on {cpus} threads {cv_col:7.3f} s (other colour space and passes)")
sp = rows[("nlmeans16", 1)] / rows[("nlmeans16", cpus)]
print(f"speed-up of the non-local means on {cpus} threads: {sp:.1f}")
