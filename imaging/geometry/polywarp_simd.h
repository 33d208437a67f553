// Vector rows of the perspective warp, chosen at run time.
#pragma once

#include <cstdint>

namespace Rastergem {
namespace polywarp {

// Bilinear samples of one destination row of 8-bit pixels with 3 or 4
// channels at source positions (sxr, syr): every pixel whose 2 x 2
// neighbourhood lies inside the source is written; the indices of the others
// go to rest[] (room for n) and their count is returned.
uint32_t BilinearRowU8AVX2(const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint32_t ch, const double* sxr,
                           const double* syr, uint8_t* d, uint32_t n, uint32_t* rest);

// Nearest samples of the same rows, all of them: pixels mapped outside the
// source keep their bytes.
void NearestRowU8AVX2(const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint32_t ch, const double* sxr,
                      const double* syr, uint8_t* d, uint32_t n);

// Bicubic samples of the same rows, equal to the SSE cubic sampler's: every
// pixel whose 4 x 4 taps lie inside the source is written, the rest listed.
uint32_t BicubicRowU8AVX2(const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint32_t ch, const double* sxr,
                          const double* syr, uint8_t* d, uint32_t n, uint32_t* rest);

// Source positions of one destination row, as the portable row computes
// them (the same operations, four positions at a time).
void MapRowAVX2(const double m[9], uint32_t left, uint32_t n, uint32_t y, double* sx, double* sy);

}  // namespace polywarp
}  // namespace Rastergem
