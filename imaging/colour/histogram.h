// Histograms and channel statistics. Histograms are caller memory of
// M + 1 32-bit counts (M = 255 or 65535); each routine clears what it fills.
#pragma once

#include <cstdint>

namespace Rastergem {

// The typed operation object of the histogram and table engines.
template <class T>
struct TypedOp {
    uint32_t code = 0;
    static constexpr uint32_t kMax = sizeof(T) == 1 ? 255u : 65535u;
};

// Clears one histogram and counts channel c; false with 5 for null pointers.
template <class T>
bool CountChannelHistogramT(TypedOp<T>& op, const T* pixels, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, uint32_t c, uint32_t* histogram);
template <class T>
bool GetImageChannelHistogramsT(TypedOp<T>& op, const T* pixels, uint32_t width, uint32_t height,
                                uint32_t channels, uint32_t stride, uint32_t* const* histograms);
template <class T>
bool GetBrightnessHistogramT(TypedOp<T>& op, const T* pixels, uint32_t width, uint32_t height, uint32_t stride,
                             uint32_t flags, uint32_t* histogram);

bool GetImageChannelHistogramsDoubleImpl(uint32_t& code, const double* pixels, uint32_t width, uint32_t height,
                                         uint32_t channels, uint32_t stride, uint32_t* const* histograms,
                                         double* minimums, double* maximums, uint32_t bins, uint32_t rangeMode);
bool GetOneBitHistogramImpl(uint32_t& code, const uint8_t* rows, uint32_t width, uint32_t height, uint32_t stride,
                            uint32_t* histogram);
// Means of the untruncated samples; deviations of the samples truncated to integers.
bool FindImageStandardDeviationImpl(uint32_t& code, const double* pixels, uint32_t width, uint32_t height,
                                    uint32_t channels, uint32_t stride, double* deviations, double* means,
                                    uint32_t channelMask);

}  // namespace Rastergem
