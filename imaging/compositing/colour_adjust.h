// The 8-bit colour and detail adjustments behind the colour and tone exports:
// colour balance, tint rotation, automatic brightness, contrast mask, detail
// enhancement and the HSV colour-match mask. Each takes the caller's error holder
// first and returns true on success. Strides count bytes (doubles for HSV).
#pragma once

#include <cstdint>

#include "core/buffers.h"

namespace Rastergem {

// Shifts m (midtones), s (shadows), h (highlights) per channel, clamped to
// -128..128; k darkens (positive) or brightens the midtones. flags bit 0: the
// tables go to channels 3, 1, 2 and channel 0 is left.
bool AdjustImageColorBalanceImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height,
                                 uint32_t channels, uint32_t stride, int32_t m0, int32_t m1, int32_t m2, int32_t s0,
                                 int32_t s1, int32_t s2, int32_t h0, int32_t h1, int32_t h2, int32_t k,
                                 uint32_t flags);

// Rotates each pixel's colour-difference pair around its luma by angle degrees.
// flags bit 0: byte 0 is blue. Pixels are bytesPerPixel (at least 3) apart.
bool AdjustTintImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                    uint32_t stride, int32_t angle, uint32_t flags);

// R G B pixels moved by the change of their grey value when the grey plane is
// equalised between low and high (method 1) or stretched (other methods).
bool AutoBrightnessRGBImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                           uint32_t low, uint32_t high, uint32_t method);

// A blurred grey plane blended into the first three channels (mode 0 or 1;
// other modes leave the image).
bool ContrastMaskImageImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t stride, uint32_t mode, double sigma);

// The output receives the source with its fine detail strengthened: a high-pass
// of the source against its bilateral smoothing, laid over it. 3 channels.
bool EnhanceDetailsImpl(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& dst,
                        uint32_t window, double sigma);

// One mask byte per pixel of an HSV image (hue in degrees, then saturation and
// value). Modes 2..5 grade every pixel against the target; other modes grow a
// 4-connected region from the seed. flags bit 0: values 0..1 (mode 5); bit 1:
// region pixels marked 255 instead of 1.
bool GetHSVColorMatchMaskFromImageImpl(uint32_t& code, const double* hsv, uint32_t width, uint32_t height,
                                       uint32_t hsvStride, uint8_t* mask, uint32_t maskStride, uint32_t seedX,
                                       uint32_t seedY, double hue, double saturation, double value, uint32_t mode,
                                       double hueTolerance, double saturationTolerance, double valueTolerance,
                                       uint32_t flags);

}  // namespace Rastergem
