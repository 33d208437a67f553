#!/usr/bin/python3
"""The Noirvane plug-in in the test host: a real photo filtered silently in RGB
and RGB48 with the default settings and two strong setups given as replayed
descriptors, and a dialog run whose recorded descriptor must replay to the
same bytes.

  plugin_check.py WINE_RUN FILTERHOST PLUGIN WORKDIR"""
import glob
import os
import subprocess
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', '..', 'tools', 'filterhost', 'tests'))
from ppm_files import read_ppm, write_ppm  # noqa: E402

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
    out = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if out.returncode != 0 or 'Start: 0' not in out.stdout:
        sys.exit(f'filterhost failed ({out.returncode}): {out.stdout}{out.stderr}')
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
for store in glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Roaming', 'Velmora', 'Noirvane2',
                                    'Noirvane.ini')):
    os.remove(store)

print('failures:', len(failures))
sys.exit(1 if failures else 0)
