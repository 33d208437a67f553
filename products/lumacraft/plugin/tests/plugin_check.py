#!/usr/bin/python3
"""Lumacraft's plug-in in the test host on a real photograph in RGB and RGB48:
silent runs with the table's start values and with the Shadows/Highlights,
Virtual Studio and Colors Pro modes keep the photo's size, follow it, and a
second run of the same recorded action, in a host of small tiles, gives the
same bytes from a final pass in one band; the dialog opens,
and OK applies its settings and records the scriptable controls; bad input
(1x1 and 1xN images, a host without advanceState, one without its suites and
so with null handles, an abort) gives an answer and no crash.

usage: plugin_check.py WINE_RUN FILTERHOST PLUGIN WORKDIR
"""
import csv
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..', '..', '..')
sys.path.insert(0, os.path.join(ROOT, 'tools', 'filterhost', 'tests'))
from plugin_run import PluginRun, requested_bands  # noqa: E402
from ppm_files import read_ppm, write_ppm  # noqa: E402

wine_run, host, plugin, work = sys.argv[1:5]
checks = PluginRun(wine_run, host, plugin, work, timeout=300)
check, path, run, failures = checks.check, checks.path, checks.run, checks.failures


def table():
    with open(os.path.join(HERE, '..', '..', 'data', 'controls.csv'), encoding='utf-8') as f:
        return list(csv.DictReader(f))


ROWS = table()
SCRIPTABLE = {int(r['ctl']) for r in ROWS if r['class'] != 'fw' and r['scriptable'] not in ('', '0')}
DEFAULTS = {int(r['ctl']): int(r['value'].replace('#', '0x'), 0) for r in ROWS
            if int(r['ctl']) in SCRIPTABLE and r['value']}


def action(name, values):
    with open(path(name), 'w') as f:
        for ctl, v in sorted({**DEFAULTS, **values}.items()):
            f.write('%04d long %d\n' % (ctl, v))
    return path(name)


def descriptor(name):
    out = {}
    with open(path(name)) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[1] == 'long':
                out[int(parts[0])] = int(parts[2])
    return out


photo, _ = read_ppm(os.path.join(ROOT, 'products', 'noirvane', 'render', 'tests', 'data', 'portrait.ppm'))
write_ppm(path('rgb8.ppm'), photo, 255)
write_ppm(path('rgb16.ppm'), photo * 257, 65535)
inputs = {'rgb8': ('rgb8.ppm', []), 'rgb16': ('rgb16.ppm', ['--16bit'])}
setups = {
    'defaults': {},
    # Radius 1 stays inside the range the start gives a 120 x 140 photo (a quarter side: 29.0).
    'shadows_pro': {0: 5, 24: 120, 27: 20, 44: -80, 6: 100, 1: 200},
    'studio': {0: 2, 24: 150},
    'colors_pro': {0: 10, 74: 2, 73: 200, 24: 100},
}

for name, (infile, extra) in inputs.items():
    for setup, values in setups.items():
        tag = f'{name}_{setup}'
        act = action(f'{tag}.txt', values)
        run('--in', path(infile), '--out', path(tag + '.ppm'), '--replay', act, *extra)
        img, maxval = read_ppm(path(tag + '.ppm'))
        check(img.shape == photo.shape, f'{tag}: shape {img.shape}, photo {photo.shape}')
        check(maxval == (65535 if '16' in name else 255), f'{tag}: maximum {maxval}')
        corr = np.corrcoef((img * 255.0 / maxval).ravel(), photo.ravel())[0, 1]
        check(corr > 0.9, f'{tag}: the result does not follow the photo (correlation {corr:.3f})')
        # Again in a host that keeps its image in 16 x 16 tiles: the final pass
        # is still one band over the whole image, with the same bytes.
        out = run('--in', path(infile), '--out', path('again_' + tag + '.ppm'), '--replay', act, *extra,
                  '--tile-size', '16', '--trace')
        with open(path(tag + '.ppm'), 'rb') as f, open(path('again_' + tag + '.ppm'), 'rb') as g:
            check(f.read() == g.read(), f'{tag}: a second silent run in a host of small tiles gives other bytes')
        bands = requested_bands(out.stdout)
        check(bands == [(0, 0, photo.shape[1], photo.shape[0], 1)], f'{tag}: the final pass came in bands {bands}')

# A 'plip' answer of 1 switches Preview on for a scripted run, as a host that
# cannot be asked does: both filter the same.
run('--in', path('rgb8.ppm'), '--out', path('plip1.ppm'), '--replay', path('rgb8_shadows_pro.txt'), '--plip', '1')
with open(path('plip1.ppm'), 'rb') as f, open(path('rgb8_shadows_pro.ppm'), 'rb') as g:
    check(f.read() == g.read(), "a 'plip' answer of 1 changed a silent run")

# The dialog: it opens over the replayed action and OK applies and records it.
out = run('--in', path('rgb8.ppm'), '--out', path('dialog.ppm'), '--dialog', '--replay', path('rgb8_shadows_pro.txt'),
          '--ok-after', '4000', '--record', path('dialog.txt'))
rec = descriptor('dialog.txt')
check(set(rec) == SCRIPTABLE, f'the dialog recorded controls {sorted(set(rec) ^ SCRIPTABLE)} beyond or short of the scriptable ones')
for ctl, v in setups['shadows_pro'].items():
    check(rec.get(ctl) == v, f'the dialog run recorded control {ctl} as {rec.get(ctl)}, the script held {v}')
img, _ = read_ppm(path('dialog.ppm'))
check(img.shape == photo.shape, f'dialog: shape {img.shape}')
# The recorded action replayed silently gives the dialog run's bytes.
run('--in', path('rgb8.ppm'), '--out', path('dialog_again.ppm'), '--replay', path('dialog.txt'))
with open(path('dialog.ppm'), 'rb') as f, open(path('dialog_again.ppm'), 'rb') as g:
    check(f.read() == g.read(), 'the recorded action replayed silently gives other bytes than the dialog run')

# Bad input: tiny images, an older host, an abort.
write_ppm(path('one.ppm'), np.array([[[10, 200, 30]]]), 255)
write_ppm(path('thin.ppm'), photo[:1, :37], 255)
write_ppm(path('tall.ppm'), photo[:41, :1], 255)
far = action('far.txt', {0: 2})
for infile, extra in (('one.ppm', []), ('thin.ppm', []), ('tall.ppm', ['--16bit']), ('thin.ppm', ['--no-advance-state'])):
    for act in (path('rgb8_shadows_pro.txt'), far):
        run('--in', path(infile), '--out', path('bad_' + infile), '--replay', act, *extra)
        img, _ = read_ppm(path('bad_' + infile))
        src, _ = read_ppm(path(infile))
        check(img.shape == src.shape, f'{infile} {extra}: shape {img.shape}')
# A host without its suites hands over null handles and no descriptor: no run
# is silent, the dialog shows and its OK filters the image.
run('--in', path('rgb8.ppm'), '--out', path('no_suites.ppm'), '--no-suites', '--ok-after', '4000')
img, _ = read_ppm(path('no_suites.ppm'))
check(img.shape == photo.shape, f'a host without its suites: shape {img.shape}')
out = run('--in', path('rgb8.ppm'), '--out', path('aborted.ppm'), '--abort-after', '1', expect_ok=False)
check('-128' in out.stdout and 'nothing written' in out.stdout, f'an abort was not answered: {out.stdout[-400:]}')

print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
