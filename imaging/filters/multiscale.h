// The undecimated wavelet pyramid behind the multiscale exports: [1 2 1] / 4
// smoothing with holes, on float planes, for 8-bit (offset details, clamped)
// and float (plain) samples.
#pragma once

#include <cstdint>

namespace Rastergem {

// output[i] = 2 in[i] + in[i - d] + in[i + d], indices reflected about the first
// and last sample (not repeated); d <= n / 2. The caller scales by 0.25.
void AtrousSmoothLine(float* output, const float* input, uint64_t step, uint32_t n, uint32_t d);

template <class T>
struct CRGMultiscaleT {
    uint32_t error = 0;
    // Each returns the error code: 0, 5 (arguments) or 1 (memory).
    uint32_t Decompose(const T* input, uint32_t width, uint32_t height, uint32_t inputStride, uint32_t levels,
                       T* const* layers, uint32_t layerStride);
    uint32_t Recompose(const T* const* layers, uint32_t width, uint32_t height, uint32_t layerStride, uint32_t count,
                       T* output, uint32_t outputStride);
    uint32_t Denoise(const T* input, uint32_t width, uint32_t height, uint32_t channels, uint32_t inputStride,
                     T* output, uint32_t outputStride, float noise, float falloff, uint32_t flags);
};

}  // namespace Rastergem
