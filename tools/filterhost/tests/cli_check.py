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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'wine_program'))
from wine_program import run_program  # noqa: E402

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
    out = run_program(cmd, 120)
    print(out.stdout, end='')
    if out.returncode != 0:
        sys.exit(f"filterhost failed: {out.ended(tail=4000)}")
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

# The other image modes: grey through PGM files, CMYK and Lab through the planar
# form, 8 and 16 bits; the test filter works on every colour plane alike.


def write_planar(path, img, maxval):
    planes = np.moveaxis(img, 2, 0)
    data = planes.astype('<u2').tobytes() if maxval > 255 else planes.astype(np.uint8).tobytes()
    with open(path, 'wb') as f:
        f.write(b'PLANAR\n%d %d %d %d\n' % (img.shape[1], img.shape[0], img.shape[2], maxval) + data)


def read_planar(path):
    with open(path, 'rb') as f:
        raw = f.read()
    magic, dims, data = raw.split(b'\n', 2)
    w, h, planes, maxval = map(int, dims.split())
    dtype = '<u2' if maxval > 255 else np.uint8
    return np.moveaxis(np.frombuffer(data, dtype).reshape(planes, h, w), 0, 2).astype(np.int64)


def write_pgm(path, img, maxval):
    data = img.astype('>u2').tobytes() if maxval > 255 else img.astype(np.uint8).tobytes()
    with open(path, 'wb') as f:
        f.write(b'P5\n%d %d\n%d\n' % (img.shape[1], img.shape[0], maxval) + data)


def read_pgm(path):
    with open(path, 'rb') as f:
        raw = f.read()
    magic, dims, maxval, data = raw.split(b'\n', 3)
    w, h = map(int, dims.split())
    dtype = '>u2' if int(maxval) > 255 else np.uint8
    return np.frombuffer(data, dtype).reshape(h, w, 1).astype(np.int64), int(maxval)


with open(desc + '.txt', 'w') as f:
    f.write('0000 long 40\n0001 long 2\n0002 long 0\n')
for mode, planes in (('grey', 1), ('cmyk', 4), ('lab', 3)):
    for bits, full in ((8, 255), (16, 32768)):
        src = rng.integers(0, full + 1, size=(37, 29, planes))
        name = os.path.join(work, f'{mode}{bits}')
        if mode == 'grey':
            maxval = 255 if bits == 8 else 65535
            fsrc = src if bits == 8 else (src * 65535 + 16384) // 32768
            write_pgm(name + '.pgm', fsrc, maxval)
            host_src = src if bits == 8 else (fsrc * 32768 + maxval // 2) // maxval
            log = run('--in', name + '.pgm', '--out', name + '_out.pgm', '--mode', mode, '--replay', desc + '.txt')
            got, _ = read_pgm(name + '_out.pgm')
            want = planetest(host_src, full, 40, 2)
            if bits == 16:
                want = np.minimum((want * 65535 + 16384) // 32768, 65535)
        else:
            write_planar(name + '.planar', src, full)
            log = run('--in', name + '.planar', '--out', name + '_out.planar', '--mode', mode, '--replay', desc + '.txt')
            got = read_planar(name + '_out.planar')
            want = planetest(src, full, 40, 2)
        expect_mode = {'grey': (1, 10), 'cmyk': (4, 13), 'lab': (9, 12)}[mode][bits == 16]
        if f'mode {expect_mode}' not in log:
            failures += 1
            print(f'{mode} {bits}-bit: the host did not report mode {expect_mode}')
        bad = np.argwhere(got != want)
        if len(bad):
            failures += 1
            y, x, c = bad[0]
            print(f'{mode} {bits}-bit: {len(bad)} samples differ, first at ({x},{y},{c}): {got[y, x, c]} != {want[y, x, c]}')

# A selection and a title are served; a file of the wrong plane count is refused.
mask = (rng.integers(0, 2, size=(37, 29, 1)) * 255)
write_pgm(os.path.join(work, 'mask.pgm'), mask, 255)
run('--in', os.path.join(work, 'grey8.pgm'), '--out', os.path.join(work, 'masked.pgm'), '--mode', 'grey',
    '--mask', os.path.join(work, 'mask.pgm'), '--title', 'harbour photo.jpg', '--replay', desc + '.txt')
wrong = subprocess.run([wine_run, host, plugin, '--in', 'Z:' + os.path.abspath(os.path.join(work, 'grey8.pgm')),
                        '--mode', 'cmyk'], capture_output=True, text=True, timeout=120)
if wrong.returncode == 0 or 'plane' not in wrong.stderr:
    failures += 1
    print(f'a grey file run as CMYK was not refused: {wrong.stdout}{wrong.stderr}')
print('failures:', failures)
sys.exit(1 if failures else 0)
