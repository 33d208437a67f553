"""What the shell's end-to-end checks ask of a written photo: exiftool's tags
and its validation, the JPEG's ICC segments, and which way up the pixels are.
"""
import json
import subprocess

import numpy as np
from PIL import Image

# Groups that describe the file on disk or exiftool itself, not the photo.
FILE_GROUPS = {"ExifTool", "System", "File", "Composite"}


def tags(path):
    """Every tag exiftool finds, duplicates included, by group:name."""
    out = subprocess.run(["exiftool", "-j", "-a", "-G1", "-n", path], stdout=subprocess.PIPE, check=True).stdout
    found = json.loads(out)[0]
    found.pop("SourceFile", None)
    return found


def warnings(path):
    """exiftool's warnings and errors on the file, its validation included (empty: none)."""
    out = subprocess.run(["exiftool", "-a", "-G1", "-s", "-validate", "-warning", "-error", path],
                         stdout=subprocess.PIPE, check=True).stdout.decode("utf-8", "replace")
    said = []
    for line in out.splitlines():
        name, _, value = line.partition(":")
        name = name.split("]")[-1].strip()
        if name in ("Warning", "Error") or (name == "Validate" and value.strip() != "OK"):
            said.append(f"{name}: {value.strip()}")
    return said


def lost_or_changed(before, after, may_change):
    """Tags of `before` that `after` lacks or holds otherwise, except those in
    `may_change` (names as group:tag, or a bare group for all its tags)."""
    differ = []
    for key, value in before.items():
        group = key.split(":")[0]
        if group in FILE_GROUPS or group in may_change or key in may_change:
            continue
        if after.get(key) != value:
            differ.append(f"{key}: {value!r} -> {after.get(key)!r}")
    return differ


def icc_segments(path):
    """The APP2 ICC_PROFILE segments of a JPEG as (sequence, count) pairs."""
    data = open(path, "rb").read()
    found, i = [], 2
    while i + 4 <= len(data) and data[i] == 0xFF:
        code = data[i + 1]
        if code == 0xDA or code == 0xD9:
            break
        length = int.from_bytes(data[i + 2:i + 4], "big")
        payload = data[i + 4:i + 2 + length]
        if code == 0xE2 and payload.startswith(b"ICC_PROFILE\0") and len(payload) >= 14:
            found.append((payload[12], payload[13]))
        i += 2 + length
    return found


def luminance(path):
    img = np.asarray(Image.open(path).convert("RGB")).astype(float)
    return img @ [0.299, 0.587, 0.114]


def correlation(a, b):
    a = a - a.mean()
    b = b - b.mean()
    return float((a * b).sum() / np.sqrt((a * a).sum() * (b * b).sum() + 1e-12))


def orientation_scores(result, upright):
    """Correlation of the result's luminance with the upright photo's and with
    the upright photo turned 180 degrees (None when the shapes differ)."""
    if result.shape != upright.shape:
        return None, None
    return correlation(result, upright), correlation(result, upright[::-1, ::-1])


def check_upright(result, upright, what, failures, negative=False):
    """The result shows the upright photo: it correlates with it clearly more
    than with the photo turned 180 degrees (a negative: the same, inverted)."""
    c0, c180 = orientation_scores(result, upright)
    if c0 is None:
        failures.append(f"{what}: shape {result.shape} is not the upright photo's {upright.shape}")
        return
    if negative:
        c0, c180 = -c0, -c180
    print(f"{what}: correlation {c0:+.3f} upright, {c180:+.3f} turned 180")
    if not (c0 > 0.5 and c0 > c180 + 0.2):
        failures.append(f"{what}: not the upright photo (correlation {c0:+.3f}, turned 180 {c180:+.3f})")


def damaged_first_directory(data, loop=False):
    """A little-endian TIFF's bytes with its first directory damaged: Model's
    text placed past any file's end and Artist's count beyond any file; with
    `loop` the directory's next pointer names the directory itself."""
    data = bytearray(data)
    first = int.from_bytes(data[4:8], "little")
    n = int.from_bytes(data[first:first + 2], "little")
    for i in range(n):
        at = first + 2 + 12 * i
        tag = int.from_bytes(data[at:at + 2], "little")
        if tag == 272:
            data[at + 8:at + 12] = (0xFFFFFF00).to_bytes(4, "little")
        elif tag == 315:
            data[at + 4:at + 8] = (0xFFFFFFFF).to_bytes(4, "little")
    if loop:
        data[first + 2 + 12 * n:first + 6 + 12 * n] = first.to_bytes(4, "little")
    return bytes(data)
