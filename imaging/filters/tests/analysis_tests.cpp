// Gradient fills, convex hulls, splines, float/integer buffers and the Fourier
// transform: their edge cases, errors and progress. The comparisons with numpy,
// scipy and OpenCV are in analysis_crosscheck.py.
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include "core/library.h"
#include "core/platform.h"
#include "filter_test_util.h"
#include "core/frame.h"
#include "filters/adaptive_usm.h"
#include "filters/deskew.h"
#include "filters/dwmtm.h"
#include "filters/inpaint.h"
#include "filters/morphology.h"
#include "filters/fft.h"
#include "filters/hamming_window.h"
#include "colour/bilateral_grid.h"
#include "compositing/overlay.h"
#include "rastergem_geometry.h"
#include "filters/spline.h"
#include "rastergem_analysis.h"
#include "rastergem_core.h"

using namespace filters_test;

namespace {

class AnalysisTest : public FilterTest {};

uint32_t LastError() { return _rg6_GetLastError(); }

// Black at 0 %, white at 100 %, colours as RGBA quads.
struct Stops {
    std::vector<uint8_t> colours;
    std::vector<double> positions;
    uint32_t count() const { return static_cast<uint32_t>(positions.size()); }
};
Stops BlackWhite() { return {{0, 0, 0, 0, 255, 255, 255, 255}, {0, 100}}; }

std::vector<uint8_t> Linear(uint32_t w, uint32_t h, uint32_t ch, double x1, double y1, double x2, double y2,
                            const Stops& s, uint32_t mode = 0, double exponent = 1, uint32_t flags = 1)
{
    std::vector<uint8_t> img(size_t(w) * h * ch, 7);
    EXPECT_TRUE(_rg6_GradientFillImageLinear(img.data(), w, h, ch, w * ch, x1, y1, x2, y2, s.colours.data(),
                                             s.positions.data(), s.count(), mode, exponent, flags))
        << LastError();
    return img;
}

}  // namespace

TEST_F(AnalysisTest, LinearGradientRampsModesAndExponent)
{
    const auto ramp = Linear(101, 1, 1, 0, 0, 100, 0, BlackWhite());
    for (int x = 0; x <= 100; ++x) ASSERT_EQ(ramp[x], 255 * x / 100) << x;
    EXPECT_EQ(ramp[50], 127);

    // Mode 1 colours only the end point's side of the start line; other modes mirror.
    const auto one = Linear(101, 1, 1, 50, 0, 100, 0, BlackWhite(), 1);
    const auto both = Linear(101, 1, 1, 50, 0, 100, 0, BlackWhite(), 0);
    for (int x = 0; x < 50; ++x) {
        EXPECT_EQ(one[x], 0) << x;
        EXPECT_EQ(both[x], both[100 - x]) << x;
    }
    EXPECT_EQ(one[100], 255);

    EXPECT_EQ(Linear(101, 1, 1, 0, 0, 100, 0, BlackWhite(), 0, 2.0)[50], 63);

    // Outside the stops: the end stops' colours; positions are clamped (-20 acts as 0).
    const Stops mid{{0, 0, 0, 0, 200, 200, 200, 200}, {-20, 40}};
    const auto clamped = Linear(101, 1, 1, 0, 0, 100, 0, mid);
    EXPECT_EQ(clamped[0], 0);
    EXPECT_EQ(clamped[20], 100);
    EXPECT_EQ(clamped[40], 200);
    EXPECT_EQ(clamped[90], 200);
}

TEST_F(AnalysisTest, GradientByteOrderAndChannels)
{
    const Stops solid{{10, 20, 30, 40, 10, 20, 30, 40}, {0, 100}};
    const auto swapped = Linear(2, 1, 3, 0, 0, 1, 0, solid, 0, 1, 0);
    EXPECT_EQ(std::vector<uint8_t>(swapped.begin(), swapped.begin() + 3), (std::vector<uint8_t>{30, 20, 10}));
    const auto kept = Linear(2, 1, 4, 0, 0, 1, 0, solid, 0, 1, 1);
    EXPECT_EQ(std::vector<uint8_t>(kept.begin(), kept.begin() + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
}

TEST_F(AnalysisTest, RadialGradientReachesTheLastStopAtTheRadius)
{
    const Stops s = BlackWhite();
    std::vector<uint8_t> img(30 * 30);
    ASSERT_TRUE(_rg6_GradientFillImageRadial(img.data(), 30, 30, 1, 30, 10, 5, 5, s.colours.data(),
                                             s.positions.data(), 2, 0, 1, 1));
    EXPECT_EQ(img[5 * 30 + 5], 0);
    EXPECT_EQ(img[5 * 30 + 15], 255);   // distance 10
    EXPECT_EQ(img[5 * 30 + 14], 229);   // 9 / 10 of the way
    EXPECT_EQ(img[29 * 30 + 29], 255);  // beyond

    // Far centres: the squared distance passes 32 bits.
    std::vector<uint8_t> far(3);
    ASSERT_TRUE(_rg6_GradientFillImageRadial(far.data(), 3, 1, 1, 3, 200000, 100000, 0, s.colours.data(),
                                             s.positions.data(), 2, 0, 1, 1));
    EXPECT_EQ(far[0], 127);  // distance 100000 of 200000
}

TEST_F(AnalysisTest, GradientErrorsAndCancellation)
{
    const Stops s = BlackWhite();
    std::vector<uint8_t> img(16 * 4, 9);
    auto linear = [&](uint8_t* buf, int32_t ch, int32_t stride, double x2, uint32_t count) {
        return _rg6_GradientFillImageLinear(buf, 16, 4, ch, stride, 0, 0, x2, 0, s.colours.data(),
                                            s.positions.data(), count, 0, 1, 1);
    };
    struct Case {
        uint8_t* buf;
        int32_t ch, stride;
        double x2;
        uint32_t count, code;
    } cases[] = {
        {nullptr, 1, 16, 10, 2, 5},    {img.data(), 0, 16, 10, 2, 5}, {img.data(), 5, 80, 10, 2, 5},
        {img.data(), 1, 16, 10, 1, 5},
        {img.data(), 1, 15, 10, 2, 5},   // a stride shorter than a row
        {img.data(), 1, 16, 0.7, 2, 17}, // (0, 0) and (0.7, 0) coincide once cut
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(linear(c.buf, c.ch, c.stride, c.x2, c.count));
        EXPECT_EQ(LastError(), c.code) << c.ch << " " << c.stride << " " << c.x2;
    }
    for (double r : {0.0, -1.0, std::nan("")}) {
        EXPECT_FALSE(_rg6_GradientFillImageRadial(img.data(), 16, 4, 1, 16, r, 0, 0, s.colours.data(),
                                                  s.positions.data(), 2, 0, 1, 1));
        EXPECT_EQ(LastError(), 5u);
    }

    ProgressRecorder rec;
    rec.stopAt = 1;
    rec.Install();
    std::fill(img.begin(), img.end(), 9);
    EXPECT_FALSE(linear(img.data(), 1, 16, 10, 2));
    EXPECT_EQ(LastError(), 14u);
    EXPECT_EQ(rec.calls, (Calls{{0, 4}, {1, 4}}));
    EXPECT_EQ(img[16 + 5], 127);   // row 1 was written before the answer
    EXPECT_EQ(img[2 * 16 + 5], 9);  // row 2 was not
}

namespace {

std::vector<RGPoint> HullOf(const std::vector<RGPoint>& pts, uint32_t* code = nullptr)
{
    RGHGLOBAL block = nullptr;
    uint32_t n = 99;
    const RGBOOL ok = _rg6_GetConvexHull(pts.data(), static_cast<uint32_t>(pts.size()), &block, &n);
    if (code) *code = ok ? 0 : LastError();
    if (!ok) return {};
    std::vector<RGPoint> out(static_cast<const RGPoint*>(block), static_cast<const RGPoint*>(block) + n);
    Rastergem::plat::GlobalFreeBlock(block);
    return out;
}

}  // namespace

inline bool operator==(const RGPoint& a, const RGPoint& b) { return a.x == b.x && a.y == b.y; }
inline void PrintTo(const RGPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

TEST_F(AnalysisTest, ConvexHullOrderAndPointRules)
{
    // Reverse wrapping order: the start point (lowest y, then x) comes last.
    const auto square = HullOf({{10, 10}, {0, 0}, {5, 5}, {10, 0}, {0, 10}});
    EXPECT_EQ(square, (std::vector<RGPoint>{{0, 10}, {10, 10}, {10, 0}, {0, 0}}));

    // A point on an edge counts only when it comes after the edge's far corner.
    const auto late = HullOf({{0, 0}, {10, 0}, {5, 0}, {0, 10}});
    EXPECT_EQ(late, (std::vector<RGPoint>{{0, 10}, {10, 0}, {5, 0}, {0, 0}}));
    const auto early = HullOf({{0, 0}, {5, 0}, {10, 0}, {0, 10}});
    EXPECT_EQ(early, (std::vector<RGPoint>{{0, 10}, {10, 0}, {0, 0}}));

    // A duplicate corner is listed once (once the wrap has turned past angle 0).
    EXPECT_EQ(HullOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {10, 10}}),
              (std::vector<RGPoint>{{0, 10}, {10, 10}, {10, 0}, {0, 0}}));

    // The double version agrees on integral coordinates.
    const std::vector<RGDoublePoint> dbl = {{10, 10}, {0, 0}, {5, 5}, {10, 0}, {0, 10}};
    RGHGLOBAL block = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(_rg6_GetConvexHullXYdouble(dbl.data(), 5, &block, &n));
    ASSERT_EQ(n, 4u);
    const auto* d = static_cast<const RGDoublePoint*>(block);
    for (uint32_t i = 0; i < n; ++i) EXPECT_TRUE(d[i].x == square[i].x && d[i].y == square[i].y) << i;
    Rastergem::plat::GlobalFreeBlock(block);

    // Extreme coordinates: differences of 32-bit points do not overflow.
    const auto wide = HullOf({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {0, INT32_MAX}});
    EXPECT_EQ(wide.size(), 3u);
}

TEST_F(AnalysisTest, ConvexHullErrors)
{
    uint32_t code = 0;
    EXPECT_TRUE(HullOf({{0, 0}, {1, 1}, {2, 2}}, &code).empty());
    EXPECT_EQ(code, 61u);
    EXPECT_TRUE(HullOf({{3, 3}, {3, 3}, {3, 3}, {3, 3}}, &code).empty());
    EXPECT_EQ(code, 61u);
    EXPECT_TRUE(HullOf({{0, 0}, {1, 0}}, &code).empty());
    EXPECT_EQ(code, 5u);
    RGHGLOBAL block = nullptr;
    uint32_t n = 0;
    const RGPoint p[3] = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_FALSE(_rg6_GetConvexHull(nullptr, 3, &block, &n));
    EXPECT_FALSE(_rg6_GetConvexHull(p, 3, nullptr, &n));
    EXPECT_FALSE(_rg6_GetConvexHull(p, 3, &block, nullptr));
    EXPECT_EQ(LastError(), 5u);

    // Success leaves an earlier error in place.
    _rg6_SetLastError(33, "earlier");
    ASSERT_TRUE(_rg6_GetConvexHull(p, 3, &block, &n));
    EXPECT_EQ(LastError(), 33u);
    Rastergem::plat::GlobalFreeBlock(block);
}

TEST_F(AnalysisTest, ConvexHullOfAMillionPoints)
{
    std::vector<RGPoint> pts = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> d(1, 999);
    for (int i = 0; i < 1000000; ++i) pts.push_back({d(rng), d(rng)});
    const auto hull = HullOf(pts);
    EXPECT_EQ(hull, (std::vector<RGPoint>{{0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}}));
}

namespace {

// The recursion itself: its sums are what BasisAt must match bit for bit.
double Recursive(int i, int k, const int32_t* knots, double t) { return Rastergem::SplineBasis(i, k, knots, t); }

}  // namespace

TEST_F(AnalysisTest, SplineSamplesMatchTheRecursionExactly)
{
    for (uint32_t ctrl : {3u, 5u, 9u})
        for (uint32_t order = 1; order < ctrl; ++order) {
            std::vector<double> x(ctrl), y(ctrl), z(ctrl);
            for (uint32_t i = 0; i < ctrl; ++i) x[i] = i * 1.5, y[i] = std::sin(i), z[i] = 1.0 / (i + 1);
            const uint32_t out = 37;
            std::vector<double> ox(out), oy(out), oz(out);
            ASSERT_TRUE(_rg6_Get3DSplinePoints(out, ctrl, order, x.data(), y.data(), z.data(), ox.data(), oy.data(),
                                               oz.data()));
            const int n = int(ctrl) - 1, k = int(order);
            std::vector<int32_t> knots(ctrl + order);
            Rastergem::MakeOpenUniformKnots(knots.data(), n, k);
            const double step = double(n - k + 2) / (out - 1);
            double t = 0;
            for (uint32_t j = 0; j + 1 < out; ++j, t += step) {
                double wx = 0, wy = 0, wz = 0;
                for (int i = 0; i <= n; ++i) {
                    const double b = Recursive(i, k, knots.data(), t);
                    wx += b * x[i], wy += b * y[i], wz += b * z[i];
                }
                ASSERT_EQ(ox[j], wx) << ctrl << " " << order << " " << j;
                ASSERT_EQ(oy[j], wy);
                ASSERT_EQ(oz[j], wz);
            }
            EXPECT_EQ(ox[out - 1], x[n]);
            EXPECT_EQ(oz[out - 1], z[n]);
        }
}

TEST_F(AnalysisTest, SplineCasesAndErrors)
{
    const double x[4] = {0, 10, 10, 0}, y[4] = {0, 0, 10, 10}, z[4] = {1, 2, 3, 4};
    double ox[7], oy[7], oz[7];
    // Order 2 is the control polygon, sampled evenly in the knot parameter 0..3.
    ASSERT_TRUE(_rg6_Get3DSplinePoints(7, 4, 2, x, y, z, ox, oy, oz));
    const double wantX[7] = {0, 5, 10, 10, 10, 5, 0}, wantY[7] = {0, 0, 0, 5, 10, 10, 10};
    for (int j = 0; j < 7; ++j) {
        EXPECT_NEAR(ox[j], wantX[j], 1e-12) << j;
        EXPECT_NEAR(oy[j], wantY[j], 1e-12) << j;
    }
    _rg6_SetLastError(33, "earlier");
    ASSERT_TRUE(_rg6_Get3DSplinePoints(1, 4, 2, x, y, z, ox, oy, oz));
    EXPECT_EQ(LastError(), 33u);  // success records nothing
    EXPECT_EQ(ox[0], 0);
    EXPECT_EQ(oz[0], 4);

    struct Case {
        uint32_t out, ctrl, order;
    } refused[] = {{7, 3, 3}, {7, 2, 1}, {7, 4, 0}, {0, 4, 2}, {7, 4, 4}};
    for (const auto& c : refused) {
        EXPECT_FALSE(_rg6_Get3DSplinePoints(c.out, c.ctrl, c.order, x, y, z, ox, oy, oz)) << c.ctrl << " " << c.order;
        EXPECT_EQ(LastError(), 5u);
    }
    EXPECT_FALSE(_rg6_Get3DSplinePoints(7, 4, 2, x, nullptr, z, ox, oy, oz));
    EXPECT_EQ(LastError(), 5u);

    // A high order ends quickly (the recursion alone would take 2^k steps).
    std::vector<double> cx(61, 1.0), co(100);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(_rg6_Get3DSplinePoints(100, 61, 60, cx.data(), cx.data(), cx.data(), co.data(), co.data(), co.data()));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    for (double v : co) EXPECT_NEAR(v, 1.0, 1e-9);
}

TEST_F(AnalysisTest, FloatIntegerConversionCases)
{
    std::vector<uint8_t> bytes = {0, 51, 255};
    std::vector<float> f(3);
    ASSERT_TRUE(_rg6_IntegerToFloatingPoint(bytes.data(), 3, 1, 1, 3, f.data(), 3, 1.0 / 255, 0));
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[2], 1.0f);
    std::vector<uint8_t> back(3);
    ASSERT_TRUE(_rg6_FloatingPointToInteger(f.data(), 3, 1, 1, 3, back.data(), 3, 255, 0));
    EXPECT_EQ(back[2], 255);

    const double d[5] = {65535.9, 0.99, -3, 1e300, std::nan("")};
    uint16_t w[5];
    ASSERT_TRUE(_rg6_FloatingPointToInteger(d, 5, 1, 1, 5, w, 5, 1, 0x2 | 0x4));
    EXPECT_EQ(std::vector<uint16_t>(w, w + 5), (std::vector<uint16_t>{65535, 0, 0, 65535, 0}));

    // Float to bytes: whole blocks of 16 are rounded where the vector rows run.
    const uint32_t saved = Rastergem::SimdFlags();
    for (bool simd : {true, false}) {
        Rastergem::SetSimdFlags(simd ? saved : 0);
        const bool vector = simd && Rastergem::IsSimdKernelAvailable(4);
        for (uint32_t len : {40u, 20u}) {
            std::vector<float> row(len, 100.7f);
            std::vector<uint8_t> out(len);
            ASSERT_TRUE(_rg6_FloatingPointToInteger(row.data(), len, 1, 1, len, out.data(), len, 1, 0));
            const uint32_t rounded = vector ? len / 16 * 16 : 0;
            for (uint32_t i = 0; i < len; ++i) ASSERT_EQ(out[i], i < rounded ? 101 : 100) << len << " " << i;
        }
    }
    Rastergem::SetSimdFlags(saved);

    EXPECT_FALSE(_rg6_IntegerToFloatingPoint(nullptr, 3, 1, 1, 3, f.data(), 3, 1, 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_FloatingPointToInteger(f.data(), 3, 2, 1, 2, back.data(), 3, 1, 0));  // stride below a row
    EXPECT_EQ(LastError(), 5u);
    EXPECT_TRUE(_rg6_IntegerToFloatingPoint(bytes.data(), 0, 0, 0, 0, f.data(), 0, 1, 0));
}

TEST_F(AnalysisTest, NormaliseChannels)
{
    // Channel 0 runs 50..150, channel 1 is constant.
    std::vector<uint8_t> img = {50, 7, 100, 7, 150, 7};
    ASSERT_TRUE(_rg6_NormalizeImage(img.data(), 3, 1, 2, 6, 0, 255, 0));
    EXPECT_EQ(img, (std::vector<uint8_t>{0, 0, 127, 0, 255, 0}));
    // lo and hi past the type's range are held to it.
    std::vector<uint8_t> wide = {0, 10};
    ASSERT_TRUE(_rg6_NormalizeImage(wide.data(), 2, 1, 1, 2, -100, 1000, 0));
    EXPECT_EQ(wide, (std::vector<uint8_t>{0, 255}));

    std::vector<double> dbl = {-1, 0, 3};
    ASSERT_TRUE(_rg6_NormalizeImage(dbl.data(), 3, 1, 1, 3, -1, 1, 0x400));
    EXPECT_DOUBLE_EQ(dbl[1], -0.5);
    for (double hi : {10.0, 5.0, std::nan("")}) {
        EXPECT_FALSE(_rg6_NormalizeImage(img.data(), 3, 1, 2, 6, 10, hi, 0));
        EXPECT_EQ(LastError(), 5u);
    }
    EXPECT_FALSE(_rg6_NormalizeImage(nullptr, 3, 1, 2, 6, 0, 1, 0));
}

TEST_F(AnalysisTest, NextPowerOfTwo)
{
    struct Case {
        uint32_t n, want;
    } cases[] = {{0, 4}, {3, 4}, {4, 8}, {5, 8}, {1023, 1024}, {1024, 2048}, {0x7FFFFFFF, 0x80000000u},
                 {0x80000000u, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases) EXPECT_EQ(_rg6_NextPowerOfTwo(c.n), c.want) << c.n;
}

TEST_F(AnalysisTest, FFTGridsTransformsAndErrors)
{
    void* g = _rg6_FFTAllocGrid(4, 4);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Rastergem::plat::GlobalBlockSize(g), 256u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(static_cast<uint8_t*>(g)[i], 0);
    Rastergem::plat::GlobalFreeBlock(g);
    for (auto [w, h] : {std::pair{6u, 8u}, {2u, 8u}, {0u, 8u}, {8u, 3u}}) {
        EXPECT_EQ(_rg6_FFTAllocGrid(w, h), nullptr);
        EXPECT_EQ(LastError(), 5u);
    }
    EXPECT_EQ(_rg6_FFTAllocGrid(65536, 65536), nullptr);  // 64 GB
    EXPECT_EQ(LastError(), 1u);

    // A constant image: only the zero frequency, at the value itself.
    std::vector<uint8_t> flat(8 * 4, 77);
    std::vector<double> grid(8 * 4 * 2, 1.0);
    ASSERT_TRUE(_rg6_FFTTransform(flat.data(), 8, 4, 8, grid.data(), 0));
    EXPECT_NEAR(grid[0], 77, 1e-12);
    for (size_t i = 1; i < grid.size(); ++i) ASSERT_NEAR(grid[i], 0, 1e-12) << i;

    const auto src = RandomImage<uint8_t>(16, 8, 1, 5);
    grid.assign(16 * 8 * 2, 0);
    ASSERT_TRUE(_rg6_FFTTransform(src.data(), 16, 8, 16, grid.data(), 0));
    ASSERT_TRUE(_rg6_FFTTransformInverse(16, 8, grid.data()));
    for (size_t i = 0; i < src.size(); ++i) {
        ASSERT_NEAR(grid[2 * i], src[i], 1e-9);
        ASSERT_NEAR(grid[2 * i + 1], 0, 1e-9);
    }

    EXPECT_FALSE(_rg6_FFTTransform(src.data(), 6, 8, 6, grid.data(), 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_FFTTransform(src.data(), 16, 8, 15, grid.data(), 0));
    EXPECT_FALSE(_rg6_FFTTransformInverse(16, 8, nullptr));
    EXPECT_EQ(LastError(), 5u);
}

TEST_F(AnalysisTest, FFTFilterAndGreyscale)
{
    const double p[4] = {0, 1, 2, 3};
    std::vector<double> grid(8 * 8 * 2, 1.0);
    for (uint32_t type : {11u, 12u, 14u, 16u}) {
        EXPECT_FALSE(_rg6_FFTFilter(grid.data(), 8, 8, type, p));
        EXPECT_EQ(LastError(), 5u);
    }
    EXPECT_TRUE(_rg6_FFTFilter(grid.data(), 0, 8, 12, p));  // no element reached
    const double nanp[4] = {std::nan(""), 1, 1, 1};
    EXPECT_FALSE(_rg6_FFTFilter(grid.data(), 8, 8, 7, nanp));
    EXPECT_FALSE(_rg6_FFTFilter(grid.data(), 8, 8, 7, nullptr));

    // Low-pass at 0 keeps only the zero frequency; high-pass at 0 keeps all.
    ASSERT_TRUE(_rg6_FFTFilter(grid.data(), 8, 8, 1, p));
    EXPECT_EQ(grid[0], 1.0);
    for (size_t i = 2; i < grid.size(); ++i) ASSERT_EQ(grid[i], 0.0) << i;
    grid.assign(grid.size(), 1.0);
    ASSERT_TRUE(_rg6_FFTFilter(grid.data(), 8, 8, 2, p));
    for (double v : grid) ASSERT_EQ(v, 1.0);

    // Magnitude 300 wraps to 44; the shift swaps the quadrants.
    std::vector<double> g4(4 * 4 * 2, 0.0);
    g4[0] = 180, g4[1] = 240;  // |(180, 240)| = 300
    g4[2 * 5] = 3;             // (1, 1)
    std::vector<uint8_t> out(16);
    ASSERT_TRUE(_rg6_FFTToGrayscale(out.data(), g4.data(), 4, 4, 4, 0, 0, 0));
    EXPECT_EQ(out[0], 44);
    ASSERT_TRUE(_rg6_FFTToGrayscale(out.data(), g4.data(), 4, 4, 4, 0, 1, 0));
    EXPECT_EQ(out[2 * 4 + 2], 44);
    EXPECT_EQ(out[3 * 4 + 3], 3);
    EXPECT_EQ(out[0], 0);
    std::vector<double> dout(16);
    ASSERT_TRUE(_rg6_FFTToGrayscale(dout.data(), g4.data(), 4, 4, 4, 2, 0, 0x400));
    EXPECT_EQ(dout[0], 240);
    g4[0] = -1e30, g4[1] = 0;  // no conversion leaves its range
    ASSERT_TRUE(_rg6_FFTToGrayscale(out.data(), g4.data(), 4, 4, 4, 1, 0, 0));
    EXPECT_FALSE(_rg6_FFTToGrayscale(nullptr, g4.data(), 4, 4, 4, 0, 0, 0));
    EXPECT_EQ(LastError(), 5u);
}

TEST_F(AnalysisTest, ImageTranslationCases)
{
    // A copy moved 5 right and 3 down inside a black frame.
    std::vector<uint8_t> a(40 * 30, 0), b(40 * 30, 0);
    const auto patch = RandomImage<uint8_t>(12, 10, 1, 9, 20, 255);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            a[(8 + y) * 40 + 10 + x] = patch[y * 12 + x];
            b[(11 + y) * 40 + 15 + x] = patch[y * 12 + x];
        }
    int32_t dx = 7, dy = 7;
    ASSERT_TRUE(_rg6_DetermineImageTranslation(a.data(), 40, 30, 40, b.data(), 40, 30, 40, &dx, &dy, 0));
    EXPECT_EQ(std::pair(dx, dy), std::pair(-5, -3));
    ASSERT_TRUE(_rg6_DetermineImageTranslation(b.data(), 40, 30, 40, a.data(), 40, 30, 40, &dx, &dy, 0));
    EXPECT_EQ(std::pair(dx, dy), std::pair(5, 3));
    ASSERT_TRUE(_rg6_DetermineImageTranslation(a.data(), 40, 30, 40, a.data(), 40, 30, 40, &dx, &dy, 1));
    EXPECT_EQ(std::pair(dx, dy), std::pair(0, 0));

    // A wrapping shift on a 16 x 8 double image: a peak at x = W - 2 is dx = -2.
    std::vector<double> d1(16 * 8), d2(16 * 8);
    const auto noise = RandomImage<uint8_t>(16, 8, 1, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            d1[y * 16 + x] = noise[y * 16 + x];
            d2[y * 16 + x] = noise[y * 16 + (x + 14) % 16];
        }
    ASSERT_TRUE(_rg6_DetermineImageTranslation(d1.data(), 16, 8, 16, d2.data(), 16, 8, 16, &dx, &dy, 0x400));
    EXPECT_EQ(std::pair(dx, dy), std::pair(-2, 0));

    // Two black images: no peak above 0, TRUE with (0, 0).
    std::vector<uint16_t> black(64, 0);
    dx = dy = 5;
    ASSERT_TRUE(_rg6_DetermineImageTranslation(black.data(), 8, 8, 8, black.data(), 8, 8, 8, &dx, &dy, 0x200 | 1));
    EXPECT_EQ(std::pair(dx, dy), std::pair(0, 0));

    EXPECT_FALSE(_rg6_DetermineImageTranslation(a.data(), 40, 30, 40, b.data(), 40, 30, 40, nullptr, &dy, 0));
    EXPECT_EQ(LastError(), 5u);
    dx = dy = 5;
    EXPECT_FALSE(_rg6_DetermineImageTranslation(nullptr, 40, 30, 40, b.data(), 40, 30, 40, &dx, &dy, 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_EQ(std::pair(dx, dy), std::pair(0, 0));
    EXPECT_FALSE(_rg6_DetermineImageTranslation(a.data(), 40, 30, 39, b.data(), 40, 30, 40, &dx, &dy, 0));
    EXPECT_FALSE(_rg6_DetermineImageTranslation(a.data(), 0x80000001u, 1, 0x80000001u, b.data(), 40, 30, 40, &dx, &dy,
                                                0));
    EXPECT_EQ(LastError(), 1u);
}

TEST_F(AnalysisTest, HammingWindowWeights)
{
    std::vector<uint8_t> img(25, 200);
    uint32_t code = 0;
    ASSERT_TRUE(Rastergem::ApplyWindowImpl(code, img.data(), 5, 5, 1, 5, 1));
    EXPECT_EQ(img[12], 200);                          // 1.0 x 1.0
    EXPECT_EQ(img[0], static_cast<uint8_t>(0.08 * 200 * 0.08));  // 1.28 -> 1
    std::vector<double> dbl(5, 1.0);
    ASSERT_TRUE(Rastergem::ApplyHammingWindow(code, dbl.data(), 5, 1, 1, 5, 1));  // one row: no vertical taper
    EXPECT_NEAR(dbl[0], 0.08, 1e-15);
    EXPECT_NEAR(dbl[2], 1.0, 1e-15);
    std::vector<uint16_t> two(8, 1000);
    ASSERT_TRUE(Rastergem::ApplyHammingWindow(code, two.data(), 2, 2, 2, 4, 2));  // channel 1 only
    EXPECT_EQ(two[0], 1000);
    EXPECT_EQ(two[1], 6);  // 0.08 x 1000 x 0.08 = 6.4
    EXPECT_FALSE(Rastergem::ApplyWindowImpl(code, nullptr, 5, 5, 1, 5, 1));
    EXPECT_EQ(code, 5u);
}

namespace {

std::vector<uint8_t> Canny(const std::vector<uint8_t>& img, uint32_t w, uint32_t h, double sigma, double low,
                           double high, uint32_t flags = 0)
{
    std::vector<uint8_t> out(size_t(w) * h, 77);
    EXPECT_TRUE(_rg6_CannyEdgeDetector(img.data(), w, h, w, out.data(), w, sigma, low, high, flags)) << LastError();
    return out;
}

}  // namespace

TEST_F(AnalysisTest, CannyEdgeCases)
{
    // A vertical step: one line of edge pixels along it, nothing else.
    const uint32_t w = 40, h = 20;
    std::vector<uint8_t> step(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) step[y * w + x] = x < 20 ? 30 : 220;
    for (uint32_t flags : {0u, 1u}) {
        const auto e = Canny(step, w, h, 1.0, 0.4, 0.7, flags);
        int edgeColumn = -1;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                if (e[y * w + x] == 255) continue;
                ASSERT_EQ(e[y * w + x], 0);
                if (edgeColumn < 0) edgeColumn = int(x);
                EXPECT_EQ(int(x), edgeColumn) << "flags " << flags;
                EXPECT_TRUE(y >= 1 && y <= h - 3) << y;  // never the frame nor the second-to-last row
            }
        EXPECT_TRUE(edgeColumn == 19 || edgeColumn == 20) << edgeColumn;
    }
    // Uniform and 3 x 3 images: no edge at all.
    for (auto [iw, ih] : {std::pair{16u, 12u}, {3u, 3u}}) {
        const auto e = Canny(std::vector<uint8_t>(iw * ih, 99), iw, ih, 1.0, 0.5, 0.5);
        for (uint8_t v : e) ASSERT_EQ(v, 255);
    }
    const auto dots = RandomImage<uint8_t>(3, 3, 1, 2);
    for (uint8_t v : Canny(dots, 3, 3, 1.0, 0.5, 0.5)) ASSERT_EQ(v, 255);

    // Refused: no kernel (sigma <= 0, NaN), images under 2 pixels, null buffers, short strides.
    std::vector<uint8_t> out(w * h);
    struct Case {
        const uint8_t* src;
        uint32_t w, h, stride;
        double sigma;
    } refused[] = {{step.data(), w, h, w, 0.0},      {step.data(), w, h, w, -1.0},
                   {step.data(), w, h, w, NAN},      {step.data(), 1, h, w, 1.0},
                   {step.data(), w, 1, w, 1.0},      {nullptr, w, h, w, 1.0},
                   {step.data(), w, h, w - 1, 1.0},  {step.data(), w, h, w, 1e12}};
    for (const auto& c : refused) {
        EXPECT_FALSE(_rg6_CannyEdgeDetector(c.src, c.w, c.h, c.stride, out.data(), w, c.sigma, 0.5, 0.5, 0));
        EXPECT_EQ(LastError(), 5u) << c.w << " " << c.h << " " << c.sigma;
    }

    // Five steps reported; a zero answer at the third ends with 14.
    ProgressRecorder rec;
    rec.Install();
    Canny(step, w, h, 1.0, 0.4, 0.7);
    EXPECT_EQ(rec.calls, (Calls{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    // A stop at any step before the last leaves the output as it was.
    for (size_t stop : {0u, 1u, 2u, 3u}) {
        rec.calls.clear();
        rec.stopAt = int(stop);
        std::fill(out.begin(), out.end(), uint8_t(7));
        EXPECT_FALSE(_rg6_CannyEdgeDetector(step.data(), w, h, w, out.data(), w, 1.0, 0.4, 0.7, 0));
        EXPECT_EQ(LastError(), 14u);
        EXPECT_EQ(rec.calls.size(), stop + 1);
        EXPECT_EQ(out, std::vector<uint8_t>(w * h, 7)) << "stopped at " << stop;
    }
}

TEST_F(AnalysisTest, CannyRowsAlikeWithAndWithoutAvx2)
{
    // The AVX2 rows and the plain ones give the same bytes, with and without
    // a progress callback (which routes the map through a work image), at
    // widths around the vector lengths and with row padding.
    const uint32_t saved = Rastergem::SimdFlags();
    ProgressRecorder rec;
    for (auto [w, h] : {std::pair{1001u, 77u}, {37u, 41u}, {4u, 9u}, {33u, 4u}}) {
        auto img = RandomImage<uint8_t>(w + 5, h, 1, w);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) img[y * (w + 5) + x] = uint8_t(img[y * (w + 5) + x] / 4 + (x / 9 + y / 7) * 40);
        for (uint32_t flags : {0u, 1u})
            for (bool progress : {false, true}) {
                std::vector<std::vector<uint8_t>> outs;
                for (bool simd : {true, false}) {
                    Rastergem::SetSimdFlags(simd ? saved : saved & ~(1u << 9));
                    if (progress) rec.Install();
                    std::vector<uint8_t> out(size_t(w + 3) * h, 9);
                    EXPECT_TRUE(_rg6_CannyEdgeDetector(img.data(), w, h, w + 5, out.data(), w + 3, 1.4, 0.4, 0.8, flags));
                    if (progress) _rg6_SetCallback(nullptr, RGUserValue{});
                    for (uint32_t y = 0; y < h; ++y) EXPECT_EQ(out[y * (w + 3) + w], 9) << "padding kept";
                    outs.push_back(out);
                }
                EXPECT_EQ(outs[0], outs[1]) << w << "x" << h << " flags " << flags << " progress " << progress;
                size_t edges = 0;
                for (uint8_t v : outs[0]) edges += v == 0;
                if (w > 30 && h > 30) {
                    EXPECT_GT(edges, 0u) << w << "x" << h;
                }
                // In place, over the picture itself: the same edges.
                if (progress) rec.Install();
                auto inPlace = img;
                EXPECT_TRUE(_rg6_CannyEdgeDetector(inPlace.data(), w, h, w + 5, inPlace.data(), w + 5, 1.4, 0.4, 0.8,
                                                   flags));
                if (progress) _rg6_SetCallback(nullptr, RGUserValue{});
                for (uint32_t y = 0; y < h; ++y)
                    ASSERT_TRUE(std::equal(outs[0].begin() + y * (w + 3), outs[0].begin() + y * (w + 3) + w,
                                           inPlace.begin() + y * (w + 5)))
                        << "in place, row " << y;
            }
    }
    Rastergem::SetSimdFlags(saved);
}

namespace {

uint64_t HashBytes(const std::vector<uint8_t>& v)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : v) h = (h ^ b) * 1099511628211ull;
    return h;
}

// A ramp under noise, as dense in edges as a textured photo at low thresholds.
std::vector<uint8_t> TexturedGrey(uint32_t w, uint32_t h, uint32_t seed)
{
    std::vector<uint8_t> img(size_t(w) * h);
    uint32_t s = seed;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            img[size_t(y) * w + x] = uint8_t((x / 24 + y / 16) % 200 + ((s >> 16) % 56));
        }
    return img;
}

}  // namespace

TEST_F(AnalysisTest, CannyBytesArePinned)
{
    // Taken before the tracing and smoothing were reworked: dense and sparse
    // maps, both smoothing paths, thresholds at their ends, padded strides.
    struct Case {
        uint32_t w, h, pad;
        double sigma, low, high;
        uint32_t flags;
        uint64_t hash;
    } cases[] = {
        {1500, 1000, 0, 1.0, 0.4, 0.8, 0, 427068285493868089ull},
        {1500, 1000, 3, 1.0, 0.4, 0.8, 1, 16168247146094552374ull},
        {640, 480, 0, 2.0, 0.3, 0.9, 0, 18301392831618355150ull},
        {640, 480, 7, 0.6, 0.1, 0.2, 0, 11683641289108163616ull},
        {501, 333, 1, 1.4, 1.0, 1.0, 0, 4368189425111596824ull},
        {501, 333, 0, 1.4, 0.0, 0.05, 1, 14736420566300863325ull},
        {300, 200, 0, 3.5, 0.5, 0.99, 0, 10940649837909466462ull},
        {1001, 77, 5, 1.4, 0.4, 0.8, 0, 16025268230386773855ull},
        {37, 41, 0, 1.4, 0.4, 0.8, 0, 2504233273346871212ull},
        {33, 4, 2, 1.4, 0.4, 0.8, 1, 15659173290070445134ull},
        {4, 9, 0, 1.0, 0.4, 0.8, 0, 14700071160279864522ull},
        {2, 2, 0, 1.0, 0.4, 0.8, 0, 4924994485958936207ull},
        {64, 3000, 0, 1.2, 2.0, 0.7, 0, 2686213752977741703ull},
    };
    for (const auto& c : cases) {
        const uint32_t stride = c.w + c.pad;
        const auto img = TexturedGrey(stride, c.h, c.w * 31 + c.h);
        std::vector<uint8_t> out(size_t(stride) * c.h, 9);
        ASSERT_TRUE(_rg6_CannyEdgeDetector(img.data(), c.w, c.h, stride, out.data(), stride, c.sigma, c.low, c.high,
                                           c.flags));
        EXPECT_EQ(HashBytes(out), c.hash) << c.w << "x" << c.h << " sigma " << c.sigma << " flags " << c.flags;
    }
}

namespace {

// Rows r of w bytes (stride w + 2): byte c of row r is 10 r + c, the two padding bytes 250.
std::vector<uint8_t> Frame6(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> img(size_t(w + 2) * h, 250);
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) img[r * (w + 2) + c] = static_cast<uint8_t>(10 * r + c * 3);
    return img;
}

}  // namespace

TEST_F(AnalysisTest, DeinterlaceMethods)
{
    const uint32_t w = 4, h = 6, s = w + 2;
    const auto src = Frame6(w, h);
    auto at = [&](const std::vector<uint8_t>& v, uint32_t r, uint32_t c) { return int(v[r * s + c]); };
    struct Case {
        uint32_t flags;
        // expected row r of the result as the source row(s) it comes from: a, b (equal: a copy, else (a + b) >> 1)
        int rows[6][2];
    } cases[] = {
        {0, {{1, 1}, {1, 1}, {3, 3}, {3, 3}, {5, 5}, {5, 5}}},       // duplicate, odd field kept
        {4, {{0, 0}, {0, 0}, {2, 2}, {2, 2}, {4, 4}, {4, 4}}},       // duplicate, even field kept
        {1, {{0, 0}, {1, 1}, {1, 3}, {3, 3}, {4, 4}, {5, 5}}},       // interpolate: only row 2
        {5, {{0, 0}, {1, 1}, {2, 2}, {2, 4}, {4, 4}, {5, 5}}},       // even kept: only row 3
        {3, {{0, 1}, {0, 1}, {2, 3}, {2, 3}, {4, 5}, {4, 5}}},       // average pairs
    };
    for (const auto& c : cases) {
        auto img = src;
        ASSERT_TRUE(_rg6_Deinterlace(img.data(), w, h, 1, s, c.flags));
        for (uint32_t r = 0; r < h; ++r) {
            for (uint32_t x = 0; x < w; ++x)
                ASSERT_EQ(at(img, r, x), (at(src, c.rows[r][0], x) + at(src, c.rows[r][1], x)) >> 1)
                    << "flags " << c.flags << " row " << r;
            EXPECT_EQ(at(img, r, w), 250);  // padding untouched
            EXPECT_EQ(at(img, r, w + 1), 250);
        }
    }
    // Height 2 with method 1 changes nothing; an odd height is refused untouched.
    auto two = Frame6(w, 2);
    const auto twoSrc = two;
    ASSERT_TRUE(_rg6_Deinterlace(two.data(), w, 2, 1, s, 1));
    EXPECT_EQ(two, twoSrc);
    auto odd = Frame6(w, 5);
    const auto oddSrc = odd;
    EXPECT_FALSE(_rg6_Deinterlace(odd.data(), w, 5, 1, s, 3));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_EQ(odd, oddSrc);
    EXPECT_FALSE(_rg6_Deinterlace(nullptr, w, 6, 1, s, 0));
    EXPECT_FALSE(_rg6_Deinterlace(odd.data(), w, 4, 1, w - 1, 0));  // stride below a row
    EXPECT_EQ(LastError(), 5u);

    // Collapse: rows 1 and 3 of a 4-row image with flags 4; rows 0 and 2 without.
    std::vector<uint8_t> half(2 * w, 0);
    ASSERT_TRUE(_rg6_DeinterlaceCollapse(src.data(), w, 4, 1, s, half.data(), 4));
    for (uint32_t x = 0; x < w; ++x) {
        EXPECT_EQ(half[x], at(src, 1, x));
        EXPECT_EQ(half[w + x], at(src, 3, x));
    }
    ASSERT_TRUE(_rg6_DeinterlaceCollapse(src.data(), w, 4, 1, s, half.data(), 0));
    EXPECT_EQ(half[w], at(src, 2, 0));
    EXPECT_FALSE(_rg6_DeinterlaceCollapse(src.data(), w, 4, 1, s, nullptr, 0));
    EXPECT_EQ(LastError(), 5u);
}

TEST_F(AnalysisTest, DeinterlaceResampleIsResizeThenHalfOverlay)
{
    const uint32_t w = 9, h = 8, ch = 3, row = w * ch, s = row + 5;
    const auto src = RandomImage<uint8_t>(s, h, 1, 21);
    struct Case {
        uint32_t flags, method;
    } cases[] = {{2, 16}, {2 | 4, 17}, {2 | 8, 12}, {2 | 12, 8}};
    for (const auto& c : cases) {
        auto img = src;
        ASSERT_TRUE(_rg6_Deinterlace(img.data(), w, h, ch, s, c.flags)) << LastError();
        // The same through the resize export and the overlay engine.
        std::vector<uint8_t> even(row * h / 2), odd(row * h / 2), evenFull(row * h), want = src;
        for (uint32_t i = 0; i < h / 2; ++i) {
            std::memcpy(&even[i * row], &src[2 * i * s], row);
            std::memcpy(&odd[i * row], &src[(2 * i + 1) * s], row);
        }
        ASSERT_EQ(_rg6_ResizeImage(even.data(), w, h / 2, row, evenFull.data(), w, h, row, ch, c.method, 0), 1u);
        ASSERT_EQ(_rg6_ResizeImage(odd.data(), w, h / 2, row, want.data(), w, h, s, ch, c.method, 0), 1u);
        Rastergem::CRGImgBufExtern<uint8_t> bottom(w, h, ch, s, want.data()), top(w, h, ch, row, evenFull.data());
        uint32_t code = 0;
        ASSERT_TRUE(Rastergem::CRGImgOverlayT<uint8_t>::Overlay(code, bottom, top, 0, 0, 0.5, 0, 0, 0));
        EXPECT_EQ(img, want) << "flags " << c.flags;
    }
}

TEST_F(AnalysisTest, BilateralGridBytesEqualTheDoubleEngineTruncated)
{
    using namespace Rastergem;
    const uint32_t w = 37, h = 23;
    const auto srcBytes = RandomImage<uint8_t>(w, h, 1, 31);
    auto edgeBytes = RandomImage<uint8_t>(w * 2, h, 1, 32);  // two channels: the edge is read at the first
    struct Case {
        double s, r;
        bool envelope;
        bool constantEdge;
    } cases[] = {{4, 0.1, false, false}, {2.5, 0.25, true, false}, {8, 0.05, false, true}};
    for (const auto& c : cases) {
        if (c.constantEdge)
            for (uint32_t i = 0; i < w * h; ++i) edgeBytes[2 * i] = 90;
        std::vector<double> srcD(srcBytes.begin(), srcBytes.end()), edgeD(edgeBytes.begin(), edgeBytes.end());
        std::vector<double> outD(w * h);
        std::vector<uint8_t> out8(w * h, 7);
        CRGImgBufExternConst<double> sd(w, h, 1, w, srcD.data()), ed(w, h, 2, 2 * w, edgeD.data());
        CRGImgBufExtern<double> od(w, h, 1, w, outD.data());
        CRGImgBufExternConst<uint8_t> s8(w, h, 1, w, srcBytes.data()), e8(w, h, 2, 2 * w, edgeBytes.data());
        CRGImgBufExtern<uint8_t> o8(w, h, 1, w, out8.data());
        ASSERT_EQ(BilateralGridFilter(sd, ed, od, c.s, c.r, 255.0, 255.0, c.envelope, true, 0), 0u);
        ASSERT_EQ(BilateralGridFilter(s8, e8, o8, c.s, c.r, 255.0, 255.0, c.envelope, true, 0), 0u);
        for (uint32_t i = 0; i < w * h; ++i) ASSERT_EQ(out8[i], static_cast<uint8_t>(outD[i])) << i;
    }
    // A size mismatch is refused before any work, the destination untouched.
    std::vector<uint8_t> out(w * h, 7);
    CRGImgBufExternConst<uint8_t> s8(w, h, 1, w, srcBytes.data()), small(w - 1, h, 1, w, srcBytes.data());
    CRGImgBufExtern<uint8_t> o8(w, h, 1, w, out.data());
    EXPECT_EQ(BilateralGridFilter(s8, small, o8, 4, 0.1, 255.0, 255.0, false, true, 0), 5u);
    for (uint8_t v : out) ASSERT_EQ(v, 7);
}

TEST_F(AnalysisTest, AdaptiveDWMTMCases)
{
    using Rastergem::AdaptiveDWMTMFilterImpl;
    Rastergem::AdaptiveFilterRecord rec{255};
    // A flat field with one impulse: the impulse takes the flat value for a small q.
    std::vector<uint8_t> img(9 * 9, 60), out(81, 1);
    img[4 * 9 + 4] = 250;
    ASSERT_TRUE(AdaptiveDWMTMFilterImpl<uint8_t>(rec, img.data(), 9, 9, out.data(), 1, 9, 9, 2.0, 3.0, 1));
    EXPECT_EQ(out[4 * 9 + 4], 60);
    for (uint32_t y = 0; y < 9; ++y)
        for (uint32_t x = 0; x < 9; ++x)
            if (x < 2 || y < 2 || x > 6 || y > 6) {
                ASSERT_EQ(out[y * 9 + x], 1) << x << " " << y;  // border kept
            }
    // A large q is the plain 5 x 5 mean: (24 x 60 + 250) / 25 = 67.6 -> 67.
    ASSERT_TRUE(AdaptiveDWMTMFilterImpl<uint8_t>(rec, img.data(), 9, 9, out.data(), 1, 9, 9, 1e6, 1.0, 1));
    EXPECT_EQ(out[4 * 9 + 4], 67);
    // A negative q keeps no value: the median.
    ASSERT_TRUE(AdaptiveDWMTMFilterImpl<uint8_t>(rec, img.data(), 9, 9, out.data(), 1, 9, 9, -1.0, 3.0, 1));
    EXPECT_EQ(out[4 * 9 + 4], 60);
    // No channel bit (0x200 alone), or under 5 x 5: nothing written, success.
    std::vector<uint16_t> w16(36, 500), o16(36, 9);
    ASSERT_TRUE(AdaptiveDWMTMFilterImpl<uint16_t>(rec, w16.data(), 6, 6, o16.data(), 1, 6, 6, 1, 1, 0x200));
    ASSERT_TRUE(AdaptiveDWMTMFilterImpl<uint16_t>(rec, w16.data(), 4, 9, o16.data(), 1, 4, 4, 1, 1, 1));
    for (uint16_t v : o16) ASSERT_EQ(v, 9);
    // Refused.
    struct Case {
        const uint8_t* in;
        uint8_t* out;
        uint32_t w, h, ch, stride;
    } refused[] = {{nullptr, out.data(), 9, 9, 1, 9}, {img.data(), nullptr, 9, 9, 1, 9}, {img.data(), out.data(), 9, 9, 0, 9},
                   {img.data(), out.data(), 9, 9, 9, 81}, {img.data(), out.data(), 0, 9, 1, 9},
                   {img.data(), out.data(), 9, 0, 1, 9}, {img.data(), out.data(), 9, 9, 1, 8}};
    for (const auto& c : refused) {
        EXPECT_FALSE(AdaptiveDWMTMFilterImpl<uint8_t>(rec, c.in, c.w, c.h, c.out, c.ch, c.stride, c.stride, 1, 1, 1));
        EXPECT_EQ(rec.error, 5u);
    }
    // Rows reported inside an operation; a zero answer ends with 14, rows so far written.
    ProgressRecorder progress;
    progress.stopAt = 1;
    progress.Install();
    std::fill(out.begin(), out.end(), 1);
    {
        Rastergem::OperationScope scope;
        EXPECT_FALSE(AdaptiveDWMTMFilterImpl<uint8_t>(rec, img.data(), 9, 9, out.data(), 1, 9, 9, 2.0, 3.0, 1));
    }
    EXPECT_EQ(rec.error, 14u);
    EXPECT_EQ(progress.calls, (Calls{{2, 9}, {3, 9}}));
    EXPECT_EQ(out[3 * 9 + 4], 60);
    EXPECT_EQ(out[4 * 9 + 4], 1);
}

TEST_F(AnalysisTest, AdaptiveUnsharpMaskCases)
{
    using Rastergem::AdaptiveUnsharpMaskImpl;
    Rastergem::AdaptiveUsmRecord rec{255, 0};
    // A flat image has no response: copied unchanged.
    std::vector<uint8_t> flat(8 * 6 * 4, 90), out(flat.size(), 3);
    ASSERT_TRUE(AdaptiveUnsharpMaskImpl<uint8_t>(rec, flat.data(), 8, 6, 4, 32, 32, out.data(), 0, 2.0, 2, 4));
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i % 4 == 3 ? 3 : 90) << i;  // channel 3 unwritten
    // A step: the bright side of the edge brightens, the dark side darkens; far pixels stay.
    std::vector<uint8_t> step(10, 50), res(10);
    for (int x = 5; x < 10; ++x) step[x] = 150;
    ASSERT_TRUE(AdaptiveUnsharpMaskImpl<uint8_t>(rec, step.data(), 10, 1, 1, 10, 10, res.data(), 10, 0.5, 0, 0));
    EXPECT_EQ(res[4], 0);    // right response 2 x (50 - 150) halved: d = -100, 50 - 50
    EXPECT_EQ(res[5], 200);  // left response: d = +100, 150 + 50
    EXPECT_EQ(res[0], 50);
    EXPECT_EQ(res[9], 150);

    ProgressRecorder progress;
    progress.Install();
    std::vector<uint16_t> img16 = RandomImage<uint16_t>(6, 5, 1, 4, 0, 65535), out16(30);
    Rastergem::AdaptiveUsmRecord rec16{65535, 0};
    {
        Rastergem::OperationScope scope;
        ASSERT_TRUE(AdaptiveUnsharpMaskImpl<uint16_t>(rec16, img16.data(), 6, 5, 1, 6, 6, out16.data(), 9, 1, 1, 0));
    }
    EXPECT_EQ(progress.calls, (Calls{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    progress.calls.clear();
    progress.stopAt = 2;
    {
        Rastergem::OperationScope scope;
        EXPECT_FALSE(AdaptiveUnsharpMaskImpl<uint16_t>(rec16, img16.data(), 6, 5, 1, 6, 6, out16.data(), 9, 1, 2, 0));
    }
    EXPECT_EQ(rec16.error, 14u);
    _rg6_SetCallback(nullptr, 0);

    // Refused: modes above 2, NaN amounts, null buffers, empty images, short strides.
    for (auto [mode, amount, w, stride] : {std::tuple{3u, 1.0, 8u, 32u}, {2u, double(NAN), 8u, 32u},
                                           {0u, 1.0, 0u, 32u}, {0u, 1.0, 8u, 31u}}) {
        EXPECT_FALSE(AdaptiveUnsharpMaskImpl<uint8_t>(rec, flat.data(), w, 6, 4, stride, 32, out.data(), 0, amount,
                                                      mode, 0));
        EXPECT_EQ(rec.error, 5u) << mode;
    }
    EXPECT_FALSE(AdaptiveUnsharpMaskImpl<uint8_t>(rec, nullptr, 8, 6, 4, 32, 32, out.data(), 0, 1.0, 0, 0));
    EXPECT_EQ(rec.error, 5u);
}

using Rastergem::DeskewTaps;
using Rastergem::FindDeskewAngleOneBitImpl;
using Rastergem::HoughVoteOneBit;
using Rastergem::HoughVoteOneBitSampled;

namespace {

// A 1-bit page of text-like lines (1-pixel rules of words) that fall by
// tan(degrees) per column; rows padded to whole bytes plus one.
std::vector<uint8_t> TextPage(uint32_t w, uint32_t h, double degrees, uint32_t& stride, bool inverted = false)
{
    stride = (w + 7) / 8 + 1;
    std::vector<uint8_t> page(uint64_t(stride) * h, inverted ? 0xFF : 0);
    const double slope = std::tan(degrees * std::acos(-1.0) / 180.0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const double v = y - x * slope;
            const long line = static_cast<long>(std::floor(v / 12.0));
            const bool inBand = v - line * 12.0 < 1.0 && v > 8 && v < h - 8.0;
            const bool inWord = ((x + 7 * line) / 9) % 4 != 3;  // gaps between words
            if (inBand && inWord && x > 10 && x + 10 < w) page[uint64_t(y) * stride + x / 8] ^= uint8_t(0x80 >> (x % 8));
        }
    return page;
}

double Deskew(const std::vector<uint8_t>& page, uint32_t w, uint32_t h, uint32_t stride, uint32_t steps,
              uint32_t largest, uint32_t limit, uint32_t flags, RGBOOL* ok = nullptr)
{
    double angle = 99;
    const RGBOOL r = _rg6_FindDeskewAngleOneBit(page.data(), w, h, stride, &angle, steps, largest, limit, flags);
    if (ok) *ok = r;
    return angle;
}

}  // namespace

TEST_F(AnalysisTest, DeskewFindsTheAngleOfTextLines)
{
    // Long lines, so that one step of 0.1 degree moves their ends by a pixel or more.
    const uint32_t w = 1000, h = 300;
    for (double degrees : {0.0, 2.0, -2.0, 3.7}) {
        uint32_t stride;
        const auto page = TextPage(w, h, degrees, stride);
        RGBOOL ok;
        EXPECT_NEAR(Deskew(page, w, h, stride, 10, 5, 0xFFFFFFFFu, 0, &ok), degrees, 0.1 + 1e-9) << degrees;
        EXPECT_TRUE(ok);
        // A fifth of the positions, sampled, finds the same line.
        EXPECT_NEAR(Deskew(page, w, h, stride, 10, 5, w * h / 5, 0), degrees, 0.1 + 1e-9) << degrees;
        // White on black with the flag reads as the same page.
        const auto negative = TextPage(w, h, degrees, stride, true);
        EXPECT_EQ(Deskew(negative, w, h, stride, 10, 5, 0xFFFFFFFFu, 1), Deskew(page, w, h, stride, 10, 5, 0xFFFFFFFFu, 0));
    }
    // A blank page: nothing beats the minimum of 0 votes.
    std::vector<uint8_t> blank(40 * 100, 0);
    double angle = 5;
    int32_t rho = 7;
    uint32_t votes = 9, code = 0;
    EXPECT_TRUE(FindDeskewAngleOneBitImpl(code, blank.data(), 300, 100, 40, 0, 10, 5, &angle, &rho, &votes, ~0u, 0));
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(votes, 0u);
    // Angles above 90 are read as 90.
    uint32_t stride;
    const auto page = TextPage(120, 80, 2.0, stride);
    EXPECT_EQ(Deskew(page, 120, 80, stride, 2, 120, ~0u, 0), Deskew(page, 120, 80, stride, 2, 90, ~0u, 0));
}

TEST_F(AnalysisTest, DeskewVotesAndSamples)
{
    // An all-foreground page: every sample votes once in every angle cell, and
    // the skipped background words must not hide the pixels after them.
    const uint32_t w = 77, h = 45, stride = 12, cells = 2 * 3 * 4;
    const int32_t R = static_cast<int32_t>(std::sqrt(double(w) * w + double(h) * h) * 0.5);
    std::vector<uint8_t> page(stride * h, 0xFF);
    std::vector<uint32_t> acc(uint64_t(cells) * (2 * R + 1));
    auto total = [&] {
        uint64_t t = 0;
        for (uint32_t c : acc) t += c;
        return t;
    };
    for (uint32_t limit : {0u, 1u, 255u, 1000u, w * h - 1}) {
        std::fill(acc.begin(), acc.end(), 0);
        EXPECT_EQ(HoughVoteOneBitSampled(page.data(), w, h, stride, acc.data(), cells, 2 * R + 1, R, 0, 6, 4, ~0u,
                                         limit, false), 0u);
        EXPECT_EQ(total(), uint64_t(limit) * cells) << limit;
    }
    std::fill(acc.begin(), acc.end(), 0);
    EXPECT_EQ(HoughVoteOneBit(page.data(), w, h, stride, acc.data(), cells, 2 * R + 1, R, 0, 6, 4, ~0u, false), 0u);
    EXPECT_EQ(total(), uint64_t(w) * h * cells);
    // Foreground only in the last column, after a long blank run; the padding bits are not read.
    std::fill(page.begin(), page.end(), 0);
    for (uint32_t y = 0; y < h; ++y) page[y * stride + 9] = 0x0F;  // columns 76.. (only 76 in the image)
    std::fill(acc.begin(), acc.end(), 0);
    EXPECT_EQ(HoughVoteOneBit(page.data(), w, h, stride, acc.data(), cells, 2 * R + 1, R, 0, 6, 4, ~0u, false), 0u);
    EXPECT_EQ(total(), uint64_t(h) * cells);

    // Each register of 2..22 bits runs through every non-zero state once.
    for (uint32_t bits = 2; bits <= 22; ++bits) {
        const uint32_t taps = DeskewTaps(bits);
        uint32_t state = 1;
        uint64_t period = 0;
        do {
            state = (state & 1) ? (state >> 1) ^ taps : state >> 1;
            ++period;
        } while (state != 1 && period < (1ull << bits));
        EXPECT_EQ(period, (1ull << bits) - 1) << bits;
    }
}

TEST_F(AnalysisTest, DeskewErrorsAndCancellation)
{
    uint32_t stride;
    const auto page = TextPage(64, 40, 1.0, stride);
    struct Case {
        const uint8_t* image;
        uint32_t w, h, stride, steps, largest, code;
    } cases[] = {
        {nullptr, 64, 40, 9, 10, 5, 5},       {page.data(), 64, 40, 9, 0, 5, 1},
        {page.data(), 64, 40, 9, 10, 0, 1},   {page.data(), 16384, 40, 2048, 10, 5, 5},
        {page.data(), 64, 16384, 9, 10, 5, 5}, {page.data(), 64, 40, 7, 10, 5, 5},  // stride short of a row
        // 1.8 million angle cells by 23169 distances: refused, not allocated.
        {page.data(), 16383, 16383, 2048, 10000, 90, 1},
    };
    for (const auto& c : cases) {
        double angle = 3;
        EXPECT_FALSE(_rg6_FindDeskewAngleOneBit(c.image, c.w, c.h, c.stride, &angle, c.steps, c.largest, ~0u, 0));
        EXPECT_EQ(LastError(), c.code) << c.w << "x" << c.h << " " << c.steps << " " << c.largest;
        EXPECT_EQ(angle, 0.0);
    }
    EXPECT_FALSE(_rg6_FindDeskewAngleOneBit(page.data(), 64, 40, stride, nullptr, 10, 5, ~0u, 0));
    EXPECT_EQ(LastError(), 5u);

    ProgressRecorder rec;
    rec.stopAt = 2;
    rec.Install();
    double angle = 3;
    EXPECT_FALSE(_rg6_FindDeskewAngleOneBit(page.data(), 64, 40, stride, &angle, 10, 5, ~0u, 0));
    EXPECT_EQ(LastError(), 14u);
    EXPECT_EQ(rec.calls, (Calls{{0, 40}, {1, 40}, {2, 40}}));
    EXPECT_EQ(angle, 0.0);
    rec.calls.clear();
    rec.stopAt = -1;
    EXPECT_TRUE(_rg6_FindDeskewAngleOneBit(page.data(), 64, 40, stride, &angle, 10, 5, 600, 0));
    EXPECT_EQ(rec.calls, (Calls{{256, 600}, {512, 600}}));
}

namespace {

constexpr uint32_t kTypeFlags[] = {0, 0x200, 0x600, 0x400};  // 8-bit, 16-bit, float, double

// Runs the export on a w x h image of the element type of flags, given as doubles.
std::vector<double> Inpaint(const std::vector<double>& img, uint32_t w, uint32_t h, uint32_t ch,
                            const std::vector<uint8_t>& mask, int32_t radius, uint32_t flags, RGBOOL* ok = nullptr)
{
    auto run = [&](auto zero) {
        using T = decltype(zero);
        std::vector<T> in(img.size()), out(img.size(), T(7));
        for (size_t i = 0; i < img.size(); ++i) in[i] = static_cast<T>(img[i]);
        const RGBOOL r = _rg6_InpaintImage(in.data(), w, h, ch, w * ch, out.data(), w * ch, mask.data(), w, radius, flags);
        if (ok) *ok = r;
        return std::vector<double>(out.begin(), out.end());
    };
    switch (flags & 0x600) {
    case 0x200: return run(uint16_t());
    case 0x400: return run(double());
    case 0x600: return run(float());
    default: return run(uint8_t());
    }
}

double TypeMax(uint32_t flags) { return (flags & 0x600) == 0x200 ? 65535 : (flags & 0x600) == 0 ? 255 : 1.0; }

}  // namespace

TEST_F(AnalysisTest, InpaintFillsHolesFromTheirSurroundings)
{
    const uint32_t w = 24, h = 18;
    std::vector<uint8_t> mask(w * h, 0);
    mask[5 * w + 5] = 1;                                 // a single pixel
    for (uint32_t y = 8; y < 13; ++y)
        for (uint32_t x = 10; x < 17; ++x) mask[y * w + x] = (x + y) % 2 ? 128 : 255;  // any non-zero value
    for (uint32_t y = 0; y < 4; ++y) mask[y * w + w - 1] = 9;  // touching the edge
    for (uint32_t tf : kTypeFlags)
        for (uint32_t method : {0u, 1u}) {
            const double top = TypeMax(tf), flatValue = 0.4 * top;  // 102, 26214, 0.4
            SCOPED_TRACE(testing::Message() << "type " << tf << " method " << method);
            // A flat image stays flat; the float types to within rounding of the sums.
            std::vector<double> flat(w * h, flatValue);
            RGBOOL ok;
            auto out = Inpaint(flat, w, h, 1, mask, 3, tf | method, &ok);
            ASSERT_TRUE(ok);
            // Both estimators, the extrapolating one too: its first-order term
            // vanishes with the gradient, so float rounding noise is not amplified.
            const bool integral = tf == 0 || tf == 0x200;
            const double tol = integral ? 0 : 1e-5;
            for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], flat[i], tol) << i;
            // A ramp: pixels outside the mask are the input's, the hole lies
            // between its rim's values and close to the ramp.
            std::vector<double> ramp(w * h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) ramp[y * w + x] = top * (0.1 + 0.03 * x + 0.01 * y);
            for (double& v : ramp)
                v = tf == 0x600 ? double(float(v)) : tf == 0x400 ? v : std::floor(v);
            out = Inpaint(ramp, w, h, 1, mask, 4, tf | method);
            for (size_t i = 0; i < out.size(); ++i) {
                if (!mask[i]) EXPECT_EQ(out[i], ramp[i]) << i;
                else EXPECT_NEAR(out[i], ramp[i], (integral || !method ? 0.06 : 0.005) * top) << i;
            }
        }
}

TEST_F(AnalysisTest, InpaintStoresWithinThePixelRange)
{
    // Saturated surroundings: the extrapolation lands at the top value (or a
    // rounding above it) and must stay there, not wrap to 0.
    const uint32_t w = 9, h = 9;
    std::vector<uint8_t> mask(w * h, 0);
    mask[4 * w + 4] = mask[4 * w + 5] = mask[5 * w + 4] = 1;
    for (uint32_t tf : {0u, 0x200u}) {
        const double top = TypeMax(tf);
        std::vector<double> img(w * h, top);
        for (uint32_t x = 0; x < w; ++x) img[x] = top - 40;  // a slope towards the top value
        for (uint32_t method : {0u, 1u}) {
            auto out = Inpaint(img, w, h, 1, mask, 5, tf | method);
            for (size_t i = 0; i < out.size(); ++i)
                if (mask[i]) EXPECT_GE(out[i], top - 40) << tf << " " << method << " " << i;
            // All at the top value: a rounding above it is held there.
            for (double v : Inpaint(std::vector<double>(w * h, top), w, h, 1, mask, 5, tf | method))
                EXPECT_EQ(v, top) << tf << " " << method;
        }
        std::vector<double> black(w * h, 0);
        for (uint32_t x = 0; x < w; ++x) black[x] = 30;
        for (uint32_t method : {0u, 1u})
            for (double v : Inpaint(black, w, h, 1, mask, 5, tf | method)) EXPECT_LE(v, 30);
    }
}

TEST_F(AnalysisTest, InpaintFloatExtrapolationStaysWithinItsSamples)
{
    // A step and noise: the first-order terms of the extrapolation ran past the
    // samples (the step's 0.1..0.9 filled with -0.57..1.43); now every filled
    // value lies within the range of the picture's samples.
    const uint32_t w = 50, h = 40;
    std::vector<uint8_t> mask(w * h, 0);
    for (uint32_t y = 12; y < 28; ++y)
        for (uint32_t x = 15; x < 35; ++x) mask[y * w + x] = 1;
    std::vector<double> step(w * h), noise(w * h);
    std::mt19937 rng(5);
    for (uint32_t i = 0; i < w * h; ++i) {
        step[i] = i % w < 25 ? 0.1 : 0.9;
        noise[i] = std::uniform_real_distribution<double>(0, 1)(rng);
    }
    for (uint32_t tf : {0x600u, 0x400u})
        for (const auto* img : {&step, &noise}) {
            const double lo = *std::min_element(img->begin(), img->end()), hi = *std::max_element(img->begin(), img->end());
            const auto out = Inpaint(*img, w, h, 1, mask, 4, tf | 1);
            for (size_t i = 0; i < out.size(); ++i) {
                if (!mask[i]) continue;
                EXPECT_GE(out[i], float(lo)) << tf << " " << i;
                EXPECT_LE(out[i], float(hi)) << tf << " " << i;
            }
        }
}

TEST_F(AnalysisTest, InpaintCasesAndErrors)
{
    const uint32_t w = 12, h = 10;
    auto img = RandomImage<uint8_t>(w, h, 4, 31);
    std::vector<double> imgD(img.begin(), img.end());
    std::vector<uint8_t> mask(w * h, 0);
    for (uint32_t y = 3; y < 7; ++y)
        for (uint32_t x = 2; x < 8; ++x) mask[y * w + x] = 1;
    for (uint32_t method : {0u, 1u}) {
        // Radius held to 1..100.
        EXPECT_EQ(Inpaint(imgD, w, h, 4, mask, 0, method), Inpaint(imgD, w, h, 4, mask, 1, method));
        EXPECT_EQ(Inpaint(imgD, w, h, 4, mask, -5, method), Inpaint(imgD, w, h, 4, mask, 1, method));
        EXPECT_EQ(Inpaint(imgD, w, h, 4, mask, 150, method), Inpaint(imgD, w, h, 4, mask, 100, method));
        // The fourth channel kept with bit 1; the others estimated alike.
        const auto all = Inpaint(imgD, w, h, 4, mask, 3, method), keep = Inpaint(imgD, w, h, 4, mask, 3, method | 2);
        bool changed = false;
        for (size_t i = 0; i < all.size(); ++i) {
            if (i % 4 == 3) {
                EXPECT_EQ(keep[i], imgD[i]) << i;
                changed |= all[i] != imgD[i];
            } else {
                EXPECT_EQ(keep[i], all[i]) << i;
            }
        }
        EXPECT_TRUE(changed);
        // A mask over everything leaves no rim: the output is the input.
        RGBOOL ok;
        EXPECT_EQ(Inpaint(imgD, w, h, 4, std::vector<uint8_t>(w * h, 1), 3, method, &ok), imgD);
        EXPECT_TRUE(ok);
        // An empty mask fails with 1 and leaves the copy.
        EXPECT_EQ(Inpaint(imgD, w, h, 4, std::vector<uint8_t>(w * h, 0), 3, method, &ok), imgD);
        EXPECT_FALSE(ok);
        EXPECT_EQ(LastError(), 1u);
        // One-pixel-high and -wide images read their only row or column.
        for (auto [iw, ih] : {std::pair<uint32_t, uint32_t>{9, 1}, {1, 9}, {1, 1}}) {
            std::vector<double> line(iw * ih);
            for (size_t i = 0; i < line.size(); ++i) line[i] = 20.0 * i;
            std::vector<uint8_t> m(iw * ih, 0);
            m[line.size() / 2] = 1;
            const auto out = Inpaint(line, iw, ih, 1, m, 2, method, &ok);
            if (line.size() == 1) {
                EXPECT_EQ(out, line);  // the only pixel has no rim
                continue;
            }
            EXPECT_TRUE(ok);
            EXPECT_GE(out[4], 60);
            EXPECT_LE(out[4], 100);
        }
    }
    RGBOOL ok;
    Inpaint(imgD, 0, h, 4, mask, 3, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(LastError(), 1u);
    for (uint32_t ch : {0u, 2u, 5u}) {
        std::vector<uint8_t> out(w * h * 5);
        EXPECT_FALSE(_rg6_InpaintImage(img.data(), w, h, ch, w * 5, out.data(), w * 5, mask.data(), w, 3, 0));
        EXPECT_EQ(LastError(), 5u) << ch;
    }
    std::vector<uint8_t> out(img.size());
    EXPECT_FALSE(_rg6_InpaintImage(img.data(), w, h, 4, w * 4 - 1, out.data(), w * 4, mask.data(), w, 3, 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_InpaintImage(img.data(), w, h, 4, w * 4, out.data(), w * 4, nullptr, w, 3, 0));
    EXPECT_EQ(LastError(), 5u);
    // Views of different sizes.
    uint32_t code = 0;
    Rastergem::CRGImgBufExternConst<uint8_t> in(w, h, 4, w * 4, img.data()), m(w, h - 1, 1, w, mask.data());
    Rastergem::CRGImgBufExtern<uint8_t> o(w, h, 4, w * 4, out.data());
    EXPECT_FALSE(Rastergem::InpaintImageImpl<uint8_t>(code, in, m, o, 3, 0));
    EXPECT_EQ(code, 5u);
}

TEST_F(AnalysisTest, InpaintQueueOrderAndCapacity)
{
    using Rastergem::InpaintQueue;
    Rastergem::CRGImgBuf<uint8_t> map(3, 2, 1);
    map.Fill(0);
    map.Row(0)[1] = map.Row(1)[0] = map.Row(1)[2] = 1;
    InpaintQueue q;
    ASSERT_TRUE(q.Init(map));
    ASSERT_TRUE(q.AddNonZero(map));  // (0, 1), (1, 0), (1, 2) at distance 0
    int32_t r, c;
    ASSERT_TRUE(q.Pop(r, c));
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(0, 1));
    EXPECT_TRUE(q.Push(5, 5, 0.0f));  // equal distance: behind those waiting
    EXPECT_FALSE(q.Push(6, 6, 1.0f)); // full
    std::vector<std::pair<int32_t, int32_t>> order;
    while (q.Pop(r, c)) order.emplace_back(r, c);
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 2}, {5, 5}}));
    EXPECT_TRUE(q.Push(1, 1, 2.0f));
    EXPECT_TRUE(q.Push(2, 2, 1.0f));
    EXPECT_TRUE(q.Push(3, 3, 2.0f));
    order.clear();
    while (q.Pop(r, c)) order.emplace_back(r, c);
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {1, 1}, {3, 3}}));
    EXPECT_EQ(q.Live(), 0);
    map.Fill(0);
    EXPECT_FALSE(q.Init(map));
}

// Interleaved pushes and pops against a plain model of the order (smallest
// distance first, arrival order among equals, a push walking back from the end
// over greater distances): repeated distances, ones a float step apart, ones
// below distances already taken and, in the second run, a NaN after which the queue keeps the walk's order.
TEST_F(AnalysisTest, InpaintQueueKeepsTheListOrderUnderLoad)
{
    using Rastergem::InpaintQueue;
    for (const bool withNaN : {false, true}) {
        Rastergem::CRGImgBuf<uint8_t> map(64, 64, 1);
        map.Fill(1);
        InpaintQueue q;
        ASSERT_TRUE(q.Init(map));
        struct Entry {
            float d;
            int32_t id;
        };
        std::vector<Entry> model;
        uint32_t s = 99;
        auto next = [&] { return s = s * 1664525u + 1013904223u, s >> 8; };
        int32_t id = 0;
        float front = 0;
        for (int step = 0; step < 20000; ++step) {
            if (next() % 5 < 3 && q.Live() < 4096) {
                float d;
                switch (next() % 5) {
                case 0: d = front + 1.0f; break;
                case 1: d = std::nextafter(front + 1.0f, 0.0f); break;
                case 2: d = front + float(next() % 1000) / 700.0f; break;
                case 3: d = front - float(next() % 4) / 2.0f; break;  // behind distances already taken
                default: d = model.empty() ? front : model[next() % model.size()].d; break;
                }
                if (withNaN && step == 7000) d = std::nanf("");
                ASSERT_TRUE(q.Push(id, 0, d));
                size_t at = model.size();
                while (at > 0 && model[at - 1].d > d) --at;
                model.insert(model.begin() + at, {d, id++});
            } else if (!model.empty()) {
                int32_t r, c;
                ASSERT_TRUE(q.Pop(r, c));
                ASSERT_EQ(r, model.front().id) << "step " << step;
                if (!std::isnan(model.front().d)) front = model.front().d;
                model.erase(model.begin());
            }
        }
        int32_t r, c;
        for (const Entry& e : model) {
            ASSERT_TRUE(q.Pop(r, c));
            ASSERT_EQ(r, e.id);
        }
        EXPECT_FALSE(q.Pop(r, c));
    }
}

TEST_F(AnalysisTest, GreyDilation)
{
    Rastergem::CRGImgBuf<uint8_t> src(5, 4, 1), dst(5, 4, 1), small(4, 4, 1);
    src.Fill(0);
    src.Row(0)[4] = 255;  // a corner: the edge rule repeats it
    src.Row(2)[1] = 90;
    const uint32_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    Rastergem::CRGImgMorphoUtils op;
    ASSERT_TRUE(op.DilationGrayBuf(src, ones, 3, dst, 1));
    const uint8_t want[4][5] = {{0, 0, 0, 255, 255}, {90, 90, 90, 255, 255}, {90, 90, 90, 0, 0}, {90, 90, 90, 0, 0}};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(dst.Row(y)[x], want[y][x]) << x << "," << y;
    // Non-flat: the centre entry raises the value, saturating at 255.
    const uint32_t raise[9] = {0, 0, 0, 0, 10, 0, 0, 0, 0};
    src.Fill(100);
    src.Row(1)[1] = 250;
    ASSERT_TRUE(op.DilationGrayBuf(src, raise, 3, dst, 0));
    EXPECT_EQ(dst.Row(3)[4], 110);
    EXPECT_EQ(dst.Row(1)[1], 255);
    EXPECT_FALSE(op.DilationGrayBuf(src, ones, 3, small, 1));
    EXPECT_EQ(op.error, 5u);
    op.error = 0;
    EXPECT_FALSE(op.DilationGrayBuf(src, ones, 2, dst, 1));
    EXPECT_EQ(op.error, 5u);
}
