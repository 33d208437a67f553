// Rastergem60 loaded by name: the polygon tests, the point mapping, the
// perspective warp and the push distortion across the DLL boundary.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rastergem.h"

namespace {

// Null when the load failed. SetUp doesn't assert it, so the tests notice through the null
// pointers that Get then returns.
HMODULE gWarpLib = nullptr;

template <class Fn>
Fn Get(const char* name)
{
    return gWarpLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gWarpLib, name))) : nullptr;
}
#define RG_FN(name) Get<decltype(&name)>(#name)

// Each test loads the library and leaves it as it found it: its thread record
// (and error log) released, its reference dropped.
class PolyWarpPe : public ::testing::Test {
protected:
    void SetUp() override { gWarpLib = LoadLibraryA("Rastergem60"); }
    void TearDown() override
    {
        if (!gWarpLib) return;
        // Needs the library still loaded, so it precedes FreeLibrary.
        if (auto exitThread = RG_FN(_rg6_ThreadExit)) exitThread();
        FreeLibrary(gWarpLib);
        gWarpLib = nullptr;
    }
};

}  // namespace

TEST_F(PolyWarpPe, ExportsByName)
{
    ASSERT_NE(gWarpLib, nullptr);
    EXPECT_NE(RG_FN(_rg6_PolygonIsConvex), nullptr);
    EXPECT_NE(RG_FN(_rg6_PolygonWarpGetPoint), nullptr);
    EXPECT_NE(RG_FN(_rg6_PolygonWarpImage), nullptr);
    EXPECT_NE(RG_FN(_rg6_PushImage), nullptr);
}

TEST_F(PolyWarpPe, ConvexityAndPointMapping)
{
    auto convex = RG_FN(_rg6_PolygonIsConvex);
    auto getPoint = RG_FN(_rg6_PolygonWarpGetPoint);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(convex && getPoint && lastError);
    // The same four corners, listed once in each direction. Only the first order is accepted; the
    // reverse returns 0 and leaves error 61.
    const int32_t square[8] = {0, 0, 10, 0, 10, 10, 0, 10}, other[8] = {0, 0, 0, 10, 10, 10, 10, 0};
    EXPECT_EQ(convex(square, 4), 1);
    EXPECT_EQ(convex(other, 4), 0);
    EXPECT_EQ(lastError(), 61u);
    // Corners as x, y pairs in the order top left, bottom left, top right, bottom right, so not
    // around the outline. The second shape narrows from 0..100 at the top to 20..80 at the bottom.
    const int32_t first[8] = {0, 0, 0, 100, 100, 0, 100, 100}, second[8] = {0, 0, 20, 100, 100, 0, 80, 100};
    const double p[2] = {50, 50};
    double r[2] = {0, 0};
    // The square's centre is where its diagonals cross, and a perspective mapping keeps lines
    // straight. In the second shape the diagonal from (0, 0) to (80, 100) passes x = 50 at y =
    // 62.5; bilinear mapping would give 50.
    EXPECT_EQ(getPoint(first, second, p, r, 0), 1u);
    EXPECT_NEAR(r[0], 50, 1e-9);
    EXPECT_NEAR(r[1], 62.5, 1e-9);
}

TEST_F(PolyWarpPe, WarpWithAndWithoutThePoolFlag)
{
    auto warp = RG_FN(_rg6_PolygonWarpImage);
    ASSERT_TRUE(warp);
    const uint32_t w = 90, h = 80, dw = 120, dh = 100;
    std::vector<uint8_t> src(w * h * 3);
    uint32_t s = 12345;
    for (auto& v : src) v = uint8_t((s = s * 1103515245u + 12345u) >> 24);
    const int32_t sq[8] = {4, 2, 9, 75, 85, 6, 80, 70}, dq[8] = {0, 0, 10, 99, 119, 0, 100, 99};
    // The native build's bytes of this fixture (PolygonWarp.PinsForThePeTest).
    const uint32_t native[4] = {0xb6685d4f, 0xdabd78d0, 0xb0f113ea, 0x26f2793e};
    for (uint32_t method = 0; method < 4; ++method) {
        // Both buffers start with the same 40, so pixels that the warp leaves alone compare equal
        // and hash the same each time.
        std::vector<uint8_t> a(dw * dh * 3, 40), b(dw * dh * 3, 40);
        ASSERT_EQ(warp(src.data(), w, h, w * 3, a.data(), dw, dh, dw * 3, sq, dq, 24, nullptr, 0, method, 0), 1);
        // The same call with the pool flag. Sharing the work between threads must not change a
        // byte.
        ASSERT_EQ(warp(src.data(), w, h, w * 3, b.data(), dw, dh, dw * 3, sq, dq, 24, nullptr, 0, method, 0x100000),
                  1);
        EXPECT_EQ(a, b) << method;
        // 32-bit FNV-1a over the whole output, so one number per method stands for 36000 bytes.
        uint32_t hash = 2166136261u;
        for (uint8_t v : a) hash = (hash ^ v) * 16777619u;
        EXPECT_EQ(hash, native[method]) << method;
    }
    // Identity warp copies exactly.
    const int32_t q[8] = {0, 0, 0, 79, 89, 0, 89, 79};
    std::vector<uint8_t> c(w * h * 3, 0);
    ASSERT_EQ(warp(src.data(), w, h, w * 3, c.data(), w, h, w * 3, q, q, 24, nullptr, 0, 1, 0), 1);
    EXPECT_EQ(c, src);
}

TEST_F(PolyWarpPe, EwaImpulseMatchesNativeValues)
{
    auto warp = RG_FN(_rg6_PolygonWarpImage);
    ASSERT_TRUE(warp);
    std::vector<uint8_t> src(81, 0), dst(81, 9);
    // The centre of 9 x 9: 4 x 9 + 4 = 40.
    src[40] = 255;
    const int32_t q[8] = {0, 0, 0, 8, 8, 0, 8, 8};
    ASSERT_EQ(warp(src.data(), 9, 9, 9, dst.data(), 9, 9, 9, q, q, 8, nullptr, 0, 3, 0), 1);
    EXPECT_EQ(dst[40], 82);
    EXPECT_EQ(dst[41], 24);
    EXPECT_EQ(dst[31], 24);
    // The response isn't symmetric: index 50 is the neighbour below right and gets 36, index 32
    // above right gets 0. The buffer started at 9, so that 0 was really written.
    EXPECT_EQ(dst[50], 36);
    EXPECT_EQ(dst[32], 0);
}

TEST_F(PolyWarpPe, PushMovesGrabPointToTarget)
{
    auto push = RG_FN(_rg6_PushImage);
    ASSERT_TRUE(push);
    const uint32_t w = 48, h = 40;
    std::vector<uint8_t> src(w * h * 3);
    uint32_t s = 99;
    for (auto& v : src) v = uint8_t((s = s * 1103515245u + 12345u) >> 24);
    // Target (20, 18) first, then the grab point (25, 14).
    const int32_t t[2] = {20, 18}, g[2] = {25, 14};
    for (uint32_t bicubic : {0u, 2u}) {
        std::vector<uint8_t> a(src.size()), b(src.size());
        ASSERT_EQ(push(src.data(), w, h, 3, w * 3, a.data(), nullptr, 0, t, g, bicubic), 1u);
        ASSERT_EQ(push(src.data(), w, h, 3, w * 3, b.data(), nullptr, 0, t, g, bicubic | 0x100000), 1u);
        EXPECT_EQ(a, b) << "with and without the pool flag";
        // The target pixel must hold the grab point's pixel exactly. Both are whole coordinates,
        // so neither interpolation setting may blend in neighbours.
        EXPECT_EQ(0, std::memcmp(&a[(18 * w + 20) * 3], &src[(14 * w + 25) * 3], 3));
        EXPECT_EQ(0, std::memcmp(&a[0], &src[0], 3 * w)) << "row 0 lies outside the square";
    }
}
