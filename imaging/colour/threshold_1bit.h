// Grey to packed 1-bit images by a chosen threshold method.
#pragma once

#include <cstdint>

namespace Rastergem {

// mode 0..13 picks the threshold (above 13: every pixel 1); a pixel becomes 1 when
// its grey is at least T + 1 (at most 255). thresholdOnly: only reported is written.
bool GrayscaleTo1BitImpl(uint32_t& code, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                         uint32_t stride, uint32_t outStride, uint32_t mode, uint32_t arg, uint32_t flags,
                         uint8_t thresholdOnly, uint8_t& reported);

}  // namespace Rastergem
