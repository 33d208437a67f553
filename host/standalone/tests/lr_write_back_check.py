#!/usr/bin/python3
"""NoirvaneLR.exe started as a photo manager starts it, with three files on its
command line, and driven through its windows by the standalone driver: each
image gets its own preset, then OK writes every file back in place in the
format its name calls for; a second run that ends with Cancel leaves every
file byte-identical.

usage: lr_write_back_check.py NoirvaneLR.exe standalone_driver.exe SOURCE_ROOT ADOBERGB.ICC SCREENSHOT_DIR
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
from PIL import Image

PROGRAM, DRIVER, ROOT, ICC, SHOTS = sys.argv[1:6]
sys.path.insert(0, os.path.join(ROOT, "tools", "standalone_driver"))
import make_sample_photo  # noqa: E402
from driver_run import run_driver  # noqa: E402

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
# Three presets of the built-in list, one per image.
PRESETS = ["9", "17", "25"]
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
    jpg = os.path.join(folder, "harbour one.jpg")
    make_sample_photo.make(jpg, ICC, 300, 200)
    upright = np.asarray(Image.open(jpg).convert("RGB").transpose(Image.Transpose.ROTATE_270))
    tif = os.path.join(folder, "harbour two.tif")
    cv2.imwrite(tif, cv2.cvtColor(upright, cv2.COLOR_RGB2BGR).astype(np.uint16) * 257)
    png = os.path.join(folder, "harbour three.png")
    Image.fromarray(upright).save(png)
    return [jpg, tif, png]


def run(files, answer, shot):
    program = subprocess.Popen([WINE_RUN, PROGRAM] + [win(f) for f in files], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        driver = run_driver([WINE_RUN, DRIVER, "--lr", answer, win(shot)] + PRESETS[:len(files)], 240)
        said = driver.stdout.decode("utf-8", "replace")
        print(said)
        program.wait(timeout=60)
    finally:
        if program.poll() is None:
            program.kill()
    return driver.returncode == 0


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
    return os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming", "Velmora", "Noirvane2")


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


def check():
    shared_settings()
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        # Cancel first: nothing is written, not even a temporary file.
        folder = os.path.join(tmp, "cancel run")
        os.makedirs(folder)
        files = make_files(folder)
        before = [open(f, "rb").read() for f in files]
        if not run(files, "cancel", os.path.join(SHOTS, "noirvane_lr_cancel.bmp")):
            failures.append("the cancel run did not end as driven")
        for f, b in zip(files, before):
            if open(f, "rb").read() != b:
                failures.append(f"Cancel changed {os.path.basename(f)}")
        if sorted(os.listdir(folder)) != sorted(os.path.basename(f) for f in files):
            failures.append(f"Cancel left files behind: {sorted(os.listdir(folder))}")

        folder = os.path.join(tmp, "my photos")
        os.makedirs(folder)
        files = make_files(folder)
        source = pixels(files[2]).astype(int)
        source_exif = exif(files[0])
        if not run(files, "ok", os.path.join(SHOTS, "noirvane_lr_images.bmp")):
            failures.append("the OK run did not end as driven")
        if sorted(os.listdir(folder)) != sorted(os.path.basename(f) for f in files):
            failures.append(f"files beside the results: {sorted(os.listdir(folder))}")
        results = []
        for f in files:
            head = open(f, "rb").read(8)
            name = os.path.basename(f)
            kind = {".jpg": b"\xff\xd8", ".tif": b"II", ".png": b"\x89PNG"}[os.path.splitext(f)[1]]
            if not head.startswith(kind):
                failures.append(f"{name} was not written back in its own format: {head!r}")
                continue
            img = pixels(f)
            if img.shape[:2] != (300, 200):
                failures.append(f"{name}: {img.shape} is not the upright photo")
                continue
            scaled = img.astype(float) / (257.0 if img.dtype == np.uint16 else 1.0)
            results.append(scaled)
            if np.abs(scaled - source).mean() < 8:
                failures.append(f"{name}: the effect was not applied")
        t = exif(files[0])
        # JPEG at quality 100 whatever batchQuality says; its metadata kept, upright once.
        for k in ("IFD0:Make", "IFD0:Model", "IPTC:Caption-Abstract", "XMP-dc:Title",
                  "ICC_Profile:ProfileDescription"):
            if t.get(k) != source_exif.get(k):
                failures.append(f"{k}: {t.get(k)!r} instead of {source_exif.get(k)!r}")
        if t.get("IFD0:Orientation") != 1:
            failures.append(f"orientation {t.get('IFD0:Orientation')} after the write-back")
        quality = subprocess.run(["identify", "-format", "%Q", files[0]], stdout=subprocess.PIPE).stdout.strip()
        if quality != b"100":
            failures.append(f"JPEG quality {quality!r}, not 100")
        tiff = exif(files[1])
        if tiff.get("IFD0:BitsPerSample") != "16 16 16" or tiff.get("IFD0:Compression") != 1:
            failures.append(f"TIFF {tiff.get('IFD0:BitsPerSample')!r} compression {tiff.get('IFD0:Compression')}")
        # Each image with its own preset: no two results alike.
        if len(results) == 3:
            for a, b in ((0, 1), (1, 2), (0, 2)):
                if np.abs(results[a] - results[b]).mean() < 2:
                    failures.append(f"images {a + 1} and {b + 1} came out alike: one preset for both")
    return failures


if __name__ == "__main__":
    main()
