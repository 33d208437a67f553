#!/usr/bin/python3
"""The brush mask the dialog test painted with the mouse, against a numpy
rasterisation of the same strokes: the round tip of the brush size (a disc;
the program's tip, written beside the masks, is taken for its soft rim once
its core and its outside are checked against the disc), the walk
along each mouse segment in steps of max(s / 8, 1), every stamp easing the
stroke towards the tip by (s - 1) / s and the weight, and the stroke folded
into the mask with the opacity (the eraser multiplies, the brush screens).

usage: check_brush.py FOLDER   (strokes.txt, maskN.raw, tipN.raw)
"""
import os
import sys

import numpy as np


def tip(radius, hardness):
    f = (100 - hardness) / 100.0 + 1.0
    soft = (radius // 4) * (100 - hardness) // 100
    c = int(radius * f)
    size = int(2 * f * radius + 1)
    inner = radius - (radius // 2) * (100 - hardness) // 100
    assert soft == 0, "the check covers the unblurred tip"
    t = np.full((size, size), 255, dtype=np.int64)
    d = np.arange(-inner, inner + 1)
    dy, dx = np.meshgrid(d, d, indexing="ij")
    inside = dx * dx + dy * dy < inner * inner
    t[c + dy[inside], c + dx[inside]] = 0
    yy, xx = np.mgrid[0:size, 0:size]
    t[(xx - c) ** 2 + (yy - c) ** 2 >= (radius + soft) ** 2] = 255
    return t


def walk(x, y, x1, y1, k):
    dx, dy = abs(x1 - x), abs(y1 - y)
    sx, sy = (k if x1 > x else -k), (k if y1 > y else -k)
    e = 2 * (dx - dy)
    while True:
        yield x, y
        if abs(x - x1) <= k - 1 and abs(y - y1) <= k - 1:
            return
        was = e
        if was > -dy:
            e -= 2 * dy
            x += sx
        if was < dx:
            e += 2 * dx
            y += sy


def stamp(stroke, b, x, y, s, weight, erase):
    h, w = stroke.shape
    y0, y1, x0, x1 = max(y - s, 0), min(y + s, h - 1), max(x - s, 0), min(x + s, w - 1)
    if y0 > y1 or x0 > x1:
        return
    m = stroke[y0:y1 + 1, x0:x1 + 1]
    bb = b[y0 - y + s:y1 - y + s + 1, x0 - x + s:x1 - x + s + 1]
    v = 255 - (255 - m) * bb // 255 if erase else m * bb // 255
    eased = ((s - 1) * m + v) // s
    stroke[y0:y1 + 1, x0:x1 + 1] = np.clip((eased * (100 - weight) + v * weight) // 100, 0, 255)


def paint(mask, size, hardness, opacity, tool, points, program_tip):
    h_ = 10 + 80 * hardness // 100
    b = tip(size, h_)
    if program_tip is not None:
        program_tip = program_tip.reshape(b.shape).astype(np.int64)
        c = int(size * ((100 - h_) / 100.0 + 1.0))
        yy, xx = np.mgrid[0:b.shape[0], 0:b.shape[1]]
        d2 = (xx - c) ** 2 + (yy - c) ** 2
        if (program_tip[d2 <= (size // 2) ** 2] > 8).any() or (program_tip[d2 >= size * size] != 255).any():
            raise SystemExit("FAIL the program's tip is not the disc of the brush size")
        b = program_tip
    s = max(int(((100 - h_) / 100.0 + 1) * size), 1)
    k = max(s // 8, 1)
    eraser = tool == 1
    # The eraser's stroke starts white and darkens (multiplied in); the brush's starts black and lightens (screened).
    stroke = np.full(mask.shape, 255 if eraser else 0, dtype=np.int64)
    erase = not eraser
    for (x, y), (x1, y1) in zip(points, points[1:]):
        for px, py in walk(x, y, x1, y1, k):
            stamp(stroke, b, px, py, s, h_, erase)
    t = mask
    blended = t * stroke // 255 if eraser else 255 - (255 - stroke) * (255 - t) // 255
    v = blended if opacity == 100 else (blended * opacity + (100 - opacity) * t) // 100
    return np.clip(v, 0, 255)


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "strokes.txt")) as f:
        w, h = map(int, f.readline().split())
        strokes = [line.split() for line in f if line.strip()]
    mask = np.full((h, w), 255, dtype=np.int64)
    failures = 0
    for n, words in enumerate(strokes, 1):
        field = {words[i]: int(words[i + 1]) for i in range(1, 9, 2)}
        at = words.index("points")
        coords = list(map(int, words[at + 1:]))
        points = list(zip(coords[0::2], coords[1::2]))
        tip_file = os.path.join(folder, f"tip{n}.raw")
        program_tip = np.fromfile(tip_file, dtype=np.uint8) if os.path.exists(tip_file) else None
        mask = paint(mask, field["size"], field["hardness"], field["opacity"], field["tool"], points, program_tip)
        got = np.fromfile(os.path.join(folder, f"mask{n}.raw"), dtype=np.uint8).reshape(h, w).astype(np.int64)
        diff = np.abs(got - mask)
        touched = int((mask != 255).sum())
        print(f"stroke {n} ({words[0]}, {len(points)} points): {touched} pixels changed, "
              f"{int((diff > 0).sum())} differ, largest {int(diff.max())}")
        if touched == 0 and n == 1:
            print("FAIL the first stroke changed nothing")
            failures += 1
        if diff.max() > 0:
            ys, xs = np.nonzero(diff)
            print(f"FAIL stroke {n}: first difference at ({xs[0]}, {ys[0]}): {got[ys[0], xs[0]]} for {mask[ys[0], xs[0]]}")
            failures += 1
        mask = got  # the next stroke goes on top of what the program holds
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
