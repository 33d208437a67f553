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
// Every sample's response to a kw x kh kernel (rows first, halves kw / 2 and kh / 2,
// so even sizes act as the next odd one; not mirrored), edge samples repeated.
// Signed: clamp(sum, -max, max) x 0.5 + (max >> 1); else sum x scale; then held to
// 0..max and truncated. Always true; a height of 0 writes nothing.
template <class T>
bool ConvolveWithReplicatedEdges(AdaptiveUsmRecord& op, const T* input, uint32_t width, uint32_t height,
                                 uint32_t channels, T* output, uint32_t inputStride, uint32_t outputStride,
                                 uint32_t kw, uint32_t kh, const double* kernel, double scale, bool isSigned);

template <class T>
bool AdaptiveUnsharpMaskImpl(AdaptiveUsmRecord& op, const T* input, uint32_t width, uint32_t height,
                             uint32_t channels, uint32_t inputStride, uint32_t outputStride, T* output,
                             uint32_t threshold, double amount, uint32_t mode, uint32_t flags);

}  // namespace Rastergem
