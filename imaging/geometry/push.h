// The push distortion: content dragged from a grab point S to a target point T,
// falling off bilinearly to the border of a square around T.
#pragma once

#include <cstdint>

#include "core/thread_state.h"

namespace Rastergem {

class CRGPushImage {
public:
    // Flags: 0x1 keeps the fourth channel, 0x2 samples bicubically, 0x100000
    // keeps the four quadrants off the worker pool.
    static uint32_t PushImage(uint32_t* code, const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h,
                              uint32_t channels, uint32_t stride, const RGBQuad* palette, uint32_t paletteCount,
                              int32_t sx, int32_t sy, int32_t tx, int32_t ty, uint32_t flags);
};

}  // namespace Rastergem
