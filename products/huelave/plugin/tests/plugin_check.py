#!/usr/bin/python3
"""Huelave's plug-in in the test host on a real photograph and on a copy given
a warm cast with numpy, in RGB and RGB48: silently with the defaults and with
scripted setups (Autodetect, auto contrast, exposure fix, highlights and
shadows, saturation; the colour sliders); each result keeps the photo's
size and follows it, a second run of the same action gives the same bytes,
the descriptor recorded at the end holds the table's values; the dialog opens over the image and OK applies; bad input
(a 1x1 image, a sample area outside the image, a host without advanceState, an
abort) gives an answer and no crash.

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
from plugin_run import PluginRun, cloak_shift_cases  # noqa: E402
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


# The table's start values of every scriptable control with a number as value.
with open(os.path.join(HERE, '..', '..', 'data', 'controls.csv'), encoding='utf-8') as f:
    DEFAULTS = {int(r['ctl']): int(r['value'], 0) for r in csv.DictReader(f)
                if r['class'] != 'fw' and r['scriptable'] not in ('', '0') and r['value']}


def action(name, values):
    with open(path(name), 'w') as f:
        for ctl, v in sorted({**DEFAULTS, **values}.items()):
            f.write('%04d long %d\n' % (ctl, v))
    return path(name)


photo, _ = read_ppm(os.path.join(ROOT, 'products', 'noirvane', 'render', 'tests', 'data', 'portrait.ppm'))
photo = photo.astype(np.int64)
# The warm cast: red up, blue down, as a tungsten light would leave it.
warm = np.clip(photo * np.array([1.12, 1.0, 0.82]) + np.array([6, 0, -4]), 0, 255).round().astype(np.int64)
write_ppm(path('photo.ppm'), photo, 255)
write_ppm(path('warm.ppm'), warm, 255)

SETUPS = {
    'defaults': {},
    # Lab model, Autodetect, auto contrast Strong, exposure fix, highlights and shadows, saturation.
    # (the colour model is no scripted value: the three sliders carry the colours)
    'heavy': {60: 2, 20: 4, 9: 2, 41: 20, 43: 25, 51: 10, 52: -10, 54: 3, 55: 30, 31: 1},
    # A warm-to-neutral setup of the colour sliders with cast adjustments in the highlights and shadows.
    'temperature': {5: 150, 6: 128, 7: 100, 81: 40, 82: -30, 4: 20},
}

for image, src in (('photo', photo), ('warm', warm)):
    for bits in (8, 16):
        extra = ['--16bit'] if bits == 16 else []
        for setup, values in SETUPS.items():
            tag = f'{image}{bits}_{setup}'
            act = action(f'{tag}.txt', values)
            run('--in', path(f'{image}.ppm'), '--out', path(f'{tag}.ppm'), '--replay', act, *extra,
                '--record', path(f'{tag}_rec.txt'))
            img, maxval = read_ppm(path(f'{tag}.ppm'))
            check(img.shape == src.shape, f'{tag}: shape {img.shape}, photo {src.shape}')
            scaled = img.astype(float) * 255.0 / maxval
            corr = np.corrcoef(scaled.ravel(), src.ravel())[0, 1]
            check(corr > 0.9, f'{tag}: the result does not follow the photo (correlation {corr:.3f})')
            rec = descriptor(f'{tag}_rec.txt')
            for ctl in (60, 9, 20, 21):
                want = {**DEFAULTS, **values}[ctl]
                check(rec.get('%04d' % ctl) == f'long {want}', f'{tag}: recorded {ctl} = {rec.get("%04d" % ctl)!r}')
            for ctl in (62, 11, 79, 25):  # not scriptable: not recorded
                check('%04d' % ctl not in rec, f'{tag}: the unscriptable control {ctl} was recorded')
            run('--in', path(f'{image}.ppm'), '--out', path(f'again_{tag}.ppm'), '--replay', act, *extra)
            check(read_bytes(f'{tag}.ppm') == read_bytes(f'again_{tag}.ppm'), f'{tag}: a second silent run differs')
            print(f'{tag}: correlation with the input {corr:.4f}')

# The dialog runs start as a first start: no settings, dialog or Cloak Mode files.
os.environ.setdefault('WINEDEBUG', '-all')
prefix = os.environ.get('VM_WINEPREFIX') or os.path.join(ROOT, 'build', 'wineprefix')
roaming = sorted(glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Roaming')))
roaming = [r for r in roaming if os.sep + 'Public' + os.sep not in r] or roaming
folder = os.path.join(roaming[0], 'Velmora', 'Huelave3') if roaming else None
check(folder is not None, f'no application-data folder in {prefix}')
settings = os.path.join(folder, 'Huelave.ini') if folder else None
marker = os.path.join(folder, 'cloak.ini') if folder else None
for name in ('Huelave.ini', 'HVdialog.ini', 'cloak.ini'):
    if folder and os.path.exists(os.path.join(folder, name)):
        os.remove(os.path.join(folder, name))

# The dialog opens over the image, OK applies, and the run records its values.
out = run('--in', path('warm.ppm'), '--out', path('dialog.ppm'), '--dialog', '--ok-after', '3000',
          '--record', path('dialog_rec.txt'))
img, _ = read_ppm(path('dialog.ppm'))
check(img.shape == warm.shape, f'dialog: shape {img.shape}')
rec = descriptor('dialog_rec.txt')
check(rec.get('0060') == 'long 2' and rec.get('0009') == 'long 8', f'dialog: recorded {rec.get("0060")}, {rec.get("0009")}')
for bits in ([], ['--16bit']):
    out = run('--in', path('photo.ppm'), '--out', path('dialog_cancel.ppm'), '--dialog', '--cancel-after', '3000', *bits,
              expect_ok=False)
    check('Start: 1' in out.stdout or out.returncode != 0 or 'Start: -128' in out.stdout,
          f'a cancelled dialog {bits} was not answered as cancelled: {out.stdout[-300:]}')

# Cloak Mode: with the marker 111111 a run that asks for the dialog applies
# the stored settings without it (it ends with OK by itself although the host
# would press Cancel), and any other marker shows the dialog.
check(settings is not None and os.path.exists(settings), 'the first dialog start left no Huelave.ini')
if settings and os.path.exists(settings):
    lines = open(settings, 'rb').read().split(b'\n')
    lines[9 + 8] = b'45'  # Exposure
    stored = b'\n'.join(lines)
    for tag, text, cloaked in (('cloak_on', b'111111\n', True), ('cloak_zero', b'0\n', False),
                               ('cloak_junk', b'\xff\xfe111111', False)):
        with open(marker, 'wb') as fh:
            fh.write(text)
        with open(settings, 'wb') as fh:
            fh.write(stored)
        out = run('--in', path('photo.ppm'), '--out', path(f'{tag}.ppm'), '--dialog', '--cancel-after', '20000',
                  '--record', path(f'{tag}.txt'), expect_ok=False)
        if cloaked:
            check('Start: 0' in out.stdout, f'{tag}: the run did not end with OK by itself: {out.stdout[-300:]}')
            check(descriptor(f'{tag}.txt').get('0008') == 'long 45', f'{tag}: the stored settings were not applied')
        else:
            check(re.search(r'^Start: 1$', out.stdout, re.M) is not None, f'{tag}: the dialog was not shown')
        check(open(marker, 'rb').read() == text, f'{tag}: the marker changed')
    def restore():
        with open(settings, 'wb') as fh:
            fh.write(stored)

    cloak_shift_cases(run, check, marker, restore,
                      lambda tag: ('--in', path('photo.ppm'), '--out', path(f'{tag}.ppm'), '--record', path(f'{tag}.txt')),
                      lambda tag, out: descriptor(f'{tag}.txt').get('0008') == 'long 45')
    os.remove(marker)

# Bad input: a 1x1 image, areas outside the image, older hosts, an abort.
write_ppm(path('one.ppm'), np.array([[[10, 200, 30]]]), 255)
write_ppm(path('thin.ppm'), warm[:5, :2], 255)
heavy = action('bad.txt', {**SETUPS['heavy'], 31: 0})
for infile, extra in (('one.ppm', []), ('one.ppm', ['--16bit']), ('thin.ppm', []),
                      ('thin.ppm', ['--no-advance-state'])):
    run('--in', path(infile), '--out', path('bad_' + infile), '--replay', heavy, *extra)
    img, _ = read_ppm(path('bad_' + infile))
    src, _ = read_ppm(path(infile))
    check(img.shape == src.shape, f'{infile} {extra}: shape {img.shape}')
out = run('--in', path('photo.ppm'), '--out', path('aborted.ppm'), '--abort-after', '1', expect_ok=False)
check('Start: -128' in out.stdout and 'nothing written' in out.stdout,
      f'an abort was not answered with -128: {out.stdout[-400:]}')

# The measured levels and exposure-fix amount travel as the text row 't000':
# a dialog run with an Auto mode and auto contrast records them; its action
# replayed silently gives the dialog run's bytes, and a replay whose row is
# damaged applies no levels at all (the same bytes as a replay without the row).
for bits in ([], ['--16bit']):
    tag = 'auto16' if bits else 'auto8'
    run('--in', path('warm.ppm'), '--out', path(f'{tag}.ppm'), '--dialog', '--ok-after', '3000', *bits,
        '--record', path(f'{tag}_rec.txt'))
    rec = descriptor(f'{tag}_rec.txt')
    row = rec.get('t000', '')
    fields = row[5:].split(', ') if row.startswith('TEXT ') else []
    check(len(fields) == 3 and all(f.lstrip('-').isdigit() for f in fields), f'{tag}: the text row is {row!r}')
    if len(fields) == 3:
        high, low = int(fields[0]), int(fields[1])
        check(0 <= low < high <= 32768, f'{tag}: recorded levels {low}..{high} are not on the 16-bit scale')
        print(f'{tag}: recorded levels {low}..{high}, exposure fix {fields[2]}')
    run('--in', path('warm.ppm'), '--out', path(f'{tag}_replay.ppm'), '--replay', path(f'{tag}_rec.txt'), *bits,
        '--plip', '1')
    check(read_bytes(f'{tag}.ppm') == read_bytes(f'{tag}_replay.ppm'), f'{tag}: the recorded action replays differently')
    lines = [l for l in open(path(f'{tag}_rec.txt')).read().splitlines() if not l.startswith('t000 ')]
    with open(path(f'{tag}_norow.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')
    run('--in', path('warm.ppm'), '--out', path(f'{tag}_norow.ppm'), '--replay', path(f'{tag}_norow.txt'), *bits,
        '--plip', '1')
    for damage in ('abc, def', '99999999999, 1, 2', '1, 2,'):
        with open(path(f'{tag}_damaged.txt'), 'w') as f:
            f.write('\n'.join(lines + [f't000 TEXT {damage}']) + '\n')
        run('--in', path('warm.ppm'), '--out', path(f'{tag}_damaged.ppm'), '--replay', path(f'{tag}_damaged.txt'), *bits,
            '--plip', '1')
        check(read_bytes(f'{tag}_norow.ppm') == read_bytes(f'{tag}_damaged.ppm'),
              f'{tag}: a damaged row {damage!r} applied something')

print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
