// The bilateral kernels' inner rows in AVX2: the samples of one channel come
// as 32-bit rows, each pixel's sums take the taps in the order of the
// one-sample loops, multiplied and added without fusing, so the bytes are the
// baseline's.
#pragma once

#include <cstdint>

namespace Rastergem {

// Pixels x0 .. x0 + n - 1: values[i] is the filtered sample of pixel x0 + i
// over rowCount rows of taps samples each, tap (r, t) reading
// rows[r][x + t - taps / 2] with weight range[centre[x] - that sample] *
// spatial[r * taps + t] (range points at the zero difference): truncate(sum /
// total + 0.5) limited to top, or the centre sample when the weights add up to
// nothing.
void BilateralSumsAVX2(const int32_t* const* rows, uint32_t rowCount, uint32_t taps, const int32_t* centre,
                       int64_t x0, int64_t n, const double* spatial, const double* range, int32_t top,
                       int32_t* values);

}  // namespace Rastergem
