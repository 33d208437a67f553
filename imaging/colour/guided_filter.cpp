// Guided filter (see guided_filter.h). Element-wise steps are plain loops over
// packed work planes; the box means are running sums clipped at the borders.
// Rows (and for the vertical sums, columns) go to the worker pool in bands.
#include "colour/guided_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/frame.h"
#include "core/pool.h"
#include "core/rgerrors.h"

namespace Rastergem {

namespace {

// Mean over the window's samples inside the line, one line of n samples at step.
void BoxLine(double* p, uint64_t n, uint64_t step, uint32_t r, double* line)
{
    double sum = 0;
    const uint64_t R = r;
    for (uint64_t i = 0; i < n && i < R; ++i) sum += p[i * step];
    for (uint64_t i = 0; i < n; ++i) {
        if (i + R < n) sum += p[(i + R) * step];
        if (i > R) sum -= p[(i - R - 1) * step];
        const uint64_t lo = i > R ? i - R : 0, hi = i + R < n ? i + R : n - 1;
        line[i] = sum / double(hi - lo + 1);
    }
    for (uint64_t i = 0; i < n; ++i) p[i * step] = line[i];
}

// The vertical pass of BoxLine for columns x0..x1 at once, row by row: each
// column sees the same additions, subtractions and division as BoxLine would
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

uint32_t BoxMean(std::vector<double>& X, uint32_t w, uint32_t h, uint32_t r)
{
    uint32_t code = Bands(w, h, false, [&](uint32_t y0, uint32_t y1) {
        std::vector<double> line(w);
        for (uint32_t y = y0; y < y1; ++y) BoxLine(X.data() + uint64_t(y) * w, w, 1, r, line.data());
    });
    if (code) return code;
    return Bands(w, h, true, [&](uint32_t x0, uint32_t x1) { BoxColumns(X.data(), w, h, r, x0, x1); });
}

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
    std::vector<double> P(n), I(n), meanI(n), meanP(n), t1(n), t2(n), t3(n);
    // Element-wise steps over row bands of the packed planes.
    auto rows = [&](auto&& step) {
        return Bands(w, h, false, [&](uint32_t y0, uint32_t y1) {
            for (uint64_t i = uint64_t(y0) * w, end = uint64_t(y1) * w; i < end; ++i) step(i);
        });
    };
    uint32_t c = Bands(w, h, false, [&](uint32_t y0, uint32_t y1) {
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                P[uint64_t(y) * w + x] = input.ConstRow(y)[x];
                I[uint64_t(y) * w + x] = guide.ConstRow(y)[x];
            }
    });
    if (!c) c = rows([&](uint64_t i) {
        meanI[i] = I[i];
        meanP[i] = P[i];
        t1[i] = I[i] * P[i];
        t2[i] = I[i] * I[i];
    });
    if (!c) c = BoxMean(meanI, w, h, radius);
    if (!c) c = BoxMean(meanP, w, h, radius);
    if (!c) c = BoxMean(t1, w, h, radius);
    if (!c) c = BoxMean(t2, w, h, radius);
    if (!c) c = rows([&](uint64_t i) {
        t1[i] -= meanI[i] * meanP[i];  // covIP
        double var = t2[i] - meanI[i] * meanI[i];
        if (eps2 != 0) var += eps2;
        t2[i] = var == 0 ? 0.0 : t1[i] / var;  // a
        t3[i] = meanP[i] - t2[i] * meanI[i];   // b
    });
    if (!c) c = BoxMean(t2, w, h, radius);
    if (!c) c = BoxMean(t3, w, h, radius);
    if (!c) c = Bands(w, h, false, [&](uint32_t y0, uint32_t y1) {
        for (uint32_t y = y0; y < y1; ++y) {
            T* out = output.Row(y);
            for (uint32_t x = 0; x < w; ++x) {
                const uint64_t i = uint64_t(y) * w + x;
                out[x] = static_cast<T>(t2[i] * I[i] + t3[i]);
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
