// The direct bilateral filter of 8- and 16-bit interleaved images: every output
// sample is the mean of its square window weighted by distance and by difference
// of value from the centre sample, over the whole window or in two separable passes.
#pragma once

#include <cstdint>

namespace Rastergem {

inline constexpr uint32_t kBilateralSeparable = 0x100;

// Weight of a distance x: 1 triangle, 2 cosine, 3 box, any other type Gaussian.
double BilateralWeight(double x, double sigma, uint32_t type);

template <class T>
class CRGImgFilterT {
public:
    static constexpr int32_t kMax = sizeof(T) == 1 ? 255 : 65535;

    // Flags: bit c (c < 8) filters channel c (clear channels are not written),
    // 0x100 the separable kernel, 0x100000 keeps the work on the calling thread.
    // Strides count samples. The window is made odd; sigma serves both weights.
    bool BilateralFilter(const T* in, uint32_t width, uint32_t height, uint32_t channels, uint32_t inStride, T* out,
                         uint32_t outStride, uint32_t window, uint32_t weightType, double sigma, uint32_t flags);

    uint32_t code = 0;
};

}  // namespace Rastergem
