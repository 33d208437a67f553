// The red/blue vector kernels: 16 three-byte pixels (three 16-byte registers)
// per step, every pixel's bytes 0 and 2 exchanged by byte shuffles.
#include <array>

#include "core/convert_rows.h"
#include "core/library.h"
#include "core/rgerrors.h"

#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

namespace Rastergem {

namespace {

// Exchanges bytes 0 and 2 of packed three-byte pixels along one row, in place or from one row into
// another. Both entry points ask KernelUsable first, then check their pointers, then let Blocks do
// whole groups of 16 pixels, and SwapOne finishes the remaining count % 16. The shuffle masks are
// worked out at compile time and only read afterwards. A refusal returns false with a code in the
// caller's variable before any pixel is written.
constexpr uint32_t kSse41 = 5;

// Shuffle masks: output register o takes from input register i the bytes marked here
// (-1 elsewhere). Swapping bytes 0 and 2 moves a byte at most two places, so each
// output needs only its own register and its neighbours.
struct Masks {
    std::array<std::array<int8_t, 16>, 9> m{};
};
constexpr Masks kMasks = [] {
    Masks t{};
    for (int o = 0; o < 3; ++o)
        for (int b = 0; b < 16; ++b) {
            const int g = 16 * o + b;
            // s is the source place of output byte g. For g = 15, s = 15 + 2 = 17, so output
            // register 0 takes its last byte from input register 1, position 1.
            const int s = (g / 3) * 3 + (2 - g % 3);
            // A negative mask byte makes the shuffle write zero, so the partial results can simply
            // be ORed together.
            for (int i = 0; i < 3; ++i) t.m[o * 3 + i][b] = int8_t(s / 16 == i ? s % 16 : -1);
        }
    return t;
}();

inline void SwapOne(const uint8_t* s, uint8_t* d)
{
    // All three bytes are read before the first write because s and d may be the same pixel.
    const uint8_t r = s[0], g = s[1], b = s[2];
    d[0] = b;
    d[1] = g;
    d[2] = r;
}

uint32_t Blocks(const uint8_t* src, uint8_t* dst, uint32_t count)
{
    uint32_t i = 0;
#if defined(__SSSE3__)
    auto mask = [](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMasks.m[k].data())); };
    // Masks 2 and 6 are left out: they hold only -1, as outputs 0 and 2 take nothing from the far
    // register.
    const __m128i m00 = mask(0), m01 = mask(1), m10 = mask(3), m11 = mask(4), m12 = mask(5), m21 = mask(7),
                  m22 = mask(8);
    for (; i + 16 <= count; i += 16) {
        const uint8_t* s = src + size_t(i) * 3;
        uint8_t* d = dst + size_t(i) * 3;
        // All 48 bytes are loaded before the first store; the in-place caller passes the same row
        // as src and dst.
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(a, m00), _mm_shuffle_epi8(b, m01));
        const __m128i o1 =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m10), _mm_shuffle_epi8(b, m11)), _mm_shuffle_epi8(c, m12));
        const __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(b, m21), _mm_shuffle_epi8(c, m22));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), o0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), o1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), o2);
    }
#else
    (void)src;
    (void)dst;
    (void)count;
#endif
    // The count of pixels done, a multiple of 16, is where the caller's tail loop resumes.
    return i;
}

bool KernelUsable(uint32_t& code)
{
#if defined(__SSSE3__)
    if (HasSimdFeature(kSse41)) return true;
#endif
    code = kRgNoSimd;
    return false;
}

}  // namespace

bool SwapRedBlueRowSSSE3(uint32_t& code, uint8_t* row, uint32_t count)
{
    if (!KernelUsable(code)) return false;
    if (!row) {
        code = kRgBadParameter;
        return false;
    }
    for (uint32_t i = Blocks(row, row, count); i < count; ++i) SwapOne(row + size_t(i) * 3, row + size_t(i) * 3);
    return true;
}

bool CopySwapRedBlueRowSSSE3(uint32_t& code, const uint8_t* src, uint8_t* dst, uint32_t count)
{
    if (!KernelUsable(code)) return false;
    if (!src || !dst) {
        code = kRgBadParameter;
        return false;
    }
    for (uint32_t i = Blocks(src, dst, count); i < count; ++i) SwapOne(src + size_t(i) * 3, dst + size_t(i) * 3);
    return true;
}

}  // namespace Rastergem
