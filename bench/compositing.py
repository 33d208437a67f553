#!/usr/bin/python3
"""Benchmark of the compositing overlays on one pair of 24-megapixel 8-bit RGB images,
at one thread and at all threads, in one run: _rg6_OverlayImage mode 0 at opacity
0.5 against cv2.addWeighted; modes 5, 6, 7, 8, 11 against cv2.max, min, add,
subtract, absdiff; mode 12 against cv2.multiply(scale=1/255); float mode 0 against
cv2.addWeighted on float32; RGBA over RGB (_rg6_AlphaBlendRGBA) against a numpy
formula and libvips' composite2 "over" (its command, load and save included); and
each row-blend object against the scalar core on the same modes. Effects: the oil
paint (radius 4, 32 intensity classes) against cv2.xphoto.oilPainting(size 4,
dynRatio 8), the sliding window against the recount; the drop shadow (alpha mode,
softness 100) and the outer glow (size 25) on a 12-megapixel RGBA layer against the
same steps written with cv2.GaussianBlur and numpy. The painterly effect on a smooth
6-megapixel picture (no comparable library): all layers, and the largest (8) and the
smallest (2) brush alone, each of which includes the 60-sigma first canvas.
Prints times and ratios (library / other).
Usage: bench/compositing.py [build/linux/bin/compositing_bench]"""
import os
import shutil
import subprocess
import sys
import atexit
import tempfile

import cv2
import numpy as np

from bench_timing import best, quiet_cpu

BENCH = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "linux", "bin",
                                                         "compositing_bench")
W, H = 6000, 4000
ALL = os.cpu_count() or 1
ROUNDS = 5
tmp = tempfile.mkdtemp(prefix="rg-compositing-bench-")
atexit.register(shutil.rmtree, tmp, True)
rng = np.random.default_rng(16109)
bottom = rng.integers(0, 256, (H, W, 3), dtype=np.uint8)
top = rng.integers(0, 256, (H, W, 3), dtype=np.uint8)
braw, traw = os.path.join(tmp, "b.raw"), os.path.join(tmp, "t.raw")
bottom.tofile(braw)
top.tofile(traw)
fb, ft = bottom.astype(np.float32), top.astype(np.float32)
alpha = (np.arange(W * H, dtype=np.int64) * 7 % 256).astype(np.uint8).reshape(H, W)
rgba = np.dstack([top, alpha])


def over_numpy():
    a = alpha[..., None].astype(np.uint32)
    return ((bottom * (255 - a) + top * a) // 255).astype(np.uint8)


pairs = {
    "mode0_half": ("cv2.addWeighted", lambda: cv2.addWeighted(bottom, 0.5, top, 0.5, 0)),
    "mode5": ("cv2.max", lambda: cv2.max(bottom, top)),
    "mode6": ("cv2.min", lambda: cv2.min(bottom, top)),
    "mode7": ("cv2.add", lambda: cv2.add(bottom, top)),
    "mode8": ("cv2.subtract", lambda: cv2.subtract(bottom, top)),
    "mode11": ("cv2.absdiff", lambda: cv2.absdiff(bottom, top)),
    "mode12": ("cv2.multiply", lambda: cv2.multiply(bottom, top, scale=1 / 255)),
    "float_mode0_half": ("cv2.addWeighted f32", lambda: cv2.addWeighted(fb, 0.5, ft, 0.5, 0)),
    "rgba_over_rgb": ("numpy formula", over_numpy),
}

# libvips through its command on its own format.
vb, vt, vo = (os.path.join(tmp, n) for n in ("b.v", "t.v", "o.v"))
rgba.tofile(os.path.join(tmp, "t4.raw"))
for raw, v, bands in ((braw, vb, "3"), (os.path.join(tmp, "t4.raw"), vt, "4")):
    loaded = v + ".raw.v"
    subprocess.run(["vips", "rawload", raw, loaded, str(W), str(H), bands], check=True)
    # A raw load is "multiband"; composite2 needs to know the bands are sRGB (and alpha).
    subprocess.run(["vips", "copy", loaded, v, "--interpretation", "srgb"], check=True)

LW, LH = 4000, 3000
yy, xx = np.mgrid[0:LH, 0:LW]
rr = np.sqrt((xx - LW / 2) ** 2 + (yy - LH / 2) ** 2)
layer = np.dstack([(xx & 255).astype(np.uint8), (yy & 255).astype(np.uint8), np.full((LH, LW), 90, np.uint8),
                   np.where(rr < 1000, 255, np.where(rr < 1100, (1100 - rr) * 2.55, 0)).astype(np.uint8)])
del yy, xx, rr


def over(bottom_rgba, top_rgba):
    a = top_rgba[..., 3:4].astype(np.uint32)
    out = bottom_rgba.copy()
    out[..., :3] = (bottom_rgba[..., :3] * (255 - a) + top_rgba[..., :3] * a) // 255
    out[..., 3] = np.maximum(bottom_rgba[..., 3], top_rgba[..., 3])
    return out


def drop_shadow_cv():
    # Alpha mode, softness 100 (sigma 5, kernel 27), distance 40 at 135 degrees.
    k, dx, dy = 27, 28, -28
    cw, ch = LW + abs(dx) + k, LH + abs(dy) + k
    plane = np.zeros((ch, cw), np.uint8)
    plane[13 - dy:13 - dy + LH, 13 + dx:13 + dx + LW] = layer[..., 3]
    soft = cv2.GaussianBlur(plane, (0, 0), 5)
    canvas = np.zeros((ch, cw, 4), np.uint8)
    canvas[..., :3] = 0x20
    canvas[..., 3] = soft
    canvas[13:13 + LH, 13:13 + LW] = over(canvas[13:13 + LH, 13:13 + LW], layer)
    return canvas


glow_curve = (np.power(np.arange(256) / 256.0, 5 / 9) * 256 * 0.8).astype(np.uint8)


def outer_glow_cv():
    a = layer[..., 3]
    A = np.maximum(glow_curve[cv2.GaussianBlur(a, (0, 0), 10)], a)
    glow = np.empty_like(layer)
    glow[..., 0], glow[..., 1], glow[..., 2], glow[..., 3] = 0xFF, 0xC0, 0x40, A
    out = over(glow, layer)
    out[..., 3] = A
    return out


effects = {
    "oil_r4": ("cv2.xphoto.oilPainting", lambda: cv2.xphoto.oilPainting(bottom, 4, 8)),
    "drop_shadow": ("GaussianBlur+numpy", drop_shadow_cv),
    "outer_glow": ("GaussianBlur+numpy", outer_glow_cv),
}

CPUS = sorted(os.sched_getaffinity(0))
QUIET = quiet_cpu(ROUNDS)
print(f"24-megapixel 8-bit RGB ({W} x {H}), {ALL} processors; ratio = library time / other time")
for threads in sorted({1, ALL}):
    os.sched_setaffinity(0, {QUIET} if threads == 1 else set(CPUS))
    out = subprocess.run([BENCH, braw, traw, str(W), str(H), str(threads), str(ROUNDS)], check=True,
                         capture_output=True, text=True).stdout
    ours = {l.split()[0]: float(l.split()[1]) for l in out.splitlines()}
    cv2.setNumThreads(threads)
    print(f"-- threads {threads}" + (f" (processor {QUIET})" if threads == 1 else ""))
    for name, (other, fn) in pairs.items():
        c = best(fn, ROUNDS)
        print(f"{name:18} {ours[name]:9.1f} ms | {other:20} {c:8.1f} ms  ratio {ours[name] / c:6.2f}")
    venv = dict(os.environ, VIPS_CONCURRENCY=str(threads))
    v = best(lambda: subprocess.run(["vips", "composite2", vb, vt, vo, "over"], env=venv, check=True), 3)
    print(f"{'rgba_over_rgb':18} {ours['rgba_over_rgb']:9.1f} ms | {'vips composite2':20} {v:8.1f} ms  ratio "
          f"{ours['rgba_over_rgb'] / v:6.2f}")
    for mode in ("mode0", "mode7", "mode11", "mode14", "float_mode7"):
        a, s, sc = ours[f"avx_{mode}"], ours[f"sse_{mode}"], ours[f"scalar_{mode}"]
        print(f"{mode:18} AVX {a:8.1f} ms  SSE {s:8.1f} ms  scalar {sc:8.1f} ms  AVX/SSE {a / s:5.2f}  SSE/scalar "
              f"{s / sc:5.2f}")

    for name, (other, fn) in effects.items():
        c = best(fn, 3 if name != "oil_r4" else 1)
        print(f"{name:18} {ours[name]:9.1f} ms | {other:22} {c:8.1f} ms  ratio {ours[name] / c:6.2f}")
    for name in ("painterly_6mp", "painterly_6mp_layer8", "painterly_6mp_layer2"):
        print(f"{name:22} {ours[name]:9.1f} ms")
    print(f"{'oil_r4 sliding':18} {ours['oil_r4']:9.1f} ms | {'recount (bit 29)':22} {ours['oil_r4_recount']:8.1f} ms"
          f"  ratio {ours['oil_r4'] / ours['oil_r4_recount']:6.2f}")

shutil.rmtree(tmp, ignore_errors=True)
