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

// Eight bytes to 32-bit integers; eight pixels of 8-bit planes (3: r g b r g b ..., 1: grey) back
// from them: the packs' saturation (signed to 16 bits, then unsigned to 8) is the clamp to 0..255.
inline __attribute__((always_inline)) __m256i Widen(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
inline __attribute__((always_inline)) __m256i ToI(F v) { return _mm256_cvttps_epi32((__m256)v); }
inline __attribute__((always_inline)) void Join3(__m256i r, __m256i g, __m256i b, uint8_t* p) {
  // Per 128-bit lane: r0-3 g0-3 b0-3 b0-3 (lane 1 pixels 4-7), interleaved, then the two 12-byte halves joined.
  const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(r, g), _mm256_packs_epi32(b, b));
  const __m256i order = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1,
                                         0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
  const __m256i joined = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(bytes, order),
                                                     _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(joined));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(joined, 1));
}
inline __attribute__((always_inline)) void Join1(__m256i v, uint8_t* p) {
  const __m256i w = _mm256_packs_epi32(v, v);
  const __m256i bytes = _mm256_packus_epi16(w, w);
  // Pixels 0-3 and 4-7 lead the two halves: one unpack joins them.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                   _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)));
}
// The integer sums wr r + wg g + wb b of eight RGB pixels for three sets of
// weights at once: r and g side by side in 16-bit lanes (b beside a zero),
// paired products summed; each 128-bit half holds four pixels in order.
struct Rgb8 {
  __m256i rg, b;
};
inline __attribute__((always_inline)) Rgb8 Shuffle3(const uint8_t* p) {
  // Pixels 4-7 (bytes 12-23) from p + 8, at byte 4.
  const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
  const __m256i rg = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1,
                                      4, -1, 5, -1, 7, -1, 8, -1, 10, -1, 11, -1, 13, -1, 14, -1);
  const __m256i b = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1,
                                     6, -1, -1, -1, 9, -1, -1, -1, 12, -1, -1, -1, 15, -1, -1, -1);
  return Rgb8{_mm256_shuffle_epi8(v, rg), _mm256_shuffle_epi8(v, b)};
}
inline __attribute__((always_inline)) F Weighed(const Rgb8& p, int16_t wr, int16_t wg, int16_t wb) {
  const __m256i sum = _mm256_add_epi32(
      _mm256_madd_epi16(p.rg, _mm256_set1_epi32(int32_t(uint32_t(uint16_t(wr)) | uint32_t(uint16_t(wg)) << 16))),
      _mm256_madd_epi16(p.b, _mm256_set1_epi32(int32_t(uint16_t(wb)))));
  return (F)_mm256_cvtepi32_ps(sum);
}

struct Single8 {
  F E, E2, rPA2, r500, r1000, r2000, c0, c2;
};

// KfSharpenRows' plain Single Radius step with the whole share on the
// sharpened value, term by term: luminance, chroma, delta, rebuild, clamp.
// A truncated quotient that is only added on is taken straight to an integer
// (the same value as its truncation in floats), and the sums of integers that
// follow are integer sums.
template <int32_t NP, bool kGrey>
inline __attribute__((always_inline)) void Single8Block(const Single8& k, const uint8_t* in, const int32_t* a0,
                                                        const uint8_t* grey, uint8_t* out) {
  // The column pass's quotients clamped to 0..255, as the worker reads them.
  const __m256i blurred = _mm256_min_epi32(
      _mm256_max_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a0)), _mm256_setzero_si256()),
      _mm256_set1_epi32(255));
  // The numerators are exact integers either way: as integer sums they take
  // no plane of floats and no float product.
  Rgb8 p;
  __m256i Y;
  if (NP == 3) p = Shuffle3(in);
  if (NP == 1) Y = Widen(in);
  else if (kGrey) Y = Widen(grey);
  else Y = ToI(Weighed(p, 299, 587, 114) * k.r1000);
  // ((Y - blurred) 2 - 1) E as (Y - blurred) 2E - E: the same exact value.
  const F t = (F)_mm256_cvtepi32_ps(_mm256_sub_epi32(Y, blurred));
  const __m256i n = _mm256_add_epi32(Y, ToI((t * k.E2 - k.E) * k.rPA2));
  if (NP == 3) {
    const F cb = QF(Weighed(p, -169, -331, 500), k.r500);
    const F cr = QF(Weighed(p, 500, -418, -82), k.r500);
    // 1402 cr / 2000 and 1771 cb / 2000 as single products (KfRatioF).
    const __m256i c0 = ToI(cr * k.c0), c1 = ToI((SplatF(714) * cr + SplatF(346) * cb) * k.r2000), c2 = ToI(cb * k.c2);
    Join3(_mm256_add_epi32(n, c0), _mm256_sub_epi32(n, c1), _mm256_add_epi32(n, c2), out);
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
  k.E = SplatF(float(a.E)), k.E2 = SplatF(float(2 * a.E)), k.rPA2 = SplatF(kflanes::RecipF(2 * a.pA));
  k.c0 = SplatF(kflanes::RatioF(1402, 2000)), k.c2 = SplatF(kflanes::RatioF(1771, 2000));
  k.r500 = SplatF(kflanes::RecipF(500)), k.r1000 = SplatF(kflanes::RecipF(1000)), k.r2000 = SplatF(kflanes::RecipF(2000));
  if (a.kind != kKfRgb) Single8Rows<1, false>(k, in, a0, nullptr, n, out);
  else if (grey) Single8Rows<3, true>(k, in, a0, grey, n, out);
  else Single8Rows<3, false>(k, in, a0, nullptr, n, out);
}

namespace {

// The three planes of eight 16-bit RGB pixels at p as 32-bit integers, pixels
// 0-3 in the low lane and 4-7 in the high one. Per lane, pixels 0 and 1 come
// from the eight values at 0, pixels 2 and 3 from the eight at 4.
inline __attribute__((always_inline)) void Planes16(const uint16_t* p, __m256i v[3]) {
#define KF_PAIR(a, b) a, a + 1, -1, -1, b, b + 1, -1, -1
#define KF_NONE -1, -1, -1, -1, -1, -1, -1, -1
  const __m256i lo[3] = {_mm256_setr_epi8(KF_PAIR(0, 6), KF_NONE, KF_PAIR(0, 6), KF_NONE),
                         _mm256_setr_epi8(KF_PAIR(2, 8), KF_NONE, KF_PAIR(2, 8), KF_NONE),
                         _mm256_setr_epi8(KF_PAIR(4, 10), KF_NONE, KF_PAIR(4, 10), KF_NONE)};
  const __m256i hi[3] = {_mm256_setr_epi8(KF_NONE, KF_PAIR(4, 10), KF_NONE, KF_PAIR(4, 10)),
                         _mm256_setr_epi8(KF_NONE, KF_PAIR(6, 12), KF_NONE, KF_PAIR(6, 12)),
                         _mm256_setr_epi8(KF_NONE, KF_PAIR(8, 14), KF_NONE, KF_PAIR(8, 14))};
#undef KF_PAIR
#undef KF_NONE
  auto load = [](const uint16_t* a, const uint16_t* b) __attribute__((always_inline)) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
  };
  const __m256i a = load(p, p + 12), b = load(p + 4, p + 16);
  for (int32_t c = 0; c < 3; ++c) v[c] = _mm256_or_si256(_mm256_shuffle_epi8(a, lo[c]), _mm256_shuffle_epi8(b, hi[c]));
}

}  // namespace

// The grey (299 r + 587 g + 114 b) / 1000 of 16-bit RGB pixels (three values a
// pixel), eight at a time; the pixels done. The sums lie below 2^26, exact in
// doubles, and their product with 1 / 1000 raised by 2^-30 of itself truncates
// to the integer quotient.
int32_t KfGreyRgb16Avx2(const uint16_t* p, int32_t n, uint16_t* out) {
  const __m256i weights[3] = {_mm256_set1_epi32(299), _mm256_set1_epi32(587), _mm256_set1_epi32(114)};
  const __m256d scale = _mm256_set1_pd(1.0 / 1000 * (1.0 + 0x1p-30));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8, p += 24) {
    __m256i v[3];
    Planes16(p, v);
    __m256i sum = _mm256_setzero_si256();
    for (int32_t c = 0; c < 3; ++c) sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(v[c], weights[c]));
    const __m128i q0 = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(sum)), scale));
    const __m128i q1 = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(sum, 1)), scale));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi32(q0, q1));
  }
  return i;
}

// kfplanes::SplitRow of RGB pixels three values apart (8 or 16 bits) eight at
// a time; the pixels done. 8-bit loads reach 4 bytes past the eighth pixel, so
// two more pixels must follow.
int32_t KfSplitRgbAvx2(const uint8_t* p, int32_t bytes, int32_t n, int32_t* const* to) {
  int32_t i = 0;
  if (bytes == 2) {
    const uint16_t* q = reinterpret_cast<const uint16_t*>(p);
    for (; i + 8 <= n; i += 8, q += 24) {
      __m256i v[3];
      Planes16(q, v);
      for (int32_t c = 0; c < 3; ++c) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to[c] + i), v[c]);
    }
    return i;
  }
#define KF_BYTES(a) a, -1, -1, -1, a + 3, -1, -1, -1, a + 6, -1, -1, -1, a + 9, -1, -1, -1
  const __m256i pick[3] = {_mm256_setr_epi8(KF_BYTES(0), KF_BYTES(0)), _mm256_setr_epi8(KF_BYTES(1), KF_BYTES(1)),
                           _mm256_setr_epi8(KF_BYTES(2), KF_BYTES(2))};
#undef KF_BYTES
  for (; i + 10 <= n; i += 8, p += 24) {
    const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    for (int32_t c = 0; c < 3; ++c)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to[c] + i), _mm256_shuffle_epi8(a, pick[c]));
  }
  return i;
}

// kfplanes::JoinRow of three runs into RGB pixels three values apart, clamped
// to 0..255 (8 bits) or 0..32768 (16 bits), eight pixels at a time; the pixels
// done. The stores stay within the eight pixels' values.
int32_t KfJoinRgbAvx2(int32_t* const* from, int32_t bytes, int32_t n, uint8_t* to) {
  int32_t i = 0;
  auto load = [from](int32_t c, int32_t at) __attribute__((always_inline)) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from[c] + at));
  };
  if (bytes == 1) {
    for (; i + 8 <= n; i += 8, to += 24) Join3(load(0, i), load(1, i), load(2, i), to);
    return i;
  }
  // Per lane (four pixels): r0-3 g0-3 from the unsigned pack, b0-3 twice; the
  // pack's clamp to 0..65535 and a minimum make the one to 0..32768.
#define KF_NONE2 -1, -1
  const __m256i headRg = _mm256_setr_epi8(0, 1, 8, 9, KF_NONE2, 2, 3, 10, 11, KF_NONE2, 4, 5, 12, 13,
                                          0, 1, 8, 9, KF_NONE2, 2, 3, 10, 11, KF_NONE2, 4, 5, 12, 13);
  const __m256i headB = _mm256_setr_epi8(KF_NONE2, KF_NONE2, 0, 1, KF_NONE2, KF_NONE2, 2, 3, KF_NONE2, KF_NONE2,
                                         KF_NONE2, KF_NONE2, 0, 1, KF_NONE2, KF_NONE2, 2, 3, KF_NONE2, KF_NONE2);
  const __m256i tailRg = _mm256_setr_epi8(KF_NONE2, 6, 7, 14, 15, KF_NONE2, KF_NONE2, KF_NONE2, KF_NONE2, KF_NONE2,
                                          KF_NONE2, 6, 7, 14, 15, KF_NONE2, KF_NONE2, KF_NONE2, KF_NONE2, KF_NONE2);
  const __m256i tailB = _mm256_setr_epi8(4, 5, KF_NONE2, KF_NONE2, 6, 7, KF_NONE2, KF_NONE2, KF_NONE2, KF_NONE2,
                                         4, 5, KF_NONE2, KF_NONE2, 6, 7, KF_NONE2, KF_NONE2, KF_NONE2, KF_NONE2);
#undef KF_NONE2
  const __m256i top = _mm256_set1_epi16(int16_t(32768));
  for (; i + 8 <= n; i += 8, to += 48) {
    const __m256i b = load(2, i);
    const __m256i rg = _mm256_min_epu16(_mm256_packus_epi32(load(0, i), load(1, i)), top);
    const __m256i bb = _mm256_min_epu16(_mm256_packus_epi32(b, b), top);
    const __m256i head = _mm256_or_si256(_mm256_shuffle_epi8(rg, headRg), _mm256_shuffle_epi8(bb, headB));
    const __m256i tail = _mm256_or_si256(_mm256_shuffle_epi8(rg, tailRg), _mm256_shuffle_epi8(bb, tailB));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(head));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 16), _mm256_castsi256_si128(tail));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 24), _mm256_extracti128_si256(head, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 40), _mm256_extracti128_si256(tail, 1));
  }
  return i;
}
