// SSSE3 row kernels (see pixel_rows.h): blocks of 16 pixels through byte
// shuffles, the rest of a row through the plain twin. Built with -mssse3 and
// entered only when the feature word has SSSE3.
#include <array>

#include "core/pixel_rows.h"

#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

namespace Rastergem {

#if defined(__SSSE3__)
namespace {

using Mask = std::array<int8_t, 16>;
// A permutation of a 48-byte block (three registers): output register o takes
// from input register i the bytes of masks[3 * o + i].
using Table48 = std::array<Mask, 9>;

// src(g) is the input byte (0..47) of output byte g.
template <class F>
constexpr Table48 Build48(F src)
{
    // For each output byte, exactly one of the three input masks holds an index and the other two
    // hold -1. A byte shuffle writes zero for a negative index, so ORing the three shuffled
    // registers yields the wanted byte.
    Table48 t{};
    for (int o = 0; o < 3; ++o)
        for (int b = 0; b < 16; ++b) {
            const int s = src(16 * o + b);
            // If src gives 17, the byte sits in input register 1 at position 1: the mask for i = 1
            // gets 1, those for i = 0 and 2 get -1.
            for (int i = 0; i < 3; ++i) t[3 * o + i][b] = int8_t(s / 16 == i ? s % 16 : -1);
        }
    return t;
}

// Interleaved 3-byte pixels to the planes laid end to end, and back.
constexpr Table48 kSplit3 = Build48([](int g) { return 3 * (g % 16) + g / 16; });
// Input is the three planes end to end. Output byte 4 is channel 1 of pixel 1, taken from 16 * 1 +
// 1 = 17.
constexpr Table48 kCombine3 = Build48([](int g) { return 16 * (g % 3) + g / 3; });
// Pixels reverse but the bytes inside each keep their order: output bytes 0, 1, 2 come from 45,
// 46, 47, and output byte 47 from byte 2.
constexpr Table48 kMirror3 = Build48([](int g) { return 3 * (15 - g / 3) + g % 3; });

// Unaligned access, since rows may start at any address and Mask has only byte alignment.
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline __m128i Shuf(__m128i v, const Mask& m) { return _mm_shuffle_epi8(v, Load(m.data())); }

// Builds output register o of the permuted block. A caller that needs a single register, as
// Extract3 does, pays for three shuffles, not nine.
inline __m128i Gather(const __m128i in[3], const Table48& t, int o)
{
    return _mm_or_si128(_mm_or_si128(Shuf(in[0], t[3 * o]), Shuf(in[1], t[3 * o + 1])), Shuf(in[2], t[3 * o + 2]));
}

inline void Load48(const uint8_t* s, __m128i in[3])
{
    in[0] = Load(s);
    in[1] = Load(s + 16);
    in[2] = Load(s + 32);
}

const PixelRowKernels& Plain() { return ScalarPixelRows(); }

void RgbToRgba(const uint8_t* s, uint8_t* d, uint32_t n, uint8_t alpha, bool swapRB)
{
    // Spreads the low 12 bytes of a register over four pixels. The -1 entries leave the fourth
    // byte zero, ready for alpha to be ORed in.
    const __m128i m = swapRB ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                             : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // Alpha goes in the top byte of each 32-bit lane, which is byte 3 of the pixel in
    // little-endian memory. The shift is done unsigned because 255 << 24 does not fit a signed
    // int.
    const __m128i a = _mm_set1_epi32(int32_t(uint32_t(alpha) << 24));
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16, s += 48, d += 64) {
        const __m128i v0 = Load(s), v1 = Load(s + 16), v2 = Load(s + 32);
        Store(d, _mm_or_si128(_mm_shuffle_epi8(v0, m), a));
        // Pixels 4 to 7 are block bytes 12 to 27, straddling two registers; alignr joins the last
        // 4 bytes of v0 to the first 12 of v1.
        Store(d + 16, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(v1, v0, 12), m), a));
        // Pixels 8 to 11, block bytes 24 to 39: the upper half of v1 and the lower half of v2.
        Store(d + 32, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(v2, v1, 8), m), a));
        // Pixels 12 to 15 are bytes 4 to 15 of v2. Shifting them down avoids a load that would run
        // past the block's 48 bytes.
        Store(d + 48, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(v2, 4), m), a));
    }
    // s and d have already moved past the finished blocks, so only the count is reduced; a count
    // of 0 does nothing.
    Plain().rgbToRgba(s, d, n - x, alpha, swapRB);
}

void Extract3(const uint8_t* s, uint8_t* d, uint32_t n, uint32_t k)
{
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16, s += 48, d += 16) {
        __m128i in[3];
        Load48(s, in);
        // Output register k of the split table is plane k, so k must be 0 to 2.
        Store(d, Gather(in, kSplit3, int(k)));
    }
    Plain().extract3(s, d, n - x, k);
}

void Extract4(const uint8_t* s, uint8_t* d, uint32_t n, uint32_t k)
{
    // Register r's channel k lands in bytes 4r..4r+3.
    __m128i m[4];
    for (int r = 0; r < 4; ++r) {
        alignas(16) int8_t b[16];
        // For r = 1 and k = 2, bytes 4 to 7 get the indices 2, 6, 10, 14 and the others -1. The
        // four masks fill separate quarters of the result, so OR merges them without clashes.
        for (int i = 0; i < 16; ++i) b[i] = i / 4 == r ? int8_t(4 * (i % 4) + int(k)) : int8_t(-1);
        m[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
    }
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16, s += 64, d += 16) {
        const __m128i lo = _mm_or_si128(_mm_shuffle_epi8(Load(s), m[0]), _mm_shuffle_epi8(Load(s + 16), m[1]));
        const __m128i hi = _mm_or_si128(_mm_shuffle_epi8(Load(s + 32), m[2]), _mm_shuffle_epi8(Load(s + 48), m[3]));
        Store(d, _mm_or_si128(lo, hi));
    }
    Plain().extract4(s, d, n - x, k);
}

void Split3(const uint8_t* s, uint8_t* const planes[3], uint32_t n)
{
    uint8_t* p0 = planes[0];
    uint8_t* p1 = planes[1];
    uint8_t* p2 = planes[2];
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16, s += 48) {
        __m128i in[3];
        Load48(s, in);
        Store(p0 + x, Gather(in, kSplit3, 0));
        Store(p1 + x, Gather(in, kSplit3, 1));
        Store(p2 + x, Gather(in, kSplit3, 2));
    }
    // The plane pointers do not advance in the loop as s does, so the tail needs them offset by x.
    uint8_t* const rest[3] = {p0 + x, p1 + x, p2 + x};
    Plain().split3(s, rest, n - x);
}

void Split4(const uint8_t* s, uint8_t* const planes[4], uint32_t n)
{
    // Each register of four pixels becomes its four channels as 32-bit lanes; a 4 x 4
    // transpose of the lanes then gives the planes.
    const __m128i m = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16, s += 64) {
        // r0 now holds channel 0 of pixels 0 to 3, then channels 1, 2 and 3 of the same pixels,
        // four bytes each.
        const __m128i r0 = _mm_shuffle_epi8(Load(s), m), r1 = _mm_shuffle_epi8(Load(s + 16), m);
        const __m128i r2 = _mm_shuffle_epi8(Load(s + 32), m), r3 = _mm_shuffle_epi8(Load(s + 48), m);
        // t0 and t1 pair up the lanes of channels 0 and 1: t0 is channel 0 of pixels 0 to 7
        // followed by channel 1 of pixels 0 to 7. t2 and t3 do the same for channels 2 and 3.
        const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
        const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
        // The low halves of t0 and t1 are channel 0 of pixels 0 to 7 and 8 to 15, a full plane
        // block.
        Store(planes[0] + x, _mm_unpacklo_epi64(t0, t1));
        Store(planes[1] + x, _mm_unpackhi_epi64(t0, t1));
        Store(planes[2] + x, _mm_unpacklo_epi64(t2, t3));
        Store(planes[3] + x, _mm_unpackhi_epi64(t2, t3));
    }
    uint8_t* const rest[4] = {planes[0] + x, planes[1] + x, planes[2] + x, planes[3] + x};
    Plain().split4(s, rest, n - x);
}

void Combine3(const uint8_t* const planes[3], uint8_t* d, uint32_t n)
{
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16, d += 48) {
        const __m128i in[3] = {Load(planes[0] + x), Load(planes[1] + x), Load(planes[2] + x)};
        Store(d, Gather(in, kCombine3, 0));
        Store(d + 16, Gather(in, kCombine3, 1));
        Store(d + 32, Gather(in, kCombine3, 2));
    }
    const uint8_t* const rest[3] = {planes[0] + x, planes[1] + x, planes[2] + x};
    Plain().combine3(rest, d, n - x);
}

void Combine4(const uint8_t* const planes[4], uint8_t* d, uint32_t n)
{
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16, d += 64) {
        const __m128i p0 = Load(planes[0] + x), p1 = Load(planes[1] + x);
        const __m128i p2 = Load(planes[2] + x), p3 = Load(planes[3] + x);
        // Interleaving runs in two stages: bytes into channel pairs 0,1 and 2,3, then 16-bit pairs
        // into whole pixels. The lo registers carry pixels 0 to 7, the hi ones 8 to 15, which
        // fixes the order of the four stores.
        const __m128i lo01 = _mm_unpacklo_epi8(p0, p1), hi01 = _mm_unpackhi_epi8(p0, p1);
        const __m128i lo23 = _mm_unpacklo_epi8(p2, p3), hi23 = _mm_unpackhi_epi8(p2, p3);
        Store(d, _mm_unpacklo_epi16(lo01, lo23));
        Store(d + 16, _mm_unpackhi_epi16(lo01, lo23));
        Store(d + 32, _mm_unpacklo_epi16(hi01, hi23));
        Store(d + 48, _mm_unpackhi_epi16(hi01, hi23));
    }
    const uint8_t* const rest[4] = {planes[0] + x, planes[1] + x, planes[2] + x, planes[3] + x};
    Plain().combine4(rest, d, n - x);
}

void Mirror3(const uint8_t* s, uint8_t* d, uint32_t n)
{
    // Output pixels x..x+15 are source pixels n-16-x..n-1-x reversed.
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16, d += 48) {
        __m128i in[3];
        // Blocks are taken from the end of the source. With n = 20 the one block loads pixels 4 to
        // 19 and leaves 0 to 3.
        Load48(s + size_t(n - 16 - x) * 3, in);
        const __m128i o0 = Gather(in, kMirror3, 0), o1 = Gather(in, kMirror3, 1), o2 = Gather(in, kMirror3, 2);
        Store(d, o0);
        Store(d + 16, o1);
        Store(d + 32, o2);
    }
    // s was never advanced: the pixels still to mirror are the first n - x of the source.
    Plain().mirror3(s, d, n - x);
}

void Mirror4(const uint8_t* s, uint8_t* d, uint32_t n)
{
    uint32_t x = 0;
    // 0x1B selects lanes 3, 2, 1, 0, reversing four pixels while each keeps its byte order. With n
    // = 10 the first load covers pixels 6 to 9.
    for (; x + 4 <= n; x += 4, d += 16) Store(d, _mm_shuffle_epi32(Load(s + size_t(n - 4 - x) * 4), 0x1B));
    Plain().mirror4(s, d, n - x);
}

void Swap32(const uint8_t* s, uint8_t* d, uint32_t n)
{
    const __m128i m = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    uint32_t x = 0;
    // Each register is loaded in full before it is stored to the same offsets, so this also works
    // when d is s.
    for (; x + 4 <= n; x += 4, s += 16, d += 16) Store(d, _mm_shuffle_epi8(Load(s), m));
    Plain().swap32(s, d, n - x);
}

// Same positional order as the plain table; the two must stay in step.
constexpr PixelRowKernels kSsse3 = {RgbToRgba, Extract3, Extract4, Split3,  Split4,
                                    Combine3,  Combine4, Mirror3,  Mirror4, Swap32};

}  // namespace

const PixelRowKernels& Ssse3PixelRows() { return kSsse3; }

#else

const PixelRowKernels& Ssse3PixelRows() { return ScalarPixelRows(); }

#endif

}  // namespace Rastergem
