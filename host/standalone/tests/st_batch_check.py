#!/usr/bin/python3
"""A 256-control standalone program (PRODUCT lumacraft or keenforge) opened on
three photos from its command line and driven through its windows by the
standalone driver: Individual Settings on, each image given its own setting
through the sliders, then the shell's "Batch..." button, the batch dialog
answered with a format and an output folder, and Start.

Each written file is checked against a single-image Save As of the same photo
with the same setting (numpy, the same pixels), its name against the batch's
rule (the source's title, the suffix, the format's extension), its tags
against the source's and the Save As's (exiftool). A second batch over a
listed file that cannot be read writes the others, says one image failed and
writes nothing for it. Lumacraft's images then each open a preset of light
spots of their own, and the batch writes each with its own spots; then two
open Colors presets with colour tables of their own around one with a spot.

With the LR edition given, it is handed the three photos as PNG files, each
image gets its own setting, and OK writes each back as the ST edition's Save
As of that photo with that setting.

usage: st_batch_check.py PROGRAM.exe standalone_driver.exe SOURCE_ROOT ADOBERGB.ICC SCREENSHOT_DIR PRODUCT [LR.exe]
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageOps

PROGRAM, DRIVER, ROOT, ICC, SHOTS, PRODUCT = sys.argv[1:7]
# The LR edition, when given: handed the photos, each with its own setting, OK.
LR_PROGRAM = sys.argv[7] if len(sys.argv) > 7 else None
sys.path.insert(0, os.path.join(ROOT, "tools", "standalone_driver"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_sample_photo  # noqa: E402
import photo_checks  # noqa: E402
from driver_run import drive_program  # noqa: E402

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
# Every run is a first start, whose welcome offers a simpler mode (Lumacraft's
# with its skin): declined, the program keeps its full mode and plain controls.
ANSWER = ["--answer", "no"]
# Three settings, one per image: the shadows' brightness (24), local contrast
# (20) and amplification (23) each at one end of its range. Each setting moves
# all three: an image without settings of its own shows the ones it was
# switched from, and the image's own are the same whatever came before.
# Keenforge (PRODUCT keenforge): its Sharpen (0), Radius (2) and glow (20).
SETTINGS = {"lumacraft": ["24:top,20:top,23:bottom", "24:bottom,20:bottom,23:top", "24:top,20:bottom,23:top"],
            "keenforge": ["0:bottom,2:bottom,20:top", "0:top,2:top,20:bottom", "0:bottom,2:top,20:bottom"]}[PRODUCT]
# Lumacraft's light spots, one preset of Virtual Studio per image: x, y
# (10000: the image's smaller side), size, ovality, hardness, intensity,
# angle, reflection; none near the top right corner, which keeps its tone.
SPOT_PRESETS = {"lumacraft": [
    [[2222, 4444, 1500, 0, 0, 255, 0, 0], [2777, 11111, 1500, 0, 0, 255, 0, 0]],
    [[7000, 6000, 2500, 0, 0, 255, 0, 0]],
    [[3000, 3000, 1200, 0, 0, 255, 0, 0], [7000, 9000, 1200, 0, 0, 255, 0, 0], [5000, 12500, 1200, 0, 0, 255, 0, 0]],
]}.get(PRODUCT)
# Lumacraft's colour masks (Colors mode), one table per image: the first
# area's brightness raised where the mask colour is, blue or green.
COLOUR_PRESETS = {"lumacraft": [({2: [255, 0, 0, 100]}, 400), ({1: [255, 0, 0, 100]}, 400)]}.get(PRODUCT)
# The product's settings of the last run, which a start reads: removed before
# every run, so that each starts from the same defaults.
LAST_RUN = {"lumacraft": ("Lumacraft2", "Lumacraft.ini"), "keenforge": ("Keenforge2", "Keenforge2.ini")}[PRODUCT]
# The photos: a name and the stored size of each (all turned upright by their
# EXIF orientation). Their widths differ, so that no result can pass for
# another's; their smaller side is the same, from which the program fits its
# radius sliders' ranges when it starts on the first.
PHOTOS = [("harbour one.jpg", 300, 200), ("harbour two.jpg", 360, 200), ("harbour three.jpg", 270, 200)]
# What a TIFF or PNG result changes of a JPEG's tags: the pixels turned
# upright, the writer's own encoding, and what the JPEG encoder wrote.
MAY_CHANGE = {"IFD0:Orientation", "IFD0:YCbCrPositioning", "ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight", "IFD0:Software",
              "IFD0:ModifyDate", "JFIF", "IFD0:BitsPerSample", "IFD0:SamplesPerPixel",
              "IFD0:PhotometricInterpretation", "IFD0:StripOffsets", "IFD0:StripByteCounts", "IFD0:RowsPerStrip",
              "IFD0:Compression", "IFD0:PlanarConfiguration", "ExifIFD:ComponentsConfiguration",
              "ExifIFD:CompressedBitsPerPixel"}
# A batch and a Save As of one format differ only in the time they wrote.
WRITE_TIME = {"IFD0:ModifyDate"}


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def forget_last_run():
    prefix = os.environ.get("VM_WINEPREFIX", os.path.join(ROOT, "build", "wineprefix"))
    folder, name = LAST_RUN
    for path in glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming", "Velmora", folder,
                                       name)):
        os.remove(path)


def batch(files, out_folder, suffix, fmt, shot, visits):
    """One batch run, Individual Settings unticked at its start (the driver
    ticks it); answers the driver's exit code and what it printed."""
    forget_last_run()
    subprocess.run([WINE_RUN, "reg", "add", r"HKCU\Software\Velmora\Standalone", "/v", "filterIndividual",
                    "/t", "REG_DWORD", "/d", "0", "/f"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    return drive_program([WINE_RUN, PROGRAM] + [win(f) for f in files],
                         [WINE_RUN, DRIVER, "--controls", "256"] + ANSWER + ["--batch", win(out_folder) + "\\", suffix, str(fmt),
                          win(shot)] + [f"{i}={visit(s)}" for i, s in visits], 900)


def visit(setting):
    """A setting as the batch driver takes it: sliders, or a preset file's path."""
    return "preset:" + win(setting) if os.path.isabs(setting) else setting


def save_as(source, out, setting, filter_entry=2):
    """A single-image Save As of `source` as TIFF with one setting (sliders
    or a preset file); answers the result's pixels or None."""
    forget_last_run()
    look = ["--open-preset", win(setting)] if os.path.isabs(setting) else ["--set", setting]
    code, _ = drive_program([WINE_RUN, PROGRAM, win(source)],
                            [WINE_RUN, DRIVER, "--controls", "256"] + ANSWER + [win(out),
                             win(os.path.join(SHOTS, f"{PRODUCT}_st_batch_reference.bmp"))] + look +
                            ["--filter", str(filter_entry)], 480)
    return pixels(out) if code == 0 and os.path.exists(out) else None


def pixels(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def upright(path):
    return np.asarray(ImageOps.exif_transpose(Image.open(path)).convert("RGB")).astype(int)


def boxes(said):
    """The program's boxes the driver answered, less a first start's welcome."""
    return [l for l in said.splitlines() if l.startswith("box ") and "Welcome to" not in l]


def compare(name, got, want, failures):
    """The batch's result against the Save As of the same photo and setting."""
    if got.shape != want.shape:
        failures.append(f"{name}: {got.shape[1]} x {got.shape[0]}, the Save As {want.shape[1]} x {want.shape[0]}")
        return
    diff = np.abs(got - want)
    print(f"{name}: against the Save As max {diff.max()}, {np.mean(diff > 0):.4f} of samples differ")
    # One full-size render of the same photo and setting: the same bytes.
    if diff.max() > 0:
        failures.append(f"{name}: not the Save As of its setting (max {diff.max()}, "
                        f"{np.mean(diff > 0):.4f} of samples differ)")


def check_tags(name, source, result, reference, failures):
    """The source's tags kept, and those of the Save As of the same format."""
    before, now = photo_checks.tags(source), photo_checks.tags(result)
    for d in photo_checks.lost_or_changed(before, now, MAY_CHANGE):
        failures.append(f"{name}: tag {d}")
    if reference:
        for d in photo_checks.lost_or_changed(photo_checks.tags(reference), now, WRITE_TIME):
            failures.append(f"{name}: against the Save As: {d}")
    if now.get("IFD0:Orientation", 1) != 1:
        failures.append(f"{name}: Orientation {now.get('IFD0:Orientation')}")
    if now.get("ICC_Profile:ProfileDescription") != "Adobe RGB (1998)":
        failures.append(f"{name}: the ICC profile was not kept ({now.get('ICC_Profile:ProfileDescription')})")
    for w in photo_checks.warnings(result):
        failures.append(f"{name}: exiftool: {w}")


def main():
    failures = []
    os.makedirs(SHOTS, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        photos = os.path.join(tmp, "my photos")
        refs = os.path.join(tmp, "save as")
        out = os.path.join(tmp, "batch out")
        for folder in (photos, refs, out):
            os.makedirs(folder)
        files = []
        for name, w, h in PHOTOS:
            files.append(os.path.join(photos, name))
            make_sample_photo.make(files[-1], ICC, w, h)
        sources = {f: open(f, "rb").read() for f in files}

        # The references: each photo saved on its own with its setting, and
        # the first photo with the third's setting, which the comparison must
        # tell from its own.
        references = [save_as(f, os.path.join(refs, f"ref {i + 1}.tif"), s)
                      for i, (f, s) in enumerate(zip(files, SETTINGS))]
        other = save_as(files[0], os.path.join(refs, "ref 1 other.tif"), SETTINGS[2])
        for i, (f, r) in enumerate(zip(files, references)):
            if r is None:
                failures.append(f"the Save As of image {i + 1} wrote nothing")
            else:
                print(f"image {i + 1}: its setting changes it by {np.abs(r - upright(f)).mean():.2f} on average")
            if r is not None and np.abs(r - upright(f)).mean() < 2:
                failures.append(f"image {i + 1}: its setting hardly changes it")
        if other is None or references[0] is None:
            failures.append("the Save As of image 1 with another setting wrote nothing")
        else:
            print(f"image 1 with the third setting: mean difference {np.abs(other - references[0]).mean():.2f}")
        if other is not None and references[0] is not None and np.abs(other - references[0]).mean() < 1:
            failures.append("image 1 with another setting comes out as with its own: the settings cannot be told")

        # The batch: image by image in list order, the third current at Start.
        code, said = batch(files, out, "=", 2, os.path.join(SHOTS, f"{PRODUCT}_st_batch.bmp"),
                           [(i + 1, s) for i, s in enumerate(SETTINGS)])
        if code != 0 or "the batch finished" not in said:
            failures.append("the batch did not run to its end as driven")
        if "Individual Settings ticked" not in said:
            failures.append("Individual Settings could not be ticked")
        failures += [f"the batch said: {b}" for b in boxes(said)]
        names = [os.path.splitext(n)[0] + "_processed.tif" for n, _, _ in PHOTOS]
        if sorted(os.listdir(out)) != sorted(names):
            failures.append(f"the output folder holds {sorted(os.listdir(out))}, not {sorted(names)}")
        if sorted(os.listdir(photos)) != sorted(os.path.basename(f) for f in files):
            failures.append(f"the photos' folder holds {sorted(os.listdir(photos))}")
        for f in files:
            if open(f, "rb").read() != sources[f]:
                failures.append(f"{os.path.basename(f)} was changed")
        for i, (f, name, r) in enumerate(zip(files, names, references)):
            path = os.path.join(out, name)
            if not os.path.exists(path) or r is None:
                continue
            if open(path, "rb").read(4) != b"II*\x00":
                failures.append(f"{name} is not a TIFF")
                continue
            got = pixels(path)
            compare(name, got, r, failures)
            if i == 0 and other is not None and got.shape == other.shape and np.abs(got - other).mean() < 0.5:
                failures.append(f"{name} has the third image's setting: one setting for all")
            check_tags(name, f, path, os.path.join(refs, f"ref {i + 1}.tif"), failures)
        failures += failed_image_run(tmp, files, references)
        if SPOT_PRESETS:
            failures += spots_run(tmp, files)
        if COLOUR_PRESETS:
            failures += colours_run(tmp, files)
        if LR_PROGRAM:
            failures += lr_run(tmp, files)
    for f in failures:
        print("FAIL " + f)
    sys.exit(1 if failures else 0)


def failed_image_run(tmp, files, references):
    """Three files listed, the second of them no image: the batch, with the
    first image current at Start and a typed suffix, writes the first and the
    third as PNG, nothing for the second, and says one image failed."""
    failures = []
    folder = os.path.join(tmp, "second lot")
    out = os.path.join(tmp, "second out")
    os.makedirs(folder)
    os.makedirs(out)
    listed = [os.path.join(folder, n) for n in ("first.jpg", "broken.jpg", "second.jpg")]
    shutil.copyfile(files[0], listed[0])
    junk = b"\xff\xd8\xff\xe0 these bytes are no picture " * 40
    with open(listed[1], "wb") as f:
        f.write(junk)
    shutil.copyfile(files[1], listed[2])
    code, said = batch(listed, out, " night", 3, os.path.join(SHOTS, f"{PRODUCT}_st_batch_failed.bmp"),
                       [(3, SETTINGS[1]), (1, SETTINGS[0])])
    if code != 0 or "the batch finished" not in said:
        failures.append("failed image: the batch did not run to its end as driven")
    said_boxes = boxes(said)
    if not any("It was not possible to process 1 image(s)." in b for b in said_boxes):
        failures.append(f"failed image: no word of one image that could not be processed: {said_boxes}")
    if open(listed[1], "rb").read() != junk or sorted(os.listdir(folder)) != sorted(os.path.basename(f) for f in listed):
        failures.append(f"failed image: the listed files changed: {sorted(os.listdir(folder))}")
    want = ["first night.png", "second night.png"]
    if sorted(os.listdir(out)) != want:
        failures.append(f"failed image: the output folder holds {sorted(os.listdir(out))}, not {want}")
    for name, source, ref in zip(want, (listed[0], listed[2]), (references[0], references[1])):
        path = os.path.join(out, name)
        if not os.path.exists(path) or ref is None:
            continue
        if open(path, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
            failures.append(f"failed image: {name} is not a PNG")
            continue
        compare(f"failed image: {name}", pixels(path), ref, failures)
        # PNG holds no IPTC.
        for d in photo_checks.lost_or_changed(photo_checks.tags(source), photo_checks.tags(path),
                                              MAY_CHANGE | {"IPTC"}):
            failures.append(f"failed image: {name}: tag {d}")
    return failures


def spots_run(tmp, files):
    """Each image opens a preset of light spots of its own through menu 13;
    the batch writes JPEGs, each the Save As of its photo with its preset
    (the same quality), bright at its own spots, placed relative to its own
    size, and nowhere else."""
    sys.path.insert(0, os.path.join(ROOT, "products", PRODUCT, "tools"))
    import make_spots_preset
    failures = []
    folder = os.path.join(tmp, "spots")
    out = os.path.join(tmp, "spots out")
    os.makedirs(folder)
    os.makedirs(out)
    presets = []
    for i, spots in enumerate(SPOT_PRESETS):
        presets.append(os.path.join(folder, f"spots {i + 1}.lcp"))
        make_spots_preset.write(os.path.join(ROOT, "products", PRODUCT, "data", "controls.csv"), presets[-1],
                                spots=spots, brightness=300 - 40 * i)
    refs = [save_as(f, os.path.join(folder, f"ref {i + 1}.jpg"), p, 1)
            for i, (f, p) in enumerate(zip(files, presets))]
    code, said = batch(files, out, "_spots", 1, os.path.join(SHOTS, f"{PRODUCT}_st_batch_spots.bmp"),
                       [(i + 1, p) for i, p in enumerate(presets)])
    if code != 0 or "the batch finished" not in said:
        failures.append("spots: the batch did not run to its end as driven")
    failures += [f"spots: the batch said: {b}" for b in boxes(said)]
    names = [os.path.splitext(os.path.basename(f))[0] + "_spots.jpg" for f in files]
    if sorted(os.listdir(out)) != sorted(names):
        failures.append(f"spots: the output folder holds {sorted(os.listdir(out))}, not {sorted(names)}")
    for i, (f, name, preset, ref) in enumerate(zip(files, names, presets, refs)):
        path = os.path.join(out, name)
        if ref is None:
            failures.append(f"spots: the Save As of image {i + 1} wrote nothing")
            continue
        if not os.path.exists(path):
            continue
        compare(f"spots: {name}", pixels(path), ref, failures)
        if make_spots_preset.check(preset, f, path) != 0:
            failures.append(f"spots: {name} does not show its own spots alone")
        check_tags(f"spots: {name}", f, path, os.path.join(folder, f"ref {i + 1}.jpg"), failures)
    return failures


def colours_run(tmp, files):
    """The first and the third image each open a Colors preset with a colour
    table of its own, the second a preset of light spots: the batch writes
    each as the Save As of its photo with its preset; the first photo with
    the third's table comes out otherwise."""
    sys.path.insert(0, os.path.join(ROOT, "products", PRODUCT, "tools"))
    import make_spots_preset
    failures = []
    folder = os.path.join(tmp, "colours")
    out = os.path.join(tmp, "colours out")
    os.makedirs(folder)
    os.makedirs(out)
    table = os.path.join(ROOT, "products", PRODUCT, "data", "controls.csv")
    presets = [os.path.join(folder, n) for n in ("blue mask.lcp", "one spot.lcp", "green mask.lcp")]
    make_spots_preset.write_colour_mask(table, presets[0], *COLOUR_PRESETS[0])
    make_spots_preset.write(table, presets[1], spots=SPOT_PRESETS[1])
    make_spots_preset.write_colour_mask(table, presets[2], *COLOUR_PRESETS[1])
    refs = [save_as(f, os.path.join(folder, f"ref {i + 1}.tif"), p) for i, (f, p) in enumerate(zip(files, presets))]
    other = save_as(files[0], os.path.join(folder, "ref 1 other.tif"), presets[2])
    for i, (f, r) in enumerate(zip(files, refs)):
        if r is None:
            failures.append(f"colours: the Save As of image {i + 1} wrote nothing")
        else:
            print(f"colours: image {i + 1}: its preset changes it by {np.abs(r - upright(f)).mean():.2f} on average")
    if other is not None and refs[0] is not None:
        print(f"colours: image 1 with the green mask: mean difference {np.abs(other - refs[0]).mean():.2f}")
        if np.abs(other - refs[0]).mean() < 1:
            failures.append("colours: the blue and the green mask give image 1 the same look")
    code, said = batch(files, out, "_colours", 2, os.path.join(SHOTS, f"{PRODUCT}_st_batch_colours.bmp"),
                       [(i + 1, p) for i, p in enumerate(presets)])
    if code != 0 or "the batch finished" not in said:
        failures.append("colours: the batch did not run to its end as driven")
    failures += [f"colours: the batch said: {b}" for b in boxes(said)]
    names = [os.path.splitext(os.path.basename(f))[0] + "_colours.tif" for f in files]
    if sorted(os.listdir(out)) != sorted(names):
        failures.append(f"colours: the output folder holds {sorted(os.listdir(out))}, not {sorted(names)}")
    for name, ref in zip(names, refs):
        path = os.path.join(out, name)
        if os.path.exists(path) and ref is not None:
            compare(f"colours: {name}", pixels(path), ref, failures)
    return failures


def lr_run(tmp, files):
    """The LR edition handed the photos as PNG files (upright, as a photo
    manager exports them), Individual Settings on as the photo manager's last
    run left it: each image given its own setting and OK writes every file
    back, each the ST edition's Save As of that file with that setting."""
    failures = []
    folder = os.path.join(tmp, "handed over")
    refs = os.path.join(tmp, "lr save as")
    os.makedirs(folder)
    os.makedirs(refs)
    handed = []
    for f in files:
        handed.append(os.path.join(folder, os.path.splitext(os.path.basename(f))[0] + ".png"))
        Image.fromarray(upright(f).astype(np.uint8)).save(handed[-1])
    wants = [save_as(f, os.path.join(refs, f"ref {i + 1}.tif"), s) for i, (f, s) in enumerate(zip(handed, SETTINGS))]
    forget_last_run()
    subprocess.run([WINE_RUN, "reg", "add", r"HKCU\Software\Velmora\Standalone", "/v", "filterIndividual",
                    "/t", "REG_DWORD", "/d", "1", "/f"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    code, said = drive_program([WINE_RUN, LR_PROGRAM] + [win(f) for f in handed],
                               [WINE_RUN, DRIVER, "--controls", "256"] + ANSWER +
                               ["--lr", "ok", win(os.path.join(SHOTS, f"{PRODUCT}_lr_batch.bmp"))] +
                               ["set:" + s for s in SETTINGS], 600)
    if code != 0 or "pressed OK" not in said:
        failures.append("LR: the run did not end with OK as driven")
    failures += [f"LR: the program said: {b}" for b in boxes(said)]
    if sorted(os.listdir(folder)) != sorted(os.path.basename(f) for f in handed):
        failures.append(f"LR: the folder holds {sorted(os.listdir(folder))}")
    for f, want in zip(handed, wants):
        name = os.path.basename(f)
        if want is None:
            failures.append(f"LR: the Save As of {name} wrote nothing")
        elif open(f, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
            failures.append(f"LR: {name} was not written back as PNG")
        else:
            compare(f"LR: {name}", pixels(f), want, failures)
    return failures


if __name__ == "__main__":
    main()
