// The Gaussian blur engine's choice of method, its sampled kernel and the
// direct method (a separable convolution in float arithmetic).
#include <cmath>

#include "filters/filter_common.h"
#include "filters/gaussian.h"
#include "core/pixel_rows.h"
#include "filters/gaussian_simd.h"

namespace Rastergem {

CRGRecursiveGaussian::CRGRecursiveGaussian() : error(0), hasProgress(HasProgressCallback()) {}

template <class T>
bool CRGRecursiveGaussian::Run(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                               T* dst, uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags)
{
    // A NaN or infinite sigma has no blur; every method would turn it into
    // undefined integer conversions.
    if (!std::isfinite(sigmaX) || !std::isfinite(sigmaY)) {
        error = kRgBadParameter;
        return false;
    }
    if (width < 4 || height < 4 || (flags & kGaussDirect))
        return DirectGaussianBlur<T>(src, width, height, channels, srcStride, dst, dstStride, sigmaX, flags, *this);
    if (sigmaX >= static_cast<double>(width / 2) || sigmaY >= static_cast<double>(height / 2)) {
        CRGDericheGaussianT<T> recursive;
        const bool ok = recursive.Run(src, width, height, channels, srcStride, dst, dstStride, sigmaX, sigmaY, flags);
        error = recursive.error;
        return ok;
    }
    CRGImgBufExternConst<T> srcView(width, height, channels, srcStride, src);
    CRGImgBufExtern<T> dstView(width, height, channels, dstStride, dst);
    uint32_t code = 0;
    const bool ok = BoxBlurImage<T>(code, srcView, dstView, sigmaX, sigmaY, flags);
    error = code;
    return ok;
}

bool CRGRecursiveGaussian::Blur(const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels,
                                uint32_t srcStride, uint8_t* dst, uint32_t dstStride, double sigmaX, double sigmaY,
                                uint32_t flags)
{
    return Run<uint8_t>(src, width, height, channels, srcStride, dst, dstStride, sigmaX, sigmaY, flags);
}

bool CRGRecursiveGaussian::Blur16(const uint16_t* src, uint32_t width, uint32_t height, uint32_t channels,
                                  uint32_t srcStride, uint16_t* dst, uint32_t dstStride, double sigmaX, double sigmaY,
                                  uint32_t flags)
{
    return Run<uint16_t>(src, width, height, channels, srcStride, dst, dstStride, sigmaX, sigmaY, flags);
}

bool CRGRecursiveGaussian::BlurFloat(const float* src, uint32_t width, uint32_t height, uint32_t channels,
                                     uint32_t srcStride, float* dst, uint32_t dstStride, double sigmaX, double sigmaY,
                                     uint32_t flags)
{
    return Run<float>(src, width, height, channels, srcStride, dst, dstStride, sigmaX, sigmaY, flags);
}

bool CRGRecursiveGaussian::BlurDouble(const double* src, uint32_t width, uint32_t height, uint32_t channels,
                                      uint32_t srcStride, double* dst, uint32_t dstStride, double sigmaX,
                                      double sigmaY, uint32_t flags)
{
    return Run<double>(src, width, height, channels, srcStride, dst, dstStride, sigmaX, sigmaY, flags);
}

bool CRGRecursiveGaussian::BlurForPainterly(const CRGImgBufBase<unsigned char>& src, CRGImgBufBase<unsigned char>& dst,
                                            double sigma)
{
    const uint32_t mask = src.channels >= 32 ? 0xFFFFFFFFu : (1u << src.channels) - 1u;
    return Run<uint8_t>(src.ConstPixels(), src.width, src.height, src.channels, src.stride, dst.Pixels(), dst.stride,
                        sigma, sigma, mask);
}

void BuildGaussianKernel(double sigma, RGArray<float>& kernel)
{
    const double t = 2.5 * sigma;
    const double rr = std::ceil(t);
    // Beyond this radius the kernel could not be held anyway.
    if (!(rr >= 0.0) || rr > static_cast<double>(1 << 26)) {
        kernel.Free();
        return;
    }
    const int32_t r = static_cast<int32_t>(rr);
    const uint64_t n = 2ull * static_cast<uint64_t>(r) + 1;
    kernel.SetSize(n);
    if (!kernel.Data()) return;
    double sum = 0.0;
    for (int32_t k = -r; k <= r; ++k) {
        const double w = std::pow(2.71828, static_cast<double>(k) * k * (1.0 / (sigma * sigma)) * -0.5) *
                         (1.0 / (sigma * 2.5066282731988805));
        kernel[static_cast<uint64_t>(k + r)] = static_cast<float>(w);
        sum += w;
    }
    const float norm = 1.0f / static_cast<float>(sum);
    for (uint64_t i = 0; i < n; ++i) kernel[i] *= norm;
}

template <class T>
bool DirectGaussianBlur(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
                        uint32_t dstStride, double sigma, uint32_t flags, CRGRecursiveGaussian& op)
{
    const bool hasProgress = HasProgressCallback();
    op.error = 0;
    if (!src || !dst || static_cast<const void*>(src) == static_cast<const void*>(dst)) {
        op.error = kRgBadParameter;
        return false;
    }
    RGArray<float> kernel;
    if (sigma > 0.0) {
        BuildGaussianKernel(sigma, kernel);
    } else {
        // No spread: the single weight would be 0 x infinity; a copy is what is meant.
        kernel.SetSize(1);
        if (kernel.Data()) kernel[0] = 1.0f;
    }
    if (kernel.Empty()) {
        op.error = kRgOutOfMemory;
        return false;
    }
    const int64_t n = static_cast<int64_t>(kernel.Count());
    const int64_t r = n / 2;
    const float* kw = kernel.Data();
    // The horizontal results live in a ring of rows, the window the vertical
    // pass needs, so they stay in cache. When the destination overlaps the
    // source every row is filtered before any is written, as a whole plane.
    const auto first = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    const auto spanEnd = [&](const T* p, uint32_t stride) {
        return first(p) + ((static_cast<uint64_t>(height) - 1) * stride + static_cast<uint64_t>(width) * channels) * sizeof(T);
    };
    const bool overlap =
        height && width && first(src) < spanEnd(dst, dstStride) && first(dst) < spanEnd(src, srcStride);
    // Without a progress callback the selected channels go down the image
    // together, each with its own ring, so that every row is read and
    // written once while it is in cache; with one, a channel at a time, so
    // that a stop leaves whole channels done. Only rings that stay in cache
    // together are kept side by side: larger ones would take each other's
    // place there and run slower than one channel at a time.
    uint32_t selected = 0;
    for (uint32_t c = 0; c < channels; ++c) selected += ChannelSelected(flags, c) ? 1 : 0;
    constexpr uint64_t kRingBudget = uint64_t(1) << 20;  // bytes of all rings together
    const bool together = !hasProgress && !overlap && selected > 1 && static_cast<uint64_t>(n) + 1 <= height &&
                          (static_cast<uint64_t>(n) + 1) * width * sizeof(float) * selected <= kRingBudget;
    const uint64_t rings = together ? selected : 1;
    // Every channel of a 3- or 4-channel 8-bit row together: each source row
    // is split into byte planes once for all of them, and each output row is
    // put back together whole, in place of a strided pass per channel.
    bool planar = false;
    if constexpr (std::is_same_v<T, uint8_t>) planar = together && selected == channels && (channels == 3 || channels == 4);
    RGArray<uint8_t> planeBytes;  // per channel: one source row, two output rows
    if (planar) {
        planeBytes.SetSize(3ull * channels * width);
        if (!planeBytes.Data()) {
            op.error = kRgOutOfMemory;
            return false;
        }
    }
    auto planeIn = [&](uint32_t c) { return planeBytes.Data() + static_cast<uint64_t>(c) * width; };
    auto planeOut = [&](uint32_t c, int64_t s) {
        return planeBytes.Data() + (static_cast<uint64_t>(channels) * (1 + s) + c) * width;
    };
    int64_t planeRow = 0;  // the output row in planeOut(c, 0)
    // n + 1 rows: two output rows are summed at once where both are inside.
    const uint64_t ringRows = overlap || static_cast<uint64_t>(n) + 1 > height ? height : static_cast<uint64_t>(n) + 1;
    RGArray<float> inter;
    if (ringRows && width) {
        inter.SetSize(rings * ringRows * width);
        if (!inter.Data()) {
            op.error = kRgOutOfMemory;
            return false;
        }
    }
    RGArray<float> colSum, colSum2, line;
    if (width) {
        colSum.SetSize(width);
        colSum2.SetSize(width);
        line.SetSize(width);
        if (!colSum.Data() || !colSum2.Data() || !line.Data()) {
            op.error = kRgOutOfMemory;
            return false;
        }
    }
    // The rows and weights one output row of the vertical pass adds.
    RGArray<const float*> rowPtr;
    RGArray<float> rowWt;
    RGArray<int32_t> quant;
    RGArray<int64_t> filteredRows;  // per ring: rows [0, n) have been filtered across
    RGArray<uint32_t> ringChannel;
    rowPtr.SetSize(static_cast<uint64_t>(n) + 1);
    rowWt.SetSize(static_cast<uint64_t>(n));
    filteredRows.SetSize(rings);
    ringChannel.SetSize(rings);
    if (width) quant.SetSize(width);
    if (!rowPtr.Data() || !rowWt.Data() || !filteredRows.Data() || !ringChannel.Data() || (width && !quant.Data())) {
        op.error = kRgOutOfMemory;
        return false;
    }
    const GaussKernels& kern = GaussKernelsForCpu();
    const double offset = (flags & kGaussTruncate) ? 0.0 : 0.5;
    const double maxT = SampleBounds<T>::Highest();
    const bool fast = width >= n && height >= n;
    const int64_t w = width, h = height;
    auto ringRow = [&](uint64_t ring, int64_t y) {
        return inter.Data() + (ring * ringRows + static_cast<uint64_t>(y) % ringRows) * width;
    };
    // Horizontal pass of one row, from its float copy fr, into the ring;
    // inside the row each output adds its taps in order.
    auto across = [&](uint64_t ring, int64_t y, const float* fr) {
        float* out = ringRow(ring, y);
        if (fast) kern.directTaps(fr, out + r, w - 2 * r, kw, n);
        for (int64_t x = 0; x < w; ++x) {
            if (fast && x >= r && x + r < w) {
                x = w - r - 1;  // the inside is done
                continue;
            }
            float s = 0.0f, ws = 0.0f;
            for (int64_t k = 0; k < n; ++k) {
                const int64_t xx = x + k - r;
                if (xx < 0 || xx >= w) continue;
                s += fr[xx] * kw[k];
                ws += kw[k];
            }
            out[x] = ws != 0.0f ? s / ws : 0.0f;
        }
    };
    auto filterUpTo = [&](uint64_t ring, uint32_t c, int64_t last) {
        int64_t& filtered = filteredRows[ring];
        for (; filtered <= last; ++filtered) {
            const int64_t y = filtered;
            const T* row = src + static_cast<uint64_t>(y) * srcStride + c;
            float* fr = line.Data();
            if constexpr (std::is_same_v<T, uint8_t>) kern.directLoadU8(row, channels, w, fr);
            else if constexpr (std::is_same_v<T, uint16_t>) kern.directLoadU16(row, channels, w, fr);
            else
                for (int64_t x = 0; x < w; ++x) fr[x] = static_cast<float>(row[static_cast<uint64_t>(x) * channels]);
            across(ring, y, fr);
        }
    };
    // The planar form of filterUpTo, for every ring at once (ring c holds
    // channel c).
    auto filterPlanesUpTo = [&](int64_t last) {
        for (int64_t y = filteredRows[0]; y <= last; ++y) {
            const uint8_t* row = reinterpret_cast<const uint8_t*>(src + static_cast<uint64_t>(y) * srcStride);
            // The row after next is asked for now, so that it arrives while
            // this one is filtered.
            if (y + 2 < h)
                for (uint64_t i = 0; i < static_cast<uint64_t>(width) * channels; i += 64)
                    __builtin_prefetch(row + 2ull * srcStride + i, 0, 3);
            uint8_t* planes[4] = {planeIn(0), planeIn(1), planeIn(2), channels == 4 ? planeIn(3) : nullptr};
            (channels == 3 ? PixelRows().split3 : PixelRows().split4)(row, planes, width);
            for (uint32_t c = 0; c < channels; ++c) {
                kern.directLoadU8(planeIn(c), 1, w, line.Data());
                across(c, y, line.Data());
                filteredRows[c] = y + 1;
            }
        }
    };
    auto lastNeeded = [&](int64_t y) { return y + r < h ? y + r : h - 1; };
    auto emit = [&](uint32_t c, int64_t y, const float* acc) {
        T* out = dst + c + static_cast<uint64_t>(y) * dstStride;
        if constexpr (std::is_same_v<T, uint8_t>) {
            if (planar) kern.directStoreU8(acc, w, offset, maxT, planeOut(c, y - planeRow), 1);
            else kern.directStoreU8(acc, w, offset, maxT, out, channels);
        } else if constexpr (std::is_same_v<T, uint16_t>) {
            kern.directStoreU16(acc, w, offset, maxT, out, channels);
        } else if constexpr (std::is_integral_v<T>) {
            int32_t* q = quant.Data();
            kern.directToInt(acc, w, offset, maxT, q);
            for (int64_t x = 0; x < w; ++x) out[static_cast<uint64_t>(x) * channels] = static_cast<T>(q[x]);
        } else {
            for (int64_t x = 0; x < w; ++x) {
                const double cl = ClampD(static_cast<double>(acc[x]) + offset, 0.0, maxT);
                out[static_cast<uint64_t>(x) * channels] = static_cast<T>(TruncI32(cl));
            }
        }
    };
    // Vertical pass of channel c at row y: a row of sums, or two where both
    // are inside (each sum still adds its taps in order). The rows done,
    // which depend on y alone.
    auto down = [&](uint64_t ring, uint32_t c, int64_t y) -> int64_t {
        filterUpTo(ring, c, lastNeeded(y));
        const bool inside = fast && y >= r && y + r < h;
        if (inside && y + 1 + r < h && !overlap) {
            filterUpTo(ring, c, lastNeeded(y + 1));
            for (int64_t k = 0; k <= n; ++k) rowPtr[k] = ringRow(ring, y - r + k);
            kern.directColumn2(rowPtr.Data(), kw, n, w, colSum.Data(), colSum2.Data());
            emit(c, y, colSum.Data());
            emit(c, y + 1, colSum2.Data());
            return 2;
        }
        int64_t nr = 0;
        float ws = 0.0f;
        for (int64_t k = 0; k < n; ++k) {
            const int64_t yy = y + k - r;
            if (yy < 0 || yy >= h) continue;
            rowPtr[nr] = ringRow(ring, yy);
            rowWt[nr++] = kw[k];
            ws += kw[k];
        }
        if (!inside && ws == 0.0f) {
            T* out = dst + static_cast<uint64_t>(y) * dstStride + c;
            const T* orig = src + static_cast<uint64_t>(y) * srcStride + c;
            if constexpr (std::is_same_v<T, uint8_t>)
                if (planar) {
                    uint8_t* p = planeOut(c, y - planeRow);
                    for (int64_t x = 0; x < w; ++x) p[x] = orig[static_cast<uint64_t>(x) * channels];
                    return 1;
                }
            for (int64_t x = 0; x < w; ++x)
                out[static_cast<uint64_t>(x) * channels] = orig[static_cast<uint64_t>(x) * channels];
            return 1;
        }
        float* acc = colSum.Data();
        kern.directColumn(rowPtr.Data(), rowWt.Data(), nr, w, inside ? 1.0f : ws, acc);
        emit(c, y, acc);
        return 1;
    };
    if (together) {
        uint64_t k = 0;
        for (uint32_t c = 0; c < channels; ++c)
            if (ChannelSelected(flags, c)) {
                ringChannel[k] = c;
                filteredRows[k++] = 0;
            }
        for (int64_t y = 0; y < h;) {
            // Rows as far as the next two outputs need (the ring holds them).
            if (planar) filterPlanesUpTo(lastNeeded(y + 1 < h ? y + 1 : y));
            planeRow = y;
            int64_t done = 1;
            for (uint64_t i = 0; i < rings; ++i) done = down(i, ringChannel[i], y);
            if (planar)
                for (int64_t s = 0; s < done; ++s) {
                    uint8_t* d = reinterpret_cast<uint8_t*>(dst + static_cast<uint64_t>(y + s) * dstStride);
                    if (y + s + 2 < h)
                        for (uint64_t i = 0; i < static_cast<uint64_t>(width) * channels; i += 64)
                            __builtin_prefetch(d + 2ull * dstStride + i, 1, 3);
                    const uint8_t* planes[4] = {planeOut(0, s), planeOut(1, s), planeOut(2, s),
                                                channels == 4 ? planeOut(3, s) : nullptr};
                    (channels == 3 ? PixelRows().combine3 : PixelRows().combine4)(planes, d, width);
                }
            y += done;
        }
        return true;
    }
    for (uint32_t c = 0; c < channels; ++c) {
        if (ChannelSelected(flags, c)) {
            filteredRows[0] = 0;
            filterUpTo(0, c, overlap ? h - 1 : lastNeeded(0));
            if (!Report(hasProgress, op.error, 2 * c, 2 * channels)) return false;
            for (int64_t y = 0; y < h;) y += down(0, c, y);
        }
        if (!Report(hasProgress, op.error, 2 * c + 1, 2 * channels)) return false;
    }
    return true;
}

template bool DirectGaussianBlur<uint8_t>(const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t,
                                          double, uint32_t, CRGRecursiveGaussian&);
template bool DirectGaussianBlur<uint16_t>(const uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint16_t*,
                                           uint32_t, double, uint32_t, CRGRecursiveGaussian&);
template bool DirectGaussianBlur<float>(const float*, uint32_t, uint32_t, uint32_t, uint32_t, float*, uint32_t, double,
                                        uint32_t, CRGRecursiveGaussian&);
template bool DirectGaussianBlur<double>(const double*, uint32_t, uint32_t, uint32_t, uint32_t, double*, uint32_t,
                                         double, uint32_t, CRGRecursiveGaussian&);

}  // namespace Rastergem
