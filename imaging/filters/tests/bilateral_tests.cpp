// The bilateral filter export: the window rule, the errors, the empty channel
// set (refused on the pool, accepted on the calling thread), pooled jobs and
// progress. bilateral_crosscheck compares the kernels with a transcription.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/pool.h"
#include "core/tests/progress_probe.h"
#include "rastergem.h"
#include "rastergem_bilateral.h"

namespace {
uint32_t LastError() { return _rg6_GetLastError(); }
}  // namespace

TEST(BilateralExport, WindowsErrorsAndTheEmptyChannelSet)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    _rg6_SetWorkerThreadCount(4);
    std::mt19937 rng(30);
    std::vector<uint8_t> in(9 * 7 * 3), a(in.size(), 1), b(in.size(), 1);
    for (auto& v : in) v = uint8_t(rng());
    ASSERT_TRUE(_rg6_BilateralFilterImage(in.data(), 9, 7, 3, 27, a.data(), 27, 4, 0, 40.0, 7));
    ASSERT_TRUE(_rg6_BilateralFilterImage(in.data(), 9, 7, 3, 27, b.data(), 27, 5, 0, 40.0, 7 | 0x100000));
    EXPECT_EQ(a, b);  // 4 acts as 5; the pooled jobs equal the calling thread
    EXPECT_FALSE(_rg6_BilateralFilterImage(in.data(), 9, 7, 3, 27, a.data(), 27, 8, 0, 40.0, 7));  // 9 > height
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_BilateralFilterImage(in.data(), 9, 7, 3, 27, a.data(), 27, 3, 0, 0.0, 7));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_BilateralFilterImage(nullptr, 9, 7, 3, 27, a.data(), 27, 3, 0, 1.0, 7));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_BilateralFilterImage(in.data(), 9, 7, 9, 81, a.data(), 81, 3, 0, 1.0, 7));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_BilateralFilterImage(in.data(), 9, 7, 3, 26, a.data(), 27, 3, 0, 1.0, 7));
    EXPECT_EQ(LastError(), 5u);
    // No channel bit: the pool has no job to run (5); the calling thread does nothing and succeeds.
    std::vector<uint8_t> untouched(in.size(), 9);
    if (Rastergem::UseWorkerPool(0)) {
        EXPECT_FALSE(_rg6_BilateralFilterImage(in.data(), 9, 7, 3, 27, untouched.data(), 27, 3, 0, 1.0, 0));
        EXPECT_EQ(LastError(), 5u);
    }
    EXPECT_TRUE(_rg6_BilateralFilterImage(in.data(), 9, 7, 3, 27, untouched.data(), 27, 3, 0, 1.0, 0x100000));
    EXPECT_EQ(untouched, std::vector<uint8_t>(in.size(), 9));
    // A negative sigma gives zero weights for types 1 to 3: every output is its input.
    std::vector<uint16_t> w16(5 * 5, 0), o16(25, 1);
    for (size_t i = 0; i < w16.size(); ++i) w16[i] = uint16_t(i * 1000);
    ASSERT_TRUE(_rg6_BilateralFilterImage(w16.data(), 5, 5, 1, 5, o16.data(), 5, 3, 3, -2.0, 0x201));
    EXPECT_EQ(o16, w16);
}

TEST(BilateralExport, ProgressOnTheCallingThread)
{
    std::vector<uint8_t> in(8 * 6 * 2, 50), out(in.size(), 0);
    ProgressProbe probe;
    probe.stopAt = 2;
    probe.Install();
    EXPECT_FALSE(_rg6_BilateralFilterImage(in.data(), 8, 6, 2, 16, out.data(), 16, 3, 0, 5.0, 0x100003));
    EXPECT_EQ(LastError(), 14u);
    EXPECT_EQ(probe.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 6}, {1, 6}, {2, 6}}));
    EXPECT_EQ(out[2 * 16], 50);  // rows before the answer stay written
    EXPECT_EQ(out[3 * 16], 0);
    // The separable kernel reports channels.
    probe.calls.clear();
    probe.stopAt = 100;
    ASSERT_TRUE(_rg6_BilateralFilterImage(in.data(), 8, 6, 2, 16, out.data(), 16, 3, 0, 5.0, 0x100103));
    EXPECT_EQ(probe.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {1, 2}}));
    ProgressProbe::Remove();
}
