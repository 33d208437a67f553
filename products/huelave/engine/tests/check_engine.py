#!/usr/bin/python3
"""Checks Huelave's colour science against an independent numpy transcription
(exact) and against skimage's CIE Lab (within a stated tolerance: the product's
constants are rounded and its matrices are not skimage's sRGB pipeline, which
also linearises; the product works on gamma-encoded values directly)."""
import math
import subprocess
import sys

import numpy as np

# Powers through the C library's pow, as the product takes them: numpy's own
# vector forms can differ in the last place on processors with wider vectors.
_cpow = np.frompyfunc(math.pow, 2, 1)


def cpow(x, e):
    return _cpow(np.asarray(x, dtype=np.float64), e).astype(np.float64)

driver, cmf_csv = sys.argv[1], sys.argv[2]
out = subprocess.run([driver], check=True, capture_output=True, text=True).stdout
rows = {}
for line in out.splitlines():
    k, *v = line.split()
    rows.setdefault(k, []).append([float(x) for x in v])
fails = []

def f_of(t):
    return np.where(t > 0.008856, cpow(np.maximum(t, 0), 0.3333333333333333), 7.787 * t + 0.13793103448275862)

lab = np.array(rows["lab"])
r, g, b = lab[:, 0], lab[:, 1], lab[:, 2]
Y = (0.212671 * r + 0.71516 * g + 0.072169 * b) / 255
X = (0.412453 * r + 0.35758 * g + 0.180423 * b) / 242.36628
Z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 277.63227
L = np.where(Y > 0.008856, 116 * cpow(np.maximum(Y, 0), 0.3333333333333333) - 16, 903.3 * Y)
want = np.stack([np.trunc(L * 2.56), np.trunc(500 * (f_of(X) - f_of(Y)) + 128), np.trunc(200 * (f_of(Y) - f_of(Z)) + 128)], 1)
if not np.array_equal(want, lab[:, 3:]):
    fails.append("rgb->lab differs from the transcription at %d rows" % int((want != lab[:, 3:]).any(1).sum()))

rgb = np.array(rows["rgb"])
l, a, bb = rgb[:, 0] / 2.56, rgb[:, 1] - 128, rgb[:, 2] - 128
Y = cpow((l + 16) / 116, 3.0)
Y = np.where(Y < 0.008856, l / 903.3, Y)
fy = f_of(Y)
def uncube(f):
    return np.where(f > 0.206893, cpow(f, 3.0), (f - 0.13793103448275862) / 7.787)
X = uncube(a / 500 + fy) * 242.36628
Z = uncube(fy - bb / 200) * 277.63227
Y = Y * 255
R = np.trunc(3.240479 * X - 1.53715 * Y - 0.498535 * Z + 0.5)
G = np.trunc(-0.969256 * X + 1.875992 * Y + 0.041556 * Z + 0.5)
B = np.trunc(0.055648 * X - 0.204043 * Y + 1.057311 * Z + 0.5)
if not np.array_equal(np.stack([R, G, B], 1), rgb[:, 3:]):
    fails.append("lab->rgb differs from the transcription")

# skimage: the same Lab formulas from XYZ with the exact CIE constants. The
# product computes XYZ from the 8-bit values without linearising them, so the
# reference is fed the same XYZ (skimage's own sRGB-to-XYZ matrix, whose rows
# are the product's); the difference left is the rounded constants, the
# truncation of the integer encoding (up to 1/2.56 in L*, 1 in a*, b*).
try:
    import warnings
    warnings.simplefilter("ignore")
    from skimage.color import xyz2lab, lab2xyz
    from skimage.color.colorconv import xyz_from_rgb, rgb_from_xyz
    xyz = (lab[:, :3] / 255.0) @ xyz_from_rgb.T
    ref = xyz2lab(xyz.reshape(-1, 1, 3), illuminant="D65").reshape(-1, 3)
    got = np.stack([lab[:, 3] / 2.56, lab[:, 4] - 128, lab[:, 5] - 128], 1)
    worst = np.abs(got - ref).max(0)
    print("skimage xyz2lab on the same XYZ, worst |dL*|, |da*|, |db*|:", worst)
    if (worst > [0.6, 1.2, 1.2]).any():
        fails.append("rgb->lab beyond tolerance of skimage: %s" % worst)
    labv = np.stack([rgb[:, 0] / 2.56, rgb[:, 1] - 128, rgb[:, 2] - 128], 1)
    back = (lab2xyz(labv.reshape(-1, 1, 3), illuminant="D65").reshape(-1, 3) @ rgb_from_xyz.T) * 255
    # Out of gamut skimage clips negative XYZ: compare the colours inside.
    inside = ((rgb[:, 3:] >= 0) & (rgb[:, 3:] <= 255)).all(1) & (back.min(1) >= 0)
    worst = np.abs(rgb[inside, 3:] - back[inside]).max()
    print("skimage lab2xyz and the same matrix, worst |dRGB|:", worst)
    if worst > 1.5:
        fails.append("lab->rgb beyond tolerance of skimage: %s" % worst)
except ImportError:
    print("skimage not available: skipped")

ycc = np.array(rows["ycc"], dtype=np.int64)
s, r, g, b = ycc[:, 0], ycc[:, 1], ycc[:, 2], ycc[:, 3]
def tdiv(p, q):
    return np.sign(p) * (np.abs(p) // q)
y = tdiv(299 * r + 587 * g + 114 * b, 1000)
cb = tdiv(500 * b - 331 * g - 169 * r, 1000) + 128 * s
cr = tdiv(500 * r - 419 * g - 81 * b, 1000) + 128 * s
d = 128 * s
back = np.stack([y + tdiv((cr - d) * 1402, 1000), y - tdiv((cr - d) * 714 + (cb - d) * 344, 1000), y + tdiv((cb - d) * 1772, 1000)], 1)
if not np.array_equal(np.stack([y, cb, cr], 1), ycc[:, 4:7]) or not np.array_equal(back, ycc[:, 7:10]):
    fails.append("ycc differs from the transcription")

cmf = np.loadtxt(cmf_csv, delimiter=",", skiprows=1)
P = np.array([[0.64, 0.29, 0.15], [0.33, 0.60, 0.06], [1 - (0.64 + 0.33), 1 - (0.29 + 0.60), 1 - (0.15 + 0.06)]])
for k, R, G, B, x, y, z in rows["temp"]:
    lam = cmf[:, 0]
    w = np.ones(81); w[0] = w[-1] = 0.5
    M = (3.74183e-16 / lam ** 5) / (np.exp(14390158.988046885 / (lam * k)) - 1) * w
    xyz = np.array([(M * cmf[:, i]).sum() for i in (1, 2, 3)])
    xyz /= xyz.max()
    if np.abs(xyz - [x, y, z]).max() > 1e-12:
        fails.append("xyz at %d K" % k)
    c = np.clip(np.linalg.solve(P, xyz), 0, 1)
    if [int(255 * v) for v in c] != [R, G, B]:
        fails.append("rgb at %d K: %s vs %s" % (k, [int(255 * v) for v in c], [R, G, B]))

print("rows: lab %d, rgb %d, ycc %d, temperatures %d" % (len(rows["lab"]), len(rows["rgb"]), len(rows["ycc"]), len(rows["temp"])))
if fails:
    print("\n".join(fails[:20]))
    sys.exit(1)
print("all exact")
