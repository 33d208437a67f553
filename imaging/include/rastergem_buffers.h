/* Rastergem60: file-type detection, solid rectangles, packed DIBs and the
 * buffer and channel operations. Rectangles are four uint32 values {left, top,
 * right, bottom}; palettes are RGBQUAD entries {blue, green, red, 0}. */
#ifndef RASTERGEM_BUFFERS_H
#define RASTERGEM_BUFFERS_H

#include "rastergem.h"

/* ---- File-type detection: 0 unknown, 1 BMP ... 24 icon or cursor ---- */
RG_EXPORT uint32_t RG_CALL _rg6_GuessFileType(void* source);

/* ---- Solid rectangles ---- */
RG_EXPORT RGBOOL RG_CALL _rg6_FillSolidRect(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t rowStride, const uint32_t* rect, uint32_t colour, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_FillSolidRectSingleChannel(uint8_t* image, uint32_t width, uint32_t height,
                                                         uint32_t channels, uint32_t rowStride, const uint32_t* rect,
                                                         uint8_t value, uint32_t channelMask);
RG_EXPORT RGBOOL RG_CALL _rg6_FillSolidRect1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                                const uint32_t* rect, uint32_t value);

/* ---- Packed DIBs (global blocks; the caller frees them with GlobalFree) ---- */
RG_EXPORT RGHGLOBAL RG_CALL _rg6_RGBToDIB(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowStride,
                                          RGHGLOBAL dibBuffer);
RG_EXPORT RGHGLOBAL RG_CALL _rg6_RGBAToDIB(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t rowStride,
                                           RGHGLOBAL dibBuffer);
RG_EXPORT RGHGLOBAL RG_CALL _rg6_RGB16ToDIB(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                            RGHGLOBAL dibBuffer);
RG_EXPORT RGHGLOBAL RG_CALL _rg6_8BitToDIB(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                           uint32_t colours, uint32_t bitsPerPixel, const void* colorTable,
                                           RGHGLOBAL dibBuffer);
RG_EXPORT RGHGLOBAL RG_CALL _rg6_1BitToDIB(const uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                           const void* colorTable, RGHGLOBAL dibBuffer);
RG_EXPORT uint32_t RG_CALL _rg6_GetRGDIBSize(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t colours);
RG_EXPORT RGBOOL RG_CALL _rg6_DIBToRGB(const void* dib, uint8_t* out);
RG_EXPORT RGBOOL RG_CALL _rg6_DIBPartsToRGB(const void* bits, const void* header, const void* colorTable, uint8_t* out);
RG_EXPORT RGBOOL RG_CALL _rg6_DIBToRGBA(const void* dib, uint8_t alpha, uint8_t* out);
RG_EXPORT RGBOOL RG_CALL _rg6_DIBToColormapped(const void* dib, uint32_t bitDepth, uint32_t* colours,
                                               void* colorTableOut, uint8_t* pixelsOut);
RG_EXPORT RGBOOL RG_CALL _rg6_DIBWidth(const void* dib, int32_t* value);
RG_EXPORT RGBOOL RG_CALL _rg6_DIBHeight(const void* dib, int32_t* value);
RG_EXPORT RGBOOL RG_CALL _rg6_DIBBitCount(const void* dib, uint32_t* value);
RG_EXPORT uint8_t* RG_CALL _rg6_DIBPixelStart(const void* dib);
RG_EXPORT void* RG_CALL _rg6_GetDIBPalette(const void* dib, uint32_t* count);
RG_EXPORT uint32_t RG_CALL _rg6_GetDIBRowStride(uint32_t width, uint32_t bitsPerPixel);

/* ---- Channel operations: flags & 0x600 selects 0 8-bit, 0x200 16-bit, 0x400 double,
 *      0x600 float; strides count elements of that type ---- */
RG_EXPORT RGBOOL RG_CALL _rg6_SplitImage(const void* image, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t imageStride, void** planes, uint32_t planeStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_CombineImageChannels(const void* const* planes, uint32_t width, uint32_t height,
                                                   uint32_t channels, uint32_t planeStride, void* out,
                                                   uint32_t outStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_CopyImageChannel(const void* image, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t imageStride, void* out, uint32_t outStride, uint32_t channel,
                                               uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_SetImageChannel(const void* plane, uint32_t width, uint32_t height, uint32_t planeStride,
                                              void* image, uint32_t channels, uint32_t imageStride, uint32_t channel,
                                              uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ShuffleImageChannels(const void* image, uint32_t width, uint32_t height,
                                                   uint32_t channels, uint32_t imageStride, void* out,
                                                   uint32_t outStride, const uint8_t* map, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ReorderChannels(void* image, uint32_t width, uint32_t height, uint32_t channels,
                                              uint32_t imageStride, void* out, uint32_t outStride,
                                              const uint8_t* order, uint32_t orderCount, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_CombineRGBAndAToRGBA(const void* rgb, uint32_t width, uint32_t height,
                                                   uint32_t rgbStride, const void* alpha, uint32_t alphaStride,
                                                   void* out, uint32_t outStride, uint32_t defaultAlpha,
                                                   uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_SplitRGBAToRGBPlusA(const void* rgba, uint32_t width, uint32_t height,
                                                  uint32_t rgbaStride, void* rgbOut, uint32_t rgbStride,
                                                  void* alphaOut, uint32_t alphaStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_HorizontalFlipImage(void* image, uint32_t width, uint32_t height, uint32_t channels,
                                                  uint32_t rowStride, uint32_t flags);

/* ---- Buffer utilities (strides in bytes) ---- */
RG_EXPORT RGBOOL RG_CALL _rg6_CopyBuffer(const uint8_t* source, uint32_t sourceStride, uint32_t rows,
                                         uint32_t destinationStride, uint8_t* destination);
RG_EXPORT RGBOOL RG_CALL _rg6_VerticalFlipImage(uint8_t* image, uint32_t rowBytes, uint32_t height);
RG_EXPORT RGBOOL RG_CALL _rg6_CropImage(const uint8_t* image, uint32_t width, uint32_t height, uint32_t imageStride,
                                        uint8_t* out, uint32_t outStride, const uint32_t* rect,
                                        uint32_t bytesPerPixel);
RG_EXPORT RGBOOL RG_CALL _rg6_Crop1Bit(const uint8_t* bits, uint32_t width, uint32_t height, uint32_t bitsStride,
                                       uint8_t* out, uint32_t outStride, const uint32_t* rect);
RG_EXPORT RGBOOL RG_CALL _rg6_FlipHorizontal1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride);
RG_EXPORT RGBOOL RG_CALL _rg6_Pack8BitBuffer(const uint8_t* source, uint32_t width, uint32_t height,
                                             uint32_t sourceStride, uint8_t* destination, uint32_t bitsPerPixel,
                                             uint32_t perRow, uint32_t destinationStride, uint32_t reserved);
RG_EXPORT RGBOOL RG_CALL _rg6_UnpackBufferTo8Bit(const uint8_t* source, uint32_t width, uint32_t height,
                                                 uint32_t sourceStride, uint32_t bitsPerPixel, uint8_t* destination,
                                                 uint32_t destinationStride);
RG_EXPORT RGBOOL RG_CALL _rg6_RGBToRGBA(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rgbStride,
                                        uint8_t* out, uint32_t outStride, uint8_t alpha);
RG_EXPORT RGBOOL RG_CALL _rg6_RGB24ToRGB16(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rgbStride,
                                           uint16_t* out, uint32_t outStride, uint32_t format);
RG_EXPORT RGBOOL RG_CALL _rg6_Create1BitMaskFromColor(const uint8_t* image, uint32_t width, uint32_t height,
                                                      uint32_t rowStride, uint8_t* mask, uint32_t maskStride,
                                                      uint8_t value, uint32_t reserved);
RG_EXPORT RGBOOL RG_CALL _rg6_Create8BitMaskFromColor(const uint8_t* image, uint32_t width, uint32_t height,
                                                      uint32_t bytesPerPixel, uint32_t rowStride, uint8_t* mask,
                                                      uint32_t maskStride, uint32_t colour, uint32_t tolerance,
                                                      uint8_t maskValue, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_SetColorFrom1BitMask(const uint8_t* maskBits, uint32_t width, uint32_t height,
                                                   uint32_t maskStride, uint8_t* image, uint32_t imageStride,
                                                   uint8_t value, uint32_t reserved);
RG_EXPORT RGBOOL RG_CALL _rg6_BlendSolidColor(uint8_t* image, uint32_t width, uint32_t height, uint32_t rowStride,
                                              uint32_t colour, double opacity, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_AlphaBlendSolidColor(uint8_t* rgba, uint32_t width, uint32_t height, uint32_t rowStride,
                                                   uint32_t colour, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_DoubleArrayOffset(double* values, uint32_t width, uint32_t height, uint32_t channels,
                                                uint32_t stride, const double* offsets, const double* scales,
                                                const double* minima, const double* maxima);
RG_EXPORT RGBOOL RG_CALL _rg6_FindNormalizedDifference(const uint8_t* imageA, const uint8_t* imageB, uint32_t width,
                                                       uint32_t height, uint8_t* out, double low, double high,
                                                       double threshold);
RG_EXPORT RGBOOL RG_CALL _rg6_NormalizedDifferenceImage(const uint8_t* imageA, const uint8_t* imageB, uint32_t width,
                                                        uint32_t height, uint32_t channels, uint32_t stride,
                                                        uint8_t* out, uint32_t reserved);
RG_EXPORT RGBOOL RG_CALL _rg6_GetBorder(const uint8_t* image, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                        uint32_t rowStride, const void* colorTable, uint32_t tolerance,
                                        uint32_t borderColour, uint32_t* outRect, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ShiftImageSubPixel(const uint8_t* image, uint32_t width, uint32_t height,
                                                 uint32_t channels, uint32_t rowStride, uint8_t* out,
                                                 uint32_t outStride, double shift, uint32_t fillColour,
                                                 uint32_t flags);

#endif
