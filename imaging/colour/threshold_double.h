// Clamping of the selected channels of a double image into [low, high].
#pragma once

#include <cstdint>

namespace Rastergem {

bool ThresholdFilterImpl(uint32_t& code, double* image, uint32_t width, uint32_t height, uint32_t channels,
                         uint32_t stride, double low, double high, uint32_t channelMask);

}  // namespace Rastergem
