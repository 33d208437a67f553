#!/usr/bin/python3
"""Writes the RAW fixtures of the Negafold tests from the published DNG and TIFF
tags: a tiny uncompressed RGGB Bayer DNG of a grey scene (dark left half, bright
right half), a truncated copy of it and a JPEG-less non-RAW file with a RAW name.

usage: make_dng.py OUTDIR
"""
import os
import struct
import sys

import numpy as np

WIDTH, HEIGHT = 64, 48
DARK, BRIGHT = 6000, 40000  # linear sensor values of the two halves (white 65535)

SHORT, LONG, ASCII, BYTE, RATIONAL, SRATIONAL = 3, 4, 2, 1, 5, 10
# XYZ (D65) -> camera: the camera records linear sRGB, so neutral stays neutral.
XYZ_TO_CAMERA = [3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570]


def sensor_data():
    scene = np.full((HEIGHT, WIDTH), DARK, dtype=np.uint16)
    scene[:, WIDTH // 2:] = BRIGHT
    return scene.astype("<u2").tobytes()


def entry(tag, kind, values):
    return (tag, kind, values)


def pack_values(kind, values):
    if kind == ASCII:
        return values.encode("ascii") + b"\0", len(values) + 1
    if kind == BYTE:
        return bytes(values), len(values)
    if kind == SHORT:
        return struct.pack("<%dH" % len(values), *values), len(values)
    if kind == LONG:
        return struct.pack("<%dI" % len(values), *values), len(values)
    if kind in (RATIONAL, SRATIONAL):
        fmt = "<ii" if kind == SRATIONAL else "<II"
        out = b"".join(struct.pack(fmt, int(round(v * 10000)), 10000) for v in values)
        return out, len(values)
    raise ValueError(kind)


def write_tiff(entries, data):
    """Little-endian TIFF with one IFD at offset 8, then out-of-line values, then the strip."""
    entries = sorted(entries, key=lambda e: e[0])
    ifd_size = 2 + 12 * len(entries) + 4
    extra = bytearray()
    extra_base = 8 + ifd_size
    packed = []
    for tag, kind, values in entries:
        payload, count = pack_values(kind, values)
        packed.append((tag, kind, payload, count))
        if len(payload) > 4:
            extra += payload + (b"\0" if len(payload) % 2 else b"")
    strip_offset = extra_base + len(extra)
    ifd = bytearray(struct.pack("<H", len(entries)))
    cursor = extra_base
    for tag, kind, payload, count in packed:
        if tag == 273:  # StripOffsets, now known
            payload = struct.pack("<I", strip_offset)
        if len(payload) > 4:
            ifd += struct.pack("<HHII", tag, kind, count, cursor)
            cursor += len(payload) + (len(payload) % 2)
        else:
            ifd += struct.pack("<HHI", tag, kind, count) + payload.ljust(4, b"\0")
    ifd += struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", 8) + bytes(ifd) + bytes(extra) + data


def dng_bytes():
    data = sensor_data()
    entries = [
        entry(254, LONG, [0]),
        entry(256, LONG, [WIDTH]),
        entry(257, LONG, [HEIGHT]),
        entry(258, SHORT, [16]),
        entry(259, SHORT, [1]),
        entry(262, SHORT, [32803]),  # CFA
        entry(271, ASCII, "Velmora"),
        entry(272, ASCII, "Test Sensor"),
        entry(273, LONG, [0]),
        entry(274, SHORT, [1]),
        entry(277, SHORT, [1]),
        entry(278, LONG, [HEIGHT]),
        entry(279, LONG, [len(data)]),
        entry(284, SHORT, [1]),
        entry(33421, SHORT, [2, 2]),  # CFARepeatPatternDim
        entry(33422, BYTE, [0, 1, 1, 2]),  # CFAPattern: R G / G B
        entry(50706, BYTE, [1, 4, 0, 0]),  # DNGVersion
        entry(50707, BYTE, [1, 1, 0, 0]),  # DNGBackwardVersion
        entry(50708, ASCII, "Velmora Test Sensor"),
        entry(50714, LONG, [0]),  # BlackLevel
        entry(50717, LONG, [65535]),  # WhiteLevel
        entry(50721, SRATIONAL, XYZ_TO_CAMERA),  # ColorMatrix1
        entry(50728, RATIONAL, [1.0, 1.0, 1.0]),  # AsShotNeutral
        entry(50778, SHORT, [21]),  # CalibrationIlluminant1: D65
    ]
    return write_tiff(entries, data)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    dng = dng_bytes()
    files = {
        "tiny camera.dng": dng,
        "truncated.dng": dng[: len(dng) // 3],
        "not raw.nef": b"This is a text file with a RAW name.\n" * 20,
    }
    for name, content in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
