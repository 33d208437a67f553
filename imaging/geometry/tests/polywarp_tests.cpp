// Polygon convexity, the projective mapping between quadrilaterals and the
// perspective warp with its four sampling methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "rastergem_geometry.h"
#include "geometry/polywarp.h"
#include "geometry/tests/geo_test_util.h"

using namespace Rastergem;

namespace {

constexpr uint32_t kSingle = 0x100000;
const int32_t kSquare100[8] = {0, 0, 0, 100, 100, 0, 100, 100};
const int32_t kKite100[8] = {0, 0, 20, 100, 100, 0, 80, 100};
const int32_t kIdent99[8] = {0, 0, 0, 99, 99, 0, 99, 99};

// The matrix of a warp between two quadrilaterals (destination -> source).
ProjectiveMatrix Matrix(const int32_t src[8], const int32_t dst[8])
{
    ProjectiveMatrix m{};
    uint32_t code = 0;
    EXPECT_TRUE(BuildPolyWarpMatrix(&code, src, dst, m));
    return m;
}

}  // namespace

TEST(PolygonIsConvex, CaseTable)
{
    struct Case {
        std::vector<int32_t> pts;
        RGBOOL convex;
        const char* what;
    } cases[] = {
        {{0, 0, 10, 0, 10, 10, 0, 10}, 1, "clockwise square on a downward image"},
        {{0, 0, 0, 10, 10, 10, 10, 0}, 0, "the other orientation"},
        {{0, 0, 10, 0, 0, 10}, 1, "triangle; vertex 0 tested against the last one"},
        {{0, 0, 10, 10, 10, 0, 0, 10}, 0, "bow-tie"},
        {{50, 10, 74, 82, 12, 38, 88, 38, 26, 82}, 0, "five-pointed star, caught by the edge test"},
        {{0, 0, 1, 1, 2, 2, 3, 3}, 1, "collinear points"},
        {{5, 5, 5, 5, 5, 5}, 1, "repeated point"},
        {{}, 1, "no points"},
        // Far corners of the 32-bit plane: products near 2^63 stay in doubles.
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX}, 1, "huge square"},
        {{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN}, 0,
         "huge square, other way"},
    };
    for (const Case& c : cases) {
        const int32_t dummy = 0;
        const int32_t* p = c.pts.empty() ? &dummy : c.pts.data();
        EXPECT_EQ(_rg6_PolygonIsConvex(p, uint32_t(c.pts.size() / 2)), c.convex) << c.what;
        EXPECT_EQ(_rg6_GetLastError(), c.convex ? 0u : 61u) << c.what;
    }
    EXPECT_EQ(_rg6_PolygonIsConvex(nullptr, 4), 0);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(PolygonIsConvex, MillionsOfPointsNeedNoCopy)
{
    // A square outline with 500000 points on each side (the collinear ones pass),
    // then the same with one point pushed inward.
    const int32_t side = 500000;
    std::vector<int32_t> pts;
    pts.reserve(8 * size_t(side));
    auto add = [&](int32_t x, int32_t y) { pts.push_back(x), pts.push_back(y); };
    for (int32_t i = 0; i < side; ++i) add(i, 0);
    for (int32_t i = 0; i < side; ++i) add(side, i);
    for (int32_t i = 0; i < side; ++i) add(side - i, side);
    for (int32_t i = 0; i < side; ++i) add(0, side - i);
    const uint32_t n = uint32_t(pts.size() / 2);
    EXPECT_EQ(_rg6_PolygonIsConvex(pts.data(), n), 1);
    pts[2 * 1234 + 1] = 1;
    EXPECT_EQ(_rg6_PolygonIsConvex(pts.data(), n), 0);
    EXPECT_EQ(_rg6_GetLastError(), 61u);
}

TEST(PolygonWarpGetPoint, MapsPointsAndCorners)
{
    double r[2] = {0, 0};
    const double mid[2] = {50, 50};
    _rg6_SetLastError(9, "x");
    EXPECT_EQ(_rg6_PolygonWarpGetPoint(kSquare100, kKite100, mid, r, 0), 1u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_NEAR(r[0], 50, 1e-9);
    EXPECT_NEAR(r[1], 62.5, 1e-9);
    for (int k = 0; k < 4; ++k) {
        const double p[2] = {double(kSquare100[2 * k]), double(kSquare100[2 * k + 1])};
        _rg6_PolygonWarpGetPoint(kSquare100, kKite100, p, r, 0);
        EXPECT_NEAR(r[0], kKite100[2 * k], 1e-9) << k;
        EXPECT_NEAR(r[1], kKite100[2 * k + 1], 1e-9) << k;
    }
    const double q[2] = {25, 50};
    _rg6_PolygonWarpGetPoint(kSquare100, kSquare100, q, r, 0);
    EXPECT_NEAR(r[0], 25, 1e-12);
    EXPECT_NEAR(r[1], 50, 1e-12);
}

TEST(PolygonWarpGetPoint, FailuresGiveMinusOne)
{
    double r[2] = {7, 7};
    const double p[2] = {50, 50};
    // Row order is not an outline: the mapping fails, but the export records 0.
    const int32_t rowOrder[8] = {0, 0, 100, 0, 0, 100, 100, 100};
    _rg6_SetLastError(9, "x");
    EXPECT_EQ(_rg6_PolygonWarpGetPoint(rowOrder, kKite100, p, r, 0), 1u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_EQ(r[0], -1);
    EXPECT_EQ(r[1], -1);
    // All four points on one line: convex, but there is no projective mapping.
    const int32_t line[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    r[0] = r[1] = 7;
    EXPECT_EQ(_rg6_PolygonWarpGetPoint(line, kKite100, p, r, 0), 1u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_EQ(r[0], -1);
    // A point on the vanishing line has a homogeneous weight of 0: 17.
    const int32_t trapezoid[8] = {0, 0, 40, 100, 100, 0, 60, 100};
    const ProjectiveMatrix m = Matrix(trapezoid, kSquare100);  // the GetPoint matrix for (square, trapezoid)
    // W = x m2 + y m5 + m8 = 0 on the line y = -m8 / m5 at x = 0.
    ASSERT_NE(m.m[5], 0);
    const double onLine[2] = {0, -m.m[8] / m.m[5]};
    double w[3];
    ApplyProjectiveMatrix(m, onLine[0], onLine[1], w);
    ASSERT_EQ(w[1], -1) << "the point is not exactly on the vanishing line";
    {
        EXPECT_EQ(_rg6_PolygonWarpGetPoint(kSquare100, trapezoid, onLine, r, 0), 1u);
        EXPECT_EQ(_rg6_GetLastError(), 17u);
        EXPECT_EQ(r[0], -1);
    }
    EXPECT_EQ(_rg6_PolygonWarpGetPoint(nullptr, kKite100, p, r, 0), 1u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(PolyWarpMatrix, RectanglePathAndQuadPath)
{
    // Rectangle source: (50, 50) of the kite destination comes from (50, 37.5).
    double out[3];
    ApplyProjectiveMatrix(Matrix(kSquare100, kKite100), 50, 50, out);
    EXPECT_NEAR(out[0], 50, 1e-12);
    EXPECT_NEAR(out[1], 37.5, 1e-12);
    // The first-edge-vertical rectangle path: the same rectangle with the
    // destination rotated by one outline step gives the same pairing of corners.
    WarpVertexList v = {{0, 0, 0, 0}, {0, 100, 0, 100}, {100, 100, 100, 100}, {100, 0, 100, 0}};
    ProjectiveMatrix m;
    EXPECT_EQ(PolyToProjectiveMatrix(v, m), 0);
    for (const auto& p : v) {
        ApplyProjectiveMatrix(m, p.dx, p.dy, out);
        EXPECT_NEAR(out[0], p.sx, 1e-9);
        EXPECT_NEAR(out[1], p.sy, 1e-9);
    }
    // General quads both ways: every destination corner lands on its source corner.
    const int32_t a[8] = {3, 5, 10, 90, 95, 2, 70, 80}, b[8] = {0, 0, 20, 100, 100, 0, 80, 100};
    const ProjectiveMatrix q = Matrix(a, b);
    for (int k = 0; k < 4; ++k) {
        ApplyProjectiveMatrix(q, b[2 * k], b[2 * k + 1], out);
        EXPECT_NEAR(out[0], a[2 * k], 1e-9) << k;
        EXPECT_NEAR(out[1], a[2 * k + 1], 1e-9) << k;
    }
    uint32_t code = 0;
    const int32_t rowOrder[8] = {0, 0, 99, 0, 0, 99, 99, 99};
    EXPECT_FALSE(BuildPolyWarpMatrix(&code, rowOrder, kIdent99, m));
    EXPECT_EQ(code, 61u);
    const int32_t flat[8] = {0, 0, 0, 0, 50, 0, 50, 0};  // zero-height rectangle
    code = 0;
    EXPECT_FALSE(BuildPolyWarpMatrix(&code, flat, kIdent99, m));
    EXPECT_EQ(code, 62u);
    code = 0;
    EXPECT_FALSE(BuildPolyWarpMatrix(&code, kIdent99, flat, m));
    EXPECT_EQ(code, 62u);
}

// ---- The warp ----

namespace {

template <class T>
uint32_t TypeFlag()
{
    if constexpr (std::is_same_v<T, uint16_t>) return 0x200;
    else if constexpr (std::is_same_v<T, double>) return 0x400;
    else if constexpr (std::is_same_v<T, float>) return 0x600;
    else return 0;
}

template <class T>
void IdentityCopies()
{
    const uint32_t w = 100, h = 100, ch = 3, stride = w * ch + 5;
    const std::vector<T> src = geotest::Noise<T>(size_t(stride) * h, 7, std::is_same_v<T, uint16_t> ? 65535 : 255);
    for (uint32_t method : {0u, 1u, 2u}) {
        std::vector<T> dst(size_t(stride) * h, T(0));
        ASSERT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, stride, dst.data(), w, h, stride, kIdent99, kIdent99, 24,
                                        nullptr, 0, method, TypeFlag<T>()),
                  1)
            << method;
        EXPECT_EQ(_rg6_GetLastError(), 0u);
        for (uint32_t y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(&src[y * stride], &dst[y * stride], w * ch * sizeof(T)), 0)
                << "method " << method << " row " << y;
    }
}

// One 1-channel 8-bit warp by a matrix given through two quadrilaterals.
std::vector<uint8_t> Warp8(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, const int32_t sq[8],
                           const int32_t dq[8], uint32_t dw, uint32_t dh, uint32_t method, uint32_t flags,
                           uint8_t fill = 0, uint32_t ch = 1)
{
    std::vector<uint8_t> dst(size_t(dw) * dh * ch, fill);
    EXPECT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, w * ch, dst.data(), dw, dh, dw * ch, sq, dq, ch * 8, nullptr, 0,
                                    method, flags),
              1);
    return dst;
}

}  // namespace

TEST(PolygonWarp, IdentityCopiesEveryType)
{
    IdentityCopies<uint8_t>();
    IdentityCopies<uint16_t>();
    IdentityCopies<float>();
    IdentityCopies<double>();
}

TEST(PolygonWarp, ArgumentErrors)
{
    std::vector<uint8_t> src(100 * 100 * 4, 9), dst(100 * 100 * 4, 1);
    const int32_t rowOrder[8] = {0, 0, 99, 0, 0, 99, 99, 99};
    const int32_t atWidth[8] = {0, 0, 0, 99, 100, 0, 100, 99};
    const int32_t negative[8] = {-1, 0, -1, 99, 99, 0, 99, 99};
    const int32_t beyondDest[8] = {-50, -50, -50, 300, 300, -50, 300, 300};
    struct Case {
        const void* s;
        void* d;
        const int32_t *sq, *dq;
        uint32_t bpp, code;
    } cases[] = {
        {src.data(), dst.data(), rowOrder, kIdent99, 24, 61}, {src.data(), dst.data(), kIdent99, rowOrder, 24, 61},
        {src.data(), dst.data(), atWidth, kIdent99, 24, 5},   {src.data(), dst.data(), negative, kIdent99, 24, 5},
        {src.data(), dst.data(), kIdent99, kIdent99, 16, 5},  {nullptr, dst.data(), kIdent99, kIdent99, 24, 5},
        {src.data(), nullptr, kIdent99, kIdent99, 24, 5},     {src.data(), dst.data(), nullptr, kIdent99, 24, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_rg6_PolygonWarpImage(c.s, 100, 100, 400, c.d, 100, 100, 400, c.sq, c.dq, c.bpp, nullptr, 0, 1, 0),
                  0);
        EXPECT_EQ(_rg6_GetLastError(), c.code);
    }
    // Strides shorter than a row of 32-bit pixels.
    EXPECT_EQ(_rg6_PolygonWarpImage(src.data(), 100, 100, 399, dst.data(), 100, 100, 400, kIdent99, kIdent99, 32,
                                    nullptr, 0, 1, 0),
              0);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_PolygonWarpImage(src.data(), 100, 100, 400, dst.data(), 100, 100, 399, kIdent99, kIdent99, 32,
                                    nullptr, 0, 1, 0),
              0);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 1; })) << "a failed warp wrote";
    // A destination quadrilateral reaching beyond the destination is fine.
    EXPECT_EQ(_rg6_PolygonWarpImage(src.data(), 100, 100, 400, dst.data(), 100, 100, 400, kIdent99, beyondDest, 32,
                                    nullptr, 0, 1, 0),
              1);
}

TEST(PolygonWarp, EdgeTapsOfNearestAndBilinear)
{
    // Source 4 x 20, destination shifted so that destination x maps to x - 1.5 and
    // x - 0.5: quads in exact halves would need a 2x scale, so scale by 2 along x.
    const uint32_t w = 4, h = 20;
    std::vector<uint8_t> src(w * h);
    for (uint32_t i = 0; i < src.size(); ++i) src[i] = uint8_t(10 + i);
    // Destination (x, y) maps to ((x - 3) / 2, y): x = 0 -> -1.5, x = 2 -> -0.5.
    const int32_t sq[8] = {0, 0, 0, 19, 3, 0, 3, 19};
    const int32_t dq[8] = {3, 0, 3, 19, 9, 0, 9, 19};
    auto n = Warp8(src, w, h, sq, dq, 12, 20, 0, kSingle, 200);
    EXPECT_EQ(n[10 * 12 + 0], 200) << "(-1.5, 10) is left untouched";
    EXPECT_EQ(n[10 * 12 + 2], src[10 * w + 0]) << "(-0.5, 10) copies column 0";
    auto b = Warp8(src, w, h, sq, dq, 12, 20, 1, kSingle, 200);
    EXPECT_EQ(b[10 * 12 + 0], uint8_t((src[10 * w] + 200) / 2)) << "half source, half prior value";
    EXPECT_EQ(b[10 * 12 + 11], 200) << "beyond every tap: prior value kept";
    EXPECT_EQ(Warp8(src, w, h, sq, dq, 12, 20, 7, kSingle, 200), b) << "unknown methods are bilinear";
}

TEST(PolygonWarp, PooledEqualsSingleThreaded)
{
    geotest::ThreadsPerJob threads(4);
    const uint32_t w = 120, h = 90;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(w * h * 4, 3);
    const int32_t sq[8] = {5, 3, 12, 80, 110, 10, 100, 88};
    const int32_t dq[8] = {0, 0, 0, 99, 149, 0, 149, 99};
    for (uint32_t method : {0u, 1u, 2u, 3u}) {
        EXPECT_EQ(Warp8(src, w, h, sq, dq, 150, 100, method, 0, 17, 4),
                  Warp8(src, w, h, sq, dq, 150, 100, method, kSingle, 17, 4))
            << method;
    }
}

TEST(PolygonWarp, EwaIdentityImpulse)
{
    const uint32_t w = 9, h = 9;
    std::vector<uint8_t> src(w * h, 0);
    src[4 * w + 4] = 255;
    const int32_t q[8] = {0, 0, 0, 8, 8, 0, 8, 8};
    auto d = Warp8(src, w, h, q, q, w, h, 3, kSingle, 77);
    auto at = [&](int dx, int dy) { return int(d[(4 + dy) * w + 4 + dx]); };
    EXPECT_EQ(at(0, 0), 82);
    EXPECT_EQ(at(1, 0), 24);
    EXPECT_EQ(at(-1, 0), 24);
    EXPECT_EQ(at(0, 1), 24);
    EXPECT_EQ(at(0, -1), 24);
    EXPECT_EQ(at(1, 1), 36);
    EXPECT_EQ(at(-1, -1), 36);
    EXPECT_EQ(at(1, -1), 0);
    EXPECT_EQ(at(-1, 1), 0);
}

TEST(PolygonWarp, EwaNearDegeneratePerspectiveEndsInBoundedTime)
{
    // The destination's far edge squeezed to a few pixels: footprints near the
    // vanishing line are enormous without the box bound.
    const uint32_t w = 400, h = 400;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(w * h * 3, 5);
    const int32_t sq[8] = {0, 0, 0, 399, 399, 0, 399, 399};
    // The far edge one pixel long; and the right edge one pixel tall, where a
    // pixel next to the vanishing line has a half-extent above 100000 pixels.
    const int32_t dqs[][8] = {{99, 0, 0, 199, 100, 0, 199, 199}, {0, 0, 0, 199, 199, 198, 199, 199}};
    for (const auto& dq : dqs) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<uint8_t> dst(200 * 200 * 3, 0);
        EXPECT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, w * 3, dst.data(), 200, 200, 600, sq, dq, 24, nullptr, 0,
                                        3, kSingle),
                  1);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Each pixel's box is at most (2 x 64 + 2)^2 source pixels; a generous bound, not a speed figure.
        EXPECT_LT(s, 60.0);
    }
}

TEST(PolygonWarp, HugeDestinationCoordinates)
{
    // Destination corners near the ends of the 32-bit range map most pixels far
    // outside the source or to infinities; nothing may be undefined or hang.
    const uint32_t w = 16, h = 16;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(w * h, 11);
    const int32_t sq[8] = {0, 0, 0, 15, 15, 0, 15, 15};
    const int32_t dqs[][8] = {
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX},
        {0, 0, 0, 1, 1, 0, 1, 1},
        {INT32_MAX - 3, 0, INT32_MAX - 3, 1, INT32_MAX, 0, INT32_MAX, 1},
        {0, 0, 5, INT32_MAX, 10, 0, INT32_MAX - 5, INT32_MAX},
    };
    for (const auto& dq : dqs)
        for (uint32_t method = 0; method < 4; ++method) {
            std::vector<uint8_t> dst(64 * 64, 3);
            EXPECT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, w, dst.data(), 64, 64, 64, sq, dq, 8, nullptr, 0,
                                            method, kSingle),
                      1);
        }
}

TEST(PolygonWarp, CancelKeepsRowsDone)
{
    const uint32_t w = 50, h = 50;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(w * h, 2);
    const int32_t q[8] = {0, 0, 0, 49, 49, 0, 49, 49};
    std::vector<uint8_t> dst(w * h, 0);
    {
        geotest::ProgressStopper stop(3);
        EXPECT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, w, dst.data(), w, h, w, q, q, 8, nullptr, 0, 0, kSingle), 0);
        EXPECT_EQ(_rg6_GetLastError(), 14u);
    }
    EXPECT_EQ(std::memcmp(src.data(), dst.data(), 4 * w), 0) << "the row whose report was refused is done";
    EXPECT_TRUE(std::all_of(dst.begin() + 4 * w, dst.end(), [](uint8_t v) { return v == 0; }));
}

namespace {

// Every type, channel count and quadrilateral kind of one method hashed
// together: a mild perspective enlarging the source, a reduction whose quad
// leaves the destination's border untouched (the pre-filled noise is kept),
// a parallelogram (the affine path) and a quad whose mapping reaches past the
// source on every side; strides padded.
template <class T>
uint64_t WarpHash(uint32_t method, uint32_t flags)
{
    uint64_t h = 1469598103934665603ull;
    const double maxv = std::is_same_v<T, uint16_t> ? 65535 : std::is_floating_point_v<T> ? 1.0 : 255;
    const uint32_t w = 61, hh = 47;
    const int32_t sq[8] = {0, 0, 0, 46, 60, 0, 60, 46};
    const int32_t inner[8] = {6, 4, 9, 40, 52, 8, 57, 44};
    const int32_t quads[4][8] = {
        {7, 3, 0, 52, 70, 0, 79, 58},      // mild perspective into 80 x 60
        {12, 10, 5, 40, 50, 4, 66, 51},    // reduction, border kept
        {10, 0, 0, 59, 79, 0, 69, 59},     // parallelogram
        {-9, -7, -3, 66, 88, -5, 83, 70},  // the source's edges inside the destination
    };
    uint32_t seed = 11;
    for (uint32_t ch : {1u, 3u, 4u}) {
        const uint32_t ss = w * ch + 3, ds = 80 * ch + 5;
        const std::vector<T> src = geotest::Noise<T>(size_t(ss) * hh, seed++, maxv);
        for (int q = 0; q < 5; ++q) {
            std::vector<T> dst = geotest::Noise<T>(size_t(ds) * 60, seed++, maxv);
            const int32_t* s = q == 4 ? inner : sq;
            const int32_t* d = q == 4 ? quads[0] : quads[q];
            EXPECT_EQ(_rg6_PolygonWarpImage(src.data(), w, hh, ss, dst.data(), 80, 60, ds, s,
                                            d, ch * 8, nullptr, 0, method, TypeFlag<T>() | flags),
                      1);
            const auto* p = reinterpret_cast<const uint8_t*>(dst.data());
            for (size_t i = 0; i < dst.size() * sizeof(T); ++i) h = (h ^ p[i]) * 1099511628211ull;
        }
    }
    return h;
}

}  // namespace

// Bytes of every sampling method pinned for each sample type: faster row
// loops have to give these same bytes, pooled or on one thread.
TEST(PolygonWarp, PinnedBytesOfEveryMethodAndType)
{
    struct Pin {
        uint32_t method;
        uint64_t u8, u16, f32, f64;
    } pins[] = {
        {0, 0x4067dec8b48d4bcc, 0xcf11577f160825ad, 0x9aff15be1aae01ee, 0xb836dd7a552eaa8b},
        {1, 0xfad0a57d5070f441, 0x484fa0c923a8fc36, 0x6ba69b5f8d473f77, 0xcd5b978925ef21c4},
        {2, 0x14d206fd991680b2, 0x556b72575a71a787, 0xa9def79fb4db750e, 0x08fe68db6ce74bc0},
        {3, 0x212076d169ef26fd, 0x64c794704e7274cf, 0xbea4b0b6a637215e, 0x8e5f1ed15fb3a1d3},
    };
    geotest::ThreadsPerJob threads(3);
    geotest::SimdWordGuard guard;
    const uint32_t detected = Rastergem::DetectSimd();
    // The vector rows (where the processor has them) and the portable rows.
    for (uint32_t word : {detected, detected & ~(1u << 9)})
    for (const Pin& p : pins)
        for (uint32_t flags : {kSingle, 0u}) {
            Rastergem::SetSimdFlags(word);
            EXPECT_EQ(WarpHash<uint8_t>(p.method, flags), p.u8) << "8-bit, method " << p.method;
            EXPECT_EQ(WarpHash<uint16_t>(p.method, flags), p.u16) << "16-bit, method " << p.method;
            EXPECT_EQ(WarpHash<float>(p.method, flags), p.f32) << "float, method " << p.method;
            EXPECT_EQ(WarpHash<double>(p.method, flags), p.f64) << "double, method " << p.method;
        }
}

// 8-bit warps wider and taller than the row loop's 128 x 64 tiles (ragged
// last tiles), every method and channel count, pooled and on one thread,
// pinned on the code before the rows were mapped one ahead and the pieces
// pulled: a slanted reduction, and a quad reaching past the source.
TEST(PolygonWarp, PinnedBytesAcrossTiles)
{
    const uint32_t w = 257, h = 131, dw = 300, dh = 150;
    const int32_t sq[8] = {0, 0, 0, 130, 256, 0, 256, 130};
    const int32_t quads[2][8] = {{20, 9, 3, 141, 281, 0, 297, 120}, {-15, -8, -4, 160, 320, -11, 290, 149}};
    const uint64_t pins[4] = {0x64fbe4d5048926c2, 0xe266664f298eb7f9, 0xce7779ef77fbe9b3, 0x713fcdf1f97c55f1};
    geotest::ThreadsPerJob threads(3);
    geotest::SimdWordGuard guard;
    const uint32_t detected = Rastergem::DetectSimd();
    for (uint32_t word : {detected, detected & ~(1u << 9)})
        for (uint32_t method = 0; method < 4; ++method)
            for (uint32_t flags : {kSingle, 0u}) {
                Rastergem::SetSimdFlags(word);
                uint64_t hash = 1469598103934665603ull;
                uint32_t seed = 70;
                for (uint32_t ch : {1u, 3u, 4u})
                    for (const auto& dq : quads) {
                        const std::vector<uint8_t> src = geotest::Noise<uint8_t>(size_t(w * ch + 1) * h, seed++, 255);
                        std::vector<uint8_t> dst = geotest::Noise<uint8_t>(size_t(dw * ch + 2) * dh, seed++, 255);
                        ASSERT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, w * ch + 1, dst.data(), dw, dh, dw * ch + 2,
                                                        sq, dq, ch * 8, nullptr, 0, method, flags),
                                  1);
                        for (uint8_t b : dst) hash = (hash ^ b) * 1099511628211ull;
                    }
                EXPECT_EQ(hash, pins[method]) << "method " << method << ", feature word " << word << ", flags " << flags;
            }
}

// The 8-bit RGB fixture of the DLL's warp test: its bytes per method, which
// the DLL must give too.
TEST(PolygonWarp, PinsForThePeTest)
{
    const uint32_t w = 90, h = 80, dw = 120, dh = 100;
    std::vector<uint8_t> src(w * h * 3);
    uint32_t s = 12345;
    for (auto& v : src) v = uint8_t((s = s * 1103515245u + 12345u) >> 24);
    const int32_t sq[8] = {4, 2, 9, 75, 85, 6, 80, 70}, dq[8] = {0, 0, 10, 99, 119, 0, 100, 99};
    const uint32_t pins[4] = {0xb6685d4f, 0xdabd78d0, 0xb0f113ea, 0x26f2793e};
    geotest::SimdWordGuard guard;
    const uint32_t detected = Rastergem::DetectSimd();
    for (uint32_t word : {detected, detected & ~(1u << 9)})
        for (uint32_t method = 0; method < 4; ++method) {
            Rastergem::SetSimdFlags(word);
            std::vector<uint8_t> a(dw * dh * 3, 40);
            ASSERT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, w * 3, a.data(), dw, dh, dw * 3, sq, dq, 24, nullptr, 0,
                                            method, 0),
                      1);
            uint32_t hash = 2166136261u;
            for (uint8_t b : a) hash = (hash ^ b) * 16777619u;
            EXPECT_EQ(hash, pins[method]) << "method " << method << ", feature word " << word;
        }
}

// 8-bit bilinear sums that land on or next to whole values: flat and
// two-level sources under an integer shift, an exact 2:1 enlargement and a
// mild perspective, 3 and 4 channels. A faster row has to round these as the
// double sums do.
TEST(PolygonWarp, PinnedBilinearBytesNearWholeValues)
{
    const uint32_t w = 64, h = 48, dw = 131, dh = 99;
    const int32_t sq[8] = {0, 0, 0, 47, 63, 0, 63, 47};
    const int32_t quads[4][8] = {
        {5, 3, 5, 50, 68, 3, 68, 50},       // shifted by whole pixels: every fraction 0
        {0, 0, 0, 94, 126, 0, 126, 94},     // 2:1, fractions 0 and 0.5
        {9, 2, 0, 97, 120, 7, 130, 90},     // mild perspective
        {-7, -5, -2, 104, 140, -3, 128, 98},  // past the source on every side
    };
    geotest::ThreadsPerJob threads(3);
    geotest::SimdWordGuard guard;
    const uint32_t detected = Rastergem::DetectSimd();
    for (uint32_t word : {detected, detected & ~(1u << 9)})
        for (uint32_t flags : {kSingle, 0u}) {
            Rastergem::SetSimdFlags(word);
            uint64_t hash = 1469598103934665603ull;
            for (uint32_t ch : {3u, 4u})
                for (int kind = 0; kind < 4; ++kind) {
                    const uint32_t ss = w * ch + 2;
                    std::vector<uint8_t> src(size_t(ss) * h);
                    for (uint32_t y = 0; y < h; ++y)
                        for (uint32_t x = 0; x < w * ch; ++x) {
                            const uint32_t px = x / ch;
                            uint8_t v = kind == 0 ? 200 : kind == 1 ? 255
                                      : kind == 2 ? uint8_t(((px / 8 + y / 8) & 1) ? 255 : 1)
                                                  : uint8_t(px * 4 + x % ch);
                            src[size_t(y) * ss + x] = v;
                        }
                    for (const auto& dq : quads) {
                        std::vector<uint8_t> dst(size_t(dw * ch + 1) * dh, 7);
                        ASSERT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, ss, dst.data(), dw, dh, dw * ch + 1, sq, dq,
                                                        ch * 8, nullptr, 0, 1, flags),
                                  1);
                        for (uint8_t b : dst) hash = (hash ^ b) * 1099511628211ull;
                    }
                }
            EXPECT_EQ(hash, 0x64970084d537ee6cull) << "feature word " << word << ", flags " << flags;
        }
}

// 8-bit bilinear over sources whose sums often land on whole values (flat,
// two-level, ramps, blocks with faint noise) under rational scales and mild
// perspectives: the vector rows give the portable rows' bytes, pixel for pixel.
TEST(PolygonWarp, VectorBilinearEqualsPortableNearWholeSums)
{
    const uint32_t w = 301, h = 203, dw = 457, dh = 311;
    const int32_t sq[8] = {0, 0, 0, 202, 300, 0, 300, 202};
    const int32_t quads[5][8] = {
        {0, 0, 0, 304, 451, 0, 451, 304},       // 3:2
        {3, 1, 3, 271, 403, 1, 403, 271},       // 4:3, shifted
        {0, 0, 0, 202, 300, 0, 300, 202},       // whole pixels
        {17, 5, 0, 306, 440, 12, 456, 290},     // mild perspective
        {-9, -4, -3, 315, 470, -6, 452, 309},   // past the source
    };
    geotest::SimdWordGuard guard;
    const uint32_t detected = Rastergem::DetectSimd();
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t ch : {3u, 4u})
        for (int kind = 0; kind < 5; ++kind) {
            const uint32_t ss = w * ch + 1, ds = dw * ch + 3;
            const std::vector<uint8_t> noise = geotest::Noise<uint8_t>(size_t(ss) * h, 40 + kind, 255);
            std::vector<uint8_t> src(size_t(ss) * h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w * ch; ++x) {
                    const uint32_t px = x / ch, k = x % ch;
                    const uint8_t r = noise[size_t(y) * ss + x];
                    src[size_t(y) * ss + x] =
                        kind == 0 ? uint8_t(k == 0 ? 255 : k == 1 ? 0 : 128)
                        : kind == 1 ? uint8_t(((px / 5 + y / 7) & 1) ? 254 : 3)
                        : kind == 2 ? uint8_t(px + y + 40 * k)
                        : kind == 3 ? uint8_t(((px / 16) * 37 + (y / 16) * 11) + (r < 8 ? 1 : 0))
                                    : r;
                }
            for (const auto& dq : quads)
                for (uint32_t flags : {kSingle, 0u}) {
                    const std::vector<uint8_t> fill = geotest::Noise<uint8_t>(size_t(ds) * dh, 9, 255);
                    std::vector<uint8_t> vec = fill, flat = fill;
                    Rastergem::SetSimdFlags(detected);
                    ASSERT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, ss, vec.data(), dw, dh, ds, sq, dq, ch * 8,
                                                    nullptr, 0, 1, flags),
                              1);
                    Rastergem::SetSimdFlags(detected & ~(1u << 9));
                    ASSERT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, ss, flat.data(), dw, dh, ds, sq, dq, ch * 8,
                                                    nullptr, 0, 1, flags),
                              1);
                    size_t first = 0;
                    while (first < vec.size() && vec[first] == flat[first]) ++first;
                    EXPECT_EQ(first, vec.size()) << "channels " << ch << ", source " << kind << ", quad "
                                                 << (&dq - quads) << ", flags " << flags;
                    for (uint8_t b : vec) hash = (hash ^ b) * 1099511628211ull;
                }
        }
    EXPECT_EQ(hash, 0x5afb87b363efd57full);
}

// 8-bit warps of many tiles and bands whose source lines cross the
// destination's rows steeply: a strong perspective with a narrow far edge, a
// quarter turn (each destination row reads down a source column), a half turn
// and a quad reaching past the source with a turn. Grey, RGB and RGBA, padded
// strides, the destination's noise kept outside. Nearest, bilinear and bicubic
// share the row loop; each gives one hash on one thread and over 3 or 8 bands,
// with and without the vector rows.
TEST(PolygonWarp, PinnedBytesOfSteepWarpsOverBands)
{
    const uint32_t w = 523, h = 391, dw = 610, dh = 470;
    const int32_t sq[8] = {0, 0, 0, 390, 522, 0, 522, 390};
    const int32_t quads[4][8] = {
        {260, 20, 0, 469, 330, 25, 609, 469},    // narrow far edge
        {600, 10, 10, 5, 590, 460, 15, 455},     // quarter turn
        {605, 465, 609, 3, 2, 462, 6, 0},        // half turn
        {640, -30, -25, -20, 620, 500, -40, 480},  // quarter turn past the source
    };
    const uint64_t pins[3] = {0x93fdd580e14fa3ed, 0x1a5fbbbece8139b1, 0x26b08f1393638723};
    geotest::SimdWordGuard guard;
    const uint32_t detected = Rastergem::DetectSimd();
    for (uint32_t method = 0; method < 3; ++method)
        for (uint32_t word : {detected, detected & ~(1u << 9)})
            for (uint32_t bands : {1u, 3u, 8u}) {
                geotest::ThreadsPerJob threads(bands == 1 ? 3 : bands);
                Rastergem::SetSimdFlags(word);
                uint64_t hash = 1469598103934665603ull;
                uint32_t seed = 90;
                for (uint32_t ch : {1u, 3u, 4u})
                    for (const auto& dq : quads) {
                        const uint32_t ss = w * ch + 3, ds = dw * ch + 1;
                        const std::vector<uint8_t> src = geotest::Noise<uint8_t>(size_t(ss) * h, seed++, 255);
                        std::vector<uint8_t> dst = geotest::Noise<uint8_t>(size_t(ds) * dh, seed++, 255);
                        ASSERT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, ss, dst.data(), dw, dh, ds, sq, dq, ch * 8,
                                                        nullptr, 0, method, bands == 1 ? kSingle : 0u),
                                  1);
                        for (uint8_t b : dst) hash = (hash ^ b) * 1099511628211ull;
                    }
                EXPECT_EQ(hash, pins[method]) << "method " << method << ", feature word " << word << ", bands "
                                              << bands;
            }
}

// With a progress callback the rows go untiled and unmapped ahead: the same
// bytes as the tiled loop, for the vector rows and the portable ones.
TEST(PolygonWarp, ProgressRowsEqualTiledRows)
{
    const uint32_t w = 203, h = 157, dw = 290, dh = 170;
    const int32_t sq[8] = {0, 0, 0, 156, 202, 0, 202, 156};
    const int32_t dq[8] = {40, 6, -9, 181, 262, 15, 301, 150};
    geotest::SimdWordGuard guard;
    const uint32_t detected = Rastergem::DetectSimd();
    for (uint32_t word : {detected, detected & ~(1u << 9)})
        for (uint32_t method = 0; method < 3; ++method)
            for (uint32_t ch : {1u, 3u, 4u}) {
                Rastergem::SetSimdFlags(word);
                const uint32_t ss = w * ch + 1, ds = dw * ch + 2;
                const std::vector<uint8_t> src = geotest::Noise<uint8_t>(size_t(ss) * h, 7 + ch);
                const std::vector<uint8_t> fill = geotest::Noise<uint8_t>(size_t(ds) * dh, 8 + ch);
                std::vector<uint8_t> tiled = fill, reported = fill;
                ASSERT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, ss, tiled.data(), dw, dh, ds, sq, dq, ch * 8,
                                                nullptr, 0, method, kSingle),
                          1);
                {
                    geotest::ProgressStopper never(1 << 30);
                    ASSERT_EQ(_rg6_PolygonWarpImage(src.data(), w, h, ss, reported.data(), dw, dh, ds, sq, dq,
                                                    ch * 8, nullptr, 0, method, kSingle),
                              1);
                    EXPECT_GT(geotest::ProgressStopper::Calls(), 0);
                }
                EXPECT_TRUE(tiled == reported) << "method " << method << ", channels " << ch << ", word " << word;
            }
}
