#!/usr/bin/python3
"""Tintvane's plug-in in the test host on a photo, 8 and 16 bits: a silent run
with the defaults keeps the photo's size and colour, a dialog run that takes in
an action and is closed with OK records it, and that action replayed silently gives the dialog
run's bytes and records the same values again. A film look with grain replayed
silently gives the same bytes on every run and, when the other lane's build is
there, the same bytes as that build. Bad input (no advanceState, an abort, tiny
images) ends with a clear code or a correct image.

usage: plugin_check.py WINE_RUN FILTERHOST PLUGIN WORKDIR [FILM_ACTION [OTHER_FILTERHOST OTHER_PLUGIN]]
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', '..', 'tools', 'filterhost', 'tests'))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', '..', 'tools', 'wine_program'))
from ppm_files import read_ppm, write_ppm  # noqa: E402
from wine_program import run_program  # noqa: E402

wine_run, host, plugin, work = sys.argv[1:5]
film_action = sys.argv[5] if len(sys.argv) > 5 else None
other_host, other_plugin = sys.argv[6:8] if len(sys.argv) > 7 else (None, None)
os.makedirs(work, exist_ok=True)
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print('FAIL:', message)


def path(name):
    return os.path.join(work, name)


def run(*args, build=None):
    z = lambda p: 'Z:' + os.path.abspath(p) if p.startswith(work) else p
    out = run_program([wine_run, *(build or (host, plugin))] + [z(a) for a in args], 240)
    if out.returncode != 0 or 'Start: 0' not in out.stdout:
        sys.exit(f'filterhost failed: {out.ended(tail=4000)}')
    return out.stdout


def descriptor(name):
    with open(path(name)) as f:
        return dict(line.rstrip('\n').split(' ', 1) for line in f if line.strip())


# A photo-like picture: a sky gradient, a warm disc and a dark band.
h, w = 240, 320
y, x = np.mgrid[0:h, 0:w]
photo = np.stack([60 + 150 * y / h, 90 + 120 * y / h, 200 - 80 * y / h], axis=-1)
disc = (x - 220) ** 2 + (y - 70) ** 2 < 40 ** 2
photo[disc] = (240, 180, 60)
photo[y > 190] = (40, 55, 30)
photo = np.clip(photo + 8 * np.sin(x / 7.0)[..., None], 0, 255).astype(np.int64)
write_ppm(path('photo8.ppm'), photo, 255)
write_ppm(path('photo16.ppm'), photo * 257, 65535)

for bits in (8, 16):
    args = ['--in', path(f'photo{bits}.ppm'), '--out', path(f'silent{bits}.ppm')] + (['--16bit'] if bits == 16 else [])
    run(*args)
    img, maxval = read_ppm(path(f'silent{bits}.ppm'))
    check(img.shape == photo.shape, f'silent {bits}-bit: shape {img.shape}')
    check(maxval == (255 if bits == 8 else 65535), f'silent {bits}-bit: maximum {maxval}')
    scaled = img.astype(float) * 255.0 / maxval
    corr = np.corrcoef(scaled.ravel(), photo.ravel())[0, 1]
    check(corr > 0.9, f'silent {bits}-bit: the result does not follow the photo (correlation {corr:.3f})')
    # A colour filter: the warm disc stays warmer than the sky.
    check(scaled[disc][:, 0].mean() > scaled[disc][:, 2].mean() + 30, f'silent {bits}-bit: the colours are gone')

# The main tone's intensity, brightness and shadows, and the vignette, set by an
# action the dialog takes in.
with open(path('action.txt'), 'w') as f:
    f.write('0019 long 40\n0020 long 120\n0025 long 30\n0028 long 60\n')
run('--in', path('photo8.ppm'), '--out', path('dialog.ppm'), '--dialog', '--replay', path('action.txt'),
    '--ok-after', '2000', '--record', path('dialog.txt'))
run('--in', path('photo8.ppm'), '--out', path('replayed.ppm'), '--replay', path('dialog.txt'),
    '--record', path('again.txt'))
with open(path('dialog.ppm'), 'rb') as f, open(path('replayed.ppm'), 'rb') as g:
    check(f.read() == g.read(), 'the replayed action gives other bytes than the dialog run')
shown, again = descriptor('dialog.txt'), descriptor('again.txt')
dialog_img = read_ppm(path('dialog.ppm'))[0].astype(int)
check(np.abs(dialog_img - photo).mean() > 3, 'the dialog run left the photo as it was')
for key, value in (('0019', 'long 40'), ('0020', 'long 120'), ('0025', 'long 30'), ('0028', 'long 60')):
    check(shown.get(key) == value, f'the dialog recorded {key} {shown.get(key)!r}, the action held {value!r}')
check(len(shown) >= 200, f'the dialog recorded only {len(shown)} values')
check(shown == again, 'the replay records other values: ' +
      str({k: (shown.get(k), again.get(k)) for k in set(shown) | set(again) if shown.get(k) != again.get(k)}))

# An action that carries a tone curve and a selective colour row as texts,
# shown in the dialog after the run above has left a settings store: the
# dialog records the action's curve and table, not the stored ones, and the
# record replayed gives the dialog's bytes; a silent run shows them too.
TABLE_TEXTS = {'t000': 'TEXT 3,0,0,80,40,159,159,', 't010': 'TEXT 30,-40,0,0,50,'}
with open(path('texts.txt'), 'w') as f:
    f.write('0019 long 20\n' + ''.join(f'{k} {v}\n' for k, v in TABLE_TEXTS.items()))
with open(path('no_texts.txt'), 'w') as f:
    f.write('0019 long 20\n')
run('--in', path('photo8.ppm'), '--out', path('texts_dialog.ppm'), '--dialog', '--replay', path('texts.txt'),
    '--ok-after', '2000', '--record', path('texts_rec.txt'))
for name, action in (('texts_silent', 'texts.txt'), ('texts_replay', 'texts_rec.txt'), ('no_texts', 'no_texts.txt')):
    run('--in', path('photo8.ppm'), '--out', path(f'{name}.ppm'), '--replay', path(action))
texts_img = {n: read_ppm(path(f'{n}.ppm'))[0].astype(int) for n in
             ('texts_dialog', 'texts_silent', 'texts_replay', 'no_texts')}
recorded = descriptor('texts_rec.txt')
for key, value in TABLE_TEXTS.items():
    check(recorded.get(key) == value, f'the dialog recorded {key} {recorded.get(key)!r}, the action held {value!r}')
check(np.abs(texts_img['texts_silent'] - texts_img['no_texts']).mean() > 2,
      'a silent run of the action does not show its curve and table')
diff = np.abs(texts_img['texts_replay'] - texts_img['texts_dialog']).max()
check(diff == 0, f'the replayed record of the texts differs from the dialog run by up to {diff}')

# The main job's film look (curves, false colour, Grad, paper, diffusion with
# glow, grain, vignette and a shaped frame) as a replayed action: the action
# does not carry the grain seed, so a silent run must draw the same grain every
# time, and the 64- and 32-bit builds compute the same integers and doubles.
if film_action:
    with open(film_action) as f:
        film = f.read()
    with open(path('film.txt'), 'w') as f:
        f.write(film)
    with open(path('film_nograin.txt'), 'w') as f:
        f.write(''.join(line for line in film.splitlines(True) if not line.startswith('0070 ')))
    have_other = bool(other_host) and os.path.exists(other_host) and os.path.exists(other_plugin)
    if not have_other:
        print(f'note: no other build at {other_host}: the two builds are not compared')
    for bits in (8, 16):
        depth = ['--16bit'] if bits == 16 else []
        runs = {}
        for name, action, build in (('film_a', 'film.txt', None), ('film_b', 'film.txt', None),
                                    ('nograin', 'film_nograin.txt', None),
                                    ('other', 'film.txt', (other_host, other_plugin) if have_other else False)):
            if build is False:
                continue
            out = path(f'{name}{bits}.ppm')
            run('--in', path(f'photo{bits}.ppm'), '--out', out, '--replay', path(action), *depth, build=build)
            runs[name] = read_ppm(out)[0].astype(np.int64)
        same = lambda a, b: np.abs(runs[a] - runs[b]).max()
        check(same('film_a', 'film_b') == 0,
              f'film look {bits}-bit: two runs differ by up to {same("film_a", "film_b")} (the grain changes)')
        grain = np.abs(runs['film_a'] - runs['nograin']).mean() * 255.0 / (255 if bits == 8 else 65535)
        check(grain > 1, f'film look {bits}-bit: the grain does not show (mean difference {grain:.2f})')
        if 'other' in runs:
            check(same('film_a', 'other') == 0,
                  f'film look {bits}-bit: the two builds differ by up to {same("film_a", "other")}')

# The sample photograph in RGB and RGB48: the defaults leave it as it is; two
# strong setups, the film look (curves, selective colour, grain and a shaped
# frame) and a Grad, diffusion with glow, vignette and a circular mask, each
# recorded and its descriptor replayed silently giving the same bytes. The
# 16-bit result read in 8-bit steps stays near the 8-bit one.
GRAD_GLOW = ('0077 long 70\n0076 long 6\n0030 long 50\n0031 long 8\n0003 long 40\n0075 long 3\n0121 long 60\n'
             '0122 long 10\n0028 long 70\n0095 long -40\n0001 long 4\n0011 long 100\n0012 long 200\n')
# The worst and mean differences per setup between the depths (8-bit steps),
# measured on the photo: the 8-bit forms truncate at every step, and a setup of
# many stages adds these up, the 8-bit result the darker (the render tests give
# the table per stage); the random grain's draws have a form per
# depth, so the film look is compared without its grain.
DEPTH_BOUNDS = {'defaults': (1, 0.5), 'film without grain': (45, 7.3), 'grad_glow': (7, 2.5)}
sample = '/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg'
if film_action and os.path.exists(sample):
    from PIL import Image
    real = np.asarray(Image.open(sample).convert('RGB')).astype(np.int64)
    write_ppm(path('real8.ppm'), real, 255)
    write_ppm(path('real16.ppm'), real * 257, 65535)
    with open(path('grad_glow.txt'), 'w') as f:
        f.write(GRAD_GLOW)
    results = {}
    for bits in (8, 16):
        depth = ['--16bit'] if bits == 16 else []
        src = path(f'real{bits}.ppm')
        run('--in', src, '--out', path(f'real_defaults{bits}.ppm'), *depth)
        results['defaults', bits] = read_ppm(path(f'real_defaults{bits}.ppm'))[0].astype(np.int64)
        # 16-bit files pass the host's 0..32768 scale: one file step either way.
        diff = np.abs(results['defaults', bits] - read_ppm(src)[0]).max()
        check(diff <= (1 if bits == 16 else 0), f'photo {bits}-bit defaults: the photo changed by {diff}')
        # The Grad setup through the dialog (the earlier dialog runs left a settings
        # store, which the action's values win over): its recorded descriptor replayed silently.
        run('--in', src, '--out', path(f'grad_dialog{bits}.ppm'), '--dialog', '--replay', path('grad_glow.txt'),
            '--ok-after', '2000', '--record', path(f'grad_rec{bits}.txt'), *depth)
        run('--in', src, '--out', path(f'grad_replay{bits}.ppm'), '--replay', path(f'grad_rec{bits}.txt'), *depth)
        a = read_ppm(path(f'grad_dialog{bits}.ppm'))[0].astype(np.int64)
        b = read_ppm(path(f'grad_replay{bits}.ppm'))[0].astype(np.int64)
        check(np.array_equal(a, b), f'photo {bits}-bit Grad setup: the replay differs by up to {np.abs(a - b).max()}')
        rec = descriptor(f'grad_rec{bits}.txt')
        for line in GRAD_GLOW.splitlines():
            key, value = line.split(' ', 1)
            check(rec.get(key) == value, f'photo {bits}-bit Grad setup: recorded {key} {rec.get(key)!r}, not {value!r}')
        results['grad_glow', bits] = a
        # The film look replayed silently and recorded; that record replayed again.
        run('--in', src, '--out', path(f'film_real{bits}.ppm'), '--replay', path('film.txt'), '--record',
            path(f'film_rec{bits}.txt'), *depth)
        run('--in', src, '--out', path(f'film_again{bits}.ppm'), '--replay', path(f'film_rec{bits}.txt'), *depth)
        a = read_ppm(path(f'film_real{bits}.ppm'))[0].astype(np.int64)
        b = read_ppm(path(f'film_again{bits}.ppm'))[0].astype(np.int64)
        check(np.array_equal(a, b), f'photo {bits}-bit film look: the replayed record differs by up to '
              f'{np.abs(a - b).max()}')
        results['film', bits] = a
        run('--in', src, '--out', path(f'film_nograin_real{bits}.ppm'), '--replay', path('film_nograin.txt'), *depth)
        results['film without grain', bits] = read_ppm(path(f'film_nograin_real{bits}.ppm'))[0].astype(np.int64)
        scale = 255.0 / (255 if bits == 8 else 65535)
        for name in ('film', 'grad_glow'):
            effect = np.abs(results[name, bits] * scale - real).mean()
            check(effect > 5, f'photo {bits}-bit {name}: the setup hardly shows (mean change {effect:.2f})')
    print('16 v 8 bits         worst    mean  signed (8-bit steps)')
    for name, (worst_bound, mean_bound) in DEPTH_BOUNDS.items():
        signed = (np.round(results[name, 16] / 257.0) - results[name, 8]).mean()
        d = np.abs(np.round(results[name, 16] / 257.0) - results[name, 8])
        print(f'{name:18s} {int(d.max()):6d} {d.mean():7.3f} {signed:7.3f}')
        check(d.max() <= worst_bound and d.mean() <= mean_bound,
              f'photo {name}: 8 and 16 bits differ by up to {int(d.max())}, mean {d.mean():.3f}')
elif film_action:
    print(f'note: no sample photo at {sample}: the photo setups are not run')

# Bad input, with a strong setup (tone, grain, vignette and a wide frame): a host
# without advanceState, an abort between tiles, and images of 1 x 1, 1 x N, N x 1
# and narrower than the frame's border. Each ends with a clear code or an image
# of the right size, never a crash.
with open(path('strong.txt'), 'w') as f:
    f.write('0019 long 40\n0070 long 80\n0093 long 200\n0110 long 100\n0066 long 600\n0069 long 100\n')


def run_raw(*args):
    z = lambda p: 'Z:' + os.path.abspath(p) if p.startswith(work) else p
    return run_program([wine_run, host, plugin] + [z(a) for a in args], 240)


def start_code(out):
    codes = [line.split(':', 1)[1].strip() for line in out.stdout.splitlines() if line.startswith('Start:')]
    return int(codes[0]) if codes else None


for bits in (8, 16):
    depth = ['--16bit'] if bits == 16 else []
    out = run_raw('--in', path(f'photo{bits}.ppm'), '--out', path(f'noadv{bits}.ppm'), '--replay',
                  path('strong.txt'), '--no-advance-state', *depth)
    code = start_code(out)
    check(code is not None and 'Finish:' in out.stdout, f'no advanceState {bits}-bit: the run did not end: {out.ended()}')
    check(out.stdout.count('does not offer a service') == 1,
          f'no advanceState {bits}-bit: the user is not told once: {out.stdout[-300:]}')
    if code == 0:
        # Rows stepped through Continue, the image as it was (16-bit files pass the
        # host's 0..32768 scale: one file step).
        diff = np.abs(read_ppm(path(f'noadv{bits}.ppm'))[0].astype(int) - read_ppm(path(f'photo{bits}.ppm'))[0])
        check(diff.max() <= (1 if bits == 16 else 0), f'no advanceState {bits}-bit: the image changed')
    abort_out = path(f'abort{bits}.ppm')
    if os.path.exists(abort_out):
        os.remove(abort_out)
    out = run_raw('--in', path(f'photo{bits}.ppm'), '--out', abort_out, '--replay', path('strong.txt'),
                  '--abort-after', '1', *depth)
    check(start_code(out) == -128, f'abort {bits}-bit: Start answered {start_code(out)}: {out.ended()}')
    check(not os.path.exists(abort_out), f'abort {bits}-bit: an image was written after the abort')
    # A host that sends Continue without Start, with and without advanceState.
    for extra in ([], ['--no-advance-state']):
        stray_out = path(f'stray{bits}.ppm')
        if os.path.exists(stray_out):
            os.remove(stray_out)
        out = run_raw('--in', path(f'photo{bits}.ppm'), '--out', stray_out, '--replay', path('strong.txt'),
                      '--continue-first', *extra, *depth)
        what = f'Continue without Start {bits}-bit {extra}'
        check(start_code(out) not in (None, 0) and 'Finish:' in out.stdout,
              f'{what}: answered {start_code(out)}: {out.ended()}')
        check('problem with the filter module interface' in out.stdout, f'{what}: the user is not told')
        check(not os.path.exists(stray_out), f'{what}: an image was written')
    for tw, th in ((1, 1), (1, 9), (9, 1), (7, 5)):
        tiny = np.full((th, tw, 3), 120, dtype=np.int64)
        tiny[..., 0] = 200
        write_ppm(path(f'tiny{bits}.ppm'), tiny * (257 if bits == 16 else 1), 65535 if bits == 16 else 255)
        out = run_raw('--in', path(f'tiny{bits}.ppm'), '--out', path(f'tinyout{bits}.ppm'), '--replay',
                      path('strong.txt'), *depth)
        check(start_code(out) == 0, f'{tw} x {th} {bits}-bit: Start answered {start_code(out)}: {out.ended()}')
        if start_code(out) == 0:
            img, maxval = read_ppm(path(f'tinyout{bits}.ppm'))
            check(img.shape == tiny.shape, f'{tw} x {th} {bits}-bit: shape {img.shape}')

print('failures:', len(failures))
sys.exit(1 if failures else 0)
