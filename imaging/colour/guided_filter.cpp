// Guided filter (see guided_filter.h). Element-wise steps are plain loops over
// packed work planes; the box means are running sums clipped at the borders.
// Rows (and for the vertical sums, columns) go to the worker pool in bands.
#include "colour/guided_filter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "core/frame.h"
#include "core/pool.h"
#include "core/rgerrors.h"

namespace Rastergem {

namespace {

// Mean over the window's samples inside the line, for the K lines src[k] of n
// samples into dst[k] as running sums: K independent chains of additions that
// overlap, each line's in its own order.
template <int K>
void BoxLinesInto(const double* const* src, uint64_t n, uint32_t r, double* const* dst)
{
    double sum[K] = {};
    const uint64_t R = r;
    for (uint64_t i = 0; i < n && i < R; ++i)
        for (int k = 0; k < K; ++k) sum[k] += src[k][i];
    for (uint64_t i = 0; i < n; ++i) {
        const bool adds = i + R < n, subtracts = i > R;
        const uint64_t lo = i > R ? i - R : 0, hi = i + R < n ? i + R : n - 1;
        const double count = double(hi - lo + 1);
        for (int k = 0; k < K; ++k) {
            if (adds) sum[k] += src[k][i + R];
            if (subtracts) sum[k] -= src[k][i - R - 1];
            dst[k][i] = sum[k] / count;
        }
    }
}

// The vertical pass of BoxLinesInto for columns x0..x1 at once, row by row: each
// column sees the same additions, subtractions and division as BoxLinesInto would
// give it, without striding down the plane. Rows already overwritten are kept
// in a ring of r + 1 rows for their later subtraction.
void BoxColumns(double* X, uint32_t w, uint32_t h, uint32_t r, uint32_t x0, uint32_t x1)
{
    const uint64_t R = r, W = w, span = x1 - x0;
    std::vector<double> sums(span, 0.0), ring;
    for (uint64_t i = 0; i < h && i < R; ++i) {
        const double* row = X + i * W + x0;
        for (uint64_t x = 0; x < span; ++x) sums[x] += row[x];
    }
    const bool subtracts = R < h;
    if (subtracts) ring.resize((R + 1) * span);
    for (uint64_t i = 0; i < h; ++i) {
        double* row = X + i * W + x0;
        if (i + R < h) {
            const double* add = X + (i + R) * W + x0;
            for (uint64_t x = 0; x < span; ++x) sums[x] += add[x];
        }
        double* slot = subtracts ? ring.data() + (i % (R + 1)) * span : nullptr;
        if (i > R)
            for (uint64_t x = 0; x < span; ++x) sums[x] -= slot[x];
        if (subtracts) std::copy(row, row + span, slot);
        const uint64_t lo = i > R ? i - R : 0, hi = i + R < h ? i + R : h - 1;
        const double count = double(hi - lo + 1);
        for (uint64_t x = 0; x < span; ++x) row[x] = sums[x] / count;
    }
}

// Runs body(first, last) over rows (or columns) in bands on the pool when the
// plane is large enough; every sample is computed as on one thread.
template <class Body>
uint32_t Bands(uint32_t w, uint32_t h, bool columns, Body&& body)
{
    return RunBandJobs(0, w, h, columns ? BandSplit::Columns : BandSplit::Rows, [&](const JobRect& band) -> uint32_t {
        if (columns) body(band.left, band.right);
        else body(band.top, band.bottom);
        return 0;
    });
}

uint32_t BoxColumnsInBands(double* X, uint32_t w, uint32_t h, uint32_t r)
{
    return Bands(w, h, true, [&](uint32_t x0, uint32_t x1) { BoxColumns(X, w, h, r, x0, x1); });
}

// A plane of n doubles left uninitialised: every sample is written before it is read.
std::unique_ptr<double[]> Plane(uint64_t n) { return std::unique_ptr<double[]>(new (std::nothrow) double[n]); }

template <class T>
bool Guided(uint32_t* error, const CRGImgBufBase<T>& input, const CRGImgBufBase<T>& guide, CRGImgBufBase<T>& output,
            uint32_t radius, double epsilon)
{
    uint32_t dummy = 0;
    uint32_t& code = error ? *error : dummy;
    if (input.channels != 1 || guide.channels != 1 || output.channels != 1 || guide.width != input.width ||
        guide.height != input.height || output.width != input.width || output.height != input.height ||
        !input.ConstPixels() || !guide.ConstPixels() || !output.Pixels() || std::isnan(epsilon)) {
        code = kRgBadParameter;
        return false;
    }
    OperationScope scope;
    const uint32_t w = input.width, h = input.height;
    const uint64_t n = uint64_t(w) * h;
    if (n == 0) return true;
    if (n > kMaxImageBytes / sizeof(double)) {
        code = kRgOutOfMemory;
        return false;
    }
    const double eps2 = epsilon * epsilon;
    // Four planes: the horizontal box means of I, P, I P and I I straight from
    // the rows, then their vertical means; a and b go back into the last two.
    auto meanI = Plane(n), meanP = Plane(n), t1 = Plane(n), t2 = Plane(n);
    if (!meanI || !meanP || !t1 || !t2) {
        code = kRgOutOfMemory;
        return false;
    }
    uint32_t c = Bands(w, h, false, [&](uint32_t y0, uint32_t y1) {
        std::vector<double> li(w), lp(w), lip(w), lii(w);
        for (uint32_t y = y0; y < y1; ++y) {
            const T* in = input.ConstRow(y);
            const T* gd = guide.ConstRow(y);
            for (uint32_t x = 0; x < w; ++x) {
                const double I = gd[x], P = in[x];
                li[x] = I;
                lp[x] = P;
                lip[x] = I * P;
                lii[x] = I * I;
            }
            const uint64_t o = uint64_t(y) * w;
            const double* const src[4] = {li.data(), lp.data(), lip.data(), lii.data()};
            double* const dst[4] = {meanI.get() + o, meanP.get() + o, t1.get() + o, t2.get() + o};
            BoxLinesInto<4>(src, w, radius, dst);
        }
    });
    for (double* plane : {meanI.get(), meanP.get(), t1.get(), t2.get()})
        if (!c) c = BoxColumnsInBands(plane, w, h, radius);
    // a = cov(I, P) / (var(I) + epsilon^2) and b = mean(P) - a mean(I), each
    // row boxed horizontally as soon as it is made.
    if (!c) c = Bands(w, h, false, [&](uint32_t y0, uint32_t y1) {
        std::vector<double> la(w), lb(w);
        for (uint32_t y = y0; y < y1; ++y) {
            const uint64_t o = uint64_t(y) * w;
            for (uint32_t x = 0; x < w; ++x) {
                const uint64_t i = o + x;
                const double cov = t1[i] - meanI[i] * meanP[i];
                double var = t2[i] - meanI[i] * meanI[i];
                if (eps2 != 0) var += eps2;
                la[x] = var == 0 ? 0.0 : cov / var;
                lb[x] = meanP[i] - la[x] * meanI[i];
            }
            const double* const src[2] = {la.data(), lb.data()};
            double* const dst[2] = {t1.get() + o, t2.get() + o};
            BoxLinesInto<2>(src, w, radius, dst);
        }
    });
    if (!c) c = BoxColumnsInBands(t1.get(), w, h, radius);
    if (!c) c = BoxColumnsInBands(t2.get(), w, h, radius);
    if (!c) c = Bands(w, h, false, [&](uint32_t y0, uint32_t y1) {
        for (uint32_t y = y0; y < y1; ++y) {
            T* out = output.Row(y);
            const T* gd = guide.ConstRow(y);
            for (uint32_t x = 0; x < w; ++x) {
                const uint64_t i = uint64_t(y) * w + x;
                out[x] = static_cast<T>(t1[i] * double(gd[x]) + t2[i]);
            }
        }
    });
    if (c) {
        code = c;
        return false;
    }
    return true;
}

}  // namespace

bool GuidedFilterPlaneDouble(uint32_t* error, const CRGImgBufBase<double>& input, const CRGImgBufBase<double>& guide,
                             CRGImgBufBase<double>& output, uint32_t radius, double epsilon)
{
    return Guided<double>(error, input, guide, output, radius, epsilon);
}

bool GuidedFilterPlaneFloat(uint32_t* error, const CRGImgBufBase<float>& input, const CRGImgBufBase<float>& guide,
                            CRGImgBufBase<float>& output, uint32_t radius, double epsilon)
{
    return Guided<float>(error, input, guide, output, radius, epsilon);
}

}  // namespace Rastergem
