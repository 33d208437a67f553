#!/usr/bin/python3
"""The main job's Lumacraft preset: Virtual Studio with two light spots, every
other control at the dialog's initial value (its controls table), written in
the .lcp layout (header, 256 values, spot count, 8 values per spot, text line).
With --check, compares the result with the upright photo: brighter at the
spots' centres, the same tone in a far corner.

usage: make_spots_preset.py CONTROLS.csv OUT.lcp
       make_spots_preset.py --check PRESET.lcp PHOTO.jpg RESULT.jpg
"""
import csv
import sys

HEADER = "Lumacraft1.01"
STUDIO = 2
COLOURS = 8
BRIGHTNESS = 24
# x, y (10000: the image's shorter side), size, ovality, hardness, intensity,
# angle, reflection: two bright spots in the photo's darker lower part.
SPOTS = [[2222, 4444, 1500, 0, 0, 255, 0, 0], [2777, 11111, 1500, 0, 0, 255, 0, 0]]


def initial_values(table):
    values = [0] * 256
    with open(table, newline="") as f:
        for row in csv.DictReader(f):
            v = row["value"].strip()
            if not row["ctl"].isdigit() or int(row["ctl"]) > 255 or not v:
                continue
            values[int(row["ctl"])] = int(v[1:], 16) if v.startswith("#") else int(v, 0)
    return values


def write(table, out, spots=SPOTS, brightness=300):
    """The preset with `spots` (rows as SPOTS) and the studio's brightness."""
    values = initial_values(table)
    values[0] = STUDIO
    values[BRIGHTNESS] = brightness
    # The spot sliders (60..65) show the first spot, the one selected after the read.
    values[60:66] = spots[0][2:8]
    lines = [HEADER] + [str(v) for v in values] + [str(len(spots))]
    lines += [str(v) for spot in spots for v in spot] + [""]
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print(f"preset: {out} (Virtual Studio, {len(spots)} light spots)")


def write_colour_mask(table, out, colours, brightness):
    """A Colors preset (mode 8): the first area's brightness where the colour
    table's mask lets it through. `colours` maps a mask colour (0 red ..
    5 yellow) to its intensity, radius, range and impact."""
    values = initial_values(table)
    values[0] = COLOURS
    values[BRIGHTNESS] = brightness
    cells = []
    for c in range(6):
        cells += colours.get(c, [0, 0, 0, 0])
    lines = [HEADER] + [str(v) for v in values] + [str(v) for v in cells] + [""]
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print(f"preset: {out} (Colors, mask colours {sorted(colours)})")


def spots_of(preset):
    with open(preset) as f:
        lines = f.read().split("\n")
    count = int(lines[257])
    return [[int(v) for v in lines[258 + 8 * i:266 + 8 * i]] for i in range(count)]


def check(preset, photo, result):
    import numpy as np
    from PIL import Image, ImageOps

    def grey(path):
        img = ImageOps.exif_transpose(Image.open(path)).convert("RGB")
        return np.asarray(img, float) @ [0.299, 0.587, 0.114]

    before, after = grey(photo), grey(result)
    if before.shape != after.shape:
        print(f"the result is {after.shape[1]} x {after.shape[0]}, the photo {before.shape[1]} x {before.shape[0]}")
        return 1
    side = min(before.shape)
    failed = 0
    for n, spot in enumerate(spots_of(preset), 1):
        x, y = spot[0] * side // 10000, spot[1] * side // 10000
        b, a = (img[y - 7:y + 8, x - 7:x + 8].mean() for img in (before, after))
        print(f"spot {n} at ({x}, {y}): grey {b:.1f} in the photo, {a:.1f} in the result")
        failed |= not a > b + 10
    # A corner far from both spots.
    b, a = (img[:15, -15:].mean() for img in (before, after))
    print(f"far corner: grey {b:.1f} in the photo, {a:.1f} in the result")
    failed |= abs(a - b) > 3  # the light stays at the spots
    print("the result is brighter at both spots alone" if not failed else "the result does not show the spots alone")
    return int(bool(failed))


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--check":
        sys.exit(check(*sys.argv[2:5]))
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    write(*sys.argv[1:3])
