#!/usr/bin/python3
"""NoirvaneST.exe opened on a photo from its command line and saved through its
own dialogs by the standalone driver (window messages only), in a new prefix:
the first start shows the default skin and size.

The photo run: the driver picks "B&W Negative" and waits for the dialog to name
it; the result is that preset's look (black and white, inverted), upright, with
every tag of the source that the save need not change, one ICC profile and no
exiftool warning; the source is untouched. The Save As runs: a file at the name
the program would write is replaced only when the user says so.

A product without built-in presets (PRODUCT tintvane) is given its look through
a slider instead: the Main sheet's Saturation 82 at its lower end, and the
result is the photo with its colour taken out, upright.

Huelave (PRODUCT huelave) is driven with its own control numbers and its
Exposure slider at the upper end: the result is the photo, upright, brighter.

A 256-control product (PRODUCT keenforge) is driven with its own control
numbers and sharpened hard through the Manual sheet (Sharpen 0 and Radius 2 at
their upper ends): the result is the photo, upright, with more fine detail.
PRODUCT tonarch is brightened through its Global sheet (Brighten 46 at its
upper end, +3 EV): the result is the photo, upright, and brighter.
PRODUCT lumacraft darkens the shadows (Brightness 24 at its lower end): the
result is the photo, upright, changed.

With the option `formats` (after PRODUCT) the photo is also saved as PNG and
as PSD through the type list, and a grey TIFF is opened and saved as TIFF:
each result read back by PIL or tifffile is the photo, upright, with the
product's look, and keeps the source's tags (PNG holds no IPTC). With `16bit`
a 16-bit RGB TIFF is saved as TIFF too and keeps its 16-bit samples.

With `firstdir` only a TIFF is opened whose camera, author and copyright tags
sit in its first directory, with no EXIF directory: saved as JPEG and as TIFF
it keeps them (exiftool), upright with Orientation 1; a copy with damaged
entries keeps its sound tags.

With `lockedfolder` the photo is also saved into a read-only folder: the
program says the image could not be saved, nothing is left in the folder (no file,
no temporary file), the photo is untouched and every settings file the
program had stored is still there and not empty.

usage: st_save_as_check.py PROGRAM.exe standalone_driver.exe SOURCE_ROOT ADOBERGB.ICC SCREENSHOT_DIR [PRODUCT [formats] [16bit] [firstdir] [lockedfolder]]
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageOps

PROGRAM, DRIVER, ROOT, ICC, SHOTS = sys.argv[1:6]
PRODUCT = sys.argv[6] if len(sys.argv) > 6 else "noirvane"
FORMATS = "formats" in sys.argv[7:]
SIXTEEN = "16bit" in sys.argv[7:]
FIRST_DIRECTORY = "firstdir" in sys.argv[7:]
LOCKED_FOLDER = "lockedfolder" in sys.argv[7:]
# Mean and 99.9th percentile, in 8-bit levels, of the 16-bit result against the 8-bit one.
# Huelave's look is Exposure at its top, a curve whose 8-bit steps just above
# black are 8, 6 and 6 levels: the 8-bit run's rounding there, and its auto
# contrast truncating ahead of the curve, weigh that much more. Tonarch's look
# is Brighten at its top (+3 EV), whose 8-bit curve merges the levels near
# black that the 16-bit one keeps apart, and its default mix of three local
# contrasts widens each such step (the render's own depth check allows a mean
# of 2.5 with its curves).
SIXTEEN_BIT_AGREEMENT = {"keenforge": (5.0, 30.0), "huelave": (1.5, 12.0), "tonarch": (2.5, 12.0)}
sys.path.insert(0, os.path.join(ROOT, "tools", "standalone_driver"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_sample_photo  # noqa: E402
import photo_checks  # noqa: E402
from driver_run import drive_program  # noqa: E402

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
PRESET_NAME = "B&W Negative"
# What the driver does to give the photo its look, by product.
LOOK = {"noirvane": [], "tintvane": ["--set", "82:top,81:bottom"], "keenforge": ["--set", "0:bottom,2:bottom"],
        "huelave": ["--set", "8:bottom"],
        "tonarch": ["--set", "46:bottom"],
        "lumacraft": ["--set", "24:top"]}[PRODUCT]
# The 256-control programs: the driver's own options first give the control
# count, and a first start has their client size.
CONTROLS_256 = ("keenforge", "huelave", "tonarch", "lumacraft")
DRIVER_FIRST = ["--controls", "256"] if PRODUCT in CONTROLS_256 else []
FIRST_SIZE = (932, 565) if PRODUCT in CONTROLS_256 else (1008, 700)
# Whether a first start shows the default skin (Lumacraft applies it with its welcome question).
FIRST_SKIN = {"lumacraft": False}.get(PRODUCT, True)
# What a save changes of the photo's tags: the orientation and sizes of the
# pixels turned upright, and what the JPEG encoder writes of its own.
MAY_CHANGE = {"IFD0:Orientation", "ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight", "IFD0:Software",
              "IFD0:ModifyDate", "JFIF"}


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def drive(source, output, shot, *options):
    """Runs the program on `source` and the driver beside it; answers the driver's output."""
    return drive_program([WINE_RUN, PROGRAM, win(source)],
                         [WINE_RUN, DRIVER] + DRIVER_FIRST + [win(output), win(shot)] + LOOK + list(options), 480)


def check_first_start(shot, failures):
    """The prefix is new: the first start shows the default skin ("Photoshop Dark",
    dialog colour 0x393939) at the product's default client size (FIRST_SIZE)."""
    if not os.path.exists(shot):
        failures.append("no screenshot of the first start")
        return
    window = np.asarray(Image.open(shot).convert("RGB")).astype(int)
    wh, ww = window.shape[:2]
    fw, fh = FIRST_SIZE
    if not (fw - 8 <= ww <= fw + 52 and fh - 8 <= wh <= fh + 60):
        failures.append(f"first start: a window of {ww} x {wh}, not the default client size {fw} x {fh}")
    if FIRST_SKIN and np.mean(np.all(window == (0x39, 0x39, 0x39), axis=-1)) < 0.05:
        failures.append("first start: the dialog does not show the default skin")


def photo_run(folder, name, failures, first_start=False, options=(), may_change=frozenset()):
    """One Save As of the sample photo with the negative preset; answers the result's pixels.
    `options` go to the driver (another format), `may_change` adds the tags that format cannot hold."""
    src = os.path.join(folder, "harbour 1.jpg")
    if not os.path.exists(src):
        make_sample_photo.make(src, ICC, 600, 400)
    source_bytes = open(src, "rb").read()
    out = os.path.join(folder, name)
    shot = os.path.join(SHOTS, f"{PRODUCT}_st_photo.bmp")
    if os.path.exists(shot):
        os.remove(shot)
    code, said = drive(src, out, shot, *options)
    if first_start:
        check_first_start(shot, failures)
    titles = [line[6:] for line in said.splitlines() if line.startswith("title ")]
    if PRODUCT == "noirvane":
        if not titles:
            failures.append("the dialog never named the preset")
        elif not titles[-1].endswith(f" - Last Preset: {PRESET_NAME}"):
            failures.append(f"the dialog named another preset than {PRESET_NAME}: {titles[-1]}")
    if open(src, "rb").read() != source_bytes:
        failures.append("the source was changed")
    if code != 0 or not os.path.exists(out):
        failures.append("the driver saved nothing")
        return None
    img = np.asarray(Image.open(out).convert("RGB")).astype(int)
    upright = np.asarray(ImageOps.exif_transpose(Image.open(src)).convert("RGB")).astype(float)
    if PRODUCT == "noirvane":
        if np.abs(img[..., 0] - img[..., 1]).max() > 3 or np.abs(img[..., 1] - img[..., 2]).max() > 3:
            failures.append("the result is not black and white")
        # The negative of the upright photo: it follows the photo's light and dark inverted.
        photo_checks.check_upright(img.astype(float) @ [0.299, 0.587, 0.114], upright @ [0.299, 0.587, 0.114],
                                   "the result", failures, negative=True)
    elif PRODUCT == "keenforge":
        # Sharpened: the photo's light and dark, with more fine detail than the
        # photo (the mean absolute Laplacian of the luminance grows).
        lum, photo = img.astype(float) @ [0.299, 0.587, 0.114], upright @ [0.299, 0.587, 0.114]
        def detail(a):
            return float(np.mean(np.abs(4 * a[1:-1, 1:-1] - a[:-2, 1:-1] - a[2:, 1:-1] - a[1:-1, :-2] - a[1:-1, 2:])))
        print(f"detail {detail(lum):.2f}, the photo's {detail(photo):.2f}")
        if detail(lum) < 1.3 * detail(photo):
            failures.append(f"the result is not sharpened: detail {detail(lum):.2f}, the photo's {detail(photo):.2f}")
        photo_checks.check_upright(lum, photo, "the result", failures)
    elif PRODUCT in ("huelave", "tonarch"):
        # Huelave's Exposure and Tonarch's Brighten at their upper ends: the
        # photo's light and dark, with a higher mean luminance.
        gain = {"huelave": 8, "tonarch": 20}[PRODUCT]
        lum, photo = img.astype(float) @ [0.299, 0.587, 0.114], upright @ [0.299, 0.587, 0.114]
        print(f"mean luminance {lum.mean():.1f}, the photo's {photo.mean():.1f}")
        if lum.mean() < photo.mean() + gain:
            failures.append(f"the result is not brighter: {lum.mean():.1f}, the photo's {photo.mean():.1f}")
        photo_checks.check_upright(lum, photo, "the result", failures)
    elif PRODUCT == "lumacraft":
        lum, photo = img.astype(float) @ [0.299, 0.587, 0.114], upright @ [0.299, 0.587, 0.114]
        change = float(np.abs(lum - photo).mean())
        print(f"mean change {change:.1f}")
        if change < 5:
            failures.append(f"the photo was hardly changed: mean difference {change:.1f}")
        photo_checks.check_upright(lum, photo, "the result", failures)
    else:
        # The colour taken out: the channels' spread a small part of the photo's.
        def spread(a):
            return float(np.mean(a.max(axis=-1) - a.min(axis=-1)))
        print(f"channel spread {spread(img):.1f}, the photo's {spread(upright):.1f}")
        if spread(img) > 0.35 * spread(upright):
            failures.append(f"the result keeps its colour: spread {spread(img):.1f} of the photo's {spread(upright):.1f}")
        photo_checks.check_upright(img.astype(float) @ [0.299, 0.587, 0.114], upright @ [0.299, 0.587, 0.114],
                                   "the result", failures)
    for d in photo_checks.lost_or_changed(photo_checks.tags(src), photo_checks.tags(out), MAY_CHANGE | may_change):
        failures.append(f"{name}: tag {d}")
    t = photo_checks.tags(out)
    if t.get("IFD0:Orientation", 1 if options else None) != 1:
        failures.append(f"{name}: Orientation {t.get('IFD0:Orientation')}")
    for w in photo_checks.warnings(out):
        failures.append(f"{name}: exiftool: {w}")
    if out.endswith(".jpg"):
        segments = photo_checks.icc_segments(out)
        if segments != [(1, 1)]:
            failures.append(f"ICC segments {segments}, not one")
    elif t.get("ICC_Profile:ProfileDescription") != "Adobe RGB (1998)":
        failures.append(f"{name}: the ICC profile was not kept ({t.get('ICC_Profile:ProfileDescription')})")
    return img


# The formats of the type list beyond JPEG: its entry, the start of such a
# file, and the source's tags the format cannot hold.
OTHER_FORMATS = [("png", 3, b"\x89PNG\r\n\x1a\n", {"IPTC"}),
                 ("psd", 4, b"8BPS\x00\x01", set())]


def format_runs(folder, failures):
    """The photo saved as PNG and as PSD, each chosen in the type list."""
    for ext, entry, magic, cannot_hold in OTHER_FORMATS:
        name = f"harbour 1 saved.{ext}"
        photo_run(folder, name, failures, options=("--filter", str(entry)), may_change=frozenset(cannot_hold))
        out = os.path.join(folder, name)
        if os.path.exists(out) and not open(out, "rb").read(len(magic)) == magic:
            failures.append(f"{name} is not a {ext.upper()} file")


def grey_tiff_run(folder, failures):
    """A grey 8-bit TIFF with camera tags and a title opened and saved as TIFF:
    the result, read by tifffile, is the grey photo with the look, one tone in
    every channel, the tags kept; the source untouched."""
    import tifffile
    src = os.path.join(folder, "harbour grey.tif")
    upright = ImageOps.exif_transpose(Image.open(os.path.join(folder, "harbour 1.jpg"))).convert("L")
    upright.save(src, dpi=(300, 300))
    subprocess.run(["exiftool", "-q", "-q", "-overwrite_original", "-Make=Velmora", "-Model=Harbour Test Camera",
                    "-Artist=A. Photographer", "-DateTimeOriginal=2026:05:01 06:12:00",
                    "-XMP-dc:Title=Harbour in grey", src], check=True)
    source_bytes = open(src, "rb").read()
    out = os.path.join(folder, "harbour grey saved.tif")
    code, said = drive(src, out, os.path.join(SHOTS, f"{PRODUCT}_st_grey.bmp"), "--filter", "2")
    if open(src, "rb").read() != source_bytes:
        failures.append("grey TIFF: the source was changed")
    if code != 0 or not os.path.exists(out):
        failures.append("grey TIFF: the driver saved nothing")
        return
    got = tifffile.imread(out)
    print(f"grey TIFF saved: {got.shape} {got.dtype}")
    if got.dtype != np.uint8:
        failures.append(f"grey TIFF: saved with {got.dtype} samples, not 8-bit")
    got = got.astype(float)
    if got.ndim == 3:
        if np.abs(got - got[..., :1]).max() > 2:
            failures.append("grey TIFF: the result is not grey")
        got = got.mean(axis=-1)
    photo_checks.check_upright(got, np.asarray(upright).astype(float), "grey TIFF", failures)
    for d in photo_checks.lost_or_changed(photo_checks.tags(src), photo_checks.tags(out),
                                          MAY_CHANGE | GREY_ENCODING):
        failures.append(f"grey TIFF: tag {d}")
    for w in photo_checks.warnings(out):
        failures.append(f"grey TIFF: exiftool: {w}")


def sixteen_bit_tiff_run(folder, failures):
    """A 16-bit RGB TIFF whose low bytes carry detail, opened and saved as TIFF
    with the look, and the same picture in 8 bits saved alike. libtiff's
    tiffinfo finds 16 bits per sample; read by tifffile the result is the
    8-bit run's result in 16-bit steps (the same render), keeps the fine levels
    (not 8-bit values stretched by 257) and the source's tags."""
    import tifffile
    photo = np.asarray(ImageOps.exif_transpose(Image.open(os.path.join(folder, "harbour 1.jpg"))).convert("RGB"))
    h, w = photo.shape[:2]
    # A ramp below one 8-bit step over the photo: levels an 8-bit path would lose.
    fine = ((np.arange(w)[None, :] * 37 + np.arange(h)[:, None] * 11) % 256)[..., None]
    deep = (photo.astype(np.uint32) * 256 + fine).astype(np.uint16)
    shallow_src = np.round(deep / 257.0).astype(np.uint8)
    src16, src8 = os.path.join(folder, "harbour deep.tif"), os.path.join(folder, "harbour shallow.tif")
    for src, pixels in ((src16, deep), (src8, shallow_src)):
        tifffile.imwrite(src, pixels, photometric="rgb", metadata=None, resolution=(300, 300), resolutionunit="INCH")
        subprocess.run(["exiftool", "-q", "-q", "-overwrite_original", "-Make=Velmora", "-Model=Harbour Test Camera",
                        "-Artist=A. Photographer", "-DateTimeOriginal=2026:05:01 06:12:00",
                        "-XMP-dc:Title=Harbour in 16 bits", src], check=True)
    results = {}
    for src in (src16, src8):
        out = src[:-4] + " saved.tif"
        source_bytes = open(src, "rb").read()
        code, said = drive(src, out, os.path.join(SHOTS, f"{PRODUCT}_st_16bit.bmp"), "--filter", "2")
        if open(src, "rb").read() != source_bytes:
            failures.append(f"{os.path.basename(src)}: the source was changed")
        if code != 0 or not os.path.exists(out):
            failures.append(f"{os.path.basename(src)}: the driver saved nothing")
            return
        results[src] = out
    info = subprocess.run(["tiffinfo", results[src16]], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          check=False).stdout.decode("utf-8", "replace")
    if "Bits/Sample: 16" not in info:
        failures.append("16-bit TIFF: tiffinfo does not find 16 bits per sample: "
                        + " ".join(l.strip() for l in info.splitlines() if "Bits" in l))
    got = tifffile.imread(results[src16])
    shallow = tifffile.imread(results[src8]).astype(float)
    print(f"16-bit TIFF saved: {got.shape} {got.dtype}")
    if got.dtype != np.uint16 or got.shape != deep.shape:
        failures.append(f"16-bit TIFF: saved as {got.shape} {got.dtype}, not {deep.shape} uint16")
        return
    # Values that are whole 8-bit levels times 257: an 8-bit path stretched back.
    # Black and white are such values in any file; clipped samples say nothing.
    inside = (got > 0) & (got < 65535)
    stretched = float(np.mean(got[inside] % 257 == 0)) if inside.any() else 1.0
    levels = len(np.unique(got[..., 1]))
    diff = np.abs(got.astype(float) / 257.0 - shallow)
    print(f"16-bit TIFF: {levels} green levels, {stretched:.3f} of unclipped samples on 8-bit steps "
          f"({1 - inside.mean():.3f} clipped), against the 8-bit run mean {diff.mean():.2f} max {diff.max():.1f}")
    if stretched > 0.05 or levels < 2000:
        failures.append(f"16-bit TIFF: cut to 8 bits ({levels} green levels, {stretched:.3f} on 8-bit steps)")
    # The 8-bit render rounds each step to whole levels: about one level apart on
    # average; a strong sharpening multiplies those half levels by its amount.
    # Where the 8-bit run clipped to black, a curve steep at black lets the
    # 16-bit run resolve levels up to the 8-bit run's first step above black:
    # those samples are held to that step, the rest to the tail bound.
    mean_bound, tail_bound = SIXTEEN_BIT_AGREEMENT.get(PRODUCT, (1.5, 4))
    black = shallow == 0
    first_step = float(shallow[~black].min()) if (~black).any() else 0.0
    lit_tail = float(np.percentile(diff[~black], 99.9)) if (~black).any() else 0.0
    black_tail = float(np.percentile(diff[black], 99.9)) if black.any() else 0.0
    print(f"16-bit TIFF: 99.9th {lit_tail:.1f} levels where the 8-bit run is above black, {black_tail:.1f} where it "
          f"is black ({black.mean():.3f} of samples; its first step above black {first_step:.0f})")
    if diff.mean() > mean_bound or lit_tail > tail_bound or black_tail > max(tail_bound, first_step + 1):
        failures.append(f"16-bit TIFF: not the 8-bit run's render (mean {diff.mean():.2f}, 99.9th {lit_tail:.1f} "
                        f"levels above black, {black_tail:.1f} at black)")
    lum = got.astype(float) @ [0.299, 0.587, 0.114] / 257.0
    photo_lum = photo.astype(float) @ [0.299, 0.587, 0.114]
    if np.abs(lum - photo_lum).mean() < 5:
        failures.append("16-bit TIFF: the photo was hardly changed")
    photo_checks.check_upright(lum, photo_lum, "16-bit TIFF", failures)
    for d in photo_checks.lost_or_changed(photo_checks.tags(src16), photo_checks.tags(results[src16]),
                                          MAY_CHANGE | GREY_ENCODING):
        failures.append(f"16-bit TIFF: tag {d}")
    for w in photo_checks.warnings(results[src16]):
        failures.append(f"16-bit TIFF: exiftool: {w}")


# How a TIFF stores its samples, which a writer chooses for itself, and the
# EXIF tags of compressed data that a TIFF does not allow.
GREY_ENCODING = {"IFD0:BitsPerSample", "IFD0:SamplesPerPixel", "IFD0:PhotometricInterpretation",
                 "IFD0:StripOffsets", "IFD0:StripByteCounts", "IFD0:RowsPerStrip", "IFD0:Compression",
                 "IFD0:PlanarConfiguration", "ExifIFD:ComponentsConfiguration", "ExifIFD:CompressedBitsPerPixel"}


# The photo's tags a scanner or converter writes in a TIFF's first directory.
FIRST_DIRECTORY_TAGS = {271: "Velmora", 272: "Harbour Scan 7", 315: "A. Photographer", 33432: "(c) A. Photographer",
                        306: "2026:05:01 06:12:00", 270: "Harbour at dawn, scanned"}
# What a save writes of its own layout in place of the TIFF's.
LAYOUT = {"IFD0:ImageWidth", "IFD0:ImageHeight"}


def first_directory_runs(folder, failures):
    """A TIFF stored turned (Orientation 6) with its camera, author and
    copyright tags in its first directory and no EXIF directory, saved as JPEG
    and as TIFF: upright, Orientation 1, every tag of the photo kept, no
    exiftool warning. A copy whose Model points past the end and whose Artist
    counts beyond any file saves with the sound tags."""
    import tifffile
    jpg = os.path.join(folder, "harbour 1.jpg")
    if not os.path.exists(jpg):
        make_sample_photo.make(jpg, ICC, 600, 400)
    upright = np.asarray(ImageOps.exif_transpose(Image.open(jpg)).convert("RGB"))
    src = os.path.join(folder, "harbour scan.tif")
    tifffile.imwrite(src, np.rot90(upright, 1), photometric="rgb", metadata=None, software=False,
                     resolution=(300, 300), resolutionunit="INCH",
                     extratags=[(t, "s", 0, v, True) for t, v in FIRST_DIRECTORY_TAGS.items()] + [(274, "H", 1, 6, True)])
    before = photo_checks.tags(src)
    if any(k.startswith("ExifIFD:") for k in before) or before.get("IFD0:Make") != "Velmora":
        failures.append(f"first directory: the fixture is not what it should be ({sorted(before)})")
    damaged = os.path.join(folder, "harbour damaged.tif")
    open(damaged, "wb").write(photo_checks.damaged_first_directory(open(src, "rb").read()))
    for source, ext, options in ((src, "jpg", ()), (src, "tif", ("--filter", "2")), (damaged, "jpg", ())):
        what = f"{os.path.basename(source)} as {ext}"
        out = source[:-4] + " saved." + ext
        code, said = drive(source, out, os.path.join(SHOTS, f"{PRODUCT}_st_first_directory.bmp"), *options)
        if code != 0 or not os.path.exists(out):
            failures.append(f"{what}: the driver saved nothing")
            continue
        img = np.asarray(Image.open(out).convert("RGB")).astype(float) @ [0.299, 0.587, 0.114]
        photo_checks.check_upright(img, upright.astype(float) @ [0.299, 0.587, 0.114], what, failures,
                                   negative=PRODUCT == "noirvane")
        after = photo_checks.tags(out)
        if after.get("IFD0:Orientation", 1) != 1:
            failures.append(f"{what}: Orientation {after.get('IFD0:Orientation')}")
        for w in photo_checks.warnings(out):
            failures.append(f"{what}: exiftool: {w}")
        if source == damaged:
            for k in ("IFD0:Make", "IFD0:Copyright", "IFD0:ImageDescription"):
                if after.get(k) != before.get(k):
                    failures.append(f"{what}: {k} {before.get(k)!r} -> {after.get(k)!r}")
            continue
        for d in photo_checks.lost_or_changed(before, after, MAY_CHANGE | GREY_ENCODING | LAYOUT):
            failures.append(f"{what}: tag {d}")


def save_as_runs(folder, failures):
    """A TIFF open and a file with known bytes at victim.jpg, the type list left
    on its preselected JPEG: the typed name decides the file and its format, and
    a file the program would replace is replaced only after a yes."""
    src = os.path.join(folder, "photo.tif")
    Image.open(os.path.join(folder, "harbour 1.jpg")).save(src)
    victim = os.path.join(folder, "victim.jpg")
    known = b"\xff\xd8 known bytes, not to be lost"
    cases = [
        # typed, answer, the file written, victim.jpg replaced
        ("victim.tif", "yes", os.path.join(folder, "victim.tif"), False),
        ("victim", "no", None, False),
        ("victim", "yes", victim, True),
    ]
    for typed, answer, written, replaced in cases:
        what = f"typed {typed!r}, answered {answer}"
        with open(victim, "wb") as f:
            f.write(known)
        for other in ("victim.tif",):
            if os.path.exists(os.path.join(folder, other)):
                os.remove(os.path.join(folder, other))
        code, said = drive(src, written or victim, os.path.join(SHOTS, f"{PRODUCT}_st_save_as.bmp"),
                           "--type", win(os.path.join(folder, typed)), "--answer", answer)
        asked = [line for line in said.splitlines() if line.startswith("box Confirm Save As|")]
        now = open(victim, "rb").read()
        if replaced != (now != known):
            failures.append(f"{what}: victim.jpg {'kept' if now == known else 'replaced'}")
        if replaced and not now.startswith(b"\xff\xd8\xff"):
            failures.append(f"{what}: victim.jpg is not a JPEG now")
        if typed == "victim" and not any("victim.jpg" in line for line in asked):
            failures.append(f"{what}: the program did not ask before replacing victim.jpg ({asked})")
        if written and written.endswith(".tif"):
            if not os.path.exists(written) or open(written, "rb").read(2) != b"II":
                failures.append(f"{what}: {os.path.basename(written)} is not the TIFF the name asks for")
        if code != 0:
            failures.append(f"{what}: the driver did not get through")


def settings_files():
    """The files the programs of the prefix keep under the user's application data: path -> size."""
    found = {}
    users = os.path.join(os.environ.get("WINEPREFIX", ""), "drive_c", "users")
    for user in os.listdir(users) if os.path.isdir(users) else []:
        roaming = os.path.join(users, user, "AppData", "Roaming")
        for top, _, names in os.walk(roaming):
            for n in names:
                found[os.path.join(top, n)] = os.path.getsize(os.path.join(top, n))
    return found


def locked_folder_run(folder, failures):
    """Save As into a folder the user may not write to (read-only for the
    system): the program says so, leaves nothing there, and loses nothing."""
    src = os.path.join(folder, "harbour 1.jpg")
    source_bytes = open(src, "rb").read()
    locked = os.path.join(folder, "locked")
    os.makedirs(locked)
    os.chmod(locked, 0o555)
    # Root writes into a folder whatever its mode: as root the folder is made immutable.
    as_root = os.geteuid() == 0
    if as_root:
        subprocess.run(["chattr", "+i", locked], check=True)
    stored = settings_files()
    try:
        _, said = drive(src, os.path.join(locked, "harbour locked.jpg"),
                           os.path.join(SHOTS, f"{PRODUCT}_st_locked.bmp"))
        left = os.listdir(locked)
    finally:
        if as_root:
            subprocess.run(["chattr", "-i", locked], check=True)
        os.chmod(locked, 0o755)
    boxes = [line for line in said.splitlines() if line.startswith("box ")]
    print(f"read-only folder: boxes {boxes}, left {left}")
    if left:
        failures.append(f"read-only folder: left in it {left}")
    # The shell's own message for a save that failed (its message 5).
    if boxes != ["box Error|It was not possible to save the image."]:
        failures.append(f"read-only folder: not the one message of a failed save ({boxes})")
    if "saved " in said.replace("nothing saved", ""):
        failures.append("read-only folder: the driver saw a file written")
    if open(src, "rb").read() != source_bytes:
        failures.append("read-only folder: the photo was changed")
    now = settings_files()
    for path, size in stored.items():
        if path not in now:
            failures.append(f"read-only folder: the settings file {os.path.basename(path)} was lost")
        elif size and not now[path]:
            failures.append(f"read-only folder: the settings file {os.path.basename(path)} is empty now")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        folder = os.path.join(tmp, "my photos")
        os.makedirs(folder)
        if FIRST_DIRECTORY:
            first_directory_runs(folder, failures)
            for f in failures:
                print("FAIL " + f)
            sys.exit(1 if failures else 0)
        photo_run(folder, "harbour 1 bw.jpg", failures, first_start=True)
        if LOCKED_FOLDER:
            locked_folder_run(folder, failures)
        save_as_runs(folder, failures)
        if FORMATS:
            format_runs(folder, failures)
            grey_tiff_run(folder, failures)
        if SIXTEEN:
            sixteen_bit_tiff_run(folder, failures)
    for f in failures:
        print("FAIL " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
