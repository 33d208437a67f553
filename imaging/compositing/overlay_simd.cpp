// The overlay engine's row-blend routing.
#include "compositing/overlay_simd.h"

namespace Rastergem {

bool OverlayThroughRowBlend(uint32_t&, CRGImgBufBase<uint8_t>&, const CRGImgBufBase<uint8_t>&, uint64_t, double,
                            double, uint32_t, uint32_t, bool& served)
{
    served = false;
    return false;
}

bool OverlayThroughRowBlend(uint32_t&, CRGImgBufBase<float>&, const CRGImgBufBase<float>&, uint64_t, double, double,
                            uint32_t, uint32_t, bool& served)
{
    served = false;
    return false;
}

}  // namespace Rastergem
