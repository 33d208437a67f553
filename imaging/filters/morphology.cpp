// Grey morphology. The row kernels gather the element's included entries once;
// pixels at least h from every edge read them through direct offsets, the
// others clamp each position. The scan stops once the result is decided (255
// for a dilation, 0 for an erosion).
#include "filters/morphology.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "compositing/overlay.h"
#include "core/frame.h"

namespace Rastergem {

namespace {

struct GreyEntry {
    int64_t dy, dx;   // offset from the pixel
    int64_t offset;   // dy x stride + dx
    int64_t value;    // added (dilation) or subtracted (erosion); 0 when flat
};

int64_t Clamp(int64_t v, int64_t hi) { return v < 0 ? 0 : v >= hi ? hi - 1 : v; }

template <bool Dilate>
bool RowsGray(uint32_t& error, const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
              const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags,
              const JobRect* band)
{
    if (!input || !output || !element || n < 1 || n % 2 == 0 ||
        (height > 1 && (inputStride < width || outputStride < width))) {
        error = kRgBadParameter;
        return false;
    }
    const bool flat = flags & kMorphoFlat;
    const int64_t h = n / 2, w = width, ht = height;
    std::vector<GreyEntry> entries;
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < n; ++j) {
            const uint32_t e = element[i * n + j];
            if (flat && e == 0) continue;
            const int64_t dy = int64_t(i) - h, dx = int64_t(j) - h;
            entries.push_back({dy, dx, dy * int64_t(inputStride) + dx, flat ? 0 : int64_t(e)});
        }
    const uint32_t top = band ? band->top : 0, bottom = band ? std::min(band->bottom, height) : height;
    const GreyEntry* first = entries.data();
    const GreyEntry* last = first + entries.size();
    for (uint32_t y = top; y < bottom; ++y) {
        uint8_t* out = output + uint64_t(y) * outputStride;
        const uint8_t* row = input + uint64_t(y) * inputStride;
        const bool innerRow = int64_t(y) >= h && int64_t(y) + h < ht;
        for (int64_t x = 0; x < w; ++x) {
            int64_t best = Dilate ? 0 : 255;
            if (innerRow && x >= h && x + h < w) {
                const uint8_t* p = row + x;
                for (const GreyEntry* e = first; e != last; ++e) {
                    const int64_t v = Dilate ? int64_t(p[e->offset]) + e->value : int64_t(p[e->offset]) - e->value;
                    if (Dilate ? v > best : v < best) {
                        best = v;
                        if (Dilate ? best >= 255 : best <= 0) break;
                    }
                }
            } else {
                for (const GreyEntry* e = first; e != last; ++e) {
                    const int64_t py = Clamp(int64_t(y) + e->dy, ht), px = Clamp(x + e->dx, w);
                    const int64_t p = input[uint64_t(py) * inputStride + uint64_t(px)];
                    const int64_t v = Dilate ? p + e->value : p - e->value;
                    if (Dilate ? v > best : v < best) {
                        best = v;
                        if (Dilate ? best >= 255 : best <= 0) break;
                    }
                }
            }
            out[x] = static_cast<uint8_t>(best > 255 ? 255 : best < 0 ? 0 : best);
        }
        if (!ReportProgress(error, y - top, bottom - top)) return false;
    }
    return true;
}

// A temporary grey image of width x height bytes, stride width; error 1 when
// empty or not allocated.
bool TempImage(uint32_t& error, RGArray<uint8_t>& image, uint32_t width, uint32_t height)
{
    const uint64_t size = uint64_t(width) * height;
    if (size) image.SetSize(size);
    if (!size || !image.Data()) {
        error = kRgOutOfMemory;
        return false;
    }
    return true;
}

}  // namespace

bool CRGImgMorphoUtils::DilateRowsGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                       const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                       uint32_t flags, const JobRect* band)
{
    OperationScope scope;
    return RowsGray<true>(error, input, width, height, inputStride, element, n, output, outputStride, flags, band);
}

bool CRGImgMorphoUtils::ErodeRowsGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                      const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                      uint32_t flags, const JobRect* band)
{
    OperationScope scope;
    return RowsGray<false>(error, input, width, height, inputStride, element, n, output, outputStride, flags, band);
}

void morphoJobGray(CRGThreadData* record)
{
    auto& job = static_cast<CRGImgMorphoUtils::morphoBaseParams&>(*record);
    // The band is the worker's outermost operation, so that its rows reach the
    // pool's progress; the kernel therefore runs without a scope of its own.
    RunJobBody(job, [&] {
        uint32_t code = 0;
        (job.dilation ? RowsGray<true> : RowsGray<false>)(code, job.input, job.width, job.height, job.inputStride,
                                                          job.element, job.elementWidth, job.output,
                                                          job.outputStride, job.flags, job.band);
        return code;
    });
}

namespace detail {

// Runs the record's kernel over N row bands on the pool; the pool's answer.
uint32_t RunMorphoBands(JobFunction function, const CRGImgMorphoUtils::morphoBaseParams& all, uint32_t n)
{
    RGArray<JobRect> bands;
    SplitRowsIntoJobs(bands, all.width, all.height, n);
    if (!bands.Data()) return kRgOutOfMemory;
    std::vector<std::unique_ptr<CRGImgMorphoUtils::morphoBaseParams>> jobs;
    std::vector<CRGThreadData*> records;
    for (uint32_t i = 0; i < bands.Count(); ++i) {
        jobs.emplace_back(new CRGImgMorphoUtils::morphoBaseParams);
        auto& j = *jobs.back();
        j.input = all.input;
        j.width = all.width;
        j.height = all.height;
        j.inputStride = all.inputStride;
        j.output = all.output;
        j.outputStride = all.outputStride;
        j.element = all.element;
        j.elementWidth = all.elementWidth;
        j.elementHeight = all.elementHeight;
        j.flags = all.flags;
        j.band = &bands.Data()[i];
        j.dilation = all.dilation;
        j.jobIndex = i;
        records.push_back(&j);
    }
    ThreadPool* pool = GetThreadPool();
    return !pool ? kRgPoolNotRunning : pool->RunJobs(function, records.data(), records.size());
}

}  // namespace detail

bool CRGImgMorphoUtils::MorphologyGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                       const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                       uint32_t flags, bool dilation)
{
    OperationScope scope;
    error = 0;
    const uint32_t threads = GetWorkerThreadCount();
    if (UseWorkerPool(flags) && height > 5ull * threads) {
        morphoBaseParams all;
        all.input = input;
        all.width = width;
        all.height = height;
        all.inputStride = inputStride;
        all.output = output;
        all.outputStride = outputStride;
        all.element = element;
        all.elementWidth = all.elementHeight = n;
        all.flags = flags;
        all.dilation = dilation;
        error = detail::RunMorphoBands(&morphoJobGray, all, threads);
        return error == 0;
    }
    return dilation ? DilateRowsGray(input, width, height, inputStride, element, n, output, outputStride, flags)
                    : ErodeRowsGray(input, width, height, inputStride, element, n, output, outputStride, flags);
}

bool CRGImgMorphoUtils::DilationGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                     const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                     uint32_t flags)
{
    return MorphologyGray(input, width, height, inputStride, element, n, output, outputStride, flags, true);
}

bool CRGImgMorphoUtils::ErosionGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                    const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                    uint32_t flags)
{
    return MorphologyGray(input, width, height, inputStride, element, n, output, outputStride, flags, false);
}

namespace {

// Closing (dilation first) or opening (erosion first) through a temporary image.
bool OpenClose(CRGImgMorphoUtils& op, const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
               const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags,
               bool closing)
{
    OperationScope scope;
    op.error = 0;
    if (!input || !output || !element) {
        op.error = kRgBadParameter;
        return false;
    }
    RGArray<uint8_t> t;
    if (!TempImage(op.error, t, width, height)) return false;
    return op.MorphologyGray(input, width, height, inputStride, element, n, t.Data(), width, flags, closing) &&
           op.MorphologyGray(t.Data(), width, height, width, element, n, output, outputStride, flags, !closing);
}

}  // namespace

bool CRGImgMorphoUtils::OpenGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                 const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                 uint32_t flags)
{
    return OpenClose(*this, input, width, height, inputStride, element, n, output, outputStride, flags, false);
}

bool CRGImgMorphoUtils::CloseGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                  const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                  uint32_t flags)
{
    return OpenClose(*this, input, width, height, inputStride, element, n, output, outputStride, flags, true);
}

bool CRGImgMorphoUtils::GradientGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                     const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                     uint32_t flags)
{
    OperationScope scope;
    error = 0;
    if (!input || !output || !element) {
        error = kRgBadParameter;
        return false;
    }
    RGArray<uint8_t> d, e;
    if (!TempImage(error, d, width, height) || !TempImage(error, e, width, height)) return false;
    if (!MorphologyGray(input, width, height, inputStride, element, n, d.Data(), width, flags, true) ||
        !MorphologyGray(input, width, height, inputStride, element, n, e.Data(), width, flags, false))
        return false;
    if (height > 1 && outputStride < width) {
        error = kRgBadParameter;
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* dr = d.Data() + uint64_t(y) * width;
        const uint8_t* er = e.Data() + uint64_t(y) * width;
        uint8_t* out = output + uint64_t(y) * outputStride;
        for (uint32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(dr[x] - er[x]);
        if (!ReportProgress(error, y, height)) return false;
    }
    return true;
}

bool CRGImgMorphoUtils::TophatGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                   const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                   uint32_t flags)
{
    OperationScope scope;
    error = 0;
    if (!input || !output || !element) {
        error = kRgBadParameter;
        return false;
    }
    RGArray<uint8_t> t;
    if (!TempImage(error, t, width, height)) return false;
    if (height > 1 && (inputStride < width || outputStride < width)) {
        error = kRgBadParameter;
        return false;
    }
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(output + uint64_t(y) * outputStride, input + uint64_t(y) * inputStride, width);
    const bool black = flags & kMorphoBlackTophat;
    if (!OpenClose(*this, input, width, height, inputStride, element, n, t.Data(), width, flags, black)) return false;
    CRGImgBufExtern<uint8_t> bottom(width, height, 1, outputStride, output);
    CRGImgBufExtern<uint8_t> top(width, height, 1, width, t.Data());
    // Mode 8: max(bottom - top, 0); mode 39: max(top - bottom, 0).
    return CRGImgOverlayT<uint8_t>::Overlay(error, bottom, top, 0, 0, 1.0, 1.0, black ? 39 : 8, 0);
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
