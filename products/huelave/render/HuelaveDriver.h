// Huelave's render driver and its own rules as pure functions.
#pragma once

#include "products/huelave/engine/HuelaveColour.h"
#include "products/huelave/render/HuelaveCorrection.h"

#include <cstdint>

// One source component moved by Adjust Cast (a, -100..100), clamped to 0..255;
// a 0 becomes 1 in the manual sample mode.
int32_t HuelaveAdjustCastComponent(int32_t component, int32_t adjust, bool manualSampleMode);
// Track greys of the tone sliders (0..255).
int32_t HuelaveTrackGrey(int32_t ctl, int32_t value, bool manualContrast);
// The long text that names a colour-temperature value or an 8-bit hue.
int32_t HuelaveTemperatureNameText(int32_t kelvin);
int32_t HuelaveHueNameText(int32_t hue);
// The sample-area help text (210..214) for a measured source and the area's pixel count.
int32_t HuelaveSampleHelpText(const int32_t rgb[3], int64_t areaPixels);
// Whether an input pixel is unsuitable as a neutral reference (sixteen: 16-bit scale).
bool HuelaveUnsuitableNeutral(int32_t r, int32_t g, int32_t b, bool sixteen);
// The render-time readout of control 97 for t ms over the render area and the full image.
void HuelaveTimingText(char* out, int32_t size, int32_t ms, int64_t fullW, int64_t fullH, int64_t areaW, int64_t areaH);
