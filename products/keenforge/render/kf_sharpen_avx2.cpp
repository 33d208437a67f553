// The plain sharpening path built for AVX2 (chosen at run time).
#include "products/keenforge/render/KfSharpenLanes.h"

void KfSharpenRunAvx2(const KfAmounts& a, const KfRun& in, int32_t n, int32_t* const out[3]) {
  kflanes::SharpenRun(a, in, n, out);
}

void KfColourRunAvx2(const KfAmounts& a, const KfColourIn& in, int32_t n, int32_t* const p1[3], int32_t* const p2[3]) {
  kflanes::ColourRun(a, in, n, p1, p2);
}

namespace {

using kflanes::F;
using kflanes::QF;
using kflanes::SplatF;

// Eight pixels of 8-bit planes (3: r g b r g b ..., 1: grey) to floats and back.
inline __attribute__((always_inline)) F BytesToF(__m128i b) { return (F)_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(b)); }
inline __attribute__((always_inline)) void Split3(const uint8_t* p, F* r, F* g, F* b) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
  // Bytes c, c + 3, .. of the 24: the first from lo, the rest from hi.
  auto plane = [&](__m128i fromLo, __m128i fromHi) {
    return _mm_or_si128(_mm_shuffle_epi8(lo, fromLo), _mm_shuffle_epi8(hi, fromHi));
  };
  const __m128i r0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i r1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i g0 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i g1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i b0 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1);
  *r = BytesToF(plane(r0, r1)), *g = BytesToF(plane(g0, g1)), *b = BytesToF(plane(b0, b1));
}
// Integer values (exact, of magnitude below 2^24) to bytes; the packs'
// saturation (signed to 16 bits, then unsigned to 8) is the clamp to 0..255.
inline __attribute__((always_inline)) __m256i ToI(F v) { return _mm256_cvttps_epi32((__m256)v); }
inline __attribute__((always_inline)) void Join3(F r, F g, F b, uint8_t* p) {
  // Per 128-bit lane: r0-3 g0-3 b0-3 b0-3 (lane 1 pixels 4-7), interleaved, then the two 12-byte halves joined.
  const __m256i rg = _mm256_packs_epi32(ToI(r), ToI(g)), bb = _mm256_packs_epi32(ToI(b), ToI(b));
  const __m256i bytes = _mm256_packus_epi16(rg, bb);
  const __m256i order = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1,
                                         0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
  const __m256i joined = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(bytes, order),
                                                     _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(joined));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(joined, 1));
}
inline __attribute__((always_inline)) void Join1(F v, uint8_t* p) {
  const __m256i w = _mm256_packs_epi32(ToI(v), ToI(v));
  const __m256i bytes = _mm256_packus_epi16(w, w);
  const __m256i joined = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 4, 0, 4, 0, 4));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(joined));
}

struct Single8 {
  F E, rPA2, k0, k1, k255, r500, r1000, r2000;
};

// KfSharpenRows' plain Single Radius step with the whole share on the
// sharpened value, term by term: luminance, chroma, delta, rebuild, clamp.
template <int32_t NP, bool kGrey>
inline __attribute__((always_inline)) void Single8Block(const Single8& k, const uint8_t* in, const int32_t* a0,
                                                        const uint8_t* grey, uint8_t* out) {
  F p[3];
  if (NP == 3) Split3(in, &p[0], &p[1], &p[2]);
  else p[0] = BytesToF(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)));
  // The column pass's quotients clamped to 0..255, as the worker reads them.
  const F blurred = (F)_mm256_min_ps(
      _mm256_max_ps(_mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a0))), (__m256)k.k0),
      (__m256)k.k255);
  F Y = p[0];
  if (NP == 3 && kGrey) Y = BytesToF(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(grey)));
  else if (NP == 3) Y = QF(SplatF(299) * p[0] + SplatF(587) * p[1] + SplatF(114) * p[2], k.r1000);
  const F d = QF(((Y - blurred) * SplatF(2) - k.k1) * k.E, k.rPA2);
  const F n = Y + d;
  if (NP == 3) {
    const F cb = QF(SplatF(500) * p[2] - SplatF(331) * p[1] - SplatF(169) * p[0], k.r500);
    const F cr = QF(SplatF(500) * p[0] - SplatF(418) * p[1] - SplatF(82) * p[2], k.r500);
    const F c0 = QF(SplatF(1402) * cr, k.r2000), c1 = QF(SplatF(714) * cr + SplatF(346) * cb, k.r2000);
    const F c2 = QF(SplatF(1771) * cb, k.r2000);
    Join3(n + c0, n - c1, n + c2, out);
  } else {
    Join1(n, out);
  }
}

template <int32_t NP, bool kGrey>
void Single8Rows(const Single8& k, const uint8_t* in, const int32_t* a0, const uint8_t* grey, int32_t n, uint8_t* out) {
  int32_t x = 0;
  for (; x + 8 <= n; x += 8)
    Single8Block<NP, kGrey>(k, in + ptrdiff_t(x) * NP, a0 + x, kGrey ? grey + x : nullptr, out + ptrdiff_t(x) * NP);
  if (x == n) return;
  // The last pixels through a block of eight.
  uint8_t from[8 * NP] = {}, to[8 * NP], lum[8] = {};
  int32_t blurred[8] = {};
  const int32_t m = n - x;
  std::memcpy(from, in + ptrdiff_t(x) * NP, size_t(m) * NP);
  std::memcpy(blurred, a0 + x, size_t(m) * sizeof(int32_t));
  if (kGrey) std::memcpy(lum, grey + x, size_t(m));
  Single8Block<NP, kGrey>(k, from, blurred, lum, to);
  std::memcpy(out + ptrdiff_t(x) * NP, to, size_t(m) * NP);
}

}  // namespace

void KfSharpenSingle8Avx2(const KfAmounts& a, const uint8_t* in, const int32_t* a0, int32_t n, uint8_t* out,
                          const uint8_t* grey) {
  Single8 k;
  k.E = SplatF(float(a.E)), k.rPA2 = SplatF(kflanes::RecipF(2 * a.pA));
  k.k0 = SplatF(0), k.k1 = SplatF(1), k.k255 = SplatF(255);
  k.r500 = SplatF(kflanes::RecipF(500)), k.r1000 = SplatF(kflanes::RecipF(1000)), k.r2000 = SplatF(kflanes::RecipF(2000));
  if (a.kind != kKfRgb) Single8Rows<1, false>(k, in, a0, nullptr, n, out);
  else if (grey) Single8Rows<3, true>(k, in, a0, grey, n, out);
  else Single8Rows<3, false>(k, in, a0, nullptr, n, out);
}
