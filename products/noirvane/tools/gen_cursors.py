#!/usr/bin/python3
# Writes the preview cursors of Noirvane's tools (black with a white outline so
# they show on dark and light photos) and the resource script that numbers them:
# 105 eyedropper, 107 split line (vertical), 108 split line (horizontal),
# 110 cross, 113 and 114 the eyedropper dragging sideways and up/down.
# The script includes the framework's own resources, so that one compilation
# numbers all cursor images.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'framework', 'resources'))
from make_cursors import cursor_from_rows  # noqa: E402

SIZE = 32


class Canvas:
    def __init__(self):
        self.black = set()

    def dot(self, x, y):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.black.add((x, y))

    def line(self, x0, y0, x1, y1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n))

    def arrow_head(self, x, y, dx, dy, length=4):
        # A filled head pointing along (dx, dy) with its tip at (x, y).
        for k in range(length):
            cx, cy = x - dx * k, y - dy * k
            for s in range(-k, k + 1):
                self.dot(cx + dy * s, cy + dx * s)

    def rows(self):
        grid = [[' '] * SIZE for _ in range(SIZE)]
        for (x, y) in self.black:
            for ox in (-1, 0, 1):
                for oy in (-1, 0, 1):
                    px, py = x + ox, y + oy
                    if 0 <= px < SIZE and 0 <= py < SIZE and (px, py) not in self.black:
                        grid[py][px] = '.'
        for (x, y) in self.black:
            grid[y][x] = '#'
        return [''.join(r) for r in grid]


def eyedropper(c, ox=0, oy=0):
    # The tip at (ox + 1, oy + 30), the body up to the right, a bulb at the top.
    for i in range(2, 17):
        c.dot(ox + 1 + i, oy + 30 - i)
        c.dot(ox + 2 + i, oy + 30 - i)
    c.dot(ox + 1, oy + 30)
    c.dot(ox + 2, oy + 29)
    # The collar across the body.
    c.line(ox + 12, oy + 14, ox + 17, oy + 19)
    c.line(ox + 13, oy + 13, ox + 18, oy + 18)
    for y in range(0, 7):
        for x in range(0, 7):
            if (x - 3) ** 2 + (y - 3) ** 2 <= 10:
                c.dot(ox + 18 + x, oy + 6 + y)


def split_line(vertical):
    c = Canvas()
    if vertical:
        c.line(15, 2, 15, 29)
        c.line(6, 15, 24, 15)
        c.arrow_head(4, 15, -1, 0)
        c.arrow_head(26, 15, 1, 0)
    else:
        c.line(2, 15, 29, 15)
        c.line(15, 6, 15, 24)
        c.arrow_head(15, 4, 0, -1)
        c.arrow_head(15, 26, 0, 1)
    return c


def cross():
    c = Canvas()
    c.line(15, 3, 15, 12)
    c.line(15, 18, 15, 27)
    c.line(3, 15, 12, 15)
    c.line(18, 15, 27, 15)
    c.dot(15, 15)
    return c


def drag(vertical):
    c = Canvas()
    eyedropper(c, 0, 0)
    if vertical:
        c.line(27, 16, 27, 28)
        c.arrow_head(27, 14, 0, -1, 3)
        c.arrow_head(27, 30, 0, 1, 3)
    else:
        c.line(16, 27, 28, 27)
        c.arrow_head(14, 27, -1, 0, 3)
        c.arrow_head(30, 27, 1, 0, 3)
    return c


def main():
    out = sys.argv[1]
    framework_rc = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    e = Canvas()
    eyedropper(e)
    cursors = [(105, 'nv_eyedropper.cur', e, (1, 30)), (107, 'nv_split_vertical.cur', split_line(True), (15, 15)),
               (108, 'nv_split_horizontal.cur', split_line(False), (15, 15)), (110, 'nv_cross.cur', cross(), (15, 15)),
               (113, 'nv_eyedropper_sideways.cur', drag(False), (1, 30)),
               (114, 'nv_eyedropper_updown.cur', drag(True), (1, 30))]
    lines = ['// Noirvane\'s tool cursors after the framework\'s resources (one script numbers every cursor image).',
             '#include "%s"' % framework_rc.replace('\\', '/')]
    for rid, name, canvas, (hx, hy) in cursors:
        with open(os.path.join(out, name), 'wb') as f:
            f.write(cursor_from_rows(canvas.rows(), hx, hy))
        lines.append('%d CURSOR "%s"' % (rid, os.path.join(out, name).replace('\\', '/')))
    with open(os.path.join(out, 'nv_cursors.rc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
