#!/usr/bin/python3
"""The Auto measurements (Auto1 to Auto5) of the live dialog against a numpy
transcription of their rules, on the render area's input that the events tests
wrote beside each measured source colour (huelave_{plugin,st}_auto.txt and
huelave_{plugin,st}_auto_input.ppm).

usage: check_auto.py DIRECTORY
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'noirvane', 'render', 'tests'))
from hsl_reference import hsl_to_rgb, rgb_to_hsl  # noqa: E402

GREY = (128, 128, 128)


def read_ppm(name):
    with open(name, 'rb') as f:
        data = f.read()
    magic, w, h, top, pixels = data.split(maxsplit=4)
    assert magic == b'P6' and top == b'255', name
    w, h = int(w), int(h)
    return np.frombuffer(pixels, np.uint8, w * h * 3).reshape(h, w, 3).astype(np.int64)


def mean(px):
    """The integer mean of each channel, or grey for no pixels."""
    if len(px) == 0:
        return GREY
    return tuple(int(v) for v in px.sum(axis=0) // len(px))


def measurements(img):
    px = img.reshape(-1, 3)  # rows from the top, pixels from the left
    r, g, b = px[:, 0], px[:, 1], px[:, 2]
    # Neutral: no channel below an integer third of another.
    neutral = np.ones(len(px), bool)
    for i in range(3):
        for j in range(3):
            neutral &= px[:, i] >= px[:, j] // 3
    lum = 212 * r // 1000 + 72 * b // 1000 + 715 * g // 1000
    # Auto3: a pixel is taken when v <= a < 235 with v the last taken a (first 128),
    # that is the largest earlier a under 235, or 128.
    a = (r + g + b) // 3
    under = np.where(a < 235, a, 0)
    before = np.concatenate([[128], np.maximum.accumulate(np.maximum(under, 128))[:-1]])
    taken = (a < 235) & (a >= before)
    out = {1: mean(px[neutral]), 2: mean(px[(lum >= 97) & (lum <= 159)]), 3: mean(px[taken]),
           4: mean(px[(lum >= 65) & (lum <= 195) & ~neutral])}
    counts = [neutral.sum(), ((lum >= 97) & (lum <= 159)).sum(), taken.sum()]
    if min(counts) == 0:
        out[7] = GREY
    else:
        k = [rgb_to_hsl(*out[m]) for m in (1, 2, 3)]
        hsl = []
        for w in range(3):
            a1, a2, a3 = k[0][w], k[1][w], k[2][w]
            d21, d13, d23 = abs(a2 - a1), abs(a1 - a3), abs(a2 - a3)
            if d21 < d13 and d21 < d23:
                hsl.append((a2 + a1) // 2)
            elif d13 < d21 and d13 < d23:
                hsl.append((a1 + a3) // 2)
            else:
                hsl.append((a2 + a3) // 2)
        out[7] = tuple(min(max(v, 0), 255) for v in hsl_to_rgb(*hsl))
    return out, counts


def main(folder):
    failures = 0
    checked = 0
    for config in ('plugin', 'st'):
        table = os.path.join(folder, f'huelave_{config}_auto.txt')
        image = os.path.join(folder, f'huelave_{config}_auto_input.ppm')
        if not (os.path.exists(table) and os.path.exists(image)):
            print(f'{config}: no measurements written')
            continue
        img = read_ppm(image)
        want, counts = measurements(img)
        rows = [list(map(int, line.split())) for line in open(table) if line.strip()]
        if len(rows) != 5:
            print(f'{config}: {len(rows)} measurements, 5 expected')
            failures += 1
        for button, mode, *got in rows:
            ok = tuple(got) == want.get(mode)
            failures += not ok
            checked += 1
            print(f'{config}: Auto button {button} (mode {mode}) on {img.shape[1]}x{img.shape[0]}: '
                  f'dialog {tuple(got)} numpy {want.get(mode)} {"ok" if ok else "DIFFERS"}')
        print(f'{config}: neutral {counts[0]}, midtone {counts[1]}, highlight {counts[2]} pixels')
    if checked == 0:
        print('no measurements to check')
        failures += 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
