// Rank and point filters for noise removal: the running-histogram median
// (with the dust-and-scratches threshold rule), the 1-bit majority filter and
// the integer threshold filters.
#pragma once

#include <cstdint>

namespace Rastergem {

// The engines' operation object: the highest sample value and the error code.
struct RankFilterRecord {
    uint32_t highest;
    uint32_t error = 0;
};

bool MedianFilterU8Impl(RankFilterRecord& op, const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                        uint32_t channels, uint32_t srcStride, uint32_t dstStride, uint32_t window, int32_t threshold,
                        double amount, uint32_t flags);
bool MedianFilterU16Impl(RankFilterRecord& op, const uint16_t* src, uint32_t width, uint32_t height, uint16_t* dst,
                         uint32_t channels, uint32_t srcStride, uint32_t dstStride, uint32_t window,
                         int32_t threshold, double amount, uint32_t flags);
bool MedianFilter1BitImpl(RankFilterRecord& op, const uint8_t* src, uint32_t width, uint32_t height,
                          uint32_t srcStride, uint8_t* dst, uint32_t dstStride, uint32_t window);
// The value of rank (count - 1) / 2 in ascending order; reorders the array.
int32_t QuickSelectMedian(int32_t* values, uint32_t count);
bool ThresholdFilterU8Impl(RankFilterRecord& op, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t stride, uint32_t low, uint32_t high, uint32_t flags);
bool ThresholdFilterU16Impl(RankFilterRecord& op, uint16_t* image, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, uint32_t low, uint32_t high, uint32_t flags);

}  // namespace Rastergem
