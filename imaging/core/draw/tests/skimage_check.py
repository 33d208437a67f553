"""Checks the library's polygon fill, lines, filled ellipses and flood fill against
independent rasterisers.

Polygons: the library fills row y where the boundary crosses the row's centre line
y + 0.5 (even-odd pairing of crossings, a vertex on the line counting as above it) and
takes columns trunc(left) .. trunc(right), both included.
  1. an even-odd transcription of that rule in numpy must match pixel for pixel;
  2. skimage.draw.polygon (even-odd point-in-polygon test of pixel centres) must give a
     subset, and every extra pixel of the library must be the first or last of a span.
Lines: skimage.draw.line (Bresenham) must agree except at exact ties, where the library
takes the minor step. Ellipses: skimage.draw.ellipse (centres strictly inside) may differ
only on a one-pixel band along the boundary. Flood fill (region mode, tolerance 0) must
equal the 4-connected component of scipy.ndimage.label, never the 8-connected one where
they differ."""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import skimage.draw
from scipy import ndimage

DRIVER = sys.argv[1]
failures = []
rng = np.random.default_rng(17)


def run(args, w, h, infile=None):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "out.raw")
        extra = [infile] if infile else []
        rc = subprocess.run([DRIVER, args[0], out, str(w), str(h)] + [repr(a) if isinstance(a, float) else str(a)
                                                                       for a in args[1:]] + extra).returncode
        if rc != 0:
            return None
        return np.fromfile(out, dtype=np.uint8).reshape(h, w)


def even_odd(pts, w, h):
    """The fill and, beside it, the first and last pixel of every span."""
    img = np.zeros((h, w), np.uint8)
    ends = np.zeros((h, w), bool)
    n = len(pts)
    for y in range(h):
        yc = y + 0.5
        xs = []
        for i in range(n):
            (ax, ay), (bx, by) = pts[i], pts[(i + 1) % n]
            if (ay <= yc < by) or (by <= yc < ay):
                xs.append(ax + (yc - ay) * (bx - ax) / (by - ay))
        xs.sort()
        for k in range(0, len(xs) - 1, 2):
            l, r = math.trunc(xs[k]), math.trunc(xs[k + 1])
            if l > r:
                continue
            l, r = max(l, 0), min(r, w - 1)
            if l <= r:
                img[y, l:r + 1] = 255
                ends[y, l] = ends[y, r] = True
    return img, ends


def check_polygon(name, pts, w=64, h=48):
    got = run(["polygon"] + [float(v) for p in pts for v in p], w, h)
    if got is None:
        failures.append(f"polygon {name}: driver failed")
        return
    ref, ends = even_odd(pts, w, h)
    if not np.array_equal(got, ref):
        failures.append(f"polygon {name}: {int((got != ref).sum())} pixels differ from the even-odd transcription")
    rr, cc = skimage.draw.polygon([p[1] - 0.5 for p in pts], [p[0] - 0.5 for p in pts], shape=(h, w))
    sk = np.zeros((h, w), bool)
    sk[rr, cc] = True
    ours = got > 0
    if (sk & ~ours).any():
        failures.append(f"polygon {name}: {int((sk & ~ours).sum())} centre-inside pixels missing")
    if (ours & ~sk & ~ends).any():
        failures.append(f"polygon {name}: extra pixels away from the ends of spans")


polygons = {
    "triangle": [(3.3, 2.1), (50.7, 9.4), (20.2, 40.9)],
    "hexagon": [(32 + 20.1 * math.cos(a), 24 + 18.3 * math.sin(a)) for a in np.linspace(0.1, 2 * math.pi + 0.1, 7)[:-1]],
    "L-shape": [(4.2, 4.1), (30.3, 4.1), (30.3, 14.6), (14.7, 14.6), (14.7, 40.2), (4.2, 40.2)],
    "star": [(32 + (22 if k % 2 == 0 else 9) * math.cos(k * math.pi / 5 + 0.05),
              24 + (22 if k % 2 == 0 else 9) * math.sin(k * math.pi / 5 + 0.05)) for k in range(10)],
    "bow tie": [(5.1, 5.2), (55.3, 40.4), (55.3, 5.2), (5.1, 40.4)],
    "pentagram": [(32 + 21.7 * math.cos(0.1 + k * 4 * math.pi / 5), 24 + 21.7 * math.sin(0.1 + k * 4 * math.pi / 5))
                  for k in range(5)],
    "collinear": [(2.2, 3.3), (20.2, 21.3), (40.2, 39.3)],
    "duplicates": [(10.1, 10.2), (10.1, 10.2), (30.6, 12.7), (30.6, 12.7), (18.3, 33.1)],
    "flat": [(2.1, 7.2), (60.1, 7.2), (30.3, 7.2)],
    "off-left": [(-30.4, 3.3), (10.3, 20.1), (-5.7, 44.9)],
    "off-corner": [(-20.3, -20.2), (20.6, -3.1), (-3.4, 25.7)],
    "outside": [(100.1, 100.2), (140.3, 101.7), (120.6, 150.1)],
    "huge": [(-1.0e7 + 0.3, -1.0e7 + 0.1), (1.0e7 + 0.7, -3.3e6), (2.1e6, 1.0e7 + 0.9)],
    "near 2^31": [(-2147483000.3, 10.1), (2147483000.7, 20.6), (-2147483000.3, 30.2)],
}
for i in range(12):
    n = int(rng.integers(3, 12))
    polygons[f"random {i}"] = [(float(x), float(y)) for x, y in zip(rng.uniform(-10, 74, n), rng.uniform(-10, 58, n))]
for name, pts in polygons.items():
    check_polygon(name, pts)

# Lines: Bresenham against skimage's, ties excepted.
for i in range(60):
    x0, x1 = (int(v) for v in rng.integers(-10, 70, 2))
    y0, y1 = (int(v) for v in rng.integers(-10, 58, 2))
    got = run(["line", x0, y0, x1, y1], 64, 48)
    if got is None:
        failures.append(f"line {x0},{y0}-{x1},{y1}: driver failed")
        continue
    rr, cc = skimage.draw.line(y0, x0, y1, x1)
    adx, ady = abs(x1 - x0), abs(y1 - y0)
    ours = {(int(r), int(c)) for r, c in zip(*np.nonzero(got))}
    theirs = {(int(r), int(c)) for r, c in zip(rr, cc) if 0 <= r < 48 and 0 <= c < 64}
    for (r, c) in ours ^ theirs:
        # The minor coordinate's ideal value at this major coordinate must sit exactly halfway.
        if adx > ady:
            t = (c - x0) * (y1 - y0) / (x1 - x0) + y0
        else:
            t = (r - y0) * (x1 - x0) / (y1 - y0) + x0 if ady else 0
        if abs(abs(t - math.floor(t)) - 0.5) > 1e-9:
            failures.append(f"line {x0},{y0}-{x1},{y1}: pixel {(c, r)} differs away from a tie")
            break

# Filled ellipses: a one-pixel band along the boundary at most.
for (cx, cy, a, b) in [(32, 24, 10, 6), (20, 20, 15, 15), (40, 10, 25, 4), (5, 44, 12, 9), (32, 24, 1, 7)]:
    got = run(["ellipse", cx, cy, a, b, 1], 64, 48)
    if got is None:
        failures.append(f"ellipse {cx},{cy},{a},{b}: driver failed")
        continue
    rr, cc = skimage.draw.ellipse(cy, cx, b + 0.5, a + 0.5, shape=(48, 64))
    sk = np.zeros((48, 64), bool)
    sk[rr, cc] = True
    y, x = np.mgrid[0:48, 0:64]
    dist = np.sqrt(((x - cx) / (a + 0.5)) ** 2 + ((y - cy) / (b + 0.5)) ** 2)
    band = np.abs(dist - 1) * min(a + 0.5, b + 0.5)
    diff = sk ^ (got > 0)
    if (diff & (band > 1.5)).any():
        failures.append(f"ellipse {cx},{cy},{a},{b}: {int((diff & (band > 1.5)).sum())} pixels off the boundary band")

# Flood fill: random mazes, 4-connected components.
differ8 = 0
for i, (w, h) in enumerate([(40, 30), (1, 50), (50, 1), (64, 64), (33, 17)]):
    maze = (rng.random((h, w)) < 0.58).astype(np.uint8) * 200
    floor = np.argwhere(maze == 200)
    if len(floor) == 0:
        continue
    sy, sx = (int(v) for v in floor[len(floor) // 2])
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "in.raw")
        maze.tofile(src)
        got = run(["flood", sx, sy, 1, 0], w, h, infile=src)
    if got is None:
        failures.append(f"flood {w}x{h}: driver failed")
        continue
    lab4, _ = ndimage.label(maze == 200)
    lab8, _ = ndimage.label(maze == 200, structure=np.ones((3, 3)))
    comp4 = lab4 == lab4[sy, sx]
    comp8 = lab8 == lab8[sy, sx]
    if not np.array_equal(got == 77, comp4):
        failures.append(f"flood {w}x{h}: differs from the 4-connected component")
    differ8 += int(not np.array_equal(comp4, comp8))
if differ8 == 0:
    failures.append("flood: no maze separated 4- from 8-connectivity; the check proves nothing")

for f in failures:
    print(f)
print(f"{len(polygons)} polygons, 60 lines, 5 ellipses, 5 mazes: {len(failures)} failures")
sys.exit(1 if failures else 0)
