#!/usr/bin/python3
"""Checks _rg6_SobelFilter against cv2.Sobel (ksize 3, BORDER_REPLICATE): the
gradients exactly, the magnitudes exactly for the integer instances and within
1e-12 relative for double; colour mode with the integer division by 3.
Usage: sobel_crosscheck.py <sobel_driver>"""
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import cv2
import numpy as np

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-sobel-")
atexit.register(shutil.rmtree, TMP, True)
failures = []
rng = np.random.default_rng(223)


def check(name, ok, detail=""):
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


def run(img, flags, out_dtype, out_ch):
    H, W, CH = img.shape
    src, dst = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    img.tofile(src)
    r = subprocess.run([DRIVER, src, dst, str(W), str(H), str(CH), str(flags)], capture_output=True, text=True)
    if r.returncode != 0:
        failures.append(f"sobel {img.dtype} {flags}: {r.stderr.strip()}")
        return None
    return np.fromfile(dst, dtype=out_dtype).reshape(H, W, out_ch)


def grads(plane):
    p = plane.astype(np.float64)
    gx = cv2.Sobel(p, cv2.CV_64F, 1, 0, ksize=3, borderType=cv2.BORDER_REPLICATE)
    gy = cv2.Sobel(p, cv2.CV_64F, 0, 1, ksize=3, borderType=cv2.BORDER_REPLICATE)
    return gx, gy


def store(m, out_dtype):
    if np.issubdtype(out_dtype, np.integer):
        return np.trunc(m).astype(out_dtype)
    return m.astype(out_dtype)


TYPES = [(np.uint8, 0, np.uint16), (np.uint16, 0x200, np.uint32), (np.float64, 0x400, np.float64),
         (np.float32, 0x600, np.float32)]
for in_dtype, tflags, out_dtype in TYPES:
    for (H, W, CH) in [(9, 13, 3), (40, 7, 1), (1, 5, 2), (6, 1, 4), (70, 31, 4)]:
        if np.issubdtype(in_dtype, np.integer):
            img = rng.integers(0, np.iinfo(in_dtype).max + 1, (H, W, CH)).astype(in_dtype)
            img.reshape(-1)[:4] = [0, np.iinfo(in_dtype).max, 0, np.iinfo(in_dtype).max]
        else:
            img = (rng.random((H, W, CH)) * 400 - 100).astype(in_dtype)
        mask = 0b1011 if CH >= 4 else (1 << CH) - 1
        got = run(img, tflags | mask, out_dtype, CH)
        tag = f"{np.dtype(in_dtype).name} {W}x{H}x{CH}"
        if got is None:
            continue
        ok = True
        for c in range(CH):
            if not mask >> c & 1:
                ok &= bool(np.all(np.ascontiguousarray(got[:, :, c]).view(np.uint8) == 0x5A))
                continue
            gx, gy = grads(img[:, :, c])
            want = store(np.sqrt(gx * gx + gy * gy), out_dtype)
            if out_dtype == np.float64:
                ok &= bool(np.all(np.abs(got[:, :, c] - want) <= 1e-12 * np.abs(want)))
            else:
                ok &= bool(np.array_equal(got[:, :, c], want))
        check(f"per-channel {tag} = cv2.Sobel magnitude", ok)
        if CH in (3, 4) and W >= 3 and H >= 3:
            got = run(img, tflags | 0x100, out_dtype, 1)
            if got is None:
                continue
            sx = sum(grads(img[:, :, c])[0] for c in range(3))
            sy = sum(grads(img[:, :, c])[1] for c in range(3))
            if np.issubdtype(in_dtype, np.integer):
                # Division truncating toward zero; exact, the sums being far below 2^50.
                sx, sy = np.trunc(sx / 3), np.trunc(sy / 3)
            else:
                sx, sy = sx / 3.0, sy / 3.0
            want = store(np.sqrt(sx * sx + sy * sy), out_dtype)[:, :, None]
            if out_dtype == np.float64:
                ok = bool(np.all(np.abs(got - want) <= 1e-12 * np.abs(want)))
            else:
                ok = bool(np.array_equal(got, want))
            check(f"colour {tag} = cv2.Sobel sums / 3", ok)

print(f"{len(failures)} failures")
for f in failures[:20]:
    print("  ", f)
sys.exit(1 if failures else 0)
