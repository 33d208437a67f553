#!/usr/bin/python3
"""Writes the seed corpus of the painterly fuzz target: the 68-byte record, the flags
byte (0x80: no record), width, height, a channel byte, a stride pad and pixel bytes
(see fuzz/compositing/painterly_fuzz.cpp)."""
import pathlib
import random
import struct

out = pathlib.Path(__file__).parent / "painterly"
out.mkdir(exist_ok=True)
nan = float("nan")
rng = random.Random(117)


def record(maxlen=12, minlen=4, curv=0.5, thr=50.0, blur=0.95, simp=0, brush=8, count=3, opac=1.0, stamps=1,
           soften=0, colour=0, outlines=0):
    r = struct.pack("<iidddiiidiiIi", maxlen, minlen, curv, thr, blur, simp, brush, count, opac, stamps, soften,
                    colour, outlines)
    assert len(r) == 68
    return r


pixels = bytes(rng.randrange(256) for _ in range(200))
seeds = {
    "defaults": record() + bytes([0, 24, 20, 0, 0]) + pixels,
    "no_record": record() + bytes([0x80, 30, 12, 0, 3]) + pixels,
    "smooth_soft_outlines": record(simp=1, soften=1, outlines=1, opac=0.5, colour=0xFF00FF) + bytes([1, 20, 20, 0, 1]) + pixels,
    "size3_one_point": record(maxlen=1, brush=3) + bytes([0, 16, 16, 0, 0]) + pixels,
    "size0": record(brush=0) + bytes([0, 8, 8, 0, 0]) + pixels,
    "size1": record(brush=1) + bytes([0, 8, 8, 0, 0]) + pixels,
    "nan_everything": record(curv=nan, thr=nan, blur=nan, opac=nan) + bytes([0, 12, 9, 0, 0]) + pixels,
    "extremes": record(maxlen=2**31 - 1, minlen=-2**31, curv=1e300, thr=-1e300, blur=1e-300, count=2**31 - 1,
                       opac=-5, stamps=1, soften=1, colour=0xFFFFFFFF, outlines=1) + bytes([1, 32, 32, 0, 2]) + pixels,
    "four_channels": record() + bytes([0, 10, 10, 7, 0]) + pixels,
    "empty_image": record() + bytes([0, 0, 5, 0, 0]),
    "curvature0": record(curv=0.0, brush=4, maxlen=40) + bytes([0, 32, 24, 0, 0]) + pixels,
}
for name, data in seeds.items():
    (out / name).write_bytes(data)
