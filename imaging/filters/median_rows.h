// The row passes of the 3 x 3 median, shared by the baseline build and the
// AVX2 build of the same loops (minima and maxima only, so every build gives
// the same bytes).
#pragma once

#include <algorithm>
#include <cstdint>

namespace Rastergem {

// One output row of the interleaved 3 x 3 median from three padded source
// rows of pw samples (AVX2 build): lo, mid and hi are scratch rows of pw.
void Median3RowAVX2(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, uint64_t pw, uint64_t rowLen,
                    uint64_t step, uint8_t* lo, uint8_t* mid, uint8_t* hi, uint8_t* med);
void Median3RowAVX2(const uint16_t* r0, const uint16_t* r1, const uint16_t* r2, uint64_t pw, uint64_t rowLen,
                    uint64_t step, uint16_t* lo, uint16_t* mid, uint16_t* hi, uint16_t* med);

namespace {  // each build keeps its own copy

// lo, mid and hi of the three samples at each index (kept free of aliasing so
// that the loops run as vector minima and maxima).
template <class T>
void SortColumns3(const T* __restrict r0, const T* __restrict r1, const T* __restrict r2, uint64_t count,
                  T* __restrict lo, T* __restrict mid, T* __restrict hi)
{
    for (uint64_t p = 0; p < count; ++p) {
        const T a = r0[p], b = r1[p], d = r2[p];
        const T t1 = std::min(a, b), t2 = std::max(a, b);
        const T u = std::max(t1, d);
        lo[p] = std::min(t1, d);
        mid[p] = std::min(t2, u);
        hi[p] = std::max(t2, u);
    }
}

// The median of each 3 x 3 window from the sorted columns lo, mid, hi, the
// neighbouring columns step samples apart.
template <class T>
void MedianOfSorted3(const T* __restrict lo, const T* __restrict mid, const T* __restrict hi, uint64_t count,
                     uint64_t step, T* __restrict med)
{
    for (uint64_t x = 0; x < count; ++x) {
        const T a = std::max(std::max(lo[x], lo[x + step]), lo[x + 2 * step]);
        const T e = std::min(std::min(hi[x], hi[x + step]), hi[x + 2 * step]);
        const T m0 = mid[x], m1 = mid[x + step], m2 = mid[x + 2 * step];
        const T b = std::max(std::min(m0, m1), std::min(std::max(m0, m1), m2));
        med[x] = std::max(std::min(a, b), std::min(std::max(a, b), e));
    }
}

}  // namespace

}  // namespace Rastergem
