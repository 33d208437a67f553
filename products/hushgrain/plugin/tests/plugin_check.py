#!/usr/bin/python3
"""Hushgrain's plug-in in the test host on a real photograph with Gaussian noise
(sigma 8 on the 8-bit scale, numpy): RGB, RGB48, Grey and Grey16 with the
defaults and two strong setups, silently; each run keeps the photo's size and
follows it, a second run of the same action gives the same bytes, a 'plip'
answer of 1 filters as a host without the property does, and bad input (1x1 and 3xN images, radii
larger than the image, a host without advanceState, a host without its
suites and so without handles, an abort) gives an answer and no crash. The denoise (the defaults without their sharpening)
raises the PSNR against the clean photo by a clear margin; 8 and 16 bits agree
within rounding.

usage: plugin_check.py WINE_RUN FILTERHOST PLUGIN WORKDIR
"""
import getpass
import os
import shutil
import sys

import numpy as np
from skimage.metrics import peak_signal_noise_ratio

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..', '..', '..')
sys.path.insert(0, os.path.join(ROOT, 'tools', 'filterhost', 'tests'))
from plugin_run import PluginRun  # noqa: E402
from ppm_files import read_ppm, write_ppm  # noqa: E402

wine_run, host, plugin, work = sys.argv[1:5]
checks = PluginRun(wine_run, host, plugin, work, timeout=240)
check, path, run, failures = checks.check, checks.path, checks.run, checks.failures


def write_pgm(name, img, maxval):
    data = img.astype('>u2').tobytes() if maxval > 255 else img.astype(np.uint8).tobytes()
    with open(path(name), 'wb') as f:
        f.write(b'P5\n%d %d\n%d\n' % (img.shape[1], img.shape[0], maxval) + data)


def read_any(name):
    with open(path(name), 'rb') as f:
        raw = f.read()
    magic, dims, maxval, data = raw.split(b'\n', 3)
    w, h = map(int, dims.split())
    dtype = '>u2' if int(maxval) > 255 else np.uint8
    planes = 1 if magic == b'P5' else 3
    return np.frombuffer(data, dtype).reshape(h, w, planes).astype(np.int64), int(maxval)


# The table's start values of every scriptable control: what a host records
# when the dialog is closed with OK unchanged.
def table_defaults():
    import csv
    with open(os.path.join(HERE, '..', '..', 'data', 'controls.csv')) as f:
        return {int(r['ctl']): int(r['value']) for r in csv.DictReader(f)
                if r['scriptable'] not in ('', '0') and r['value'].lstrip('-').isdigit()}


DEFAULTS = table_defaults()


def action(name, values):
    with open(path(name), 'w') as f:
        for ctl, v in sorted({**DEFAULTS, **values}.items()):
            f.write('%04d long %d\n' % (ctl, v))
    return path(name)


# The photograph and its noisy copy.
clean, _ = read_ppm(os.path.join(ROOT, 'products', 'noirvane', 'render', 'tests', 'data', 'portrait.ppm'))
rng = np.random.default_rng(45)
noisy = np.clip(np.round(clean + rng.normal(0, 8, clean.shape)), 0, 255).astype(np.int64)
grey = np.clip((299 * noisy[..., 0] + 587 * noisy[..., 1] + 114 * noisy[..., 2]) // 1000, 0, 255)
write_ppm(path('rgb8.ppm'), noisy, 255)
write_ppm(path('rgb16.ppm'), noisy * 257, 65535)
write_pgm('grey8.pgm', grey, 255)
write_pgm('grey16.pgm', grey * 257, 65535)
inputs = {'rgb8': (noisy, 'rgb8.ppm', []), 'rgb16': (noisy, 'rgb16.ppm', ['--16bit']),
          'grey8': (grey[..., None], 'grey8.pgm', ['--mode', 'grey']),
          'grey16': (grey[..., None], 'grey16.pgm', ['--mode', 'grey', '--16bit'])}

setups = {
    'defaults': {},
    # the denoise alone: the default Sharpness (Amount 50) also sharpens what noise is left
    'denoise': {132: 0},
    # large luminance radius with tone and colour zones
    'zones': {2: 16, 3: 8, 1: 40, 35: 10, 39: -10, 41: 5, 50: 20, 56: -15, 60: 10, 34: 30, 53: -40},
    # sharpening, saturation recovery and grain
    'enhance': {21: 300, 23: 20, 22: 40, 25: 50, 28: 0, 27: 60},
}


def psnr(a, b):
    return peak_signal_noise_ratio(b.astype(float), a.astype(float), data_range=255)


# The least PSNR gain asserted for the denoise alone (dB; measured 3.1 in RGB,
# 2.6 in grey). The defaults sharpen too (Amount 50 at radius 1.0), which moves
# this small, detailed photo away from the clean one: they are checked against
# an unsharp mask of the denoise's result instead (below).
MARGINS = {'denoise': 2.0}


clean_grey = (299 * clean[..., 0] + 587 * clean[..., 1] + 114 * clean[..., 2]) // 1000
references = {'rgb8': clean, 'rgb16': clean, 'grey8': clean_grey[..., None], 'grey16': clean_grey[..., None]}
results = {}

for name, (src, infile, extra) in inputs.items():
    for setup, values in setups.items():
        tag = f'{name}_{setup}'
        act = action(f'{tag}.txt', values)
        out_name = f'{tag}.{"pgm" if "grey" in name else "ppm"}'
        run('--in', path(infile), '--out', path(out_name), '--replay', act, *extra)
        img, maxval = read_any(out_name)
        check(img.shape == src.shape, f'{tag}: shape {img.shape}, photo {src.shape}')
        check(maxval == (65535 if '16' in name else 255), f'{tag}: maximum {maxval}')
        scaled = img.astype(float) * 255.0 / maxval
        corr = np.corrcoef(scaled.ravel(), src.ravel())[0, 1]
        check(corr > 0.9, f'{tag}: the result does not follow the photo (correlation {corr:.3f})')
        results[tag] = img if maxval == 255 else img * 255.0 / 65535.0
        before, after = psnr(src, references[name]), psnr(scaled, references[name])
        print(f'{tag}: PSNR against the clean photo {before:.2f} dB -> {after:.2f} dB')
        if setup in MARGINS:
            # It denoises: closer to the clean photo than the noisy input, by a clear margin.
            check(after > before + MARGINS[setup], f'{tag}: PSNR {before:.2f} -> {after:.2f} dB, not denoised')
        # The same action again: the same bytes.
        run('--in', path(infile), '--out', path('again_' + out_name), '--replay', act, *extra)
        with open(path(out_name), 'rb') as f, open(path('again_' + out_name), 'rb') as g:
            check(f.read() == g.read(), f'{tag}: a second silent run gives other bytes')

# The defaults are the denoise plus the default sharpening: an independent 50 %
# unsharp mask (OpenCV, sigma 1.0) of the denoise's result lands within half a
# dB of them against the clean photo.
import cv2  # noqa: E402
for name in inputs:
    den = results[f'{name}_denoise'].astype(np.float64)
    blurred = cv2.GaussianBlur(den, (0, 0), 1.0).reshape(den.shape)
    usm = np.clip(den + 0.5 * (den - blurred), 0, 255)
    ref = references[name]
    ours, theirs = psnr(results[f'{name}_defaults'], ref), psnr(usm, ref)
    print(f'{name}: defaults {ours:.2f} dB, unsharp mask of the denoise {theirs:.2f} dB')
    check(abs(ours - theirs) < 0.5, f'{name}: the defaults {ours:.2f} dB, the denoise sharpened {theirs:.2f} dB')

# 8 and 16 bits agree within rounding (the working scale is the same; only the
# conversions in and out differ).
for name8, name16 in (('rgb8', 'rgb16'), ('grey8', 'grey16')):
    for setup in ('defaults', 'denoise', 'zones'):
        diff = np.abs(results[f'{name8}_{setup}'] - results[f'{name16}_{setup}'])
        worst, p99, mean = diff.max(), np.percentile(diff, 99), diff.mean()
        print(f'{name8}/{name16} {setup}: difference mean {mean:.3f}, 99% {p99:.2f}, worst {worst:.2f} of 255')
        # The filter's weights have a cut-off: a sample that rounds across it moves a little more.
        check(mean <= 0.75 and p99 <= 1.5 and worst <= 6.0,
              f'{name8}_{setup} and {name16}_{setup} differ: mean {mean:.3f}, 99% {p99:.2f}, worst {worst:.2f}')

# A 'plip' answer of 1 switches Preview on for a scripted run, as a host that
# cannot be asked does: both filter the same.
run('--in', path('rgb8.ppm'), '--out', path('plip1.ppm'), '--replay', path('rgb8_denoise.txt'), '--plip', '1')
with open(path('plip1.ppm'), 'rb') as f, open(path('rgb8_denoise.ppm'), 'rb') as g:
    check(f.read() == g.read(), "a 'plip' answer of 1 changed a silent run")

# Bad input: tiny images, radii larger than the image, older hosts, an abort.
write_ppm(path('one.ppm'), np.array([[[10, 200, 30]]]), 255)
write_ppm(path('three.ppm'), noisy[:7, :3], 255)
write_pgm('thin.pgm', grey[:3, :11], 255)
big = action('big.txt', {2: 16, 3: 8, 14: 32, 22: 80, 21: 300, 27: 100})
for infile, extra in (('one.ppm', []), ('three.ppm', []), ('three.ppm', ['--16bit']), ('thin.pgm', ['--mode', 'grey']),
                      ('three.ppm', ['--no-advance-state'])):
    out = run('--in', path(infile), '--out', path('bad_' + infile), '--replay', big, *extra)
    img, _ = read_any('bad_' + infile)
    src, _ = read_any(infile)
    check(img.shape == src.shape, f'{infile} {extra}: shape {img.shape}')
# A host without its suites hands over null handles and no descriptor: no run
# is silent, the dialog shows, and its OK filters as it does in a host with
# its suites (same bytes), and as a silent run of the defaults, which comes in
# bands: the same bytes in 8 and in 16 bits.
os.environ.setdefault('WINEDEBUG', '-all')
prefix = os.environ.get('VM_WINEPREFIX') or os.environ.get('WINEPREFIX') or os.path.join(ROOT, 'build', 'wineprefix')
folder = os.path.join(prefix, 'drive_c', 'users', getpass.getuser(), 'AppData', 'Roaming', 'Velmora', 'Hushgrain')
for name, extra in (('rgb8', []), ('rgb16', ['--16bit'])):
    for host_kind in ('suites', 'no_suites'):
        shutil.rmtree(folder, ignore_errors=True)  # the first start: the defaults, no stored start-up choice
        run('--in', path(f'{name}.ppm'), '--out', path(f'{host_kind}_{name}.ppm'), '--ok-after', '8000', *extra,
            *(['--no-suites'] if host_kind == 'no_suites' else ['--dialog']))
    with open(path(f'no_suites_{name}.ppm'), 'rb') as f, open(path(f'suites_{name}.ppm'), 'rb') as g:
        check(f.read() == g.read(), f'{name}: a host without its suites filters otherwise than one with them')
    img, maxval = read_ppm(path(f'no_suites_{name}.ppm'))
    ref, _ = read_ppm(path(f'{name}_defaults.ppm'))
    diff = np.abs(img.astype(np.int64) - ref.astype(np.int64)) * 255.0 / maxval
    print(f'{name} without suites, through the dialog: {int((diff > 0).sum())} samples differ from the silent '
          f'defaults, worst {diff.max() * maxval / 255:.0f} of {maxval}')
    check(img.shape == ref.shape and diff.max() == 0,
          f'{name}: a host without its suites: worst {diff.max():.2f}, mean {diff.mean():.3f} from the defaults')
shutil.rmtree(folder, ignore_errors=True)
for extra in ([], ['--16bit']):
    if os.path.exists(path('aborted.ppm')):
        os.remove(path('aborted.ppm'))
    out = run('--in', path('rgb16.ppm' if extra else 'rgb8.ppm'), '--out', path('aborted.ppm'), *extra,
              '--abort-after', '1', expect_ok=False)
    check('Start: -128' in out.stdout and 'nothing written' in out.stdout and not os.path.exists(path('aborted.ppm')),
          f'an abort {extra} was not answered with -128: {out.stdout[-400:]}')

print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
