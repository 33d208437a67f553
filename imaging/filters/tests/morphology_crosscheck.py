#!/usr/bin/python3
"""Checks the morphology exports against scipy.ndimage, OpenCV and numpy
transcriptions, exactly. Usage: morphology_crosscheck.py <morphology_driver>"""
import os
import subprocess
import sys
import shutil
import atexit
import tempfile

import cv2
import numpy as np
from scipy import ndimage

DRIVER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="rg-morpho-")
atexit.register(shutil.rmtree, TMP, True)
rng = np.random.default_rng(20261228)
failures = []


def run(op, image, elements, *args):
    src, dst = os.path.join(TMP, "in.raw"), os.path.join(TMP, "out.raw")
    with open(src, "wb") as f:
        f.write(np.ascontiguousarray(image, dtype=np.uint8).tobytes())
        for e in elements:
            f.write(np.ascontiguousarray(e, dtype="<u4").tobytes())
    r = subprocess.run([DRIVER, op, src, dst] + [str(a) for a in args], capture_output=True, text=True)
    if r.returncode != 0:
        failures.append(f"{op} {args}: {r.stderr.strip()}")
        return None
    return np.fromfile(dst, dtype=np.uint8)


def check(name, ok, detail=""):
    print(f"{'ok' if ok else 'FAIL':4} {name} {detail}")
    if not ok:
        failures.append(name)


# ---- Grey: numpy transcription of the window scan (the early exit cannot change a maximum) ----

def grey_ref(img, el, flat, dilate):
    n = el.shape[0]
    h = n // 2
    H, W = img.shape
    pad = np.pad(img.astype(np.int64), h, mode="edge")
    best = np.full(img.shape, 0 if dilate else 255, dtype=np.int64)
    for i in range(n):
        for j in range(n):
            e = int(el[i, j])
            if flat and e == 0:
                continue
            p = pad[i:i + H, j:j + W]
            v = p if flat else (p + e if dilate else p - e)
            best = np.maximum(best, v) if dilate else np.minimum(best, v)
    return np.clip(best, 0, 255).astype(np.uint8)


def grey(op, img, el, flags):
    out = run(op, img, [el], img.shape[1], img.shape[0], el.shape[0], flags)
    return None if out is None else out.reshape(img.shape)


for (H, W) in [(23, 31), (64, 5), (1, 17), (9, 1)]:
    img = rng.integers(0, 256, (H, W), dtype=np.uint8)
    for n in [1, 3, 5, 7]:
        flat_el = (rng.random((n, n)) < 0.6).astype(np.uint32) * rng.integers(1, 9, (n, n)).astype(np.uint32)
        flat_el[n // 2, n // 2] = 1
        mask = (flat_el != 0).astype(np.uint8)
        d = grey("DilationGray", img, flat_el, 1)
        e = grey("ErosionGray", img, flat_el, 1)
        cvd = cv2.dilate(img, mask, borderType=cv2.BORDER_REPLICATE)
        cve = cv2.erode(img, mask, borderType=cv2.BORDER_REPLICATE)
        spd = ndimage.grey_dilation(img, footprint=mask[::-1, ::-1].astype(bool), mode="nearest")
        spe = ndimage.grey_erosion(img, footprint=mask.astype(bool), mode="nearest")
        tag = f"{W}x{H} n={n}"
        check(f"flat dilation = cv2.dilate {tag}", d is not None and np.array_equal(d, cvd))
        check(f"flat dilation = grey_dilation(mirrored) {tag}", d is not None and np.array_equal(d, spd))
        check(f"flat erosion = cv2.erode {tag}", e is not None and np.array_equal(e, cve))
        check(f"flat erosion = grey_erosion {tag}", e is not None and np.array_equal(e, spe))
        # Non-flat: heights added / subtracted, saturated at 0 and 255.
        raised = rng.integers(0, 40, (n, n)).astype(np.uint32)
        if n == 3:
            raised[0, 0] = 300  # saturates every pixel it reaches
        nd = grey("DilationGray", img, raised, 0)
        ne = grey("ErosionGray", img, raised, 0)
        spnd = np.clip(ndimage.grey_dilation(img.astype(np.int64), structure=raised[::-1, ::-1].astype(np.int64),
                                             mode="nearest"), 0, 255)
        spne = np.clip(ndimage.grey_erosion(img.astype(np.int64), structure=raised.astype(np.int64),
                                            mode="nearest"), 0, 255)
        check(f"non-flat dilation = grey_dilation(structure) {tag}", nd is not None and np.array_equal(nd, spnd))
        check(f"non-flat erosion = grey_erosion(structure) {tag}", ne is not None and np.array_equal(ne, spne))
        check(f"non-flat both = transcription {tag}", nd is not None and ne is not None and
              np.array_equal(nd, grey_ref(img, raised, False, True)) and
              np.array_equal(ne, grey_ref(img, raised, False, False)))
        # Composites from the references.
        for flags, f in [(1, True), (0, False)]:
            el = flat_el if f else raised
            dil = grey_ref(img, el, f, True)
            ero = grey_ref(img, el, f, False)
            opening = grey_ref(ero, el, f, True)
            closing = grey_ref(dil, el, f, False)
            want = {
                "OpenGray": opening,
                "CloseGray": closing,
                "GradientGray": ((dil.astype(np.int64) - ero) & 0xFF).astype(np.uint8),
            }
            for op, ref in want.items():
                got = grey(op, img, el, flags)
                check(f"{op} flags={flags} {tag}", got is not None and np.array_equal(got, ref))
            white = grey("TophatGray", img, el, flags)
            black = grey("TophatGray", img, el, flags | 2)
            check(f"white top-hat flags={flags} {tag}", white is not None and np.array_equal(
                white, np.maximum(img.astype(np.int64) - opening, 0).astype(np.uint8)))
            check(f"black top-hat flags={flags} {tag}", black is not None and np.array_equal(
                black, np.maximum(closing.astype(np.int64) - img, 0).astype(np.uint8)))

# A taller image than 5 x threads rows goes through the pool; 0x100000 keeps it on the thread.
big = rng.integers(0, 256, (300, 77), dtype=np.uint8)
el = np.ones((5, 5), dtype=np.uint32)
el[0, 4] = 0
check("pooled dilation = cv2.dilate", np.array_equal(grey("DilationGray", big, el, 1),
                                                      cv2.dilate(big, el.astype(np.uint8),
                                                                 borderType=cv2.BORDER_REPLICATE)))
check("single-thread erosion = cv2.erode", np.array_equal(grey("ErosionGray", big, el, 0x100001),
                                                          cv2.erode(big, el.astype(np.uint8),
                                                                    borderType=cv2.BORDER_REPLICATE)))


# ---- 1-bit: unpacked images, edge padding for the clamped border ----

def unpack(packed, W, H):
    return np.unpackbits(packed.reshape(H, -1), axis=1)[:, :W].astype(bool)


def padded_op(fn, img, hh, hw, *structs):
    pad = np.pad(img, ((hh, hh), (hw, hw)), mode="edge")
    r = fn(pad, *structs)
    return r[hh:hh + img.shape[0], hw:hw + img.shape[1]]


def tail_bits(packed, W, H):
    rows = packed.reshape(H, -1)
    if W % 8 == 0:
        return np.zeros(H, dtype=np.uint8)
    return rows[:, -1] & np.uint8((1 << (8 - W % 8)) - 1)


def erosion_ref(img, el):
    eh, ew = el.shape
    return padded_op(lambda p, s: ndimage.binary_erosion(p, structure=s), img, eh // 2, ew // 2, el != 0)


def dilation_ref(img, el):
    eh, ew = el.shape
    s = (el == 1)
    if not s.any():
        return np.zeros_like(img)
    return padded_op(lambda p, t: ndimage.binary_dilation(p, structure=t[::-1, ::-1]), img, eh // 2, ew // 2, s)


KEEP = 0x5A
for (H, W) in [(13, 9), (20, 31), (7, 16), (1, 12), (40, 3)]:
    img = rng.random((H, W)) < 0.55
    packed = np.packbits(img, axis=1)
    for (eh, ew) in [(1, 1), (3, 3), (3, 5), (5, 3), (1, 7)]:
        el = rng.integers(0, 3, (eh, ew)).astype(np.uint32)  # entries 0, 1 and 2
        el[eh // 2, ew // 2] = 1
        tag = f"{W}x{H} el={ew}x{eh}"
        want_tail = tail_bits(np.full(packed.shape, KEEP, np.uint8), W, H)
        d = run("Dilation1Bit", packed, [el], W, H, ew, eh, 0)
        e = run("Erosion1Bit", packed, [el], W, H, ew, eh, 0)
        dref, eref = dilation_ref(img, el), erosion_ref(img, el)
        check(f"1-bit dilation = binary_dilation {tag}", d is not None and np.array_equal(unpack(d, W, H), dref))
        check(f"1-bit erosion = binary_erosion {tag}", e is not None and np.array_equal(unpack(e, W, H), eref))
        for op, ref in [("Open1Bit", dilation_ref(eref, el)), ("Close1Bit", erosion_ref(dref, el)),
                        ("Boundary1Bit", img & ~eref)]:
            got = run(op, packed, [el], W, H, ew, eh, 0)
            check(f"{op} {tag}", got is not None and np.array_equal(unpack(got, W, H), ref) and
                  np.array_equal(tail_bits(got, W, H), want_tail))
        check(f"tail bits kept {tag}", d is not None and e is not None and
              np.array_equal(tail_bits(d, W, H), want_tail) and np.array_equal(tail_bits(e, W, H), want_tail))
        bg = rng.integers(0, 2, (3, 3)).astype(np.uint32)
        hm = run("HitOrMiss1Bit", packed, [el, bg], W, H, ew, eh, 3, 3, 0)
        pad_h, pad_w = max(eh // 2, 1), max(ew // 2, 1)
        pad = np.pad(img, ((pad_h, pad_h), (pad_w, pad_w)), mode="edge")
        s1 = np.zeros((2 * pad_h + 1, 2 * pad_w + 1), bool)
        s1[pad_h - eh // 2:pad_h + eh // 2 + 1, pad_w - ew // 2:pad_w + ew // 2 + 1] = el != 0
        s2 = np.zeros_like(s1)
        s2[pad_h - 1:pad_h + 2, pad_w - 1:pad_w + 2] = bg != 0
        if not s2.any():
            s2ref = np.ones_like(img)
            hmref = erosion_ref(img, el) & s2ref
        else:
            hmref = ndimage.binary_hit_or_miss(pad, structure1=s1, structure2=s2)[pad_h:pad_h + H, pad_w:pad_w + W]
        check(f"hit-or-miss = binary_hit_or_miss {tag}", hm is not None and np.array_equal(unpack(hm, W, H), hmref)
              and not tail_bits(hm, W, H).any())


# Thinning: numpy transcription of the passes over the packed bytes.
def thin_ref(packed, W, H, fgs, bgs, iterations):
    out = np.full(packed.shape, KEEP, np.uint8)
    if iterations == 0:
        return out
    R = packed.copy()
    for _ in range(iterations):
        for fg, bg in zip(fgs, bgs):
            img = unpack(R, W, H)
            hm = erosion_ref(img, fg) & erosion_ref(~img, bg)
            T = np.packbits(hm, axis=1).reshape(-1)
            R = R & ~T
        if np.array_equal(out, R):
            return out
        out = R.copy()
    return out


# The eight classic thinning pairs (hit = 1 in fg, miss = 1 in bg).
base_fg = [np.array([[0, 0, 0], [0, 1, 0], [1, 1, 1]]), np.array([[0, 0, 0], [1, 1, 0], [0, 1, 0]])]
base_bg = [np.array([[1, 1, 1], [0, 0, 0], [0, 0, 0]]), np.array([[0, 1, 1], [0, 0, 1], [0, 0, 0]])]
fgs, bgs = [], []
for k in range(4):
    for f, b in zip(base_fg, base_bg):
        fgs.append(np.rot90(f, k).astype(np.uint32))
        bgs.append(np.rot90(b, k).astype(np.uint32))
for (H, W) in [(24, 21), (16, 40)]:
    img = np.zeros((H, W), bool)
    img[3:H - 3, 4:W - 4] = True
    img |= rng.random((H, W)) < 0.1
    packed = np.packbits(img, axis=1).reshape(-1)
    for iterations in [0, 1, 3, 50]:
        got = run("Thinning1Bit", packed, fgs + bgs, W, H, 3, 3, len(fgs), iterations, 0)
        want = thin_ref(packed, W, H, fgs, bgs, iterations)
        check(f"thinning {W}x{H} iterations={iterations}", got is not None and np.array_equal(got, want))

print(f"{len(failures)} failures")
for f in failures[:20]:
    print("  ", f)
sys.exit(1 if failures else 0)
