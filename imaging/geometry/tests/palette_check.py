"""Checks the palette resizes against numpy: bilinear and coverage blends of
the entries' colours by transcriptions of their weights, the nearest entry of
each blend by a brute-force argmin over the palette (lowest index on ties).
Every comparison is exact."""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

DRIVER = sys.argv[1]
rng = np.random.default_rng(31)
failures = []


def run(rgb, pal, idx, ow, oh, method, flags):
    ih, iw = idx.shape
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.raw"), os.path.join(d, "out.raw")
        with open(src, "wb") as f:
            f.write(pal.astype(np.uint8).tobytes())
            f.write(idx.astype(np.uint8).tobytes())
        args = [DRIVER, "palette", src, dst] + [str(a) for a in (rgb, iw, ih, ow, oh, len(pal), method, flags)]
        rc = subprocess.run(args).returncode
        if rc != 0:
            failures.append(f"{args[4:]}: driver exit {rc}")
            return None
        out = np.fromfile(dst, dtype=np.uint8)
        return out.reshape(oh, ow, 3) if rgb else out.reshape(oh, ow)


def colours(pal, idx):
    full = np.zeros((256, 3))
    full[:len(pal)] = pal[:, [2, 1, 0]]  # red, green, blue; missing entries black
    return full[idx]


def step(n_in, n_out):
    s = n_in / n_out
    return (n_in - s) / n_out if n_in < n_out else s


def bilinear(c, ow, oh):
    ih, iw = c.shape[:2]
    xs, ys = step(iw, ow), step(ih, oh)
    out = np.zeros((oh, ow, 3), dtype=np.uint8)
    for y in range(oh):
        p = y * ys
        fy = p - math.trunc(p)
        r0, r1 = min(int(p), ih - 1), min(int(p) + 1, ih - 1)
        for x in range(ow):
            pos = x * xs
            fx = pos - math.trunc(pos)
            c0, c1 = min(int(pos), iw - 1), min(int(pos) + 1, iw - 1)
            for k in range(3):
                v = (c[r0, c0, k] * (1 - fx) * (1 - fy) + c[r0, c1, k] * fx * (1 - fy) + c[r1, c1, k] * fx * fy
                     + c[r1, c0, k] * (1 - fx) * fy)
                out[y, x, k] = min(max(math.trunc(v), 0), 255)
    return out


def coverage(c, ow, oh):
    ih, iw = c.shape[:2]
    xs, ys = iw / ow, ih / oh
    nw = int(ys + 2.0)
    out = np.zeros((oh, ow, 3), dtype=np.uint8)
    cols = []
    for i in range(ow):
        p = i * xs
        first, end = int(p), int(p + xs + 0.99999999999)
        fw = 1 - (p - first)
        lw = (p + xs) - math.trunc(p + xs)
        lw = 1.0 if lw == 0.0 else lw
        cols.append((first, end, fw, lw, (end - first - 2) + fw + lw))
    for y in range(oh):
        p = y * ys
        f0 = int(p)
        count = min(int(p + ys + 0.99999999999) - f0, nw)
        rlw = (p + ys) - math.trunc(p + ys)
        rlw = 1.0 if rlw == 0.0 else rlw
        w = [1.0] * count
        w[0] = 1 - (p - f0)
        if count >= 2:
            w[count - 1] = rlw
        V = sum(w)
        for x, (a, b, fw, lw, total) in enumerate(cols):
            s = np.zeros(3)
            for k in range(count):
                r = f0 + k
                if r >= ih:
                    break
                for col in range(a, min(b, iw)):
                    cw = lw if b - a == 1 else fw if col == a else lw if col == b - 1 else 1.0
                    s += c[r, col] * (w[k] * cw)
            out[y, x] = np.clip(np.trunc(s / (V * total)), 0, 255)
    return out


def nearest(pal, rgb):
    p = pal[:min(len(pal), 256), [2, 1, 0]].astype(np.int64)
    d = ((rgb.reshape(-1, 1, 3).astype(np.int64) - p[None]) ** 2).sum(axis=2)
    return d.argmin(axis=1).reshape(rgb.shape[:2]).astype(np.uint8)  # argmin takes the first minimum


for (iw, ih, ow, oh, n) in [(23, 17, 9, 7, 256), (11, 9, 30, 20, 16), (40, 25, 17, 25, 5), (16, 16, 16, 16, 200),
                           (24, 18, 12, 9, 256), (33, 12, 11, 3, 64)]:
    pal = rng.integers(0, 256, (n, 4))
    if n == 5:
        pal[3] = pal[1]  # equal entries: the lower index wins
    idx = rng.integers(0, n, (ih, iw))
    c = colours(pal, idx)
    methods = [16] + ([14] if ow <= iw and oh <= ih else [])
    for m in methods:
        blend = bilinear(c, ow, oh) if m == 16 else coverage(c, ow, oh)
        for flags in (0, 1):
            got = run(1, pal, idx, ow, oh, m, flags)
            ref = blend[:, :, ::-1] if flags else blend
            if got is not None and not np.array_equal(got, ref):
                failures.append(f"rgb method {m} {iw}x{ih}->{ow}x{oh} flags {flags}")
        got = run(0, pal, idx, ow, oh, m, 0)
        want = idx.astype(np.uint8) if (m == 16 and (iw, ih) == (ow, oh)) else nearest(pal, blend)
        if got is not None and not np.array_equal(got, want):
            failures.append(f"index method {m} {iw}x{ih}->{ow}x{oh}: {np.count_nonzero(got != want)} differ")

for f in failures:
    print("FAIL:", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
