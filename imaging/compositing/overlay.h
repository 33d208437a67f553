// The blend-mode overlay engine: a top image laid onto a bottom image at a
// position, every covered bottom sample replaced in place by a blend of the two
// samples, weighted by an opacity. 8- and 16-bit samples take modes 0..42, float
// and double samples 0, 1, 5..13, 15, 16, 39..42 and 47 and never clamp.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/buffers.h"
#include "core/pool.h"

namespace Rastergem {

inline constexpr uint32_t kOverlayUpsideDown = 0x4;  // copy path only: the top image lands upside down

template <class T>
class CRGImgOverlayT {
public:
    static constexpr bool kFloating = std::is_floating_point_v<T>;
    // The opacity and mode parameter travel as float in the float engine.
    using Real = std::conditional_t<std::is_same_v<T, float>, float, double>;
    static constexpr T kMaxValue = kFloating ? std::numeric_limits<T>::max() : T(sizeof(T) == 1 ? 255 : 65535);
    // The integer maximum and midpoint (1 for the floating types, whose rules use neither).
    static constexpr int64_t kMax = kFloating ? 1 : int64_t(kMaxValue);
    static constexpr int64_t kMid = (kMax >> 1) + (kMax & 1);

    uint32_t code = 0;
    T maxValue = kMaxValue;

    // Whether the element type accepts the mode.
    static bool ModeSupported(uint32_t mode);

    // The one per-sample rule of an integer mode (2..42 but 40) for bottom b and top t.
    // False when the sample is not to be written (modes 9 and 10 whose test fails).
    static bool Rule(uint32_t mode, int64_t b, int64_t t, double param, int64_t paramInt, int64_t& r);
    // The floating rule of a mode of the subset (but 0, 1, 40, 47), in T.
    static bool FloatRule(uint32_t mode, T b, T t, T param, T& r);

    // The entry every operation calls: clips the top image (x, y in bottom
    // coordinates, negative allowed) to the bottom one, then blends the covered
    // rows, in bands on the worker pool when allowed. Both views share the bottom's
    // channel count. The code goes to errorSlot; true when it is 0.
    static bool Overlay(uint32_t& errorSlot, CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top, int32_t x,
                        int32_t y, Real opacity, Real param, uint32_t mode, uint32_t flags);
    // Clipping and the split into pooled jobs; position packs x (low) and y (high).
    static bool OverlayJobs(CRGImgOverlayT& engine, CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top,
                            uint64_t position, Real opacity, Real param, uint32_t mode, uint32_t flags);
    // The scalar core over the whole overlap (no band) or one row band of it.
    static bool overlayCore(CRGImgOverlayT& engine, CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top,
                            uint64_t position, Real opacity, Real param, uint32_t mode, uint32_t flags,
                            const JobRect* band);
};

}  // namespace Rastergem
