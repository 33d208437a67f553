#!/usr/bin/python3
"""The text sizes Rastergem60 measured under Wine (one line each: text, width, height, for
the font "DejaVu Sans" at an em of 20 pixels) against PIL's layout of the same font file:
the advance width and the ascent plus descent, each within 2 pixels."""
import subprocess
import sys

from PIL import ImageFont


def main(sizes_path):
    font_file = subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans"], capture_output=True, text=True,
                               check=True).stdout.strip()
    font = ImageFont.truetype(font_file, 20)
    ascent, descent = font.getmetrics()
    lines = [l for l in open(sizes_path, encoding="latin-1").read().splitlines() if l]
    if not lines:
        print("no sizes written")
        return 1
    bad = 0
    for line in lines:
        text, w, h = line.split("\t")
        w, h = int(w), int(h)
        pw = font.getlength(text)
        box = font.getbbox(text)
        ph = ascent + descent
        ok = abs(w - pw) <= 2 and abs(h - ph) <= 2
        bad += not ok
        print(f"{'ok ' if ok else 'BAD'} {text!r}: library {w} x {h}, PIL advance {pw:.1f}, ink {box[2] - box[0]}, "
              f"line {ph}")
    print(f"{len(lines)} texts, {bad} outside 2 pixels ({font_file})")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
