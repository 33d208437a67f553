"""The tiled, contrast-limited histogram equalisation of the black-and-white
product's grey plane, transcribed with numpy from its description: tile grid
from the detail, clip limit, black and white percentiles, the weight of the
equalised map, the shadow and highlight gammas and the bilinear blend of the
tile maps. Shared by the crosschecks of every product that calls it."""
import numpy as np


def td(a, b):
    """Integer division truncating toward zero."""
    a = np.asarray(a, dtype=np.int64)
    b = np.asarray(b, dtype=np.int64)
    q = np.floor_divide(a, b)
    r = a - q * b
    return q + ((r != 0) & ((a < 0) != (b < 0)))


def clip_histogram(h, limit):
    h = h.astype(np.int64).copy()
    excess = int(np.maximum(h - limit, 0).sum())
    incr = excess // 256
    upper = limit - incr
    for i in range(256):
        if h[i] > limit:
            h[i] = limit
        elif h[i] > upper:
            excess -= h[i] - upper
            h[i] = limit
        else:
            h[i] += incr
            excess -= incr
    start = 0
    while excess > 0 and start < 256:
        step = max(1, 256 // excess)
        i = start
        while i < 256 and excess > 0:
            if h[i] < limit:
                h[i] += 1
                excess -= 1
            i += step
        start += 1
    return h


def equalize(plane, sixteen, tiles, strength, clip, levels, blend, brighten, darken):
    hgt, wid = plane.shape
    d = max(tiles, 10)
    s = max(1, min(wid, hgt) * 10 // d)
    nx, ny = max(1, wid // s), max(1, hgt // s)
    tw, th = (wid - wid % nx) // nx, (hgt - hgt % ny) // ny
    rx, ry = wid % nx, hgt % ny
    c = np.float32(clip) / np.float32(10)
    n = tw * th
    limit = 0
    if c > 1:
        limit = max(1, int(c)) if n < 256 else max(1, int(np.float32(n) * c / np.float32(256)))
    level = np.minimum(255, plane >> 7) if sixteen else plane
    maps = {}
    for j in range(ny):
        for i in range(nx):
            tile = level[j * th: j * th + th + (ry if j == ny - 1 else 0), i * tw: i * tw + tw + (rx if i == nx - 1 else 0)]
            hist = np.bincount(tile.ravel(), minlength=256).astype(np.int64)
            p = tile.size
            lo, hi = 0, 255
            if levels > 0 and blend < 100:
                t = p * levels // 10000
                cs = np.cumsum(hist)
                lo = min(255, int(np.argmax(cs >= t)))
                cs = np.cumsum(hist[::-1])
                hi = 255 - min(255, int(np.argmax(cs >= t)))
            g = 1.0
            if brighten > 0 or darken > 0:
                cs = np.cumsum(hist[::-1])
                med = 255 - int(np.argmax(cs >= p // 2))
                if brighten > 0 and med <= 127:
                    g = (128.0 / max(med, 1)) * brighten / 100.0 + 1.0
                elif darken > 0:
                    g = 1.0 / max(1.0, (128.0 / max(255 - med, 1)) * darken / 100.0)
            if c > 1:
                if c < 17 and blend > 0:
                    hist = clip_histogram(hist, limit)
                hist = np.cumsum(hist)
            k = np.arange(256)
            v = np.zeros(256, np.int64) if hi == lo else td((k - lo) * 255, hi - lo)
            if c <= 1:
                m = v if levels > 0 else k
            else:
                e = hist * 255 // p
                m = td((100 - blend) * v + e * blend, 100) if (levels > 0 and blend < 100) else e
            if g != 1.0:
                m = np.trunc((m / 255.0) ** (1.0 / g) * 255.0 + 0.5).astype(np.int64)
            m = np.clip(m, 0, 255)
            if strength < 255:
                m = (m * strength + k * (255 - strength)) // 255
            maps[(i, j)] = m
    out = plane.copy()
    def band(b, n, t, total):
        if b == 0:
            return 0, t // 2, 0, 0
        if b == n:
            start = t // 2 + (n - 1) * t
            return start, total - start, n - 1, n - 1
        return t // 2 + (b - 1) * t, t, b - 1, b

    for bj in range(ny + 1):
        y0, h, ju, jb = band(bj, ny, th, hgt)
        for bi in range(nx + 1):
            x0, w, il, ir = band(bi, nx, tw, wid)
            if w <= 0 or h <= 0:
                continue
            lu, ru, lb, rb = maps[(il, ju)], maps[(ir, ju)], maps[(il, jb)], maps[(ir, jb)]
            yy, xx = np.mgrid[0:h, 0:w]
            sub = plane[y0:y0 + h, x0:x0 + w]
            v = level[y0:y0 + h, x0:x0 + w]
            r = ((rb[v] * xx + lb[v] * (w - xx)) * yy + (lu[v] * (w - xx) + ru[v] * xx) * (h - yy)) // (w * h)
            r = np.minimum(255, r)
            res = np.minimum(32768, r * 128 + (sub - (sub >> 7) * 128)) if sixteen else r
            out[y0:y0 + h, x0:x0 + w] = np.where(v == 0, sub, res)
    return out
