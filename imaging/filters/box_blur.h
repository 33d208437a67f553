// Square-window box blur with an amount, and the Laplacian-style sharpen.
#pragma once

#include <cstdint>

namespace Rastergem {

// The engines' operation object: the highest sample value and the error code.
struct BoxFilterRecord {
    double highest;
    uint32_t error = 0;
};

#define RG_BOX_ENGINE(Name, T, Extra)                                                                       \
    bool Name(BoxFilterRecord& op, const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels, \
              uint32_t srcStride, uint32_t dstStride Extra);
#define RG_WINDOW_AMOUNT , uint32_t window, double amount, uint32_t flags
#define RG_FLAGS_ONLY , uint32_t flags
RG_BOX_ENGINE(BlurImageImpl, uint8_t, RG_WINDOW_AMOUNT)
RG_BOX_ENGINE(BlurImageU16Impl, uint16_t, RG_WINDOW_AMOUNT)
RG_BOX_ENGINE(SharpenImageImpl, uint8_t, RG_WINDOW_AMOUNT)
RG_BOX_ENGINE(SharpenImageU16Impl, uint16_t, RG_WINDOW_AMOUNT)
RG_BOX_ENGINE(BoxBlur3x3Impl, uint8_t, RG_FLAGS_ONLY)
RG_BOX_ENGINE(BoxBlur5x5Impl, uint8_t, RG_FLAGS_ONLY)
RG_BOX_ENGINE(BoxBlur3x3U16, uint16_t, RG_FLAGS_ONLY)
RG_BOX_ENGINE(BoxBlur5x5U16, uint16_t, RG_FLAGS_ONLY)
#undef RG_BOX_ENGINE
#undef RG_WINDOW_AMOUNT
#undef RG_FLAGS_ONLY

}  // namespace Rastergem
