#!/usr/bin/python3
"""PNG decode/encode of one 24-megapixel RGB file: the library against OpenCV's
imdecode/imencode (zlib level 6 as libpng's default) and libvips' command line,
in one run. Prints times and ratios (library time / other time; below 1 means
the library is faster).

Run from the repository root after building the linux lane:
    /usr/bin/python3 bench/png.py [build/linux]
"""
import json
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import cv2
import numpy as np

from jpeg import best  # best of five runs, in ms

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/linux"
W, H = 6000, 4000


def main():
    tmp = tempfile.mkdtemp(prefix="rgpngbench")
    atexit.register(shutil.rmtree, tmp, True)
    png, vout = os.path.join(tmp, "photo.png"), os.path.join(tmp, "out.png")
    # A synthetic photo: smooth gradients plus fine noise, as filters and deflate meet in photos.
    y, x = np.mgrid[0:H, 0:W]
    rng = np.random.default_rng(7)
    img = np.dstack([(x * 255 // W), (y * 255 // H), ((x + y) % 256)]).astype(np.int16)
    img = np.clip(img + rng.integers(-6, 7, img.shape), 0, 255).astype(np.uint8)
    cv2.imwrite(png, img, [cv2.IMWRITE_PNG_COMPRESSION, 6])
    data = open(png, "rb").read()

    env = dict(os.environ, RG_BENCH_PNG=png)
    out = subprocess.run([os.path.join(BUILD, "bin", "png_bench"), "--benchmark_format=json"],
                         env=env, check=True, capture_output=True, text=True).stdout
    lib = {b["name"]: b["real_time"] for b in json.loads(out)["benchmarks"]}
    size = {b["name"]: int(b.get("bytes", 0)) for b in json.loads(out)["benchmarks"]}

    buf = np.frombuffer(data, np.uint8)
    decoded = cv2.imdecode(buf, cv2.IMREAD_COLOR)
    cv_dec = best(lambda: cv2.imdecode(buf, cv2.IMREAD_COLOR))
    cv_enc = best(lambda: cv2.imencode(".png", decoded, [cv2.IMWRITE_PNG_COMPRESSION, 6]))
    # Given a level, OpenCV sets zlib's default strategy; libpng's own default,
    # which the library keeps, is the filtered strategy: the same work as the
    # library's defaults is OpenCV with that strategy.
    filtered = [cv2.IMWRITE_PNG_COMPRESSION, 6, cv2.IMWRITE_PNG_STRATEGY, cv2.IMWRITE_PNG_STRATEGY_FILTERED]
    cv_enc_f = best(lambda: cv2.imencode(".png", decoded, filtered))
    cv_size = len(cv2.imencode(".png", decoded, [cv2.IMWRITE_PNG_COMPRESSION, 6])[1])
    cv_size_f = len(cv2.imencode(".png", decoded, filtered)[1])
    vips_dec = best(lambda: subprocess.run(["vips", "avg", png], check=True, capture_output=True))
    vips_rt = best(lambda: subprocess.run(["vips", "copy", png, vout + "[compression=6]"], check=True))

    print(f"24-megapixel PNG ({W}x{H} RGB, {len(data) / 1e6:.1f} MB); best of 5, ms")
    print(f"{'':8}{'library':>10}{'OpenCV':>10}{'libvips':>10}{'lib/OpenCV':>12}{'lib/vips':>10}")
    dec = lib["BM_Decode/min_time:2.000"]
    print(f"{'decode':8}{dec:10.1f}{cv_dec:10.1f}{vips_dec:10.1f}{dec / cv_dec:12.2f}{dec / vips_dec:10.2f}")
    for label, arg in (("encode", 0), ("enc sub", 16)):
        enc = lib["BM_Encode/%d/min_time:2.000" % arg]
        print(f"{label:8}{enc:10.1f}{cv_enc:10.1f}{vips_rt:10.1f}{enc / cv_enc:12.2f}{(dec + enc) / vips_rt:10.2f}")
    print("(libvips runs its command line: decode = load + average, encode column = load + save, "
          "compared with the library's decode + encode; 'enc sub': the sub filter alone, set through "
          "_rg6_PNGSetCompressionOptions)")
    print("encode at equal work, default filters, level 6 (ms, file MB):")
    own = lib["BM_Encode/0/min_time:2.000"]
    dflt = lib["BM_Encode/256/min_time:2.000"]
    print(f"  filtered strategy (the library's default)  library {own:8.1f} {size['BM_Encode/0/min_time:2.000'] / 1e6:6.2f}"
          f" | OpenCV {cv_enc_f:8.1f} {cv_size_f / 1e6:6.2f} | ratio {own / cv_enc_f:5.2f}")
    print(f"  default strategy (OpenCV's setting)        library {dflt:8.1f} {size['BM_Encode/256/min_time:2.000'] / 1e6:6.2f}"
          f" | OpenCV {cv_enc:8.1f} {cv_size / 1e6:6.2f} | ratio {dflt / cv_enc:5.2f}")
    for f in (png, vout):
        if os.path.exists(f):
            os.remove(f)
    os.rmdir(tmp)


if __name__ == "__main__":
    main()
