// Grey morphology on 8-bit single-channel images with a square structuring
// element, flat (bit 0 of the flags: non-zero entries include their position)
// or non-flat (entries added). So far the dilation, which the inpainting uses.
#pragma once

#include <cstdint>

#include "core/buffers.h"

namespace Rastergem {

class CRGImgMorphoUtils {
public:
    uint32_t error = 0;

    // Rows [band[0], band[1]) or all rows; edge pixels repeat beyond the image.
    bool DilateRowsGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                        const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags,
                        const uint32_t* band = nullptr);
    bool MorphologyGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                        const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags,
                        bool dilation);
    // Source and destination of equal size, one channel each; otherwise 5.
    bool DilationGrayBuf(const CRGImgBufBase<uint8_t>& source, const uint32_t* element, uint32_t n,
                         CRGImgBufBase<uint8_t>& destination, uint32_t flags);
};

}  // namespace Rastergem
