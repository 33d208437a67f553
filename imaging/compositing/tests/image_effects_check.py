#!/usr/bin/python3
"""Compares the point effects with numpy transcriptions: posterize, solarize and
invert exactly (3 and 4 channels, the keep-alpha option), the ASCII ramp mapping
exactly (default and own ramps), duotone and the tint of a grey image within one
level of colorsys (their exact values are the library's HSV converters, which the
unit tests compose step by step); the oil paint and stroke simplification; and the
layer effects (emboss, glows, bevels, drop shadow) exactly, their blurred planes
taken from the library's recursive Gaussian; and the segmentation elements
against masks built from their rows and rules.
Usage: image_effects_check.py <image_effects_driver>"""
import colorsys
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import numpy as np

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-effects-")
atexit.register(shutil.rmtree, TMP, True)
rng = np.random.default_rng(16119)
failures = []


def run(op, img, params, out_shape, dtype=np.uint8):
    src, out = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    np.ascontiguousarray(img, dtype=np.uint8).tofile(src)
    r = subprocess.run([DRIVER, op, src, out] + [str(p) for p in params], stderr=subprocess.DEVNULL)
    if r.returncode:
        return None
    return np.fromfile(out, dtype=dtype).reshape(out_shape)


def check(name, got, want, tol=0):
    ok = got is not None and got.shape == want.shape and \
        np.max(np.abs(got.astype(np.int64) - want.astype(np.int64)), initial=0) <= tol
    detail = ""
    if not ok and got is not None and got.shape == want.shape:
        bad = np.abs(got.astype(np.int64) - want.astype(np.int64)) > tol
        idx = tuple(np.argwhere(bad)[0])
        detail = f"({np.count_nonzero(bad)} differ, first at {idx}: {got[idx]} != {want[idx]})"
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


def image(h, w, c):
    a = rng.integers(0, 256, size=(h, w, c), dtype=np.uint8)
    a.flat[:256] = np.arange(256, dtype=np.uint8)[: min(256, a.size)]  # every value once
    return a


# Posterize: per colour channel below 128 -> 0, else 255; the fourth channel kept.
for c in (3, 4):
    a = image(23, 29, c)
    want = a.copy()
    want[..., :3] = np.where(a[..., :3] < 128, 0, 255)
    check(f"posterize c{c}", run("posterize", a, [29, 23, c, 0], a.shape), want)

# Solarize: fold at 127; options bit 0 keeps channel 3 only with 4 channels.
lut = np.array([i if i < 127 else 255 - i for i in range(256)], dtype=np.uint8)
for c in (3, 4):
    for opt in (0, 1):
        a = image(17, 31, c)
        want = lut[a]
        if c == 4 and opt:
            want[..., 3] = a[..., 3]
        check(f"solarize c{c} opt{opt}", run("solarize", a, [31, 17, c, opt], a.shape), want)

# Invert: 255 - v in every channel, the fourth kept with bit 0 (4 channels only).
for c, opt in ((1, 0), (2, 0), (3, 0), (4, 0), (4, 1), (5, 0)):
    a = image(9, 37, c)
    want = 255 - a
    if opt:
        want[..., 3] = a[..., 3]
    check(f"invert c{c} opt{opt}", run("invert", a, [37, 9, c, opt], a.shape), want)
check("invert c3 opt1 refused", run("invert", image(2, 2, 3), [2, 2, 3, 1], (2, 2, 3)) is None and np.zeros(1),
      np.zeros(1))


# ASCII at the image's own size (the resample keeps the values): the ramp index v / (256 / n).
def ascii_want(grey, ramp):
    n = len(ramp)
    idx = np.floor(grey / (256.0 / n)).astype(int)
    rows = [bytes(ramp[i] for i in r) + b"\n" for r in idx]
    return np.frombuffer(b"".join(rows) + b"\0", dtype=np.uint8)


for ramp in (None, b"@", b"#=- ", (bytes(range(33, 127)) * 3)[:200]):
    g = image(13, 16, 1)[..., 0]
    params = [16, 13, 16, 13] + ([ramp.decode()] if ramp else [])
    got = run("ascii", g, params, (17 * 13 + 1,))
    check(f"ascii ramp {len(ramp) if ramp else 'default'}", got, ascii_want(g, ramp or b"WM$@#%^x*o=+:~. "))


# Duotone against colorsys: hue of the colour / 256, (H, 1 - L, L), trunc x 256.
def duotone_want(a, colour, opt):
    comp = [(colour >> s) & 255 for s in (0, 8, 16)]
    if opt & 1:
        comp.reverse()
    h = colorsys.rgb_to_hsv(*(v / 256.0 for v in comp))[0]
    out = a.copy()
    b = a.astype(np.int64)
    lum = ((306 * b[..., 0] + 601 * b[..., 1] + 117 * b[..., 2]) >> 10) / 256.0
    for idx in np.ndindex(lum.shape):
        L = lum[idx]
        out[idx][:3] = [int(v * 256) for v in colorsys.hsv_to_rgb(h, 1 - L, L)]
    return out


for c, colour, opt in ((3, 0x3080E0, 0), (4, 0x3080E0, 1), (3, 0x00FF00, 0), (3, 0x808080, 0)):
    a = image(11, 13, c)
    check(f"duotone c{c} {colour:06x} opt{opt}", run("duotone", a, [13, 11, c, colour, opt], a.shape),
          duotone_want(a, colour, opt), tol=1)


# Tint of a grey image: hue and saturation of the colour, the grey as value.
def tint_want(g, bpp, colour, opt):
    comp = [(colour >> s) & 255 for s in (0, 8, 16)]
    if opt & 1:
        comp.reverse()
    h, s, _ = colorsys.rgb_to_hsv(*comp)
    out = np.full(g.shape + (bpp,), 0x5A, dtype=np.uint8)
    for v in range(256):
        out[g == v, :3] = [int(x) for x in colorsys.hsv_to_rgb(h, s, v)]
    return out


for bpp, colour, opt in ((3, 0x2050C0, 0), (4, 0x2050C0, 1), (5, 0xC0C0C0, 0), (3, 0xFF0000, 0)):
    g = image(16, 16, 1)[..., 0]
    check(f"tint bpp{bpp} {colour:06x} opt{opt}", run("tint", g, [16, 16, bpp, colour, opt], (16, 16, bpp)),
          tint_want(g, bpp, colour, opt), tol=1)



# Oil paint: the most frequent class of the clipped window (ties: the lower class),
# the runner-up the best held before the final best; integer means, the mix in doubles.
def oil_want(a, radius, levels, options):
    H, W, _ = a.shape
    L = min(levels, 255)
    b = a.astype(np.int64)
    grey = (601 * b[..., 1] + 306 * b[..., 0] + 117 * b[..., 2]) >> 10
    table = np.array([int(v * (L / 255.0)) for v in range(256)])
    cls = table[grey]
    out = np.empty_like(a)
    for y in range(H):
        for x in range(W):
            win = (slice(max(0, y - radius), y + radius + 1), slice(max(0, x - radius), x + radius + 1))
            c = cls[win].ravel()
            px = a[win].reshape(-1, 3).astype(np.int64)
            count = np.bincount(c, minlength=L + 1)
            c1 = c2 = b1 = b2 = 0
            for k in range(L + 1):
                if count[k] > c1:
                    c2, b2, c1, b1 = c1, b1, count[k], k
            m1 = px[c == b1].sum(axis=0) // c1
            if not (options & 1) or c2 == 0:
                out[y, x] = m1
            else:
                m2 = px[c == b2].sum(axis=0) // c2
                m = c2 / c1
                out[y, x] = [int(p * (1 - m) + q * m) for p, q in zip(m1, m2)]
    return out


for radius, levels, options in ((2, 20, 0), (3, 7, 1), (1, 300, 1), (2, 0, 0), (0, 30, 0), (4, 255, 1 | 1 << 29)):
    a = image(21, 26, 3)
    a[5:12, 4:15] = [200, 40, 90]  # a flat patch: ties and runners-up at its edges
    got = run("oil", a, [26, 21, radius, levels, options], a.shape)
    check(f"oil r{radius} levels{levels} options{options:#x}", got, oil_want(a, radius, levels, options))
    if radius == 0 and not options & 1:
        check("oil radius 0 copies", got, a)



# The stroke simplification keeps exactly the points skimage's Douglas-Peucker keeps
# on strokes that walk forward (every point projects inside each chord, where the
# distance to the line, which the simplification measures, and skimage's distance to
# the segment agree); a stroke that turns back is compared with a transcription.
from skimage.measure import approximate_polygon  # noqa: E402


def simplify_line_rule(pts, tol):
    keep = np.zeros(len(pts), bool)
    keep[[0, -1]] = True

    def rec(f, l):
        if l <= f + 1:
            return
        d = pts[l] - pts[f]
        rel = pts[f + 1:l] - pts[f]
        dist = np.abs(d[0] * rel[:, 1] - d[1] * rel[:, 0]) / np.hypot(*d)
        i = int(np.argmax(dist))
        if dist[i] > tol:
            keep[f + 1 + i] = True
            rec(f, f + 1 + i)
            rec(f + 1 + i, l)
    rec(0, len(pts) - 1)
    return pts[keep]


def run_simplify(pts, tol):
    src, out = os.path.join(TMP, "pts.f64"), os.path.join(TMP, "kept.f64")
    pts.astype("<f8").tofile(src)
    r = subprocess.run([DRIVER, "simplify", src, out, str(len(pts)), repr(tol)])
    return np.fromfile(out, dtype="<f8").reshape(-1, 2) if r.returncode == 0 else None


for k, tol in enumerate((0.5, 0.95, 2.0, 5.0, 0.95, 0.3)):
    n = 3 + 17 * k
    x = np.cumsum(rng.uniform(6, 10, size=n))
    y = rng.uniform(-3, 3, size=n) if k != 5 else np.sin(np.arange(n) / 3.0) * 2.5
    pts = np.stack([x, y], axis=1)
    check(f"simplify n{n} tolerance {tol} (skimage)", run_simplify(pts, tol), approximate_polygon(pts, tol))
pts = np.array([[0, 0], [12, 3], [-4, 1], [5, -6], [9, 9], [20, 0]], dtype=np.float64)
check("simplify turning back (line rule)", run_simplify(pts, 0.95), simplify_line_rule(pts, 0.95))

# ---- Layer effects: numpy transcriptions; the blurred planes come from the library's
# own recursive Gaussian (the one step not transcribed) ----
import math


def gauss(plane, sigma, options):
    c = 1 if plane.ndim == 2 else plane.shape[2]
    return run("gauss", plane, [plane.shape[1], plane.shape[0], c, repr(sigma), options], plane.shape)


def emboss_want(bump, az, el, fw, texture, mask, start, flags):
    H, W = bump.shape
    Lx = math.trunc(math.cos(az) * math.cos(el) * 255.9)
    Ly = math.trunc(math.sin(az) * math.cos(el) * 255.9)
    Lz = math.trunc(math.sin(el) * 255.9)
    Nz = 1530 // fw
    b = np.pad(bump.astype(np.int64), 1, mode="edge")
    a_, b_, c_ = b[:-2], b[1:-1], b[2:]
    Nx = a_[:, :-2] + b_[:, :-2] + c_[:, :-2] - a_[:, 2:] - b_[:, 2:] - c_[:, 2:]
    Ny = c_[:, :-2] + c_[:, 1:-1] + c_[:, 2:] - a_[:, :-2] - a_[:, 1:-1] - a_[:, 2:]
    d = Nx * Lx + Ny * Ly + Nz * Lz
    length = np.sqrt((Nx * Nx + Ny * Ny + Nz * Nz).astype(np.float64))
    with np.errstate(invalid="ignore", divide="ignore"):  # 0/0 only where Nx = Ny = 0, replaced below
        shade = np.where(d < 0, 0, np.nan_to_num(np.trunc(d / length))).astype(np.int64)
    shade = np.where((Nx == 0) & (Ny == 0), Lz & 0xFF, shade)
    if texture is None:
        px = np.repeat(shade[:, :, None], 3, axis=2)
    else:
        prod = texture.astype(np.int64) * shade[:, :, None]
        px = np.minimum(prod >> 7, 255) if flags & 1 else prod >> 8
        if mask is not None:
            px = np.where(mask[:, :, None] == 0, texture, px)
    out = start.copy()
    if flags & 2:
        out[:] = px
    else:
        out[1:-1, 1:-1] = px[1:-1, 1:-1]
    return out


W, H = 23, 17
bump = rng.integers(0, 256, (H, W), dtype=np.uint8)
bump[4:9, 5:12] = 120  # flat patch: the background shade
texture = rng.integers(0, 256, (H, W, 3), dtype=np.uint8)
mask = rng.integers(0, 3, (H, W), dtype=np.uint8)
start = np.full((H, W, 3), 0x5C, np.uint8)
for az, el, fw, flags, tex, msk in [(0.3, 0.9, 1, 0, False, False), (2.5, 0.4, 3, 2, False, False),
                                    (4.0, 1.2, 6, 1, True, True), (1.0, -0.3, 2, 3, True, False),
                                    (5.5, 0.7, 7, 2, True, True), (0.0, 0.5, 2000, 0, True, False)]:
    packed = np.concatenate([bump.ravel(), texture.ravel(), mask.ravel(), start.ravel()])
    got = run("emboss", packed, [W, H, repr(az), repr(el), fw, flags, int(tex), int(msk)], (H, W, 3))
    check(f"emboss az {az} el {el} width {fw} flags {flags} texture {tex} mask {msk}", got,
          emboss_want(bump, az, el, fw, texture if tex else None, mask if msk else None, start, flags))


def glow_curve(o):
    return np.array([math.trunc(math.trunc((i / 256) ** 0.5555555555555556 * 256) * o) for i in range(256)],
                    np.int64)


def rgba_layer(h, w):
    a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    alpha = np.zeros((h, w), np.uint8)
    alpha[4:h - 4, 5:w - 5] = 255
    alpha[:, 2] = 90
    alpha[h - 2, :] = rng.integers(0, 256, w)
    a[:, :, 3] = alpha
    return a


colour = 0x3366FF
rgb = np.array([colour & 255, colour >> 8 & 255, colour >> 16 & 255], np.int64)
for size, o in [(5, 0.75), (3, 1.0), (9, 0.4)]:
    img = rgba_layer(18, 24)
    glow = gauss(255 - img[:, :, 3], size / 2.5, 1025)
    a = img[:, :, 3].astype(np.int64)
    g = glow_curve(o)[glow]  # the default curve with the opacity table, as the Part maps both
    k = (255 - g) * a // 255
    w = np.where(g + k > 0, 255 * g // np.maximum(g + k, 1), 0)
    want = img.copy()
    mixed = (img[:, :, :3].astype(np.int64) * (255 - w[:, :, None]) + rgb * w[:, :, None]) // 255
    want[:, :, :3] = np.where(a[:, :, None] > 0, mixed, img[:, :, :3])
    check(f"inner glow size {size} opacity {o}", run("innerglow", img, [24, 18, size, repr(o), colour], img.shape),
          want)
    # Outer glow: alpha max(curve(blur(alpha)) x o, alpha); opaque pixels keep their colours,
    # clear ones take the glow colour (between them the library's RGBA blend decides).
    blurred = gauss(img[:, :, 3].copy(), size / 2.5, 1025)
    table = np.array([math.trunc((i / 256) ** 0.5555555555555556 * 256 * o) for i in range(256)], np.int64)
    A = np.maximum(table[blurred], a)  # the default table in one step here
    got = run("outerglow", img, [24, 18, size, repr(o), colour], img.shape)
    check(f"outer glow size {size} opacity {o}: alpha", None if got is None else got[:, :, 3], A)
    if got is not None:
        clear, opaque = (a == 0) & (A > 0), a == 255
        check(f"outer glow size {size} opacity {o}: colours where the image is clear or opaque",
              np.concatenate([got[:, :, :3][clear], got[:, :, :3][opaque]]),
              np.concatenate([np.broadcast_to(rgb, (int(clear.sum()), 3)), img[:, :, :3][opaque]]))


def bevel_map(H, W, bevel, l, t, r, b):
    m = np.full((H, W), 100, np.uint8)
    L, T, R, B = (int(min(max(v, 0.0), 255.0)) for v in (l, t, r, b))
    for k in range(bevel):
        m[k + 1:H - k - 1, k] = L
        m[k + 1:H - k - 1, W - k - 1] = R
        m[k, k:W - k] = T
        m[H - k - 1, k:W - k] = B
    return m


for c, bevel, flags, sides, soft in [(3, 3, 0, (50, 140, 25, 75), 0.0), (4, 2, 1, (300, -5, 80, 120), 0.0),
                                     (4, 4, 0, (60, 130, 90, 110), 150.0), (1, 1, 0, (0, 255, 10, 200), 0.0)]:
    H, W = 13, 15
    img = rng.integers(0, 256, (H, W, c), dtype=np.uint8)
    m = bevel_map(H, W, bevel, *sides)
    if soft:
        m = gauss(m, soft / 100, 1)
    shaded = 3 if flags & 1 and c == 4 else c
    want = img.copy()
    want[:, :, :shaded] = np.minimum(img[:, :, :shaded].astype(np.int64) * m[:, :, None] // 100, 255)
    check(f"shaded bevel channels {c} width {bevel} flags {flags} softness {soft}",
          run("bevel", img, [W, H, c, bevel, flags] + [repr(float(v)) for v in sides] + [repr(soft)], img.shape), want)

img = rng.integers(0, 256, (7, 9, 3), dtype=np.uint8)
want = img.copy()
light, dark = np.array([0x11, 0x22, 0x33], np.uint8), np.array([0xAA, 0xBB, 0xCC], np.uint8)
want[0], want[-1] = light, dark
want[:, 0], want[:, -1] = light, dark
check("solid bevel: top and left light, bottom and right dark, corners by the order",
      run("solidbevel", img, [9, 7, 0x332211, 0xCCBBAA], img.shape), want)


def shadow_want(img, dist, softness, bg, sh, angle):
    H, W, c = img.shape
    a = math.acos(-1.0) * angle / 180
    dx, dy = math.trunc(math.sin(a) * dist), math.trunc(math.cos(a) * dist)
    sigma = softness / 100 * 4 + 1
    k = math.trunc(math.ceil(sigma * 2.5) * 2 + 1)
    h = k // 2
    cw, ch = W + abs(dx) + k, H + abs(dy) + k
    if angle <= 90:
        at = (h, h + dy, h + dx, h)
    elif angle <= 180:
        at = (h, h, h + dx, h - dy)
    elif angle <= 270:
        at = (h - dx, h, h, h - dy)
    elif angle <= 360:
        at = (h - dx, h + dy, h, h)
    else:
        at = (0, 0, 0, 0)
    scratch = np.empty((ch, cw, c), np.uint8)
    scratch[:] = [bg >> 8 * i & 255 for i in range(c)]
    scratch[at[3]:at[3] + H, at[2]:at[2] + W] = [sh >> 8 * i & 255 for i in range(c)]
    canvas = gauss(scratch, sigma, 15)
    if canvas is not None:
        canvas[at[1]:at[1] + H, at[0]:at[0] + W] = img
    return (cw, ch) + at, canvas


img = rng.integers(0, 256, (10, 20, 3), dtype=np.uint8)
for angle, dist, softness in [(0, 10, 0), (45, 10, 0), (90, 10, 0), (135, 7, 20), (180, 10, 0), (270, 12, 50),
                              (360, 10, 0), (400, 10, 0), (300, 6, 10)]:
    head, want = shadow_want(img, dist, softness, 0xE0D0C0, 0x302010, angle)
    src, out = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    img.tofile(src)
    r = subprocess.run([DRIVER, "dropshadow", src, out, "20", "10", "3", str(dist), str(softness),
                        str(0xE0D0C0), str(0x302010), str(angle), "0"], stderr=subprocess.DEVNULL)
    got_head, got = None, None
    if r.returncode == 0:
        raw = np.fromfile(out, np.uint8)
        got_head = tuple(int(v) for v in raw[:24].view(np.int32))
        got = raw[24:].reshape(head[1], head[0], 3) if raw.size - 24 == head[0] * head[1] * 3 else None
    check(f"drop shadow angle {angle} distance {dist} softness {softness}: canvas size and positions",
          None if got_head is None else np.array(got_head), np.array(head))
    check(f"drop shadow angle {angle} distance {dist} softness {softness}: pixels", got, want)


# ---- Segmented colorize: the element table against masks built from its rows and rules ----
def diamond(n):
    c = n // 2
    r, k = np.mgrid[0:n, 0:n]
    return (np.abs(r - c) + np.abs(k - c) <= c).astype(np.uint8)


def rows(text):
    return np.array([[int(ch) for ch in r.strip()] for r in text.split("/")], np.uint8)


ELEMENTS = {
    0: np.ones((3, 3), np.uint8), 1: rows("010/111/010"), 2: np.ones((5, 5), np.uint8),
    3: rows("00100/01110/11111/01110/00100"), 4: np.ones((7, 7), np.uint8),
    5: rows("0001000/0111110/0111110/1111111/0111110/0111110/0001000"),
    6: rows("000010000/001111100/011111110/011111110/111111111/011111110/011111110/001111100/000010000"),
    7: diamond(9),
    8: rows("000100000/001111000/001111110/011111111/011111110/111111110/011111100/000111100/000001000"),
    9: diamond(15),
    10: rows("000000110000000/000001111100000/001111111111100/001111111111100/011111111111110/011111111111110/"
             "111111111111111/111111111111111/011111111111110/001111111111100/001111111111100/001111111111100/"
             "001111111111100/000001111110000/000000011000000"),
    11: rows("000001111110000/001111111111100/011111111111110/011111111111110/011111101111111/111110000011111/"
             "111110000011111/111100000001111/111110000011111/111110000011111/111111101111111/011111111111110/"
             "011111111111110/001111111111100/000011111110000"),
}
for shape in list(range(12)) + [12, 1000]:
    out = os.path.join(TMP, "element.raw")
    r = subprocess.run([DRIVER, "element", "-", out, str(shape)], stderr=subprocess.DEVNULL)
    want = ELEMENTS.get(shape, ELEMENTS[0])
    got = None
    if r.returncode == 0:
        raw = np.fromfile(out, np.uint8)
        n = int(raw[0])
        got = raw[1:].reshape(n, n) if raw.size == 1 + n * n else None
    check(f"segmentation element {shape}", got, want)


print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
