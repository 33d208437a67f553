#!/usr/bin/python3
"""Writes the seed corpus of the morphology fuzz target: every operation on a
small image with odd, even and zero element sizes, short strides and both
flag forms; then the LUT and crossover matrix export with tables, identity
tables, plain and extreme matrices. Usage: make_morphology_corpus.py [outdir]"""
import os
import random
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "morphology")
os.makedirs(out, exist_ok=True)
rnd = random.Random(53)
for op in range(13):
    for (w, h, pad, flags, ew, eh) in [(9, 7, 0, 1, 3, 3), (17, 40, 2, 0, 5, 3), (5, 5, 0x80, 1, 2, 3),
                                       (1, 1, 0, 4, 0, 1), (30, 12, 0x40, 5, 7, 1)]:
        body = bytes([op, w, h, pad, flags, ew, eh])
        body += bytes(rnd.choice([0, 1, 1, 2, 3]) for _ in range(ew * eh))
        body += bytes(rnd.getrandbits(8) for _ in range(64 * h))
        body += bytes([3, 3, 2, 5]) + bytes(rnd.choice([0, 1]) for _ in range(64))
        with open(os.path.join(out, f"op{op:02d}_{w}x{h}_e{ew}x{eh}"), "wb") as f:
            f.write(body)
import struct

for i, (w, h, pad, flags, matrix) in enumerate([
        (9, 7, 0, 0, [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0]),
        (17, 5, 3, 1, [0.3, 0.59, 0.11, 0, 0.3, 0.59, 0.11, 0, 0.3, 0.59, 0.11, 0]),
        (5, 4, 0x80, 0, [2.5, -1, 0, 40, 0, 1, 0, -300, 0, 0, 1, 1e300]),
        (3, 2, 0, 0, [float("nan"), float("inf"), -float("inf"), 0, 1, 1, 1, 1, -1e-300, 0, 0, 0]),
        (0, 3, 0, 2, [0] * 12)]):
    body = bytes([13, w, h, pad, flags])
    body += bytes(rnd.getrandbits(8) for _ in range(768))
    body += struct.pack("<12d", *matrix)
    body += bytes(rnd.getrandbits(8) for _ in range(64 * h))
    with open(os.path.join(out, f"lut{i}_{w}x{h}"), "wb") as f:
        f.write(body)
