// The filter-kernel resampler's one-bit and palette sources against its plain
// byte path on the unpacked or palette-expanded image.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/resize.h"
#include "geometry/tests/geo_test_util.h"

using namespace Rastergem;

namespace {
constexpr uint32_t kNoPool = 0x100000;

struct FilterRun {
    std::vector<uint8_t> out;
    uint32_t ok, error;
};

FilterRun Filter(const uint8_t* src, uint32_t sw, uint32_t sh, uint32_t srcStride, uint32_t ow, uint32_t oh, uint32_t ch,
           uint32_t method, const void* palette, uint32_t flags, uint32_t mode)
{
    FilterRun r{std::vector<uint8_t>(size_t(ow) * oh * ch, 77), 0, 0};
    CRGFilterResize engine;
    r.ok = uint32_t(engine.Resize(src, sw, sh, r.out.data(), ow, oh, ch, method, srcStride, ow * ch, palette, flags, mode));
    r.error = engine.error;
    return r;
}

// Sizes that enlarge, reduce and mix, with widths that leave packed tails.
const std::pair<uint32_t, uint32_t> kSizes[] = {{37, 23}, {9, 5}, {12, 30}};
constexpr uint32_t kSw = 19, kSh = 13;
}  // namespace

TEST(FilterResizeModes, OneBitEqualsPlainBytesForBothPolarities)
{
    const uint32_t stride = 4;  // three bytes of bits plus a spare one
    std::vector<uint8_t> packed = geotest::Noise<uint8_t>(size_t(stride) * kSh, 11);
    for (uint32_t polarity : {0u, 1u}) {
        std::vector<uint8_t> grey(size_t(kSw) * kSh);
        for (uint32_t y = 0; y < kSh; ++y)
            for (uint32_t x = 0; x < kSw; ++x) {
                const bool set = (packed[y * stride + x / 8] >> (7 - x % 8)) & 1;
                grey[y * kSw + x] = (set == (polarity == 1)) ? 255 : 0;
            }
        for (uint32_t m = 0; m <= 13; ++m)
            for (auto [ow, oh] : kSizes) {
                const FilterRun bits = Filter(packed.data(), kSw, kSh, stride, ow, oh, 1, m, nullptr, polarity | kNoPool, 1);
                const FilterRun bytes = Filter(grey.data(), kSw, kSh, kSw, ow, oh, 1, m, nullptr, kNoPool, 0);
                ASSERT_EQ(bits.error, 0u) << m;
                EXPECT_EQ(bits.out, bytes.out) << "method " << m << " polarity " << polarity << " " << ow << "x" << oh;
                // The pool's column bands each build their own table.
                geotest::ThreadsPerJob four(4);
                const FilterRun pooled = Filter(packed.data(), kSw, kSh, stride, ow * 4, oh, 1, m, nullptr, polarity, 1);
                const FilterRun single = Filter(packed.data(), kSw, kSh, stride, ow * 4, oh, 1, m, nullptr, polarity | kNoPool, 1);
                EXPECT_EQ(pooled.out, single.out) << m;
            }
    }
}

TEST(FilterResizeModes, PaletteEqualsExpandedRgbForBothByteOrders)
{
    std::vector<uint8_t> palette = geotest::Noise<uint8_t>(256 * 4, 12);
    // A few equal channels across entries, so the per-channel all-equal test matters.
    for (int i = 0; i < 8; ++i) palette[i * 4 + 1] = 90;
    std::vector<uint8_t> idx = geotest::Noise<uint8_t>(size_t(kSw) * kSh, 13);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < kSw; ++x) idx[y * kSw + x] = uint8_t((x + y) % 8);
    for (uint32_t order : {0u, 1u}) {
        std::vector<uint8_t> rgb(size_t(kSw) * kSh * 3);
        for (size_t i = 0; i < idx.size(); ++i)
            for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = palette[idx[i] * 4 + (order ? c : 2 - c)];
        for (uint32_t m = 0; m <= 13; ++m)
            for (auto [ow, oh] : kSizes) {
                const FilterRun pal = Filter(idx.data(), kSw, kSh, kSw, ow, oh, 3, m, palette.data(), order | kNoPool, 2);
                const FilterRun plain = Filter(rgb.data(), kSw, kSh, kSw * 3, ow, oh, 3, m, nullptr, kNoPool, 0);
                ASSERT_EQ(pal.error, 0u) << m;
                EXPECT_EQ(pal.out, plain.out) << "method " << m << " order " << order << " " << ow << "x" << oh;
            }
    }
}

TEST(FilterResizeModes, Refusals)
{
    uint8_t src[64] = {}, pal[1024] = {};
    struct Case {
        uint32_t sw, stride, ch, mode;
        const void* palette;
        uint32_t error;
    } cases[] = {
        {16, 2, 1, 1, nullptr, 0},   // two bytes hold 16 bits
        {17, 2, 1, 1, nullptr, 5},   // the 17th bit lies beyond the stride
        {8, 1, 3, 1, nullptr, 5},    // one-bit sources give one channel
        {8, 8, 3, 2, pal, 0},        // one index per byte
        {8, 7, 3, 2, pal, 5},        // stride below a row of indices
        {8, 8, 3, 2, nullptr, 5},    // no palette
        {8, 8, 1, 2, pal, 5},        // palette sources give three channels
        {4, 4, 1, 3, nullptr, 17},   // no such mode
    };
    for (const Case& c : cases) {
        const FilterRun r = Filter(src, c.sw, 4, c.stride, 4, 4, c.ch, 1, c.palette, kNoPool, c.mode);
        EXPECT_EQ(r.error, c.error) << c.sw << " " << c.stride << " mode " << c.mode;
        EXPECT_EQ(r.ok != 0, c.error == 0);
    }
}
