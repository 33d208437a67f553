#!/usr/bin/python3
"""Writes the seed corpus of the formats3 fuzz target, each file behind the byte
that picks its reader (0 PAX, 1 TLA, 2 CALS, 3 the generic reader): PAX files
without a password in both Blowfish block modes (8 and 24 bits, a tag), TLA files
of every pixel type and filter, and CALS pages ImageMagick codes."""
import pathlib
import random
import struct
import subprocess
import tempfile
import warnings
import zlib

warnings.filterwarnings("ignore")
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402
from PIL import Image, ImageDraw  # noqa: E402

here = pathlib.Path(__file__).parent / "formats3"
here.mkdir(exist_ok=True)
random.seed(5)
KEY = bytes(16)  # the key without a password


def save(name, selector, data):
    (here / name).write_bytes(bytes([selector]) + data)


def ecb(b):
    return Cipher(algorithms.Blowfish(KEY), modes.ECB()).encryptor().update(b)


def cbc(b):
    return Cipher(algorithms.Blowfish(KEY), modes.CBC(KEY[:8])).encryptor().update(b)


def pad8(b):
    return b + bytes(-len(b) % 8)


def pax(w, h, ptype, mode, rows, palette=b"", tags=()):
    colours = len(palette) // 4
    tagbytes = b"".join(ecb(struct.pack("<II", c, len(pad8(d)))) + ecb(pad8(d)) for c, d in tags)
    head = struct.pack("<HHHHHBBBBH", 80 + len(palette) + len(tagbytes), w, h, ptype, colours, mode, 0, 26, 12, 2026)
    head += b"seed".ljust(32, b"\0") + b"corpus".ljust(32, b"\0")
    out = b"PAX" + bytes(random.randrange(256) for _ in range(128)) + ecb(head) + ecb(palette) + tagbytes
    block = ecb if mode == 1 else cbc
    for r in rows:
        z = zlib.compress(r, 9)
        out += block(struct.pack("<II", len(z), len(pad8(z)))) + block(pad8(z))
    return out


for mode in (1, 2):
    w, h = 24, 5
    rgb = [bytes(random.randrange(256) for _ in range(w * 3)) for _ in range(h)]
    save(f"pax_rgb_{mode}", 0, pax(w, h, 3, mode, rgb, tags=[(0x535047, b"hello")]))
    pal = bytes(random.randrange(256) if i % 4 != 3 else 0 for i in range(1024))
    idx = [bytes(random.randrange(256) for _ in range(w)) for _ in range(h)]
    save(f"pax_idx_{mode}", 0, pax(w, h, 1, mode, idx, pal))
    save(f"pax_16_{mode}", 0, pax(16, 3, 2, mode, [bytes(random.randrange(256) for _ in range(32)) for _ in range(3)]))


def chunk(t, payload):
    return struct.pack("<BHI", 0, t, len(payload)) + payload


def tla(w, h, ptype, filt, rows_per_strip, palette=b"", tags=()):
    out = b"TLAU" + chunk(100, struct.pack("<H", 1))
    out += chunk(101, struct.pack("<HHHH", w, h, ptype, len(palette) // 4)) + chunk(104, palette)
    out += chunk(102, struct.pack("<H", len(tags))) + b"".join(chunk(105, t) for t in tags) + chunk(103, b"\0")
    data = bytes(random.randrange(256) for _ in range(w * h * ptype))
    for y in range(0, h, rows_per_strip):
        n = min(rows_per_strip, h - y)
        z = zlib.compress(data[y * w * ptype:(y + n) * w * ptype], 9)  # unfiltered bytes stand for filtered ones
        out += chunk(106, struct.pack("<IHH", len(z), n, filt)) + z
    return out


for ptype in (1, 2, 3, 4):
    pal = bytes(random.randrange(256) for _ in range(64)) if ptype == 1 else b""
    for filt in (0, 7):
        for sel in (1, 3):
            save(f"tla_{ptype}_{filt}_{sel}", sel, tla(7, 9, ptype, filt, 4, pal, [b"tag"] if filt else []))

with tempfile.TemporaryDirectory() as tmp:
    pages = []
    a = Image.new("1", (45, 20), 1)
    a.putdata([random.random() < 0.4 for _ in range(45 * 20)])
    pages.append(a)
    b = Image.new("1", (200, 30), 1)
    d = ImageDraw.Draw(b)
    d.rectangle([10, 5, 190, 25], outline=0, width=2)
    d.ellipse([50, 8, 120, 22], fill=0)
    pages.append(b)
    c = Image.new("1", (2000, 3), 1)
    ImageDraw.Draw(c).line([0, 1, 1999, 1], fill=0)
    pages.append(c)
    for i, p in enumerate(pages):
        src, out = f"{tmp}/p{i}.png", f"{tmp}/p{i}.cal"
        p.save(src)
        subprocess.run(["convert", src, "CALS:" + out], check=True)
        save(f"cals_{i}", 2, pathlib.Path(out).read_bytes())
