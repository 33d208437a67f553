#!/usr/bin/python3
"""Seam carving against independent computations: the energy map from cv2.Sobel
(BORDER_REPLICATE) of the three channels with the sums divided by 3 (truncated toward zero),
the first cost pass by a numpy dynamic programme (with and without a mask bias), and whole
removals and insertions by a transcription of the carver (seam tracing with its tie rules and
the library's per-thread generator, removal with averaging, insertion with the penalty, the
energy refreshed beside each seam), in both cost modes."""
import subprocess
import sys
import shutil
import atexit
import tempfile
import pathlib

import cv2
import numpy as np

DRIVER = sys.argv[1]
TMP = pathlib.Path(tempfile.mkdtemp())
atexit.register(shutil.rmtree, TMP, True)
failures = 0


def check(ok, what):
    global failures
    if not ok:
        failures += 1
        print("FAIL", what)


def run(*args):
    return subprocess.run([DRIVER, *map(str, args)], check=True, capture_output=True, text=True).stdout


def trunc_div3(v):
    return np.trunc(v / 3.0).astype(np.int64)


def energy_ref(img):
    gx = sum(cv2.Sobel(img[:, :, c].astype(np.float64), cv2.CV_64F, 1, 0, ksize=3, borderType=cv2.BORDER_REPLICATE)
             for c in range(3))
    gy = sum(cv2.Sobel(img[:, :, c].astype(np.float64), cv2.CV_64F, 0, 1, ksize=3, borderType=cv2.BORDER_REPLICATE)
             for c in range(3))
    gx, gy = trunc_div3(gx), trunc_div3(gy)
    return np.minimum(np.trunc(np.sqrt(gx.astype(np.float64) ** 2 + gy ** 2)), 65535).astype(np.int64)


def cost_ref(e, bias):
    h, w = e.shape
    m = np.zeros((h, w), np.int64)
    m[0] = e[0] + bias[0]
    for y in range(1, h):
        up = m[y - 1]
        left = np.concatenate(([np.iinfo(np.int64).max], up[:-1]))
        right = np.concatenate((up[1:], [np.iinfo(np.int64).max]))
        m[y] = e[y] + bias[y] + np.minimum(np.minimum(left, up), right)
    return np.clip(m, -2**31, 2**31 - 1)


class Rand15:
    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def __call__(self):
        self.s = (self.s * 214013 + 2531011) & 0xFFFFFFFF
        return (self.s >> 16) & 0x7FFF


def pixel_energy(img, x, y):
    h, w = img.shape[:2]
    xl, xr = max(x - 1, 0), min(x + 1, w - 1)
    yt, yb = max(y - 1, 0), min(y + 1, h - 1)
    total = 0
    for c in range(3):
        p = lambda px, py: int(img[py, px, c])
        gx = (p(xl, yt) + 2 * p(xl, y) + p(xl, yb)) - (p(xr, yt) + 2 * p(xr, y) + p(xr, yb))
        gy = (p(xl, yt) + 2 * p(x, yt) + p(xr, yt)) - (p(xl, yb) + 2 * p(x, yb) + p(xr, yb))
        total += min(abs(gx) + abs(gy), 65535)
    return total // 3


def find_seam(m, rnd):
    h, w = m.shape
    big = 2**31 - 1
    seam = [0] * h
    x = int(np.argmin(m[h - 1]))  # the leftmost least
    seam[h - 1] = x
    for y in range(h - 2, -1, -1):
        left = m[y, x - 1] if x > 0 else big
        mid = m[y, x]
        right = m[y, x + 1] if x + 1 < w else big
        if left < mid and left < right:
            nx = x - 1
        elif mid < left and mid < right:
            nx = x
        elif right < left and right < mid:
            nx = x + 1
        else:
            bit = rnd() & 1
            if left == mid and left < right:
                nx = x - 1 if bit else x
            elif mid == right and mid < left:
                nx = x if bit else x + 1
            else:
                nx = x - 1 if bit else x + 1
        x = min(max(nx, 0), w - 1)
        seam[y] = x
    return seam


def carve_ref(img, mask, delta, penalty, seed):
    rnd = Rand15(seed)
    img = img.astype(np.int64).copy()
    e = energy_ref(img)
    bias = np.zeros(e.shape, np.int64) if mask is None else (mask.astype(np.int64) - 128) * 255
    h = img.shape[0]
    for _ in range(abs(delta)):
        m = cost_ref(e, bias)
        seam = find_seam(m, rnd)
        rows_i, rows_e, rows_b = [], [], []
        for y in range(h):
            x = seam[y]
            r, er, br = img[y], e[y], bias[y]
            w = r.shape[0]
            if delta < 0:
                if x + 1 < w:
                    avg = (r[x] + r[x + 1]) >> 1
                    r = np.concatenate((r[:x], avg[None], r[x + 2:]))
                    er = np.concatenate((er[:x], [(er[x] + er[x + 1]) >> 1], er[x + 2:]))
                    br = np.concatenate((br[:x], br[x + 1:]))
                else:
                    r, er, br = r[:w - 1], er[:w - 1], br[:w - 1]
            else:
                new = r[x] if x == 0 else (r[x - 1] + r[x]) >> 1
                r = np.concatenate((r[:x], new[None], r[x:]))
                ne = er[x] if x == 0 else (er[x - 1] + er[x]) >> 1
                er = np.concatenate((er[:x], [ne], er[x:]))
                nb = br[x] if x == 0 else int((int(br[x - 1]) + int(br[x])) / 2)
                br = np.concatenate((br[:x], [nb], br[x:]))
            rows_i.append(r)
            rows_e.append(er)
            rows_b.append(br)
        img, e, bias = np.array(rows_i), np.array(rows_e), np.array(rows_b)
        nw = img.shape[1]
        for y in range(h):
            x = seam[y]
            if delta < 0:
                if x < nw - 1:
                    e[y, x] = pixel_energy(img, x, y)
                if x < nw - 2:
                    e[y, x + 1] = pixel_energy(img, x + 1, y)
            else:
                for px in ([x - 1] if x > 0 else []) + [x, x + 1]:
                    e[y, px] = min(pixel_energy(img, px, y) + penalty, 65535)
    return img.astype(np.uint8)


rng = np.random.default_rng(154)
# Energy maps, 3 and 4 channels, noise and smooth pictures.
for (w, h, c) in ((37, 23, 3), (16, 9, 4), (5, 3, 3)):
    for kind in ("noise", "smooth"):
        img = rng.integers(0, 256, (h, w, c), dtype=np.uint8)
        if kind == "smooth":
            img = cv2.GaussianBlur(img, (5, 5), 2)
        (TMP / "in.raw").write_bytes(img.tobytes())
        run("energy", w, h, c, TMP / "in.raw", TMP / "e.raw")
        got = np.frombuffer((TMP / "e.raw").read_bytes(), np.uint16).reshape(h, w)
        check(np.array_equal(got, energy_ref(img[:, :, :3])), f"energy {w}x{h}x{c} {kind}")
        mask = rng.integers(0, 256, (h, w), dtype=np.uint8)
        (TMP / "mask.raw").write_bytes(mask.tobytes())
        for with_mask in (False, True):
            run("cost", w, h, c, TMP / "in.raw", TMP / "mask.raw" if with_mask else "-", TMP / "m.raw")
            got = np.frombuffer((TMP / "m.raw").read_bytes(), np.int32).reshape(h, w)
            bias = (mask.astype(np.int64) - 128) * 255 if with_mask else np.zeros((h, w), np.int64)
            check(np.array_equal(got, cost_ref(energy_ref(img[:, :, :3]), bias)),
                  f"cost {w}x{h}x{c} {kind} mask={with_mask}")

# Whole operations: removals and insertions, with and without a mask, both cost modes; a
# checkerboard (no Sobel energy anywhere, every comparison a tie) exercises the tie rules
# through the generator: another seed carves other pixels.
cases = [(31, 17, 3, -7, 0, None), (24, 13, 4, -20, 0, None), (20, 11, 3, 6, 300, None),
         (18, 12, 4, 9, 0, None), (26, 14, 3, -5, 0, "mask"), (16, 10, 3, 4, 1000, "mask"),
         (22, 12, 3, -9, 0, "ties"), (12, 8, 3, 5, 50, "ties"), (15, 9, 4, -4, 0, "ties")]
for (w, h, c, delta, penalty, kind) in cases:
    img = rng.integers(0, 256, (h, w, c), dtype=np.uint8)
    if kind == "ties":
        yy, xx = np.mgrid[0:h, 0:w]
        img[:] = np.where(((xx + yy) & 1)[:, :, None] == 1, 200, 30).astype(np.uint8)
        img[:, :, 1] = (img[:, :, 1] // 2 + 20).astype(np.uint8)
    mask = rng.integers(0, 256, (h, w), dtype=np.uint8) if kind == "mask" else None
    (TMP / "in.raw").write_bytes(img.tobytes())
    if mask is not None:
        (TMP / "mask.raw").write_bytes(mask.tobytes())
    ref = carve_ref(img, mask, delta, penalty, 12345)
    if kind == "ties":
        check(not np.array_equal(ref, carve_ref(img, mask, delta, penalty, 777)), f"ties decide {w}x{h} {delta}")
    for flags in (1, 0):
        out = run("carve", w, h, c, delta, penalty, flags, 12345, TMP / "in.raw",
                  TMP / "mask.raw" if mask is not None else "-", TMP / "out.raw")
        check(out.split() == ["1", "0"], f"carve {w}x{h} {delta}: {out.strip()}")
        got = np.frombuffer((TMP / "out.raw").read_bytes(), np.uint8).reshape(h, w + delta, c)
        check(np.array_equal(got, ref), f"carve {w}x{h}x{c} delta {delta} penalty {penalty} {kind} flags {flags}")

print(f"{failures} failures")
sys.exit(1 if failures else 0)
