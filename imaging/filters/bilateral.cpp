// Direct bilateral filter: weight tables, the two-dimensional and the separable
// kernel, one pooled job per channel.
#include "filters/bilateral.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/frame.h"
#include "core/pool.h"

namespace Rastergem {

double BilateralWeight(double x, double sigma, uint32_t type)
{
    const double pi = std::acos(-1.0);
    switch (type) {
    case 1: return sigma >= x ? 1.0 - x / sigma : 0.0;
    case 2: return sigma >= x ? std::cos(pi * x / (2.0 * sigma)) : 0.0;
    case 3: return sigma >= x ? 1.0 / sigma : 0.0;
    default: return std::exp(-x * x / (2.0 * sigma * sigma));
    }
}

namespace {

template <class T>
struct Tables {
    std::vector<double> range, spatial;
    uint32_t h = 0;
};

// Window made odd and checked against the image; the range table over every
// difference and the spatial table (2h + 1 entries, squared for 2-D), centre x 20.
template <class T>
bool BuildTables(uint32_t& code, uint32_t width, uint32_t height, uint32_t window, uint32_t type, double sigma,
                 bool separable, Tables<T>& tb)
{
    constexpr int32_t M = CRGImgFilterT<T>::kMax;
    const uint64_t odd = window % 2 ? window : uint64_t(window) + 1;
    if (odd > width || odd > height) {
        code = kRgBadParameter;
        return false;
    }
    tb.h = uint32_t(odd / 2);
    const int32_t h = int32_t(tb.h), side = 2 * h + 1;
    tb.range.assign(2 * size_t(M) + 2, 0.0);
    for (int32_t d = 0; d <= M; ++d) tb.range[M + d] = tb.range[M - d] = BilateralWeight(d, sigma, type);
    if (separable) {
        tb.spatial.resize(side);
        for (int32_t k = -h; k <= h; ++k) tb.spatial[k + h] = BilateralWeight(std::abs(k), sigma, type);
        tb.spatial[h] *= 20.0;
    } else {
        tb.spatial.resize(size_t(side) * side);
        for (int32_t dy = -h; dy <= h; ++dy)
            for (int32_t dx = -h; dx <= h; ++dx)
                tb.spatial[size_t(dy + h) * side + (dx + h)] =
                    BilateralWeight(std::sqrt(double(dx) * dx + double(dy) * dy), sigma, type);
        tb.spatial[size_t(h) * side + h] *= 20.0;
    }
    return true;
}

// truncate(sum / total + 0.5), or the centre value when the weights add up to nothing.
template <class T>
inline T WeightedMean(double sum, double total, T centre)
{
    if (!(total > 0)) return centre;
    const double v = sum / total + 0.5;
    if (!(v >= 0)) return centre;
    return v >= CRGImgFilterT<T>::kMax ? T(CRGImgFilterT<T>::kMax) : static_cast<T>(v);
}

template <class T>
uint32_t Kernel2D(const T* in, uint32_t width, uint32_t height, uint32_t channels, uint32_t inStride, T* out,
                  uint32_t outStride, uint32_t window, uint32_t type, double sigma, uint32_t mask)
{
    constexpr int32_t M = CRGImgFilterT<T>::kMax;
    uint32_t code = 0;
    Tables<T> tb;
    if (!BuildTables(code, width, height, window, type, sigma, false, tb)) return code;
    const int64_t h = tb.h, side = 2 * h + 1;
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(mask >> c & 1)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            const int64_t ya = std::max<int64_t>(0, int64_t(y) - h), yb = std::min<int64_t>(height - 1, y + h);
            for (uint32_t x = 0; x < width; ++x) {
                const int64_t xa = std::max<int64_t>(0, int64_t(x) - h), xb = std::min<int64_t>(width - 1, x + h);
                const T p = in[uint64_t(y) * inStride + uint64_t(x) * channels + c];
                double sum = 0, total = 0;
                for (int64_t yy = ya; yy <= yb; ++yy) {
                    const T* row = in + uint64_t(yy) * inStride + c;
                    const double* sp = tb.spatial.data() + (yy - y + h) * side + h - int64_t(x);
                    for (int64_t xx = xa; xx <= xb; ++xx) {
                        const T q = row[uint64_t(xx) * channels];
                        const double wt = tb.range[int32_t(p) - int32_t(q) + M] * sp[xx];
                        sum += q * wt;
                        total += wt;
                    }
                }
                out[uint64_t(y) * outStride + uint64_t(x) * channels + c] = WeightedMean(sum, total, p);
            }
            if (!ReportProgress(code, y, height)) return code;
        }
    }
    return code;
}

template <class T>
uint32_t KernelSeparable(const T* in, uint32_t width, uint32_t height, uint32_t channels, uint32_t inStride, T* out,
                         uint32_t outStride, uint32_t window, uint32_t type, double sigma, uint32_t mask)
{
    constexpr int32_t M = CRGImgFilterT<T>::kMax;
    uint32_t code = 0;
    Tables<T> tb;
    if (!BuildTables(code, width, height, window, type, sigma, true, tb)) return code;
    const int64_t h = tb.h;
    std::vector<T> scratch(uint64_t(width) * height);
    const double* sp = tb.spatial.data() + h;
    const double* range = tb.range.data() + M;
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(mask >> c & 1)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            const T* row = in + uint64_t(y) * inStride + c;
            T* s = scratch.data() + uint64_t(y) * width;
            for (int64_t x = 0; x < width; ++x) {
                const T p = row[uint64_t(x) * channels];
                const int64_t ka = std::max<int64_t>(-h, -x), kb = std::min<int64_t>(h, int64_t(width) - 1 - x);
                double sum = 0, total = 0;
                for (int64_t k = ka; k <= kb; ++k) {
                    const T q = row[uint64_t(x + k) * channels];
                    const double wt = range[int32_t(p) - int32_t(q)] * sp[k];
                    sum += q * wt;
                    total += wt;
                }
                s[x] = WeightedMean(sum, total, p);
            }
        }
        for (int64_t y = 0; y < height; ++y) {
            const int64_t ka = std::max<int64_t>(-h, -y), kb = std::min<int64_t>(h, int64_t(height) - 1 - y);
            T* o = out + uint64_t(y) * outStride + c;
            for (uint32_t x = 0; x < width; ++x) {
                const T* col = scratch.data() + x;
                const T p = col[uint64_t(y) * width];
                double sum = 0, total = 0;
                for (int64_t k = ka; k <= kb; ++k) {
                    const T q = col[uint64_t(y + k) * width];
                    const double wt = range[int32_t(p) - int32_t(q)] * sp[k];
                    sum += q * wt;
                    total += wt;
                }
                o[uint64_t(x) * channels] = WeightedMean(sum, total, p);
            }
        }
        if (!ReportProgress(code, c, channels)) return code;
    }
    return code;
}

template <class T>
struct BilateralJob : CRGThreadData {
    const T* in;
    uint32_t width, height, channels, inStride;
    T* out;
    uint32_t outStride, window, type;
    double sigma;
    uint32_t flags;  // the job's one channel bit and the kernel choice
};

template <class T>
uint32_t RunKernel(const BilateralJob<T>& j)
{
    return (j.flags & kBilateralSeparable ? KernelSeparable<T> : Kernel2D<T>)(
        j.in, j.width, j.height, j.channels, j.inStride, j.out, j.outStride, j.window, j.type, j.sigma, j.flags & 0xFF);
}

template <class T>
void BilateralJobProc(CRGThreadData* record)
{
    auto& job = static_cast<BilateralJob<T>&>(*record);
    RunJobBody(job, [&] { return RunKernel(job); });
}

}  // namespace

template <class T>
bool CRGImgFilterT<T>::BilateralFilter(const T* in, uint32_t width, uint32_t height, uint32_t channels,
                                       uint32_t inStride, T* out, uint32_t outStride, uint32_t window,
                                       uint32_t weightType, double sigma, uint32_t flags)
{
    OperationScope scope;
    code = 0;
    if (!in || !out || width == 0 || height == 0 || window == 0 || sigma == 0.0 || inStride == 0 || outStride == 0 ||
        channels < 1 || channels > 8 ||
        (height > 1 && (inStride < uint64_t(width) * channels || outStride < uint64_t(width) * channels))) {
        code = kRgBadParameter;
        return false;
    }
    BilateralJob<T> all;
    all.in = in;
    all.width = width;
    all.height = height;
    all.channels = channels;
    all.inStride = inStride;
    all.out = out;
    all.outStride = outStride;
    all.window = window;
    all.type = weightType;
    all.sigma = sigma;
    all.flags = flags & (0xFF | kBilateralSeparable);
    if (!UseWorkerPool(flags)) {
        code = RunKernel(all);
        return code == 0;
    }
    // One job per selected channel, each over the whole image.
    std::vector<std::unique_ptr<BilateralJob<T>>> jobs;
    std::vector<CRGThreadData*> records;
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(flags >> c & 1)) continue;
        jobs.emplace_back(new BilateralJob<T>);
        BilateralJob<T>& j = *jobs.back();
        j.in = in;
        j.width = width;
        j.height = height;
        j.channels = channels;
        j.inStride = inStride;
        j.out = out;
        j.outStride = outStride;
        j.window = window;
        j.type = weightType;
        j.sigma = sigma;
        j.flags = (1u << c) | (flags & kBilateralSeparable);
        j.jobIndex = uint32_t(records.size());
        records.push_back(&j);
    }
    ThreadPool* pool = GetThreadPool();
    code = !pool ? kRgPoolNotRunning : pool->RunJobs(&BilateralJobProc<T>, records.data(), records.size());
    return code == 0;
}

template class CRGImgFilterT<uint8_t>;
template class CRGImgFilterT<uint16_t>;

}  // namespace Rastergem
