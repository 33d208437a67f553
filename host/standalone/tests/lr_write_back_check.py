#!/usr/bin/python3
"""NoirvaneLR.exe started as a photo manager starts it, with three files on its
command line, and driven through its windows by the standalone driver: each
image gets its own preset, then OK writes every file back in place in the
format its name calls for; a second run that ends with Cancel leaves every
file byte-identical.

A product without built-in presets (PRODUCT tintvane) gives each image its own
look through the sliders of the Main sheet instead; a 256-control product
(PRODUCT keenforge) is driven with its own control numbers and sliders.

With `firstdir` (after PRODUCT) only a TIFF is handed over whose camera,
author and copyright tags sit in its first directory, with no EXIF directory:
OK writes it back upright with those tags.

usage: lr_write_back_check.py PROGRAM.exe standalone_driver.exe SOURCE_ROOT ADOBERGB.ICC SCREENSHOT_DIR [PRODUCT [firstdir]]
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

import cv2
import numpy as np
from PIL import Image, ImageOps

PROGRAM, DRIVER, ROOT, ICC, SHOTS = sys.argv[1:6]
PRODUCT = sys.argv[6] if len(sys.argv) > 6 else "noirvane"
FIRST_DIRECTORY = "firstdir" in sys.argv[7:]
sys.path.insert(0, os.path.join(ROOT, "tools", "standalone_driver"))
import make_sample_photo  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import photo_checks  # noqa: E402
from driver_run import drive_program  # noqa: E402

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
# Three presets of the built-in list, one per image.
PRESETS = {"noirvane": ["9", "17", "25", "33"],
           # The colour taken out (Saturation 82 down, its Intensity 81 up), the
           # saturation raised, the brightness (20) up and down: looks that
           # change every pixel, each image with an eraser stroke of its own
           # across the preview at its own height, which takes the look out of
           # its brush mask there.
           "tintvane": ["set:82:top,81:bottom;erase:0.35", "set:82:bottom;erase:0.45", "set:20:bottom;erase:0.55",
                        "set:20:top;erase:0.65"],
           # Sharpen and its radius at their upper ends, the glow up, the glow
           # down, the surface softened.
           "keenforge": ["set:0:bottom,2:bottom", "set:20:bottom", "set:20:top", "set:11:bottom"],
           # Exposure up, exposure down, exposure up with the saturation down,
           # the sensitivity up.
           "huelave": ["set:8:bottom", "set:8:top", "set:8:bottom,55:top", "set:13:bottom"],
           # The shadows darkened, their local contrast up, their amplification down and up.
           "lumacraft": ["set:24:top", "set:20:bottom", "set:23:top", "set:23:bottom"]}[PRODUCT]
# The product's folder in the user's roaming folder.
FOLDER = {"noirvane": "Noirvane2", "tintvane": "Tintvane1", "keenforge": "Keenforge2", "huelave": "Huelave3",
          "lumacraft": "Lumacraft2"}[PRODUCT]
# The 256-control programs.
CONTROLS_256 = ("keenforge", "huelave", "lumacraft")
# The driver's own options first: the control count of a 256-control program.
DRIVER_FIRST = ["--controls", "256"] if PRODUCT in CONTROLS_256 else []
# Tintvane's first start asks whether to switch to Easy mode: No keeps the
# Advanced mode, whose Mask sheet the brush strokes need.
if PRODUCT == "tintvane":
    DRIVER_FIRST += ["--first-answer", "no"]
# The mean difference from the photo that shows the effect applied: a
# sharpening product changes edges, not every pixel.
EFFECT_MIN = 2.0 if PRODUCT in CONTROLS_256 else 8.0
KEY = r"HKCU\Software\Velmora\Standalone"


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def shared_settings():
    """The write-back options of the shared key as a first run finds them."""
    for name, value in (("batch8bit", 0), ("batchSRGB", 0), ("batchNoMeta", 0), ("batchNoEffect", 0),
                        ("filterIndividual", 1), ("batchQuality", 40)):
        subprocess.run([WINE_RUN, "reg", "add", KEY, "/v", name, "/t", "REG_DWORD", "/d", str(value), "/f"],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)


def make_files(folder):
    """Camera-like files as a photo manager hands them over, each stored turned
    with its EXIF orientation to put it upright: a JPEG (orientation 8), a
    16-bit TIFF with an EXIF block (6), a PNG with eXIf (6) and an 8-bit TIFF
    made from the JPEG by ImageMagick with the EXIF block copied in (8).
    Answers the paths and the upright photo (RGB, by PIL from the JPEG)."""
    jpg = os.path.join(folder, "harbour one.jpg")
    make_sample_photo.make(jpg, ICC, 300, 200)
    quiet(["exiftool", "-q", "-overwrite_original", "-Orientation#=8", jpg])
    stored = np.asarray(Image.open(jpg).convert("RGB"))
    tif = os.path.join(folder, "harbour two.tif")
    cv2.imwrite(tif, cv2.cvtColor(stored, cv2.COLOR_RGB2BGR).astype(np.uint16) * 257)
    copy_exif(jpg, tif, 6)
    png = os.path.join(folder, "harbour three.png")
    Image.fromarray(stored).save(png)
    copy_exif(jpg, png, 6)
    tif8 = os.path.join(folder, "harbour four.tif")
    quiet(["convert", jpg, "-strip", tif8])
    copy_exif(jpg, tif8, 8)
    return [jpg, tif, png, tif8]


def quiet(command):
    subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)


def copy_exif(jpg, to, orientation):
    # The EXIF block as exiftool copies it into a TIFF or PNG (less the tags of
    # compressed data, which a TIFF does not allow).
    quiet(["exiftool", "-q", "-overwrite_original", "-tagsfromfile", jpg, "-exif:all", "--ComponentsConfiguration",
           "--ExifImageWidth", "--ExifImageHeight", f"-Orientation#={orientation}", to])
    quiet(["exiftool", "-q", "-overwrite_original", "-ExifIFD:ComponentsConfiguration=", to])


def upright(stored, orientation):
    """The photo as it should look: the stored pixels turned as PIL reads the orientation."""
    img = Image.fromarray(stored)
    img.getexif()[0x0112] = orientation
    return np.asarray(ImageOps.exif_transpose(img).convert("RGB"))


def run(files, answer, shot, presets=None):
    code, said = drive_program([WINE_RUN, PROGRAM] + [win(f) for f in files],
                               [WINE_RUN, DRIVER] + DRIVER_FIRST + ["--lr", answer, win(shot)] +
                               (presets or PRESETS[:len(files)]), 600)
    return code == 0, said


def exif(path):
    return json.loads(subprocess.run(["exiftool", "-j", "-n", "-G1", path], stdout=subprocess.PIPE,
                                     check=True).stdout)[0]


def pixels(path):
    img = cv2.imread(path, cv2.IMREAD_UNCHANGED)
    return cv2.cvtColor(img, cv2.COLOR_BGR2RGB)


def product_files():
    """Noirvane's own files in the prefix's roaming folder, which OK writes (its
    preview sets): kept aside and put back, so that the product's other tests
    start from what they expect."""
    return glob.glob(product_folder_pattern())


def skin_files():
    """The editions' skin files one level up, with their bytes (None: absent)."""
    found = {}
    for velmora in glob.glob(os.path.join(os.path.dirname(product_folder_pattern()), "")):
        for name in ("skinST.ini", "skinLR.ini", "skin.ini"):
            path = os.path.join(velmora, name)
            found[path] = open(path, "rb").read() if os.path.exists(path) else None
    return found


def product_folder_pattern():
    prefix = os.environ.get("VM_WINEPREFIX", os.path.join(ROOT, "build", "wineprefix"))
    return os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming", "Velmora", FOLDER)


def main():
    folders = product_files()
    skins = skin_files()
    with tempfile.TemporaryDirectory() as keep:
        kept = []
        for i, folder in enumerate(folders):
            shutil.copytree(folder, os.path.join(keep, str(i)))
            kept.append((folder, os.path.join(keep, str(i))))
        saved_key = os.path.join(keep, "standalone.reg")
        had_key = subprocess.run([WINE_RUN, "reg", "export", KEY, win(saved_key)], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        try:
            failures = check()
            # The LR edition keeps its look in its own skin file.
            after = skin_files()
            for path, was in skins.items():
                if os.path.basename(path) == "skinST.ini" and after.get(path) != was:
                    failures.append("the LR edition wrote the ST edition's skin file")
            if not any(os.path.basename(p) == "skinLR.ini" and b is not None for p, b in after.items()):
                failures.append("the LR edition wrote no skinLR.ini")
        finally:
            # The shared settings as they were before this run.
            quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run([WINE_RUN, "reg", "delete", KEY, "/f"], **quiet)
            if had_key and os.path.exists(saved_key):
                subprocess.run([WINE_RUN, "reg", "import", win(saved_key)], **quiet)
            for folder, copy in kept:
                shutil.rmtree(folder, ignore_errors=True)
                shutil.copytree(copy, folder)
            for folder in product_files():
                if folder not in folders:
                    shutil.rmtree(folder, ignore_errors=True)
            for path in skin_files():
                was = skins.get(path)
                if was is None:
                    if os.path.exists(path):
                        os.remove(path)
                else:
                    with open(path, "wb") as f:
                        f.write(was)
    for f in failures:
        print("FAIL " + f)
    sys.exit(1 if failures else 0)


# What a write-back changes of a file's tags: the sizes and layout of the new
# pixels, the orientation (the pixels are turned upright), the encoding the
# write-back chooses (an uncompressed TIFF), the software.
MAY_CHANGE = {"IFD0:ImageWidth", "IFD0:ImageHeight", "IFD0:Orientation", "IFD0:StripOffsets", "IFD0:RowsPerStrip",
              "IFD0:StripByteCounts", "IFD0:Compression", "IFD0:Predictor", "IFD0:PlanarConfiguration",
              "IFD0:Software", "IFD0:ModifyDate", "ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight",
              "PNG:ImageWidth", "PNG:ImageHeight",
              # the written page's own layout, at the values a reader assumes without them
              "IFD0:SampleFormat", "IFD0:FillOrder", "IFD0:PageNumber"}


def first_directory_write_back(tmp):
    """A TIFF stored turned (Orientation 6) with its camera, author and
    copyright tags in its first directory and no EXIF directory: OK writes it
    back as a TIFF, upright, Orientation 1, with every tag of the photo."""
    import tifffile
    failures = []
    folder = os.path.join(tmp, "scans")
    os.makedirs(folder)
    jpg = os.path.join(folder, "harbour.jpg")
    make_sample_photo.make(jpg, ICC, 300, 200)
    want = np.asarray(ImageOps.exif_transpose(Image.open(jpg)).convert("RGB"))
    tif = os.path.join(folder, "harbour scan.tif")
    tags = {271: "Velmora", 272: "Harbour Scan 7", 315: "A. Photographer", 33432: "(c) A. Photographer",
            306: "2026:05:01 06:12:00", 270: "Harbour at dawn, scanned"}
    tifffile.imwrite(tif, np.rot90(want, 1), photometric="rgb", metadata=None, software=False, resolution=(300, 300),
                     resolutionunit="INCH", extratags=[(t, "s", 0, v, True) for t, v in tags.items()] + [(274, "H", 1, 6, True)])
    was = photo_checks.tags(tif)
    if any(k.startswith("ExifIFD:") for k in was) or was.get("IFD0:Artist") != "A. Photographer":
        failures.append(f"the first-directory fixture is not what it should be ({sorted(was)})")
    if not run([tif], "ok", os.path.join(SHOTS, f"{PRODUCT}_lr_first_directory.bmp"), PRESETS[:1])[0]:
        failures.append("the first-directory run did not end as driven")
    if not open(tif, "rb").read(2) == b"II":
        return failures + ["the first-directory TIFF was not written back as a TIFF"]
    lum = pixels(tif).astype(float) @ [0.299, 0.587, 0.114]
    c0, c180 = photo_checks.orientation_scores(lum, want.astype(float) @ [0.299, 0.587, 0.114])
    print(f"first-directory TIFF: correlation {c0} upright, {c180} turned 180")
    if c0 is None or not abs(c0) > max(0.3, abs(c180) + 0.2):
        failures.append(f"first-directory TIFF: not upright ({c0}, {c180})")
    now = photo_checks.tags(tif)
    for d in photo_checks.lost_or_changed(was, now, MAY_CHANGE):
        failures.append(f"first-directory TIFF: {d}")
    if now.get("IFD0:Orientation", 1) != 1:
        failures.append(f"first-directory TIFF: orientation {now.get('IFD0:Orientation')} after the write-back")
    for w in photo_checks.warnings(tif):
        failures.append(f"first-directory TIFF: exiftool: {w}")
    return failures


def check():
    shared_settings()
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        if FIRST_DIRECTORY:
            return first_directory_write_back(tmp)
        # Cancel first: nothing is written, not even a temporary file.
        folder = os.path.join(tmp, "cancel run")
        os.makedirs(folder)
        files = make_files(folder)
        before = [open(f, "rb").read() for f in files]
        if not run(files, "cancel", os.path.join(SHOTS, f"{PRODUCT}_lr_cancel.bmp"))[0]:
            failures.append("the cancel run did not end as driven")
        for f, b in zip(files, before):
            if open(f, "rb").read() != b:
                failures.append(f"Cancel changed {os.path.basename(f)}")
        if sorted(os.listdir(folder)) != sorted(os.path.basename(f) for f in files):
            failures.append(f"Cancel left files behind: {sorted(os.listdir(folder))}")

        folder = os.path.join(tmp, "my photos")
        os.makedirs(folder)
        files = make_files(folder)
        stored = np.asarray(Image.open(files[0]).convert("RGB"))
        uprights, tags_before = [], []
        for f in files:
            tags_before.append(photo_checks.tags(f))
            uprights.append(upright(stored, tags_before[-1].get("IFD0:Orientation", 1)))
            said = photo_checks.warnings(f)
            if said:
                failures.append(f"the fixture {os.path.basename(f)} draws exiftool warnings: {said}")
        if not run(files, "ok", os.path.join(SHOTS, f"{PRODUCT}_lr_images.bmp"))[0]:
            failures.append("the OK run did not end as driven")
        if sorted(os.listdir(folder)) != sorted(os.path.basename(f) for f in files):
            failures.append(f"files beside the results: {sorted(os.listdir(folder))}")
        results = []
        for f, want, was in zip(files, uprights, tags_before):
            head = open(f, "rb").read(8)
            name = os.path.basename(f)
            kind = {".jpg": b"\xff\xd8", ".tif": b"II", ".png": b"\x89PNG"}[os.path.splitext(f)[1]]
            if not head.startswith(kind):
                failures.append(f"{name} was not written back in its own format: {head!r}")
                continue
            img = pixels(f)
            scaled = img.astype(float) / (257.0 if img.dtype == np.uint16 else 1.0)
            if scaled.shape != want.shape:
                failures.append(f"{name}: {img.shape} is not the upright photo {want.shape}")
                continue
            results.append(scaled)
            print(f"{name}: mean difference from the photo {np.abs(scaled - want).mean():.2f}")
            if np.abs(scaled - want).mean() < EFFECT_MIN:
                failures.append(f"{name}: the effect was not applied")
            # A black-and-white look of the photo, upright: it follows the
            # photo's light and dark, and not the photo turned round.
            lum = scaled @ [0.299, 0.587, 0.114]
            c0, c180 = photo_checks.orientation_scores(lum, want.astype(float) @ [0.299, 0.587, 0.114])
            print(f"{name}: correlation {c0:+.3f} upright, {c180:+.3f} turned 180")
            if not abs(c0) > max(0.3, abs(c180) + 0.2):
                failures.append(f"{name}: not upright (correlation {c0:+.3f}, turned 180 {c180:+.3f})")
            now = photo_checks.tags(f)
            for d in photo_checks.lost_or_changed(was, now, MAY_CHANGE):
                failures.append(f"{name}: {d}")
            if now.get("IFD0:Orientation", 1) != 1:
                failures.append(f"{name}: orientation {now.get('IFD0:Orientation')} after the write-back")
            for w in photo_checks.warnings(f):
                failures.append(f"{name}: exiftool: {w}")
        segments = photo_checks.icc_segments(files[0])
        if segments != [(1, 1)]:
            failures.append(f"the JPEG holds ICC segments {segments}, not one")
        # JPEG at quality 100 whatever batchQuality says.
        quality = subprocess.run(["identify", "-format", "%Q", files[0]], stdout=subprocess.PIPE).stdout.strip()
        if quality != b"100":
            failures.append(f"JPEG quality {quality!r}, not 100")
        tiff = exif(files[1])
        if tiff.get("IFD0:BitsPerSample") != "16 16 16" or tiff.get("IFD0:Compression") != 1:
            failures.append(f"TIFF {tiff.get('IFD0:BitsPerSample')!r} compression {tiff.get('IFD0:Compression')}")
        failures += own_strokes(results, uprights)
        # Each image with its own preset: no two results alike.
        if len(results) == len(files):
            for a in range(len(results)):
                for b in range(a + 1, len(results)):
                    print(f"images {a + 1} and {b + 1}: mean difference {np.abs(results[a] - results[b]).mean():.2f}")
                    if np.abs(results[a] - results[b]).mean() < 2:
                        failures.append(f"images {a + 1} and {b + 1} came out alike: one preset for both")
        failures += damaged_and_locked(tmp)
    return failures


def stroke_heights():
    """The height on the preview of each image's stroke (None: no stroke)."""
    heights = []
    for p in PRESETS:
        found = [float(part[6:]) for part in p.split(";")[1:] if part.startswith(("erase:", "brush:"))]
        heights.append(found[0] if found else None)
    return heights


def own_strokes(results, uprights):
    """Each written image carries its own brush mask: the rows its eraser stroke
    crossed keep the photo (the look taken out there) and the rows of the other
    images' strokes carry the look. The strokes run across the middle of the
    preview, so the middle columns of each image are measured, row by row."""
    heights = stroke_heights()[:len(results)]
    if len(results) != len(uprights) or not any(h is not None for h in heights):
        return []
    failures, centres = [], []
    for i, (img, want) in enumerate(zip(results, uprights)):
        if heights[i] is None:
            centres.append(None)
            continue
        w = img.shape[1]
        # Beside the screenshots, to be looked at: the written image over the photo.
        side = np.concatenate([want, img], axis=1).clip(0, 255).astype(np.uint8)
        Image.fromarray(side).save(os.path.join(SHOTS, f"{PRODUCT}_lr_stroke_{i + 1}.png"))
        profile = np.abs(img - want)[:, int(w * 0.45):int(w * 0.55) + 1].mean(axis=(1, 2))
        print(f"image {i + 1}: row differences " + " ".join(f"{v:.0f}" for v in profile[::15]))
        level = np.median(profile)
        kept = np.flatnonzero(profile < 0.25 * level)
        if level < EFFECT_MIN or kept.size < 5:
            failures.append(f"image {i + 1}: no stroke of its own in its written file "
                            f"(rows kept {kept.size}, look {level:.1f})")
            centres.append(None)
            continue
        centre = kept.mean() / img.shape[0]
        print(f"image {i + 1}: its stroke keeps rows {kept.min()}-{kept.max()} (centre {centre:.3f} of the height)")
        centres.append((centre, profile, level, img.shape[0]))
    # The strokes lie in the order of their heights, each apart from the others,
    # and no image has another's stroke.
    found = [(heights[i], c) for i, c in enumerate(centres) if c is not None]
    for (ha, a), (hb, b) in zip(found, found[1:]):
        if not (hb > ha and b[0] > a[0] + 0.02):
            failures.append(f"the strokes at {ha} and {hb} of the preview lie at {a[0]:.3f} and {b[0]:.3f}")
    for i, c in enumerate(centres):
        if c is None:
            continue
        for j, other in enumerate(centres):
            if other is None or j == i or abs(other[0] - c[0]) < 0.04:
                continue
            row = int(round(other[0] * c[3]))
            if c[1][row] < 0.5 * c[2]:
                failures.append(f"image {i + 1} carries the stroke of image {j + 1} as well (row {row})")
    return failures


def damaged_and_locked(tmp):
    """A truncated JPEG and a read-only TIFF handed over with a writable PNG:
    OK writes the PNG only; the other two stay byte for byte as they were, and
    the user is told about each."""
    failures = []
    folder = os.path.join(tmp, "kept as they are")
    os.makedirs(folder)
    made = make_files(folder)
    cut = os.path.join(folder, "harbour cut.jpg")
    data = open(made[0], "rb").read()
    with open(cut, "wb") as f:
        f.write(data[: len(data) * 2 // 3])
    locked = made[3]
    os.chmod(locked, 0o444)
    files = [cut, locked, made[2]]
    before = {f: open(f, "rb").read() for f in files}
    ok, said = run(files, "ok", os.path.join(SHOTS, f"{PRODUCT}_lr_refusals.bmp"), PRESETS[:2])
    if not ok:
        failures.append("the refusals run did not end as driven")
    for f in (cut, locked):
        if open(f, "rb").read() != before[f]:
            failures.append(f"{os.path.basename(f)} was written over")
    if os.stat(locked).st_mode & 0o222:
        failures.append("the read-only file lost its read-only attribute")
    if open(made[2], "rb").read() == before[made[2]]:
        failures.append("the writable file beside them was not written")
    boxes = [line.lower() for line in said.splitlines() if line.startswith("box ")]
    if not any("unable to open the file" in b and "harbour cut.jpg" in b for b in boxes):
        failures.append(f"no word about the damaged JPEG: {boxes}")
    if not any("read-only" in b and "harbour four.tif" in b for b in boxes):
        failures.append(f"no word about the read-only file: {boxes}")
    os.chmod(locked, 0o644)
    return failures


if __name__ == "__main__":
    main()
