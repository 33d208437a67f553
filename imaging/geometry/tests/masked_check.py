"""Checks the transparent-index and mask-colour resizes against numpy
transcriptions of their blend and nearest-pixel rules (exact)."""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

DRIVER = sys.argv[1]
rng = np.random.default_rng(51)
failures = []


def run(mode, blob, args, size):
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.raw"), os.path.join(d, "out.raw")
        with open(src, "wb") as f:
            f.write(blob)
        rc = subprocess.run([DRIVER, mode, src, dst] + [str(a) for a in args]).returncode
        if rc != 0:
            failures.append(f"{mode} {args}: driver exit {rc}")
            return None
        out = np.fromfile(dst, dtype=np.uint8)
        return out if out.size == size else None


def step(n_in, n_out):
    s = n_in / n_out
    return (n_in - s) / n_out if n_in < n_out else s


def axis(n_in, n_out):
    s = step(n_in, n_out)
    out = []
    for x in range(n_out):
        p = x * s
        out.append((p - math.trunc(p), min(int(p), n_in - 1), min(int(p) + 1, n_in - 1)))
    return out


def value(px, ch, ignore4):
    v = int(px[0]) | int(px[1]) << 8 | int(px[2]) << 16
    if ch == 4 and not ignore4:
        v |= int(px[3]) << 24
    return v


def masked_bilinear(img, ow, oh, mask, flags):
    ih, iw, ch = img.shape
    out = np.zeros((oh, ow, ch), dtype=np.uint8)
    for y, (fy, r0, r1) in enumerate(axis(ih, oh)):
        for x, (fx, c0, c1) in enumerate(axis(iw, ow)):
            P = [img[r0, c0], img[r0, c1], img[r1, c0], img[r1, c1]]
            if any(value(p, ch, flags & 2) == mask for p in P):
                out[y, x] = img[r1 if fy > 0.5 else r0, c1 if fx > 0.5 else c0]
                continue
            for c in range(ch):
                v = (P[0][c] * (1 - fx) * (1 - fy) + P[1][c] * fx * (1 - fy) + P[2][c] * (1 - fx) * fy
                     + P[3][c] * fx * fy)
                out[y, x, c] = min(max(math.trunc(v), 0), 255)
    return out


def masked_separable(img, ow, oh, mask):
    ih, iw, _ = img.shape
    test = mask != 0xFFFFFFFF
    pos = [min(x * iw / ow, iw - 1) for x in range(ow)]

    def row(r):
        res = np.zeros((ow, 3))
        for x in range(ow):
            i = int(pos[x])
            A, B = img[r, i].astype(float), img[r, min(i + 1, iw - 1)].astype(float)
            wa, wb = (i + 1) - pos[x], pos[x] - i
            if test and (value(A.astype(int), 3, 0) == mask or value(B.astype(int), 3, 0) == mask):
                res[x] = A if wa > 0.5 else B
            else:
                res[x] = B * wb + A * wa
        return res

    out = np.zeros((oh, ow, 3), dtype=np.uint8)
    ys = ih / oh
    for y in range(oh):
        sy = min(y * ys, ih - 1)
        iy = int(sy)
        R0, R1 = row(iy), row(min(iy + 1, ih - 1))
        wA, wB = (iy + 1) - sy, sy - iy
        for x in range(ow):
            a = [min(max(math.trunc(v), 0), 255) for v in R0[x]]
            b = [min(max(math.trunc(v), 0), 255) for v in R1[x]]
            if test and (value(a, 3, 0) == mask or value(b, 3, 0) == mask):
                out[y, x] = a if wA > 0.5 else b
            else:
                out[y, x] = [min(max(math.trunc(wB * R1[x][c] + wA * R0[x][c]), 0), 255) for c in range(3)]
    return out


def transparent(pal, idx, ow, oh, T):
    ih, iw = idx.shape
    rgb = np.zeros((256, 3), dtype=np.int64)
    rgb[:len(pal)] = pal[:, [2, 1, 0]]
    cand = rgb[:len(pal)]

    def nearest(c):
        return int(((cand - np.array(c)) ** 2).sum(axis=1).argmin())

    def blend(a, b, t):
        if (a == T and (b == T or t < 0.5)) or (b == T and t > 0.5):
            return T
        if a == T and t > 0.5:
            return b
        if b == T and t < 0.5:
            return a
        return nearest([math.trunc(rgb[b][k] * t + rgb[a][k] * (1 - t)) for k in range(3)])

    if (iw, ih) == (ow, oh):
        return idx.astype(np.uint8)
    out = np.zeros((oh, ow), dtype=np.uint8)
    for y, (fy, r0, r1) in enumerate(axis(ih, oh)):
        for x, (fx, c0, c1) in enumerate(axis(iw, ow)):
            out[y, x] = blend(blend(idx[r0, c0], idx[r0, c1], fx), blend(idx[r1, c0], idx[r1, c1], fx), fy)
    return out


def blobby(h, w, ch, maskpx):
    img = rng.integers(0, 256, (h, w, ch), dtype=np.uint8)
    spots = rng.random((h, w)) < 0.15
    img[spots] = maskpx
    return img


for (iw, ih, ow, oh) in [(17, 13, 40, 29), (31, 23, 12, 9), (9, 9, 9, 9)]:
    for ch, mask, flags, px in [(3, 0x00FF00FF, 0, [255, 0, 255]), (3, 0x01FF00FF, 0, [255, 0, 255]),
                                (4, 0x80FF00FF, 0, [255, 0, 255, 128]), (4, 0x00FF00FF, 2, [255, 0, 255, 77])]:
        img = blobby(ih, iw, ch, px)
        if ch == 4 and flags & 2:
            img[rng.random((ih, iw)) < 0.1, :3] = [255, 0, 255]  # masked whatever the fourth byte
        got = run("masked", img.tobytes(), [iw, ih, ow, oh, ch, mask, flags], ow * oh * ch)
        if got is None or not np.array_equal(got.reshape(oh, ow, ch), masked_bilinear(img, ow, oh, mask, flags)):
            failures.append(f"masked bilinear {iw}x{ih}->{ow}x{oh} ch {ch} mask {mask:#x} flags {flags}")
    for mask in (0x00FF00FF, 0xFFFFFFFF):
        img = blobby(ih, iw, 3, [255, 0, 255])
        got = run("masked", img.tobytes(), [iw, ih, ow, oh, 3, mask, 8], ow * oh * 3)
        if got is None or not np.array_equal(got.reshape(oh, ow, 3), masked_separable(img, ow, oh, mask)):
            failures.append(f"masked separable {iw}x{ih}->{ow}x{oh} mask {mask:#x}")
    n, T = 40, 7
    pal = rng.integers(0, 256, (n, 4))
    idx = rng.integers(0, n, (ih, iw))
    idx[rng.random((ih, iw)) < 0.25] = T
    got = run("transparent", pal.astype(np.uint8).tobytes() + idx.astype(np.uint8).tobytes(),
              [iw, ih, ow, oh, n, T], ow * oh)
    if got is None or not np.array_equal(got.reshape(oh, ow), transparent(pal, idx, ow, oh, T)):
        failures.append(f"transparent index {iw}x{ih}->{ow}x{oh}")

for f in failures:
    print("FAIL:", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
