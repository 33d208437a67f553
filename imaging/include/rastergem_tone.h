/* Rastergem60 exports of grey conversion, red/blue swaps and the grey to 1-bit
 * thresholds. Strides count samples of the type that bits 0x600 of the flags
 * select (0x200: 16-bit, anything else 8-bit); flags bit 0: sample 0 is blue. */
#ifndef RASTERGEM_TONE_H
#define RASTERGEM_TONE_H

#include "rastergem.h"

RG_EXPORT RGBOOL RG_CALL _rg6_ImageToGrayScale(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t rowStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ImageToGrayScaleWeighted(void* pixels, uint32_t width, uint32_t height,
                                                       uint32_t channels, uint32_t rowStride, double red,
                                                       double green, double blue, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ImageToGrayScaleSingle(const void* pixels, uint32_t width, uint32_t height,
                                                     uint32_t channels, uint32_t rowStride, void* grey,
                                                     uint32_t greyStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ImageToGrayScaleSingleWeighted(const void* pixels, uint32_t width, uint32_t height,
                                                             uint32_t channels, uint32_t rowStride, void* grey,
                                                             uint32_t greyStride, double red, double green,
                                                             double blue, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_RGBToBGR(void* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                       uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_RGBAToBGRA(void* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                         uint32_t flags);

/* mode 0..13 (see the library manual); 1 bit a pixel, first pixel in the top bit, rows padded to bytes */
RG_EXPORT RGBOOL RG_CALL _rg6_GrayscaleTo1Bit(const uint8_t* pixels, uint32_t width, uint32_t height,
                                              uint32_t rowStride, uint8_t* out, uint32_t outRowStride, uint32_t mode,
                                              uint32_t threshold, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_GetGrayscaleTo1BitThreshold(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                            uint32_t rowStride, uint32_t mode, uint32_t threshold,
                                                            uint32_t flags);

/* Palettes from RGB images and palette mapping. Palette entries are 4 bytes
 * {blue, green, red, unused}; flags bit 0: B,G,R pixels; bit 1: 4-byte pixels;
 * bit 2: octree instead of the colour cube. colours is clamped to 1..256. */
RG_EXPORT RGBOOL RG_CALL _rg6_Get8BitPaletteFromRGB(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                   uint32_t rowStride, uint32_t colours, void* palette,
                                                   uint32_t* count, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_QuantizeRGBTo8Bit(const uint8_t* pixels, uint32_t width, uint32_t height,
                                               uint32_t rowStride, uint8_t* indices, uint32_t outRowStride,
                                               uint32_t colours, void* palette, uint32_t ditherKind,
                                               uint8_t ditherLimit, uint32_t flags);
/* ditherKind non-zero: Floyd-Steinberg; 0: next pixel and pixel below. colours at most 256. */
RG_EXPORT RGBOOL RG_CALL _rg6_RGBTo8BitDithered(const uint8_t* pixels, uint32_t width, uint32_t height,
                                               uint32_t rowStride, uint8_t* indices, uint32_t outRowStride,
                                               uint32_t colours, const void* palette, uint32_t ditherKind,
                                               uint8_t ditherLimit, uint32_t flags);
/* flags bit 1 clear: grey <= threshold becomes 1; set: two-colour diffusion (bit 2: onto
 * black and white, else onto the image's two colours; bit 3: Floyd-Steinberg; the
 * threshold's low byte limits the error); 1 is the darker colour. */
RG_EXPORT RGBOOL RG_CALL _rg6_RGBTo1Bit(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                       uint8_t* out, uint32_t outRowStride, uint32_t threshold, uint32_t flags);
/* Median cut of 4-byte pixels with alpha (flags bit 0: B,G,R,A); translucent entries first. */
RG_EXPORT RGBOOL RG_CALL _rg6_QuantizeRGBATo8Bit(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                uint32_t rowStride, uint8_t* indices, uint32_t outRowStride,
                                                uint32_t colours, void* palette, uint32_t dither, uint32_t* count,
                                                uint32_t flags);

/* Depth and layout conversions; 16-bit strides count samples. bitsUsed 16: flags bit 0 takes the
 * first byte in memory, else the rounded high byte; 9..15: the top 8 of the used bits. */
RG_EXPORT RGBOOL RG_CALL _rg6_Convert16bpcTo8bpc(const uint16_t* src, uint32_t width, uint32_t height,
                                                uint32_t channels, uint32_t bitsUsed, uint32_t srcStride,
                                                uint8_t* dst, uint32_t dstStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_Convert8bpcTo16bpc(const uint8_t* src, uint32_t width, uint32_t height,
                                                uint32_t channels, uint32_t srcStride, uint16_t* dst,
                                                uint32_t dstStride);
/* palette entries {blue, green, red, fourth}; flags bit 0: write B,G,R; bit 1 (RGBA): alpha 255 */
RG_EXPORT RGBOOL RG_CALL _rg6_8BitToRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                       uint8_t* dst, uint32_t dstStride, uint32_t colours, const void* palette,
                                       uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_8BitToRGBA(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                        uint8_t* dst, uint32_t dstStride, uint32_t colours, const void* palette,
                                        uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_SwapByteOrderIn16bpcImage(uint16_t* image, uint32_t width, uint32_t height,
                                                       uint32_t channels, uint32_t stride, uint32_t ignored);

/* Colour questions. flags bit 0 of the count and unused search: 1 MiB map in two passes. */
RG_EXPORT uint32_t RG_CALL _rg6_CountImageColors(const uint8_t* image, uint32_t width, uint32_t height,
                                                 uint32_t bytesPerPixel, uint32_t rowStride, uint32_t flags);
/* adds one to counters[v] per pixel value v; the 256 counters are not cleared */
RG_EXPORT RGBOOL RG_CALL _rg6_FindColorsUsedIn8BitImage(const uint8_t* image, uint32_t width, uint32_t height,
                                                        uint32_t rowStride, uint32_t* counters);
/* the smallest byte0 | byte1 << 8 | byte2 << 16 not in the image; 0xFFFFFFFF when all occur */
RG_EXPORT uint32_t RG_CALL _rg6_FindFirstUnusedRGBColor(const uint8_t* image, uint32_t width, uint32_t height,
                                                        uint32_t bytesPerPixel, uint32_t rowStride, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_GetFirstNColorsInRGB(const uint8_t* image, uint32_t width, uint32_t height,
                                                     uint32_t rowStride, uint32_t n, void* palette, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_RGBTo8BitBestFit(const uint8_t* image, uint32_t width, uint32_t height,
                                              uint32_t rowStride, uint8_t* out, uint32_t outRowStride,
                                              uint32_t colours, const void* palette, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_SwapPaletteEntriesIn8Bit(uint8_t* image, uint32_t width, uint32_t height,
                                                       void* palette, uint8_t a, uint8_t b);

/* Colour replacement. Colours: byte k matches pixel byte k; flags bit 0: bytes 0 and 2 exchanged;
 * bit 1: also write byte 3 (4 bytes a pixel); bit 2: exact 32-bit match; bit 3: 4-byte tolerance. */
RG_EXPORT RGBOOL RG_CALL _rg6_ColorReplaceImage(uint8_t* image, uint32_t width, uint32_t height,
                                               uint32_t bytesPerPixel, uint32_t rowStride, uint32_t oldColour,
                                               uint32_t newColour, uint32_t tolerance, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ColorReplaceImageRangeSpecified(uint8_t* image, uint32_t width, uint32_t height,
                                                             uint32_t bytesPerPixel, uint32_t rowStride,
                                                             const uint8_t* centre, const uint8_t* replacement,
                                                             const uint8_t* tolerances, uint8_t channelMask,
                                                             uint32_t ignored);
/* Corrections in place: red eye inside rect {left, top, right, bottom} (exclusive) of packed RGB rows. */
RG_EXPORT RGBOOL RG_CALL _rg6_ApplyRedEyeFilter(uint8_t* image, uint32_t width, uint32_t height, const uint32_t* rect,
                                               uint32_t saturationThreshold, int32_t hue);
RG_EXPORT RGBOOL RG_CALL _rg6_ModifyImageSaturation(uint8_t* image, uint32_t width, uint32_t height,
                                                   uint32_t bytesPerPixel, uint32_t rowStride, double factor);
/* flags bit 0: power curve S^(1/amount), else a bell-shaped boost of mid saturations */
RG_EXPORT RGBOOL RG_CALL _rg6_Vibrance(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                      uint32_t rowStride, double amount, uint32_t flags);
/* flags 0x200: 16-bit samples (stride in samples); bit 0: keep the mean level of the white */
RG_EXPORT RGBOOL RG_CALL _rg6_SimpleWhitePointCorrection(void* image, uint32_t width, uint32_t height,
                                                        uint32_t samplesPerPixel, uint32_t rowStride, uint16_t white0,
                                                        uint16_t white1, uint16_t white2, uint32_t flags);

/* Byte-wise logic over count bytes; out may be a or b. */
RG_EXPORT RGBOOL RG_CALL _rg6_IntersectBuffers(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count);
RG_EXPORT RGBOOL RG_CALL _rg6_UnionBuffers(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count);
RG_EXPORT RGBOOL RG_CALL _rg6_XORBuffers(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count);
RG_EXPORT RGBOOL RG_CALL _rg6_InvertBuffer(uint8_t* buffer, uint32_t count);
RG_EXPORT void RG_CALL _rg6_CopyInvertedBuffer(const uint8_t* src, uint8_t* dst, uint32_t count);
RG_EXPORT RGBOOL RG_CALL _rg6_IntersectRow1Bit(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t pixels);
/* channels selected by mask bit c move by (dx, dy); uncovered positions get the fill byte */
RG_EXPORT RGBOOL RG_CALL _rg6_ShiftImageChannels(const uint8_t* src, int32_t width, int32_t height, uint32_t channels,
                                                uint32_t srcStride, uint8_t* dst, uint32_t dstStride, int32_t dx,
                                                int32_t dy, uint8_t fill, uint32_t mask);

#endif
