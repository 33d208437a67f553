#!/usr/bin/python3
"""Checks the text drawers' layout against a transcription: the measured box of one or
more lines (line feeds, word wrapping at the rectangle's width), the blank margin, the
placement for every alignment, bottom-up rows, the clip to the rectangle or DT_NOCLIP,
and the hand-over to the 1-bit overlay and the RGB colour blends (1-bit and grey masks,
the transparency table). The glyphs come from the driver's synthetic renderer, which
stands in for the platform's text layout; this script lays the same text out itself.
Usage: text_layout_check.py <text_layout_driver>"""
import itertools
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import numpy as np

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-text-")
atexit.register(shutil.rmtree, TMP, True)
CENTER, RIGHT, VCENTER, BOTTOM, WORDBREAK, SINGLE, NOCLIP = 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x100
SWAP, BOTTOM_UP, GREY = 0x01, 0x02, 0x40
W, H, FONT = 61, 37, 10


def ctrunc(a, b):
    """Integer division truncating toward zero, as the library's."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


# ---- the synthetic renderer's layout ----
def advance(ch, h):
    return 4 * h // 10 if ch == 32 else ((ch % 5) + 3) * h // 10


def line_height(h):
    return 12 * h // 10


def lit(ch, u, v, h):
    lh = line_height(h)
    return ch != 32 and u < advance(ch, h) - 1 and lh // 6 <= v < lh - lh // 6 and (u + 2 * v + ch) % 3 == 0


def coverage(ch, u, v):
    return 40 + (u * 37 + v * 11 + ch) % 216


def width(s, h):
    return sum(advance(c, h) for c in s)


def lines(text, fmt, limit, h):
    if fmt & SINGLE:
        return [text]
    out = []
    for para in text.split(b"\n"):
        if not fmt & WORDBREAK:
            out.append(para)
            continue
        words = para.split(b" ")
        line = words[0]
        for word in words[1:]:
            joined = line + b" " + word
            if width(joined, h) > limit:
                out.append(line)
                line = word
            else:
                line = joined
        out.append(line)
    return out


def measure(text, rect, fmt, h):
    ls = lines(text, fmt, rect[2] - rect[0], h)
    return max(width(l, h) for l in ls), len(ls) * line_height(h), advance(32, h)


def render(text, tw, th, m, fmt, flags, grey, h):
    mask = np.zeros((th, tw + 2 * m), dtype=np.int64)
    lh = line_height(h)
    y0 = 0
    if fmt & SINGLE and fmt & BOTTOM:
        y0 = th - lh
    elif fmt & SINGLE and fmt & VCENTER:
        y0 = ctrunc(th - lh, 2)
    for i, line in enumerate(lines(text, fmt, tw, h)):
        lx, ly = m, y0 + i * lh
        if fmt & CENTER:
            lx += ctrunc(tw - width(line, h), 2)
        elif fmt & RIGHT:
            lx += tw - width(line, h)
        for ch in line:
            for v in range(lh):
                for u in range(advance(ch, h)):
                    px, py = lx + u, ly + v
                    if lit(ch, u, v, h) and 0 <= px < mask.shape[1] and 0 <= py < th:
                        mask[py, px] = coverage(ch, u, v) if grey else 1
            lx += advance(ch, h)
    return mask[::-1] if flags & BOTTOM_UP else mask


# ---- the library's placement and hand-over, as the drawing rules give them ----
def expected(target, rect, fmt, flags, value, t, text, image):
    L, T, R, B = rect
    out = image.copy()
    if L > W or T > H or R < 0 or B < 0 or not text:
        return out
    grey = target == "rgb" and flags & GREY
    tw, th, m = measure(text, rect, fmt, FONT)
    if tw <= 0 or th <= 0:
        return out
    mask = render(text, tw, th, m, fmt, flags, grey, FONT)
    mh, mw = mask.shape
    x = L - m
    if fmt & CENTER:
        x = L + ctrunc(R - tw - L, 2) - m
    elif fmt & RIGHT:
        x = R - tw - m
    y = T
    if fmt & BOTTOM and fmt & SINGLE:
        y = B - th
    elif fmt & VCENTER and fmt & SINGLE:
        y = T + ctrunc(B - th - T, 2)
    ct, cb = T, B
    if flags & BOTTOM_UP:
        y = H - mh - y
        ct, cb = H - B, H - T  # the rectangle's rows as stored
    if not fmt & NOCLIP:
        l, r = max(x, L), min(x + mw, R)
        top, bot = max(y, ct), min(y + mh, cb)
        if l >= r or top >= bot:
            return out
        mask = mask[top - y:bot - y, l - x:r - x]
        cw = r - l
        x = L
        if fmt & CENTER:
            x = L + ctrunc(R - L - cw, 2)
        elif fmt & RIGHT:
            x = R - cw
        y = top  # the kept rows where they were cut from
    mh, mw = mask.shape
    for v in range(mh):
        for u in range(mw):
            px, py = x + u, y + v
            if not (0 <= px < W and 0 <= py < H):
                continue
            a = int(mask[v, u])
            if target == "1bit":
                byte, bit = py * ((W + 7) // 8 + 3) + px // 8, 0x80 >> (px % 8)
                if value and a:
                    out[byte] |= bit
                elif not value and a:
                    out[byte] &= ~bit & 255
                continue
            colour = [value & 255, (value >> 8) & 255, (value >> 16) & 255]
            if flags & SWAP:
                colour[0], colour[2] = colour[2], colour[0]
            if grey:
                alpha = a if t == 1.0 else int(a * t)
            else:
                alpha = int(255.0 * t) if a else 0
            base = py * (W * 3 + 3) + px * 3
            for c in range(3):
                d = int(out[base + c])
                out[base + c] = (d * (255 - alpha) + colour[c] * alpha) // 255
    return out


def run(target, rect, fmt, flags, value, t, text):
    path = os.path.join(TMP, "out.raw")
    args = [DRIVER, target, W, H, *rect, fmt, flags, value, repr(t), text.hex() or "00", path]
    r = subprocess.run([str(a) for a in args], stderr=subprocess.PIPE, text=True)
    if r.returncode:
        return None, r.stderr.strip()
    return np.fromfile(path, dtype=np.uint8), ""


def main():
    stride = {"1bit": (W + 7) // 8 + 3, "rgb": W * 3 + 3}
    targets = [("1bit", 0, 1, 1.0), ("1bit", 0, 0, 1.0), ("rgb", 0, 0x3366CC, 1.0), ("rgb", SWAP, 0x10E080, 0.6),
               ("rgb", GREY, 0xF02010, 1.0), ("rgb", GREY | SWAP, 0x2080F0, 0.45)]
    formats = [0, CENTER, RIGHT, SINGLE | VCENTER, SINGLE | BOTTOM, SINGLE | CENTER | VCENTER, SINGLE | RIGHT | BOTTOM,
               VCENTER, WORDBREAK, WORDBREAK | CENTER, WORDBREAK | RIGHT]
    rects = [(4, 3, 57, 33), (10, 5, 30, 12), (-9, -6, 20, 9), (40, 25, 70, 45), (70, 2, 90, 20), (5, 8, 50, 8),
             (2, 1, 59, 30)]
    texts = [b"Ab", b"Wide text here", b"two\nlines of it", b"wrap these words in a box", b""]
    checked, drawn, failures, index = 0, 0, [], 0
    for fmt, noclip, bottom_up, rect, text in itertools.product(formats, (0, NOCLIP), (0, BOTTOM_UP), rects, texts):
        target, tflags, value, t = targets[index % len(targets)]
        index += 1
        flags = tflags | bottom_up
        image = np.array([(37 * i + 11) & 255 for i in range(stride[target] * H)], dtype=np.int64)
        got, err = run(target, rect, fmt | noclip, flags, value, t, text)
        want = expected(target, rect, fmt | noclip, flags, value, t, text, image)
        name = f"{target} format {fmt | noclip:#x} flags {flags:#x} rect {rect} text {text!r}"
        checked += 1
        drawn += not np.array_equal(want, image)
        if got is None:
            failures.append(f"{name}: driver failed {err}")
        elif got.shape != want.shape or not np.array_equal(got.astype(np.int64), want):
            diff = np.flatnonzero(got.astype(np.int64) != want)
            failures.append(f"{name}: {diff.size} bytes differ, first at {diff[0]}: {got[diff[0]]} != {want[diff[0]]}")
    for f in failures[:25]:
        print("FAIL", f)
    print(f"{checked} cases checked ({drawn} draw text), {len(failures)} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
