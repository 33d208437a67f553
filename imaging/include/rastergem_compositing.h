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

#endif
