// The SSSE3 row kernels against their plain twins at lengths around the
// 16-pixel block, on rows sized exactly (so a sanitizer sees any overread) with
// guard bytes after every output row.
#include <gtest/gtest.h>

#include <vector>

#include "core/library.h"
#include "core/pixel_rows.h"

using namespace Rastergem;

namespace {
// 0 must leave the output untouched. 33 and 70 are two and four blocks of 16 with 1 and 6 pixels
// over, so whole blocks and a remainder are both met in one row.
constexpr uint32_t kLengths[] = {0, 1, 3, 4, 5, 15, 16, 17, 33, 70};
constexpr uint8_t kGuard = 0xA7;

// The seed is a by-value copy that wraps at 32 bits, so the same n and seed give the same bytes on
// each run. The top byte is taken because the low bits of such a generator repeat after short
// periods.
std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    return v;
}

// Output of n bytes followed by 16 guard bytes.
struct Out {
    // The whole buffer starts as guard bytes, so an output byte that only one of the two tables
    // writes shows up as a difference in Compare.
    explicit Out(size_t n) : bytes(n + 16, kGuard), size(n) {}
    std::vector<uint8_t> bytes;
    size_t size;
    uint8_t* data() { return bytes.data(); }
    bool GuardIntact() const
    {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard) return false;
        return true;
    }
};

// The second condition matters where both accessors give the same table: comparing it with itself
// would prove nothing, so the test is skipped instead.
bool HaveSsse3() { return HasSimdFeature(4) && &Ssse3PixelRows() != &ScalarPixelRows(); }

// Runs fn on both tables with fresh outputs and compares them.
template <class Fn>
void Compare(const char* what, uint32_t n, size_t outBytes, uint32_t outputs, Fn fn)
{
    std::vector<Out> plain(outputs, Out(outBytes)), simd(outputs, Out(outBytes));
    fn(ScalarPixelRows(), plain);
    fn(Ssse3PixelRows(), simd);
    for (uint32_t o = 0; o < outputs; ++o) {
        // Compares the guard bytes too. Should both tables write past the row in the same way,
        // this passes and the next check fails.
        EXPECT_EQ(plain[o].bytes, simd[o].bytes) << what << " n=" << n << " output " << o;
        EXPECT_TRUE(simd[o].GuardIntact()) << what << " n=" << n;
    }
}
}  // namespace

TEST(PixelRowKernels, VectorTableMatchesPlainLoops)
{
    if (!HaveSsse3()) GTEST_SKIP() << "no SSSE3";
    for (uint32_t n : kLengths) {
        // Each buffer has its own seed, so a kernel that mixes up two planes gives other bytes
        // than its twin.
        const auto rgb = Noise(size_t(n) * 3, n + 1), rgba = Noise(size_t(n) * 4, n + 2);
        const auto p0 = Noise(n, n + 3), p1 = Noise(n, n + 4), p2 = Noise(n, n + 5), p3 = Noise(n, n + 6);
        for (bool swap : {false, true})
            Compare("rgbToRgba", n, size_t(n) * 4, 1,
                    [&](const PixelRowKernels& k, std::vector<Out>& o) { k.rgbToRgba(rgb.data(), o[0].data(), n, 0x5C, swap); });
        for (uint32_t c = 0; c < 3; ++c)
            Compare("extract3", n, n, 1,
                    [&](const PixelRowKernels& k, std::vector<Out>& o) { k.extract3(rgb.data(), o[0].data(), n, c); });
        for (uint32_t c = 0; c < 4; ++c)
            Compare("extract4", n, n, 1,
                    [&](const PixelRowKernels& k, std::vector<Out>& o) { k.extract4(rgba.data(), o[0].data(), n, c); });
        Compare("split3", n, n, 3, [&](const PixelRowKernels& k, std::vector<Out>& o) {
            // The pointers are taken inside the lambda because Compare calls it twice, each time
            // with other output buffers.
            uint8_t* const planes[3] = {o[0].data(), o[1].data(), o[2].data()};
            k.split3(rgb.data(), planes, n);
        });
        Compare("split4", n, n, 4, [&](const PixelRowKernels& k, std::vector<Out>& o) {
            uint8_t* const planes[4] = {o[0].data(), o[1].data(), o[2].data(), o[3].data()};
            k.split4(rgba.data(), planes, n);
        });
        Compare("combine3", n, size_t(n) * 3, 1, [&](const PixelRowKernels& k, std::vector<Out>& o) {
            const uint8_t* const planes[3] = {p0.data(), p1.data(), p2.data()};
            k.combine3(planes, o[0].data(), n);
        });
        Compare("combine4", n, size_t(n) * 4, 1, [&](const PixelRowKernels& k, std::vector<Out>& o) {
            const uint8_t* const planes[4] = {p0.data(), p1.data(), p2.data(), p3.data()};
            k.combine4(planes, o[0].data(), n);
        });
        Compare("mirror3", n, size_t(n) * 3, 1,
                [&](const PixelRowKernels& k, std::vector<Out>& o) { k.mirror3(rgb.data(), o[0].data(), n); });
        Compare("mirror4", n, size_t(n) * 4, 1,
                [&](const PixelRowKernels& k, std::vector<Out>& o) { k.mirror4(rgba.data(), o[0].data(), n); });
        Compare("swap32", n, size_t(n) * 4, 1,
                [&](const PixelRowKernels& k, std::vector<Out>& o) { k.swap32(rgba.data(), o[0].data(), n); });
        // In place, as SwapRedBlue32 uses it.
        Compare("swap32 in place", n, size_t(n) * 4, 1, [&](const PixelRowKernels& k, std::vector<Out>& o) {
            // Copies exactly the n * 4 bytes of the output, so the guard behind it stays as it
            // was.
            std::copy(rgba.begin(), rgba.end(), o[0].bytes.begin());
            k.swap32(o[0].data(), o[0].data(), n);
        });
    }
}

TEST(PixelRowKernels, PlainLoopsGiveTheDefinedBytes)
{
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    uint8_t out[8];
    // With swap set, pixel 1,2,3 becomes 3,2,1 and the fill value 9 follows as the fourth byte.
    ScalarPixelRows().rgbToRgba(rgb, out, 2, 9, true);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{3, 2, 1, 9, 6, 5, 4, 9}));
    // Mirroring reverses the order of the pixels, not of the bytes in them: 1,2,3 and 4,5,6 change
    // places. Only the first 6 bytes of out are rewritten.
    ScalarPixelRows().mirror3(rgb, out, 2);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
    // Channel 1 is the middle byte of each pixel, 2 and then 5.
    ScalarPixelRows().extract3(rgb, out, 2, 1);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 5);
}

TEST(PixelRowKernels, FeatureWordChoosesTheTable)
{
    // The flags outlive this test, so they are put back at the end. The checks are EXPECTs, which
    // do not return early and so cannot skip that.
    const uint32_t saved = SimdFlags();
    SetSimdFlags(saved & ~(1u << 4));
    EXPECT_EQ(&PixelRows(), &ScalarPixelRows());
    // Setting the bit is harmless on a processor without SSSE3, since only the table's address is
    // compared and no kernel is run.
    SetSimdFlags(saved | (1u << 4));
    EXPECT_EQ(&PixelRows(), &Ssse3PixelRows());
    SetSimdFlags(saved);
}
