// Additive noise of the filters family that other families call directly.
#pragma once

#include <cstdint>

namespace Rastergem {

// The 8-bit exponential noise: every selected sample v becomes trunc(clamp(v + d, 0, 255)),
// d = (sin t x r)^2 + (cos t x r)^2 from two rand() draws (one per pixel when shared is
// non-zero, else one per selected channel). channelFlags bit c selects channel c.
// The stride counts bytes.
bool AddNoiseImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                  uint32_t stride, double amount, uint32_t shared, uint32_t channelFlags);

}  // namespace Rastergem
