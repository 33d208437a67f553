// Single Radius as an unsharp mask, fused per band: each thread makes the grey
// rows its band reads, blurs them along the row into a ring of row-pass rows,
// takes the column pass of each of its rows from the ring and sharpens the row
// at once. A band recomputes the 2k rows its neighbours also read instead of
// waiting for them. Arithmetic and order are the framework's blur and the
// worker's, so the bytes are the general path's.
#include "products/keenforge/render/KfSingleRadius.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>
#include <vector>

#include "framework/ArrayWorkers.h"
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Progress.h"
#include "framework/Threads.h"
#include "framework/fields/ArrayFields.h"
#include "products/keenforge/render/KeenforgeRender.h"
#include "products/keenforge/render/KfPixel.h"
#include "products/keenforge/render/KfPlaneRows.h"
#include "products/keenforge/shared/threads/KeenforgeThreads.h"
#include "products/keenforge/shared/threads/KfKernels.h"
#include "products/tintvane/render/GreyCopy.h"

int32_t KfGreyRgb16Avx2(const uint16_t* p, int32_t n, uint16_t* out);

namespace {

// GreyOfInputRow(y, left, n, sizeof(T), out, 1), 16-bit RGB rows eight pixels at a time.
template <typename T>
void GreyOfInput(int32_t y, int32_t left, int32_t n, T* out) {
  const FilterContext& k = gContext;
  if constexpr (sizeof(T) != 2) {
    return GreyOfInputRow(y, left, n, 1, out, 1);
  } else {
  if (n < 1 || k.imageMode != 11 || k.sourcePlanes != 3 || !KfUseAvx2Rows()) return GreyOfInputRow(y, left, n, 2, out, 1);
  // As the general row: its rows and columns clamped into the image, the edge pixels repeated beyond it.
  const int32_t sy = std::clamp(y, 0, std::max(k.passHeight - 1, 0)), top = std::max(k.passWidth - 1, 0);
  const int32_t first = std::clamp(left, 0, top), last = std::clamp(left + n - 1, 0, top);
  const uint16_t* row = reinterpret_cast<const uint16_t*>(InputRowSpan(first, last, sy, 2, 3));
  if (!row) return GreyOfInputRow(y, left, n, 2, out, 1);
  auto grey = [&](int32_t sx) {
    const uint16_t* p = row + ptrdiff_t(sx - first) * 3;
    return T((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
  };
  const int32_t a = std::clamp(first - left, 0, n), b = std::clamp(last + 1 - left, a, n);
  std::fill(out, out + a, grey(first));
  int32_t i = a + KfGreyRgb16Avx2(row + ptrdiff_t(left + a - first) * 3, b - a, out + a);
  for (; i < b; ++i) out[i] = grey(left + i);
  std::fill(out + b, out + n, grey(last));
  }
}

struct Job {
  int32_t x0 = 0, y0 = 0, w = 0, h = 0, m = 0;  // render area and margin
  int32_t X = 0, Y = 0;                          // the blurred array's size, margin included
  int32_t k = 0, taps = 1, total = 1;
  int32_t weights[2 * kKernelMaxHalfWidth + 1] = {};
  int32_t kind = kKfRgb, np = 3, threads = 1;
  bool sixteen = false;
  const uint8_t* in = nullptr;
  uint8_t* out = nullptr;
  int64_t progressDone = 0, progressPass = 1, progressTotal = 1;
};
Job gJob;

template <typename T>
inline int32_t At(const uint8_t* p, int32_t i) {
  T v;
  std::memcpy(&v, p + ptrdiff_t(i) * ptrdiff_t(sizeof(T)), sizeof v);
  return v;
}

// Row r of the grey copy (array 5) over the widened area: Tintvane's grey of
// the input row, as the general path's grey copy makes it.
template <typename T>
void GreyRow(const Job& j, int32_t r, T* g) {
  GreyOfInputRow(j.y0 - j.m + r, j.x0 - j.m, j.X, int32_t(sizeof(T)), g, 1);
}

// The worker's sharpening of image row y from its blurred grey (a0: w values;
// the runs read four beyond), drawing grain from the row's generator as the worker does.
// lum: the row's grey (its luminance), which the 8-bit float path reads.
template <typename T>
void SharpenRow(const Job& j, const KfAmounts& a, bool single8, int32_t y, const int32_t* a0, const T* lum) {
  const FilterContext& k = gContext;
  constexpr int32_t kTop = sizeof(T) == 1 ? 255 : 32768;
  const uint8_t* in = j.in + ptrdiff_t(y - j.y0) * k.sourceRowBytes;
  uint8_t* out = j.out + ptrdiff_t(y - j.y0) * k.targetRowBytes;
  const int32_t sp = k.sourcePlanes, tp = k.targetPlanes, np = j.np;
  uint32_t state = NoiseRowState(kKeenforgeGrainSeed, y, 0);
  auto put = [&](int32_t x, int32_t c, int32_t v) {
    const T t = T(std::clamp(v, 0, kTop));
    std::memcpy(out + (ptrdiff_t(x) * tp + c) * ptrdiff_t(sizeof(T)), &t, sizeof t);
  };
  if (single8) {
    if constexpr (sizeof(T) == 1) KfSharpenSingle8(a, in, a0, j.w, out, lum);
    return;
  }
  if (!KfRunApplies(a)) {
    for (int32_t x = 0; x < j.w; ++x) {
      KfPixelIn p;
      for (int32_t c = 0; c < np; ++c) p.p0[c] = At<T>(in, x * sp + c);
      p.a0 = a0[x];
      p.mask = a.hostMask ? GetMaskPixel(j.x0 + x, y) : 255;
      int32_t o[4];
      KfSharpenPixel(a, p, &state, o);
      for (int32_t c = 0; c < np; ++c) put(x, c, o[c]);
    }
    return;
  }
  constexpr int32_t kRun = 256;
  int32_t planes[3][kRun] = {}, result[3][kRun], edge[kRun] = {}, grain[kRun], mask[kRun];
  KfRun run;
  for (int32_t c = 0; c < 3; ++c) run.p[c] = planes[c];
  // The whole share on the sharpened value: the edge map weighs nothing.
  run.e = edge;
  run.grain = grain;
  run.mask = a.hostMask ? mask : nullptr;
  int32_t* const to[3] = {result[0], result[1], result[2]};
  int32_t* const from[3] = {planes[0], planes[1], planes[2]};
  for (int32_t x0 = 0; x0 < j.w; x0 += kRun) {
    const int32_t n = std::min(kRun, j.w - x0);
    kfplanes::SplitRow<T>(in + ptrdiff_t(x0) * sp * ptrdiff_t(sizeof(T)), np, sp, n, from);
    run.a0 = a0 + x0;
    if (a.grain != 0) KfGrainRun(a, &state, n, grain);
    if (a.hostMask)
      for (int32_t i = 0; i < n; ++i) mask[i] = GetMaskPixel(j.x0 + x0 + i, y);
    KfSharpenRun(a, run, n, to);
    kfplanes::JoinRow<T>(to, np, tp, n, kTop, out + ptrdiff_t(x0) * tp * ptrdiff_t(sizeof(T)));
  }
}

// KernelBlurLine's row pass of a line (n > 2k), in 16 bits with its body taken
// as KernelBlurRowSums16 over the window's shifted starts where the line's
// values lie in 0..32768 (the same exact sums); a line above that takes the
// blur's own. ext: KernelBlurLine's, its storage holding the window as 16-bit values.
void BlurLine(const uint8_t* from, uint8_t* to, int32_t n, const int32_t* w, int32_t k, int32_t total, int32_t* ext) {
  KernelBlurLine(from, to, n, w, k, total, ext);
}
void BlurLine(const uint16_t* from, uint16_t* to, int32_t n, const int32_t* w, int32_t k, int32_t total, int32_t* ext32) {
  uint16_t top = 0;
  for (int32_t p = 0; p < n; ++p) top = std::max(top, from[p]);
  if (top > 32768) return KernelBlurLine(from, to, n, w, k, total, ext32);
  uint16_t* ext = reinterpret_cast<uint16_t*>(ext32);
  for (int32_t m = 0; m < k; ++m) ext[m] = from[k - m];
  std::memcpy(ext + k, from, size_t(n) * sizeof(uint16_t));
  const int32_t taps = 2 * k + 1, body = n - k;
  const uint16_t* rows[2 * kKernelMaxHalfWidth + 1];
  for (int32_t m = 0; m < taps; ++m) rows[m] = ext + m;
  KernelBlurRowSums16(rows, w, taps, body, total, to);
  // The far end re-reads results already written.
  for (int32_t t = body; t < n; ++t) {
    ext[t + 2 * k] = to[std::clamp(2 * t - n, 0, n - 1)];
    int32_t sum = 0;
    for (int32_t m = 0; m < taps; ++m) sum += int32_t(ext[t + m]) * w[m];
    to[t] = uint16_t(std::clamp(sum / total, 0, 32768));
  }
}

// Array rows m + ya .. m + yb - 1 (image rows y0 + ya ..). The column pass's
// last k rows read the results of rows from Y - 2k on: a band that reaches
// them also makes those and keeps them.
template <typename T>
void RunBand(const Job& j, int32_t index, int32_t ya, int32_t yb) {
  constexpr int32_t kMax = sizeof(T) == 1 ? 255 : 32768;
  const int32_t X = j.X, Y = j.Y, k = j.k, taps = j.taps, w = j.w, m = j.m;
  KfAmounts a;
  KfAmountsFromControls(gContext.valueCache, j.kind, j.sixteen, false, &a);
  a.hostMask = gUseHostMask != 0;
  // The band's own table of the grain by draw.
  std::vector<int32_t> grainTable(KfGrainTabled(a) ? size_t(kKfGrainDraws) : 0, kKfGrainUnset);
  if (!grainTable.empty()) a.grainTable = grainTable.data();
  // Rows of the kind's planes alone take the 8-bit float path in place of the runs.
  const bool single8 = sizeof(T) == 1 && gContext.sourcePlanes == j.np && gContext.targetPlanes == j.np &&
                       KfSingle8Applies(a);
  const size_t width = size_t(w);
  // 8-bit grey rows stay in a ring of their own until their row is sharpened.
  constexpr bool kBytes = sizeof(T) == 1;
  std::vector<T> grey(static_cast<size_t>(X) * (kBytes ? size_t(taps) : 1)), blurred(kBytes ? 0 : width);
  std::vector<int32_t> ext(static_cast<size_t>(std::max(X, k)) + 2 * static_cast<size_t>(k) + 1);
  // Row-pass rows stay values of the grey's type (the blur clamps them to its
  // top), written straight into the ring whole (margin included).
  const size_t ringWidth = size_t(X), ringOffset = size_t(m);
  std::vector<T> ring(static_cast<size_t>(taps) * ringWidth);
  std::vector<int32_t> q(kBytes ? width : 0), column(width + 4);
  const int32_t tStart = m + ya, tEnd = m + yb;
  const bool farEnd = tEnd > Y - k;
  const int32_t cStart = farEnd ? std::min(tStart, Y - 2 * k) : tStart;
  std::vector<int32_t> tail(farEnd ? size_t(2 * k) * w : 0);
  auto slot = [&](int32_t p) { return ring.data() + size_t(((p % taps) + taps) % taps) * ringWidth + ringOffset; };
  auto greyRow = [&](int32_t p) { return grey.data() + (kBytes ? size_t(((p % taps) + taps) % taps) * size_t(X) : 0); };
  // Row p's row pass: mirrored before the start (the array has more than 2k rows).
  auto load = [&](int32_t p) {
    GreyRow<T>(j, p < 0 ? -p : p, greyRow(p));
    BlurLine(greyRow(p), slot(p) - m, X, j.weights, k, j.total, ext.data());
  };
  for (int32_t p = cStart - k; p < cStart + k && p < Y; ++p) load(p);
  const T* rows[2 * kKernelMaxHalfWidth + 1];
  for (int32_t t = cStart; t < tEnd; ++t) {
    if (gAbortWorkers.load(std::memory_order_relaxed)) break;
    const int32_t* blurredRow = column.data();
    if (t + k < Y) load(t + k);
    if (t < Y - k) {
      for (int32_t i = 0; i < taps; ++i) rows[i] = slot(t - k + i);
      if constexpr (kBytes) {
        KernelBlurRowSums8(rows, j.weights, taps, w, j.total, q.data());
        // The float path clamps the quotients itself; the far end's results are kept clamped.
        if (!single8 || (farEnd && t >= Y - 2 * k))
          for (int32_t i = 0; i < w; ++i) column[size_t(i)] = std::clamp(q[size_t(i)], 0, kMax);
        else blurredRow = q.data();
      } else {
        KernelBlurRowSums16(rows, j.weights, taps, w, j.total, blurred.data());
        for (int32_t i = 0; i < w; ++i) column[size_t(i)] = blurred[size_t(i)];
      }
    } else {
      // Positions from Y on hold the results at 2 (p - k) - Y, already made.
      for (int32_t i = 0; i < w; ++i) {
        int32_t sum = 0;
        for (int32_t mm = 0; mm < taps; ++mm) {
          const int32_t p = t - k + mm;
          const int32_t v = p < Y ? int32_t(slot(p)[i]) : tail[size_t(2 * (p - k) - Y - (Y - 2 * k)) * w + i];
          sum += v * j.weights[mm];
        }
        column[size_t(i)] = std::clamp(sum / j.total, 0, kMax);
      }
    }
    if (farEnd && t >= Y - 2 * k) std::copy(column.begin(), column.begin() + w, tail.begin() + size_t(t - (Y - 2 * k)) * w);
    if (t < tStart) continue;
    // As in the worker: the first share reports before each row, and no row is written after an abort.
    if (index == 0 &&
        UpdateProgress(int32_t(std::min<int64_t>(j.progressDone + j.progressPass * (t - tStart) / (tEnd - tStart), INT32_MAX)),
                       int32_t(std::min<int64_t>(j.progressTotal, INT32_MAX))))
      gAbortWorkers.store(1);
    if (gAbortWorkers.load(std::memory_order_relaxed)) break;
    SharpenRow<T>(j, a, single8, j.y0 + t - m, blurredRow, greyRow(t) + m);
  }
}

int32_t BandShare(int32_t index) {
  const Job& j = gJob;
  const int32_t ya = int32_t(int64_t(j.h) * index / j.threads), yb = int32_t(int64_t(j.h) * (index + 1) / j.threads);
  if (ya >= yb) return 1;
  if (j.sixteen) RunBand<uint16_t>(j, index, ya, yb);
  else RunBand<uint8_t>(j, index, ya, yb);
  return 1;
}

// The kernel blur of one single-plane array into another of its shape, per
// run of storage rows: each run's row passes go to a ring and its column pass
// reads them there, so the row pass's map is never written whole and each
// run's rows are written by one thread. Each share blurs a fixed band of the
// first half, then runs of the rest as it asks (shrinking, never below
// minRun), so a share the system serves less does not hold up the step; a run
// recomputes the 2k row passes its neighbours also make.
struct BlurJob {
  const void* from = nullptr;
  void* to = nullptr;
  int32_t X = 0, Y = 0, k = 0, taps = 1, total = 1, threads = 1;
  int32_t fixedRows = 0, minRun = 1;
  bool sixteen = false;
  int32_t weights[2 * kKernelMaxHalfWidth + 1] = {};
  std::atomic<int32_t> dealt{0};
};
BlurJob gBlur;

// sum[i] += row[i] * weight over a row, in the int32 arithmetic of the
// column pass's per-value sums (held as uint32 so that the order of the
// additions cannot matter).
template <typename V>
void TapInto(const V* row, int32_t weight, size_t n, uint32_t* sum) {
  for (size_t i = 0; i < n; ++i) sum[i] += uint32_t(int32_t(row[i]) * weight);
}

template <typename T>
class BlurShare {
 public:
  explicit BlurShare(const BlurJob& j)
      : j_(j), width_(size_t(j.X)), ring_(size_t(j.taps) * width_),
        ext_(size_t(std::max(j.X, j.k)) + 2 * size_t(j.k) + 1), acc_(width_) {}

  // Storage rows ya .. yb - 1. As in the column pass, the last k rows read the
  // results of rows from Y - 2k on: a run that reaches them also makes those and keeps them.
  void Rows(int32_t ya, int32_t yb) {
    const BlurJob& j = j_;
    const int32_t Y = j.Y, k = j.k, taps = j.taps;
    const size_t width = width_;
    T* to = static_cast<T*>(j.to);
    const bool farEnd = yb > Y - k;
    const int32_t cStart = farEnd ? std::min(ya, Y - 2 * k) : ya;
    if (farEnd) tail_.resize(size_t(2 * k) * width);
    for (int32_t p = cStart - k; p < cStart + k && p < Y; ++p) Load(p);
    const T* rows[2 * kKernelMaxHalfWidth + 1];
    for (int32_t t = cStart; t < yb; ++t) {
      if (t + k < Y) Load(t + k);
      const bool kept = farEnd && t >= Y - 2 * k;
      T* out = kept ? tail_.data() + size_t(t - (Y - 2 * k)) * width : to + size_t(t) * width;
      if (t < Y - k) {
        for (int32_t i = 0; i < taps; ++i) rows[i] = Slot(t - k + i);
        if constexpr (kBytes) KernelBlurRowSums8(rows, j.weights, taps, j.X, j.total, out);
        else KernelBlurRowSums16(rows, j.weights, taps, j.X, j.total, out);
      } else {
        // Positions from Y on hold the results at 2 (p - k) - Y, already made. A tap
        // at a time over the row: one slot lookup a tap, not one a value.
        std::fill(acc_.begin(), acc_.end(), 0u);
        for (int32_t mm = 0; mm < taps; ++mm) {
          const int32_t p = t - k + mm, weight = j.weights[mm];
          if (p < Y) TapInto(Slot(p), weight, width, acc_.data());
          else TapInto(tail_.data() + size_t(2 * (p - k) - Y - (Y - 2 * k)) * width, weight, width, acc_.data());
        }
        for (size_t i = 0; i < width; ++i) out[i] = T(std::clamp(int32_t(acc_[i]) / j.total, 0, kMax));
      }
      if (kept && t >= ya) std::copy(out, out + width, to + size_t(t) * width);
    }
  }

 private:
  static constexpr int32_t kMax = sizeof(T) == 1 ? 255 : 32768;
  static constexpr bool kBytes = sizeof(T) == 1;
  // Row passes stay values of the array's type (the blur clamps them to its top).
  T* Slot(int32_t p) {
    const int32_t taps = j_.taps;
    return ring_.data() + size_t(((p % taps) + taps) % taps) * width_;
  }
  // Row p's row pass: mirrored before the start.
  void Load(int32_t p) {
    const T* row = static_cast<const T*>(j_.from) + size_t(p < 0 ? -p : p) * width_;
    BlurLine(row, Slot(p), j_.X, j_.weights, j_.k, j_.total, ext_.data());
  }

  const BlurJob& j_;
  const size_t width_;
  std::vector<T> ring_, tail_;
  std::vector<int32_t> ext_;
  std::vector<uint32_t> acc_;
};

template <typename T>
void BlurShareRows(BlurJob& j, int32_t index) {
  BlurShare<T> share(j);
  const int32_t f = j.fixedRows, n = j.threads;
  const int32_t ya = int32_t(int64_t(f) * index / n), yb = int32_t(int64_t(f) * (index + 1) / n);
  if (ya < yb) share.Rows(ya, yb);
  const int32_t count = j.Y - f, parts = 4 * n;
  for (int32_t at = j.dealt.load(std::memory_order_relaxed); at < count;) {
    const int32_t size = std::min(count - at, std::max(j.minRun, (count - at) / parts));
    if (!j.dealt.compare_exchange_weak(at, at + size, std::memory_order_relaxed)) continue;
    share.Rows(f + at, f + at + size);
    at = j.dealt.load(std::memory_order_relaxed);
  }
}

int32_t BlurBandShare(int32_t index) {
  BlurJob& j = gBlur;
  if (j.sixteen) BlurShareRows<uint16_t>(j, index);
  else BlurShareRows<uint8_t>(j, index);
  return 1;
}

// The grey copy and the edge map in runs of storage rows dealt as the threads
// ask, shrinking as the rows run out: each run's rows (and the pages under
// them) are first written by one thread, the edge map's run reads only its own
// rows and the two beside them, and a thread the system holds up does not hold
// up the step.
struct BandSteps {
  FieldView map, edge;
  int32_t rows = 0, threads = 1;  // grey rows; the edge map's rows 1 .. rows - 2
  int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  KfEdgeTally tallies[kKeenforgeMaxThreads];
  std::atomic<int32_t> dealt{0};
  // The next run [*a, *b) of rows 0 .. count - 1; false when none is left.
  bool Take(int32_t count, int32_t* a, int32_t* b) {
    int32_t at = dealt.load(std::memory_order_relaxed);
    for (;;) {
      if (at >= count) return false;
      const int32_t size = std::min(count - at, std::max(8, (count - at) / (4 * threads)));
      if (dealt.compare_exchange_weak(at, at + size, std::memory_order_relaxed)) {
        *a = at, *b = at + size;
        return true;
      }
    }
  }
};
BandSteps gSteps;

int32_t GreyBandShare(int32_t) {
  BandSteps& j = gSteps;
  const FilterContext& k = gContext;
  const FieldView& f = j.map;
  // GreyCopyThreads' rows of the input (source -1), as its rows store them.
  const int32_t xa = k.renderLeft - f.border, xb = std::min(k.renderRight + f.border, k.renderLeft + f.xSize - f.border);
  for (int32_t ra, rb; xa < xb && j.Take(j.rows, &ra, &rb);)
    for (int32_t r = ra; r < rb; ++r)
      GreyOfInputRow(k.renderTop - f.border + r, xa, xb - xa, f.elementBytes,
                     static_cast<uint8_t*>(f.data) + int64_t(r) * f.xSize * f.elementBytes, 1);
  return 1;
}

int32_t EdgeBandShare(int32_t index) {
  BandSteps& j = gSteps;
  KfEdgeTally tally;
  for (int32_t ya, yb; j.Take(j.rows - 2, &ya, &yb);)
    for (int32_t y = 1 + ya; y < 1 + yb; ++y) {
      // One row: SobelRows' rows from first + 1, step apart.
      const KfEdgeTally t = SobelRows(j.map, j.edge, 0, j.xmin, j.xmax, j.ymin, j.ymax, y - 1, j.rows);
      tally.sum += t.sum, tally.count += t.count;
    }
  // Integer sums: the mean is the same whichever thread counted a row.
  j.tallies[index] = tally;
  return 1;
}

int32_t StepThreads(int32_t multi, int32_t rows) {
  const int32_t n = multi > 0 ? std::clamp(GetCpuCount(), 1, kKeenforgeMaxThreads) : 1;
  return std::max(1, std::min(n, rows / 8));
}

void RunShares(ThreadRoutine share, int32_t threads) {
  if (threads < 2 || !RunOnRenderThreads(share, threads))
    for (int32_t t = 0; t < threads; ++t) share(t);
}

// Image rows next .. end - 1 as one word, so that a share's rows are taken by one exchange.
uint64_t Span(int32_t next, int32_t end) { return uint64_t(uint32_t(next)) << 32 | uint32_t(end); }

// The default method's final pass per band of rows. Each band keeps its grey
// rows in a ring (the last two slots doubled after the end, so any three
// consecutive rows lie one after another for the edge map's row), the blur's
// row passes in a second ring as RunBand does, and hands the worker each row's
// blurred grey and edge map row. Storage rows are the grey copy's (the render
// area's rows from the margin on).
struct FusedJob {
  int32_t x0 = 0, y0 = 0, w = 0, h = 0, m = 0, X = 0, Y = 0;
  int32_t k = 0, taps = 1, total = 1;
  int32_t weights[2 * kKernelMaxHalfWidth + 1] = {};
  int32_t threads = 1;
  bool sixteen = false, edge = false;
  int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int64_t progressDone = 0, progressPass = 1, progressTotal = 1;
  // Each share owns a span of rows (next << 32 | end), one band per share to
  // begin with, and takes kChunk rows at a time from its top: they follow the
  // rows already in its rings. A share whose span is empty takes the lower
  // half of the largest span left (at least minSteal rows), so that a share
  // held up by the system does not hold up the pass; only such a take starts
  // its rings afresh (recomputing the rows above it that the share before also makes).
  static constexpr int32_t kChunk = 4;
  int32_t minSteal = 1;
  std::atomic<uint64_t> spans[kKeenforgeMaxThreads];
  std::atomic<int32_t> rowsBegun{0};
  KfEdgeTally tallies[kKeenforgeMaxThreads];
};
FusedJob gFused;

template <typename T>
class FusedBand final : public KfWorkerRowSource {
 public:
  FusedBand(FusedJob& j, int32_t index) : j_(j), index_(index) {
    const int32_t X = j.X, k = j.k;
    G_ = 2 * k + 4;
    grey_.resize(size_t(G_ + 2) * X);
    ext_.resize(size_t(std::max(X, k)) + 2 * size_t(k) + 1);
    ring_.resize(size_t(j.taps) * size_t(X));
    a0_.resize(size_t(j.w));
    if (j.edge) edge_.resize(size_t(3) * X);
  }

  bool Next(int32_t* y) override {
    const FusedJob& j = j_;
    const int32_t Y = j.Y, k = j.k, w = j.w;
    constexpr int32_t kMax = kBytes ? 255 : 32768;
    for (;;) {
      if (t_ >= tEnd_ && !Deal()) return false;
      if (gAbortWorkers.load(std::memory_order_relaxed)) return false;
      const int32_t t = t_++;
      if (t + k < Y) Load(t + k);
      if (t < Y - k) {
        const T* rows[2 * kKernelMaxHalfWidth + 1];
        for (int32_t i = 0; i < j.taps; ++i) rows[i] = Slot(t - k + i);
        if constexpr (kBytes) KernelBlurRowSums8(rows, j.weights, j.taps, w, j.total, a0_.data());
        else KernelBlurRowSums16(rows, j.weights, j.taps, w, j.total, a0_.data());
      } else {
        // Positions from Y on hold the results at 2 (p - k) - Y, already made.
        for (int32_t i = 0; i < w; ++i) {
          int32_t sum = 0;
          for (int32_t mm = 0; mm < j.taps; ++mm) {
            const int32_t p = t - k + mm;
            const int32_t v = p < Y ? int32_t(Slot(p)[i]) : tail_[size_t(2 * (p - k) - Y - (Y - 2 * k)) * w + i];
            sum += v * j.weights[mm];
          }
          a0_[size_t(i)] = T(std::clamp(sum / j.total, 0, kMax));
        }
      }
      if (farEnd_ && t >= Y - 2 * k) std::copy(a0_.begin(), a0_.end(), tail_.begin() + size_t(t - (Y - 2 * k)) * w);
      if (t < tStart_) continue;
      if (j.edge) EdgeRow(t);
      // As the worker: the first share reports before each of its rows, here the rows begun by every share.
      const int32_t begun = j_.rowsBegun.fetch_add(1, std::memory_order_relaxed);
      if (index_ == 0 &&
          UpdateProgress(int32_t(std::min<int64_t>(j.progressDone + j.progressPass * begun / j.h, INT32_MAX)),
                         int32_t(std::min<int64_t>(j.progressTotal, INT32_MAX))))
        gAbortWorkers.store(1);
      *y = j.y0 + t - j.m;
      return true;
    }
  }
  const void* Row0() override { return a0_.data(); }
  const void* Row2() override { return j_.edge ? edge_.data() + j_.X + j_.m : nullptr; }

  // The edge tally of storage rows outside the band's image rows that the
  // whole map counts: the margin's rows above (first band) or below (last).
  KfEdgeTally tally;
  void TallyMargins(bool above, bool below) {
    const FusedJob& j = j_;
    auto counted = [&](int32_t r) { return r >= 1 && r <= j.Y - 2 && j.ymin < r && r < j.ymax; };
    std::vector<T> rows(size_t(3) * j.X), out(size_t(3) * j.X);
    auto run = [&](int32_t from, int32_t to) {
      for (int32_t r = from; r < to; ++r) {
        if (!counted(r)) continue;
        for (int32_t i = 0; i < 3; ++i) GreyRow(r - 1 + i, rows.data() + size_t(i) * j.X);
        Add(SobelOf(rows.data(), out.data(), r, true));
      }
    };
    if (above) run(1, j.m);
    if (below) run(j.m + j.h, j.Y - 1);
  }

 private:
  static constexpr bool kBytes = sizeof(T) == 1;
  // Image rows ya .. yb - 1 of the render area: storage rows from m + ya,
  // the first rows of a span ending at image row `last`. The column pass's
  // last k rows read the results of rows from Y - 2k on: a span that reaches
  // them also makes those and keeps them (whatever part of it is later taken away).
  void Start(int32_t ya, int32_t yb, int32_t last) {
    const int32_t k = j_.k;
    tStart_ = j_.m + ya, tEnd_ = j_.m + yb, t_ = tStart_;
    if (ya >= yb) return;
    live_ = true;
    farEnd_ = j_.m + last > j_.Y - k;
    t_ = farEnd_ ? std::min(tStart_, j_.Y - 2 * k) : tStart_;
    if (farEnd_) tail_.resize(size_t(2 * k) * j_.w);
    greyNext_ = std::max(0, t_ - k);
    for (int32_t p = t_ - k; p < t_ + k && p < j_.Y; ++p) Load(p);
  }
  // The next rows: the top of the share's own span, else a part of another's;
  // false when none is left.
  bool Deal() {
    std::atomic<uint64_t>& own = j_.spans[index_];
    for (uint64_t s = own.load(std::memory_order_relaxed);;) {
      const int32_t next = int32_t(s >> 32), end = int32_t(uint32_t(s));
      if (next >= end) break;
      const int32_t to = std::min(end, next + FusedJob::kChunk);
      if (!own.compare_exchange_weak(s, Span(to, end), std::memory_order_relaxed)) continue;
      // Only this share moves its span's top: the rows go on from its last.
      if (live_ && j_.m + next == tEnd_) tEnd_ = j_.m + to;
      else Start(next, to, end);
      return true;
    }
    for (;;) {
      int32_t most = 0, from = -1;
      uint64_t seen = 0;
      for (int32_t i = 0; i < j_.threads; ++i) {
        const uint64_t s = j_.spans[i].load(std::memory_order_relaxed);
        const int32_t left = int32_t(uint32_t(s)) - int32_t(s >> 32);
        if (left > most) most = left, from = i, seen = s;
      }
      if (from < 0 || most / 2 < j_.minSteal) return false;
      const int32_t next = int32_t(seen >> 32), end = int32_t(uint32_t(seen)), cut = end - most / 2;
      if (!j_.spans[from].compare_exchange_strong(seen, Span(next, cut), std::memory_order_relaxed)) continue;
      // The share's own span is empty: no other share takes from it until it holds these rows.
      own.store(Span(cut, end), std::memory_order_relaxed);
      live_ = false;
      return Deal();
    }
  }
  // The row passes stay values of the grey's type (the blur clamps them to its
  // top), whole rows with the margin: the column pass reads from the margin on.
  T* Slot(int32_t p) {
    const int32_t taps = j_.taps;
    return ring_.data() + size_t(((p % taps) + taps) % taps) * size_t(j_.X) + size_t(j_.m);
  }
  void GreyRow(int32_t r, T* g) const { GreyOfInput(j_.y0 - j_.m + r, j_.x0 - j_.m, j_.X, g); }
  // The grey copy's rows in order up to r; row r's slot.
  T* Grey(int32_t r) {
    const int32_t X = j_.X;
    for (; greyNext_ <= r; ++greyNext_) {
      const int32_t s = greyNext_ % G_;
      T* to = grey_.data() + size_t(s) * X;
      GreyRow(greyNext_, to);
      if (s < 2) std::copy(to, to + X, grey_.data() + size_t(G_ + s) * X);
    }
    return grey_.data() + size_t(r % G_) * X;
  }
  // Row p's row pass: mirrored before the start (the array has more than 2k rows).
  void Load(int32_t p) {
    const FusedJob& j = j_;
    BlurLine(Grey(p < 0 ? -p : p), Slot(p) - j.m, j.X, j.weights, j.k, j.total, ext_.data());
  }
  void Add(const KfEdgeTally& t) { tally.sum += t.sum, tally.count += t.count; }
  // The edge map's storage row r (1 .. Y - 2) from the three grey rows at g
  // into row 1 of out, its outermost columns as the ring fill leaves them.
  KfEdgeTally SobelOf(const T* g, T* out, int32_t r, bool count) const {
    const FusedJob& j = j_;
    FieldView src, dst;
    src.data = const_cast<T*>(g), src.xSize = j.X, src.ySize = 3, src.planes = 1, src.elementBytes = int32_t(sizeof(T));
    dst = src, dst.data = out;
    // Row 1 of the views is storage row r; a row not counted gets an empty range.
    const KfEdgeTally t = SobelRows(src, dst, 0, j.xmin, j.xmax, count ? j.ymin - (r - 1) : 1, j.ymax - (r - 1), 0, 1);
    T* row = out + j.X;
    row[0] = row[1], row[j.X - 1] = row[j.X - 2];
    return t;
  }
  // Storage row t of the edge map: rows 0 and Y - 1 repeat their inner neighbours.
  void EdgeRow(int32_t t) {
    const int32_t r = std::clamp(t, 1, j_.Y - 2);
    Grey(r + 1);
    const KfEdgeTally e = SobelOf(grey_.data() + size_t((r - 1) % G_) * j_.X, edge_.data(), r, r == t);
    Add(e);
  }

  FusedJob& j_;
  const int32_t index_;
  int32_t tStart_ = 0, tEnd_ = 0, t_ = 0, G_ = 0, greyNext_ = 0;
  bool farEnd_ = false, live_ = false;
  std::vector<T> grey_, a0_, edge_, ring_, tail_;
  std::vector<int32_t> ext_;
};

int32_t FusedShare(int32_t index) {
  FusedJob& j = gFused;
  auto run = [&](auto& band) {
    KeenforgeEffectRows(index, band);
    if (j.edge) band.TallyMargins(index == 0, index == j.threads - 1);
    j.tallies[index] = band.tally;
  };
  if (j.sixteen) {
    FusedBand<uint16_t> band(j, index);
    run(band);
  } else {
    FusedBand<uint8_t> band(j, index);
    run(band);
  }
  return 1;
}

}  // namespace

int32_t KfGreyCopyBands(int32_t array, int32_t multi) {
  const FieldView f = ArrayFieldView(array);
  if (!f.Usable() || f.planes != 1 || (f.elementBytes != 1 && f.elementBytes != 2)) return GreyCopyThreads(array, -1, multi);
  BandSteps& j = gSteps;
  j.map = f;
  // GreyCopyThreads' rows: the render area's with its border, where stored.
  j.rows = std::min(f.ySize, gContext.renderBottom - gContext.renderTop + 2 * f.border);
  j.threads = StepThreads(multi, j.rows);
  j.dealt.store(0);
  RunShares(GreyBandShare, j.threads);
  return 1;
}

int32_t KfSobelEdgeBands(int32_t source, int32_t destination, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax,
                         int32_t multi) {
  const FieldView src = ArrayFieldView(source), dst = ArrayFieldView(destination);
  const bool usable = source >= 0 && source < kArraySlotCount && destination >= 0 && destination < kArraySlotCount &&
                      src.Usable() && dst.Usable() && src.planes == 1 && dst.planes == 1 &&
                      (src.elementBytes == 1 || src.elementBytes == 2) && (dst.elementBytes == 1 || dst.elementBytes == 2);
  if (!usable) return SobelEdgeThreads(source, destination, 0, xmin, xmax, ymin, ymax, multi);
  BandSteps& j = gSteps;
  j.map = src, j.edge = dst;
  j.rows = std::min(src.ySize, dst.ySize);
  j.xmin = xmin, j.xmax = xmax, j.ymin = ymin, j.ymax = ymax;
  j.threads = StepThreads(multi, j.rows);
  for (KfEdgeTally& t : j.tallies) t = KfEdgeTally{};
  j.dealt.store(0);
  if (j.rows >= 3 && std::min(src.xSize, dst.xSize) >= 3) RunShares(EdgeBandShare, j.threads);
  FillEdgeRing(dst);
  // The mean over every counted pixel: one answer for any thread count.
  return EdgeMean(j.tallies, j.threads);
}

bool KfSingleRadiusRender(int32_t band, int32_t bands) {
  const FilterContext& k = gContext;
  const int32_t* v = k.valueCache;
  const int32_t kind = KfKindOfMode(k.imageMode);
  if (k.dialogShown || kind < 0) return false;
  // Single Radius with the whole share on the sharpened value and nothing else
  // that reads an intermediate: no edge-mask view, glow, colour-noise removal
  // or colour protection.
  if (v[28] != 0 || v[0] < 1 || v[8] != 0 || v[20] != 0 || v[16] != 100) return false;
  if (v[81] > 0 && v[82] > 0 && (kind == kKfRgb || kind == kKfLab)) return false;
  if (kind == kKfRgb && (v[142] >= 1 || v[145] >= 1 || v[148] >= 1)) return false;
  // The radius rule of the grey copy's blur: the kernel blur alone (below 61 tenths).
  const int32_t z = std::max(k.zoom, 1);
  int32_t r = v[2];
  if (r > 0 && z > 1 && v[87] != 27) r = (z + 2 * r) / (2 * z);
  if (r <= 0 || r >= 61) return false;
  Job& j = gJob;
  j = Job{};
  j.total = 1;
  j.k = BuildBlurKernel(r, 1, j.weights, &j.total);
  j.taps = 2 * j.k + 1;
  j.x0 = k.renderLeft, j.y0 = k.renderTop, j.w = k.renderRight - k.renderLeft, j.h = k.renderBottom - k.renderTop;
  j.m = std::max(k.savedIntegers8to10[0], 0);
  j.X = j.w + 2 * j.m, j.Y = j.h + 2 * j.m;
  // Lines of 2k values or fewer take the blur's short-line forms.
  if (j.w < 1 || j.h < 1 || j.X <= 2 * j.k || j.Y <= 2 * j.k || j.total < 1) return false;
  j.kind = kind, j.np = KfPlanes(kind), j.sixteen = k.imageMode > 9;
  // The pass memory, as the worker reads and writes it.
  j.in = static_cast<const uint8_t*>(gInputWindow.base ? gInputWindow.base : gStuff ? gStuff->inData : nullptr);
  j.out = static_cast<uint8_t*>(gStuff ? gStuff->outData : nullptr);
  if (!j.in || !j.out || j.np > k.sourcePlanes || j.np > k.targetPlanes || k.sourceRowBytes <= 0 ||
      k.targetRowBytes <= 0)
    return false;
  // The general path's progress units: the grey copy, its blur and the worker.
  const int64_t pass = 3 * int64_t(j.h) + j.w;
  j.progressPass = pass, j.progressDone = (band - 1) * pass, j.progressTotal = pass * bands;
  const int32_t multi = v[219] ? 0 : 1;
  j.threads = multi ? std::clamp(GetCpuCount(), 1, kKeenforgeMaxThreads) : 1;
  // No band thinner than the kernel's reach: the rows recomputed at its edges would outweigh it.
  j.threads = std::max(1, std::min(j.threads, j.h / std::max(2 * j.k, 8)));
  gAbortWorkers.store(0);
  {
    const RenderPoolScope pool(multi);
    if (j.threads < 2 || !RunOnRenderThreads(BandShare, j.threads))
      for (int32_t t = 0; t < j.threads; ++t) BandShare(t);
  }
  // A full-size render stopped half-way is no result.
  if (gAbortWorkers.load() && gGlobals->result == 0) RequestAbort();
  return true;
}

int32_t KfBlurArrayFrom(int32_t source, int32_t target, int32_t radius10, int32_t multi) {
  const bool fits = source >= 0 && target >= 0 && source < kArraySlotCount && target < kArraySlotCount &&
                    source != target && gArrayData[source] && gArrayData[target] && radius10 > 0 && radius10 < 61 &&
                    gArrayPlanes[source] == 1 && gArrayPlanes[target] == 1 &&
                    gArrayElementBytes[source] == gArrayElementBytes[target] &&
                    (gArrayElementBytes[source] == 1 || gArrayElementBytes[source] == 2) &&
                    gArrayXSize[source] == gArrayXSize[target] && gArrayYSize[source] == gArrayYSize[target];
  BlurJob& j = gBlur;
  j.from = j.to = nullptr;
  j.total = 1, j.sixteen = false;
  std::fill(std::begin(j.weights), std::end(j.weights), 0);
  j.k = fits ? BuildBlurKernel(radius10, 1, j.weights, &j.total) : 0;
  j.taps = 2 * j.k + 1;
  j.X = fits ? gArrayXSize[source] : 0, j.Y = fits ? gArrayYSize[source] : 0;
  // Lines of 2k values or fewer take the blur's short-line forms.
  if (!fits || j.X <= 2 * j.k || j.Y <= 2 * j.k || j.total < 1) return GaussianBlurArrayFrom(source, target, radius10, 1, multi);
  j.from = gArrayData[source], j.to = gArrayData[target];
  j.sixteen = gArrayElementBytes[source] == 2;
  j.threads = multi ? std::clamp(GetCpuCount(), 1, kKeenforgeMaxThreads) : 1;
  // No band thinner than the kernel's reach: the rows recomputed at its edges would outweigh it.
  j.threads = std::max(1, std::min(j.threads, j.Y / std::max(2 * j.k, 8)));
  // The first half in fixed bands, the rest dealt in runs a few times the kernel's reach.
  j.fixedRows = j.threads > 1 ? j.Y - j.Y / 2 : j.Y;
  j.minRun = std::max(8 * j.k, 32);
  j.dealt.store(0);
  if (j.threads < 2 || !RunOnRenderThreads(BlurBandShare, j.threads))
    for (int32_t t = 0; t < j.threads; ++t) BlurBandShare(t);
  return 1;
}

namespace {

// The fused pass's job for the current pass at radius10; false where it does not apply.
bool FusedSetup(int32_t radius10, FusedJob* job) {
  const FilterContext& k = gContext;
  if (radius10 <= 0 || radius10 >= 61 || !KeenforgeEffectRowsApply()) return false;
  FusedJob& j = *job;
  j.total = 1;
  std::fill(std::begin(j.weights), std::end(j.weights), 0);
  j.k = BuildBlurKernel(radius10, 1, j.weights, &j.total);
  j.taps = 2 * j.k + 1;
  j.x0 = k.renderLeft, j.y0 = k.renderTop, j.w = k.renderRight - k.renderLeft, j.h = k.renderBottom - k.renderTop;
  j.m = std::max(k.savedIntegers8to10[0], 0);
  j.X = j.w + 2 * j.m, j.Y = j.h + 2 * j.m;
  j.sixteen = k.imageMode > 9;
  // Lines of 2k values or fewer take the blur's short-line forms, maps of fewer
  // than three rows or columns the edge map's.
  return j.w >= 1 && j.h >= 1 && j.X > 2 * j.k && j.Y > 2 * j.k && j.X >= 3 && j.Y >= 3 && j.total >= 1;
}

}  // namespace

bool KfDefaultFusedApplies(int32_t radius10) {
  return FusedSetup(radius10, &gFused);
}

bool KfDefaultFusedRender(int32_t radius10, bool edge, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax,
                          int64_t done, int64_t pass, int64_t total, int32_t* edgeMean) {
  FusedJob& j = gFused;
  if (!FusedSetup(radius10, &j)) return false;
  j.edge = edge;
  j.xmin = xmin, j.xmax = xmax, j.ymin = ymin, j.ymax = ymax;
  j.progressDone = done, j.progressPass = std::max<int64_t>(pass, 1), j.progressTotal = total;
  const int32_t multi = gContext.valueCache[219] ? 0 : 1;
  j.threads = multi ? std::clamp(GetCpuCount(), 1, kKeenforgeMaxThreads) : 1;
  // No band thinner than the kernel's reach: the rows recomputed at its edges would outweigh it.
  j.threads = std::max(1, std::min(j.threads, j.h / std::max(2 * j.k, 8)));
  // One band per share to begin with; a take from another's span a little over half the kernel's reach at least.
  j.minSteal = std::max(j.k + 1, 4);
  for (int32_t i = 0; i < j.threads; ++i)
    j.spans[i].store(Span(int32_t(int64_t(j.h) * i / j.threads), int32_t(int64_t(j.h) * (i + 1) / j.threads)));
  j.rowsBegun.store(0);
  for (KfEdgeTally& t : j.tallies) t = KfEdgeTally{};
  RunShares(FusedShare, j.threads);
  if (edge && edgeMean) *edgeMean = EdgeMean(j.tallies, j.threads);
  return true;
}
