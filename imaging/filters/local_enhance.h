// Local histogram-statistics enhancement of 8- and 16-bit images (the engine of
// _rg6_LocalHistogramEnhancement).
#pragma once

#include <cstdint>

namespace Rastergem {

struct LocalEnhanceParams {
    uint32_t window = 3;
    const double* mean = nullptr;       // per channel
    const double* deviation = nullptr;  // per channel
    double k0 = 0, k1 = 0, k2 = 0, gain = 1;
    uint32_t flags = 0;
};

// 0, 5 (arguments), 14 (cancelled after a row; the rows done stay written).
template <class T>
uint32_t LocalHistogramEnhancementImpl(const T* input, uint32_t width, uint32_t height, uint32_t channels,
                                       uint32_t inputStride, T* output, uint32_t outputStride,
                                       const LocalEnhanceParams& p);

}  // namespace Rastergem
