#!/usr/bin/python3
"""TIFF read/write of one 24-megapixel RGB page, uncompressed and LZW: the
library against libvips (the vips command) and PIL (libtiff in process), in
one run. Prints times and ratios (library time / other time; below 1 means the
library is faster).

Run from the repository root after building the linux lane:
    /usr/bin/python3 bench/tiff.py [build/linux]
"""
import functools
import json
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import numpy as np
from PIL import Image

import bench_timing

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/linux"
W, H, REPEAT = 6000, 4000, 5


best = functools.partial(bench_timing.best, rounds=REPEAT)


def main():
    tmp = tempfile.mkdtemp(prefix="rgtiffbench")
    atexit.register(shutil.rmtree, tmp, True)
    plain, lzw = os.path.join(tmp, "photo.tif"), os.path.join(tmp, "photo_lzw.tif")
    out = os.path.join(tmp, "out.tif")
    y, x = np.mgrid[0:H, 0:W]
    rng = np.random.default_rng(7)
    img = np.dstack([(x * 255 // W), (y * 255 // H), ((x + y) % 256)]).astype(np.int16)
    img = np.clip(img + rng.integers(-6, 7, img.shape), 0, 255).astype(np.uint8)
    pil = Image.fromarray(img, "RGB")
    pil.save(plain, compression=None)
    pil.save(lzw, compression="tiff_lzw")

    env = dict(os.environ, RG_BENCH_TIFF=plain, RG_BENCH_TIFF_LZW=lzw)
    res = subprocess.run([os.path.join(BUILD, "bin", "tiff_bench"), "--benchmark_format=json"],
                         env=env, check=True, capture_output=True, text=True).stdout
    lib = {b["name"].split("/")[0]: b["real_time"] for b in json.loads(res)["benchmarks"]}

    def vips(*args):
        subprocess.run(["vips", *args], check=True, capture_output=True)

    # vips decodes a page for "avg"; it writes from its own mapped format, which costs next to nothing to read.
    native = os.path.join(tmp, "photo.v")
    vips("copy", plain, native)
    v_read = best(lambda: vips("avg", plain))
    v_read_lzw = best(lambda: vips("avg", lzw))
    v_write = best(lambda: vips("copy", native, out + "[compression=none]"))
    v_write_lzw = best(lambda: vips("copy", native, out + "[compression=lzw]"))
    p_read = best(lambda: Image.open(plain).load())
    p_read_lzw = best(lambda: Image.open(lzw).load())
    p_write = best(lambda: pil.save(out, compression=None))
    p_write_lzw = best(lambda: pil.save(out, compression="tiff_lzw"))

    print(f"24-megapixel RGB TIFF ({W}x{H}); best of {REPEAT}, ms")
    print(f"{'':14}{'library':>10}{'libvips':>10}{'PIL':>10}{'lib/vips':>10}{'lib/PIL':>10}")
    rows = [("read none", lib["BM_ReadNone"], v_read, p_read),
            ("read LZW", lib["BM_ReadLzw"], v_read_lzw, p_read_lzw),
            ("write none", lib["BM_WriteNone"], v_write, p_write),
            ("write LZW", lib["BM_WriteLzw"], v_write_lzw, p_write_lzw)]
    for name, ours, v, p in rows:
        print(f"{name:14}{ours:10.1f}{v:10.1f}{p:10.1f}{ours / v:10.2f}{ours / p:10.2f}")
    print("(libvips times include process start and file I/O; the library reads and writes memory)")
    for f in (plain, lzw, out, native):
        if os.path.exists(f):
            os.remove(f)
    os.rmdir(tmp)


if __name__ == "__main__":
    main()
