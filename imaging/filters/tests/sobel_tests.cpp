// Sobel gradient: the defining values, the widest magnitude, the argument
// errors, progress and pooled bands. sobel_crosscheck compares with OpenCV.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/library.h"
#include "core/pool.h"
#include "core/tests/progress_probe.h"
#include "filters/sobel.h"
#include "filters/tests/sobel_pins.h"
#include "rastergem.h"
#include "rastergem_sobel.h"

namespace {
uint32_t LastError() { return _rg6_GetLastError(); }
}  // namespace

TEST(Sobel, StepEdgeAndLargestMagnitude)
{
    // A vertical step 0 | 255: gx = 4 x 255 at the edge columns, gy = 0.
    std::vector<uint8_t> img(6 * 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 3; x < 6; ++x) img[y * 6 + x] = 255;
    std::vector<uint16_t> out(24, 7);
    ASSERT_TRUE(_rg6_SobelFilter(img.data(), 6, 4, 1, 6, out.data(), 6, 1));
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(out[y * 6 + x], x == 2 || x == 3 ? 1020 : 0) << x << "," << y;
    // The largest 8-bit magnitude, |gx| = 510 and |gy| = 1020: 1140.
    const uint8_t corner[9] = {0, 0, 0, 0, 0, 255, 255, 255, 255};
    std::vector<uint16_t> o9(9);
    ASSERT_TRUE(_rg6_SobelFilter(corner, 3, 3, 1, 3, o9.data(), 3, 1));
    EXPECT_EQ(o9[4], 1140);
    // One pixel: every neighbour is itself.
    const double one = 5.0;
    double m = -1;
    ASSERT_TRUE(_rg6_SobelFilter(&one, 1, 1, 1, 1, &m, 1, 0x401));
    EXPECT_EQ(m, 0.0);
}

TEST(Sobel, ColourModeAndErrors)
{
    std::vector<uint16_t> img(5 * 5 * 3, 1000);
    for (uint32_t y = 0; y < 5; ++y) img[(y * 5 + 4) * 3] = 1003;  // channel 0 steps by 3 at the right edge
    std::vector<uint32_t> o32(25);
    ASSERT_TRUE(_rg6_SobelFilter(img.data(), 5, 5, 3, 15, o32.data(), 5, 0x300));
    EXPECT_EQ(o32[2 * 5 + 3], 4u);  // gx sum 12, / 3
    EXPECT_EQ(o32[2 * 5 + 1], 0u);
    std::vector<uint8_t> small(2 * 2 * 3);
    std::vector<uint16_t> so(4);
    EXPECT_FALSE(_rg6_SobelFilter(small.data(), 2, 2, 3, 6, so.data(), 2, 0x100));  // below 3 x 3
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_SobelFilter(img.data(), 5, 5, 2, 10, o32.data(), 5, 0x300));  // colour needs 3 or 4
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_SobelFilter(nullptr, 5, 5, 3, 15, o32.data(), 5, 0x201));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_SobelFilter(img.data(), 5, 0, 3, 15, o32.data(), 5, 0x201));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_SobelFilter(img.data(), 5, 5, 9, 45, o32.data(), 45, 0x201));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_SobelFilter(img.data(), 5, 5, 3, 14, o32.data(), 15, 0x201));  // stride below a row
    EXPECT_EQ(LastError(), 5u);
}

TEST(Sobel, PooledBandsEqualTheCallingThreadAndProgress)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    _rg6_SetWorkerThreadCount(4);
    const uint32_t w = 33, h = 120;
    std::mt19937 rng(4);
    std::vector<uint8_t> img(size_t(w) * h * 4);
    for (auto& v : img) v = uint8_t(rng());
    for (uint32_t flags : {0xFu, 0x5u, 0x100u}) {
        const size_t n = flags & 0x100 ? size_t(w) * h : img.size();
        const uint32_t os = flags & 0x100 ? w : w * 4;
        std::vector<uint16_t> pooled(n, 3), single(n, 3);
        ASSERT_TRUE(_rg6_SobelFilter(img.data(), w, h, 4, w * 4, pooled.data(), os, flags));
        ASSERT_TRUE(_rg6_SobelFilter(img.data(), w, h, 4, w * 4, single.data(), os, flags | 0x100000));
        EXPECT_EQ(pooled, single) << flags;
    }
    // Rows report on the calling thread; a 0 answer stops with 14, earlier rows written.
    ProgressProbe probe;
    probe.stopAt = 2;
    probe.Install();
    std::vector<uint16_t> out(img.size(), 3);
    EXPECT_FALSE(_rg6_SobelFilter(img.data(), w, h, 4, w * 4, out.data(), w * 4, 0x10000F));
    EXPECT_EQ(LastError(), 14u);
    EXPECT_EQ(probe.calls.size(), 3u);
    EXPECT_NE(out[2 * w * 4], 3);
    EXPECT_EQ(out[3 * w * 4 + 1], 3);
    ProgressProbe::Remove();
}

// The pinned bytes with and without the AVX2 rows, on one thread and in bands.
TEST(Sobel, BytesArePinned)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    const uint32_t saved = Rastergem::SimdFlags();
    for (const sobel_pins::Pin& p : sobel_pins::kPins) {
        for (bool simd : {true, false}) {
            Rastergem::SetSimdFlags(simd ? saved : 0);
            for (uint32_t threads : {0u, 6u}) {
                if (threads) _rg6_SetWorkerThreadCount(threads);
                const uint64_t hash = sobel_pins::Run(_rg6_SobelFilter, p, threads ? 0 : 0x100000);
                EXPECT_EQ(hash, p.hash) << std::hex << "0x" << hash << std::dec << " channels " << p.ch << " flags 0x"
                                        << std::hex << p.flags << std::dec << " threads " << threads << " simd "
                                        << simd;
            }
        }
    }
    Rastergem::SetSimdFlags(saved);
}
