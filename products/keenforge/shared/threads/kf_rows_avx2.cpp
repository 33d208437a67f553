// The rows of the median and of the edge map 32 bytes at a time (chosen at run time).
#include <immintrin.h>

#include "products/keenforge/shared/threads/KfChromaRow.h"
#include "products/keenforge/shared/threads/KfMedianLanes.h"

namespace {

struct Avx8 {
  typedef uint8_t T;
  typedef __m256i V;
  static constexpr int32_t kLanes = 32;
  static V Load(const T* p, V) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
  static void Put(T* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
  static V Min(V a, V b) { return _mm256_min_epu8(a, b); }
  static V Max(V a, V b) { return _mm256_max_epu8(a, b); }
  static V Cap(int32_t) { return _mm256_setzero_si256(); }
};
struct Avx16 {
  typedef uint16_t T;
  typedef __m256i V;
  static constexpr int32_t kLanes = 16;
  static V Load(const T* p, V cap) { return _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const V*>(p)), cap); }
  static void Put(T* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
  static V Min(V a, V b) { return _mm256_min_epu16(a, b); }
  static V Max(V a, V b) { return _mm256_max_epu16(a, b); }
  static V Cap(int32_t cap) { return _mm256_set1_epi16(int16_t(cap)); }
};

}  // namespace

int32_t KfMedianSpanAvx2Lanes(int32_t elementBytes) { return elementBytes == 1 ? Avx8::kLanes : Avx16::kLanes; }

void KfMedianSpanAvx2(const void* data, int32_t elementBytes, int32_t width, int32_t height, int32_t planes, int32_t y,
                      int32_t r, int32_t cap, int32_t e0, int32_t e1, void* out, void* scratch) {
  if (elementBytes == 1)
    KfMedianSpan<Avx8>(static_cast<const uint8_t*>(data), width, height, planes, y, r, cap, e0, e1,
                       static_cast<uint8_t*>(out), static_cast<uint8_t*>(scratch));
  else
    KfMedianSpan<Avx16>(static_cast<const uint16_t*>(data), width, height, planes, y, r, cap, e0, e1,
                        static_cast<uint16_t*>(out), static_cast<uint16_t*>(scratch));
}

// The 8-bit edge magnitude of columns x, x + 1, ... while 16 fit before end;
// rows u, m, d around the row, into dst (1 or 2 bytes an element) at the
// same columns. Answers the first column left.
int32_t KfSobelRowAvx2(const uint8_t* u, const uint8_t* m, const uint8_t* d, int32_t x, int32_t end, void* dst,
                       int32_t dstBytes, int32_t top) {
  const __m256 k255 = _mm256_set1_ps(255.0f), k360 = _mm256_set1_ps(360.0f);
  const __m256i cap = _mm256_set1_epi16(int16_t(top < 32767 ? top : 32767));
  auto at = [](const uint8_t* row, int32_t i) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)));
  };
  for (; x + 16 <= end; x += 16) {
    const __m256i l0 = at(u, x - 1), c0 = at(u, x), r0 = at(u, x + 1);
    const __m256i l1 = at(m, x - 1), r1 = at(m, x + 1);
    const __m256i l2 = at(d, x - 1), c2 = at(d, x), r2 = at(d, x + 1);
    const __m256i gx = _mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(l1, r1), 1),
                                        _mm256_sub_epi16(_mm256_add_epi16(l0, l2), _mm256_add_epi16(r0, r2)));
    const __m256i gy = _mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(c0, c2), 1),
                                        _mm256_sub_epi16(_mm256_add_epi16(l0, r0), _mm256_add_epi16(l2, r2)));
    // Within each 128-bit half: pixels 0-3 in lo, 4-7 in hi; the pack puts them back in order.
    __m256i v[2];
    for (int32_t h = 0; h < 2; ++h) {
      const __m256i pair = h ? _mm256_unpackhi_epi16(gx, gy) : _mm256_unpacklo_epi16(gx, gy);
      const __m256i sq = _mm256_madd_epi16(pair, pair);
      const __m256 q = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(sq))));
      v[h] = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_mul_ps(q, k255), k360));
    }
    const __m256i both = _mm256_packs_epi32(v[0], v[1]);  // at most 1022
    if (dstBytes == 1) {
      const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(both, both), 0x08);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(static_cast<uint8_t*>(dst) + x), _mm256_castsi256_si128(bytes));
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(static_cast<uint16_t*>(dst) + x), _mm256_min_epi16(both, cap));
    }
  }
  return x;
}

// The 16-bit edge magnitude of columns x, x + 1, ... while 8 fit before end, as
// the SSE2 rows compute it (exact squares summed in doubles, the root and
// * 17 / 24 truncated), clamped to top into dst (1 or 2 bytes an element).
// Answers the first column left.
int32_t KfSobelRow16Avx2(const uint16_t* u, const uint16_t* m, const uint16_t* d, int32_t x, int32_t end, void* dst,
                         int32_t dstBytes, int32_t top) {
  const __m256d k17by24 = _mm256_set1_pd(17.0 / 24.0 * (1.0 + 0x1p-40));
  const __m256i topv = _mm256_set1_epi32(top);
  auto at = [](const uint16_t* row, int32_t i) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)));
  };
  for (; x + 8 <= end; x += 8) {
    const __m256i l0 = at(u, x - 1), c0 = at(u, x), r0 = at(u, x + 1);
    const __m256i l1 = at(m, x - 1), r1 = at(m, x + 1);
    const __m256i l2 = at(d, x - 1), c2 = at(d, x), r2 = at(d, x + 1);
    const __m256i gx = _mm256_add_epi32(_mm256_slli_epi32(_mm256_sub_epi32(l1, r1), 1),
                                        _mm256_sub_epi32(_mm256_add_epi32(l0, l2), _mm256_add_epi32(r0, r2)));
    const __m256i gy = _mm256_add_epi32(_mm256_slli_epi32(_mm256_sub_epi32(c0, c2), 1),
                                        _mm256_sub_epi32(_mm256_add_epi32(l0, r0), _mm256_add_epi32(l2, r2)));
    __m128i v[2];
    for (int32_t h = 0; h < 2; ++h) {
      const __m256d a = _mm256_cvtepi32_pd(h ? _mm256_extracti128_si256(gx, 1) : _mm256_castsi256_si128(gx));
      const __m256d b = _mm256_cvtepi32_pd(h ? _mm256_extracti128_si256(gy, 1) : _mm256_castsi256_si128(gy));
      const __m256d q =
          _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b)))));
      v[h] = _mm256_cvttpd_epi32(_mm256_mul_pd(q, k17by24));
    }
    const __m256i eight = _mm256_min_epi32(_mm256_set_m128i(v[1], v[0]), topv);
    // Per 128-bit half the pack holds its four values twice: the low quarter of each half, in order.
    const __m256i words = _mm256_packus_epi32(eight, eight);
    if (dstBytes == 2) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(static_cast<uint16_t*>(dst) + x),
                       _mm256_castsi256_si128(_mm256_permute4x64_epi64(words, 0x08)));
    } else {
      const __m256i bytes = _mm256_packus_epi16(words, words);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(static_cast<uint8_t*>(dst) + x),
                       _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)));
    }
  }
  return x;
}

void KfChromaRgbRowAvx2(const int32_t* px, int32_t n, int32_t mid, int32_t elementBytes, void* out) {
  KfChromaRgbRowOf(px, n, mid, elementBytes, out);
}
