#!/usr/bin/python3
"""Writes the seed corpora of the readers' fuzz targets (fuzz/parsers/): the
settings and dialog files, preset files, language files and script parameters,
each as the program writes them and in a few damaged forms."""
import hashlib
import pathlib
import struct

here = pathlib.Path(__file__).parent
root = here.parent.parent


def write(target, seeds):
    out = here / target
    out.mkdir(exist_ok=True)
    for old in out.iterdir():
        old.unlink()
    for data in seeds:
        (out / hashlib.sha1(data).hexdigest()).write_bytes(data)


def lines(values, end=b"\r\n"):
    return b"".join(str(v).encode() + end if not isinstance(v, bytes) else v + end for v in values)


# ---- settings and dialog files -------------------------------------------------------
def dialog(checks=3, end=b"\r\n"):
    v = [b"NoirvaneSettings", 1008, 700, 0, 0, 2, b"C:\\Users\\me\\mine.nvp", 4] + [0] * 5
    v += [i * 7 - 100 for i in range(90)] + [checks] + [i % 2 for i in range(checks)]
    return lines(v, end)


def store_record(base, points):
    v = [base + c for c in range(310)]
    for k in range(7):
        v += [points] + [(i * 23) % 160 for i in range(2 * points)]
    v += [-i for i in range(45 + 63 + 12)]
    return v


def store(sets, selector):
    v = [b"NoirvaneSettings", sets, selector]
    for s in range(sets):
        v += store_record(s * 1000, 2 + s)
    return lines(v)


good_dialog = dialog()
settings = [
    good_dialog, dialog(22, b"\n"), lines([b"Short", 700, 500, 710, 510]),
    good_dialog[: len(good_dialog) // 2], good_dialog.replace(b"\r\n1008\r\n", b"\r\nwide\r\n"),
    dialog(0)[:-3] + b"2147483647\r\n", store(3, 1), store(1, 0), store(3, 5)[:4000],
    b"Skin1.1\r\n3\r\n16777215\r\n", b"Skin1.0\r\n6\r\n0\r\n", b"Skin1.1\r\nblue\r\n-1\r\n",
    bytes(range(256)),
]
write("settings_files", settings)

# ---- language files -------------------------------------------------------------------
lang = root / "products" / "noirvane" / "data" / "lang"
language = [(lang / n).read_bytes()[:3000] for n in ("ENGLISHCONTROLS.TXT", "GERMANTEXT2.TXT", "ENGLISHTEXT.TXT")]
language += [b"12:Hello\r\n13:World\\second line\r\nx5:above\r\n1:again\r\n", b"1234:four\n:\n::\n5:a:b",
             b"7:" + b"long " * 300 + b"\n", bytes(range(256))]
write("language_files", language)

# ---- preset files ---------------------------------------------------------------------
nvp = lines([b"Noirvane2.0", 3, b"gFX1BW", 8, 7, 75, 99, 128, 64, 0, 0, 0,
             b"gGenTone", 12, 1, 2, 3, 4, 5, 6, 0, 0, 80, 70, 159, 159,
             b"gFX1Aging", 12] + list(range(12)), b"\n")
selective = lines([b"Noirvane2.0", 1, b"gSelBrightness", 83] + [i % 50 for i in range(83)], b"\n")
nvx = lines([b"Noirvane Preset"] + [(i * 37) % 300 - 20 for i in range(270)])
acv = struct.pack(">HH", 4, 4) + b"".join(struct.pack(">H", 3) + struct.pack(">6H", 0, 0, 128, 100, 255, 255)
                                          for _ in range(4))
presets = [nvp, selective, nvx, acv, nvp[: len(nvp) // 2], nvp.replace(b"\n12\n", b"\n99999\n", 1),
           b"mine.nvp", b"caf?.nvx", bytes(range(256))]
write("preset_files", presets)

# Tintvane: tone with a curve, a selective block, the grad, an old-style group number, curves files.
tnp = lines([b"Tintvane1.0", 4, b"gGenTone", 14, 0, 20, 30, 30, 0, 1, 0, 0, 80, 70, 120, 140, 159, 159,
             b"gSelHue", 83] + [i % 50 - 20 for i in range(83)] +
            [b"gFX1Grad", 14, 0, 0, 50, 0, 128, 0, 0, 128, 255, 0, 0, 5592575, 65280, 16711680,
             b"23", 16] + list(range(16)))
tv_acv = struct.pack(">HH", 4, 5) + b"".join(struct.pack(">H", 16) + struct.pack(">32H", *[k * 17 for k in range(16)
                                             for _ in range(2)]) for _ in range(5))
write("tintvane_presets", [tnp, tv_acv, acv, tnp[: len(tnp) // 3], tnp.replace(b"\n14\r", b"\n15\r", 1),
                           tnp.replace(b"gFX1Grad", b"gFX1Gradx"), tv_acv[:40], bytes(range(256))])


# ---- script parameters ------------------------------------------------------------------
def key(k):
    return struct.unpack("<I", k[::-1])[0]


def value(k):
    return struct.pack("<IB", key(k), 1)


def text(k, t, length=None):
    return struct.pack("<IBB", key(k), 0, len(t) if length is None else length) + t


script = [
    value(b"0012") + value(b"0399") + text(b"t000", b"3,0,0,80,80,159,159,") + text(b"t010", b"1,2,3,4,5,"),
    text(b"t034", b"-5,+6,16777215,") + text(b"t001", b"2,0,0,"),            # a curve a point short
    text(b"t002", b"1234567890,") + value(b"ctl0") + value(b"\xff\xff\xff\xff"),
    text(b"t005", b"7,", 255), bytes(range(256)),
]
write("script_params", script)


# ---- Keenforge preset, settings and dialog files ----------------------------------------
kf_preset = lines([b"Keenforge2.0", 1, 1] + [(i * 37) % 300 - 20 for i in range(240)] + [b""], b"\n")
kf_settings = lines([b"Keenforge2.0", 3, 2] + [(i * 13) % 256 for i in range(720)] + [b"C:\\own\\mine.kfp"], b"\r\n")
kf_v1 = lines([b"Keenforge1.0", 118] + list(range(118)))
kf_dialog = lines([b"Keenforge2.10", 529, 332, 0, 0, 1] + [i % 3 for i in range(56)])
write("keenforge_presets", [kf_preset, kf_settings, kf_v1, kf_dialog, kf_settings[: len(kf_settings) // 2],
                            kf_preset.replace(b"\n1\n1\n", b"\n1\n99999999999\n", 1),
                            kf_settings.replace(b"\r\n3\r\n", b"\r\n4\r\n", 1), b"Keenforge2.0\n", bytes(range(256))])


# ---- Hushgrain preset, settings and dialog files, and EXIF blocks ------------------------
hg_preset = lines([b"Hushgrain1.0", 1, 1] + [(i * 37) % 300 - 20 for i in range(200)], b"\n")
hg_settings = lines([b"Hushgrain1.0", 3, 2] + [(i * 13) % 256 for i in range(600)], b"\r\n")
hg_dialog = lines([b"Hushgrain1.0", 600, 400, 0, 0, 1, b"C:\\own\\mine.hgp", 100, 80, 0, 0, 0, 0]
                  + [i % 3 for i in range(56)], b"\n")
write("hushgrain_presets", [hg_preset, hg_settings, hg_dialog, hg_settings[: len(hg_settings) // 2],
                            hg_preset.replace(b"\n1\n1\n", b"\n1\n99999999999\n", 1),
                            hg_preset.replace(b"Hushgrain1.0", b"Keenforge2.0", 1),
                            hg_settings.replace(b"\r\n3\r\n", b"\r\n4\r\n", 1), b"Hushgrain1.0\n",
                            hg_dialog.replace(b"\nNone\n", b"\n" + b"x" * 600 + b"\n"), bytes(range(256))])


# ---- Lumacraft preset, settings and dialog files ----------------------------------------
lc_values = [(i * 37) % 300 - 20 for i in range(256)]
lc_studio = lines([b"Lumacraft1.01", 2] + lc_values[1:] + [2] + [7500, 5000, 2000, 0, 0, 255, 0, 100,
                  -300, 12000, 10, 20, 30, 40, 50, 60] + [b"C:\\own\\mine.lcp"], b"\n")
lc_colours = lines([b"Lumacraft1.01", 9] + lc_values[1:] + list(range(24)) + [b""], b"\r\n")
lc_plain = lines([b"Lumacraft1.0", 5] + lc_values[1:] + [b""], b"\n")
lc_dialog = lines([b"Lumacraft3.10", 600, 400, 0, 0, 3] + [i % 3 for i in range(56)])
write("lumacraft_presets", [lc_studio, lc_colours, lc_plain, lc_dialog, lc_studio[: len(lc_studio) // 2],
                            lc_studio.replace(b"\n2\n7500\n", b"\n99999\n7500\n", 1),
                            lc_studio.replace(b"\n2\n7500\n", b"\n-2\n7500\n", 1),
                            lc_studio.replace(b"\n2\n7500\n", b"\n3\n7500\n", 1), b"Lumacraft1.01\n",
                            bytes(range(256))])

def tiff(big, ifds, texts):
    """A TIFF block: ifds is a list of (offset, [(tag, type, count, value)], next); texts (offset, bytes)."""
    e = ">" if big else "<"
    size = max([o + 6 + 12 * len(en) for o, en, _ in ifds] + [o + len(t) for o, t in texts] + [8])
    b = bytearray(size)
    b[0:8] = (b"MM" if big else b"II") + struct.pack(e + "HI", 42, ifds[0][0] if ifds else 0)
    for off, entries, nxt in ifds:
        struct.pack_into(e + "H", b, off, len(entries))
        for i, (tag, typ, count, value) in enumerate(entries):
            at = off + 2 + 12 * i
            struct.pack_into(e + "HHI", b, at, tag, typ, count)
            if typ == 3 and count == 1:
                struct.pack_into(e + "HH", b, at + 8, value, 0)
            else:
                struct.pack_into(e + "I", b, at + 8, value)
        struct.pack_into(e + "I", b, off + 2 + 12 * len(entries), nxt)
    for off, t in texts:
        b[off:off + len(t)] = t
    return bytes(b)


def camera(big, iso_type=3, loop=False, exif_at=200):
    ifd0 = (8, [(271, 2, 6, 400), (272, 2, 13, 420), (34665, 4, 1, exif_at)], 300)
    exif = (200, [(34855, iso_type, 1, 1600), (40965, 4, 1, 260)], 0)
    interop = (260, [(1, 2, 4, 0x00393852)], 0)
    ifd1 = (300, [(259, 3, 1, 6)], 8 if loop else 0)
    return tiff(big, [ifd0, exif, interop, ifd1], [(400, b"Canon\0"), (420, b"Canon EOS 5D\0")])


hg_exif = [camera(False), camera(True), camera(False, 4), camera(True, loop=True), camera(False, exif_at=8),
           camera(False)[:210], tiff(False, [(8, [(272, 2, 0xFFFFFFFF, 16)], 0)], []),
           tiff(True, [(8, [(272, 2, 40, 0xFFFFFFF0)], 0xFFFFFFF0)], []),
           tiff(False, [(8, [], 8)], []), b"II*\0\xff\xff\xff\xff", b"MM\0*\0\0\0\x08\xff\xff", bytes(range(256))]
write("hushgrain_exif", hg_exif)


def photo_tiff(big, count=None, make_at=200, nxt=0, exif=False):
    """A TIFF's first directory as scanners write it: layout and photo tags, no EXIF directory."""
    entries = [(256, 3, 1, 4), (271, 2, 8, make_at), (272, 2, 13, 220), (274, 3, 1, 6), (282, 5, 1, 240),
               (296, 3, 1, 2), (315, 2, 16, 260), (33432, 2, 12, 280)] + ([(34665, 4, 1, 8)] if exif else [])
    b = bytearray(tiff(big, [(8, entries, nxt)], [(200, b"Velmora\0"), (220, b"Harbour Cam\0\0"),
                                                  (240, struct.pack(">II" if big else "<II", 300, 1)),
                                                  (260, b"A. Photographer\0"), (280, b"(c) Velmora\0")]))
    if count is not None:
        struct.pack_into(">H" if big else "<H", b, 8, count)
    return bytes(b)


write("tiff_photo_tags", [photo_tiff(False), photo_tiff(True), photo_tiff(False, exif=True), photo_tiff(True, count=900),
                          photo_tiff(False, make_at=0xFFFFFFF0), photo_tiff(True, nxt=8), photo_tiff(False)[:150],
                          tiff(False, [(8, [(270, 2, 0xFFFFFFFF, 16)], 0)], []), b"II*\0\xff\xff\xff\xff",
                          b"MM\0+\0\0\0\x08", bytes(range(256))])
