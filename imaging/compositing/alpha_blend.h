// Alpha blends of 8-bit images (a grey image by its weights, RGB through a mask,
// RGBA under an alpha rule). Each writes its outcome into the operation object.
#pragma once

#include <cstdint>

#include "compositing/compositing_ops.h"
#include "core/buffers.h"
#include "core/pool.h"

namespace Rastergem {

// Grey (value, weight) top pixels onto a 1-byte (2 with flags bit 0) grey bottom.
bool AlphaBlend8BitGrayImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                            const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                            int32_t y, uint32_t flags);
// RGB top through its own mask (rows of top-width bytes) at an opacity (clamped to 0..1).
bool AlphaBlendRGBImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                       const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                       const uint8_t* mask, int32_t x, int32_t y, double opacity);
// The RGBA core over the whole overlap (no band) or one row band of it.
bool AlphaBlendRGBACore(CRGImgOverlay& op, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                        int32_t x, int32_t y, double opacity, uint32_t alphaMode, const JobRect* band);

}  // namespace Rastergem
