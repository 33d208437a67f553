// Deinterlacing of 8-bit frames in place, and the collapse of one field into a
// half-height image.
#pragma once

#include <cstdint>

namespace Rastergem {

// flags & 3: 0 duplicate, 1 interpolate, 2 resample both fields and blend, 3 average
// pairs; bit 2 keeps the even field (methods 0, 1); flags & 28 the resampler (method 2).
bool DeinterlaceImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t rowStride, uint32_t flags);
// Output rows packed (width x channels bytes apart); flags bit 2 takes the odd field.
bool DeinterlaceCollapseImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height,
                             uint32_t channels, uint32_t rowStride, uint8_t* output, uint32_t flags);

}  // namespace Rastergem
