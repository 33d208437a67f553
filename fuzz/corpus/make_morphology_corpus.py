#!/usr/bin/python3
"""Writes the seed corpus of the morphology fuzz target: every operation on a
small image with odd, even and zero element sizes, short strides and both
flag forms. Usage: make_morphology_corpus.py [outdir]"""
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
