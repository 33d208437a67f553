// AVX2 bicubic resize of 3- and 4-channel 8-bit images: the taps of two source
// rows share one register; per lane the same operations, in the same order, as
// the SSE3 kernels, so both give the same bytes. Compiled with -mavx2 and no
// contraction into fused multiply-adds.
#include <immintrin.h>

#include <memory>

#include "geometry/resize_simd.h"

namespace Rastergem {
namespace geo {

namespace {

// Pixel at offset t of rows a (low lanes) and b (high lanes) as floats.
inline __m256 PairToFloats(const uint8_t* a, const uint8_t* b, uint32_t t)
{
    uint32_t wa, wb;
    std::memcpy(&wa, a + t, 4);
    std::memcpy(&wb, b + t, 4);
    const __m128i bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(wa)), _mm_cvtsi32_si128(int(wb)));
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
}

// Source row p filtered across at output columns [x0, x1): per column four
// lanes, the taps added in order. Two columns share one register.
template <uint32_t C>
void HorizontalPass(const uint8_t* p, const BicubicColumnTable* table, uint32_t x0, uint32_t x1, float* h)
{
    uint32_t x = x0;
    for (; x + 2 <= x1; x += 2, h += 8) {
        const float* w = table->weights + size_t(x) * 4;
        __m256 acc = _mm256_setzero_ps();
        for (int k = 0; k < 4; ++k) {
            const __m256 wk = _mm256_setr_m128(_mm_set1_ps(w[k]), _mm_set1_ps(w[4 + k]));
            const __m256 px = PairToFloats(p + table->tap[k][x], p + table->tap[k][x + 1], 0);
            acc = k == 0 ? _mm256_mul_ps(px, wk) : _mm256_add_ps(acc, _mm256_mul_ps(px, wk));
        }
        _mm256_storeu_ps(h, acc);
    }
    if (x < x1) {
        const float* w = table->weights + size_t(x) * 4;
        __m256 acc = _mm256_setzero_ps();
        for (int k = 0; k < 4; ++k) {
            const __m256 px = PairToFloats(p + table->tap[k][x], p + table->tap[k][x], 0);
            const __m256 wk = _mm256_set1_ps(w[k]);
            acc = k == 0 ? _mm256_mul_ps(px, wk) : _mm256_add_ps(acc, _mm256_mul_ps(px, wk));
        }
        _mm_storeu_ps(h, _mm256_castps256_ps128(acc));
    }
}

// The rows are filtered across once each and kept in a ring of four; every
// output row then weighs its four filtered rows in order. Per lane these are
// the operations of the SSE3 kernel, so the bytes are the same.
template <uint32_t C>
int32_t BicubicColourAVX2(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                          const BicubicColumnTable* table, const JobRect* band)
{
    const int32_t pro = BicubicKernelPrologue(code, src, out, table, C, 9);
    if (pro >= 0) return pro;
    const uint32_t x0 = band ? band->left : 0, x1 = band ? band->right : out.width;
    const uint32_t y0 = band ? band->top : 0, y1 = band ? band->bottom : out.height;
    if (x0 >= x1 || y0 >= y1) {
        code = 0;
        return 1;
    }
    std::unique_ptr<uint8_t[]> lastRow;
    if (C == 3) {
        lastRow.reset(new (std::nothrow) uint8_t[size_t(src.width) * 3 + 4]());
        if (!lastRow) {
            code = kRgOutOfMemory;
            return 0;
        }
        std::memcpy(lastRow.get(), src.ConstRow(src.height - 1), size_t(src.width) * 3);
    }
    const size_t span = size_t(x1 - x0) * 4 + 8;  // floats per filtered row
    std::unique_ptr<float[]> ring(new (std::nothrow) float[span * 4]());
    if (!ring) {
        code = kRgOutOfMemory;
        return 0;
    }
    int64_t held[4] = {-1, -1, -1, -1};
    const uint32_t n = x1 - x0;
    for (uint32_t y = y0; y < y1; ++y) {
        const BicubicRow row = BicubicRowFor(y, src.height, out.height);
        const float* hr[4];
        for (int k = 0; k < 4; ++k) {
            const uint32_t r = row.r[k];
            float* slot = ring.get() + span * (r & 3);
            if (held[r & 3] != int64_t(r)) {
                const uint8_t* p = (C == 3 && r == src.height - 1) ? lastRow.get() : src.ConstRow(r);
                HorizontalPass<C>(p, table, x0, x1, slot);
                held[r & 3] = r;
            }
            hr[k] = slot;
        }
        const __m256 g0 = _mm256_set1_ps(row.g[0]), g1 = _mm256_set1_ps(row.g[1]), g2 = _mm256_set1_ps(row.g[2]),
                     g3 = _mm256_set1_ps(row.g[3]);
        const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255.f);
        const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
        uint8_t* o = out.Row(y) + size_t(x0) * C;
        for (uint32_t i = 0; i < n; i += 2, o += 2 * C) {
            const size_t f = size_t(i) * 4;
            __m256 v = _mm256_mul_ps(_mm256_loadu_ps(hr[0] + f), g0);
            v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_loadu_ps(hr[1] + f), g1));
            v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_loadu_ps(hr[2] + f), g2));
            v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_loadu_ps(hr[3] + f), g3));
            // Clamp and truncate: below zero (and NaN) 0, from 255 up 255.
            v = _mm256_min_ps(_mm256_max_ps(v, zero), top);
            const __m256i iv = _mm256_cvttps_epi32(v);
            const __m128i w16 = _mm_packus_epi32(_mm256_castsi256_si128(iv), _mm256_extracti128_si256(iv, 1));
            __m128i b8 = _mm_packus_epi16(w16, w16);
            if (C == 3) b8 = _mm_shuffle_epi8(b8, drop);
            alignas(16) uint8_t bytes[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(bytes), b8);
            std::memcpy(o, bytes, i + 1 < n ? 2 * C : C);
        }
    }
    code = 0;
    return 1;
}
}  // namespace

int32_t BicubicResizeRGBAVX2(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                             const BicubicColumnTable* table, const JobRect* band)
{
    return BicubicColourAVX2<3>(code, src, out, table, band);
}

int32_t BicubicResizeRGBAAVX2(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                              const BicubicColumnTable* table, const JobRect* band)
{
    return BicubicColourAVX2<4>(code, src, out, table, band);
}

}  // namespace geo
}  // namespace Rastergem
