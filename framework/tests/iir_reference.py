"""The framework's recursive Gaussian blur of a numbered array, transcribed
with numpy from its description: the Young and van Vliet coefficients of
q = radius / 10, the warm-up of p steps, the forward and the backward pass of
every line, each stored value truncated and clamped while the recursion keeps
its doubles; rows first, then columns. Every line of a pass runs side by side
in one array. Each step divides its sum of the three previous outputs by b0,
as the description writes it; with ratios the powers of q are repeated
products, left to right, and the three b / b0 are formed once instead (the
same values in exact arithmetic, a rounding apart in doubles)."""
import numpy as np


def _pass(lines, r10, p, mode, top, ratios):
    """Blurs lines (an int64 array, one line a row) in place."""
    q = r10 / 10.0
    if ratios:
        b0 = 1.57825 + 2.44413 * q + 1.4281 * q * q + 0.422205 * q * q * q
        b1 = 2.44413 * q + 2.85619 * q * q + 1.26661 * q * q * q
        b2 = -(1.4281 * q * q + 1.26661 * q * q * q)
        b3 = 0.422205 * q * q * q
    else:
        b0 = 1.57825 + 2.44413 * q + 1.4281 * q ** 2 + 0.422205 * q ** 3
        b1 = 2.44413 * q + 2.85619 * q ** 2 + 1.26661 * q ** 3
        b2 = -(1.4281 * q ** 2 + 1.26661 * q ** 3)
        b3 = 0.422205 * q ** 3
    B = 1 - (b1 + b2 + b3) / b0
    n = lines.shape[1]
    w = [None, None, None]

    c1, c2, c3 = b1 / b0, b2 / b0, b3 / b0

    def step(v):
        if ratios:
            out = B * v + (c1 * w[0] + c2 * w[1] + c3 * w[2])
        else:
            out = B * v + (b1 * w[0] + b2 * w[1] + b3 * w[2]) / b0
        w[2], w[1], w[0] = w[1], w[0], out
        return out

    def store(x):
        return np.clip(np.trunc(x), 0, top).astype(np.int64)

    # A line of 2p values or fewer warms up from its last value.
    at = lambda k: lines[:, min(k, n - 1)].astype(np.float64)
    s = at(2 * p) if mode == 0 else at(0)
    w[0], w[1], w[2] = s, s, s
    for k in range(2 * p, 0, -1):
        step(at(k) if mode == 0 else at(0))
    for k in range(n):
        lines[:, k] = store(step(lines[:, k].astype(np.float64)))
    if mode != 0:
        last = lines[:, n - 1].astype(np.float64)
        for _ in range(p):
            step(last)
    for k in range(n - 1, -1, -1):
        lines[:, k] = store(step(lines[:, k].astype(np.float64)))


def iir_blur(plane, r10, mode, top, ratios=False):
    """The blur of one h x w plane of samples 0..top (255 or 32768)."""
    out = np.array(plane, dtype=np.int64)
    if r10 <= 0:
        return out
    h, w = out.shape
    p = min(r10 // 10, w // 2, h // 2)
    _pass(out, r10, p, mode, top, ratios)
    cols = np.ascontiguousarray(out.T)
    _pass(cols, r10, p, mode, top, ratios)
    return cols.T.copy()
