#!/usr/bin/python3
"""Independent side of the PSD tests.

  psd_tool.py make DIR   PSDs written by ImageMagick: NAME_DEPTH_FLAGS.psd beside NAME_DEPTH_FLAGS.raw, the
                         samples the library must deliver for bit depth DEPTH and flags FLAGS, as
                         PIL (8-bit files) or ImageMagick (16-bit files) decode them.
  psd_tool.py check PSD RAW KIND [...]
                         decodes each PSD with PIL and ImageMagick; KIND is rgb8, indexed8 (as RGB; PIL only),
                         grey8, cmyk8 (the stored samples) or rgb16 (little-endian words, ImageMagick only); one line
                         per file: "ok" or what differs.
"""
import os
import subprocess
import sys

import numpy as np
from PIL import Image


def im_raw(path, fmt, depth):
    r = subprocess.run(["convert", path + "[0]", "-depth", str(depth), "-endian", "LSB", fmt + ":-"],
                       capture_output=True)
    if r.returncode:
        sys.stderr.write(r.stderr.decode(errors="replace"))
    return r.stdout


def make(d):
    os.makedirs(d, exist_ok=True)
    w, h = 41, 19
    y, x = np.mgrid[0:h, 0:w]
    rgb = np.stack([(x * 6) % 256, (y * 13) % 256, (x * y) % 256], axis=2).astype(np.uint8)
    src = os.path.join(d, "src.png")
    Image.fromarray(rgb, "RGB").save(src)
    Image.fromarray(np.dstack([rgb, ((x + y) * 11 % 256).astype(np.uint8)]), "RGBA").save(
        os.path.join(d, "srca.png"))

    def conv(args, name, source=src):
        out = os.path.join(d, name + ".psd")
        subprocess.run("convert %s %s %s" % (source, args, out), shell=True, check=True)
        return out

    p = conv("", "im_rgb_24_0")
    open(p[:-4] + ".raw", "wb").write(np.asarray(Image.open(p).convert("RGB")).tobytes())
    p = conv("-compress None", "im_rgbraw_24_0")
    open(p[:-4] + ".raw", "wb").write(np.asarray(Image.open(p).convert("RGB")).tobytes())
    p = conv("-colorspace Gray", "im_grey_8_0")
    open(p[:-4] + ".raw", "wb").write(np.asarray(Image.open(p).convert("L")).tobytes())
    p = conv("-colorspace CMYK", "im_cmyk_24_4")
    open(p[:-4] + ".raw", "wb").write((255 - np.asarray(Image.open(p))).astype(np.uint8).tobytes())
    p = conv("-depth 16 -compress None", "im_rgb16_48_0")
    open(p[:-4] + ".raw", "wb").write(im_raw(p, "rgb", 16))
    p = conv("", "im_rgba_24_0", os.path.join(d, "srca.png"))
    open(p[:-4] + ".raw", "wb").write(np.asarray(Image.open(p).convert("RGBA"))[:, :, :3].tobytes())
    os.remove(src)
    os.remove(os.path.join(d, "srca.png"))


def check(items):
    for psd, raw, kind in items:
        want = np.fromfile(raw, dtype=np.uint8)
        problems = []
        if kind != "rgb16":
            im = Image.open(psd)
            if kind == "cmyk8":
                got = (255 - np.asarray(im)).astype(np.uint8)
            else:
                got = np.asarray(im.convert("L" if kind == "grey8" else "RGB"))
            if not np.array_equal(got.reshape(-1), want):
                problems.append("PIL")
            fmt = {"rgb8": "rgb", "grey8": "gray", "cmyk8": "cmyk", "indexed8": None}[kind]
            if fmt is None:  # this ImageMagick release refuses one-channel indexed files
                print("ok" if not problems else "differs: " + ", ".join(problems))
                continue
            m = np.frombuffer(im_raw(psd, fmt, 8), dtype=np.uint8)
            if kind == "cmyk8":
                m = 255 - m
            if m.size != want.size or not np.array_equal(m, want):
                problems.append("ImageMagick")
        elif im_raw(psd, "rgb", 16) != want.tobytes():
            problems.append("ImageMagick")
        print("ok" if not problems else "differs: " + ", ".join(problems))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        a = sys.argv[2:]
        check([(a[i], a[i + 1], a[i + 2]) for i in range(0, len(a), 3)])
