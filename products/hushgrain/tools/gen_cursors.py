#!/usr/bin/python3
# Writes Hushgrain's preview cursors and the resource script that numbers them:
# 104 over a rectangle that can be moved, 105 eyedropper, 106 the comparison
# strip choice, 107 split-view drag, 110 preview limit, 111 sample area, 113
# the eyedropper while it samples. The drawing helpers are Noirvane's; the
# script includes the framework's resources (its 103 is the hand tool's), so
# that one compilation numbers every cursor image.
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', '..', 'noirvane', 'tools'))
sys.path.insert(0, os.path.join(here, '..', '..', '..', 'framework', 'resources'))
from gen_cursors import Canvas, cross, drag, eyedropper, split_line  # noqa: E402
from make_cursors import cursor_from_rows  # noqa: E402


def move():
    # Four arrows out of the middle.
    c = Canvas()
    c.line(15, 5, 15, 25)
    c.line(5, 15, 25, 15)
    c.arrow_head(15, 3, 0, -1)
    c.arrow_head(15, 27, 0, 1)
    c.arrow_head(3, 15, -1, 0)
    c.arrow_head(27, 15, 1, 0)
    return c


def framed(dashed):
    # A cross hair with a frame at its lower right: dashed for the sample area, solid for the limit.
    c = Canvas()
    c.line(8, 1, 8, 15)
    c.line(1, 8, 15, 8)
    for k in range(12, 30):
        if dashed and k % 3 == 2:
            continue
        c.dot(k, 12), c.dot(k, 29), c.dot(12, k), c.dot(29, k)
    return c


def strip_choice():
    # The split line with five short strips under it.
    c = split_line(True)
    for x in range(4, 28, 5):
        c.line(x, 24, x + 2, 24)
        c.line(x, 27, x + 2, 27)
    return c


def main():
    out, framework_rc = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    e = Canvas()
    eyedropper(e)
    cursors = [(104, 'hg_move.cur', move(), (15, 15)), (105, 'hg_eyedropper.cur', e, (1, 30)),
               (106, 'hg_strip.cur', strip_choice(), (15, 15)), (107, 'hg_split.cur', split_line(True), (15, 15)),
               (110, 'hg_limit.cur', framed(False), (8, 8)), (111, 'hg_sample.cur', framed(True), (8, 8)),
               (113, 'hg_sampling.cur', drag(False), (1, 30))]
    lines = ['// Hushgrain\'s tool cursors after the framework\'s resources (one script numbers every cursor image).',
             '#include "%s"' % framework_rc.replace('\\', '/')]
    for rid, name, canvas, (hx, hy) in cursors:
        with open(os.path.join(out, name), 'wb') as f:
            f.write(cursor_from_rows(canvas.rows(), hx, hy))
        lines.append('%d CURSOR "%s"' % (rid, os.path.join(out, name).replace('\\', '/')))
    with open(os.path.join(out, 'hg_cursors.rc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
