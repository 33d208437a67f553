// The Sobel gradient magnitude into a wider output type: per selected channel,
// or (flags 0x100) one magnitude per pixel from the gradients of the first three
// channels averaged. Edge samples repeat. Tall images run in row bands on the
// worker pool (0x100000 keeps them on the calling thread).
#pragma once

#include <cstdint>

#include "core/pool.h"

namespace Rastergem {

inline constexpr uint32_t kSobelColour = 0x100;

// In, Out: input and output samples; A: the arithmetic of the gradients.
template <class In, class Out, class A>
class CRGSobelFilter {
public:
    Out highest;
    uint32_t error = 0;

    CRGSobelFilter();
    // Strides count samples of each buffer's own type.
    bool Filter(const In* input, uint32_t width, uint32_t height, uint32_t channels, uint32_t inputStride, Out* output,
                uint32_t outputStride, uint32_t flags);
    bool ChannelKernel(const In* input, uint32_t width, uint32_t height, uint32_t channels, uint32_t inputStride,
                       Out* output, uint32_t outputStride, const JobRect* band, uint32_t flags);
    bool ColorKernel(const In* input, uint32_t width, uint32_t height, uint32_t channels, uint32_t inputStride,
                     Out* output, uint32_t outputStride, const JobRect* band);
};

}  // namespace Rastergem
