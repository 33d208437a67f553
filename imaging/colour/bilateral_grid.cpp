// Bilateral grid filter (see bilateral_grid.h). Splat, blur passes and slice in
// bands on the pool, each cell and pixel computed as on one thread; progress in
// four stages.
#include "colour/bilateral_grid.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/frame.h"
#include "core/pool.h"
#include "core/rgerrors.h"

namespace Rastergem {

namespace {

struct Grid {
    uint32_t w, h, d;
    uint64_t Cell(uint64_t x, uint64_t y, uint64_t z) const { return (y * w + x) * d + z; }
};

// One axis of a read-out: the two cells (as offsets) and their weights.
struct Taps {
    uint64_t o0, o1;
    double w0, w1;
    bool single = false;  // levels: o0 alone
};

Taps AxisTaps(double t, uint32_t n, uint64_t step)
{
    const uint32_t i = std::min<uint32_t>(t > 0 ? static_cast<uint32_t>(t) : 0, n - 1), i1 = std::min(i + 1, n - 1);
    const double f = t - i;
    return {i * step, i1 * step, 1 - f, f, false};
}

// The level taps. Envelope: when the nearest level lies above, that level alone.
Taps LevelTaps(double z, uint32_t d, bool envelope)
{
    const uint32_t below = std::min<uint32_t>(z > 0 ? static_cast<uint32_t>(z) : 0, d - 1);
    if (envelope) {
        const uint32_t iz = std::min<uint32_t>(z + 0.5 > 0 ? static_cast<uint32_t>(z + 0.5) : 0, d - 1);
        if (iz != below) return {iz, iz, 1 - (z - iz), 0, true};
    }
    return AxisTaps(z, d, 1);
}

// Trilinear read-out of value and weight; the terms summed in x, y, level order.
inline void Slice(const double* V, const double* W, const Taps& tx, const Taps& ty, const Taps& tz, double& value,
                  double& weight)
{
    value = weight = 0;
    const uint64_t xs[2] = {tx.o0, tx.o1}, ys[2] = {ty.o0, ty.o1};
    const double wx[2] = {tx.w0, tx.w1}, wy[2] = {ty.w0, ty.w1};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            const double kxy = wx[a] * wy[b];
            const uint64_t i = ys[b] + xs[a] + tz.o0;
            const double k0 = kxy * tz.w0;
            value += k0 * V[i];
            weight += k0 * W[i];
            if (tz.single) continue;
            const uint64_t i1 = ys[b] + xs[a] + tz.o1;
            const double k1 = kxy * tz.w1;
            value += k1 * V[i1];
            weight += k1 * W[i1];
        }
}

inline double Mean(const double* V, const double* W, uint64_t i) { return W[i] != 0 ? V[i] / W[i] : 0.0; }

bool Stage(uint32_t& code, bool hasProgress, uint32_t stage)
{
    return !hasProgress || ReportProgress(code, stage, 4);
}

// The range scan's start: the type's extremes.
template <class T>
constexpr double ScanStartMin() { return std::is_same_v<T, double> ? 1.797e308 : 255.0; }
template <class T>
constexpr double ScanStartMax() { return std::is_same_v<T, double> ? -1.797e308 : 0.0; }

// body(top, bottom) over [0, extent): in bands on the pool when the flags allow,
// else once. The stages report their own progress, so the bands run one
// operation deeper, where the pool leaves the caller's callback alone.
template <class Body>
uint32_t InBands(uint32_t flags, uint32_t extent, Body&& body)
{
    OperationScope inner;
    return RunBandJobs(flags, 1, extent, BandSplit::Rows, [&](const JobRect& b) -> uint32_t {
        body(b.top, b.bottom);
        return 0;
    });
}

template <class T>
inline T StoreResult(double v)
{
    if constexpr (std::is_same_v<T, double>) return v;
    // Truncated toward zero; held to the byte range (NaN 0) where clampToUnit did not.
    else return static_cast<T>(v > 0 ? (v < 255.0 ? static_cast<int32_t>(v) : 255) : 0);
}

template <class T>
uint32_t BilateralGridFilterT(const CRGImgBufExternConst<T>& source, const CRGImgBufExternConst<T>& edge,
                              CRGImgBufBase<T>& destination, double s, double r, double valueScale,
                              double outputScale, bool envelope, bool clampToUnit, uint32_t flags)
{
    const uint32_t W = source.width, H = source.height;
    if (edge.width != W || edge.height != H || destination.width != W || destination.height != H) return kRgBadParameter;
    // Samplings that are not positive finite numbers would give no grid (or an endless one).
    if (!(s > 0) || !(r > 0) || !std::isfinite(s) || !std::isfinite(r) || !(valueScale != 0) ||
        !std::isfinite(valueScale) || !source.ConstPixels() || !edge.ConstPixels() || !destination.Pixels())
        return kRgBadParameter;
    OperationScope scope;
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const double inv = 1.0 / valueScale;
    auto src = [&](uint32_t x, uint32_t y) { return static_cast<double>(source.ConstRow(y)[x]); };
    auto edg = [&](uint32_t x, uint32_t y) { return static_cast<double>(edge.ConstRow(y)[uint64_t(x) * edge.channels]); };
    double minEdge = ScanStartMin<T>(), maxEdge = ScanStartMax<T>();
    if (W == 0 || H == 0) return 0;
    // Extremes per band, then of the bands (the same values in any order).
    std::vector<std::pair<double, double>> extremes(H, {minEdge, maxEdge});
    code = InBands(flags, H, [&](uint32_t top, uint32_t bottom) {
        double lo = minEdge, hi = maxEdge;
        for (uint32_t y = top; y < bottom; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const double v = edg(x, y);
                if (v < lo) lo = v;
                if (v > hi) hi = v;
            }
        extremes[top] = {lo, hi};
    });
    if (code) return code;
    for (const auto& e : extremes) {
        if (e.first < minEdge) minEdge = e.first;
        if (e.second > maxEdge) maxEdge = e.second;
    }
    const double minN = minEdge / valueScale, extent = maxEdge / valueScale - minN;
    // Non-finite edge values or a grid beyond memory are refused rather than allocated.
    const double depth = extent / r, cols = (W - 1) / s, rows = (H - 1) / s;
    if (!std::isfinite(depth) || depth > 1e7 || cols > 1e7 || rows > 1e7) return kRgBadParameter;
    Grid g{static_cast<uint32_t>(static_cast<int64_t>(cols)) + 5, static_cast<uint32_t>(static_cast<int64_t>(rows)) + 5,
           static_cast<uint32_t>(static_cast<int64_t>(depth)) + 5};
    const uint64_t cells = uint64_t(g.w) * g.h * g.d;
    if (cells > kMaxImageBytes / sizeof(double) / 4) return kRgOutOfMemory;
    // Both grids of a pair zeroed in bands of rows: the first touch of their
    // pages (hundreds of megabytes for large images) spreads over the pool.
    auto zeroed = [&](CRGImgBuf<double>& a, CRGImgBuf<double>& b) {
        return InBands(flags, g.h, [&](uint32_t top, uint32_t bottom) {
            std::fill(a.Row(top), a.Row(top) + uint64_t(bottom - top) * a.stride, 0.0);
            std::fill(b.Row(top), b.Row(top) + uint64_t(bottom - top) * b.stride, 0.0);
        });
    };
    CRGImgBuf<double> V(g.w * g.d, g.h, 1), Wt(g.w * g.d, g.h, 1);
    if (!V.ConstPixels() || !Wt.ConstPixels()) return kRgOutOfMemory;
    code = zeroed(V, Wt);
    if (code) return code;
    if (!Stage(code, hasProgress, 1)) return code;
    double* v = V.Pixels();
    double* w = Wt.Pixels();
    // A band of grid rows takes the image rows that fall into them, so every
    // cell sums its pixels in the one-thread order.
    auto gridRow = [&](uint32_t y) { return std::min<uint64_t>(static_cast<uint64_t>(y / s + 0.5) + 2, g.h - 2); };
    // The grid column of every x, worked out once.
    std::vector<uint64_t> gridCol(W);
    for (uint32_t x = 0; x < W; ++x) gridCol[x] = std::min<uint64_t>(static_cast<uint64_t>(x / s + 0.5) + 2, g.w - 2);
    auto splatLevel = [&](double e) {
        const double zf = (e * inv - minN) / r + 0.5;
        return std::min<uint64_t>(zf > 0 ? static_cast<uint64_t>(zf) : 0, g.d - 3) + 2;
    };
    std::vector<uint64_t> byteSplat;
    if constexpr (!std::is_same_v<T, double>) {
        byteSplat.resize(256);
        for (int e = 0; e < 256; ++e) byteSplat[e] = splatLevel(e);
    }
    code = InBands(flags, g.h, [&](uint32_t top, uint32_t bottom) {
        for (uint32_t y = 0; y < H; ++y) {
            const uint64_t gy = gridRow(y);
            if (gy < top) continue;
            if (gy >= bottom) break;
            const T* guide = edge.ConstRow(y);
            for (uint32_t x = 0; x < W; ++x) {
                const T e = guide[uint64_t(x) * edge.channels];
                uint64_t gz;
                if constexpr (std::is_same_v<T, double>) gz = splatLevel(e);
                else gz = byteSplat[e];
                const uint64_t i = g.Cell(gridCol[x], gy, gz);
                v[i] += src(x, y) * inv;
                w[i] += 1;
            }
        }
    });
    if (code) return code;
    if (!Stage(code, hasProgress, 2)) return code;
    CRGImgBuf<double> V2(g.w * g.d, g.h, 1), W2(g.w * g.d, g.h, 1);
    if (!V2.ConstPixels() || !W2.ConstPixels()) return kRgOutOfMemory;
    code = zeroed(V2, W2);
    if (code) return code;
    double* sv = V2.Pixels();
    double* sw = W2.Pixels();
    const uint64_t steps[3] = {g.d, uint64_t(g.w) * g.d, 1};
    for (int axis = 0; axis < 3; ++axis) {
        const uint64_t d = steps[axis];
        for (int pass = 0; pass < 2; ++pass) {
            std::swap(v, sv);
            std::swap(w, sw);  // sv, sw: the pass's source; v, w: its destination
            code = InBands(flags, g.h, [&](uint32_t top, uint32_t bottom) {
                for (uint32_t gy = std::max<uint32_t>(top, 1); gy < bottom && gy + 1 < g.h; ++gy)
                    for (uint32_t gx = 1; gx + 1 < g.w; ++gx) {
                        if (!envelope) {
                            // The symmetric kernel along a run of levels, as the general loop gives it.
                            const uint64_t i0 = g.Cell(gx, gy, 1), n = g.d - 2;
                            for (int k = 0; k < 2; ++k) {
                                const double* S = (k ? sw : sv) + i0;
                                double* D = (k ? w : v) + i0;
                                for (uint64_t j = 0; j < n; ++j)
                                    D[j] = (S[int64_t(j) - int64_t(d)] + S[j + d] + 2 * S[j]) * 0.25;
                            }
                            continue;
                        }
                        for (uint32_t gz = 1; gz + 1 < g.d; ++gz) {
                            const uint64_t i = g.Cell(gx, gy, gz);
                            int kind = 0;  // 0 symmetric, 1 upper side, 2 lower side, 3 half of itself
                            if (envelope) {
                                if (axis == 2) kind = 1;
                                else {
                                    const double mp = Mean(sv, sw, i + d), mm = Mean(sv, sw, i - d),
                                                 m0 = Mean(sv, sw, i);
                                    if (mp > m0 && mm > m0) kind = 0;
                                    else if (mp > m0 && mm < m0) kind = 1;
                                    else if (mp < m0 && mm > m0) kind = 2;
                                    else kind = 3;
                                }
                            }
                            for (int k = 0; k < 2; ++k) {
                                const double* S = k ? sw : sv;
                                double* D = k ? w : v;
                                switch (kind) {
                                case 0: D[i] = (S[i - d] + S[i + d] + 2 * S[i]) * 0.25; break;
                                case 1: D[i] = (2 * S[i] + S[i + d]) * 0.25; break;
                                case 2: D[i] = (2 * S[i] + S[i - d]) * 0.25; break;
                                default: D[i] = S[i] * 0.5; break;
                                }
                            }
                        }
                    }
            });
            if (code) return code;
        }
    }
    if (!Stage(code, hasProgress, 3)) return code;
    // Column taps once; for bytes, the level taps of each of the 256 values.
    std::vector<Taps> sliceX(W);
    for (uint32_t x = 0; x < W; ++x) sliceX[x] = AxisTaps(x / s + 2, g.w, g.d);
    auto levelOf = [&](double e) { return LevelTaps((e * inv - minN) / r + 2, g.d, envelope); };
    std::vector<Taps> byteLevels;
    if constexpr (!std::is_same_v<T, double>) {
        byteLevels.resize(256);
        for (int e = 0; e < 256; ++e) byteLevels[e] = levelOf(e);
    }
    code = InBands(flags, H, [&](uint32_t top, uint32_t bottom) {
        for (uint32_t y = top; y < bottom; ++y) {
            T* out = destination.Row(y);
            const T* guide = edge.ConstRow(y);
            const Taps ty = AxisTaps(y / s + 2, g.h, uint64_t(g.w) * g.d);
            for (uint32_t x = 0; x < W; ++x) {
                const T e = guide[uint64_t(x) * edge.channels];
                Taps tz;
                if constexpr (std::is_same_v<T, double>) tz = levelOf(e);
                else tz = byteLevels[e];
                double value, weight;
                Slice(v, w, sliceX[x], ty, tz, value, weight);
                double res = value / weight;
                if (clampToUnit) res = res > 0 ? (res < 1 ? res : 1) : 0;  // NaN becomes 0
                out[uint64_t(x) * destination.channels] = StoreResult<T>(res * outputScale);
            }
        }
    });
    if (code) return code;
    Stage(code, hasProgress, 4);
    return code;
}

}  // namespace

uint32_t BilateralGridFilter(const CRGImgBufExternConst<double>& source, const CRGImgBufExternConst<double>& edge,
                             CRGImgBufBase<double>& destination, double s, double r, double valueScale,
                             double outputScale, bool envelope, bool clampToUnit, uint32_t flags)
{
    return BilateralGridFilterT(source, edge, destination, s, r, valueScale, outputScale, envelope, clampToUnit, flags);
}

uint32_t BilateralGridFilter(const CRGImgBufExternConst<unsigned char>& source,
                             const CRGImgBufExternConst<unsigned char>& edge, CRGImgBufBase<unsigned char>& destination,
                             double s, double r, double valueScale, double outputScale, bool envelope,
                             bool clampToUnit, uint32_t flags)
{
    return BilateralGridFilterT(source, edge, destination, s, r, valueScale, outputScale, envelope, clampToUnit, flags);
}

}  // namespace Rastergem
