// The bilateral and guided filters in row (and column) bands on the pool
// against the single-thread arithmetic they came from: the guided filter's
// former one-thread plane code is kept here as the reference, the bilateral
// kernels are transcribed per sample; every thread count gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "colour/guided_filter.h"
#include "core/buffers.h"
#include "core/frame.h"
#include "core/library.h"
#include "core/pool.h"
#include "core/tests/progress_probe.h"
#include "filters/bilateral.h"
#include "filters/tests/bilateral_pins.h"
#include "rastergem.h"
#include "rastergem_bilateral.h"
#include "rastergem_guided.h"

using namespace Rastergem;

namespace {

// Or'ed into the bilateral flags to keep the work on the calling thread; it lies clear of the
// channel bits at the bottom and of 0x100 and 0x200.
constexpr uint32_t kNoPool = 0x100000;

// Mean over the window's samples inside the line, one line of n samples at step.
void BoxLine(double* p, uint64_t n, uint64_t step, uint32_t r, double* line)
{
    double sum = 0;
    const uint64_t R = r;
    // Only the first r samples are preloaded, because step i of the main loop adds sample i + r
    // itself. With n = 5 and r = 1 the sum starts as p0; i = 0 adds p1 and divides by 2, i = 2
    // adds p3, drops p0 and divides by 3, and i = 4 adds nothing, drops p2 and divides by 2.
    for (uint64_t i = 0; i < n && i < R; ++i) sum += p[i * step];
    for (uint64_t i = 0; i < n; ++i) {
        if (i + R < n) sum += p[(i + R) * step];
        if (i > R) sum -= p[(i - R - 1) * step];
        // The indices are unsigned, so i - R is formed only when i > R; otherwise it would wrap
        // round. The divisor is the clipped window's length, not 2r + 1.
        const uint64_t lo = i > R ? i - R : 0, hi = i + R < n ? i + R : n - 1;
        line[i] = sum / double(hi - lo + 1);
    }
    // The means are copied back only now, since the running sum still subtracts original samples
    // up to r + 1 places behind i.
    for (uint64_t i = 0; i < n; ++i) p[i * step] = line[i];
}

// The vertical pass of BoxLine for every column at once, row by row: each column
// sees the same additions, subtractions and division as BoxLine would give it,
// without striding down the plane. Rows already overwritten are kept in a ring
// of r + 1 rows for their later subtraction.
void BoxColumns(std::vector<double>& X, uint32_t w, uint32_t h, uint32_t r, std::vector<double>& sums,
                std::vector<double>& ring)
{
    const uint64_t R = r, W = w;
    sums.assign(W, 0.0);
    for (uint64_t i = 0; i < h && i < R; ++i) {
        const double* row = X.data() + i * W;
        for (uint64_t x = 0; x < W; ++x) sums[x] += row[x];
    }
    // With r >= h no row ever leaves the window, so i > R is never true and the ring is neither
    // sized nor touched.
    const bool subtracts = R < h;
    if (subtracts) ring.resize((R + 1) * W);
    for (uint64_t i = 0; i < h; ++i) {
        double* row = X.data() + i * W;
        if (i + R < h) {
            const double* add = X.data() + (i + R) * W;
            for (uint64_t x = 0; x < W; ++x) sums[x] += add[x];
        }
        // Slot i % (r + 1) was last written r + 1 rows ago, so it holds exactly the row that
        // leaves the window now. With r = 2, row 3 uses slot 0, which holds original row 0, while
        // its window is rows 1 to 5.
        double* slot = subtracts ? ring.data() + (i % (R + 1)) * W : nullptr;
        if (i > R)
            for (uint64_t x = 0; x < W; ++x) sums[x] -= slot[x];
        // The order matters: the slot's old row has to be subtracted before this copy replaces it,
        // and the copy has to be taken before the means overwrite the row below.
        if (subtracts) std::copy(row, row + W, slot);
        const uint64_t lo = i > R ? i - R : 0, hi = i + R < h ? i + R : h - 1;
        const double count = double(hi - lo + 1);
        for (uint64_t x = 0; x < W; ++x) row[x] = sums[x] / count;
    }
}

// Box mean of a tightly packed w by h plane, in place: rows first, then columns. The order is part
// of the reference, because swapping the passes could round differently and the tests compare
// bytes. line needs at least w entries.
void BoxMean(std::vector<double>& X, uint32_t w, uint32_t h, uint32_t r, std::vector<double>& line)
{
    for (uint32_t y = 0; y < h; ++y) BoxLine(X.data() + uint64_t(y) * w, w, 1, r, line.data());
    std::vector<double> sums, ring;
    BoxColumns(X, w, h, r, sums, ring);
}

// Fits output = a * guide + b in each window and then averages a and b over the windows covering a
// sample. For input and guide both {0, 1}, r = 1 and epsilon 0.1, both means are 0.5 and
// covariance and variance 0.25, so a = 0.25 / 0.26 = 0.962, b = 0.019, and the output is about
// {0.019, 0.981}. The error code is written only on failure.
template <class T>
bool GuidedReference(uint32_t* error, const CRGImgBufBase<T>& input, const CRGImgBufBase<T>& guide, CRGImgBufBase<T>& output,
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
    // Dividing the limit instead of multiplying n keeps the comparison free of overflow.
    if (n > kMaxImageBytes / sizeof(double)) {
        code = kRgOutOfMemory;
        return false;
    }
    const double eps2 = epsilon * epsilon;
    std::vector<double> P(n), I(n), meanI(n), meanP(n), t1(n), t2(n), t3(n), line(std::max(w, h));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            P[uint64_t(y) * w + x] = input.ConstRow(y)[x];
            I[uint64_t(y) * w + x] = guide.ConstRow(y)[x];
        }
    meanI = I;
    BoxMean(meanI, w, h, radius, line);
    meanP = P;
    BoxMean(meanP, w, h, radius, line);
    for (uint64_t i = 0; i < n; ++i) t1[i] = I[i] * P[i];
    BoxMean(t1, w, h, radius, line);
    // Mean of the products minus product of the means; t1 must already have been box-averaged
    // here.
    for (uint64_t i = 0; i < n; ++i) t1[i] -= meanI[i] * meanP[i];  // covIP
    for (uint64_t i = 0; i < n; ++i) t2[i] = I[i] * I[i];
    BoxMean(t2, w, h, radius, line);
    for (uint64_t i = 0; i < n; ++i) {
        double var = t2[i] - meanI[i] * meanI[i];
        if (eps2 != 0) var += eps2;
        // A flat guide window with epsilon 0 has no variance to divide by. Setting a to 0 there
        // makes b the input's local mean, so the result is a plain average instead of 0 / 0.
        t2[i] = var == 0 ? 0.0 : t1[i] / var;          // a
        // Uses the a just stored in t2, so it has to follow that line; the variance is no longer
        // available from here on.
        t3[i] = meanP[i] - t2[i] * meanI[i];           // b
    }
    BoxMean(t2, w, h, radius, line);
    BoxMean(t3, w, h, radius, line);
    for (uint32_t y = 0; y < h; ++y) {
        T* out = output.Row(y);
        for (uint32_t x = 0; x < w; ++x) {
            const uint64_t i = uint64_t(y) * w + x;
            // All arithmetic stays in double and is narrowed once here, with no rounding or
            // clamping of its own. That suits the float and double instantiations used below.
            out[x] = static_cast<T>(t2[i] * I[i] + t3[i]);
        }
    }
    return true;
}


// One sample of the bilateral mean as the kernels define it.
template <class T>
T Mean(double sum, double total, T centre)
{
    // Written as a negated comparison so that a NaN total also falls back to the centre sample, as
    // a zero total does.
    if (!(total > 0)) return centre;
    const double v = sum / total + 0.5;
    if (!(v >= 0)) return centre;
    // Adding 0.5 and truncating rounds halves up, so 2.5 becomes 3. The clamp comes before the
    // cast, because converting a double beyond T's range is undefined.
    return v >= CRGImgFilterT<T>::kMax ? T(CRGImgFilterT<T>::kMax) : static_cast<T>(v);
}

template <class T>
void BilateralReference(const std::vector<T>& in, uint32_t w, uint32_t h, uint32_t ch, std::vector<T>& out,
                        uint32_t window, uint32_t type, double sigma, uint32_t flags)
{
    // An even window is widened to the next odd one: 4 becomes 5, giving r = 2 and side = 5.
    const int64_t M = CRGImgFilterT<T>::kMax, r = (window | 1) / 2, side = 2 * r + 1;
    std::vector<double> range(2 * M + 2);
    // Indexed by p - q + M, so differences from -M to M map to 0 to 2M, and both signs share one
    // weight.
    for (int64_t d = 0; d <= M; ++d) range[M + d] = range[M - d] = BilateralWeight(double(d), sigma, type);
    const bool separable = flags & 0x100;
    std::vector<double> sp(separable ? side : side * side);
    for (int64_t dy = -r; dy <= r; ++dy)
        for (int64_t dx = -r; dx <= r; ++dx) {
            // The separable form needs only a single line of side weights, so just the dy = 0 row
            // is filled.
            if (separable && dy != 0) continue;
            sp[separable ? dx + r : (dy + r) * side + dx + r] =
                BilateralWeight(separable ? double(std::abs(dx)) : std::sqrt(double(dx * dx + dy * dy)), sigma, type);
        }
    // The centre sample counts twenty times its table weight. For window 5 it sits at index 2 of
    // the line or 12 of the square; in separable mode the boost applies in both passes.
    sp[separable ? r : r * side + r] *= 20.0;
    std::vector<T> s(size_t(w) * h);
    for (uint32_t c = 0; c < ch; ++c) {
        // Shift binds tighter than the mask, so this tests bit c. A channel whose bit is clear
        // keeps whatever out held.
        if (!(flags >> c & 1)) continue;
        auto at = [&](int64_t x, int64_t y) { return in[(y * w + x) * ch + c]; };
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) {
                const T p = at(x, y);
                double sum = 0, total = 0;
                if (separable) {
                    // The window is clipped at the border rather than padded; dividing by total
                    // makes up for the missing weights. At x = 0 with r = 2, k runs from 0 to 2.
                    for (int64_t k = std::max<int64_t>(-r, -x); k <= std::min<int64_t>(r, w - 1 - x); ++k) {
                        const T q = at(x + k, y);
                        const double wt = range[p - q + M] * sp[k + r];
                        sum += q * wt;
                        total += wt;
                    }
                    // The horizontal result is rounded to T before the vertical pass reads it, so
                    // the two passes cannot be merged without changing bytes.
                    s[y * w + x] = Mean(sum, total, p);
                    continue;
                }
                for (int64_t yy = std::max<int64_t>(0, y - r); yy <= std::min<int64_t>(h - 1, y + r); ++yy)
                    for (int64_t xx = std::max<int64_t>(0, x - r); xx <= std::min<int64_t>(w - 1, x + r); ++xx) {
                        const T q = at(xx, yy);
                        const double wt = range[p - q + M] * sp[(yy - y + r) * side + xx - x + r];
                        sum += q * wt;
                        total += wt;
                    }
                out[(y * w + x) * ch + c] = Mean(sum, total, p);
            }
        if (!separable) continue;
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) {
                // Centre and neighbours both come from the horizontally filtered plane, so the
                // range weights compare filtered values, and the whole plane must be finished
                // first.
                const T p = s[y * w + x];
                double sum = 0, total = 0;
                for (int64_t k = std::max<int64_t>(-r, -y); k <= std::min<int64_t>(r, h - 1 - y); ++k) {
                    const T q = s[(y + k) * w + x];
                    const double wt = range[p - q + M] * sp[k + r];
                    sum += q * wt;
                    total += wt;
                }
                out[(y * w + x) * ch + c] = Mean(sum, total, p);
            }
    }
}

template <class T>
void CheckBilateral(uint32_t typeBits)
{
    std::mt19937 rng(31 + typeBits);
    // Low flag bits select channels and 0x100 the separable kernel. The list covers even windows,
    // single-row and single-column shapes, skipped channels (0x5, 0x106) and a window of 31 on 31
    // rows.
    struct Case {
        uint32_t w, h, ch, window, type, flags;
        double sigma;
    } cases[] = {
        {1, 1, 1, 1, 0, 0x1, 2.0},      {7, 40, 3, 4, 0, 0x7, 10.0},     {61, 43, 3, 5, 1, 0x5, 30.0},
        {33, 64, 4, 7, 2, 0xF, 25.0},   {40, 37, 2, 3, 3, 0x3, 1.0},     {61, 43, 3, 5, 0, 0x107, 10.0},
        {9, 80, 1, 9, 1, 0x101, 40.0},  {50, 31, 3, 31, 0, 0x106, 60.0}, {2, 50, 1, 1, 0, 0x101, 5.0},
    };
    for (const Case& k : cases) {
        std::vector<T> in(size_t(k.w) * k.h * k.ch);
        const uint32_t spread = sizeof(T) == 1 ? 256 : 65536;
        // About one sample in five is drawn from the full range and the rest from a narrow band,
        // 128 to 143 for 8 bits, so both small and large differences reach the range table.
        for (auto& v : in) v = T(rng() % 5 == 0 ? rng() % spread : (spread / 2 + rng() % (spread / 16)));
        std::vector<T> want(in.size());
        // Random prefill, copied to single before filtering, so the comparison also shows that
        // unselected channels are left alone.
        for (auto& v : want) v = T(rng());
        std::vector<T> single = want;
        BilateralReference(in, k.w, k.h, k.ch, want, k.window, k.type, k.sigma, k.flags);
        ASSERT_TRUE(_rg6_BilateralFilterImage(in.data(), k.w, k.h, k.ch, k.w * k.ch, single.data(), k.w * k.ch,
                                              k.window, k.type, k.sigma, k.flags | typeBits | kNoPool));
        ASSERT_EQ(single, want) << k.w << "x" << k.h << " window " << k.window << " flags " << k.flags;
        for (uint32_t threads : {1u, 2u, 3u, 5u, 8u}) {
            _rg6_SetWorkerThreadCount(threads);
            std::vector<T> pooled = single;
            for (uint32_t c = 0; c < k.ch; ++c)
                if (!(k.flags >> c & 1))
                    for (size_t i = c; i < pooled.size(); i += k.ch) pooled[i] = T(i * 7);
            std::vector<T> expect = pooled;
            for (uint32_t c = 0; c < k.ch; ++c)
                if (k.flags >> c & 1)
                    for (size_t i = c; i < pooled.size(); i += k.ch) expect[i] = want[i];
            ASSERT_TRUE(_rg6_BilateralFilterImage(in.data(), k.w, k.h, k.ch, k.w * k.ch, pooled.data(), k.w * k.ch,
                                                  k.window, k.type, k.sigma, k.flags | typeBits));
            ASSERT_EQ(pooled, expect) << threads << " threads, " << k.w << "x" << k.h << " flags " << k.flags;
        }
    }
}

}  // namespace

TEST(BilateralBands, EveryThreadCountEqualsTheOneThreadKernels)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    CheckBilateral<uint8_t>(0);
    CheckBilateral<uint16_t>(0x200);
}

TEST(BilateralBands, PooledRefusalsStay)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    _rg6_SetWorkerThreadCount(4);
    // Output starts as ones against an input of nines; the final comparison covers all three
    // calls, the successful one included, since with no channel selected it writes nothing.
    std::vector<uint8_t> in(30 * 30 * 3, 9), out(in.size(), 1);
    // No channel selected: the pool refuses the empty job list, the calling thread succeeds.
    EXPECT_FALSE(_rg6_BilateralFilterImage(in.data(), 30, 30, 3, 90, out.data(), 90, 5, 0, 10.0, 0x100));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(_rg6_BilateralFilterImage(in.data(), 30, 30, 3, 90, out.data(), 90, 5, 0, 10.0, kNoPool));
    // A window beyond the image after being made odd.
    EXPECT_FALSE(_rg6_BilateralFilterImage(in.data(), 30, 30, 3, 90, out.data(), 90, 30, 0, 10.0, 0x7));
    // 30 is made odd as 31, which no longer fits a 30 by 30 image.
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(out, std::vector<uint8_t>(in.size(), 1));
}

TEST(GuidedBands, EveryThreadCountEqualsTheOneThreadPlaneFilter)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    std::mt19937 rng(41);
    // Radius 100 on 35 by 200 spans whole rows yet still drops rows vertically, and epsilon 0.0
    // takes the branch that adds nothing to the variance.
    struct Case {
        uint32_t w, h, r;
        double eps;
    } cases[] = {{1, 1, 0, 0.1}, {1, 70, 3, 0.05}, {70, 1, 2, 0.0}, {63, 81, 4, 0.1}, {90, 47, 30, 0.01}, {35, 200, 100, 0.2}};
    for (const Case& k : cases) {
        std::vector<float> inF(size_t(k.w) * k.h), guideF(inF.size());
        std::vector<double> inD(inF.size()), guideD(inF.size());
        for (size_t i = 0; i < inF.size(); ++i) {
            // The double buffers receive the already rounded float values, so both sample types
            // filter the same numbers.
            inD[i] = inF[i] = float(rng() % 1000) / 999.0f;
            guideD[i] = guideF[i] = float(rng() % 1000) / 999.0f;
        }
        CRGImgBufExternConst<float> ifv(k.w, k.h, 1, k.w, inF.data()), gfv(k.w, k.h, 1, k.w, guideF.data());
        CRGImgBufExternConst<double> idv(k.w, k.h, 1, k.w, inD.data()), gdv(k.w, k.h, 1, k.w, guideD.data());
        std::vector<float> wantF(inF.size());
        std::vector<double> wantD(inF.size());
        CRGImgBufExtern<float> wfv(k.w, k.h, 1, k.w, wantF.data());
        CRGImgBufExtern<double> wdv(k.w, k.h, 1, k.w, wantD.data());
        uint32_t e = 0;
        ASSERT_TRUE(GuidedReference<float>(&e, ifv, gfv, wfv, k.r, k.eps));
        ASSERT_TRUE(GuidedReference<double>(&e, idv, gdv, wdv, k.r, k.eps));
        for (uint32_t threads : {1u, 2u, 3u, 4u, 7u, 8u}) {
            _rg6_SetWorkerThreadCount(threads);
            std::vector<float> gotF(inF.size());
            std::vector<double> gotD(inF.size());
            ASSERT_TRUE(_rg6_GuidedFilter(inF.data(), k.w, k.h, 1, k.w, guideF.data(), k.w, gotF.data(), k.w, k.r,
                                          k.eps, 0x600));
            ASSERT_TRUE(_rg6_GuidedFilter(inD.data(), k.w, k.h, 1, k.w, guideD.data(), k.w, gotD.data(), k.w, k.r,
                                          k.eps, 0x400));
            // Compares bit patterns, which is stricter than ==, under which 0.0 and -0.0 would
            // pass as equal.
            ASSERT_EQ(0, std::memcmp(gotF.data(), wantF.data(), gotF.size() * sizeof(float)))
                << threads << " threads " << k.w << "x" << k.h;
            ASSERT_EQ(0, std::memcmp(gotD.data(), wantD.data(), gotD.size() * sizeof(double)))
                << threads << " threads " << k.w << "x" << k.h;
        }
    }
}

// Bytes recorded before the kernels were reworked: every kernel, weight type and
// sample size, with and without the AVX2 rows, on one thread and in bands.
TEST(BilateralBands, BytesArePinned)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    const uint32_t saved = SimdFlags();
    using bilateral_pins::kPins;
    for (const bilateral_pins::Pin& p : kPins) {
        std::vector<uint64_t> got;
        for (bool simd : {true, false}) {
            SetSimdFlags(simd ? saved : 0);
            // 0 stands for the calling thread through kNoPool and leaves the worker count as it
            // is; the other value runs on the pool.
            for (uint32_t threads : {0u, 6u}) {
                if (threads) _rg6_SetWorkerThreadCount(threads);
                got.push_back(bilateral_pins::Run(_rg6_BilateralFilterImage, p, threads ? 0 : kNoPool));
            }
        }
        // A progress callback keeps the row-at-a-time kernels, which may stop after any row.
        ProgressProbe probe;
        probe.Install();
        // The loop above ended with the SIMD flags at 0, so this fifth run uses them cleared as
        // well.
        got.push_back(bilateral_pins::Run(_rg6_BilateralFilterImage, p, kNoPool));
        // Removed before the next pin, whose first four runs are meant to go without a callback.
        ProgressProbe::Remove();
        for (uint64_t g : got)
            EXPECT_EQ(g, p.hash) << std::hex << "0x" << got[0] << " window " << std::dec << p.window << " flags 0x"
                                 << std::hex << p.flags;
    }
    for (const bilateral_pins::WidePin& p : bilateral_pins::kWidePins) {
        std::vector<uint64_t> got;
        for (bool simd : {true, false}) {
            SetSimdFlags(simd ? saved : 0);
            for (uint32_t threads : {0u, 5u}) {
                if (threads) _rg6_SetWorkerThreadCount(threads);
                got.push_back(bilateral_pins::RunWide(_rg6_BilateralFilterImage, p, threads ? 0 : kNoPool));
            }
        }
        for (uint64_t g : got)
            EXPECT_EQ(g, p.hash) << std::hex << "0x" << got[0] << " width " << std::dec << p.w << " window "
                                 << p.window << " flags 0x" << std::hex << p.flags;
    }
    // The flags are shared state outside this test. The loops use EXPECT, which does not return
    // early, so a hash mismatch still reaches this restore.
    SetSimdFlags(saved);
}
