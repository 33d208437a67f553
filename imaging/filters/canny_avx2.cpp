// Canny's row passes built for AVX2; reached only through the feature word.
#include "filters/canny_rows.h"

namespace Rastergem {

namespace canny {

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

}  // namespace canny

}  // namespace Rastergem
