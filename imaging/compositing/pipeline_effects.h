// Artistic effects chained from the library's filters, blends and noise.
#pragma once

#include <cstdint>

#include "compositing/noise.h"

namespace Rastergem {

// Gauzy's mode-1 ramp: trunc(255 - 255 e^max(i - 128, 0)), e = 0.97 + 0.03 detail.
uint8_t GauzyRampEntry(uint32_t i, double detail);
bool GauzyImageImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels,
                    uint32_t srcStride, uint8_t* out, uint32_t outStride, double blurAmount, double detailAmount,
                    double mixAmount, uint32_t mode);
bool ScribbleImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                  uint8_t* out, uint32_t outStride, uint32_t preFilter, uint32_t order, uint32_t lineOpacity);
// Noise scale and window by density.
void StippleSettings(uint32_t density, double& scale, uint32_t& window);
// noise null: a new Perlin object from the calling thread's generator.
bool StippleImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels,
                 uint32_t srcStride, uint8_t* out, uint32_t outStride, uint32_t density, uint32_t filterKind,
                 uint32_t options, CRGPerlinBase* noise);
bool WatercolorTintRGBImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                           uint8_t* out, uint32_t outStride, double softness, uint32_t options);

}  // namespace Rastergem
