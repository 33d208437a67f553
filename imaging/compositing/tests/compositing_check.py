#!/usr/bin/python3
"""Compares the compositing exports with numpy transcriptions of their integer
arithmetic: the grey, RGB-through-mask and RGBA alpha blends (every alpha mode,
opacities, placements, the pooled bands).
Usage: compositing_check.py <compositing_driver>"""
import os
import subprocess
import sys
import tempfile

import numpy as np

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-compositing-")
rng = np.random.default_rng(16102)
failures = []


def path(name):
    return os.path.join(TMP, name)


def run(op, arrays, params, out_shape):
    files = []
    for i, a in enumerate(arrays):
        files.append(path(f"in{i}.raw"))
        np.ascontiguousarray(a, dtype=np.uint8).tofile(files[-1])
    out = path("out.raw")
    r = subprocess.run([DRIVER, op] + files + [out] + [repr(p) if isinstance(p, float) else str(p) for p in params],
                       stderr=subprocess.DEVNULL)
    if r.returncode:
        return None
    return np.fromfile(out, dtype=np.uint8).reshape(out_shape)


def check(name, got, want):
    ok = got is not None and got.shape == want.shape and np.array_equal(got, want)
    detail = ""
    if not ok and got is not None and got.shape == want.shape:
        idx = tuple(np.argwhere(got != want)[0])
        detail = f"({np.count_nonzero(got != want)} differ, first at {idx}: {got[idx]} != {want[idx]})"
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


def blend(b, t, a):
    b, t, a = (np.asarray(v, dtype=np.int64) for v in (b, t, a))
    return (b * (255 - a) + t * a) // 255


def window(W, H, w, h, x, y):
    """Bottom and top slices of the overlap."""
    l, r = min(max(x, 0), W), min(max(x + w, 0), W)
    t, b = min(max(y, 0), H), min(max(y + h, 0), H)
    return (slice(t, b), slice(l, r)), (slice(t - y, b - y), slice(l - x, r - x))


# ---- grey blend ----
for (W, H, w, h, x, y, flags) in [(37, 23, 20, 30, -3, 4, 0), (40, 20, 50, 10, 5, -2, 1), (8, 8, 8, 8, 0, 0, 0)]:
    step = 2 if flags & 1 else 1
    bottom = rng.integers(0, 256, (H, W, step), dtype=np.uint8)
    top = rng.integers(0, 256, (h, w, 2), dtype=np.uint8)
    top[0, :, 1] = 0
    top[-1, :, 1] = 255
    want = bottom.copy()
    bs, ts = window(W, H, w, h, x, y)
    want[bs + (0,)] = blend(bottom[bs + (0,)], top[ts + (0,)], top[ts + (1,)])
    check(f"grey {W}x{H} top {w}x{h} at ({x}, {y}) flags {flags}",
          run("gray", [bottom, top], [W, H, w, h, x, y, flags], bottom.shape), want)

# ---- RGB through a mask ----
for (x, y, o) in [(0, 0, 1.0), (-4, 3, 0.5), (7, -5, 0.3), (2, 2, 1.7), (1, 1, -0.5)]:
    W, H, w, h = 41, 29, 33, 27
    bottom = rng.integers(0, 256, (H, W, 3), dtype=np.uint8)
    top = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    mask = rng.integers(0, 256, (h, w), dtype=np.uint8)
    mask[0] = 255
    a = mask.astype(np.int64) if o == 1.0 else np.trunc(mask * min(max(o, 0.0), 1.0)).astype(np.int64)
    want = bottom.copy()
    bs, ts = window(W, H, w, h, x, y)
    want[bs] = blend(bottom[bs], top[ts], a[ts][..., None])
    check(f"RGB through mask at ({x}, {y}) opacity {o}", run("rgb", [bottom, top, mask], [W, H, w, h, x, y, o],
                                                             bottom.shape), want)


# ---- RGBA by its alpha, every alpha mode ----
def rgba_expect(bottom, top, x, y, o, mode):
    H, W, c = bottom.shape
    h, w = top.shape[:2]
    bs, ts = window(W, H, w, h, x, y)
    d = bottom[bs].astype(np.int64)
    s = top[ts].astype(np.int64)
    a = s[..., 3] if o == 1.0 else np.trunc(s[..., 3] * min(max(o, 0.0), 1.0)).astype(np.int64)
    out = d.copy()
    if c == 4 and mode == 4:
        t = (255 - a) * d[..., 3] // 255
        ao = t + a
        f = np.where(ao != 0, a * 255 // np.where(ao == 0, 1, ao), 0)
        out[..., :3] = (f[..., None] * s[..., :3] + (255 - f[..., None]) * d[..., :3]) // 255
        out[..., 3] = ao
    else:
        on = a != 0
        out[..., :3] = np.where(on[..., None], blend(d[..., :3], s[..., :3], a[..., None]), d[..., :3])
        if c == 4:
            d3 = d[..., 3]
            new = {1: a, 2: np.maximum(d3, a), 3: np.minimum(d3 + a, 255),
                   5: 255 - (255 - d3) * (255 - a) // 255}.get(mode, d3)
            out[..., 3] = np.where(on, new, d3)
    want = bottom.copy()
    want[bs] = out
    return want


for c in (3, 4):
    for mode in (0, 1, 2, 3, 4, 5, 7):
        for (x, y, o, flags) in [(0, 0, 1.0, 0), (-6, 9, 0.6, 0), (3, -4, 1.0, 0x100000), (5, 5, 2.5, 0)]:
            W, H, w, h = 53, 90, 47, 85  # more than 20 rows: pooled bands unless flags says otherwise
            bottom = rng.integers(0, 256, (H, W, c), dtype=np.uint8)
            top = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
            top[:4, :, 3] = 0
            top[4:8, :, 3] = 255
            if c == 4:
                bottom[:, :3, 3] = 0
            check(f"RGBA over {c} channels, alpha mode {mode}, at ({x}, {y}) opacity {o} flags {flags:#x}",
                  run("rgba", [bottom, top], [W, H, c, w, h, x, y, o, mode, flags], bottom.shape),
                  rgba_expect(bottom, top, x, y, o, mode))

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("all passed")
