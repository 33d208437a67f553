// Lines (plain, anti-aliased, thick with caps) and ellipses (outlines, fills, 1-bit).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <vector>

#include "core/draw/draw.h"
#include "core/tests/progress_probe.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels Marked(const std::vector<uint8_t>& px, uint32_t w, uint32_t h, uint8_t v = 0)
{
    Pixels s;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (px[y * w + x] != v) s.insert({int(x), int(y)});
    return s;
}

Pixels Line(uint32_t w, uint32_t h, RGPoint a, RGPoint b)
{
    std::vector<uint8_t> px(w * h, 0);
    EXPECT_TRUE(_rg6_DrawLineOnImage(px.data(), w, h, 1, w, 1, a, b, 0));
    return Marked(px, w, h);
}

}  // namespace

TEST(Lines, BresenhamTable)
{
    EXPECT_EQ(Line(8, 8, {0, 0}, {5, 2}), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
    EXPECT_EQ(Line(8, 8, {5, 2}, {0, 0}).size(), 6u);
    EXPECT_EQ(Line(8, 8, {1, 1}, {4, 4}), (Pixels{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));  // |dx| = |dy|
    EXPECT_EQ(Line(8, 8, {3, 3}, {3, 3}), (Pixels{{3, 3}}));
    EXPECT_EQ(Line(8, 8, {2, 6}, {2, 1}).size(), 6u);
}

TEST(Lines, LeavingTheImageDrawsTheVisiblePartExactly)
{
    // The same line drawn on a big image and on a window of it: the window's pixels agree.
    const RGPoint a{-37, -5}, b{83, 41};
    Pixels big = Line(200, 100, {a.x + 50, a.y + 20}, {b.x + 50, b.y + 20});
    Pixels small = Line(30, 20, a, b);
    Pixels expected;
    for (auto [x, y] : big)
        if (x - 50 >= 0 && x - 50 < 30 && y - 20 >= 0 && y - 20 < 20) expected.insert({x - 50, y - 20});
    EXPECT_EQ(small, expected);
    EXPECT_FALSE(small.empty());
    // End points near the 32-bit limits: bounded time, only in-image pixels written.
    const auto t0 = std::chrono::steady_clock::now();
    Pixels far = Line(64, 64, {INT32_MIN, 10}, {INT32_MAX, 20});
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(far.size(), 64u);
    std::vector<uint8_t> bits(64 * 8, 0);
    EXPECT_TRUE(_rg6_DrawLineOn1Bit(bits.data(), 64, 64, 8, 1, {10, INT32_MIN}, {11, INT32_MAX}, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST(Lines, AntialiasedEndsAndChecks)
{
    std::vector<uint8_t> px(10 * 5 * 3, 0);
    ASSERT_TRUE(_rg6_DrawLineOnImage(px.data(), 10, 5, 3, 30, 0xFFFFFF, {1, 2}, {8, 2}, 2));
    auto at = [&](int x, int y) { return px[(y * 10 + x) * 3]; };
    EXPECT_EQ(at(1, 2), 127);  // integer end points: weight 0.5
    EXPECT_EQ(at(8, 2), 127);
    EXPECT_EQ(at(1, 3), 0);
    EXPECT_EQ(at(4, 2), 255);
    std::vector<uint8_t> one(25, 0);
    EXPECT_FALSE(_rg6_DrawLineOnImage(one.data(), 5, 5, 1, 5, 1, {0, 0}, {4, 4}, 2));  // fewer than 3 channels
    EXPECT_FALSE(_rg6_DrawLineOnImage(one.data(), 5, 5, 5, 25, 1, {0, 0}, {4, 4}, 0));
    EXPECT_FALSE(_rg6_DrawLineOnImage(nullptr, 5, 5, 1, 5, 1, {0, 0}, {4, 4}, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Far outside: nothing is drawn and nothing hangs.
    ASSERT_TRUE(_rg6_DrawLineOnImage(px.data(), 10, 5, 3, 30, 0xFFFFFF, {INT32_MIN, 2}, {INT32_MAX, 3}, 2));
}

TEST(ThickLines, OutlineRulesAndDrawing)
{
    const LineCapSpec flat{0, 0, 0}, arrow{1, 4, 6};
    // Right to left gives the same polygon as left to right with the caps exchanged.
    auto lr = ThickLineOutline({2, 3}, {20, 9}, 4, flat, arrow);
    auto rl = ThickLineOutline({20, 9}, {2, 3}, 4, arrow, flat);
    ASSERT_EQ(lr.size(), rl.size());
    std::vector<std::pair<double, double>> a, b;
    for (auto& p : lr) a.push_back({std::round(p.x * 1e9), std::round(p.y * 1e9)});
    for (auto& p : rl) b.push_back({std::round(p.x * 1e9), std::round(p.y * 1e9)});
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    // A cap longer than half the line is shortened to L / 2 - 1: its base lies 4 from the end.
    auto shortLine = ThickLineOutline({0, 0}, {10, 0}, 2, {1, 50, 2}, flat);
    EXPECT_NEAR(shortLine[0].x, 4.0, 1e-12);
    // Drawing: zero length succeeds without drawing; a horizontal line of width 4 covers its band.
    std::vector<uint8_t> px(32 * 16, 0);
    const RGDoublePoint p0{4, 8}, p1{28, 8};
    ASSERT_TRUE(_rg6_DrawThickLineOnImage(px.data(), 32, 16, 1, 32, 9, nullptr, 0, 1.0, &p0, &p0, 4, 0, 0, 0, 0, 0));
    EXPECT_TRUE(Marked(px, 32, 16).empty());
    ASSERT_TRUE(_rg6_DrawThickLineOnImage(px.data(), 32, 16, 1, 32, 9, nullptr, 0, 1.0, &p0, &p1, 4, 0, 0, 0, 0, 0));
    for (int y = 6; y < 10; ++y) EXPECT_EQ(px[y * 32 + 16], 9) << y;
    EXPECT_EQ(px[4 * 32 + 16], 0);
    EXPECT_EQ(px[11 * 32 + 16], 0);
    EXPECT_FALSE(_rg6_DrawThickLineOnImage(px.data(), 32, 16, 1, 32, 9, nullptr, 0, 1.0, nullptr, &p1, 4, 0, 0, 0, 0,
                                           0));
    // Every cap kind widens the end beyond the flat line; anti-aliased lines draw too.
    const size_t flatCount = Marked(px, 32, 16).size();
    for (uint32_t kind = 1; kind <= 5; ++kind) {
        std::vector<uint8_t> q(32 * 16, 0);
        ASSERT_TRUE(_rg6_DrawThickLineOnImage(q.data(), 32, 16, 1, 32, 9, nullptr, 0, 1.0, &p0, &p1, 2, kind, kind, 6,
                                              8, 0));
        std::vector<uint8_t> plain(32 * 16, 0);
        ASSERT_TRUE(_rg6_DrawThickLineOnImage(plain.data(), 32, 16, 1, 32, 9, nullptr, 0, 1.0, &p0, &p1, 2, 0, 0, 6,
                                              8, 0));
        EXPECT_NE(q, plain) << kind;
        EXPECT_GT(Marked(q, 32, 16).size(), 0u);
    }
    std::vector<uint8_t> aa(32 * 16 * 3, 0);
    ASSERT_TRUE(_rg6_DrawThickLineOnImage(aa.data(), 32, 16, 3, 96, 0xFFFFFF, nullptr, 0, 1.0, &p0, &p1, 3.5, 1, 3, 5,
                                          7, 4));
    EXPECT_GE(aa[(8 * 32 + 16) * 3], 250);  // the decimated mask: full cover within rounding
    EXPECT_GT(flatCount, 0u);
}

TEST(Ellipses, OutlineFillAndEdges)
{
    // x radius 0: the plain outline draws only (cx, cy +- B).
    std::vector<uint8_t> px(21 * 21, 0);
    ASSERT_TRUE(_rg6_DrawEllipseOnImage(px.data(), 21, 21, 1, 21, 5, {10, 10}, 0, 4, 0, 1, nullptr, 0, 0));
    EXPECT_EQ(Marked(px, 21, 21), (Pixels{{10, 6}, {10, 14}}));
    // The anti-aliased outline with x radius 0 draws the vertical run.
    std::fill(px.begin(), px.end(), 0);
    ASSERT_TRUE(_rg6_DrawEllipseOnImage(px.data(), 21, 21, 1, 21, 255, {10, 10}, 0, 4, 0, 1, nullptr, 0, 8));
    for (int y = 6; y <= 14; ++y) EXPECT_EQ(px[y * 21 + 10], 255) << y;
    // Filled: y radius 0 fails with 1, y radius 1 fills three rows.
    std::fill(px.begin(), px.end(), 0);
    EXPECT_FALSE(_rg6_DrawEllipseOnImage(px.data(), 21, 21, 1, 21, 5, {10, 10}, 3, 0, 1, 1, nullptr, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    ASSERT_TRUE(_rg6_DrawEllipseOnImage(px.data(), 21, 21, 1, 21, 5, {10, 10}, 3, 1, 1, 1, nullptr, 0, 0));
    std::set<int> rows;
    for (auto [x, y] : Marked(px, 21, 21)) rows.insert(y);
    EXPECT_EQ(rows, (std::set<int>{9, 10, 11}));
    // Partly outside: only pixels inside the image change, the rest of the buffer stays.
    std::vector<uint8_t> padded(10 * 12, 0);  // 10 x 10 with stride 12
    ASSERT_TRUE(_rg6_DrawEllipseOnImage(padded.data(), 10, 10, 1, 12, 7, {1, 1}, 6, 5, 1, 1, nullptr, 0, 0));
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(padded[y * 12 + 10], 0);
        EXPECT_EQ(padded[y * 12 + 11], 0);
    }
    EXPECT_EQ(padded[0], 7);
    // Negative or oversized radii: 5 at once.
    EXPECT_FALSE(_rg6_DrawEllipseOnImage(px.data(), 21, 21, 1, 21, 5, {10, 10}, -3, 4, 0, 1, nullptr, 0, 0));
    EXPECT_FALSE(_rg6_DrawEllipseOnImage(px.data(), 21, 21, 1, 21, 5, {10, 10}, INT32_MAX, 4, 1, 1, nullptr, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(Ellipses, OneBitStrideAndProgress)
{
    // Rows 4 bytes apart although 2 would do: the outline lands on the stride's rows.
    std::vector<uint8_t> bits(16 * 4, 0);
    ASSERT_TRUE(_rg6_DrawEllipseOn1Bit(bits.data(), 16, 16, 4, 1, {8, 8}, 5, 3, 0, 0));
    EXPECT_EQ(bits[5 * 4 + 1], 0xE0);   // the flat top: (8..10, 5)
    EXPECT_EQ(bits[11 * 4 + 1], 0xE0);  // and bottom, on the stride's rows
    for (int y = 0; y < 16; ++y) EXPECT_EQ(bits[y * 4 + 2] | bits[y * 4 + 3], 0);
    std::vector<uint8_t> filled(16 * 4, 0);
    ProgressProbe probe;
    probe.Install();
    ASSERT_TRUE(_rg6_DrawEllipseOn1Bit(filled.data(), 16, 16, 4, 1, {8, 8}, 5, 3, 1, 0));
    ProgressProbe::Remove();
    EXPECT_EQ(probe.calls.size(), 4u);  // entries 0..3
    // The walk reaches half-width 6 on the centre row: columns 2..14.
    EXPECT_EQ(filled[8 * 4 + 0], 0x3F);
    EXPECT_EQ(filled[8 * 4 + 1], 0xFE);
}

TEST(Ellipses, AntialiasedFillCoversItsInside)
{
    std::vector<uint8_t> px(40 * 40 * 3, 0);
    ASSERT_TRUE(_rg6_DrawEllipseOnImage(px.data(), 40, 40, 3, 120, 0x0000FF, {20, 20}, 10, 6, 1, 1, nullptr, 0, 8));
    EXPECT_EQ(px[(20 * 40 + 20) * 3], 255);
    EXPECT_EQ(px[(20 * 40 + 20) * 3 + 2], 0);
    EXPECT_EQ(px[(20 * 40 + 35) * 3], 0);
    const uint8_t edge = px[(20 * 40 + 30) * 3];
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
}
