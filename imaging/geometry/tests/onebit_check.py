"""Checks the 1-bit resizes against numpy: the exact-factor grey reductions
against block sums of np.unpackbits, the coverage and bilinear paths against
transcriptions of their weights. Every comparison is exact."""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

DRIVER = sys.argv[1]
rng = np.random.default_rng(21)
failures = []


def run(grey, bits, iw, ow, oh, threshold, method, flags):
    ih = bits.shape[0]
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.raw"), os.path.join(d, "out.raw")
        np.packbits(bits, axis=1).tofile(src)
        args = [DRIVER, "onebit", src, dst] + [str(a) for a in (grey, iw, ih, ow, oh, threshold, method, flags)]
        rc = subprocess.run(args).returncode
        if rc != 0:
            failures.append(f"{args[4:]}: driver exit {rc}")
            return None
        stride = ow if grey else (ow + 7) // 8
        return np.fromfile(dst, dtype=np.uint8).reshape(oh, stride)


def coverage_table(n, s):
    out = []
    for i in range(n):
        p = i * s
        first = int(p)
        end = int(p + s + 0.99999999999)
        fw = 1 - (p - first)
        q = p + s
        lw = q - math.trunc(q)
        if lw == 0.0:
            lw = 1.0
        total = (end - first - 2) + fw + lw
        out.append((first, end, fw, lw, total))
    return out


def coverage_values(bits, ow, oh):
    ih, iw = bits.shape
    xs, ys = iw / ow, ih / oh
    nw = int(ys + 2.0)
    cols = coverage_table(ow, xs)
    v = np.zeros((oh, ow))
    for y in range(oh):
        p = y * ys
        f0 = int(p)
        count = min(int(p + ys + 0.99999999999) - f0, nw)
        q = p + ys
        rlw = q - math.trunc(q)
        if rlw == 0.0:
            rlw = 1.0
        w = [1.0] * count
        w[0] = 1 - (p - f0)
        if count >= 2:
            w[count - 1] = rlw
        V = sum(w)
        for x, (a, b, fw, lw, total) in enumerate(cols):
            s = 0.0
            for k in range(count):
                r = f0 + k
                if r >= ih:
                    break
                for c in range(a, min(b, iw)):
                    if not bits[r, c]:
                        continue
                    cw = lw if b - a == 1 else fw if c == a else lw if c == b - 1 else 1.0
                    s += w[k] * cw
            v[y, x] = 255.0 * s / (V * total)
    return v


def step(n_in, n_out):
    s = n_in / n_out
    return (n_in - s) / n_out if n_in < n_out else s


def bilinear_bits(bits, ow, oh):
    ih, iw = bits.shape
    xs, ys = step(iw, ow), step(ih, oh)
    out = np.zeros((oh, ow), dtype=np.uint8)
    for y in range(oh):
        p = y * ys
        iy = int(p)
        f = p - iy
        fy, gy = int(f * 256), int((1 - f) * 256)
        A, B = bits[min(iy, ih - 1)], bits[min(iy + 1, ih - 1)]
        for x in range(ow):
            pos = x * xs
            ix = int(pos)
            fx = int((pos - ix) * 256)
            i0, i1 = min(ix, iw - 1), min(ix + 1, iw - 1)
            n = int(A[i0]) + A[i1] + B[i0] + B[i1]
            if n in (0, 4):
                out[y, x] = n == 4
                continue
            s = A[i0] * (256 - fx) * gy + A[i1] * fx * gy + B[i0] * (256 - fx) * fy + B[i1] * fx * fy
            out[y, x] = s > 32768
    return out


def bilinear_grey(bits, ow, oh, white):
    ih, iw = bits.shape
    xs, ys = step(iw, ow), step(ih, oh)
    val = np.where(bits == 1, 255.0 if white else 0.0, 0.0 if white else 255.0)
    out = np.zeros((oh, ow), dtype=np.uint8)
    for y in range(oh):
        p = y * ys
        iy = int(p)
        fy = p - iy
        r0, r1 = min(iy, ih - 1), min(iy + 1, ih - 1)
        for x in range(ow):
            ix = int(x * xs)
            fx = x * xs - math.trunc(x * xs)
            c0, c1 = min(ix, iw - 1), min(ix + 1, iw - 1)
            s = (val[r0, c0] * (1 - fx) * (1 - fy) + val[r0, c1] * fx * (1 - fy) + val[r1, c0] * (1 - fx) * fy
                 + val[r1, c1] * fx * fy)
            out[y, x] = min(max(math.trunc(s), 0), 255)
    return out


def random_bits(h, w, density=0.5):
    return (rng.random((h, w)) < density).astype(np.uint8)


# Exact factors: block sums of the unpacked bits.
for (iw, ih, ow, oh) in [(32, 20, 16, 10), (40, 24, 10, 6), (80, 21, 10, 7), (160, 9, 10, 3), (320, 8, 10, 4),
                         (64, 6, 8, 6)]:
    bits = random_bits(ih, iw)
    fx, k = iw // ow, ih // oh
    counts = bits.reshape(oh, k, ow, fx).sum(axis=(1, 3))
    for white in (0, 1):
        got = run(1, bits, iw, ow, oh, 0, 14, white)
        if got is None:
            continue
        if fx == 2 and k == 2:
            g = np.array([255, 192, 128, 64, 0])
            ref = (g[::-1] if white else g)[counts]
        elif fx == 4 and k == 4:
            g = np.array([255 - 16 * n for n in range(16)] + [0])
            ref = (255 - g if white else g)[counts]
        else:
            v = (255 * counts) // (fx * k)
            ref = v if white else 255 - v
        if not np.array_equal(got, ref.astype(np.uint8)):
            failures.append(f"grey factor {iw}x{ih}->{ow}x{oh} white={white} differs from block sums")

# General coverage: to grey (both polarities) and to bits (tail bits untouched).
for (iw, ih, ow, oh) in [(37, 29, 11, 9), (50, 31, 23, 30), (20, 20, 7, 3), (33, 17, 33, 17)]:
    bits = random_bits(ih, iw, 0.4)
    v = coverage_values(bits, ow, oh)
    for white in (0, 1):
        got = run(1, bits, iw, ow, oh, 0, 14, white)
        ref = np.clip(np.trunc(v if white else 255.0 - v), 0, 255).astype(np.uint8)
        if got is not None and not np.array_equal(got, ref):
            failures.append(f"grey coverage {iw}x{ih}->{ow}x{oh} white={white}")
    for th in (0, 128, 200):
        got = run(0, bits, iw, ow, oh, th, 14, 0)
        if got is None:
            continue
        on = (np.trunc(v) > th).astype(np.uint8)
        ref = np.packbits(on, axis=1)
        tail = ow % 8
        if tail:
            mask = (0xFF >> tail) & 0xFF
            ref[:, -1] = (ref[:, -1] & ~mask & 0xFF) | (0xA5 & mask)
        if not np.array_equal(got, ref):
            failures.append(f"bit coverage {iw}x{ih}->{ow}x{oh} threshold {th}")

# Bilinear: reductions and enlargements; packed tails become 0.
for (iw, ih, ow, oh) in [(37, 29, 11, 9), (13, 7, 45, 30), (30, 30, 30, 30), (9, 40, 21, 13), (30, 10, 20, 10),
                         (10, 45, 10, 30)]:
    bits = random_bits(ih, iw)
    got = run(0, bits, iw, ow, oh, 0, 16, 0x100000)
    if got is not None and not np.array_equal(got, np.packbits(bilinear_bits(bits, ow, oh), axis=1)):
        failures.append(f"bit bilinear {iw}x{ih}->{ow}x{oh}")
    for white in (0, 1):
        got = run(1, bits, iw, ow, oh, 0, 16, white)
        if got is not None and not np.array_equal(got, bilinear_grey(bits, ow, oh, white)):
            failures.append(f"grey bilinear {iw}x{ih}->{ow}x{oh} white={white}")

for f in failures:
    print("FAIL:", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
