#!/usr/bin/python3
"""Compares _rg6_OverlayImage with a numpy transcription of the blend-mode rules
and their opacity mixing: every (b, t) byte pair for modes 0..42 at opacities 1,
0.5 and 0.25 on the row-blend path and the scalar path, 16-bit random pairs and
edges, float32 and float64 modes in numpy's own arithmetic, and OpenCV's and
PIL's saturating arithmetic, extremes and bitwise operations where they compute
the same thing.
Usage: overlay_check.py <overlay_driver>"""
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import cv2
import numpy as np
from PIL import Image, ImageChops

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-overlay-")
atexit.register(shutil.rmtree, TMP, True)
rng = np.random.default_rng(1610)
failures = []
FLAGS = {np.uint8: 0, np.uint16: 0x200, np.float64: 0x400, np.float32: 0x600}


def run(bottom, top, opacity, param, mode, simd=True, x=0, y=0):
    H, W = bottom.shape[:2]
    h, w = top.shape[:2]
    c = bottom.shape[2] if bottom.ndim == 3 else 1
    b, t, o = (os.path.join(TMP, n) for n in ("b.raw", "t.raw", "o.raw"))
    np.ascontiguousarray(bottom).tofile(b)
    np.ascontiguousarray(top).tofile(t)
    r = subprocess.run([DRIVER, b, t, o, str(W), str(H), str(w), str(h), str(c), str(x), str(y), repr(opacity),
                        repr(param), str(mode), str(FLAGS[bottom.dtype.type]), "0xFFFFFFFF" if simd else "0"], stderr=subprocess.DEVNULL)
    if r.returncode:
        return None
    return np.fromfile(o, dtype=bottom.dtype).reshape(bottom.shape)


def check(name, got, want):
    ok = got is not None and got.shape == want.shape and np.array_equal(got, want)
    detail = ""
    if not ok and got is not None and got.shape == want.shape:
        idx = np.argwhere(got != want)[0]
        detail = f"({np.count_nonzero(got != want)} differ, first at {tuple(idx)}: {got[tuple(idx)]} != {want[tuple(idx)]})"
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


def int_rule(mode, b, t, M, p):
    b = b.astype(np.int64)
    t = t.astype(np.int64)
    m = (M >> 1) + (M & 1)
    pi = int(p)
    cl = lambda v: np.clip(v, 0, M)
    sdiv = lambda n, d: n // np.where(d == 0, 1, d)  # operands never negative where used
    if mode == 2: return b & t, None
    if mode == 3: return b | t, None
    if mode == 4: return b ^ t, None
    if mode == 5: return np.maximum(b, t), None
    if mode == 6: return np.minimum(b, t), None
    if mode == 7: return np.minimum(b + t, M), None
    if mode == 8: return np.maximum(b - t, 0), None
    if mode == 9: return t, t > pi
    if mode == 10: return t, t < pi
    if mode == 11: return np.abs(b - t), None
    if mode == 12: return b * t // M, None
    if mode == 13: return np.trunc(np.clip(b / M * (t * p), 0, M)).astype(np.int64), None
    if mode == 14: return M - (M - b) * (M - t) // (M + 1), None
    if mode == 15: return cl(b + t - pi), None
    if mode == 16: return cl(b - t + pi), None
    if mode == 17: return ~(b & t) & M, None
    if mode == 18: return ~(b | t) & M, None
    if mode == 19: return ~(b ^ t) & M, None
    if mode == 20: return np.where(t == M, M, np.minimum(sdiv(M * b, M - t), M)), None
    if mode == 21: return np.where(t == 0, 0, np.maximum(M - sdiv((M - b) * M, t), 0)), None
    if mode == 22:
        lo = np.where(t == M, M, np.minimum(sdiv(b * m, M - t), M))
        hi = np.maximum(M - sdiv((M - t) * m, b), 0)
        return np.where(b + t <= M, lo, hi), None
    if mode == 23:
        lo = np.where(b == M, M, np.minimum(sdiv(t * m, M - b), M))
        hi = np.maximum(M - sdiv((M - b) * m, t), 0)
        return np.where(b + t <= M, lo, hi), None
    if mode == 24: return np.where(b < m, 2 * b * t // M, M - 2 * (M - t) * (M - b) // M), None
    if mode == 25:
        c = b * t // M
        s = M - (M - b) * (M - t) // M
        return c + (s - c) * b // M, None
    if mode == 26: return np.where(t < m, b * t // m, M - (M - b) * (M - t) // m), None
    if mode == 27: return np.where(t == M, M, np.minimum(sdiv(b * b, M - t), M)), None
    if mode == 28: return np.where(b == M, t, np.minimum(sdiv(t * t, M - b), M)), None
    if mode == 29: return np.where(t == 0, 0, np.maximum(M - sdiv((M - b) * (M - b), t), 0)), None
    if mode == 30: return np.where(b == 0, 0, np.maximum(M - sdiv((M - t) * (M - t), b), 0)), None
    if mode == 31:
        d = 2 * (t - m)
        lo = np.where(t == 0, 0, np.maximum(M - sdiv((M - b) * M, 2 * t), 0))
        hi = np.where(d == M, M, np.minimum(sdiv(b * M, M - d), M))
        return np.where(t < m, lo, hi), None
    if mode == 32:
        lo = np.where(b + 2 * t < M, 0, b + 2 * t - M)
        return np.where(t < m, lo, np.minimum(b + 2 * (t - m), M)), None
    if mode == 33: return np.where(t < m, np.minimum(b, 2 * t), np.maximum(2 * (t - m), b)), None
    if mode == 34: return M - np.abs(b - t), None
    if mode == 35: return cl(b - t + m), None
    if mode == 36: return cl(b + t - m), None
    if mode == 37: return cl(b + t - 2 * b * t // M), None
    if mode == 38: return np.where(b + t < M, 0, b + t - M), None
    if mode == 39: return np.maximum(t - b, 0), None
    if mode == 41: return np.where(t == 0, 0, sdiv(b, t)), None
    if mode == 42: return np.where(b == 0, 0, sdiv(t, b)), None
    raise ValueError(mode)


def int_expect(mode, b, t, opacity, p, M, simd):
    o = min(max(opacity, 0.0), 1.0)
    k = np.arange(M + 1, dtype=np.float64)
    C = np.trunc(k * o).astype(np.int64)
    D = np.trunc(k * (1.0 - o)).astype(np.int64)
    bi, ti = b.astype(np.int64), t.astype(np.int64)
    if mode == 40 or (mode <= 1 and o == 1.0):
        return t.copy()
    if mode <= 1 and opacity == 0.0:
        return b.copy()
    if mode == 0 and simd and M == 255:
        w = int(256 * o)
        return ((ti * w + bi * (256 - w)) >> 8).astype(b.dtype)
    if mode == 0:
        return (C[ti] + D[bi]).astype(b.dtype)
    if mode == 1:
        return np.trunc(ti * o + bi * (1.0 - o)).astype(b.dtype)
    r, passes = int_rule(mode, b, t, M, p)
    out = r if opacity == 1.0 else C[r] + D[bi]
    if passes is not None:
        out = np.where(passes, out, bi)
    return out.astype(b.dtype)


# ---- every byte pair, every integer mode ----
b8 = np.repeat(np.arange(256, dtype=np.uint8)[:, None], 256, axis=1)
t8 = np.repeat(np.arange(256, dtype=np.uint8)[None, :], 256, axis=0)
for simd in (True, False):
    for opacity in (1.0, 0.5, 0.25):
        bad = []
        for mode in range(43):
            p = 100.9
            got = run(b8, t8, opacity, p, mode, simd)
            want = int_expect(mode, b8, t8, opacity, p, 255, simd)
            if got is None or not np.array_equal(got, want):
                bad.append(mode)
        check(f"8-bit all pairs, {'row-blend' if simd else 'scalar'} path, opacity {opacity}"
              + (f" modes {bad}" if bad else ""), np.array(bad), np.array([], dtype=np.int64))

# ---- 16-bit: random pairs and the edges ----
edges = np.array([0, 1, 2, 32767, 32768, 32769, 65534, 65535], dtype=np.uint16)
b16 = np.concatenate([rng.integers(0, 65536, 4032, dtype=np.uint16), np.repeat(edges, 8)]).reshape(64, 64)
t16 = np.concatenate([rng.integers(0, 65536, 4032, dtype=np.uint16), np.tile(edges, 8)]).reshape(64, 64)
for opacity in (1.0, 0.5, 0.3):
    bad = []
    for mode in range(43):
        got = run(b16, t16, opacity, 1000.5, mode)
        want = int_expect(mode, b16, t16, opacity, 1000.5, 65535, False)
        if got is None or not np.array_equal(got, want):
            bad.append(mode)
    check(f"16-bit pairs, opacity {opacity}" + (f" modes {bad}" if bad else ""), np.array(bad),
          np.array([], dtype=np.int64))


# ---- float and double, in numpy's arithmetic of the element type ----
def float_expect(mode, b, t, opacity, p):
    T = b.dtype.type
    o = T(min(max(opacity, 0.0), 1.0))
    p = T(p)
    omo = T(1) - o
    if mode == 40 or (mode <= 1 and o == 1):
        return t.copy()
    if mode <= 1 and opacity == 0.0:
        return b.copy()
    if mode <= 1:
        return t * o + b * omo
    if mode == 47:
        return np.abs(b) + np.abs(t) if o == 1 else np.abs(t) * o + np.abs(b) * omo
    passes = None
    with np.errstate(all="ignore"):
        r = {5: lambda: np.where(b < t, t, b), 6: lambda: np.where(t < b, t, b), 7: lambda: b + t,
             8: lambda: b - t, 9: lambda: t, 10: lambda: t, 11: lambda: np.abs(b - t), 12: lambda: b * t,
             13: lambda: p * t * b, 15: lambda: (t - p) + b, 16: lambda: b - (t - p), 39: lambda: t - b,
             41: lambda: np.where(t == 0, T(0), b / np.where(t == 0, T(1), t)),
             42: lambda: np.where(b == 0, T(0), t / np.where(b == 0, T(1), b))}[mode]()
    if mode == 9: passes = t > p
    if mode == 10: passes = t < p
    out = r if o == 1 else r * o + b * omo
    return np.where(passes, out, b) if passes is not None else out


FLOAT_MODES = [0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 39, 40, 41, 42, 47]
for dtype in (np.float32, np.float64):
    bf = (rng.standard_normal((32, 64)) * 2).astype(dtype)
    tf = (rng.standard_normal((32, 64)) * 2).astype(dtype)
    bf[0, :8] = 0
    tf[1, :8] = 0
    for simd in ((True, False) if dtype == np.float32 else (False,)):
        for opacity in (1.0, 0.5, 0.3):
            bad = []
            for mode in FLOAT_MODES:
                got = run(bf, tf, opacity, 0.25, mode, simd)
                want = float_expect(mode, bf, tf, opacity, 0.25)
                if got is None or not np.array_equal(got, want, equal_nan=True):
                    bad.append(mode)
            check(f"{np.dtype(dtype).name} {'row-blend' if simd else 'scalar'} opacity {opacity}"
                  + (f" modes {bad}" if bad else ""), np.array(bad), np.array([], dtype=np.int64))
    # Modes the floating types do not take fail.
    refused = [m for m in (2, 3, 4, 14, 17, 20, 38, 43, 46, 48) if run(bf, tf, 1.0, 0.0, m) is not None]
    check(f"{np.dtype(dtype).name} refuses integer-only modes", np.array(refused), np.array([], dtype=np.int64))

# ---- the independent libraries' own arithmetic ----
bb = rng.integers(0, 256, (64, 96, 3), dtype=np.uint8)
tt = rng.integers(0, 256, (64, 96, 3), dtype=np.uint8)
cv = {7: cv2.add(bb, tt), 8: cv2.subtract(bb, tt), 5: cv2.max(bb, tt), 6: cv2.min(bb, tt), 11: cv2.absdiff(bb, tt),
      2: cv2.bitwise_and(bb, tt), 3: cv2.bitwise_or(bb, tt), 4: cv2.bitwise_xor(bb, tt),
      17: cv2.bitwise_not(cv2.bitwise_and(bb, tt)), 18: cv2.bitwise_not(cv2.bitwise_or(bb, tt)),
      19: cv2.bitwise_not(cv2.bitwise_xor(bb, tt))}
for simd in (True, False):
    for mode, want in cv.items():
        check(f"OpenCV mode {mode} ({'row-blend' if simd else 'scalar'})", run(bb, tt, 1.0, 0.0, mode, simd), want)
pb, pt = Image.fromarray(bb), Image.fromarray(tt)
pil = {7: ImageChops.add(pb, pt), 8: ImageChops.subtract(pb, pt), 5: ImageChops.lighter(pb, pt),
       6: ImageChops.darker(pb, pt), 11: ImageChops.difference(pb, pt)}
for mode, want in pil.items():
    check(f"PIL mode {mode}", run(bb, tt, 1.0, 0.0, mode), np.asarray(want))

# ---- placement: a small top image at a negative position, several channels ----
big = rng.integers(0, 256, (40, 50, 4), dtype=np.uint8)
small = rng.integers(0, 256, (30, 20, 4), dtype=np.uint8)
want = big.copy()
want[:30 - 7, :20 - 5] = np.maximum(big[:23, :15], small[7:, 5:])
check("placement at (-5, -7), lighten", run(big, small, 1.0, 0.0, 5, True, -5, -7), want)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("all passed")
