#!/usr/bin/python3
"""Independent side of the PNG tests.

  png_tool.py make DIR    PNGs of every colour type and depth (PIL, ImageMagick), interlaced and with
                          texts, each NAME.png beside NAME.rgba: the pixels as OpenCV decodes them,
                          as R,G,B,A samples (8 bits, or 16 bits little-endian for 16-bit files).
  png_tool.py check PNG RAW BITS [PNG RAW BITS ...]
                          decodes PNG with OpenCV and compares with RAW (R,G,B,A of BITS bits);
                          prints "ok" or what differs, then the texts PIL sees and the iCCP size.
"""
import os
import subprocess
import sys
import zlib

import cv2
import numpy as np
from PIL import Image, PngImagePlugin


def rgba_of(path):
    """PIL for files of up to 8 bits a sample (tRNS applied), OpenCV for 16-bit ones."""
    with open(path, "rb") as f:
        depth = f.read(25)[24]
    if depth <= 8:
        return np.ascontiguousarray(np.asarray(Image.open(path).convert("RGBA")))
    a = cv2.imread(path, cv2.IMREAD_UNCHANGED)
    if a is None:
        raise SystemExit("OpenCV cannot read " + path)
    full = np.iinfo(a.dtype).max
    if a.ndim == 2:
        a = np.stack([a, a, a, np.full_like(a, full)], axis=2)
    elif a.shape[2] == 3:
        a = np.concatenate([a[:, :, 2::-1], np.full_like(a[:, :, :1], full)], axis=2)
    else:
        a = np.concatenate([a[:, :, 2::-1], a[:, :, 3:4]], axis=2)
    return np.ascontiguousarray(a)


def save_expected(path):
    a = rgba_of(path)
    if a.dtype == np.uint16:
        a = a.astype("<u2")
    with open(path[:-4] + ".rgba", "wb") as f:
        f.write(a.tobytes())


def make(d):
    os.makedirs(d, exist_ok=True)
    w, h = 37, 23
    y, x = np.mgrid[0:h, 0:w]
    rgb = np.stack([(x * 7) % 256, (y * 11) % 256, (x * y) % 256], axis=2).astype(np.uint8)
    alpha = ((x + y) * 9 % 256).astype(np.uint8)
    grey = ((x * 5 + y * 3) % 256).astype(np.uint8)
    info = PngImagePlugin.PngInfo()
    info.add_text("Title", "Harbour at dawn")
    info.add_text("Comment", "zipped " * 40, zip=True)
    info.add_itxt("Author", "Zoë Ångström", lang="sv", tkey="Upphovsperson")
    files = {}
    files["pil_rgb8"] = Image.fromarray(rgb, "RGB")
    files["pil_rgba8"] = Image.fromarray(np.dstack([rgb, alpha]), "RGBA")
    files["pil_grey8"] = Image.fromarray(grey, "L")
    files["pil_la8"] = Image.fromarray(np.dstack([grey, alpha]), "LA")
    files["pil_bw1"] = Image.fromarray(grey > 128).convert("1")
    pal = Image.fromarray(rgb, "RGB").quantize(200)
    files["pil_pal8"] = pal
    for name, im in files.items():
        p = os.path.join(d, name + ".png")
        im.save(p, pnginfo=info)
        save_expected(p)
    # Palette with transparency, low-depth palettes.
    p4 = Image.fromarray((x % 16).astype(np.uint8), "P")
    p4.putpalette([v for i in range(16) for v in (i * 16, 255 - i * 16, i * 8)])
    for bits in (1, 2, 4):
        q = Image.fromarray((x % (1 << bits)).astype(np.uint8), "P")
        q.putpalette(p4.getpalette()[: 3 * (1 << bits)])
        p = os.path.join(d, "pil_pal%d.png" % bits)
        q.save(p, bits=bits, transparency=bytes([(i * 60) % 256 for i in range(1 << bits)]))
        save_expected(p)
    # 16-bit files and interlaced ones through OpenCV and ImageMagick.
    rgb16 = (np.stack([x * 1700, y * 2800, x * y * 60], axis=2) % 65536).astype(np.uint16)
    cv2.imwrite(os.path.join(d, "cv_rgb16.png"), rgb16[:, :, ::-1].copy())
    cv2.imwrite(os.path.join(d, "cv_rgba16.png"),
                np.dstack([rgb16[:, :, ::-1], (x * 1000 + 77).astype(np.uint16)]).copy())
    cv2.imwrite(os.path.join(d, "cv_grey16.png"), ((x * 1500 + y * 7) % 65536).astype(np.uint16))
    for name in ("cv_rgb16", "cv_rgba16", "cv_grey16"):
        save_expected(os.path.join(d, name + ".png"))
    src = os.path.join(d, "pil_rgba8.png")
    im_cases = {
        "im_grey2": "-alpha off -colorspace Gray -define png:bit-depth=2 -define png:color-type=0",
        "im_grey4": "-alpha off -colorspace Gray -define png:bit-depth=4 -define png:color-type=0",
        "im_la16": "-colorspace Gray -depth 16 -define png:color-type=4",
        "im_rgb8_interlaced": "-alpha off -interlace PNG -define png:color-type=2",
        "im_rgba16_interlaced": "-depth 16 -define png:bit-depth=16 -interlace PNG -define png:color-type=6",
        "im_pal8_interlaced": "-alpha off -colors 50 -interlace PNG -define png:color-type=3",
        "im_grey1_interlaced": "-alpha off -colorspace Gray -threshold 50% -interlace PNG -define png:bit-depth=1 -define png:color-type=0",
        "im_grey_trns": "-alpha off -colorspace Gray -transparent 'gray(50%)' -define png:color-type=0 -define png:bit-depth=8",
    }
    for name, opts in im_cases.items():
        p = os.path.join(d, name + ".png")
        subprocess.run("convert %s %s PNG:%s" % (src, opts, p), shell=True, check=True)
        save_expected(p)


def check(png, raw, bits):
    a = rgba_of(png)
    dt = "<u2" if bits == 16 else np.uint8
    want = np.fromfile(raw, dtype=dt)
    got = a.astype(dt).reshape(-1)
    if got.size != want.size:
        print("size %d want %d" % (got.size, want.size))
    elif not np.array_equal(got, want):
        i = int(np.argmax(got != want))
        print("differs at sample %d: %d want %d" % (i, got[i], want[i]))
    else:
        print("ok")
    im = Image.open(png)
    im.load()
    for k, v in sorted(getattr(im, "text", {}).items()):
        print("text %s=%s" % (k, v))
    icc = im.info.get("icc_profile")
    print("icc %d" % (len(icc) if icc else 0))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "check":
        # PNG RAW BITS, repeated: one report per file.
        args = sys.argv[2:]
        for i in range(0, len(args), 3):
            check(args[i], args[i + 1], int(args[i + 2]))
