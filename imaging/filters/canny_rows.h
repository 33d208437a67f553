// Canny's row passes, built plainly in canny.cpp and for AVX2 in
// canny_avx2.cpp from this one source; the same operations lane by lane give
// the same bytes on both paths.
#pragma once

#include <cmath>
#include <cstdint>

namespace Rastergem {

namespace canny {

// Each file gets its own copies of the rows below (built with its own
// instruction set), never one merged by the linker.
namespace {

constexpr uint8_t kCandidate = 128, kRejected = 255;

// Interpolated non-maximum suppression of columns c0..c1 of one row (the rows
// above and below lie one magnitude row away). The octant table is written as
// selections among the eight neighbours, so the row vectorises:
// mag1 = d1 xp + d2 yp and mag2 = d3 xp + d4 yp, the differences picked by the
// signs of the gradient and by which side of the diagonal it lies.
inline void SuppressRow(const int16_t* mag, int64_t cols, const int16_t* gxs, const int16_t* gys, uint8_t* out,
                        int64_t c0, int64_t c1)
{
    const int16_t* up = mag - cols;
    const int16_t* dn = mag + cols;
    auto pick = [](int32_t m, int32_t a, int32_t b) { return (a & m) | (b & ~m); };
    for (int64_t c = c0; c <= c1; ++c) {
        const int32_t C = mag[c], N = up[c], S = dn[c], W = mag[c - 1], E = mag[c + 1];
        const int32_t NW = up[c - 1], NE = up[c + 1], SW = dn[c - 1], SE = dn[c + 1];
        const int32_t gx = gxs[c], gy = gys[c];
        // Masks of all ones or zeros.
        const int32_t nx = gx >> 31, ny = gy >> 31;
        const int32_t ax = (gx ^ nx) - nx, ay = (gy ^ ny) - ny;
        // The last octant's first branch is strict; the others are not.
        const int32_t both = nx & ny;
        const int32_t sec = (both & -int32_t(ax <= ay)) | (~both & -int32_t(ax < ay));
        const int32_t d1 = pick(sec, pick(ny, pick(nx, SE - S, S - SW), pick(nx, NE - N, N - NW)), pick(nx, E - C, C - W));
        const int32_t d2 = pick(sec, pick(ny, C - S, N - C), pick(nx, pick(ny, E - SE, NE - E), pick(ny, W - SW, NW - W)));
        const int32_t d3 = pick(sec, pick(ny, pick(nx, NW - N, N - NE), pick(nx, SW - S, S - SE)), pick(nx, W - C, C - E));
        const int32_t d4 = pick(sec, pick(ny, C - N, S - C), pick(nx, pick(ny, W - NW, SW - W), pick(ny, E - NE, SE - E)));
        const float q = static_cast<float>(C | int32_t(C == 0));  // a zero magnitude stays rejected below
        const float xp = -static_cast<float>(gx) / q;
        const float yp = static_cast<float>(gy) / q;
        const float mag1 = static_cast<float>(d1) * xp + static_cast<float>(d2) * yp;
        const float mag2 = static_cast<float>(d3) * xp + static_cast<float>(d4) * yp;
        const bool rejected = (C == 0) | (mag1 > 0) | (mag2 > 0) | (mag2 == 0);
        out[c] = rejected ? kRejected : kCandidate;
    }
}

// Central differences of one smoothed row (one-sided at the ends) and the
// rounded gradient magnitude.
inline void GradientRow(const int16_t* s, const int16_t* up, const int16_t* down, int64_t cols, int16_t* dx,
                        int16_t* dy, int16_t* mag)
{
    for (int64_t c = 1; c + 1 < cols; ++c) dx[c] = static_cast<int16_t>(s[c + 1] - s[c - 1]);
    dx[0] = static_cast<int16_t>(s[cols > 1 ? 1 : 0] - s[0]);
    if (cols > 1) dx[cols - 1] = static_cast<int16_t>(s[cols - 1] - s[cols - 2]);
    for (int64_t c = 0; c < cols; ++c) dy[c] = static_cast<int16_t>(down[c] - up[c]);
    for (int64_t c = 0; c < cols; ++c) {
        const int32_t sq = int32_t(dx[c]) * dx[c] + int32_t(dy[c]) * dy[c];
        mag[c] = static_cast<int16_t>(std::sqrt(static_cast<float>(sq)) + 0.5f);
    }
}

// The horizontal smoothing of the columns inner0..inner1 - 1, whose window of
// 2 centre + 1 taps lies inside the row: tap by tap, the weighted mean over one
// weight sum.
inline void SmoothInnerRow(const uint8_t* row, int64_t inner0, int64_t inner1, const float* k, int64_t centre,
                           float innerSum, float* t)
{
    for (int64_t c = inner0; c < inner1; ++c) t[c] = 0;
    for (int64_t j = -centre; j <= centre; ++j) {
        const float kj = k[centre + j];
        const uint8_t* src = row + j;
        for (int64_t c = inner0; c < inner1; ++c) t[c] += static_cast<float>(src[c]) * kj;
    }
    for (int64_t c = inner0; c < inner1; ++c) t[c] /= innerSum;
}

// The vertical smoothing of one row over n horizontal rows and their weights,
// scaled by 90 and rounded to 16 bits.
inline void SmoothColumnRow(const float* const* taps, const float* weights, int64_t n, int64_t cols, float sum,
                            float* dot, int16_t* out)
{
    for (int64_t c = 0; c < cols; ++c) dot[c] = 0;
    for (int64_t i = 0; i < n; ++i) {
        const float kj = weights[i];
        const float* t = taps[i];
        for (int64_t c = 0; c < cols; ++c) dot[c] += kj * t[c];
    }
    for (int64_t c = 0; c < cols; ++c) out[c] = static_cast<int16_t>(double(dot[c]) * 90.0 / double(sum) + 0.5);
}

}  // namespace

void SmoothInnerRowAVX2(const uint8_t* row, int64_t inner0, int64_t inner1, const float* k, int64_t centre,
                        float innerSum, float* t);
void SmoothColumnRowAVX2(const float* const* taps, const float* weights, int64_t n, int64_t cols, float sum,
                         float* dot, int16_t* out);
void SuppressRowAVX2(const int16_t* mag, int64_t cols, const int16_t* gxs, const int16_t* gys, uint8_t* out,
                     int64_t c0, int64_t c1);
void GradientRowAVX2(const int16_t* s, const int16_t* up, const int16_t* down, int64_t cols, int16_t* dx, int16_t* dy,
                     int16_t* mag);

}  // namespace canny

}  // namespace Rastergem
