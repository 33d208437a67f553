#!/usr/bin/python3
"""Writes the seed corpora of the filetype and dib fuzz targets."""
import pathlib
import struct

here = pathlib.Path(__file__).parent

# filetype: the first byte picks the file name the target pretends (0 none, 1 .tga, 2 .ico ...).
heads = {
    "bmp": b"\x00BM", "gif": b"\x00GIF89a", "jpeg": b"\x00\xff\xd8\xff\xe0", "png": b"\x00\x89PNG\r\n\x1a\n",
    "tiff": b"\x00II*\x00", "emf": b"\x00" + b"\x01" * 40 + b" EMF", "j2k4": b"\x00\x00\x00\x00\xff\x4f",
    "ico": b"\x02\x00\x00\x01\x00" + b"\x00" * 20, "tga_name": b"\x01zz",
    "tga_footer": b"\x00" + b"z" * 40 + b"TRUEVISION-XFILE.\x00",
    "pcd": b"\x00" + b"\x00" * 2048 + b"PCD",
}
for name, data in heads.items():
    (here / "filetype" / name).write_bytes(data)


def dib(w, h, bpp, comp, table=b"", bits=b"", size_image=0, clr_used=0):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, comp, size_image, 0, 0, clr_used, 0) + table + bits


pal4 = bytes([0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0])
samples = {
    "rgb24": dib(2, 2, 24, 0, bits=bytes(range(16))),
    "topdown24": dib(2, -2, 24, 0, bits=bytes(range(16))),
    "rgb32": dib(1, 2, 32, 0, bits=bytes(range(8))),
    "bitfields16": dib(2, 1, 16, 3, bits=struct.pack("<III", 0xF800, 0x07E0, 0x001F) + b"\xff\xff\x1f\x00"),
    "pal1": dib(9, 2, 1, 0, table=pal4[:8], bits=b"\xaa\x80\x00\x00\x55\x00\x00\x00", clr_used=2),
    "pal4": dib(3, 2, 4, 0, table=pal4, bits=b"\x01\x23\x00\x00\x32\x10\x00\x00", clr_used=4),
    "pal8": dib(3, 1, 8, 0, table=pal4, bits=b"\x00\x01\x03\x00", clr_used=4),
    "rle8": dib(4, 3, 8, 1, table=pal4, bits=bytes([6, 1, 0, 0, 0, 2, 1, 0, 0, 3, 2, 1, 2, 0, 0, 1]), clr_used=4),
    "rle4": dib(8, 1, 4, 2, table=pal4, bits=bytes([5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 1]), clr_used=4),
    "rle8_sized": dib(4, 2, 8, 1, table=pal4, bits=bytes([2, 1, 2, 2, 0, 0, 4, 3]), size_image=8, clr_used=4),
    # Found by fuzzing: no pixels but two billion rows once spun through every row.
    "zero_width_tall": dib(0, 0x7FFFFFFF, 24, 0),
}
for name, data in samples.items():
    (here / "dib" / name).write_bytes(data)
