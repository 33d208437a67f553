// Skew angle of a 1-bit page (most significant bit first) by a Hough vote over
// lines near the horizontal, in full or over LFSR-sampled positions.
#pragma once

#include <cstdint>

namespace Rastergem {

// Accumulators larger than this many counters are refused with 1.
constexpr uint64_t kDeskewMaxCells = uint64_t(1) << 26;

// The Galois feedback mask of a maximal-length register of n bits (0 below 2).
uint32_t DeskewTaps(uint32_t bits);

// Votes of every pixel of rows [rowBegin, rowEnd) (all rows when rowEnd is 0)
// into accumulator[(rho + R) * cells + k]; returns 0, 1, 5 or 14.
uint32_t HoughVoteOneBit(const uint8_t* image, uint32_t width, uint32_t height, uint32_t rowStride,
                         uint32_t* accumulator, uint32_t cells, uint32_t rhoCells, int32_t R, uint32_t minimumVotes,
                         uint32_t span, uint32_t stepsPerDegree, uint32_t cap, bool invert,
                         const uint32_t* rowBand = nullptr);
// As above over the first sampleLimit in-image positions the register visits.
uint32_t HoughVoteOneBitSampled(const uint8_t* image, uint32_t width, uint32_t height, uint32_t rowStride,
                                uint32_t* accumulator, uint32_t cells, uint32_t rhoCells, int32_t R,
                                uint32_t minimumVotes, uint32_t span, uint32_t stepsPerDegree, uint32_t cap,
                                uint32_t sampleLimit, bool invert);

bool FindDeskewAngleOneBitImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height,
                               uint32_t rowStride, uint32_t minimumVotes, uint32_t stepsPerDegree,
                               uint32_t largestAngle, double* angle, int32_t* rhoIndex, uint32_t* votes,
                               uint32_t sampleLimit, uint32_t flags);

}  // namespace Rastergem
