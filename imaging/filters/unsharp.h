// The unsharp mask: a Gaussian blur, then every selected sample pushed away
// from its blurred value where the difference exceeds a threshold.
#pragma once

#include <cstdint>

namespace Rastergem {

template <class T>
bool UnsharpMaskImageImpl(uint32_t& code, const T* src, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t srcStride, T* dst, uint32_t dstStride, uint32_t threshold, double amount,
                          double radius, uint32_t flags);

}  // namespace Rastergem
