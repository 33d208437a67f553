// Grey dilation: the largest (flat) or largest raised (non-flat) value under
// the element, stopping early once 255 is reached.
#include "filters/morphology.h"

#include "core/frame.h"

namespace Rastergem {

bool CRGImgMorphoUtils::DilateRowsGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                       const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                       uint32_t flags, const uint32_t* band)
{
    if (!input || !output || !element || n < 1 || n % 2 == 0) {
        error = kRgBadParameter;
        return false;
    }
    OperationScope scope;
    const bool flat = flags & 1;
    const int64_t h = n / 2, w = width, ht = height;
    const uint32_t top = band ? band[0] : 0, bottom = band ? band[1] : height;
    auto clamp = [](int64_t v, int64_t hi) { return v < 0 ? 0 : v >= hi ? hi - 1 : v; };
    for (uint32_t y = top; y < bottom && y < height; ++y) {
        uint8_t* out = output + uint64_t(y) * outputStride;
        for (int64_t x = 0; x < w; ++x) {
            int64_t best = 0;
            for (uint32_t i = 0; i < n && best < 255; ++i) {
                const uint8_t* row = input + uint64_t(clamp(int64_t(y) - h + i, ht)) * inputStride;
                for (uint32_t j = 0; j < n; ++j) {
                    const uint32_t e = element[uint64_t(i) * n + j];
                    if (flat && e == 0) continue;
                    const int64_t v = int64_t(row[clamp(x - h + j, w)]) + (flat ? 0 : int64_t(e));
                    if (v > best) best = v;
                    if (best >= 255) break;
                }
            }
            out[x] = static_cast<uint8_t>(best > 255 ? 255 : best);
        }
        if (!ReportProgress(error, y - top, bottom - top)) return false;
    }
    return true;
}

bool CRGImgMorphoUtils::MorphologyGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                       const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                       uint32_t flags, bool dilation)
{
    OperationScope scope;
    // Only the dilation exists so far, on the calling thread.
    if (!dilation) {
        error = kRgBadParameter;
        return false;
    }
    return DilateRowsGray(input, width, height, inputStride, element, n, output, outputStride, flags);
}

bool CRGImgMorphoUtils::DilationGrayBuf(const CRGImgBufBase<uint8_t>& source, const uint32_t* element, uint32_t n,
                                        CRGImgBufBase<uint8_t>& destination, uint32_t flags)
{
    if (source.width != destination.width || source.height != destination.height || source.channels != 1 ||
        destination.channels != 1) {
        error = kRgBadParameter;
        return false;
    }
    return MorphologyGray(source.ConstPixels(), source.width, source.height, source.stride, element, n,
                          destination.Pixels(), destination.stride, flags, true);
}

}  // namespace Rastergem
