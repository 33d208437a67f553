#!/usr/bin/python3
"""Compares the grey conversions with numpy transcriptions of each weighting and
the automatic 1-bit thresholds with OpenCV and scikit-image.
Usage: tone_check.py <tone_driver>"""
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import cv2
import numpy as np
from skimage import filters

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-tone-")
atexit.register(shutil.rmtree, TMP, True)
rng = np.random.default_rng(22)
failures = []


def run(op, img, flags=0, *params):
    h, w = img.shape[:2]
    ch = img.shape[2] if img.ndim == 3 else 1
    kind = "u16" if img.dtype == np.uint16 else "u8"
    src, dst = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    img.tofile(src)
    subprocess.run([DRIVER, op, src, dst, str(w), str(h), str(ch), kind, str(flags)] + [str(p) for p in params],
                   check=True)
    out_type = {"count": np.uint8, "unused": np.uint8, "firstn": np.uint8, "bestfit": np.uint8, "onebit": np.uint8, "threshold": np.uint8, "to8": np.uint8, "to16": np.uint16, "unpack": np.uint8,
                "pack": np.uint8}.get(op, img.dtype)
    return np.fromfile(dst, dtype=out_type)


def check(name, ok, detail=""):
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


def rgb_of(img, flags):
    s = img[..., :3].astype(np.uint64)
    return (s[..., 2], s[..., 1], s[..., 0]) if flags & 1 else (s[..., 0], s[..., 1], s[..., 2])


# ---- grey conversions: every weighting, both depths, both orders, 3 and 4 samples ----
for dtype, top in ((np.uint8, 256), (np.uint16, 65536)):
    mask = np.uint64(top - 1)
    for ch in (3, 4):
        img = rng.integers(0, top, size=(23, 31, ch), dtype=np.uint64).astype(dtype)
        img.flat[:ch] = top - 1
        for flags in (0, 1):
            r, g, b = rgb_of(img, flags)
            tag = f"{dtype.__name__} ch{ch} flags{flags}"
            want = ((g * 601 + r * 306 + b * 117) >> np.uint64(10)).astype(dtype)
            got = run("single", img, flags).reshape(want.shape)
            check(f"single fixed {tag}", np.array_equal(got, want))

            want = np.trunc(g.astype(np.float64) * 0.587 + r * 0.299 + b * 0.114).astype(dtype)
            got = run("inplace", img, flags).reshape(img.shape)
            ok = all(np.array_equal(got[..., c], want) for c in range(3))
            if ch == 4:
                ok = ok and np.array_equal(got[..., 3], img[..., 3])
            check(f"in place fixed {tag}", ok)

            for wr, wg, wb in ((0.299, 0.587, 0.114), (0.2126, 0.7152, 0.0722), (1.0, 1.0, 1.0), (0.5, 0.25, 0.0)):
                k = [np.uint64(np.int64(x * 1024.0)) for x in (wr, wg, wb)]
                v = ((r * k[0] + g * k[1] + b * k[2]) & np.uint64(0xFFFFFFFF)) >> np.uint64(10)
                want = (v & mask).astype(dtype)
                got = run("singleweighted", img, flags, wr, wg, wb).reshape(want.shape)
                check(f"single weighted {wr},{wg},{wb} {tag}", np.array_equal(got, want))
                got = run("weighted", img, flags, wr, wg, wb).reshape(img.shape)
                check(f"in place weighted {wr},{wg},{wb} {tag}",
                      all(np.array_equal(got[..., c], want) for c in range(3)))

# ---- automatic thresholds ----
def bimodal(w, h, a, b, spread):
    base = np.where(rng.random((h, w)) < 0.4, a, b)
    return np.clip(base + rng.normal(0, spread, (h, w)), 0, 255).astype(np.uint8)


def threshold(img, mode, arg=0):
    h, w = img.shape
    return int(run("threshold", img, 0, mode, arg).view(np.uint32)[0])


def cross_entropy(img):
    """Minimum cross entropy over bins 1..255 (bin 0 takes no part)."""
    h = np.bincount(img.ravel(), minlength=256).astype(np.float64)
    i = np.arange(256, dtype=np.float64)
    n1, m = h[1:].sum(), (i * h)[1:].sum()
    mu = m / n1
    ih = i * h
    with np.errstate(divide="ignore", invalid="ignore"):
        def part(lo, hi, mean):
            if mean == 0:
                return 0.0
            sel = slice(lo, hi)
            terms = np.where(h[sel] > 0, np.log(i[sel] / mean) * ih[sel], 0.0)
            return float(terms.sum())
        best, t = part(1, 256, mu), 1
        for k in range(2, 256):
            c0, m0 = h[1:k].sum(), ih[1:k].sum()
            mu0 = m0 / c0 if c0 else 0.0
            mu1 = (m - m0) / (n1 - c0) if n1 != c0 else 0.0
            e = part(k, 256, mu1) + part(1, k, mu0)
            if e < best:
                best, t = e, k
    return min(t, 254)


images = [bimodal(101, 67, 60, 170, 18), bimodal(64, 64, 30, 90, 25), bimodal(257, 9, 120, 220, 10),
          rng.integers(0, 256, (40, 40), dtype=np.uint8)]
for i, img in enumerate(images):
    # The reported value is T + 1: the lowest grey that becomes 1.
    t_cv, _ = cv2.threshold(img, 0, 255, cv2.THRESH_BINARY + cv2.THRESH_OTSU)
    t = threshold(img, 4) - 1
    check(f"otsu image {i} vs cv2", t == int(t_cv), f"(library {t}, cv2 {int(t_cv)})")
    t_sk = filters.threshold_otsu(img)
    check(f"otsu image {i} vs skimage", t == int(t_sk), f"(library {t}, skimage {t_sk})")
    check(f"mean image {i}", threshold(img, 2) - 1 == int(img.astype(np.int64).sum() // img.size))
    # Iterative class means and minimum cross entropy are close relatives of
    # skimage's isodata and Li; their stopping rules differ, so loosely.
    t_iso = filters.threshold_isodata(img)
    t = threshold(img, 3) - 1
    check(f"isodata image {i}", abs(t - t_iso) <= 2, f"(library {t}, skimage {t_iso})")
    t = threshold(img, 9) - 1
    want = cross_entropy(img)
    check(f"minimum cross entropy image {i}", t == want, f"(library {t}, transcription {want})")
    hist = np.bincount(img.ravel(), minlength=256)
    for arg in (1, 2500, 5000, 9999, 10000):
        target = np.trunc(arg / 100.0 / 100.0 * img.size)
        want = int(np.argmax(np.cumsum(hist) >= target))
        check(f"percentile {arg} image {i}", threshold(img, 6, arg) == min(want + 1, 255))

# ---- packing: every mode's bits are img >= T + 1, odd widths padded per row ----
for w in (1, 7, 9, 33):
    img = bimodal(w, 5, 70, 180, 30)
    for mode in range(0, 15):
        if mode == 8:
            continue
        cut = threshold(img, mode, 100)
        got = run("onebit", img, 0, mode, 100).reshape(5, (w + 7) // 8)
        want = np.packbits((img >= cut).astype(np.uint8), axis=1)
        check(f"packed mode {mode} width {w}", np.array_equal(got, want))

# ---- adaptive: a transcription of the serpentine moving average ----
img = bimodal(45, 11, 80, 160, 40)
arg = 1500
k, s = (100 - arg / 100.0) / 100.0, float(int(45 * 0.125))
total = s * 127.0
mean = total / s
bits = np.zeros_like(img)
for y in range(img.shape[0]):
    xs = range(45) if y % 2 == 0 else range(44, -1, -1)
    for x in xs:
        v = float(img[y, x])
        total = total - mean + v
        mean = total / s
        bits[y, x] = 0 if mean * k > v else 1
got = run("onebit", img, 0, 8, arg).reshape(11, 6)
check("adaptive serpentine", np.array_equal(got, np.packbits(bits, axis=1)))

# ---- error diffusion: a transcription of the kernel and the serpentine order ----
def diffuse(img, pal, kind, limit, bgr):
    h, w, _ = img.shape
    planes = pal[:, [0, 1, 2]] if bgr else pal[:, [2, 1, 0]]  # entries are b, g, r
    cache = {}
    cur = np.zeros((w + 2, 3), np.int64)
    nxt = np.zeros((w + 2, 3), np.int64)
    out = np.zeros((h, w), np.uint8)
    for y in range(h):
        d = -1 if y % 2 else 1
        for x in (range(w - 1, -1, -1) if y % 2 else range(w)):
            a = cur[x + 1]
            corr = (a + 8) >> 4 if kind else a >> 1
            s_ = np.clip(img[y, x].astype(np.int64) + corr, 0, 255)
            cell = (s_[0] >> 3) << 10 | (s_[1] >> 3) << 5 | (s_[2] >> 3)
            if cell not in cache:
                dist = ((planes.astype(np.int64) - s_) ** 2).sum(axis=1)
                cache[cell] = int(np.argmin(dist)) if len(planes) else 0
            k = cache[cell]
            out[y, x] = k
            e = np.clip(s_ - planes[k].astype(np.int64), -limit, limit)
            if kind:
                cur[x + 1 + d] += 7 * e
                nxt[x + 1 - d] += 3 * e
                nxt[x + 1] += 5 * e
                nxt[x + 1 + d] += e
            else:
                cur[x + 1 + d] += e
                nxt[x + 1] += e
        cur, nxt = nxt, np.zeros((w + 2, 3), np.int64)
    return out


def run_dither(img, pal, kind, limit, flags):
    path = os.path.join(TMP, "pal.raw")
    full = np.zeros((256, 4), np.uint8)
    full[: len(pal), :3] = pal
    full.tofile(path)
    return run("dither", img, flags, path, len(pal), kind, limit).reshape(img.shape[:2])


grad = np.zeros((29, 41, 3), np.uint8)
grad[..., 0] = np.linspace(0, 255, 41)[None, :]
grad[..., 1] = np.linspace(0, 255, 29)[:, None]
grad[..., 2] = rng.integers(0, 256, (29, 41))
pal8 = rng.integers(0, 256, (8, 3), dtype=np.uint8)
for kind, limit, flags in ((1, 20, 0), (1, 255, 0), (0, 255, 0), (0, 40, 1), (1, 0, 0), (7, 200, 1)):
    want = diffuse(grad, pal8, kind, limit, flags & 1)
    got = run_dither(grad, pal8, kind, limit, flags)
    check(f"diffusion kind {kind} limit {limit} flags {flags}", np.array_equal(got, want),
          f"({int((got != want).sum())} indices differ)")


# ---- colour cube palette: a transcription, and loosely against PIL's median cut ----
def cube_palette(img, colours, bgr):
    px = img.reshape(-1, img.shape[-1])[:, :3].astype(np.int64)
    idx = np.zeros(len(px), np.int64)
    for b in range(7, 2, -1):
        idx = idx * 8 + ((px[:, 0] >> b) & 1) * 4 + ((px[:, 1] >> b) & 1) * 2 + ((px[:, 2] >> b) & 1)
    nodes = [dict() for _ in range(6)]  # level -> index -> [s0, s1, s2, own, subtree, mask]

    def node(l, i):
        return nodes[l].setdefault(i, [0, 0, 0, 0, 0, 0])

    for i in np.unique(idx):
        sel = px[idx == i]
        n = node(5, int(i))
        n[0:4] = [int(sel[:, 0].sum()), int(sel[:, 1].sum()), int(sel[:, 2].sum()), len(sel)]
    heap = [None]
    for i in sorted(nodes[5]):
        leaf = nodes[5][i]
        heap.append((5, i))
        leaf[4] = leaf[3]
        j = i
        for l in range(4, -1, -1):
            p = node(l, j >> 3)
            p[4] += leaf[3]
            p[5] |= 1 << (j & 7)
            j >>= 3

    def key(e):
        return nodes[e[0]][e[1]][4]

    def sift(i):
        moving = heap[i]
        while 2 * i < len(heap):
            c = 2 * i
            if c + 1 < len(heap) and key(heap[c + 1]) < key(heap[c]):
                c += 1
            if key(moving) <= key(heap[c]):
                break
            heap[i] = heap[c]
            i = c
        heap[i] = moving

    for i in range(len(heap) - 1, 0, -1):
        sift(i)
    target = min(colours, 256)
    while len(heap) - 1 > target:
        l, i = heap[1]
        n = nodes[l][i]
        pl, pi = (l - 1, i >> 3) if l else (0, 0)
        p = node(pl, pi)
        if p[3]:
            last = heap.pop()
            if len(heap) > 1:
                heap[1] = last
        else:
            heap[1] = (pl, pi)
        for c in range(4):
            p[c] += n[c]
        p[5] &= ~(1 << (i & 7))
        if len(heap) > 1:
            sift(1)
    planes = []

    def walk(l, i):
        n = nodes[l].get(i)
        if n is None:
            return
        if l < 5:
            for c in range(7, -1, -1):
                if n[5] & (1 << c):
                    walk(l + 1, i * 8 + c)
        if n[3]:
            planes.append([(n[c] + n[3] // 2) // n[3] for c in range(3)])

    walk(0, 0)
    pal = np.zeros((target, 3), np.int64)
    for k, pl in enumerate(planes[:target]):
        pal[k] = pl if bgr else pl[::-1]  # stored b, g, r
    return len(heap) - 1, pal


def run_palette(img, colours, flags=0):
    raw = run("palette", img, flags, colours)
    count = int(raw[:4].view(np.uint32)[0])
    return count, raw[4:].reshape(256, 4)[:, :3].astype(np.int64)


photo = np.clip(cv2.GaussianBlur(rng.integers(0, 256, (48, 64, 3), dtype=np.uint8), (0, 0), 3).astype(np.int64) * 3
                - 250, 0, 255).astype(np.uint8)
for colours in (2, 16, 64, 256):
    for flags in (0, 1):
        count, pal = run_palette(photo, colours, flags)
        want_count, want = cube_palette(photo, colours, flags & 1)
        check(f"cube palette {colours} flags {flags}", count == want_count and np.array_equal(pal[: len(want)], want),
              f"(count {count}, transcription {want_count})")
    # Loosely: the mean error of mapping onto our palette is close to PIL's median cut.
    from PIL import Image
    q = Image.fromarray(photo).quantize(colors=colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    pil_pal = np.array(q.getpalette()[: 3 * colours], np.int64).reshape(-1, 3)
    pil_err = np.abs(np.array(q.convert("RGB"), np.int64) - photo).mean()
    count, pal = run_palette(photo, colours)
    ours = run_dither(photo, pal[:count].astype(np.uint8), 0, 0, 0)
    our_rgb = pal[:count, ::-1][ours]
    our_err = np.abs(our_rgb - photo).mean()
    check(f"cube palette {colours} vs PIL median cut", our_err <= pil_err * 1.6 + 2.0,
          f"(mean error {our_err:.2f}, PIL {pil_err:.2f})")

# ---- RGBA median cut without dithering: a transcription ----
def median_cut(img, colours, bgra):
    px = img.reshape(-1, 4).astype(np.int64)
    maxval = 255
    while True:
        uniq, first, counts = np.unique(px, axis=0, return_index=True, return_counts=True)
        if len(uniq) <= 32767:
            break
        newmax = maxval >> 1
        px = (px * newmax + maxval // 2) // maxval
        maxval = newmax
    # The colour list: bucket by bucket, each bucket newest first.
    bucket = (33023 * uniq[:, 0] + 30013 * uniq[:, 1] + 27011 * uniq[:, 2] + 24007 * uniq[:, 3]) % 20023
    order = np.lexsort((-first, bucket))
    cols, cnts = uniq[order], counts[order]
    new = min(len(cols), colours)
    boxes = [[0, len(cols), len(px)]]
    while len(boxes) < new:
        pick = next((b for b in boxes if b[1] >= 2), None)
        if pick is None:
            break
        f, n, pixels = pick
        seg = cols[f:f + n]
        rng_ = seg.max(axis=0) - seg.min(axis=0)
        if rng_[3] >= rng_[0] and rng_[3] >= rng_[1] and rng_[3] >= rng_[2]:
            ch = 3
        elif rng_[0] >= rng_[1] and rng_[0] >= rng_[2]:
            ch = 0
        elif rng_[1] < rng_[2]:
            ch = 2
        else:
            ch = 1
        o = np.argsort(seg[:, ch], kind="stable")
        cols[f:f + n], cnts[f:f + n] = seg[o], cnts[f:f + n][o]
        lower, i = int(cnts[f]), 1
        while i < n - 1 and lower < pixels // 2:
            lower += int(cnts[f + i])
            i += 1
        pick[1], pick[2] = i, lower
        boxes.append([f + i, n - i, pixels - lower])
        boxes.sort(key=lambda b: -b[2])
    cmap = np.array([(cols[f:f + n] * cnts[f:f + n, None]).sum(axis=0) // cnts[f:f + n].sum() for f, n, _ in boxes])
    remap, low, high = np.zeros(len(cmap), np.int64), 0, len(cmap) - 1
    for k in range(len(cmap)):
        if cmap[k, 3] == maxval:
            remap[k], high = high, high - 1
        else:
            remap[k], low = low, low + 1
    scaled = (cmap * 255 + maxval // 2) // maxval if maxval < 255 else cmap
    pal = np.zeros((256, 4), np.int64)
    pal[remap] = scaled[:, [0, 1, 2, 3]] if bgra else scaled[:, [2, 1, 0, 3]]
    d = ((px[:, None, :] - cmap[None, :, :]) ** 2).sum(axis=2)
    return len(cmap), pal, remap[np.argmin(d, axis=1)].reshape(img.shape[:2]), maxval


def run_median_cut(img, colours, flags=0):
    raw = run("mediancut", img, flags, colours)
    return (int(raw[:4].view(np.uint32)[0]), raw[4:1028].reshape(256, 4).astype(np.int64),
            raw[1028:].reshape(img.shape[:2]))


rgba = np.concatenate([photo, np.where(rng.random((48, 64, 1)) < 0.2, 0, 255).astype(np.uint8)], axis=2)
rgba[:4, :4, 3] = 128
wide = rng.integers(0, 256, (200, 200, 4), dtype=np.uint8)  # 40000 colours: the resolution drops
for name, img, colours, flags in (("photo", rgba, 64, 0), ("photo", rgba, 256, 1), ("photo", rgba, 7, 0),
                                  ("40000 colours", wide, 128, 0)):
    count, pal, idx = run_median_cut(img, colours, flags)
    want_count, want_pal, want_idx, maxval = median_cut(img, colours, flags & 1)
    check(f"median cut {name} {colours} flags {flags} (maxval {maxval})",
          count == want_count and np.array_equal(pal, want_pal) and np.array_equal(idx, want_idx),
          f"(count {count} vs {want_count}, {int((idx != want_idx).sum())} indices differ)")
# Loosely against PIL's quantiser of the same RGBA image.
from PIL import Image
count, pal, idx = run_median_cut(rgba, 64)
ours = np.abs(pal[idx][..., [2, 1, 0, 3]] - rgba).mean()
q = Image.fromarray(rgba, "RGBA").quantize(colors=64, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
pil = np.abs(np.array(q.convert("RGBA"), np.int64) - rgba).mean()
check("median cut vs PIL quantiser", ours <= pil * 1.6 + 2.0, f"(mean error {ours:.2f}, PIL {pil:.2f})")

# ---- depth conversions and row packing: exhaustive tables ----
every16 = np.arange(65536, dtype=np.uint16).reshape(256, 256, 1)
lo, hi = (every16 & 0xFF).astype(np.int64), (every16 >> 8).astype(np.int64)
want = (hi + ((lo - hi) > 128)).astype(np.uint8)
check("16 to 8 bits, every value", np.array_equal(run("to8", every16, 0, 16).reshape(want.shape), want))
check("16 to 8 bits, first byte, every value",
      np.array_equal(run("to8", every16, 1, 16).reshape(want.shape), lo.astype(np.uint8)))
for bits in range(9, 16):
    top = (every16 >> (bits - 8)).astype(np.uint8)
    check(f"{bits} bits to 8, every value", np.array_equal(run("to8", every16, 0, bits).reshape(top.shape), top))
every8 = np.arange(256, dtype=np.uint8).reshape(16, 16, 1)
check("8 to 16 bits, every value",
      np.array_equal(run("to16", every8).reshape(every8.shape), every8.astype(np.uint16) * 257))
check("16-bit byte swap, every value",
      np.array_equal(run("byteswap", every16).reshape(every16.shape), every16.byteswap()))
bytes_ = np.arange(256, dtype=np.uint8).reshape(1, 256)
for bpp in (1, 2, 4, 8):
    per = 8 // bpp
    shifts = np.arange(per - 1, -1, -1) * bpp
    samples = ((bytes_[0][:, None] >> shifts[None, :]) & ((1 << bpp) - 1)).astype(np.uint8).reshape(1, -1)
    check(f"unpack {bpp}-bit, every byte", np.array_equal(run("unpack", bytes_, 0, bpp).reshape(samples.shape), samples))
    check(f"pack {bpp}-bit, every byte", np.array_equal(run("pack", samples, 0, bpp).reshape(bytes_.shape), bytes_))
    # Odd widths: each row padded to a whole byte with zero bits.
    for w in (1, 3, 5, 7, 9, 13):
        img = rng.integers(0, 1 << bpp, (3, w), dtype=np.uint8)
        bits = ((img[..., None] >> np.arange(bpp - 1, -1, -1)) & 1).reshape(3, -1).astype(np.uint8)
        check(f"pack {bpp}-bit width {w}",
              np.array_equal(run("pack", img, 0, bpp).reshape(3, -1), np.packbits(bits, axis=1)))

# ---- colour counting, first unused, first N and palette fitting ----
def u32(raw):
    return int(raw[:4].view(np.uint32)[0])


few = rng.integers(0, 6, (70, 90, 4), dtype=np.uint8) * 51
many = rng.integers(0, 256, (300, 400, 3), dtype=np.uint8)
for name, img in (("few", few), ("few rgb", few[..., :3].copy()), ("many", many)):
    keys = img[..., 0].astype(np.int64) << 16 | img[..., 1].astype(np.int64) << 8 | img[..., 2]
    for flags in (0, 1):
        got = u32(run("count", img, flags))
        want = len(np.unique(keys))
        check(f"count {name} flags {flags}", got == want, f"({got} vs numpy {want})")
    ukeys = np.unique(img[..., 0].astype(np.int64) | img[..., 1].astype(np.int64) << 8 | img[..., 2].astype(np.int64) << 16)
    gaps = np.setdiff1d(np.arange(len(ukeys) + 1), ukeys)
    check(f"first unused {name}", u32(run("unused", img, 1)) == int(gaps[0]))
    for n in (1, 7, 64):
        raw = run("firstn", img[..., :3].copy(), 0, n)
        count = u32(raw)
        flat = img[..., :3].reshape(-1, 3)
        _, first = np.unique(keys.ravel(), return_index=True)
        want = flat[np.sort(first)[:n]]
        got = raw[4:].reshape(-1, 4)[:count, [2, 1, 0]]
        check(f"first {n} colours {name}", count == len(want) and np.array_equal(got, want))
ramp = np.zeros((1, 256, 3), np.uint8)
ramp[0, :, 0] = np.arange(256)
check("first unused after a ramp of byte 0", u32(run("unused", ramp)) == 256)

pal = rng.integers(0, 256, (37, 3), dtype=np.uint8)  # r, g, b
palfile = os.path.join(TMP, "fit.raw")
full = np.zeros((256, 4), np.uint8)
full[:37, :3] = pal[:, ::-1]
full.tofile(palfile)
for flags in (0, 1):
    src = many[:50, :60].copy()
    rgb = src[..., ::-1] if flags else src
    d = ((rgb.astype(np.int64)[:, :, None, :] - pal.astype(np.int64)[None, None]) ** 2).sum(axis=3)
    got = run("bestfit", src, flags, palfile, 37).reshape(50, 60)
    check(f"best fit flags {flags}", np.array_equal(got, np.argmin(d, axis=2)))

print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
