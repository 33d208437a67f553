#!/usr/bin/python3
"""Reads the generated built-in profiles back independently of their generator:
the ICC header, the description and copyright through Pillow's ImageCms, the
colorant columns against the published primaries adapted to D50 (Bradford,
computed here with numpy), the tone curves, and a Pillow round trip.

usage: check_profiles.py PROFILE_DIR
"""
import io
import os
import struct
import sys

import numpy as np
from PIL import Image, ImageCms

D65 = (0.3127, 0.3290)
D50 = (0.3457, 0.3585)
EXPECTED = {
    "SRGB.ICM": ("sRGB IEC61966-2.1", D65, [(0.64, 0.33), (0.30, 0.60), (0.15, 0.06)]),
    "ADOBERGB.ICC": ("Adobe RGB (1998)", D65, [(0.64, 0.33), (0.21, 0.71), (0.15, 0.06)]),
    "PROPHOTORGB.ICM": ("ProPhoto RGB", D50, [(0.7347, 0.2653), (0.1596, 0.8404), (0.0366, 0.0001)]),
}
BRADFORD = np.array([[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]])

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def xyz(x, y):
    return np.array([x / y, 1.0, (1 - x - y) / y])


def colorants_d50(white, primaries):
    """Columns of the RGB -> XYZ(D50) matrix of an RGB space."""
    p = np.column_stack([xyz(*c) for c in primaries])
    s = np.linalg.solve(p, xyz(*white))
    m = p * s
    src = BRADFORD @ xyz(*white)
    dst = BRADFORD @ xyz(*D50)
    adapt = np.linalg.inv(BRADFORD) @ np.diag(dst / src) @ BRADFORD
    return adapt @ m


def tags(data):
    count = struct.unpack(">I", data[128:132])[0]
    table = {}
    for i in range(count):
        sig, offset, size = struct.unpack(">4sII", data[132 + 12 * i:144 + 12 * i])
        table[sig.decode("ascii")] = data[offset:offset + size]
    return table


def s15(raw):
    return struct.unpack(">i", raw)[0] / 65536.0


def check_profile(path, description, white, primaries):
    name = os.path.basename(path)
    data = open(path, "rb").read()
    check(struct.unpack(">I", data[0:4])[0] == len(data), name + ": header size")
    check(data[36:40] == b"acsp", name + ": signature")
    check(data[12:16] == b"mntr" and data[16:20] == b"RGB " and data[20:24] == b"XYZ ", name + ": class/spaces")
    check(data[8] == 2, name + ": version 2 profile")
    t = tags(data)
    for sig in ("desc", "cprt", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"):
        check(sig in t, name + ": tag " + sig)
    profile = ImageCms.getOpenProfile(io.BytesIO(data))
    check(ImageCms.getProfileDescription(profile).strip() == description, name + ": description")
    check(ImageCms.getProfileCopyright(profile).strip() != "", name + ": copyright")
    want = colorants_d50(white, primaries)
    for column, sig in enumerate(("rXYZ", "gXYZ", "bXYZ")):
        got = [s15(t[sig][8 + 4 * k:12 + 4 * k]) for k in range(3)]
        check(np.allclose(got, want[:, column], atol=2e-3), "%s: %s %s, want %s" % (name, sig, got, want[:, column]))
    trc = t["rTRC"]
    count = struct.unpack(">I", trc[8:12])[0]
    if name == "SRGB.ICM":
        curve = np.frombuffer(trc[12:12 + 2 * count], dtype=">u2") / 65535.0
        v = np.linspace(0, 1, count)
        srgb = np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)
        check(count > 256 and np.abs(curve - srgb).max() < 2e-3, name + ": sRGB tone curve")
    else:
        gamma = struct.unpack(">H", trc[12:14])[0] / 256.0
        expected = 563 / 256 if name == "ADOBERGB.ICC" else 1.8
        check(count == 1 and abs(gamma - expected) < 0.004, "%s: gamma %s" % (name, gamma))
    return profile


def main():
    folder = sys.argv[1]
    profiles = {n: check_profile(os.path.join(folder, n), *e) for n, e in EXPECTED.items()}
    # Round trip: sRGB -> Adobe RGB -> sRGB keeps in-gamut colours.
    pixels = Image.frombytes("RGB", (4, 1), bytes([200, 30, 40, 20, 180, 60, 128, 128, 128, 10, 20, 230]))
    there = ImageCms.profileToProfile(pixels, profiles["SRGB.ICM"], profiles["ADOBERGB.ICC"])
    back = ImageCms.profileToProfile(there, profiles["ADOBERGB.ICC"], profiles["SRGB.ICM"])
    diff = np.abs(np.asarray(back, dtype=int) - np.asarray(pixels, dtype=int)).max()
    check(diff <= 2, "round trip through Adobe RGB differs by %d" % diff)
    check(np.asarray(there)[0, 0, 0] < 200, "sRGB red is less saturated in Adobe RGB")
    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
