// The small-window median rows 32 bytes at a time (chosen at run time).
#include <immintrin.h>

#include "products/keenforge/shared/threads/KfMedianLanes.h"

namespace {

// Picks a lane type by element size and hands the whole span to the KfMedianSpan template, which
// does the median. The two lane types offer the same operations, so one template serves both:
// unaligned load and store, unsigned minimum and maximum, and a Cap vector of the type that Load
// takes as its second argument.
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
  // Limits samples as they are read: with a cap of 1000, a stored 40000 enters as 1000. The byte
  // version ignores its second argument.
  static V Load(const T* p, V cap) { return _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const V*>(p)), cap); }
  static void Put(T* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
  static V Min(V a, V b) { return _mm256_min_epu16(a, b); }
  static V Max(V a, V b) { return _mm256_max_epu16(a, b); }
  // The cast keeps the low 16 bits and the unsigned minimum reads them back, so a cap of 40000
  // still acts as 40000.
  static V Cap(int32_t cap) { return _mm256_set1_epi16(int16_t(cap)); }
};

}  // namespace

int32_t KfMedianSpanAvx2Lanes(int32_t elementBytes) { return elementBytes == 1 ? Avx8::kLanes : Avx16::kLanes; }

void KfMedianSpanAvx2(const void* data, int32_t elementBytes, int32_t width, int32_t height, int32_t planes, int32_t y,
                      int32_t r, int32_t cap, int32_t e0, int32_t e1, void* out, void* scratch) {
  // Any size other than 1 is taken as two bytes; out and scratch must hold elements of that same
  // size.
  if (elementBytes == 1)
    KfMedianSpan<Avx8>(static_cast<const uint8_t*>(data), width, height, planes, y, r, cap, e0, e1,
                       static_cast<uint8_t*>(out), static_cast<uint8_t*>(scratch));
  else
    KfMedianSpan<Avx16>(static_cast<const uint16_t*>(data), width, height, planes, y, r, cap, e0, e1,
                        static_cast<uint16_t*>(out), static_cast<uint16_t*>(scratch));
}
