/* Rastergem60 exports of the compositing family: the blend-mode overlay, alpha
 * blends, colour through masks, bit-level, palette, RGB and chroma-key overlays.
 * Strides count bytes unless an export says otherwise. */
#ifndef RASTERGEM_COMPOSITING_H
#define RASTERGEM_COMPOSITING_H

#include "rastergem.h"

/* Lays top onto bottom at (x, y) with a blend mode and an opacity. Both images have
 * `channels` samples a pixel of the element type that flags bits 0x600 select
 * (0 8-bit, 0x200 16-bit, 0x400 double, 0x600 float); strides count samples. */
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayImage(void* bottom, uint32_t width, uint32_t height, uint32_t channels,
                                           uint32_t stride, const void* top, uint32_t topWidth, uint32_t topHeight,
                                           uint32_t topStride, int32_t x, int32_t y, double opacity, double param,
                                           uint32_t mode, uint32_t flags);

/* Grey (value, weight) top pixels onto a grey bottom (flags bit 0: 2 bytes a bottom pixel). */
RG_EXPORT RGBOOL RG_CALL _rg6_AlphaBlend8BitGray(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                                 const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                                 uint32_t topStride, int32_t x, int32_t y, uint32_t flags);
/* An RGB top through its mask (topWidth bytes a row) at an opacity onto an RGB bottom. */
RG_EXPORT RGBOOL RG_CALL _rg6_AlphaBlendRGB(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                            const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                            uint32_t topStride, const uint8_t* mask, int32_t x, int32_t y,
                                            double opacity);
/* An RGBA top by its alpha onto an RGB or RGBA bottom. alphaMode: 1 take, 2 maximum,
 * 3 add, 4 over, 5 union, others keep the bottom alpha. flags 0x100000: off the pool. */
RG_EXPORT RGBOOL RG_CALL _rg6_AlphaBlendRGBA(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride, const uint8_t* top, uint32_t topWidth,
                                             uint32_t topHeight, uint32_t topStride, int32_t x, int32_t y,
                                             double opacity, uint32_t alphaMode, uint32_t flags);
/* A colour through an 8-bit mask placed at (x, y); flags 0x01 exchanges R and B, the
 * highest of the bits 0x40 .. 0x02 picks the rule. 1, 3 and 4 channels are changed. */
RG_EXPORT RGBOOL RG_CALL _rg6_AlphaBlendColor(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                              uint32_t stride, const uint8_t* mask, uint32_t maskWidth,
                                              uint32_t maskHeight, uint32_t maskStride, uint32_t colour, int32_t x,
                                              int32_t y, uint32_t flags);
/* A colour over the rectangle {left, top, right, bottom} at an opacity; on 4 channels
 * the alpha becomes the colour's (flags 0x02 keep it, 0x04 mix it). */
RG_EXPORT RGBOOL RG_CALL _rg6_FillTransparentRectOnImage(uint8_t* image, uint32_t width, uint32_t height,
                                                         uint32_t channels, uint32_t stride, const int32_t* rect,
                                                         uint32_t colour, double opacity, uint32_t flags);
/* A width x height mask (rows of width bytes) fading from 0 at the border to 255,
 * over height x fraction pixels; 0 < fraction < 0.5. */
RG_EXPORT RGBOOL RG_CALL _rg6_MakeRectFadeMask(uint8_t* mask, uint32_t width, uint32_t height, double fraction);
/* A 1-bit top onto a 1-bit bottom (most significant bit first). rop 1..6: AND, OR,
 * XOR, NOR, NAND, XNOR (bit 0x08 upside down); rop 0: flags 0x01 clear copy, 0x01|0x02
 * set only, 0x01 clear only, 0x08 upside down. */
RG_EXPORT RGBOOL RG_CALL _rg6_Overlay1Bit(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                          const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                          uint32_t topStride, int32_t x, int32_t y, uint32_t rop, uint32_t flags);
/* As _rg6_Overlay1Bit with rop 0, only where the 1-bit mask (the top's size) is 1; no flip. */
RG_EXPORT RGBOOL RG_CALL _rg6_Overlay1BitMasked(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                                const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                                uint32_t topStride, const uint8_t* mask, uint32_t maskStride,
                                                int32_t x, int32_t y, uint32_t flags);
/* Palette images (8-bit indices; palettes of 4-byte entries blue, green, red, fourth
 * byte). Onto a palette image the result is matched to the nearest of its `count`
 * entries; indices at or above the count leave their pixel. */
RG_EXPORT RGBOOL RG_CALL _rg6_Overlay8Bit(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                          uint32_t count, const uint8_t* palette, const uint8_t* top,
                                          uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                                          const uint8_t* topPalette, int32_t x, int32_t y, double opacity,
                                          uint32_t transparent, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_Overlay8BitOnImage(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t channels,
                                                 uint32_t stride, const uint8_t* top, uint32_t topWidth,
                                                 uint32_t topHeight, uint32_t topStride, const uint8_t* palette,
                                                 int32_t x, int32_t y, double opacity, uint32_t transparent,
                                                 uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_Overlay8BitTransIdxOnRGBA(uint8_t* bottom, uint32_t width, uint32_t height,
                                                        uint32_t stride, const uint8_t* top, uint32_t topWidth,
                                                        uint32_t topHeight, uint32_t topStride, const uint8_t* palette,
                                                        int32_t x, int32_t y, uint32_t transparent, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayImage8BitAlpha(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                                    const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                                    uint32_t topStride, int32_t x, int32_t y, uint32_t count,
                                                    const uint8_t* palette);
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayImage8BitAlphaOnRGB(uint8_t* bottom, uint32_t width, uint32_t height,
                                                         uint32_t stride, const uint8_t* top, uint32_t topWidth,
                                                         uint32_t topHeight, uint32_t topStride,
                                                         const uint8_t* palette, int32_t x, int32_t y, uint32_t flags);
/* RGB onto RGBA at an opacity (clamped to 0..1); the last argument is not read. */
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayRGBOnRGBA(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                               const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                               uint32_t topStride, int32_t x, int32_t y, double opacity,
                                               uint32_t unused);
/* RGB onto RGB at an opacity, top colours within `tolerance` (squared distance) of the
 * transparent colour skipped. flags: 0x01 byte mix, 0x02 BGR, 0x04/0x08 4-byte bottom/top. */
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayRGBTrans(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                              const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                              uint32_t topStride, int32_t x, int32_t y, double opacity,
                                              uint32_t colour, uint32_t tolerance, uint32_t flags);
/* The top's HSL hue (mode 0), saturation (1), both (2) or lightness (3) into the bottom. */
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayImageColor(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t channels,
                                                uint32_t stride, const uint8_t* top, uint32_t topWidth,
                                                uint32_t topHeight, uint32_t topStride, int32_t x, int32_t y,
                                                double unusedValue, uint32_t mode, uint32_t unused);
/* Chroma key (RGB, byte 0 red; key colour red bits 0-7): the key share of every pixel
 * (0 foreground), and a keyed top image laid onto a background. angle in degrees
 * (0..89.9), radius: chroma distance that keys fully. flags 0x100000: off the pool.
 * A grey key colour is refused with 5. */
RG_EXPORT RGBOOL RG_CALL _rg6_ChromaKeyGetMask(const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                               uint8_t* mask, uint32_t maskStride, uint32_t keyColour, double angle,
                                               uint32_t radius, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ChromaKeyOverlayRGB(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                                  const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                                  uint32_t topStride, int32_t x, int32_t y, uint32_t keyColour,
                                                  double angle, uint32_t radius, uint32_t flags);
/* One packed DIB (bottom-up, 40-byte header) onto another at (x, y) from the top-left:
 * 1 on 1 bits, 1/4/8 on 8 bits through the bottom palette, 1/4/8/16/24/32 on 24/32 bits
 * at an opacity (flags 0x01: a 32-bit top by its own alpha). 28: no supported path. */
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayDIBOnDIB(void* bottom, const void* top, int32_t x, int32_t y, uint32_t flags,
                                              uint32_t unused, double opacity);

#endif
