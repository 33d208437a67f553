// Rotation engines: quarter turns (any sample type, in place, 1-bit) and
// rotation by any angle (nearest, bilinear, bicubic; 1-bit).
#pragma once

#include <cstdint>

#include "core/thread_state.h"

namespace Rastergem {

// Declares the engines that turn, shear and reflect images, as free functions on raw sample
// buffers. Each takes a code pointer first, then the source with its size, and all but one return
// int32_t. The sample type is part of the function name, and 1-bit images have entry points of
// their own without a channel count. Sizes for a rotation by any angle can be asked for
// separately, before an output buffer exists.
int32_t QuickRotateImageImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t srcStride,
                             uint8_t* dst, uint32_t dstStride, uint32_t rotation, uint32_t channels);
int32_t QuickRotateImageU16Impl(uint32_t* code, const uint16_t* src, uint32_t w, uint32_t h, uint32_t srcStride,
                                uint16_t* dst, uint32_t dstStride, uint32_t rotation, uint32_t channels);
int32_t QuickRotateImageFloatImpl(uint32_t* code, const float* src, uint32_t w, uint32_t h, uint32_t srcStride,
                                  float* dst, uint32_t dstStride, uint32_t rotation, uint32_t channels);
int32_t QuickRotateImageDoubleImpl(uint32_t* code, const double* src, uint32_t w, uint32_t h, uint32_t srcStride,
                                   double* dst, uint32_t dstStride, uint32_t rotation, uint32_t channels);
// One buffer is both source and result, and no stride is passed, so the row length has to follow
// from w, h and channels. A quarter turn of 3 x 2 pixels gives 2 x 3, the same number of samples,
// which is why one buffer can hold both.
int32_t QuickRotateImageInPlaceImpl(uint32_t* code, uint8_t* buf, uint32_t w, uint32_t h, uint32_t rotation,
                                    uint32_t channels);
int32_t QuickRotateImageInPlaceU16Impl(uint32_t* code, uint16_t* buf, uint32_t w, uint32_t h, uint32_t rotation,
                                       uint32_t channels);
int32_t QuickRotateImageInPlaceFloatImpl(uint32_t* code, float* buf, uint32_t w, uint32_t h, uint32_t rotation,
                                         uint32_t channels);
int32_t QuickRotateImageInPlaceDoubleImpl(uint32_t* code, double* buf, uint32_t w, uint32_t h, uint32_t rotation,
                                          uint32_t channels);
// The parameter order differs from the other quarter turns: dst comes before the size, and both
// strides come last, after rotation. Since these are all uint32_t, arguments in the wrong order
// still compile.
int32_t QuickRotate1BitImpl(uint32_t* code, const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h,
                            uint32_t rotation, uint32_t srcStride, uint32_t dstStride);

// Needs no pixels, only the angle and source size.
int32_t GetRotatedPixelSizeImpl(uint32_t* code, double angle, uint32_t w, uint32_t h, uint32_t* rw, uint32_t* rh);
// Takes the channel count as well, and returns its main result as an unsigned value, with a second
// one through rowSamples.
uint32_t GetRotatedBufComponentsImpl(uint32_t* code, double angle, uint32_t w, uint32_t h, uint32_t channels,
                                     uint32_t* rowSamples);

// The only any-angle form that takes a palette; the wider sample types have no such parameter. The
// output size is not passed either, so dst has to be large enough for the angle beforehand.
int32_t RotateImageImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t channels,
                        uint32_t srcStride, uint8_t* dst, uint32_t dstStride, const RGBQuad* palette,
                        uint32_t paletteCount, double angle, uint32_t flags);
int32_t RotateImageU16Impl(uint32_t* code, const uint16_t* src, uint32_t w, uint32_t h, uint32_t channels,
                           uint32_t srcStride, uint16_t* dst, uint32_t dstStride, double angle, uint32_t flags);
int32_t RotateImageFloatImpl(uint32_t* code, const float* src, uint32_t w, uint32_t h, uint32_t channels,
                             uint32_t srcStride, float* dst, uint32_t dstStride, double angle, uint32_t flags);
int32_t RotateImageDoubleImpl(uint32_t* code, const double* src, uint32_t w, uint32_t h, uint32_t channels,
                              uint32_t srcStride, double* dst, uint32_t dstStride, double angle, uint32_t flags);
// Has neither channels nor palette, but otherwise keeps the order of the multi-channel forms.
int32_t RotateOneBitImageImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t srcStride,
                              uint8_t* dst, uint32_t dstStride, double angle, uint32_t flags);

// shear is signed, so it can lean either way. It sits between dst and dstStride, unlike the angle
// of the rotations, which follows dstStride.
int32_t ShearImageXImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t srcStride, uint8_t* dst,
                        int32_t shear, uint32_t dstStride, uint32_t background, uint32_t wholePixel, uint32_t channels,
                        const RGBQuad* palette, uint32_t paletteCount);
// Same parameter list as the X form, so the compiler cannot tell a mixed-up axis.
int32_t ShearImageYImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t srcStride, uint8_t* dst,
                        int32_t shear, uint32_t dstStride, uint32_t background, uint32_t wholePixel, uint32_t channels,
                        const RGBQuad* palette, uint32_t paletteCount);
// A single fill value replaces the background, wholePixel, channels and palette parameters of the
// byte form.
int32_t ShearOneBitXImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t srcStride, uint8_t* dst,
                         int32_t shear, uint32_t dstStride, uint32_t fill);
int32_t ShearOneBitYImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t srcStride, uint8_t* dst,
                         int32_t shear, uint32_t dstStride, uint32_t fill);

// reflectedRows and reflectionHeight are separate neighbouring values of one type, as are tint and
// shape, so a swapped pair compiles unnoticed.
int32_t ReflectImageImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t channels,
                         uint32_t srcStride, uint8_t* dst, uint32_t dstStride, uint32_t reflectedRows,
                         uint32_t reflectionHeight, double fadeStart, double fadeEnd, uint32_t tint, uint32_t shape,
                         double amount, uint32_t scale, uint32_t flags);

}  // namespace Rastergem
