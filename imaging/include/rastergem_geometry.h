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

/* Resize of a packed DIB (40-byte header, colour table, bottom-up rows) of 1, 4, 8,
 * 24 or 32 bits into a new packed DIB of the same depth and table, freed by the
 * caller with GlobalFree. Returns 1 whenever the thread has a record: the result
 * slot (null on failure) and the recorded error tell the outcome. */
RG_EXPORT uint32_t RG_CALL _rg6_ResizeDIB(const void* dib, uint32_t newWidth, uint32_t newHeight, RGHGLOBAL* result,
                                          uint32_t method, uint32_t flags);

/* Displacement transforms: each calling thread keeps a list of them; the adding
 * exports append one laid out for a width x height image, the pass renders an
 * image through the whole list (first added first). Angles in degrees. */
typedef int32_t(RG_CALL* RGUserTransformCallback)(double x, double y, double* srcX, double* srcY, RGUserValue user);
RG_EXPORT void RG_CALL _rg6_ClearAllTransforms(void);
RG_EXPORT uint32_t RG_CALL _rg6_GetTransformDimensions(int32_t width, int32_t height, double* minX, double* minY,
                                                       double* maxX, double* maxY);
RG_EXPORT uint32_t RG_CALL _rg6_AddBumpMapDisplacementTransform(uint32_t width, uint32_t height, double amount,
                                                                const uint8_t* bumpMap, uint32_t mapWidth,
                                                                uint32_t mapHeight);
/* mode 0 rows, 1 columns, 2 both */
RG_EXPORT uint32_t RG_CALL _rg6_AddEllipticalTransform(uint32_t width, uint32_t height, double radiusX,
                                                       double radiusY, int32_t left, int32_t top, int32_t mode);
RG_EXPORT uint32_t RG_CALL _rg6_AddGlassBlockTransform(uint32_t width, uint32_t height, uint32_t blockWidth,
                                                       uint32_t blockHeight, uint32_t bevelWidth, uint32_t bevelShift,
                                                       uint32_t bevelFlag, double blend, double noiseScale,
                                                       double noiseStrength);
RG_EXPORT uint32_t RG_CALL _rg6_AddLensTransform(uint32_t width, uint32_t height, double radius, int32_t offsetX,
                                                 int32_t offsetY);
RG_EXPORT uint32_t RG_CALL _rg6_AddLineSliceTransform(uint32_t width, uint32_t height, int32_t lineStart,
                                                      int32_t lineEnd, uint32_t direction);
RG_EXPORT uint32_t RG_CALL _rg6_AddMarbleTransform(uint32_t width, uint32_t height, double turbulence, double scaleX,
                                                   double scaleY);
/* wrap: 0 none, 1 both axes, 2 x only, 3 y only */
RG_EXPORT uint32_t RG_CALL _rg6_AddOffsetTransform(uint32_t width, uint32_t height, double offsetX, double offsetY,
                                                   uint32_t wrap);
RG_EXPORT uint32_t RG_CALL _rg6_AddPerlinDisplacementTransform(uint32_t width, uint32_t height, double amount,
                                                               double scaleX, double scaleY);
RG_EXPORT uint32_t RG_CALL _rg6_AddPinchTransform(uint32_t width, uint32_t height, double radius, double strength,
                                                  int32_t offsetX, int32_t offsetY);
/* falloff 0..5 */
RG_EXPORT uint32_t RG_CALL _rg6_AddPointAttractorTransform(uint32_t width, uint32_t height, double strength,
                                                           int32_t offsetX, int32_t offsetY, uint32_t falloff,
                                                           double factor);
/* points: count (x, y) pairs */
RG_EXPORT uint32_t RG_CALL _rg6_AddPolygonTransform(uint32_t width, uint32_t height, const int32_t* points,
                                                    uint32_t count, uint32_t mode);
RG_EXPORT uint32_t RG_CALL _rg6_AddRandomTransform(uint32_t width, uint32_t height, double amount);
/* falloff: 0 none, 1 linear, 2 quadratic, 3 sine, 4 cosine */
RG_EXPORT uint32_t RG_CALL _rg6_AddRippleTransform(uint32_t width, uint32_t height, double radius, double amplitude,
                                                   double waves, double offsetX, double offsetY, uint32_t falloff);
RG_EXPORT uint32_t RG_CALL _rg6_AddSpinTransform(uint32_t width, uint32_t height, double radius, double angle,
                                                 int32_t offsetX, int32_t offsetY);
RG_EXPORT uint32_t RG_CALL _rg6_AddSpinWaveTransform(uint32_t width, uint32_t height, double radius, double angle,
                                                     double frequency, int32_t offsetX, int32_t offsetY);
/* The callback may be called from the library's worker threads at once. */
RG_EXPORT uint32_t RG_CALL _rg6_AddUserTransform(uint32_t width, uint32_t height, RGUserTransformCallback callback,
                                                 RGUserValue user);
/* direction 0..3 */
RG_EXPORT uint32_t RG_CALL _rg6_AddWaveTransform(uint32_t width, uint32_t height, double amplitudePercent,
                                                 double waves, uint32_t direction);
RG_EXPORT uint32_t RG_CALL _rg6_AddWowTransform(uint32_t width, uint32_t height, double radius, uint32_t mode);
/* direction 0 columns, 1 rows */
RG_EXPORT uint32_t RG_CALL _rg6_AddZigZagTransform(uint32_t width, uint32_t height, double amountPercent,
                                                   int32_t count, uint32_t direction);
/* mode: bits 0-1 0 nearest, 1 bilinear, 2 bicubic, 3 none; 4 keep the output outside
 * the source; 8 clamp positions to the image. flags & 0x600 == 0x400: double samples
 * (strides count doubles); otherwise bytes. */
RG_EXPORT uint32_t RG_CALL _rg6_TransformProcess(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                                 uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t mode,
                                                 const void* background, uint32_t flags);

/* Narrows (delta < 0) or widens (delta > 0) a 3- or 4-channel image by |delta| vertical
 * seams of least energy; mask (one byte a pixel, 128 neutral, may be null) raises or lowers
 * the cost; penalty (low 16 bits) is added around each inserted seam; flags bit 0 computes
 * the cost on the calling thread instead of two workers. Width and height at least 3, the
 * final width above 3; the output (final width x channels a row at least) is written only
 * when every seam succeeded. Reports progress after each seam. */
RG_EXPORT RGBOOL RG_CALL _rg6_SeamCarve(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                        uint32_t stride, const uint8_t* mask, uint32_t maskStride, uint8_t* out,
                                        uint32_t outStride, int32_t delta, uint32_t penalty, uint32_t flags);

#endif
