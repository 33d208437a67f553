// Canny edge detection of an 8-bit grey image: 0 on edge pixels, 255 elsewhere.
#pragma once

#include <cstdint>

namespace Rastergem {

// sigma, low and high are used as floats; flags bit 0 smooths with the recursive
// Gaussian engine instead of the sampled kernel. Reports five progress steps.
bool CannyEdgeDetectorImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                           uint8_t* edges, uint32_t outRowStride, double sigma, double low, double high,
                           uint32_t flags);

}  // namespace Rastergem
