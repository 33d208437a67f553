"""The HSL conversions of the filters' colour stages, as their integer scales
truncate them: one transcription for every product's check."""


def rgb_to_hsl(r, g, b, scale=255.0):
    r, g, b = r / scale, g / scale, b / scale
    mx, mn = max(r, g, b), min(r, g, b)
    l = (mx + mn) / 2.0
    h = s = 0.0
    if mx != mn:
        d = mx - mn
        s = d / (mx + mn) if l < 0.5 else d / (2.0 - mx - mn)
        if r == mx:
            h = (g - b) / d
        elif g == mx:
            h = 2.0 + (b - r) / d
        else:
            h = 4.0 + (r - g) / d
        h /= 6.0
        if h < 0.0:
            h += 1.0
    return [int(h * scale), int(s * scale), int(l * scale)]


def hsl_to_rgb(h, s, l, scale=255.0):
    h, s, l = h / scale, s / scale, l / scale
    if s == 0:
        v = int(l * scale)
        return [v, v, v]
    t2 = l * (1 + s) if l <= 0.5 else l + s - l * s
    t1 = 2 * l - t2

    def wrap(x):
        return x + 1 if x < 0 else (x - 1 if x > 1 else x)

    def ch(x):
        if 6 * x < 1:
            return t1 + (t2 - t1) * 6 * x
        if 2 * x < 1:
            return t2
        if 3 * x < 2:
            return t1 + (t2 - t1) * (2 / 3 - x) * 6
        return t1

    return [int(ch(wrap(h + 1 / 3)) * scale), int(ch(wrap(h)) * scale), int(ch(wrap(h - 1 / 3)) * scale)]
