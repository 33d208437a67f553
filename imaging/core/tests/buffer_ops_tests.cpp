// Channel operations in every sample type and the buffer utilities' exports.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/frame.h"
#include "core/imgutil.h"
#include "core/library.h"
#include "progress_probe.h"
#include "rastergem_core.h"

using namespace Rastergem;

// Calls the exported channel and buffer functions on tiny images and checks the samples they
// leave, their return values and the last-error number after a refusal. For the channel functions
// the flags choose the sample type (0 for 8-bit, 0x200 for 16-bit, 0x400 for double, 0x600 for
// float), and strides count samples, not bytes. The SIMD word and the progress probe outlast a
// single call, so the tests that change them put them back before going on.
TEST(ChannelOps, SplitSkipsNullPlanesAndCombineInverts)
{
    // 16-bit, 2 x 2, three channels, stride 3 x width elements.
    std::vector<uint16_t> img(12);
    // Each sample's value tells its position, so channel 0 must come out as 1000, 1003, 1006,
    // 1009.
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint16_t(1000 + i);
    std::vector<uint16_t> p0(4, 7), p2(4, 7);
    void* planes[3] = {p0.data(), nullptr, p2.data()};
    ASSERT_TRUE(_rg6_SplitImage(img.data(), 2, 2, 3, 6, planes, 2, 0x200));
    EXPECT_EQ(p0, (std::vector<uint16_t>{1000, 1003, 1006, 1009}));
    EXPECT_EQ(p2, (std::vector<uint16_t>{1002, 1005, 1008, 1011}));
    // Starting from zeros lets the check on back[1] show that the channel with the null plane was
    // not written.
    std::vector<uint16_t> back(12, 0);
    const void* cplanes[3] = {p0.data(), nullptr, p2.data()};
    ASSERT_TRUE(_rg6_CombineImageChannels(cplanes, 2, 2, 3, 2, back.data(), 6, 0x200));
    EXPECT_EQ(back[0], 1000);
    EXPECT_EQ(back[1], 0);  // a null plane leaves its channel alone
    EXPECT_EQ(back[11], 1011);
    // Zero channels is refused with error 5.
    EXPECT_FALSE(_rg6_SplitImage(img.data(), 2, 2, 0, 6, planes, 2, 0x200));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(ChannelOps, EveryTypeCopiesAndSetsOneChannel)
{
    // The first argument only supplies the sample type, which has to match the flags passed with
    // it.
    auto run = [](auto zero, uint32_t flags) {
        using T = decltype(zero);
        std::vector<T> img = {T(1), T(2), T(3), T(4), T(5), T(6)};  // 2 x 1, three channels
        std::vector<T> plane(2);
        EXPECT_TRUE(_rg6_CopyImageChannel(img.data(), 2, 1, 3, 6, plane.data(), 2, 1, flags)) << flags;
        // Channel 1 of pixel 1 is img[1 * 3 + 1], which holds 5.
        EXPECT_EQ(plane[1], T(5));
        plane = {T(9), T(8)};
        EXPECT_TRUE(_rg6_SetImageChannel(plane.data(), 2, 1, 2, img.data(), 3, 6, 2, flags));
        EXPECT_EQ(img[5], T(8));
        // Channel indices run from 0 to 2 here, so 3 is the first one refused.
        EXPECT_FALSE(_rg6_CopyImageChannel(img.data(), 2, 1, 3, 6, plane.data(), 2, 3, flags));
        EXPECT_EQ(_rg6_GetLastError(), 5u);
        // A row stride of zero is refused as well.
        EXPECT_FALSE(_rg6_SetImageChannel(plane.data(), 2, 1, 2, img.data(), 3, 0, 0, flags));
    };
    run(uint8_t(0), 0);
    run(uint16_t(0), 0x200);
    run(double(0), 0x400);
    run(float(0), 0x600);
}

TEST(ChannelOps, ShuffleKeepsMarkedChannelsAndChecksTheMapFirst)
{
    const uint8_t img[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // 99 and 98 sit in the fourth channel beforehand, so the comparison shows whether that channel
    // was left alone.
    uint8_t out[8] = {0, 0, 0, 99, 0, 0, 0, 98};
    // Entry i names the source channel for output channel i, and 255 leaves the output channel as
    // it is.
    const uint8_t map[4] = {2, 1, 0, 255};
    ASSERT_TRUE(_rg6_ShuffleImageChannels(img, 2, 1, 4, 8, out, 8, map, 0));
    const uint8_t expect[8] = {3, 2, 1, 99, 7, 6, 5, 98};
    EXPECT_EQ(0, std::memcmp(out, expect, 8));
    // The bad entry comes second: had the valid first entry been applied before the check,
    // untouched[0] would have become 1.
    const uint8_t bad[4] = {0, 4, 0, 0};
    uint8_t untouched[8] = {};
    EXPECT_FALSE(_rg6_ShuffleImageChannels(img, 2, 1, 4, 8, untouched, 8, bad, 0));
    EXPECT_EQ(untouched[0], 0);
}

TEST(ChannelOps, ReorderInPlaceAndIntoAnOutput)
{
    uint8_t img[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t order[3] = {2, 1, 0};
    // A null output reorders within the image. Channels 0 and 2 trade places, so the old value of
    // channel 0 must outlive its overwriting; channel 3 has no entry and keeps 4 and 8.
    ASSERT_TRUE(_rg6_ReorderChannels(img, 2, 1, 4, 8, nullptr, 0, order, 3, 0));
    const uint8_t expect[8] = {3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(0, std::memcmp(img, expect, 8));
    uint16_t w[4] = {10, 20, 30, 40}, o[4] = {0, 0, 0, 77};
    const uint8_t two[2] = {3, 0};
    // Two entries write two output channels: o[0] takes w[3] = 40 and o[1] takes w[0] = 10, while
    // the 77 in o[3] stays.
    ASSERT_TRUE(_rg6_ReorderChannels(w, 1, 1, 4, 4, o, 4, two, 2, 0x200));
    EXPECT_EQ(o[0], 40);
    EXPECT_EQ(o[1], 10);
    EXPECT_EQ(o[3], 77);
    // More entries than channels would write into the next pixel.
    const uint8_t five[5] = {0, 0, 0, 0, 0};
    EXPECT_FALSE(_rg6_ReorderChannels(img, 2, 1, 4, 8, nullptr, 0, five, 5, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(ChannelOps, RgbPlusAlphaBothWays)
{
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    uint8_t rgba[8];
    // Float flags run the 8-bit form of these two-type exports.
    ASSERT_TRUE(_rg6_CombineRGBAndAToRGBA(rgb, 2, 1, 6, nullptr, 0, rgba, 8, 200, 0x600));
    // No alpha plane was given, so the constant 200 fills each pixel's fourth byte.
    const uint8_t expect[8] = {1, 2, 3, 200, 4, 5, 6, 200};
    EXPECT_EQ(0, std::memcmp(rgba, expect, 8));
    // Vector and plain splitter agree, with either output missing.
    std::vector<uint8_t> big(4 * 37);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 13);
    // A word of 0 switches the vector code off, and DetectSimd() allows what this processor
    // offers; 37 pixels is no multiple of 16, so a tail remains after such blocks.
    for (uint32_t word : {0u, DetectSimd()}) {
        const uint32_t saved = SimdFlags();
        SetSimdFlags(word);
        std::vector<uint8_t> r(3 * 37, 0), a(37, 0), a2(37, 0);
        ASSERT_TRUE(_rg6_SplitRGBAToRGBPlusA(big.data(), 37, 1, 148, r.data(), 111, a.data(), 37, 0));
        ASSERT_TRUE(_rg6_SplitRGBAToRGBPlusA(big.data(), 37, 1, 148, nullptr, 0, a2.data(), 37, 0));
        // The word is put back before the checks, since a failing ASSERT leaves the test at once.
        SetSimdFlags(saved);
        for (int i = 0; i < 37; ++i) {
            ASSERT_EQ(a[i], big[4 * i + 3]) << word;
            ASSERT_EQ(a2[i], big[4 * i + 3]) << word;
            ASSERT_EQ(r[3 * i + 2], big[4 * i + 2]) << word;
        }
    }
    // With both outputs missing there is nothing to produce, and the call is refused.
    EXPECT_FALSE(_rg6_SplitRGBAToRGBPlusA(big.data(), 1, 1, 4, nullptr, 0, nullptr, 0, 0));
}

TEST(ChannelOps, HorizontalFlipAndCancel)
{
    float one[3] = {1, 2, 3};
    // A row of one pixel has no partner to trade with, so the flip succeeds and changes nothing.
    ASSERT_TRUE(_rg6_HorizontalFlipImage(one, 1, 1, 3, 3, 0x600));
    EXPECT_EQ(one[0], 1.0f);
    uint8_t img[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2, three channels
    ProgressProbe probe;
    probe.stopAt = 0;
    probe.Install();
    EXPECT_FALSE(_rg6_HorizontalFlipImage(img, 2, 2, 3, 6, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    ProgressProbe::Remove();
    // Cancelling does not roll back: the first row is already flipped, the second still in its old
    // order.
    const uint8_t expect[12] = {4, 5, 6, 1, 2, 3, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(0, std::memcmp(img, expect, 12));
    // The probe is gone by now, so error 1 comes from the zero stride and not from a cancel.
    EXPECT_FALSE(_rg6_HorizontalFlipImage(img, 2, 2, 3, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
}

TEST(BufferUtilities, ExportsRunTheirOperations)
{
    const uint8_t src[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    uint8_t dst[16] = {};
    // Takes 8 bytes from each 12-byte row, so dst[8] is the start of the second row, src[12] = 13.
    ASSERT_TRUE(_rg6_CopyBuffer(src, 12, 2, 8, dst));
    EXPECT_EQ(dst[7], 8);
    EXPECT_EQ(dst[8], 13);
    EXPECT_FALSE(_rg6_CopyBuffer(nullptr, 12, 2, 8, dst));
    // Crop rect {1, 0, 3, 2} of a 4 x 2 three-byte image: columns 1 and 2.
    const uint32_t rect[4] = {1, 0, 3, 2};
    uint8_t crop[12] = {};
    ASSERT_TRUE(_rg6_CropImage(src, 4, 2, 12, crop, 6, rect, 3));
    // Column 1 starts at byte 3, which holds 4; one row further down it is src[12 + 3] = 16.
    EXPECT_EQ(crop[0], 4);
    EXPECT_EQ(crop[6], 16);
    // A right edge of 5 lies beyond the width of 4.
    const uint32_t tooWide[4] = {1, 0, 5, 2};
    EXPECT_FALSE(_rg6_CropImage(src, 4, 2, 12, crop, 6, tooWide, 3));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    uint16_t rgb16[2];
    const uint8_t red[6] = {255, 0, 0, 255, 0, 0};
    ASSERT_TRUE(_rg6_RGB24ToRGB16(red, 1, 2, 3, rgb16, 2, 0));
    // Red 255 becomes 31 in the top five bits: 31 << 11 = 0xF800.
    EXPECT_EQ(rgb16[1], 0xF800);
    ASSERT_TRUE(_rg6_RGB24ToRGB16(red, 1, 1, 3, rgb16, 2, 3));
    // Here red sits in bits 10 to 14 and the top bit is set: 0x7C00 + 0x8000 = 0xFC00.
    EXPECT_EQ(rgb16[0], 0xFC00);
    uint8_t rgba[4] = {10, 20, 30, 128};
    // The low byte of the colour, 255, is blended into the pixel's byte 2, and the pixel's own
    // alpha of 128 is the weight and stays unchanged.
    ASSERT_TRUE(_rg6_AlphaBlendSolidColor(rgba, 1, 1, 4, 0x0000FF, 1));
    EXPECT_EQ(rgba[0], 4);    // floor(10 x 127 / 255)
    EXPECT_EQ(rgba[2], 142);  // (30 x 127 + 255 x 128) / 255
    EXPECT_EQ(rgba[3], 128);
    EXPECT_FALSE(_rg6_AlphaBlendSolidColor(nullptr, 1, 1, 4, 0, 0));
}
