// Morphology with a structuring element applied as written (not mirrored), edge
// pixels repeating beyond the image:
// - grey (8-bit, one channel): square n x n element, flat (flags bit 0: an entry
//   other than 0 includes its position) or non-flat (entries added in dilation,
//   subtracted in erosion); opening, closing, gradient and top-hats on top;
// - 1-bit (most significant bit leftmost): rectangular element, dilation counts
//   entries equal to 1, erosion every entry other than 0; opening, closing,
//   boundary extraction, hit-or-miss and thinning on top.
// Dilation and erosion split tall images into row bands for the worker pool
// (flag 0x100000 keeps them on the calling thread).
#pragma once

#include <cstdint>

#include "core/buffers.h"
#include "core/pool.h"

namespace Rastergem {

inline constexpr uint32_t kMorphoFlat = 0x1;
inline constexpr uint32_t kMorphoBlackTophat = 0x2;

class CRGImgMorphoUtils {
public:
    uint32_t error = 0;

    // The job record of a row band, grey and 1-bit alike (grey: n in both sizes).
    struct morphoBaseParams : CRGThreadData {
        const uint8_t* input = nullptr;
        uint32_t width = 0, height = 0, inputStride = 0;
        uint8_t* output = nullptr;
        uint32_t outputStride = 0;
        const uint32_t* element = nullptr;
        uint32_t elementWidth = 0, elementHeight = 0, flags = 0;
        const JobRect* band = nullptr;
        bool dilation = true;
    };

    // ---- grey ----
    // Rows of the band or all rows.
    bool DilateRowsGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                        const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags,
                        const JobRect* band = nullptr);
    bool ErodeRowsGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                       const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags,
                       const JobRect* band = nullptr);
    bool MorphologyGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                        const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags,
                        bool dilation);
    bool DilationGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                      const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags);
    bool ErosionGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                     const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags);
    bool OpenGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                  const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags);
    bool CloseGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                   const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags);
    // Low eight bits of dilation - erosion.
    bool GradientGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                      const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags);
    // White: input - opening; black (flags bit 1): closing - input.
    bool TophatGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                    const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags);
    // Source and destination of equal size, one channel each; otherwise 5.
    bool DilationGrayBuf(const CRGImgBufBase<uint8_t>& source, const uint32_t* element, uint32_t n,
                         CRGImgBufBase<uint8_t>& destination, uint32_t flags);

    // ---- 1-bit ----
    // Only the output bits of the image's pixels are written.
    bool DilateRows1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride, uint8_t* output,
                        uint32_t outputStride, const uint32_t* element, uint32_t elementWidth,
                        uint32_t elementHeight, uint32_t flags, const JobRect* band = nullptr);
    bool ErodeRows1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride, uint8_t* output,
                       uint32_t outputStride, const uint32_t* element, uint32_t elementWidth, uint32_t elementHeight,
                       uint32_t flags, const JobRect* band = nullptr);
    bool Dilation1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride, uint8_t* output,
                      uint32_t outputStride, const uint32_t* element, uint32_t elementWidth, uint32_t elementHeight,
                      uint32_t flags);
    bool Erosion1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride, uint8_t* output,
                     uint32_t outputStride, const uint32_t* element, uint32_t elementWidth, uint32_t elementHeight,
                     uint32_t flags);
    bool Open1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride, uint8_t* output,
                  uint32_t outputStride, const uint32_t* element, uint32_t elementWidth, uint32_t elementHeight,
                  uint32_t flags);
    bool Close1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride, uint8_t* output,
                   uint32_t outputStride, const uint32_t* element, uint32_t elementWidth, uint32_t elementHeight,
                   uint32_t flags);
    // input AND NOT erosion: the inner boundary.
    bool BoundaryExtraction1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                uint8_t* output, uint32_t outputStride, const uint32_t* element,
                                uint32_t elementWidth, uint32_t elementHeight, uint32_t flags);
    // Erosion by the foreground element AND erosion of the inverse by the
    // background element; the bits after a row's last pixel become 0.
    bool HitOrMiss1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride, uint8_t* output,
                       uint32_t outputStride, const uint32_t* foreground, uint32_t foregroundWidth,
                       uint32_t foregroundHeight, const uint32_t* background, uint32_t backgroundWidth,
                       uint32_t backgroundHeight, uint32_t flags);
    // Repeated passes removing the hit-or-miss of each element pair until nothing
    // changes or maxIterations passes ran; 0 iterations leave the output alone.
    bool Thinning1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t stride, uint8_t* output,
                      const uint32_t* foreground, uint32_t foregroundSize, const uint32_t* background,
                      uint32_t backgroundSize, uint32_t pairCount, uint32_t maxIterations, uint32_t flags);
};

// Job functions of the pooled bands.
void morphoJobGray(CRGThreadData* record);
void morphoJob1Bit(CRGThreadData* record);

namespace detail {
// Runs the record's operation over n row bands on the pool; the pool's answer.
uint32_t RunMorphoBands(JobFunction function, const CRGImgMorphoUtils::morphoBaseParams& all, uint32_t n);
}

}  // namespace Rastergem
