#!/usr/bin/python3
"""Runs the geometry benchmark and OpenCV / libvips on the same images in one
run and prints the library's time over each comparison's time (below 1: faster).
Usage: bench/geometry.py [build/linux/bin/geometry_bench]"""
import json
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np

from bench_timing import best, best_mean

BENCH = sys.argv[1] if len(sys.argv) > 1 else "build/linux/bin/geometry_bench"
BIG, SMALL = (6000, 4000), (3000, 2000)


rng = np.random.default_rng(1)
images = {BIG: rng.integers(0, 256, (BIG[1], BIG[0], 3), dtype=np.uint8),
          SMALL: rng.integers(0, 256, (SMALL[1], SMALL[0], 3), dtype=np.uint8)}

def run_bench(path, into, only=None):
    """One run of a benchmark program (its cases matching `only`, else all);
    each case's least time goes into `into`."""
    args = [path, "--benchmark_format=json"] + ([f"--benchmark_filter={only}"] if only else [])
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    for b in json.loads(out)["benchmarks"]:
        key = "/".join(p for p in b["name"].split("/") if not p.startswith(("min_time", "real_time")))
        into[key] = min(into.get(key, float("inf")), b["real_time"])


# VM_BENCH_BEFORE names an earlier build's program: the two then run by turns
# (after, before, after, before) and a last table compares them case by case,
# so that a change is judged under the same load.
BEFORE = os.environ.get("VM_BENCH_BEFORE")
ours, before = {}, {}
run_bench(BENCH, ours)
if BEFORE:
    run_bench(BEFORE, before)
    run_bench(BENCH, ours)
    run_bench(BEFORE, before)
# A seam-carving case is one call of a few seconds: its two modes are compared
# on the least of three runs each, by turns, not on one run's noise.
for _ in range(2):
    run_bench(BENCH, ours, only="BM_SeamCarve")

inter = {16: cv2.INTER_LINEAR, 17: cv2.INTER_CUBIC, 14: cv2.INTER_AREA}
names = {16: "bilinear", 17: "bicubic", 14: "area"}


def cv_resizes(into):
    """OpenCV's resize and rotate rows; each one's least time goes into `into`."""
    for threads in (1, 0):
        cv2.setNumThreads(threads if threads else os.cpu_count())
        for up in (0, 1):
            src, dst = (SMALL, BIG) if up else (BIG, SMALL)
            for m, flag in inter.items():
                if m == 14 and up:
                    continue
                # Our rows are means over 0.5 s: the same measure here.
                t = best_mean(lambda: cv2.resize(images[src], dst, interpolation=flag))
                into[(m, up, threads)] = min(into.get((m, up, threads), float("inf")), t)
        t = best(lambda: cv2.rotate(images[BIG], cv2.ROTATE_90_CLOCKWISE), 5)
        into[("rot", threads)] = min(into.get(("rot", threads), float("inf")), t)


# The reductions are short and bound by memory, so their times follow the
# machine's load from one minute to the next (by half and more on a shared
# one): ours and OpenCV's are timed by turns, each side keeping its least,
# so that both see alike load.
cv = {}
cv_resizes(cv)
run_bench(BENCH, ours, "BM_Resize|BM_Rotate90")
cv_resizes(cv)

# libvips through its command line on its own format (load and save included).
vips = {}
with tempfile.TemporaryDirectory() as d:
    for size, name in ((BIG, "big"), (SMALL, "small")):
        cv2.imwrite(os.path.join(d, name + ".png"), images[size])
        subprocess.run(["vips", "copy", os.path.join(d, name + ".png"), os.path.join(d, name + ".v")], check=True)
    for up in (0, 1):
        src = os.path.join(d, "small.v" if up else "big.v")
        scale = "2" if up else "0.5"
        for kernel, m in (("linear", 16), ("cubic", 17)):
            vips[(m, up)] = best(lambda: subprocess.run(
                ["vips", "resize", src, os.path.join(d, "o.v"), scale, "--kernel", kernel], check=True), 3)

print(f"{'case':44s} {'ours ms':>9s} {'cv2 ms':>8s} {'ours/cv2':>8s} {'vips ms':>8s} {'ours/vips':>9s}")
for up in (0, 1):
    for m in (16, 17, 14):
        if m == 14 and up:
            continue
        for simd in ((1, 0) if m == 17 else (1,)):
            for pool in (0, 1):
                key = f"BM_Resize/method:{m}/up:{up}/pool:{pool}/simd:{simd}"
                if key not in ours:
                    continue
                t = ours[key]
                c = cv[(m, up, 1 if not pool else 0)]
                v = vips.get((m, up))
                label = f"{'up 6->24MP' if up else 'down 24->6MP'} {names[m]}{'' if m != 17 else (' SIMD' if simd else ' scalar')} {'all threads' if pool else '1 thread'}"
                vs = f"{v:8.1f} {t / v:9.2f}" if v else f"{'-':>8s} {'-':>9s}"
                print(f"{label:44s} {t:9.1f} {c:8.1f} {t / c:8.2f} {vs}")
t = ours["BM_Rotate90"]
for threads in (1, 0):
    c = cv[("rot", threads)]
    print(f"{'rotate 90 24MP (cv2 ' + ('1 thread' if threads else 'all threads') + ')':44s} {t:9.1f} {c:8.1f} {t / c:8.2f}")


# The transform pass: numpy building the spin + wave map (the same formulas) plus
# cv2.remap, both timed; libvips mapim on a map made once.
W, H = BIG
cx, cy = (W - 1) / 2, (H - 1) / 2


def spin_wave_map():
    ys, xs = np.mgrid[0:H, 0:W].astype(np.float64)
    dx, dy = xs - cx, ys - cy
    d = np.sqrt(dx * dx + dy * dy)
    a = np.where((d > 0) & (d <= 1800), (1 - d / 1800) * (60 * np.pi / 180), 0.0)
    c, s = np.cos(a), np.sin(a)
    sx, sy = cx + dx * c - dy * s, cy + dx * s + dy * c
    table = np.sin(np.arange(W) / (W - 1) * np.pi * 5) * (0.02 * H) + cy
    col = np.clip(sx, 0, W - 1).astype(np.int64)
    sline = table[col]
    r = (H - 1) - sline
    below = sy >= sline
    dd = sy - sline
    y2 = np.where(below, np.where((dd != 0) & (r != 0), dd / np.where(r != 0, r, 1) * cy + cy, sy),
                  np.where(sline != 0, sy * cy / np.where(sline != 0, sline, 1), sy))
    return sx.astype(np.float32), y2.astype(np.float32)


img = images[BIG]
print()
print(f"{'transform pass 24MP spin+wave bilinear':44s} {'ours ms':>9s} {'np+cv2 ms':>9s} {'ratio':>6s} {'remap ms':>8s}")
mx, my = spin_wave_map()
for pool in (0, 1):
    cv2.setNumThreads(os.cpu_count() if pool else 1)
    full = best(lambda: cv2.remap(img, *spin_wave_map(), cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT), 3)
    remap = best(lambda: cv2.remap(img, mx, my, cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT), 3)
    t = ours[f"BM_TransformPass/pool:{pool}"]
    print(f"{'  ' + ('all threads' if pool else '1 thread'):44s} {t:9.1f} {full:9.1f} {t / full:6.2f} {remap:8.1f}")
with tempfile.TemporaryDirectory() as d:
    cv2.imwrite(os.path.join(d, "img.png"), img)
    subprocess.run(["vips", "copy", os.path.join(d, "img.png"), os.path.join(d, "img.v")], check=True)
    np.save(os.path.join(d, "map.npy"), np.dstack([mx, my]))
    mapfile = os.path.join(d, "map.v")
    # The map as a two-band float image for mapim.
    raw = np.dstack([mx, my]).astype(np.float32)
    raw.tofile(os.path.join(d, "map.raw"))
    subprocess.run(["vips", "rawload", os.path.join(d, "map.raw"), mapfile, str(W), str(H), "2",
                    "--format", "float"], check=True)
    v = best(lambda: subprocess.run(["vips", "mapim", os.path.join(d, "img.v"), os.path.join(d, "o.v"), mapfile],
                                       check=True), 3)
    print(f"{'  libvips mapim (load and save included)':44s} {'':9s} {v:9.1f} "
          f"{ours['BM_TransformPass/pool:1'] / v:6.2f}")

# Polygon warp against cv2.warpPerspective with the same mapping (destination to source).
src_q = np.float32([[0, 0], [W - 1, 0], [W - 1, H - 1], [0, H - 1]])
mild = np.float32([[300, 200], [W - 400, 0], [W - 1, H - 150], [0, H - 1]])
far_size = (1500, 1000)
far = np.float32([[650, 0], [850, 0], [far_size[0] - 1, far_size[1] - 1], [0, far_size[1] - 1]])
names = {0: ("nearest", cv2.INTER_NEAREST), 1: ("bilinear", cv2.INTER_LINEAR), 2: ("bicubic", cv2.INTER_CUBIC)}
m_mild = cv2.getPerspectiveTransform(mild, src_q)
m_far = cv2.getPerspectiveTransform(far, src_q)


def cv_warps(into):
    """OpenCV's warps of the rows below; each one's least time goes into `into`."""
    for pool in (0, 1):
        cv2.setNumThreads(os.cpu_count() if pool else 1)
        for method, (name, flag) in names.items():
            t = best(lambda: cv2.warpPerspective(img, m_mild, (W, H), flags=flag | cv2.WARP_INVERSE_MAP), 3)
            into[(method, pool)] = min(into.get((method, pool), float("inf")), t)
        t = best(lambda: cv2.warpPerspective(img, m_far, far_size, flags=cv2.INTER_AREA | cv2.WARP_INVERSE_MAP), 3)
        into[(3, pool)] = min(into.get((3, pool), float("inf")), t)


# By turns with ours, as the reductions above.
cv_warp = {}
cv_warps(cv_warp)
run_bench(BENCH, ours, "BM_PolygonWarp")
cv_warps(cv_warp)
print()
print(f"{'polygon warp 24MP':44s} {'ours ms':>9s} {'cv2 ms':>9s} {'ratio':>6s}")
for method, (name, flag) in names.items():
    for pool in (0, 1):
        c = cv_warp[(method, pool)]
        t = ours[f"BM_PolygonWarp/method:{method}/pool:{pool}/strong:0"]
        print(f"{'  ' + name + (' all threads' if pool else ' 1 thread'):44s} {t:9.1f} {c:9.1f} {t / c:6.2f}")
for pool in (0, 1):
    c = cv_warp[(3, pool)]
    t = ours[f"BM_PolygonWarp/method:3/pool:{pool}/strong:1"]
    print(f"{'  EWA strong reduction' + (' all threads' if pool else ' 1 thread') + ' (cv2 INTER_AREA)':44s} "
          f"{t:9.1f} {c:9.1f} {t / c:6.2f}")


def ewa_profile(m, size):
    """The warp's footprints over the destination, by the library's formulas:
    pixels filtered, box and ellipse taps per pixel, boxes at the radius cap."""
    w, h = size
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)

    def apply(x, y):
        d = m[2, 0] * x + m[2, 1] * y + m[2, 2]
        return (m[0, 0] * x + m[0, 1] * y + m[0, 2]) / d, (m[1, 0] * x + m[1, 1] * y + m[1, 2]) / d

    u, v = apply(xs, ys)
    u1, v1 = apply(xs + 1, ys + 1)
    inx = ((0 <= np.minimum(u, u1)) & (np.minimum(u, u1) < W)) | ((0 <= np.maximum(u, u1)) & (np.maximum(u, u1) < W))
    iny = ((0 <= np.minimum(v, v1)) & (np.minimum(v, v1) < H)) | ((0 <= np.maximum(v, v1)) & (np.maximum(v, v1) < H))
    dx, dy = u1 - u, v1 - v
    a, b, e = 2 * dy * dy + 1, -4 * dx * dy, 2 * dx * dx + 1
    f = a * e - b * b / 4
    g = e * 4 * a - b * b
    cap = 64.0
    ru, rv = np.sqrt(g * e * f) * (2 / g), np.sqrt(g * a * f) * (2 / g)
    capped = (ru > cap) | (rv > cap)
    ru, rv = np.minimum(ru, cap), np.minimum(rv, cap)
    bu0, bu1 = np.floor(u - ru), np.ceil(u + ru)
    bv0, bv1 = np.floor(v - rv), np.ceil(v + rv)
    live = inx & iny & (f > 0) & ~((bu0 >= W) | (bu1 < 0) | (bv0 >= H) | (bv1 < 0))
    box = ((bu1 - bu0 + 1) * (bv1 - bv0 + 1))[live]
    # The ellipse Q < F has area 2 pi F / sqrt(G); a capped box holds less of it.
    ellipse = np.minimum(2 * np.pi * f / np.sqrt(g), (bu1 - bu0 + 1) * (bv1 - bv0 + 1))[live]
    return {"pixels": w * h, "filtered": int(live.sum()), "box": box, "ellipse": ellipse,
            "capped": int((capped & live).sum())}


prof = ewa_profile(m_far, far_size)
box, ell = prof["box"], prof["ellipse"]
print(f"  EWA profile: {prof['filtered']} of {prof['pixels']} pixels filtered, "
      f"{prof['capped']} at the radius cap (64)")
print(f"    box taps per pixel: mean {box.mean():.1f}, median {np.median(box):.0f}, "
      f"99 % {np.percentile(box, 99):.0f}, max {box.max():.0f}; "
      f"ellipse taps mean {ell.mean():.1f} ({ell.sum() / box.sum() * 100:.0f} % of the box)")
for pool in (0, 1):
    total = ours[f"BM_PolygonWarp/method:3/pool:{pool}/strong:1"]
    mapping = ours[f"BM_PolygonWarp/method:0/pool:{pool}/strong:1"]
    filt = max(total - mapping, 0.0)
    print(f"    {'all threads' if pool else '1 thread'}: mapping and one tap (nearest) {mapping:.1f} ms "
          f"({mapping / total * 100:.0f} %), footprints and weighted taps {filt:.1f} ms "
          f"({filt / total * 100:.0f} %), {filt * 1e6 / box.sum():.2f} ns per box tap")

# 1-bit page to grey by coverage against cv2 INTER_AREA on the unpacked 0/255 page;
# palette to RGB bilinear against cv2 INTER_LINEAR on the expanded image.
page = np.unpackbits(np.random.default_rng(3).integers(0, 256, (10000, 1250), dtype=np.uint8), axis=1) * 255
idx = np.random.default_rng(4).integers(0, 256, (BIG[1], BIG[0]), dtype=np.uint8)
pal = np.random.default_rng(5).integers(0, 256, (256, 3), dtype=np.uint8)
expanded = pal[idx]
print()
print(f"{'1-bit and palette paths':44s} {'ours ms':>9s} {'cv2 ms':>9s} {'ratio':>6s}")
for ratio in (8, 3):
    for pool in (0, 1):
        cv2.setNumThreads(os.cpu_count() if pool else 1)
        size = (10000 // ratio, 10000 // ratio)
        c = best(lambda: cv2.resize(page, size, interpolation=cv2.INTER_AREA), 3)
        t = ours[f"BM_OneBitToGrey/ratio:{ratio}/pool:{pool}"]
        print(f"{'  100MP 1-bit -> grey ' + str(ratio) + ':1' + (' all threads' if pool else ' 1 thread'):44s} "
              f"{t:9.1f} {c:9.1f} {t / c:6.2f}")
for frac, size, label in ((0, SMALL, "6MP (2:1)"), (1, (2400, 1600), "2400x1600 (2.5:1)")):
    for pool in (0, 1):
        cv2.setNumThreads(os.cpu_count() if pool else 1)
        c = best(lambda: cv2.resize(expanded, size, interpolation=cv2.INTER_LINEAR), 3)
        t = ours[f"BM_PaletteToRgb/pool:{pool}/fractional:{frac}"]
        print(f"{'  24MP palette -> ' + label + ' RGB bilinear' + (' all thr' if pool else ' 1 thread'):44s} "
              f"{t:9.1f} {c:9.1f} {t / c:6.2f}")

# Seam carving of the 6 MP image by 10 % of its width against the same energy, cost and
# removal written with numpy and scipy (vectorised per row), one thread each; and the two
# workers' cost against the calling thread's.
from scipy import ndimage


def numpy_carve(img, count, insert):
    img = img.astype(np.int32)
    g = [ndimage.sobel(img[:, :, c].astype(np.float64), axis=a, mode="nearest") for c in range(3) for a in (1, 0)]
    gx, gy = np.trunc((g[0] + g[2] + g[4]) / 3), np.trunc((g[1] + g[3] + g[5]) / 3)
    e = np.minimum(np.sqrt(gx * gx + gy * gy), 65535).astype(np.int64)
    h = img.shape[0]
    rows = np.arange(h)
    for _ in range(count):
        w = e.shape[1]
        m = e.copy()
        for y in range(1, h):
            up = m[y - 1]
            lowest = up.copy()
            lowest[1:] = np.minimum(lowest[1:], up[:-1])
            lowest[:-1] = np.minimum(lowest[:-1], up[1:])
            m[y] += lowest
        seam = np.empty(h, np.int64)
        seam[-1] = int(np.argmin(m[-1]))
        for y in range(h - 2, -1, -1):
            x = seam[y + 1]
            lo, hi = max(x - 1, 0), min(x + 2, w)
            seam[y] = lo + int(np.argmin(m[y, lo:hi]))
        keep = np.ones((h, w), bool)
        keep[rows, seam] = False
        if insert:
            cols = np.arange(w + 1)[None, :]
            src = np.where(cols <= seam[:, None], np.minimum(cols, w - 1), cols - 1)
            left = np.maximum(seam - 1, 0)
            img2 = img[rows[:, None], src]
            img2[rows, seam] = (img[rows, left] + img[rows, seam]) >> 1
            e2 = e[rows[:, None], src]
            e2[rows, seam] = np.minimum(e2[rows, seam] + 300, 65535)
            img, e = img2, e2
        else:
            img = img[keep].reshape(h, w - 1, 3)
            e = e[keep].reshape(h, w - 1)
    return img


print()
print(f"{'seam carving 6MP by 10 %':44s} {'ours ms':>9s} {'numpy ms':>9s} {'ratio':>6s}")
carve_img = images[SMALL]
for insert in (0, 1):
    n = best(lambda: numpy_carve(carve_img, SMALL[0] // 10, insert), 1)
    t1 = ours[f"BM_SeamCarve/insert:{insert}/single:1/wide:0/iterations:1"]
    t2 = ours[f"BM_SeamCarve/insert:{insert}/single:0/wide:0/iterations:1"]
    label = "insert" if insert else "remove"
    print(f"{'  ' + label + ' 300 seams, one thread':44s} {t1:9.1f} {n:9.1f} {t1 / n:6.2f}")
    print(f"{'  ' + label + ' 300 seams, two workers vs one thread':44s} {t2:9.1f} {t1:9.1f} {t2 / t1:6.2f}")
print("  (two workers on rows of 1024 px or more in images of 2^21 pixels or more: the calling thread")
print("   moves the rows while a worker computes the next cost rows behind it; least of three runs each)")
for insert in (0, 1):
    t1 = ours[f"BM_SeamCarve/insert:{insert}/single:1/wide:1/iterations:1"]
    t2 = ours[f"BM_SeamCarve/insert:{insert}/single:0/wide:1/iterations:1"]
    label = "insert" if insert else "remove"
    print(f"{'  12000x500 ' + label + ' 100 seams, two workers vs one':44s} {t2:9.1f} {t1:9.1f} {t2 / t1:6.2f}")

if BEFORE:
    print()
    print(f"{'library before and after (least of two turns each)':60s} {'before':>9s} {'after':>9s} {'ratio':>6s}")
    for key in ours:
        # An earlier program may lack an argument added since (wide:0 is its only case).
        b = before.get(key, before.get(key.replace("/wide:0", "")))
        if b:
            print(f"  {key:58s} {b:9.1f} {ours[key]:9.1f} {ours[key] / b:6.2f}")
