// The median filter of double images: an ordered window walked in a snake
// through each row band, the bands shared out to the worker pool.
#pragma once

#include <cstdint>

namespace Rastergem {

bool MedianFilterImageImpl(uint32_t& code, const double* src, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t srcStride, double* dst, uint32_t dstStride, uint32_t window, double ignored,
                           int64_t ignoredValue, uint32_t flags);
// Rows top .. bottom - 1 of the output; false with code 5 for a null buffer.
bool MedianFilterRowsDouble(const double* src, uint32_t width, uint32_t height, double* dst, uint32_t channels,
                            uint32_t srcStride, uint32_t dstStride, uint32_t window, int32_t ignored,
                            double ignoredValue, uint32_t flags, uint32_t top, uint32_t bottom, uint32_t& code);

}  // namespace Rastergem
