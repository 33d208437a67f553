// Adaptive unsharp mask for 8- and 16-bit images: directional differences summed
// around mid-grey into one high-pass image; pixels move by amount x response only
// where the response passes the threshold. The engine of the filter family's export.
#pragma once

#include <cstdint>

namespace Rastergem {

struct AdaptiveUsmRecord {
    uint32_t max;  // 255 or 65535
    uint32_t min;  // 0
    uint32_t error = 0;
};

// mode 0: left and right, 1: the four axis directions, 2: all eight; flags bit 2
// leaves channel 3 unwritten. Strides count elements.
template <class T>
bool AdaptiveUnsharpMaskImpl(AdaptiveUsmRecord& op, const T* input, uint32_t width, uint32_t height,
                             uint32_t channels, uint32_t inputStride, uint32_t outputStride, T* output,
                             uint32_t threshold, double amount, uint32_t mode, uint32_t flags);

}  // namespace Rastergem
