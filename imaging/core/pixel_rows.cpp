// The plain row kernels (see pixel_rows.h) and the choice between the tables.
#include "core/pixel_rows.h"

#include "core/library.h"

namespace Rastergem {

namespace {

// Provides the plain per-pixel loops for each row operation, gathers them in one constant table
// and chooses at run time between that table and the SSSE3 one. The SSSE3 kernels pass the end of
// a row to these loops, so both must give identical bytes for the same pixel.
constexpr uint32_t kSsse3 = 4;

void RgbToRgba(const uint8_t* __restrict s, uint8_t* __restrict d, uint32_t n, uint8_t alpha, bool swapRB)
{
    // With swapRB, r is 2 and b is 0, so source bytes 10, 20, 30 become 30, 20, 10, alpha.
    const uint32_t r = swapRB ? 2 : 0, b = 2 - r;
    for (uint32_t x = 0; x < n; ++x, s += 3, d += 4) {
        d[0] = s[r];
        d[1] = s[1];
        d[2] = s[b];
        d[3] = alpha;
    }
}

template <uint32_t N>
void Extract(const uint8_t* __restrict s, uint8_t* __restrict d, uint32_t n, uint32_t k)
{
    s += k;
    for (uint32_t x = 0; x < n; ++x) d[x] = s[size_t(x) * N];
}

template <uint32_t N>
void Split(const uint8_t* __restrict s, uint8_t* const planes[N], uint32_t n)
{
    // Local pointer copies: a byte store may alias the planes array, which would force a reload
    // for each byte.
    uint8_t* p[N];
    for (uint32_t c = 0; c < N; ++c) p[c] = planes[c];
    for (uint32_t x = 0; x < n; ++x, s += N)
        for (uint32_t c = 0; c < N; ++c) p[c][x] = s[c];
}

template <uint32_t N>
void Combine(const uint8_t* const planes[N], uint8_t* __restrict d, uint32_t n)
{
    const uint8_t* p[N];
    for (uint32_t c = 0; c < N; ++c) p[c] = planes[c];
    for (uint32_t x = 0; x < n; ++x, d += N)
        for (uint32_t c = 0; c < N; ++c) d[c] = p[c][x];
}

template <uint32_t N>
void Mirror(const uint8_t* __restrict s, uint8_t* __restrict d, uint32_t n)
{
    const uint8_t* from = s + size_t(n) * N;
    for (uint32_t x = 0; x < n; ++x, d += N) {
        from -= N;
        for (uint32_t c = 0; c < N; ++c) d[c] = from[c];
    }
}

void Swap32(const uint8_t* s, uint8_t* d, uint32_t n)
{
    for (uint32_t x = 0; x < n; ++x, s += 4, d += 4) {
        // All four bytes are read before the first write, which is what lets d be s.
        const uint8_t r = s[0], g = s[1], b = s[2], a = s[3];
        d[0] = b;
        d[1] = g;
        d[2] = r;
        d[3] = a;
    }
}

// Positional: entries must follow the member order of PixelRowKernels. Extract<3> and Extract<4>
// have the same signature, so exchanging them would still compile.
constexpr PixelRowKernels kScalar = {RgbToRgba,  Extract<3>, Extract<4>, Split<3>,  Split<4>,
                                     Combine<3>, Combine<4>, Mirror<3>,  Mirror<4>, Swap32};

}  // namespace

const PixelRowKernels& ScalarPixelRows() { return kScalar; }

const PixelRowKernels& PixelRows() { return HasSimdFeature(kSsse3) ? Ssse3PixelRows() : kScalar; }

}  // namespace Rastergem
