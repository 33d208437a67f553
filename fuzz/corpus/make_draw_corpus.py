#!/usr/bin/python3
"""Writes the seed corpus of the draw fuzz target: image shape and bytes, the
primitives' parameters, then polygon vertices (see fuzz/core/draw_fuzz.cpp)."""
import pathlib
import struct

out = pathlib.Path(__file__).parent / "draw"
out.mkdir(exist_ok=True)


def seed(w, h, ch, pad, pixels, colour, flags, line, radii, opacity, aa_radii, start, mode, tol, divide, vertices):
    data = bytes([w - 1, h - 1, ch - 1, pad])
    data += bytes(pixels)
    data += struct.pack("<II", colour, flags) + struct.pack("<iiii", *line)
    data += struct.pack("<hh", *radii) + struct.pack("<d", opacity) + struct.pack("<dd", *aa_radii)
    data += struct.pack("<II", *start) + bytes([mode, tol]) + bytes(divide)
    for x, y in vertices:
        data += struct.pack("<dd", x, y)
    return data


nine = [0, 1, 0, 1, 1, 1, 0, 1, 0]
seeds = {
    "grey_triangle": seed(3, 3, 1, 0, nine, 0x40, 0, (0, 0, 2, 2), (1, 1), 0.5, (1.5, 1.0), (1, 1), 1, 0,
                          (1, 0, 0, 2, 0, 0), [(0.2, 0.1), (2.7, 0.4), (1.1, 2.9)]),
    "rgb_star_aa": seed(8, 6, 3, 1, [i % 7 for i in range(8 * 6 * 3 + 6)], 0x102030, 4 | 8, (-5, 2, 12, 4), (3, 2),
                        0.7, (2.5, 1.5), (4, 3), 0, 5, (2, 1, 1, 2, 3, 0),
                        [(4, 0.5), (5, 2.5), (7.5, 2.8), (5.5, 4), (6, 6), (4, 5), (2, 6), (2.5, 4), (0.5, 2.8),
                         (3, 2.5)]),
    "rgba_huge": seed(5, 5, 4, 0, [3] * 100, 0xFF00FF00, 1, (-2147483648, 0, 2147483647, 4), (30000, 2), 2.0,
                      (250.0, 0.5), (0, 0), 2, 39, (5, 4, 2, 1, 9, 1),
                      [(-1e300, -1e300), (1e300, 0), (0, 1e300), (float("nan"), 1)]),
    "bits_selfcross": seed(16, 9, 2, 3, [0, 1] * 150, 1, 0x100, (0, 8, 15, 0), (7, 4), 0.0, (4.0, 4.0), (17, 3), 1,
                           1, (3, 3, 0, 0, 0, 0), [(0, 0), (16, 9), (16, 0), (0, 9)]),
}
for name, data in seeds.items():
    (out / name).write_bytes(data)
