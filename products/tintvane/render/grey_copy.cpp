#include "products/tintvane/render/GreyCopy.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "framework/ArrayWorkers.h"
#include "framework/CpuFeatures.h"
#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"

namespace {

constexpr int32_t kMaxGreyThreads = 16;

// The grey (299 r + 587 g + 114 b) / 1000 of n 8-bit pixels `stride` bytes
// apart (3 or 4). Sixteen or eight at a time where the processor has AVX2: the
// numerators are integers below 2^18, exact in 32-bit sums and in floats, and their product with
// 1 / 1000 raised by 2^-20 of itself truncates to the integer quotient (it
// lies in [a / 1000, (a + 1) / 1000) for every a below 2^19).
#if defined(__x86_64__)
bool GreyAvx2() { return CpuHasAvx2(); }

// The numerators of eight pixels from kStride-byte pixels: r and g side by side
// in 16-bit lanes (b alone beside a zero), their products with the weights
// summed in pairs. Each 128-bit half holds four pixels, as the shuffles work.
template <int32_t kStride>
__attribute__((target("avx2"))) inline __m256i GreySums8(const uint8_t* p) {
  // Pixels 4-7 start 12 bytes on with three bytes a pixel: from p + 8, at byte 4.
  constexpr int32_t kHalf = kStride == 3 ? 8 : 16, kAt = kStride == 3 ? 4 : 0;
  const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kHalf)), 1);
  constexpr int8_t s = kStride, t = kAt;
  const __m256i rg = _mm256_setr_epi8(0, -1, 1, -1, s, -1, s + 1, -1, 2 * s, -1, 2 * s + 1, -1, 3 * s, -1, 3 * s + 1, -1,
                                      t, -1, t + 1, -1, t + s, -1, t + s + 1, -1, t + 2 * s, -1, t + 2 * s + 1, -1,
                                      t + 3 * s, -1, t + 3 * s + 1, -1);
  const __m256i b = _mm256_setr_epi8(2, -1, -1, -1, s + 2, -1, -1, -1, 2 * s + 2, -1, -1, -1, 3 * s + 2, -1, -1, -1,
                                     t + 2, -1, -1, -1, t + s + 2, -1, -1, -1, t + 2 * s + 2, -1, -1, -1, t + 3 * s + 2,
                                     -1, -1, -1);
  return _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(v, rg), _mm256_set1_epi32(299 | 587 << 16)),
                          _mm256_madd_epi16(_mm256_shuffle_epi8(v, b), _mm256_set1_epi32(114)));
}

template <int32_t kStride>
__attribute__((target("avx2"))) int32_t GreyRgb8Avx2(const uint8_t* p, int32_t n, uint8_t* out) {
  const __m256 r1000 = _mm256_set1_ps(float(1.0 / 1000 * (1.0 + 0x1p-20)));
  auto quotients = [&r1000](__m256i sums) __attribute__((target("avx2"))) {
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sums), r1000));
  };
  int32_t i = 0;
  // Sixteen at a time: the packs leave pixels 0-3 8-11 in the low half, 4-7 12-15 in the high,
  // which one unpack puts in order (no lane-crossing permute).
  for (; i + 16 <= n; i += 16, p += 16 * kStride) {
    const __m256i q = _mm256_packus_epi32(quotients(GreySums8<kStride>(p)), quotients(GreySums8<kStride>(p + 8 * kStride)));
    const __m256i bytes = _mm256_packus_epi16(q, q);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)));
  }
  for (; i + 8 <= n; i += 8, p += 8 * kStride) {
    const __m256i q = quotients(GreySums8<kStride>(p));
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(q, q), q);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                     _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)));
  }
  return i;
}
#endif

// The pixels it leaves to the scalar loop: from the first it returns.
int32_t GreyRgb8Row(const uint8_t* p, ptrdiff_t stride, int32_t n, uint8_t* out) {
#if defined(__x86_64__)
  if (GreyAvx2()) {
    if (stride == 3) return GreyRgb8Avx2<3>(p, n, out);
    if (stride == 4) return GreyRgb8Avx2<4>(p, n, out);
  }
#endif
  (void)p, (void)stride, (void)n, (void)out;
  return 0;
}

bool UsableTarget(int32_t slot) {
  return slot >= 0 && slot < kArraySlotCount && gArrayData[slot] && gArrayElementBytes[slot] <= 2;
}

bool RgbLikeMode(int32_t mode) { return mode == 3 || mode == 4 || mode == 11 || mode == 13; }

int32_t Input(int32_t x, int32_t y, int32_t c, bool sixteen) {
  return sixteen ? GetInputPixel16(x, y, c) : GetInputPixel8(x, y, c);
}

template <typename T>
void GreyOfInputRowAs(int32_t y, int32_t left, int32_t n, T* out, int32_t step) {
  if (n < 1) return;
  const FilterContext& k = gContext;
  constexpr bool sixteen = sizeof(T) == 2;
  constexpr int32_t bytes = sizeof(T);
  const bool rgb = RgbLikeMode(k.imageMode);
  const int32_t sy = std::clamp(y, 0, std::max(k.passHeight - 1, 0));
  const int32_t top = std::max(k.passWidth - 1, 0), planes = rgb ? 3 : 1;
  const int32_t first = std::clamp(left, 0, top), last = std::clamp(left + n - 1, 0, top);
  // The row's pixels straight from memory where the readers would find them side by side.
  const uint8_t* row = InputRowSpan(first, last, sy, bytes, planes);
  const ptrdiff_t stride = ptrdiff_t(k.sourcePlanes) * bytes;
  auto c = [](const uint8_t* p, int32_t i) -> int32_t {
    T v;
    std::memcpy(&v, p + ptrdiff_t(i) * bytes, bytes);
    return v;
  };
  auto grey = [&](int32_t sx) -> int32_t {
    if (row) {
      const uint8_t* p = row + ptrdiff_t(sx - first) * stride;
      return rgb ? (299 * c(p, 0) + 587 * c(p, 1) + 114 * c(p, 2)) / 1000 : c(p, 0);
    }
    return rgb ? (299 * Input(sx, sy, 0, sixteen) + 587 * Input(sx, sy, 1, sixteen) + 114 * Input(sx, sy, 2, sixteen)) / 1000
               : Input(sx, sy, 0, sixteen);
  };
  // The edge pixel repeated left and right of the image, the pixels between in one pass.
  const int32_t a = std::clamp(first - left, 0, n), b = std::clamp(last + 1 - left, a, n);
  const T g0 = T(grey(first)), g1 = T(grey(last));
  for (int32_t i = 0; i < a; ++i) out[ptrdiff_t(i) * step] = g0;
  if (row && !sixteen && rgb && step == 1) {
    const uint8_t* p = row + ptrdiff_t(left + a - first) * stride;
    int32_t done = 0;
    if constexpr (sizeof(T) == 1) done = GreyRgb8Row(p, stride, b - a, out + a);
    p += ptrdiff_t(done) * stride;
    for (int32_t i = a + done; i < b; ++i, p += stride) out[i] = T((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
  } else {
    for (int32_t i = a; i < b; ++i) out[ptrdiff_t(i) * step] = T(grey(left + i));
  }
  for (int32_t i = b; i < n; ++i) out[ptrdiff_t(i) * step] = g1;
}

int32_t GreyRow(int32_t destination, int32_t source, int32_t y, const FieldView& dst, const FieldView& src) {
  const FilterContext& k = gContext;
  const int32_t b = dst.border;
  const int32_t sy = std::clamp(y, 0, std::max(k.passHeight - 1, 0));
  const int32_t top = std::max(k.passWidth - 1, 0);
  // The destination row straight from its storage (FieldSet's element, nothing outside the stored area).
  const int32_t ay = y - k.renderTop;
  const bool rowStored = dst.Usable() && ay >= -dst.border && ay < dst.ySize - dst.border;
  if (!rowStored) return 1;
  const int64_t rowAt = (int64_t(dst.border) + ay) * dst.xSize;
  if (source < 0 && (dst.elementBytes == 1 || dst.elementBytes == 2)) {
    // The stored part of the row.
    const int32_t xa = std::max(k.renderLeft - b, k.renderLeft - dst.border);
    const int32_t xb = std::min(k.renderRight + b, k.renderLeft + dst.xSize - dst.border);
    if (xa >= xb) return 1;
    const int64_t at = (rowAt + dst.border + (xa - k.renderLeft)) * dst.planes;
    GreyOfInputRow(y, xa, xb - xa, dst.elementBytes, static_cast<uint8_t*>(dst.data) + at * dst.elementBytes,
                   dst.planes);
    return 1;
  }
  for (int32_t x = k.renderLeft - b; x < k.renderRight + b; ++x) {
    const int32_t ax = x - k.renderLeft;
    if (ax < -dst.border || ax >= dst.xSize - dst.border) continue;
    const int32_t sx = std::clamp(x, 0, top);
    int32_t v;
    if (source < 0) {
      const bool rgb = RgbLikeMode(k.imageMode);
      v = rgb ? (299 * Input(sx, sy, 0, false) + 587 * Input(sx, sy, 1, false) + 114 * Input(sx, sy, 2, false)) / 1000
              : Input(sx, sy, 0, false);
    } else {
      // The source covers the pass image with its own border.
      v = (299 * FieldGet(src, sx, sy, 0) + 587 * FieldGet(src, sx, sy, 1) + 114 * FieldGet(src, sx, sy, 2)) / 1000;
    }
    const int64_t i = (rowAt + dst.border + ax) * dst.planes;
    if (dst.elementBytes == 1) static_cast<uint8_t*>(dst.data)[i] = uint8_t(v);
    else if (dst.elementBytes == 2) static_cast<uint16_t*>(dst.data)[i] = uint16_t(v);
    else FieldSet(dst, ax, ay, 0, v);
  }
  return 1;
}

}  // namespace

void GreyOfInputRow(int32_t y, int32_t left, int32_t n, int32_t bytes, void* out, int32_t step) {
  if (bytes == 2) GreyOfInputRowAs(y, left, n, static_cast<uint16_t*>(out), step);
  else if (bytes == 1) GreyOfInputRowAs(y, left, n, static_cast<uint8_t*>(out), step);
}

int32_t AllocWorkArray(int32_t array, int32_t width, int32_t height, int32_t planes, int32_t elementBytes,
                       int32_t border) {
  return AllocArrayEx(array, width, height, planes, elementBytes, border);
}

int32_t GreyCopyWorker(int32_t index) {
  const int32_t destination = gWorkerArgs[0], source = gWorkerArgs[1];
  if (!UsableTarget(destination)) return 0;
  if (source >= 0 && !UsableTarget(source)) return 0;
  const FieldView dst = ArrayFieldView(destination), src = ArrayFieldView(source);
  const FilterContext& k = gContext;
  const int32_t n = std::max(gThreadCount, 1), b = dst.border;
  for (int32_t y = k.renderTop - b + index; y < k.renderBottom + b; y += n) GreyRow(destination, source, y, dst, src);
  return 1;
}

void GreyCopyRows(int32_t destination, int32_t source, int32_t first, int32_t step) {
  if (!UsableTarget(destination) || (source >= 0 && !UsableTarget(source))) return;
  const FieldView dst = ArrayFieldView(destination), src = ArrayFieldView(source);
  const FilterContext& k = gContext;
  const int32_t n = std::max(step, 1), b = dst.border;
  for (int32_t y = k.renderTop - b + first; y < k.renderBottom + b; y += n) GreyRow(destination, source, y, dst, src);
}

int32_t GreyCopyThreads(int32_t destination, int32_t source, int32_t multi) {
  gWorkerArgs[0] = destination;
  gWorkerArgs[1] = source;
  int32_t n = multi > 0 ? GetCpuCount() : 1;
  gThreadCount = 1;
  if (!UsableTarget(destination)) return 0;
  if (n < 2) {
    GreyCopyWorker(0);
    return 1;
  }
  n = std::min(n, kMaxGreyThreads);
  gThreadCount = n;
  // On the render's pool when it holds one; when a thread cannot start the caller does it all.
  if (!RunOnRenderThreads(GreyCopyWorker, n)) {
    gThreadCount = 1;
    GreyCopyWorker(0);
  }
  gThreadCount = 1;
  return 1;
}

int32_t CopyChannelToBuffer(int32_t array) {
  if (array < 0 || array >= kArraySlotCount) return 0;
  const FilterContext& k = gContext;
  if (!gArrayData[array]) {
    const int32_t w = k.renderRight - k.renderLeft, h = k.renderBottom - k.renderTop;
    const int32_t border = std::max(k.savedIntegers8to10[0], 0);
    if (!AllocWorkArray(array, w, h, std::max(k.planes, 1), k.imageMode > 9 ? 2 : 1, border)) return 0;
  }
  const FieldView dst = ArrayFieldView(array);
  const bool sixteen = dst.elementBytes == 2;
  const int32_t n = std::min(dst.planes, std::max(k.planes, 1)), b = dst.border;
  for (int32_t y = k.renderTop - b; y < k.renderBottom + b; ++y) {
    const int32_t sy = std::clamp(y, 0, std::max(k.passHeight - 1, 0));
    for (int32_t x = k.renderLeft - b; x < k.renderRight + b; ++x) {
      const int32_t sx = std::clamp(x, 0, std::max(k.passWidth - 1, 0));
      for (int32_t c = 0; c < n; ++c) FieldSet(dst, x - k.renderLeft, y - k.renderTop, c, Input(sx, sy, c, sixteen));
    }
  }
  return 1;
}
