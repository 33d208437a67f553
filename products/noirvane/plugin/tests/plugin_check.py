#!/usr/bin/python3
"""The Noirvane plug-in in the test host: a real photo filtered silently in RGB
and RGB48 with the default settings and two strong setups given as replayed
descriptors, and a dialog run whose recorded descriptor must replay to the
same bytes.

  plugin_check.py WINE_RUN FILTERHOST PLUGIN WORKDIR"""
import glob
import os
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', '..', 'tools', 'filterhost', 'tests'))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', '..', 'tools', 'wine_program'))
from ppm_files import read_ppm, write_ppm  # noqa: E402
from wine_program import run_program  # noqa: E402

wine_run, host, plugin, work = sys.argv[1:5]
os.makedirs(work, exist_ok=True)
PHOTO = '/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg'
SHIPPED = os.path.join(HERE, '..', '..', 'render', 'tests', 'data', 'portrait.ppm')

# Control values by number; t000 is the tone curve (count, then x, y pairs, 0..159).
SETUPS = {
    'default': [],
    # Red filter, hard contrast.
    'hard': ['0050 long 0', '0232 long 60', '0019 long 50', '0020 long -30', '0025 long 30', '0026 long 30',
             '0056 long 30'],
    # Bright and soft: a lifting tone curve, dynamic contrast and a tonal look.
    'soft': ['t000 TEXT 3,0,0,70,110,159,159,', '0076 long 40', '0137 long 60', '0208 long 9'],
}


def run(*args):
    z = lambda p: 'Z:' + os.path.abspath(p) if p.startswith(work) else p
    command = [wine_run, host, plugin] + [z(a) for a in args]
    out = run_program(command, 120)
    if out.returncode != 0 or 'Start: 0' not in out.stdout:
        sys.exit(f'filterhost failed: {out.ended(tail=4000)}')
    return out.stdout


def path(name):
    return os.path.join(work, name)


if os.path.exists(PHOTO):
    photo = np.asarray(Image.open(PHOTO).convert('RGB').resize((256, 300), Image.LANCZOS)).astype(np.int64)
else:
    print('note: the Debian sample photo is missing; using the shipped portrait')
    photo, _ = read_ppm(SHIPPED)
write_ppm(path('photo8.ppm'), photo, 255)
write_ppm(path('photo16.ppm'), photo * 257, 65535)

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print('FAIL:', message)


results = {}
for name, lines in SETUPS.items():
    with open(path(f'{name}.txt'), 'w') as f:
        f.write(''.join(line + '\n' for line in lines))
    for bits in (8, 16):
        out = path(f'{name}{bits}.ppm')
        args = ['--in', path(f'photo{bits}.ppm'), '--out', out, '--replay', path(f'{name}.txt')]
        run(*(args + (['--16bit'] if bits == 16 else [])))
        img, maxval = read_ppm(out)
        check(maxval == (255 if bits == 8 else 65535), f'{name} {bits}-bit: maximum {maxval}')
        grey = img[..., 0] * 255.0 / maxval
        check((img[..., 0] == img[..., 1]).all() and (img[..., 1] == img[..., 2]).all(),
              f'{name} {bits}-bit: not black and white')
        check(grey.std() > 20 and np.unique(img[..., 0]).size > 64, f'{name} {bits}-bit: flat (std {grey.std():.1f})')
        results[name, bits] = grey

# The default render follows the photo's brightness.
luma = photo @ np.array([0.299, 0.587, 0.114])
corr = np.corrcoef(luma.ravel(), results['default', 8].ravel())[0, 1]
check(corr > 0.9, f'default: correlation with the luminance {corr:.3f}')
for a, b in (('default', 'hard'), ('default', 'soft'), ('hard', 'soft')):
    d = np.abs(results[a, 8] - results[b, 8]).mean()
    check(d > 8, f'{a} and {b} differ by only {d:.1f} levels on average')
check(results['hard', 8].std() > results['default', 8].std() + 10, 'hard has no more contrast than default')
check(results['soft', 8].mean() > results['default', 8].mean() + 10, 'soft is not brighter than default')
# 8 and 16 bits: the default render within one 8-bit step. The 8-bit tables
# truncate at every stage (the 16-bit result runs about one step brighter), and
# strong curves multiply that by their slope: there the two agree within a few
# steps and follow each other closely.
for name in SETUPS:
    d = results[name, 16] - results[name, 8]
    p99 = np.percentile(np.abs(d), 99)
    corr = np.corrcoef(results[name, 16].ravel(), results[name, 8].ravel())[0, 1]
    print(f'{name}: 16 minus 8 bits max {np.abs(d).max():.2f} 99% {p99:.2f} mean {d.mean():.3f} correlation {corr:.4f}')
    if name == 'default':
        check(np.abs(d).max() <= 1.0, f'default: 8 and 16 bits differ by {np.abs(d).max():.2f}')
    else:
        check(p99 <= 12 and abs(d.mean()) <= 3 and corr > 0.99,
              f'{name}: 8 and 16 bits differ by {p99:.2f} (99%), mean {d.mean():.3f}, correlation {corr:.4f}')

# A dialog run with the stored defaults, OK after two seconds; its recorded
# action replayed silently gives the same bytes, and so does the silent default.
# The dialog starts as a first run: preview sets stored by earlier runs are removed.
prefix = os.environ.get('WINEPREFIX') or os.path.join(os.path.dirname(os.path.abspath(wine_run)), '..', 'build', 'wineprefix')
for store in glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Roaming', 'Velmora', 'Noirvane2',
                                    'Noirvane.ini')):
    os.remove(store)
run('--in', path('photo8.ppm'), '--out', path('dialog8.ppm'), '--dialog', '--ok-after', '2000',
    '--record', path('recorded.txt'))
run('--in', path('photo8.ppm'), '--out', path('replayed8.ppm'), '--replay', path('recorded.txt'))
with open(path('recorded.txt')) as f:
    recorded = f.read()
check('t000 TEXT 2,0,0,159,159,' in recorded, 'the recorded action holds no straight tone curve')
with open(path('dialog8.ppm'), 'rb') as f, open(path('replayed8.ppm'), 'rb') as g:
    check(f.read() == g.read(), 'the replayed action gives other bytes than the dialog run')
check(np.array_equal(read_ppm(path('dialog8.ppm'))[0][..., 0] * 1.0, results['default', 8]),
      'the dialog run differs from the silent default run')
# OK stored the dialog's preview sets; a second dialog run starts from them and gives the same bytes.
check(len(glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Roaming', 'Velmora', 'Noirvane2',
                                 'Noirvane.ini'))) == 1, 'OK wrote no preview sets')
run('--in', path('photo8.ppm'), '--out', path('again8.ppm'), '--dialog', '--ok-after', '2000')
with open(path('dialog8.ppm'), 'rb') as f, open(path('again8.ppm'), 'rb') as g:
    check(f.read() == g.read(), 'a dialog run over the stored preview sets gives other bytes')

# Actions that hold every kind of control in use, built from the shipped presets:
# colour boxes (toning, frame), combos, check boxes, tone curves, the per-colour
# tables and the effect points. Each is played with the dialog over it (OK after
# two seconds); the recorded action replayed silently gives the dialog's bytes, and
# what that replay records again holds the same values.
DATA = os.path.join(HERE, '..', '..', 'data')
with open(os.path.join(DATA, 'groups.csv')) as f:
    GROUPS = {int(r[0]): [int(c) for c in r[5].split()] for r in (line.rstrip('\n').split(',') for line in list(f)[1:])}
PRESETS = {}
with open(os.path.join(DATA, 'presets.txt'), encoding='utf-8') as f:
    for line in f:
        if not line.startswith('#') and line.strip():
            fields = line.rstrip('\n').split('\t')
            PRESETS.setdefault(fields[1], fields[3])


def preset_lines(name):
    """The descriptor lines of a built-in preset: its control values and curves."""
    lines = []
    for record in PRESETS[name].split('; '):
        group, rest = record.split('=', 1)
        group = int(group)
        values, _, extra = rest.partition('/')
        for control, value in zip(GROUPS[group], values.split(',')):
            if value != 'k':
                lines.append(f'{control:04d} long {value}')
        if 11 <= group <= 16 and extra:
            points = extra.split(',')
            lines.append(f't{group - 11:03d} TEXT {len(points) // 2},' + ''.join(p + ',' for p in points))
    return lines


def descriptor(path_):
    with open(path_) as f:
        return dict(line.rstrip('\n').split(' ', 1) for line in f if line.strip())


def merged(*parts):
    """Descriptor lines of several sources; a later value of a key wins."""
    keyed = {}
    for lines in parts:
        for line in lines:
            key, value = line.split(' ', 1)
            keyed[key] = value
    return [f'{k} {v}' for k, v in keyed.items()]


ACTIONS = {
    # Warm toning, a white frame line, the vignette's centre (effect point 3) moved.
    'toned': merged(preset_lines('Bold Collodion'), preset_lines('White Line'),
                    ['t030 TEXT 0,0,0,0,0,0,40,-30,0,0,0,0,']),
    # Standard conversion with an orange colour key from the per-colour table, and a
    # double solarization (a combo and a check box).
    'keyed': ['0270 long 2', '0232 long 30', 't011 TEXT 0,0,200,0,20,', '0140 long 60', '0036 long 3',
              '0132 long 180', '0125 long 1', '0047 long 40'],
    # The tonal look "Mid Hard" at 60: its table follows the whole photo's tones, in the
    # dialog and in a run without it alike.
    'tonal': ['0208 long 1', '0137 long 60'],
}
for name, lines in ACTIONS.items():
    for store in glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Roaming', 'Velmora', 'Noirvane2',
                                        'Noirvane.ini')):
        os.remove(store)
    with open(path(f'{name}.txt'), 'w') as f:
        f.write(''.join(line + '\n' for line in lines))
    run('--in', path('photo8.ppm'), '--out', path(f'{name}_dialog.ppm'), '--dialog', '--replay', path(f'{name}.txt'),
        '--ok-after', '2000', '--record', path(f'{name}_dialog.txt'))
    run('--in', path('photo8.ppm'), '--out', path(f'{name}_replayed.ppm'), '--replay', path(f'{name}_dialog.txt'),
        '--record', path(f'{name}_again.txt'))
    with open(path(f'{name}_dialog.ppm'), 'rb') as f, open(path(f'{name}_replayed.ppm'), 'rb') as g:
        check(f.read() == g.read(), f'{name}: the replayed action gives other bytes than the dialog run')
    shown, again = descriptor(path(f'{name}_dialog.txt')), descriptor(path(f'{name}_again.txt'))
    check(shown == again, f'{name}: the replay records other values: ' +
          str({k: (shown.get(k), again.get(k)) for k in set(shown) | set(again) if shown.get(k) != again.get(k)}))
    for line in lines:
        key, value = line.split(' ', 1)
        check(shown.get(key) == value, f'{name}: the dialog recorded {key} {shown.get(key)!r}, the action held {value!r}')

# A replayed value is stored as the action holds it: the render must take the
# extremes of every scripted control without failing (the run ends with Start 0).
for name, value in (('highest', 2 ** 31 - 1), ('lowest', -2 ** 31)):
    with open(path(f'{name}.txt'), 'w') as f:
        f.write(''.join(f'{n:04d} long {value}\n' for n in range(310)))
    run('--in', path('photo8.ppm'), '--out', path(f'{name}.ppm'), '--replay', path(f'{name}.txt'))

# The toning colour (110, 86, 55) warms the shadows by up to ten levels and cools nothing.
toned = read_ppm(path('toned_dialog.ppm'))[0]
warmth = toned[..., 0] - toned[..., 2]
check((warmth > 0).mean() > 0.2 and warmth.max() >= 5 and warmth.min() == 0,
      f'toned: the toning colour did not warm the image (red minus blue {warmth.min()}..{warmth.max()}, '
      f'{(warmth > 0).mean():.0%} warmer)')
check((toned[0, :] == 255).all() and (toned[:, 0] == 255).all(), f'toned: the frame is not white: {toned[0, 0]}')
keyed = read_ppm(path('keyed_dialog.ppm'))[0]
check(np.count_nonzero(keyed[..., 0] != keyed[..., 2]) > 100, 'keyed: the colour key brought back no colour')
# The look reshapes the tones of the default black and white.
tonal = read_ppm(path('tonal_replayed.ppm'))[0].astype(int)
check(np.abs(tonal[..., 0] - results['default', 8]).mean() > 2, 'tonal: the tonal look left the tones as they were')
for store in glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Roaming', 'Velmora', 'Noirvane2',
                                    'Noirvane.ini')):
    os.remove(store)

print('failures:', len(failures))
sys.exit(1 if failures else 0)
