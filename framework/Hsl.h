// RGB and HSL conversions: per component on the depth mode's full scale (255
// or 32640), in place with doubles for 16-bit pixels (0..32768) and in place
// with integers for 8-bit pixels.
#pragma once

#include <cstdint>

int32_t SetDepthMode(int32_t depth);
int32_t GetDepthMode();

// which: 0 hue, 1 saturation, other lightness. The cached forms are for the dialog's thread.
int32_t RgbToHslComponent(int32_t r, int32_t g, int32_t b, int32_t which);
int32_t RgbToHslComponentUncached(int32_t r, int32_t g, int32_t b, int32_t which);
// which: 0 red, 1 green, other blue.
int32_t HslToRgbComponent(int32_t h, int32_t s, int32_t l, int32_t which);
int32_t HslToRgbComponentUncached(int32_t h, int32_t s, int32_t l, int32_t which);

int32_t RgbToHslFloat(int32_t* r, int32_t* g, int32_t* b);
int32_t HslToRgbFloat(int32_t* h, int32_t* s, int32_t* l);
void RgbToHslInt(int32_t* r, int32_t* g, int32_t* b);
void HslToRgbInt(int32_t* h, int32_t* s, int32_t* l);
// The saturation and lightness alone, as RgbToHslFloat and RgbToHslInt give them.
void RgbToSatLightFloat(int32_t r, int32_t g, int32_t b, int32_t* s, int32_t* l);
void RgbToSatLightInt(int32_t r, int32_t g, int32_t b, int32_t* s, int32_t* l);
