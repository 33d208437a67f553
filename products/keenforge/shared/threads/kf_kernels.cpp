/*
 * Does the pixel arithmetic that threads share out by rows: an edge map with its mean strength, a
 * histogram reduced to one level, windowed medians and random noise samples. Row functions take a
 * first row and a step, so shares 0 .. step - 1 touch disjoint rows and need no lock. EdgeMean
 * joins the shares' tallies, HistogramResult reads the summed counters, and FillEdgeRing must wait
 * until the edge rows are written. A median row tries the small-window selection first and
 * otherwise slides a histogram along the row. Shared state is one switch against the wider vector
 * set and the noise tables built at first use; a noise sequence lives in the state its caller
 * passes.
 */
#include "products/keenforge/shared/threads/KfKernels.h"
#include "products/keenforge/shared/threads/KfChromaRow.h"

#include "framework/CpuFeatures.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "products/keenforge/shared/threads/KfMedianLanes.h"
#define KF_VECTOR_ROWS 1
#else
// Without SSE2, SobelRows keeps to its scalar loop and MedianSmallRow answers false, so every
// median goes through the histogram.
#define KF_VECTOR_ROWS 0
#endif

namespace {

// The position counts elements, not bytes. One- and two-byte elements are unsigned; any other size
// is read as a signed 32-bit value, so a caller that accepts only narrow types has to check before
// it gets here.
int32_t LoadRaw(const void* data, int32_t elementBytes, int64_t at) {
  switch (elementBytes) {
    case 1: return static_cast<const uint8_t*>(data)[at];
    case 2: return static_cast<const uint16_t*>(data)[at];
    default: return static_cast<const int32_t*>(data)[at];
  }
}

// The plane count is not tested: callers multiply positions by planes themselves and work on the
// first plane of a pixel.
bool SinglePlaneUsable(const FieldView& f) { return f.Usable() && (f.elementBytes == 1 || f.elementBytes == 2); }

}  // namespace

#if KF_VECTOR_ROWS
// The rows of kf_rows_avx2.cpp.
int32_t KfMedianSpanAvx2Lanes(int32_t elementBytes);
void KfMedianSpanAvx2(const void* data, int32_t elementBytes, int32_t width, int32_t height, int32_t planes, int32_t y,
                      int32_t r, int32_t cap, int32_t e0, int32_t e1, void* out, void* scratch);
void KfChromaRgbRowAvx2(const int32_t* px, int32_t n, int32_t mid, int32_t elementBytes, void* out);
// Like the 16-bit form below, returns the first column it left unwritten; SobelMagnitudeRow
// carries on from there with its narrower loop and then the scalar one.
int32_t KfSobelRowAvx2(const uint8_t* u, const uint8_t* m, const uint8_t* d, int32_t x, int32_t end, void* dst,
                       int32_t dstBytes, int32_t top);
int32_t KfSobelRow16Avx2(const uint16_t* u, const uint16_t* m, const uint16_t* d, int32_t x, int32_t end, void* dst,
                         int32_t dstBytes, int32_t top);
#endif

namespace {

// Relaxed reads are enough, as the flag guards no other data; a change is picked up when a row
// next asks UseAvx2.
std::atomic<bool> sWithoutAvx2{false};

bool UseAvx2() {
#if KF_VECTOR_ROWS && defined(__GNUC__)
  return CpuHasAvx2() && !sWithoutAvx2.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

#if KF_VECTOR_ROWS
// The magnitude of columns 1 .. xs - 2 of storage row y for a single-plane source
// and destination: the scalar form's integer gradients, their squares summed
// exactly and the root truncated (single precision is exact below 2^24 for
// 8-bit sources, double for 16-bit ones), then * 255 / 360 and the clamp.
void SobelMagnitudeRow(const FieldView& src, const FieldView& dst, int32_t y, int32_t xs, int32_t top) {
  // Columns 0 and xs - 1 lack a neighbour and are left to FillEdgeRing. The vector loops run while
  // x + lanes <= last + 1, which keeps the load at x + 1 inside the row. With xs = 20, last is 18:
  // eight-wide steps start at 1 and 9, and the scalar loop takes 17 and 18.
  const int32_t last = xs - 2;  // last column written
  int32_t x = 1;
  if (src.elementBytes == 1) {
    const uint8_t* u = static_cast<const uint8_t*>(src.data) + int64_t(y - 1) * src.xSize;
    const uint8_t* m = u + src.xSize;
    const uint8_t* d = m + src.xSize;
    const __m128i zero = _mm_setzero_si128();
    const __m128 k255 = _mm_set1_ps(255.0f), k360 = _mm_set1_ps(360.0f);
    // Eight bytes widened to 16-bit lanes, since the gradients are signed and reach 4 * 255 = 1020
    // either way.
    auto at = [&](const uint8_t* row, int32_t i) {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)), zero);
    };
    uint8_t* const out = static_cast<uint8_t*>(dst.data) + int64_t(y) * dst.xSize * dst.elementBytes;
    if (UseAvx2()) x = KfSobelRowAvx2(u, m, d, x, last + 1, out, dst.elementBytes, top);
    for (; x + 8 <= last + 1; x += 8) {
      const __m128i l0 = at(u, x - 1), c0 = at(u, x), r0 = at(u, x + 1);
      const __m128i l1 = at(m, x - 1), r1 = at(m, x + 1);
      const __m128i l2 = at(d, x - 1), c2 = at(d, x), r2 = at(d, x + 1);
      const __m128i gx = _mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(l1, r1), 1),
                                       _mm_sub_epi16(_mm_add_epi16(l0, l2), _mm_add_epi16(r0, r2)));
      const __m128i gy = _mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(c0, c2), 1),
                                       _mm_sub_epi16(_mm_add_epi16(l0, r0), _mm_add_epi16(l2, r2)));
      __m128i v[2];
      for (int32_t h = 0; h < 2; ++h) {
        // gx and gy are interleaved so that one multiply-add yields gx * gx + gy * gy in each
        // 32-bit lane, at most 2 * 1020 * 1020 = 2080800.
        const __m128i pair = h ? _mm_unpackhi_epi16(gx, gy) : _mm_unpacklo_epi16(gx, gy);
        const __m128i sq = _mm_madd_epi16(pair, pair);
        // The root is cut to an integer before scaling, as in the scalar form. For gx = gy = 1 the
        // root 1.41 becomes 1 and the result 0; scaling 1.41 directly would give 1.
        const __m128 q = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_sqrt_ps(_mm_cvtepi32_ps(sq))));
        v[h] = _mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(q, k255), k360));
      }
      const __m128i both = _mm_packs_epi32(v[0], v[1]);  // at most 1022
      if (dst.elementBytes == 1) {
        // The unsigned pack saturates at 255, which is also the top SobelRows passes for byte
        // maps, so no separate clamp is needed.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(static_cast<uint8_t*>(dst.data) + int64_t(y) * dst.xSize + x),
                         _mm_packus_epi16(both, both));
      } else {
        // SobelRows passes a top of 32768 for two-byte maps, which would turn negative as int16_t
        // and spoil the signed minimum. Limiting it to 32767 changes no result, because the values
        // here end far lower.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(static_cast<uint16_t*>(dst.data) + int64_t(y) * dst.xSize + x),
                         _mm_min_epi16(both, _mm_set1_epi16(int16_t(std::min(top, 32767)))));
      }
    }
  } else {
    const uint16_t* u = static_cast<const uint16_t*>(src.data) + int64_t(y - 1) * src.xSize;
    const uint16_t* m = u + src.xSize;
    const uint16_t* d = m + src.xSize;
    const __m128i zero = _mm_setzero_si128();
    // q * 255 / 360 is q * 17 / 24; below 2^22 the product with 17 / 24 raised by
    // 2^-40 of itself truncates to the integer quotient (no division a pair).
    const __m128d k17by24 = _mm_set1_pd(17.0 / 24.0 * (1.0 + 0x1p-40));
    // Four 16-bit values widened to 32-bit lanes: gradients reach 4 * 65535 = 262140 either way.
    auto at = [&](const uint16_t* row, int32_t i) {
      return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)), zero);
    };
    // The clamp to top and, for 16-bit maps, the store of four at once (SSE2 has no 32-bit min or unsigned pack).
    const __m128i topv = _mm_set1_epi32(top), bias32 = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(-32768);
    // The biased pack further down represents 0 .. 65535 only, so a higher top takes the
    // element-by-element stores.
    const bool wide = dst.elementBytes == 2 && top <= 65535;
    uint16_t* const out16 = static_cast<uint16_t*>(dst.data) + int64_t(y) * dst.xSize;
    alignas(16) int32_t out[4];
    // (The vector rows saturate where the scalar stores below would wrap: only tops the map's bytes hold.)
    if (UseAvx2() && top <= (dst.elementBytes == 2 ? 65535 : 255))
      x = KfSobelRow16Avx2(u, m, d, x, last + 1,
                           static_cast<uint8_t*>(dst.data) + int64_t(y) * dst.xSize * dst.elementBytes, dst.elementBytes,
                           top);
    for (; x + 4 <= last + 1; x += 4) {
      const __m128i l0 = at(u, x - 1), c0 = at(u, x), r0 = at(u, x + 1);
      const __m128i l1 = at(m, x - 1), r1 = at(m, x + 1);
      const __m128i l2 = at(d, x - 1), c2 = at(d, x), r2 = at(d, x + 1);
      const __m128i gx = _mm_add_epi32(_mm_slli_epi32(_mm_sub_epi32(l1, r1), 1),
                                       _mm_sub_epi32(_mm_add_epi32(l0, l2), _mm_add_epi32(r0, r2)));
      const __m128i gy = _mm_add_epi32(_mm_slli_epi32(_mm_sub_epi32(c0, c2), 1),
                                       _mm_sub_epi32(_mm_add_epi32(l0, r0), _mm_add_epi32(l2, r2)));
      __m128i v[2];
      for (int32_t h = 0; h < 2; ++h) {
        // The conversion reads the low two lanes only, so the second pass shifts the upper pair
        // down first.
        const __m128d a = _mm_cvtepi32_pd(h ? _mm_srli_si128(gx, 8) : gx);
        const __m128d b = _mm_cvtepi32_pd(h ? _mm_srli_si128(gy, 8) : gy);
        // The squares can sum to about 1.4e11, too much for 32 bits but exact in a double. The
        // root is truncated here, before the scaling, to agree with the scalar order.
        const __m128d q = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(a, a), _mm_mul_pd(b, b)))));
        v[h] = _mm_cvttpd_epi32(_mm_mul_pd(q, k17by24));
      }
      // Each conversion left its two integers in the low half of its register; joining the halves
      // restores column order.
      const __m128i four = _mm_unpacklo_epi64(v[0], v[1]);
      if (wide) {
        const __m128i over = _mm_cmpgt_epi32(four, topv);
        const __m128i clamped = _mm_or_si128(_mm_and_si128(over, topv), _mm_andnot_si128(over, four));
        // Subtracting 32768 moves 0 .. 65535 into the signed range, so the signed pack does not
        // saturate, and flipping the top bit moves it back: 32768 becomes 0, then 0x8000 again.
        // The upper four lanes are filler and are not stored.
        const __m128i packed = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(clamped, bias32), zero), bias16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out16 + x), packed);
        continue;
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(out), four);
      for (int32_t i = 0; i < 4; ++i) {
        const int32_t value = std::min(out[i], top);
        const int64_t to = int64_t(y) * dst.xSize + x + i;
        if (dst.elementBytes == 1) static_cast<uint8_t*>(dst.data)[to] = uint8_t(value);
        else static_cast<uint16_t*>(dst.data)[to] = uint16_t(value);
      }
    }
  }
  // The columns a vector does not fill.
  for (; x <= last; ++x) {
    auto P = [&](int32_t yy, int32_t xx) { return LoadRaw(src.data, src.elementBytes, int64_t(yy) * src.xSize + xx); };
    // The gradient is left minus right and above minus below, with the middle neighbour weighted
    // twice. The signs and weights must stay those of the vector loops, or the last columns of a
    // row would differ from the rest.
    const int32_t gx = 2 * (P(y, x - 1) - P(y, x + 1)) + P(y - 1, x - 1) + P(y + 1, x - 1) - P(y - 1, x + 1) - P(y + 1, x + 1);
    const int32_t gy = 2 * (P(y - 1, x) - P(y + 1, x)) + P(y - 1, x - 1) + P(y - 1, x + 1) - P(y + 1, x - 1) - P(y + 1, x + 1);
    // The squares are formed in double because 262140 squared overflows 32 bits. The truncated
    // root times 255 stays below 10^8, so the integer scaling fits.
    const int32_t v = std::clamp(int32_t(std::sqrt(double(gx) * gx + double(gy) * gy)) * 255 / 360, 0, top);
    const int64_t to = int64_t(y) * dst.xSize + x;
    if (dst.elementBytes == 1) static_cast<uint8_t*>(dst.data)[to] = uint8_t(v);
    else static_cast<uint16_t*>(dst.data)[to] = uint16_t(v);
  }
}
#endif

}  // namespace

// Writes rows 1 + first, 1 + first + step, ... of the interior and tallies the strong pixels
// within the given bounds. Calls with first = 0 .. step - 1 together cover each interior row once.
// The outer ring is not written. Source rows y - 1 .. y + 1 are read for every row written, so the
// two views need separate storage. Unusable views or a step below 1 give an empty tally.
KfEdgeTally SobelRows(const FieldView& src, const FieldView& dst, int32_t flag, int32_t xmin, int32_t xmax,
                      int32_t ymin, int32_t ymax, int32_t first, int32_t step) {
  KfEdgeTally tally;
  if (!SinglePlaneUsable(src) || !SinglePlaneUsable(dst) || step < 1) return tally;
  // Size of one 8-bit level in the source's scale. The strength threshold is 16 levels, so 16 for
  // bytes and 2048 for 16-bit sources, and the tally is kept in levels.
  const int32_t s = src.elementBytes == 2 ? 128 : 1;
  // The limit follows the destination's element type while s follows the source's, so the two can
  // differ when the types are mixed.
  const int32_t top = dst.elementBytes == 2 ? 32768 : 255;
  // Storage positions shared by both views.
  const int32_t xs = std::min(src.xSize, dst.xSize), ys = std::min(src.ySize, dst.ySize);
  if (xs < 3 || ys < 3) return tally;  // no element has all eight neighbours
  const int64_t sp = src.planes, dp = dst.planes;
  // Spreads a full turn over 0 .. 255 levels. A flat window has atan2(0, 0) = 0, which lands in
  // the middle: 127 for a byte source.
  const double dirScale = s * 255.0 / 6.2831854;
  for (int32_t y = 1 + first; y < ys - 1; y += step) {
#if KF_VECTOR_ROWS
    // Only the magnitude of tightly packed single-plane data has a vector form; directions and
    // interleaved planes use the sliding window below.
    if (flag == 0 && sp == 1 && dp == 1) {
      SobelMagnitudeRow(src, dst, y, xs, top);
      // The strength tally over the row as written.
      if (ymin < y && y < ymax) {
        const int64_t row = int64_t(y) * dst.xSize;
        // Both bounds are exclusive, as in the scalar test: xmin = 0 and xmax = 10 count columns 1
        // .. 9, provided the row is long enough.
        int32_t x = std::max(1, xmin + 1);
        const int32_t end = std::min(xs - 1, xmax);
        if (dst.elementBytes == 1 && s == 1) {
          // Bytes above 16: their sum through the byte sums, their count through the mask.
          const uint8_t* b = static_cast<const uint8_t*>(dst.data) + row;
          const __m128i floor17 = _mm_set1_epi8(17), zero = _mm_setzero_si128();
          for (; x + 16 <= end; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            // SSE2 has no unsigned byte compare. The maximum of v and 17 equals v exactly when v
            // >= 17, which is the test v > 16.
            const __m128i above = _mm_cmpeq_epi8(_mm_max_epu8(v, floor17), v);
            // The sum of differences against zero adds each group of eight bytes into its own
            // 64-bit half, hence the shift by 8 bytes to fetch the second sum.
            const __m128i sums = _mm_sad_epu8(_mm_and_si128(v, above), zero);
            const __m128i ones = _mm_sad_epu8(_mm_and_si128(above, _mm_set1_epi8(1)), zero);
            tally.sum += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
            // The mask's bits counted by the byte sums too: without a popcount instruction it is a call.
            tally.count += _mm_cvtsi128_si32(ones) + _mm_cvtsi128_si32(_mm_srli_si128(ones, 8));
          }
        } else if (dst.elementBytes == 2 && s == 128) {
          // Values up to 32768, compared unsigned through the sign flip; v >> 7 is at most 256, so
          // each lane's pair sums stay far inside 32 bits over a row.
          const uint16_t* b = static_cast<const uint16_t*>(dst.data) + row;
          // The floor is 2048 with its sign bit flipped, -30720. A value of 2048 maps to exactly
          // that and is left out; 2049 is the first one counted.
          const __m128i flip = _mm_set1_epi16(-32768), floor = _mm_set1_epi16(int16_t(16 * 128 - 32768));
          const __m128i one = _mm_set1_epi16(1);
          __m128i sums = _mm_setzero_si128(), counts = _mm_setzero_si128();
          for (; x + 8 <= end; x += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            const __m128i above = _mm_cmpgt_epi16(_mm_xor_si128(v, flip), floor);
            // Each value is shifted down before it is added, as the scalar tail does; shifting the
            // total instead would keep fractions the tail drops. Multiplying by ones just adds
            // neighbouring 16-bit lanes into 32-bit ones.
            sums = _mm_add_epi32(sums, _mm_madd_epi16(_mm_and_si128(_mm_srli_epi16(v, 7), above), one));
            counts = _mm_add_epi32(counts, _mm_madd_epi16(_mm_and_si128(above, one), one));
          }
          alignas(16) int32_t lanes[2][4];
          _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
          _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), counts);
          for (int32_t i = 0; i < 4; ++i) tally.sum += lanes[0][i], tally.count += lanes[1][i];
        }
        // s is 1 or 128 and every counted value positive: the quotient is a shift.
        const int32_t shift = s == 128 ? 7 : 0;
        // Takes what the vector loops left. When source and map differ in element size neither
        // loop ran, and this one covers the whole span.
        for (; x < end; ++x) {
          const int32_t v = LoadRaw(dst.data, dst.elementBytes, row + x);
          if (v > 16 * s) tally.sum += v >> shift, ++tally.count;
        }
      }
      continue;
    }
#endif
    const int64_t up = int64_t(y - 1) * src.xSize, mid = int64_t(y) * src.xSize, down = int64_t(y + 1) * src.xSize;
    // Row offsets are in pixels; the plane count is applied to the sum, so the first plane of each
    // pixel is read.
    auto P = [&](int64_t row, int32_t x) { return LoadRaw(src.data, src.elementBytes, (row + x) * sp); };
    // The window slides: the left and centre columns come from the previous step.
    int32_t l0 = P(up, 0), l1 = P(mid, 0), l2 = P(down, 0);
    int32_t c0 = P(up, 1), c1 = P(mid, 1), c2 = P(down, 1);
    for (int32_t x = 1; x < xs - 1; ++x) {
      const int32_t r0 = P(up, x + 1), r1 = P(mid, x + 1), r2 = P(down, x + 1);
      const int32_t gx = 2 * (l1 - r1) + l0 + l2 - r0 - r2;
      const int32_t gy = 2 * (c0 - c2) + l0 + r0 - l2 - r2;
      int32_t v;
      if (flag == 0) {
        // The multiplication comes before the division, both in integers; 255 / 360 on its own
        // would be 0.
        v = int32_t(std::sqrt(double(gx) * gx + double(gy) * gy)) * 255 / 360;
      } else {
        // The added constant is slightly above pi, so the sum cannot go negative, and the divisor
        // in dirScale is twice that constant, so the result stays below 255 levels.
        v = int32_t((std::atan2(double(gx), double(gy)) + 3.1415927) * dirScale);
      }
      v = std::clamp(v, 0, top);
      const int64_t at = (int64_t(y) * dst.xSize + x) * dp;
      if (dst.elementBytes == 1) static_cast<uint8_t*>(dst.data)[at] = uint8_t(v);
      else static_cast<uint16_t*>(dst.data)[at] = uint16_t(v);
      // The test uses the clamped value, the one stored. Directions are tallied by the same rule
      // as magnitudes.
      if (v > 16 * s && xmin < x && x < xmax && ymin < y && y < ymax) {
        tally.sum += v / s;
        ++tally.count;
      }
      // Shifting the columns leaves three new reads a pixel instead of eight. It relies on x
      // advancing by exactly one.
      l0 = c0, l1 = c1, l2 = c2;
      c0 = r0, c1 = r1, c2 = r2;
    }
  }
  return tally;
}

// Gives the outermost pixels the value of the nearest interior one. Run it once, after all shares
// of SobelRows have finished, because it reads their results.
void FillEdgeRing(const FieldView& dst) {
  if (!SinglePlaneUsable(dst)) return;
  const int32_t w = dst.xSize, h = dst.ySize;
  auto at = [&](int32_t x, int32_t y) { return (int64_t(y) * w + x) * dst.planes; };
  auto get = [&](int32_t x, int32_t y) { return LoadRaw(dst.data, dst.elementBytes, at(x, y)); };
  auto put = [&](int32_t x, int32_t y, int32_t v) {
    if (dst.elementBytes == 1) static_cast<uint8_t*>(dst.data)[at(x, y)] = uint8_t(v);
    else static_cast<uint16_t*>(dst.data)[at(x, y)] = uint16_t(v);
  };
  // Such a map has no interior to copy from and SobelRows wrote nothing into it, so it is set to
  // zero.
  if (w < 3 || h < 3) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) put(x, y, 0);
    return;
  }
  for (int32_t y = 1; y < h - 1; ++y) put(0, y, get(1, y)), put(w - 1, y, get(w - 2, y));
  // The column is clamped into the interior, so a corner copies its diagonal neighbour, (0, 0)
  // from (1, 1), and does not depend on the side columns being filled first.
  for (int32_t x = 0; x < w; ++x) put(x, 0, get(std::clamp(x, 1, w - 2), 1)), put(x, h - 1, get(std::clamp(x, 1, w - 2), h - 2));
}

// Sums and counts are added before the one division. Shares of 100 over 4 pixels and 90 over 1
// give 190 / 5 = 38; averaging their means would give 57 and vary with the thread count. With
// nothing counted the mean is 0.
int32_t EdgeMean(const KfEdgeTally* tallies, int32_t n) {
  int64_t sum = 0, count = 0;
  for (int32_t i = 0; i < n; ++i) sum += tallies[i].sum, count += tallies[i].count;
  return count > 0 ? int32_t(sum / count) : 0;
}

// Adds to whatever the counters already hold, so a caller starting a new count clears them first.
// Unusable input leaves them untouched, possibly empty, which HistogramLevel accepts. All stored
// rows count, the border included.
void HistogramRows(const FieldView& f, int32_t first, int32_t step, std::vector<int64_t>& counters) {
  if (!SinglePlaneUsable(f) || step < 1) return;
  const int32_t maxv = f.elementBytes == 2 ? 32768 : 255;
  counters.resize(size_t(maxv) + 1, 0);
  for (int32_t y = first; y < f.ySize; y += step) {
    const int64_t row = int64_t(y) * f.xSize;
    for (int32_t x = 0; x < f.xSize; ++x) {
      // 16-bit data may exceed 32768; such values go into the last bin rather than past the end of
      // the vector.
      const int32_t v = std::min(LoadRaw(f.data, f.elementBytes, (row + x) * f.planes), maxv);
      ++counters[size_t(v)];
    }
  }
}

// Walks down from the brightest bin and returns one more than the bin where the running count
// first exceeds the threshold, so 0 can mean that it never did. With a threshold of 5, 3 values in
// bin 255 and 4 in bin 254, the count reaches 7 at 254 and the result is 255.
int32_t HistogramLevel(const std::vector<int64_t>& counters, int64_t threshold) {
  int64_t sum = 0;
  for (int32_t b = int32_t(counters.size()) - 1; b >= 0; --b) {
    sum += counters[size_t(b)];
    if (sum > threshold) return b + 1;
  }
  return 0;
}

// The threshold is half a percent of the values; under 200 values it is 0 and the brightest value
// present decides. The result is the distance of that level from 255.
int32_t HistogramResult(const std::vector<int64_t>& counters, int64_t values, int32_t elementBytes) {
  int32_t level = HistogramLevel(counters, values / 200);
  // Brings the 16-bit level to the 8-bit scale: the highest possible, 32769, becomes 255.
  if (elementBytes == 2) level = int32_t(level / 128.5);
  // An 8-bit level can be 256, when bin 255 alone passes the threshold; the maximum turns the
  // resulting -1 into 0.
  return std::max(255 - level, 0);
}


namespace {


#if KF_VECTOR_ROWS
// Lane type for byte rows in the median templates. A byte cannot exceed 255, the lowest cap in
// use, so Load ignores its cap and Cap returns a filler.
struct Sse8 {
  typedef uint8_t T;
  typedef __m128i V;
  static constexpr int32_t kLanes = 16;
  static V Load(const T* p, V) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
  static void Put(T* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
  static V Min(V a, V b) { return _mm_min_epu8(a, b); }
  static V Max(V a, V b) { return _mm_max_epu8(a, b); }
  static V Cap(int32_t) { return _mm_setzero_si128(); }
};
struct Sse16 {
  // Values are capped (at 32640 or 255) on load, so signed 16-bit order is theirs.
  typedef uint16_t T;
  typedef __m128i V;
  static constexpr int32_t kLanes = 8;
  static V Load(const T* p, V cap) {
    const V v = _mm_loadu_si128(reinterpret_cast<const V*>(p));
    // An unsigned minimum built from a saturating subtraction, as SSE2 lacks one for 16 bits. With
    // cap 32640, v = 40000 has an excess of 7360 and becomes 32640; v = 100 has none and stays.
    return _mm_sub_epi16(v, _mm_subs_epu16(v, cap));
  }
  static void Put(T* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
  static V Min(V a, V b) { return _mm_min_epi16(a, b); }
  static V Max(V a, V b) { return _mm_max_epi16(a, b); }
  // The cap has to stay within 32767, otherwise the signed Min and Max above would order values
  // wrongly.
  static V Cap(int32_t cap) { return _mm_set1_epi16(int16_t(cap)); }
};
#endif

// One element's window gathered with clamped positions, for the columns the
// vector rows leave (near the ends, or rows too short for a vector).
int32_t MedianGathered(const KfGrid& src, int32_t x, int32_t y, int32_t c, int32_t r, int32_t cap, int32_t* window) {
  // The buffer must hold (2r + 1) squared values. Positions beyond the grid repeat its edge pixel,
  // the same rule the histogram path follows, so both agree near the ends.
  int32_t n = 0;
  for (int32_t wy = y - r; wy <= y + r; ++wy) {
    const int64_t row = int64_t(std::clamp(wy, 0, src.height - 1)) * src.width;
    for (int32_t wx = x - r; wx <= x + r; ++wx)
      window[n++] =
          std::clamp(LoadRaw(src.data, src.elementBytes, (row + std::clamp(wx, 0, src.width - 1)) * src.planes + c), 0, cap);
  }
  // The number of values is odd, so the element at n / 2 is the true middle: index 4 of 9. Only
  // that position has to be right, which is cheaper than a full sort.
  std::nth_element(window, window + n / 2, window + n);
  return window[n / 2];
}

// Row y of a 3 x 3, 5 x 5 or 7 x 7 window into out (the source's element type, one
// element for each of the row's elements); false when this row takes the histogram.
bool MedianSmallRow(const KfGrid& src, bool sixteen, int32_t r, int32_t y, void* out, std::vector<uint8_t>& scratch) {
#if KF_VECTOR_ROWS
  // The vector rows exist for radii 1 to 3 and narrow elements; a false answer leaves the row to
  // the histogram in MedianRowsFrom.
  if (r < 1 || r > 3 || (src.elementBytes != 1 && src.elementBytes != 2)) return false;
  const int32_t cap = sixteen ? 32640 : 255, p = src.planes, w = src.width, eb = src.elementBytes;
  // Read once for the row: the lane count checked below has to belong to the kernel that then
  // runs, even if the switch changes in between.
  const bool avx2 = UseAvx2();
  const int32_t lanes = avx2 ? KfMedianSpanAvx2Lanes(eb) : eb == 1 ? Sse8::kLanes : Sse16::kLanes;
  // Pixels r .. w - r - 1 see only stored columns.
  const int32_t e0 = r * p, e1 = (w - r) * p;
  int32_t done0 = 0, done1 = 0;
  // KfMedianSpan moves its last vector back to end at e1, so a span shorter than one vector would
  // reach before e0. Then done0 and done1 stay 0 and all pixels are gathered singly.
  if (e1 - e0 >= lanes) {
    // Room for 2r + 1 sorted rank rows of the whole width. The caller keeps the buffer from row to
    // row, so it grows on the first and is then reused.
    scratch.resize(size_t(2 * r + 1) * w * p * eb);
    void* s = scratch.data();
    if (avx2) KfMedianSpanAvx2(src.data, eb, w, src.height, p, y, r, cap, e0, e1, out, s);
    else if (eb == 1)
      KfMedianSpan<Sse8>(static_cast<const uint8_t*>(src.data), w, src.height, p, y, r, cap, e0, e1,
                         static_cast<uint8_t*>(out), static_cast<uint8_t*>(s));
    else
      KfMedianSpan<Sse16>(static_cast<const uint16_t*>(src.data), w, src.height, p, y, r, cap, e0, e1,
                          static_cast<uint16_t*>(out), static_cast<uint16_t*>(s));
    done0 = r, done1 = w - r;
  }
  int32_t window[49];
  for (int32_t x = 0; x < w; ++x) {
    // Jumps over the pixels the vectors filled. With w = 100 and r = 2 the loop handles 0 and 1,
    // then 98 and 99.
    if (x == done0 && done1 > done0) x = done1;
    if (x >= w) break;
    for (int32_t c = 0; c < p; ++c) {
      const int32_t m = MedianGathered(src, x, y, c, r, cap, window);
      if (eb == 1) static_cast<uint8_t*>(out)[int64_t(x) * p + c] = uint8_t(m);
      else static_cast<uint16_t*>(out)[int64_t(x) * p + c] = uint16_t(m);
    }
  }
  return true;
#else
  (void)src, (void)sixteen, (void)r, (void)y, (void)out, (void)scratch;
  return false;
#endif
}

// Row y's medians (planes 0 .. planes - 1 of every pixel, in the source's
// element type) into the destination at (x - dx, y - dy), capped at top; what
// falls outside its stored area is dropped.
void StoreMedianRow(const void* m, int32_t eb, int32_t srcPlanes, int32_t w, const FieldView& dst, int32_t dx,
                    int32_t dy, int32_t y, int32_t planes, int32_t top) {
  // The destination's storage starts one border before its origin. When dy equals the border, row
  // y goes to storage row y.
  const int32_t sy = y - dy + dst.border;
  if (sy < 0 || sy >= dst.ySize) return;
  const int32_t x0 = std::max(0, dx - dst.border), x1 = std::min(w, dst.xSize - dst.border + dx);
  if (x1 <= x0) return;
  // May be negative on its own when dx exceeds the border; x0 was chosen so that base + x0 falls
  // inside storage row sy.
  const int64_t base = int64_t(sy) * dst.xSize + dst.border - dx;
  // The same layout and a type that holds every median: one copy.
  if (dst.elementBytes == eb && dst.planes == srcPlanes && planes == srcPlanes) {
    // No clamp to top is needed when the element types match. The test also asks for equal plane
    // counts, because a block copy would otherwise overwrite planes that must be kept.
    std::memcpy(static_cast<uint8_t*>(dst.data) + (base + x0) * dst.planes * eb,
                static_cast<const uint8_t*>(m) + int64_t(x0) * srcPlanes * eb, size_t(x1 - x0) * srcPlanes * eb);
    return;
  }
  for (int32_t x = x0; x < x1; ++x) {
    const int64_t from = int64_t(x) * srcPlanes, at = (base + x) * dst.planes;
    // Destination planes from planes upward are left as they were.
    for (int32_t c = 0; c < planes; ++c) {
      const int32_t v = eb == 1 ? static_cast<const uint8_t*>(m)[from + c] : static_cast<const uint16_t*>(m)[from + c];
      const int32_t value = std::min(v, top);
      switch (dst.elementBytes) {
        case 1: static_cast<uint8_t*>(dst.data)[at + c] = uint8_t(value); break;
        case 2: static_cast<uint16_t*>(dst.data)[at + c] = uint16_t(value); break;
        default: static_cast<int32_t*>(dst.data)[at + c] = value; break;
      }
    }
  }
}

}  // namespace

// The vector set is chosen anew at each call, and both forms receive the same arguments.
void KfChromaRgbRow(const int32_t* px, int32_t n, int32_t mid, int32_t elementBytes, void* out) {
#if KF_VECTOR_ROWS
  if (UseAvx2()) return KfChromaRgbRowAvx2(px, n, mid, elementBytes, out);
#endif
  KfChromaRgbRowOf(px, n, mid, elementBytes, out);
}

void KfVectorRowsWithoutAvx2(bool on) { sWithoutAvx2.store(on); }
bool KfUseAvx2Rows() { return UseAvx2(); }

namespace {

// MedianRows over the rows y, next(y), ... below the grid's height.
template <typename NextRow>
void MedianRowsFrom(const KfGrid& src, bool sixteen, int32_t r, const FieldView& dst, int32_t dx, int32_t dy,
                    int32_t planes, int32_t y, const NextRow& next, KfRowProgress progress, void* progressContext) {
  // Wider windows than this are not a setting of the product; they would only cost time.
  r = std::clamp(r, 0, 255);
  // Limits the planes to those both sides have, so neither is indexed past its last one.
  planes = std::min({planes, src.planes, dst.planes});
  // The number of window values that precede the middle one, ((2r + 1)^2 - 1) / 2: 4 of 9 for r =
  // 1, 12 of 25 for r = 2.
  const int32_t rank = 2 * r * r + 2 * r;
  const int32_t top = dst.elementBytes == 1 ? 255 : dst.elementBytes == 2 ? 65535 : 0x7FFFFFFF;
  // Two levels for 16-bit data: a coarse bin covers 128 neighbouring values, so the search passes
  // at most 256 bins and then 128 fine counters instead of 32768. 8-bit data uses the coarse bins
  // alone, one for each value.
  std::array<int32_t, 256> coarse;
  std::vector<int32_t> fine(sixteen ? 32768 : 0);
  const int32_t w = src.width, h = src.height;
  auto value = [&](int32_t x, int32_t y, int32_t c) {
    // The clamp equals the cap in MedianSmallRow, so the answer does not depend on the path. It
    // also bounds the bin index: 32640 >> 7 is 255.
    const int32_t v = LoadRaw(src.data, src.elementBytes, (int64_t(y) * w + x) * src.planes + c);
    return sixteen ? std::clamp(v, 0, 32640) : std::clamp(v, 0, 255);
  };
  std::vector<uint8_t> small, scratch;
  for (; y < h; y = next(y)) {
    // Asked before each row; a nonzero answer ends this share at once and leaves its remaining
    // rows unwritten.
    if (progress && progress(progressContext, y)) return;
    // Sized for all source planes, even when fewer are stored, because MedianSmallRow fills every
    // plane of the row.
    small.resize(size_t(w) * src.planes * src.elementBytes);
    if (MedianSmallRow(src, sixteen, r, y, small.data(), scratch)) {
      StoreMedianRow(small.data(), src.elementBytes, src.planes, w, dst, dx, dy, y, planes, top);
      continue;
    }
    for (int32_t c = 0; c < planes; ++c) {
      coarse.fill(0);
      if (sixteen) std::fill(fine.begin(), fine.end(), 0);
      // Throughout the row, below is the number of window values in bins under bin. It holds at
      // the start, when everything is empty, and add and the two search loops preserve it.
      int32_t bin = 0, below = 0;
      auto add = [&](int32_t v, int32_t d) {
        const int32_t b = sixteen ? v >> 7 : v;
        coarse[size_t(b)] += d;
        if (sixteen) fine[size_t(v)] += d;
        // Without this correction a value entering or leaving under the current bin would make the
        // count stale, and the search would stop at the wrong bin.
        if (b < bin) below += d;
      };
      // Fills the whole window of pixel 0. Positions outside the grid count their edge pixel
      // again, so the window keeps its full number of values.
      for (int32_t wy = y - r; wy <= y + r; ++wy) {
        const int32_t yy = std::clamp(wy, 0, h - 1);
        for (int32_t wx = -r; wx <= r; ++wx) add(value(std::clamp(wx, 0, w - 1), yy, c), 1);
      }
      for (int32_t x = 0; x < w; ++x) {
        if (x > 0) {
          // One column enters and one leaves. With r = 2, pixel 0 sees columns 0 0 0 1 2; for
          // pixel 1 column 3 enters and one of the repeated zeros leaves, which the clamped
          // position provides.
          const int32_t in = std::min(x + r, w - 1), out = std::clamp(x - r - 1, 0, w - 1);
          for (int32_t wy = y - r; wy <= y + r; ++wy) {
            const int32_t yy = std::clamp(wy, 0, h - 1);
            add(value(in, yy, c), 1);
            add(value(out, yy, c), -1);
          }
        }
        while (bin > 0 && below > rank) below -= coarse[size_t(--bin)];
        while (bin < 255 && below + coarse[size_t(bin)] <= rank) below += coarse[size_t(bin++)];
        // The two loops stop where below <= rank < below + coarse[bin], so the middle value lies
        // in this bin. Starting from the previous pixel's bin keeps the walk short when neighbours
        // are alike.
        int32_t m = bin;
        if (sixteen) {
          // Resumes the same count inside the coarse bin, whose first fine value is bin * 128.
          int32_t count = below, i = bin << 7;
          while (i < 32767 && count + fine[size_t(i)] <= rank) count += fine[size_t(i++)];
          m = i;
        }
        // The limit matters when 16-bit medians go into a byte destination, where larger values
        // would otherwise wrap.
        FieldSet(dst, x - dx, y - dy, c, std::min(m, top));
      }
    }
  }
}

// A step below 1 is refused because the row loop would then never move forward.
bool MedianUsable(const KfGrid& src, const FieldView& dst, int32_t step) {
  return src.data && src.width >= 1 && src.height >= 1 && src.planes >= 1 && dst.Usable() && step >= 1;
}

}  // namespace

// Handles rows first, first + step, ..., so calls with first = 0 .. step - 1 cover the grid
// without overlap.
void MedianRows(const KfGrid& src, bool sixteen, int32_t r, const FieldView& dst, int32_t dx, int32_t dy,
                int32_t planes, int32_t first, int32_t step, KfRowProgress progress, void* progressContext) {
  if (!MedianUsable(src, dst, step)) return;
  MedianRowsFrom(src, sixteen, r, dst, dx, dy, planes, first, [step](int32_t y) { return y + step; }, progress,
                 progressContext);
}

// The rows below fixedRows are split by step as in MedianRows; the others go one at a time to
// whichever share asks next, which evens out uneven threads. All shares must pass the same
// counter, set to 0 before they start.
void MedianRowsDealt(const KfGrid& src, bool sixteen, int32_t r, const FieldView& dst, int32_t dx, int32_t dy,
                     int32_t planes, int32_t first, int32_t step, int32_t fixedRows, std::atomic<int32_t>& dealt,
                     KfRowProgress progress, void* progressContext) {
  if (!MedianUsable(src, dst, step)) return;
  fixedRows = std::clamp(fixedRows, 0, src.height);
  // Each ticket is handed out once, so no two shares get the same row; relaxed order suffices
  // because nothing else is passed through the counter. Tickets past the height simply end the
  // caller's loop.
  auto deal = [&] { return fixedRows + dealt.fetch_add(1, std::memory_order_relaxed); };
  // With 100 rows, 75 of them fixed, and a step of 4, share 1 does 1, 5, ..., 73; 77 is past the
  // fixed part, so from then on it draws rows from 75 upward.
  auto next = [&](int32_t y) { return y + step < fixedRows ? y + step : deal(); };
  MedianRowsFrom(src, sixteen, r, dst, dx, dy, planes, first < fixedRows ? first : deal(), next, progress,
                 progressContext);
}

// Gives a state that, multiplied by 214013 and increased by 2531011, becomes draw << 16, the
// requested draw in bits 16 to 30 with the other bits zero. Only the low 15 bits of the argument
// are used.
uint32_t KfNoiseStateBefore(int32_t draw) {
  // The multiplier is odd, so a step is undone by its inverse modulo 2^32
  // (Newton's iteration doubles the bits that are right each time).
  constexpr uint32_t kInverse = [] {
    // An odd number is its own inverse modulo 8, so the start has 3 right bits; the rounds give 6,
    // 12, 24 and 48, which already covers 32, and the fifth changes nothing.
    uint32_t x = 214013u;
    for (int32_t i = 0; i < 5; ++i) x *= 2u - 214013u * x;
    return x;
  }();
  static_assert(kInverse * 214013u == 1u);
  return ((uint32_t(draw & 0x7FFF) << 16) - 2531011u) * kInverse;
}

namespace {

// Maps a 15-bit draw to the range above 0 up to 1. Draw 0 is turned into 1 because the callers
// take logarithms and log(0) is infinite.
double Uniform(int32_t draw) {
  const double u = draw / 32767.0;
  return u == 0.0 ? 1.0 : u;
}

// Where doubles are computed as doubles (no wider x87 intermediates), the
// transcendental parts of a sample are functions of one 15-bit draw: taken
// from tables made once, they are the very values the calls give.
#if defined(__x86_64__) || defined(__SSE2_MATH__)
constexpr bool kNoiseTables = true;
#else
constexpr bool kNoiseTables = false;
#endif

// The first draw of a Gaussian pair indexes radius, the second cosine and sine. The expressions
// have to match the direct branch in KfNoiseSample, or samples would depend on the platform. The
// angle uses the plain quotient, since 0 is harmless there.
struct GaussianTables {
  double radius[32768], cosine[32768], sine[32768];
  GaussianTables() {
    for (int32_t d = 0; d < 32768; ++d) {
      radius[d] = std::sqrt(-2.0 * std::log(Uniform(d)));
      const double theta = d / 32767.0 * 6.283185307179586;
      cosine[d] = std::cos(theta), sine[d] = std::sin(theta);
    }
  }
};

// log(2t) of the two-sided exponential, t the distance of u to the nearer end.
double LaplaceLog(double u) { return u > 0.5 ? std::log(2.0 * (1.0 - u)) : std::log(2.0 * u); }

// The static is initialised once even if several threads arrive together. The tables are never
// freed, so they remain valid for threads that outlive static destruction.
const GaussianTables& Gaussian() {
  static const GaussianTables* const g = new GaussianTables;
  return *g;
}

// A sample's value to its integer, as KfNoiseSample ends.
int32_t SampleValue(double v, int32_t mean, int32_t maxv) {
  // NaN has to be caught first: it fails both comparisons below, and converting it to an integer
  // is undefined.
  if (std::isnan(v)) return std::clamp(mean, 0, maxv);
  if (v < 0) return 0;
  if (v > maxv) return maxv;
  // Rounds halves up; v is known to lie in 0 .. maxv here, so adding 0.5 and truncating is enough:
  // 2.5 gives 3.
  return int32_t(v + 0.5);
}

struct LaplaceTables {
  double log2t[32768];
  LaplaceTables() {
    // Draws 0 and 32767 both mean u = 1 and store minus infinity; KfNoiseSample branches away from
    // the logarithm for them.
    for (int32_t d = 0; d < 32768; ++d) log2t[d] = LaplaceLog(Uniform(d));
  }
};

}  // namespace

// The number of draws is part of the result: two for type 1, one plus one for each loop round for
// type 2, otherwise one. Any change in their number or order alters all later samples from the
// same state. The state is updated without locking, so threads need one each.
int32_t KfNoiseSample(uint32_t* state, int32_t mean, int32_t type, int32_t amount, int32_t maxv) {
  // Returns before the first draw, leaving the state unmoved, and keeps the division by A below
  // from meeting zero.
  if (type == 2 && amount == 0) return std::clamp(mean, 0, maxv);
  const double M = mean, A = amount;
  const int32_t d1 = KfNoiseDraw(state);
  const double u1 = Uniform(d1);
  double v;
  switch (type) {
    case 1: {
      double r, c, sn;
      if (kNoiseTables) {
        const GaussianTables& g = Gaussian();
        const int32_t d2 = KfNoiseDraw(state);
        r = g.radius[d1], c = g.cosine[d2], sn = g.sine[d2];
      } else {
        r = std::sqrt(-2.0 * std::log(u1));
        const double theta = KfNoiseDraw(state) / 32767.0 * 6.283185307179586;
        c = std::cos(theta), sn = std::sin(theta);
      }
      // Two independent Gaussian parts from one pair of draws: one grows with the root of the
      // mean, the other has a fixed spread of 20. With M = 100 and A = 30 the spreads are 10 and
      // 20. The maximum keeps a negative mean out of the root.
      v = M + std::sqrt(std::max(M, 0.0)) * (A / 30.0) * r * c + 20.0 * r * sn;
      break;
    }
    case 2: {
      // Counts how many uniform factors it takes to bring p down to exp(-M * c), which yields a
      // Poisson count of mean about M * c; dividing by c restores the mean. For M = 100 and A = 4,
      // c is 0.5, the count averages 50 and results move in steps of 2.
      const double c = 2.0 / A, L = std::exp(-M * c);
      double p = u1;
      int64_t k = 0;
      // p reaches 0 by underflow at the latest; the cap only bounds pathological means.
      while (p > L && k < (int64_t(1) << 24)) {
        // These factors may be 0, unlike the first; p is then 0, which exceeds no limit, and the
        // loop ends.
        p *= KfNoiseDraw(state) / 32767.0;
        ++k;
      }
      v = double(k) / c;
      break;
    }
    case 3: {
      static const LaplaceTables* const l = kNoiseTables ? new LaplaceTables : nullptr;
      const double lg = l ? l->log2t[d1] : 0.0;
      if (u1 > 0.5) {
        const double t = 1.0 - u1;
        // Above one half the logarithm of 2t is negative, so the sample rises over the mean: u1 =
        // 0.75 and A = 10 add 6.93. The first test keeps t = 0 away from the logarithm.
        v = t <= 5e-6 ? maxv + M : M - A * (l ? lg : std::log(2.0 * t));
        // An upward sample that reaches the maximum falls back to the mean instead of piling up at
        // the limit; downward ones are clamped at 0 by SampleValue.
        if (v >= maxv) v = M;
      } else if (u1 <= 1e-5) {
        v = M - maxv;
      } else {
        v = M + A * (l ? lg : std::log(2.0 * u1));
      }
      break;
    }
    // Any other type spreads evenly over the mean plus or minus A.
    default: v = M + 2.0 * A * (u1 - 0.5); break;
  }
  return SampleValue(v, mean, maxv);
}

// Produces the same values and leaves the same state as n calls of KfNoiseSample; the Gaussian
// loop merely lifts the work that does not change out of the loop.
void KfNoiseSamples(uint32_t* state, int32_t mean, int32_t type, int32_t amount, int32_t maxv, int32_t n, int32_t* out) {
  if (type != 1 || !kNoiseTables) {
    for (int32_t i = 0; i < n; ++i) out[i] = KfNoiseSample(state, mean, type, amount, maxv);
    return;
  }
  // The Gaussian's spread: the same product KfNoiseSample forms first.
  const GaussianTables& g = Gaussian();
  // The grouping of the factors is deliberate: floating-point products depend on their order, and
  // the last bit has to match the single-sample form.
  const double M = mean, spread = std::sqrt(std::max(M, 0.0)) * (amount / 30.0);
  for (int32_t i = 0; i < n; ++i) {
    // Declarators are evaluated left to right, so the radius draw comes before the angle draw, as
    // in KfNoiseSample. Passing both as arguments of one call would leave that order open.
    const int32_t d1 = KfNoiseDraw(state), d2 = KfNoiseDraw(state);
    const double r = g.radius[d1];
    out[i] = SampleValue(M + spread * r * g.cosine[d2] + 20.0 * r * g.sine[d2], mean, maxv);
  }
}
