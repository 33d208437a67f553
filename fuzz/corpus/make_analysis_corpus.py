#!/usr/bin/python3
"""Writes the seed corpus of the analysis_params fuzz target: a selector byte,
then the operation's arguments (see fuzz/filters/analysis_params_fuzz.cpp)."""
import pathlib
import struct

out = pathlib.Path(__file__).parent / "analysis_params"
out.mkdir(exist_ok=True)
nan, inf = float("nan"), float("inf")
seeds = {
    "hull_square": bytes([0]) + struct.pack("<10i", 10, 10, 0, 0, 5, 5, 10, 0, 0, 10),
    "hull_extremes": bytes([0]) + struct.pack("<8i", -2**31, -2**31, 2**31 - 1, -2**31, 0, 2**31 - 1, 0, 0),
    "hull_collinear": bytes([0]) + struct.pack("<6i", 0, 0, 1, 1, 2, 2),
    "hull_double_nan": bytes([1]) + struct.pack("<10d", 0, 0, nan, 1, 1, inf, -inf, 0, 1e308, -1e308),
    "spline_cubic": bytes([2]) + struct.pack("<HBB", 256, 5, 4) + struct.pack("<15d", *range(15)),
    "spline_high_order": bytes([2]) + struct.pack("<HBB", 90, 39, 38) + struct.pack("<3d", 1, nan, inf),
    "spline_order0": bytes([2]) + struct.pack("<HBB", 5, 4, 0),
    "fft_butterworth": bytes([3, 1, 2, 5]) + struct.pack("<4d", 2.5, 2, 0, 0) + bytes(range(64)),
    "fft_nan": bytes([3, 0, 0, 15]) + struct.pack("<4d", nan, 0, 1, 1),
    "fft_zero_cutoff": bytes([3, 3, 3, 9]) + struct.pack("<4d", 0, -1, 1e300, 0),
    "gradient_linear": bytes([5, 20, 10, 3, 3, 1, 0]) + struct.pack("<5d", 0, 0, 19, 9, 2)
    + bytes([0, 0, 0, 0, 255, 128, 0, 255, 9, 9, 9, 9, 1]) + struct.pack("<4d", -20, 50, 130, nan),
    "gradient_radial_huge": bytes([5, 23, 23, 4, 2, 0, 0x81]) + struct.pack("<5d", 1e-300, 0, 0, 0, nan)
    + bytes(9) + struct.pack("<3d", 0, 100, 0) + bytes([200, 3]),
    "gradient_nan_points": bytes([5, 5, 5, 1, 2, 1, 0]) + struct.pack("<5d", nan, inf, -inf, 1e20, 0.5),
    "polygon_square": bytes([4, 4, 20, 20]) + bytes(x for v in (2, 2, 17, 2, 17, 17, 2, 17) for x in (0, v)) + bytes(4)
    + bytes([0]),
    "polygon_extremes": bytes([4, 5, 16, 16]) + b"".join(bytes([1]) + struct.pack("<i", v)
                                                       for v in (-2**31, 0, 2**31 - 1, 0, 0, 2**31 - 1, 0, -2**31, 5, 5, 0, 0))
    + bytes([3]),
    "polygon_collinear": bytes([4, 3, 8, 8]) + bytes(x for v in (0, 0, 3, 3, 6, 6) for x in (0, v)) + bytes(4) + bytes([1]),
}
for name, data in seeds.items():
    (out / name).write_bytes(data)
