// The recursive Gaussian (cost independent of the radius) and the integer
// kernel blur (exact for small radii).
#include "framework/Blurs.h"
#include "framework/Arrays.h"
#include "framework/Threads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

IirBlurParamsRecord IirBlurParams;
KernelBlurParamsRecord KernelBlurParams;

namespace {

bool BlurrableSlot(int32_t slot) {
  if (slot < 0 || slot >= kArraySlotCount || !gArrayData[slot]) return false;
  return gArrayElementBytes[slot] == 1 || gArrayElementBytes[slot] == 2;
}

int32_t PublishedThreads(int32_t multi) { return multi > 0 ? std::max(GetCpuCount(), 1) : 1; }

// Rows pass, then columns pass, each on up to 16 threads (on the render's pool
// when one is in scope); the thread count parameter follows what actually ran.
void DrivePasses(ThreadRoutine rows, ThreadRoutine columns, int32_t* threadCount) {
  if (*threadCount < 2) {
    rows(0);
    columns(0);
    return;
  }
  *threadCount = std::min(*threadCount, kBlurMaxThreads);
  for (ThreadRoutine pass : {rows, columns}) {
    if (!RunOnRenderThreads(pass, *threadCount)) {
      const int32_t n = *threadCount;
      *threadCount = 1;
      pass(0);
      *threadCount = n;
    }
  }
}

// One line of a pass: n values at data + k * stride.
template <typename T>
struct Line {
  T* data;
  int64_t stride;
  int32_t n;
  T& operator[](int32_t k) const { return data[k * stride]; }
};


// Columns in blocks of adjacent ones, copied out row by row into contiguous
// lines: the same arithmetic per column as a strided walk, without threads
// sharing cache lines or each column missing the cache on every row.
constexpr int32_t kColumnBlock = 16;

template <typename T, typename LineFn>
void ColumnBlocks(int32_t slot, int32_t index, int32_t threads, LineFn run) {
  const int32_t xs = gArrayXSize[slot], ys = gArrayYSize[slot], planes = gArrayPlanes[slot];
  T* data = static_cast<T*>(gArrayData[slot]);
  const int32_t blocks = (xs + kColumnBlock - 1) / kColumnBlock;
  std::vector<T> block(size_t(kColumnBlock) * size_t(planes) * size_t(ys));
  for (int32_t b = index; b < blocks; b += threads) {
    const int32_t x0 = b * kColumnBlock, width = std::min(kColumnBlock, xs - x0), values = width * planes;
    for (int32_t y = 0; y < ys; ++y) {
      const T* row = data + (int64_t(y) * xs + x0) * planes;
      for (int32_t v = 0; v < values; ++v) block[size_t(v) * ys + y] = row[v];
    }
    for (int32_t v = 0; v < values; ++v) run(Line<T>{block.data() + size_t(v) * ys, 1, ys});
    for (int32_t y = 0; y < ys; ++y) {
      T* row = data + (int64_t(y) * xs + x0) * planes;
      for (int32_t v = 0; v < values; ++v) row[v] = block[size_t(v) * ys + y];
    }
  }
}

template <typename T>
inline T Clamped(double w) {
  constexpr double kMax = sizeof(T) == 1 ? 255.0 : 32768.0;
  const double t = std::trunc(w);
  return T(t < 0.0 ? 0.0 : (t > kMax ? kMax : t));
}

struct IirCoefficients {
  double B, c1, c2, c3;  // c = b / b0
};

IirCoefficients MakeIir(int32_t radius10) {
  const double q = radius10 / 10.0;
  const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q * q + 0.422205 * q * q * q;
  const double b1 = 2.44413 * q + 2.85619 * q * q + 1.26661 * q * q * q;
  const double b2 = -(1.4281 * q * q + 1.26661 * q * q * q);
  const double b3 = 0.422205 * q * q * q;
  return {1.0 - (b1 + b2 + b3) / b0, b1 / b0, b2 / b0, b3 / b0};
}

template <typename T>
void IirLine(const Line<T>& v, const IirCoefficients& k, int32_t p, int32_t mode) {
  const int32_t n = v.n;
  double w1, w2, w3;
  auto step = [&](double x) {
    const double w = k.B * x + (k.c1 * w1 + k.c2 * w2 + k.c3 * w3);
    w3 = w2;
    w2 = w1;
    w1 = w;
    return w;
  };
  // The warm-up reads v[1..2p]; a line of 2p values or fewer stops at its last value.
  auto at = [&](int32_t i) { return double(v[std::min(i, n - 1)]); };
  const double s = mode == 0 ? at(2 * p) : double(v[0]);
  w1 = w2 = w3 = s;
  for (int32_t i = 2 * p; i >= 1; --i) step(mode == 0 ? at(i) : double(v[0]));
  for (int32_t i = 0; i < n; ++i) v[i] = Clamped<T>(step(double(v[i])));
  if (mode != 0) {
    const double last = double(v[n - 1]);
    for (int32_t i = 0; i < p; ++i) step(last);
  }
  for (int32_t i = n - 1; i >= 0; --i) v[i] = Clamped<T>(step(double(v[i])));
}

#if defined(__SSE2_MATH__) || defined(_M_X64)
// Doubles in SSE registers round every step to double, so lines run side by
// side give the bytes of one line at a time; x87 code keeps the one-line walk.
constexpr bool kIirSideBySide = true;
#else
constexpr bool kIirSideBySide = false;
#endif

// Clamped<T> for the side-by-side lines: the same integer for every double
// (trunc of a value in [0, kMax] is its conversion), without a call.
template <typename T>
inline T ClampedFast(double w) {
  constexpr double kMax = sizeof(T) == 1 ? 255.0 : 32768.0;
  const double c = w < 0.0 ? 0.0 : (w > kMax ? kMax : w);
  return T(int32_t(c));
}

// One recursion step of `width` independent lines at once: the same operation
// order as IirLine's step per value. `w1` is the newest state, `w3` the oldest;
// the new state overwrites w3 and the caller rotates the three.
// kWrite stores the clamped results over the inputs.
template <typename T, bool kWrite>
inline void IirStep(T* __restrict v, int32_t width, const IirCoefficients& k, const double* __restrict w1,
                    const double* __restrict w2, double* __restrict w3) {
  const double B = k.B, c1 = k.c1, c2 = k.c2, c3 = k.c3;
  for (int32_t j = 0; j < width; ++j) {
    const double w = B * double(v[j]) + (c1 * w1[j] + c2 * w2[j] + c3 * w3[j]);
    w3[j] = w;
    if (kWrite) v[j] = ClampedFast<T>(w);
  }
}

// IirLine over `width` adjacent lines: value j of position i at base[i * step + j].
// `state` holds 3 * width doubles.
template <typename T>
void IirLines(T* base, int64_t step, int32_t width, int32_t n, const IirCoefficients& k, int32_t p, int32_t mode,
              double* state) {
  double* w[3] = {state, state + width, state + 2 * width};  // newest first
  auto rotate = [&] {
    double* t = w[2];
    w[2] = w[1];
    w[1] = w[0];
    w[0] = t;
  };
  auto row = [&](int32_t i) { return base + int64_t(i) * step; };
  const T* first = row(mode == 0 ? std::min(2 * p, n - 1) : 0);
  for (int32_t j = 0; j < width; ++j) w[0][j] = w[1][j] = w[2][j] = double(first[j]);
  for (int32_t i = 2 * p; i >= 1; --i) {
    IirStep<T, false>(row(mode == 0 ? std::min(i, n - 1) : 0), width, k, w[0], w[1], w[2]);
    rotate();
  }
  for (int32_t i = 0; i < n; ++i) {
    IirStep<T, true>(row(i), width, k, w[0], w[1], w[2]);
    rotate();
  }
  if (mode != 0)
    for (int32_t i = 0; i < p; ++i) {
      IirStep<T, false>(row(n - 1), width, k, w[0], w[1], w[2]);
      rotate();
    }
  for (int32_t i = n - 1; i >= 0; --i) {
    IirStep<T, true>(row(i), width, k, w[0], w[1], w[2]);
    rotate();
  }
}

// Rows of one share side by side: this many at a time, copied out so that each
// position's values of all of them are adjacent.
constexpr int32_t kIirRowGroup = 8;

template <typename T>
void IirPass(const IirBlurParamsRecord& prm, int32_t index, bool rows) {
  const int32_t slot = prm.slot;
  if (!BlurrableSlot(slot) || prm.threadCount < 1) return;
  const int32_t xs = gArrayXSize[slot], ys = gArrayYSize[slot], planes = gArrayPlanes[slot];
  // An empty array has nothing to blur (and would size the column block by zero).
  if (xs < 1 || ys < 1 || planes < 1) return;
  const int32_t p = std::min({prm.radius10 / 10, xs / 2, ys / 2});
  const IirCoefficients k = MakeIir(prm.radius10);
  T* data = static_cast<T*>(gArrayData[slot]);
  if (!kIirSideBySide) {
    if (!rows) {
      ColumnBlocks<T>(slot, index, prm.threadCount, [&](const Line<T>& line) { IirLine(line, k, p, prm.mode); });
      return;
    }
    for (int32_t plane = 0; plane < planes; ++plane)
      for (int32_t l = index; l < ys; l += prm.threadCount)
        IirLine(Line<T>{data + int64_t(l) * xs * planes + plane, planes, xs}, k, p, prm.mode);
    return;
  }
  const int64_t rowValues = int64_t(xs) * planes;
  if (!rows) {
    // A block of adjacent columns, copied out row by row, every column of it
    // side by side. Wide images take up to two cache lines of each row per
    // block (fewer rows of lines and pages per column, fewer lines shared with
    // the neighbouring blocks' threads) while the block stays within a
    // processor's own cache and the heap's small blocks (a large one is mapped
    // and unmapped on every call), in as many blocks as give every share the
    // same number. A column's bytes never depend on its block.
    const int64_t rowBytes = int64_t(sizeof(T)) * planes, shares = prm.threadCount;
    const int64_t wide =
        std::max<int64_t>(kColumnBlock, std::min<int64_t>(128 / rowBytes, (int64_t(384) << 10) / (rowBytes * ys)));
    const int64_t each = (xs + wide * shares - 1) / (wide * shares);
    const int32_t width = int32_t(std::max<int64_t>(kColumnBlock, (xs + each * shares - 1) / (each * shares)));
    const int32_t blocks = (xs + width - 1) / width;
    // Every value is copied in before it is read: no clearing of the block.
    const std::unique_ptr<T[]> block(new T[size_t(width) * size_t(planes) * size_t(ys)]);
    std::vector<double> state(3 * size_t(width) * size_t(planes));
    for (int32_t b = index; b < blocks; b += prm.threadCount) {
      const int32_t x0 = b * width, values = std::min(width, xs - x0) * planes;
      for (int32_t y = 0; y < ys; ++y)
        std::copy_n(data + y * rowValues + int64_t(x0) * planes, values, block.get() + size_t(y) * values);
      IirLines(block.get(), values, values, ys, k, p, prm.mode, state.data());
      for (int32_t y = 0; y < ys; ++y)
        std::copy_n(block.get() + size_t(y) * values, values, data + y * rowValues + int64_t(x0) * planes);
    }
    return;
  }
  // The share's rows index, index + threadCount, ... in groups; value (x, plane)
  // of the group's row g at buffer[x * width + g * planes + plane].
  const int32_t maxWidth = kIirRowGroup * planes;
  std::vector<T> buffer(size_t(xs) * size_t(maxWidth));
  std::vector<double> state(3 * size_t(maxWidth));
  const int64_t stride = int64_t(prm.threadCount);
  for (int64_t l0 = index; l0 < ys; l0 += stride * kIirRowGroup) {
    const int32_t group = int32_t(std::min<int64_t>(kIirRowGroup, (ys - 1 - l0) / stride + 1));
    const int32_t width = group * planes;
    for (int32_t g = 0; g < group; ++g) {
      const T* src = data + (l0 + g * stride) * rowValues;
      T* dst = buffer.data() + size_t(g) * planes;
      for (int32_t x = 0; x < xs; ++x)
        for (int32_t pl = 0; pl < planes; ++pl) dst[size_t(x) * width + pl] = src[int64_t(x) * planes + pl];
    }
    IirLines(buffer.data(), width, width, xs, k, p, prm.mode, state.data());
    for (int32_t g = 0; g < group; ++g) {
      T* dst = data + (l0 + g * stride) * rowValues;
      const T* src = buffer.data() + size_t(g) * planes;
      for (int32_t x = 0; x < xs; ++x)
        for (int32_t pl = 0; pl < planes; ++pl) dst[int64_t(x) * planes + pl] = src[size_t(x) * width + pl];
    }
  }
}

template <typename T>
void KernelLine(const Line<T>& v, const int32_t* w, int32_t k, int32_t total, int32_t* ext) {
  constexpr int32_t kMax = sizeof(T) == 1 ? 255 : 32768;
  const int32_t n = v.n;
  // ext[m] holds the window value of position m - k. The mirrored start and the
  // far end's re-read of results stay inside the line when it is shorter than
  // the kernel.
  for (int32_t m = 0; m < k; ++m) ext[m] = v[std::min(k - m, n - 1)];
  for (int32_t p = 0; p < std::max(n, k); ++p) ext[k + p] = v[std::min(p, n - 1)];
  const int32_t taps = 2 * k + 1;
  // Up to n - k every window lies in the values read above: blocks of
  // positions, tap by tap. The sums wrap as 32-bit integers, and the quotient
  // of two integers below 2^31 truncated from the double's is the integer
  // division's own (it lies at least 1 / total from the next integer).
  const int32_t body = std::max(n - k, 0);
  constexpr int32_t kBlock = 64;
  uint32_t acc[kBlock];
  const double divisor = total;
  const float fdivisor = float(total);
  for (int32_t t0 = 0; t0 < body; t0 += kBlock) {
    const int32_t count = std::min(kBlock, body - t0);
    for (int32_t i = 0; i < count; ++i) acc[i] = 0;
    for (int32_t m = 0; m < taps; ++m) {
      const int32_t* window = ext + t0 + m;
      const uint32_t weight = uint32_t(w[m]);
      for (int32_t i = 0; i < count; ++i) acc[i] += uint32_t(window[i]) * weight;
    }
    int32_t q[kBlock];
    if constexpr (sizeof(T) == 1) {
      // 8-bit sums stay below 2^24 (255 times a total of at most 255 * 255):
      // floats hold them, and a quotient below 256 lies more than half a
      // float's step from the next integer.
      for (int32_t i = 0; i < count; ++i) q[i] = int32_t(float(int32_t(acc[i])) / fdivisor);
    } else {
      for (int32_t i = 0; i < count; ++i) q[i] = int32_t(double(int32_t(acc[i])) / divisor);
    }
    for (int32_t i = 0; i < count; ++i) v[t0 + i] = T(std::clamp(q[i], 0, kMax));
  }
  // The far end re-reads results already written.
  for (int32_t t = body; t < n; ++t) {
    if (t >= n - k) ext[t + 2 * k] = v[std::clamp(2 * t - n, 0, n - 1)];
    const int32_t* window = ext + t;
    int32_t sum = 0;
    for (int32_t m = 0; m < taps; ++m) sum += window[m] * w[m];
    v[t] = T(std::clamp(sum / total, 0, kMax));
  }
}

template <typename T>
void KernelPass(int32_t index, bool rows) {
  const KernelBlurParamsRecord prm = KernelBlurParams;
  const int32_t slot = prm.slot;
  if (!BlurrableSlot(slot) || prm.threadCount < 1) return;
  int32_t weights[2 * kKernelMaxHalfWidth + 1];
  int32_t total = 1;
  const int32_t k = BuildBlurKernel(prm.radius10, prm.trim, weights, &total);
  const int32_t xs = gArrayXSize[slot], ys = gArrayYSize[slot], planes = gArrayPlanes[slot];
  const int32_t length = rows ? xs : ys;
  std::vector<int32_t> ext(size_t(std::max(length, k)) + 2 * size_t(k) + 1);
  if (!rows) {
    ColumnBlocks<T>(slot, index, prm.threadCount,
                    [&](const Line<T>& line) { KernelLine(line, weights, k, total, ext.data()); });
    return;
  }
  T* data = static_cast<T*>(gArrayData[slot]);
  for (int32_t plane = 0; plane < planes; ++plane)
    for (int32_t l = index; l < ys; l += prm.threadCount)
      KernelLine(Line<T>{data + int64_t(l) * xs * planes + plane, planes, xs}, weights, k, total, ext.data());
}

}  // namespace

int32_t BuildBlurKernel(int32_t radius10, int32_t trim, int32_t* weights, int32_t* total) {
  const double s = std::fabs(2.0 * (radius10 / 10.0) + 1.0) + 1.0;
  const double sigma = std::sqrt(s * s / (-2.0 * std::log(1.0 / 255.0)));
  const double twoSigma2 = 2.0 * sigma * sigma;
  // Radii past 255 taps keep the widest kernel rather than read out of range.
  int32_t k = std::min(int32_t(std::ceil(std::sqrt(-std::log(1.0 / 255.0) * twoSigma2))), kKernelMaxHalfWidth);
  int32_t half[kKernelMaxHalfWidth + 1];
  half[0] = 255;
  for (int32_t i = 1; i <= k; ++i) half[i] = int32_t(255.0 * std::exp(-double(i) * i / twoSigma2));
  if (trim)
    while (k > 0 && half[k] < 10) --k;
  int32_t sum = 0;
  for (int32_t i = -k; i <= k; ++i) {
    weights[i + k] = half[std::abs(i)];
    sum += half[std::abs(i)];
  }
  *total = sum;
  return k;
}

void BlurIIRLines(const IirBlurParamsRecord& params, int32_t index, bool rows) {
  const int32_t slot = params.slot;
  if (BlurrableSlot(slot)) {
    if (gArrayElementBytes[slot] == 1) IirPass<uint8_t>(params, index, rows);
    else IirPass<uint16_t>(params, index, rows);
  }
}

int32_t BlurArrayIIRRows(int32_t index) {
  const IirBlurParamsRecord params = IirBlurParams;
  BlurIIRLines(params, index, true);
  return 1;
}

int32_t BlurArrayIIRColumns(int32_t index) {
  const IirBlurParamsRecord params = IirBlurParams;
  BlurIIRLines(params, index, false);
  return 1;
}

int32_t BlurArrayKernelRows(int32_t index) {
  const int32_t slot = KernelBlurParams.slot;
  if (BlurrableSlot(slot)) {
    if (gArrayElementBytes[slot] == 1) KernelPass<uint8_t>(index, true);
    else KernelPass<uint16_t>(index, true);
  }
  return 1;
}

int32_t BlurArrayKernelColumns(int32_t index) {
  const int32_t slot = KernelBlurParams.slot;
  if (BlurrableSlot(slot)) {
    if (gArrayElementBytes[slot] == 1) KernelPass<uint8_t>(index, false);
    else KernelPass<uint16_t>(index, false);
  }
  return 1;
}

int32_t GaussianBlurArrayIIR(int32_t slot, int32_t radius10, int32_t multi, int32_t mode) {
  IirBlurParams = {slot, radius10, mode, PublishedThreads(multi)};
  if (!BlurrableSlot(slot)) return 0;
  if (radius10 == 0) return 1;
  // The recursion is defined for positive radii only.
  if (radius10 < 0) IirBlurParams.radius10 = -radius10;
  DrivePasses(BlurArrayIIRRows, BlurArrayIIRColumns, &IirBlurParams.threadCount);
  return 1;
}

int32_t GaussianBlurArray(int32_t slot, int32_t radius10, int32_t trim, int32_t multi) {
  KernelBlurParams = {slot, radius10, trim, PublishedThreads(multi)};
  if (!BlurrableSlot(slot)) return 0;
  DrivePasses(BlurArrayKernelRows, BlurArrayKernelColumns, &KernelBlurParams.threadCount);
  return 1;
}
