// Chroma keying of RGB images against a key colour in YCbCr with integer chroma
// arithmetic: the key mask of an image, and a keyed top image laid onto a background.
#pragma once

#include <cstdint>

#include "core/buffers.h"
#include "core/pool.h"

namespace Rastergem {

// The operation object: the error code and the key constants of ChromaKeySetup.
struct CRGImgChroma {
    uint32_t code = 0;
    uint32_t keyColour = 0;
    int8_t cbKey = 0, crKey = 0, kg = 0;
    uint8_t tg = 0, ctg = 0, oneOverKc = 0, kfgy = 0;
};

// The constants of a key colour (red bits 0-7) at an accept angle (clamped to 0..89.9).
// False with 5 for a grey key, whose chroma has no direction.
bool ChromaKeySetup(CRGImgChroma& chroma, uint32_t keyColour, double angle);

// 0 for foreground pixels, the key share for the others. 3-channel input, 1-channel
// mask of the input's size.
bool ChromaKeyMaskImpl(CRGImgChroma& chroma, const CRGImgBufBase<uint8_t>& image, CRGImgBufBase<uint8_t>& mask,
                       uint32_t keyColour, double angle, uint32_t radius, uint32_t flags);
// The top image (3 channels) at (x, y) onto the bottom (3 channels), the background
// showing where the top holds the key colour.
bool ChromaKeyOverlayImpl(CRGImgChroma& chroma, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                          int32_t x, int32_t y, uint32_t keyColour, double angle, uint32_t radius, uint32_t flags);

}  // namespace Rastergem
