#!/usr/bin/python3
"""Makes the seed corpora of the PNG, BMP, PSD, IPTC, image-resource and profile fuzz targets
(run from the repository root): files from the test tool scripts plus small hand-made blocks."""
import io
import os
import shutil
import struct
import subprocess
import tempfile

from PIL import Image, ImageCms

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "imaging", "formats")


def fill(target, tool, ext):
    out = os.path.join(HERE, target)
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as d:
        subprocess.run(["/usr/bin/python3", os.path.join(TOOLS, tool), "make", d], check=True)
        for f in sorted(os.listdir(d)):
            if f.endswith(ext):
                shutil.copy(os.path.join(d, f), out)


def res(rid, data, name=b""):
    head = b"8BIM" + struct.pack(">H", rid) + bytes([len(name)]) + name
    if (1 + len(name)) % 2:
        head += b"\0"
    return head + struct.pack(">I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def ds(record, dataset, text):
    return bytes([0x1C, record, dataset]) + struct.pack(">H", len(text)) + text


def write(target, name, data):
    os.makedirs(os.path.join(HERE, target), exist_ok=True)
    with open(os.path.join(HERE, target, name), "wb") as f:
        f.write(data)


def main():
    fill("png_read", "png/tests/png_tool.py", ".png")
    fill("bmp_read", "bmp/tests/bmp_tool.py", ".bmp")
    fill("psd_read", "psd/tests/psd_tool.py", ".psd")
    iptc = ds(2, 0, b"\0\4") + ds(2, 25, b"sun") + ds(2, 25, b"sea") + ds(2, 120, b"Storm")
    write("iptc_parse", "datasets", iptc)
    write("iptc_parse", "extended", bytes([0x1C, 2, 120, 0x80, 4, 0, 0, 0, 3]) + b"abc")
    block = res(1005, bytes(16)) + res(1028, iptc) + res(1036, bytes(28) + b"\xff\xd8\xff\xd9", b"Thumb")
    write("iptc_parse", "block", block)
    write("psd_resources", "block", block)
    write("psd_resources", "junk", b"xyz" + res(1039, b"icc") + b"\0\0" + res(1000, b"\1\2\3"))
    icc = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
    write("icc_profile", "profile.icc", icc)
    buf = io.BytesIO()
    Image.new("RGB", (8, 4), (9, 8, 7)).save(buf, "PNG", icc_profile=icc)
    write("icc_profile", "with_iccp.png", buf.getvalue())
    buf = io.BytesIO()
    Image.new("RGB", (8, 4), (9, 8, 7)).save(buf, "JPEG", icc_profile=icc)
    write("icc_profile", "with_app2.jpg", buf.getvalue())
    psd = b"8BPS" + struct.pack(">H", 1) + bytes(6) + struct.pack(">HIIHH", 1, 2, 2, 8, 1) + struct.pack(">I", 0)
    sect = res(1039, icc)
    psd += struct.pack(">I", len(sect)) + sect + struct.pack(">I", 0) + struct.pack(">H", 0) + bytes(4)
    write("icc_profile", "with_1039.psd", psd)
    write("psd_read", "with_resources.psd", psd)


if __name__ == "__main__":
    main()
