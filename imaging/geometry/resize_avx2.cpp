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
inline uint8_t ClampTrunc(float v)
{
    if (!(v > 0.f)) return 0;
    if (v >= 255.f) return 255;
    return static_cast<uint8_t>(v);
}

// Pixel at offset t of rows a (low lanes) and b (high lanes) as floats.
inline __m256 PairToFloats(const uint8_t* a, const uint8_t* b, uint32_t t)
{
    uint32_t wa, wb;
    std::memcpy(&wa, a + t, 4);
    std::memcpy(&wb, b + t, 4);
    const __m128i bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(wa)), _mm_cvtsi32_si128(int(wb)));
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
}

template <uint32_t C>
int32_t BicubicColourAVX2(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                          const BicubicColumnTable* table, const JobRect* band)
{
    const int32_t pro = BicubicKernelPrologue(code, src, out, table, C, 9);
    if (pro >= 0) return pro;
    std::unique_ptr<uint8_t[]> lastRow;
    if (C == 3) {
        lastRow.reset(new (std::nothrow) uint8_t[size_t(src.width) * 3 + 4]());
        if (!lastRow) {
            code = kRgOutOfMemory;
            return 0;
        }
        std::memcpy(lastRow.get(), src.ConstRow(src.height - 1), size_t(src.width) * 3);
    }
    const uint32_t x0 = band ? band->left : 0, x1 = band ? band->right : out.width;
    const uint32_t y0 = band ? band->top : 0, y1 = band ? band->bottom : out.height;
    for (uint32_t y = y0; y < y1; ++y) {
        const BicubicRow row = BicubicRowFor(y, src.height, out.height);
        const uint8_t* rp[4];
        for (int k = 0; k < 4; ++k)
            rp[k] = (C == 3 && row.r[k] == src.height - 1) ? lastRow.get() : src.ConstRow(row.r[k]);
        const __m256 g01 = _mm256_setr_m128(_mm_set1_ps(row.g[0]), _mm_set1_ps(row.g[1]));
        const __m256 g23 = _mm256_setr_m128(_mm_set1_ps(row.g[2]), _mm_set1_ps(row.g[3]));
        uint8_t* o = out.Row(y) + size_t(x0) * C;
        for (uint32_t x = x0; x < x1; ++x, o += C) {
            const float* w = table->weights + size_t(x) * 4;
            const __m256 w0 = _mm256_set1_ps(w[0]), w1 = _mm256_set1_ps(w[1]), w2 = _mm256_set1_ps(w[2]),
                         w3 = _mm256_set1_ps(w[3]);
            const uint32_t t0 = table->tap[0][x], t1 = table->tap[1][x], t2 = table->tap[2][x], t3 = table->tap[3][x];
            __m256 a = _mm256_mul_ps(PairToFloats(rp[0], rp[1], t0), w0);
            a = _mm256_add_ps(a, _mm256_mul_ps(PairToFloats(rp[0], rp[1], t1), w1));
            a = _mm256_add_ps(a, _mm256_mul_ps(PairToFloats(rp[0], rp[1], t2), w2));
            a = _mm256_add_ps(a, _mm256_mul_ps(PairToFloats(rp[0], rp[1], t3), w3));
            __m256 b = _mm256_mul_ps(PairToFloats(rp[2], rp[3], t0), w0);
            b = _mm256_add_ps(b, _mm256_mul_ps(PairToFloats(rp[2], rp[3], t1), w1));
            b = _mm256_add_ps(b, _mm256_mul_ps(PairToFloats(rp[2], rp[3], t2), w2));
            b = _mm256_add_ps(b, _mm256_mul_ps(PairToFloats(rp[2], rp[3], t3), w3));
            a = _mm256_mul_ps(a, g01);
            b = _mm256_mul_ps(b, g23);
            __m128 v = _mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
            v = _mm_add_ps(v, _mm256_castps256_ps128(b));
            v = _mm_add_ps(v, _mm256_extractf128_ps(b, 1));
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, v);
            for (uint32_t c = 0; c < C; ++c) o[c] = ClampTrunc(lanes[c]);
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
