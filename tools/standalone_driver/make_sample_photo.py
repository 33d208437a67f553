#!/usr/bin/python3
"""Writes the main job's sample photo: a harbour-like landscape as JPEG with an
embedded Adobe RGB profile, EXIF (camera, date, orientation 6), IPTC and XMP;
exiftool finds nothing to warn about.

usage: make_sample_photo.py OUT.jpg ADOBERGB.ICC [WIDTH HEIGHT]
"""
import subprocess
import sys

import numpy as np
from PIL import Image


def make(out, icc_path, w=1350, h=900):
    y, x = np.mgrid[0:h, 0:w].astype(float)
    sky = np.stack([110 + 90 * y / h, 150 + 70 * y / h, 235 - 50 * y / h], -1)
    sun = np.exp(-(((x - 0.7 * w) ** 2 + (y - 0.25 * h) ** 2) / (2 * (0.05 * w) ** 2)))[..., None] * 90
    water_line = h * 0.62 + 25 * np.sin(x / 90.0)
    water = np.stack([40 + 30 * np.sin(x / 13.0 + y / 7.0), 80 + 25 * np.sin(y / 5.0), 120 + 30 * (y / h)], -1)
    hill = y > h * 0.5 + 60 * np.sin(x / 160.0) + 30 * np.cos(x / 37.0)
    land = np.stack([70 + 40 * x / w, 100 + 30 * np.cos(x / 50.0), 50 + 20 * np.sin(y / 9.0)], -1)
    img = np.where((y > water_line)[..., None], water, np.where(hill[..., None], land, sky + sun))
    rng = np.random.default_rng(5)
    img = (img + rng.normal(0, 3, img.shape)).clip(0, 255).astype(np.uint8)
    with open(icc_path, "rb") as f:
        icc = f.read()
    Image.fromarray(img).save(out, quality=92, icc_profile=icc, dpi=(300, 300))
    subprocess.run(["exiftool", "-q", "-q", "-overwrite_original", "-Make=Velmora", "-Model=Harbour Test Camera",
                    "-DateTimeOriginal=2026:05:01 06:12:00", "-Artist=A. Photographer", "-Orientation#=6",
                    # the stored image's size, which the format requires with the EXIF block
                    f"-ExifImageWidth={w}", f"-ExifImageHeight={h}",
                    "-IPTC:Caption-Abstract=Harbour at dawn", "-IPTC:Keywords=harbour", "-IPTC:City=Kiel",
                    "-XMP-dc:Title=Harbour at dawn", "-XMP-dc:Creator=A. Photographer", out], check=True)


if __name__ == "__main__":
    size = [int(v) for v in sys.argv[3:5]] if len(sys.argv) >= 5 else [1350, 900]
    make(sys.argv[1], sys.argv[2], *size)
