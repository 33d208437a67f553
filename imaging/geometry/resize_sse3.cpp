// SSE3 kernels: the cubic sampler's block sums and the bicubic resize rows.
// Compiled with -msse3; reached only when the feature word has SSE3.
#include <pmmintrin.h>

#include <memory>

#include "geometry/bicubic_calc.h"
#include "geometry/resize_simd.h"

namespace Rastergem {
namespace geo {

namespace {
// Weights 4 x 4 neighbourhoods of samples, for single blocks handed in by a sampler and for whole
// rows of a bicubic resize. Samples are widened to floats, multiplied by the column weights and
// summed across, then the four row sums are weighted and added. The block sums and the grey kernel
// do this afresh for each result through Reduce4, while the colour kernels keep filtered source
// rows in a ring and reuse them for later output rows. The resize kernels run the shared prologue
// first and then read the caller's column table. Grey rounds to nearest, colour truncates, so the
// two do not round alike.
inline float Reduce4(__m128 rows0, __m128 rows1, __m128 rows2, __m128 rows3, __m128 rowW)
{
    __m128 a = _mm_hadd_ps(rows0, rows1);
    __m128 b = _mm_hadd_ps(rows2, rows3);
    __m128 sums = _mm_hadd_ps(a, b);  // one sum per row
    __m128 v = _mm_mul_ps(sums, rowW);
    v = _mm_hadd_ps(v, v);
    v = _mm_hadd_ps(v, v);
    return _mm_cvtss_f32(v);
}

// Interleaving with zero twice widens the bytes from 8 to 16 to 32 bits without sign. The lowest
// byte lands in lane 0: 0x04030201 becomes 1, 2, 3, 4.
inline __m128 BytesToFloats(uint32_t word) { return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(word)), _mm_setzero_si128()), _mm_setzero_si128())); }

// memcpy allows any alignment, which 3-byte pixels need. Four bytes must be readable at p, even
// when the pixel has only three.
inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

// The block is four rows of four bytes, one after another. All three pointers must be 16-byte
// aligned because the loads are aligned ones. The result is neither rounded nor clamped, so
// negative weights can take it below 0 or above 255.
float SseBlockSumU8(const float* colVec, const float* rowVec, const uint8_t* block)
{
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i z = _mm_setzero_si128();
    // lo holds rows 0 and 1 as 16-bit values, hi rows 2 and 3.
    const __m128i lo = _mm_unpacklo_epi8(bytes, z), hi = _mm_unpackhi_epi8(bytes, z);
    const __m128 col = _mm_load_ps(colVec);
    __m128 r0 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, z)), col);
    __m128 r1 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, z)), col);
    __m128 r2 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, z)), col);
    __m128 r3 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, z)), col);
    return Reduce4(r0, r1, r2, r3, _mm_load_ps(rowVec));
}

// Sixteen samples fill two registers: a has rows 0 and 1, b rows 2 and 3. Widening with zeros
// keeps 65535 positive, and a float holds every 16-bit value exactly. Alignment is required as for
// bytes.
float SseBlockSumU16(const float* colVec, const float* rowVec, const uint16_t* block)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8));
    const __m128 col = _mm_load_ps(colVec);
    __m128 r0 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(a, z)), col);
    __m128 r1 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(a, z)), col);
    __m128 r2 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(b, z)), col);
    __m128 r3 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(b, z)), col);
    return Reduce4(r0, r1, r2, r3, _mm_load_ps(rowVec));
}

// Samples are already floats, so each row is loaded and weighted directly; the block must be
// 16-byte aligned too.
float SseBlockSumFloat(const float* colVec, const float* rowVec, const float* block)
{
    const __m128 col = _mm_load_ps(colVec);
    return Reduce4(_mm_mul_ps(_mm_load_ps(block), col), _mm_mul_ps(_mm_load_ps(block + 4), col),
                   _mm_mul_ps(_mm_load_ps(block + 8), col), _mm_mul_ps(_mm_load_ps(block + 12), col),
                   _mm_load_ps(rowVec));
}

int32_t BicubicResizeGraySSE3(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                              const BicubicColumnTable* table, const JobRect* band)
{
    const int32_t pro = BicubicKernelPrologue(code, src, out, table, 1, 3);
    // Both a finished copy and a failure end the call here; only -1 goes on to resample.
    if (pro >= 0) return pro;
    // Band edges are positions in the full output image, right and bottom exclusive, so they index
    // the table and rows directly.
    const uint32_t x0 = band ? band->left : 0, x1 = band ? band->right : out.width;
    const uint32_t y0 = band ? band->top : 0, y1 = band ? band->bottom : out.height;
    for (uint32_t y = y0; y < y1; ++y) {
        const BicubicRow row = BicubicRowFor(y, src.height, out.height);
        const uint8_t* rp[4];
        for (int k = 0; k < 4; ++k) rp[k] = src.ConstRow(row.r[k]);
        const __m128 rowW = _mm_loadu_ps(row.g);
        uint8_t* o = out.Row(y);
        for (uint32_t x = x0; x < x1; ++x) {
            const __m128 col = _mm_load_ps(table->weights + size_t(x) * 4);
            const uint32_t t0 = table->tap[0][x], t1 = table->tap[1][x], t2 = table->tap[2][x], t3 = table->tap[3][x];
            __m128 r[4];
            for (int k = 0; k < 4; ++k) {
                const uint8_t* p = rp[k];
                // Tap 0 goes into the low byte so that it meets weight 0 in lane 0. The taps are
                // fetched singly because at the edges they repeat and are not consecutive.
                const uint32_t word = uint32_t(p[t0]) | uint32_t(p[t1]) << 8 | uint32_t(p[t2]) << 16 | uint32_t(p[t3]) << 24;
                r[k] = _mm_mul_ps(BytesToFloats(word), col);
            }
            const float v = Reduce4(r[0], r[1], r[2], r[3], rowW);
            const int iv = _mm_cvtss_si32(_mm_set_ss(v));  // nearest, ties to even
            // Cubic weights can overshoot, so the rounded value is clamped before it is narrowed:
            // -3.2 gives 0, 254.5 gives 254 and 260.7 gives 255.
            o[x] = static_cast<uint8_t>(iv <= 0 ? 0 : iv >= 255 ? 255 : iv);
        }
    }
    code = 0;
    return 1;
}

namespace {
// 3 or 4 channels, a channel per lane; taps added in order, rows weighted in order.
template <uint32_t C>
int32_t BicubicColourSSE3(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                          const BicubicColumnTable* table, const JobRect* band)
{
    const int32_t pro = BicubicKernelPrologue(code, src, out, table, C, 3);
    if (pro >= 0) return pro;
    // Whole-word loads of 3-byte pixels must not run past the image: the last
    // source row is read from a padded copy.
    std::unique_ptr<uint8_t[]> lastRow;
    if (C == 3) {
        // For a width of 5 the copy has 19 bytes; the last pixel starts at 12 and its load reads
        // bytes 12 to 15, one past the 15 pixel bytes. In earlier rows that extra byte falls in
        // padding or the next row.
        lastRow.reset(new (std::nothrow) uint8_t[size_t(src.width) * 3 + 4]());
        if (!lastRow) {
            code = kRgOutOfMemory;
            return 0;
        }
        std::memcpy(lastRow.get(), src.ConstRow(src.height - 1), size_t(src.width) * 3);
    }
    const uint32_t x0 = band ? band->left : 0, x1 = band ? band->right : out.width;
    const uint32_t y0 = band ? band->top : 0, y1 = band ? band->bottom : out.height;
    // An empty band succeeds without work, and leaving here keeps x1 - x0 from wrapping.
    if (x0 >= x1 || y0 >= y1) {
        code = 0;
        return 1;
    }
    // Each source row is filtered across once and kept in a ring of four.
    const size_t span = size_t(x1 - x0) * 4;
    std::unique_ptr<float[]> ring(new (std::nothrow) float[span * 4]);
    if (!ring) {
        code = kRgOutOfMemory;
        return 0;
    }
    // The source row held by each ring slot; -1 matches no row number, so the first use of a slot
    // fills it.
    int64_t held[4] = {-1, -1, -1, -1};
    for (uint32_t y = y0; y < y1; ++y) {
        const BicubicRow row = BicubicRowFor(y, src.height, out.height);
        const float* hr[4];
        for (int k = 0; k < 4; ++k) {
            const uint32_t r = row.r[k];
            // The rows of one output row lie within four consecutive numbers, so different rows
            // never share a slot and repeated edge rows do. Rows 5, 6, 7, 8 use slots 1, 2, 3, 0;
            // moving on to 6 to 9 filters only row 9, over row 5.
            float* h = ring.get() + span * (r & 3);
            hr[k] = h;
            if (held[r & 3] == int64_t(r)) continue;
            held[r & 3] = r;
            const uint8_t* p = (C == 3 && r == src.height - 1) ? lastRow.get() : src.ConstRow(r);
            for (uint32_t x = x0; x < x1; ++x, h += 4) {
                const float* w = table->weights + size_t(x) * 4;
                const __m128 w0 = _mm_set1_ps(w[0]), w1 = _mm_set1_ps(w[1]), w2 = _mm_set1_ps(w[2]),
                             w3 = _mm_set1_ps(w[3]);
                // Lanes are channels here, and the taps are added strictly in order; another
                // grouping could round differently and change output bytes. With 3 channels the
                // fourth lane carries a stray byte that is never stored. Sums stay unclamped for
                // the vertical pass.
                __m128 acc = _mm_mul_ps(BytesToFloats(Load32(p + table->tap[0][x])), w0);
                acc = _mm_add_ps(acc, _mm_mul_ps(BytesToFloats(Load32(p + table->tap[1][x])), w1));
                acc = _mm_add_ps(acc, _mm_mul_ps(BytesToFloats(Load32(p + table->tap[2][x])), w2));
                acc = _mm_add_ps(acc, _mm_mul_ps(BytesToFloats(Load32(p + table->tap[3][x])), w3));
                _mm_storeu_ps(h, acc);
            }
        }
        const __m128 g0 = _mm_set1_ps(row.g[0]), g1 = _mm_set1_ps(row.g[1]), g2 = _mm_set1_ps(row.g[2]),
                     g3 = _mm_set1_ps(row.g[3]);
        const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.f);
        // The output starts at the band's left column, while the ring starts at 0 for that same
        // column.
        uint8_t* o = out.Row(y) + size_t(x0) * C;
        for (size_t f = 0; f < span; f += 4, o += C) {
            __m128 v = _mm_mul_ps(_mm_loadu_ps(hr[0] + f), g0);
            v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(hr[1] + f), g1));
            v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(hr[2] + f), g2));
            v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(hr[3] + f), g3));
            // Clamp and truncate: below zero (and NaN) 0, from 255 up 255.
            const __m128i iv = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, zero), top));
            // Values are already within 0 to 255, so packing to 16 and then 8 bits loses nothing;
            // the low four bytes are the pixel.
            const __m128i b8 = _mm_packus_epi16(_mm_packs_epi32(iv, iv), iv);
            const uint32_t word = uint32_t(_mm_cvtsi128_si32(b8));
            // Copies just C bytes, so a 3-channel pixel does not touch the byte after it.
            std::memcpy(o, &word, C);
        }
    }
    code = 0;
    return 1;
}
}  // namespace

int32_t BicubicResizeRGBSSE3(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                             const BicubicColumnTable* table, const JobRect* band)
{
    return BicubicColourSSE3<3>(code, src, out, table, band);
}

int32_t BicubicResizeRGBASSE3(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                              const BicubicColumnTable* table, const JobRect* band)
{
    return BicubicColourSSE3<4>(code, src, out, table, band);
}

}  // namespace geo
}  // namespace Rastergem
