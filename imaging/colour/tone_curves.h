// Gamma and brightness/contrast tables built once and applied through the
// shared table engines (lut.h).
#pragma once

#include <cstdint>

namespace Rastergem {

struct CurvePoint {
    double x, y;
};

// Draws the segments between the points into curve[0..tableSize) as (x, y)
// pairs, y clamped to low..high. Points must rise in x; a segment that does
// not rise is left out, and x outside the table is clipped.
void SampleLinearCurve(const CurvePoint* points, uint32_t count, CurvePoint* curve, uint32_t tableSize, double low,
                       double high);

bool AdjustGammaImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, double gamma, uint32_t flags);
bool AdjustBrightnessContrastLinearImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height,
                                        double brightness, double contrast, uint32_t channels, uint32_t stride,
                                        uint32_t curveMode, uint32_t flags);
bool AdjustBrightnessContrastSplineImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height,
                                        double brightness, double contrast, double knee, uint32_t channels,
                                        uint32_t stride, uint32_t flags);

// Every sample v becomes 255 - v; with flags bit 0 (4 channels only) the fourth is left.
bool InvertImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, uint32_t flags);

}  // namespace Rastergem
