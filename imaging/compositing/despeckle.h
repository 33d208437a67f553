// Speck removal of 8-bit images by a hulling filter: in four directions,
// darker-than-neighbour pixels are raised and brighter ones lowered by one
// level per sub-pass.
#pragma once

#include <cstdint>

#include "core/rgarray.h"

namespace Rastergem {

class CRGDespeckle {
public:
    CRGDespeckle() = default;
    void FreeScratch() { work.Free(); }

    uint32_t error = 0;
    const int32_t dx[4] = {0, 1, 1, -1};  // vertical, horizontal, diagonal, anti-diagonal
    const int32_t dy[4] = {1, 0, 1, 1};
    uint32_t width = 0, height = 0;
    RGArray<uint8_t> work;  // (width + 2) x (height + 2), frame 0
};

bool DespeckleImageImpl(CRGDespeckle& engine, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                        uint32_t stride, uint32_t channelMask);
bool DespeckleChannel(CRGDespeckle& engine, uint8_t* first, uint32_t width, uint32_t height, uint32_t stride,
                      uint32_t step);
void DespeckleDirection(CRGDespeckle& engine, uint32_t direction, uint8_t* plane);

}  // namespace Rastergem
