// Vector rows of the palette bilinear blend, chosen at run time.
#pragma once

#include <cstdint>

namespace Rastergem {
namespace palette {

// One output row of n pixels (red, green, blue bytes) from source rows s0 and
// s1: colours[] holds each entry read as four doubles (red, green, blue, 0);
// bytes[] the same entries as red | green << 8 | blue << 16; c0s/c1s are the
// left and right source columns, gr/fr their weights. With fy == 0 only s0 is
// read. Each lane does the portable row's products and
// sums in the same order, so both give the same bytes. w128, when not
// null, holds every column's 1 - fx and fx in 128ths (low and high 16 bits):
// rows whose fy is a whole number of 128ths are then blended in integers.
void BilinearRowAVX2(const double (*colours)[4], const uint32_t* bytes, const uint8_t* s0, const uint8_t* s1, const uint32_t* c0s,
                     const uint32_t* c1s, const double* gr, const double* fr, const uint32_t* w128, uint32_t n,
                     double fy, uint8_t* d);

// The weight pair of a fraction f (and 1 - f) in 128ths, low and high 16 bits,
// or 0 when f is no whole number of 128ths.
inline uint32_t Weight128Pair(double f)
{
    const double q = f * 128;
    if (!(q >= 0 && q <= 128) || q != double(uint32_t(q))) return 0;
    return (128 - uint32_t(q)) | uint32_t(q) << 16;
}

}  // namespace palette
}  // namespace Rastergem
