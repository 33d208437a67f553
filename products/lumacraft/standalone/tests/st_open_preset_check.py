#!/usr/bin/python3
"""LumacraftST opened on a photo in a new prefix; the standalone driver opens
menu 13 with a click, chooses "Open Preset...", answers the open dialog with a
Virtual Studio preset of two light spots (tools/make_spots_preset.py) and saves
through Save As. The title names the preset, and the result is brighter than
the photo at both spots' centres (numpy) while a far corner keeps its tone.

usage: st_open_preset_check.py LumacraftST.exe standalone_driver.exe SOURCE_ROOT ADOBERGB.ICC SCREENSHOT_DIR
"""
import os
import sys
import tempfile

PROGRAM, DRIVER, ROOT, ICC, SHOTS = sys.argv[1:6]
sys.path.insert(0, os.path.join(ROOT, "tools", "standalone_driver"))
sys.path.insert(0, os.path.join(ROOT, "products", "lumacraft", "tools"))
import make_sample_photo  # noqa: E402
import make_spots_preset  # noqa: E402
from driver_run import drive_program  # noqa: E402

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    failures = []
    os.makedirs(SHOTS, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        photo = os.path.join(folder, "harbour 1.jpg")
        make_sample_photo.make(photo, ICC, 600, 400)
        preset = os.path.join(folder, "two spots.lcp")
        make_spots_preset.write(os.path.join(ROOT, "products", "lumacraft", "data", "controls.csv"), preset)
        out = os.path.join(folder, "harbour 1 spots.jpg")
        shot = os.path.join(SHOTS, "lumacraft_st_spots.bmp")
        code, said = drive_program([WINE_RUN, PROGRAM, win(photo)],
                                   [WINE_RUN, DRIVER, "--controls", "256", win(out), win(shot),
                                    "--open-preset", win(preset)], 480)
        if code != 0:
            failures.append(f"the driver answered {code}")
        if 'open dialog "Open Preset..."' not in said:
            failures.append("menu 13's Open Preset... dialog did not come up")
        if "title Lumacraft 2.13 - Last Preset: two spots.lcp" not in said:
            failures.append("the title does not name the preset")
        # A first start asks its welcome question; any other box is a fault (a refused preset).
        boxes = [l for l in said.splitlines() if l.startswith("box ") and "Welcome to Lumacraft!" not in l]
        failures += [f"the program said: {b}" for b in boxes]
        if not os.path.exists(out):
            failures.append("no result written")
        elif make_spots_preset.check(preset, photo, out) != 0:
            failures.append("the result does not show the light spots")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
