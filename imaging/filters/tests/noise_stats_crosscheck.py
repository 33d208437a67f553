#!/usr/bin/python3
"""Checks _rg6_AddNoise against a Python transcription of its draws and storing
rules (exact), the kinds' sample mean and variance on large flat images, and
the image mean and deviation against numpy. Usage: noise_stats_crosscheck.py <driver>"""
import math
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import numpy as np

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-noise-")
atexit.register(shutil.rmtree, TMP, True)
failures = []


def run(op, data, *args):
    src, dst = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    with open(src, "wb") as f:
        f.write(data)
    r = subprocess.run([DRIVER, op, src, dst] + [repr(a) if isinstance(a, float) else str(a) for a in args],
                       capture_output=True, text=True)
    if r.returncode != 0:
        failures.append(f"{op} {args}: {r.stderr.strip()}")
        return None
    with open(dst, "rb") as f:
        return f.read()


def check(name, ok, detail=""):
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


class Rand15:
    """The per-thread generator: state x 214013 + 2531011, bits 16..30."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def __call__(self):
        self.s = (self.s * 214013 + 2531011) & 0xFFFFFFFF
        return (self.s >> 16) & 0x7FFF


def noise_ref(img, ch, kind, p, m, shared, flags, seed, highest):
    rand = Rand15(seed)
    pi = math.acos(-1.0)
    s = math.sqrt(p * 0.5) if kind == 1 else math.sqrt(p)
    k = p * 2.3299 * -2.0

    def draw():
        u1 = float(rand())
        if kind == 0:
            u2 = float(rand())
            return math.sqrt(math.log(1 - u1 / 32767.1) * (-2.0 * p)) * math.cos(u2 * 0.00019175345 - pi) + m
        if kind == 1:
            u2 = float(rand())
            r = math.sqrt(math.log(1 - u1 / 32767.1) * (s * -2.0))
            t = u2 * 0.00019175345 - pi
            return (math.sin(t) * r) * (math.sin(t) * r) + (math.cos(t) * r) * (math.cos(t) * r)
        if kind == 2:
            return math.sqrt(math.log(1 - u1 / 32767.1) * k)
        return u1 * (s * 0.0001057192) + m - s * 1.7320508

    def store(v, d):
        if kind == 0:  # truncate, then clamp
            return min(max(math.trunc(v + d), 0), highest)
        return math.trunc(min(max(v + d, 0.0), float(highest)))  # clamp, then truncate

    out = img.copy().reshape(-1, ch)
    for i in range(out.shape[0]):
        if shared:
            d = draw()
            for c in range(ch):
                if flags >> c & 1:
                    out[i, c] = store(int(out[i, c]), d)
        else:
            for c in range(ch):
                if flags >> c & 1:
                    out[i, c] = store(int(out[i, c]), draw())
    return out.reshape(-1)


rng = np.random.default_rng(53)
for dtype, tflags, highest in [(np.uint8, 0, 255), (np.uint16, 0x200, 65535)]:
    W, H, CH = 13, 7, 3
    img = rng.integers(0, highest + 1, W * H * CH).astype(dtype)
    img[:6] = [0, highest, 1, highest - 1, 0, highest]
    for kind in range(4):
        for shared in (0, 1):
            for chflags in (0b101, 0b111, 0):
                p = 900.0 if dtype == np.uint8 else 9e6
                m = 5.0 if kind in (0, 3) else 0.0
                seed = 1 + kind * 10 + shared
                got = run("noise", img.tobytes(), W, H, CH, kind, p, m, shared, tflags | chflags, seed)
                want = noise_ref(img, CH, kind, p, m, shared, chflags, seed, highest)
                check(f"{dtype.__name__} kind {kind} shared {shared} channels {chflags:03b} = transcription",
                      got is not None and np.array_equal(np.frombuffer(got, dtype=dtype), want))
    # p = 0: kinds 1 and 2 leave the image, kinds 0 and 3 add m.
    for kind in range(4):
        got = run("noise", img.tobytes(), W, H, CH, kind, 0.0, -3.5, 1, tflags | 7, 1)
        want = noise_ref(img, CH, kind, 0.0, -3.5, 1, 7, 1, highest)
        check(f"{dtype.__name__} kind {kind} p=0", got is not None and
              np.array_equal(np.frombuffer(got, dtype=dtype), want) and
              (kind in (0, 3) or np.array_equal(np.frombuffer(got, dtype=dtype), img)))

# Statistics of each kind on a flat 16-bit image far from the clamps: the documented
# variance p (kinds 0, 2, 3), mean m (kinds 0, 3), exponential mean 2 s = sqrt(2 p).
N = 400 * 300
base = np.full(N, 30000, np.uint16)
p = 10000.0
for kind, want_mean, want_var in [(0, 7.0, p), (1, math.sqrt(2 * p), 2 * p), (2, None, p), (3, 7.0, p)]:
    got = run("noise", base.tobytes(), 400, 300, 1, kind, p, 7.0, 1, 0x201, 99)
    if got is None:
        continue
    d = np.frombuffer(got, np.uint16).astype(np.float64) - 30000
    # Truncation moves the mean by up to 1 towards zero; tolerances are 6 standard errors.
    se_mean = math.sqrt(want_var / N)
    tol_mean = 6 * se_mean + 1.0
    ok_mean = want_mean is None or abs(d.mean() - want_mean) < tol_mean
    ok_var = abs(d.var() - want_var) < 0.03 * want_var + 2 * math.sqrt(want_var)
    check(f"kind {kind} mean {d.mean():.2f} variance {d.var():.1f}", ok_mean and ok_var)

# ---- Mean and population deviation against numpy ----
for dtype, tflags in [(np.uint8, 0), (np.uint16, 0x200), (np.float64, 0x400), (np.float32, 0x600)]:
    W, H, CH = 31, 17, 4
    if dtype in (np.uint8, np.uint16):
        img = rng.integers(0, np.iinfo(dtype).max + 1, (H, W, CH)).astype(dtype)
    else:
        img = (rng.random((H, W, CH)) * 1000 - 300).astype(dtype)
    got = run("stats", img.tobytes(), W, H, CH, tflags | 0b1011)
    if got is None:
        continue
    r = np.frombuffer(got, np.float64)
    dev, dmean, mean = r[:8], r[8:16], r[16:24]
    sel = [0, 1, 3]
    ref_mean = img.astype(np.float64).reshape(-1, CH).mean(axis=0)
    ref_dev = img.astype(np.float64).reshape(-1, CH).std(axis=0)
    ok = all(abs(mean[c] - ref_mean[c]) <= 1e-12 * abs(ref_mean[c]) and
             abs(dmean[c] - ref_mean[c]) <= 1e-12 * abs(ref_mean[c]) and
             abs(dev[c] - ref_dev[c]) <= 1e-12 * ref_dev[c] for c in sel)
    untouched = all(math.isnan(a[c]) for a in (dev, dmean, mean) for c in (2, 4, 5, 6, 7))
    check(f"stats {np.dtype(dtype).name} = numpy mean/std", ok and untouched)
got = run("stats", bytes([0, 255]), 2, 1, 1, 1)
r = np.frombuffer(got, np.float64) if got else None
check("0 and 255: mean 127.5, deviation 127.5", r is not None and r[0] == 127.5 and r[8] == 127.5 and r[16] == 127.5)

print(f"{len(failures)} failures")
for f in failures[:20]:
    print("  ", f)
sys.exit(1 if failures else 0)
