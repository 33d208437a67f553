// Motion, radial and zoom blurs of 8- and 16-bit images on one driver: row
// bands of the output on the worker pool, every band reading the whole input.
#pragma once

#include <cstdint>

#include "core/buffers.h"

namespace Rastergem {

template <class T>
class CRGImgMotionBlurT {
public:
    enum Mode : uint32_t { kMotion = 0, kRadial = 1, kZoom = 2 };
    uint32_t error = 0;

    // third: the radial quality or the zoom amount. 0, 17 (views differ, null
    // pixels, unknown mode), 5 (a NaN or infinite angle or amount, a negative or
    // NaN sigma), 1 (tables), 14 (cancelled after a channel).
    bool Blur(const CRGImgBufBase<T>& input, CRGImgBufBase<T>& output, double angle, double sigma, double third,
              int32_t cx, int32_t cy, uint32_t mode, uint32_t flags);
};

}  // namespace Rastergem
