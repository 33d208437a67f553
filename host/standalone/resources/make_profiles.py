#!/usr/bin/python3
"""Writes the shell's three built-in RGB profiles with Little CMS from their
published primaries, white points and tone curves.

usage: make_profiles.py OUTDIR
"""
import ctypes
import ctypes.util
import os
import struct
import sys

lib = ctypes.CDLL(ctypes.util.find_library("lcms2") or "liblcms2.so.2")


class CIExyY(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double), ("Y", ctypes.c_double)]


class CIExyYTRIPLE(ctypes.Structure):
    _fields_ = [("Red", CIExyY), ("Green", CIExyY), ("Blue", CIExyY)]


vp = ctypes.c_void_p
lib.cmsBuildParametricToneCurve.restype = vp
lib.cmsBuildParametricToneCurve.argtypes = [vp, ctypes.c_int32, ctypes.POINTER(ctypes.c_double)]
lib.cmsBuildGamma.restype = vp
lib.cmsBuildGamma.argtypes = [vp, ctypes.c_double]
lib.cmsFreeToneCurve.argtypes = [vp]
lib.cmsCreateRGBProfile.restype = vp
lib.cmsCreateRGBProfile.argtypes = [ctypes.POINTER(CIExyY), ctypes.POINTER(CIExyYTRIPLE), ctypes.POINTER(vp)]
lib.cmsMLUalloc.restype = vp
lib.cmsMLUalloc.argtypes = [vp, ctypes.c_uint32]
lib.cmsMLUsetASCII.argtypes = [vp, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p]
lib.cmsMLUfree.argtypes = [vp]
lib.cmsWriteTag.argtypes = [vp, ctypes.c_uint32, vp]
lib.cmsSetProfileVersion.argtypes = [vp, ctypes.c_double]
lib.cmsSaveProfileToFile.argtypes = [vp, ctypes.c_char_p]
lib.cmsCloseProfile.argtypes = [vp]


def sig(text):
    return struct.unpack(">I", text.encode("ascii"))[0]


D65 = (0.3127, 0.3290)
D50 = (0.3457, 0.3585)

# sRGB (IEC 61966-2-1): Y = ((X + 0.055) / 1.055)^2.4 above 0.04045, X / 12.92 below.
SRGB_CURVE = ("parametric", 4, [2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045])

PROFILES = [
    ("SRGB.ICM", "sRGB IEC61966-2.1", D65, [(0.64, 0.33), (0.30, 0.60), (0.15, 0.06)], SRGB_CURVE),
    ("ADOBERGB.ICC", "Adobe RGB (1998)", D65, [(0.64, 0.33), (0.21, 0.71), (0.15, 0.06)], ("gamma", 563 / 256)),
    ("PROPHOTORGB.ICM", "ProPhoto RGB", D50, [(0.7347, 0.2653), (0.1596, 0.8404), (0.0366, 0.0001)],
     ("gamma", 1.8)),
]

COPYRIGHT = "No copyright, use freely"
# A fixed creation date (2026-01-01 00:00:00) keeps the files identical from build to build.
FIXED_DATE = struct.pack(">6H", 2026, 1, 1, 0, 0, 0)


def text_mlu(text):
    mlu = lib.cmsMLUalloc(None, 1)
    lib.cmsMLUsetASCII(mlu, b"en", b"US", text.encode("ascii"))
    return mlu


def write_profile(path, description, white, primaries, curve):
    white_point = CIExyY(white[0], white[1], 1.0)
    triple = CIExyYTRIPLE(*[CIExyY(x, y, 1.0) for x, y in primaries])
    if curve[0] == "parametric":
        params = (ctypes.c_double * 10)(*curve[2])
        tone = lib.cmsBuildParametricToneCurve(None, curve[1], params)
    else:
        tone = lib.cmsBuildGamma(None, curve[1])
    if not tone:
        raise SystemExit("cannot build the tone curve of " + path)
    curves = (vp * 3)(tone, tone, tone)
    profile = lib.cmsCreateRGBProfile(ctypes.byref(white_point), ctypes.byref(triple), curves)
    lib.cmsFreeToneCurve(tone)
    if not profile:
        raise SystemExit("cannot build " + path)
    # Version 2 profiles: every reader of embedded profiles takes them.
    lib.cmsSetProfileVersion(profile, 2.1)
    for tag, text in ((sig("desc"), description), (sig("cprt"), COPYRIGHT)):
        mlu = text_mlu(text)
        lib.cmsWriteTag(profile, tag, mlu)
        lib.cmsMLUfree(mlu)
    tmp = path + ".tmp"
    ok = lib.cmsSaveProfileToFile(profile, tmp.encode())
    lib.cmsCloseProfile(profile)
    if not ok:
        raise SystemExit("cannot write " + path)
    with open(tmp, "r+b") as f:
        f.seek(24)
        f.write(FIXED_DATE)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, description, white, primaries, curve in PROFILES:
        write_profile(os.path.join(out, name), description, white, primaries, curve)


if __name__ == "__main__":
    main()
