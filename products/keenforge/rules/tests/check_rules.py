#!/usr/bin/python3
"""Keenforge's automatic rules and Special Effect mapping written out again from
their description, run over a grid of image sizes, resolutions, edge measures
and control choices, and compared with what the C++ rules give (exact integers;
the print-size resolution to three decimals).

  check_rules.py DRIVER
"""
import itertools
import math
import random
import subprocess
import sys


def div(a, b):
    """Integer division that truncates toward zero, as the rules divide."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def pct(x, k):
    return div(x * k, 100)


class Case:
    def __init__(self, values, image):
        self.v = dict(values)
        self.width, self.height, self.res, self.edge = image
        self.written = {}
        self.events = []

    def g(self, ctl):
        return self.v.get(ctl, 0)

    def s(self, ctl, value):
        self.v[ctl] = value
        self.written[ctl] = value

    def fire(self, ctl, code, previous):
        self.events.append('e%d:%d:%d' % (ctl, code, previous))

    def back(self, ctl, colour):
        self.events.append('b%d:%d' % (ctl, colour))


def display_output(c):
    w = c.g(36)
    return (w > 0 and c.g(64) == 2) or (w == 0 and c.g(60) != 0)


def capture(w):
    return w in (3, 6)


def pro(w):
    return w in (1, 4, 8)


def detail_factor(c):
    d = c.g(91)
    if display_output(c) or capture(c.g(36)):
        base = {2: 2, 3: 5, 4: 7, 5: 10, 6: 15}.get(d, 7)
    else:
        base = {2: 5, 3: 10, 4: 15, 5: 20, 6: 30}.get(d, 15)
    k = {0: 133, 1: 125, 2: 100, 3: 80, 5: 110, 6: 120, 7: 133, 8: 150}.get(c.g(57))
    return pct(base, k) if k else base


def output_radius(c):
    w, o, r = c.g(36), c.g(64), math.trunc(c.res)
    if display_output(c):
        if w == 0:
            return 5
        return {0: 7, 1: 7, 2: 6, 3: 5, 4: 5}.get(c.g(95), 5)
    if (w > 0 and o >= 5) or (w == 0 and c.g(61)):
        if w == 0 or o < 5:
            return 15
        b = {0: 25, 1: 20, 2: 15, 3: 12, 4: 10}.get(c.g(55), 15)
        i = c.g(84)
        if i == 0:
            b = div(b * r, 300)
        elif i in (1, 2, 4, 5):
            b = pct(b, {1: 50, 2: 75, 4: 133, 5: 166}[i])
        if o == 7:
            b = pct(b, 95)
        return b
    if o == 3:
        f, dpi = {0: (25, 80), 1: (20, 150), 2: (18, 200), 3: (15, 300), 4: (13, 400), 5: (10, 500)}.get(c.g(53), (15, 300))
        ppi = {0: r, 1: 80, 2: 150, 3: 200, 4: 300, 5: 400, 6: 500}.get(c.g(184), r)
        return min(max(div(ppi * f, dpi), 3), 30)
    if o == 4:
        s = c.g(49)
        lpi = [65, 85, 120, 133, 150, 175, 300][s] if 0 <= s <= 6 else 150
        g = [30, 25, 19, 17, 15, 12, 10][s] if 0 <= s <= 6 else 15
        h = c.g(62)
        if h == 1:
            return g
        if h == 2:
            return div(g * 3, 4)
        return div(r * g, 2 * lpi)
    return 0


def dual(c):
    old = c.g(28)
    c.s(28, 1)
    c.fire(28, 3, old)


def auto_radius(c):
    d, w = c.g(91), c.g(36)
    if d < 2:
        return 0
    if w == 0 and c.g(105):
        k = {2: 1, 3: 5, 4: 9, 5: 15, 6: 20}.get(d, 9)
        r = math.trunc(min(c.width, c.height) / 768.0 * k)
        c.s(2, r)
        c.s(12, div(r, 10) if c.g(42) else r)
        if c.g(28) == 2:
            c.s(21, r)
            c.s(22, r)
        return 1
    a = b = 0
    if w in (0, 1):
        a, b = detail_factor(c), output_radius(c)
        if a > b:
            b = a
        elif a < b and c.g(28) == 0:
            dual(c)
    elif capture(w):
        a = b = detail_factor(c)
    elif w in (4, 8):
        a = b = output_radius(c)
    o = c.g(64)
    c.s(2, a)
    if o > 1:
        c.s(12, b)
    if a < b:
        c.s(21, a)
        if o > 1:
            c.s(22, b)
    else:
        if o > 1:
            c.s(21, b)
        c.s(22, a)
    return 1


def auto_sharpen(c):
    w = c.g(36)
    if c.g(99) in (1, 3, 4, 5):
        return 0
    level = c.g(92) if w in (0, 1) else c.g(190) if capture(w) else c.g(192) if w in (4, 8) else -1
    if level < 2:
        return 0
    m = c.edge
    if w == 0 and c.g(105):
        if m == 0:
            return 0
        c.s(0, div(4000, m) * (level - 2 if c.g(60) else level - 1))
        return 1
    o = c.g(64)
    measured = c.g(85) and m != 0
    if not c.g(60) and o != 2 and not capture(w):
        base = div(8000, m) if measured else 150
        cal = c.g({3: 220, 4: 221}.get(o, 222))
        factor = {2: 43, 3: 83, 4: 133, 5: 233, 6: 433}[level]
    else:
        if capture(w):
            base = div(8000, m) if measured else 150
        else:
            base = div(5333, m) if measured else 100
        cal = c.g(218)
        factor = {2: 33, 3: 66, 4: 100, 5: 166, 6: 266}[level]
    if cal == 0:
        base = base * 2
    elif cal in (1, 2, 4, 5, 6):
        base = base + pct(base, {1: 50, 2: 25, 4: -25, 5: -33, 6: -50}[cal])
    v = pct(base, factor)
    if w != 0:
        v = pct(v, {0: 66, 1: 75, 3: 110, 5: 133, 6: 133, 7: 125, 8: 125}.get(c.g(57), 100))
    if w == 0 and c.g(61):
        v = pct(v, 150)
    elif capture(w):
        v = pct(v, 50)
    elif w == 4:
        v = pct(v, 25)
    elif w == 8:
        v = pct(v, 12)
    if pro(w):
        if o == 2:
            v = pct(v, {0: 145, 1: 133, 2: 125, 3: 110}.get(c.g(95), 100))
        elif o == 3:
            v = pct(v, 133)
        elif o == 4:
            v = pct(pct(v, 166), {0: 133, 1: 120, 3: 80}.get(c.g(51), 100))
        elif o >= 5:
            v = pct(pct(v, 150), {0: 120, 1: 115, 2: 110, 3: 105, 5: 95}.get(c.g(46), 100))
    c.s(0, v)
    return 1


def auto_surface(c):
    w = c.g(36)
    if c.g(99) in (1, 3, 4, 5) or w == 7:
        return 0
    if w in (0, 1):
        s = c.g(93)
    elif capture(w):
        s = c.g(191)
    elif w in (4, 8):
        s = 6
    else:
        return 0
    if s < 2:
        return 0
    c.s(11, 0)
    e, o = c.g(0), c.g(64)
    if w == 0 and c.g(105):
        if c.edge <= 0:
            return 0
        if c.g(92) == 2:
            e = div(4000, c.edge) * 2
        on = {2: 0, 3: div(e, 4), 4: div(e, 2), 5: div(5 * e, 8), 6: div(3 * e, 4), 7: div(e, 2), 8: 0, 9: 0}
        off = {2: div(e, 4), 3: div(e, 2), 4: div(3 * e, 4), 5: div(7 * e, 8), 6: e, 7: div(3 * e, 4), 8: div(e, 4), 9: div(e, 4)}
        f = (on if c.g(60) else off).get(s, 0 if c.g(60) else div(e, 4))
    elif capture(w) or o == 2 or c.g(60):
        f = {2: 0, 3: div(e, 8), 4: div(e, 4), 5: div(e, 2), 6: div(3 * e, 4)}.get(s, div(e, 4))
        if w != 0:
            f = pct(f, {0: 145, 1: 133, 2: 125, 3: 110}.get(c.g(95), 100))
    else:
        if o < 2 and not c.g(61):
            f = 0
        else:
            f = {3: div(e, 4), 4: div(e, 2), 5: div(3 * e, 4), 6: e}.get(s, 0)
        if w != 0 and o == 3:
            f = pct(f, 90)
        if w != 0 and o == 4:
            f = pct(f, 115)
    if s < 8:
        c.s(10, f)
        c.s(16, div(f * 100, e) if e else 0)
    else:
        if c.g(28) in (0, 2):
            dual(c)
        c.s(10, 0)
        c.s(42, 1)
        c.fire(42, 25, 0)
        c.s(12, 4)
        c.s(11, 50 if s == 8 else 100)
    return 1


def softproof(c):
    w, o = c.g(36), c.g(64)
    if (w == 0 and c.g(61)) or (pro(w) and o >= 5):
        return {0: 2, 1: 2, 2: 2, 3: 3, 4: 4, 5: 6}.get(c.g(84), 3)
    if pro(w) and o == 3:
        return {0: 1, 1: 1, 2: 2, 3: 2, 4: 3, 5: 4, 6: 5}.get(c.g(184), 3)
    if not pro(w) or o != 4:
        return 1
    s, h = c.g(49), c.g(62)
    if h == 0:
        lpi = [65, 85, 120, 133, 150, 175, 300][s] if 0 <= s <= 6 else 150
        return max(math.trunc(c.res * 3.0 / (2 * lpi) + 0.1), 1)
    if h == 2:
        return {0: 1, 1: 1, 2: 2, 3: 2, 6: 4}.get(s, 3)
    if h == 1:
        return {0: 1, 1: 2, 4: 4, 5: 4, 6: 6}.get(s, 3)
    return 1


def print_ppi(c):
    w, o, r = c.g(36), c.g(64), c.res
    none = math.trunc(r) == 0
    if w == 0 and c.g(61):
        return 300 if none else r
    if not pro(w):
        return 0
    if o >= 5:
        i = c.g(84)
        if 1 <= i <= 5:
            return ([180, 270, 360, 540, 720] if o == 7 else [150, 225, 300, 450, 600])[i - 1]
        return (360 if o == 7 else 300) if none else r
    if o == 3:
        i = c.g(184)
        if 1 <= i <= 6:
            return [80, 150, 200, 300, 400, 500][i - 1]
        return 300 if none else r
    if o == 4:
        s = c.g(49)
        lpi = [65, 85, 120, 133, 150, 175, 300][s] if 0 <= s <= 6 else 150
        h = c.g(62)
        if h == 1:
            return 2 * lpi
        if h == 2:
            return 1.5 * lpi
        return 2 * lpi if none else r
    return 0


def special_effect(c):
    x, u, t = c.g(131), c.g(133), c.g(135)
    if u > 0 or t > 0:
        for ctl, v in ((11, 0), (81, 0), (82, 30), (5, 20), (15, 0), (40, 0)):
            c.s(ctl, v)
        if t > 0 and c.g(42):
            c.s(42, 0)
            c.fire(42, 25, 1)
        if x > 5:
            if c.g(28) != 1:
                c.s(28, 1)
            c.fire(28, 3, 0)
        if 2 <= u <= 6:
            a = ([22, 33, 50, 85, 140] if x < 5 else [15, 22, 33, 50, 75])[u - 2]
            if x in (0, 2):
                c.s(0, a); c.s(10, div(a, 4)); c.s(16, 25)
            elif x == 1:
                c.s(0, a); c.s(10, 0); c.s(16, 0)
            elif x == 3:
                c.s(0, a); c.s(10, a); c.s(16, 100)
            elif x == 4:
                c.s(0, a); c.s(10, div(a, 4)); c.s(16, 25); c.s(29, 1); c.s(40, [10, 20, 33, 50, 66][u - 2])
            elif x in (6, 7):
                c.s(0, 0); c.s(10, 0); c.s(11, a); c.s(15, -100)
            elif x == 8:
                c.s(0, 5 * a); c.s(10, 0); c.s(11, a); c.s(15, -100)
            elif x == 9:
                c.s(0, 0); c.s(10, 0); c.s(11, a)
            elif x == 10:
                if c.g(28) != 1:
                    c.s(28, 1)
                    c.fire(28, 3, 0)
                c.s(0, 0); c.s(10, 0); c.s(11, a); c.s(81, 100)
        if 2 <= t <= 6:
            i = t - 2
            table = {0: [0, 1, 2, 4, 5], 1: [0, 5, 10, 15, 20], 2: [80, 100, 120, 140, 160], 3: [0, 5, 10, 20, 40],
                     4: [0, 2, 5, 7, 10]}
            soft = [40, 60, 80, 120, 160][i]
            if x in table:
                for ctl in (2, 12, 21, 22):
                    c.s(ctl, table[x][i])
            elif x in (6, 9):
                c.s(12, soft); c.s(5, soft)
            elif x == 8:
                c.s(12, soft); c.s(5, soft); c.s(2, div(soft, 2))
            elif x in (7, 10):
                if not c.g(42):
                    c.s(42, 1)
                    c.fire(42, 25, 1)
                c.s(12, ([4, 6, 8, 12, 16] if x == 7 else [3, 6, 8, 12, 16])[i])
    m = c.g(137)
    rgb = lambda r, g, b: r | g << 8 | b << 16
    if m in (2, 3, 4):
        c.s(78, {2: 0, 3: 0, 4: 128}[m]); c.s(79, {2: 0, 3: 128, 4: 0}[m])
        c.s(142, 0); c.s(145, 0); c.s(148, 0)
    elif m in (5, 6, 7):
        box, slider, colour, strength = {5: (141, 142, rgb(185, 166, 150), 33), 6: (144, 145, rgb(160, 190, 225), 50),
                                         7: (147, 148, rgb(120, 140, 70), 50)}[m]
        c.s(78, 0); c.s(79, 0)
        for other in (142, 145, 148):
            c.s(other, 0)
        c.s(box, colour)
        c.back(box, colour)
        c.s(slider, strength)
    return 1


RULES = {'detail': detail_factor, 'output': output_radius, 'radius': auto_radius, 'sharpen': auto_sharpen,
         'surface': auto_surface, 'softproof': softproof, 'ppi': print_ppi, 'effect': special_effect}

IMAGES = [(3072, 2048), (640, 480), (8000, 5000), (1, 1)]
RESOLUTIONS = [0.0, 72.0, 240.5, 300.0, 2400.0]
EDGES = [0, 7, 40, 333]
# The choices the Auto sheet offers (combo item indices, separators included).
CHOICES = {36: range(9), 92: range(7), 190: range(7), 192: range(7), 93: range(10), 191: range(10), 91: range(7),
           57: range(9), 64: range(10), 95: range(5), 53: range(6), 184: range(7), 49: range(7), 62: range(3),
           55: range(5), 84: range(6), 46: range(6), 51: range(4), 60: (0, 1), 61: (0, 1), 85: (0, 1), 105: (0, 1),
           42: (0, 1), 28: range(3), 99: (0, 1, 3, 4, 5, 7, 8), 218: range(7), 220: range(7), 221: range(7),
           222: range(7)}


def cases(rng):
    # The documented examples first, then a structured sweep and random draws.
    yield 'radius', (3072, 2048, 300.0, 0), {36: 0, 105: 1, 91: 4, 42: 0, 28: 1}
    yield 'radius', (3072, 2048, 300.0, 0), {36: 0, 105: 1, 91: 4, 42: 1, 28: 1}
    yield 'radius', (3000, 2000, 300.0, 0), {36: 1, 91: 3, 57: 2, 64: 4, 49: 4, 62: 1, 28: 0, 60: 1}
    for w, o, d in itertools.product(range(9), range(10), range(7)):
        yield 'radius', (3072, 2048, 240.5, 0), {36: w, 64: o, 91: d, 57: 2, 28: 0}
    for rule in RULES:
        for _ in range(4000):
            values = {ctl: rng.choice(list(choice)) for ctl, choice in CHOICES.items()}
            values[0] = rng.choice([0, 1, 7, 150, 333, 2000])
            if rule == 'effect':
                values = {131: rng.randrange(11), 133: rng.randrange(7), 135: rng.randrange(7), 137: rng.randrange(8),
                          42: rng.randrange(2), 28: rng.randrange(3), 107: rng.randrange(5), 11: 9, 81: 9, 5: 9}
            w, h = rng.choice(IMAGES)
            yield rule, (w, h, rng.choice(RESOLUTIONS), rng.choice(EDGES)), values


def expected(rule, image, values):
    c = Case(values, image)
    result = RULES[rule](c)
    parts = ['%.3f' % result if rule == 'ppi' else str(result)]
    parts += ['%d=%d' % kv for kv in sorted(c.written.items())]
    parts += c.events
    return ' '.join(parts)


def main():
    rng = random.Random(20261228)
    todo = list(cases(rng))
    lines = ['%s %d %d %.3f %d %s' % (rule, image[0], image[1], image[2], image[3],
                                        ' '.join('%d=%d' % kv for kv in sorted(values.items())))
             for rule, image, values in todo]
    run = subprocess.run([sys.argv[1]], input='\n'.join(lines) + '\n', capture_output=True, text=True, check=True)
    got = run.stdout.split('\n')
    failures = 0
    for (rule, image, values), line, answer in zip(todo, lines, got):
        want = expected(rule, image, values)
        if answer != want:
            failures += 1
            if failures <= 15:
                print('case:  %s\nwant:  %s\ngot:   %s' % (line, want, answer))
    print('%d cases, %d differ' % (len(todo), failures))
    # The worked examples of the rules, checked by value.
    checks = [
        (expected('radius', (3072, 2048, 300.0, 0), {36: 0, 105: 1, 91: 4, 28: 1}), '1 2=24 12=24'),
        (expected('radius', (3072, 2048, 300.0, 0), {36: 0, 105: 1, 91: 4, 42: 1, 28: 1}), '1 2=24 12=2'),
        (expected('radius', (3000, 2000, 300.0, 0), {36: 1, 91: 3, 57: 2, 64: 4, 49: 4, 62: 1, 28: 0, 60: 1}),
         '1 2=10 12=15 21=10 22=15 28=1 e28:3:0'),
        (expected('output', (100, 100, 0.0, 0), {36: 1, 64: 3, 53: 5, 184: 1}), '3'),
        (expected('output', (100, 100, 2400.0, 0), {36: 1, 64: 3, 53: 0, 184: 0}), '30'),
        (expected('effect', (1, 1, 0.0, 0), {131: 8, 133: 4, 135: 4, 137: 0, 28: 0}).split()[0], '1'),
    ]
    bad = [c for c in checks if c[0] != c[1]]
    for b in bad:
        print('worked example: %s, expected %s' % b)
    fog = Case({131: 8, 133: 4, 135: 4, 28: 0}, (1, 1, 0.0, 0))
    special_effect(fog)
    want = {0: 165, 10: 0, 11: 33, 15: -100, 12: 80, 5: 80, 2: 40, 28: 1}
    if any(fog.written.get(k) != v for k, v in want.items()):
        bad.append(('fog', fog.written))
        print('Fog example differs: %s' % fog.written)
    return 1 if failures or bad else 0


if __name__ == '__main__':
    sys.exit(main())
