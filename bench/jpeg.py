#!/usr/bin/python3
"""JPEG decode/encode of one 24-megapixel file: the library against djpeg/cjpeg
and OpenCV's imdecode/imencode, in one run. Prints times and ratios
(library time / other time; below 1 means the library is faster).

Run from the repository root after building the linux lane:
    /usr/bin/python3 bench/jpeg.py [build/linux]
"""
import functools
import json
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import cv2
import numpy as np

import bench_timing

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/linux"
W, H, QUALITY, REPEAT = 6000, 4000, 90, 5


best = functools.partial(bench_timing.best, rounds=REPEAT)


def main():
    tmp = tempfile.mkdtemp(prefix="rgjpegbench")
    atexit.register(shutil.rmtree, tmp, True)
    jpg, ppm = os.path.join(tmp, "photo.jpg"), os.path.join(tmp, "photo.ppm")
    # A synthetic photo: smooth gradients plus fine noise, so entropy coding has work to do.
    y, x = np.mgrid[0:H, 0:W]
    rng = np.random.default_rng(7)
    img = np.dstack([(x * 255 // W), (y * 255 // H), ((x + y) % 256)]).astype(np.int16)
    img = np.clip(img + rng.integers(-12, 13, img.shape), 0, 255).astype(np.uint8)
    cv2.imwrite(jpg, img, [cv2.IMWRITE_JPEG_QUALITY, QUALITY])
    cv2.imwrite(ppm, img)
    data = open(jpg, "rb").read()

    env = dict(os.environ, RG_BENCH_JPEG=jpg)
    out = subprocess.run([os.path.join(BUILD, "bin", "jpeg_bench"), "--benchmark_format=json"],
                         env=env, check=True, capture_output=True, text=True).stdout
    lib = {b["name"].split("/")[0]: b["real_time"] for b in json.loads(out)["benchmarks"]}

    buf = np.frombuffer(data, np.uint8)
    decoded = cv2.imdecode(buf, cv2.IMREAD_COLOR)
    cv_dec = best(lambda: cv2.imdecode(buf, cv2.IMREAD_COLOR))
    cv_enc = best(lambda: cv2.imencode(".jpg", decoded, [cv2.IMWRITE_JPEG_QUALITY, QUALITY]))
    null = open(os.devnull, "wb")
    dj = best(lambda: subprocess.run(["djpeg", "-outfile", os.devnull, jpg], check=True, stdout=null))
    cj = best(lambda: subprocess.run(["cjpeg", "-quality", str(QUALITY), "-outfile", os.devnull, ppm],
                                     check=True, stdout=null))

    print(f"24-megapixel JPEG ({W}x{H}, {len(data) / 1e6:.1f} MB, quality {QUALITY}); best of {REPEAT}, ms")
    rows = [("decode", lib["BM_Decode"], dj, cv_dec), ("encode", lib["BM_Encode"], cj, cv_enc)]
    print(f"{'':8}{'library':>10}{'djpeg/cjpeg':>13}{'OpenCV':>10}{'lib/tool':>10}{'lib/OpenCV':>12}")
    for name, ours, tool, cv in rows:
        print(f"{name:8}{ours:10.1f}{tool:13.1f}{cv:10.1f}{ours / tool:10.2f}{ours / cv:12.2f}")
    print("(djpeg/cjpeg include process start and file I/O; the library and OpenCV work in memory)")
    for f in (jpg, ppm):
        os.remove(f)
    os.rmdir(tmp)


if __name__ == "__main__":
    main()
