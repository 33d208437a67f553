// Buffer utilities of the colour and tone subsystem that the core and the file
// formats call directly: row packing, flips, crops, colour masks, solid blends,
// depth conversions, border search, sub-pixel shift and normalised differences.
// Each takes the caller's error holder first, clears it and answers true on
// success; strides are in bytes unless a comment says otherwise. Operations
// that report progress do so at the caller's nesting level; those that run other
// operations raise the nesting counter around them so that only one reports.
#pragma once

#include <cstdint>

#include "core/thread_state.h"

namespace Rastergem {

// The corners of an image share no background colour.
inline constexpr uint32_t kRgNoCommonBackground = 88;

// ---- Row packing ----
bool Pack8BitRows(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                  uint32_t bitsPerPixel, uint32_t reserved = 0);
bool Pack8BitBufferImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                        uint8_t* dst, uint32_t bitsPerPixel, uint32_t perRow, uint32_t dstStride, uint32_t reserved = 0);
bool UnpackBufferTo8BitImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                            uint32_t bitsPerPixel, uint8_t* dst, uint32_t dstStride);
bool UnpackRowTo8Bit(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t reserved, uint32_t bitsPerPixel,
                     uint8_t* dst);

// ---- Flips and crops ----
bool VerticalFlipImageImpl(uint32_t& code, uint8_t* image, uint32_t rowBytes, uint32_t height);
bool FlipHorizontal1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride);
bool CropImageImpl(uint32_t& code, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                   uint32_t bytesPerPixel, uint32_t left, uint32_t top, uint32_t cropWidth, uint32_t cropHeight,
                   uint32_t srcStride, uint32_t dstStride);
bool Crop1BitImpl(uint32_t& code, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t left,
                  uint32_t top, uint32_t cropWidth, uint32_t cropHeight, uint32_t srcStride, uint32_t dstStride,
                  uint32_t reserved = 0);

// ---- Red/blue and depth conversions ----
// Copies count 3-byte pixels exchanging bytes 0 and 2 (source and destination may be equal).
void SwapRedBlueRow(uint32_t& ignored, const uint8_t* src, uint8_t* dst, uint32_t count);
bool RGBToBGRImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride);
bool RGBToRGBAImpl(uint32_t& code, const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rgbStride,
                   uint32_t rgbaStride, uint8_t alpha, uint8_t* rgba);
bool Convert8BitToRGBImpl(uint32_t& code, const uint8_t* indices, uint8_t* rgb, uint32_t width, uint32_t height,
                          uint32_t indexStride, uint32_t rgbStride, uint32_t colours, const RGBQuad* table,
                          uint32_t flags);
// As Convert8BitToRGBImpl with a fourth byte: 255 under flags bit 1, else the entry's fourth byte.
bool Convert8BitToRGBAImpl(uint32_t& code, const uint8_t* indices, uint8_t* rgba, uint32_t width, uint32_t height,
                           uint32_t indexStride, uint32_t rgbaStride, uint32_t colours, const RGBQuad* table,
                           uint32_t flags);
bool RGB24ToRGB16Impl(uint32_t& code, const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rgbStride,
                      uint16_t* out, uint32_t outStride, uint32_t format555, uint32_t topBit);

// ---- Masks and blends ----
bool ColorsWithinTolerance(uint32_t a, uint32_t b, uint32_t tolerance);
bool Create1BitMaskFromColorImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height,
                                 uint32_t stride, uint8_t* mask, uint32_t maskStride, uint8_t value,
                                 uint32_t reserved = 0);
bool Create8BitMaskFromColorImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height,
                                 uint32_t bytesPerPixel, uint32_t stride, uint8_t* mask, uint32_t maskStride,
                                 uint32_t colour, uint32_t tolerance, uint8_t markValue, uint32_t flags);
bool SetColorFrom1BitMaskImpl(uint32_t& code, const uint8_t* mask, uint32_t width, uint32_t height,
                              uint32_t maskStride, uint8_t* image, uint32_t imageStride, uint8_t value);
bool BlendSolidColorImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                         uint32_t colour, double opacity, uint32_t flags);

// ---- Arithmetic ----
// stride counts doubles.
bool DoubleArrayOffsetImpl(uint32_t& code, double* values, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t stride, const double* offsets, const double* scales, const double* minima,
                           const double* maxima);
bool FindNormalizedDifferenceImpl(uint32_t& code, uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t width,
                                  uint32_t height, double low, double high, double minimumSum);
bool NormalizedDifferenceImageImpl(uint32_t& code, const uint8_t* a, uint32_t width, uint32_t height,
                                   uint32_t bytesPerPixel, uint32_t stride, const uint8_t* b, uint8_t* out);

// ---- Border search and shifts ----
// Rectangle {left, top, right, bottom}, inclusive.
bool GetBorder1BitImpl(uint32_t& code, const uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride,
                       uint32_t borderBit, uint32_t ignored, uint32_t* rect);
// flags bit 0: colour is the background (else the corners decide); bit 1: exchange its bytes 0 and 2.
bool GetBorderImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                   uint32_t stride, const RGBQuad* palette, uint32_t tolerance, uint32_t colour, uint32_t flags,
                   uint32_t* rect);
// The output is one pixel wider (horizontal) or taller (flags bit 0: vertical).
bool ShiftImageSubPixelImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                            uint32_t bytesPerPixel, uint8_t* dst, uint32_t dstStride, double shift,
                            uint32_t fillColour, uint32_t flags);

}  // namespace Rastergem
