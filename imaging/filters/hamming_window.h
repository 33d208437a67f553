// The Hamming window applied in place: every selected sample becomes
// w(x, width) x sample x w(y, height), w(i, n) = 0.54 - 0.46 cos(2 pi i / (n - 1)).
#pragma once

#include <cstdint>

namespace Rastergem {

// 8-bit: the product truncated. A side of one pixel has weight 1 (nothing to taper).
bool ApplyWindowImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, uint32_t channelMask);
// 16-bit truncates, float and double store the product. Stride in elements.
template <class T>
bool ApplyHammingWindow(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t channels,
                        uint32_t stride, uint32_t channelMask);

}  // namespace Rastergem
