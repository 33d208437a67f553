#!/usr/bin/python3
"""Compares _rg6_OverlayDIBOnDIB with a transcription of its rules on DIBs written
by PIL (1-bit, 8-bit palette, RGB) and built with numpy (4-bit, 5-5-5, 5-6-5 with
masks, 32-bit), and checks the codes of top-down and compressed bitmaps.
Usage: dib_overlay_check.py <compositing_driver>"""
import io
import os
import struct
import subprocess
import sys
import shutil
import atexit
import tempfile

import numpy as np
from PIL import Image

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-dib-")
atexit.register(shutil.rmtree, TMP, True)
rng = np.random.default_rng(16108)
failures = []


def check(name, ok, detail=""):
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


def pil_dib(img):
    """A packed DIB: PIL's BMP without its 14-byte file header."""
    buf = io.BytesIO()
    img.save(buf, "BMP")
    return buf.getvalue()[14:]


def header(w, h, bits, compression=0, colours=0):
    stride = (bits * w + 31) // 32 * 4
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, compression, stride * abs(h), 0, 0, colours, 0), stride


def numpy_dib(rows_top_first, w, bits, table=b"", masks=None, compression=0, colours=0, top_down=False):
    h = len(rows_top_first)
    head, stride = header(w, -h if top_down else h, bits, compression, colours)
    body = b"".join(r.tobytes().ljust(stride, b"\0") for r in (rows_top_first if top_down else rows_top_first[::-1]))
    extra = struct.pack("<III", *masks) if masks else b""
    return head + table + extra + body


def run(bottom, top, x, y, flags, opacity):
    b, t, o = (os.path.join(TMP, n) for n in ("b.dib", "t.dib", "o.dib"))
    open(b, "wb").write(bottom)
    open(t, "wb").write(top)
    r = subprocess.run([DRIVER, "dib", b, t, o, str(x), str(y), str(flags), repr(opacity)], capture_output=True,
                       text=True)
    if r.returncode:
        return int(r.stdout.strip() or -1)
    return open(o, "rb").read()


def parse(dib):
    size, w, h, planes, bits, comp, _, _, _, used, _ = struct.unpack("<IiiHHIIiiII", dib[:40])
    colours = used or (1 << bits if bits <= 8 else 0)
    table = np.frombuffer(dib[40:40 + 4 * colours], np.uint8).reshape(-1, 4) if colours else None
    start = 40 + 4 * colours + (12 if comp == 3 else 0)
    stride = (bits * w + 31) // 32 * 4
    raw = np.frombuffer(dib[start:start + stride * h], np.uint8).reshape(h, stride)[::-1]  # top row first
    return dict(w=w, h=h, bits=bits, comp=comp, table=table, rows=raw, start=start, stride=stride,
                masks=struct.unpack("<III", dib[40:52]) if comp == 3 else None)


def indices(d):
    w, bits, rows = d["w"], d["bits"], d["rows"]
    if bits == 1:
        return np.unpackbits(rows, axis=1)[:, :w].astype(np.int64)
    if bits == 4:
        return np.stack([rows >> 4, rows & 15], axis=-1).reshape(rows.shape[0], -1)[:, :w].astype(np.int64)
    return rows[:, :w].astype(np.int64)


def top_bgr(d):
    bits, rows, w = d["bits"], d["rows"], d["w"]
    if bits <= 8:
        return d["table"][indices(d)][..., :3].astype(np.int64), None
    if bits == 16:
        v = rows[:, :2 * w].view("<u2").astype(np.int64)
        if d["masks"] is None:
            return np.stack([(v & 31) * 8, (v >> 2) & 248, (v >> 7) & 248], axis=-1), None
        out = []
        for m in (d["masks"][2], d["masks"][1], d["masks"][0]):
            m &= 0xFFFF
            s = (m & -m).bit_length() - 1
            e = s
            while e < 15 and (m >> (e + 1)) & 1:
                e += 1
            val = v & m
            out.append(((val >> (e - 7)) if e >= 8 else (val << (7 - e))) & 0xFF)
        return np.stack(out, axis=-1), None
    px = rows[:, :w * bits // 8].reshape(rows.shape[0], w, bits // 8).astype(np.int64)
    return px[..., :3], (px[..., 3] if bits == 32 else None)


def expect(bottom, top, x, y, flags, o):
    B, T = parse(bottom), parse(top)
    out = bytearray(bottom)
    W, H, w, h = B["w"], B["h"], T["w"], T["h"]
    l, r = min(max(x, 0), W), min(max(x + w, 0), W)
    t0, b0 = min(max(y, 0), H), min(max(y + h, 0), H)
    if l >= r or t0 >= b0:
        return bytes(out)
    rows = B["rows"].copy()
    if B["bits"] == 1:
        bi = np.unpackbits(rows, axis=1)
        bi[t0:b0, l:r] = indices(T)[t0 - y:b0 - y, l - x:r - x]
        rows = np.packbits(bi, axis=1)[:, :B["stride"]]
    elif B["bits"] == 8:
        tab = B["table"][:, :3].astype(np.int64)
        src = T["table"][indices(T)[t0 - y:b0 - y, l - x:r - x]][..., :3].astype(np.int64)
        dist = ((tab[None, None, :, :] - src[:, :, None, :]) ** 2).sum(-1)
        rows[t0:b0, l:r] = np.argmin(dist, axis=-1)
    else:
        step = B["bits"] // 8
        px = rows[:, :W * step].reshape(H, W, step).astype(np.int64)
        d = px[t0:b0, l:r, :3]
        s, alpha = top_bgr(T)
        s, alpha = s[t0 - y:b0 - y, l - x:r - x], None if alpha is None else alpha[t0 - y:b0 - y, l - x:r - x]
        if T["bits"] == 32:
            if flags & 1:
                a = alpha[..., None].astype(np.float64)
                d = np.trunc(s * (a / 255.0) + d * ((255 - a) / 255.0))
            else:
                d = s
        else:
            oc = min(max(o, 0.0), 1.0)
            d = np.trunc(s * oc + d * (1.0 - oc))
        px[t0:b0, l:r, :3] = d
        rows[:, :W * step] = px.reshape(H, W * step).astype(np.uint8)
    flat = rows[::-1].tobytes()
    out[B["start"]:B["start"] + len(flat)] = flat
    return bytes(out)


def noise(*shape):
    return rng.integers(0, 256, shape, dtype=np.uint8)


def pack4(row):
    """Nibbles, the even columns high."""
    even, odd = row[0::2], np.append(row[1::2], 0)[:len(row[0::2])]
    return ((even << 4) | odd).astype(np.uint8)


W, H = 29, 23
rgb_bottom = pil_dib(Image.fromarray(noise(H, W, 3)))
b32 = numpy_dib(list(noise(H, W, 4)), W, 32)
pal = noise(256, 3)
p_img = Image.fromarray(noise(H, W) % 200, "P")
p_img.putpalette(pal.flatten().tolist())
p_bottom = pil_dib(p_img)
one_bottom = pil_dib(Image.fromarray(noise(H, W) > 127).convert("1"))

w, h = 17, 13
tops = {
    "1-bit (PIL)": pil_dib(Image.fromarray(noise(h, w) > 100).convert("1")),
    "8-bit (PIL)": None,
    "RGB (PIL)": pil_dib(Image.fromarray(noise(h, w, 3))),
    "4-bit": numpy_dib([pack4(r) for r in rng.integers(0, 16, (h, w))], w, 4, table=noise(16, 4).tobytes()),
    "5-5-5": numpy_dib(list(rng.integers(0, 65536, (h, w)).astype("<u2").view(np.uint8).reshape(h, 2 * w)), w, 16),
    "5-6-5": numpy_dib(list(rng.integers(0, 65536, (h, w)).astype("<u2").view(np.uint8).reshape(h, 2 * w)), w, 16,
                       masks=(0xF800, 0x07E0, 0x001F), compression=3),
    "32-bit": numpy_dib(list(noise(h, w, 4)), w, 32),
}
tp = Image.fromarray(noise(h, w) % 90, "P")
tp.putpalette(noise(256, 3).flatten().tolist())
tops["8-bit (PIL)"] = pil_dib(tp)

for bname, bottom in (("24-bit", rgb_bottom), ("32-bit", b32)):
    for tname, top in tops.items():
        for (x, y, flags, o) in [(0, 0, 0, 1.0), (-3, 5, 0, 0.5), (20, -4, 1, 0.3), (5, 15, 1, 1.0), (-1, 0, 0, 1.7)]:
            got = run(bottom, top, x, y, flags, o)
            want = expect(bottom, top, x, y, flags, o)
            check(f"{tname} onto {bname} at ({x}, {y}) flags {flags} opacity {o}",
                  isinstance(got, bytes) and got == want, "" if isinstance(got, bytes) else f"code {got}")

for tname in ("1-bit (PIL)", "4-bit", "8-bit (PIL)"):
    for (x, y) in [(0, 0), (-2, 3), (10, -5)]:
        got = run(p_bottom, tops[tname], x, y, 0, 0.5)
        check(f"{tname} onto 8-bit palette at ({x}, {y})", isinstance(got, bytes) and
              got == expect(p_bottom, tops[tname], x, y, 0, 0.5))
for (x, y) in [(0, 0), (3, -2), (-7, 9)]:
    got = run(one_bottom, tops["1-bit (PIL)"], x, y, 0, 1.0)
    check(f"1-bit onto 1-bit at ({x}, {y})", isinstance(got, bytes) and
          got == expect(one_bottom, tops["1-bit (PIL)"], x, y, 0, 1.0))

# Codes: top-down 5, compressed 28, a 16-bit bottom 28, a lying header size 5.
top_down = numpy_dib(list(noise(h, w, 3)), w, 24, top_down=True)
rle_bottom = bytearray(rgb_bottom)
rle_bottom[16:20] = struct.pack("<I", 3)
b16 = numpy_dib(list(noise(H, 2 * W)), W, 16)
bad_size = bytearray(tops["RGB (PIL)"])
bad_size[0:4] = struct.pack("<I", 108)
rle_top = bytearray(tops["8-bit (PIL)"])
rle_top[16:20] = struct.pack("<I", 1)
for name, bottom, top, want in [("top-down top", rgb_bottom, top_down, 5), ("top-down bottom", top_down, tops["RGB (PIL)"], 5),
                                ("bit-field bottom", bytes(rle_bottom), tops["RGB (PIL)"], 28),
                                ("16-bit bottom", b16, tops["RGB (PIL)"], 28), ("header size 108", rgb_bottom, bytes(bad_size), 5),
                                ("RLE top on 8-bit", p_bottom, bytes(rle_top), 28), ("RLE top on 24-bit", rgb_bottom, bytes(rle_top), 28)]:
    got = run(bottom, top, 0, 0, 0, 1.0)
    check(f"{name} gives {want}", got == want, f"got {got if not isinstance(got, bytes) else 'success'}")

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("all passed")
