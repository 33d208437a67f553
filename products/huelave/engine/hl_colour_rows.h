// What the row converters' vector forms share: the constants in the order the
// per-colour converters use them, and the AVX2 estimates (hl_colour_avx2.cpp).
#pragma once
#include <cstdint>

namespace hl_rows {

constexpr double kSixteenOver116 = 0.13793103448275862;
constexpr double kLabKnee = 0.008856, kLabSlope = 7.787;
constexpr double kLabY[3] = {0.212671, 0.71516, 0.072169}, kLabX[3] = {0.412453, 0.35758, 0.180423},
                 kLabZ[3] = {0.019334, 0.119193, 0.950227};
// Products by the reciprocals of the white point: within the guard.
constexpr double kInverseY = 1.0 / 255.0, kInverseX = 1.0 / 242.36628, kInverseZ = 1.0 / 277.63227;
// Cube roots from a table of 65,536 nodes, linearly between them; a result
// within kRowGuard of an integer cut is computed the direct way.
constexpr int32_t kRootNodes = 1 << 16;
constexpr double kRootTop = 1.0625;  // 8-bit inputs stay under 1.0001
constexpr double kRootScale = kRootNodes / kRootTop;
constexpr double kRowGuard = 1e-4;
constexpr double kRoundToInteger = 6755399441055744.0;  // 1.5 x 2^52: adding it rounds to an integer

// The truncated L, a, b estimates of n pixels (n a multiple of 4, at most 64);
// answers bit i set where pixel i has one within kRowGuard of an integer cut.
bool HaveAvx2Estimates();
uint64_t EstimateLabAvx2(const uint8_t* rgb, int32_t n, const double* rootPairs, int32_t* lab);

}  // namespace hl_rows
