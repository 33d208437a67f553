// The blend-mode overlay engine: a top image laid onto a bottom image at a
// position, every covered bottom sample replaced in place by a blend of the two
// samples, weighted by an opacity. Integer samples (8 and 16 bits), modes 0..42.
#pragma once

#include <cstdint>

#include "core/buffers.h"

namespace Rastergem {

inline constexpr uint32_t kOverlayUpsideDown = 0x4;  // copy path only: the top image lands upside down

template <class T>
class CRGImgOverlayT {
public:
    static constexpr int64_t kMax = sizeof(T) == 1 ? 255 : 65535;
    static constexpr int64_t kMid = (kMax >> 1) + (kMax & 1);

    // The one per-sample rule of mode (2..42 but 40) for bottom b and top t.
    // False when the sample is not to be written (modes 9 and 10 whose test fails).
    static bool Rule(uint32_t mode, int64_t b, int64_t t, double param, int64_t paramInt, int64_t& r);

    // The entry every operation calls: clips the top image (x, y in bottom
    // coordinates, negative allowed) to the bottom one, then blends the covered
    // rows in bands on the worker pool when allowed. Both views share the bottom's
    // channel count. The code goes to errorSlot; true when it is 0.
    static bool Overlay(uint32_t& errorSlot, CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top, int32_t x,
                        int32_t y, double opacity, double param, uint32_t mode, uint32_t flags);
};

}  // namespace Rastergem
