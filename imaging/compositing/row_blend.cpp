// The row-blend objects' shared base and the predicates that say when one serves.
#include "compositing/row_blend.h"

#include "core/library.h"
#include "core/rgerrors.h"

namespace Rastergem {

namespace {
// Feature indices for HasSimdFeature, not bit masks.
enum : uint32_t { kSSE2 = 2, kAVX = 8, kAVX2 = 9 };

// The 8-bit operations other than the mix take no opacity, so they serve only at exactly 1.0. The
// float ones take it as an argument, so it is not tested for kind 2.
bool Qualifies(uint32_t mode, double opacity, int32_t kind)
{
    if (kind == 0) {
        if (mode == 0) return true;
        const bool simple = (mode >= 2 && mode <= 8) || mode == 11 || mode == 14 || (mode >= 17 && mode <= 19) ||
                            mode == 39;
        return simple && opacity == 1.0;
    }
    if (kind == 2) return mode == 0 || (mode >= 5 && mode <= 8) || mode == 11 || mode == 39;
    return false;
}
}  // namespace

CRGSIMDLogicalBufBlend::~CRGSIMDLogicalBufBlend() = default;

// A success does not clear an error stored earlier.
bool CRGSIMDLogicalBufBlend::Need(uint32_t feature)
{
    if (HasSimdFeature(feature)) return true;
    error = kRgNoSimd;
    return false;
}

bool IsSSEBlendUsable(uint32_t mode, double opacity, int32_t kind)
{
    return Qualifies(mode, opacity, kind) && HasSimdFeature(kSSE2);
}

// Bytes need AVX2, while AVX is enough for floats.
bool IsAVXBlendUsable(uint32_t mode, double opacity, int32_t kind)
{
    return Qualifies(mode, opacity, kind) && HasSimdFeature(kind == 0 ? kAVX2 : kAVX);
}

}  // namespace Rastergem
