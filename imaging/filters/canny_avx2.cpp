// Canny's row passes built for AVX2; reached only through the feature word.
#include "filters/canny_rows.h"

namespace Rastergem {

namespace canny {

// Reads the magnitude rows above and below and one column beyond each end, so c0..c1, both
// inclusive, must stay off the image's frame.
void SuppressRowAVX2(const int16_t* mag, int64_t cols, const int16_t* gxs, const int16_t* gys, uint8_t* out,
                     int64_t c0, int64_t c1)
{
    SuppressRow(mag, cols, gxs, gys, out, c0, c1);
}

void GradientRowAVX2(const int16_t* s, const int16_t* up, const int16_t* down, int64_t cols, int16_t* dx, int16_t* dy,
                     int16_t* mag)
{
    GradientRow(s, up, down, cols, dx, dy, mag);
}

// Leaves t untouched outside inner0..inner1 - 1.
void SmoothInnerRowAVX2(const uint8_t* row, int64_t inner0, int64_t inner1, const float* k, int64_t centre,
                        float innerSum, float* t)
{
    SmoothInnerRow(row, inner0, inner1, k, centre, innerSum, t);
}

// dot is scratch for cols floats, and sum must be the total of the n weights, since it normalises
// the result.
void SmoothColumnRowAVX2(const float* const* taps, const float* weights, int64_t n, int64_t cols, float sum,
                         float* dot, int16_t* out)
{
    SmoothColumnRow(taps, weights, n, cols, sum, dot, out);
}

}  // namespace canny

}  // namespace Rastergem
