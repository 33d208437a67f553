// The exports of the locally adaptive filters: local histogram enhancement,
// the DW-MTM filter and the adaptive unsharp mask, each over its typed engine.
#include "core/frame.h"
#include "filters/adaptive_usm.h"
#include "filters/dwmtm.h"
#include "filters/filter_common.h"
#include "filters/local_enhance.h"
#include "rastergem_adaptive.h"

using namespace Rastergem;

namespace {

// Turns untyped C calls into typed engine runs for three locally adaptive filters. Each export
// tests the sample type bits of flags, casts the buffers to 8- or 16-bit pointers and leaves the
// engine's error code in the frame's code. Two of them go through small templates that build the
// engine's record, run it and hand back its error; local enhancement calls its engine directly,
// which returns the code itself.
template <class T>
uint32_t RunDWMTM(const void* input, uint32_t width, uint32_t height, uint32_t channels, uint32_t inputStride,
                  void* output, uint32_t outputStride, double sigma, double k, uint32_t flags)
{
    AdaptiveFilterRecord op{std::numeric_limits<T>::max()};
    // The bool result is dropped because op.error is what the export passes on. This engine takes
    // output before channels, unlike the export's own order.
    AdaptiveDWMTMFilterImpl<T>(op, static_cast<const T*>(input), width, height, static_cast<T*>(output), channels,
                               inputStride, outputStride, sigma, k, flags);
    return op.error;
}

template <class T>
uint32_t RunUSM(const void* input, uint32_t width, uint32_t height, uint32_t channels, uint32_t inputStride,
                void* output, uint32_t outputStride, uint32_t threshold, double amount, uint32_t mode, uint32_t flags)
{
    AdaptiveUsmRecord op{std::numeric_limits<T>::max(), 0};
    // Here both strides come before output. They share one type, so swapping them would still
    // compile and make the engine step through each buffer with the other's stride.
    AdaptiveUnsharpMaskImpl<T>(op, static_cast<const T*>(input), width, height, channels, inputStride, outputStride,
                               static_cast<T*>(output), threshold, amount, mode, flags);
    return op.error;
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_LocalHistogramEnhancement(const void* input, uint32_t width, uint32_t height,
                                                        uint32_t channels, uint32_t inputStride, void* output,
                                                        uint32_t outputStride, uint32_t window, const double* mean,
                                                        const double* deviation, double k0, double k1, double k2,
                                                        double gain, uint32_t flags)
{
    return RunExportBool("rg6_LocalHistogramEnhancement", [&](Frame& f) {
        // The fields are filled by position. k0, k1, k2 and gain are neighbouring doubles, so a
        // changed order in the struct would compile and silently mix them up.
        const LocalEnhanceParams p{window, mean, deviation, k0, k1, k2, gain, flags};
        // Any type value other than kType16 runs as 8-bit. The pointer casts alone pick the sample
        // type of the engine call, so both buffers must be cast alike.
        f.code = (flags & kTypeMask) == kType16
                     ? LocalHistogramEnhancementImpl(static_cast<const uint16_t*>(input), width, height, channels,
                                                     inputStride, static_cast<uint16_t*>(output), outputStride, p)
                     : LocalHistogramEnhancementImpl(static_cast<const uint8_t*>(input), width, height, channels,
                                                     inputStride, static_cast<uint8_t*>(output), outputStride, p);
    });
}

// sigma and k arrive in the engine as a and b, which uses only their product: sigma 10 with k 2
// keeps values within 20 of the median, as does sigma 20 with k 1.
RG_EXPORT RGBOOL RG_CALL _rg6_AdaptiveDWMTMFilter(const void* input, uint32_t width, uint32_t height,
                                                  uint32_t channels, uint32_t inputStride, void* output,
                                                  uint32_t outputStride, double sigma, double k, uint32_t flags)
{
    return RunExportBool("rg6_AdaptiveDWMTMFilter", [&](Frame& f) {
        f.code = (flags & kTypeMask) == kType16
                     ? RunDWMTM<uint16_t>(input, width, height, channels, inputStride, output, outputStride, sigma, k,
                                          flags)
                     : RunDWMTM<uint8_t>(input, width, height, channels, inputStride, output, outputStride, sigma, k,
                                         flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_AdaptiveUnsharpMask(const void* input, uint32_t width, uint32_t height,
                                                  uint32_t channels, uint32_t inputStride, void* output,
                                                  uint32_t outputStride, uint32_t threshold, double amount,
                                                  uint32_t mode, uint32_t flags)
{
    return RunExportBool("rg6_AdaptiveUnsharpMask", [&](Frame& f) {
        // flags goes on whole after the type test, so the engine receives its other bits as well.
        // threshold, amount and mode are passed through unchecked here.
        f.code = (flags & kTypeMask) == kType16
                     ? RunUSM<uint16_t>(input, width, height, channels, inputStride, output, outputStride, threshold,
                                        amount, mode, flags)
                     : RunUSM<uint8_t>(input, width, height, channels, inputStride, output, outputStride, threshold,
                                       amount, mode, flags);
    });
}
