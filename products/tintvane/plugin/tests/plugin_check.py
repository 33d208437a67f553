#!/usr/bin/python3
"""Tintvane's plug-in in the test host on a photo, 8 and 16 bits: a silent run
with the defaults keeps the photo's size and colour, a dialog run that takes in
an action and is closed with OK records it, and that action replayed silently gives the dialog
run's bytes and records the same values again.

usage: plugin_check.py WINE_RUN FILTERHOST PLUGIN WORKDIR
"""
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', '..', 'tools', 'filterhost', 'tests'))
from ppm_files import read_ppm, write_ppm  # noqa: E402

wine_run, host, plugin, work = sys.argv[1:5]
os.makedirs(work, exist_ok=True)
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print('FAIL:', message)


def path(name):
    return os.path.join(work, name)


def run(*args):
    z = lambda p: 'Z:' + os.path.abspath(p) if p.startswith(work) else p
    out = subprocess.run([wine_run, host, plugin] + [z(a) for a in args], capture_output=True, text=True,
                         timeout=240)
    if out.returncode != 0 or 'Start: 0' not in out.stdout:
        sys.exit(f'filterhost failed ({out.returncode}): {out.stdout}{out.stderr}')
    return out.stdout


def descriptor(name):
    with open(path(name)) as f:
        return dict(line.rstrip('\n').split(' ', 1) for line in f if line.strip())


# A photo-like picture: a sky gradient, a warm disc and a dark band.
h, w = 240, 320
y, x = np.mgrid[0:h, 0:w]
photo = np.stack([60 + 150 * y / h, 90 + 120 * y / h, 200 - 80 * y / h], axis=-1)
disc = (x - 220) ** 2 + (y - 70) ** 2 < 40 ** 2
photo[disc] = (240, 180, 60)
photo[y > 190] = (40, 55, 30)
photo = np.clip(photo + 8 * np.sin(x / 7.0)[..., None], 0, 255).astype(np.int64)
write_ppm(path('photo8.ppm'), photo, 255)
write_ppm(path('photo16.ppm'), photo * 257, 65535)

for bits in (8, 16):
    args = ['--in', path(f'photo{bits}.ppm'), '--out', path(f'silent{bits}.ppm')] + (['--16bit'] if bits == 16 else [])
    run(*args)
    img, maxval = read_ppm(path(f'silent{bits}.ppm'))
    check(img.shape == photo.shape, f'silent {bits}-bit: shape {img.shape}')
    check(maxval == (255 if bits == 8 else 65535), f'silent {bits}-bit: maximum {maxval}')
    scaled = img.astype(float) * 255.0 / maxval
    corr = np.corrcoef(scaled.ravel(), photo.ravel())[0, 1]
    check(corr > 0.9, f'silent {bits}-bit: the result does not follow the photo (correlation {corr:.3f})')
    # A colour filter: the warm disc stays warmer than the sky.
    check(scaled[disc][:, 0].mean() > scaled[disc][:, 2].mean() + 30, f'silent {bits}-bit: the colours are gone')

# The main tone's intensity, brightness and shadows, and the vignette, set by an
# action the dialog takes in.
with open(path('action.txt'), 'w') as f:
    f.write('0019 long 40\n0020 long 120\n0025 long 30\n0028 long 60\n')
run('--in', path('photo8.ppm'), '--out', path('dialog.ppm'), '--dialog', '--replay', path('action.txt'),
    '--ok-after', '2000', '--record', path('dialog.txt'))
run('--in', path('photo8.ppm'), '--out', path('replayed.ppm'), '--replay', path('dialog.txt'),
    '--record', path('again.txt'))
with open(path('dialog.ppm'), 'rb') as f, open(path('replayed.ppm'), 'rb') as g:
    check(f.read() == g.read(), 'the replayed action gives other bytes than the dialog run')
shown, again = descriptor('dialog.txt'), descriptor('again.txt')
dialog_img = read_ppm(path('dialog.ppm'))[0].astype(int)
check(np.abs(dialog_img - photo).mean() > 3, 'the dialog run left the photo as it was')
for key, value in (('0019', 'long 40'), ('0020', 'long 120'), ('0025', 'long 30'), ('0028', 'long 60')):
    check(shown.get(key) == value, f'the dialog recorded {key} {shown.get(key)!r}, the action held {value!r}')
check(len(shown) >= 200, f'the dialog recorded only {len(shown)} values')
check(shown == again, 'the replay records other values: ' +
      str({k: (shown.get(k), again.get(k)) for k in set(shown) | set(again) if shown.get(k) != again.get(k)}))

print('failures:', len(failures))
sys.exit(1 if failures else 0)
