// Process-wide settings, processor features, version text, byte swaps and the static tables.
#include <gtest/gtest.h>

#include <cstring>

#include "core/frame.h"
#include "core/library.h"
#include "core/static_tables.h"
#include "rastergem.h"

using namespace Rastergem;

namespace {
// Keeps the process-wide word as it was for the tests that follow.
class SimdWordGuard {
public:
    SimdWordGuard() : saved_(SimdFlags()) {}
    // Runs on every way out of a test, including the early return of a failed ASSERT.
    ~SimdWordGuard() { SetSimdFlags(saved_); }

private:
    uint32_t saved_;
};
}  // namespace

// Both setters cap at 255, but the pool size has a floor of 2 and the count a floor of 1: an input
// of 0 gives 2 and 1. Each returns the value it settled on, which must match the stored one.
TEST(WorkerSettings, PoolSizeAndCountAreClamped)
{
    struct Case {
        uint32_t in, size, count;
    } cases[] = {
        {0, 2, 1}, {1, 2, 1}, {2, 2, 2}, {3, 3, 3}, {254, 254, 254}, {255, 255, 255}, {1000, 255, 255}, {0xFFFFFFFFu, 255, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_rg6_SetWorkerThreadPoolSize(c.in), c.size) << c.in;
        EXPECT_EQ(Settings().poolSize.load(), c.size);
        EXPECT_EQ(_rg6_SetWorkerThreadCount(c.in), c.count) << c.in;
        EXPECT_EQ(Settings().threadsPerJob.load(), c.count);
    }
    // The settings belong to the process, so the test ends by leaving moderate values for those
    // that follow.
    _rg6_SetWorkerThreadPoolSize(8);
    _rg6_SetWorkerThreadCount(4);
}

TEST(WorkerSettings, TimeoutIntervalAndDebugLevel)
{
    // A planted error shows which setters leave it alone: the two pool setters do, while the debug
    // level setter resets it to 0.
    _rg6_SetLastError(7, "x");
    _rg6_SetWorkerThreadTimeout(1);
    _rg6_SetWorkerThreadCallbackFrequency(50);
    EXPECT_EQ(_rg6_GetLastError(), 7u) << "pool settings do not clear the error";
    EXPECT_EQ(Settings().poolTimeout.load(), 1u);
    EXPECT_EQ(Settings().callbackInterval.load(), 50u);
    // A negative level is stored as given, without clamping.
    _rg6_SetDebugMessageLevel(-3);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_EQ(Settings().debugLevel.load(), -3);
    _rg6_SetWorkerThreadTimeout(0xFFFFFFFFu);
    _rg6_SetWorkerThreadCallbackFrequency(200);
    _rg6_SetDebugMessageLevel(2);
}

TEST(Simd, FeatureNumbersMapToTheirBits)
{
    SimdWordGuard guard;
    // In the rows with a bit, features up to 9 use the bit of the same number, while 20 and 24 sit
    // four lower, at 16 and 20. Numbers in the gap or beyond have none.
    struct Case {
        uint32_t feature;
        uint32_t bit;  // 99: no bit
    } cases[] = {{0, 0}, {5, 5}, {9, 9}, {10, 99}, {19, 99}, {20, 16}, {24, 20}, {25, 99}, {0xFFFFFFFFu, 99}};
    for (const Case& c : cases) {
        // With every bit set, an answer of 0 can only mean that the number has no bit. Disabling
        // feature 5 must then leave 0xFFFFFFDF, and disabling an unmapped number must change
        // nothing.
        SetSimdFlags(0xFFFFFFFFu);
        EXPECT_EQ(_rg6_GetSIMDSupport(c.feature), c.bit == 99 ? 0u : 1u) << c.feature;
        _rg6_DisableSIMDSupport(c.feature);
        EXPECT_EQ(SimdFlags(), c.bit == 99 ? 0xFFFFFFFFu : ~(1u << c.bit)) << c.feature;
        EXPECT_EQ(_rg6_GetSIMDSupport(c.feature), 0u);
    }
}

TEST(Simd, DisableAndEnableAgainstTheProcessor)
{
    SimdWordGuard guard;
    const uint32_t detected = DetectSimd();
    EXPECT_EQ(SimdFlags() & detected, detected) << "load detects every feature present";
    _rg6_DisableSIMDSupport(RG_SIMD_SSE41);
    EXPECT_EQ(_rg6_GetSIMDSupport(RG_SIMD_SSE41), 0u);
    _rg6_EnableSIMDFunctions(1);
    // Compared with the detected bit 5 and not with 1, so the test also holds on a processor
    // without the feature.
    EXPECT_EQ(_rg6_GetSIMDSupport(RG_SIMD_SSE41), (detected >> 5) & 1u) << "redetection brings it back";
    _rg6_EnableSIMDFunctions(0);
    EXPECT_EQ(SimdFlags(), 0u);
#if defined(__x86_64__)
    EXPECT_NE(detected & 0x4u, 0u) << "every x86-64 processor has SSE2";
#endif
}

TEST(Simd, KernelAvailabilityFollowsTheMaskedWord)
{
    SimdWordGuard guard;
    const uint32_t sse2 = 1u << 2, ssse3 = 1u << 4, sse41 = 1u << 5;
    // Each kind looks at its own bit. SSE2 and SSSE3 together do not enable kind 3, and SSE4.1
    // alone does not enable kind 4, although real processors with it have SSE2. Kinds 7 and -1 are
    // out of range and stay unavailable even with all bits set.
    struct Case {
        uint32_t word;
        int kind;
        bool available;
    } cases[] = {
        {0, 0, false},     {sse41, 0, true}, {sse41, 3, true},  {sse2 | ssse3, 3, false}, {sse2, 4, true},
        {sse41, 4, false}, {ssse3, 5, true}, {ssse3, 6, true},  {sse41, 6, false},       {0xFFFFFFFFu, 7, false},
        {0xFFFFFFFFu, -1, false},
    };
    for (const Case& c : cases) {
        // The word is forced, so the outcome does not depend on the machine running the test.
        SetSimdFlags(c.word);
        EXPECT_EQ(IsSimdKernelAvailable(c.kind), c.available) << "word " << c.word << " kind " << c.kind;
    }
}

TEST(Version, StrncpySemanticsOverTwentyCharacters)
{
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    _rg6_SetLastError(4, "x");
    EXPECT_TRUE(_rg6_GetRastergemVersion(buffer));
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_STREQ(buffer, "RG 6.0.4.10");
    // The text takes 11 characters, and strncpy semantics fill the remaining 9 of the 20 with
    // zeros. A caller's buffer must therefore have room for 20, not just for the text.
    for (int i = 11; i < 20; ++i) EXPECT_EQ(buffer[i], '\0') << i;
    EXPECT_EQ(buffer[20], 'x') << "nothing beyond 20 characters is written";
    EXPECT_FALSE(_rg6_GetRastergemVersion(nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(Swaps, ReverseBytesInPlace)
{
    uint32_t l = 0x11223344u;
    uint16_t s = 0xA1B2u;
    _rg6_SetLastError(7, "x");
    _rg6_SwapLong(&l);
    _rg6_SwapShort(&s);
    EXPECT_EQ(l, 0x44332211u);
    EXPECT_EQ(s, 0xB2A1u);
    EXPECT_EQ(SwapShortBytes(0x0102), 0x0201);
    EXPECT_EQ(_rg6_GetLastError(), 7u) << "swaps do not touch the error";
    // Null is accepted silently; getting past these two calls is the check.
    _rg6_SwapLong(nullptr);
    _rg6_SwapShort(nullptr);
}

TEST(StaticTables, AgreeWithTheirDefinitions)
{
    using namespace tables;
    EXPECT_EQ(kGreyPalette[77].blue, 77);
    EXPECT_EQ(kGreyPalette[77].red, 77);
    EXPECT_EQ(kGreyPalette[77].reserved, 0);
    // For j = 2 the three masks are 0x04, 0x20 and 0xFB. The cast is needed because ~ works on an
    // int and would otherwise give a negative number.
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(kBitMaskLsb[j], 1 << j);
        EXPECT_EQ(kBitMaskMsb[j], 0x80 >> j);
        EXPECT_EQ(kBitMaskLsbInverted[j], uint8_t(~(1 << j)));
    }
    struct Rev {
        uint8_t in, out;
    } revs[] = {{0x01, 0x80}, {0xF0, 0x0F}, {0xA5, 0xA5}, {0x12, 0x48}, {0x00, 0x00}};
    // 0x12 is 00010010 and reads backwards as 01001000, 0x48.
    for (const Rev& r : revs) {
        EXPECT_EQ(kBitReverse[r.in], r.out);
        EXPECT_EQ(kBitReverseInverted[r.in], uint8_t(~r.out));
    }
    // Reversing twice must give back the start for all 256 values, which covers the entries not
    // listed above.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(kBitReverse[kBitReverse[i]], i);
    struct Mask {
        int r, j;
        uint8_t mask;
    } masks[] = {{7, 0, 0xFF}, {0, 0, 0x01}, {3, 1, 0x0E}, {7, 7, 0x80}, {1, 3, 0x00}, {6, 2, 0x7C}};
    // The mask covers bits j up to r: r = 3 and j = 1 give bits 1 to 3, 0x0E. When r is below j
    // the range is empty and the mask is 0.
    for (const Mask& m : masks) EXPECT_EQ(kPartialByteMask[m.r][m.j], m.mask) << m.r << "," << m.j;
    const uint8_t unpacked[8] = {1, 0, 1, 0, 0, 1, 0, 1};
    // 0xA5 is 10100101, stored as eight bytes of 0 or 1, one for each bit.
    EXPECT_EQ(std::memcmp(kUnpack1Bit[0xA5].data(), unpacked, 8), 0);
}
