// Resize drivers and engines of the imaging library.
#pragma once

#include <cstdint>

#include "geometry/geo_common.h"

namespace Rastergem {

// 0..13 filter kernels, 14 area average, 15 area average or decimation,
// 16 bilinear, 17 bicubic, 18 nearest neighbour.
using ResizeMethod = uint32_t;

// Drivers; argument order as the library's internal callers use it.
int32_t ResizeImageImpl(uint32_t* code, const uint8_t* in, uint32_t inW, uint32_t inH, uint8_t* out, uint32_t channels,
                        uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride, ResizeMethod method,
                        uint32_t flags);
int32_t ResizeImageU16Impl(uint32_t* code, const uint16_t* in, uint32_t inW, uint32_t inH, uint16_t* out,
                           uint32_t channels, uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride,
                           ResizeMethod method, uint32_t flags);
int32_t ResizeImageFloatImpl(uint32_t* code, const float* in, uint32_t inW, uint32_t inH, float* out, uint32_t channels,
                             uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride, ResizeMethod method,
                             uint32_t flags);
int32_t ResizeImageDoubleImpl(uint32_t* code, const double* in, uint32_t inW, uint32_t inH, double* out,
                              uint32_t channels, uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride,
                              ResizeMethod method, uint32_t flags);
// 1-bit sources (strides in bytes): to 1 bit by method 14 or 16, to grey by
// 0..14 or 16.
int32_t ResizeImage1Impl(uint32_t* code, const uint8_t* in, uint32_t inW, uint32_t inH, uint32_t inStride, uint8_t* out,
                         uint32_t outW, uint32_t outH, uint32_t outStride, uint32_t threshold, uint32_t method,
                         uint32_t flags);
int32_t ResizeImage1To8GrayImpl(uint32_t* code, const uint8_t* in, uint32_t inW, uint32_t inH, uint32_t inStride,
                                uint8_t* out, uint32_t outW, uint32_t outH, uint32_t outStride, uint32_t method,
                                uint32_t flags);
// Palette sources (one index per byte): to indices by 14, 16 or 18, to three
// bytes by 0..14 or 16.
int32_t ResizeImage8Impl(uint32_t* code, const uint8_t* in, uint32_t inW, uint32_t inH, uint32_t inStride, uint8_t* out,
                         uint32_t outW, uint32_t outH, uint32_t outStride, const void* palette, uint32_t count,
                         uint32_t method, uint32_t flags);
int32_t ResizeImage8To24Impl(uint32_t* code, const uint8_t* in, uint32_t inW, uint32_t inH, uint32_t inStride,
                             uint8_t* out, uint32_t outW, uint32_t outH, uint32_t outStride, const void* palette,
                             uint32_t method, uint32_t flags);
// Scale2x doubling of whole pixels of bpp bytes.
int32_t Scale2XImpl(uint32_t* code, const uint8_t* in, uint32_t width, uint32_t height, uint32_t inStride, int32_t bpp,
                    uint8_t* out, uint32_t outStride);
// Bilinear resizes around a transparent index or a mask colour.
int32_t Resize8MaskedImpl(uint32_t* code, const uint8_t* in, uint32_t inW, uint32_t inH, uint32_t inStride,
                          uint8_t* out, uint32_t outW, uint32_t outH, uint32_t outStride, const void* palette,
                          uint32_t count, uint8_t transparent);
int32_t ResizeImageMaskedImpl(uint32_t* code, const uint8_t* in, uint32_t inW, uint32_t inH, uint32_t inStride,
                              uint8_t* out, uint32_t outW, uint32_t outH, uint32_t outStride, uint32_t mask,
                              uint32_t channels, uint32_t flags);

// Base of every resize engine: owns the operation scope (when one could be
// made), the error code and the progress flag sampled at construction.
template <class T>
class CRGResizeBaseT {
public:
    explicit CRGResizeBaseT(bool withScope = true) : hasProgress(HasProgressCallback())
    {
        if (withScope) scope = new (std::nothrow) OperationScope();
    }
    virtual ~CRGResizeBaseT() { delete scope; }
    CRGResizeBaseT(const CRGResizeBaseT&) = delete;
    CRGResizeBaseT& operator=(const CRGResizeBaseT&) = delete;
    virtual int32_t Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags) = 0;

    OperationScope* scope = nullptr;
    uint32_t error = 0;
    bool hasProgress;
    T maxValue = static_cast<T>(geo::SampleTraits<T>::kMax);
};

#define RG_RESIZE_ENGINE(Name)                                                                  \
    template <class T>                                                                          \
    class Name : public CRGResizeBaseT<T> {                                                     \
    public:                                                                                     \
        using CRGResizeBaseT<T>::CRGResizeBaseT;                                                \
        int32_t Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags) override; \
    };
RG_RESIZE_ENGINE(CRGImgResizeBilinearT)
RG_RESIZE_ENGINE(CRGImgResizeBicubicT)
RG_RESIZE_ENGINE(CRGSimpleResize)
RG_RESIZE_ENGINE(CRGImgResizeAreaAverageT)
RG_RESIZE_ENGINE(CRGImgDecimateExT)
#undef RG_RESIZE_ENGINE

class CRGImgDecimateSIMD : public CRGResizeBaseT<uint8_t> {
public:
    using CRGResizeBaseT<uint8_t>::CRGResizeBaseT;
    int32_t Resize(const CRGImgBufBase<uint8_t>& in, CRGImgBufBase<uint8_t>& out, uint32_t flags) override;
};

// Methods 0..13 through the filter-kernel resampler; made without a scope.
class CRGImgResizeFilter : public CRGResizeBaseT<uint8_t> {
public:
    explicit CRGImgResizeFilter(uint32_t kernelIndex) : CRGResizeBaseT<uint8_t>(false), kernel(kernelIndex) {}
    int32_t Resize(const CRGImgBufBase<uint8_t>& in, CRGImgBufBase<uint8_t>& out, uint32_t flags) override;
    uint32_t kernel;
};

// The filter-kernel resampler. Mode 0: interleaved bytes of `channels`
// channels; mode 1: packed 1-bit source (most significant bit first), one grey
// channel out, flags bit 0 makes set bits white; mode 2: one palette index per
// source byte, three channels out from a palette of 256 four-byte entries,
// flags bit 0 keeps the entries' byte order (else bytes 2, 1, 0). Flags bit
// 0x100000 keeps the work off the pool.
class CRGFilterResize {
public:
    int32_t Resize(const uint8_t* src, uint32_t srcW, uint32_t srcH, uint8_t* out, uint32_t outW, uint32_t outH,
                   uint32_t channels, uint32_t method, uint32_t srcStride, uint32_t outStride, const void* palette,
                   uint32_t flags, uint32_t mode);
    uint32_t error = 0;
};

// Filter function and support of a method; false for a method above 13.
using ResizeFilterFn = double (*)(double);
bool SelectResizeFilter(uint32_t method, ResizeFilterFn* fn, double* support);

// Coverage table of the decimation engine (also used by other area paths).
void BuildCoverageTable(uint32_t n, double s, int32_t* first, int32_t* end, double* firstWeight, double* lastWeight,
                        double* total);

}  // namespace Rastergem
