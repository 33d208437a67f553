// Crackle and fingerprint: grey morphology chained with sharpening or convolution.
#pragma once

#include <cstdint>

namespace Rastergem {

// Windows above this would make the fingerprint's kernel and its convolution unbounded.
inline constexpr uint32_t kMaxFingerprintWindow = 255;
// Sigmas beyond this blur any image flat already.
inline constexpr double kMaxFingerprintSigma = 10000.0;

// Operation 0 opening, 1 top-hat, 2 closing, 3 dilation, 4 erosion (7 x 7 ones); above 4:
// false with code 0. options bit 0: the wide brightness range of the equalisation.
bool CrackleRGBImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                    uint8_t* out, uint32_t outStride, uint32_t operation, int32_t strength, uint32_t options);
// The fingerprint's window: odd, at least 3.
uint32_t FingerprintWindow(uint32_t window);
// options bit 0: dilation instead of erosion.
bool FingerprintImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                     uint8_t* out, uint32_t outStride, double smoothing, uint32_t window, uint32_t options);

}  // namespace Rastergem
