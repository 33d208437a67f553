#!/usr/bin/python3
"""Hushgrain's plug-in in the test host with the start-up choice Auto Sample:
a picture with one even patch of known noise among texture (numpy), the dialog
opens, Auto Sample scans the whole image through the host's own fetches, finds
the patch and sets the denoise controls from it, OK applies them. Checked: the
settings file written at OK holds what the analysis sets, and the result's
noise in the patch (the same neighbour measure in numpy) is far below the
input's while the texture far from the patch is kept.

Both at 8 and at 16 bits per sample.

usage: auto_sample_check.py WINE_RUN FILTERHOST PLUGIN WORKDIR
"""
import csv
import getpass
import os
import shutil
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..', '..'))
DATA = os.path.join(HERE, '..', '..', 'data')
sys.path.insert(0, os.path.join(ROOT, 'tools', 'filterhost', 'tests'))
sys.path.insert(0, os.path.join(ROOT, 'tools', 'wine_program'))
from wine_program import run_program  # noqa: E402
from ppm_files import read_ppm, write_ppm  # noqa: E402

wine_run, host, plugin, work = sys.argv[1:5]
os.makedirs(work, exist_ok=True)


def path(name):
    return os.path.join(work, name)


def controls_values():
    with open(os.path.join(DATA, 'controls.csv')) as f:
        rows = {int(r['ctl']): r['value'] for r in csv.DictReader(f)}
    return {c: int(v) if v.lstrip('-').isdigit() else 0 for c, v in rows.items()}


def noise(grey):
    """Mean over the 8 neighbours of the squared difference: about twice the variance of white noise."""
    g = grey.astype(np.int64)
    inner = g[1:-1, 1:-1]
    total = np.zeros_like(inner)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            if dx or dy:
                total += (inner - g[1 + dy:g.shape[0] - 1 + dy, 1 + dx:g.shape[1] - 1 + dx]) ** 2
    return float((total * 0.125).mean())


def grey_of(img):
    return (299 * img[..., 0] + 587 * img[..., 1] + 114 * img[..., 2]) // 1000


# 512 x 384: texture, and an even patch (grey 128, sigma 5, a little colour noise) 4 pixels past cells 1..4.
W, H = 512, 384
y, x = np.mgrid[0:H, 0:W]
t = 100.0 * np.sin(x * 0.9) * np.cos(y * 1.3)
img = np.stack([128 + t, 120 + 0.8 * t, 110 - 0.6 * t], axis=-1)
rng = np.random.default_rng(7)
common = rng.normal(0, 5.0, (H, W))
flat = (slice(60, 324), slice(60, 324))
for c in range(3):
    img[..., c][flat] = 128 + common[flat] + rng.normal(0, 2.0, (264, 264))
img = np.clip(np.rint(img), 0, 255).astype(np.int64)


def run(bits):
    """One run at 8 or 16 bits per sample; the failures found."""
    maxval = 255 if bits == 8 else 65535
    write_ppm(path('in.ppm'), img if bits == 8 else img * 257, maxval)
    # The product's files as a user who chose "Auto Sample" (Full Image) in "On Start Up" left them,
    # with both denoise groups off and their intensities at 0, so that the analysis shows.
    prefix = os.environ.get('VM_WINEPREFIX') or os.path.join(ROOT, 'build', 'wineprefix')
    folder = os.path.join(prefix, 'drive_c', 'users', getpass.getuser(), 'AppData', 'Roaming', 'Velmora', 'Hushgrain')
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, 'Presets'))
    values = {**controls_values(), 0: 0, 10: 0, 130: 0, 131: 0, 4: -1}
    with open(os.path.join(folder, 'Hushgrain.ini'), 'w', newline='\n') as f:
        f.write('Hushgrain1.0\n3\n0\n' + ''.join('%d\n' % values.get(c, 0) for c in range(200)) * 3)
    dialog = {**{c: values.get(c, 0) for c in range(200, 256)}, 212: 4, 213: 0, 218: 0}
    with open(os.path.join(folder, 'HGdialog.ini'), 'w', newline='\n') as f:
        f.write('Hushgrain1.0\n529\n332\n0\n0\n0\nNone\n0\n0\n0\n0\n0\n0\n' +
                ''.join('%d\n' % dialog[c] for c in range(200, 256)))

    out = run_program([wine_run, host, plugin, '--in', 'Z:' + path('in.ppm'), '--out', 'Z:' + path('result.ppm'),
                       '--dialog', '--ok-after', '15000'], 300)
    if out.returncode != 0 or 'Start: 0' not in out.stdout:
        sys.exit(f'filterhost failed: {out.ended(tail=4000)}')

    with open(os.path.join(folder, 'Hushgrain.ini')) as f:
        lines = f.read().split('\n')
    current = int(lines[2])
    applied = [int(v) for v in lines[3 + 200 * current:3 + 200 * (current + 1)]]
    failures = []
    for ctl, want in ((130, 1), (131, 1), (0, 50), (10, 100)):
        if applied[ctl] != want:
            failures.append(f'control {ctl} is {applied[ctl]} after Auto Sample, not {want}')
    if not 5 <= applied[1] <= 40:
        failures.append(f'the luminance Threshold {applied[1]} is outside the search')

    result, _ = read_ppm(path('result.ppm'))
    if bits == 16:
        result = (result + 128) // 257
    patch = (slice(80, 304), slice(80, 304))
    before, after = noise(grey_of(img)[patch]), noise(grey_of(result.astype(np.int64))[patch])
    texture = (slice(40, 200), slice(360, 500))
    kept = np.abs(result[texture].astype(np.int64) - img[texture]).mean()
    print(f'{bits}-bit: patch noise before {before:.2f}, after {after:.2f}; texture changed by {kept:.2f} on average')
    print('controls after Auto Sample: ' + ', '.join(f'{c}={applied[c]}' for c in (0, 1, 2, 3, 10, 12, 14)))
    if not after < 0.5 * before:
        failures.append(f'the patch noise went from {before:.2f} to {after:.2f} only')
    if kept > 25:
        failures.append(f'the texture changed by {kept:.2f} on average')
    return failures


failures = [f'{bits}-bit: {f}' for bits in (8, 16) for f in run(bits)]
for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
