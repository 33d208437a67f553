// 1-bit resize exports: the worked cases, refusals, pooled bands, cancellation.
// Pixel values of the general paths are checked against numpy in onebit_check.py.
#include <gtest/gtest.h>

#include <vector>

#include "rastergem_geometry.h"
#include "geometry/tests/geo_test_util.h"

namespace {
constexpr uint32_t kNoPool = 0x100000;

std::vector<uint8_t> Grey(const std::vector<uint8_t>& bits, uint32_t iw, uint32_t ih, uint32_t is, uint32_t ow,
                          uint32_t oh, uint32_t method, uint32_t flags, uint32_t* err = nullptr)
{
    std::vector<uint8_t> out(size_t(ow) * oh, 77);
    const uint32_t ok = _rg6_ResizeImage1To8Gray(bits.data(), iw, ih, is, out.data(), ow, oh, ow, method, flags);
    const uint32_t e = _rg6_GetLastError();
    EXPECT_EQ(ok != 0, e == 0);
    if (err) *err = e;
    return out;
}
}  // namespace

TEST(OneBitToGrey, FastPathWorkedCases)
{
    // 2x2 blocks with two and one set bits (stride 1, output 4 wide).
    // Block 0 holds two set bits, block 1 one, blocks 2 and 3 none.
    const std::vector<uint8_t> two = {0xE0, 0x00};
    EXPECT_EQ(Grey(two, 8, 2, 1, 4, 1, 14, 0), (std::vector<uint8_t>{128, 192, 255, 255}));
    EXPECT_EQ(Grey(two, 8, 2, 1, 4, 1, 14, 1), (std::vector<uint8_t>{128, 64, 0, 0}));
    // 4x4 block with 8 set bits: 127 (set is black) or 128 (set is white).
    const std::vector<uint8_t> half = {0xF0, 0xF0, 0x00, 0x00};
    EXPECT_EQ(Grey(half, 8, 4, 1, 2, 1, 14, 0), (std::vector<uint8_t>{127, 255}));
    EXPECT_EQ(Grey(half, 8, 4, 1, 2, 1, 14, 1), (std::vector<uint8_t>{128, 0}));
    // 8:1 of 0xFF over two rows: 255 x 16 / 16.
    const std::vector<uint8_t> full = {0xFF, 0xFF};
    EXPECT_EQ(Grey(full, 8, 2, 1, 1, 1, 14, 0), std::vector<uint8_t>{0});
    EXPECT_EQ(Grey(full, 8, 2, 1, 1, 1, 14, 1), std::vector<uint8_t>{255});
}

TEST(OneBitToOneBit, WorkedCasesAndTails)
{
    // Exactly half covered with threshold 128: v = 127.5 truncates to 127, bit clear.
    const std::vector<uint8_t> half = {0x80};
    uint8_t out = 0x7F;
    ASSERT_TRUE(_rg6_ResizeImage1(half.data(), 2, 1, 1, &out, 1, 1, 1, 128, 14, 0));
    EXPECT_EQ(out, 0x7F) << "the cleared bit and the untouched tail";
    ASSERT_TRUE(_rg6_ResizeImage1(half.data(), 2, 1, 1, &out, 1, 1, 1, 126, 14, 0));
    EXPECT_EQ(out, 0xFF);
    // Same size bilinear keeps every bit and clears the tail; all-set areas stay set.
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(2 * 9, 3);
    std::vector<uint8_t> o(2 * 9, 0xFF);
    ASSERT_TRUE(_rg6_ResizeImage1(src.data(), 13, 9, 2, o.data(), 13, 9, 2, 0, 16, kNoPool));
    for (size_t i = 0; i < o.size(); ++i) EXPECT_EQ(o[i], i % 2 ? (src[i] & 0xF8) : src[i]) << i;
    const std::vector<uint8_t> ones(4 * 10, 0xFF);
    std::vector<uint8_t> big(7 * 23, 0);
    ASSERT_TRUE(_rg6_ResizeImage1(ones.data(), 32, 10, 4, big.data(), 50, 23, 7, 0, 16, kNoPool));
    for (uint32_t y = 0; y < 23; ++y) {
        for (int b = 0; b < 6; ++b) EXPECT_EQ(big[y * 7 + b], 0xFF);
        EXPECT_EQ(big[y * 7 + 6], 0xC0);
    }
}

TEST(OneBitResize, Refusals)
{
    uint8_t a[64] = {}, b[64] = {};
    struct Case {
        bool grey;
        const uint8_t* in;
        uint8_t* out;
        uint32_t iw, ih, is, ow, oh, os, method, error;
    } cases[] = {
        {false, a, b, 16, 4, 2, 8, 2, 1, 14, 0},
        {false, a, b, 16, 4, 2, 8, 2, 1, 15, 5},   // not one of the two methods
        {false, a, b, 16, 4, 2, 8, 2, 1, 18, 5},
        {false, a, b, 8, 4, 1, 16, 2, 2, 14, 5},   // coverage only reduces
        {false, a, b, 17, 4, 2, 8, 2, 1, 16, 5},   // input stride below a row
        {false, a, b, 16, 4, 2, 9, 2, 1, 16, 5},   // output stride below a row
        {false, nullptr, b, 16, 4, 2, 8, 2, 1, 16, 5},
        {false, a, a, 16, 4, 2, 8, 2, 1, 16, 5},   // same memory
        {false, a, b, 0, 4, 2, 8, 2, 1, 16, 5},
        {true, a, b, 16, 4, 2, 8, 2, 8, 13, 0},
        {true, a, b, 16, 4, 2, 8, 2, 8, 17, 5},
        {true, a, b, 16, 4, 2, 8, 2, 7, 16, 5},    // grey output stride below a row
        {true, a, b, 8, 4, 1, 16, 2, 16, 14, 5},
        {true, a, b, 8, 4, 1, 2, 4, 2, 8, 68},     // two columns are narrower than the Lanczos support
        {true, a, b, 0xFFFFFFF8u, 1, 0x1FFFFFF0u, 1, 1, 1, 16, 5},  // input row beyond its stride
    };
    for (const Case& c : cases) {
        const uint32_t ok = c.grey ? _rg6_ResizeImage1To8Gray(c.in, c.iw, c.ih, c.is, c.out, c.ow, c.oh, c.os, c.method, 0)
                                   : _rg6_ResizeImage1(c.in, c.iw, c.ih, c.is, c.out, c.ow, c.oh, c.os, 128, c.method, 0);
        EXPECT_EQ(_rg6_GetLastError(), c.error) << c.grey << " " << c.iw << "x" << c.ih << " method " << c.method;
        EXPECT_EQ(ok != 0, c.error == 0);
    }
}

TEST(OneBitResize, PooledBandsEqualSingleThreaded)
{
    geotest::ThreadsPerJob four(4);
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(12 * 90, 4);
    for (auto [ow, oh] : {std::pair<uint32_t, uint32_t>{150, 200}, {40, 31}, {95, 90}}) {
        const uint32_t os = (ow + 7) / 8;
        std::vector<uint8_t> one(size_t(os) * oh, 1), pooled(size_t(os) * oh, 2);
        ASSERT_TRUE(_rg6_ResizeImage1(src.data(), 95, 90, 12, one.data(), ow, oh, os, 0, 16, kNoPool));
        ASSERT_TRUE(_rg6_ResizeImage1(src.data(), 95, 90, 12, pooled.data(), ow, oh, os, 0, 16, 0));
        EXPECT_EQ(one, pooled) << ow << "x" << oh;
        // The filter path's column bands too.
        EXPECT_EQ(Grey(src, 95, 90, 12, ow, oh, 5, 1 | kNoPool), Grey(src, 95, 90, 12, ow, oh, 5, 1));
        if (ow > 95 || oh > 90) continue;
        // Coverage to bits and to grey in row bands, each with its own row weights.
        ASSERT_TRUE(_rg6_ResizeImage1(src.data(), 95, 90, 12, one.data(), ow, oh, os, 100, 14, kNoPool));
        ASSERT_TRUE(_rg6_ResizeImage1(src.data(), 95, 90, 12, pooled.data(), ow, oh, os, 100, 14, 0));
        EXPECT_EQ(one, pooled) << "coverage " << ow << "x" << oh;
        EXPECT_EQ(Grey(src, 95, 90, 12, ow, oh, 14, kNoPool), Grey(src, 95, 90, 12, ow, oh, 14, 0));
    }
    // The exact-factor reductions: 2x, 4x and 8x (rows in blocks of 3).
    const std::vector<uint8_t> page = geotest::Noise<uint8_t>(16 * 96, 5);
    for (auto [ow, oh] : {std::pair<uint32_t, uint32_t>{64, 48}, {32, 24}, {16, 32}})
        for (uint32_t white : {0u, 1u})
            EXPECT_EQ(Grey(page, 128, 96, 16, ow, oh, 14, white | kNoPool), Grey(page, 128, 96, 16, ow, oh, 14, white))
                << ow << "x" << oh;
}

TEST(OneBitResize, CancelGivesFourteen)
{
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(8 * 64, 5);
    std::vector<uint8_t> out(64 * 64);
    for (uint32_t m : {5u, 14u, 16u}) {
        geotest::ProgressStopper stop(2);
        EXPECT_FALSE(_rg6_ResizeImage1To8Gray(src.data(), 64, 64, 8, out.data(), 20, 21, 20, m, kNoPool));
        EXPECT_EQ(_rg6_GetLastError(), 14u) << m;
    }
    for (uint32_t m : {14u, 16u}) {
        geotest::ProgressStopper stop(2);
        EXPECT_FALSE(_rg6_ResizeImage1(src.data(), 64, 64, 8, out.data(), 20, 21, 3, 128, m, kNoPool));
        EXPECT_EQ(_rg6_GetLastError(), 14u) << m;
    }
}

// The bytes the DLL's test expects for the same fixture (61 x 40, stride 8).
TEST(OneBitResize, PinnedFixtureHashes)
{
    std::vector<uint8_t> src(8 * 40);
    uint32_t s = 12345;
    for (auto& b : src) s = s * 1103515245u + 12345u, b = uint8_t(s >> 16);
    auto fnv = [](const std::vector<uint8_t>& v) {
        uint32_t h = 2166136261u;
        for (uint8_t b : v) h = (h ^ b) * 16777619u;
        return h;
    };
    const std::pair<uint32_t, uint32_t> grey[] = {{1, 0xeea63d59}, {5, 0x897de3e1}, {8, 0xa04fd81b},
                                                  {13, 0x772695bc}, {14, 0x3ab74655}, {16, 0x1daba724}};
    for (auto [m, h] : grey) EXPECT_EQ(fnv(Grey(src, 61, 40, 8, 23, 17, m, 1)), h) << m;
    for (auto [m, h] : {std::pair<uint32_t, uint32_t>{14, 0x647f68d7}, {16, 0x284acf1b}}) {
        std::vector<uint8_t> out(3 * 17, 0xA5);
        ASSERT_TRUE(_rg6_ResizeImage1(src.data(), 61, 40, 8, out.data(), 23, 17, 3, 100, m, 0));
        EXPECT_EQ(fnv(out), h) << m;
    }
}

// Coverage to grey (both polarities) and to bits at reductions of several
// ratios, pooled and on one thread, recorded before the rows were rewritten.
TEST(OneBitResize, PinnedCoverageBytes)
{
    geotest::ThreadsPerJob threads(3);
    const uint32_t iw = 203, ih = 157, is = 27;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(size_t(is) * ih, 31);
    auto fnv = [](const std::vector<uint8_t>& v) {
        uint32_t h = 2166136261u;
        for (uint8_t b : v) h = (h ^ b) * 16777619u;
        return h;
    };
    const struct {
        uint32_t ow, oh, grey0, grey1, bits;
    } cases[] = {{67, 52, 0xf5110ac0, 0x17953dfe, 0x5b086c69},  {101, 78, 0xad296f93, 0x607e69b2, 0x82743954},
                 {29, 11, 0x10a003bf, 0x657656ad, 0x505edfc6},  {202, 157, 0xa9ff0d0f, 0x3f0fc79b, 0x57360eae},
                 {1, 1, 0x850b939f, 0xfb0c4d61, 0x35dae2b5},    {200, 3, 0x1a3fa80f, 0xe64410ab, 0x8d7a775d}};
    for (const auto& c : cases)
        for (uint32_t pool : {kNoPool, 0u}) {
            const uint32_t g0 = fnv(Grey(src, iw, ih, is, c.ow, c.oh, 14, pool));
            const uint32_t g1 = fnv(Grey(src, iw, ih, is, c.ow, c.oh, 14, pool | 1));
            const uint32_t os = (c.ow + 7) / 8 + 1;
            std::vector<uint8_t> bits(size_t(os) * c.oh, 0x5A);
            ASSERT_TRUE(_rg6_ResizeImage1(src.data(), iw, ih, is, bits.data(), c.ow, c.oh, os, 90, 14, pool));
            const uint32_t b = fnv(bits);
            EXPECT_EQ(g0, c.grey0) << c.ow << " x " << c.oh;
            EXPECT_EQ(g1, c.grey1) << c.ow << " x " << c.oh;
            EXPECT_EQ(b, c.bits) << c.ow << " x " << c.oh;
        }
}
