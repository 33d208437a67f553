#!/usr/bin/python3
"""Independent side of the BMP tests.

  bmp_tool.py make DIR   BMPs of every variant written by ImageMagick and PIL (1, 4, 8 bits, RLE4,
                         RLE8, 16-bit bit fields, 24, 32, the OS/2 core header), each NAME.bmp beside
                         NAME.rgb: the pixels as ImageMagick decodes them, R,G,B.
  bmp_tool.py check BMP RGB [BMP RGB ...]
                         decodes each BMP with PIL and with ImageMagick and compares with RGB;
                         prints one line per file: "ok" or what differs.
"""
import os
import subprocess
import sys

import numpy as np
from PIL import Image


def pil_rgb(path):
    return np.asarray(Image.open(path).convert("RGB"))


def make(d):
    os.makedirs(d, exist_ok=True)
    w, h = 37, 21
    y, x = np.mgrid[0:h, 0:w]
    rgb = np.stack([(x * 7) % 256, (y * 11) % 256, ((x // 4) * 40) % 256], axis=2).astype(np.uint8)
    src = os.path.join(d, "src.png")
    Image.fromarray(rgb, "RGB").save(src)
    cases = {
        "im_1bit": "-colors 2 -type Palette BMP3:",
        "im_4bit": "-colors 16 -type Palette -define bmp:format=bmp3 BMP3:",
        "im_8bit": "-colors 200 -type Palette -compress None BMP3:",
        "im_rle8": "-colors 200 -type Palette -compress RLE BMP3:",
        "im_24bit": "-type TrueColor BMP3:",
        "im_32bit": "-alpha set -define bmp3:alpha=true BMP3:",
        "im_os2": "-type TrueColor BMP2:",
    }
    for name, spec in cases.items():
        fmt, _, tail = spec.rpartition(" ")
        out = os.path.join(d, name + ".bmp")
        subprocess.run("convert %s %s %s%s" % (src, fmt, tail, out), shell=True, check=True)
    Image.fromarray(rgb, "RGB").quantize(16).save(os.path.join(d, "pil_4bit.bmp"))
    Image.fromarray(rgb, "RGB").quantize(100).save(os.path.join(d, "pil_8bit.bmp"))
    # RLE4 and a top-down file, assembled here from PIL's uncompressed ones.
    write_rle4(os.path.join(d, "py_rle4.bmp"), Image.fromarray(rgb, "RGB").quantize(16))
    write_top_down(os.path.join(d, "pil_24bit.bmp"), os.path.join(d, "py_topdown.bmp"), rgb)
    write_565(os.path.join(d, "py_565.bmp"), rgb)
    for f in sorted(os.listdir(d)):
        if f.endswith(".bmp"):
            p = os.path.join(d, f)
            with open(p[:-4] + ".rgb", "wb") as o:
                o.write(subprocess.run(["convert", p, "-depth", "8", "RGB:-"], capture_output=True,
                                       check=True).stdout)
    os.remove(src)


def le32(v):
    return int(v).to_bytes(4, "little", signed=True)


def write_rle4(path, im):
    w, h = im.size
    idx = np.asarray(im)
    pal = im.getpalette()[: 16 * 3]
    data = bytearray()
    for row in idx[::-1]:
        xs = 0
        while xs < w:
            n = min(w - xs, 8)
            vals = row[xs:xs + n]
            if len(set(vals.tolist())) == 1:
                data += bytes([n, (vals[0] << 4) | vals[0]])
            else:
                pairs = [(vals[i] << 4) | (vals[i + 1] if i + 1 < n else 0) for i in range(0, n, 2)]
                if n >= 3:
                    data += bytes([0, n]) + bytes(pairs)
                    if len(pairs) % 2:
                        data += b"\0"
                else:
                    data += bytes([n, pairs[0]])
            xs += n
        data += b"\0\0"
    data += b"\0\1"
    table = b"".join(bytes([pal[i * 3 + 2], pal[i * 3 + 1], pal[i * 3], 0]) for i in range(16))
    off = 14 + 40 + len(table)
    hdr = b"BM" + le32(off + len(data)) + b"\0\0\0\0" + le32(off)
    info = le32(40) + le32(w) + le32(h) + (1).to_bytes(2, "little") + (4).to_bytes(2, "little") + le32(2) + \
        le32(len(data)) + le32(2835) + le32(2835) + le32(16) + le32(0)
    with open(path, "wb") as f:
        f.write(hdr + info + table + bytes(data))


def write_565(path, rgb):
    """16-bit bit fields with their three masks behind the info header."""
    h, w, _ = rgb.shape
    v = (rgb[:, :, 0].astype(np.uint16) >> 3 << 11) | (rgb[:, :, 1].astype(np.uint16) >> 2 << 5) | \
        (rgb[:, :, 2].astype(np.uint16) >> 3)
    stride = (w * 2 + 3) // 4 * 4
    data = b"".join(v[y].astype("<u2").tobytes().ljust(stride, b"\0") for y in range(h - 1, -1, -1))
    off = 14 + 40 + 12
    hdr = b"BM" + le32(off + len(data)) + b"\0\0\0\0" + le32(off)
    info = le32(40) + le32(w) + le32(h) + (1).to_bytes(2, "little") + (16).to_bytes(2, "little") + le32(3) + \
        le32(len(data)) + le32(0) + le32(0) + le32(0) + le32(0)
    masks = le32(0xF800) + le32(0x07E0) + le32(0x001F)
    with open(path, "wb") as f:
        f.write(hdr + info + masks + data)


def write_top_down(src, dst, rgb):
    Image.fromarray(rgb, "RGB").save(src)
    b = bytearray(open(src, "rb").read())
    off = int.from_bytes(b[10:14], "little")
    h = int.from_bytes(b[22:26], "little", signed=True)
    stride = (len(b) - off) // h
    rows = [b[off + i * stride: off + (i + 1) * stride] for i in range(h)]
    b[22:26] = le32(-h)
    b[off:] = b"".join(reversed(rows))
    open(dst, "wb").write(bytes(b))


def check(pairs):
    for bmp, raw in pairs:
        want = np.fromfile(raw, dtype=np.uint8)
        got = pil_rgb(bmp).reshape(-1)
        im = np.frombuffer(subprocess.run(["convert", bmp, "-depth", "8", "RGB:-"], capture_output=True).stdout,
                           dtype=np.uint8)
        # 5-bit fields are widened differently by each decoder: one 5-bit step apart at most.
        tol = 8 if open(bmp, "rb").read(30)[28] == 16 else 0
        if got.size != want.size:
            print("PIL size %d want %d" % (got.size, want.size))
        elif np.abs(got.astype(int) - want).max() > tol:
            i = int(np.argmax(got != want))
            print("PIL differs at %d: %d want %d" % (i, got[i], want[i]))
        elif im.size != want.size or np.abs(im.astype(int) - want).max() > tol:
            print("ImageMagick differs (%d bytes)" % len(im))
        else:
            print("ok")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        a = sys.argv[2:]
        check([(a[i], a[i + 1]) for i in range(0, len(a), 2)])
