#!/usr/bin/python3
"""Composes Tintvane's 619 built-in presets and writes them to data/presets.csv.

The CSV is the product data the build reads (tools/gen_presets.py); this script
records how its rows were composed: each category has a small vocabulary (a film
stock's contrast, saturation, warmth and channel casts, a grain's speed, a
filter's colour and strength, a grad's density and hardness, a frame's shape)
and every row is built from the traits its name promises. The rows the product
documents exactly are written as they stand. Run it again after changing a
trait, then check the result with gen_presets.py.

It also fills the German names of data/preset_names.csv (one per row).

Row form: group count G (-1: a row that stands for no preset), then G entries of
(group, value count n, n values); -65535 keeps a control's value; values after
a group's list are curve points (groups 0..6, x, y in 0..159) or tolerances
(groups 7..10). Rows hold 103 integers, zero-padded.
"""
import csv
import os
import re
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', 'data')
CELLS = 103
KEEP = -65535


def rgb(r, g, b):
    return r | (g << 8) | (b << 16)


def clamp(v, lo, hi):
    return max(lo, min(hi, int(round(v))))


def flat(points):
    out = []
    for x, y in points or []:
        out += [clamp(x, 0, 159), clamp(y, 0, 159)]
    return out


def identity(points):
    return points is None or all(abs(x - y) < 1 for x, y in points)


# ---- curves ----------------------------------------------------------------------------

def tone_curve(contrast=0, lift=0, cut=0, mid=0):
    """An S curve (contrast), a raised black (lift, a faded film), a lowered white
    (cut) and a mid-tone shift; None when it is the identity."""
    pts = [(0, lift), (40, 40 - contrast + mid + lift * 0.5), (80, 80 + mid + lift * 0.2 - cut * 0.2),
           (120, 120 + contrast + mid - cut * 0.5), (159, 159 - cut)]
    pts = [(x, clamp(y, 0, 159)) for x, y in pts]
    if identity(pts):
        return None
    if mid == 0:
        pts = [p for p in pts if p[0] != 80]
    return pts


def channel_curve(shadow=0, highlight=0, mid=0):
    """A channel's cast: its shadows, mid-tones and highlights raised (> 0) or lowered."""
    pts = [(0, max(shadow, 0)), (40, 40 + shadow), (80, 80 + mid), (120, 120 + highlight), (159, 159 + min(highlight, 0))]
    pts = [(x, clamp(y, 0, 159)) for x, y in pts]
    if mid == 0:
        pts = [p for p in pts if p[0] != 80]
    return None if identity(pts) else pts


# ---- group entries (group, values) --------------------------------------------------------

def tone(intensity=0, brightness=0, shadows=0, highlights=0, exposure=0, satfix=0, curve=None):
    return (0, [intensity, brightness, shadows, highlights, exposure, satfix] + flat(curve))


def colour(amount, c, intensity=0, shadows=0, highlights=0, amplify=0):
    return (1, [intensity, amount, shadows, highlights, amplify, c])


def bicolour(amount, light, dark, intensity=0, shadows=0, highlights=0, amplify=0):
    return (2, [intensity, amount, shadows, highlights, amplify, light, dark])


def channel(k, curve=None, intensity=0, amount=0, shadows=0, highlights=0, amplify=0):
    return (3 + k, [intensity, amount, shadows, highlights, amplify] + flat(curve))


def saturation(amount=0, low=0, high=0, amplify=0, tonal=0, reference=0, intensity=0):
    return (6, [intensity, amount, low, high, amplify, tonal, reference])


def selective(group, per_colour, intensity=0, tolerance=0, tolerances=None):
    """Per-colour values (Red, Orange, Yellow, Green, Cyan, Blue, Magenta[, Gray])."""
    sliders = 7 if group == 9 else 8
    vals = (list(per_colour) + [0] * sliders)[:sliders]
    return (group, vals + [intensity, tolerance] + list(tolerances or []))


def warmth(warm, green_magenta=0):
    return (11, [warm, green_magenta])


def summer(intensity, red_yellow=50):
    return (12, [intensity, red_yellow])


def polarizer(sky, foliage=0, skin=0, brightness=0):
    return (13, [sky, foliage, skin, brightness])


def false_colour(kind, intensity, hues=(0, 0, 0), sats=(0, 0, 0), join_hue=0, join_sat=0):
    return (14, [kind, intensity, hues[0], hues[1], hues[2], join_hue, sats[0], sats[1], sats[2], join_sat])


def grad(kind, c1, intensity=50, density=255, offset=128, rotation=0, invert=0, brightness=0, contrast=128,
         shadows=0, highlights=0, elliptical=0, c2=None, mid=None):
    vals = [kind, invert, intensity, brightness, contrast, shadows, highlights, offset, density, elliptical, rotation, c1]
    if mid is not None or c2 is not None:
        vals += [mid if mid is not None else rgb(0, 255, 0), c2 if c2 is not None else rgb(255, 128, 0)]
    return (16, vals)


def nd_grad(brightness, kind=0, density=128, offset=128, rotation=0, invert=0, contrast=0, shadows=0, highlights=0,
            elliptical=0):
    return (17, [kind, invert, brightness, contrast, shadows, highlights, offset, density, rotation, elliptical])


def diffusion(intensity, radius=25, opacity=50, brightness=0, contrast=0, gradient=0, invert=0, offset=128, density=128,
              rotation=0, elliptical=0):
    return (18, [intensity, radius, opacity, brightness, contrast, gradient, invert, offset, density, rotation, elliptical])


def glow(intensity, radius=50, limit=48, tone_=255, exposure=0, c=rgb(255, 255, 255)):
    return (19, [intensity, radius, limit, tone_, exposure, c])


def vignette(intensity, size=128, density=128, shape=-100, rotation=0, c=0, invert=0):
    return (20, [intensity, size, density, shape, rotation, c, invert])


def paper(intensity, gloss=0, highlights=64):
    return (21, [intensity, gloss, highlights])


def grain(intensity, size=0, colour_=0, highlights=0, midtones=0, shadows=0, scale=1):
    return (22, [intensity, size, colour_, highlights, midtones, shadows, scale])


def frame(intensity=100, outside=250, inside=0, border=0, c=rgb(255, 255, 255), border_c=0, border_only=0, edge=0,
          rectangular=0, outer=0, middle=0, inner=0, size=160, roundness=10, softness=0, seed=0):
    return (23, [intensity, outside, inside, border, c, border_c, border_only, edge, rectangular, outer, middle, inner,
                 size, roundness, softness, seed])


def mask(method, values):
    """Mask entry: method (2 tonal, 3 linear, 4 circular), then the listed controls by number."""
    order = [1, 2, 11, 12, 13, 14, 4, 18, 15, 5, 7, 10, 159, 6, 9, 8, 85, 86, 87]
    vals = [method] + [values.get(c, KEEP) for c in order[1:]]
    while vals and vals[-1] == KEEP:
        vals.pop()
    return (25, vals)


def row(*entries, count=None):
    entries = [e for e in entries if e is not None]
    cells = [len(entries) if count is None else count]
    for g, vals in entries:
        cells += [g, len(vals)] + [int(round(v)) for v in vals]
    if len(cells) > CELLS:
        raise SystemExit('row too long: %d cells' % len(cells))
    return cells + [0] * (CELLS - len(cells))


# ---- film looks ----------------------------------------------------------------------------

def look(contrast=0, sat=0, warm=0, tint=0, lift=0, cut=0, mid=0, r=(0, 0), g=(0, 0), b=(0, 0), grain_=None,
         sel_sat=None, sel_hue=None, vig=0, bright=0):
    """A film or print look: tone curve, saturation, warmth/tint, channel casts
    (shadow, highlight) per channel, optional grain, selective saturation or hue
    and a light vignette."""
    e = [tone(brightness=bright, curve=tone_curve(contrast, lift, cut, mid))]
    if sat:
        e.append(saturation(sat))
    if warm or tint:
        e.append(warmth(warm, tint))
    for k, (sh, hi) in enumerate((r, g, b)):
        c = channel_curve(sh, hi)
        if c:
            e.append(channel(k, c))
    if sel_sat:
        e.append(selective(10, sel_sat))
    if sel_hue:
        e.append(selective(9, sel_hue))
    if grain_:
        e.append(grain(*grain_))
    if vig:
        e.append(vignette(vig, 150, 200, 0))
    return e


def speed_grain(iso, colour_=0, strength=1.0):
    """Grain of a film speed: more and coarser with every stop."""
    stops = {25: 0, 50: 0.5, 64: 0.8, 100: 1, 160: 1.6, 200: 2, 400: 3, 800: 4, 1000: 4.3, 1600: 5, 3200: 6}[iso]
    intensity = clamp((14 + 11 * stops) * strength, 0, 200)
    size = clamp(3 + 3 * stops, 0, 40)
    return grain(intensity, size, colour_, -30, 20, 10)


# ---- categories -----------------------------------------------------------------------------

def photo_effects(name):
    t = {
        'Bad White Balance': look(warm=-45, tint=25, b=(12, 8)),
        'Brownish Print': look(contrast=-6, sat=-60, warm=40, lift=8, r=(6, 4), b=(-8, -10)),
        'Classic Film': look(contrast=10, sat=-15, warm=10, lift=6, grain_=(18, 6, 20)),
        'Classic Film 2': look(contrast=14, sat=-25, warm=18, lift=10, cut=6, grain_=(26, 8, 20)),
        'Cool': look(warm=-35, b=(4, 6)),
        'Warm': look(warm=35, r=(3, 5)),
        'Cross Process': look(contrast=18, sat=30, r=(-6, 10), g=(4, 8), b=(18, -22)),
        'Cross Process Elite': look(contrast=14, sat=25, r=(-4, 12), g=(2, 10), b=(14, -18)),
        'Cross Process Optima': look(contrast=12, sat=20, r=(2, 8), g=(6, 4), b=(10, -14)),
        'Cross Process Provia': look(contrast=20, sat=35, r=(-8, 6), g=(8, 10), b=(20, -16)),
        'Cross Royal Gold': look(contrast=16, sat=22, warm=20, r=(0, 14), g=(2, 10), b=(8, -24)),
        'Cross Process Sensia': look(contrast=15, sat=28, r=(-5, 8), g=(6, 12), b=(16, -12)),
        'Cross Process Superia': look(contrast=17, sat=26, r=(-6, 4), g=(10, 12), b=(14, -14)),
        'Dawn Light': look(contrast=-4, warm=25, tint=20, lift=4, r=(6, 8), b=(10, -6)),
        'Faux Film': look(contrast=8, sat=-10, lift=8, cut=4, grain_=(30, 10, 30)),
        'Film Color Agfa': look(contrast=8, sat=10, warm=15, g=(-2, -4), r=(2, 6)),
        'Film Color Fuji': look(contrast=10, sat=18, warm=-8, g=(4, 6), tint=-10),
        'Film Color Kodak': look(contrast=10, sat=15, warm=18, r=(2, 8), b=(-2, -6)),
        'Film Mood Ferrania': look(contrast=6, sat=-12, warm=12, lift=6, r=(4, 6), g=(2, 0)),
        'Film Mood Portra': look(contrast=-8, sat=-12, warm=14, lift=4, r=(2, 6)),
        'Film Mood Provia': look(contrast=12, sat=18, warm=-6, b=(4, 2)),
        'Film Mood Superia': look(contrast=8, sat=12, tint=-14, g=(4, 6)),
        'Film Mood Ultra Max': look(contrast=12, sat=24, warm=14, r=(2, 6)),
        'Film Mood Velvia': look(contrast=18, sat=45, tint=8, sel_sat=(10, 10, 15, 25, 15, 20, 20)),
        'Film Mood Velvia Cool': look(contrast=18, sat=40, warm=-20, sel_sat=(5, 5, 10, 25, 20, 25, 15)),
        'Glamor Portrait': [tone(brightness=20, curve=tone_curve(-6, 4)), diffusion(40, 30, 40, 20),
                            selective(10, (-10, -15, 0, 0, 0, 0, 0))],
        'Gold Look': look(contrast=8, warm=30, r=(6, 10), g=(2, 4), b=(-10, -20)),
        'Green Look': look(contrast=6, sat=-10, g=(8, 6), r=(-4, -2), tint=-30),
        'Highlight Glow': [glow(60, 40, 150, 255), tone(brightness=10)],
        'High Contrast': look(contrast=26, sat=12),
        'Kodachrome Old': look(contrast=16, sat=10, warm=22, lift=4, cut=6, r=(4, 8), b=(-4, -10)),
        'Kodachrome II Old': look(contrast=20, sat=18, warm=16, cut=4, r=(2, 10), g=(0, 2), b=(-6, -8)),
        'Landscape Enhancer': [polarizer(35, 30, 0, 0), saturation(40, 10), tone(curve=tone_curve(10))],
        'Miami Heat': look(contrast=14, sat=35, warm=10, tint=25, r=(4, 12), b=(10, 4)),
        'Moody Light': look(contrast=14, sat=-30, warm=-10, cut=10, bright=-30, vig=45),
        'Olive-Pink Look': look(sat=-10, r=(6, 10), g=(8, -4), b=(-6, 6)),
        'Orange Look': look(contrast=8, warm=40, r=(8, 12), g=(4, 4), b=(-12, -14)),
        'Overexposure': [tone(brightness=90, exposure=40, curve=tone_curve(-8, 6)), saturation(-30)],
        'Pinhole Camera': look(contrast=12, sat=-20, lift=6, grain_=(40, 12, 20), vig=85),
        'Polarizer': [polarizer(50, 25, 0, -10)],
        'Portrait Boost': [tone(brightness=15, curve=tone_curve(6)), selective(10, (-8, -12, -5, 10, 10, 10, 0)),
                           selective(7, (6, 8, 0, 0, 0, 0, 0))],
        'Push Process Light': look(contrast=18, sat=10, grain_=(30, 9, 20)),
        'Push Process Strong': look(contrast=30, sat=15, cut=4, grain_=(60, 14, 25)),
        'Skylight Filter': [colour(40, rgb(255, 200, 190)), warmth(8, 6)],
        'Tobacco-Green Grad': [grad(2, rgb(150, 100, 50), 45, 255, c2=rgb(90, 150, 80))],
        'Teal-Orange Look': look(contrast=12, sat=15, r=(-8, 10), g=(4, 4), b=(14, -16),
                                 sel_hue=(0, 0, -10, 20, 10, -10, 0)),
        'Technicolor 2': [false_colour(2, 60), tone(curve=tone_curve(10))],
        'Technicolor 4': [false_colour(2, 100), saturation(20), tone(curve=tone_curve(14))],
        'Tilt Lens': [diffusion(100, 40, 100, 0, 0, 2, 1, 128, 120), saturation(25), tone(curve=tone_curve(8))],
        'Tungsten Light': look(warm=-60, b=(8, 10), r=(-4, -6)),
        'Warm Film': look(contrast=6, sat=-8, warm=28, lift=5, grain_=(16, 6, 25)),
        'Color Infra Red': [false_colour(3, 100), tone(curve=tone_curve(8))],
        'Dreamy Infrared': [false_colour(3, 70), glow(50, 60, 100, 255), diffusion(30, 35, 40, 10)],
        'Cool/Warm Grad': [grad(2, rgb(110, 150, 230), 50, 255, c2=rgb(240, 170, 90))],
    }
    return t[name]


def vintage_effects(name):
    m = re.match(r'(.*?)\s*(\d+)?$', name)
    base, n = m.group(1), int(m.group(2) or 1)
    if base == 'Faded Film':
        # Eight fades: more lift and less saturation with the number, alternating casts.
        casts = [(4, 6, 0), (6, 2, -6), (0, 4, 8), (8, 6, -8), (-2, 6, 6), (6, -2, 4), (10, 6, -10), (2, 2, 2)]
        cr, cg, cb = casts[n - 1]
        return look(contrast=-4 - n, sat=-15 - 5 * n, lift=6 + 2 * n, cut=3 + n, r=(cr, cr // 2), g=(cg, 0),
                    b=(cb, -cb // 2))
    if base == 'Old Film':
        return look(contrast=6 + n, sat=-25 - 6 * n, warm=14 + 4 * n, lift=6 + n, cut=4 + n,
                    grain_=(28 + 8 * n, 10 + n, 20), vig=20 + 8 * n)
    if base == 'Histamatic':
        tints = [(8, 4, -10), (-6, 6, 12), (10, -4, 6)]
        cr, cg, cb = tints[n - 1]
        return look(contrast=10, sat=-20, lift=10, r=(cr, cr), g=(cg, cg), b=(cb, -cb), vig=60)
    if base == 'Retro Look':
        tints = [(6, 8, -8, 20), (-4, 6, 8, -10), (10, 0, -12, 30), (0, 10, 4, 0)]
        cr, cg, cb, w = tints[n - 1]
        return look(contrast=4, sat=-20, warm=w, lift=8, r=(cr, cr), g=(cg, 0), b=(cb, 0))
    if base == 'Sick Colors':
        hues = [(20, 0, -20, 30, 0, 0, 0), (-25, 10, 30, 0, -20, 10, 0), (0, -30, 20, 25, 20, -15, 10)]
        return look(sat=-10, tint=-25 + 10 * n, sel_hue=hues[n - 1], g=(6, 4))
    if base == 'Vintage Look':
        return look(contrast=4 * n, sat=-20 - 5 * n, warm=20 + 5 * n, lift=8 + 2 * n, r=(4, 8), b=(-6, -4 - 2 * n),
                    vig=20 + 10 * n)
    if base == 'Bad Colors':
        shifts = [(10, -6, -8), (-8, 10, -4), (6, 8, -12)]
        cr, cg, cb = shifts[n - 1]
        return look(contrast=-6, sat=20, r=(cr, -cr), g=(cg, -cg), b=(cb, -cb))
    if base == 'Bad Processing':
        return look(contrast=20 + 6 * n, sat=15, r=(-6 * n, 8), g=(4, 10), b=(12 * n, -14), grain_=(20 * n, 10, 40))
    if base == 'Cool Look':
        return look(contrast=4 * n, sat=-10 * n, warm=-30 - 10 * n, b=(6, 4 * n))
    t = {
        '70s Movie': look(contrast=8, sat=-15, warm=25, lift=8, r=(6, 10), g=(4, 2), b=(-8, -12), grain_=(30, 10, 30)),
        'Brown Paper': [saturation(-80), colour(120, rgb(170, 120, 80)), paper(50, 10), tone(curve=tone_curve(-4, 8))],
        'Color Boost': look(contrast=10, sat=60),
        'Color Negative': [tone(curve=[(0, 159), (159, 0)]), warmth(-40, 20)],
        'Crunchy Colors': look(contrast=24, sat=35) + [paper(70, 20)],
        'Cyan-Brown Look': look(sat=-30, r=(6, 8), g=(0, 2), b=(-8, 10)),
        'Dirty Colors': look(contrast=-6, sat=-35, lift=10, r=(6, 0), g=(8, 2), b=(-10, -6)),
        'Expired Film': look(contrast=-8, sat=-25, lift=14, cut=6, r=(10, 4), g=(-2, 8), b=(4, -10),
                             grain_=(36, 12, 40)),
        'Holga Camera': look(contrast=14, sat=10, lift=4, grain_=(30, 12, 20), vig=90) + [diffusion(25, 20, 30)],
        'Lomo Camera': look(contrast=22, sat=40, r=(-4, 8), b=(10, -8), vig=95),
        'Microfilm': [saturation(-100), tone(curve=tone_curve(34, 0, 0, 10)), grain(50, 6, 0)],
        'Old Photo': [saturation(-70), colour(90, rgb(180, 140, 90)), tone(curve=tone_curve(-6, 16, 10)),
                      grain(40, 10, 0), vignette(50, 150, 180, 0)],
        'Old Print': [saturation(-50), warmth(30), tone(curve=tone_curve(-8, 18, 12)), paper(40, 30)],
        'Polaroid Tint': look(contrast=-4, sat=-15, lift=12, cut=8, r=(2, 6), g=(6, 2), b=(10, -6)),
        'Pop Art': look(contrast=30, sat=90) + [false_colour(1, 60)],
        'Sunset Monotony': [saturation(-90), colour(150, rgb(250, 150, 60)), tone(curve=tone_curve(10))],
        'Thermal Camera': [false_colour(3, 100, (60, -60, 100)), saturation(60)],
        'Tint Brown': [saturation(-60), colour(110, rgb(160, 110, 70))],
        'Tint Yellow': [saturation(-40), colour(100, rgb(240, 210, 90))],
        'Toy Camera': look(contrast=18, sat=30, lift=6, r=(4, 6), b=(8, -6), vig=80) + [diffusion(20, 15, 30)],
        'Vintage Portrait': look(contrast=-4, sat=-30, warm=25, lift=10, r=(4, 8)) + [diffusion(30, 30, 40, 10)],
    }
    return t[name]


# Colour film stocks: (contrast, saturation, warmth, green-magenta tint, lift, red, green, blue casts)
FILMS = {
    'Agfachrome': (12, 15, 14, 0, 2, (2, 6), (0, 0), (-2, -4)),
    'Agfachrome CT 18': (14, 10, 18, 4, 4, (4, 8), (0, -2), (-4, -6)),
    'Agfa Optima': (6, 12, 10, -4, 2, (2, 4), (2, 2), (0, -2)),
    'Agfa Portrait': (-6, -8, 14, 0, 4, (2, 6), (0, 0), (0, -4)),
    'Agfa Precisa': (10, 18, 4, -6, 0, (0, 2), (2, 4), (2, 2)),
    'Agfachrome RS': (14, 20, 8, 0, 0, (2, 6), (0, 2), (0, -2)),
    'Agfa RSX II': (12, 24, 6, -4, 0, (2, 4), (2, 4), (2, 0)),
    'Agfa Ultra Color': (16, 40, 10, 0, 0, (2, 6), (0, 4), (0, 2)),
    'Agfa Vista': (8, 20, 12, -6, 2, (2, 6), (2, 2), (-2, -2)),
    'Fuji 160C': (10, 12, -4, -8, 2, (0, 2), (2, 4), (2, 2)),
    'Fuji 160S': (-4, -6, 4, -4, 4, (0, 4), (2, 2), (0, 0)),
    'Fuji 400H': (-8, -10, -6, -12, 6, (0, 2), (4, 6), (4, 2)),
    'Fuji 800Z': (4, 6, 6, -6, 4, (2, 4), (2, 2), (0, 0)),
    'Fuji T64': (8, 10, -30, 0, 0, (-4, -4), (0, 0), (6, 8)),
    'Fuji Astia': (-2, 8, 2, -2, 2, (2, 4), (0, 2), (0, 0)),
    'Fuji FP': (-6, -16, 6, 6, 10, (4, 2), (2, 0), (6, -4)),
    'Fuji Instax': (4, -6, 10, 4, 10, (4, 6), (2, 0), (4, -4)),
    'Fuji NPH': (-4, -8, -2, -10, 4, (0, 2), (4, 4), (2, 2)),
    'Fuji NPZ': (2, -2, 2, -8, 4, (2, 2), (2, 4), (0, 0)),
    'Fuji Provia': (12, 18, -6, -4, 0, (0, 2), (2, 2), (4, 2)),
    'Fuji Reala': (6, 8, 0, -8, 2, (0, 2), (2, 4), (2, 0)),
    'Fuji Sensia': (10, 16, -4, -6, 0, (0, 2), (2, 2), (2, 2)),
    'Fuji Superia': (10, 18, 0, -12, 2, (0, 2), (4, 6), (2, 0)),
    'Fuji Superia Reala': (8, 12, 2, -10, 2, (0, 2), (2, 4), (0, 0)),
    'Fuji Superia X-Tra': (12, 22, 2, -10, 2, (2, 4), (4, 6), (0, 0)),
    'Fuji Superia HG': (10, 20, 4, -8, 2, (2, 4), (2, 4), (0, -2)),
    'Fuji Velvia': (20, 50, -4, 10, 0, (0, 4), (0, 4), (4, 4)),
    'Kodak Advantix': (8, 14, 14, 0, 2, (2, 6), (0, 2), (-2, -4)),
    'Kodak Ektachr. G': (12, 14, 10, 0, 0, (2, 4), (0, 2), (0, -2)),
    'Kodak Ektachr. GX': (12, 12, 20, 2, 0, (4, 8), (0, 2), (-4, -6)),
    'Kodak Ektachr. Pro': (14, 18, 4, 0, 0, (2, 4), (2, 2), (2, 0)),
    'Kodak Ektachr. VS': (18, 40, 8, 4, 0, (2, 6), (0, 4), (2, 2)),
    'Kodak Ektapress': (10, 20, 10, 0, 2, (2, 6), (2, 2), (0, -2)),
    'Kodak Ektar': (16, 36, 6, 0, 0, (2, 6), (0, 4), (2, 2)),
    'Kodak Elitechrome': (14, 22, 8, 2, 0, (2, 6), (0, 2), (0, 0)),
    'Kodak Elite Color': (12, 20, 12, 0, 2, (2, 6), (0, 2), (-2, -2)),
    'Kodak Elite Extra': (16, 30, 10, 2, 0, (2, 8), (0, 2), (0, 0)),
    'Kodak Gold': (8, 18, 24, 0, 2, (4, 8), (2, 4), (-4, -8)),
    'Kodak High Definition': (14, 20, 6, 0, 0, (2, 4), (2, 2), (0, 0)),
    'Kodak Kodachrome': (18, 14, 16, 0, 0, (2, 10), (0, 2), (-4, -6)),
    'Kodak LE': (6, 10, 12, 0, 4, (2, 6), (2, 2), (-2, -4)),
    'Kodak Max': (10, 20, 18, 0, 2, (4, 8), (2, 2), (-2, -4)),
    'Kodak Portra': (-8, -12, 12, 0, 4, (2, 6), (0, 2), (0, -2)),
    'Kodak Pro': (6, 6, 8, 0, 2, (2, 4), (0, 2), (0, -2)),
    'Kodak Profoto': (8, 10, 10, 0, 2, (2, 4), (0, 2), (-2, -2)),
    'Kodak Royal Gold': (12, 24, 20, 0, 0, (4, 10), (2, 4), (-4, -6)),
    'Kodak Supra': (8, 12, 8, 0, 2, (2, 4), (0, 2), (0, 0)),
    'Kodak Ultra Color': (14, 44, 10, 0, 0, (2, 6), (2, 4), (0, 0)),
    'Kodak Ultra Max': (10, 24, 16, 0, 2, (4, 8), (2, 2), (-2, -4)),
    'Kodak Vericolor': (-6, -10, 8, 0, 6, (2, 4), (2, 2), (0, 0)),
    'Kodak Vision2': (-4, -6, 6, -4, 6, (0, 4), (2, 4), (4, 0)),
    'GAF 500': (6, -10, 16, 6, 8, (6, 8), (2, 0), (-4, -8)),
    'Impossible PX': (-10, -30, 10, 8, 16, (8, 6), (4, 0), (2, -10)),
    'Klick Max': (12, 22, 12, -4, 2, (2, 6), (2, 2), (-2, -2)),
    'Konica Centuria': (8, 16, 0, -10, 2, (0, 2), (4, 4), (2, 2)),
    'Konica Impresa': (12, 20, 2, -8, 0, (2, 4), (2, 4), (2, 0)),
    'Lomography': (20, 40, 6, 0, 0, (-2, 8), (0, 4), (8, -4)),
    'Lomography Redscale': (16, 20, 60, 20, 4, (20, 24), (4, 8), (-20, -30)),
    'Lomography X-Pro': (22, 30, 0, -10, 0, (-8, 12), (6, 10), (20, -20)),
    'Lomography Tungsten': (14, 20, -50, 0, 2, (-6, -4), (0, 0), (10, 12)),
    'Polaroid 600': (-6, -18, 12, 6, 12, (6, 8), (2, 0), (4, -8)),
    'Polaroid 669': (-8, -24, 6, 10, 14, (6, 4), (4, -2), (8, -6)),
    'Polaroid 690': (-4, -14, 14, 4, 10, (6, 8), (2, 2), (2, -8)),
    'Polaroid Polachrome': (12, -20, 0, 0, 8, (2, 2), (2, 0), (4, -2)),
    'Polaroid SX 70': (-10, -20, 18, 8, 14, (8, 10), (2, 2), (0, -12)),
    'Polaroid Time Zero': (-6, -10, 16, 12, 12, (8, 8), (0, -2), (6, -6)),
    'Rollei CN': (4, 8, 6, -4, 4, (2, 4), (2, 2), (0, -2)),
    'Rollei CR': (14, 20, -4, 0, 0, (0, 2), (2, 2), (4, 4)),
}


def colour_film(name):
    c, s, w, t, lift, r, g, b = FILMS[name]
    return look(contrast=c, sat=s, warm=w, tint=t, lift=lift, r=r, g=g, b=b)


# Film stocks' grain: speed and how coloured the grain of that stock is.
def film_grain(name):
    m = re.search(r'(\d+)', name.replace('160C', '160').replace('160S', '160').replace('400H', '400')
                  .replace('800Z', '800'))
    if name.startswith('NV Grain') or name.startswith('Color Grain'):
        col = 0 if name.startswith('NV') else 70
        if name.endswith('Strong'):
            return [grain(130, 24, col, -20, 30, 20)]
        return [speed_grain(int(m.group(1)), col)]
    strength = 1.0
    col = 40
    if 'Polaroid' in name:
        return [grain(34 if '669' in name else 28 if '690' in name else 40, 14, 30, -40, 20, 20)]
    if 'Portra' in name or 'Reala' in name or 'Astia' in name:
        strength = 0.8
    if 'Velvia' in name or 'Ektachr. 100' in name or 'Kodachrome' in name:
        strength = 0.7
    if 'Superia' in name or 'Max' in name or 'Gold' in name:
        strength, col = 1.15, 50
    if 'Lomogra' in name:
        strength, col = 1.3, 60
    iso = int(m.group(1)) if m else 100
    iso = min((25, 50, 64, 100, 160, 200, 400, 800, 1000, 1600, 3200), key=lambda v: abs(v - iso))
    g = speed_grain(iso, col, strength)[1]
    # Brand character: Agfa's coarser grain sits in the shadows, Fuji's finer grain
    # spares the highlights, Kodak's gathers in the mid-tones.
    if name.startswith('Agfa'):
        g[1], g[5] = min(g[1] + 2, 40), g[5] + 20
    elif name.startswith('Fuji'):
        g[1], g[3] = max(g[1] - 1, 0), g[3] - 20
    elif name.startswith('Kod'):
        g[4] += 20
    # Each stock's own share of colour in its grain (dye clouds differ from stock to stock).
    # and how its grain follows the tones.
    crc = zlib.crc32(name.encode())
    g[2] = clamp(g[2] + crc % 13 - 6, 0, 100)
    g[4] = clamp(g[4] + (crc >> 8) % 21 - 10, -100, 100)
    return [(22, g)]


FILTER_COLOURS = {
    'Red': rgb(255, 40, 40), 'Orange': rgb(255, 140, 30), 'Yellow': rgb(255, 230, 40), 'Green': rgb(50, 200, 60),
    'Cyan': rgb(40, 220, 230), 'Blue': rgb(50, 90, 255), 'Magenta': rgb(230, 50, 210), 'Tobacco': rgb(150, 100, 50),
    'Sepia': rgb(170, 120, 70), 'Gold': rgb(230, 180, 50), 'Yellow Green': rgb(170, 220, 50),
    'Emerald': rgb(30, 170, 110), 'Aqua': rgb(60, 200, 190), 'Skyblue': rgb(110, 170, 250),
    'Mauve': rgb(190, 130, 190), 'Violet': rgb(140, 70, 230), 'Red Violet': rgb(200, 40, 130),
}


def colour_filter(name):
    m = re.match(r'(Blue|Warm|Orange) \((\d\d)([A-Z]+)\)', name)
    if m:
        kind, series, letter = m.groups()
        if series == '80':  # strong blue conversion filters: A strongest
            strength = {'A': 150, 'B': 120, 'C': 90}[letter]
            return [colour(strength, rgb(96, 120, 159) if letter == 'A' else rgb(110, 135, 170) if letter == 'B'
                           else rgb(125, 148, 180))]
        if series == '82':  # pale blue light balancing
            strength = {'A': 45, 'B': 65, 'C': 85}[letter]
            return [colour(strength, rgb(120, 150, 200))]
        if series == '81':  # warming: A palest, EF strongest
            strength = {'A': 40, 'B': 55, 'C': 70, 'D': 85, 'EF': 105}[letter]
            return [colour(strength, rgb(220, 170, 110))]
        strength = {'A': 150, 'B': 170, 'C': 110}[letter]  # 85 series: orange conversion
        return [colour(strength, rgb(235, 150, 70))]
    if name in FILTER_COLOURS:
        return [colour(120, FILTER_COLOURS[name])]
    t = {
        'FLW': [colour(80, rgb(220, 150, 190))],     # fluorescent to daylight: magenta against the green cast
        'FLD': [colour(90, rgb(210, 140, 200)), warmth(10)],
        'Redhancer': [selective(10, (35, 15, 0, 0, 0, 0, 10)), selective(7, (-5, 0, 0, 0, 0, 0, 0))],
        'Sunset 1': [colour(110, rgb(250, 150, 80))],
        'Sunset 2': [colour(140, rgb(240, 110, 70)), tone(curve=tone_curve(8))],
        'Skylight': [colour(35, rgb(250, 200, 200))],
        'Skylight 1B': [colour(50, rgb(250, 190, 200))],
        'Sunsoft': [colour(60, rgb(240, 190, 140)), warmth(10)],
        'Champagne': [colour(70, rgb(240, 220, 160)), saturation(-10)],
    }
    return t[name]


GRAD_COLOURS = {
    'Red': rgb(255, 85, 85), 'Orange': rgb(255, 150, 60), 'Yellow': rgb(255, 235, 80), 'Green': rgb(80, 200, 80),
    'Cyan': rgb(70, 220, 230), 'Blue': rgb(70, 110, 255), 'Magenta': rgb(230, 80, 220), 'Tobacco': rgb(150, 100, 55),
    'Sepia': rgb(170, 125, 80), 'Gold': rgb(230, 185, 60), 'Yellow Green': rgb(175, 225, 70),
    'Emerald': rgb(40, 175, 115), 'Aqua': rgb(70, 205, 195), 'Skyblue': rgb(120, 175, 250),
    'Violet': rgb(145, 80, 230), 'Red Violet': rgb(205, 50, 140), 'Fluo-Red': rgb(255, 20, 60),
    'Fluo-Orange': rgb(255, 110, 0), 'Fluo-Yellow': rgb(230, 255, 0), 'Fluo-Green': rgb(40, 255, 40),
    'Fluo-Blue': rgb(0, 120, 255),
}
GRAD_PAIRS = {
    'Cool-Warm': (rgb(100, 150, 240), rgb(245, 170, 80)), 'Cool-Red': (rgb(100, 150, 240), rgb(240, 80, 70)),
    'Cool-Green': (rgb(100, 150, 240), rgb(90, 190, 90)), 'Mauve-Tobac.': (rgb(190, 130, 190), rgb(150, 100, 55)),
    'Tobac.-Green': (rgb(150, 100, 55), rgb(90, 160, 80)), 'Tobac.-Cyan': (rgb(150, 100, 55), rgb(80, 200, 210)),
}


def colour_grad(name):
    up = name.endswith(' Up')
    colour_name = name.rsplit(' ', 1)[0]
    if colour_name in GRAD_PAIRS:
        c1, c2 = GRAD_PAIRS[colour_name]
        return [grad(2 if up else 6, c1, 50, 255, c2=c2, mid=rgb(128, 128, 128))]
    strength = 60 if colour_name.startswith('Fluo') else 50
    return [grad(0 if up else 5, GRAD_COLOURS[colour_name], strength, 255)]


def neutral(name):
    if name.startswith('Polarizer'):
        k = {'Light': 1, 'Medium': 2, 'Strong': 3}[name.split()[1]]
        return [polarizer(25 * k, 12 * k, 0, -8 * k)]
    m = re.match(r'ND(\d)( Grad)?( Soft| Hard)?$', name)
    if m:
        stops = {1: 0.5, 2: 1, 4: 2, 8: 3}[int(m.group(1))]
        darken = -clamp(70 * stops, 0, 300)
        if not m.group(2):  # the whole picture: the gradient's edge past the bottom
            return [nd_grad(darken, 0, 0, 255)]
        density = {None: 128, ' Soft': 230, ' Hard': 30}[m.group(3)]
        return [nd_grad(darken, 0, density, 110)]
    m = re.match(r'(Silver Refl\.|Reflector) (Left|Frontal|Right)$', name)
    silver = m.group(1).startswith('Silver')
    side = m.group(2)
    lift = 110 if silver else 70
    if side == 'Frontal':  # brighter toward the middle
        return [nd_grad(lift, 2, 200, 200, 0, 1, 20 if silver else 0)]
    return [nd_grad(lift, 0, 255, 128, 90 if side == 'Left' else -90, 1, 20 if silver else 0)]


def diffusion_row(name):
    m = re.match(r'(Diffusor|Soft Focus|Pastel|Softspot) (Light|\d)$', name)
    if m:
        kind, level = m.group(1), 0.5 if m.group(2) == 'Light' else int(m.group(2))
        if kind == 'Diffusor':
            return [diffusion(clamp(30 * level, 0, 100), clamp(15 + 8 * level, 1, 100), 50)]
        if kind == 'Soft Focus':
            return [diffusion(clamp(25 * level + 20, 0, 100), clamp(30 + 12 * level, 1, 100), 35, 10)]
        if kind == 'Pastel':
            return [diffusion(clamp(25 * level + 20, 0, 100), clamp(25 + 10 * level, 1, 100), 60, 30, -20),
                    saturation(-15 * level)]
        # Softspot: sharp in the middle, soft toward the edges.
        return [diffusion(clamp(30 * level + 20, 0, 100), clamp(20 + 10 * level, 1, 100), 60, 0, 0, 3, 0,
                          150, 140)]
    m = re.match(r'Tilt Lens (\d\.\d) (Down|Left)$', name)
    f = float(m.group(1))
    radius = {1.4: 60, 2.8: 40, 5.6: 22}[f]
    return [diffusion(100, radius, 100, 0, 0, 2, 1, 128, clamp(60 * f / 1.4, 0, 255), 0 if m.group(2) == 'Down' else 90)]


def development(name):
    t = {
        'Low Key': [tone(brightness=-60, shadows=30, curve=tone_curve(8))],
        'Extra Short': [tone(curve=tone_curve(-22, 10, 8))],
        'Short': [tone(curve=tone_curve(-12, 5, 4))],
        'Long': [tone(curve=tone_curve(12))],
        'Extra Long': [tone(curve=tone_curve(22, 0, 0, 4))],
        'High Key': [tone(brightness=70, highlights=20, curve=tone_curve(-6, 6))],
        'Extra Soft': [tone(shadows=-45, highlights=-45)],
        'Soft': [tone(shadows=-25, highlights=-25)],
        'Normal': [tone(shadows=10, highlights=10)],
        'Special': [tone(shadows=20, highlights=-15, curve=tone_curve(6, 0, 0, 6))],
        'Hard': [tone(shadows=30, highlights=30)],
        'Extra Hard': [tone(shadows=55, highlights=55, exposure=-8)],
        'Darker': [tone(brightness=-90)],
        'Dark': [tone(brightness=-45)],
        'Bright': [tone(brightness=45)],
        'Brighter': [tone(brightness=90)],
        'Very Low Contrast': [tone(curve=tone_curve(-28, 8, 8))],
        'Low Contrast': [tone(curve=tone_curve(-14, 4, 4))],
        'Medium Contrast': [tone(curve=tone_curve(8))],
        'High Contrast': [tone(curve=tone_curve(18))],
        'Very High Contrast': [tone(curve=tone_curve(30))],
        'Dark Shadows': [tone(shadows=50)],
        'Bright Shadows': [tone(shadows=-50)],
        'Dark Hightlights': [tone(highlights=-50)],
        'Bright Hightlights': [tone(highlights=50)],
    }
    return t[name]


LAB_PAIRS = {
    'Cross Color 2': (rgb(255, 220, 0), rgb(0, 90, 255)), 'Cross Color 3': (rgb(255, 120, 200), rgb(0, 200, 120)),
    'Soft Red-Green': (rgb(240, 120, 110), rgb(100, 190, 110)), 'Soft Blue-Red': (rgb(120, 150, 230), rgb(230, 110, 100)),
    'Soft Blue-Orange': (rgb(120, 160, 230), rgb(240, 160, 90)),
    'Soft Blue-Yellow': (rgb(130, 160, 230), rgb(240, 220, 110)),
    'Soft Orange-Yellow': (rgb(240, 160, 90), rgb(240, 220, 110)),
    'Soft Green-Magenta': (rgb(120, 200, 120), rgb(220, 120, 210)),
    'Orange-Blue': (rgb(255, 150, 40), rgb(40, 100, 255)), 'Red-Aqua': (rgb(255, 60, 60), rgb(40, 210, 200)),
    'Cyan-Green': (rgb(40, 220, 230), rgb(50, 200, 60)), 'Purple-Brown': (rgb(150, 60, 190), rgb(150, 100, 50)),
    'Yellow-Mauve': (rgb(255, 230, 60), rgb(190, 120, 190)), 'Green-Red': (rgb(60, 200, 60), rgb(240, 60, 60)),
}


def lab_colour(name):
    light, dark = LAB_PAIRS[name]
    soft = name.startswith('Soft')
    return [bicolour(50 if soft else 40, light, dark, 0, 40 if soft else 60, 40 if soft else 60),
            tone(intensity=KEEP, brightness=KEEP, shadows=10, highlights=10, exposure=KEEP, satfix=KEEP)]


def saturation_row(name):
    t = {
        'Lower': [saturation(-60)], 'Low': [saturation(-30)], 'High': [saturation(40)], 'Higher': [saturation(80)],
        'Bleaching Light': [saturation(-40), tone(shadows=15, highlights=15)],
        'Bleaching Medium': [saturation(-65), tone(shadows=25, highlights=25)],
        'Bleaching Strong': [saturation(-90), tone(shadows=35, highlights=35), paper(60)],
        'Boosted': [saturation(30, 0, 0, 40)], 'Equalized': [saturation(10, 50, -40)],
        'Contrasting': [saturation(10, -40, 50)],
        'Tonal Boosted': [saturation(30, 0, 0, 40, 1)], 'Tonal Equalized': [saturation(10, 50, -40, 0, 1)],
        'Tonal Contrasting': [saturation(10, -40, 50, 0, 1)],
    }
    return t[name]


def paper_row(name):
    t = {
        'Matt': [paper(40, 0, 96), tone(curve=tone_curve(-6, 6, 6))],
        'Satin': [paper(50, 15, 64)],
        'Glossy': [paper(70, 30, 48), tone(curve=tone_curve(6))],
        'Super Glossy': [paper(100, 45, 32), tone(curve=tone_curve(10))],
        'Old Paper': [paper(50, 20), colour(70, rgb(200, 170, 120)), tone(curve=tone_curve(-6, 10, 8))],
        'Old Paper 2': [paper(60, 30), colour(90, rgb(190, 150, 100)), tone(curve=tone_curve(-8, 14, 10)),
                        saturation(-30)],
        'Old Paper 3': [paper(70, 40), colour(110, rgb(180, 140, 90)), tone(curve=tone_curve(-10, 18, 12)),
                        saturation(-50), vignette(40, 160, 200, 0, 0, rgb(90, 60, 30))],
        'Bypass Light': [paper(50, 20), saturation(-30), tone(shadows=10, highlights=10)],
        'Bypass Med.': [paper(75, 30), saturation(-55), tone(shadows=20, highlights=20)],
        'Bypass Strong': [paper(100, 40), saturation(-80), tone(shadows=30, highlights=30)],
    }
    return t[name]


def vignette_row(name):
    t = {
        'Wide Angle Lens': [vignette(35, 170, 230, 0)],
        'Wide Angle Lens 2': [vignette(55, 160, 220, 0)],
        'Fisheye Lens': [vignette(100, 118, 40, -100)],
        'Dark Corners': [vignette(60, 180, 140, 60)],
        'Dark Corners 2': [vignette(85, 170, 110, 80)],
    }
    if name in t:
        return t[name]
    m = re.match(r'(Black|White) (Oval|Circ\.) (Wide|Hard|Medium|Soft)$', name)
    c = 0 if m.group(1) == 'Black' else rgb(255, 255, 255)
    shape = 0 if m.group(2) == 'Oval' else -100
    size, density = {'Wide': (185, 140), 'Hard': (140, 25), 'Medium': (140, 120), 'Soft': (140, 240)}[m.group(3)]
    return [vignette(100, size, density, shape, 0, c)]


WHITE, BLACK = rgb(255, 255, 255), 0


def frame_row(name):
    t = {
        # White Simple is written exactly as documented (see DOCUMENTED).
        'White Line': frame(100, 120, 0, 0, WHITE, BLACK, 0, 0, 0, size=160),
        'White Border': frame(100, 250, 0, 30, WHITE, BLACK),
        'White Transparent': frame(55, 320, 0, 0, WHITE),
        'White Thin': frame(100, 60, 0, 0, WHITE),
        'White Double': frame(100, 140, 100, 25, WHITE, BLACK),
        'Black Simple': frame(100, 250, 0, 0, BLACK),
        'Black Line': frame(100, 120, 0, 0, BLACK, WHITE),
        'Black Border': frame(100, 250, 0, 30, BLACK, WHITE),
        'Black Transparent': frame(55, 320, 0, 0, BLACK),
        'Black Thin': frame(100, 60, 0, 0, BLACK),
        'Black Double': frame(100, 140, 100, 25, BLACK, WHITE),
        'Stamp': frame(100, 220, 60, 0, WHITE, BLACK, 0, 2, 0, 100, 0, 0, 60, 10, 0, 4711),
        'Crumpled Edge': frame(100, 260, 0, 20, WHITE, rgb(60, 50, 40), 0, 6, 0, 70, 40, 20, 220, 10, 20, 815),
        'Wavy Edge 1': frame(100, 250, 0, 0, WHITE, BLACK, 0, 1, 0, 80, 0, 0, 200),
        'Wavy Edge 2': frame(100, 250, 0, 15, WHITE, BLACK, 0, 2, 0, 80, 30, 0, 140),
        'Petal Edge': frame(100, 280, 0, 0, WHITE, BLACK, 0, 3, 0, 90, 0, 0, 260),
        'Triangle Edge': frame(100, 250, 0, 0, WHITE, BLACK, 0, 5, 0, 90, 0, 0, 120),
        'Film Edge 1': frame(100, 300, 0, 40, BLACK, rgb(240, 240, 240), 0, 6, 1, 40, 20, 0, 60, 10, 0, 1961),
        'Film Edge 2': frame(100, 320, 0, 30, BLACK, rgb(230, 220, 200), 0, 6, 1, 60, 30, 10, 80, 10, 10, 35),
        'Film Edge 3': frame(100, 280, 40, 20, BLACK, WHITE, 0, 6, 1, 30, 60, 30, 40, 10, 0, 120),
        'Film Edge 4': frame(100, 340, 0, 60, rgb(20, 15, 10), rgb(200, 190, 170), 0, 6, 1, 80, 40, 40, 100, 10, 30,
                             6),
        'Zebra Edge': frame(100, 260, 0, 0, WHITE, BLACK, 0, 4, 1, 100, 100, 0, 90),
        'Checker Edge': frame(100, 260, 0, 0, BLACK, WHITE, 0, 4, 1, 60, 100, 60, 60),
        'White Round': frame(100, 250, 0, 0, WHITE, BLACK, 0, 0, 0, roundness=200),
        'Black Round': frame(100, 250, 0, 0, BLACK, WHITE, 0, 0, 0, roundness=200),
        'White Round Lined': frame(100, 250, 0, 25, WHITE, BLACK, 0, 0, 0, roundness=200),
        'Black Round Lined': frame(100, 250, 0, 25, BLACK, WHITE, 0, 0, 0, roundness=200),
        'White Rough': frame(100, 250, 0, 0, WHITE, BLACK, 0, 6, 0, 60, 0, 0, 120, 10, 10, 77),
        'Black Rough': frame(100, 250, 0, 0, BLACK, WHITE, 0, 6, 0, 60, 0, 0, 120, 10, 10, 78),
        'White/Black Rough': frame(100, 250, 0, 30, WHITE, BLACK, 0, 6, 0, 60, 60, 0, 120, 10, 10, 79),
        'Black/White Rough': frame(100, 250, 0, 30, BLACK, WHITE, 0, 6, 0, 60, 60, 0, 120, 10, 10, 80),
        'Black Border Rough': frame(100, 0, 0, 60, WHITE, BLACK, 1, 6, 0, 0, 70, 0, 100, 10, 0, 81),
        'White Border Rough': frame(100, 0, 0, 60, BLACK, WHITE, 1, 6, 0, 0, 70, 0, 100, 10, 0, 82),
        'Black Border Thick': frame(100, 0, 0, 160, WHITE, BLACK, 1),
        'White Border Thick': frame(100, 0, 0, 160, BLACK, WHITE, 1),
        'Black Broken Line': frame(100, 120, 0, 30, WHITE, BLACK, 1, 6, 1, 0, 100, 0, 30, 10, 0, 3),
        'White Broken Line': frame(100, 120, 0, 30, BLACK, WHITE, 1, 6, 1, 0, 100, 0, 30, 10, 0, 4),
        'Black Elements': frame(100, 260, 0, 0, BLACK, WHITE, 0, 4, 0, 100, 0, 0, 180, 60),
        'White Elements': frame(100, 260, 0, 0, WHITE, BLACK, 0, 4, 0, 100, 0, 0, 180, 60),
        'White Soft': frame(100, 300, 0, 0, WHITE, BLACK, 0, 0, 0, 30, 0, 0, softness=90),
        'Black Soft': frame(100, 300, 0, 0, BLACK, WHITE, 0, 0, 0, 30, 0, 0, softness=90),
        'Big Blocks': frame(100, 300, 0, 0, WHITE, BLACK, 0, 4, 1, 100, 0, 0, 400),
        'Crincle Frame': frame(100, 280, 0, 20, rgb(245, 240, 230), rgb(90, 80, 70), 0, 6, 0, 90, 50, 20, 40, 10, 30,
                               2048),
        'Dotted Frame': frame(100, 200, 0, 40, WHITE, BLACK, 0, 4, 0, 0, 100, 0, 25, 320),
    }
    return [t[name]]


def colour_warmth(name):
    t = {'Cool': [warmth(-40)], 'Cool Green': [warmth(-35, -35)], 'Cool Purple': [warmth(-35, 40)],
         'Warm': [warmth(40)], 'Warm Red': [warmth(40, 30)], 'Warm Yellow': [warmth(40, -30)]}
    return t[name]


def summer_colours(name):
    t = {'Mild Summer': [summer(35, 40)], 'Hot Summer': [summer(70, 70)], 'High Summer': [summer(85, 55)],
         'Strong Summer': [summer(100, 50)], 'Indian Summer': [summer(80, 90), warmth(15)]}
    return t[name]


def false_colours(name):
    t = {
        'Autumn Colors': [false_colour(0, 60, (30, 60, 0))],
        'Autumn Colors 2': [false_colour(0, 80, (40, 80, -20))],
        'Autumn Colors 3': [false_colour(1, 90, (50, 100, -30)), warmth(20)],
        'Candy Colors': [false_colour(1, 60, (-30, 20, 40), (40, 40, 40))],
        'Candy Colors 2': [false_colour(1, 80, (-40, 30, 60), (60, 60, 60))],
        'Color Boost': [false_colour(1, 40, (0, 0, 0), (30, 30, 30))],
        'Color Boost 2': [false_colour(1, 60, (0, 0, 0), (80, 80, 80))],
        'Crazy Colors': [false_colour(1, 100, (90, -80, 60), (40, 40, 40))],
        'Extreme Spring': [false_colour(0, 90, (0, -40, 0), (30, 80, 30))],
        'Glowing Colors': [false_colour(1, 70, (0, 0, 0), (60, 60, 60)), glow(40, 40, 120)],
        'Green Mood': [false_colour(0, 70, (-40, 20, -30))],
        'Infra Red': [false_colour(3, 100)],
        'Infra Red 2': [false_colour(3, 100, (30, 60, 0)), saturation(20)],
        'Neon Glow': [false_colour(1, 100, (60, 60, 60), (90, 90, 90)), glow(60, 30, 90)],
        'TechniColor': [false_colour(2, 80)],
        'TechniColor 2': [false_colour(2, 100, (10, -10, 10))],
        'Wonderland': [false_colour(0, 80, (-60, 40, 80))],
        'Wonderland 2': [false_colour(1, 80, (70, -50, 40))],
        'Wonderland 3': [false_colour(0, 90, (-90, 90, -40), (20, 20, 20))],
        'Wonderland 4': [false_colour(1, 100, (110, 60, -80), (30, 30, 30))],
        'Pale Cyan-Brown': [false_colour(1, 60, (-30, 0, 40), (-20, -20, -20))],
        'Pale Mauve-Green': [false_colour(1, 60, (40, -20, 30), (-20, -20, -20))],
        'Pale Cyan-Red': [false_colour(1, 60, (-10, 0, 50), (-16, -24, -16))],
        'Pale Brown': [false_colour(1, 60, (20, 30, -20), (-28, -28, -28))],
        'Pale Green-Brown': [false_colour(1, 60, (30, -30, -20), (-20, -20, -20))],
        'Pale Yellow-Green': [false_colour(1, 60, (30, -20, -40), (-20, -16, -24))],
        'Pale Green-Purple': [false_colour(1, 60, (-20, -40, 40), (-20, -20, -20))],
    }
    return t[name]


TRIPLE = {
    'Blue-Green-Orange': (rgb(70, 120, 240), rgb(80, 190, 90), rgb(245, 150, 50)),
    'Blue-Orange': (rgb(70, 120, 240), rgb(160, 140, 150), rgb(245, 150, 50)),
    'Gold': (rgb(240, 200, 80), rgb(200, 150, 60), rgb(150, 100, 40)),
    'Gold 2': (rgb(250, 215, 100), rgb(230, 170, 60), rgb(180, 110, 40)),
    'Gold-Green': (rgb(240, 200, 80), rgb(180, 190, 80), rgb(80, 160, 70)),
    'Gold-Pink-Green': (rgb(240, 200, 80), rgb(240, 140, 180), rgb(80, 170, 90)),
    'Mauve-Brown': (rgb(190, 130, 200), rgb(170, 120, 120), rgb(140, 90, 50)),
    'Mauve-Orange-Yellow': (rgb(190, 120, 200), rgb(245, 150, 60), rgb(250, 230, 90)),
    'Mauve-Yellow-Red': (rgb(190, 120, 200), rgb(250, 230, 90), rgb(230, 60, 50)),
    'Orange-Blue': (rgb(245, 150, 50), rgb(160, 140, 150), rgb(70, 120, 240)),
    'Pink-Olive': (rgb(240, 150, 180), rgb(200, 170, 130), rgb(140, 150, 70)),
    'Portrait Orange-Teal': (rgb(245, 170, 110), rgb(180, 160, 150), rgb(60, 150, 160)),
    'Portrait Pink-Blue': (rgb(245, 170, 190), rgb(200, 180, 200), rgb(120, 150, 220)),
    'Sunset': (rgb(250, 120, 60), rgb(250, 190, 90), rgb(120, 80, 160)),
    'Sunset Dark': (rgb(200, 70, 40), rgb(230, 140, 60), rgb(60, 40, 100)),
    'Sunset View': (rgb(90, 110, 200), rgb(250, 150, 80), rgb(250, 210, 120)),
}


def triple_grad(name):
    top, middle, bottom = TRIPLE[name]
    portrait = name.startswith('Portrait')
    return [grad(7 if portrait else 3, top, 40 if portrait else 55, 255, c2=bottom, mid=middle,
                 contrast=96 if portrait else 64)]


def night_effect(name):
    t = {
        'After Sunset': [tone(brightness=-60, curve=tone_curve(6)), colour(80, rgb(90, 90, 200)), saturation(-30)],
        'Twilight': [tone(brightness=-80), colour(100, rgb(110, 90, 190)), saturation(-40),
                     grad(0, rgb(250, 150, 90), 30, 255, 160, 0, 1)],
        'Midnight': [tone(brightness=-150, exposure=-10), colour(120, rgb(60, 80, 180)), saturation(-60)],
        'Midnight Heat': [tone(brightness=-130), colour(110, rgb(170, 60, 120)), saturation(-40)],
        'Blue Hour': [tone(brightness=-50), colour(130, rgb(70, 110, 230)), saturation(-20)],
        'Dark Night': [tone(brightness=-200, exposure=-20, curve=tone_curve(10)), colour(100, rgb(50, 60, 140)),
                       saturation(-70), vignette(60, 150, 180, 0)],
        'Dawn': [tone(brightness=-40, curve=tone_curve(-6, 6)), colour(80, rgb(220, 150, 170)), saturation(-20)],
    }
    return t[name]


def glow_row(name):
    m = re.match(r'(Highlight Spots|White Glow|Black Glow) (Weak|Light|Med|Strong)$', name)
    kind, level = m.groups()
    k = {'Weak': 1, 'Light': 1, 'Med': 2, 'Strong': 3}[level]
    if kind == 'Highlight Spots':
        return [glow(30 * k + 10, 15 + 5 * k, 200 - 15 * k, 255, 10 * k)]
    if kind == 'White Glow':
        return [glow(30 * k + 10, 40 + 15 * k, 120 - 25 * k, 255)]
    return [glow(30 * k + 10, 40 + 15 * k, 100, 0, -10 * k, 0)]


def mask_row(name):
    # Each keeps only part of the picture for the effects below it; the mask is laid on
    # top of the current settings.
    tonal = {
        'Low Saturated': {5: 1, 7: 60, 10: 0},
        'Mid Saturated': {5: 0, 7: 90, 10: 128},
        'High Saturated': {5: 0, 7: 160, 10: 255},
        'Dark Tones': {159: 0, 6: 1, 9: 90, 8: 0},
        'Middle Tones': {159: 0, 6: 0, 9: 100, 8: 128},
        'Bright Tones': {159: 0, 6: 0, 9: 90, 8: 255},
        'Shadows': {159: 1, 6: 0, 85: 255, 86: 0, 87: 0},
        'Midtones': {159: 1, 6: 0, 85: 0, 86: 255, 87: 0},
        'Highlights': {159: 1, 6: 0, 85: 0, 86: 0, 87: 255},
        'Colors': {5: 0, 7: 40, 10: 255},
        'Grays': {5: 1, 7: 40, 10: 0},
    }
    hues = {'Orange': rgb(255, 128, 0), 'Yellow': rgb(255, 255, 0), 'Green': rgb(0, 255, 0), 'Cyan': rgb(0, 255, 255),
            'Blue': rgb(0, 0, 255), 'Magenta': rgb(255, 0, 255)}
    if name in hues:
        return [mask(2, {4: 1, 18: 128, 15: hues[name], 5: 0, 7: 0, 159: 0, 6: 0, 9: 0})]
    # The other partial masks neutral, the named one set.
    values = {4: 0, 18: 0, 5: 0, 7: 0, 159: 0, 6: 0, 9: 0}
    values.update(tonal[name])
    return [mask(2, values)]


# ---- the rows the product documents exactly --------------------------------------------------

DOCUMENTED = {
    0: row(count=-1),
    1: row(count=-1),
    2: row(channel(0, [(0, 0), (30, 25), (80, 80), (140, 159)]), channel(1, [(0, 0), (35, 28), (105, 105), (149, 159)]),
           channel(2, [(0, 0), (50, 40), (159, 159)]), selective(9, (0, 0, 0, -10, 0, -10, 0)),
           selective(10, (-30, -45, 0, -40, 0, -40, 0, 0)), grain(50, 10, 0, -50, 0, 0, 0)),
    4: row(tone(0, 20, 30, 30, 0, 1), (6, [0, -100, 0, 0, 0, 0]), paper(100, 0, 0)),
    58: row(count=0),
    113: row(tone(curve=[(0, 0), (159, 159)]), selective(7, ()), selective(9, ()), selective(10, ())),
    247: row(colour(150, 10451040)),
    287: row((16, [0, 0, 0, 0, 0, 0, 0, 128, 128, 0, 0])),
    288: row((16, [0, 0, 50, 0, 128, 0, 0, 128, 255, 0, 0, 5592575])),
    289: row((16, [5, 0, 50, 0, 128, 0, 0, 128, 255, 0, 0, 5592575])),
    416: row(bicolour(10, 65535, 65280, 0, 40, 40), tone(KEEP, KEEP, 20, 20, KEEP, KEEP)),
    479: row((23, [100, 250, 0, 0, 16777215, 0, 0, 0])),
    600: row((25, [0])),
    610: row((25, [2, KEEP, KEEP, KEEP, KEEP, KEEP, 1, 128, 255, 0, 0, KEEP, 0, 0, 0])),
}

# The "None" row of each category switches that category's effect off.
NONE_ROWS = {
    182: row(grain(0, 0, 0, 0, 0, 0, 0)),
    246: row(colour(0, rgb(255, 128, 0))),
    342: row(nd_grad(0), polarizer(0)),
    366: row(diffusion(0)),
    389: row(tone(curve=[(0, 0), (159, 159)])),
    415: row(bicolour(0, rgb(255, 128, 0), rgb(0, 128, 255))),
    431: row(saturation(0)),
    445: row(paper(0)),
    456: row(vignette(0)),
    478: row((23, [0])),
    524: row(warmth(0, 0)),
    531: row(summer(0, 50)),
    537: row(false_colour(0, 0)),
    565: row(grad(0, rgb(255, 128, 0), 0, 128)),
    582: row(tone(curve=[(0, 0), (159, 159)]), colour(0, rgb(255, 128, 0))),
    590: row(glow(0)),
}

CATEGORY_RULES = {
    1: photo_effects, 2: vintage_effects, 3: colour_film, 4: film_grain, 5: colour_filter, 6: colour_grad,
    7: neutral, 8: diffusion_row, 9: development, 10: lab_colour, 11: saturation_row, 12: paper_row,
    13: vignette_row, 14: frame_row, 15: colour_warmth, 16: summer_colours, 17: false_colours, 18: triple_grad,
    19: night_effect, 20: glow_row, 21: mask_row,
}

# ---- German names ------------------------------------------------------------------------------

GERMAN = {
    'Bad White Balance': 'Falscher Weißabgleich', 'Bleach Bypass': 'Bleichbadüberbrückung',
    'Brownish Print': 'Bräunlicher Abzug', 'Classic Film': 'Klassischer Film', 'Classic Film 2': 'Klassischer Film 2',
    'Cool': 'Kühl', 'Warm': 'Warm', 'Cool/Warm Grad': 'Kühl/Warm-Verlauf', 'Cross Process': 'Crossentwicklung',
    'Cross Process Elite': 'Crossentwicklung Elite', 'Cross Process Optima': 'Crossentwicklung Optima',
    'Cross Process Provia': 'Crossentwicklung Provia', 'Cross Royal Gold': 'Crossentwicklung Royal Gold',
    'Cross Process Sensia': 'Crossentwicklung Sensia', 'Cross Process Superia': 'Crossentwicklung Superia',
    'Color Infra Red': 'Farb-Infrarot', 'Dreamy Infrared': 'Verträumtes Infrarot', 'Dawn Light': 'Morgenlicht',
    'Faux Film': 'Falscher Film', 'Film Color Agfa': 'Filmfarbe Agfa', 'Film Color Fuji': 'Filmfarbe Fuji',
    'Film Color Kodak': 'Filmfarbe Kodak', 'Glamor Portrait': 'Glamour-Porträt', 'Gold Look': 'Gold-Look',
    'Green Look': 'Grün-Look', 'Highlight Glow': 'Lichterglühen', 'High Contrast': 'Hoher Kontrast',
    'Kodachrome Old': 'Kodachrome alt', 'Kodachrome II Old': 'Kodachrome II alt',
    'Landscape Enhancer': 'Landschaftsverstärker', 'Miami Heat': 'Miami-Hitze', 'Moody Light': 'Stimmungslicht',
    'Olive-Pink Look': 'Oliv-Rosa-Look', 'Orange Look': 'Orange-Look', 'Overexposure': 'Überbelichtung',
    'Pinhole Camera': 'Lochkamera', 'Polarizer': 'Polfilter', 'Portrait Boost': 'Porträt-Verstärkung',
    'Push Process Light': 'Push-Entwicklung leicht', 'Push Process Strong': 'Push-Entwicklung stark',
    'Skylight Filter': 'Skylightfilter', 'Tobacco-Green Grad': 'Tabak-Grün-Verlauf',
    'Teal-Orange Look': 'Petrol-Orange-Look', 'Tilt Lens': 'Tilt-Objektiv', 'Tungsten Light': 'Kunstlicht',
    'Warm Film': 'Warmer Film', '70s Movie': '70er-Jahre-Film', 'Bad Processing': 'Fehlentwicklung',
    'Bad Processing 2': 'Fehlentwicklung 2', 'Brown Paper': 'Braunes Papier', 'Color Boost': 'Farbverstärkung',
    'Color Boost 2': 'Farbverstärkung 2', 'Color Negative': 'Farbnegativ', 'Crunchy Colors': 'Knackige Farben',
    'Cyan-Brown Look': 'Zyan-Braun-Look', 'Dirty Colors': 'Schmutzige Farben', 'Expired Film': 'Abgelaufener Film',
    'Holga Camera': 'Holga-Kamera', 'Lomo Camera': 'Lomo-Kamera', 'Microfilm': 'Mikrofilm', 'Old Photo': 'Altes Foto',
    'Old Print': 'Alter Abzug', 'Polaroid Tint': 'Polaroid-Tönung', 'Pop Art': 'Pop-Art',
    'Sunset Monotony': 'Sonnenuntergang monochrom', 'Thermal Camera': 'Wärmebildkamera', 'Tint Brown': 'Tönung Braun',
    'Tint Yellow': 'Tönung Gelb', 'Toy Camera': 'Spielzeugkamera', 'Vintage Portrait': 'Klassisches Porträt',
    'Kodak Ektachr. G': 'Kodak Ektachr. G', 'Kodak High Definition': 'Kodak High Definition',
    'Blue (80A)': 'Blau (80A)', 'Blue (80B)': 'Blau (80B)', 'Blue (80C)': 'Blau (80C)', 'Blue (82A)': 'Blau (82A)',
    'Blue (82B)': 'Blau (82B)', 'Blue (82C)': 'Blau (82C)', 'Mauve': 'Malve', 'Redhancer': 'Rotverstärker',
    'Skylight': 'Skylight', 'Skylight 1B': 'Skylight 1B', 'Sunsoft': 'Sonnenweich', 'Champagne': 'Champagner',
    'Polarizer Light': 'Polfilter leicht', 'Polarizer Medium': 'Polfilter mittel', 'Polarizer Strong': 'Polfilter stark',
    'Reflector Left': 'Reflektor links', 'Reflector Frontal': 'Reflektor frontal', 'Reflector Right': 'Reflektor rechts',
    'Silver Refl. Left': 'Silberrefl. links', 'Silver Refl. Frontal': 'Silberrefl. frontal',
    'Silver Refl. Right': 'Silberrefl. rechts', 'Low Key': 'Low Key', 'High Key': 'High Key',
    'Extra Short': 'Extra kurz', 'Short': 'Kurz', 'Long': 'Lang', 'Extra Long': 'Extra lang',
    'Extra Soft': 'Extra weich', 'Soft': 'Weich', 'Normal': 'Normal', 'Special': 'Spezial', 'Hard': 'Hart',
    'Extra Hard': 'Extra hart', 'Darker': 'Dunkler', 'Dark': 'Dunkel', 'Bright': 'Hell', 'Brighter': 'Heller',
    'Very Low Contrast': 'Sehr niedriger Kontrast', 'Low Contrast': 'Niedriger Kontrast',
    'Medium Contrast': 'Mittlerer Kontrast', 'Very High Contrast': 'Sehr hoher Kontrast',
    'Dark Shadows': 'Dunkle Schatten', 'Bright Shadows': 'Helle Schatten', 'Dark Hightlights': 'Dunkle Lichter',
    'Bright Hightlights': 'Helle Lichter', 'Lower': 'Niedriger', 'Low': 'Niedrig', 'High': 'Hoch', 'Higher': 'Höher',
    'Bleaching Light': 'Bleichen leicht', 'Bleaching Medium': 'Bleichen mittel', 'Bleaching Strong': 'Bleichen stark',
    'Boosted': 'Verstärkt', 'Equalized': 'Ausgeglichen', 'Contrasting': 'Kontrastierend',
    'Tonal Boosted': 'Tonal verstärkt', 'Tonal Equalized': 'Tonal ausgeglichen',
    'Tonal Contrasting': 'Tonal kontrastierend', 'Matt': 'Matt', 'Satin': 'Seidenmatt', 'Glossy': 'Glänzend',
    'Super Glossy': 'Hochglanz', 'Old Paper': 'Altes Papier', 'Old Paper 2': 'Altes Papier 2',
    'Old Paper 3': 'Altes Papier 3', 'Bypass Light': 'Bypass leicht', 'Bypass Med.': 'Bypass mittel',
    'Bypass Strong': 'Bypass stark', 'Wide Angle Lens': 'Weitwinkelobjektiv', 'Wide Angle Lens 2': 'Weitwinkelobjektiv 2',
    'Fisheye Lens': 'Fischaugenobjektiv', 'Dark Corners': 'Dunkle Ecken', 'Dark Corners 2': 'Dunkle Ecken 2',
    'Stamp': 'Briefmarke', 'Crumpled Edge': 'Zerknitterter Rand', 'Wavy Edge 1': 'Welliger Rand 1',
    'Wavy Edge 2': 'Welliger Rand 2', 'Petal Edge': 'Blütenrand', 'Triangle Edge': 'Dreiecksrand',
    'Film Edge 1': 'Filmrand 1', 'Film Edge 2': 'Filmrand 2', 'Film Edge 3': 'Filmrand 3', 'Film Edge 4': 'Filmrand 4',
    'Zebra Edge': 'Zebrarand', 'Checker Edge': 'Schachbrettrand', 'Big Blocks': 'Große Blöcke',
    'Crincle Frame': 'Knitterrahmen', 'Dotted Frame': 'Gepunkteter Rahmen', 'Cool Green': 'Kühl grün',
    'Cool Purple': 'Kühl purpur', 'Warm Red': 'Warm rot', 'Warm Yellow': 'Warm gelb', 'Mild Summer': 'Milder Sommer',
    'Hot Summer': 'Heißer Sommer', 'High Summer': 'Hochsommer', 'Strong Summer': 'Starker Sommer',
    'Indian Summer': 'Altweibersommer', 'Autumn Colors': 'Herbstfarben', 'Autumn Colors 2': 'Herbstfarben 2',
    'Autumn Colors 3': 'Herbstfarben 3', 'Candy Colors': 'Bonbonfarben', 'Candy Colors 2': 'Bonbonfarben 2',
    'Crazy Colors': 'Verrückte Farben', 'Extreme Spring': 'Extremer Frühling', 'Glowing Colors': 'Leuchtende Farben',
    'Green Mood': 'Grüne Stimmung', 'Infra Red': 'Infrarot', 'Infra Red 2': 'Infrarot 2', 'Neon Glow': 'Neonglühen',
    'TechniColor': 'TechniColor', 'TechniColor 2': 'TechniColor 2', 'Wonderland': 'Wunderland',
    'Wonderland 2': 'Wunderland 2', 'Wonderland 3': 'Wunderland 3', 'Wonderland 4': 'Wunderland 4',
    'Pale Cyan-Brown': 'Blass Zyan-Braun', 'Pale Mauve-Green': 'Blass Malve-Grün', 'Pale Cyan-Red': 'Blass Zyan-Rot',
    'Pale Brown': 'Blass Braun', 'Pale Green-Brown': 'Blass Grün-Braun', 'Pale Yellow-Green': 'Blass Gelb-Grün',
    'Pale Green-Purple': 'Blass Grün-Purpur', 'Gold 2': 'Gold 2', 'Portrait Orange-Teal': 'Porträt Orange-Petrol',
    'Portrait Pink-Blue': 'Porträt Rosa-Blau', 'Sunset': 'Sonnenuntergang', 'Sunset Dark': 'Sonnenuntergang dunkel',
    'Sunset View': 'Abendblick', 'After Sunset': 'Nach Sonnenuntergang', 'Twilight': 'Dämmerung',
    'Midnight': 'Mitternacht', 'Midnight Heat': 'Mitternachtshitze', 'Blue Hour': 'Blaue Stunde',
    'Dark Night': 'Dunkle Nacht', 'Dawn': 'Morgengrauen', 'Low Saturated': 'Wenig gesättigt',
    'Mid Saturated': 'Mittel gesättigt', 'High Saturated': 'Stark gesättigt', 'Dark Tones': 'Dunkle Töne',
    'Middle Tones': 'Mittlere Töne', 'Bright Tones': 'Helle Töne', 'Shadows': 'Schatten', 'Midtones': 'Mitteltöne',
    'Highlights': 'Lichter', 'Colors': 'Farben', 'Grays': 'Grautöne', 'Tilt Lens 1.4 Down': 'Tilt-Objektiv 1.4 unten',
}

WORDS = {  # word by word, for the names built of a vocabulary
    'Red': 'Rot', 'Orange': 'Orange', 'Yellow': 'Gelb', 'Green': 'Grün', 'Cyan': 'Zyan', 'Blue': 'Blau',
    'Magenta': 'Magenta', 'Tobacco': 'Tabak', 'Sepia': 'Sepia', 'Gold': 'Gold', 'Emerald': 'Smaragd', 'Aqua': 'Aqua',
    'Skyblue': 'Himmelblau', 'Violet': 'Violett', 'Up': 'hoch', 'Out': 'raus', 'Cool': 'Kalt', 'Warm': 'Warm',
    'Mauve': 'Malve', 'Tobac.': 'Tabak', 'Fluo': 'Fluo', 'White': 'Weiß', 'Black': 'Schwarz', 'Simple': 'einfach',
    'Line': 'Linie', 'Border': 'Rand', 'Transparent': 'transparent', 'Thin': 'dünn', 'Double': 'doppelt',
    'Round': 'rund', 'Lined': 'mit Linie', 'Rough': 'rau', 'Thick': 'dick', 'Broken': 'unterbrochene',
    'Elements': 'Elemente', 'Soft': 'weich', 'Oval': 'Oval', 'Circ.': 'Kreis', 'Wide': 'weit', 'Hard': 'hart',
    'Medium': 'mittel', 'Grain': 'Korn', 'Color': 'Farb', 'Strong': 'stark', 'Light': 'leicht', 'Weak': 'schwach',
    'Med': 'mittel', 'Highlight': 'Lichter', 'Spots': 'Punkte', 'Glow': 'Glühen', 'Diffusor': 'Diffusor',
    'Focus': 'Fokus', 'Pastel': 'Pastell', 'Softspot': 'Weichzeichnerspot', 'Faded': 'Verblasster', 'Film': 'Film',
    'Old': 'Alter', 'Retro': 'Retro', 'Look': 'Look', 'Sick': 'Kranke', 'Colors': 'Farben', 'Vintage': 'Klassik',
    'Bad': 'Falsche', 'ND1': 'ND1', 'ND2': 'ND2', 'ND4': 'ND4', 'ND8': 'ND8', 'Grad': 'Verlauf',
    'Histamatic': 'Histamatic', 'Pink': 'Rosa', 'Brown': 'Braun', 'Purple': 'Purpur', 'Olive': 'Oliv',
    'Teal': 'Petrol',
}


def german(row_index, english):
    if english in GERMAN:
        return GERMAN[english]
    m = re.match(r'(Soft|Cross Color) (.*)', english)
    if m and m.group(1) == 'Cross Color':
        return 'Kreuzfarbe ' + m.group(2)
    if m and '-' in m.group(2):
        return 'Weich ' + '-'.join(WORDS.get(w, w) for w in m.group(2).split('-'))
    if '-' in english and ' ' not in english.replace(' Up', '').replace(' Out', ''):
        head, _, direction = english.rpartition(' ') if english.endswith((' Up', ' Out')) else (english, '', '')
        parts = '-'.join(WORDS.get(w, w) for w in head.split('-'))
        return parts + (' ' + WORDS[direction] if direction else '')
    m = re.match(r'Tilt Lens (\d\.\d) (Down|Left)$', english)
    if m:
        return 'Tilt-Objektiv %s %s' % (m.group(1), 'unten' if m.group(2) == 'Down' else 'links')
    m = re.match(r'(Soft Focus) (.*)$', english)
    if m:
        return 'Weichzeichner ' + ('leicht' if m.group(2) == 'Light' else m.group(2))
    m = re.match(r'(NV|Color) Grain (.*)$', english)
    if m:
        return ('NV-Korn ' if m.group(1) == 'NV' else 'Farbkorn ') + ('stark' if m.group(2) == 'Strong' else m.group(2))
    if re.match(r'(Red|Orange|Yellow|Green|Cyan|Blue|Magenta|Tobacco|Sepia|Gold|Yellow Green|Emerald|Aqua|Skyblue|'
                r'Violet|Red Violet)( Up| Out)?$', english):
        words = english.split()
        direction = words[-1] if words[-1] in ('Up', 'Out') else ''
        colour_name = ' '.join(words[:-1] if direction else words)
        g = {'Yellow Green': 'Gelbgrün', 'Red Violet': 'Rotviolett'}.get(colour_name, WORDS.get(colour_name, colour_name))
        return g + (' ' + WORDS[direction] if direction else '')
    m = re.match(r'(White|Black) (Oval|Circ\.) (\w+)$', english)
    if m:
        return '%s %s %s' % (WORDS[m.group(1)], WORDS[m.group(2)], WORDS[m.group(3)])
    m = re.match(r'(White|Black)/(White|Black) Rough$', english)
    if m:
        return '%s/%s rau' % (WORDS[m.group(1)], WORDS[m.group(2)])
    m = re.match(r'(White|Black) (.*)$', english)
    if m:
        rest = m.group(2)
        table = {'Simple': 'einfach', 'Line': 'Linie', 'Border': 'Rand', 'Transparent': 'transparent',
                 'Thin': 'dünn', 'Double': 'doppelt', 'Round': 'rund', 'Round Lined': 'rund mit Linie',
                 'Rough': 'rau', 'Border Rough': 'Rand rau', 'Border Thick': 'Rand dick',
                 'Broken Line': 'unterbrochene Linie', 'Elements': 'Elemente', 'Soft': 'weich',
                 'Glow Light': 'Glühen leicht', 'Glow Med': 'Glühen mittel', 'Glow Strong': 'Glühen stark'}
        if rest in table:
            return '%s %s' % (WORDS[m.group(1)], table[rest])
    m = re.match(r'Highlight Spots (\w+)$', english)
    if m:
        return 'Lichterpunkte ' + WORDS[m.group(1)]
    m = re.match(r'(Diffusor|Pastel|Softspot) (.*)$', english)
    if m:
        return '%s %s' % (WORDS[m.group(1)], 'leicht' if m.group(2) == 'Light' else m.group(2))
    m = re.match(r'ND(\d) Grad( Soft| Hard)?$', english)
    if m:
        return 'ND%s-Verlauf%s' % (m.group(1), {None: '', ' Soft': ' weich', ' Hard': ' hart'}[m.group(2)])
    m = re.match(r'(Faded Film|Old Film|Retro Look|Sick Colors|Vintage Look|Bad Colors|Cool Look|Histamatic)'
                 r'( \d)?$', english)
    if m:
        base = {'Faded Film': 'Verblasster Film', 'Old Film': 'Alter Film', 'Retro Look': 'Retro-Look',
                'Sick Colors': 'Kranke Farben', 'Vintage Look': 'Klassik-Look', 'Bad Colors': 'Falsche Farben',
                'Cool Look': 'Kühler Look', 'Histamatic': 'Histamatic'}[m.group(1)]
        return base + (m.group(2) or '')
    if re.match(r'(Film Mood) ', english):
        return 'Filmstimmung ' + english[len('Film Mood '):]
    return None  # a film stock's or filter's own name: the same in German


def main():
    names = list(csv.DictReader(open(os.path.join(DATA, 'preset_names.csv'), encoding='utf-8')))
    assert len(names) == 619
    rows = []
    for r in names:
        i, cat, english = int(r['row']), int(r['category']), r['english']
        if i in DOCUMENTED:
            rows.append(DOCUMENTED[i])
        elif i in NONE_ROWS:
            rows.append(NONE_ROWS[i])
        else:
            rows.append(row(*CATEGORY_RULES[cat](english)))
        if 'None' not in english:
            g = german(i, english)
            r['german'] = g if g else english
    seen = {}
    for i, cells in enumerate(rows):
        key = tuple(cells)
        if key in seen and cells[0] > 0:
            raise SystemExit('rows %d and %d are the same' % (seen[key], i))
        seen[key] = i
    with open(os.path.join(DATA, 'presets.csv'), 'w', encoding='utf-8', newline='') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(['row'] + ['c%d' % k for k in range(CELLS)])
        for i, cells in enumerate(rows):
            w.writerow([i] + cells)
    with open(os.path.join(DATA, 'preset_names.csv'), 'w', encoding='utf-8', newline='') as f:
        w = csv.DictWriter(f, fieldnames=['row', 'category', 'english', 'german'], lineterminator='\n')
        w.writeheader()
        w.writerows(names)


if __name__ == '__main__':
    sys.exit(main())
