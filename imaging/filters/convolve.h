// Convolution with a caller's kernel of doubles, one engine per sample type.
#pragma once

#include <cstdint>

namespace Rastergem {

// The engines' operation object: the sample type's bounds and the error code.
struct ConvolveRecord {
    double highest;
    double lowest;
    uint32_t error = 0;
};
template <class T>
ConvolveRecord ConvolveRecordFor();

#define RG_CONVOLVE_ENGINE(Name, T)                                                                            \
    bool Name(ConvolveRecord& op, const T* src, T* dst, uint32_t width, uint32_t height, uint32_t channels,     \
              uint32_t srcStride, uint32_t dstStride, uint32_t kernelWidth, uint32_t kernelHeight,             \
              const double* kernel, double scale, uint32_t mode, uint32_t flags);
RG_CONVOLVE_ENGINE(ConvolveImpl, uint8_t)
RG_CONVOLVE_ENGINE(ConvolveU16Impl, uint16_t)
RG_CONVOLVE_ENGINE(ConvolveFloatImpl, float)
RG_CONVOLVE_ENGINE(ConvolveDoubleImpl, double)
#undef RG_CONVOLVE_ENGINE

}  // namespace Rastergem
