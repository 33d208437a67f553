#!/usr/bin/python3
"""Hushgrain's EXIF reader against exiftool: JPEGs tagged by exiftool (little and
big endian, texts short enough to live in the entry and longer ones, the ISO in
the Exif sub-directory, tags missing), their EXIF blocks extracted with
exiftool -b -EXIF, read by the driver and compared with exiftool's own reading.
check_exif.py DRIVER EXIFTOOL WORKDIR"""
import pathlib
import subprocess
import sys

from PIL import Image

driver, exiftool, work = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
work.mkdir(parents=True, exist_ok=True)
base = work / "base.jpg"
Image.new("RGB", (16, 12), (90, 120, 150)).save(base, quality=90)

CASES = [
    ("le-dslr", "II", {"Make": "NIKON CORPORATION", "Model": "NIKON D700", "ISO": "3200"}),
    ("be-dslr", "MM", {"Make": "Canon", "Model": "Canon EOS 5D Mark II", "ISO": "1000"}),
    ("le-short", "II", {"Make": "HTC", "Model": "D5", "ISO": "64"}),       # texts in the entry
    ("be-short", "MM", {"Make": "RIM", "Model": "Bold", "ISO": "65535"}),
    ("le-noiso", "II", {"Make": "Apple", "Model": "iPhone 4"}),
    ("be-nomodel", "MM", {"Make": "SONY", "ISO": "200"}),
    ("le-long", "II", {"Make": "Maker", "Model": "M" * 300, "ISO": "100"}),
]

failures = 0
for name, order, tags in CASES:
    jpg = work / f"{name}.jpg"
    jpg.unlink(missing_ok=True)
    args = [exiftool, "-q", "-o", str(jpg), f"-ExifByteOrder={order}"]
    args += [f"-{k}={v}" for k, v in tags.items()]
    subprocess.run(args + [str(base)], check=True)
    block = work / f"{name}.exif"
    block.write_bytes(subprocess.run([exiftool, "-b", "-EXIF", str(jpg)], check=True, capture_output=True).stdout)
    if block.read_bytes()[:2].decode() != order:
        print(f"{name}: exiftool wrote byte order {block.read_bytes()[:2]!r}, not {order}")
        failures += 1
    read = subprocess.run([exiftool, "-s", "-s", "-n", "-Make", "-Model", "-ISO", str(jpg)], check=True,
                          capture_output=True, text=True).stdout
    expected = {"Make": "-", "Model": "-", "ISO": "-"}
    for line in read.splitlines():
        key, _, value = line.partition(": ")
        expected[key.strip()] = value[:254] if key.strip() in ("Make", "Model") else value
    got = dict(line.split("=", 1) for line in
               subprocess.run([driver, str(block)], check=True, capture_output=True, text=True).stdout.splitlines())
    if got != expected:
        print(f"{name}: reader {got} != exiftool {expected}")
        failures += 1
    else:
        print(f"{name}: {got}")
print(f"{len(CASES) - failures} of {len(CASES)} blocks read as exiftool reads them")
sys.exit(1 if failures else 0)
