#!/usr/bin/python3
"""Checks _rg6_ApplyWindow against scipy.signal.windows.general_cosine with the
library's coefficients (sym=True) and numpy's truncation, and the LUT/crossover
export against numpy, exactly. Usage: window_lut_crosscheck.py <driver>"""
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import numpy as np
from scipy.signal import windows

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-window-")
atexit.register(shutil.rmtree, TMP, True)
failures = []


def run(op, data, *args):
    src, dst = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    with open(src, "wb") as f:
        f.write(data)
    r = subprocess.run([DRIVER, op, src, dst] + [str(a) for a in args], capture_output=True, text=True)
    if r.returncode != 0:
        failures.append(f"{op} {args}: {r.stderr.strip()}")
        return None
    with open(dst, "rb") as f:
        return f.read()


def check(name, ok, detail=""):
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


COEFFS = {
    0: [0.54, 0.46],
    1: [0.5, 0.5],
    2: [7938 / 18608, 9240 / 18608, 1430 / 18608],
    3: [0.355768, 0.487396, 0.144232, 0.012604],
    4: [0.3635819, 0.4891775, 0.1365995, 0.0106411],
    5: [0.35875, 0.48829, 0.14128, 0.01168],
}


def lib_window(kind, n):
    """The library's own evaluation order (t = i x 2 pi x (1 / (N - 1)))."""
    if n == 1:
        return np.ones(1)
    i = np.arange(n, dtype=np.float64)
    if kind == 0:
        t = 6.283185307179586476925286766559 * i / (n - 1)
        return 0.54 - 0.46 * np.cos(t)
    t = i * 6.283185307179586 * (1.0 / (n - 1))
    a = COEFFS[kind]
    if kind == 1:
        return (1 - np.cos(t)) * 0.5
    if kind == 2:
        return 0.4265907136715391 - 0.4965606190885641 * np.cos(t) + 0.07684866723989682 * np.cos(2 * t)
    return a[0] - a[1] * np.cos(t) + a[2] * np.cos(2 * t) - a[3] * np.cos(3 * t)


# The window values themselves against scipy (1e-15), scipy's nuttall being type 4.
for kind, a in COEFFS.items():
    for n in (2, 5, 16, 101):
        ref = windows.general_cosine(n, a, sym=True)
        check(f"window {kind} n={n} within 1e-15 of general_cosine",
              np.max(np.abs(lib_window(kind, n) - ref)) <= 1e-15)
check("scipy nuttall is the Blackman-Nuttall coefficient set",
      np.max(np.abs(windows.nuttall(33) - windows.general_cosine(33, COEFFS[4]))) < 1e-15)

rng = np.random.default_rng(213)
for dtype, tflags, top in [(np.uint8, 0, 255), (np.uint16, 0x200, 65535)]:
    for (W, H, CH) in [(17, 9, 3), (8, 8, 1), (1, 6, 2), (33, 1, 2)]:
        img = rng.integers(0, top + 1, (H, W, CH)).astype(dtype)
        for kind in range(6):
            mask = 0b101 if CH == 3 else 1
            got = run("window", img.tobytes(), W, H, CH, kind, tflags | mask)
            wx, wy = lib_window(kind, W), lib_window(kind, H)
            want = img.copy()
            for c in range(CH):
                if mask >> c & 1:
                    v = (wx[None, :] * img[:, :, c].astype(np.float64)) * wy[:, None]
                    want[:, :, c] = np.trunc(np.maximum(v, 0)).astype(dtype)
            check(f"window {kind} {np.dtype(dtype).name} {W}x{H}x{CH} = numpy truncation",
                  got is not None and np.array_equal(np.frombuffer(got, dtype).reshape(img.shape), want))

# ---- LUT and crossover matrix ----
for use_tables in (0, 1):
    W, H = 19, 11
    img = rng.integers(0, 256, (H, W, 3)).astype(np.uint8)
    luts = rng.integers(0, 256, 768).astype(np.uint8)
    for m in [np.array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0], float),
              rng.normal(0, 0.8, 12) * np.array([1, 1, 1, 60] * 3),
              np.array([0.299, 0.587, 0.114, 0] * 3),
              np.array([1, 0, 0, 300, 0, 1, 0, -300, 0.5, 0.5, 0, 0.4], float)]:
        got = run("lut", img.tobytes() + luts.tobytes() + m.astype("<f8").tobytes(), W, H, use_tables)
        t = luts if use_tables else np.tile(np.arange(256, dtype=np.uint8), 3)
        a = t[img[:, :, 0]].astype(np.float64)
        b = t[256 + img[:, :, 1].astype(int)].astype(np.float64)
        c = t[512 + img[:, :, 2].astype(int)].astype(np.float64)
        want = np.empty_like(img)
        for k in range(3):
            s = ((a * m[4 * k] + b * m[4 * k + 1]) + c * m[4 * k + 2]) + m[4 * k + 3]
            want[:, :, k] = np.trunc(np.minimum(np.maximum(s, 0.0), 255.0)).astype(np.uint8)
        check(f"LUT/crossover tables={use_tables} = numpy",
              got is not None and np.array_equal(np.frombuffer(got, np.uint8).reshape(img.shape), want))

print(f"{len(failures)} failures")
for f in failures[:20]:
    print("  ", f)
sys.exit(1 if failures else 0)
