#!/usr/bin/python3
"""filterhost.exe end to end: filters PPM files (8 and 16 bits) with the test
plug-in and checks the result against the filter computed with numpy, and a BMP
written by the host against ImageMagick's reading of it.

  cli_check.py WINE_RUN FILTERHOST PLUGIN WORKDIR"""
import os
import subprocess
import sys

import numpy as np

from ppm_files import read_ppm, write_ppm

wine_run, host, plugin, work = sys.argv[1:5]
os.makedirs(work, exist_ok=True)


def planetest(img, full, strength, radius):
    h = img.shape[0]
    rows = [np.clip(np.arange(h) + d, 0, h - 1) for d in range(-radius, radius + 1)]
    v = sum(img[r] for r in rows) // (2 * radius + 1)
    # C++ division truncates toward zero
    t = (full - 2 * v) * strength
    return v + np.where(t < 0, -((-t) // 100), t // 100)


def run(*args):
    z = lambda p: 'Z:' + os.path.abspath(p)
    cmd = [wine_run, host, plugin] + [z(a) if a.startswith(work) else a for a in args]
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
    print(out.stdout, end='')
    if out.returncode != 0:
        sys.exit(f"filterhost failed ({out.returncode}): {out.stderr}")
    return out.stdout


rng = np.random.default_rng(7)
failures = 0
for bits, maxval, full in ((8, 255, 255), (16, 65535, 32768)):
    src = rng.integers(0, maxval + 1, size=(230, 97, 3))
    inp, outp, desc = (os.path.join(work, f'{n}{bits}') for n in ('in', 'out', 'desc'))
    write_ppm(inp + '.ppm', src, maxval)
    with open(desc + '.txt', 'w') as f:
        f.write('0000 long 70\n0001 long 3\n0002 long 1\n')
    log = run('--in', inp + '.ppm', '--out', outp + '.ppm', '--replay', desc + '.txt', '--trace')
    if 'advanceState: 4 call(s)' not in log:  # three bands and the closing call
        failures += 1
        print(f'{bits}-bit: expected three bands')
    got, _ = read_ppm(outp + '.ppm')
    host_src = src if bits == 8 else (src * 32768 + maxval // 2) // maxval
    want = planetest(host_src, full, 70, 3)
    if bits == 16:
        want = np.minimum((want * 65535 + 16384) // 32768, 65535)
    bad = np.argwhere(got != want)
    if len(bad):
        failures += 1
        y, x, c = bad[0]
        print(f'{bits}-bit: {len(bad)} samples differ, first at ({x},{y},{c}): {got[y, x, c]} != {want[y, x, c]}')

# A recorded descriptor cut inside its last number is refused before any run:
# nothing is filtered and no image is written.
cut, cut_out = os.path.join(work, 'cut.txt'), os.path.join(work, 'cut_out.ppm')
with open(cut, 'w') as f:
    f.write('0000 long 70\n0001 long 3\n0002 long 1')
if os.path.exists(cut_out):
    os.remove(cut_out)
refused = subprocess.run([wine_run, host, plugin, '--in', 'Z:' + os.path.abspath(inp + '.ppm'),
                          '--out', 'Z:' + os.path.abspath(cut_out), '--replay', 'Z:' + os.path.abspath(cut)],
                         capture_output=True, text=True, timeout=120)
if refused.returncode == 0 or 'Start:' in refused.stdout or os.path.exists(cut_out) or 'cut short' not in refused.stderr:
    failures += 1
    print(f'a cut descriptor was not refused ({refused.returncode}): {refused.stdout}{refused.stderr}')

# A BMP written by the host, read by an independent reader.
src = rng.integers(0, 256, size=(41, 33, 3))
write_ppm(os.path.join(work, 'bmpin.ppm'), src, 255)
run('--in', os.path.join(work, 'bmpin.ppm'), '--out', os.path.join(work, 'bmpout.bmp'))
dump = subprocess.run(['convert', os.path.join(work, 'bmpout.bmp'), '-depth', '8', 'rgb:-'], capture_output=True, timeout=60)
got = np.frombuffer(dump.stdout, np.uint8).reshape(41, 33, 3).astype(np.int64)
if not (got == 255 - src).all():
    failures += 1
    print('BMP: ImageMagick reads other pixels than the filter wrote')
print('failures:', failures)
sys.exit(1 if failures else 0)
