#!/usr/bin/python3
# Writes Huelave's preview cursors and the resource script that numbers them:
# 104 move a sample area, 105 eyedropper, 106 apply a split view, 107 and 108
# the split lines, 109 the grid split, 110 the Multi focus point, 113 the
# sample area (103, the hand, is the framework's). The drawing helpers are
# Noirvane's and Keenforge's; the script includes the framework's resources,
# so that one compilation numbers all cursor images.
import importlib.util
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', '..', 'noirvane', 'tools'))
sys.path.insert(0, os.path.join(here, '..', '..', '..', 'framework', 'resources'))
from gen_cursors import Canvas, cross, eyedropper, split_line  # noqa: E402
from make_cursors import cursor_from_rows  # noqa: E402

_kf = importlib.util.spec_from_file_location('kf_cursors', os.path.join(here, '..', '..', 'keenforge', 'tools',
                                                                       'gen_cursors.py'))
kf = importlib.util.module_from_spec(_kf)
_kf.loader.exec_module(kf)


def move_area():
    # Four arrows around a small frame.
    c = Canvas()
    for k in range(10, 22):
        c.dot(k, 10), c.dot(k, 21), c.dot(10, k), c.dot(21, k)
    c.line(15, 1, 15, 8), c.line(15, 23, 15, 30), c.line(1, 15, 8, 15), c.line(23, 15, 30, 15)
    c.arrow_head(15, 1, 0, -1), c.arrow_head(15, 30, 0, 1), c.arrow_head(1, 15, -1, 0), c.arrow_head(30, 15, 1, 0)
    return c


def apply_split():
    # A pointing cross with a small check mark: the click takes the stripe.
    c = cross()
    c.line(20, 25, 23, 28)
    c.line(23, 28, 30, 19)
    return c


def grid():
    c = Canvas()
    c.line(15, 2, 15, 29)
    c.line(2, 15, 29, 15)
    for k in range(6, 26, 2):
        c.dot(k, 6), c.dot(k, 25), c.dot(6, k), c.dot(25, k)
    return c


def focus():
    c = Canvas()
    for y in range(32):
        for x in range(32):
            d = (x - 15) ** 2 + (y - 15) ** 2
            if 64 <= d <= 81:
                c.dot(x, y)
    c.line(15, 2, 15, 10), c.line(15, 20, 15, 29), c.line(2, 15, 10, 15), c.line(20, 15, 29, 15)
    return c


def main():
    out, framework_rc = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    e = Canvas()
    eyedropper(e)
    cursors = [(104, 'hl_move.cur', move_area(), (15, 15)), (105, 'hl_eyedropper.cur', e, (1, 30)),
               (106, 'hl_apply.cur', apply_split(), (15, 15)), (107, 'hl_split_lr.cur', split_line(True), (15, 15)),
               (108, 'hl_split_ud.cur', split_line(False), (15, 15)), (109, 'hl_grid.cur', grid(), (15, 15)),
               (110, 'hl_focus.cur', focus(), (15, 15)), (113, 'hl_sample.cur', kf.sample_area(), (8, 8))]
    lines = ['// Huelave\'s tool cursors after the framework\'s resources (one script numbers every cursor image).',
             '#include "%s"' % framework_rc.replace('\\', '/')]
    for rid, name, canvas, (hx, hy) in cursors:
        with open(os.path.join(out, name), 'wb') as f:
            f.write(cursor_from_rows(canvas.rows(), hx, hy))
        lines.append('%d CURSOR "%s"' % (rid, os.path.join(out, name).replace('\\', '/')))
    with open(os.path.join(out, 'hl_cursors.rc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
