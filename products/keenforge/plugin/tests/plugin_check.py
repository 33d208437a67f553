#!/usr/bin/python3
"""Keenforge's plug-in in the test host on a photograph in every image mode it
lists (RGB, grey, CMYK, Lab; 8 and 16 bits; Lab converted by skimage, CMYK
checked against ImageMagick): each result is byte for byte the render library's
own result (keenforge_render_file) with the values the run recorded, for the
defaults and for three strong scripted setups (Dual Radius with a median
surface; Adaptive Radius with protection colours; an Effect preset with glow and
grain); a dialog run keeps the scripted values; Cloak Mode ("cloakkf.ini"
holding 111111) closes the dialog by itself with the stored settings, any other
marker leaves it open; an indexed image is refused with the host layer's message.
Bad input: 1x1, 1xN and Nx1 images give an image of their size; a host without
advanceState is told once that a service is missing and the image stays; a host
without its suites filters through the dialog; an abort is answered with -128,
nothing written.

usage: plugin_check.py WINE_RUN FILTERHOST PLUGIN RENDER_FILE WORKDIR
"""
import glob
import os
import re
import shutil
import subprocess
import sys

import numpy as np
from skimage import color

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'tools', 'filterhost', 'tests'))
sys.path.insert(0, os.path.join(ROOT, 'tools', 'wine_program'))
from plugin_run import cloak_shift_cases  # noqa: E402
from ppm_files import read_ppm, write_ppm  # noqa: E402
from wine_program import run_program  # noqa: E402

wine_run, host, plugin, render_file, work = sys.argv[1:6]

os.makedirs(work, exist_ok=True)
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print('FAIL:', message)


def path(name):
    return os.path.join(work, name)


def z(p):
    return 'Z:' + os.path.abspath(p) if p.startswith(work) else p


def wine(exe, *args, timeout=300):
    return run_program([wine_run, exe] + [z(a) for a in args], timeout)


def run(*args, expect_ok=True):
    out = wine(host, plugin, *args)
    if expect_ok and (out.returncode != 0 or 'Start: 0' not in out.stdout):
        sys.exit(f'filterhost failed: {out.ended(tail=4000)}')
    return out


def descriptor(name):
    with open(path(name)) as f:
        return dict(line.rstrip('\n').split(' ', 1) for line in f if line.strip())


def read_bytes(name):
    with open(path(name), 'rb') as f:
        return f.read()


# ---- the photograph in the four colour models ----
photo, maxval = read_ppm(os.path.join(ROOT, 'products', 'noirvane', 'render', 'tests', 'data', 'portrait.ppm'))
assert maxval == 255
rgb = photo.astype(np.float64) / 255.0


def write_planar(name, planes, maxv):
    h, w = planes[0].shape
    data = np.stack(planes).astype('<u2' if maxv > 255 else np.uint8).tobytes()
    with open(path(name), 'wb') as f:
        f.write(b'PLANAR\n%d %d %d %d\n' % (w, h, len(planes), maxv) + data)


def write_pgm(name, grey):
    with open(path(name), 'wb') as f:
        f.write(b'P5\n%d %d\n255\n' % (grey.shape[1], grey.shape[0]) + grey.astype(np.uint8).tobytes())


# Lab (D65) by skimage, in the host's encodings: 8-bit L * 255 / 100, a + 128, b + 128;
# 16-bit L * 32768 / 100, (a + 128) * 128, (b + 128) * 128.
lab = color.rgb2lab(rgb)
# A transcription of the sRGB and CIE formulas in numpy agrees with skimage.
lin = np.where(rgb <= 0.04045, rgb / 12.92, ((rgb + 0.055) / 1.055) ** 2.4)
xyz = lin @ np.array([[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]]).T
xyz /= np.array([0.95047, 1.0, 1.08883])
f = np.where(xyz > (6 / 29) ** 3, np.cbrt(xyz), xyz / (3 * (6 / 29) ** 2) + 4 / 29)
lab_np = np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], axis=-1)
check(np.abs(lab - lab_np).max() < 0.1, f'skimage and numpy differ on Lab by {np.abs(lab - lab_np).max():.3f}')
lab_unit = [lab[..., 0] / 100, (lab[..., 1] + 128) / 255, (lab[..., 2] + 128) / 255]
lab8 = [np.clip(np.rint(p * 255), 0, 255) for p in lab_unit]
lab16 = [np.clip(np.rint(lab[..., 0] * 32768 / 100), 0, 32768)] + \
        [np.clip(np.rint((lab[..., i] + 128) * 128), 0, 32768) for i in (1, 2)]
# Naive CMYK with full black generation, the form ImageMagick's -colorspace CMYK writes.
k = 1 - rgb.max(axis=-1)
cmy = np.where(k[..., None] < 1, (1 - rgb - k[..., None]) / np.maximum(1 - k[..., None], 1e-9), 0)
cmyk_unit = [cmy[..., i] for i in range(3)] + [k]
cmyk8 = [np.rint(p * 255) for p in cmyk_unit]
cmyk16 = [np.rint(p * 32768) for p in cmyk_unit]
grey8 = np.rint(rgb @ np.array([0.299, 0.587, 0.114]) * 255)
with open(path('photo.ppm'), 'wb') as fh:
    fh.write(b'P6\n%d %d\n255\n' % (photo.shape[1], photo.shape[0]) + photo.astype(np.uint8).tobytes())
write_pgm('photo.pgm', grey8)
write_planar('photo_cmyk.planar', cmyk8, 255)
write_planar('photo_lab.planar', lab8, 255)
# The 16-bit files come from the same conversions at full precision, not a scaled copy of the 8-bit ones.
write_planar('photo_cmyk16.planar', cmyk16, 32768)
write_planar('photo_lab16.planar', lab16, 32768)
check(any(np.any(p % 128) for p in cmyk16) and any(np.any(p % 128) for p in lab16), 'the 16-bit inputs lack low bits')
magick = shutil.which('convert')
if magick:
    out = subprocess.run([magick, path('photo.ppm'), '-colorspace', 'CMYK', '-depth', '8', 'cmyk:-'],
                         capture_output=True, timeout=120)
    theirs = np.frombuffer(out.stdout, np.uint8)
    mine = np.stack(cmyk8, axis=-1).astype(np.int16).ravel()
    check(out.returncode == 0 and theirs.size == mine.size and np.abs(theirs - mine).max() <= 1,
          'ImageMagick\'s CMYK of the photo differs from the input by more than one step')
else:
    print('ImageMagick not found: the CMYK input is not checked against it')

INPUTS = {  # mode, bits: input, output extension, extra arguments
    ('rgb', 8): ('photo.ppm', 'ppm', []), ('rgb', 16): ('photo.ppm', 'ppm', ['--16bit']),
    ('grey', 8): ('photo.pgm', 'pgm', []), ('grey', 16): ('photo.pgm', 'pgm', ['--16bit']),
    ('cmyk', 8): ('photo_cmyk.planar', 'planar', []), ('cmyk', 16): ('photo_cmyk16.planar', 'planar', []),
    ('lab', 8): ('photo_lab.planar', 'planar', []), ('lab', 16): ('photo_lab16.planar', 'planar', []),
}

def rgb_value(r, g, b):  # a colour box's value, as the dialog's RGB() packs it
    return r | g << 8 | b << 16


# Strong setups. Dual Radius with a median surface, colour noise, glow, halos and grain.
STRONG = {0: 220, 2: 14, 28: 1, 10: 90, 12: 3, 42: 1, 11: 20, 81: 60, 82: 20, 20: 30, 68: 20, 69: 30, 40: 25}
# Adaptive Radius with the three protection colours set to the photo's skin, hair and background.
PROTECTED = {141: rgb_value(206, 145, 113), 142: 90, 144: rgb_value(91, 126, 189), 145: 70,
             147: rgb_value(139, 67, 53), 148: 60}
ADAPTIVE = {28: 2, 0: 400, 21: 3, 22: 160, 16: 30, 10: 80, 23: 70, 17: 60, **PROTECTED}


def effect_preset(name):
    """The values the dialog's Effect preset menu sets for the named preset, read from the product's table."""
    with open(os.path.join(ROOT, 'products', 'keenforge', 'menus', 'menu_tables.cpp')) as fh:
        table = fh.read()
    controls = [int(v) for v in re.search(r'kKfEffectControls\[18\] = \{([^}]*)\}', table).group(1).split(',')]
    row = re.search(r'\{\d+, Kf\w+, \d+, \{([^}]*)\}, \{([^}]*)\}, (-?\d+)\},\s*// ' + re.escape(name) + r'\n', table)
    values = [int(v) for v in row.group(1).split(',')]
    glow = [int(v) for v in row.group(2).split(',')]
    preset = {28: 1, **dict(zip(controls, values)), 80: rgb_value(*glow), 20: int(row.group(3)), 30: 0, 15: -100}
    return preset


# An Effect preset with a coloured glow ("Blue Sea"), with Gaussian grain on top.
EFFECT = {**effect_preset('Blue Sea'), 29: 1, 40: 35}
check(EFFECT[20] != 0 and EFFECT[80] != rgb_value(255, 255, 255), 'the Effect preset has no coloured glow')
SETUPS = {'defaults': {}, 'strong': STRONG, 'adaptive': ADAPTIVE, 'effect': EFFECT}
for setup, values in SETUPS.items():
    if values:
        with open(path(f'{setup}.txt'), 'w') as fh:
            fh.write(''.join('%04d long %d\n' % kv for kv in values.items()))


def compare(tag, mode, bits, result, recorded):
    src, ext, extra = INPUTS[(mode, bits)]
    mine = f'{tag}_lib.{ext}'
    out = wine(render_file, path(src), path(mine), path(recorded), '--mode', mode, *extra)
    if out.returncode != 0:
        check(False, f'{tag}: keenforge_render_file failed: {out.stdout}{out.stderr}')
        return
    check(read_bytes(result) == read_bytes(mine), f'{tag}: the plug-in and the render library differ')


for (mode, bits), (src, ext, extra) in INPUTS.items():
    for setup, values in SETUPS.items():
        tag = f'{setup}_{mode}{bits}'
        replay = ['--replay', path(f'{setup}.txt')] if values else []
        run('--in', path(src), '--out', path(f'{tag}.{ext}'), '--mode', mode, *extra, *replay,
            '--record', path(f'{tag}.txt'))
        compare(tag, mode, bits, f'{tag}.{ext}', f'{tag}.txt')
        if values:
            rec = descriptor(f'{tag}.txt')
            for n, v in values.items():
                check(rec.get('%04d' % n) == f'long {v}', f'{tag}: recorded {n} = {rec.get("%04d" % n)!r}, not {v}')
            check(read_bytes(f'{tag}.{ext}') != read_bytes(src) or ext == 'ppm' and bits == 16,
                  f'{tag}: the {setup} setup left the image as it was')

# The 8-bit RGB result of the strong setup follows the photo and sharpens it.
strong = read_ppm(path('strong_rgb8.ppm'))[0]
check(np.corrcoef(strong.ravel(), photo.ravel())[0, 1] > 0.8, 'the strong RGB result does not follow the photo')
check(np.abs(np.diff(strong[..., 1], axis=1)).mean() > np.abs(np.diff(photo[..., 1], axis=1)).mean(),
      'the strong RGB result is not sharper than the photo')

# Adaptive Radius sharpens; the protected colours change less than without protection
# (the same recorded values with the three strengths at 0, through the render library).
adaptive = read_ppm(path('adaptive_rgb8.ppm'))[0]
check(np.abs(np.diff(adaptive[..., 1], axis=1)).mean() > np.abs(np.diff(photo[..., 1], axis=1)).mean(),
      'the Adaptive Radius RGB result is not sharper than the photo')
with open(path('adaptive_rgb8.txt')) as fh, open(path('unprotected.txt'), 'w') as out:
    off = {'%04d' % n for n in (142, 145, 148)}
    out.write(''.join(line if line[:4] not in off else line[:4] + ' long 0\n' for line in fh))
done = wine(render_file, path('photo.ppm'), path('unprotected.ppm'), path('unprotected.txt'), '--mode', 'rgb')
check(done.returncode == 0, f'keenforge_render_file failed on the unprotected setup: {done.stdout}{done.stderr}')
if done.returncode == 0:
    unprotected = read_ppm(path('unprotected.ppm'))[0]
    for ctl in (141, 144, 147):
        c = np.array([ADAPTIVE[ctl] & 255, ADAPTIVE[ctl] >> 8 & 255, ADAPTIVE[ctl] >> 16])
        near = np.linalg.norm(photo - c, axis=-1) < 30
        kept, moved = (np.abs(r.astype(np.int32) - photo)[near].mean() for r in (adaptive, unprotected))
        print(f'protection {ctl}: {near.sum()} pixels, change {kept:.2f} protected, {moved:.2f} not')
        check(near.sum() > 100 and kept < 0.8 * moved, f'protection colour {ctl}: change {kept:.2f} against {moved:.2f}')

# The Effect preset's blue glow turns the photo bluer; it still follows the photo.
effect = read_ppm(path('effect_rgb8.ppm'))[0].astype(np.int32)
blue_shift = (effect[..., 2] - effect[..., 0]).mean() - (photo[..., 2] - photo[..., 0]).mean()
print(f'effect: blue shift {blue_shift:.2f}, correlation {np.corrcoef(effect.ravel(), photo.ravel())[0, 1]:.3f}')
check(blue_shift > 5, f'the Effect preset\'s blue glow left blue against red at {blue_shift:+.2f}')
check(np.corrcoef(effect.ravel(), photo.ravel())[0, 1] > 0.5, 'the Effect RGB result does not follow the photo')

# ---- bad input: tiny images, older hosts, an abort ----
write_ppm(path('one.ppm'), photo[:1, :1], 255)
write_ppm(path('thin.ppm'), photo[:1, :37], 255)
write_ppm(path('tall.ppm'), photo[:41, :1], 255)
for infile, extra in (('one.ppm', []), ('thin.ppm', []), ('tall.ppm', ['--16bit'])):
    for replay in ([], ['--replay', path('strong.txt')]):
        run('--in', path(infile), '--out', path('bad_' + infile), *extra, *replay)
        check(read_ppm(path('bad_' + infile))[0].shape == read_ppm(path(infile))[0].shape,
              f'{infile} {extra} {replay}: the result has another size')
# A host without advanceState is told once that a service is missing; the image stays as it was.
out = run('--in', path('photo.ppm'), '--out', path('no_advance.ppm'), '--replay', path('strong.txt'), '--no-advance-state')
check(out.stdout.count('does not offer a service') == 1, f'no advanceState: not told once: {out.stdout[-400:]}')
check((read_ppm(path('no_advance.ppm'))[0] == photo).all(), 'no advanceState: the image was changed')
# Without the descriptor suite no run is silent: the dialog shows and its OK filters.
run('--in', path('thin.ppm'), '--out', path('no_suites.ppm'), '--no-suites', '--ok-after', '3000')
check(read_ppm(path('no_suites.ppm'))[0].shape == read_ppm(path('thin.ppm'))[0].shape,
      'a host without its suites: the result has another size')
for extra in ([], ['--16bit']):
    if os.path.exists(path('aborted.ppm')):
        os.remove(path('aborted.ppm'))
    out = run('--in', path('photo.ppm'), '--out', path('aborted.ppm'), '--replay', path('strong.txt'), *extra,
              '--abort-after', '1', expect_ok=False)
    check('Start: -128' in out.stdout and 'nothing written' in out.stdout and not os.path.exists(path('aborted.ppm')),
          f'an abort {extra} was not answered with -128: {out.stdout[-400:]}')

# ---- the dialog: the scripted values stay ----
os.environ.setdefault('WINEDEBUG', '-all')
prefix = os.environ.get('VM_WINEPREFIX') or os.path.join(ROOT, 'build', 'wineprefix')
roaming = sorted(glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Roaming')))
roaming = [r for r in roaming if os.sep + 'Public' + os.sep not in r] or roaming
folder = os.path.join(roaming[0], 'Velmora', 'Keenforge2') if roaming else None
check(folder is not None, f'no application-data folder in {prefix}')
marker = os.path.join(folder, 'cloakkf.ini') if folder else None
settings = os.path.join(folder, 'Keenforge2.ini') if folder else None
for stale in (marker, settings):
    if stale and os.path.exists(stale):
        os.remove(stale)

with open(path('dialog_action.txt'), 'w') as fh:
    fh.write('0020 long 35\n0040 long 20\n0068 long 15\n')
run('--in', path('photo.ppm'), '--out', path('dialog.ppm'), '--dialog', '--replay', path('dialog_action.txt'),
    '--ok-after', '3000', '--record', path('dialog.txt'))
rec = descriptor('dialog.txt')
for key, value in (('0020', 'long 35'), ('0040', 'long 20'), ('0068', 'long 15')):
    check(rec.get(key) == value, f'the dialog run recorded {key} {rec.get(key)!r}, the script held {value!r}')
compare('dialog', 'rgb', 8, 'dialog.ppm', 'dialog.txt')
# The recorded action replayed without the dialog gives the same bytes.
run('--in', path('photo.ppm'), '--out', path('dialog_replay.ppm'), '--replay', path('dialog.txt'))
check(read_bytes('dialog_replay.ppm') == read_bytes('dialog.ppm'), 'the silent replay of the dialog run differs')
# A glow colour picked in the dialog's chooser is the colour recorded, and the
# silent replay of that action gives the dialog's bytes.
picked = rgb_value(30, 90, 200)
run('--in', path('photo.ppm'), '--out', path('picked.ppm'), '--dialog', '--replay', path('dialog_action.txt'),
    '--pick', '80=30,90,200', '--ok-after', '3000', '--record', path('picked.txt'))
rec = descriptor('picked.txt')
check(rec.get('0080') == f'long {picked}', f'the picked glow colour was recorded as {rec.get("0080")!r}, not long {picked}')
check(read_bytes('picked.ppm') != read_bytes('dialog.ppm'), 'the picked glow colour left the result as it was')
run('--in', path('photo.ppm'), '--out', path('picked_replay.ppm'), '--replay', path('picked.txt'))
check(read_bytes('picked_replay.ppm') == read_bytes('picked.ppm'), 'the silent replay of the picked glow colour differs')
check(settings is not None and os.path.exists(settings), 'the first dialog start left no Keenforge2.ini')

# ---- Cloak Mode ----
if settings and os.path.exists(settings):
    # The stored settings of the current preview set: glow 40, grain 30.
    lines = open(settings, 'rb').read().split(b'\n')
    current = int(lines[2])
    for n, v in ((20, 40), (40, 30)):
        lines[3 + current * 240 + n] = b'%d' % v
    stored = b'\n'.join(lines)
    with open(settings, 'wb') as fh:
        fh.write(stored)

    def dialog_run(tag, marker_text, close):
        if marker_text is None:
            if os.path.exists(marker):
                os.remove(marker)
        else:
            with open(marker, 'wb') as fh:
                fh.write(marker_text)
        with open(settings, 'wb') as fh:
            fh.write(stored)
        return run('--in', path('photo.ppm'), '--out', path(f'{tag}.ppm'), '--dialog', close, '20000',
                   '--record', path(f'{tag}.txt'), expect_ok=False)

    # The host presses Cancel after 20 s: a run that ends with OK (0) closed by
    # itself; one that waited for the dialog ends with Cancel's answer, 1.
    out = dialog_run('cloak_on', b'111111\n', '--cancel-after')
    check('Start: 0' in out.stdout, f'Cloak Mode on: the run did not end with OK by itself: {out.stdout}')
    if 'Start: 0' in out.stdout:
        rec = descriptor('cloak_on.txt')
        check(rec.get('0020') == 'long 40' and rec.get('0040') == 'long 30',
              f'Cloak Mode on: the stored settings were not applied ({rec.get("0020")}, {rec.get("0040")})')
        compare('cloak_on', 'rgb', 8, 'cloak_on.ppm', 'cloak_on.txt')
    check(open(marker, 'rb').read() == b'111111\n', 'Cloak Mode on: the marker changed')
    for tag, text in (('cloak_zero', b'0\n'), ('cloak_other', b'111112\n'), ('cloak_junk', b'\xff\xfe111111'),
                      ('cloak_missing', None)):
        out = dialog_run(tag, text, '--cancel-after')
        if text is not None:
            check(open(marker, 'rb').read() == text, f'{tag}: the marker changed')
        check(re.search(r'^Start: 1$', out.stdout, re.M) is not None,
              f'{tag}: the run did not end with the host\'s Cancel: {out.stdout}')
    def restore():
        with open(settings, 'wb') as fh:
            fh.write(stored)

    cloak_shift_cases(run, check, marker, restore,
                      lambda tag: ('--in', path('photo.ppm'), '--out', path(f'{tag}.ppm'), '--record', path(f'{tag}.txt')),
                      lambda tag, out: descriptor(f'{tag}.txt').get('0020') == 'long 40')
    if os.path.exists(marker):
        os.remove(marker)

# ---- an indexed image: -30101 becomes the host layer's message, nothing written ----
write_pgm('indexed.pgm', grey8)
for dialog in ([], ['--dialog', '--cancel-after', '20000']):
    out = run('--in', path('indexed.pgm'), '--mode', 'indexed', '--out', path('indexed_out.pgm'), *dialog,
              expect_ok=False)
    check('Start: 1' in out.stdout, f'indexed {dialog}: Start did not answer 1: {out.stdout}')
    check('does not support the current image format' in out.stdout, f'indexed {dialog}: no message: {out.stdout}')

print('failures:', len(failures))
sys.exit(1 if failures else 0)
