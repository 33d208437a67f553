"""Checks the Scale2x doubling against a numpy transcription of the rule on
pixel-art fixtures with 1 to 4 bytes per pixel (exact)."""
import os
import subprocess
import sys
import tempfile

import numpy as np

DRIVER = sys.argv[1]
rng = np.random.default_rng(41)
failures = []


def scale2x(img):
    # img: h x w x bpp. Neighbours replicate at the edges; pixels compare whole.
    p = np.pad(img, ((1, 1), (1, 1), (0, 0)), mode="edge")
    E = p[1:-1, 1:-1]
    B, H, D, F = p[:-2, 1:-1], p[2:, 1:-1], p[1:-1, :-2], p[1:-1, 2:]

    def eq(a, b):
        return np.all(a == b, axis=2, keepdims=True)

    act = ~eq(B, H) & ~eq(D, F)
    e0 = np.where(act & eq(D, B), D, E)
    e1 = np.where(act & eq(B, F), F, E)
    e2 = np.where(act & eq(D, H), D, E)
    e3 = np.where(act & eq(H, F), F, E)
    h, w, c = img.shape
    out = np.empty((2 * h, 2 * w, c), dtype=img.dtype)
    out[0::2, 0::2], out[0::2, 1::2], out[1::2, 0::2], out[1::2, 1::2] = e0, e1, e2, e3
    return out


def fixture(h, w, bpp, kind):
    colours = rng.integers(0, 256, (3, bpp), dtype=np.uint8)
    if bpp >= 3:
        colours[1] = colours[0]
        colours[1, 2] ^= 1  # differs only in its third byte
    if kind == "stairs":
        y, x = np.mgrid[0:h, 0:w]
        lab = ((x - y) // 3 > 0).astype(int) + ((x + 2 * y) % 11 == 0)
    else:
        lab = rng.integers(0, 3, (h, w))
    return colours[lab]


for bpp in (1, 2, 3, 4):
    for (h, w, kind) in [(1, 1, "noise"), (1, 9, "noise"), (7, 1, "noise"), (13, 17, "stairs"), (20, 16, "noise")]:
        img = fixture(h, w, bpp, kind)
        with tempfile.TemporaryDirectory() as d:
            src, dst = os.path.join(d, "in.raw"), os.path.join(d, "out.raw")
            img.tofile(src)
            rc = subprocess.run([DRIVER, "scale2x", src, dst, str(w), str(h), str(bpp)]).returncode
            if rc != 0:
                failures.append(f"{w}x{h}x{bpp}: driver exit {rc}")
                continue
            got = np.fromfile(dst, dtype=np.uint8).reshape(2 * h, 2 * w, bpp)
        if not np.array_equal(got, scale2x(img)):
            failures.append(f"scale2x {kind} {w}x{h}x{bpp}")

for f in failures:
    print("FAIL:", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
