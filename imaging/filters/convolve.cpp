// The convolution engines and _rg6_Convolve. The kernel is applied as laid
// out (not mirrored); positions outside the image repeat the nearest edge.
#include "filters/convolve.h"
#include "filters/filter_common.h"
#include "rastergem_filters.h"

namespace Rastergem {

template <class T>
ConvolveRecord ConvolveRecordFor()
{
    return ConvolveRecord{SampleBounds<T>::Highest(), SampleBounds<T>::Lowest(), 0};
}

namespace {

template <class T>
bool Convolve(ConvolveRecord& op, const T* src, T* dst, uint32_t width, uint32_t height, uint32_t channels,
              uint32_t srcStride, uint32_t dstStride, uint32_t kw, uint32_t kh, const double* kernel, double scale,
              uint32_t mode, uint32_t flags)
{
    op.error = 0;
    OperationScope scope;
    const bool hasProgress = HasProgressCallback();
    if (((kw & kh) & 1u) == 0 || channels > 8 || static_cast<const void*>(src) == static_cast<const void*>(dst) ||
        !src || !dst || !kernel) {
        op.error = kRgBadParameter;
        return false;
    }
    RGArray<uint64_t> colOff, rowOff;
    colOff.SetSize(kw);
    rowOff.SetSize(kh);
    if (!colOff.Data() || !rowOff.Data()) {
        op.error = kRgOutOfMemory;
        return false;
    }
    const int64_t hw = kw / 2, hh = kh / 2;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t i = 0; i < kh; ++i)
            rowOff[i] = static_cast<uint64_t>(ClampIndex(static_cast<int64_t>(y) - hh + i, height)) * srcStride;
        T* out = dst + static_cast<uint64_t>(y) * dstStride;
        const T* in = src + static_cast<uint64_t>(y) * srcStride;
        for (uint32_t x = 0; x < width; ++x) {
            for (uint32_t j = 0; j < kw; ++j)
                colOff[j] = static_cast<uint64_t>(ClampIndex(static_cast<int64_t>(x) - hw + j, width)) * channels;
            for (uint32_t c = 0; c < channels; ++c) {
                if (!((flags >> c) & 1u)) continue;
                double sum = 0.0;
                const double* k = kernel;
                for (uint32_t i = 0; i < kh; ++i) {
                    const T* r = src + rowOff[i] + c;
                    for (uint32_t j = 0; j < kw; ++j) sum += static_cast<double>(r[colOff[j]]) * *k++;
                }
                const double p = in[static_cast<uint64_t>(x) * channels + c];
                double v;
                if (mode == 1) v = (1.0 - scale) * p + scale * sum;
                else if (mode == 2) v = p - scale * sum;
                else v = scale * sum;
                out[static_cast<uint64_t>(x) * channels + c] = StoreClamped<T>(ClampD(v, op.lowest, op.highest));
            }
        }
        if (!Report(hasProgress, op.error, y, height)) return false;
    }
    return true;
}

}  // namespace

#define RG_CONVOLVE_DEFINE(Name, T)                                                                              \
    bool Name(ConvolveRecord& op, const T* src, T* dst, uint32_t width, uint32_t height, uint32_t channels,       \
              uint32_t srcStride, uint32_t dstStride, uint32_t kernelWidth, uint32_t kernelHeight,               \
              const double* kernel, double scale, uint32_t mode, uint32_t flags)                                 \
    {                                                                                                            \
        return Convolve<T>(op, src, dst, width, height, channels, srcStride, dstStride, kernelWidth, kernelHeight, \
                           kernel, scale, mode, flags);                                                          \
    }                                                                                                            \
    template ConvolveRecord ConvolveRecordFor<T>();
RG_CONVOLVE_DEFINE(ConvolveImpl, uint8_t)
RG_CONVOLVE_DEFINE(ConvolveU16Impl, uint16_t)
RG_CONVOLVE_DEFINE(ConvolveFloatImpl, float)
RG_CONVOLVE_DEFINE(ConvolveDoubleImpl, double)
#undef RG_CONVOLVE_DEFINE

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_Convolve(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                       uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t mode, double scale,
                                       const double* kernel, uint32_t kernelWidth, uint32_t kernelHeight,
                                       uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_Convolve", [&](Frame& f) -> RGBOOL {
        CallerNesting level(f);  // the engines hold their own scope
        bool ok;
        ConvolveRecord op{};
        switch (flags & kTypeMask) {
        case kType16:
            op = ConvolveRecordFor<uint16_t>();
            ok = ConvolveU16Impl(op, static_cast<const uint16_t*>(src), static_cast<uint16_t*>(dst), width, height,
                                 channels, srcStride, dstStride, kernelWidth, kernelHeight, kernel, scale, mode, flags);
            break;
        case kTypeDouble:
            op = ConvolveRecordFor<double>();
            ok = ConvolveDoubleImpl(op, static_cast<const double*>(src), static_cast<double*>(dst), width, height,
                                    channels, srcStride, dstStride, kernelWidth, kernelHeight, kernel, scale, mode,
                                    flags);
            break;
        case kTypeFloat:
            op = ConvolveRecordFor<float>();
            ok = ConvolveFloatImpl(op, static_cast<const float*>(src), static_cast<float*>(dst), width, height,
                                   channels, srcStride, dstStride, kernelWidth, kernelHeight, kernel, scale, mode,
                                   flags);
            break;
        default:
            op = ConvolveRecordFor<uint8_t>();
            ok = ConvolveImpl(op, static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), width, height,
                              channels, srcStride, dstStride, kernelWidth, kernelHeight, kernel, scale, mode, flags);
            break;
        }
        f.code = op.error;
        return ok ? 1 : 0;
    });
}
