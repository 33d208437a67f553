#!/usr/bin/python3
"""Lumacraft's plug-in in the test host, on a prefix of its own: the light spots
and the colour table travel as text rows 't000'..; a Virtual Studio run with
five spots and a Colors Pro run with a colour table, each recorded through the
dialog and replayed silently, give the dialog's bytes; a spot replay keeps the
spots at their place on an image of another size; an action with more than 99
spots neither crashes nor reaches beyond the rows; a mode without arrays writes
no texts. Then Cloak Mode: with "LCcloak.ini" holding 111111 the dialog closes
by itself and applies the stored settings.

usage: scripting_check.py WINE_RUN FILTERHOST PLUGIN WORKDIR
"""
import glob
import os
import re
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..', '..', '..')
sys.path.insert(0, os.path.join(ROOT, 'tools', 'filterhost', 'tests'))
from plugin_run import PluginRun  # noqa: E402
from ppm_files import read_ppm, write_ppm  # noqa: E402

wine_run, host, plugin, work = sys.argv[1:5]
checks = PluginRun(wine_run, host, plugin, work, timeout=300)
check, path, run, failures = checks.check, checks.path, checks.run, checks.failures


def action(name, values, texts):
    with open(path(name), 'w') as f:
        for ctl, v in sorted(values.items()):
            f.write('%04d long %d\n' % (ctl, v))
        for row, text in sorted(texts.items()):
            f.write('t%03d TEXT %s\n' % (row, text))
    return path(name)


def descriptor(name):
    longs, texts = {}, {}
    with open(path(name)) as f:
        for line in f:
            line = line.rstrip('\n')
            if line[5:9] == 'long':
                longs[int(line[:4])] = int(line[10:])
            elif line[5:9] == 'TEXT':
                texts[line[:4]] = line[10:]
    return longs, texts


def same(a, b):
    with open(path(a), 'rb') as f, open(path(b), 'rb') as g:
        return f.read() == g.read()


photo, _ = read_ppm(os.path.join(ROOT, 'products', 'noirvane', 'render', 'tests', 'data', 'portrait.ppm'))
h, w = photo.shape[:2]
write_ppm(path('photo.ppm'), photo, 255)
side = min(w, h)

# Five spots in relative positions (10000 = the smaller side).
spots = [(2000, 3000, 2500, 0, 0, 255, 0, 100), (7000, 2500, 1500, 20, 30, 200, 45, 50),
         (5000, 8000, 3000, 0, 60, 255, 0, 0), (-500, 5000, 1000, 0, 0, 120, 0, 100),
         (8000, 12000, 2000, 50, 0, 255, 90, 80)]
studio_rows = {0: '5'}
for i, s in enumerate(spots):
    studio_rows[1 + i] = ''.join('%d,' % v for v in s)
studio = action('studio.txt', {0: 2, 24: 150, 58: 1}, studio_rows)
colours = {0: '100,50,30,80,', 1: '0,0,0,0,', 2: '-40,20,60,100,', 3: '0,0,0,0,', 4: '70,10,90,50,', 5: '0,0,0,0,'}
colours_act = action('colours.txt', {0: 10, 74: 2, 73: 200, 24: 100, 58: 1}, colours)

for tag, act, mode in (('studio', studio, 2), ('colours', colours_act, 10)):
    run('--in', path('photo.ppm'), '--out', path(tag + '_silent.ppm'), '--replay', act)
    run('--in', path('photo.ppm'), '--out', path(tag + '_silent2.ppm'), '--replay', act)
    check(same(tag + '_silent.ppm', tag + '_silent2.ppm'), f'{tag}: two silent replays differ')
    run('--in', path('photo.ppm'), '--out', path(tag + '_dialog.ppm'), '--dialog', '--plip', '1', '--replay', act,
        '--ok-after', '4000', '--record', path(tag + '_rec.txt'))
    longs, texts = descriptor(tag + '_rec.txt')
    check(longs.get(0) == mode, f'{tag}: the dialog recorded mode {longs.get(0)}')
    if mode == 2:
        check(texts.get('t000') == '5', f'{tag}: row t000 is {texts.get("t000")!r}')
        for i, s in enumerate(spots):
            got = [int(v) for v in texts.get('t%03d' % (1 + i), '').split(',') if v]
            # Positions go through pixels and back: they may lose what a pixel is worth.
            want = list(s)
            ok = len(got) == 8 and got[2:] == want[2:] and all(abs(got[k] - want[k]) <= 10000 // side + 1 for k in (0, 1))
            check(ok, f'{tag}: spot row {i + 1} recorded as {got}, the action held {want}')
        check('t006' not in texts, f'{tag}: a row beyond the five spots was recorded')
    else:
        for row, text in colours.items():
            check(texts.get('t%03d' % row) == text, f'{tag}: colour row {row} recorded as {texts.get("t%03d" % row)!r}')
    run('--in', path('photo.ppm'), '--out', path(tag + '_again.ppm'), '--replay', path(tag + '_rec.txt'))
    check(same(tag + '_dialog.ppm', tag + '_again.ppm'),
          f'{tag}: the recorded action replayed silently gives other bytes than the dialog run')
    check(not same(tag + '_silent.ppm', 'photo.ppm'), f'{tag}: the replay left the photo as it was')

# The spots' rows change the picture: the same action without them renders otherwise.
bare = action('bare.txt', {0: 2, 24: 150, 58: 1}, {})
run('--in', path('photo.ppm'), '--out', path('bare.ppm'), '--replay', bare)
check(not same('bare.ppm', 'studio_silent.ppm'), 'the spot rows did not change the render')

# A row missing after the first spot keeps one spot: rows 2.. are ignored.
cut = action('cut.txt', {0: 2, 24: 150, 58: 1}, {0: '5', 1: studio_rows[1], 3: studio_rows[3]})
one = action('one.txt', {0: 2, 24: 150, 58: 1}, {0: '1', 1: studio_rows[1]})
run('--in', path('photo.ppm'), '--out', path('cut.ppm'), '--replay', cut)
run('--in', path('photo.ppm'), '--out', path('one.ppm'), '--replay', one)
cut_img, _ = read_ppm(path('cut.ppm'))
one_img, _ = read_ppm(path('one.ppm'))
# The four zero rows are spots of size 0 and intensity 0 at the corner: no light.
check(np.abs(cut_img.astype(int) - one_img.astype(int)).max() <= 2, 'a replay whose row 2 is missing kept the later rows')

# The same relative spots on an image twice the size light the same places.
big = np.repeat(np.repeat(photo, 2, axis=0), 2, axis=1)
write_ppm(path('big.ppm'), big, 255)
run('--in', path('big.ppm'), '--out', path('big_out.ppm'), '--replay', one)
big_out, _ = read_ppm(path('big_out.ppm'))
small = big_out[::2, ::2].astype(float)
diff = np.abs(small - one_img.astype(float)).mean()
check(diff < 12, f'a spot replay on a doubled image lights other places (mean difference {diff:.1f})')

# More than 99 spots: the count and rows beyond the host's 100 rows are never reached.
many = {0: '150'}
for i in range(1, 151):
    many[i] = '%d,%d,800,0,0,60,0,0,' % ((i * 613) % 10000, (i * 397) % 10000)
act = action('many.txt', {0: 6, 24: 120, 58: 1}, many)
run('--in', path('photo.ppm'), '--out', path('many.ppm'), '--replay', act)
img, _ = read_ppm(path('many.ppm'))
check(img.shape == photo.shape, f'many spots: shape {img.shape}')
run('--in', path('photo.ppm'), '--out', path('many_dialog.ppm'), '--dialog', '--plip', '1', '--replay', act,
    '--ok-after', '4000', '--record', path('many_rec.txt'))
_, texts = descriptor('many_rec.txt')
check(texts.get('t000') == '99', f'many spots: row t000 recorded as {texts.get("t000")!r}, not 99')
check(max(int(k[1:]) for k in texts) == 99, f'many spots: rows up to {max(texts)} recorded')
huge = action('huge.txt', {0: 2, 58: 1}, {0: '2147483647', 1: '99999999999,-99999999999,2000,0,0,255,0,100,',
                                          2: 'x,,,-,+,', 3: ',' * 254})
run('--in', path('photo.ppm'), '--out', path('huge.ppm'), '--replay', huge)
img, _ = read_ppm(path('huge.ppm'))
check(img.shape == photo.shape, f'damaged rows: shape {img.shape}')

# A mode without arrays writes no text rows.
plain = action('plain.txt', {0: 5, 24: 120}, {})
run('--in', path('photo.ppm'), '--out', path('plain.ppm'), '--dialog', '--replay', plain, '--ok-after', '3000',
    '--record', path('plain_rec.txt'))
_, texts = descriptor('plain_rec.txt')
check(not texts, f'mode 5 recorded texts {sorted(texts)}')

# Cloak Mode. The dialog's OK wrote the settings file (mode 5, brightness 120);
# the marker makes the next dialog close by itself with them.
prefix = os.environ.get('WINEPREFIX', '')
folders = glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Roaming'))
check(len(folders) == 1, f'no single application-data folder in {prefix}: {folders}')
if folders:
    product = os.path.join(folders[0], 'Velmora', 'Lumacraft2')
    os.makedirs(product, exist_ok=True)
    with open(os.path.join(product, 'Lumacraft.ini'), 'w', newline='\n') as f:
        values = [0] * 256
        for ctl, v in {0: 5, 24: 120, 27: 20, 44: -80, 6: 100, 1: 200, 58: 1, 129: 100}.items():
            values[ctl] = v
        f.write('Lumacraft1.01\n' + ''.join('%d\n' % v for v in values) + '\n')
    with open(os.path.join(product, 'LCcloak.ini'), 'w') as f:
        f.write('111111\n')
    # No OK is pressed: the dialog must end by itself (the host gives up after 60 s).
    out = run('--in', path('photo.ppm'), '--out', path('cloak.ppm'), '--dialog', '--replay', plain,
              '--ok-after', '60000')
    img, _ = read_ppm(path('cloak.ppm'))
    check(img.shape == photo.shape, f'cloak: shape {img.shape}')
    check(not same('cloak.ppm', 'photo.ppm'), 'the cloaked run left the photo as it was')
    stored = action('stored.txt', {0: 5, 24: 120, 27: 20, 44: -80, 6: 100, 1: 200, 58: 1, 129: 100}, {})
    with open(os.path.join(product, 'LCcloak.ini'), 'w') as f:
        f.write('0\n')
    run('--in', path('photo.ppm'), '--out', path('stored.ppm'), '--dialog', '--replay', stored, '--ok-after', '3000')
    a, _ = read_ppm(path('cloak.ppm'))
    b, _ = read_ppm(path('stored.ppm'))
    d = np.abs(a.astype(int) - b.astype(int)).max()
    check(d <= 1, f'the cloaked run did not apply the stored settings (largest difference {d})')
    # Off again (0 in the marker): the dialog waits for its OK.
    out = run('--in', path('photo.ppm'), '--out', path('shown.ppm'), '--dialog', '--replay', plain, '--ok-after', '3000')
    check('Start: 0' in out.stdout, 'the dialog with Cloak Mode off did not run')
    # Shift held as the filter starts turns Cloak Mode off for good: the dialog
    # waits and the marker reads 0. The host lets the key go once the dialog
    # shows, so the next start with the marker on is cloaked again.
    marker = os.path.join(product, 'LCcloak.ini')
    with open(marker, 'w') as f:
        f.write('111111\n')
    out = run('--in', path('photo.ppm'), '--out', path('cloak_shift.ppm'), '--dialog', '--replay', plain,
              '--hold-shift', '--cancel-after', '3000', expect_ok=False)
    check(re.search(r'^Start: 1$', out.stdout, re.M) is not None,
          f'Shift held: the dialog did not wait for the user: {out.stdout[-300:]}')
    check(open(marker, 'rb').read().strip() == b'0', f'Shift held: the marker reads {open(marker, "rb").read()!r}')
    with open(marker, 'w') as f:
        f.write('111111\n')
    run('--in', path('photo.ppm'), '--out', path('cloak_again.ppm'), '--dialog', '--replay', plain,
        '--ok-after', '60000')
    check(same('cloak_again.ppm', 'cloak.ppm'), 'the start after the Shift run was not cloaked')
    os.remove(marker)

print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
