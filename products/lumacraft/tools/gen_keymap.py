#!/usr/bin/python3
"""Draws Lumacraft's full-window picture (key B): an overview of the dialog
with its preview, a sketch of a back-lit scene with three light spots, and the
keyboard and mouse shortcuts. Written as a 24-bit Windows bitmap.

  gen_keymap.py OUT_FILE
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

W, H = 760, 540
BACK = (38, 42, 48)
PANEL = (54, 59, 67)
INK = (232, 232, 226)
DIM = (160, 166, 172)
ACCENT = (246, 196, 92)

KEYS = [
    ('H / Space', 'Hand tool: drag the preview'),
    ('V', 'Cross tool: spots and mask colours'),
    ('I', 'Eyedropper: pick a correction colour'),
    ('S', 'Split view tool: drag the split line'),
    ('1 ... 9, 0', 'Select spot 1 to 10 (Virtual Studio)'),
    ('Arrow keys', 'Move the spot by 10 pixels, Ctrl: by 100'),
    ('Delete', 'Delete the selected spot'),
    ('R', 'Reset (by the On Reset choice)'),
    ('Ctrl + / Ctrl -', 'Zoom in / out'),
    ('Ctrl 0 / Ctrl 1', 'Fit / 100%'),
    ('Shift + click', 'On a mask colour: switch it off'),
    ('Shift + tab click', 'Reset the controls of that sheet'),
    ('B', 'This overview; any click closes it'),
]


def font(size, bold=False):
    names = ['DejaVuSans-Bold.ttf' if bold else 'DejaVuSans.ttf']
    for folder in ('/usr/share/fonts/truetype/dejavu', '/usr/share/fonts/dejavu'):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.exists(path):
                return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def scene(d, box):
    """A back-lit street: sky, sun, house fronts and a door, lit by three spots."""
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    horizon = y0 + h * 2 // 5
    for y in range(y0, horizon):
        t = (y - y0) / max(1, horizon - y0)
        d.line([(x0, y), (x1 - 1, y)], fill=(int(150 + 60 * t), int(180 + 40 * t), 236))
    d.ellipse([x0 + w * 3 // 4 - 22, y0 + 18, x0 + w * 3 // 4 + 22, y0 + 62], fill=(255, 250, 226))
    houses = [(0, 0.30, (70, 58, 52)), (0.30, 0.55, (58, 62, 70)), (0.55, 0.80, (76, 66, 54)), (0.80, 1.0, (60, 55, 60))]
    for a, b, colour in houses:
        top = horizon - int(h * (0.12 + 0.1 * math.sin(a * 9)))
        d.rectangle([x0 + int(w * a), top, x0 + int(w * b) - 1, y1 - 1], fill=colour)
        for wx in range(x0 + int(w * a) + 10, x0 + int(w * b) - 16, 26):
            for wy in range(top + 12, y1 - 50, 30):
                d.rectangle([wx, wy, wx + 10, wy + 14], fill=(96, 100, 110))
    d.rectangle([x0 + int(w * 0.42), y1 - 70, x0 + int(w * 0.48), y1 - 1], fill=(150, 34, 28))
    # Light spots: brighter ellipses with the cross markers of the preview.
    for cx, cy, r in ((0.25, 0.7, 46), (0.45, 0.78, 38), (0.7, 0.66, 52)):
        px, py = x0 + int(w * cx), y0 + int(h * cy)
        for k in range(r, 0, -4):
            a = (r - k) / r
            d.ellipse([px - k, py - k * 3 // 4, px + k, py + k * 3 // 4], outline=(int(120 + 120 * a),) * 3)
        d.line([(px - 6, py), (px + 6, py)], fill=(255, 255, 255))
        d.line([(px, py - 6), (px, py + 6)], fill=(255, 255, 255))


def draw():
    im = Image.new('RGB', (W, H), BACK)
    d = ImageDraw.Draw(im)
    title, small, text = font(22, True), font(12), font(13)
    d.text((24, 16), 'Lumacraft 2.13', font=title, fill=ACCENT)
    d.text((216, 24), 'Keys and mouse at a glance', font=text, fill=DIM)
    # The dialog: preview left, controls right.
    d.rectangle([24, 56, 404, 330], fill=PANEL)
    scene(d, (32, 64, 396, 322))
    d.text((32, 336), 'Preview: click with the cross tool to add a spot, drag it to move it', font=small, fill=DIM)
    d.rectangle([420, 56, 736, 330], fill=PANEL)
    d.text((432, 64), 'Mode', font=small, fill=DIM)
    d.rectangle([480, 62, 720, 80], outline=DIM)
    d.text((486, 64), 'Virtual Studio', font=small, fill=INK)
    for i, label in enumerate(('Intensity', 'Size', 'Ovality', 'Angle', 'Hardness', 'Reflection')):
        y = 100 + i * 30
        d.text((432, y), label, font=small, fill=INK)
        d.line([(520, y + 8), (720, y + 8)], fill=DIM, width=2)
        knob = 520 + int(200 * (0.3 + 0.1 * i))
        d.rectangle([knob - 3, y + 2, knob + 3, y + 14], fill=ACCENT)
    d.text((432, 292), 'Spots menu: show/hide, paste, delete, select', font=small, fill=DIM)
    # The keys.
    d.text((24, 362), 'Keys', font=font(15, True), fill=ACCENT)
    for i, (key, what) in enumerate(KEYS):
        col, row = divmod(i, 7)
        x, y = 24 + col * 370, 386 + row * 20
        d.rounded_rectangle([x, y, x + 118, y + 16], radius=3, fill=PANEL)
        d.text((x + 6, y + 1), key, font=small, fill=INK)
        d.text((x + 126, y + 1), what, font=small, fill=INK)
    return im


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: gen_keymap.py OUT_FILE')
    out = sys.argv[1]
    os.makedirs(os.path.dirname(out) or '.', exist_ok=True)
    draw().save(out + '.tmp', format='BMP')
    os.replace(out + '.tmp', out)


if __name__ == '__main__':
    main()
