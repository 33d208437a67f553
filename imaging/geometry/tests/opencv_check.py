"""Checks the library's nearest-neighbour resize and quarter turns against
OpenCV and numpy (exact), and its smooth methods loosely (other kernels and
pixel centres, so only a bound on the mean difference)."""
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np

DRIVER = sys.argv[1]
rng = np.random.default_rng(8)
failures = []


def run(args, img):
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.raw"), os.path.join(d, "out.raw")
        img.tofile(src)
        rc = subprocess.run([DRIVER, args[0], src, dst] + [str(a) for a in args[1:]]).returncode
        if rc != 0:
            failures.append(f"{args}: driver exit {rc}")
            return None
        return np.fromfile(dst, dtype=np.uint8)


def smooth_image(h, w, ch):
    y, x = np.mgrid[0:h, 0:w]
    base = 127 + 60 * np.sin(x / 9.0) * np.cos(y / 7.0)
    return np.clip(np.stack([base + 20 * c for c in range(ch)], axis=-1), 0, 255).astype(np.uint8)


# Nearest neighbour: output x reads source floor(x * in / out), as integer arithmetic.
for (iw, ih, ow, oh, ch) in [(64, 48, 32, 24, 3), (64, 48, 128, 96, 3), (50, 40, 125, 100, 1), (80, 60, 20, 15, 4),
                             (33, 17, 66, 34, 3)]:
    img = rng.integers(0, 256, (ih, iw, ch), dtype=np.uint8)
    got = run(["resize", iw, ih, ow, oh, ch, 18], img)
    if got is None:
        continue
    got = got.reshape(oh, ow, ch)
    rows = (np.arange(oh) * ih) // oh
    cols = (np.arange(ow) * iw) // ow
    if not np.array_equal(got, img[rows][:, cols]):
        failures.append(f"nearest {iw}x{ih}->{ow}x{oh} differs from numpy indexing")
    ref = cv2.resize(img, (ow, oh), interpolation=cv2.INTER_NEAREST).reshape(oh, ow, ch)
    if not np.array_equal(got, ref):
        failures.append(f"nearest {iw}x{ih}->{ow}x{oh} differs from cv2 INTER_NEAREST")

# Quarter and half turns against cv2.rotate and numpy.
codes = {0: cv2.ROTATE_90_CLOCKWISE, 1: cv2.ROTATE_180, 2: cv2.ROTATE_90_COUNTERCLOCKWISE}
for (w, h, ch) in [(7, 5, 3), (64, 33, 1), (31, 40, 4)]:
    img = rng.integers(0, 256, (h, w, ch), dtype=np.uint8)
    for code, cvcode in codes.items():
        got = run(["quick", w, h, ch, code], img)
        if got is None:
            continue
        ref = cv2.rotate(img, cvcode).reshape(-1)
        if not np.array_equal(got, ref):
            failures.append(f"quick turn {code} of {w}x{h}x{ch} differs from cv2.rotate")
        if not np.array_equal(got, np.rot90(img, k=-1 if code == 0 else (2 if code == 1 else 1)).reshape(-1)):
            failures.append(f"quick turn {code} of {w}x{h}x{ch} differs from numpy rot90")

# Smooth methods: a loose bound against OpenCV on a smooth picture.
img = smooth_image(120, 160, 3)
for method, inter, (ow, oh), bound in [(16, cv2.INTER_LINEAR, (80, 60), 6.0), (16, cv2.INTER_LINEAR, (320, 240), 6.0),
                                       (17, cv2.INTER_CUBIC, (320, 240), 6.0), (14, cv2.INTER_AREA, (80, 60), 6.0),
                                       (15, cv2.INTER_AREA, (64, 48), 6.0), (8, cv2.INTER_LANCZOS4, (200, 150), 6.0)]:
    got = run(["resize", 160, 120, ow, oh, 3, method], img)
    if got is None:
        continue
    ref = cv2.resize(img, (ow, oh), interpolation=inter)
    diff = np.abs(got.reshape(oh, ow, 3).astype(int) - ref.astype(int)).mean()
    if diff > bound:
        failures.append(f"method {method} to {ow}x{oh}: mean difference {diff:.2f} from OpenCV")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("geometry matches OpenCV/numpy")
