// Statistical window filters: every selected sample becomes a statistic of
// the square window around it (means, midpoint, maximum, minimum), edges
// repeated outward. One template over the sample type.
#pragma once

#include <cstdint>

#include "core/buffers.h"

namespace Rastergem {

enum FilterType : uint32_t {
    kFilterArithmeticMean = 0,
    kFilterGeometricMean = 1,
    kFilterHarmonicMean = 2,
    kFilterPowerMean = 3,
    kFilterMidpoint = 4,
    kFilterMaximum = 5,
    kFilterMinimum = 6,
};

template <class T>
class CRGImgFilterT {
public:
    CRGImgFilterT();

    bool FilterArithmeticMean(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size,
                              uint32_t flags);
    bool FilterGeometricMean(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size,
                             uint32_t flags);
    bool FilterHarmonicMean(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size,
                            uint32_t flags);
    bool FilterPowerMean(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size, int32_t q,
                         uint32_t flags);
    bool FilterMidpoint(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size, uint32_t flags);
    bool FilterMaximum(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size, uint32_t flags);
    bool FilterMinimum(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size, uint32_t flags);

    double highest;
    double lowest;
    uint32_t error = 0;

private:
    bool Prepare(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t& size, bool trace);
    template <class Stat>
    bool ColumnRing(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size, uint32_t flags,
                    Stat& stat);
    template <class Reduce>
    bool Gather(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size, uint32_t flags,
                Reduce reduce);
    bool hasProgress_ = false;
};

// The largest window side whose square still fits a signed 32-bit count.
inline constexpr uint32_t kMaxWindowSide = 46339;

}  // namespace Rastergem
