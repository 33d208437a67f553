#!/usr/bin/python3
"""Makes the small files that the PE metadata tests embed and the fuzz corpora replay.

Written by PIL, numpy, exiftool and tiffcp (independent tools), so that the library's
readers meet files as other programs write them. Run from anywhere; writes beside itself.
"""
import os
import struct
import subprocess
import zlib

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def path(name):
    return os.path.join(HERE, name)


def run(*cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def gif_local_table_on_frame_1():
    # Screen 3 x 2, global table 0 black, 1 lime, 2 red, 3 white. Frame 1 alone has a
    # local table (1 is blue); frames 0 and 2 use the global one. Codes of 3 bits, a clear
    # code before every pixel keeps the table empty.
    def table(colours):
        return bytes(c for rgb in colours for c in rgb)

    def image_data(pixels):
        codes = []
        for p in pixels:
            codes += [4, p]
        codes.append(5)
        bits, n, out = 0, 0, bytearray()
        for c in codes:
            bits |= c << n
            n += 3
            while n >= 8:
                out.append(bits & 0xFF)
                bits >>= 8
                n -= 8
        if n:
            out.append(bits & 0xFF)
        return bytes([2, len(out)]) + bytes(out) + b"\0"

    glob = table([(0, 0, 0), (0, 255, 0), (255, 0, 0), (255, 255, 255)])
    local = table([(0, 0, 0), (0, 0, 255), (255, 0, 0), (255, 255, 255)])
    px = [1, 0, 1, 1, 1, 0]
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", 3, 2, 0x81, 0, 0) + glob)
    for frame in range(3):
        out += b"\x21\xF9\x04\x04" + struct.pack("<H", 10) + b"\0\0"
        packed = 0x81 if frame == 1 else 0
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, 3, 2, packed)
        if frame == 1:
            out += local
        out += image_data(px)
    out += b"\x3B"
    open(path("local_table_frame1.gif"), "wb").write(out)


def png_xmp_after_idat():
    xmp = ("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
           "<rdf:li xml:lang='x-default'>Quay at dusk</rdf:li></rdf:Alt></dc:title></rdf:Description>"
           "</rdf:RDF></x:xmpmeta>").encode()

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    a = (np.arange(12 * 8 * 3) % 251).astype("uint8").reshape(8, 12, 3)
    Image.fromarray(a, "RGB").save(path("tmp.png"))
    b = open(path("tmp.png"), "rb").read()
    os.remove(path("tmp.png"))
    head, p = [], 8
    while p < len(b):
        n = struct.unpack(">I", b[p:p + 4])[0]
        c = b[p:p + 12 + n]
        p += 12 + n
        if c[4:8] != b"IEND":
            head.append(c)
    late = chunk(b"tEXt", b"Title\0Quay") + chunk(b"iTXt", b"XML:com.adobe.xmp\0\0\0\0\0" + xmp)
    open(path("xmp_after_idat.png"), "wb").write(b[:8] + b"".join(head) + late + chunk(b"IEND", b""))


def tiff_iptc_tag():
    Image.new("RGB", (8, 4), (10, 20, 30)).save(path("iptc_le.tif"), dpi=(300, 300))
    run("tiffcp", "-B", path("iptc_le.tif"), path("iptc_be.tif"))
    for name in ("iptc_le.tif", "iptc_be.tif"):
        run("exiftool", "-q", "-overwrite_original", "-Keywords=sun", "-Keywords=sea",
            "-Caption-Abstract=Storm coming", path(name))


def tiff_rgba():
    r = np.random.RandomState(3)
    a = r.randint(0, 256, (3, 4, 4)).astype("uint8")
    a[0, :4, 3] = [0, 255, 1, 128]
    Image.fromarray(a, "RGBA").save(path("rgba_unassoc.tif"))
    open(path("rgba_unassoc.rgba"), "wb").write(a.tobytes())


def jpegs():
    a = (np.arange(16 * 8 * 3) % 253).astype("uint8").reshape(8, 16, 3)
    # A profile whose header size and tag table point past its end: only a colour engine reads them.
    profile = bytearray(b"\x5A" * 200)
    profile[0:4] = b"\xFF\xFF\xFF\xFF"
    profile[36:40] = b"acsp"
    profile[128:132] = b"\xFF\xFF\xFF\xFF"
    open(path("odd_profile.icc"), "wb").write(profile)
    Image.fromarray(a, "RGB").save(path("odd_profile.jpg"), icc_profile=bytes(profile))
    Image.fromarray(a, "RGB").save(path("iptc_binary.jpg"))
    run("exiftool", "-q", "-overwrite_original", "-Keywords=harbour", "-By-line=Noor", path("iptc_binary.jpg"))
    Image.fromarray(a[:, :8], "RGB").save(path("thumb.jpg"))
    Image.fromarray(a, "RGB").save(path("exif_thumbnail.jpg"))
    run("exiftool", "-q", "-overwrite_original", "-Make=Maker", "-Model=M1", "-Orientation#=6",
        "-ExposureTime=1/250", "-IFD1:XResolution=72", "-IFD1:YResolution=72", "-IFD1:ResolutionUnit=inches",
        "-ThumbnailImage<=" + path("thumb.jpg"), path("exif_thumbnail.jpg"))
    os.remove(path("thumb.jpg"))


if __name__ == "__main__":
    gif_local_table_on_frame_1()
    png_xmp_after_idat()
    tiff_iptc_tag()
    tiff_rgba()
    jpegs()
