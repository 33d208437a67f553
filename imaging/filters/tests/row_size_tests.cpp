// Rows whose size in samples or bytes passes 2^32: a product taken in 32 bits
// would wrap to a few samples and let a stride of 4 through. Every export must
// refuse such an image before it reads or writes a sample.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "rastergem.h"
#include "rastergem_adaptive.h"
#include "rastergem_bilateral.h"
#include "rastergem_directional.h"
#include "rastergem_guided.h"
#include "rastergem_morphology.h"
#include "rastergem_multiscale.h"
#include "rastergem_noise.h"
#include "rastergem_sobel.h"
#include "rastergem_window.h"

namespace {

// Two channels of 0x80000001 pixels: 0x100000002 samples a row (2 in 32 bits).
constexpr uint32_t kW = 0x80000001u, kCh = 2;
// 1-bit rows of 0xFFFFFFF9 pixels: 0x20000000 bytes ((w + 7) / 8 is 0 in 32 bits).
constexpr uint32_t kBitsW = 0xFFFFFFF9u;
// Three bytes of 0x55555556 pixels: 0x100000002 bytes (2 in 32 bits).
constexpr uint32_t kRgbW = 0x55555556u;
constexpr uint32_t kStride = 4, kH = 2;

}  // namespace

TEST(RowSizes, RowsPastFourGigaSamplesAreRefusedUntouched)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    std::vector<uint8_t> in(4096, 0x11), out(4096, 0x22);
    std::vector<double> stats(16, -1.0);
    const uint32_t el[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const int32_t centre[2] = {0, 0};
    const double lheMean[8] = {}, lheDev[8] = {};
    uint8_t* o = out.data();
    uint8_t* i = in.data();
    struct Call {
        const char* name;
        std::function<bool()> run;
    } calls[] = {
        {"AddNoise", [&] { return _rg6_AddNoise(o, kW, kH, kCh, kStride, 0, 100.0, 0.0, 0, 0x3); }},
        {"FindImageMean", [&] { return _rg6_FindImageMean(i, kW, kH, kCh, kStride, stats.data(), 0x3); }},
        {"FindImageStandardDeviation",
         [&] { return _rg6_FindImageStandardDeviation(i, kW, kH, kCh, kStride, stats.data(), stats.data() + 8, 0x3); }},
        {"ApplyWindow", [&] { return _rg6_ApplyWindow(o, kW, kH, kCh, kStride, 1, 0x3); }},
        {"ApplyLUTAndCrossoverMatrixToRGB",
         [&] { return _rg6_ApplyLUTAndCrossoverMatrixToRGB(o, kRgbW, kH, kStride, nullptr, nullptr); }},
        {"SobelFilter", [&] { return _rg6_SobelFilter(i, kW, kH, kCh, kStride, o, kStride, 0x3); }},
        {"Dilation1Bit", [&] { return _rg6_MorphoDilation1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, 0); }},
        {"Erosion1Bit", [&] { return _rg6_MorphoErosion1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, 0); }},
        {"Open1Bit", [&] { return _rg6_MorphoOpen1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, 0); }},
        {"Close1Bit", [&] { return _rg6_MorphoClose1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, 0); }},
        {"BoundaryExtraction1Bit",
         [&] { return _rg6_MorphoBoundaryExtraction1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, 0); }},
        {"HitOrMiss1Bit", [&] { return _rg6_MorphoHitOrMiss1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, el, 3, 3, 0); }},
        {"Thinning1Bit", [&] { return _rg6_MorphoThinning1Bit(i, kBitsW, kH, 1, o, el, 3, el, 3, 1, 1, 0); }},
        {"BilateralFilterImage",
         [&] { return _rg6_BilateralFilterImage(i, kW, kH, kCh, kStride, o, kStride, 1, 0, 10.0, 0x3); }},
        {"BilateralFilterImage separable",
         [&] { return _rg6_BilateralFilterImage(i, kW, kH, kCh, kStride, o, kStride, 1, 0, 10.0, 0x103); }},
        {"GuidedFilter",
         [&] { return _rg6_GuidedFilter(i, kW, kH, kCh, kStride, i, kStride, o, kStride, 1, 0.1, 0x600); }},
        {"LocalHistogramEnhancement",
         [&] {
             return _rg6_LocalHistogramEnhancement(i, kW, kH, kCh, kStride, o, kStride, 1, lheMean, lheDev, 0.4, 0.02,
                                                   0.4, 4.0, 0x3);
         }},
        {"MultiscaleDenoise",
         [&] { return _rg6_MultiscaleDenoise(i, kW, kH, kCh, kStride, o, kStride, 5.0, 0.5, 0x3); }},
        {"MotionBlur", [&] { return _rg6_MotionBlur(i, kW, kH, kCh, kStride, o, kStride, 0.0, 2.0, 0x3); }},
        {"RadialBlur", [&] { return _rg6_RadialBlur(i, kW, kH, kCh, kStride, o, kStride, 0.5, 1.0, centre, 0x3); }},
        {"ZoomBlur", [&] { return _rg6_ZoomBlur(i, kW, kH, kCh, kStride, o, kStride, 0.5, centre, 0x3); }},
        {"AdaptiveDWMTMFilter",
         [&] { return _rg6_AdaptiveDWMTMFilter(i, kW, kH, kCh, kStride, o, kStride, 2.0, 1.0, 0x3); }},
        {"AdaptiveUnsharpMask",
         [&] { return _rg6_AdaptiveUnsharpMask(i, kW, kH, kCh, kStride, o, kStride, 4, 1.0, 0, 0x3); }},
    };
    for (const Call& c : calls) {
        std::fill(out.begin(), out.end(), uint8_t(0x22));
        std::fill(in.begin(), in.end(), uint8_t(0x11));
        EXPECT_FALSE(c.run()) << c.name;
        EXPECT_EQ(_rg6_GetLastError(), 5u) << c.name;  // bad parameter
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0x22)) << c.name;
        EXPECT_EQ(in, std::vector<uint8_t>(in.size(), 0x11)) << c.name;
    }
}
