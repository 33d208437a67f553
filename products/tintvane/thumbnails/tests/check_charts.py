#!/usr/bin/python3
"""The five sample charts the thumbnail test wrote (chart43.ppm .. chart47.ppm),
against numpy's own drawing of them inside their one-pixel frame: flat grey
128, a 10-pixel checkerboard, a grey ramp from left to right, a colour field
(hue across, saturation falling downwards, lightness 128) and a film strip
(two bars of sprocket holes on black).

usage: check_charts.py FOLDER
"""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "noirvane",
                                "render", "tests"))
from hsl_reference import hsl_to_rgb  # noqa: E402


def expected(kind, iw, ih):
    y, x = np.mgrid[0:ih, 0:iw]
    if kind == 43:
        grey = np.full((ih, iw), 128)
    elif kind == 44:
        grey = np.where(((x // 10) + (y // 10)) % 2 == 0, 255, 0)
    elif kind == 45:
        grey = np.minimum(255, x * 255 // iw)
    elif kind == 47:
        bars = ((ih // 30 < y) & (y < 4 * ih // 30)) | ((26 * ih // 30 < y) & (y < 29 * ih // 30))
        grey = np.where(bars & ((x + iw // 20) % (iw // 5) >= iw // 10), 255, 0)
    else:
        field = np.zeros((ih, iw, 3), dtype=np.int64)
        for yy in range(ih):
            for xx in range(iw):
                field[yy, xx] = hsl_to_rgb(xx * 255 // iw, 255 - yy * 255 // ih, 128)
        return field
    return np.repeat(grey[:, :, None], 3, axis=2)


def main():
    folder = sys.argv[1]
    failures = []
    for kind in range(43, 48):
        path = os.path.join(folder, f"chart{kind}.ppm")
        picture = cv2.imread(path, cv2.IMREAD_UNCHANGED)
        if picture is None:
            failures.append(f"{path}: not written or not readable")
            continue
        rgb = picture[:, :, ::-1].astype(np.int64)
        h, w = rgb.shape[:2]
        want = expected(kind, w - 4, h - 4)
        got = rgb[1:h - 3, 1:w - 3]
        wrong = np.argwhere(np.any(got != want, axis=2))
        if len(wrong):
            y, x = wrong[0]
            failures.append(f"chart {kind}: {len(wrong)} pixels differ, first at ({x}, {y}): "
                            f"{got[y, x].tolist()} for {want[y, x].tolist()}")
        if kind in (44, 46, 47) and len(np.unique(got.reshape(-1, 3), axis=0)) < 2:
            failures.append(f"chart {kind}: one colour only")
        print(f"chart {kind}: {w}x{h}, {len(wrong)} pixels differ")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
