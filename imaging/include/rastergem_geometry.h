/* Rastergem60 geometry exports: resize, quarter turns, rotation, shear, reflection.
 * Strides count samples of the pixel type; flags & 0x600 selects it
 * (0 8-bit, 0x200 16-bit, 0x400 double, 0x600 float); 0x100000 keeps the work
 * on the calling thread. */
#ifndef RASTERGEM_GEOMETRY_H
#define RASTERGEM_GEOMETRY_H

#include "rastergem.h"

RG_EXPORT uint32_t RG_CALL _rg6_ResizeImage(const void* in, uint32_t inWidth, uint32_t inHeight, uint32_t inStride,
                                            void* out, uint32_t outWidth, uint32_t outHeight, uint32_t outStride,
                                            uint32_t channels, uint32_t method, uint32_t flags);
/* 1-bit images (leftmost pixel in the most significant bit), strides in bytes.
 * _rg6_ResizeImage1: method 14 coverage reduction (a bit is set when the
 * covered share x 255, truncated, exceeds threshold), 16 bilinear by majority.
 * _rg6_ResizeImage1To8Gray: 0..13 filter kernels, 14 coverage reduction, 16
 * bilinear; flags bit 0 makes set bits white (255), else black (0). */
RG_EXPORT uint32_t RG_CALL _rg6_ResizeImage1(const void* in, uint32_t inWidth, uint32_t inHeight, uint32_t inStride,
                                             void* out, uint32_t outWidth, uint32_t outHeight, uint32_t outStride,
                                             uint32_t threshold, uint32_t method, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_ResizeImage1To8Gray(const void* in, uint32_t inWidth, uint32_t inHeight,
                                                    uint32_t inStride, void* out, uint32_t outWidth,
                                                    uint32_t outHeight, uint32_t outStride, uint32_t method,
                                                    uint32_t flags);
/* Palette images, one index per byte, palette of 4-byte blue, green, red,
 * reserved entries; strides in bytes.
 * _rg6_ResizeImage8: 14 coverage reduction and 16 bilinear blend the entries'
 * colours and re-index to the nearest of the first min(count, 256) entries
 * (indices at or above the count read as black); 18 nearest neighbour.
 * _rg6_ResizeImage8To24: 0..13 filter kernels, 14, 16; 3 bytes out, blue first
 * with flags bit 0, else red first; the palette holds 256 entries. */
RG_EXPORT uint32_t RG_CALL _rg6_ResizeImage8(const void* in, uint32_t inWidth, uint32_t inHeight, uint32_t inStride,
                                             void* out, uint32_t outWidth, uint32_t outHeight, uint32_t outStride,
                                             const void* palette, uint32_t paletteCount, uint32_t method,
                                             uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_ResizeImage8To24(const void* in, uint32_t inWidth, uint32_t inHeight,
                                                 uint32_t inStride, void* out, uint32_t outWidth, uint32_t outHeight,
                                                 uint32_t outStride, const void* palette, uint32_t method,
                                                 uint32_t flags);
/* Doubles pixel art by the Scale2x rule; pixels are compared and copied as
 * whole units of bytesPerPixel bytes. The output holds 2 x height rows of
 * 2 x width pixels at outStride bytes. Error 1 for a null pointer. */
RG_EXPORT uint32_t RG_CALL _rg6_ResizeScale2X(const void* in, uint32_t width, uint32_t height, uint32_t inStride,
                                              int32_t bytesPerPixel, void* out, uint32_t outStride);
/* Bilinear resizes that keep a reserved value unmixed, strides in bytes.
 * _rg6_Resize8Masked: palette indices with one transparent index.
 * _rg6_ResizeImageMasked: 3 or 4 channels; pixels next to the mask colour
 * (bytes 0..2, and 3 with four channels unless flags bit 1) take the nearest
 * neighbour. Flags bit 3 with three channels: the separable variant, in which
 * a mask of 0xFFFFFFFF switches the test off. */
RG_EXPORT uint32_t RG_CALL _rg6_Resize8Masked(const void* in, uint32_t inWidth, uint32_t inHeight, uint32_t inStride,
                                              void* out, uint32_t outWidth, uint32_t outHeight, uint32_t outStride,
                                              const void* palette, uint32_t paletteCount, uint8_t transparentIndex);
RG_EXPORT uint32_t RG_CALL _rg6_ResizeImageMasked(const void* in, uint32_t inWidth, uint32_t inHeight,
                                                  uint32_t inStride, void* out, uint32_t outWidth, uint32_t outHeight,
                                                  uint32_t outStride, uint32_t maskColour, uint32_t channels,
                                                  uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_QuickRotateImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                                 void* dst, uint32_t dstStride, uint32_t code, uint32_t channels,
                                                 uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_QuickRotateImageInPlace(void* image, uint32_t width, uint32_t height, uint32_t code,
                                                        uint32_t channels, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_QuickRotate1Bit(const void* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                                void* dst, uint32_t dstStride, uint32_t code);
RG_EXPORT uint32_t RG_CALL _rg6_RotateImage(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t srcStride, void* dst, uint32_t dstStride, const void* palette,
                                            uint32_t paletteCount, double angle, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_RotateOneBitImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                                  void* dst, uint32_t dstStride, double angle, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_GetRotatedPixelSize(double angle, uint32_t width, uint32_t height,
                                                    uint32_t* rotatedWidth, uint32_t* rotatedHeight);
RG_EXPORT uint32_t RG_CALL _rg6_GetRotatedBufComponents(double angle, uint32_t width, uint32_t height,
                                                        uint32_t channels);
RG_EXPORT uint32_t RG_CALL _rg6_ShearImageX(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t srcStride, void* dst, int32_t shear, uint32_t dstStride,
                                            uint32_t background, uint32_t wholePixel, const void* palette,
                                            uint32_t paletteCount);
RG_EXPORT uint32_t RG_CALL _rg6_ShearImageY(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t srcStride, void* dst, int32_t shear, uint32_t dstStride,
                                            uint32_t background, uint32_t wholePixel, const void* palette,
                                            uint32_t paletteCount);
RG_EXPORT uint32_t RG_CALL _rg6_ShearOneBitX(const void* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                             void* dst, int32_t shear, uint32_t dstStride, uint32_t fill);
RG_EXPORT uint32_t RG_CALL _rg6_ShearOneBitY(const void* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                             void* dst, int32_t shear, uint32_t dstStride, uint32_t fill);
RG_EXPORT uint32_t RG_CALL _rg6_ReflectImage(const void* image, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride, void* out, uint32_t outStride, uint32_t reflectedRows,
                                             uint32_t reflectionHeight, double fadeStart, double fadeEnd,
                                             uint32_t tint, uint32_t fadeShape, double amount, uint32_t scale,
                                             uint32_t flags);

/* Polygon geometry and the perspective warp. A quadrilateral is eight int32
 * values, four (x, y) points whose outline runs point 0, 2, 3, 1. Method: 0
 * nearest, 1 bilinear, 2 bicubic, 3 elliptical weighted average (others: 1). */
RG_EXPORT RGBOOL RG_CALL _rg6_PolygonIsConvex(const int32_t* points, uint32_t count);
RG_EXPORT uint32_t RG_CALL _rg6_PolygonWarpGetPoint(const int32_t* first, const int32_t* second, const double* point,
                                                    double* result, uint32_t reserved);
RG_EXPORT RGBOOL RG_CALL _rg6_PolygonWarpImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                               void* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                                               const int32_t* srcQuad, const int32_t* dstQuad, uint32_t bitsPerPixel,
                                               const void* palette, uint32_t paletteCount, uint32_t method,
                                               uint32_t flags);

/* Push distortion of 8-bit images (1, 3 or 4 bytes per pixel): the pixel at the
 * target point shows the source at the grab point, falling off to the border of
 * a square of half-side twice their distance. Flags: 0x1 keeps the fourth
 * channel, 0x2 bicubic, 0x100000 no worker pool. */
RG_EXPORT uint32_t RG_CALL _rg6_PushImage(const void* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                          uint32_t stride, void* dst, const void* palette, uint32_t paletteCount,
                                          const int32_t* target, const int32_t* grab, uint32_t flags);

#endif
