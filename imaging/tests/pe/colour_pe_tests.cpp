// The colour and tone exports of Rastergem60 as the standalone programs reach
// them: the whole family present in the DLL's export table, the bit-depth
// reduction of 9- to 16-bit samples, the colour adjustments and the colour masks.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "rastergem.h"

namespace {

// Checks that the colour and tone exports can be found by name, then runs a few of them on buffers
// small enough to work out by hand. The fixture fills this handle before a test and clears it
// afterwards, and the lookups depend on it. Output buffers often start with a marker value, so
// bytes that a call should write, or should leave alone, can be told apart.
HMODULE gColourLib = nullptr;

// A null result stands for a missing export or an unloaded library. Callers have to check it
// before calling through it.
template <class Fn>
Fn Get(const char* name)
{
    return gColourLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gColourLib, name))) : nullptr;
}
#define RG_FN(name) Get<decltype(&name)>(#name)

// Each test loads the library and leaves it as it found it: its thread record
// (and error log) released, its reference dropped.
class ColourPe : public ::testing::Test {
protected:
    // A failed load is not reported here. The handle stays null, so the test fails at its own
    // first assertion, on the handle or on the pointers.
    void SetUp() override { gColourLib = LoadLibraryA("Rastergem60"); }
    void TearDown() override
    {
        if (!gColourLib) return;
        // The thread record is released while the module is still loaded; after FreeLibrary this
        // address could no longer be called.
        if (auto exitThread = RG_FN(_rg6_ThreadExit)) exitThread();
        FreeLibrary(gColourLib);
        gColourLib = nullptr;
    }
};

}  // namespace

TEST_F(ColourPe, EveryColourAndToneExportIsInTheExportTable)
{
    ASSERT_NE(gColourLib, nullptr);
    static const char* const kNames[] = {
        // colour conversion, matching and difference
        "_rg6_RGBToHSL", "_rg6_HSLToRGB", "_rg6_RGBToYCC", "_rg6_YCCToRGB", "_rg6_RGBToXYZ", "_rg6_XYZToRGB",
        "_rg6_RGBToLab", "_rg6_RGBToLuv", "_rg6_RGBToLCH", "_rg6_LabToRGB", "_rg6_LuvToRGB", "_rg6_LCHToRGB",
        "_rg6_XYZToLab", "_rg6_XYZToLuv", "_rg6_LabToXYZ", "_rg6_LuvToXYZ", "_rg6_LabToLCH", "_rg6_LuvToLCH",
        "_rg6_LCHToLab", "_rg6_LCHToLuv", "_rg6_CreateColorMatcher", "_rg6_DestroyColorMatcher",
        "_rg6_FindClosestColor", "_rg6_ColorCompare", "_rg6_CompareColorsDeltaE",
        // histograms, tables, stretch and equalisation
        "_rg6_GetImageChannelHistograms", "_rg6_GetImageChannelHistogramsDouble", "_rg6_GetOneBitHistogram",
        "_rg6_GetBrightnessHistogram", "_rg6_ApplyLUTsToImage", "_rg6_ApplyBrightnessLUT", "_rg6_AdjustGamma",
        "_rg6_AdjustBrightnessContrast", "_rg6_HistogramStretchImage", "_rg6_GetStretchedHistogramLUT",
        "_rg6_BrightnessHistogramStretchImage", "_rg6_SaturationHistogramStretchImage",
        "_rg6_HistogramEqualizeImage", "_rg6_BrightnessHistogramEqualizeImage", "_rg6_HistogramSpecification",
        // tone and colour effects, tone mapping, Retinex
        "_rg6_AdjustImageColorBalance", "_rg6_AdjustTint", "_rg6_AutoBrightnessRGB", "_rg6_ContrastMaskImage",
        "_rg6_EnhanceDetails", "_rg6_GetHSVColorMatchMaskFromImage", "_rg6_InvertImage", "_rg6_ToneMapping",
        "_rg6_RetinexImage",
        // grey, thresholds, palettes and quantisation
        "_rg6_ImageToGrayScale", "_rg6_ImageToGrayScaleSingle", "_rg6_ImageToGrayScaleWeighted",
        "_rg6_ImageToGrayScaleSingleWeighted", "_rg6_RGBToBGR", "_rg6_RGBAToBGRA", "_rg6_GrayscaleTo1Bit",
        "_rg6_GetGrayscaleTo1BitThreshold", "_rg6_RGBTo1Bit", "_rg6_Get8BitPaletteFromRGB", "_rg6_QuantizeRGBTo8Bit",
        "_rg6_RGBTo8BitDithered", "_rg6_QuantizeRGBATo8Bit", "_rg6_RGBTo8BitBestFit",
        // rows, buffers, masks, crops, borders, shifts
        "_rg6_Pack8BitBuffer", "_rg6_UnpackBufferTo8Bit", "_rg6_IntersectBuffers", "_rg6_UnionBuffers",
        "_rg6_XORBuffers", "_rg6_InvertBuffer", "_rg6_CopyInvertedBuffer", "_rg6_IntersectRow1Bit",
        "_rg6_Create1BitMaskFromColor", "_rg6_Create8BitMaskFromColor", "_rg6_SetColorFrom1BitMask",
        "_rg6_ThresholdFilter", "_rg6_CropImage", "_rg6_Crop1Bit", "_rg6_VerticalFlipImage", "_rg6_FlipHorizontal1Bit",
        "_rg6_GetBorder", "_rg6_ShiftImageChannels", "_rg6_ShiftImageSubPixel",
        // depths and layouts, colour lists, replacement, corrections, doubles
        "_rg6_Convert16bpcTo8bpc", "_rg6_Convert8bpcTo16bpc", "_rg6_RGB24ToRGB16", "_rg6_RGBToRGBA",
        "_rg6_8BitToRGB", "_rg6_8BitToRGBA", "_rg6_SwapByteOrderIn16bpcImage", "_rg6_CountImageColors",
        "_rg6_FindColorsUsedIn8BitImage", "_rg6_FindFirstUnusedRGBColor", "_rg6_GetFirstNColorsInRGB",
        "_rg6_SwapPaletteEntriesIn8Bit", "_rg6_ColorReplaceImage", "_rg6_ColorReplaceImageRangeSpecified",
        "_rg6_ApplyRedEyeFilter", "_rg6_ModifyImageSaturation", "_rg6_Vibrance", "_rg6_SimpleWhitePointCorrection",
        "_rg6_BlendSolidColor", "_rg6_MedianFilterImage", "_rg6_FindNormalizedDifference",
        "_rg6_NormalizedDifferenceImage", "_rg6_DoubleArrayOffset",
    };
    // Guards the list against a name dropped or added by accident. An intended change to the list
    // has to change this number as well.
    EXPECT_EQ(std::size(kNames), 105u);
    for (const char* name : kNames) EXPECT_NE(GetProcAddress(gColourLib, name), nullptr) << name;
}

TEST_F(ColourPe, NineToSixteenBitSamplesToEightBits)
{
    auto convert = RG_FN(_rg6_Convert16bpcTo8bpc);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(convert && lastError);
    // Every 16-bit value once, as a 256 x 256 image with a padded destination.
    std::vector<uint16_t> src(65536);
    for (uint32_t v = 0; v < 65536; ++v) src[v] = uint16_t(v);
    for (uint32_t bits = 9; bits <= 15; ++bits) {
        // Destination rows are 260 bytes apart for 256 pixels, leaving 4 bytes of 0xCC at the end
        // of each to show any write past the row.
        std::vector<uint8_t> dst(256 * 260, 0xCC);
        ASSERT_TRUE(convert(src.data(), 256, 256, 1, bits, 256, dst.data(), 260, 0)) << bits;
        uint32_t wrong = 0;
        // Samples are shifted and cut to the low byte, not limited to 255. With 12 bits, 0x0FFF
        // gives 0xFF, but 0x1234 gives 0x123 and ends as 0x23. Counting the mismatches keeps a
        // failure to one message per depth.
        for (uint32_t v = 0; v < 65536; ++v) wrong += dst[(v / 256) * 260 + v % 256] != uint8_t(v >> (bits - 8));
        EXPECT_EQ(wrong, 0u) << bits << " bits";
        EXPECT_EQ(dst[256], 0xCC);  // row padding stays
    }
    // 16 bits used is the rounding conversion; three channels at a sample stride.
    const std::vector<uint16_t> rgb = {0x00FF, 0x0080, 0xFF00, 0xFFFF, 7, 7};
    std::vector<uint8_t> out(4, 0);
    // At 16 bits the value is rounded to the nearest 256th: 0x00FF is just under 1 and becomes 1,
    // where a plain shift would give 0. The exact half, 0x0080, goes down to 0. The fourth output
    // byte lies past the three channels and must stay 0.
    ASSERT_TRUE(convert(rgb.data(), 1, 1, 3, 16, 3, out.data(), 3, 0));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 0, 255, 0}));
    // Bits outside 9..16, null and shared buffers: 5, nothing written.
    std::vector<uint8_t> dst(16, 0xCC);
    for (uint32_t bits : {0u, 8u, 17u, 32u}) {
        EXPECT_FALSE(convert(src.data(), 4, 4, 1, bits, 4, dst.data(), 4, 0)) << bits;
        EXPECT_EQ(lastError(), 5u);
    }
    EXPECT_FALSE(convert(nullptr, 4, 4, 1, 12, 4, dst.data(), 4, 0));
    EXPECT_FALSE(convert(src.data(), 4, 4, 1, 12, 4, nullptr, 4, 0));
    // Source and destination are the same memory here, which is refused like a null pointer.
    EXPECT_FALSE(convert(src.data(), 4, 4, 1, 12, 4, reinterpret_cast<uint8_t*>(src.data()), 8, 0));
    EXPECT_EQ(lastError(), 5u);
    // None of the refused calls that were given this buffer may have touched it.
    EXPECT_EQ(dst, std::vector<uint8_t>(16, 0xCC));
}

TEST_F(ColourPe, ColourAdjustmentsAcrossTheBoundary)
{
    auto balance = RG_FN(_rg6_AdjustImageColorBalance);
    auto tint = RG_FN(_rg6_AdjustTint);
    auto autoBright = RG_FN(_rg6_AutoBrightnessRGB);
    auto contrast = RG_FN(_rg6_ContrastMaskImage);
    auto enhance = RG_FN(_rg6_EnhanceDetails);
    auto hsvMask = RG_FN(_rg6_GetHSVColorMatchMaskFromImage);
    auto invert = RG_FN(_rg6_InvertImage);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(balance && tint && autoBright && contrast && enhance && hsvMask && invert && lastError);

    // Sixteen arguments on the stack: the shadow shift reaches its table.
    std::vector<uint8_t> px = {100, 100, 100, 255, 255, 255};
    // The -30 takes 36 from the first channel and half of that, 18, from the other two: 100
    // becomes 64, 82 and 82. The white pixel stays as it was. An argument out of place in this
    // long list would show up in these bytes.
    ASSERT_TRUE(balance(px.data(), 2, 1, 3, 6, 0, 0, 0, -30, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(px, (std::vector<uint8_t>{64, 82, 82, 255, 255, 255}));
    EXPECT_FALSE(balance(px.data(), 3, 1, 2, 6, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(lastError(), 5u);

    px = {255, 0, 0};
    // Zero settings do not leave the pixel unchanged: 255 comes back as 254.
    ASSERT_TRUE(tint(px.data(), 1, 1, 3, 3, 0, 0));
    EXPECT_EQ(px, (std::vector<uint8_t>{254, 0, 0}));

    std::vector<uint8_t> img(3 * 8 * 8);
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t(40 + i % 50);
    ASSERT_TRUE(autoBright(img.data(), 8, 8, 24, 0, 255, 1));
    // An empty image gives code 1, while an unsupported layout, as in the two-channel call above,
    // gives 5.
    EXPECT_FALSE(autoBright(img.data(), 0, 8, 24, 0, 255, 1));
    EXPECT_EQ(lastError(), 1u);

    std::vector<uint8_t> flat(3 * 6 * 6, 128);
    ASSERT_TRUE(contrast(flat.data(), 6, 6, 3, 18, 1, 2.0, 0));
    EXPECT_EQ(flat, std::vector<uint8_t>(flat.size(), 128));  // 255 - (127 x 128 >> 7)

    std::vector<uint8_t> out(flat.size(), 0);
    ASSERT_TRUE(enhance(flat.data(), 6, 6, 3, 18, out.data(), 0, 3, 20.0, 0));
    // A flat image is not returned unchanged: 128 becomes 129 throughout.
    EXPECT_EQ(out, std::vector<uint8_t>(flat.size(), 129));
    std::vector<uint8_t> rgba(4 * 6 * 6, 1);
    EXPECT_FALSE(enhance(rgba.data(), 6, 6, 4, 24, out.data(), 0, 3, 20.0, 0));
    EXPECT_EQ(lastError(), 5u);

    // Hue 350 against a target of 10: 20 degrees apart.
    const std::vector<double> hsv = {350, 0.5, 0.5, 100, 0.5, 0.5};
    std::vector<uint8_t> mask(2, 9);
    // The plain difference of the hues is 340, so the match works only if hue is measured around
    // the circle. The distance of 20 equals the limit, which is thus inclusive. Hue 100 is 90 away
    // and gives 0. Both mask bytes start at 9, so both must be written.
    ASSERT_TRUE(hsvMask(hsv.data(), 2, 1, 6, mask.data(), 2, 0, 0, 10, 0.5, 0.5, 2, 20, 0, 0, 0));
    EXPECT_EQ(mask, (std::vector<uint8_t>{255, 0}));

    std::vector<uint8_t> four = {1, 2, 3, 4};
    // The same last argument of 1 is refused for three channels and accepted for four, where the
    // fourth byte keeps its value of 4 while the others become 255 minus themselves.
    EXPECT_FALSE(invert(four.data(), 1, 1, 3, 3, 1));
    EXPECT_EQ(lastError(), 5u);
    ASSERT_TRUE(invert(four.data(), 1, 1, 4, 4, 1));
    EXPECT_EQ(four, (std::vector<uint8_t>{254, 253, 252, 4}));
}

TEST_F(ColourPe, ColourMasksAcrossTheBoundary)
{
    auto oneBit = RG_FN(_rg6_Create1BitMaskFromColor);
    auto eightBit = RG_FN(_rg6_Create8BitMaskFromColor);
    auto setColour = RG_FN(_rg6_SetColorFrom1BitMask);
    ASSERT_TRUE(oneBit && eightBit && setColour);
    const std::vector<uint8_t> grey = {5, 9, 5, 9, 9, 5, 5, 5, 5, 9};
    std::vector<uint8_t> bits(2, 0xFF);
    ASSERT_TRUE(oneBit(grey.data(), 10, 1, 10, bits.data(), 2, 9, 0));
    // The value 9 stands at positions 1, 3, 4 and 9. With the leftmost pixel in the top bit that
    // is 0x40 + 0x10 + 0x08 = 0x58, then 0x40 in the second byte. The six spare bits started as
    // ones and must be cleared.
    EXPECT_EQ(bits, (std::vector<uint8_t>{0x58, 0x40}));
    std::vector<uint8_t> target(10, 0);
    // Uses the mask just made, so the two exports must agree on bit order. Pixels whose bit is 0
    // keep their old value.
    ASSERT_TRUE(setColour(bits.data(), 10, 1, 2, target.data(), 10, 7, 0));
    EXPECT_EQ(target, (std::vector<uint8_t>{0, 7, 0, 7, 7, 0, 0, 0, 0, 7}));
    const std::vector<uint8_t> rgb = {10, 20, 30, 11, 21, 31, 12, 20, 30};
    std::vector<uint8_t> mask(3, 0);
    // The low byte of 0x1E140A is the first channel: 10, 20, 30. The limit of 3 fits a sum of
    // squared differences: the second pixel is off by 1 in each channel, giving 3, and matches.
    // The third is off by 2 in one channel, giving 4, and does not, although its plain sum is
    // smaller.
    ASSERT_TRUE(eightBit(rgb.data(), 3, 1, 3, 9, mask.data(), 3, 0x1E140A, 3, 200, 0));
    EXPECT_EQ(mask, (std::vector<uint8_t>{200, 200, 0}));
}
