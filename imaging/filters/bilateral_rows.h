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

// out[i] = range[p[i] - q[i]] * weight for i < n, samples 0 .. top: the
// weight of one pair of samples, which is the same seen from either sample.
void BilateralPairWeightsAVX2(const int32_t* p, const int32_t* q, int64_t n, const double* range, int32_t top,
                              double weight, double* out);

// values[i] for i < n from the pixel's taps given in its own order: tap t has
// the sample q[t][i] and the weight w[t][i], summed as the sums above sum
// them; the mean rule as above, centre[i] when the weights add up to nothing.
void BilateralWeightedMeansAVX2(const int32_t* const* q, const double* const* w, uint32_t taps,
                                const int32_t* centre, int64_t n, int32_t top, int32_t* values);

// The same means, the weights of each pixel's taps taken as follows: the
// first `before` taps (rows above the centre) read w[t][i]; the next `row`
// taps (the centre's row) weigh range[centre[i] - q[t][i]] * spatial[t]; the
// last `after` taps weigh the same way and also store their weight to
// w[t][i], where the pixels below read it for their taps above.
void BilateralMirroredMeansAVX2(const int32_t* const* q, double* const* w, const double* spatial, uint32_t before,
                                uint32_t row, uint32_t after, const int32_t* centre, int64_t n, const double* range,
                                int32_t top, int32_t* values);

}  // namespace Rastergem
