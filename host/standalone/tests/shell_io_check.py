#!/usr/bin/python3
"""The shell's reading, writing and batch steps through Rastergem60 under Wine,
checked with exiftool, PIL, OpenCV and numpy.

usage: shell_io_check.py DRIVER.exe SOURCE_ROOT ADOBERGB.ICC
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import cv2
import numpy as np
from PIL import Image, ImageOps

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools",
                                "standalone_driver"))
import make_sample_photo  # noqa: E402  the main job's sample photo, at a small size
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import photo_checks  # noqa: E402

DRIVER, ROOT, ICC = sys.argv[1], sys.argv[2], sys.argv[3]
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(*args, env=None, exe=DRIVER):
    e = dict(os.environ if env is None else env)
    e.setdefault("LANG", "C.UTF-8")
    # With an environment of its own the program runs without the project's DLL folders.
    launcher = [WINE_RUN] if env is None else [os.path.join(os.path.dirname(WINE_RUN), "wine-exe")]
    p = subprocess.run(launcher + [exe] + [str(a) for a in args], env=e, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    out = p.stdout.decode("utf-8", "replace").replace("\r", "")
    if p.returncode not in (0, 1):
        # Neither the driver's success nor its failure: say how it ended, for the failure that follows.
        err = p.stderr.decode("utf-8", "replace").strip().splitlines()[-5:]
        print(f"note: {args[0]} {args[1] if len(args) > 1 else ''} ended with {p.returncode:#x}; "
              f"printed {out.strip().splitlines()}; error output {err}")
    return p.returncode, out


def fact(out, name):
    for line in out.splitlines():
        if line.startswith(name + " "):
            return line[len(name) + 1:]
    return None


def tags(path):
    out = subprocess.run(["exiftool", "-j", "-n", "-G1", "-b", "-struct", path], stdout=subprocess.PIPE,
                         check=True).stdout
    return json.loads(out)[0]


def photo(path):
    make_sample_photo.make(path, ICC, 640, 427)


# Tags that describe the file or its encoding rather than the photograph.
ENCODING_GROUPS = {"ExifTool", "System", "File", "JFIF", "Composite", "PNG", "PNG-pHYs", "Photoshop",
                   "XMP-x", "ICC-header", "ICC_Profile", "ICC-view", "ICC-meas", "IFD1"}
EXPECTED_CHANGES = {"IFD0:Orientation", "ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight",
                    "IFD0:ImageWidth", "IFD0:ImageHeight", "IFD0:BitsPerSample", "IFD0:Compression",
                    "IFD0:PhotometricInterpretation", "IFD0:StripOffsets", "IFD0:SamplesPerPixel",
                    "IFD0:RowsPerStrip", "IFD0:StripByteCounts", "IFD0:PlanarConfiguration",
                    "IFD0:SubfileType", "IFD0:ImageDescription", "IFD0:Software", "IFD0:ModifyDate",
                    "IFD0:YCbCrPositioning", "ExifIFD:ComponentsConfiguration", "IPTC:CurrentIPTCDigest",
                    "IFD0:ThumbnailOffset", "IFD0:ThumbnailLength"}


def photo_tags(t):
    return {k: v for k, v in t.items() if k.split(":")[0] not in ENCODING_GROUPS and k != "SourceFile"}


def jpeg_round_trips(tmp):
    src = os.path.join(tmp, "photo.jpg")
    photo(src)
    upright = np.asarray(ImageOps.exif_transpose(Image.open(src)).convert("RGB")).astype(int)
    before = photo_tags(tags(src))
    for fmt, ext in ((1, "jpg"), (2, "tif"), (3, "png"), (4, "psd")):
        out = os.path.join(tmp, "result." + ext)
        code, text = run("convert", win(src), win(out), fmt)
        check(code == 0 and fact(text, "write") == "1", f"JPEG source written as {ext}")
        if code:
            continue
        check(fact(text, "read") == "427 640 3 1", f"orientation 6 turns 640 x 427 into 427 x 640 ({ext})")
        after = tags(out)
        check(after.get("IFD0:Orientation", 1) == 1 or fmt == 3, f"{ext}: Orientation 1 once the pixels are turned")
        # The turned pixels are those of the upright source (JPEG: within its own loss).
        got = np.asarray(Image.open(out).convert("RGB")).astype(int)
        same = got.shape == upright.shape
        diff = np.abs(got - upright) if same else None
        if fmt == 1:
            # Encoded again at quality 100: a few steps at the sharp edges, none on average.
            good = same and diff.mean() < 1.0 and np.percentile(diff, 99) <= 6
        else:
            good = same and diff.max() <= 2
        check(good, f"{ext}: pixels equal the upright source "
              f"({'mean %.2f max %d' % (diff.mean(), diff.max()) if same else 'shape'})")
        check(after.get("ICC_Profile:ProfileDescription") == "Adobe RGB (1998)", f"{ext}: the ICC profile kept")
        if fmt in (1, 2, 4):
            res = after.get("IFD0:XResolution") or after.get("Photoshop:XResolution") or after.get("JFIF:XResolution")
            check(res == 300, f"{ext}: 300 dpi kept ({res})")
        p = photo_tags(after)
        said = photo_checks.warnings(out)
        check(not said, f"{ext}: exiftool finds nothing to warn about ({said})")
        if fmt == 1:
            segments = photo_checks.icc_segments(out)
            check(segments == [(1, 1)], f"jpg: one ICC profile in one segment ({segments})")
        # Every tag of the photo kept, but those the write must change (PNG holds no IPTC).
        changed = {k for k in set(before) if before.get(k) != p.get(k)}
        if fmt == 1:
            changed |= {k for k in set(p) if before.get(k) != p.get(k)}
        allowed = EXPECTED_CHANGES | ({k for k in before if k.startswith("IPTC:")} if fmt == 3 else set())
        check(changed <= allowed, f"{ext}: only expected tags differ ({sorted(changed - allowed)})")
        if fmt in (2, 4):
            for k in ("IFD0:Make", "IFD0:Model", "IFD0:Artist", "ExifIFD:DateTimeOriginal", "IPTC:Caption-Abstract",
                      "IPTC:Keywords"):
                check(p.get(k) == before.get(k), f"{ext}: {k} kept ({p.get(k)})")
        if fmt in (2, 3, 4):
            check(p.get("XMP-dc:Title") == "Harbour at dawn", f"{ext}: the XMP packet kept ({p.get('XMP-dc:Title')})")
    # No metadata: the profile stays, EXIF and markers go.
    out = os.path.join(tmp, "bare.jpg")
    code, _ = run("convert", win(src), win(out), 1, "nometa=1")
    t = tags(out)
    check(code == 0 and "IFD0:Make" not in t and "IPTC:Caption-Abstract" not in t, "nometa: no EXIF or IPTC")
    check(t.get("ICC_Profile:ProfileDescription") == "Adobe RGB (1998)", "nometa: the ICC profile is still written")


def orientation_sources(tmp):
    """A TIFF with an EXIF block and a PNG with eXIf, both stored turned with
    orientation 6 or 8: read upright once, written back upright with
    Orientation 1 and the camera's tags where other programs read them."""
    jpg = os.path.join(tmp, "photo.jpg")
    photo(jpg)
    stored = np.asarray(Image.open(jpg).convert("RGB"))
    for orientation, turn in ((6, 3), (8, 1)):  # np.rot90 turns counter-clockwise
        want = np.rot90(stored, turn)
        tif = os.path.join(tmp, f"exif{orientation}.tif")
        Image.fromarray(stored).save(tif)
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-tagsfromfile", jpg, "-exif:all",
                        "--ComponentsConfiguration", "--ExifImageWidth", "--ExifImageHeight",
                        f"-Orientation#={orientation}", tif], check=True)
        png = os.path.join(tmp, f"exif{orientation}.png")
        Image.fromarray(stored).save(png)
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-tagsfromfile", jpg, "-exif:all",
                        f"-Orientation#={orientation}", png], check=True)
        for src in (tif, png):
            name = os.path.basename(src)
            before = photo_tags(tags(src))
            for fmt, ext in ((2, "tif"), (3, "png"), (1, "jpg")):
                out = os.path.join(tmp, f"out_{orientation}_{os.path.splitext(name)[1][1:]}.{ext}")
                code, text = run("convert", win(src), win(out), fmt)
                check(code == 0, f"{name} written as {ext}")
                if code:
                    continue
                got = np.asarray(Image.open(out).convert("RGB")).astype(int)
                c0, c180 = photo_checks.orientation_scores(got @ [1, 1, 1], want.astype(int) @ [1, 1, 1])
                good = got.shape == want.shape and (np.abs(got - want).max() <= 2 if fmt != 1 else c0 > 0.98)
                check(good, f"{name} as {ext}: the upright pixels, turned once ({got.shape}, {c0}, {c180})")
                after = tags(out)
                check(after.get("IFD0:Orientation", 1) == 1, f"{name} as {ext}: Orientation 1")
                p = photo_tags(after)
                for k in ("IFD0:Make", "IFD0:Model", "IFD0:Artist", "ExifIFD:DateTimeOriginal"):
                    check(p.get(k) == before.get(k) and before.get(k), f"{name} as {ext}: {k} kept ({p.get(k)})")
                said = photo_checks.warnings(out)
                check(not said, f"{name} as {ext}: exiftool finds nothing to warn about ({said})")


# The photo's own tags of a TIFF's first directory, as a scanner or converter
# writes them (tag number, value).
FIRST_DIRECTORY_TAGS = {271: "Velmora", 272: "Harbour Scan 7", 315: "A. Photographer", 33432: "(c) A. Photographer",
                        306: "2026:05:01 06:12:00", 270: "Harbour at dawn, scanned", 316: "darkroom-pc"}
FIRST_DIRECTORY_NAMES = ("IFD0:Make", "IFD0:Model", "IFD0:Artist", "IFD0:Copyright", "IFD0:ModifyDate",
                         "IFD0:ImageDescription", "IFD0:HostComputer")


def first_directory_sources(tmp):
    """A TIFF whose camera, author and copyright tags sit in its first
    directory with no EXIF directory: they reach every saved format as those
    of the same TIFF with an EXIF directory do; the pixels are turned upright
    once. A damaged copy loses only its damaged tags."""
    import tifffile
    jpg = os.path.join(tmp, "photo.jpg")
    photo(jpg)
    stored = np.asarray(Image.open(jpg).convert("RGB"))
    want = np.rot90(stored, 3)  # Orientation 6: turned clockwise for display
    extra = [(tag, "s", 0, value, True) for tag, value in FIRST_DIRECTORY_TAGS.items()] + [(274, "H", 1, 6, True)]
    plain = os.path.join(tmp, "scan.tif")
    tifffile.imwrite(plain, stored, photometric="rgb", metadata=None, software=False, resolution=(300, 300),
                     resolutionunit="INCH", extratags=extra)
    # The same file with an EXIF directory, the form the shell carried already.
    with_exif = os.path.join(tmp, "scan_exif.tif")
    shutil.copy(plain, with_exif)
    subprocess.run(["exiftool", "-q", "-q", "-overwrite_original", "-ExifIFD:DateTimeOriginal=2026:05:01 06:12:00",
                    with_exif], check=True)
    source = photo_tags(tags(plain))
    check(not any(k.startswith("ExifIFD:") for k in source) and all(source.get(k) for k in FIRST_DIRECTORY_NAMES),
          f"fixture: the tags in the first directory only ({sorted(source)})")
    check("ExifIFD:DateTimeOriginal" in photo_tags(tags(with_exif)), "fixture: the copy has an EXIF directory")

    for fmt, ext in ((1, "jpg"), (2, "tif"), (3, "png"), (4, "psd")):
        got = {}
        for src in (plain, with_exif):
            out = os.path.join(tmp, os.path.basename(src)[:-4] + "_out." + ext)
            code, text = run("convert", win(src), win(out), fmt)
            check(code == 0 and fact(text, "write") == "1", f"{os.path.basename(src)} written as {ext}")
            if code:
                continue
            got[src] = after = tags(out)
            check(after.get("IFD0:Orientation", 1) == 1, f"{os.path.basename(src)} as {ext}: Orientation 1")
            said = photo_checks.warnings(out)
            check(not said, f"{os.path.basename(src)} as {ext}: exiftool finds nothing to warn about ({said})")
        if plain not in got or with_exif not in got:
            continue
        p, e = photo_tags(got[plain]), photo_tags(got[with_exif])
        # What the writer sets itself (a TIFF's own date, description and software) wins in both.
        for k in FIRST_DIRECTORY_NAMES:
            check(p.get(k) == e.get(k), f"{ext}: {k} as from the file with an EXIF directory ({p.get(k)!r}, {e.get(k)!r})")
        for k in ("IFD0:Make", "IFD0:Model", "IFD0:Artist", "IFD0:Copyright"):
            check(p.get(k) == source[k], f"{ext}: {k} kept ({p.get(k)!r})")
        image = np.asarray(Image.open(os.path.join(tmp, "scan_out." + ext)).convert("RGB")).astype(int)
        good = image.shape == want.shape and (np.abs(image - want).max() <= 2 if fmt != 1 else
                                              photo_checks.orientation_scores(image @ [1, 1, 1],
                                                                              want.astype(int) @ [1, 1, 1])[0] > 0.98)
        check(good, f"scan.tif as {ext}: the upright pixels, turned once ({image.shape})")

    # The batch carries them as Save As does.
    outdir = os.path.join(tmp, "batch")
    os.makedirs(outdir)
    code, text = run("batch", win(outdir), "_b", 0, win(plain))
    out = os.path.join(outdir, "scan_b.jpg")
    p = photo_tags(tags(out)) if os.path.exists(out) else {}
    check(fact(text, "failures") == "0" and all(p.get(k) == source[k] for k in FIRST_DIRECTORY_NAMES[:4]),
          f"batch to JPEG: the camera, author and copyright kept ({[p.get(k) for k in FIRST_DIRECTORY_NAMES[:4]]})")

    # Damaged entries: Model's text past the end, Artist's count beyond any
    # file, a first-directory chain that loops. The rest carries, nothing hangs.
    damaged = os.path.join(tmp, "damaged.tif")
    open(damaged, "wb").write(photo_checks.damaged_first_directory(open(plain, "rb").read(), loop=True))
    for fmt, ext in ((1, "jpg"), (2, "tif")):
        out = os.path.join(tmp, "damaged_out." + ext)
        code, text = run("convert", win(damaged), win(out), fmt)
        check(code in (0, 1) and fact(text, "load") is not None, f"damaged TIFF as {ext}: the driver ends (exit {code})")
        if code:
            continue
        p = photo_tags(tags(out))
        check(p.get("IFD0:Make") == source["IFD0:Make"] and p.get("IFD0:Copyright") == source["IFD0:Copyright"],
              f"damaged TIFF as {ext}: the sound tags kept ({p.get('IFD0:Make')!r}, {p.get('IFD0:Copyright')!r})")
        check("IFD0:Model" not in p and "IFD0:Artist" not in p,
              f"damaged TIFF as {ext}: the damaged tags left out ({p.get('IFD0:Model')!r}, {p.get('IFD0:Artist')!r})")
        said = photo_checks.warnings(out)
        check(not said, f"damaged TIFF as {ext}: exiftool finds nothing to warn about ({said})")


def sixteen_bit(tmp):
    h, w = 60, 80
    y, x = np.mgrid[0:h, 0:w]
    img = np.stack([x * 800 + 7, y * 1000 + 3, (x * y * 13) % 65536], -1).astype(np.uint16)
    img[0, 0] = (65535, 0, 32768)
    src = os.path.join(tmp, "deep.tif")
    check(cv2.imwrite(src, img[..., ::-1].copy()), "16-bit TIFF fixture")
    # Read: halved onto the framework's scale; written: scaled back by 65535/32768.
    expect = ((img.astype(np.int64) >> 1) * 65535 // 32768).astype(np.uint16)
    for fmt, ext in ((2, "tif"), (3, "png"), (4, "psd")):
        out = os.path.join(tmp, "deep_out." + ext)
        code, text = run("convert", win(src), win(out), fmt)
        check(code == 0 and fact(text, "read") == f"{w} {h} 3 2", f"16-bit TIFF read with 2-byte samples ({ext})")
        if ext == "psd":
            info = subprocess.run(["identify", "-format", "%z %w %h", out], stdout=subprocess.PIPE).stdout.decode()
            check(info.startswith("16 80 60"), f"psd: 16-bit result ({info})")
            continue
        got = cv2.imread(out, cv2.IMREAD_UNCHANGED)
        check(got is not None and got.dtype == np.uint16 and np.array_equal(got[..., ::-1], expect),
              f"{ext}: 16-bit samples on the full scale")
    out = os.path.join(tmp, "deep_8.tif")
    code, _ = run("convert", win(src), win(out), 2, "eightbit=1")
    got = cv2.imread(out, cv2.IMREAD_UNCHANGED)
    eight = np.where(img >> 1 >= 32768, 255, (img >> 1) >> 7).astype(np.uint8)
    check(code == 0 and got is not None and got.dtype == np.uint8 and np.array_equal(got[..., ::-1], eight),
          "8-bit reduction of a 16-bit TIFF")
    out = os.path.join(tmp, "deep.jpg")
    code, _ = run("convert", win(src), win(out), 1)
    got = cv2.imread(out, cv2.IMREAD_UNCHANGED)
    check(code == 0 and got is not None and got.dtype == np.uint8, "16-bit TIFF saved as JPEG is reduced to 8 bits")


def batch(tmp):
    folder = os.path.join(tmp, "in put")
    os.makedirs(folder)
    outdir = os.path.join(tmp, "out")
    os.makedirs(outdir)
    names = ["one.jpg", "two.png", "three.v2.jpg"]
    for n in names:
        Image.fromarray(np.full((20, 30, 3), 100, np.uint8)).save(os.path.join(folder, n))
    code, text = run("batch", win(outdir) + "\\", "_processed", 0, *[win(os.path.join(folder, n)) for n in names])
    check(code == 0 and fact(text, "failures") == "0", "batch of three: no failures")
    made = sorted(os.listdir(outdir))
    check(made == ["one_processed.jpg", "three.v2_processed.jpg", "two_processed.jpg"], f"batch names {made}")
    code, text = run("batch", "-", "_bw", 2, *[win(os.path.join(folder, n)) for n in names[:2]])
    beside = sorted(f for f in os.listdir(folder) if "_bw" in f)
    check(beside == ["one_bw.png", "two_bw.png"],
          f"use source folders: results beside their sources ({beside}; the driver said {text.splitlines()})")
    # One image that cannot be read is counted; the others are written.
    bad = os.path.join(folder, "broken.jpg")
    with open(bad, "wb") as f:
        f.write(b"not a picture")
    code, text = run("batch", win(outdir), "_again", 0, win(os.path.join(folder, names[0])), win(bad))
    check(fact(text, "failures") == "1" and os.path.exists(os.path.join(outdir, "one_again.jpg")),
          "a batch counts the image it cannot read and goes on")


def bad_input(tmp):
    src = os.path.join(tmp, "good.jpg")
    Image.fromarray(np.full((40, 50, 3), 90, np.uint8)).save(src, quality=90)
    data = open(src, "rb").read()
    cases = []
    trunc = os.path.join(tmp, "truncated.jpg")
    open(trunc, "wb").write(data[: len(data) // 3])
    cases.append(("truncated JPEG", trunc, None))
    text = os.path.join(tmp, "text.jpg")
    open(text, "wb").write(b"GIF89a? no, just words\n" * 20)
    cases.append(("text named .jpg", text, "0"))
    cases.append(("missing file", os.path.join(tmp, "nothing here.jpg"), "0"))
    empty = os.path.join(tmp, "empty.tif")
    open(empty, "wb").close()
    cases.append(("empty TIFF", empty, "0"))
    mislabelled = os.path.join(tmp, "really a png.jpg")
    Image.fromarray(np.full((10, 12, 3), 30, np.uint8)).save(mislabelled, format="PNG")
    cases.append(("PNG named .jpg", mislabelled, "1"))
    odd = os.path.join(tmp, "\u00e9t\u00e9 folder", "caf\u00e9 photo 1.jpg")
    os.makedirs(os.path.dirname(odd))
    shutil.copy(src, odd)
    cases.append(("non-ASCII path with spaces", odd, "1"))
    for what, path, expected in cases:
        out = os.path.join(tmp, "bad_out.tif")
        code, text = run("convert", win(path), win(out), 2)
        load = fact(text, "load")
        check(load is not None and (expected is None or load == expected), f"{what}: load {load} (exit {code})")
    # The non-ASCII name written next to its source.
    out = os.path.join(os.path.dirname(odd), "r\u00e9sultat 1.png")
    code, text = run("convert", win(odd), win(out), 3)
    check(code == 0 and os.path.exists(out), "a non-ASCII output name")

    # A write that fails leaves the old file byte-identical.
    target = os.path.join(tmp, "keep.jpg")
    shutil.copy(src, target)
    os.makedirs(target + ".~wr")  # the temporary file cannot be made
    code, text = run("convert", win(src), win(target), 1)
    check(fact(text, "write") == "0" and open(target, "rb").read() == data, "failed write: the old file unchanged")
    code, text = run("convert", win(src), win(os.path.join(tmp, "no such folder", "x.jpg")), 1)
    check(fact(text, "write") == "0", "a folder that does not exist: nothing written")
    # A directory in the target's place is never replaced.
    folder_target = os.path.join(tmp, "a folder.tif")
    os.makedirs(folder_target)
    code, text = run("convert", win(src), win(folder_target), 2)
    check(fact(text, "write") == "0" and os.path.isdir(folder_target) and not os.path.exists(folder_target + ".~wr"),
          "a folder in the target's place: nothing replaced, no temporary left")


def resolution_units(tmp):
    # A PNG's pixels per metre reach the other formats as dots per inch.
    src = os.path.join(tmp, "dense.png")
    Image.fromarray(np.full((16, 20, 3), 120, np.uint8)).save(src, dpi=(300, 300))
    for fmt, ext in ((1, "jpg"), (2, "tif"), (4, "psd")):
        out = os.path.join(tmp, "dense." + ext)
        code, text = run("convert", win(src), win(out), fmt)
        t = tags(out)
        res = t.get("IFD0:XResolution") or t.get("JFIF:XResolution") or t.get("Photoshop:XResolution")
        check(code == 0 and fact(text, "resolution") == "300 300" and res == 300, f"300 dpi PNG as {ext}: {res}")
    out = os.path.join(tmp, "dense_again.png")
    code, _ = run("convert", win(src), win(out), 3)
    ppm = tags(out).get("PNG-pHYs:PixelsPerUnitX")
    check(code == 0 and ppm is not None and abs(ppm - 11811) <= 1, f"PNG to PNG keeps 11811 pixels per metre ({ppm})")


def missing_libraries(tmp):
    alone = os.path.join(tmp, "alone")
    os.makedirs(alone)
    exe = os.path.join(alone, "shell_io_driver.exe")
    shutil.copy(DRIVER, exe)
    env = {k: v for k, v in os.environ.items() if k not in ("WINEDLLPATH", "WINEPATH")}
    env.setdefault("WINEPREFIX", os.path.join(ROOT, "build", "wineprefix"))
    env.setdefault("WINEDEBUG", "-all")
    code, text = run("libraries", env=env, exe=exe)
    boxes = [l for l in text.splitlines() if l.startswith("box ")]
    check("box Could not load Rastergem60.dll.||Please reinstall the product." in boxes, f"missing library box {boxes}")
    check("box Could not load Negafold.dll." in boxes, "missing RAW library box")
    check(fact(text, "imaging") == "0" and fact(text, "raw") == "0", "both report failure")


def mask_keeps_metadata(tmp):
    """A brush mask read beside the open photo leaves the photo's metadata to its Save As."""
    src = os.path.join(tmp, "photo.jpg")
    photo(src)
    before = photo_tags(tags(src))
    grey = Image.fromarray((np.arange(64 * 48) % 256).astype(np.uint8).reshape(48, 64), "L")
    exif = Image.Exif()
    exif[0x013B] = "Mask painter"  # Artist
    exif[0x010F] = "Other camera"  # Make
    masks = {"jpg": os.path.join(tmp, "mask.jpg"), "png": os.path.join(tmp, "mask.png")}
    grey.convert("RGB").save(masks["jpg"], quality=90, exif=exif.tobytes(), dpi=(72, 72))
    from PIL import PngImagePlugin
    info = PngImagePlugin.PngInfo()
    info.add_itxt("XML:com.adobe.xmp", '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
                  'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
                  'xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt><rdf:li xml:lang="x-default">'
                  'Mask</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>')
    grey.save(masks["png"], pnginfo=info, dpi=(72, 72))
    for mask_ext, mask in masks.items():
        for fmt, ext in ((1, "jpg"), (2, "tif")):
            out = os.path.join(tmp, f"result_{mask_ext}.{ext}")
            code, text = run("convert", win(src), win(out), fmt, "mask=" + win(mask))
            what = f"{mask_ext} mask, saved as {ext}"
            check(code == 0 and fact(text, "mask") == "1" and fact(text, "write") == "1", f"{what}: read and written")
            if code:
                continue
            kept = [line for line in text.splitlines() if line.startswith("kept ")]
            check(len(kept) == 2 and kept[0] == kept[1], f"{what}: the kept record is unchanged ({kept})")
            after = tags(out)
            p = photo_tags(after)
            check(after.get("ICC_Profile:ProfileDescription") == "Adobe RGB (1998)", f"{what}: the ICC profile kept")
            res = after.get("IFD0:XResolution") or after.get("JFIF:XResolution")
            check(res == 300, f"{what}: 300 dpi kept ({res})")
            for k in ("IFD0:Make", "IFD0:Artist", "ExifIFD:DateTimeOriginal", "IPTC:Caption-Abstract", "IPTC:Keywords"):
                check(p.get(k) == before.get(k), f"{what}: {k} kept ({p.get(k)})")
            check(p.get("XMP-dc:Title") == "Harbour at dawn", f"{what}: the XMP packet kept ({p.get('XMP-dc:Title')})")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        for step in (jpeg_round_trips, orientation_sources, first_directory_sources, mask_keeps_metadata, sixteen_bit,
                     batch, bad_input, resolution_units, missing_libraries):
            part = os.path.join(tmp, step.__name__)
            os.makedirs(part)
            step(part)
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
