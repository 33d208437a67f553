// Filter-kernel resampler (methods 0..13): per-sample contributor lists, each
// output column filtered from a temporary column of source-height samples.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/resize.h"

namespace Rastergem {

namespace {
// Resamples 8-bit images with one of fourteen kernels, in two passes per output column.
// CRGFilterResize::Resize checks its arguments, picks kernel and support, and builds one
// contributor list per output row; these lists are then shared read-only by the jobs that each
// take a band of columns. A job builds the list for its current column, filters every source row
// across into a temporary column, and filters that column down into the output. Modes 0, 1 and 2
// differ only in how a source sample is read: interleaved bytes, packed bits or palette indices.
constexpr double kPi = 3.141592653589793;
// Divides by t, so both callers return 1 for zero before they get here.
inline double Sinc(double t) { return std::sin(kPi * t) / (kPi * t); }

// Half open, so a centre midway between two pixels takes just one of them: centre 2.5 gives 1 for
// pixel 2 (x = 0.5) and 0 for pixel 3 (x = -0.5).
double BoxFilter(double x) { return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0; }
double TriangleFilter(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}
// Has no cut-off of its own: past |x| = 1 the cosine would rise again, so it relies on BuildList
// sampling only within the support of 1.0.
double HammingFilter(double x) { return 0.54 + 0.46 * std::cos(kPi * x); }
double GaussianFilter(double x) { return std::exp(-2.0 * x * x) * std::sqrt(0.6366197723675814); }
double QuadraticFilter(double x)
{
    x = std::fabs(x);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
    return 0.0;
}
double BSplineFilter(double x)
{
    x = std::fabs(x);
    if (x < 1.0) return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2.0) return (2.0 - x) * (2.0 - x) * (2.0 - x) / 6.0;
    return 0.0;
}
double HermiteFilter(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}
double Lanczos3Filter(double x)
{
    if (x == 0.0) return 1.0;
    x = std::fabs(x);
    return x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}
double MitchellFilter(double x)
{
    x = std::fabs(x);
    const double x2 = x * x;
    if (x < 1.0) return (7.0 * x2 * x - 12.0 * x2 + 16.0 / 3.0) / 6.0;
    if (x < 2.0) return (12.0 * x2 - (7.0 / 3.0) * x2 * x - 20.0 * x + 32.0 / 3.0) / 6.0;
    return 0.0;
}
// Never falls to zero for good; the support of 4.0 in the filter table is what ends it.
double SincFilter(double x) { return x == 0.0 ? 1.0 : Sinc(x); }
double HannFilter(double x) { return 0.5 + 0.5 * std::cos(kPi * x); }
double CatmullRomFilter(double x)
{
    x = std::fabs(x);
    if (x < 1.0) return (x * x * (3.0 * x - 5.0) + 2.0) / 2.0;
    if (x < 2.0) return (((5.0 - x) * x - 8.0) * x + 4.0) / 2.0;
    return 0.0;
}

// One source sample with its weight. The position is kept in each form a mode reads: index 13 with
// 3 channels gives offset 39, byteIndex 1 and bitMask 0x04.
struct Contributor {
    int32_t offset;  // index x channels
    int32_t index;
    double weight;
    uint8_t bitMask;  // 0x80 >> (index & 7): most significant bit first
    int32_t byteIndex;
};
// Only the first `used` entries are valid. The vector grows but never shrinks, so a list reused
// from column to column may hold stale entries behind them.
struct ContributorList {
    int32_t used = 0;
    std::vector<Contributor> items;
};

// Reflects once about the edges as the resampler does, then keeps the index
// inside the source for windows wider than the image.
inline int32_t ReflectIndex(int64_t j, int64_t n)
{
    // The two edges mirror differently: -1 becomes 1, so the first pixel is not repeated, while n
    // becomes n - 1, so the last one is. With n = 10, index 11 reads pixel 8.
    if (j < 0) j = -j;
    else if (j >= n) j = 2 * n - j - 1;
    // One reflection is not enough for tiny sources: with n = 2, index -5 becomes 5 and is then
    // held at 1.
    if (j < 0) j = 0;
    if (j >= n) j = n - 1;
    return int32_t(j);
}

// Collects the source samples under the kernel for output sample i, for columns and rows alike.
// Both callers report a false return as kRgOutOfMemory.
bool BuildList(ContributorList& list, ResizeFilterFn filter, double support, uint32_t i, uint32_t nIn, uint32_t nOut,
               uint32_t channels)
{
    const double scale = double(nOut) / double(nIn);
    const double center = double(i) / scale;
    const bool reduce = scale < 1.0;
    // When reducing, the kernel is stretched to cover all source pixels that fall on one output
    // sample. From 100 to 50 with support 1, sample 10 has centre 20 and reach 2, so it reads
    // pixels 18 to 22.
    const double reach = reduce ? support / scale : support;
    const int64_t lo = int64_t(std::ceil(center - reach));
    const int64_t hi = int64_t(std::floor(center + reach));
    const int64_t n = hi - lo + 1;
    if (n < 0) return false;
    list.used = 0;
    try {
        if (list.items.size() < size_t(n)) list.items.resize(size_t(n));
    } catch (...) {
        return false;
    }
    double sum = 0;
    for (int64_t j = lo; j <= hi; ++j) {
        // The distance is scaled back into kernel units; in the example above the triangle gives
        // weights 0, 0.25, 0.5, 0.25 and 0.
        const double w = reduce ? filter((center - double(j)) * scale) * scale : filter(center - double(j));
        const int32_t idx = ReflectIndex(j, nIn);
        list.items[size_t(list.used++)] =
            Contributor{int32_t(int64_t(idx) * channels), idx, w, uint8_t(0x80u >> (idx & 7)), idx >> 3};
        sum += w;
    }
    // Kernels sampled at whole pixels seldom add up to exactly 1, which would shift the
    // brightness, so the weights are divided by their sum. A zero sum is left alone to avoid the
    // division.
    if (sum != 0.0)
        for (int32_t k = 0; k < list.used; ++k) list.items[size_t(k)].weight /= sum;
    return true;
}

// One filtered sample: the first value itself when all values agree, else the
// truncated and clamped weighted sum.
template <class Get>
inline uint8_t FilterSample(const ContributorList& list, Get&& get)
{
    // Needs at least one contributor; both passes skip lists whose `used` is 0.
    const uint8_t v0 = get(list.items[0]);
    bool same = true;
    double sum = 0;
    for (int32_t k = 0; k < list.used; ++k) {
        const Contributor& ct = list.items[size_t(k)];
        const uint8_t v = get(ct);
        same = same && v == v0;
        sum += double(v) * ct.weight;
    }
    // Without this a flat area could darken by one: weights adding up to 0.9999999 would turn 200
    // into 199 when truncated.
    if (same) return v0;
    // Kernels with negative lobes can leave the byte range, and converting such a double to
    // uint8_t is undefined. The negated test also catches a NaN.
    if (!(sum > 0)) return 0;
    if (sum >= 255) return 255;
    return uint8_t(sum);
}

// What all column jobs share. It owns nothing: `rows` points at a local vector of
// CRGFilterResize::Resize, which has to outlive the jobs.
struct FilterRun {
    const uint8_t* src;
    uint32_t srcW, srcH, srcStride;
    uint8_t* out;
    uint32_t outW, outH, outStride;
    uint32_t channels, mode;
    uint32_t flags;
    const uint8_t* palette;  // 256 four-byte entries (mode 2)
    ResizeFilterFn filter;
    double support;
    const std::vector<ContributorList>* rows;
};

// Bits read as 0 or 255; flags bit 0 makes a set bit white.
void BuildOneBitTable(uint8_t table[256], uint32_t flags)
{
    const bool setIsWhite = (flags & 1) != 0;
    // The index is a byte masked to one bit, so it is 0 or a single power of two up to 0x80; every
    // nonzero entry therefore means a set bit.
    table[0] = setIsWhite ? 0 : 255;
    for (int i = 1; i < 256; ++i) table[i] = setIsWhite ? 255 : 0;
}

// Fills output columns x0 to x1 - 1. Bands touch separate columns and have their own temporary
// column and list, so they need no locking among themselves.
uint32_t ResizeColumnRange(const FilterRun& r, uint32_t x0, uint32_t x1)
{
    if (r.mode > 2) return kRgOperationFailed;
    const uint64_t tempSize = uint64_t(r.channels) * r.srcH;
    std::unique_ptr<uint8_t[]> temp(geo::NewArray<uint8_t>(tempSize));
    if (!temp) return kRgOutOfMemory;
    // Each band builds its own table, as every pooled job runs a local engine.
    uint8_t bits[256];
    if (r.mode == 1) BuildOneBitTable(bits, r.flags);
    // Palette entries are stored B, G, R, 0; flags bit 0 keeps that order.
    const int p0 = (r.flags & 1) ? 0 : 2, p2 = 2 - p0;
    ContributorList col;
    const bool hasProgress = HasProgressCallback();
    uint32_t code = 0;
    const uint32_t ch = r.channels;
    for (uint32_t x = x0; x < x1; ++x) {
        if (!BuildList(col, r.filter, r.support, x, r.srcW, r.outW, ch)) return kRgOutOfMemory;
        if (col.used == 0) continue;
        // The temporary column interleaves its channels, so the row lists, built with the same
        // channel count, can index it directly through `offset`.
        for (uint32_t y = 0; y < r.srcH; ++y) {
            const uint8_t* row = r.src + size_t(y) * r.srcStride;
            uint8_t* t = temp.get() + size_t(y) * ch;
            if (r.mode == 0) {
                for (uint32_t c = 0; c < ch; ++c)
                    t[c] = FilterSample(col, [&](const Contributor& k) { return row[size_t(k.offset) + c]; });
            } else if (r.mode == 1) {
                t[0] = FilterSample(col, [&](const Contributor& k) { return bits[row[size_t(k.byteIndex)] & k.bitMask]; });
            } else {
                const uint8_t* pal = r.palette;
                // With flags bit 0 clear this is {2, 1, 0} and the output bytes are R, G, B; with
                // it set, {0, 1, 2} gives B, G, R.
                const int order[3] = {p0, 1, p2};
                for (int c = 0; c < 3; ++c)
                    t[c] = FilterSample(col, [&](const Contributor& k) {
                        // An index of 255 reads up to byte 1022, so the table needs all 256
                        // entries however few colours the image uses.
                        return pal[size_t(row[size_t(k.index)]) * 4 + size_t(order[c])];
                    });
            }
        }
        for (uint32_t i = 0; i < r.outH; ++i) {
            const ContributorList& rl = (*r.rows)[i];
            uint8_t* d = r.out + size_t(i) * r.outStride + size_t(x) * ch;
            if (rl.used == 0) continue;
            for (uint32_t c = 0; c < ch; ++c)
                d[c] = FilterSample(rl, [&](const Contributor& k) { return temp[size_t(k.offset) + c]; });
        }
        if (!geo::Progress(hasProgress, code, x - x0, x1 - x0)) return code;
    }
    return 0;
}
}  // namespace

// Methods 5 and 7 share a kernel, as do 6 and 11. The outputs stay untouched when the method is
// refused.
bool SelectResizeFilter(uint32_t method, ResizeFilterFn* fn, double* support)
{
    static const struct {
        ResizeFilterFn fn;
        double support;
    } kFilters[14] = {
        {BoxFilter, 0.5},      {TriangleFilter, 1.0}, {HammingFilter, 1.0}, {GaussianFilter, 1.25},
        {QuadraticFilter, 1.5}, {BSplineFilter, 2.0},  {HermiteFilter, 1.0}, {BSplineFilter, 2.0},
        {Lanczos3Filter, 3.0}, {MitchellFilter, 2.0}, {SincFilter, 4.0},    {HermiteFilter, 1.0},
        {HannFilter, 1.0},     {CatmullRomFilter, 2.0},
    };
    if (method > 13) return false;
    *fn = kFilters[method].fn;
    *support = kFilters[method].support;
    return true;
}

// Returns 1 on success, else 0 with the reason in `error`.
int32_t CRGFilterResize::Resize(const uint8_t* src, uint32_t srcW, uint32_t srcH, uint8_t* out, uint32_t outW,
                                uint32_t outH, uint32_t channels, uint32_t method, uint32_t srcStride,
                                uint32_t outStride, const void* palette, uint32_t flags, uint32_t mode)
{
    error = 0;
    // Bytes of one source row: packed bits in mode 1, one index per pixel in mode 2.
    const uint64_t srcRowBytes = mode == 1 ? (uint64_t(srcW) + 7) / 8 : mode == 2 ? uint64_t(srcW) : uint64_t(srcW) * channels;
    if (!src || !out || !channels || !srcW || !srcH || !outW || !outH || srcRowBytes > srcStride ||
        uint64_t(outW) * channels > outStride || (mode == 1 && channels != 1) ||
        (mode == 2 && (channels != 3 || !palette))) {
        error = kRgBadParameter;
        return 0;
    }
    FilterRun run{src,      srcW,  srcH, srcStride, out, outW, outH, outStride, channels, mode, flags,
                  static_cast<const uint8_t*>(palette), nullptr, 0, nullptr};
    if (!SelectResizeFilter(method, &run.filter, &run.support)) {
        error = kRgBadParameter;
        return 0;
    }
    // The support rounded up to whole pixels: 0.5 needs 1, 1.25 needs 2 and 3.0 stays 3. An output
    // smaller than that either way is refused, so method 8 needs at least 3 x 3.
    const double need = std::trunc(run.support + 0.999999999);
    if (double(outW) < need || double(outH) < need) {
        error = kRgGeometry;
        return 0;
    }
    std::vector<ContributorList> rows;
    try {
        rows.resize(outH);
    } catch (...) {
        error = kRgOutOfMemory;
        return 0;
    }
    // Row weights do not depend on the column, so they are built once here rather than in each
    // job.
    for (uint32_t i = 0; i < outH; ++i) {
        if (!BuildList(rows[i], run.filter, run.support, i, srcH, outH, channels)) {
            error = kRgOutOfMemory;
            return 0;
        }
    }
    run.rows = &rows;
    // Split by columns because each one needs its whole temporary column before any of its output
    // can be written.
    error = RunBandJobs(flags, outW, outH, BandSplit::Columns,
                          [&](const JobRect& b) { return ResizeColumnRange(run, b.left, b.right); });
    return error == 0;
}

int32_t CRGImgResizeFilter::Resize(const CRGImgBufBase<uint8_t>& in, CRGImgBufBase<uint8_t>& out, uint32_t flags)
{
    // The resampler takes a single channel count for both buffers, so they must agree.
    if (out.channels != in.channels) {
        error = kRgOperationFailed;
        return 0;
    }
    OperationScope scope;
    CRGFilterResize resampler;
    const int32_t ok = resampler.Resize(in.ConstPixels(), in.width, in.height, out.Pixels(), out.width, out.height, in.channels,
                                        kernel, in.stride, out.stride, nullptr, flags, 0);
    error = resampler.error;
    return ok;
}

}  // namespace Rastergem
