#!/usr/bin/python3
"""Makes the small seed corpora of the JPEG and EXIF fuzz targets (run from the repository root)."""
import io
import os

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def exif_block():
    exif = Image.Exif()
    exif[0x010F] = "Canon"          # Make
    exif[0x0112] = 6                # Orientation
    exif[0x0131] = "seed"           # Software
    ifd = exif.get_ifd(0x8769)
    ifd[0x829A] = (1, 250)          # ExposureTime
    ifd[0x9000] = b"0230"           # ExifVersion
    ifd[0x9286] = b"ASCII\0\0\0hi"  # UserComment
    gps = exif.get_ifd(0x8825)
    gps[0] = b"\x02\x02\x00\x00"
    return exif.tobytes()


def image(mode, size):
    im = Image.new(mode, size)
    px = im.load()
    for y in range(size[1]):
        for x in range(size[0]):
            v = (x * 9 + y * 5) % 256
            px[x, y] = v if mode == "L" else (v, 255 - v, (x * y) % 256) if mode == "RGB" else (v, 40, 200 - v // 2, 30)
    return im


def save(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def jpeg(im, **kw):
    out = io.BytesIO()
    im.save(out, "JPEG", **kw)
    return out.getvalue()


seeds = {
    "baseline.jpg": jpeg(image("RGB", (33, 17)), quality=80),
    "progressive.jpg": jpeg(image("RGB", (24, 24)), quality=70, progressive=True),
    "grey.jpg": jpeg(image("L", (20, 9)), quality=90),
    "cmyk.jpg": jpeg(image("CMYK", (16, 16)), quality=90),
    "exif.jpg": jpeg(image("RGB", (40, 24)), quality=75, exif=exif_block()),
    "restart.jpg": jpeg(image("RGB", (48, 16)), quality=60, subsampling=0, comment=b"seed comment"),
}
for name, data in seeds.items():
    save("jpeg_read", name, data)
    save("jpeg_markers", name, data)
block = exif_block()
save("exif_parse", "le.exif", b"\0\0\0\0" + block)
save("exif_parse", "short.exif", b"\0\0\0\0" + block[:40])
save("exif_parse", "empty_ifd.exif", b"\0\0\0\0Exif\0\0MM\0\x2a\0\0\0\x08\0\0\0\0\0\0")
