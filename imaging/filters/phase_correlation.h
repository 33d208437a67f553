// The integer shift between two one-channel images by phase correlation.
#pragma once

#include <cstdint>

namespace Rastergem {

// (dx, dy) carries the second image onto the first: first(x, y) = second(x - dx, y - dy).
// Strides in elements; flags bit 0 windows both images first.
template <class T>
bool DetermineImageTranslationImpl(uint32_t& code, const T* first, uint32_t firstWidth, uint32_t firstHeight,
                                   uint32_t firstStride, const T* second, uint32_t secondWidth, uint32_t secondHeight,
                                   uint32_t secondStride, double& peakX, double& peakY, double& peakValue,
                                   int32_t& dx, int32_t& dy, uint32_t flags);

}  // namespace Rastergem
