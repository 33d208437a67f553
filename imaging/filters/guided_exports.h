// The per-channel guided filter behind _rg6_GuidedFilter: a one-channel image
// goes straight to the plane filter, others through three work planes.
#pragma once

#include <cstdint>

#include "core/buffers.h"

namespace Rastergem {

struct GuidedRecord {
    uint32_t error = 0;
};

// false with 5 (channels differ or none, sizes differ, null pixels), 1 (memory) or
// the plane filter's code.
bool GuidedFilterImageFloat(GuidedRecord& op, const CRGImgBufBase<float>& input, const CRGImgBufBase<float>& guide,
                            CRGImgBufBase<float>& output, uint32_t radius, double epsilon);
bool GuidedFilterImageDouble(GuidedRecord& op, const CRGImgBufBase<double>& input, const CRGImgBufBase<double>& guide,
                             CRGImgBufBase<double>& output, uint32_t radius, double epsilon);

}  // namespace Rastergem
