// The guided filter on one plane: in every (2r + 1)^2 window the output is a
// linear function of the guide fitted to the input by least squares, the fits
// averaged over all windows covering a pixel. Linear in the pixel count.
#pragma once

#include <cstdint>

#include "core/buffers.h"

namespace Rastergem {

// epsilon is squared before use. false with 5 (channels, sizes, null pixels) or 1 (memory).
bool GuidedFilterPlaneDouble(uint32_t* error, const CRGImgBufBase<double>& input, const CRGImgBufBase<double>& guide,
                             CRGImgBufBase<double>& output, uint32_t radius, double epsilon);
bool GuidedFilterPlaneFloat(uint32_t* error, const CRGImgBufBase<float>& input, const CRGImgBufBase<float>& guide,
                            CRGImgBufBase<float>& output, uint32_t radius, double epsilon);

}  // namespace Rastergem
