#!/usr/bin/python3
"""Hushgrain's plug-in in the test host with the start-up choice Auto Preset:
the photo's EXIF block (exiftool -b -EXIF) is handed over through --exif, the
dialog opens, Auto Preset chooses the built-in preset of the camera's class and
ISO band before the first render, OK applies it; the settings file the dialog
writes at OK holds the chosen preset's values and its list entry.

usage: auto_preset_check.py WINE_RUN FILTERHOST PLUGIN WORKDIR [PHOTO]
Without PHOTO a fixture made here (Canon EOS 5D at ISO 1000: "DSLR - ISO 800")
is checked; with it the photo is filtered and the choice printed.
"""
import csv
import getpass
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..', '..'))
DATA = os.path.join(HERE, '..', '..', 'data')
sys.path.insert(0, os.path.join(ROOT, 'tools', 'filterhost', 'tests'))
sys.path.insert(0, os.path.join(ROOT, 'tools', 'wine_program'))
from wine_program import run_program  # noqa: E402
from ppm_files import write_ppm  # noqa: E402

wine_run, host, plugin, work = sys.argv[1:5]
photo = sys.argv[5] if len(sys.argv) > 5 else None
os.makedirs(work, exist_ok=True)


def path(name):
    return os.path.join(work, name)


def controls_values():
    with open(os.path.join(DATA, 'controls.csv')) as f:
        rows = {int(r['ctl']): r['value'] for r in csv.DictReader(f)}
    return {c: int(v) if v.lstrip('-').isdigit() else 0 for c, v in rows.items()}


def camera_presets():
    with open(os.path.join(DATA, 'camera_presets.csv')) as f:
        lines = [line for line in f if not line.startswith('#')]
    reader = csv.reader(lines)
    next(reader)
    return [(r[0], [int(v) for v in r[1:]]) for r in reader if r]


# The image and its EXIF block.
if photo:
    source = photo
else:
    source = path('camera.jpg')
    portrait = os.path.join(ROOT, 'products', 'noirvane', 'render', 'tests', 'data', 'portrait.ppm')
    Image.open(portrait).save(source, quality=92)
    subprocess.run(['exiftool', '-q', '-overwrite_original', '-Make=Canon', '-Model=Canon EOS 5D', '-ISO=1000', source],
                   check=True)
img = np.asarray(Image.open(source).convert('RGB')).astype(np.int64)
write_ppm(path('in.ppm'), img, 255)
block = subprocess.run(['exiftool', '-b', '-EXIF', source], check=True, capture_output=True).stdout
with open(path('exif.bin'), 'wb') as f:
    f.write(block)

# The product's files as a user who chose "Auto Preset" in "On Start Up" left them.
prefix = os.environ.get('VM_WINEPREFIX') or os.path.join(ROOT, 'build', 'wineprefix')
folder = os.path.join(prefix, 'drive_c', 'users', getpass.getuser(), 'AppData', 'Roaming', 'Velmora', 'Hushgrain')
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(os.path.join(folder, 'Presets'))
values = controls_values()
with open(os.path.join(folder, 'Hushgrain.ini'), 'w', newline='\n') as f:
    f.write('Hushgrain1.0\n3\n0\n' + ''.join('%d\n' % values.get(c, 0) for c in range(200)) * 3)
dialog = {**{c: values.get(c, 0) for c in range(200, 256)}, 212: 5, 213: 0}
with open(os.path.join(folder, 'HGdialog.ini'), 'w', newline='\n') as f:
    f.write('Hushgrain1.0\n529\n332\n0\n0\n0\nNone\n0\n0\n0\n0\n0\n0\n' +
            ''.join('%d\n' % dialog[c] for c in range(200, 256)))

out = run_program([wine_run, host, plugin, '--in', 'Z:' + path('in.ppm'), '--out', 'Z:' + path('result.ppm'),
                   '--exif', 'Z:' + path('exif.bin'), '--dialog', '--ok-after', '8000'], 300)
if out.returncode != 0 or 'Start: 0' not in out.stdout:
    sys.exit(f'filterhost failed: {out.ended(tail=4000)}')

# The settings file written at OK: set 0 holds the preset applied.
with open(os.path.join(folder, 'Hushgrain.ini')) as f:
    lines = f.read().split('\n')
current = int(lines[2])
applied = [int(v) for v in lines[3 + 200 * current:3 + 200 * (current + 1)]]
presets = camera_presets()
chosen = applied[4]
name = presets[chosen][0] if 0 <= chosen < len(presets) else None
print(f'Auto Preset chose: {name} (list entry {chosen})')
print(f'result: {path("result.ppm")}')
failures = []
if name is None:
    failures.append(f'no built-in preset was chosen (list entry {chosen})')
else:
    targets = [0, 1, 2, 3, 10, 12, 13, 14, 21, 23, 22, 25, 27]
    for ctl, v in zip(targets, presets[chosen][1]):
        if v >= 0 and applied[ctl] != v:
            failures.append(f'{name}: control {ctl} is {applied[ctl]}, the preset says {v}')
if not photo and name != 'DSLR - ISO 800':
    failures.append(f'Canon EOS 5D at ISO 1000 chose {name}, not DSLR - ISO 800')
for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
