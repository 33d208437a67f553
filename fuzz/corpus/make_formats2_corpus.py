#!/usr/bin/python3
"""Writes the seed corpus of the formats2 fuzz target: small GIF (still,
animated, interlaced, transparent), TGA (raw, run-length, colour-mapped),
PCX (1, 8, 24 bits), WBMP, PBM/PGM/PPM, ICO and Photo CD files, each behind the byte that
picks its reader (0 GIF, 1 TGA, 2 PCX, 3 WBMP, 4 PNM, 5 the generic reader, 6 ICO, 7 Photo CD)."""
import io
import pathlib
import random

from PIL import Image

here = pathlib.Path(__file__).parent / "formats2"
here.mkdir(exist_ok=True)
random.seed(11)


def save(name, selector, data):
    (here / name).write_bytes(bytes([selector]) + data)


def encoded(im, fmt, **kw):
    b = io.BytesIO()
    im.save(b, fmt, **kw)
    return b.getvalue()


def noise(mode, w, h, colours=256):
    n = {"P": 1, "L": 1, "RGB": 3, "RGBA": 4}[mode] * w * h
    im = Image.frombytes(mode, (w, h), bytes(random.randrange(colours) for _ in range(n)))
    if mode == "P":
        im.putpalette([random.randrange(256) for _ in range(768)])
    return im


frames = [noise("P", 9, 7, 16) for _ in range(3)]
gif_anim = encoded(frames[0], "GIF", save_all=True, append_images=frames[1:], duration=[10, 20, 30], loop=2,
                   transparency=3, disposal=[1, 2, 3])
gif_still = encoded(noise("P", 17, 5), "GIF", interlace=True)
for sel in (0, 5):
    save(f"gif_anim_{sel}", sel, gif_anim)
    save(f"gif_still_{sel}", sel, gif_still)
save("tga_rgb", 1, encoded(noise("RGB", 7, 5), "TGA"))
save("tga_rle", 1, encoded(noise("RGBA", 7, 5, 3), "TGA", rle=True))
save("tga_p", 1, encoded(noise("P", 7, 5), "TGA"))
save("tga_grey_top", 1, encoded(noise("L", 7, 5), "TGA", orientation=1))
save("tga_generic", 5, encoded(noise("RGB", 4, 3), "TGA"))
save("pcx_rgb", 2, encoded(noise("RGB", 9, 4, 4), "PCX"))
save("pcx_p", 2, encoded(noise("P", 9, 4), "PCX"))
save("pcx_1", 2, encoded(noise("L", 9, 4).convert("1"), "PCX"))
save("wbmp", 3, bytes([0, 0, 10, 2, 0xC0, 0x40, 0x3F, 0xC0]))
save("pbm_plain", 4, b"P1\n5 2\n1 0 0 0 1\n0 1 1 1 0\n")
save("pbm_raw", 4, b"P4\n10 2\n" + bytes([0xA5, 0xC0, 0x5A, 0x40]))
save("pgm_16", 4, b"P5\n3 1\n1023\n" + bytes([0, 1, 3, 255, 2, 0]))
save("pgm_plain", 4, b"P2 2 2 1000 0 999 1000 5\n")
save("ppm_raw", 4, b"P6 2 1 255\n" + bytes(range(6)))
save("ppm_plain", 4, b"P3 1 1 255 1 2 3\n")
save("ico", 6, encoded(noise("RGBA", 16, 16), "ICO", sizes=[(16, 16)], bitmap_format="bmp"))
pack = bytearray(8192 + 192 * 128 * 3 // 2)
pack[2048:2052] = b"PCDS"
pack[3586] = 1
for i in range(8192, len(pack)):
    pack[i] = random.randrange(256)
save("pcd_pack", 7, bytes(pack))
overview = bytearray(10240 + 36864)
overview[0:7] = b"PCD_OPA"
overview[11] = 1
overview[12] = 3
save("pcd_overview", 7, bytes(overview))
save("ico_p", 6, encoded(noise("RGBA", 8, 8), "ICO", sizes=[(8, 8)], bitmap_format="bmp"))
save("ico_png", 6, encoded(noise("RGBA", 12, 12), "ICO", sizes=[(12, 12), (24, 24)]))  # PNG frames
