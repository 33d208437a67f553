// The bilateral filter on a down-sampled (x, y, value) grid: splat, blur,
// slice. Plain mode blurs symmetrically; envelope mode blurs only towards
// higher values (an upper envelope, used for illumination estimates).
#pragma once

#include <cstdint>

#include "core/buffers.h"

namespace Rastergem {

// Source read as one channel; edge and destination at their first channel.
// 0, 5 for planes of different sizes or bad samplings, 1 out of memory, 14 cancelled.
// One engine for both sample types: bytes are converted to double on reading, and
// the 8-bit result is truncated toward zero and held to 0..255.
uint32_t BilateralGridFilter(const CRGImgBufExternConst<double>& source, const CRGImgBufExternConst<double>& edge,
                             CRGImgBufBase<double>& destination, double spatialSampling, double rangeSampling,
                             double valueScale, double outputScale, bool envelope, bool clampToUnit,
                             uint32_t flags);
uint32_t BilateralGridFilter(const CRGImgBufExternConst<unsigned char>& source,
                             const CRGImgBufExternConst<unsigned char>& edge, CRGImgBufBase<unsigned char>& destination,
                             double spatialSampling, double rangeSampling, double valueScale, double outputScale,
                             bool envelope, bool clampToUnit, uint32_t flags);

}  // namespace Rastergem
