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
// sums in the same order, so both give the same bytes.
void BilinearRowAVX2(const double (*colours)[4], const uint32_t* bytes, const uint8_t* s0, const uint8_t* s1, const uint32_t* c0s,
                     const uint32_t* c1s, const double* gr, const double* fr, uint32_t n, double fy, uint8_t* d);

}  // namespace palette
}  // namespace Rastergem
