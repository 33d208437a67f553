#!/usr/bin/python3
"""NoirvaneST.exe opened on a photo from its command line and saved through its
own dialogs by the standalone driver (window messages only), in a new prefix:
the first start shows the default skin and size, and the result is a
black-and-white photo, upright, with the source's metadata.

usage: st_save_as_check.py NoirvaneST.exe standalone_driver.exe SOURCE_ROOT ADOBERGB.ICC SCREENSHOT_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

PROGRAM, DRIVER, ROOT, ICC, SHOTS = sys.argv[1:6]
sys.path.insert(0, os.path.join(ROOT, "tools", "standalone_driver"))
import make_sample_photo  # noqa: E402
from driver_run import run_driver  # noqa: E402

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        folder = os.path.join(tmp, "my photos")
        os.makedirs(folder)
        src = os.path.join(folder, "harbour 1.jpg")
        make_sample_photo.make(src, ICC, 600, 400)
        out = os.path.join(folder, "harbour 1 bw.jpg")
        shot = os.path.join(SHOTS, "noirvane_st_photo.bmp")
        program = subprocess.Popen([WINE_RUN, PROGRAM, win(src)], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            driver = run_driver([WINE_RUN, DRIVER, win(out), win(shot)], 240)
            print(driver.stdout.decode("utf-8", "replace"))
            program.wait(timeout=60)
        finally:
            if program.poll() is None:
                program.kill()
        failures = []
        # The prefix is new: the first start shows the default skin ("Photoshop
        # Dark", dialog colour 0x393939) at the default client size, 1008 x 700 pixels.
        if os.path.exists(shot):
            window = np.asarray(Image.open(shot).convert("RGB")).astype(int)
            wh, ww = window.shape[:2]
            if not (1000 <= ww <= 1060 and 692 <= wh <= 760):
                failures.append(f"first start: a window of {ww} x {wh}, not the default client size 1008 x 700")
            if np.mean(np.all(window == (0x39, 0x39, 0x39), axis=-1)) < 0.05:
                failures.append("first start: the dialog does not show the default skin")
        else:
            failures.append("no screenshot of the first start")
        said = driver.stdout.decode("utf-8", "replace")
        picked = re.search(r"preset (\d+) of (\d+) applied", said)
        if not picked or int(picked.group(1)) < 1:
            failures.append("no preset was picked from the list")
        if driver.returncode != 0 or not os.path.exists(out):
            failures.append("the driver saved nothing")
        else:
            img = np.asarray(Image.open(out).convert("RGB")).astype(int)
            if img.shape != (600, 400, 3):
                failures.append(f"not turned upright once: {img.shape}")
            if np.abs(img[..., 0] - img[..., 1]).max() > 3 or np.abs(img[..., 1] - img[..., 2]).max() > 3:
                failures.append("the result is not black and white")
            t = json.loads(subprocess.run(["exiftool", "-j", "-n", "-G1", out], stdout=subprocess.PIPE,
                                          check=True).stdout)[0]
            s = json.loads(subprocess.run(["exiftool", "-j", "-n", "-G1", src], stdout=subprocess.PIPE,
                                          check=True).stdout)[0]
            for k in ("IFD0:Make", "IFD0:Model", "ExifIFD:DateTimeOriginal", "IPTC:Caption-Abstract",
                      "XMP-dc:Title", "ICC_Profile:ProfileDescription"):
                if t.get(k) != s.get(k):
                    failures.append(f"{k}: {t.get(k)!r} instead of {s.get(k)!r}")
            if t.get("IFD0:Orientation") != 1:
                failures.append(f"Orientation {t.get('IFD0:Orientation')}")
            if open(src, "rb").read()[:2] != b"\xff\xd8":
                failures.append("the source was changed")
        for f in failures:
            print("FAIL " + f)
        sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
