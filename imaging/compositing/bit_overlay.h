// Overlays of packed 1- and 4-bit images (most significant bit or nibble first)
// and 1-bit images drawn in two colours onto palette, RGB and RGBA images. Bits
// of a byte outside the overlap are never changed.
#pragma once

#include <cstdint>

#include "compositing/compositing_ops.h"
#include "core/buffers.h"
#include "core/thread_state.h"

namespace Rastergem {

// flags 0x01 clear: copy; 0x01 and 0x02: set only (OR); 0x01 alone: clear only (AND);
// 0x08: the top image upside down.
bool Overlay1BitImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                     const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                     int32_t y, uint32_t flags);
// Raster operations 1 AND, 2 OR, 3 XOR, 4 NOR, 5 NAND, 6 XNOR (others leave the
// bottom); bit 0x08: upside down.
bool Overlay1BitRopImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                        const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                        int32_t y, uint32_t rop);
// Only where the mask (the top's size and layout) has a 1, by the flags' rule above.
bool Overlay1BitMaskedImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                           const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                           const uint8_t* mask, uint32_t maskStride, int32_t x, int32_t y, uint32_t flags);
bool Overlay4BitImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                     const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                     int32_t y);
// Each covered index moves to the nearest palette colour of its colour blended with
// the entry of its top bit (pair: blue, green, red, weight). Indices at or above the
// entry count stay: the palette is read only within its entries.
bool Draw1BitColorOn8Bit(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                         const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                         int32_t y, uint32_t paletteCount, const RGBQuad* palette, const RGBQuad* pair);
// The two colours onto an RGB (flags 0x01: BGR) or RGBA image, in row bands on the pool.
// The top view's width, height and stride describe the 1-bit image.
bool Draw1BitColorOnRGBA(CRGImgOverlay& op, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                         int32_t x, int32_t y, const RGBQuad* pair, uint32_t flags);

}  // namespace Rastergem
