// Tonarch's contrast kernels. All per-pixel arithmetic is integer and truncates
// toward zero, except the curves and the Local shadow gamma.
#include "products/tonarch/engine/TonarchEngine.h"

#include "framework/Hsl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tonarch {
namespace {

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

template <typename T>
int32_t EdgeAt(const T* edges, size_t i) {
  if (!edges) return 0;
  return sizeof(T) == 2 ? int32_t(edges[i]) >> 7 : int32_t(edges[i]);
}

}  // namespace

// --- range-limited envelope -------------------------------------------------------

template <typename T>
void RangeRow(const RangeParams& p, const T* source, const T* edges, T* rowEnvelope, int32_t y, Scratch* scratch) {
  const int32_t w = p.width;
  if (w < 1) return;
  const size_t base = size_t(y) * size_t(w);
  int32_t rmax = 0;
  for (int32_t x = 0; x < w; ++x) rmax = std::max(rmax, LocalRadius(p.radius, EdgeAt(edges, base + size_t(x)), p.vary));
  Scratch own;
  int32_t* rad = (scratch ? *scratch : own).Reserve(size_t(w) * 6 + 2 * size_t(rmax));
  int32_t *c = rad + w, *lo = c + w, *hi = lo + w;
  for (int32_t x = 0; x < w; ++x) {
    rad[x] = LocalRadius(p.radius, EdgeAt(edges, base + size_t(x)), p.vary);
    c[x] = lo[x] = hi[x] = source[base + size_t(x)];
  }
  // The row with its edge samples repeated rmax times on both sides.
  int32_t* padded = hi + w;
  for (int32_t i = 0; i < w + 2 * rmax; ++i) padded[size_t(i)] = source[base + size_t(Clamp(i - rmax, 0, w - 1))];
  const int32_t t = p.threshold;
  for (int32_t dx = -rmax; dx <= rmax; ++dx) {
    if (dx == 0) continue;
    const int32_t adx = dx < 0 ? -dx : dx;
    const int32_t* s = padded + rmax + dx;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t v = s[x];
      const bool ok = adx <= rad[x] && v >= c[x] - t && v <= c[x] + t;
      lo[x] = ok && v < lo[x] ? v : lo[x];
      hi[x] = ok && v > hi[x] ? v : hi[x];
    }
  }
  T* out = rowEnvelope + base * 2;
  for (int32_t x = 0; x < w; ++x) out[2 * x] = T(lo[x]), out[2 * x + 1] = T(hi[x]);
}

template <typename T>
void RangeColumnRow(const RangeParams& p, const T* rowEnvelope, const T* edges, T* envelope, int32_t y,
                    Scratch* scratch) {
  const int32_t w = p.width, h = p.height;
  if (w < 1 || h < 1) return;
  const size_t base = size_t(y) * size_t(w);
  Scratch own;
  int32_t* rad = (scratch ? *scratch : own).Reserve(size_t(w) * 4);
  int32_t *mn = rad + w, *lo = mn + w, *hi = lo + w;
  int32_t rmax = 0;
  const T* self = rowEnvelope + base * 2;
  for (int32_t x = 0; x < w; ++x) {
    rad[x] = LocalRadius(p.radius, EdgeAt(edges, base + size_t(x)), p.vary);
    rmax = std::max(rmax, rad[x]);
    mn[x] = lo[x] = self[2 * x];
    hi[x] = self[2 * x + 1];
  }
  const int32_t t = p.threshold;
  // Neighbours in any order: the tests depend on the row minimum alone.
  for (int32_t dy = -rmax; dy <= rmax; ++dy) {
    if (dy == 0) continue;
    const int32_t ady = dy < 0 ? -dy : dy;
    const T* row = rowEnvelope + size_t(Clamp(y + dy, 0, h - 1)) * size_t(w) * 2;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t a = row[2 * x], b = row[2 * x + 1];
      const bool near = ady <= rad[x];
      const int32_t m0 = mn[x] - t, m1 = mn[x] + t;
      lo[x] = near && a >= m0 && a <= m1 && a < lo[x] ? a : lo[x];
      hi[x] = near && b >= m0 && b <= m1 && b > hi[x] ? b : hi[x];
    }
  }
  T* out = envelope + base * 2;
  for (int32_t x = 0; x < w; ++x) out[2 * x] = T(lo[x]), out[2 * x + 1] = T(hi[x]);
}

// --- sliding-window extremes ------------------------------------------------------

// The window of position i covers i - W/2 .. i - W/2 + W - 1 clamped into the
// line, so its extremes are those of W consecutive samples of the line with its
// ends repeated: van Herk / Gil-Werman blocks of W give them in three
// comparisons per sample, whatever the window (the same extremes as a
// running scan that rescans when the extreme leaves).

// The blocks along one line for both extremes at once (two independent
// chains per sample instead of one pass for each).
template <typename V>
void LineExtremes(const V* p, int32_t m, int32_t window, int32_t n, V* g, V* h, V* mx, V* mn) {
  // g and h hold (maximum, minimum) pairs.
  for (int32_t b = 0; b < m; b += window) {
    const int32_t e = std::min(m, b + window);
    V hi = p[b], lo = p[b];
    g[2 * b] = hi, g[2 * b + 1] = lo;
    for (int32_t j = b + 1; j < e; ++j) {
      const V v = p[j];
      hi = v > hi ? v : hi, lo = v < lo ? v : lo;
      g[2 * j] = hi, g[2 * j + 1] = lo;
    }
    hi = lo = p[e - 1];
    h[2 * (e - 1)] = hi, h[2 * (e - 1) + 1] = lo;
    for (int32_t j = e - 2; j >= b; --j) {
      const V v = p[j];
      hi = v > hi ? v : hi, lo = v < lo ? v : lo;
      h[2 * j] = hi, h[2 * j + 1] = lo;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t e = i + window - 1;
    mx[i] = std::max(h[2 * i], g[2 * e]);
    mn[i] = std::min(h[2 * i + 1], g[2 * e + 1]);
  }
}

template <typename T>
void RunningRow(const T* source, int32_t width, int32_t window, T* rowEnvelope, int32_t y, Scratch* scratch) {
  if (width < 1) return;
  window = std::max(window, 1);
  const int32_t half = window / 2, m = width + window - 1;
  const T* row = source + size_t(y) * size_t(width);
  // In the samples' own type: the row's buffers stay in the processor's own cache.
  Scratch own;
  const size_t cells = size_t(m) * 5 + size_t(width) * 2;
  T* p = reinterpret_cast<T*>((scratch ? *scratch : own).Reserve((cells * sizeof(T) + 3) / 4));
  T *g = p + m, *h = g + 2 * size_t(m), *mx = h + 2 * size_t(m), *mn = mx + width;
  for (int32_t j = 0; j < m; ++j) p[size_t(j)] = row[Clamp(j - half, 0, width - 1)];
  LineExtremes(p, m, window, width, g, h, mx, mn);
  T* out = rowEnvelope + size_t(y) * size_t(width) * 2;
  for (int32_t x = 0; x < width; ++x) out[2 * x] = mx[size_t(x)], out[2 * x + 1] = mn[size_t(x)];
}

// An envelope pair (minimum, maximum) from the window's maximum and its
// complemented minimum; below a Range of 100 the extreme nearer the sample v
// is drawn towards it.
template <typename T>
inline void StoreEnvelope(T top, T bottom, int32_t v, int32_t range, T* out) {
  int32_t hi = top, lo = T(~bottom);
  if (range < 100) {
    const int32_t dmax = std::abs(hi - v), dmin = std::abs(v - lo);
    if (dmin < dmax) hi = ((v + dmin) * (100 - range) + range * hi) / 100;
    else lo = ((v - dmax) * (100 - range) + range * lo) / 100;
  }
  out[0] = T(lo), out[1] = T(hi);
}

// Down a strip one block of the window at a time: an output of block k takes
// its suffix extreme in block k and a prefix extreme in block k or k + 1, so
// two blocks' samples and prefixes are all that is kept. load(k, vals, pre)
// fills block k and gives its length; emit(y, suffix, prefix) makes row y.
template <typename T, typename Load, typename Emit>
void WalkBlocks(int32_t window, int32_t height, size_t L, T* const vals[2], T* const pre[2], Load&& load, Emit&& emit) {
  const int32_t m = height + window - 1;
  int32_t length = load(0, vals[0], pre[0]);
  for (int32_t k = 0, cur = 0; k * window < height; ++k, cur ^= 1) {
    const int32_t b = k * window, next = cur ^ 1;
    if (b + window < m) load(k + 1, vals[next], pre[next]);
    // The suffix extremes of block k, in place of its samples.
    T* hs = vals[cur];
    for (int32_t j = length - 2; j >= 0; --j) {
      T* d = hs + size_t(j) * L;
      const T* s = d + L;
      for (size_t l = 0; l < L; ++l) d[l] = s[l] > d[l] ? s[l] : d[l];
    }
    const int32_t rows = std::min(window, height - b);
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t e = i + window - 1;
      emit(b + i, hs + size_t(i) * L, e < window ? pre[cur] + size_t(e) * L : pre[next] + size_t(e - window) * L);
    }
    length = b + window < m ? std::min(m, b + 2 * window) - (b + window) : 0;
  }
}

template <typename T>
void RunningColumns(const T* rowEnvelope, const T* source, int32_t width, int32_t height, int32_t window,
                    int32_t range, T* envelope, int32_t x0, int32_t x1, Scratch* scratch) {
  if (width < 1 || height < 1 || x0 >= x1) return;
  window = std::max(window, 1);
  const int32_t n = x1 - x0, half = window / 2, m = height + window - 1;
  // Both planes as they lie in the row envelope, (maximum, minimum) per column,
  // the minima complemented (~min(a, b) == max(~a, ~b)): one running maximum
  // serves both, and each row's part of the strip is one contiguous read.
  const size_t L = size_t(n) * 2;
  // Four blocks of working memory whatever the picture's height, not four strips (WalkBlocks).
  const size_t cells = size_t(window) * L;
  Scratch own;
  const size_t words = ((cells * 4 + L) * sizeof(T) + sizeof(int32_t) - 1) / sizeof(int32_t);
  T* base = reinterpret_cast<T*>((scratch ? *scratch : own).Reserve(words));
  T* vals[2] = {base, base + cells};
  T* pre[2] = {base + 2 * cells, base + 3 * cells};
  T* flip = base + 4 * cells;
  for (size_t l = 0; l < L; ++l) flip[l] = (l & 1) ? T(~T(0)) : T(0);
  // Block k's samples into vals and its prefix extremes into pre; its length.
  auto load = [&](int32_t k, T* v, T* g) {
    const int32_t b = k * window, e = std::min(m, b + window);
    for (int32_t j = b; j < e; ++j) {
      const T* r = rowEnvelope + (size_t(Clamp(j - half, 0, height - 1)) * size_t(width) + size_t(x0)) * 2;
      T* d = v + size_t(j - b) * L;
      T* gd = g + size_t(j - b) * L;
      if (j == b) {
        for (size_t l = 0; l < L; ++l) gd[l] = d[l] = T(r[l] ^ flip[l]);
      } else {
        const T* gp = gd - L;
        for (size_t l = 0; l < L; ++l) {
          const T s = T(r[l] ^ flip[l]);
          d[l] = s;
          gd[l] = gp[l] > s ? gp[l] : s;
        }
      }
    }
    return e - b;
  };
  WalkBlocks<T>(window, height, L, vals, pre, load, [&](int32_t y, const T* h, const T* g) {
    const T* src = source + size_t(y) * size_t(width);
    T* out = envelope + size_t(y) * size_t(width) * 2;
    for (int32_t c = 0; c < n; ++c) {
      const int32_t x = x0 + c;
      const T top = h[2 * c] > g[2 * c] ? h[2 * c] : g[2 * c];
      const T bottom = h[2 * c + 1] > g[2 * c + 1] ? h[2 * c + 1] : g[2 * c + 1];
      StoreEnvelope<T>(top, bottom, src[x], range, out + 2 * x);
    }
  });
}

// The same envelope with the column pass first: the extremes of the window's
// rectangle are those of its rows' extremes or of its columns' alike, and the
// Range adjustment goes with the row pass, which then ends each row of B.
template <typename T>
void RunningSourceColumns(const T* source, int32_t width, int32_t height, int32_t window, T* columnEnvelope,
                          int32_t x0, int32_t x1, Scratch* scratch, std::atomic<int32_t>* rowsMade) {
  if (width < 1 || height < 1 || x0 >= x1) return;
  window = std::max(window, 1);
  const int32_t n = x1 - x0, half = window / 2, m = height + window - 1;
  // (sample, complemented sample) pairs: one running maximum serves both extremes.
  const size_t L = size_t(n) * 2;
  // Two blocks of the window at a time, as RunningColumns walks them.
  const size_t cells = size_t(window) * L;
  Scratch own;
  const size_t words = (cells * 4 * sizeof(T) + sizeof(int32_t) - 1) / sizeof(int32_t);
  T* base = reinterpret_cast<T*>((scratch ? *scratch : own).Reserve(words));
  T* vals[2] = {base, base + cells};
  T* pre[2] = {base + 2 * cells, base + 3 * cells};
  auto load = [&](int32_t k, T* v, T* g) {
    const int32_t b = k * window, e = std::min(m, b + window);
    for (int32_t j = b; j < e; ++j) {
      const T* r = source + size_t(Clamp(j - half, 0, height - 1)) * size_t(width) + size_t(x0);
      T* d = v + size_t(j - b) * L;
      T* gd = g + size_t(j - b) * L;
      if (j == b) {
        for (int32_t c = 0; c < n; ++c) {
          const T s = r[c];
          gd[2 * c] = d[2 * c] = s, gd[2 * c + 1] = d[2 * c + 1] = T(~s);
        }
      } else {
        const T* gp = gd - L;
        for (int32_t c = 0; c < n; ++c) {
          const T s = r[c], t = T(~s);
          d[2 * c] = s, d[2 * c + 1] = t;
          gd[2 * c] = gp[2 * c] > s ? gp[2 * c] : s;
          gd[2 * c + 1] = gp[2 * c + 1] > t ? gp[2 * c + 1] : t;
        }
      }
    }
    return e - b;
  };
  WalkBlocks<T>(window, height, L, vals, pre, load, [&](int32_t y, const T* h, const T* g) {
    T* out = columnEnvelope + (size_t(y) * size_t(width) + size_t(x0)) * 2;
    for (size_t l = 0; l < L; ++l) out[l] = h[l] > g[l] ? h[l] : g[l];
    if (rowsMade) rowsMade->store(y + 1, std::memory_order_release);
  });
}

template <typename T>
void RunningRowOfColumns(const T* columnEnvelope, const T* source, int32_t width, int32_t window, int32_t range,
                         T* envelope, int32_t y, Scratch* scratch) {
  if (width < 1) return;
  window = std::max(window, 1);
  const int32_t half = window / 2, m = width + window - 1;
  const T* row = columnEnvelope + size_t(y) * size_t(width) * 2;
  Scratch own;
  const size_t cells = size_t(m) * 6;
  T* p = reinterpret_cast<T*>((scratch ? *scratch : own).Reserve((cells * sizeof(T) + 3) / 4));
  T *g = p + 2 * size_t(m), *h = g + 2 * size_t(m);
  for (int32_t j = 0; j < m; ++j) {
    const size_t k = size_t(Clamp(j - half, 0, width - 1));
    p[2 * size_t(j)] = row[2 * k], p[2 * size_t(j) + 1] = row[2 * k + 1];
  }
  // van Herk / Gil-Werman blocks of the window on both lanes.
  for (int32_t b = 0; b < m; b += window) {
    const int32_t e = std::min(m, b + window);
    T a = p[2 * b], c = p[2 * b + 1];
    g[2 * b] = a, g[2 * b + 1] = c;
    for (int32_t j = b + 1; j < e; ++j) {
      const T u = p[2 * j], v = p[2 * j + 1];
      a = u > a ? u : a, c = v > c ? v : c;
      g[2 * j] = a, g[2 * j + 1] = c;
    }
    a = p[2 * (e - 1)], c = p[2 * (e - 1) + 1];
    h[2 * (e - 1)] = a, h[2 * (e - 1) + 1] = c;
    for (int32_t j = e - 2; j >= b; --j) {
      const T u = p[2 * j], v = p[2 * j + 1];
      a = u > a ? u : a, c = v > c ? v : c;
      h[2 * j] = a, h[2 * j + 1] = c;
    }
  }
  const T* src = source + size_t(y) * size_t(width);
  T* out = envelope + size_t(y) * size_t(width) * 2;
  for (int32_t x = 0; x < width; ++x) {
    const int32_t e = x + window - 1;
    const T top = h[2 * x] > g[2 * e] ? h[2 * x] : g[2 * e];
    const T bottom = h[2 * x + 1] > g[2 * e + 1] ? h[2 * x + 1] : g[2 * e + 1];
    StoreEnvelope<T>(top, bottom, src[x], range, out + 2 * x);
  }
}

// --- Adaptive result -------------------------------------------------------------------

namespace {
inline void Widening(const AdaptiveParams& p, int64_t span, int64_t* lower, int64_t* upper) {
  const int64_t u = p.sixteen ? 256 : 2, bw = 2 * (50 - p.boost);
  *lower = (span * p.hiK / 255 * bw + u * p.hiK * p.boost) / 100;
  *upper = (span * p.shK / 255 * bw + u * p.shK * p.boost) / 100;
}
}  // namespace

void AdaptiveSteps(const AdaptiveParams& p, int32_t count, int64_t* steps) {
  for (int32_t d = 0; d < count; ++d) Widening(p, d, &steps[2 * d], &steps[2 * d + 1]);
}

template <typename T>
int32_t AdaptiveRow(const AdaptiveParams& p, const T* luminance, const T* envelope, int32_t width, T* out) {
  const int64_t top = p.sixteen ? 32640 : 255, last = p.sixteen ? 32768 : 255;
  int32_t leading = width;
  int64_t previous = 0;
  for (int32_t i = 0; i < width; ++i) {
    const int64_t L = luminance[i];
    int64_t lo = envelope[2 * i], hi = envelope[2 * i + 1];
    const int64_t span = hi - lo;
    int64_t lower, upper;
    if (p.steps && span >= 0 && span < p.stepCount) lower = p.steps[2 * span], upper = p.steps[2 * span + 1];
    else Widening(p, span, &lower, &upper);
    int64_t newLo = lo - lower;
    int64_t newHi = hi + upper;
    newLo = std::max<int64_t>(newLo, 0);
    newHi = std::min<int64_t>(newHi, top);
    if (!p.boostCheck) lo = std::min(lo, L), hi = std::max(hi, L);
    if (lo == hi) {
      // Flat: the value written before it (left for the caller before the row's first).
      if (leading < width) out[i] = T(previous);
      continue;
    }
    // The quotient in 32 bits whenever its product fits (the same truncation).
    const int64_t a = newHi - newLo, b = L - lo, q = hi - lo;
    int64_t r;
    if (a > -46340 && a < 46340 && b > -46340 && b < 46340) r = int32_t(a) * int32_t(b) / int32_t(q);
    else r = a * b / q;
    previous = std::clamp<int64_t>(newLo + r, 0, last);
    out[i] = T(previous);
    if (leading == width) leading = i;
  }
  return leading;
}

template <typename T>
void AdaptiveCarry(const T* luminance, const int32_t* leading, int32_t width, int32_t height, T* out) {
  // The first pixel of a flat start keeps its own value (nothing was written before it).
  int32_t carry = width > 0 && height > 0 ? int32_t(luminance[0]) : 0;
  for (int32_t y = 0; y < height; ++y) {
    T* row = out + size_t(y) * size_t(width);
    const int32_t n = leading[y];
    for (int32_t i = 0; i < n; ++i) row[i] = T(carry);
    if (n < width) carry = row[width - 1];
  }
}

template <typename T>
void AdaptiveResult(const AdaptiveParams& p, const T* luminance, const T* envelope, size_t count, T* out) {
  const int32_t lead = AdaptiveRow(p, luminance, envelope, int32_t(count), out);
  AdaptiveCarry(luminance, &lead, int32_t(count), 1, out);
}

// --- Local result ----------------------------------------------------------------------

int32_t LocalShadow(int32_t E, int32_t M, double aJ, double a0) {
  double g;
  // A blurred value of 0 (or of 32768 on the bright side) counts as one step
  // from it: the gamma stays finite.
  if (aJ > E) g = aJ / std::max(M, 1) * a0 + 1.0;
  else g = 1.0 / std::max(1.0, aJ / std::max(32768 - M, 1) * a0);
  if (g == 1.0) return E;
  const double e = std::max(0.0, double(E) / 32768.0);
  return Clamp(int32_t(std::trunc(32768.0 * std::pow(e, 1.0 / g) + 0.5)), 0, 32768);
}

LocalShadowCurve::LocalShadowCurve(double aJ, double a0, bool fill) : aJ_(aJ), a0_(a0) {
  log2_.resize(32769);
  for (int32_t side = 0; side < 2; ++side) inverse_[side].resize(32769), plain_[side].resize(32769);
  if (fill) Fill(0, 32769);
}

void LocalShadowCurve::Fill(int32_t first, int32_t last) {
  first = std::max(first, 0), last = std::min(last, 32769);
  for (int32_t E = std::max(first, 1); E < last; ++E) log2_[size_t(E)] = std::log2(double(E) / 32768.0);
  if (first == 0) log2_[0] = 0.0;
  const double aJ = aJ_, a0 = a0_;
  for (int32_t side = 0; side < 2; ++side) {
    for (int32_t M = first; M < last; ++M) {
      // As LocalShadow takes it: side 0 where aJ > E.
      const double g = side == 0 ? aJ / std::max(M, 1) * a0 + 1.0 : 1.0 / std::max(1.0, aJ / std::max(32768 - M, 1) * a0);
      plain_[side][size_t(M)] = g == 1.0;
      inverse_[side][size_t(M)] = 1.0 / g;
    }
  }
}

int32_t LocalShadowCurve::operator()(int32_t E, int32_t M) const {
  const int32_t v = Fast(E, M);
  return v >= 0 ? v : LocalShadow(E, M, aJ_, a0_);
}

int32_t LocalShadowCurve::Fast(int32_t E, int32_t M) const {
  if (E < 0 || E > 32768 || M < 0 || M > 32768) return -1;
  const int32_t side = aJ_ > E ? 0 : 1;
  if (plain_[side][size_t(M)]) return E;
  const double t = inverse_[side][size_t(M)];
  if (E == 0 && t > 0.0) return 0;
  // 2^(t log2 e) by a polynomial: within 1e-12 of the library's power (both
  // relative errors near 1e-13 at most). Only a value that close to a
  // rounding step takes the library's power itself, so the bytes are its own.
  if (t > 0.0 && t < 1e6) {
    const double x = t * log2_[size_t(E)];
    double y;
    if (x < -40.0) {
      y = 0.5;
    } else {
      // The nearest whole power below or above (-40 <= x <= 0; a conversion, no library call).
      const int32_t k = -int32_t(0.5 - x);
      const double u = (x - double(k)) * 0.6931471805599453;
      // e^u for |u| <= 0.35: the terms through u^10 (remainder below 3e-13).
      double s = 1.0 / 3628800.0;
      s = s * u + 1.0 / 362880.0;
      s = s * u + 1.0 / 40320.0;
      s = s * u + 1.0 / 5040.0;
      s = s * u + 1.0 / 720.0;
      s = s * u + 1.0 / 120.0;
      s = s * u + 1.0 / 24.0;
      s = s * u + 1.0 / 6.0;
      s = s * u + 0.5;
      s = s * u + 1.0;
      s = s * u + 1.0;
      uint64_t bits = uint64_t(int64_t(1023) + int64_t(k)) << 52;
      double scale;
      std::memcpy(&scale, &bits, sizeof scale);
      y = 32768.0 * (s * scale) + 0.5;
    }
    // y >= 0.5: the conversion's truncation is the floor.
    const double whole = double(int32_t(y));
    if (y - whole > 1e-6 && whole + 1.0 - y > 1e-6) return Clamp(int32_t(whole), 0, 32768);
  }
  return -1;
}

void LocalInputCurve(int32_t aK, bool sixteen, uint16_t* table) {
  const int32_t top = sixteen ? 32768 : 255;
  const double ex = 100.0 / double(std::max(aK, 1));
  for (int32_t i = 0; i <= top; ++i)
    table[i] = uint16_t(Clamp(int32_t(std::trunc(32768.0 * std::pow(double(i) / top, ex))), 0, 32768));
}

void LocalOutputCurve(int32_t aK, int32_t S, uint16_t* table) {
  const double ex = double(aK) / 100.0;
  for (int32_t j = 0; j <= 32768; ++j)
    table[j] = uint16_t(Clamp(int32_t(std::trunc(S * std::pow(double(j) / 32768.0, ex))), 0, S));
}

// --- mix ----------------------------------------------------------------------------------

int32_t MixMethod(int32_t method, int32_t r, int32_t t, int32_t e, int32_t M) {
  const int64_t R = r, Tt = t, Ee = e, m = M;
  switch (method) {
    case 1: return int32_t(((m - R) + Tt) * R / m);
    case 2: return int32_t(((m - R) * Tt + R * R) / m);
    case 3: return int32_t(((m - Ee) * R + Tt * Ee) / m);
    case 4: return int32_t(((m - Ee) * Tt + Ee * R) / m);
    default: return t;
  }
}

template <typename T>
void MixRow(const MixParams& p, const T* luminance, const T* dynamic, const T* adaptive, const uint16_t* local,
            const T* edges, T* out, int32_t width) {
  const int32_t M = p.maximum;
  if (p.mode == 0 || p.mode == 7) {
    bool plain = true;
    for (int32_t k = 0; k < 3; ++k)
      plain = plain && p.share[k] <= 100 && (p.share[k] <= 0 || p.method[k] < 1 || p.method[k] > 4);
    // Normal blends alone (a missing result blends r with itself): every term
    // stays within 32 bits (|a| <= 300, samples <= 32768), and the quotients
    // truncate as in 64 bits.
    if (plain && M <= 32768) {
      const int32_t a0 = p.share[0] > 0 ? p.share[0] * 3 / 2 : 0, a1 = p.share[1] > 0 ? p.share[1] * 3 / 2 : 0,
                    a2 = p.share[2] > 0 ? 3 * p.share[2] : 0;
      const bool on0 = p.share[0] > 0 && dynamic, on1 = p.share[1] > 0 && adaptive, on2 = p.share[2] > 0 && local;
      for (int32_t x = 0; x < width; ++x) {
        const int32_t r = luminance[x];
        int32_t sum = r;
        sum += on0 ? ((100 - a0) * r + a0 * int32_t(dynamic[x])) / 100 : r;
        sum += on1 ? ((100 - a1) * r + a1 * int32_t(adaptive[x])) / 100 : r;
        sum += on2 ? ((100 - a2) * r + a2 * int32_t(local[x])) / 100 : r;
        const int32_t v = sum / 4;
        out[x] = T(v < 0 ? 0 : (v > M ? M : v));
      }
      return;
    }
  }
  for (int32_t x = 0; x < width; ++x) {
    const int64_t r = luminance[x];
    const int32_t e = p.edges && edges ? int32_t(edges[x]) : 0;
    int64_t v = r;
    if (p.mode == 0 || p.mode == 7) {
      const int32_t results[3] = {dynamic ? int32_t(dynamic[x]) : int32_t(r), adaptive ? int32_t(adaptive[x]) : int32_t(r),
                                  local ? int32_t(local[x]) : int32_t(r)};
      int64_t sum = r;
      for (int32_t k = 0; k < 3; ++k) {
        if (p.share[k] <= 0) {
          sum += r;
          continue;
        }
        const int64_t a = k == 2 ? 3 * p.share[k] : p.share[k] * 3 / 2;
        const int64_t t = ((100 - a) * r + a * results[k]) / 100;
        sum += MixMethod(p.method[k], int32_t(r), int32_t(t), e, M);
      }
      v = sum / 4;
    } else if (p.mode == 3 || p.mode == 4) {
      const T* res = p.mode == 3 ? dynamic : adaptive;
      const int64_t i = p.intensity[p.mode - 3];
      if (i > 0 && res) v = ((100 - i / 2) * r + (i / 2) * res[x]) / 100;
    } else if (p.mode == 5) {
      const int64_t i = p.intensity[2];
      if (local) v = ((100 - i) * r + i * local[x]) / 100;
    }
    out[x] = T(std::clamp<int64_t>(v, 0, M));
  }
}

// --- tone tables --------------------------------------------------------------------------

double BrightenFactor(int32_t b) {
  if (b >= 1 && b <= 100) return (100.0 + 0.96 * b) / 100.0;
  if (b >= 101 && b <= 200) return (196.0 + 0.59 * (b - 100)) / 100.0;
  if (b >= 201) return (255.0 + 0.57 * (b - 200)) / 100.0;
  if (b < 0) return ((b + 500) / 100.0) / 6.0 + 0.167;
  return 1.0;
}

void BrightenCurve8(int32_t b, uint8_t* table) {
  const double e = 1.0 / BrightenFactor(b);
  for (int32_t i = 0; i < 256; ++i) table[i] = uint8_t(Clamp(int32_t(std::trunc(255.0 * std::pow(i / 255.0, e))), 0, 255));
}

void BrightenCurve16(int32_t b, uint16_t* table) {
  const double e = 1.0 / BrightenFactor(b);
  for (int32_t i = 0; i <= 32768; ++i)
    table[i] = uint16_t(Clamp(int32_t(std::trunc(32767.0 * std::pow(i / 32768.0, e) + 0.5)), 0, 32768));
}

double ContrastExponent(int32_t x) { return x < 0 ? (2.0 * x + 200.0) / 300.0 + 0.33 : (2.0 * x + 100.0) / 100.0; }

void ContrastCurve8(int32_t s, int32_t h, uint8_t* table) {
  const double vS = ContrastExponent(s), vH = ContrastExponent(h), m = 128.0, q = 256.0 - m;
  for (int32_t i = 0; i < 256; ++i) {
    double y = i;
    if (s != 0 && i < 128) y = m * std::pow(i / m, vS);
    if (h != 0 && i > 128) y = q - q * std::pow(std::max(0.0, (q - (y - 128.0)) / q), vH) + m;
    table[i] = uint8_t(Clamp(int32_t(std::trunc(y)), 0, 255));
  }
}

void ContrastCurve16(int32_t s, int32_t h, uint16_t* table) {
  const double vS = ContrastExponent(s), vH = ContrastExponent(h), m = 16384.0, q = 32767.0 - m;
  for (int32_t i = 0; i < 32768; ++i) {
    double y = i;
    if (s != 0 && i < 16384) y = m * std::pow(i / m, vS) + 0.5;
    if (h != 0 && i > 16384) y = q - (q * std::pow(std::max(0.0, (q - (y - 16384.0)) / q), vH) + 0.5) + m;
    table[i] = uint16_t(Clamp(int32_t(std::trunc(y)), 0, 32768));
  }
  table[32768] = 32768;
}

int32_t Interpolate(int32_t x, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  if (x0 == x1) return 0;
  return int32_t(y0 + (int64_t(y1) - y0) * (int64_t(x) - x0) / (int64_t(x1) - x0));
}

void EqualizeTable(const uint32_t* histogram, bool sixteen, int64_t pixels, int32_t* tables) {
  const int32_t bins = sixteen ? 32768 : 256, last = sixteen ? 32768 : 255, S = sixteen ? 32768 : 255;
  if (pixels < 1) pixels = 1;
  int64_t c = 0;
  for (int32_t i = 0; i <= last; ++i) {
    c += histogram[std::min(i, bins - 1)];
    // The last entry counts the last bin twice: kept within the maximum.
    tables[2 * i] = int32_t(std::min<int64_t>(c * S / pixels, S));
  }
}

bool StretchPoints(const uint32_t* histogram, bool sixteen, int32_t s, int32_t* lo, int32_t* hi) {
  const int32_t k = sixteen ? 128 : 1, top = sixteen ? 32640 : 255;
  int64_t a = 0, t = 0;
  for (int32_t i = 0; i < s * k; ++i) a += histogram[i];
  for (int32_t i = top; i >= (255 - s) * k; --i) t += histogram[i];
  if (a == 0 || t == 0) {
    *lo = 0, *hi = sixteen ? 32768 : 255;
    return false;
  }
  if (a > t) {
    *hi = (255 - s) * k;
    int64_t run = 0;
    int32_t i = 0;
    for (; i < s * k; ++i)
      if ((run += histogram[i]) >= t) break;
    *lo = i;
  } else if (a < t) {
    *lo = s * k;
    int64_t run = 0;
    int32_t i = top;
    for (; i > 0; --i)
      if ((run += histogram[i]) >= a) break;
    *hi = i;
  } else {
    *lo = 0, *hi = top;
  }
  return true;
}

void StretchTable(bool sixteen, int32_t lo, int32_t hi, bool identity, int32_t* tables) {
  const int32_t last = sixteen ? 32768 : 255, S = sixteen ? 32768 : 255;
  tables[1] = 0;
  for (int32_t i = 1; i <= last; ++i)
    tables[2 * i + 1] = identity ? i : Clamp(Interpolate(i, lo, hi, 0, S), 0, S);
  if (sixteen) tables[2 * 32768 + 1] = 32768;
}

// --- apply pass ---------------------------------------------------------------------------

namespace {
void Hsl8(int32_t r, int32_t g, int32_t b, int32_t& H, int32_t& S, int32_t& L) {
  RgbToHslInt(&r, &g, &b);
  H = r, S = g, L = b;
}
void Rgb8(int32_t H, int32_t S, int32_t L, int32_t& r, int32_t& g, int32_t& b) {
  HslToRgbInt(&H, &S, &L);
  r = H, g = S, b = L;
}
void Rebuild(int32_t v, int32_t R, int32_t G, int32_t B, int32_t out[3]) {
  const int32_t cb = (500 * B - 331 * G - 169 * R) / 500;
  const int32_t cr = (500 * R - 418 * G - 82 * B) / 500;
  out[0] = v + cr * 1402 / 2000;
  out[1] = v - (cr * 714 + cb * 346) / 2000;
  out[2] = v + cb * 1771 / 2000;
}
}  // namespace

void PrepareApply(ApplyParams& p) {
  int32_t H = 0, S = 0;
  Hsl8(p.colour1[0], p.colour1[1], p.colour1[2], H, S, p.lightness1);
  Hsl8(p.colour2[0], p.colour2[1], p.colour2[2], H, S, p.lightness2);
}

namespace {
// The luminance steps of a pixel: Equalize, Stretch and the curve.
__attribute__((always_inline)) inline int32_t ToneSteps(const ApplyParams& p, int32_t v) {
  const int32_t last = p.sixteen ? 32768 : 255;
  v = Clamp(v, 0, last);
  if (p.equalize > 0 && p.tables) v = ((100 - p.equalize) * v + p.equalize * p.tables[2 * v]) / 100;
  if (p.stretch > 0 && p.tables) v = p.tables[2 * Clamp(v, 0, last) + 1];
  if (p.curveOn && p.curve) {
    const int32_t i = Clamp(v, 0, last);
    v = p.sixteen ? int32_t(static_cast<const uint16_t*>(p.curve)[i]) : int32_t(static_cast<const uint8_t*>(p.curve)[i]);
  }
  return v;
}
}  // namespace

void ComposeTone(ApplyParams& p, int32_t* tone) {
  p.tone = nullptr;
  const int32_t last = p.sixteen ? 32768 : 255;
  for (int32_t v = 0; v <= last; ++v) tone[v] = ToneSteps(p, v);
  p.tone = tone;
}

namespace {
// One pixel of the apply pass. Method is the saturation grey's method, or -1
// to read it from the settings: a row's loop takes it as a constant.
template <int32_t Method>
__attribute__((always_inline)) inline void ApplyOne(const ApplyParams& p, int32_t v, const int32_t in[3], int32_t mask,
                                                    int32_t out[3]) {
  const int32_t last = p.sixteen ? 32768 : 255, k = p.sixteen ? 128 : 1;
  v = p.tone ? p.tone[Clamp(v, 0, last)] : ToneSteps(p, v);
  const int32_t R = in[0], G = in[1], B = in[2];
  int32_t X[3];
  Rebuild(v, R, G, B, X);
  if (p.polarize != 0) {
    const int32_t q4 = p.polarize / 4;
    const int32_t vp = int32_t(((3LL * X[0] - X[2] - X[1]) * q4 + int64_t(100 - q4) * v) / 100);
    const int32_t r = X[0], g = X[1], b = X[2];
    Rebuild(vp, r, g, b, X);
  }
  const int32_t* tol[2] = {&p.tolerance1, &p.tolerance2};
  const int32_t* col[2] = {p.colour1, p.colour2};
  const int32_t light[2] = {p.lightness1, p.lightness2};
  for (int32_t m = 0; m < 2; ++m) {
    const int32_t c = *tol[m];
    if (c <= 0) continue;
    int32_t H = 0, Sa = 0, L = 0;
    Hsl8(Clamp(X[0] / k, 0, 255), Clamp(X[1] / k, 0, 255), Clamp(X[2] / k, 0, 255), H, Sa, L);
    int32_t r1 = 0, g1 = 0, b1 = 0;
    Rgb8(H, Sa, light[m], r1, g1, b1);
    const int32_t d = std::max({std::abs(r1 - col[m][0]), std::abs(g1 - col[m][1]), std::abs(b1 - col[m][2])});
    const int32_t wgt = Clamp(Interpolate(255 - d, 255 - c, 255, 0, 255), 0, 255);
    for (int32_t ch = 0; ch < 3; ++ch) X[ch] = int32_t((int64_t(wgt) * in[ch] + int64_t(255 - wgt) * X[ch]) / 255);
  }
  // Only the tonal masks read it (a division by the depth's step each pixel).
  const int32_t Yo = p.highlights > 0 || p.shadows > 0 ? Luminance(R, G, B) / k : 0;
  if (p.highlights > 0 && Yo > 255 - p.highlights) {
    const int64_t a = p.highlights - 255 + Yo, b = 255 - Yo;
    for (int32_t ch = 0; ch < 3; ++ch) X[ch] = int32_t((b * X[ch] + a * in[ch]) / p.highlights);
  }
  if (p.shadows > 0 && Yo < p.shadows)
    for (int32_t ch = 0; ch < 3; ++ch) X[ch] = int32_t((int64_t(Yo) * X[ch] + int64_t(p.shadows - Yo) * in[ch]) / p.shadows);
  if (p.saturation != 0) {
    const int32_t satF = p.saturation > 0 ? 100 + 2 * p.saturation : 100 + p.saturation;
    const int32_t mx = std::max({X[0], X[1], X[2]}), mn = std::min({X[0], X[1], X[2]});
    int32_t g;
    switch (Method < 0 ? p.method : Method) {
      case 2: g = X[0] + X[1] + X[2] - mx - mn; break;
      // The conversion truncates as std::trunc does (no library call per pixel).
      case 3: g = int32_t(0.2126 * X[0] + 0.7152 * X[1] + 0.0722 * X[2]); break;
      case 4: g = (X[0] + X[1] + X[2]) / 3; break;
      case 6: g = X[0]; break;
      case 7: g = X[1]; break;
      case 8: g = X[2]; break;
      case 9: g = (X[1] + X[2]) / 2; break;
      case 10: g = (X[0] + X[2]) / 2; break;
      case 11: g = (X[0] + X[1]) / 2; break;
      default: g = (mx + mn) / 2; break;
    }
    for (int32_t ch = 0; ch < 3; ++ch) X[ch] = int32_t((int64_t(X[ch]) * satF + int64_t(g) * (100 - satF)) / 100);
  }
  if (p.satMask > 0) {
    const int32_t mx = std::max({R, G, B}) / k, mn = std::min({R, G, B}) / k;
    int32_t s = 0;
    if (mx != mn) {
      int32_t sum = mn + mx;
      if (sum > 255) sum = 512 - mn - mx;
      s = sum > 0 ? (mx - mn) * 255 / sum : 0;
      s = Clamp(s, 0, 255);
    }
    for (int32_t ch = 0; ch < 3; ++ch) {
      const int64_t mixed = (int64_t(s) * in[ch] + int64_t(255 - s) * X[ch]) / 255;
      X[ch] = int32_t((mixed * p.satMask + int64_t(50 - p.satMask) * X[ch]) * 2 / 100);
    }
  }
  if (p.fade > 0)
    for (int32_t ch = 0; ch < 3; ++ch) X[ch] = ((100 - p.fade) * X[ch] + p.fade * in[ch]) / 100;
  if (mask < 255) {
    const int32_t m = Clamp(mask, 0, 255);
    for (int32_t ch = 0; ch < 3; ++ch) X[ch] = int32_t((int64_t(m) * X[ch] + int64_t(255 - m) * in[ch]) / 255);
  }
  for (int32_t ch = 0; ch < 3; ++ch) out[ch] = Clamp(X[ch], 0, p.maximum);
}
}  // namespace

void ApplyPixel(const ApplyParams& p, int32_t v, const int32_t in[3], int32_t mask, int32_t out[3]) {
  ApplyOne<-1>(p, v, in, mask, out);
}

namespace {
template <int32_t Method>
void ApplyLoop(const ApplyParams& p, const int32_t* v, const int32_t* in, const int32_t* mask, int32_t* out, int32_t n) {
  if (mask)
    for (int32_t i = 0; i < n; ++i) ApplyOne<Method>(p, v[i], in + 3 * i, mask[i], out + 3 * i);
  else
    for (int32_t i = 0; i < n; ++i) ApplyOne<Method>(p, v[i], in + 3 * i, 255, out + 3 * i);
}
}  // namespace

void ApplyRow(const ApplyParams& p, const int32_t* v, const int32_t* in, const int32_t* mask, int32_t* out, int32_t n) {
  // The grey's method chosen once a row; without saturation it is never read.
  switch (p.saturation != 0 ? p.method : 0) {
    case 2: ApplyLoop<2>(p, v, in, mask, out, n); break;
    case 3: ApplyLoop<3>(p, v, in, mask, out, n); break;
    case 4: ApplyLoop<4>(p, v, in, mask, out, n); break;
    case 6: ApplyLoop<6>(p, v, in, mask, out, n); break;
    case 7: ApplyLoop<7>(p, v, in, mask, out, n); break;
    case 8: ApplyLoop<8>(p, v, in, mask, out, n); break;
    case 9: ApplyLoop<9>(p, v, in, mask, out, n); break;
    case 10: ApplyLoop<10>(p, v, in, mask, out, n); break;
    case 11: ApplyLoop<11>(p, v, in, mask, out, n); break;
    default: ApplyLoop<0>(p, v, in, mask, out, n); break;
  }
}

int32_t DynamicTile(int32_t d) {
  if (d <= 80) return 80;
  if (d <= 160) return (80 - d) * 40 / 80 + 80;
  return (160 - d) * 20 / 160 + 40;
}

// --- instantiations -----------------------------------------------------------------------

#define TR_INSTANTIATE(T)                                                                                         \
  template void RangeRow<T>(const RangeParams&, const T*, const T*, T*, int32_t, Scratch*);                       \
  template void RangeColumnRow<T>(const RangeParams&, const T*, const T*, T*, int32_t, Scratch*);                 \
  template void RunningRow<T>(const T*, int32_t, int32_t, T*, int32_t, Scratch*);                                 \
  template void RunningColumns<T>(const T*, const T*, int32_t, int32_t, int32_t, int32_t, T*, int32_t, int32_t,   \
                                  Scratch*);                                                                      \
  template void RunningSourceColumns<T>(const T*, int32_t, int32_t, int32_t, T*, int32_t, int32_t, Scratch*,     \
                                        std::atomic<int32_t>*);                                                   \
  template void RunningRowOfColumns<T>(const T*, const T*, int32_t, int32_t, int32_t, T*, int32_t, Scratch*);     \
  template void AdaptiveResult<T>(const AdaptiveParams&, const T*, const T*, size_t, T*);                         \
  template int32_t AdaptiveRow<T>(const AdaptiveParams&, const T*, const T*, int32_t, T*);                        \
  template void AdaptiveCarry<T>(const T*, const int32_t*, int32_t, int32_t, T*);                                 \
  template void MixRow<T>(const MixParams&, const T*, const T*, const T*, const uint16_t*, const T*, T*, int32_t);
TR_INSTANTIATE(uint8_t)
TR_INSTANTIATE(uint16_t)
#undef TR_INSTANTIATE

}  // namespace tonarch
