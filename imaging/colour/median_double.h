// The median filter of double images: an ordered window walked in a snake
// through each row band, the bands shared out to the worker pool.
#pragma once

#include <cstdint>

#include "core/pool.h"

namespace Rastergem {

bool MedianFilterImageImpl(uint32_t& code, const double* src, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t srcStride, double* dst, uint32_t dstStride, uint32_t window, double ignored,
                           int64_t ignoredValue, uint32_t flags);
// The rows of the band (all rows without one); false with code 5 for a null buffer.
bool MedianFilterRowsDouble(const double* src, uint32_t width, uint32_t height, double* dst, uint32_t channels,
                            uint32_t srcStride, uint32_t dstStride, uint32_t window, int32_t ignored,
                            double ignoredValue, uint32_t flags, const JobRect* band, uint32_t& code);

// One row band of the double median on a pool worker.
struct doubleMedianFilterStruct : CRGThreadData {
    const double* input = nullptr;
    uint32_t width = 0, height = 0, channels = 0, inputStride = 0;
    double* output = nullptr;
    uint32_t outputStride = 0, window = 0;
    int32_t unusedInt = 0;
    double unusedDouble = 0.0;
    uint32_t flags = 0;
    const JobRect* band = nullptr;
};
void MedianFilterJobProc(CRGThreadData* job);

}  // namespace Rastergem
