// The scan converter and the polygon fills: span rules, clipping, patterns, the
// 16-bit and 1-bit fills, anti-aliasing and bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/draw/draw.h"
#include "core/platform.h"
#include "core/tests/progress_probe.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {

std::vector<PolygonSpan> Spans(std::vector<DoublePoint> pts)
{
    PolygonScanData d;
    std::vector<PolygonSpan> s;
    EXPECT_EQ(BuildPolygonScanlines(d, uint32_t(pts.size()), pts.data(), s), 0u);
    return s;
}

struct Img {
    uint32_t w, h, ch, stride;
    std::vector<uint8_t> px;
    Img(uint32_t w_, uint32_t h_, uint32_t c, uint8_t fill = 0, uint32_t pad = 0)
        : w(w_), h(h_), ch(c), stride(w_ * c + pad), px(size_t(stride) * h_, fill)
    {
    }
    uint8_t& at(uint32_t x, uint32_t y, uint32_t c = 0) { return px[size_t(y) * stride + x * ch + c]; }
};

RGBOOL Fill(Img& im, const std::vector<RGDoublePoint>& p, uint32_t colour, uint32_t flags = 0, double opacity = 1.0)
{
    return _rg6_PolygonFillImage(im.px.data(), im.w, im.h, im.ch, im.stride, p.data(), uint32_t(p.size()), nullptr, 0,
                                 0, 0, colour, opacity, nullptr, 0, flags);
}

}  // namespace

TEST(PolygonScan, SquareIsHalfOpenInRowsAndClosedInColumns)
{
    const auto s = Spans({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_EQ(s.size(), 10u);
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(s[y].row, y);
        EXPECT_EQ(s[y].xLeft, 0);
        EXPECT_EQ(s[y].xRight, 10);
    }
}

TEST(PolygonScan, SpanRulesTable)
{
    // A triangle with a horizontal edge: that edge takes no part.
    auto t = Spans({{0, 0}, {8, 0}, {4, 8}});
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[0].row, 0);
    EXPECT_DOUBLE_EQ(t[0].xLeftExact, 0.25);
    EXPECT_DOUBLE_EQ(t[0].xRightExact, 7.75);
    // Less than one row centre high: no spans.
    EXPECT_TRUE(Spans({{0, 2.6}, {9, 2.6}, {9, 3.4}, {0, 3.4}}).empty());
    // A crossing at -0.7 truncates to 0.
    auto neg = Spans({{-0.7, 0}, {3, 0}, {3, 1}, {-0.7, 1}});
    ASSERT_EQ(neg.size(), 1u);
    EXPECT_EQ(neg[0].xLeft, 0);
    // One vertex: nothing; two: a one-pixel span on every row the segment crosses.
    EXPECT_TRUE(Spans({{3, 3}}).empty());
    auto seg = Spans({{2.5, 0}, {2.5, 4}});
    ASSERT_EQ(seg.size(), 4u);
    for (const auto& sp : seg) {
        EXPECT_EQ(sp.xLeft, 2);
        EXPECT_EQ(sp.xRight, 2);
    }
    // Self-intersecting (a bow tie): crossings pair even-odd.
    auto bow = Spans({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    for (const auto& sp : bow) EXPECT_LE(sp.xLeft, sp.xRight);
    ASSERT_FALSE(bow.empty());
    EXPECT_EQ(bow[0].row, 0);
    EXPECT_EQ(bow[1].row, 0);  // two spans on the top row
}

TEST(PolygonScan, ExportArraysAndErrors)
{
    const RGDoublePoint sq[4] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    uint32_t* rows = nullptr;
    double *l = nullptr, *r = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(_rg6_GetPolygonScanlineArray(sq, 4, &rows, &l, &r, &n));
    ASSERT_EQ(n, 3u);
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(rows[i], i);
        EXPECT_EQ(l[i], 0.0);
        EXPECT_EQ(r[i], 4.0);
    }
    for (void* b : {static_cast<void*>(rows), static_cast<void*>(l), static_cast<void*>(r)}) plat::GlobalFreeBlock(b);
    // No vertices: 5, with the (empty) blocks handed out all the same.
    EXPECT_FALSE(_rg6_GetPolygonScanlineArray(sq, 0, &rows, &l, &r, &n));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(n, 0u);
    for (void* b : {static_cast<void*>(rows), static_cast<void*>(l), static_cast<void*>(r)}) plat::GlobalFreeBlock(b);
    EXPECT_FALSE(_rg6_GetPolygonScanlineArray(sq, 4, nullptr, &l, &r, &n));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Rows near the 32-bit limits: refused at once instead of walking billions of rows.
    const RGDoublePoint tall[3] = {{0, -2147483000.0}, {5, 2147483000.0}, {-5, 0}};
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(_rg6_GetPolygonScanlineArray(tall, 3, &rows, &l, &r, &n));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    const RGDoublePoint nan[3] = {{0, 0}, {NAN, 1}, {3, 3}};
    EXPECT_FALSE(_rg6_GetPolygonScanlineArray(nan, 3, &rows, &l, &r, &n));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    for (void* b : {static_cast<void*>(rows), static_cast<void*>(l), static_cast<void*>(r)}) plat::GlobalFreeBlock(b);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST(PolygonFill, OutsideNothingCrossingOnlyInside)
{
    struct Case {
        std::vector<RGDoublePoint> p;
        size_t expected;
    } cases[] = {
        {{{-20, 2}, {-10, 2}, {-10, 6}}, 0},               // left
        {{{30, 2}, {40, 2}, {40, 6}}, 0},                  // right
        {{{2, -20}, {6, -20}, {6, -10}}, 0},               // above
        {{{2, 30}, {6, 30}, {6, 40}}, 0},                  // below
        {{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, 6 * 5},     // crossing the corner: rows 0..4, columns 0..5
        {{{-1e9, -1e9}, {1e9, -1e9}, {1e9, 1e9}, {-1e9, 1e9}}, 16 * 12},  // huge: the whole image
        {{{-2147483648.0, 0}, {2147483647.0, 0}, {2147483647.0, 1}, {-2147483648.0, 1}}, 16},  // near 2^31
    };
    for (const Case& c : cases) {
        Img im(16, 12, 1, 0, 3);
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(Fill(im, c.p, 200));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
        size_t n = 0;
        for (uint32_t y = 0; y < im.h; ++y) {
            for (uint32_t x = 0; x < im.w; ++x) n += im.at(x, y) == 200;
            for (uint32_t k = im.w; k < im.stride; ++k) EXPECT_EQ(im.px[y * im.stride + k], 0) << "padding";
        }
        EXPECT_EQ(n, c.expected);
    }
}

TEST(PolygonFill, ColourBytesBlendPaletteAndSwap)
{
    const std::vector<RGDoublePoint> sq = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    Img rgb(4, 4, 3);
    ASSERT_TRUE(Fill(rgb, sq, 0x030201));
    EXPECT_EQ(rgb.at(1, 1, 0), 1);
    EXPECT_EQ(rgb.at(1, 1, 2), 3);
    ASSERT_TRUE(Fill(rgb, sq, 0x030201, 2));
    EXPECT_EQ(rgb.at(1, 1, 0), 3);
    Img rgba(4, 4, 4, 100);
    ASSERT_TRUE(Fill(rgba, sq, 0xC8C8C8C8, 1, 0.5));  // 100 -> 50 + 100
    EXPECT_EQ(rgba.at(0, 0, 3), 150);
    EXPECT_EQ(rgba.at(3, 3, 0), 100);
    // One channel with a palette: the blended colour snaps to the nearest entry.
    RGBQuad pal[3] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}};
    Img idx(4, 4, 1, 0);
    ASSERT_TRUE(_rg6_PolygonFillImage(idx.px.data(), 4, 4, 1, 4, sq.data(), 4, nullptr, 0, 0, 0, 1, 0.5, pal, 3, 1));
    EXPECT_EQ(idx.at(1, 1), 2);
    // Blending with a pattern, a zero-width pattern, fewer than three points, two channels: 5.
    const uint8_t pat[4] = {1, 2, 3, 4};
    EXPECT_FALSE(_rg6_PolygonFillImage(idx.px.data(), 4, 4, 1, 4, sq.data(), 4, pat, 2, 2, 2, 0, 1, nullptr, 0, 1));
    EXPECT_FALSE(_rg6_PolygonFillImage(idx.px.data(), 4, 4, 1, 4, sq.data(), 4, pat, 0, 2, 2, 0, 1, nullptr, 0, 0));
    for (uint32_t n : {0u, 1u, 2u}) {
        EXPECT_FALSE(_rg6_PolygonFillImage(idx.px.data(), 4, 4, 1, 4, sq.data(), n, nullptr, 0, 0, 0, 0, 1, nullptr,
                                           0, 0));
        EXPECT_EQ(_rg6_GetLastError(), 5u);
    }
    EXPECT_FALSE(_rg6_PolygonFillImage(idx.px.data(), 2, 4, 2, 4, sq.data(), 4, nullptr, 0, 0, 0, 0, 1, nullptr, 0, 0));
    EXPECT_FALSE(_rg6_PolygonFillImage(nullptr, 4, 4, 1, 4, sq.data(), 4, nullptr, 0, 0, 0, 0, 1, nullptr, 0, 0));
}

TEST(PolygonFill, PatternLinesUpWithFirstRowAndBoundingBox)
{
    // 2 x 2 pattern {10, 11 / 20, 21}; the polygon starts at x = 3, y = 2.
    const uint8_t pat[4] = {10, 11, 20, 21};
    const std::vector<RGDoublePoint> sq = {{3, 2}, {6, 2}, {6, 5}, {3, 5}};
    Img im(8, 8, 1);
    ASSERT_TRUE(_rg6_PolygonFillImage(im.px.data(), 8, 8, 1, 8, sq.data(), 4, pat, 2, 2, 2, 0, 1, nullptr, 0, 0));
    EXPECT_EQ(im.at(3, 2), 10);
    EXPECT_EQ(im.at(4, 2), 11);
    EXPECT_EQ(im.at(3, 3), 20);
    EXPECT_EQ(im.at(5, 4), 10);  // the third row starts the pattern again
    EXPECT_EQ(im.at(6, 4), 11);
}

TEST(PolygonFill, SixteenBitAndOneBitCoverTheSamePixels)
{
    const std::vector<RGDoublePoint> tri = {{1.3, 0.2}, {29.6, 5.1}, {7.2, 14.9}};
    Img ref(32, 16, 1);
    ASSERT_TRUE(Fill(ref, tri, 1));
    std::vector<uint16_t> w16(32 * 16 * 3, 1000);
    const uint16_t colour[4] = {3000, 2000, 1000, 0};
    ASSERT_TRUE(_rg6_PolygonFillImage_16(w16.data(), 32, 16, 3, 32 * 3, tri.data(), 3, colour, 0.5, 1));
    std::vector<uint8_t> bits(16 * 5, 0);  // 5-byte rows: wider than 32 bits need
    ASSERT_TRUE(_rg6_PolygonFill1Bit(bits.data(), 32, 16, 5, tri.data(), 3, 1, 0));
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const bool in = ref.at(x, y) == 1;
            EXPECT_EQ((bits[y * 5 + x / 8] >> (7 - x % 8)) & 1, in ? 1 : 0) << x << "," << y;
            EXPECT_EQ(w16[(y * 32 + x) * 3], in ? 2000 : 1000);
            EXPECT_EQ(w16[(y * 32 + x) * 3 + 2], in ? 1000 : 1000);
        }
    for (uint32_t y = 0; y < 16; ++y) EXPECT_EQ(bits[y * 5 + 4], 0);
}

TEST(PolygonFill, OneBitProgressCancels)
{
    const std::vector<RGDoublePoint> sq = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    std::vector<uint8_t> bits(8 * 2, 0);
    ProgressProbe probe;
    probe.stopAt = 3;
    probe.Install();
    EXPECT_FALSE(_rg6_PolygonFill1Bit(bits.data(), 16, 8, 2, sq.data(), 4, 1, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    ProgressProbe::Remove();
    ASSERT_EQ(probe.calls.size(), 4u);
    EXPECT_EQ(probe.calls[0], std::make_pair(0u, 8u));
    EXPECT_EQ(bits[4 * 2], 0);  // rows after the cancel stay clear
}

TEST(PolygonFill, AntialiasedEdgesAndEmptyBounds)
{
    // The mask is supersampled over the clamped bounds and reduced to one value per pixel:
    // the inside is covered, the outside untouched, the slanted edge in between.
    Img im(20, 20, 3, 0);
    const std::vector<RGDoublePoint> tri = {{4, 4}, {16, 4}, {4, 16}};
    ASSERT_TRUE(Fill(im, tri, 0xFFFFFF, 4));
    EXPECT_EQ(im.at(6, 6, 0), 255);
    EXPECT_EQ(im.at(15, 15, 0), 0);
    EXPECT_EQ(im.at(2, 2, 0), 0);
    size_t partial = 0;
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 20; ++x) partial += im.at(x, y, 0) > 0 && im.at(x, y, 0) < 255;
    EXPECT_GT(partial, 5u);
    Img im16(20, 20, 1, 7);
    ASSERT_TRUE(Fill(im16, tri, 255, 4 | 8));
    EXPECT_EQ(im16.at(6, 6), 255);
    EXPECT_EQ(im16.at(15, 15), 7);
    // Zero height after clamping (wholly above the image): success, nothing drawn.
    Img flat(10, 10, 1, 9);
    ASSERT_TRUE(Fill(flat, {{2, -8}, {7, -8}, {7, -3}}, 255, 4));
    for (uint8_t v : flat.px) ASSERT_EQ(v, 9);
}

TEST(PolygonFill, ManyVerticesBoundedAndTooManyRefused)
{
    // A circle of a million vertices fills like its few-vertex self.
    const uint32_t n = 1000000;
    std::vector<RGDoublePoint> circle(n);
    for (uint32_t i = 0; i < n; ++i)
        circle[i] = {50 + 40 * std::cos(2 * M_PI * i / n), 50 + 40 * std::sin(2 * M_PI * i / n)};
    Img im(100, 100, 1);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(Fill(im, circle, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    size_t count = 0;
    for (uint8_t v : im.px) count += v;
    EXPECT_NEAR(double(count), M_PI * 40 * 40, 200.0);
    // More vertices than any caller has: refused before anything is read.
    EXPECT_FALSE(_rg6_PolygonFillImage(im.px.data(), 100, 100, 1, 100, circle.data(), 0xFFFFFFFFu, nullptr, 0, 0, 0,
                                       1, 1, nullptr, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}
