#!/usr/bin/python3
"""HuelaveST opened on a small warm-cast picture in a new prefix; the standalone
driver presses a button by a click reported to the dialog and saves through
Save As as PNG. Pressed: Auto1 (74), which measures the picture's cast and
sets the correction, and, for comparison, Reset (73), which keeps the
defaults. The Auto1 result's grey areas carry less than half the picture's
a*, b* cast; the Reset result's keep at least half of it.

After the press the colour sliders 5 to 7 (the source colour in the RGB
model) read the Auto1 measurement that a numpy transcription of the rule gives
(the mean of the neutral pixels), also under the default skin a new prefix
starts with: the driver reads a slider's value box, which the skin keeps. The
sample mode (31) must change to Auto1: its row (1) from a combo box, its item
text from the button the skin draws the combo box in.

The press must also show: after Auto1 the driver sees the preview change, and
in both runs the preview in the screenshot taken after the press is the saved
result (found in it by OpenCV's template matching), not the picture as opened.

usage: st_auto_press_check.py HuelaveST.exe standalone_driver.exe SOURCE_ROOT SCREENSHOT_DIR
"""
import os
import re
import sys
import tempfile

import cv2
import numpy as np
from PIL import Image

PROGRAM, DRIVER, ROOT, SHOTS = sys.argv[1:5]
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(ROOT, "tools", "standalone_driver"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))
import check_auto  # noqa: E402
import warm_cast  # noqa: E402
from driver_run import drive_program  # noqa: E402

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
AUTO1 = "Auto1 - Full Range"  # the sample mode's item


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def scene(w=120, h=80):
    """A neutral scene: a grey ramp with a green and a red patch, a dark and a bright corner."""
    y, x = np.mgrid[0:h, 0:w]
    img = np.repeat((40 + 170 * x / (w - 1))[..., None], 3, -1)
    img[10:30, 10:40] = (60, 150, 50)
    img[50:70, 70:100] = (170, 40, 40)
    img[:8, -8:] = 250
    img[-8:, :8] = 8
    return img.round().astype(np.uint8)


def shown_difference(shot, image):
    """The mean absolute difference where `image` fits the screenshot best."""
    found = cv2.matchTemplate(shot.astype(np.float32), image.astype(np.float32), cv2.TM_SQDIFF)
    _, _, (x, y), _ = cv2.minMaxLoc(found)
    h, w = image.shape[:2]
    return float(np.abs(shot[y:y + h, x:x + w].astype(int) - image.astype(int)).mean())


def check_preview(button, said, shot, picture, result, failures):
    """The screen after the press shows the saved result, and (Auto1) the driver saw it change."""
    if button == 74 and "the preview changed" not in said:
        failures.append(f"button {button}: the driver saw no change of the preview")
    if not os.path.exists(shot):
        failures.append(f"button {button}: no screenshot")
        return
    screen = np.asarray(Image.open(shot).convert("RGB"))
    to_result, to_picture = shown_difference(screen, result), shown_difference(screen, picture)
    print("button %d: the preview differs from the result by %.2f, from the picture by %.2f" %
          (button, to_result, to_picture))
    if to_result > 1.0:
        failures.append(f"button {button}: the preview is not the saved result ({to_result:.2f})")
    if button == 74 and to_picture <= to_result + 2.0:
        failures.append(f"button {button}: the preview is no nearer the result than the picture is")


def press_and_save(folder, picture, button, failures):
    """One run: the picture opened, `button` pressed, the result saved; answers
    the result's pixels (None when nothing was saved) and the driver's readings."""
    src = os.path.join(folder, f"warm scene {button}.png")
    Image.fromarray(picture).save(src)
    out = os.path.join(folder, f"warm scene {button} saved.png")
    shot = os.path.join(SHOTS, f"huelave_st_press{button}.bmp")
    code, said = drive_program([WINE_RUN, PROGRAM, win(src)],
                               [WINE_RUN, DRIVER, "--controls", "256", win(out), win(shot),
                                "--press", str(button), "--filter", "3"], 300)
    if code != 0 or f"pressed {button} " not in said:
        failures.append(f"button {button}: the driver answered {code}")
    changed = {int(c): (old, new) for c, old, new in re.findall(r"^control (\d+): (\S*) -> (\S*)$", said, re.M)}
    # Item texts hold spaces.
    changed.update({int(c): (old, new) for c, old, new in re.findall(r"^control (31): (.*) -> (.*)$", said, re.M)})
    if not os.path.exists(out):
        failures.append(f"button {button}: no result written")
        return None, changed
    result = np.asarray(Image.open(out).convert("RGB"))
    if result.shape != picture.shape:
        failures.append(f"button {button}: the result is {result.shape}, the picture {picture.shape}")
        return None, changed
    check_preview(button, said, shot, picture, result, failures)
    return result, changed


def main():
    failures = []
    os.makedirs(SHOTS, exist_ok=True)
    neutral = scene()
    picture = warm_cast.warm(neutral)
    want = check_auto.measurements(picture.astype(np.int64))[0][1]
    print("numpy Auto1 of the picture:", want)
    grey = warm_cast.grey_areas(neutral)
    cast = warm_cast.cast(picture, grey)
    print("grey areas' a*, b* of the picture: (%.2f, %.2f)" % cast)
    with tempfile.TemporaryDirectory() as folder:
        for button, should_remove in ((74, True), (73, False)):
            result, changed = press_and_save(folder, picture, button, failures)
            if result is None:
                continue
            after = warm_cast.cast(result, grey)
            removed = warm_cast.removed(cast, after)
            print("button %d: the result's a*, b* (%.2f, %.2f), cast %s" %
                  (button, *after, "removed" if removed else "kept"))
            if removed != should_remove:
                failures.append(f"button {button}: the cast was {'kept' if should_remove else 'removed'}")
            if button == 74:
                got = tuple(int(changed[c][1]) if c in changed else None for c in (5, 6, 7))
                print("after Auto1: sliders 5 to 7 read", got)
                if got != want:
                    failures.append(f"after Auto1: sliders 5 to 7 {got}, numpy {want}")
                print("after Auto1: sample mode", changed.get(31))
                if changed.get(31, ("", ""))[1] not in ("1", AUTO1):
                    failures.append(f"after Auto1: sample mode {changed.get(31)}, not Auto1")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
