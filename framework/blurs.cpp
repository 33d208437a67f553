// The recursive Gaussian (cost independent of the radius) and the integer
// kernel blur (exact for small radii).
#include "framework/Blurs.h"
#include "framework/CpuFeatures.h"
#include "framework/Arrays.h"
#include "framework/Threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2_MATH__) || defined(_M_X64)
// The headers' "undefined" vectors read as uninitialised to GCC's 32-bit flow analysis.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

IirBlurParamsRecord IirBlurParams;
KernelBlurParamsRecord KernelBlurParams;

namespace {

bool BlurrableSlot(int32_t slot) {
  if (!ArraySlotNumber(slot) || !gArrayData[slot]) return false;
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
  // Each thread takes adjacent blocks: no two threads write one cache line but
  // at their ranges' ends, and a row's line read for one block is still cached
  // for the next.
  const int32_t first = int32_t(int64_t(blocks) * index / threads), last = int32_t(int64_t(blocks) * (index + 1) / threads);
  if (first >= last) return;
  std::vector<T> block(size_t(kColumnBlock) * size_t(planes) * size_t(ys));
  for (int32_t b = first; b < last; ++b) {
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
#define VM_IIR_SIDE_BY_SIDE 1
constexpr bool kIirSideBySide = true;
#else
constexpr bool kIirSideBySide = false;
#endif

// Side-by-side buffers hold a multiple of this many lines (the widest vector's
// doubles); the lines past the real ones are scratch.
constexpr int32_t kIirLaneUnit = 8;

int32_t PaddedLanes(int32_t width) { return (width + kIirLaneUnit - 1) / kIirLaneUnit * kIirLaneUnit; }

template <typename T>
using IirLinesFn = void (*)(T* base, int64_t step, int32_t width, int32_t n, const IirCoefficients& k, int32_t p,
                            int32_t mode);

std::atomic<int32_t> gIirVectorLimit{0};

#ifdef VM_IIR_SIDE_BY_SIDE
// Loads (converted to double) and stores (clamped as Clamped<T> clamps: trunc
// of a value in [0, kMax] is its conversion) of one vector's lines, per
// instruction set. The wider sets are chosen at run time and built without
// fused multiply-adds: "fma" is not enabled, and contraction is off where the
// 512-bit set brings its own.
#define VM_IIR_AVX2 __attribute__((target("avx2"), optimize("fp-contract=off"), always_inline))
#define VM_IIR_AVX512 \
  __attribute__((target("avx2,avx512f,avx512vl"), optimize("fp-contract=off"), always_inline))

struct Sse2Lanes {
  typedef __m128d VD;
  static constexpr int N = 2;
  [[gnu::always_inline]] static VD Splat(double x) { return _mm_set1_pd(x); }
  template <typename T>
  [[gnu::always_inline]] static VD Load(const T* q) {
    return _mm_set_pd(double(q[1]), double(q[0]));
  }
  template <typename T>
  [[gnu::always_inline]] static void Store(T* q, VD w, VD top) {
    const __m128i i = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(w, _mm_setzero_pd()), top));
    q[0] = T(_mm_cvtsi128_si32(i));
    q[1] = T(_mm_cvtsi128_si32(_mm_srli_si128(i, 4)));
  }
};

struct Avx2Lanes {
  typedef __m256d VD;
  static constexpr int N = 4;
  VM_IIR_AVX2 static VD Splat(double x) { return _mm256_set1_pd(x); }
  VM_IIR_AVX2 static VD Load(const uint8_t* q) {
    int32_t four;
    std::memcpy(&four, q, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
  }
  VM_IIR_AVX2 static VD Load(const uint16_t* q) {
    return _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))));
  }
  VM_IIR_AVX2 static __m128i Ints(VD w, VD top) {
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(w, _mm256_setzero_pd()), top));
  }
  // The packs saturate, but every value is already within the type.
  VM_IIR_AVX2 static void Store(uint8_t* q, VD w, VD top) {
    const __m128i i = Ints(w, top), h = _mm_packus_epi32(i, i);
    const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(h, h));
    std::memcpy(q, &four, 4);
  }
  VM_IIR_AVX2 static void Store(uint16_t* q, VD w, VD top) {
    const __m128i i = Ints(w, top);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm_packus_epi32(i, i));
  }
};

struct Avx512Lanes {
  typedef __m512d VD;
  static constexpr int N = 8;
  VM_IIR_AVX512 static VD Splat(double x) { return _mm512_set1_pd(x); }
  VM_IIR_AVX512 static VD Load(const uint8_t* q) {
    return _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))));
  }
  VM_IIR_AVX512 static VD Load(const uint16_t* q) {
    return _mm512_cvtepi32_pd(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))));
  }
  VM_IIR_AVX512 static __m256i Ints(VD w, VD top) {
    return _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(w, _mm512_setzero_pd()), top));
  }
  VM_IIR_AVX512 static void Store(uint8_t* q, VD w, VD top) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm256_maskz_cvtepi32_epi8(0xFF, Ints(w, top)));
  }
  VM_IIR_AVX512 static void Store(uint16_t* q, VD w, VD top) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm256_maskz_cvtepi32_epi16(0xFF, Ints(w, top)));
  }
};

// NAME<T>: IirLine over `width` adjacent lines (a multiple of kIirLaneUnit)
// in chunks of up to MAXR vectors (as many as the registers hold beside the
// constants), built for the instruction set ATTR names; value j of position i
// at base[i * step + j]. NAME##Chunk runs R vectors of lines through IirLine's
// sequence with the state in registers. Per value the operations and their
// order are IirLine's, each rounded to double.
#define VM_IIR_LINES(NAME, LANES, MAXR, ATTR)                                                                   \
  template <typename T, int R>                                                                                  \
  ATTR __attribute__((always_inline)) inline void NAME##Chunk(T* base, int64_t step, int32_t n,                 \
                                                              const IirCoefficients& k, int32_t p, int32_t mode) { \
    typedef LANES L;                                                                                            \
    typedef typename L::VD VD;                                                                                  \
    constexpr int N = L::N;                                                                                     \
    const VD B = L::Splat(k.B), c1 = L::Splat(k.c1), c2 = L::Splat(k.c2), c3 = L::Splat(k.c3);                  \
    const VD top = L::Splat(sizeof(T) == 1 ? 255.0 : 32768.0);                                                  \
    VD w1[R], w2[R], w3[R]; /* newest first */                                                                  \
    const T* first = base + int64_t(mode == 0 ? std::min(2 * p, n - 1) : 0) * step;                             \
    for (int r = 0; r < R; ++r) w1[r] = w2[r] = w3[r] = L::Load(first + r * N);                                 \
    auto advance = [&](T* q, bool write) __attribute__((always_inline)) {                                      \
      for (int r = 0; r < R; ++r) {                                                                             \
        const VD w = B * L::Load(q + r * N) + (c1 * w1[r] + c2 * w2[r] + c3 * w3[r]);                           \
        w3[r] = w2[r];                                                                                          \
        w2[r] = w1[r];                                                                                          \
        w1[r] = w;                                                                                              \
        if (write) L::Store(q + r * N, w, top);                                                                 \
      }                                                                                                         \
    };                                                                                                          \
    for (int32_t i = 2 * p; i >= 1; --i) advance(base + int64_t(mode == 0 ? std::min(i, n - 1) : 0) * step, false); \
    for (int32_t i = 0; i < n; ++i) advance(base + int64_t(i) * step, true);                                    \
    if (mode != 0)                                                                                              \
      for (int32_t i = 0; i < p; ++i) advance(base + int64_t(n - 1) * step, false);                             \
    for (int32_t i = n - 1; i >= 0; --i) advance(base + int64_t(i) * step, true);                               \
  }                                                                                                             \
  template <typename T>                                                                                         \
  ATTR void NAME(T* base, int64_t step, int32_t width, int32_t n, const IirCoefficients& k, int32_t p,          \
                 int32_t mode) {                                                                                \
    constexpr int N = LANES::N;                                                                                 \
    int32_t j = 0;                                                                                              \
    for (; j + MAXR * N <= width; j += MAXR * N) NAME##Chunk<T, MAXR>(base + j, step, n, k, p, mode);           \
    switch ((width - j) / N) {                                                                                  \
      case 5: if constexpr (MAXR > 5) NAME##Chunk<T, 5>(base + j, step, n, k, p, mode); break;                  \
      case 4: if constexpr (MAXR > 4) NAME##Chunk<T, 4>(base + j, step, n, k, p, mode); break;                  \
      case 3: if constexpr (MAXR > 3) NAME##Chunk<T, 3>(base + j, step, n, k, p, mode); break;                  \
      case 2: if constexpr (MAXR > 2) NAME##Chunk<T, 2>(base + j, step, n, k, p, mode); break;                  \
      case 1: if constexpr (MAXR > 1) NAME##Chunk<T, 1>(base + j, step, n, k, p, mode); break;                  \
      default: break;                                                                                           \
    }                                                                                                           \
  }

// Chunks of vectors: 32-bit code has 8 vector registers, 64-bit code 16 (32 with the 512-bit set).
#if defined(__x86_64__) || defined(_M_X64)
#define VM_IIR_REGS(wide64, narrow32) wide64
#else
#define VM_IIR_REGS(wide64, narrow32) narrow32
#endif
VM_IIR_LINES(IirLinesSse2, Sse2Lanes, VM_IIR_REGS(4, 2), )
VM_IIR_LINES(IirLinesAvx2, Avx2Lanes, VM_IIR_REGS(3, 2), __attribute__((target("avx2"), optimize("fp-contract=off"))))
VM_IIR_LINES(IirLinesAvx512, Avx512Lanes, VM_IIR_REGS(6, 2),
             __attribute__((target("avx2,avx512f,avx512vl"), optimize("fp-contract=off"))))
#undef VM_IIR_REGS
#undef VM_IIR_LINES

int32_t WidestIirVector() {
  static const int32_t widest = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) return 8;
    return __builtin_cpu_supports("avx2") ? 4 : 2;
  }();
  return widest;
}

template <typename T>
IirLinesFn<T> PickIirLines() {
  const int32_t limit = gIirVectorLimit.load(std::memory_order_relaxed);
  const int32_t widest = limit > 0 ? std::min(limit, WidestIirVector()) : WidestIirVector();
  return widest >= 8 ? IirLinesAvx512<T> : widest >= 4 ? IirLinesAvx2<T> : IirLinesSse2<T>;
}
#else
template <typename T>
IirLinesFn<T> PickIirLines() {
  return nullptr;
}
#endif

// Rows of one share side by side: about this many lines at a time (rows times
// planes), copied out so that each position's values of all of them are adjacent.
constexpr int32_t kIirRowLanes = 48;

// The column blocks: at most this many bytes of a row, and of the whole block
// (within the heap's small blocks: a large one is mapped and unmapped on every share).
constexpr int64_t kIirBlockBytes = 128, kIirBlockLimit = 384 << 10, kIirAlignedLimit = 512 << 10;

#ifdef VM_IIR_SIDE_BY_SIDE
// A square of 16-byte rows turned over in registers (row i becomes column i):
// 16 x 16 bytes or 8 x 8 words. Each round of interleaves rotates the bits of
// a value's (row, column) index by one; as many rounds as the index has row bits.
template <typename T>
[[gnu::always_inline]] inline void IirTransposeSquare(__m128i* v) {
  constexpr int n = 16 / int(sizeof(T)), rounds = sizeof(T) == 1 ? 4 : 3;
  for (int k = 0; k < rounds; ++k) {
    __m128i t[16];
    for (int i = 0; i < n / 2; ++i) {
      if constexpr (sizeof(T) == 1) {
        t[2 * i] = _mm_unpacklo_epi8(v[i], v[i + n / 2]);
        t[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + n / 2]);
      } else {
        t[2 * i] = _mm_unpacklo_epi16(v[i], v[i + n / 2]);
        t[2 * i + 1] = _mm_unpackhi_epi16(v[i], v[i + n / 2]);
      }
    }
    for (int i = 0; i < n; ++i) v[i] = t[i];
  }
}

// One-plane rows into the side-by-side buffer a square at a time (the
// value-by-value copy is most of a row group's time beside its recursion);
// the rows and positions left over go one value at a time.
template <typename T>
void IirRowsToLanes(T* const* rows, int32_t count, int32_t xs, T* buffer, int32_t width) {
  constexpr int32_t n = 16 / int32_t(sizeof(T));
  int32_t g0 = 0;
  for (; g0 + n <= count; g0 += n) {
    int32_t x = 0;
    for (; x + n <= xs; x += n) {
      __m128i v[n];
      for (int32_t i = 0; i < n; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[g0 + i] + x));
      IirTransposeSquare<T>(v);
      for (int32_t i = 0; i < n; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + size_t(x + i) * width + g0), v[i]);
    }
    for (; x < xs; ++x)
      for (int32_t i = 0; i < n; ++i) buffer[size_t(x) * width + g0 + i] = rows[g0 + i][x];
  }
  for (int32_t x = 0; x < xs && g0 < count; ++x)
    for (int32_t g = g0; g < count; ++g) buffer[size_t(x) * width + g] = rows[g][x];
}
#endif

// The group's rows copied out of (or back into) the image: value (x, plane) of
// row g at buffer[x * width + g * planes + plane]. A pixel of kBytes moves as
// one of kMove bytes; the bytes past it land where a later move writes (the
// next row's pixel in the buffer, the next pixel in the image) or in the
// buffer's room past its end, and the rows' last pixels move exactly, so that
// nothing past a row is read or written.
template <typename T, int kBytes, bool kOut>
void IirRowCopyOf(T* const* rows, int32_t count, int32_t xs, int32_t planes, T* buffer, int32_t width) {
  constexpr int kMove = kBytes <= 2 ? kBytes : kBytes <= 4 ? 4 : 8;
  if (kOut) {
    for (int32_t g = 0; g < count; ++g) {
      T* image = rows[g];
      const T* lines = buffer + size_t(g) * planes;
      for (int32_t x = 0; x < xs - 1; ++x) std::memcpy(image + int64_t(x) * planes, lines + size_t(x) * width, kMove);
      std::memcpy(image + int64_t(xs - 1) * planes, lines + size_t(xs - 1) * width, kBytes);
    }
    return;
  }
  for (int32_t x = 0; x < xs; ++x) {
    T* lines = buffer + size_t(x) * width;
    if (x < xs - 1)
      for (int32_t g = 0; g < count; ++g) std::memcpy(lines + size_t(g) * planes, rows[g] + int64_t(x) * planes, kMove);
    else
      for (int32_t g = 0; g < count; ++g) std::memcpy(lines + size_t(g) * planes, rows[g] + int64_t(x) * planes, kBytes);
  }
}

template <typename T, bool kOut>
void IirRowCopy(T* const* rows, int32_t count, int32_t xs, int32_t planes, T* buffer, int32_t width) {
#ifdef VM_IIR_SIDE_BY_SIDE
  if (!kOut && planes == 1) return IirRowsToLanes(rows, count, xs, buffer, width);
#endif
  switch (planes * int32_t(sizeof(T))) {
    case 1: return IirRowCopyOf<T, 1, kOut>(rows, count, xs, planes, buffer, width);
    case 2: return IirRowCopyOf<T, 2, kOut>(rows, count, xs, planes, buffer, width);
    case 3: return IirRowCopyOf<T, 3, kOut>(rows, count, xs, planes, buffer, width);
    case 4: return IirRowCopyOf<T, 4, kOut>(rows, count, xs, planes, buffer, width);
    case 6: return IirRowCopyOf<T, 6, kOut>(rows, count, xs, planes, buffer, width);
    case 8: return IirRowCopyOf<T, 8, kOut>(rows, count, xs, planes, buffer, width);
    default: break;
  }
  for (int32_t g = 0; g < count; ++g)
    for (int32_t x = 0; x < xs; ++x)
      for (int32_t pl = 0; pl < planes; ++pl) {
        T& image = rows[g][int64_t(x) * planes + pl];
        T& line = buffer[size_t(x) * width + size_t(g) * planes + pl];
        if (kOut) image = line;
        else line = image;
      }
}

constexpr int32_t kIirAhead = 8;
// The column pass's look-ahead down a block, copying in and back: its rows are
// a page apart, and a line from memory takes that many rows' copies or more
// when every processor's blocks draw on the memory at once.
constexpr int32_t kIirColumnAhead = 32;

template <typename T>
inline void IirCopy(T* __restrict to, const T* __restrict from, int32_t n) {
  for (int32_t v = 0; v < n; ++v) to[v] = from[v];
}

// Items handed out as the threads ask: by the driver's own counter, or by a
// share deal of the caller's run (TakeShare).
struct IirDeal {
  std::atomic<int32_t>* counter;
  int32_t share;
  int32_t Next(int32_t count) const {
    return counter ? counter->fetch_add(1, std::memory_order_relaxed) : TakeShare(share, count, 1);
  }
};

// One thread's side-by-side row blur: its scratch memory, and groups of rows
// blurred with it. Value (x, plane) of the group's row g sits at
// buffer[x * width + g * planes + plane]; the buffer has room for a pixel's
// wide copy past its end.
template <typename T>
struct IirRowWork {
  T* data;
  int32_t xs, planes, p, mode, rowGroup;
  int64_t rowValues;
  IirCoefficients k;
  IirLinesFn<T> lines;
  std::vector<T> buffer;
  std::vector<T*> group;
  IirRowWork(const IirBlurParamsRecord& prm, int32_t xs_, int32_t planes_, int32_t p_, const IirCoefficients& k_,
             int32_t lanes = kIirRowLanes)
      : data(static_cast<T*>(gArrayData[prm.slot])), xs(xs_), planes(planes_), p(p_), mode(prm.mode),
        rowGroup(std::max(1, lanes / planes_)), rowValues(int64_t(xs_) * planes_), k(k_),
        lines(PickIirLines<T>()) {
    buffer.resize(size_t(xs) * size_t(PaddedLanes(rowGroup * planes)) + 8);
    group.resize(size_t(rowGroup));
  }
  // Rows l0, l0 + stride, ...: count of them (at most rowGroup).
  void Run(int64_t l0, int64_t stride, int32_t count) {
    const int32_t width = PaddedLanes(count * planes);
    for (int32_t g = 0; g < count; ++g) group[size_t(g)] = data + (l0 + g * stride) * rowValues;
    IirRowCopy<T, false>(group.data(), count, xs, planes, buffer.data(), width);
    lines(buffer.data(), width, width, xs, k, p, mode);
    IirRowCopy<T, true>(group.data(), count, xs, planes, buffer.data(), width);
  }
  // Rows l0 .. l0 + count - 1 (at most rowGroup) into the column tiles t
  // instead of back into the image: block by block, each block's rows of the
  // group adjacent there; only the block's own values are written.
  // Where the tiles are aligned, a tile's row is made whole in `piece` and
  // streamed past the cache (the column pass reads it from memory anyway, and
  // whole lines need no read of what they held); the lanes past the block's
  // values are scratch there.
  std::vector<T> piece, square, made;
  // The rows come from `rows` (count rows of rowValues each) when given, or
  // from `make`: one plane a square's rows (16 bytes of lanes) at a time,
  // more planes the whole group first (a pixel's wide move past its lanes
  // may land in lanes copied before); false when make stopped.
  bool RunToTiles(int64_t l0, int32_t count, const IirColumnTiles& t, T* tiles, const T* rows,
                  IirRowGroups::RowMaker make = nullptr, void* context = nullptr) {
    const int32_t width = PaddedLanes(count * planes);
    if (make) {
      const int32_t few = planes == 1 ? 16 / int32_t(sizeof(T)) : count;
      if (made.size() < size_t(few) * size_t(rowValues)) made.resize(size_t(few) * size_t(rowValues));
      for (int32_t g0 = 0; g0 < count; g0 += few) {
        const int32_t n = std::min(few, count - g0);
        for (int32_t i = 0; i < n; ++i) {
          T* const row = made.data() + size_t(i) * size_t(rowValues);
          if (!make(context, int32_t(l0) + g0 + i, row)) return false;
          group[size_t(g0 + i)] = row;
        }
        IirRowCopy<T, false>(group.data() + g0, n, xs, planes, buffer.data() + size_t(g0) * planes, width);
      }
    } else {
      for (int32_t g = 0; g < count; ++g)
        group[size_t(g)] = rows ? const_cast<T*>(rows) + g * rowValues : data + (l0 + g) * rowValues;
      IirRowCopy<T, false>(group.data(), count, xs, planes, buffer.data(), width);
    }
    lines(buffer.data(), width, width, xs, k, p, mode);
    const bool stream = (reinterpret_cast<uintptr_t>(tiles) & 15) == 0 && (t.row * sizeof(T)) % 16 == 0;
    if (stream) piece.resize(size_t(t.row) + 16 / sizeof(T));
    // 16-byte aligned within the vector's storage.
    T* const whole = stream ? piece.data() + ((16 - (reinterpret_cast<uintptr_t>(piece.data()) & 15)) & 15) / sizeof(T)
                            : nullptr;
#ifdef VM_IIR_SIDE_BY_SIDE
    // One plane: a square of rows of the group at a time (squares of lanes
    // turned over), the squares' tile rows made in `square` first.
    constexpr int32_t kSq = 16 / int32_t(sizeof(T));
    const int32_t squares = planes == 1 ? count / kSq : 0, squared = squares * kSq;
    if (squares > 0) square.resize(size_t(kSq) * size_t(t.row));
#else
    const int32_t squared = 0;
#endif
    for (int32_t b = 0; b < t.blocks; ++b) {
      const int32_t x0 = b * t.width, n = std::min(t.width, xs - x0);
#ifdef VM_IIR_SIDE_BY_SIDE
      for (int32_t q = 0; q < squares; ++q) {
        const int32_t g0 = q * kSq;
        // Tile rows are whole squares (16 bytes); a square reads lanes of the buffer's positions only.
        int32_t x = 0;
        for (; x < n && x + kSq <= t.row && x0 + x + kSq <= xs; x += kSq) {
          __m128i v[kSq];
          for (int32_t i = 0; i < kSq; ++i)
            v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer.data() + size_t(x0 + x + i) * width + g0));
          IirTransposeSquare<T>(v);
          for (int32_t i = 0; i < kSq; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(square.data() + size_t(i) * t.row + x), v[i]);
        }
        for (; x < n; ++x)
          for (int32_t i = 0; i < kSq; ++i) square[size_t(i) * t.row + x] = buffer[size_t(x0 + x) * width + g0 + i];
        for (int32_t i = 0; i < kSq; ++i) {
          T* const tile = tiles + t.At(b, int32_t(l0) + g0 + i);
          const T* const from = square.data() + size_t(i) * t.row;
          if (stream)
            for (int32_t v = 0; v < t.row; v += 16 / int32_t(sizeof(T)))
              _mm_stream_si128(reinterpret_cast<__m128i*>(tile + v), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + v)));
          else
            std::memcpy(tile, from, size_t(n) * sizeof(T));
        }
      }
#endif
      for (int32_t g = squared; g < count; ++g) {
        T* const tile = tiles + t.At(b, int32_t(l0) + g);
        T* const to = stream ? whole : tile;
        const T* from = buffer.data() + size_t(x0) * width + size_t(g) * planes;
        if (planes == 1)
          for (int32_t x = 0; x < n; ++x) to[x] = from[size_t(x) * width];
        else
          for (int32_t x = 0; x < n; ++x)
            for (int32_t pl = 0; pl < planes; ++pl) to[x * planes + pl] = from[size_t(x) * width + pl];
#ifdef VM_IIR_SIDE_BY_SIDE
        if (stream)
          for (int32_t v = 0; v < t.row; v += 16 / int32_t(sizeof(T)))
            _mm_stream_si128(reinterpret_cast<__m128i*>(tile + v), _mm_load_si128(reinterpret_cast<const __m128i*>(whole + v)));
#endif
      }
    }
#ifdef VM_IIR_SIDE_BY_SIDE
    if (stream) _mm_sfence();  // the streamed lines seen by the column pass after the caller's barrier
#endif
    return true;
  }
};

// The column blocks' width: wide blocks take fewer pages of the image per
// column (each row of a block is on a page of its own) while the chunk's lines
// stay within a processor's own cache; as many blocks as give every share the
// same number. Where the rows start on whole lines (a large block of the heap
// does), the blocks start on them too: a line two blocks share is fetched and
// written back by both of their threads, and a block's copies are whole
// vectors. Rounded up to whole lines a block may take kIirAlignedLimit (no
// slower on one thread); the busiest share gets at most a sixteenth more, and
// no share is left without a block.
int32_t IirBlockWidth(int32_t xs, int32_t ys, int64_t rowBytes, int64_t shares) {
  const int64_t wide = std::max<int64_t>(
      kColumnBlock, std::min<int64_t>(kIirBlockBytes / rowBytes, kIirBlockLimit / (rowBytes * ys)));
  const int64_t each = (xs + wide * shares - 1) / (wide * shares);
  const int64_t width = std::max<int64_t>(kColumnBlock, (xs + each * shares - 1) / (each * shares));
  // Each row starts a multiple of `line` bytes into a line (a power of two,
  // at most the line's 64; all on its start where the array's first is), and
  // blocks of whole `unit`s of values keep their starts there.
  const int64_t row = int64_t(xs) * rowBytes, line = std::min<int64_t>(64, row & -row);
  int64_t unit = line;
  while (unit > 1 && unit / 2 * rowBytes % line == 0) unit /= 2;
  if (unit < 2 || width >= xs) return int32_t(width);
  auto blocks = [&](int64_t w) { return (xs + w - 1) / w; };
  auto load = [&](int64_t w) { return (blocks(w) + shares - 1) / shares * w; };
  const int64_t most = load(width) * 17, least = std::min(shares, blocks(width));
  for (const int64_t w : {(width + unit - 1) / unit * unit, width / unit * unit})
    if (w >= kColumnBlock && w * rowBytes <= kIirBlockBytes && w * rowBytes * ys <= kIirAlignedLimit &&
        load(w) * 16 <= most && blocks(w) >= least)
      return int32_t(w);
  return int32_t(width);
}

// A tile's row: a block's values rounded up to whole 16-byte pieces.
int32_t IirTileRowValues(int32_t values, int32_t bytes) { return (values * bytes + 15) / 16 * 16 / bytes; }

// A tile's row from the block (n values, whole 16-byte pieces): streamed past
// the cache where the tiles are aligned (nothing reads them before the pass
// ends, and whole lines need no read of what they held).
template <typename T>
inline void IirTileCopy(T* __restrict to, const T* __restrict from, int32_t n, bool stream) {
#ifdef VM_IIR_SIDE_BY_SIDE
  if (stream) {
    for (int32_t v = 0; v < n; v += 16 / int32_t(sizeof(T)))
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + v), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + v)));
    return;
  }
#else
  (void)stream;
#endif
  IirCopy(to, from, n);
}

// The least and the greatest of `values` values on each of `lines` lines
// `step` apart, folded into *lo and *hi. A line of a whole vector or more goes
// by vectors, its last one overlapping the one before (the lanes past the
// values are scratch); the lines' vectors meet once at the end.
#if defined(__x86_64__)
// The same by 64-byte vectors where the processor has unsigned byte and word
// min/max of that width: a line's last vector masked to its values (nothing
// past them is read), a quarter of the 16-byte walk's loads.
template <typename T>
__attribute__((target("avx2,avx512f,avx512bw"))) void IirBlockRange512(const T* first, size_t step, int32_t values,
                                                                      int32_t lines, int32_t* lo, int32_t* hi) {
  constexpr int32_t n = 64 / int32_t(sizeof(T));
  const int32_t whole = values / n * n, rest = values - whole;
  const __mmask64 tail = rest == 0 ? 0 : (__mmask64(1) << rest) - 1;
  __m512i a = _mm512_set1_epi32(-1), z = _mm512_setzero_si512();
  for (int32_t y = 0; y < lines; ++y) {
    const T* line = first + size_t(y) * step;
    for (int32_t v = 0; v < whole; v += n) {
      const __m512i x = _mm512_loadu_si512(line + v);
      if constexpr (sizeof(T) == 1) a = _mm512_min_epu8(a, x), z = _mm512_max_epu8(z, x);
      else a = _mm512_min_epu16(a, x), z = _mm512_max_epu16(z, x);
    }
    if (rest == 0) continue;
    // The lanes past the values load as 0: kept out of the least, below any greatest.
    if constexpr (sizeof(T) == 1) {
      const __m512i x = _mm512_maskz_loadu_epi8(tail, line + whole);
      a = _mm512_mask_min_epu8(a, tail, a, x), z = _mm512_max_epu8(z, x);
    } else {
      const __m512i x = _mm512_maskz_loadu_epi16(__mmask32(tail), line + whole);
      a = _mm512_mask_min_epu16(a, __mmask32(tail), a, x), z = _mm512_max_epu16(z, x);
    }
  }
  alignas(64) T as[n], zs[n];
  _mm512_store_si512(as, a);
  _mm512_store_si512(zs, z);
  for (int32_t i = 0; i < n; ++i) *lo = std::min(*lo, int32_t(as[i])), *hi = std::max(*hi, int32_t(zs[i]));
}
#endif

template <typename T>
void IirBlockRange(const T* first, size_t step, int32_t values, int32_t lines, int32_t* lo, int32_t* hi) {
  if (values < 1 || lines < 1) return;
#if defined(__x86_64__)
  if (CpuHasAvx512F() && CpuHasAvx512Bw()) return IirBlockRange512(first, step, values, lines, lo, hi);
#endif
#ifdef VM_IIR_SIDE_BY_SIDE
  constexpr int32_t n = 16 / int32_t(sizeof(T));
  if (values >= n) {
    // Words compared as signed ones with their top bit turned over (SSE2 has
    // no unsigned word min/max); bytes as they are.
    const __m128i flip = sizeof(T) == 1 ? _mm_setzero_si128() : _mm_set1_epi16(int16_t(-32768));
    auto least = [](__m128i a, __m128i b) { return sizeof(T) == 1 ? _mm_min_epu8(a, b) : _mm_min_epi16(a, b); };
    auto most = [](__m128i a, __m128i b) { return sizeof(T) == 1 ? _mm_max_epu8(a, b) : _mm_max_epi16(a, b); };
    auto at = [&](const T* q) { return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), flip); };
    __m128i a = at(first), z = a;
    for (int32_t y = 0; y < lines; ++y) {
      const T* line = first + size_t(y) * step;
      int32_t v = 0;
      for (; v + n <= values; v += n) {
        const __m128i x = at(line + v);
        a = least(a, x), z = most(z, x);
      }
      if (v < values) {
        const __m128i x = at(line + values - n);
        a = least(a, x), z = most(z, x);
      }
    }
    alignas(16) T as[n], zs[n];
    _mm_store_si128(reinterpret_cast<__m128i*>(as), _mm_xor_si128(a, flip));
    _mm_store_si128(reinterpret_cast<__m128i*>(zs), _mm_xor_si128(z, flip));
    for (int32_t i = 0; i < n; ++i) *lo = std::min(*lo, int32_t(as[i])), *hi = std::max(*hi, int32_t(zs[i]));
    return;
  }
#endif
  for (int32_t y = 0; y < lines; ++y) {
    const T* line = first + size_t(y) * step;
    for (int32_t v = 0; v < values; ++v) *lo = std::min(*lo, int32_t(line[v])), *hi = std::max(*hi, int32_t(line[v]));
  }
}

// A column pass's block memory, kept from pass to pass: on many threads at
// once a fresh block's page faults and the heap's lock cost as much as a few
// blocks' copies. A pass that finds every kept block taken has one of its own.
// The lanes past a block's values may hold an earlier block's (each lane is a
// column of its own: nothing else reads them). Only blocks up to kKeptBytes
// are kept (a photo's are a few hundred KB), so that a very tall image leaves
// no tens of megabytes behind in a 32-bit host.
class IirScratch {
 public:
  explicit IirScratch(size_t bytes) {
    for (int32_t i = 0; i < kBlurMaxThreads && !slot_ && bytes <= kKeptBytes; ++i)
      if (!sKept[i].busy.exchange(true, std::memory_order_acquire)) slot_ = &sKept[i];
    if (!slot_) {
      own_.reset(new uint8_t[bytes]());
      data = own_.get();
      return;
    }
    if (slot_->bytes < bytes) {
      slot_->memory.reset();  // before the larger one: never both at once
      slot_->memory.reset(new uint8_t[bytes]());
      slot_->bytes = bytes;
    }
    data = slot_->memory.get();
  }
  ~IirScratch() {
    if (slot_) slot_->busy.store(false, std::memory_order_release);
  }
  IirScratch(const IirScratch&) = delete;
  IirScratch& operator=(const IirScratch&) = delete;
  void* data = nullptr;

 private:
  static constexpr size_t kKeptBytes = size_t(2) << 20;
  struct Kept {
    std::atomic<bool> busy{false};
    std::unique_ptr<uint8_t[]> memory;
    size_t bytes = 0;
  };
  static Kept sKept[kBlurMaxThreads];
  Kept* slot_ = nullptr;
  std::unique_ptr<uint8_t[]> own_;
};
IirScratch::Kept IirScratch::sKept[kBlurMaxThreads];

// A pass of the side-by-side path takes either the share `index` of
// threadCount or, with `deal`, whatever items are left (row groups of adjacent
// rows, column blocks) until none is.
// With `range`, the column pass keeps the least and the greatest value it writes in range[0] and range[1].
// With `tiles`, the column pass writes its blocks there (IirColumnTiles) instead of back into the image;
// with `inTiles` as well, the blocks are already there (the row pass's values) and are blurred in place.
template <typename T>
void IirPass(const IirBlurParamsRecord& prm, int32_t index, bool rows, const IirDeal* deal = nullptr,
             int32_t* range = nullptr, T* tiles = nullptr, bool inTiles = false) {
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
  if (index < 0 || index >= prm.threadCount) return;
  const int64_t rowValues = int64_t(xs) * planes;
  const IirLinesFn<T> lines = PickIirLines<T>();
  if (!rows) {
    // A block of adjacent columns, copied out row by row, every column of it
    // side by side: a chunk of them at a time runs down the block and back.
    // A column's bytes never depend on its block.
    const int32_t width = IirBlockWidth(xs, ys, int64_t(sizeof(T)) * planes, prm.threadCount);
    const int32_t blocks = (xs + width - 1) / width;
    // Every value is copied in before it is read; the lines past them are
    // scratch (what an earlier block left).
    const int32_t stride = PaddedLanes(width * planes);
    // A tile's rows are whole 16-byte pieces, which the last row's copy reads past the block's end.
    const int32_t tileRow = IirTileRowValues(width * planes, int32_t(sizeof(T)));
    // The least and the greatest of a block's values, rows `step` apart.
    auto scan = [&](const T* first, size_t step, int32_t values) {
      int32_t lo = range[0], hi = range[1];
      IirBlockRange(first, step, values, ys, &lo, &hi);
      range[0] = lo, range[1] = hi;
    };
    if (tiles && inTiles) {
      // Each block contiguous: the recursion walks it where it lies, no copy
      // in or out (the lanes past a block's values are scratch, as there).
      auto runTile = [&](int32_t b) {
        const int32_t values = std::min(width, xs - b * width) * planes;
        T* tile = tiles + int64_t(b) * ys * tileRow;
        lines(tile, tileRow, PaddedLanes(values), ys, k, p, prm.mode);
        if (range) scan(tile, size_t(tileRow), values);
      };
      if (deal)
        for (int32_t b = deal->Next(blocks); b < blocks; b = deal->Next(blocks)) runTile(b);
      else
        for (int32_t b = index; b < blocks; b += prm.threadCount) runTile(b);
      return;
    }
    const bool stream = (reinterpret_cast<uintptr_t>(tiles) & 15) == 0;
    const IirScratch scratch((size_t(stride) * size_t(ys) + (tiles ? size_t(tileRow) : 0)) * sizeof(T));
    T* const block = static_cast<T*>(scratch.data);
    // The rows of a block are short: copied inline (a library call per row
    // costs more than its bytes), the image's rows fetched a few ahead (each
    // is on a page of its own, where the processor's own look-ahead stops).
    const int32_t ahead = tiles ? kIirAhead : kIirColumnAhead;
    // The copy back's lines fetched for writing ahead too: by then they have
    // left the processor's nearest cache where blocks run on several threads,
    // or where they hold words. Bytes on one thread mostly stay, and there
    // the fetches cost more than they save.
    const bool writeAhead = prm.threadCount > 1 || sizeof(T) > 1;
    auto run = [&](int32_t b) {
      const int32_t x0 = b * width, values = std::min(width, xs - x0) * planes;
      const T* from = data + int64_t(x0) * planes;
      for (int32_t y = 0; y < ys; ++y) {
        if (y + ahead < ys) {
          __builtin_prefetch(from + (y + ahead) * rowValues);
          __builtin_prefetch(from + (y + ahead) * rowValues + values - 1);
        }
        IirCopy(block + size_t(y) * stride, from + y * rowValues, values);
      }
      lines(block, stride, PaddedLanes(values), ys, k, p, prm.mode);
      if (tiles) {
        T* tile = tiles + int64_t(b) * ys * tileRow;
        for (int32_t y = 0; y < ys; ++y)
          IirTileCopy(tile + int64_t(y) * tileRow, block + size_t(y) * stride, tileRow, stream);
      } else {
        T* to = data + int64_t(x0) * planes;
        for (int32_t y = 0; y < ys; ++y) {
          if (writeAhead && y + ahead < ys) {
            __builtin_prefetch(to + (y + ahead) * rowValues, 1);
            __builtin_prefetch(to + (y + ahead) * rowValues + values - 1, 1);
          }
          IirCopy(to + y * rowValues, block + size_t(y) * stride, values);
        }
      }
      // The values just written, still in the processor's cache.
      if (range) scan(block, size_t(stride), values);
    };
    if (deal && !tiles) {
      // Dealt in runs of adjacent blocks, as many runs as shares, a block of
      // each run in turn: blocks taken at once lie a run apart, and a thread's
      // next block is mostly the neighbour of its last. Blocks side by side
      // share a line on most rows; written back at once by two threads, it
      // goes back and forth between them.
      const int32_t runs = std::clamp(prm.threadCount, 1, blocks), per = (blocks + runs - 1) / runs;
      for (int32_t i = deal->Next(runs * per); i < runs * per; i = deal->Next(runs * per)) {
        const int32_t b = i % runs * per + i / runs;
        if (b < blocks) run(b);
      }
    } else if (deal) {
      for (int32_t b = deal->Next(blocks); b < blocks; b = deal->Next(blocks)) run(b);
    } else {
      for (int32_t b = index; b < blocks; b += prm.threadCount) run(b);
    }
#ifdef VM_IIR_SIDE_BY_SIDE
    if (tiles && stream) _mm_sfence();  // the streamed lines seen by whoever reads the tiles after the barrier
#endif
    return;
  }
  // The share's rows index, index + threadCount, ... in groups.
  IirRowWork<T> work(prm, xs, planes, p, k);
  if (deal) {
    const int32_t groups = int32_t((int64_t(ys) + work.rowGroup - 1) / work.rowGroup);
    for (int64_t i = deal->Next(groups); i * work.rowGroup < ys; i = deal->Next(groups))
      work.Run(i * work.rowGroup, 1, int32_t(std::min<int64_t>(work.rowGroup, ys - i * work.rowGroup)));
    return;
  }
  const int64_t stride = int64_t(prm.threadCount);
  for (int64_t l0 = index; l0 < ys; l0 += stride * work.rowGroup)
    work.Run(l0, stride, int32_t(std::min<int64_t>(work.rowGroup, (ys - 1 - l0) / stride + 1)));
}

#if defined(__x86_64__)
#define VM_KERNEL_AVX2 1
bool KernelAvx2() { return CpuHasAvx2(); }

// 64 positions of KernelLine's body: the same wrapping 32-bit sums tap by tap
// and the same quotients (float for 8 bits, double for 16), eight lanes at a
// time with the sums in registers.
__attribute__((target("avx2"))) void KernelBlockAvx2(const int32_t* ext, const int32_t* w, int32_t taps,
                                                     int32_t total, bool eight, int32_t* q) {
  const __m256 fdivisor = _mm256_set1_ps(float(total));
  const __m256d divisor = _mm256_set1_pd(double(total));
  for (int32_t i = 0; i < 64; i += 32) {
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
    for (int32_t m = 0; m < taps; ++m) {
      const __m256i wm = _mm256_set1_epi32(w[m]);
      const int32_t* p = ext + i + m;
      a0 = _mm256_add_epi32(a0, _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), wm));
      a1 = _mm256_add_epi32(a1, _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)), wm));
      a2 = _mm256_add_epi32(a2, _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)), wm));
      a3 = _mm256_add_epi32(a3, _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 24)), wm));
    }
    // No vector array on the stack: the Windows stack is not kept 32-byte aligned.
#define VM_KERNEL_QUOTIENTS(SUM, TO)                                                                              \
  if (eight) {                                                                                                   \
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(TO),                                                          \
                        _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(SUM), fdivisor)));                  \
  } else {                                                                                                       \
    _mm_storeu_si128(reinterpret_cast<__m128i*>(TO),                                                             \
                     _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(SUM)), divisor))); \
    _mm_storeu_si128(reinterpret_cast<__m128i*>((TO) + 4),                                                       \
                     _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(SUM, 1)), divisor))); \
  }
    VM_KERNEL_QUOTIENTS(a0, q + i)
    VM_KERNEL_QUOTIENTS(a1, q + i + 8)
    VM_KERNEL_QUOTIENTS(a2, q + i + 16)
    VM_KERNEL_QUOTIENTS(a3, q + i + 24)
#undef VM_KERNEL_QUOTIENTS
  }
}

// A contiguous line's values widened into ext, eight at a time.
template <typename T>
__attribute__((target("avx2"))) void KernelWidenAvx2(const T* from, int32_t n, int32_t* to) {
  int32_t p = 0;
  for (; p + 8 <= n; p += 8) {
    const __m256i v = sizeof(T) == 1 ? _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + p)))
                                     : _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + p)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + p), v);
  }
  for (; p < n; ++p) to[p] = from[p];
}

// KernelBlockAvx2's 64 quotients clamped to 0..255 (0..32768) into a contiguous line.
template <typename T>
__attribute__((target("avx2"))) void KernelNarrowAvx2(const int32_t* q, T* to) {
  for (int32_t i = 0; i < 64; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i));
    // Saturated to 16 bits (signed for 8-bit values, then to 0..255), two copies of four per half.
    if constexpr (sizeof(T) == 1) {
      const __m256i words = _mm256_packs_epi32(a, a);
      const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), _mm256_setr_epi32(0, 4, 0, 4, 0, 4, 0, 4));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm256_castsi256_si128(bytes));
    } else {
      const __m256i top = _mm256_min_epu16(_mm256_packus_epi32(a, a), _mm256_set1_epi16(int16_t(32768)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm256_castsi256_si128(_mm256_permute4x64_epi64(top, 0x08)));
    }
  }
}
#else
#define VM_KERNEL_AVX2 0
#endif

// The line `from` (v itself, or another array's line of the same length) is
// read whole before v is written.
template <typename T>
void KernelLine(const Line<T>& from, const Line<T>& v, const int32_t* w, int32_t k, int32_t total, int32_t* ext) {
  constexpr int32_t kMax = sizeof(T) == 1 ? 255 : 32768;
  const int32_t n = v.n;
  // ext[m] holds the window value of position m - k. The mirrored start and the
  // far end's re-read of results stay inside the line when it is shorter than
  // the kernel.
  for (int32_t m = 0; m < k; ++m) ext[m] = from[std::min(k - m, n - 1)];
  if (from.stride == 1) {
#if VM_KERNEL_AVX2
    if (KernelAvx2()) KernelWidenAvx2(from.data, n, ext + k);
    else
#endif
      for (int32_t p = 0; p < n; ++p) ext[k + p] = from.data[p];
    for (int32_t p = n; p < k; ++p) ext[k + p] = from.data[n - 1];
  } else {
    for (int32_t p = 0; p < std::max(n, k); ++p) ext[k + p] = from[std::min(p, n - 1)];
  }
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
#if VM_KERNEL_AVX2
    if (count == kBlock && KernelAvx2()) {
      int32_t q[kBlock];
      KernelBlockAvx2(ext + t0, w, taps, total, sizeof(T) == 1, q);
      if (v.stride == 1) KernelNarrowAvx2(q, v.data + t0);
      else for (int32_t i = 0; i < kBlock; ++i) v[t0 + i] = T(std::clamp(q[i], 0, kMax));
      continue;
    }
#endif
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

#if VM_KERNEL_AVX2
// Body sums of `width` values (a multiple of 8) over the taps' rows, and their
// quotients: KernelBlockAvx2's arithmetic across a row instead of along a line.
__attribute__((target("avx2"))) void KernelRowSumsAvx2(const int32_t* const* rows, const int32_t* w, int32_t taps,
                                                       int32_t width, int32_t total, bool eight, int32_t* q) {
  const __m256 fdivisor = _mm256_set1_ps(float(total));
  const __m256d divisor = _mm256_set1_pd(double(total));
  for (int32_t j = 0; j < width; j += 8) {
    __m256i a = _mm256_setzero_si256();
    for (int32_t m = 0; m < taps; ++m)
      a = _mm256_add_epi32(a, _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[m] + j)),
                                                 _mm256_set1_epi32(w[m])));
    if (eight) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + j), _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(a), fdivisor)));
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + j),
                       _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(a)), divisor)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + j + 4),
                       _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)), divisor)));
    }
  }
}

// Sixteen bytes of a row as 16-bit words.
__attribute__((target("avx2"))) inline __m256i RowWords(const uint8_t* row) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
}
// KernelBlurRowSums over 8-bit rows, 16 values at a time: two taps' values and
// weights side by side in 16-bit lanes, their products summed in pairs. The
// sums are the exact ones (below 2^24), so the quotients are the 32-bit path's;
// sums below 2^19 take them as products with KernelSumRecip, which truncate alike.
// A kernel whose weights mirror about the centre (BuildBlurKernel's) first adds
// each tap's row to its mirror's (at most 510 in 16 bits), so the centre and k
// sums take k + 1 products in place of 2k + 1: the same exact sums.
// kK: the half width where the compiler knows it (0: any), so that the short
// kernels' loops over the taps unroll.
// Out: int32_t for the quotients, uint8_t for them clamped to 0..255.
template <bool kRecip, bool kMirrored, int32_t kK = 0, typename Out = int32_t>
__attribute__((target("avx2"))) inline void RowSums8Avx2(const uint8_t* const* rows, const int32_t* w, int32_t taps_,
                                                         int32_t width, int32_t total, Out* q) {
  const __m256 fdivisor = _mm256_set1_ps(kRecip ? KernelSumRecip(total) : float(total));
  const __m256i zero = _mm256_setzero_si256();
  const int32_t taps = kK > 0 ? 2 * kK + 1 : taps_;
  const int32_t k = taps / 2, terms = kMirrored ? k + 1 : taps;
  // The weights of terms m and m + 1 side by side, as the products pair them.
  int32_t pairs[kKernelMaxHalfWidth + 1];
  for (int32_t m = 0; m < terms; m += 2)
    pairs[m / 2] = int32_t(uint32_t(w[m]) | (m + 1 < terms ? uint32_t(w[m + 1]) << 16 : 0u));
  for (int32_t j = 0; j < width; j += 16) {
    // lo holds values 0-3 and 8-11, hi 4-7 and 12-15 (the unpacks work per 128-bit half).
    __m256i lo = zero, hi = zero;
    for (int32_t m = 0; m < terms; m += 2) {
      // Term m: tap m's row, or with a mirror its sum with row 2k - m (the centre, m = k, alone).
      __m256i a = RowWords(rows[m] + j), b = m + 1 < terms ? RowWords(rows[m + 1] + j) : zero;
      if (kMirrored && m < k) a = _mm256_add_epi16(a, RowWords(rows[taps - 1 - m] + j));
      if (kMirrored && m + 1 < k) b = _mm256_add_epi16(b, RowWords(rows[taps - 2 - m] + j));
      const __m256i wm = _mm256_set1_epi32(pairs[m / 2]);
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), wm));
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), wm));
    }
    // Stored by halves: a lane-crossing permute costs more than the extra stores.
    const __m256 flo = _mm256_cvtepi32_ps(lo), fhi = _mm256_cvtepi32_ps(hi);
    const __m256i qlo = _mm256_cvttps_epi32(kRecip ? _mm256_mul_ps(flo, fdivisor) : _mm256_div_ps(flo, fdivisor));
    const __m256i qhi = _mm256_cvttps_epi32(kRecip ? _mm256_mul_ps(fhi, fdivisor) : _mm256_div_ps(fhi, fdivisor));
    if constexpr (sizeof(Out) == 1) {
      // Packed in order (0-7 in the low half, 8-15 in the high); the packs' saturation is the clamp.
      const __m256i words = _mm256_packs_epi32(qlo, qhi), bytes = _mm256_packus_epi16(words, words);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + j),
                       _mm_unpacklo_epi64(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)));
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + j), _mm256_castsi256_si128(qlo));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + j + 4), _mm256_castsi256_si128(qhi));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + j + 8), _mm256_extracti128_si256(qlo, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + j + 12), _mm256_extracti128_si256(qhi, 1));
    }
  }
}
template <typename Out>
__attribute__((target("avx2"))) void KernelRowSums8Avx2(const uint8_t* const* rows, const int32_t* w, int32_t taps,
                                                        int32_t width, int32_t total, Out* q) {
  bool mirrored = taps % 2 == 1;
  for (int32_t m = 0; mirrored && m < taps / 2; ++m) mirrored = w[m] == w[taps - 1 - m];
  const bool recip = 255 * int64_t(total) < kKernelRecipSums;
  if (mirrored && recip) {
    switch (taps / 2) {
      case 1: return RowSums8Avx2<true, true, 1, Out>(rows, w, taps, width, total, q);
      case 2: return RowSums8Avx2<true, true, 2, Out>(rows, w, taps, width, total, q);
      case 3: return RowSums8Avx2<true, true, 3, Out>(rows, w, taps, width, total, q);
      case 4: return RowSums8Avx2<true, true, 4, Out>(rows, w, taps, width, total, q);
      case 5: return RowSums8Avx2<true, true, 5, Out>(rows, w, taps, width, total, q);
      default: return RowSums8Avx2<true, true, 0, Out>(rows, w, taps, width, total, q);
    }
  }
  if (mirrored) {
    RowSums8Avx2<false, true, 0, Out>(rows, w, taps, width, total, q);
  } else {
    if (recip) RowSums8Avx2<true, false, 0, Out>(rows, w, taps, width, total, q);
    else RowSums8Avx2<false, false, 0, Out>(rows, w, taps, width, total, q);
  }
}

// Four sums' quotients: the product with KernelBlurRowSums16's raised reciprocal.
__attribute__((target("avx2"))) inline __m128i Quotients16(__m128i sums, __m256d recip) {
  return _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(sums), recip));
}
// KernelBlurRowSums16, 16 values at a time. A value less 16384 fits a signed
// 16-bit lane, so two taps' values and weights pair in the products as in the
// 8-bit sums; 16384 times the weights' sum added back makes the exact sums.
// kTaps: the tap count where the compiler knows it (0: any).
template <int32_t kTaps>
__attribute__((target("avx2"))) void RowSums16Avx2(const uint16_t* const* rows, const int32_t* w, int32_t taps_,
                                                   int32_t width, int32_t total, uint16_t* out) {
  const int32_t taps = kTaps > 0 ? kTaps : taps_;
  int32_t pairs[kKernelMaxHalfWidth + 1], weights = 0;
  for (int32_t m = 0; m < taps; m += 2)
    pairs[m / 2] = int32_t(uint32_t(w[m]) | (m + 1 < taps ? uint32_t(w[m + 1]) << 16 : 0u));
  for (int32_t m = 0; m < taps; ++m) weights += w[m];
  const __m256i bias = _mm256_set1_epi32(16384 * weights), half = _mm256_set1_epi16(16384);
  const __m256i zero = _mm256_setzero_si256();
  const __m256d recip = _mm256_set1_pd(1.0 / total * (1.0 + 0x1p-40));
  const __m128i top = _mm_set1_epi16(int16_t(32768));
  for (int32_t j = 0; j < width; j += 16) {
    // lo holds values 0-3 and 8-11, hi 4-7 and 12-15.
    __m256i lo = bias, hi = bias;
    for (int32_t m = 0; m < taps; m += 2) {
      const __m256i a = _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[m] + j)), half);
      const __m256i b = m + 1 < taps
                            ? _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[m + 1] + j)), half)
                            : zero;
      const __m256i wm = _mm256_set1_epi32(pairs[m / 2]);
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), wm));
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), wm));
    }
    const __m128i q0 = Quotients16(_mm256_castsi256_si128(lo), recip), q1 = Quotients16(_mm256_castsi256_si128(hi), recip);
    const __m128i q2 = Quotients16(_mm256_extracti128_si256(lo, 1), recip);
    const __m128i q3 = Quotients16(_mm256_extracti128_si256(hi, 1), recip);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_min_epu16(_mm_packus_epi32(q0, q1), top));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 8), _mm_min_epu16(_mm_packus_epi32(q2, q3), top));
  }
}
#endif

// The column pass row by row, over strips of adjacent values: a ring holds the
// original rows of the window around the row written, which takes the sums and
// quotients of KernelLine's body and then, in the last k rows, its far end
// (positions past the end read rows already written). Value by value the bytes
// of KernelLine down each column; columns of 2k + 1 values or more. 8-bit rows
// stay bytes in the ring and take the pair-tap sums (exact, so the same quotients);
// 16-bit rows stay 16-bit and take KernelBlurRowSums16 where the window's rows
// hold 0..32768 (the row pass's results always do), else the 32-bit sums.
template <typename T>
using KernelRing = T;
constexpr int32_t kColumnStrip = 512;

// Values s0 .. s0 + width - 1 of rows a .. b - 1 of the array (rows of V
// values), in place: each row of the window is read before the call writes
// it. The original rows a - k .. a - 1 come from `above` and b .. b + k - 1
// from `below` (rows of V values each; null for a = 0, b = n): the rows
// there may be written by the calls for other rows meanwhile. Rows from
// n - 2k on, whose results the far end reads back, are the call's own (a <=
// n - 2k or b < n). ring, q and acc hold taps * kColumnStrip, kColumnStrip and
// kColumnStrip values.
template <typename T>
void KernelColumnTile(T* data, int64_t V, int32_t n, int64_t s0, int32_t width, int32_t a, int32_t b,
                      const T* above, const T* below, const int32_t* w, int32_t k, int32_t total,
                      KernelRing<T>* ring, int32_t* q, uint32_t* acc) {
  using Ring = KernelRing<T>;
  constexpr int32_t kMax = sizeof(T) == 1 ? 255 : 32768;
  const int32_t taps = 2 * k + 1, body = n - k;
  const Ring* rows[2 * kKernelMaxHalfWidth + 1];
  bool high[2 * kKernelMaxHalfWidth + 1] = {};  // ring rows with values past 32768
  auto ringRow = [&](int32_t p) { return ring + size_t(((p % taps) + taps) % taps) * kColumnStrip; };
  T* col = data + s0;
  // Position p's original row: mirrored before the start, the last row past the end.
  auto load = [&](int32_t p) {
    const int32_t row = p < 0 ? std::min(-p, n - 1) : std::min(p, n - 1);
    const T* src = row < a && above ? above + int64_t(row - (a - k)) * V + s0
                   : row >= b && below ? below + int64_t(row - b) * V + s0
                                       : col + int64_t(row) * V;
    Ring* to = ringRow(p);
    std::memcpy(to, src, size_t(width) * sizeof(T));
    if constexpr (sizeof(T) == 2) {
      uint16_t top = 0;
      for (int32_t j = 0; j < width; ++j) top = std::max(top, src[j]);
      high[((p % taps) + taps) % taps] = top > 32768;
    }
  };
  for (int32_t p = a - k; p < a + k; ++p) load(p);
  for (int32_t t = a; t < b; ++t) {
    load(t + k);
    T* out = col + int64_t(t) * V;
    if (t < body) {
      for (int32_t m = 0; m < taps; ++m) rows[m] = ringRow(t - k + m);
      if constexpr (sizeof(T) == 1) {
        KernelBlurRowSums8(rows, w, taps, width, total, q);
        for (int32_t j = 0; j < width; ++j) out[j] = T(std::clamp(q[j], 0, kMax));
      } else {
        bool any = false;
        for (int32_t m = 0; m < taps; ++m) any |= high[m];
        if (!any) {
          KernelBlurRowSums16(rows, w, taps, width, total, out);
        } else {
          // KernelBlurRowSums's wrapping 32-bit sums and quotients.
          for (int32_t j = 0; j < width; ++j) acc[j] = 0;
          for (int32_t m = 0; m < taps; ++m)
            for (int32_t j = 0; j < width; ++j) acc[j] += uint32_t(rows[m][j]) * uint32_t(w[m]);
          for (int32_t j = 0; j < width; ++j)
            out[j] = T(std::clamp(int32_t(double(int32_t(acc[j])) / double(total)), 0, kMax));
        }
      }
    } else {
      // Positions from n on hold the results at 2 (p - k) - n, already written.
      for (int32_t j = 0; j < width; ++j) {
        int32_t sum = 0;
        for (int32_t m = 0; m < taps; ++m) {
          const int32_t p = t - k + m;
          const int32_t value = p >= n ? int32_t(col[int64_t(std::clamp(2 * (p - k) - n, 0, n - 1)) * V + j])
                                       : ringRow(p)[j];
          sum += value * w[m];
        }
        out[j] = T(std::clamp(sum / total, 0, kMax));
      }
    }
  }
}

// Share `index` of `threads` of the column pass: a band of values.
template <typename T>
void KernelColumnsByRows(int32_t slot, int32_t index, int32_t threads, const int32_t* w, int32_t k, int32_t total) {
  const int32_t n = gArrayYSize[slot], taps = 2 * k + 1;
  const int64_t V = int64_t(gArrayXSize[slot]) * gArrayPlanes[slot];
  T* data = static_cast<T*>(gArrayData[slot]);
  // Each thread's values start on a 64-value boundary: no cache line written by two threads.
  auto bound = [&](int32_t i) { return i >= threads ? V : std::min<int64_t>(V, (V * i / threads + 32) / 64 * 64); };
  const int64_t j0 = bound(index), j1 = bound(index + 1);
  if (j0 >= j1) return;
  std::vector<KernelRing<T>> ring(size_t(taps) * kColumnStrip);
  std::vector<int32_t> q(kColumnStrip);
  std::vector<uint32_t> acc(kColumnStrip);
  for (int64_t s0 = j0; s0 < j1; s0 += kColumnStrip)
    KernelColumnTile<T>(data, V, n, s0, int32_t(std::min<int64_t>(kColumnStrip, j1 - s0)), 0, n, nullptr, nullptr, w,
                        k, total, ring.data(), q.data(), acc.data());
}

// The column pass split by rows as well: groups of adjacent rows, and the
// original rows at each group's edges kept apart ("edges") by the row pass,
// so that tiles of a strip's values over a group, dealt as the threads ask,
// blur in place with no tile reading what another writes. Edge e (1 ..
// groups - 1) holds rows Start(e) - k .. Start(e) + k - 1.
struct KernelGroupEdges {
  int32_t n = 0, k = 0, groups = 1;
  int64_t V = 0;
  void* rows = nullptr;  // (groups - 1) * 2k rows of V values
  int32_t Start(int32_t g) const { return int32_t(int64_t(n) * g / groups); }
};

// Row groups for the tiles of a column pass: about 12 tiles for every thread
// (a slow thread's last tile weighs little), each group 2k + 1 rows or more
// and at least 64 (the ring's start, 2k rows, weighs little either).
int32_t KernelColumnGroups(int32_t n, int32_t k, int64_t V, int32_t threads) {
  constexpr int32_t kTilesPerThread = 12, kLeastGroupRows = 64;
  const int64_t strips = (V + kColumnStrip - 1) / kColumnStrip;
  const int64_t want = (int64_t(threads) * kTilesPerThread + strips - 1) / strips;
  return int32_t(std::clamp<int64_t>(want, 1, std::max(1, n / std::max(2 * k + 1, kLeastGroupRows))));
}

// Row `row` of the row pass's results into the edges that hold it.
template <typename T>
void KeepEdgeRow(const KernelGroupEdges& e, const T* data, int32_t row) {
  for (int32_t g = 1; g < e.groups; ++g) {
    const int32_t j = row - (e.Start(g) - e.k);
    if (j < 0 || j >= 2 * e.k) continue;
    std::memcpy(static_cast<T*>(e.rows) + (int64_t(g - 1) * 2 * e.k + j) * e.V, data + int64_t(row) * e.V,
                size_t(e.V) * sizeof(T));
  }
}

template <typename T>
void KernelColumnTiles(int32_t slot, const KernelGroupEdges& e, const int32_t* w, int32_t k, int32_t total,
                       std::atomic<int32_t>& dealt) {
  const int32_t n = gArrayYSize[slot], taps = 2 * k + 1;
  const int64_t V = int64_t(gArrayXSize[slot]) * gArrayPlanes[slot];
  T* data = static_cast<T*>(gArrayData[slot]);
  const T* edges = static_cast<const T*>(e.rows);
  const int32_t strips = int32_t((V + kColumnStrip - 1) / kColumnStrip);
  const int32_t tiles = strips * e.groups;
  std::vector<KernelRing<T>> ring;
  std::vector<int32_t> q;
  std::vector<uint32_t> acc;
  for (int32_t i; (i = dealt.fetch_add(1, std::memory_order_relaxed)) < tiles;) {
    if (ring.empty()) ring.resize(size_t(taps) * kColumnStrip), q.resize(kColumnStrip), acc.resize(kColumnStrip);
    const int32_t g = i / strips, s = i % strips;
    const int64_t s0 = int64_t(s) * kColumnStrip;
    const T* above = g > 0 ? edges + int64_t(g - 1) * 2 * k * V : nullptr;
    const T* below = g + 1 < e.groups ? edges + (int64_t(g) * 2 * k + k) * V : nullptr;
    KernelColumnTile<T>(data, V, n, s0, int32_t(std::min<int64_t>(kColumnStrip, V - s0)), e.Start(g), e.Start(g + 1),
                        above, below, w, k, total, ring.data(), q.data(), acc.data());
  }
}

// The row pass's source: the blurred array itself, or (GaussianBlurArrayFrom)
// another of the same shape.
int32_t sKernelSource = -1;

// n pixels of two interleaved planes apart into a and b, and back.
void SplitPlanes(const uint8_t* from, int32_t n, uint8_t* a, uint8_t* b) {
  int32_t x = 0;
#if defined(__SSE2__) && defined(__SSE2_MATH__)
  const __m128i low = _mm_set1_epi16(0xFF);
  for (; x + 16 <= n; x += 16) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * x));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * x + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), _mm_packus_epi16(_mm_and_si128(u, low), _mm_and_si128(v, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), _mm_packus_epi16(_mm_srli_epi16(u, 8), _mm_srli_epi16(v, 8)));
  }
#endif
  for (; x < n; ++x) a[x] = from[2 * x], b[x] = from[2 * x + 1];
}

void SplitPlanes(const uint16_t* from, int32_t n, uint16_t* a, uint16_t* b) {
  int32_t x = 0;
#if defined(__SSE2__) && defined(__SSE2_MATH__)
  // Each half sign-extended to 32 bits: the signed pack keeps its 16 bits.
  for (; x + 8 <= n; x += 8) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * x));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * x + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(u, 16), 16),
                                                                         _mm_srai_epi32(_mm_slli_epi32(v, 16), 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), _mm_packs_epi32(_mm_srai_epi32(u, 16), _mm_srai_epi32(v, 16)));
  }
#endif
  for (; x < n; ++x) a[x] = from[2 * x], b[x] = from[2 * x + 1];
}

void JoinPlanes(const uint8_t* a, const uint8_t* b, int32_t n, uint8_t* to) {
  int32_t x = 0;
#if defined(__SSE2__) && defined(__SSE2_MATH__)
  for (; x + 16 <= n; x += 16) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * x), _mm_unpacklo_epi8(u, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * x + 16), _mm_unpackhi_epi8(u, v));
  }
#endif
  for (; x < n; ++x) to[2 * x] = a[x], to[2 * x + 1] = b[x];
}

void JoinPlanes(const uint16_t* a, const uint16_t* b, int32_t n, uint16_t* to) {
  int32_t x = 0;
#if defined(__SSE2__) && defined(__SSE2_MATH__)
  for (; x + 8 <= n; x += 8) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * x), _mm_unpacklo_epi16(u, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * x + 8), _mm_unpackhi_epi16(u, v));
  }
#endif
  for (; x < n; ++x) to[2 * x] = a[x], to[2 * x + 1] = b[x];
}

// The row pass of two interleaved planes (a chroma map): each row's planes
// taken apart and blurred as contiguous lines (KernelBlurLine: 8-bit pair-tap
// sums, 16-bit KernelLine's contiguous path), then put back. Rows longer than
// the half width only (shorter ones read results of the line blurred in place).
template <typename T>
void KernelTwoPlaneRows(const T* in, T* data, int32_t xs, int32_t ys, int32_t index, int32_t threads,
                        const int32_t* w, int32_t k, int32_t total, int32_t* ext) {
  std::vector<T> lines(size_t(xs) * 4);
  T* const a = lines.data();
  T* const b = a + xs;
  T* const blurredA = b + xs;
  T* const blurredB = blurredA + xs;
  for (int32_t l = index; l < ys; l += threads) {
    const int64_t at = int64_t(l) * xs * 2;
    SplitPlanes(in + at, xs, a, b);
    KernelBlurLine(a, blurredA, xs, w, k, total, ext);
    KernelBlurLine(b, blurredB, xs, w, k, total, ext);
    JoinPlanes(blurredA, blurredB, xs, data + at);
  }
}

// The dealt row pass's fewest rows a take.
constexpr int32_t kRowMinRun = 4;

// The next run [*a, *b) of rows 0 .. count - 1 dealt from `dealt`: a quarter
// of each thread's equal part of what is left, never fewer than kRowMinRun
// (few takes early on, the threads' ends close together); false when none is left.
bool TakeRows(std::atomic<int32_t>& dealt, int32_t count, int32_t threads, int32_t* a, int32_t* b) {
  int32_t at = dealt.load(std::memory_order_relaxed);
  for (;;) {
    if (at >= count) return false;
    const int32_t size = std::min(count - at, std::max(kRowMinRun, (count - at) / (4 * std::max(threads, 1))));
    if (dealt.compare_exchange_weak(at, at + size, std::memory_order_relaxed)) {
      *a = at, *b = at + size;
      return true;
    }
  }
}

// Share `index` of prm.threadCount of a pass: rows index, index + threadCount,
// ... (or with `deal`, runs of adjacent rows dealt as the threads ask: the same
// arithmetic for each row), a band of columns.
// With edges (groups of 2 or more), the dealt row pass keeps each group's
// edge rows apart as it makes them, and the column pass takes dealt tiles.
template <typename T>
void KernelPass(const KernelBlurParamsRecord prm, int32_t index, bool rows, std::atomic<int32_t>* deal = nullptr,
                const KernelGroupEdges* edges = nullptr) {
  const int32_t slot = prm.slot;
  if (!BlurrableSlot(slot) || prm.threadCount < 1) return;
  const int32_t source = sKernelSource >= 0 ? sKernelSource : slot;
  int32_t weights[2 * kKernelMaxHalfWidth + 1];
  int32_t total = 1;
  const int32_t k = BuildBlurKernel(prm.radius10, prm.trim, weights, &total);
  const int32_t xs = gArrayXSize[slot], ys = gArrayYSize[slot], planes = gArrayPlanes[slot];
  const int32_t length = rows ? xs : ys;
  std::vector<int32_t> ext(size_t(std::max(length, k)) + 2 * size_t(k) + 1);
  if (!rows) {
    if (edges && deal) {
      KernelColumnTiles<T>(slot, *edges, weights, k, total, *deal);
      return;
    }
    if (ys >= 2 * k + 1) {
      KernelColumnsByRows<T>(slot, index, prm.threadCount, weights, k, total);
      return;
    }
    ColumnBlocks<T>(slot, index, prm.threadCount,
                    [&](const Line<T>& line) { KernelLine(line, line, weights, k, total, ext.data()); });
    return;
  }
  T* data = static_cast<T*>(gArrayData[slot]);
  const T* in = static_cast<const T*>(gArrayData[source]);
  if (deal) {
    for (int32_t a, b; TakeRows(*deal, ys, prm.threadCount, &a, &b);) {
      if (planes == 2 && xs > k) {
        const int64_t at = int64_t(a) * xs * 2;
        KernelTwoPlaneRows(in + at, data + at, xs, b - a, 0, 1, weights, k, total, ext.data());
      } else {
        for (int32_t plane = 0; plane < planes; ++plane)
          for (int32_t l = a; l < b; ++l) {
            const int64_t at = int64_t(l) * xs * planes + plane;
            KernelLine(Line<T>{const_cast<T*>(in) + at, planes, xs}, Line<T>{data + at, planes, xs}, weights, k,
                       total, ext.data());
          }
      }
      if (edges)
        for (int32_t l = a; l < b; ++l) KeepEdgeRow(*edges, data, l);
    }
    return;
  }
  if (planes == 2 && xs > k) {
    KernelTwoPlaneRows(in, data, xs, ys, index, prm.threadCount, weights, k, total, ext.data());
    return;
  }
  for (int32_t plane = 0; plane < planes; ++plane)
    for (int32_t l = index; l < ys; l += prm.threadCount) {
      const int64_t at = int64_t(l) * xs * planes + plane;
      KernelLine(Line<T>{const_cast<T*>(in) + at, planes, xs}, Line<T>{data + at, planes, xs}, weights, k, total,
                 ext.data());
    }
}

}  // namespace

void KernelBlurRowSums(const int32_t* const* rows, const int32_t* w, int32_t taps, int32_t width, int32_t total,
                       bool eight, int32_t* q, uint32_t* acc) {
  int32_t done = 0;
#if VM_KERNEL_AVX2
  if (KernelAvx2()) {
    done = width / 8 * 8;
    KernelRowSumsAvx2(rows, w, taps, done, total, eight, q);
  }
#endif
  for (int32_t j = done; j < width; ++j) acc[j] = 0;
  for (int32_t m = 0; m < taps; ++m) {
    const uint32_t weight = uint32_t(w[m]);
    const int32_t* r = rows[m];
    for (int32_t j = done; j < width; ++j) acc[j] += uint32_t(r[j]) * weight;
  }
  if (eight) {
    const float fdivisor = float(total);
    for (int32_t j = done; j < width; ++j) q[j] = int32_t(float(int32_t(acc[j])) / fdivisor);
  } else {
    const double divisor = total;
    for (int32_t j = done; j < width; ++j) q[j] = int32_t(double(int32_t(acc[j])) / divisor);
  }
}

namespace {
// KernelBlurRowSums8 into quotients (int32_t) or clamped bytes (uint8_t).
template <typename Out>
void RowSums8(const uint8_t* const* rows, const int32_t* w, int32_t taps, int32_t width, int32_t total, Out* q) {
  int32_t done = 0;
#if VM_KERNEL_AVX2
  if (KernelAvx2()) {
    done = width / 16 * 16;
    KernelRowSums8Avx2(rows, w, taps, done, total, q);
  }
#endif
  const float fdivisor = float(total);
  for (int32_t j = done; j < width; ++j) {
    int32_t sum = 0;
    for (int32_t m = 0; m < taps; ++m) sum += int32_t(rows[m][j]) * w[m];
    const int32_t v = int32_t(float(sum) / fdivisor);
    q[j] = sizeof(Out) == 1 ? Out(std::clamp(v, 0, 255)) : Out(v);
  }
}
}  // namespace

void KernelBlurRowSums8(const uint8_t* const* rows, const int32_t* w, int32_t taps, int32_t width, int32_t total,
                        int32_t* q) {
  RowSums8(rows, w, taps, width, total, q);
}

void KernelBlurRowSums8(const uint8_t* const* rows, const int32_t* w, int32_t taps, int32_t width, int32_t total,
                        uint8_t* out) {
  RowSums8(rows, w, taps, width, total, out);
}

void KernelBlurRowSums16(const uint16_t* const* rows, const int32_t* w, int32_t taps, int32_t width, int32_t total,
                         uint16_t* out) {
  int32_t done = 0;
#if VM_KERNEL_AVX2
  if (KernelAvx2()) {
    done = width / 16 * 16;
    switch (taps) {
      case 3: RowSums16Avx2<3>(rows, w, taps, done, total, out); break;
      case 5: RowSums16Avx2<5>(rows, w, taps, done, total, out); break;
      case 7: RowSums16Avx2<7>(rows, w, taps, done, total, out); break;
      case 9: RowSums16Avx2<9>(rows, w, taps, done, total, out); break;
      case 11: RowSums16Avx2<11>(rows, w, taps, done, total, out); break;
      default: RowSums16Avx2<0>(rows, w, taps, done, total, out); break;
    }
  }
#endif
  // The exact sums' integer quotients, a block of values tap by tap.
  constexpr int32_t kBlock = 64;
  int32_t acc[kBlock];
  for (int32_t j0 = done; j0 < width; j0 += kBlock) {
    const int32_t count = std::min(kBlock, width - j0);
    for (int32_t i = 0; i < count; ++i) acc[i] = 0;
    for (int32_t m = 0; m < taps; ++m) {
      const uint16_t* r = rows[m] + j0;
      const int32_t weight = w[m];
      for (int32_t i = 0; i < count; ++i) acc[i] += int32_t(r[i]) * weight;
    }
    for (int32_t i = 0; i < count; ++i) out[j0 + i] = uint16_t(std::clamp(acc[i] / total, 0, 32768));
  }
}

// KernelLine's bytes for a contiguous 8-bit line, its window values kept as
// bytes in ext's storage and the body's sums taken as the column pass's.
void KernelBlurLine(const uint8_t* from, uint8_t* to, int32_t n, const int32_t* weights, int32_t k, int32_t total,
                    int32_t* ext32) {
  uint8_t* ext = reinterpret_cast<uint8_t*>(ext32);
  for (int32_t m = 0; m < k; ++m) ext[m] = from[std::min(k - m, n - 1)];
  std::memcpy(ext + k, from, size_t(n));
  for (int32_t p = n; p < k; ++p) ext[k + p] = from[n - 1];
  const int32_t taps = 2 * k + 1, body = std::max(n - k, 0);
  const uint8_t* rows[2 * kKernelMaxHalfWidth + 1];
  for (int32_t m = 0; m < taps; ++m) rows[m] = ext + m;
  KernelBlurRowSums8(rows, weights, taps, body, total, to);
  // The far end re-reads results already written.
  for (int32_t t = body; t < n; ++t) {
    if (t >= n - k) ext[t + 2 * k] = to[std::clamp(2 * t - n, 0, n - 1)];
    int32_t sum = 0;
    for (int32_t m = 0; m < taps; ++m) sum += int32_t(ext[t + m]) * weights[m];
    to[t] = uint8_t(std::clamp(sum / total, 0, 255));
  }
}

void KernelBlurLine(const uint16_t* from, uint16_t* to, int32_t n, const int32_t* weights, int32_t k, int32_t total,
                    int32_t* ext) {
  KernelLine(Line<uint16_t>{const_cast<uint16_t*>(from), 1, n}, Line<uint16_t>{to, 1, n}, weights, k, total, ext);
}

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

namespace {
// The deals of the driver's run and the count of threads done with the rows.
struct IirRunState {
  std::atomic<int32_t> rows{0}, columns{0}, rowsDone{0};
} sIirRun;

// A thread of the driver's run: row groups while any are left, a wait for the
// other threads' rows, then column blocks. Every thread of the run is running
// (a fork starts all of them or none, the pool gives each index a thread of
// its own), so the wait ends.
int32_t IirBothPasses(int32_t index) {
  const IirBlurParamsRecord prm = IirBlurParams;
  const bool eight = gArrayElementBytes[prm.slot] == 1;
  const IirDeal rowDeal{&sIirRun.rows, -1}, columnDeal{&sIirRun.columns, -1};
  if (eight) IirPass<uint8_t>(prm, index, true, &rowDeal);
  else IirPass<uint16_t>(prm, index, true, &rowDeal);
  sIirRun.rowsDone.fetch_add(1, std::memory_order_acq_rel);
  for (int32_t round = 0; sIirRun.rowsDone.load(std::memory_order_acquire) < prm.threadCount; ++round) {
    if (round < 4000) {
#if defined(__i386__) || defined(__x86_64__)
      __builtin_ia32_pause();
#endif
    } else {
      Sleep(round < 4100 ? 0 : 1);
    }
  }
  if (eight) IirPass<uint8_t>(prm, index, false, &columnDeal);
  else IirPass<uint16_t>(prm, index, false, &columnDeal);
  return 1;
}
}  // namespace

bool BlurIIRPass(const IirBlurParamsRecord& params, int32_t index, bool rows, int32_t deal, int32_t* lo, int32_t* hi) {
  const int32_t slot = params.slot;
  if (!BlurrableSlot(slot) || params.threadCount < 1) return false;
  if (!kIirSideBySide) {
    if (deal < 0) {
      BlurIIRLines(params, index, rows);
      return false;
    }
    for (int32_t q = TakeShare(deal, params.threadCount, 1); q < params.threadCount;
         q = TakeShare(deal, params.threadCount, 1))
      BlurIIRLines(params, q, rows);
    return false;
  }
  const IirDeal d{nullptr, deal};
  const bool ranged = !rows && lo && hi;
  int32_t range[2] = {gArrayElementBytes[slot] == 1 ? 255 : 65535, 0};
  if (gArrayElementBytes[slot] == 1) IirPass<uint8_t>(params, deal < 0 ? index : 0, rows, deal < 0 ? nullptr : &d, ranged ? range : nullptr);
  else IirPass<uint16_t>(params, deal < 0 ? index : 0, rows, deal < 0 ? nullptr : &d, ranged ? range : nullptr);
  if (ranged) *lo = range[0], *hi = range[1];
  return ranged;
}

void BlurIIRLines(const IirBlurParamsRecord& params, int32_t index, bool rows) {
  const int32_t slot = params.slot;
  if (BlurrableSlot(slot)) {
    if (gArrayElementBytes[slot] == 1) IirPass<uint8_t>(params, index, rows);
    else IirPass<uint16_t>(params, index, rows);
  }
}

IirColumnTiles IirColumnTilesOf(const IirBlurParamsRecord& params) {
  IirColumnTiles t;
  const int32_t slot = params.slot;
  if (!kIirSideBySide || !BlurrableSlot(slot) || params.threadCount < 1) return t;
  t.xs = gArrayXSize[slot], t.ys = gArrayYSize[slot], t.planes = gArrayPlanes[slot];
  if (t.xs < 1 || t.ys < 1 || t.planes < 1) return IirColumnTiles{};
  // As the pass sizes its blocks (IirPass).
  t.width = IirBlockWidth(t.xs, t.ys, int64_t(gArrayElementBytes[slot]) * t.planes, params.threadCount);
  t.blocks = (t.xs + t.width - 1) / t.width;
  t.row = IirTileRowValues(t.width * t.planes, gArrayElementBytes[slot]);
  return t;
}

namespace {
// The column pass into (or, inTiles, within) the tiles, with its range.
bool TiledColumns(const IirBlurParamsRecord& params, int32_t index, int32_t deal, void* tiles, int32_t* lo,
                  int32_t* hi, bool inTiles) {
  const IirDeal d{nullptr, deal};
  const bool ranged = lo && hi;
  const int32_t slot = params.slot;
  int32_t range[2] = {gArrayElementBytes[slot] == 1 ? 255 : 65535, 0};
  if (gArrayElementBytes[slot] == 1)
    IirPass<uint8_t>(params, deal < 0 ? index : 0, false, deal < 0 ? nullptr : &d, ranged ? range : nullptr,
                     static_cast<uint8_t*>(tiles), inTiles);
  else
    IirPass<uint16_t>(params, deal < 0 ? index : 0, false, deal < 0 ? nullptr : &d, ranged ? range : nullptr,
                      static_cast<uint16_t*>(tiles), inTiles);
  if (ranged) *lo = range[0], *hi = range[1];
  return ranged;
}
}  // namespace

bool BlurIIRColumnsToTiles(const IirBlurParamsRecord& params, int32_t index, int32_t deal, void* tiles, int32_t* lo,
                           int32_t* hi) {
  if (!tiles || IirColumnTilesOf(params).blocks <= 0) return false;
  return TiledColumns(params, index, deal, tiles, lo, hi, false);
}

bool BlurIIRColumnsInTiles(const IirBlurParamsRecord& params, int32_t index, int32_t deal, void* tiles, int32_t* lo,
                           int32_t* hi) {
  const IirColumnTiles t = IirColumnTilesOf(params);
  // The blocks are blurred where they lie: a tile's row holds every lane of them.
  if (!tiles || t.blocks <= 0 || t.row < PaddedLanes(t.width * t.planes)) return false;
  return TiledColumns(params, index, deal, tiles, lo, hi, true);
}

namespace {
// Block b's values in tile row y and where they go in the image row; the block's
// rows further down fetched ahead (each block's rows are a stream of their own,
// too many for the processor's look-ahead).
template <typename T>
struct IirTileBlock {
  const T* from;
  int32_t values;
  T* out;
};
template <typename T>
inline IirTileBlock<T> IirTileBlockAt(const IirColumnTiles& t, const T* tiles, int32_t y, int32_t b, T* to) {
  const int32_t values = t.Values(b);
  const T* from = tiles + t.At(b, y);
  if (y + kIirAhead < t.ys) {
    __builtin_prefetch(from + int64_t(kIirAhead) * t.row);
    __builtin_prefetch(from + int64_t(kIirAhead) * t.row + values - 1);
  }
  return {from, values, to + int64_t(b) * t.width * t.planes};
}

// A byte tile row's look-ups by vectors, where the processor has byte
// permutes: the table's 256 entries cut to bytes in four registers, a
// two-register permute for each half of the entries and the index's top bit
// choosing between them; a block's last vector masked to its values. (Word
// rows stay one value at a time: a gather of their entries measured three
// times slower.)
#if defined(__x86_64__)
#define VM_TILE_VBMI __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))

bool TileLookupBytes() { return CpuHasAvx512Bw() && CpuHasAvx512Vl() && CpuHasAvx512Vbmi(); }
VM_TILE_VBMI void IirTileRowTable(const IirColumnTiles& t, const uint8_t* tiles, int32_t y, const uint16_t* table,
                                  uint8_t* to) {
  __m512i q[4];
  for (int32_t i = 0; i < 4; ++i) {
    const __m256i a = _mm512_cvtepi16_epi8(_mm512_loadu_si512(table + 64 * i));
    const __m256i b = _mm512_cvtepi16_epi8(_mm512_loadu_si512(table + 64 * i + 32));
    q[i] = _mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1);
  }
  for (int32_t b = 0; b < t.blocks; ++b) {
    const IirTileBlock<uint8_t> k = IirTileBlockAt(t, tiles, y, b, to);
    for (int32_t v = 0; v < k.values; v += 64) {
      const int32_t n = std::min(64, k.values - v);
      const __mmask64 m = n == 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
      const __m512i x = _mm512_maskz_loadu_epi8(m, k.from + v);
      const __m512i low = _mm512_permutex2var_epi8(q[0], x, q[1]), high = _mm512_permutex2var_epi8(q[2], x, q[3]);
      _mm512_mask_storeu_epi8(k.out + v, m, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
  }
}

#endif

// A block's row by 16-byte vectors, the last one ending at the row's end
// (over the one before it). Kept from turning into the library's copy: called
// for each block, that measured slower than the scalar look-up on one thread.
template <typename T>
[[gnu::optimize("no-tree-loop-distribute-patterns")]] void IirTileBlockCopy(T* __restrict to, const T* __restrict from,
                                                                             int32_t values) {
  const int32_t bytes = values * int32_t(sizeof(T));
  if (bytes < 16) {
    for (int32_t v = 0; v < values; ++v) to[v] = from[v];
    return;
  }
  const char* f = reinterpret_cast<const char*>(from);
  char* o = reinterpret_cast<char*>(to);
  for (int32_t b = 0; b < bytes - 16; b += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + b), _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + b)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + bytes - 16),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + bytes - 16)));
}

template <typename T>
void IirTileRowOf(const IirColumnTiles& t, const T* tiles, int32_t y, const uint16_t* table, T* to) {
#if defined(__x86_64__)
  if constexpr (sizeof(T) == 1)
    if (table && TileLookupBytes()) return IirTileRowTable(t, tiles, y, table, to);
#endif
  for (int32_t b = 0; b < t.blocks; ++b) {
    const IirTileBlock<T> k = IirTileBlockAt(t, tiles, y, b, to);
    if (table)
      for (int32_t v = 0; v < k.values; ++v) k.out[v] = T(table[k.from[v]]);
    else
      IirTileBlockCopy(k.out, k.from, k.values);
  }
}
}  // namespace

void IirTileRow(const IirColumnTiles& t, const uint8_t* tiles, int32_t y, const uint16_t* table, uint8_t* to) {
  IirTileRowOf(t, tiles, y, table, to);
}
void IirTileRow(const IirColumnTiles& t, const uint16_t* tiles, int32_t y, const uint16_t* table, uint16_t* to) {
  IirTileRowOf(t, tiles, y, table, to);
}

struct IirRowGroups::Work {
  std::unique_ptr<IirRowWork<uint8_t>> eight;
  std::unique_ptr<IirRowWork<uint16_t>> sixteen;
};

IirRowGroups::IirRowGroups(const IirBlurParamsRecord& params, int32_t lanes) {
  if (lanes <= 0) lanes = kIirRowLanes;
  const int32_t slot = params.slot;
  if (!kIirSideBySide || !BlurrableSlot(slot) || params.radius10 <= 0) return;
  const int32_t xs = gArrayXSize[slot], ys = gArrayYSize[slot], planes = gArrayPlanes[slot];
  if (xs < 1 || ys < 1 || planes < 1) return;
  // As the pass itself makes them (IirPass).
  const int32_t p = std::min({params.radius10 / 10, xs / 2, ys / 2});
  const IirCoefficients k = MakeIir(params.radius10);
  work_ = std::make_unique<Work>();
  if (gArrayElementBytes[slot] == 1) {
    work_->eight = std::make_unique<IirRowWork<uint8_t>>(params, xs, planes, p, k, lanes);
    rows_ = work_->eight->rowGroup;
  } else {
    work_->sixteen = std::make_unique<IirRowWork<uint16_t>>(params, xs, planes, p, k, lanes);
    rows_ = work_->sixteen->rowGroup;
  }
  lines_ = ys;
  groups_ = int32_t((int64_t(ys) + rows_ - 1) / rows_);
}

IirRowGroups::~IirRowGroups() = default;

bool IirRowGroups::Fits(const IirColumnTiles& t) const {
  return work_ && t.blocks > 0 && t.ys == lines_ && t.row >= PaddedLanes(t.width * t.planes) &&
         int64_t(t.blocks) * t.width >= t.xs &&
         (work_->eight ? t.xs == work_->eight->xs && t.planes == work_->eight->planes
                       : t.xs == work_->sixteen->xs && t.planes == work_->sixteen->planes);
}

void IirRowGroups::BlurToTiles(int32_t group, const IirColumnTiles& t, void* tiles, const void* rows) {
  if (!tiles || group < 0 || group >= groups_ || !Fits(t)) return;
  const int64_t first = int64_t(group) * rows_;
  const int32_t count = int32_t(std::min<int64_t>(rows_, lines_ - first));
  if (work_->eight)
    work_->eight->RunToTiles(first, count, t, static_cast<uint8_t*>(tiles), static_cast<const uint8_t*>(rows));
  else
    work_->sixteen->RunToTiles(first, count, t, static_cast<uint16_t*>(tiles), static_cast<const uint16_t*>(rows));
}

bool IirRowGroups::BlurToTiles(int32_t group, const IirColumnTiles& t, void* tiles, RowMaker make, void* context) {
  if (!tiles || !make || group < 0 || group >= groups_ || !Fits(t)) return true;
  const int64_t first = int64_t(group) * rows_;
  const int32_t count = int32_t(std::min<int64_t>(rows_, lines_ - first));
  if (work_->eight) return work_->eight->RunToTiles(first, count, t, static_cast<uint8_t*>(tiles), nullptr, make, context);
  return work_->sixteen->RunToTiles(first, count, t, static_cast<uint16_t*>(tiles), nullptr, make, context);
}

void IirRowGroups::Blur(int32_t group) {
  if (!work_ || group < 0 || group >= groups_) return;
  const int64_t first = int64_t(group) * rows_;
  const int32_t count = int32_t(std::min<int64_t>(rows_, lines_ - first));
  if (work_->eight) work_->eight->Run(first, 1, count);
  else work_->sixteen->Run(first, 1, count);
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

namespace {
// GaussianBlurArray's passes on several threads: its rows dealt as the
// threads ask, and its column pass in tiles of row groups (each a strip as
// wide as the bands' strips: narrower ones cost more than a deal gains).
struct KernelRunState {
  std::atomic<int32_t> rows{0}, tiles{0};
  std::atomic<bool> dealt{false};
  KernelGroupEdges edges;  // groups of 2 or more: the column pass in tiles
} sKernelRun;
}  // namespace

int32_t BlurArrayKernelRows(int32_t index) {
  const int32_t slot = KernelBlurParams.slot;
  std::atomic<int32_t>* deal = sKernelRun.dealt.load(std::memory_order_relaxed) ? &sKernelRun.rows : nullptr;
  if (BlurrableSlot(slot)) {
    const KernelGroupEdges* edges = deal && sKernelRun.edges.groups > 1 ? &sKernelRun.edges : nullptr;
    if (gArrayElementBytes[slot] == 1) KernelPass<uint8_t>(KernelBlurParams, index, true, deal, edges);
    else KernelPass<uint16_t>(KernelBlurParams, index, true, deal, edges);
  }
  return 1;
}

int32_t BlurArrayKernelColumns(int32_t index) {
  const int32_t slot = KernelBlurParams.slot;
  if (!sKernelRun.dealt.load(std::memory_order_relaxed) || sKernelRun.edges.groups < 2) {
    BlurKernelColumns(KernelBlurParams, index);
  } else if (BlurrableSlot(slot)) {
    const KernelGroupEdges* edges = &sKernelRun.edges;
    if (gArrayElementBytes[slot] == 1) KernelPass<uint8_t>(KernelBlurParams, index, false, &sKernelRun.tiles, edges);
    else KernelPass<uint16_t>(KernelBlurParams, index, false, &sKernelRun.tiles, edges);
  }
  return 1;
}

void BlurKernelColumns(const KernelBlurParamsRecord& params, int32_t index) {
  const int32_t slot = params.slot;
  if (BlurrableSlot(slot)) {
    if (gArrayElementBytes[slot] == 1) KernelPass<uint8_t>(params, index, false);
    else KernelPass<uint16_t>(params, index, false);
  }
}

KernelRowGroups::KernelRowGroups(const KernelBlurParamsRecord& params, int32_t rows) : params_(params) {
  const int32_t slot = params.slot;
  if (!BlurrableSlot(slot) || gArrayXSize[slot] < 1 || gArrayYSize[slot] < 1 || gArrayPlanes[slot] < 1) return;
  k_ = BuildBlurKernel(params.radius10, params.trim, weights_, &total_);
  ext_.resize(size_t(std::max(gArrayXSize[slot], k_)) + 2 * size_t(k_) + 1);
  rows_ = std::max(rows, 1);
  groups_ = int32_t((int64_t(gArrayYSize[slot]) + rows_ - 1) / rows_);
}

namespace {
// KernelPass's row pass over rows first .. first + count - 1 of the array, in place.
template <typename T>
void KernelRowRange(int32_t slot, int32_t first, int32_t count, const int32_t* w, int32_t k, int32_t total,
                    int32_t* ext) {
  const int32_t xs = gArrayXSize[slot], planes = gArrayPlanes[slot];
  T* data = static_cast<T*>(gArrayData[slot]) + int64_t(first) * xs * planes;
  if (planes == 2 && xs > k) {
    KernelTwoPlaneRows<T>(data, data, xs, count, 0, 1, w, k, total, ext);
    return;
  }
  for (int32_t plane = 0; plane < planes; ++plane)
    for (int32_t l = 0; l < count; ++l) {
      const int64_t at = int64_t(l) * xs * planes + plane;
      KernelLine(Line<T>{data + at, planes, xs}, Line<T>{data + at, planes, xs}, w, k, total, ext);
    }
}
}  // namespace

void KernelRowGroups::Blur(int32_t group) {
  const int32_t slot = params_.slot;
  if (group < 0 || group >= groups_ || !BlurrableSlot(slot)) return;
  const int32_t first = group * rows_, count = std::min(rows_, gArrayYSize[slot] - first);
  if (gArrayElementBytes[slot] == 1) KernelRowRange<uint8_t>(slot, first, count, weights_, k_, total_, ext_.data());
  else KernelRowRange<uint16_t>(slot, first, count, weights_, k_, total_, ext_.data());
}

int32_t GaussianBlurArrayIIR(int32_t slot, int32_t radius10, int32_t multi, int32_t mode) {
  IirBlurParams = {slot, radius10, mode, PublishedThreads(multi)};
  if (!BlurrableSlot(slot)) return 0;
  if (radius10 == 0) return 1;
  // The recursion is defined for positive radii only.
  if (radius10 < 0) IirBlurParams.radius10 = -radius10;
  if (!kIirSideBySide || IirBlurParams.threadCount < 2) {
    DrivePasses(BlurArrayIIRRows, BlurArrayIIRColumns, &IirBlurParams.threadCount);
    return 1;
  }
  // Both passes in one run of the threads, which take the items as they come.
  const int32_t n = std::min(IirBlurParams.threadCount, kBlurMaxThreads);
  IirBlurParams.threadCount = n;
  sIirRun.rows.store(0, std::memory_order_relaxed);
  sIirRun.columns.store(0, std::memory_order_relaxed);
  sIirRun.rowsDone.store(0, std::memory_order_relaxed);
  if (!RunOnRenderThreads(IirBothPasses, n)) {
    IirBlurParams.threadCount = 1;
    BlurArrayIIRRows(0);
    BlurArrayIIRColumns(0);
    IirBlurParams.threadCount = n;
  }
  return 1;
}

void SetIirVectorLimit(int32_t doubles) { gIirVectorLimit.store(doubles, std::memory_order_relaxed); }

int32_t GaussianBlurArray(int32_t slot, int32_t radius10, int32_t trim, int32_t multi) {
  KernelBlurParams = {slot, radius10, trim, PublishedThreads(multi)};
  if (!BlurrableSlot(slot)) return 0;
  sKernelRun.rows.store(0, std::memory_order_relaxed);
  sKernelRun.tiles.store(0, std::memory_order_relaxed);
  const bool dealt = KernelBlurParams.threadCount > 1;
  // On several threads the column pass takes tiles of row groups as the
  // threads ask, the groups' edge rows kept by the row pass; one group (in
  // bands of values, as on one thread) where the columns are too short for
  // two or there is no memory for the edges.
  KernelGroupEdges edges;
  std::unique_ptr<uint8_t[]> edgeRows;
  if (dealt) {
    int32_t weights[2 * kKernelMaxHalfWidth + 1], total = 1;
    edges.k = BuildBlurKernel(radius10, trim, weights, &total);
    edges.n = gArrayYSize[slot];
    edges.V = int64_t(gArrayXSize[slot]) * gArrayPlanes[slot];
    const int32_t threads = std::min(KernelBlurParams.threadCount, kBlurMaxThreads);
    const int32_t groups = edges.n >= 2 * edges.k + 1 ? KernelColumnGroups(edges.n, edges.k, edges.V, threads) : 1;
    // Fewer bytes than the array's: the groups are taller than 2k rows.
    const int64_t bytes = int64_t(groups - 1) * 2 * edges.k * edges.V * gArrayElementBytes[slot];
    if (groups > 1) {
      edgeRows.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
      if (edgeRows) edges.groups = groups, edges.rows = edgeRows.get();
    }
  }
  sKernelRun.edges = edges;
  sKernelRun.dealt.store(dealt, std::memory_order_relaxed);
  DrivePasses(BlurArrayKernelRows, BlurArrayKernelColumns, &KernelBlurParams.threadCount);
  sKernelRun.dealt.store(false, std::memory_order_relaxed);
  sKernelRun.edges = KernelGroupEdges{};
  return 1;
}

int32_t GaussianBlurArrayFrom(int32_t source, int32_t slot, int32_t radius10, int32_t trim, int32_t multi) {
  const bool sameShape = BlurrableSlot(source) && BlurrableSlot(slot) && source != slot &&
                         gArrayXSize[source] == gArrayXSize[slot] && gArrayYSize[source] == gArrayYSize[slot] &&
                         gArrayPlanes[source] == gArrayPlanes[slot] &&
                         gArrayElementBytes[source] == gArrayElementBytes[slot];
  // A row no longer than the kernel's half width reads results at its far end
  // before they are written: only the copy blurred in place has them.
  int32_t weights[2 * kKernelMaxHalfWidth + 1], total = 1;
  const bool shortRows = sameShape && gArrayXSize[slot] <= BuildBlurKernel(radius10, trim, weights, &total);
  if (!sameShape || shortRows) {
    if (!BlurrableSlot(source) || !CopyArray(source, slot)) return 0;
    return GaussianBlurArray(slot, radius10, trim, multi);
  }
  sKernelSource = source;
  const int32_t done = GaussianBlurArray(slot, radius10, trim, multi);
  sKernelSource = -1;
  return done;
}
