#!/usr/bin/python3
"""A warm cast (red up, blue down, as a tungsten light leaves it) given to a
photo with numpy, and the measure of how much of it a correction removed: the
mean a*, b* (skimage's Lab) over the photo's grey areas, the near-neutral
pixels that are neither black nor white in the photo before the cast.

usage: warm_cast.py make PHOTO.ppm WARM.ppm ACTION.txt
         writes the warm copy and a host's action that replays a cast correction
         from the copy's mean over the grey areas (box 30) to grey (box 32)
       warm_cast.py check [--nearer] PHOTO WARM RESULT...
         prints the means; fails unless each result's cast is under half the
         copy's (with --nearer: smaller than the copy's, as an Auto measurement
         over the whole picture, not over its grey areas alone, leaves it)
"""
import sys

import cv2
import numpy as np
from skimage.color import rgb2lab


def warm(img):
    """The warm copy of an 8-bit RGB image (rows, columns, 3)."""
    out = img.astype(float) * np.array([1.12, 1.0, 0.82]) + np.array([6, 0, -4])
    return np.clip(out, 0, 255).round().astype(np.uint8)


def grey_areas(img):
    """The near-neutral, neither black nor white pixels of an 8-bit RGB image."""
    lab = rgb2lab(img.astype(float) / 255.0)
    return (np.hypot(lab[..., 1], lab[..., 2]) < 8) & (lab[..., 0] > 15) & (lab[..., 0] < 92)


def cast(img, grey):
    """Mean a*, b* of an 8-bit RGB image over the mask."""
    lab = rgb2lab(img.astype(float) / 255.0)
    return float(lab[..., 1][grey].mean()), float(lab[..., 2][grey].mean())


def removed(before, after, share=0.5):
    """Whether the cast `after` is under `share` of `before` (a*, b* pairs)."""
    return bool(np.hypot(*after) < share * np.hypot(*before))


def read(name):
    img = cv2.imread(name, cv2.IMREAD_COLOR)
    if img is None:
        sys.exit('cannot read %s' % name)
    return img[:, :, ::-1]


def make(photo, warm_name, action):
    img = read(photo)
    copy = warm(img)
    cv2.imwrite(warm_name, copy[:, :, ::-1])
    r, g, b = (int(v) for v in copy[grey_areas(img)].mean(axis=0))
    print('Huelave: source colour of the warm copy (%d, %d, %d)' % (r, g, b))
    with open(action, 'w') as f:
        f.write('0060 long 2\n0031 long 5\n0030 long %d\n0032 long %d\n' % (r + 256 * g + 65536 * b, 0x808080))
    return 0


def check(photo, warm_name, results, share=0.5):
    img = read(photo)
    grey = grey_areas(img)
    print('Huelave: %d grey pixels of %d' % (grey.sum(), grey.size))
    a0, b0 = cast(img, grey)
    aw, bw = cast(read(warm_name), grey)
    print('  photo       mean a* %6.2f  b* %6.2f' % (a0, b0))
    print('  warm copy   mean a* %6.2f  b* %6.2f' % (aw, bw))
    ok = True
    for name in results:
        a, b = cast(read(name), grey)
        nearer = removed((aw, bw), (a, b), share)
        ok &= nearer
        print('  %-11s mean a* %6.2f  b* %6.2f  %s' % (name.split('/')[-1], a, b,
              ('cast removed' if share < 1 else 'cast reduced') if nearer else 'CAST NOT REMOVED'))
    return 0 if ok else 1


if __name__ == '__main__':
    if len(sys.argv) == 5 and sys.argv[1] == 'make':
        sys.exit(make(*sys.argv[2:5]))
    if len(sys.argv) >= 6 and sys.argv[1:3] == ['check', '--nearer']:
        sys.exit(check(sys.argv[3], sys.argv[4], sys.argv[5:], 1.0))
    if len(sys.argv) >= 5 and sys.argv[1] == 'check':
        sys.exit(check(sys.argv[2], sys.argv[3], sys.argv[4:]))
    sys.exit(__doc__)
