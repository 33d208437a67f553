#!/usr/bin/python3
"""Checks _rg6_BilateralFilterImage against a numpy transcription, exactly: both
kernels, the four weight types, the centre weight x 20, truncate(sum / total + 0.5).
Usage: bilateral_crosscheck.py <bilateral_driver>"""
import math
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import numpy as np

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-bilateral-")
atexit.register(shutil.rmtree, TMP, True)
failures = []
rng = np.random.default_rng(230)


def check(name, ok, detail=""):
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


def weight(x, sigma, kind):
    if kind == 1:
        return 1 - x / sigma if sigma >= x else 0.0
    if kind == 2:
        return math.cos(math.acos(-1.0) * x / (2 * sigma)) if sigma >= x else 0.0
    if kind == 3:
        return 1 / sigma if sigma >= x else 0.0
    return math.exp(-x * x / (2 * sigma * sigma))


def mean_of(s, t, p, top):
    if not t > 0:
        return p
    v = s / t + 0.5
    return top if v >= top else math.trunc(v)


def ref(img, window, kind, sigma, mask, separable, top):
    H, W, CH = img.shape
    if window % 2 == 0:
        window += 1
    h = window // 2
    rng_t = {d: weight(float(d), sigma, kind) for d in range(top + 1)}
    out = np.full_like(img, 0x5A5A if img.dtype == np.uint16 else 0x5A)
    for c in range(CH):
        if not mask >> c & 1:
            continue
        plane = img[:, :, c].astype(np.int64)
        if not separable:
            sp = {(dy, dx): weight(math.sqrt(dx * dx + dy * dy), sigma, kind) for dy in range(-h, h + 1)
                  for dx in range(-h, h + 1)}
            sp[(0, 0)] *= 20.0
            for y in range(H):
                for x in range(W):
                    p = int(plane[y, x])
                    s = t = 0.0
                    for yy in range(max(0, y - h), min(H - 1, y + h) + 1):
                        for xx in range(max(0, x - h), min(W - 1, x + h) + 1):
                            q = int(plane[yy, xx])
                            wt = rng_t[abs(p - q)] * sp[(yy - y, xx - x)]
                            s += q * wt
                            t += wt
                    out[y, x, c] = mean_of(s, t, p, top)
        else:
            sp = {k: weight(float(abs(k)), sigma, kind) for k in range(-h, h + 1)}
            sp[0] *= 20.0
            scratch = np.zeros((H, W), np.int64)
            for y in range(H):
                for x in range(W):
                    p = int(plane[y, x])
                    s = t = 0.0
                    for k in range(max(-h, -x), min(h, W - 1 - x) + 1):
                        q = int(plane[y, x + k])
                        wt = rng_t[abs(p - q)] * sp[k]
                        s += q * wt
                        t += wt
                    scratch[y, x] = mean_of(s, t, p, top)
            for y in range(H):
                for x in range(W):
                    p = int(scratch[y, x])
                    s = t = 0.0
                    for k in range(max(-h, -y), min(h, H - 1 - y) + 1):
                        q = int(scratch[y + k, x])
                        wt = rng_t[abs(p - q)] * sp[k]
                        s += q * wt
                        t += wt
                    out[y, x, c] = mean_of(s, t, p, top)
    return out


def run(img, window, kind, sigma, flags):
    H, W, CH = img.shape
    src, dst = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    img.tofile(src)
    r = subprocess.run([DRIVER, src, dst, str(W), str(H), str(CH), str(window), str(kind), repr(sigma), str(flags)],
                       capture_output=True, text=True)
    if r.returncode != 0:
        failures.append(f"bilateral {flags}: {r.stderr.strip()}")
        return None
    return np.fromfile(dst, img.dtype).reshape(img.shape)


for dtype, tflags, top in [(np.uint8, 0, 255), (np.uint16, 0x200, 65535)]:
    img = rng.integers(0, top + 1, (11, 9, 3)).astype(dtype)
    img[:, :4, 0] = top // 3  # a flat patch so that near values weigh in
    for kind, sigma in [(0, 30.0 if top == 255 else 8000.0), (1, 3.0), (2, 2.5), (3, 1.0), (3, 60.0)]:
        for separable in (0, 0x100):
            for pool in (0, 0x100000):
                flags = tflags | separable | pool | 0b101
                got = run(img, 4, kind, sigma, flags)
                want = ref(img, 4, kind, sigma, 0b101, bool(separable), top)
                check(f"{np.dtype(dtype).name} type {kind} sigma {sigma} {'separable' if separable else '2-D'}"
                      f"{' single' if pool else ''} = transcription", got is not None and np.array_equal(got, want))

print(f"{len(failures)} failures")
for f in failures[:20]:
    print("  ", f)
sys.exit(1 if failures else 0)
