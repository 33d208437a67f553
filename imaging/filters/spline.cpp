// B-spline sampling and the 3-D spline points export.
#include "filters/spline.h"

#include <new>
#include <vector>

#include "core/frame.h"
#include "rastergem_analysis.h"

namespace Rastergem {

double SplineBasis(int i, int k, const int32_t* knots, double t)
{
    if (k == 1) return knots[i] <= t && t < knots[i + 1] ? 1.0 : 0.0;
    double v = 0;
    const double d1 = double(knots[i + k - 1]) - knots[i], d2 = double(knots[i + k]) - knots[i + 1];
    if (d1 != 0) v += (t - knots[i]) / d1 * SplineBasis(i, k - 1, knots, t);
    if (d2 != 0) v += (knots[i + k] - t) / d2 * SplineBasis(i + 1, k - 1, knots, t);
    return v;
}

void MakeOpenUniformKnots(int32_t* knots, int n, int k)
{
    for (int j = 0; j <= n + k; ++j) knots[j] = j < k ? 0 : (j > n ? n - k + 2 : j - k + 1);
}

namespace {

// Every N(i, k)(t), i = 0 .. n, into basis. The recursion's own sums, level by
// level over the one span that holds t: the functions outside it are +0 at every
// level, so the values are the recursion's to the bit, in O(k^2) instead of 2^k.
void BasisAt(const int32_t* knots, int n, int k, double t, std::vector<double>& basis, std::vector<double>& level)
{
    std::fill(basis.begin(), basis.end(), 0.0);
    int span = -1;
    // Open uniform knots are sorted, so the span is found by bisection.
    int lo = 0, hi = n + k;  // knots[lo] <= t < knots[hi] is sought
    if (!(knots[0] <= t && t < knots[n + k])) return;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (knots[mid] <= t) lo = mid;
        else hi = mid;
    }
    span = lo;
    // level[j - (span - k + 1)] holds N(j, m) for j = span - k + 1 .. span (m levels grow).
    const int first = span - k + 1;
    level.assign(static_cast<size_t>(k) + 1, 0.0);
    level[span - first] = 1.0;
    for (int m = 2; m <= k; ++m) {
        for (int j = span - m + 1; j <= span; ++j) {
            const int s = j - first;
            const double low = s >= 0 ? level[s] : 0.0, high = level[s + 1];
            double v = 0;
            const double d1 = double(knots[j + m - 1]) - knots[j], d2 = double(knots[j + m]) - knots[j + 1];
            if (d1 != 0) v += (t - knots[j]) / d1 * low;
            if (d2 != 0) v += (knots[j + m] - t) / d2 * high;
            if (s >= 0) level[s] = v;
        }
    }
    for (int j = first < 0 ? 0 : first; j <= span && j <= n; ++j) basis[j] = level[j - first];
}

}  // namespace

void EvaluateSplineCurve(const SplinePoint3D* ctrl, int n, const int32_t* knots, int k, SplinePoint3D* out,
                         uint32_t outCount)
{
    if (outCount == 0) return;
    if (outCount - 1 < 1) {
        out[0] = ctrl[n];
        return;
    }
    const double step = double(n - k + 2) / (outCount - 1);
    std::vector<double> basis(static_cast<size_t>(n) + 1), level;
    double t = 0;
    for (uint32_t j = 0; j + 1 < outCount; ++j, t += step) {
        BasisAt(knots, n, k, t, basis, level);
        double x = 0, y = 0, z = 0;
        for (int i = 0; i <= n; ++i) {
            const double b = basis[i];
            x += b * ctrl[i].x;
            y += b * ctrl[i].y;
            z += b * ctrl[i].z;
        }
        out[j] = {x, y, z};
    }
    out[outCount - 1] = ctrl[n];
}

uint32_t Get3DSplinePointsImpl(uint32_t outCount, uint32_t ctrlCount, uint32_t order, const double* ctrlX,
                               const double* ctrlY, const double* ctrlZ, double* outX, double* outY, double* outZ)
{
    if (!ctrlX || !ctrlY || !ctrlZ || !outX || !outY || !outZ || outCount == 0) return kRgBadParameter;
    // Knot values and indices are 32-bit.
    if (uint64_t(ctrlCount) + order >= 0x7FFFFFFFu) return kRgBadParameter;
    try {
        std::vector<SplinePoint3D> ctrl(ctrlCount), out(outCount);
        std::vector<int32_t> knots(static_cast<size_t>(ctrlCount) + order);
        for (uint32_t i = 0; i < ctrlCount; ++i) ctrl[i] = {ctrlX[i], ctrlY[i], ctrlZ[i]};
        const int n = static_cast<int>(ctrlCount) - 1, k = static_cast<int>(order);
        MakeOpenUniformKnots(knots.data(), n, k);
        EvaluateSplineCurve(ctrl.data(), n, knots.data(), k, out.data(), outCount);
        for (uint32_t j = 0; j < outCount; ++j) outX[j] = out[j].x, outY[j] = out[j].y, outZ[j] = out[j].z;
    } catch (const std::bad_alloc&) {
        return kRgOutOfMemory;
    }
    return kRgOk;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_Get3DSplinePoints(uint32_t outCount, uint32_t ctrlCount, uint32_t order,
                                                const double* ctrlX, const double* ctrlY, const double* ctrlZ,
                                                double* outX, double* outY, double* outZ)
{
    // Order 0 would never end the recursion: refused with the other bad orders.
    // Success leaves the last error as it was; a failure records its code.
    static const char kName[] = "rg6_Get3DSplinePoints";
    return RunExportBool(kName, [&](Frame& f) {
        f.code = ctrlCount > order && ctrlCount >= 3 && order >= 1
                     ? Get3DSplinePointsImpl(outCount, ctrlCount, order, ctrlX, ctrlY, ctrlZ, outX, outY, outZ)
                     : uint32_t(kRgBadParameter);
        if (f.code) SetError(f.state, f.code, kName);
    }, FrameMode::Quiet);
}
