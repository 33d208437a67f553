// Double-window modified trimmed mean for 8- and 16-bit images: the mean of the
// 5 x 5 values within q of the 3 x 3 median. The engine of the adaptive DW-MTM
// export of the filter family.
#pragma once

#include <cstdint>

namespace Rastergem {

struct AdaptiveFilterRecord {
    uint32_t largest;  // 255 or 65535
    uint32_t error = 0;
};

// q = a x b; bit c of flags selects channel c. Only the pixels two or more away from
// every border and the selected channels are written. Strides count elements.
template <class T>
bool AdaptiveDWMTMFilterImpl(AdaptiveFilterRecord& op, const T* input, uint32_t width, uint32_t height, T* output,
                             uint32_t channels, uint32_t inputStride, uint32_t outputStride, double a, double b,
                             uint32_t flags);

}  // namespace Rastergem
