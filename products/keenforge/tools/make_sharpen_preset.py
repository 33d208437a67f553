#!/usr/bin/python3
"""The main job's Keenforge preset: Unsharp Mask with a strong Single Radius
sharpening (Sharpen 800, Radius 2.0 pixels), every other control at the
dialog's initial value (its controls table), written in the .kfp layout
(header, one set, set index 0, 240 values, the own-defaults line).
With --check, compares the result with the upright photo: the same picture,
with clearly more fine detail.

usage: make_sharpen_preset.py CONTROLS.csv OUT.kfp
       make_sharpen_preset.py --check PHOTO.jpg RESULT.jpg
"""
import csv
import sys

MODE, UNSHARP_MASK = 99, 1
METHOD, SINGLE_RADIUS = 28, 0
SHARPEN, RADIUS = 0, 2
# The Auto sheet's choices: Off, so that no rule replaces the amounts.
AUTO_CHOICES = (92, 93, 91, 190, 191, 192, 133, 135)


def initial_values(table):
    values = [0] * 240
    with open(table, newline="") as f:
        for row in csv.DictReader(f):
            v = row["value"].strip()
            if not row["ctl"].isdigit() or int(row["ctl"]) >= 240 or not v:
                continue
            if v.startswith("#"):
                # A colour box holds its colour as red | green << 8 | blue << 16.
                rgb = int(v[1:], 16)
                v = str((rgb >> 16) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16))
            values[int(row["ctl"])] = int(v, 0)
    return values


def write(table, out):
    values = initial_values(table)
    values[MODE] = UNSHARP_MASK
    values[METHOD] = SINGLE_RADIUS
    values[SHARPEN] = 800
    values[RADIUS] = 20
    for c in AUTO_CHOICES:
        values[c] = 0
    with open(out, "w", newline="\n") as f:
        f.write("Keenforge2.0\n1\n0\n")
        f.writelines(f"{v}\n" for v in values)
        f.write("\n")


def check(photo, result):
    import numpy as np
    from PIL import Image, ImageOps
    sys.path.insert(0, __file__.rsplit("/products/", 1)[0] + "/host/standalone/tests")
    import photo_checks
    upright = np.asarray(ImageOps.exif_transpose(Image.open(photo)).convert("L")).astype(float)
    got = np.asarray(Image.open(result).convert("L")).astype(float)
    failures = []
    photo_checks.check_upright(got, upright, "sharpened photo", failures)

    def detail(a):
        lap = 4 * a[1:-1, 1:-1] - a[:-2, 1:-1] - a[2:, 1:-1] - a[1:-1, :-2] - a[1:-1, 2:]
        return float(np.abs(lap).mean())

    if got.shape == upright.shape:
        ratio = detail(got) / max(detail(upright), 1e-9)
        print(f"fine detail: {ratio:.2f} times the photo's")
        if ratio < 1.3:
            failures.append(f"the preset did not sharpen the photo (detail {ratio:.2f} times)")
    for f in failures:
        print("FAIL " + f)
    return not failures


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        sys.exit(0 if check(sys.argv[2], sys.argv[3]) else 1)
    write(sys.argv[1], sys.argv[2])
