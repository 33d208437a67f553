#!/usr/bin/python3
# Writes Keenforge's preview cursors and the resource script that numbers them:
# 105 eyedropper, 106 the split-view strip choice, 110 the sample area. The
# drawing helpers are Noirvane's; the script includes the framework's own
# resources, so that one compilation numbers all cursor images.
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', '..', 'noirvane', 'tools'))
sys.path.insert(0, os.path.join(here, '..', '..', '..', 'framework', 'resources'))
from gen_cursors import Canvas, eyedropper, split_line  # noqa: E402
from make_cursors import cursor_from_rows  # noqa: E402


def sample_area():
    # A cross hair with a dashed frame at its lower right: the area being drawn.
    c = Canvas()
    c.line(8, 1, 8, 15)
    c.line(1, 8, 15, 8)
    for k in range(12, 30, 3):
        c.dot(k, 12), c.dot(k + 1, 12)
        c.dot(k, 29), c.dot(k + 1, 29)
        c.dot(12, k), c.dot(12, k + 1)
        c.dot(29, k), c.dot(29, k + 1)
    return c


def main():
    out, framework_rc = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    e = Canvas()
    eyedropper(e)
    cursors = [(105, 'kf_eyedropper.cur', e, (1, 30)), (106, 'kf_strip.cur', split_line(True), (15, 15)),
               (110, 'kf_sample.cur', sample_area(), (8, 8))]
    lines = ['// Keenforge\'s tool cursors after the framework\'s resources (one script numbers every cursor image).',
             '#include "%s"' % framework_rc.replace('\\', '/')]
    for rid, name, canvas, (hx, hy) in cursors:
        with open(os.path.join(out, name), 'wb') as f:
            f.write(cursor_from_rows(canvas.rows(), hx, hy))
        lines.append('%d CURSOR "%s"' % (rid, os.path.join(out, name).replace('\\', '/')))
    with open(os.path.join(out, 'kf_cursors.rc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
