// The row-blend path of the overlay engine: the SIMD row-blend objects, the
// predicates that say when one serves an overlay, and the row loops and jobs that
// call one row operation per row.
#pragma once

#include <cstdint>

#include "core/buffers.h"
#include "core/pool.h"

namespace Rastergem {

class CRGSIMDLogicalBufBlend;

// The launchers: clip, then run the row loop on the calling thread or in pooled
// row bands. error receives the code; true when it is 0.
bool OverlaySIMDBYTE(uint32_t* error, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                     uint64_t position, CRGSIMDLogicalBufBlend* blend, double opacity, uint32_t mode, uint32_t flags);
bool OverlaySIMDfloat(uint32_t* error, CRGImgBufBase<float>& bottom, const CRGImgBufBase<float>& top,
                      uint64_t position, CRGSIMDLogicalBufBlend* blend, double opacity, double param, uint32_t mode,
                      uint32_t flags);
// The row loops over the whole overlap (band null) or one band in bottom coordinates.
bool OverlaySIMDBYTERows(uint32_t* error, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                         uint64_t position, CRGSIMDLogicalBufBlend* blend, double opacity, uint32_t mode,
                         uint32_t flags, const JobRect* band);
bool OverlaySIMDfloatRows(uint32_t* error, CRGImgBufBase<float>& bottom, const CRGImgBufBase<float>& top,
                          uint64_t position, CRGSIMDLogicalBufBlend* blend, double opacity, double param,
                          uint32_t mode, uint32_t flags, const JobRect* band);

// The engine's routing: when a row-blend object serves the 8-bit or float overlay
// (AVX first, then SSE), runs it and sets served; otherwise leaves served false and
// the engine takes its scalar path.
bool OverlayThroughRowBlend(uint32_t& errorSlot, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                            uint64_t position, double opacity, double param, uint32_t mode, uint32_t flags,
                            bool& served);
bool OverlayThroughRowBlend(uint32_t& errorSlot, CRGImgBufBase<float>& bottom, const CRGImgBufBase<float>& top,
                            uint64_t position, double opacity, double param, uint32_t mode, uint32_t flags,
                            bool& served);

}  // namespace Rastergem
