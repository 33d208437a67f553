#!/usr/bin/python3
"""_rg6_ResizeDIB on packed DIBs made by PIL (1-bit, 16- and 256-colour palettes,
RGB, RGBA): the result wrapped back into a file is read by PIL; header fields,
row padding, the colour table and the pixels against the plain resize exports."""
import io
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

DRIVER = sys.argv[1]
failures = []
rng = np.random.default_rng(4)


def as_file(dib):
    hsize, w, h, planes, bpp, comp, size_image, _, _, used = struct.unpack_from("<IiiHHIIiiI", dib)
    colours = (used or (1 << bpp)) if bpp <= 8 else 0
    off = 14 + 40 + colours * 4
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, off) + dib


def dib_of(img):
    b = io.BytesIO()
    img.save(b, "BMP")
    return b.getvalue()[14:]


def dib4_of(idx, palette):
    # PIL writes no 4-bit BMP: packed here, and PIL must read it back as these indices.
    h, w = idx.shape
    stride = (w * 4 + 31) // 32 * 4
    rows = bytearray()
    for y in range(h - 1, -1, -1):
        r = idx[y]
        packed = bytearray((int(r[x]) << 4 | (int(r[x + 1]) if x + 1 < w else 0)) for x in range(0, w, 2))
        rows += packed + bytes(stride - len(packed))
    table = b"".join(bytes([palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0]) for i in range(16))
    dib = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(rows), 0, 0, 16, 0) + table + bytes(rows)
    back = np.array(Image.open(io.BytesIO(as_file(dib))))
    if not np.array_equal(back, idx):
        failures.append("PIL reads the hand-packed 4-bit DIB otherwise")
    return dib


def run(dib, nw, nh, method, tmp):
    src, out, plain = (os.path.join(tmp, n) for n in ("in.dib", "out.dib", "plain.bin"))
    open(src, "wb").write(dib)
    for p in (out, plain):
        if os.path.exists(p): os.remove(p)
    r = subprocess.run([DRIVER, src, str(nw), str(nh), str(method), out, plain], capture_output=True, text=True, check=True)
    ret, code, has = map(int, r.stdout.split())
    res = open(out, "rb").read() if has else None
    pl = open(plain, "rb").read() if has else None
    return ret, code, res, pl


with tempfile.TemporaryDirectory() as tmp:
    sources = []
    bw = Image.fromarray((rng.random((23, 45)) > 0.5).astype(np.uint8) * 255).convert("1")
    sources.append(("1-bit", dib_of(bw), 1, [14, 15, 16, 18, 3, 25]))
    sources.append(("4-bit", dib4_of(rng.integers(0, 16, (21, 37), dtype=np.uint8),
                                     [int(v) for v in rng.integers(0, 256, 48)]), 4, [14, 15, 16, 18, 7]))
    pal256 = Image.fromarray(rng.integers(0, 256, (19, 41), dtype=np.uint8), "P")
    pal256.putpalette(list(rng.integers(0, 256, 768, dtype=np.uint8)))
    sources.append(("8-bit", dib_of(pal256), 8, [14, 15, 16, 18, 2]))
    rgb = Image.fromarray(rng.integers(0, 256, (20, 101, 3), dtype=np.uint8), "RGB")
    sources.append(("24-bit", dib_of(rgb), 24, [0, 3, 8, 13, 14, 15, 16, 17, 18, 25]))
    rgba = Image.fromarray(rng.integers(0, 256, (17, 29, 4), dtype=np.uint8), "RGBA")
    sources.append(("32-bit", dib_of(rgba), 32, [1, 14, 15, 16, 17, 18]))
    for name, dib, bpp, methods in sources:
        got_bpp = struct.unpack_from("<H", dib, 14)[0]
        if got_bpp != bpp:
            failures.append(f"{name}: PIL wrote {got_bpp} bits")
            continue
        w, h = struct.unpack_from("<ii", dib, 4)
        for (nw, nh) in [(max(1, w * 3 // 8), max(1, h // 3)), (w * 2 + 1, h + 5), (37, 20)]:
            for m in methods:
                ret, code, res, plain = run(dib, nw, nh, m, tmp)
                if ret != 1 or code != 0 or res is None:
                    failures.append(f"{name} {nw}x{nh} method {m}: returned {ret}, code {code}")
                    continue
                _, rw, rh, _, rbpp, comp, size_image, _, _, used = struct.unpack_from("<IiiHHIIiiI", res)
                stride = (nw * bpp + 31) // 32 * 4
                if (rw, rh, rbpp, comp, size_image) != (nw, nh, bpp, 0, stride * nh):
                    failures.append(f"{name} {nw}x{nh} {m}: header {rw} {rh} {rbpp} {comp} {size_image}")
                colours = (used or (1 << bpp)) if bpp <= 8 else 0
                in_colours = struct.unpack_from("<I", dib, 32)[0] or ((1 << bpp) if bpp <= 8 else 0)
                if bpp <= 8 and res[40:40 + colours * 4] != dib[40:40 + in_colours * 4]:
                    failures.append(f"{name} {m}: colour table changed")
                img = Image.open(io.BytesIO(as_file(res)))
                img.load()
                if img.size != (nw, nh):
                    failures.append(f"{name} {m}: PIL reads {img.size}")
                rows = res[40 + colours * 4:]
                if bpp == 4:
                    # The plain result is one index per byte: pack and compare with the DIB's rows.
                    idx = np.frombuffer(plain, np.uint8).reshape(nh, nw)
                    pil_idx = np.array(img)[::-1]  # PIL gives top row first; the DIB rows are bottom-up
                    if not np.array_equal(pil_idx, idx):
                        failures.append(f"{name} {nw}x{nh} {m}: pixels differ from the plain resize")
                elif rows != plain:
                    failures.append(f"{name} {nw}x{nh} {m}: rows differ from the plain resize")
                elif bpp == 8 and not np.array_equal(np.array(img)[::-1],
                                                     np.frombuffer(rows, np.uint8).reshape(nh, stride)[:, :nw]):
                    failures.append(f"{name} {m}: PIL reads other indices")
    # The documented case: 101 wide to 37 x 20: rows 112 bytes apart, 2240 bytes of pixels.
    ret, code, res, _ = run(sources[3][1], 37, 20, 16, tmp)
    if struct.unpack_from("<I", res, 20)[0] != 2240 or len(res) != 40 + 2240:
        failures.append("101 -> 37 x 20: biSizeImage or size")
    # Refused DIBs: the export returns 1, the slot is null, the code says why.
    base = bytearray(sources[3][1])
    for what, patch, code_expected in [
        ("16-bit", lambda d: struct.pack_into("<H", d, 14, 16), 5),
        ("compressed", lambda d: struct.pack_into("<I", d, 16, 1), 5),
        ("header size 12", lambda d: struct.pack_into("<I", d, 0, 12), 5),
        ("top-down", lambda d: struct.pack_into("<i", d, 8, -20), 5),
    ]:
        d = bytearray(base)
        patch(d)
        ret, code, res, _ = run(bytes(d), 10, 10, 16, tmp)
        if (ret, code, res) != (1, code_expected, None):
            failures.append(f"{what}: {ret} {code} {res is not None}")
    d = bytearray(sources[2][1])
    struct.pack_into("<I", d, 32, 300)
    ret, code, res, _ = run(bytes(d), 10, 10, 16, tmp)
    if (ret, code, res) != (1, 5, None):
        failures.append(f"8-bit with 300 colours: {ret} {code}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("resize DIB: all cases agree")
