#!/usr/bin/python3
"""Tonarch's plug-in in the test host on a real photograph in RGB and RGB48:
silently with the defaults, with a strong Dynamic setup and with the Edges
Only and Contrast Mix presets; each result keeps the photo's size and follows
it, a second run of the same action, in a host of small tiles, gives the same
bytes from a final pass in one band, the descriptor
recorded at the end holds the scripted values and none of the preferences.
The dialog opens over the image, OK applies and leaves "Tonarch.ini" and
"TRdialog.ini" behind, and the next start comes up with those settings. Cloak Mode: "TRcloak.ini" holding 111111 ends the run
by itself with the settings of the current preview set stored in
"Tonarch.ini"; any other marker shows the dialog. Bad input (a 1x1 image, a
host without advanceState) gives an answer and no crash; an abort answers
-128 at once, and the next run gives a clean run's bytes.

usage: plugin_check.py WINE_RUN FILTERHOST PLUGIN WORKDIR
"""
import csv
import glob
import os
import re
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..', '..', '..')
sys.path.insert(0, os.path.join(ROOT, 'tools', 'filterhost', 'tests'))
from plugin_run import PluginRun, cloak_shift_cases, requested_bands  # noqa: E402
from ppm_files import read_ppm, write_ppm  # noqa: E402

wine_run, host, plugin, work = sys.argv[1:5]
checks = PluginRun(wine_run, host, plugin, work, timeout=300)
check, path, run, failures = checks.check, checks.path, checks.run, checks.failures


def read_bytes(name):
    with open(path(name), 'rb') as f:
        return f.read()


def descriptor(name):
    with open(path(name)) as f:
        return dict(line.rstrip('\n').split(' ', 1) for line in f if line.strip())


with open(os.path.join(HERE, '..', '..', 'data', 'controls.csv'), encoding='utf-8') as f:
    ROWS = [r for r in csv.DictReader(f) if r['class'] != 'fw']
SCRIPTABLE = {int(r['ctl']) for r in ROWS if r['scriptable'] == '1'}
DEFAULTS = {int(r['ctl']): int(r['value'], 0) for r in ROWS
            if int(r['ctl']) in SCRIPTABLE and r['value'] and not r['value'].startswith('#')}


def action(name, values):
    with open(path(name), 'w') as f:
        for ctl, v in sorted({**DEFAULTS, **values}.items()):
            f.write('%04d long %d\n' % (ctl, v))
    return path(name)


photo, _ = read_ppm(os.path.join(ROOT, 'products', 'noirvane', 'render', 'tests', 'data', 'portrait.ppm'))
photo = photo.astype(np.int64)
write_ppm(path('photo.ppm'), photo, 255)

SETUPS = {
    'defaults': {},
    # Dynamic Contrast mode with strong, fine detail.
    'dynamic': {0: 3, 18: 100, 10: 320, 12: 100, 14: 50},
    # The Mix sheet's Edges Only and Contrast Mix presets (X = 50).
    'edges_only': {70: 50, 71: 50, 72: 50, 74: 3, 76: 3, 78: 3},
    'contrast_mix': {70: 50, 71: 50, 72: 50, 74: 2, 76: 1, 78: 3},
}

for bits in (8, 16):
    extra = ['--16bit'] if bits == 16 else []
    for setup, values in SETUPS.items():
        tag = f'photo{bits}_{setup}'
        act = action(f'{tag}.txt', values)
        run('--in', path('photo.ppm'), '--out', path(f'{tag}.ppm'), '--replay', act, *extra,
            '--record', path(f'{tag}_rec.txt'))
        img, maxval = read_ppm(path(f'{tag}.ppm'))
        check(img.shape == photo.shape, f'{tag}: shape {img.shape}, photo {photo.shape}')
        scaled = img.astype(float) * 255.0 / maxval
        corr = np.corrcoef(scaled.ravel(), photo.ravel())[0, 1]
        check(corr > 0.8, f'{tag}: the result does not follow the photo (correlation {corr:.3f})')
        rec = descriptor(f'{tag}_rec.txt')
        for ctl, want in {**DEFAULTS, **values}.items():
            check(rec.get('%04d' % ctl) == f'long {want}', f'{tag}: recorded {ctl} = {rec.get("%04d" % ctl)!r}, want {want}')
        for ctl in (228, 212, 213, 138, 129, 39, 199):  # preferences, views and tools: not scriptable
            check('%04d' % ctl not in rec, f'{tag}: the unscriptable control {ctl} was recorded')
        # Again in a host that keeps its image in 16 x 16 tiles: one band over the
        # whole image, the same bytes.
        out = run('--in', path('photo.ppm'), '--out', path(f'again_{tag}.ppm'), '--replay', act, *extra,
                  '--tile-size', '16', '--trace')
        check(read_bytes(f'{tag}.ppm') == read_bytes(f'again_{tag}.ppm'), f'{tag}: a second silent run differs')
        bands = requested_bands(out.stdout)
        check(bands == [(0, 0, photo.shape[1], photo.shape[0], 1)], f'{tag}: the final pass came in bands {bands}')
        print(f'{tag}: correlation with the input {corr:.4f}')

# ---- the dialog and its files ----
prefix = os.environ.get('VM_WINEPREFIX') or os.environ.get('WINEPREFIX') or os.path.join(ROOT, 'build', 'wineprefix')
roaming = sorted(glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Roaming')))
roaming = [r for r in roaming if os.sep + 'Public' + os.sep not in r] or roaming
folder = os.path.join(roaming[0], 'Velmora', 'Tonarch') if roaming else None
check(folder is not None, f'no application-data folder in {prefix}')
marker = os.path.join(folder, 'TRcloak.ini') if folder else None
settings = os.path.join(folder, 'Tonarch.ini') if folder else None
dialog_ini = os.path.join(folder, 'TRdialog.ini') if folder else None
for stale in (marker, settings, dialog_ini):
    if stale and os.path.exists(stale):
        os.remove(stale)

run('--in', path('photo.ppm'), '--out', path('dialog.ppm'), '--dialog', '--replay', action('dialog_act.txt', {72: 61}),
    '--ok-after', '3000', '--record', path('dialog_rec.txt'))
img, _ = read_ppm(path('dialog.ppm'))
check(img.shape == photo.shape, f'dialog: shape {img.shape}')
check(descriptor('dialog_rec.txt').get('0072') == 'long 61', 'dialog: the scripted value 72 did not stay')
# The recorded action replayed silently gives the dialog run's bytes, from one band.
out = run('--in', path('photo.ppm'), '--out', path('dialog_again.ppm'), '--replay', path('dialog_rec.txt'), '--trace')
check(read_bytes('dialog.ppm') == read_bytes('dialog_again.ppm'),
      'the recorded action replayed silently gives other bytes than the dialog run')
check(requested_bands(out.stdout) == [(0, 0, photo.shape[1], photo.shape[0], 1)],
      f'the silent replay came in bands {requested_bands(out.stdout)}')
check(settings is not None and os.path.exists(settings), 'the dialog left no Tonarch.ini')
check(dialog_ini is not None and os.path.exists(dialog_ini), 'the dialog left no TRdialog.ini')
if dialog_ini and os.path.exists(dialog_ini):
    check(open(dialog_ini).read().split('\n')[0] == 'Tonarch1.10', 'TRdialog.ini: the header is not Tonarch1.10')

# A second start reads the settings the first one's OK stored: the value comes back without a script.
run('--in', path('photo.ppm'), '--out', path('restart.ppm'), '--dialog', '--ok-after', '3000',
    '--record', path('restart_rec.txt'))
check(descriptor('restart_rec.txt').get('0072') == 'long 61', 'restart: the stored settings were not read back')

# Damaged settings files: the dialog starts on the defaults, Cancel leaves the file as it was.
if settings and os.path.exists(settings):
    good = open(settings, 'rb').read()
    for tag, text in (('cut', good[:len(good) // 2]), ('huge', good.replace(b'\n61\n', b'\n99999999999\n', 1)),
                      ('header', b'Lumacraft3.0' + good[len(b'Tonarch1.0'):])):
        with open(settings, 'wb') as fh:
            fh.write(text)
        out = run('--in', path('photo.ppm'), '--out', path(f'damaged_{tag}.ppm'), '--dialog', '--cancel-after', '3000',
                  expect_ok=False)
        check(re.search(r'^Start: 1$', out.stdout, re.M) is not None, f'damaged {tag}: no Cancel answer: {out.stdout}')
        check(open(settings, 'rb').read() == text, f'damaged {tag}: Tonarch.ini was changed')
    with open(settings, 'wb') as fh:
        fh.write(good)

# ---- Cloak Mode ----
if settings and os.path.exists(settings):
    lines = open(settings, 'rb').read().split(b'\n')
    check(lines[0] == b'Tonarch1.0' and len(lines) >= 3 + 3 * 257 + 1, 'Tonarch.ini: not the three-set form')
    current = int(lines[2])
    for n, v in ((70, 80), (74, 3), (59, -20)):
        lines[3 + current * 257 + n] = b'%d' % v
    stored = b'\n'.join(lines)

    def dialog_run(tag, marker_text):
        if marker_text is None:
            if os.path.exists(marker):
                os.remove(marker)
        else:
            with open(marker, 'wb') as fh:
                fh.write(marker_text)
        with open(settings, 'wb') as fh:
            fh.write(stored)
        return run('--in', path('photo.ppm'), '--out', path(f'{tag}.ppm'), '--dialog', '--cancel-after', '20000',
                   '--record', path(f'{tag}.txt'), expect_ok=False)

    # The host presses Cancel after 20 s: a run that ends with OK (0) closed by
    # itself; one that waited for the dialog ends with Cancel's answer, 1.
    out = dialog_run('cloak_on', b'111111\n')
    check('Start: 0' in out.stdout, f'Cloak Mode on: the run did not end with OK by itself: {out.stdout}')
    if 'Start: 0' in out.stdout:
        rec = descriptor('cloak_on.txt')
        for n, v in ((70, 80), (74, 3), (59, -20)):
            check(rec.get('%04d' % n) == f'long {v}', f'Cloak Mode on: stored {n} not applied ({rec.get("%04d" % n)})')
    check(open(marker, 'rb').read() == b'111111\n', 'Cloak Mode on: the marker changed')
    for tag, text in (('cloak_zero', b'0\n'), ('cloak_other', b'111112\n'), ('cloak_junk', b'\xff\xfe111111'),
                      ('cloak_missing', None)):
        out = dialog_run(tag, text)
        if text is not None:
            check(open(marker, 'rb').read() == text, f'{tag}: the marker changed')
        check(re.search(r'^Start: 1$', out.stdout, re.M) is not None,
              f'{tag}: the run did not end with the host\'s Cancel: {out.stdout}')
    def restore():
        with open(settings, 'wb') as fh:
            fh.write(stored)

    cloak_shift_cases(run, check, marker, restore,
                      lambda tag: ('--in', path('photo.ppm'), '--out', path(f'{tag}.ppm'), '--record', path(f'{tag}.txt')),
                      lambda tag, out: descriptor(f'{tag}.txt').get('0070') == 'long 80')
    if os.path.exists(marker):
        os.remove(marker)

# ---- bad input ----
write_ppm(path('one.ppm'), np.array([[[10, 200, 30]]]), 255)
for infile, extra in (('one.ppm', []), ('one.ppm', ['--16bit']), ('one.ppm', ['--no-advance-state'])):
    run('--in', path(infile), '--out', path('bad_' + infile), '--replay', action('bad.txt', SETUPS['dynamic']), *extra)
    img, _ = read_ppm(path('bad_' + infile))
    check(img.shape == (1, 1, 3), f'{infile} {extra}: shape {img.shape}')
# An abort while the one band renders: -128 (userCanceledErr) at once, no further
# band asked for and nothing written; the next run renders the photo whole again.
full = run('--in', path('photo.ppm'), '--out', path('before_abort.ppm'), '--replay', path('photo8_defaults.txt'))
out = run('--in', path('photo.ppm'), '--out', path('aborted.ppm'), '--replay', path('photo8_defaults.txt'),
          '--abort-after', '1', expect_ok=False)
check(re.search(r'^Start: -128$', out.stdout, re.M) is not None and 'nothing written' in out.stdout,
      f'an abort was not answered with -128: {out.stdout[-400:]}')
check(re.search(r'^advanceState: 1 call\(s\)$', out.stdout, re.M) is not None,
      f'the abort did not end the run at its band: {out.stdout[-400:]}')
reports = [int(m.group(1)) if m else -1 for m in (re.search(r'^progress: (\d+) report', o.stdout, re.M) for o in (full, out))]
check(0 <= reports[1] < reports[0], f'the aborted run reported as much progress as a whole one: {reports}')
run('--in', path('photo.ppm'), '--out', path('after_abort.ppm'), '--replay', path('photo8_defaults.txt'))
check(read_bytes('after_abort.ppm') == read_bytes('before_abort.ppm'), 'the run after an abort differs from a clean one')
print(f'abort: progress reports {reports[1]} of {reports[0]}')

print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
