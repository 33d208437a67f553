#!/usr/bin/python3
"""Writes the photos of the shell's tests and what an independent colour
engine makes of one of them.

usage: make_shell_fixtures.py OUTDIR ADOBERGB.ICC

- one.jpg (96 x 64, an Adobe RGB (1998) profile embedded), two.jpg (80 x 60),
  three.png (64 x 48): smooth colour ramps, so a wrong scale or swap shows;
- lr_one.tif, lr_two.png, lr_three.tif (40 x 30): the LR edition's handed-over
  files;
- display_expected.txt: "r g b R G B" per line, the Adobe RGB pixels of a
  small table turned into sRGB by PIL's ImageCms (relative colorimetric, black
  point compensation), which the display transform must match.
"""
import io
import os
import sys

import numpy as np
from PIL import Image, ImageCms

SAMPLES = [(0, 0, 0), (255, 255, 255), (200, 30, 40), (20, 180, 60), (30, 40, 210), (128, 128, 128),
           (250, 220, 10), (90, 160, 230)]


def ramp(width, height, seed):
    y, x = np.mgrid[0:height, 0:width]
    rgb = np.stack([(x * 255 // max(width - 1, 1)), (y * 255 // max(height - 1, 1)),
                    np.full_like(x, (seed * 70) % 256)], axis=-1)
    return Image.fromarray(rgb.astype(np.uint8), "RGB")


def main():
    out, icc_path = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    icc = open(icc_path, "rb").read()
    ramp(96, 64, 1).save(os.path.join(out, "one.jpg"), quality=95, icc_profile=icc)
    ramp(80, 60, 2).save(os.path.join(out, "two.jpg"), quality=95)
    ramp(64, 48, 3).save(os.path.join(out, "three.png"))
    ramp(40, 30, 4).save(os.path.join(out, "lr_one.tif"))
    ramp(40, 30, 5).save(os.path.join(out, "lr_two.png"))
    ramp(40, 30, 6).save(os.path.join(out, "lr_three.tif"))
    src = ImageCms.ImageCmsProfile(io.BytesIO(icc))
    dst = ImageCms.createProfile("sRGB")
    transform = ImageCms.buildTransform(src, dst, "RGB", "RGB", ImageCms.INTENT_RELATIVE_COLORIMETRIC,
                                        flags=ImageCms.FLAGS["BLACKPOINTCOMPENSATION"])
    table = Image.new("RGB", (len(SAMPLES), 1))
    table.putdata(SAMPLES)
    converted = ImageCms.applyTransform(table, transform)
    with open(os.path.join(out, "display_expected.txt"), "w") as f:
        for a, b in zip(SAMPLES, converted.getdata()):
            f.write("%d %d %d %d %d %d\n" % (a + tuple(b)))


if __name__ == "__main__":
    main()
