#!/usr/bin/python3
"""Reads hushgrain_bench's output (passed through), then times OpenCV on the
same 8-bit picture the bench rendered, at the same thread counts: the colour
non-local means (cv2.fastNlMeansDenoisingColored, templateWindowSize 5,
searchWindowSize 7, the defaults' windows; other colour space and passes, so
for reference) and cv2.bilateralFilter (d 9) as a full-picture denoise of
similar purpose. Prints ours / theirs per thread count.
Usage: hushgrain_bench.exe ROUNDS PICTURE | hg_render_compare.py PICTURE
(scripts/bench puts bench/ on PYTHONPATH)"""
import sys

import cv2

from bench_timing import best, echo_rows, measures

ours = measures(echo_rows())
picture = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)
if picture is None or not ours:
    print("no picture or no measures to compare")
    sys.exit(1)

h, w = picture.shape[:2]
print(f"Counterparts on the same {w} x {h} 8-bit picture:")
for threads in sorted({n for (_, n) in ours}):
    cv2.setNumThreads(threads)
    nl = best(lambda: cv2.fastNlMeansDenoisingColored(picture, None, 10, 10, 5, 7), 1)
    bil = best(lambda: cv2.bilateralFilter(picture, 9, 30, 4), 1)
    for name in ("default", "heavy"):
        if (name, threads) not in ours:
            continue
        ms = ours[(name, threads)]
        print(f"  {name:8s} {threads:2d} threads: ours {ms:9.1f} ms | fastNlMeansDenoisingColored {nl:9.1f} ms "
              f"(ours/theirs {ms / nl:5.2f}, reference) | bilateralFilter d 9 {bil:8.1f} ms (ours/theirs {ms / bil:5.2f})")
