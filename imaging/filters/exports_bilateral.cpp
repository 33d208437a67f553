// The bilateral filter export over CRGImgFilterT<T>::BilateralFilter. The
// driver is the outermost operation, so that its kernel's rows (calling thread)
// or the pool's average reach the caller's progress callback.
#include "core/frame.h"
#include "filters/bilateral.h"
#include "rastergem_bilateral.h"

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_BilateralFilterImage(const void* input, uint32_t width, uint32_t height,
                                                   uint32_t channels, uint32_t inputStride, void* output,
                                                   uint32_t outputStride, uint32_t window, uint32_t weightType,
                                                   double sigma, uint32_t flags)
{
    return RunExportBool("rg6_BilateralFilterImage", [&](Frame& f) {
        if ((flags & 0x600) == 0x200) {
            CRGImgFilterT<uint16_t> op;
            op.BilateralFilter(static_cast<const uint16_t*>(input), width, height, channels, inputStride,
                               static_cast<uint16_t*>(output), outputStride, window, weightType, sigma, flags);
            f.code = op.code;
        } else {
            CRGImgFilterT<uint8_t> op;
            op.BilateralFilter(static_cast<const uint8_t*>(input), width, height, channels, inputStride,
                               static_cast<uint8_t*>(output), outputStride, window, weightType, sigma, flags);
            f.code = op.code;
        }
    }, FrameMode::RecordUnscoped);
}
