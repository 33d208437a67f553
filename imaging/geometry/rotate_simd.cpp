// Quarter turns of whole blocks of pixels with register transposes: 8 x 8
// blocks of 1- and 2-byte pixels, 4 x 4 blocks of 3- and 4-byte pixels and
// 2 x 2 blocks of 8-byte pixels (SSE2; 3-byte pixels spread to words and back
// with SSSE3 shuffles). Pixels are only moved, so any block form gives the
// bytes of the pixel-by-pixel turn. Reached only through the feature word.
#include <tmmintrin.h>

#include <cstring>

#include "geometry/rotate_simd.h"

namespace Rastergem {
namespace geo {

namespace {
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Load12(const uint8_t* p)
{
    int tail;
    std::memcpy(&tail, p + 8, 4);
    return _mm_unpacklo_epi64(Load8(p), _mm_cvtsi32_si128(tail));
}
inline void Store12(uint8_t* p, __m128i v)
{
    Store8(p, v);
    const int tail = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
    std::memcpy(p + 8, &tail, 4);
}

// Block rows are handed over in the order they take in the destination, so
// that the transposed columns are the destination row pieces as they stand.
struct Block {
    const uint8_t* row[8];
    uint8_t* col[8];
};

void Transpose1(const Block& b)
{
    const __m128i t0 = _mm_unpacklo_epi8(Load8(b.row[0]), Load8(b.row[1]));
    const __m128i t1 = _mm_unpacklo_epi8(Load8(b.row[2]), Load8(b.row[3]));
    const __m128i t2 = _mm_unpacklo_epi8(Load8(b.row[4]), Load8(b.row[5]));
    const __m128i t3 = _mm_unpacklo_epi8(Load8(b.row[6]), Load8(b.row[7]));
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    const __m128i v[4] = {_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2), _mm_unpacklo_epi32(u1, u3),
                          _mm_unpackhi_epi32(u1, u3)};
    for (int k = 0; k < 4; ++k) {
        Store8(b.col[2 * k], v[k]);
        Store8(b.col[2 * k + 1], _mm_srli_si128(v[k], 8));
    }
}

void Transpose2(const Block& b)
{
    __m128i r[8];
    for (int k = 0; k < 8; ++k) r[k] = Load(b.row[k]);
    __m128i t[8];
    for (int k = 0; k < 4; ++k) {
        t[2 * k] = _mm_unpacklo_epi16(r[2 * k], r[2 * k + 1]);
        t[2 * k + 1] = _mm_unpackhi_epi16(r[2 * k], r[2 * k + 1]);
    }
    // u[k]: pixels 2k and 2k + 1 of rows 0-3 (k < 4) or rows 4-7 (k >= 4).
    __m128i u[8];
    for (int h = 0; h < 2; ++h) {
        const __m128i* s = t + 4 * h;
        u[4 * h + 0] = _mm_unpacklo_epi32(s[0], s[2]);
        u[4 * h + 1] = _mm_unpackhi_epi32(s[0], s[2]);
        u[4 * h + 2] = _mm_unpacklo_epi32(s[1], s[3]);
        u[4 * h + 3] = _mm_unpackhi_epi32(s[1], s[3]);
    }
    for (int k = 0; k < 4; ++k) {
        Store(b.col[2 * k], _mm_unpacklo_epi64(u[k], u[k + 4]));
        Store(b.col[2 * k + 1], _mm_unpackhi_epi64(u[k], u[k + 4]));
    }
}

inline void Transpose4x4(__m128i& a0, __m128i& a1, __m128i& a2, __m128i& a3)
{
    const __m128i t0 = _mm_unpacklo_epi32(a0, a1), t1 = _mm_unpacklo_epi32(a2, a3);
    const __m128i t2 = _mm_unpackhi_epi32(a0, a1), t3 = _mm_unpackhi_epi32(a2, a3);
    a0 = _mm_unpacklo_epi64(t0, t1);
    a1 = _mm_unpackhi_epi64(t0, t1);
    a2 = _mm_unpacklo_epi64(t2, t3);
    a3 = _mm_unpackhi_epi64(t2, t3);
}

void Transpose3(const Block& b)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    __m128i a0 = _mm_shuffle_epi8(Load12(b.row[0]), spread), a1 = _mm_shuffle_epi8(Load12(b.row[1]), spread);
    __m128i a2 = _mm_shuffle_epi8(Load12(b.row[2]), spread), a3 = _mm_shuffle_epi8(Load12(b.row[3]), spread);
    Transpose4x4(a0, a1, a2, a3);
    Store12(b.col[0], _mm_shuffle_epi8(a0, pack));
    Store12(b.col[1], _mm_shuffle_epi8(a1, pack));
    Store12(b.col[2], _mm_shuffle_epi8(a2, pack));
    Store12(b.col[3], _mm_shuffle_epi8(a3, pack));
}

void Transpose4(const Block& b)
{
    __m128i a0 = Load(b.row[0]), a1 = Load(b.row[1]), a2 = Load(b.row[2]), a3 = Load(b.row[3]);
    Transpose4x4(a0, a1, a2, a3);
    Store(b.col[0], a0);
    Store(b.col[1], a1);
    Store(b.col[2], a2);
    Store(b.col[3], a3);
}

void Transpose8(const Block& b)
{
    const __m128i r0 = Load(b.row[0]), r1 = Load(b.row[1]);
    Store(b.col[0], _mm_unpacklo_epi64(r0, r1));
    Store(b.col[1], _mm_unpackhi_epi64(r0, r1));
}
}  // namespace

uint32_t TurnBlockSize(uint32_t pixelBytes)
{
    switch (pixelBytes) {
    case 1:
    case 2: return HasSimdFeature(2) ? 8 : 0;
    case 3: return HasSimdFeature(2) && HasSimdFeature(4) ? 4 : 0;
    case 4: return HasSimdFeature(2) ? 4 : 0;
    case 8: return HasSimdFeature(2) ? 2 : 0;
    default: return 0;
    }
}

void TurnBlocks(const uint8_t* src, uint32_t w, uint32_t h, size_t ss, uint8_t* dst, size_t ds, uint32_t rotation,
                uint32_t pixelBytes, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
{
    const uint32_t n = TurnBlockSize(pixelBytes);
    void (*transpose)(const Block&) = pixelBytes == 1   ? Transpose1
                                      : pixelBytes == 2 ? Transpose2
                                      : pixelBytes == 3 ? Transpose3
                                      : pixelBytes == 4 ? Transpose4
                                                        : Transpose8;
    Block b;
    for (uint32_t y = y0; y < y1; y += n) {
        for (uint32_t x = x0; x < x1; x += n) {
            for (uint32_t k = 0; k < n; ++k) {
                // Turning right, the block's last source row comes first in
                // each destination row; turning left, its first.
                const uint32_t r = rotation == 0 ? y + n - 1 - k : y + k;
                b.row[k] = src + uint64_t(r) * ss + uint64_t(x) * pixelBytes;
                const uint64_t dr = rotation == 0 ? x + k : w - 1 - (x + k);
                const uint64_t dc = rotation == 0 ? h - (y + n) : y;
                b.col[k] = dst + dr * ds + dc * pixelBytes;
            }
            transpose(b);
        }
    }
}

}  // namespace geo
}  // namespace Rastergem
