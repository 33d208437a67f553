// Sobel gradient magnitude (see sobel.h). gx and gy are exact integers for the
// integer instances; the magnitude is taken in double and truncated.
#include "filters/sobel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/frame.h"
#include "core/library.h"
#include "filters/sobel_rows.h"
#include "rastergem_sobel.h"

namespace Rastergem {

namespace {

// Computes Sobel gradient magnitudes, either separately for each selected channel or as one value
// per pixel from the averaged gradients of three colour channels. Filter decides between the
// calling thread and the worker pool; for the pool it cuts the image into row bands and gives each
// a record that SobelJob unpacks. Both routes end in ChannelRows or ColourRows, which read
// neighbours from the shared input, even beyond their band, and write only their own rows, so the
// bands join without seams. Errors travel through a reference to the operation's error field. The
// export maps the type bits in flags to one of four instances.
template <class Out>
Out Store(double m, Out highest)
{
    // The limit is tested before the cast, since converting a double outside the integer's range
    // is undefined. In range the fraction is dropped: 3.9 becomes 3.
    if constexpr (std::is_integral_v<Out>) return m >= double(highest) ? highest : Out(m);
    else if constexpr (std::is_same_v<Out, float>) {
        // A double too large for float may turn into infinity here, which the next line brings
        // down to highest. A NaN fails both comparisons and is returned as it is.
        const float f = float(m);
        return f > highest ? highest : f < 0 ? 0.0f : f;
    } else {
        return m;
    }
}

// Row indices above, at and below the current row, already clamped to the image. They are 64-bit
// so that the offset y * inputStride cannot wrap at 32 bits.
struct Neighbours {
    uint64_t y0, y1, y2;
};

// gx is the right column minus the left and gy the lower row minus the upper, each weighted 1, 2,
// 1. Samples are converted to A before the arithmetic, so that unsigned input can give negative
// differences. For 16-bit input the largest value is 4 * 65535 = 262140, well within int.
template <class In, class A>
void Gradient(const In* input, uint32_t channels, uint32_t inputStride, const Neighbours& r, uint64_t x0, uint64_t x1,
              uint64_t x2, uint32_t c, A& gx, A& gy)
{
    auto v = [&](uint64_t x, uint64_t y) { return A(input[y * inputStride + x * channels + c]); };
    gx = v(x2, r.y0) + 2 * v(x2, r.y1) + v(x2, r.y2) - v(x0, r.y0) - 2 * v(x0, r.y1) - v(x0, r.y2);
    gy = v(x0, r.y2) + 2 * v(x1, r.y2) + v(x2, r.y2) - v(x0, r.y0) - 2 * v(x1, r.y0) - v(x2, r.y0);
}

bool StridesFit(uint32_t height, uint32_t inputStride, uint64_t inRow, uint32_t outputStride, uint64_t outRow)
{
    return height <= 1 || (inputStride >= inRow && outputStride >= outRow);
}

// The kernels' bodies, without an operation scope of their own: a pooled band
// is its worker's outermost operation and reports to the pool.
template <class In, class Out, class A>
bool ChannelRows(uint32_t& error, Out highest, const In* input, uint32_t width, uint32_t height, uint32_t channels,
                 uint32_t inputStride, Out* output, uint32_t outputStride, const JobRect* band, uint32_t flags)
{
    if (!input || !output || width == 0 || height == 0 || channels == 0 || channels > 8 ||
        !StridesFit(height, inputStride, uint64_t(width) * channels, outputStride, uint64_t(width) * channels)) {
        error = kRgBadParameter;
        return false;
    }
    // A band limits the rows written, not the rows read. Without one the whole image is processed.
    const uint32_t top = band ? band->top : 0, bottom = band ? std::min(band->bottom, height) : height;
    // One bit per channel: three channels give 7. The limit of 8 channels checked above keeps the
    // shift small.
    const uint32_t all = (1u << channels) - 1;
    // With every channel chosen, the samples between the first and last pixel
    // are one run with neighbours a pixel apart: the same sums, the same order.
    const bool run = (flags & all) == all && width >= 3;
    for (uint32_t y = top; y < bottom; ++y) {
        // Rows past the top or bottom repeat the edge row. In an image of height 1 all three are
        // row 0, which makes gy 0.
        const Neighbours r{y ? y - 1u : 0u, y, std::min(y + 1, height - 1)};
        Out* out = output + uint64_t(y) * outputStride;
        if (run) {
            const In* p0 = input + r.y0 * inputStride;
            const In* p1 = input + r.y1 * inputStride;
            const In* p2 = input + r.y2 * inputStride;
            // The run counts samples, not pixels. With width 5 and 3 channels it goes from 3 up to
            // but not including 12, which is pixels 1 to 3, so e - ch and e + ch always stay
            // within the row.
            const uint64_t ch = channels, end = uint64_t(width - 1) * ch;
            uint64_t e = ch;
#if defined(__x86_64__) || defined(_M_X64)
            if constexpr (std::is_same_v<In, uint8_t> && std::is_same_v<Out, uint16_t>) {
                if (HasSimdFeature(9)) {
                    SobelRunAVX2(p0, p1, p2, ch, e, end, out);
                    // The vector routine handles the whole run, so the scalar loop below has
                    // nothing left to do.
                    e = end;
                }
            }
#endif
            for (; e < end; ++e) {
                const A gx = A(p0[e + ch]) + 2 * A(p1[e + ch]) + A(p2[e + ch]) - A(p0[e - ch]) - 2 * A(p1[e - ch]) -
                             A(p2[e - ch]);
                const A gy = A(p2[e - ch]) + 2 * A(p2[e]) + A(p2[e + ch]) - A(p0[e - ch]) - 2 * A(p0[e]) -
                             A(p0[e + ch]);
                if constexpr (std::is_same_v<In, uint8_t>) {
                    // gx² + gy² <= 2·1020², exact in float, and a float root truncates to the
                    // same integer as a double one there; four roots to a vector instead of two.
                    out[e] = Out(std::sqrt(float(gx * gx + gy * gy)));
                } else {
                    // Converted to double before squaring, since 262140 squared would overflow
                    // int.
                    out[e] = Store<Out>(std::sqrt(double(gx) * double(gx) + double(gy) * double(gy)), highest);
                }
            }
        }
        for (uint32_t x = 0; x < width; ++x) {
            // After pixel 0 the run has already covered everything up to the last pixel, so x
            // jumps there. The run's minimum width of 3 guarantees that the last pixel lies beyond
            // x = 1.
            if (run && x == 1) x = width - 1;
            const uint64_t x0 = x ? x - 1 : 0, x2 = std::min(x + 1, width - 1);
            for (uint32_t c = 0; c < channels; ++c) {
                // Samples of unselected channels are not written; the output keeps whatever the
                // caller had there.
                if (!(flags >> c & 1)) continue;
                A gx, gy;
                Gradient(input, channels, inputStride, r, x0, x, x2, c, gx, gy);
                out[uint64_t(x) * channels + c] =
                    Store<Out>(std::sqrt(double(gx) * double(gx) + double(gy) * double(gy)), highest);
            }
        }
        // A false return ends the work early, leaving the rows finished so far in the output.
        if (!ReportProgress(error, y, height)) return false;
    }
    return true;
}

// One output sample per pixel, so the output stride is checked against width alone. A fourth
// channel is stepped over but never read.
template <class In, class Out, class A>
bool ColourRows(uint32_t& error, Out highest, const In* input, uint32_t width, uint32_t height, uint32_t channels,
                uint32_t inputStride, Out* output, uint32_t outputStride, const JobRect* band)
{
    if (!input || !output || width < 3 || height < 3 || (channels != 3 && channels != 4) ||
        !StridesFit(height, inputStride, uint64_t(width) * channels, outputStride, width)) {
        error = kRgBadParameter;
        return false;
    }
    const uint32_t top = band ? band->top : 0, bottom = band ? std::min(band->bottom, height) : height;
    for (uint32_t y = top; y < bottom; ++y) {
        const Neighbours r{y ? y - 1u : 0u, y, std::min(y + 1, height - 1)};
        Out* out = output + uint64_t(y) * outputStride;
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t x0 = x ? x - 1 : 0, x2 = std::min(x + 1, width - 1);
            A sx = 0, sy = 0;
            for (uint32_t c = 0; c < 3; ++c) {
                A gx, gy;
                Gradient(input, channels, inputStride, r, x0, x, x2, c, gx, gy);
                // The signed gradients are added before the magnitude is taken, so opposite edges
                // in different channels cancel: gx of 90, -90 and 30 averages to 10.
                sx += gx;
                sy += gy;
            }
            // Integers divide truncating toward zero, as C++ does.
            sx /= 3;
            sy /= 3;
            out[x] = Store<Out>(std::sqrt(double(sx) * double(sx) + double(sy) * double(sy)), highest);
        }
        if (!ReportProgress(error, y, height)) return false;
    }
    return true;
}

// The arguments of one band's job. It owns nothing: input and output are the caller's, and band
// points into the array held by Filter.
template <class In, class Out, class A>
struct sobThreadData : CRGThreadData {
    const In* input = nullptr;
    uint32_t width = 0, height = 0, channels = 0, inputStride = 0;
    Out* output = nullptr;
    uint32_t outputStride = 0, flags = 0;
    const JobRect* band = nullptr;
    bool perChannel = true;
};

template <class In, class Out, class A>
void SobelJob(CRGThreadData* record)
{
    // Valid only because Filter passes this job function together with records of the same three
    // template arguments.
    auto& j = static_cast<sobThreadData<In, Out, A>&>(*record);
    RunJobBody(j, [&] {
        // Every job has its own operation object, so bands running at the same time do not share
        // an error field.
        CRGSobelFilter<In, Out, A> op;
        if (j.perChannel)
            ChannelRows<In, Out, A>(op.error, op.highest, j.input, j.width, j.height, j.channels, j.inputStride,
                                    j.output, j.outputStride, j.band, j.flags);
        else
            ColourRows<In, Out, A>(op.error, op.highest, j.input, j.width, j.height, j.channels, j.inputStride,
                                   j.output, j.outputStride, j.band);
        return op.error;
    });
}

}  // namespace

template <class In, class Out, class A>
CRGSobelFilter<In, Out, A>::CRGSobelFilter()
    : highest(std::is_integral_v<Out> ? std::numeric_limits<Out>::max() : std::numeric_limits<Out>::max())
{
}

// Opens an operation scope around the rows. Pool jobs call ChannelRows directly instead and so do
// not pass through here.
template <class In, class Out, class A>
bool CRGSobelFilter<In, Out, A>::ChannelKernel(const In* input, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t inputStride, Out* output, uint32_t outputStride,
                                               const JobRect* band, uint32_t flags)
{
    OperationScope scope;
    return ChannelRows<In, Out, A>(error, highest, input, width, height, channels, inputStride, output, outputStride,
                                   band, flags);
}

template <class In, class Out, class A>
bool CRGSobelFilter<In, Out, A>::ColorKernel(const In* input, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t inputStride, Out* output, uint32_t outputStride,
                                             const JobRect* band)
{
    return ColourRows<In, Out, A>(error, highest, input, width, height, channels, inputStride, output, outputStride,
                                  band);
}

template <class In, class Out, class A>
bool CRGSobelFilter<In, Out, A>::Filter(const In* input, uint32_t width, uint32_t height, uint32_t channels,
                                        uint32_t inputStride, Out* output, uint32_t outputStride, uint32_t flags)
{
    error = 0;
    const bool colour = flags & kSobelColour;
    const uint32_t n = GetWorkerThreadCount();
    // The pool is used only when there are more than 5 rows per thread: 8 threads need at least 41
    // rows. The 64-bit constant keeps the product from wrapping.
    if (UseWorkerPool(flags) && height > 5ull * n) {
        RGArray<JobRect> bands;
        SplitRowsIntoJobs(bands, width, height, n);
        if (!bands.Data()) {
            error = kRgOutOfMemory;
            return false;
        }
        // jobs owns the records while records holds the plain pointers the pool takes. Both, and
        // bands, have to stay alive until RunJobs has returned.
        std::vector<std::unique_ptr<sobThreadData<In, Out, A>>> jobs;
        std::vector<CRGThreadData*> records;
        for (uint64_t i = 0; i < bands.Count(); ++i) {
            jobs.emplace_back(new sobThreadData<In, Out, A>);
            auto& j = *jobs.back();
            j.input = input;
            j.width = width;
            j.height = height;
            j.channels = channels;
            j.inputStride = inputStride;
            j.output = output;
            j.outputStride = outputStride;
            j.flags = flags;
            // Points into the storage of bands, which must not be resized once the first record is
            // filled.
            j.band = &bands.Data()[i];
            j.perChannel = !colour;
            j.jobIndex = uint32_t(i);
            records.push_back(&j);
        }
        ThreadPool* pool = GetThreadPool();
        // Without a pool the call fails with its own code; it does not fall back to the calling
        // thread.
        error = !pool ? kRgPoolNotRunning : pool->RunJobs(&SobelJob<In, Out, A>, records.data(), records.size());
        return error == 0;
    }
    // The calling thread: the rows report as the export's own operation.
    return colour ? ColourRows<In, Out, A>(error, highest, input, width, height, channels, inputStride, output,
                                           outputStride, nullptr)
                  : ChannelRows<In, Out, A>(error, highest, input, width, height, channels, inputStride, output,
                                            outputStride, nullptr, flags);
}

// Integer input accumulates exactly in int, floating input in double. The output is wider for
// integers: bytes give 16-bit magnitudes and 16-bit samples give 32-bit ones.
template class CRGSobelFilter<uint8_t, uint16_t, int>;
template class CRGSobelFilter<uint16_t, uint32_t, int>;
template class CRGSobelFilter<float, float, double>;
template class CRGSobelFilter<double, double, double>;

}  // namespace Rastergem

using namespace Rastergem;

namespace {
// One instance on the caller's buffers; its error code.
template <class In, class Out, class Acc>
uint32_t RunSobel(const void* input, uint32_t width, uint32_t height, uint32_t channels, uint32_t inputStride,
                  void* output, uint32_t outputStride, uint32_t flags)
{
    CRGSobelFilter<In, Out, Acc> op;
    op.Filter(static_cast<const In*>(input), width, height, channels, inputStride, static_cast<Out*>(output),
              outputStride, flags);
    return op.error;
}
}  // namespace

// The caller's output buffer must have the element type of the chosen instance, for example
// uint16_t for byte input, and each stride counts elements of its own buffer. The same flags go on
// to Filter, where the low bits select channels.
RG_EXPORT RGBOOL RG_CALL _rg6_SobelFilter(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t inputStride, void* output, uint32_t outputStride, uint32_t flags)
{
    return RunExportBool("rg6_SobelFilter", [&](Frame& f) {
        switch (flags & 0x600) {
        case 0x200: f.code = RunSobel<uint16_t, uint32_t, int>(input, width, height, channels, inputStride, output, outputStride, flags); break;
        case 0x400: f.code = RunSobel<double, double, double>(input, width, height, channels, inputStride, output, outputStride, flags); break;
        case 0x600: f.code = RunSobel<float, float, double>(input, width, height, channels, inputStride, output, outputStride, flags); break;
        default: f.code = RunSobel<uint8_t, uint16_t, int>(input, width, height, channels, inputStride, output, outputStride, flags); break;
        }
    });
}
