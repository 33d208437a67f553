#!/usr/bin/python3
"""Writes the seed corpus of the effects_params fuzz target: a selector byte (the
effect), width, height, channels, two stride bytes, two parameter words (one byte, or
0x80 and a 32-bit word), the options word, three amount bytes and pixel bytes (see
fuzz/compositing/effects_params_fuzz.cpp)."""
import pathlib
import random
import struct

out = pathlib.Path(__file__).parent / "effects_params"
out.mkdir(exist_ok=True)
rng = random.Random(57)
NAMES = ["posterize", "solarize", "invert", "duotone", "tint", "ascii", "mosaic", "halftone", "oil", "shadow",
         "emboss", "inner_glow", "outer_glow", "shade_bevel", "solid_bevel", "gauzy", "scribble", "stipple",
         "watercolour", "huge_sizes"]


def word(v):
    return bytes([v]) if v < 0x80 else bytes([0x80]) + struct.pack("<I", v & 0xFFFFFFFF)


for sel, name in enumerate(NAMES):
    for k in range(3):
        w, h = rng.randrange(1, 25), rng.randrange(1, 25)
        ch = [3, 4, 1][k] if sel not in (4,) else [3, 4, 2][k]
        a = [2, 0x7FFFFFFF, 5][k] if k != 1 else 0xFFFFFFFF
        b = [3, 0, 0x80000000][k]
        opts = [0, 0xFFFFFFFF, 0x20000301][k]
        data = bytes([sel, w, h, ch, 2, 3 + k]) + word(a) + word(b) + struct.pack("<I", opts)
        data += bytes([5 + k, 2 + k, 100 + k * 40]) + bytes(rng.randrange(256) for _ in range(64))
        (out / f"{name}_{k}").write_bytes(data)

# Crackle (selector 21), fingerprint (22) and segmented colorize (23), from a generator of their own so that the
# seeds above stay as they are.
rng2 = random.Random(121)
for sel, name in ((21, "crackle"), (22, "fingerprint"), (23, "segmented")):
    for k in range(3):
        w, h = rng2.randrange(1, 25), rng2.randrange(1, 25)
        a = {21: [1, 5, 0xFFFFFFFF], 22: [4, 255, 0x10000], 23: [3, 256, 0xFFFFFFFF]}[sel][k]
        b = [60, 0xFFFFFF9C, 0x7FFFFFFF][k]
        opts = [0, 1, 0xFFFFFFFF][k]
        data = bytes([sel, w, h, 3, 2, 3 + k]) + word(a) + word(b) + struct.pack("<I", opts)
        data += bytes([5 + k, 3, 200]) + bytes(rng2.randrange(256) for _ in range(64))
        (out / f"{name}_{k}").write_bytes(data)
