// Image sizes no call may take on trust, as one table run natively and through
// the library loaded as a DLL: rows whose size passes 2^32 samples or bytes (a
// 32-bit product wraps to a few and lets a tiny stride through) and images
// past the largest image buffer whose pixel count wraps in 32 bits to 2^21
// (a work plane sized in 32 bits would be 2 MB and overrun). Each is refused
// before a sample is read or written, with the code the table names.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "rastergem.h"
#include "rastergem_adaptive.h"
#include "rastergem_analysis.h"
#include "rastergem_bilateral.h"
#include "rastergem_directional.h"
#include "rastergem_guided.h"
#include "rastergem_morphology.h"
#include "rastergem_multiscale.h"
#include "rastergem_noise.h"
#include "rastergem_sobel.h"
#include "rastergem_window.h"

// Builds a table of calls with image sizes that must be refused. The list names the exports once;
// Api turns it into a struct of typed function pointers, which the caller has to fill before
// handing it to Cases. Cases binds those pointers, the caller's two buffers and fixed arguments
// into closures, each paired with a label and an expected error code. Nothing is called while the
// table is built: the caller runs each closure and compares the outcome. An export added to the
// list gets a pointer automatically, but its case has to be written by hand.
#define RG_EXTENT_EXPORTS(X)                                                                                    \
    X(_rg6_AddNoise) X(_rg6_FindImageMean) X(_rg6_FindImageStandardDeviation) X(_rg6_ApplyWindow)               \
    X(_rg6_ApplyLUTAndCrossoverMatrixToRGB) X(_rg6_SobelFilter) X(_rg6_MorphoDilationGray)                      \
    X(_rg6_MorphoErosionGray) X(_rg6_OpenGray) X(_rg6_CloseGray) X(_rg6_MorphoGradientGray) X(_rg6_TophatGray)  \
    X(_rg6_MorphoDilation1Bit) X(_rg6_MorphoErosion1Bit) X(_rg6_MorphoOpen1Bit) X(_rg6_MorphoClose1Bit)         \
    X(_rg6_MorphoBoundaryExtraction1Bit) X(_rg6_MorphoHitOrMiss1Bit) X(_rg6_MorphoThinning1Bit)                 \
    X(_rg6_BilateralFilterImage) X(_rg6_GuidedFilter) X(_rg6_CrossBilateralFilterImage)                         \
    X(_rg6_LocalHistogramEnhancement) X(_rg6_MultiscaleDecompose) X(_rg6_MultiscaleRecompose)                   \
    X(_rg6_MultiscaleDenoise) X(_rg6_MotionBlur) X(_rg6_RadialBlur) X(_rg6_ZoomBlur)                            \
    X(_rg6_AdaptiveDWMTMFilter) X(_rg6_AdaptiveUnsharpMask) X(_rg6_GradientFillImageLinear)                     \
    X(_rg6_GradientFillImageRadial) X(_rg6_IntegerToFloatingPoint) X(_rg6_FloatingPointToInteger)               \
    X(_rg6_NormalizeImage) X(_rg6_FFTTransform) X(_rg6_DetermineImageTranslation) X(_rg6_CannyEdgeDetector)     \
    X(_rg6_Deinterlace) X(_rg6_DeinterlaceCollapse) X(_rg6_FindDeskewAngleOneBit) X(_rg6_InpaintImage)

namespace extent_cases {

// The exports as the caller reaches them: linked, or looked up by name.
struct Api {
// The pointer type is taken from the header's declaration, so a changed signature breaks the build
// here instead of giving a mismatched call. The leading :: picks the global function, not the
// member of the same name being declared. decltype does not evaluate its operand, so this line
// alone does not require the export to be linked.
#define RG_EXTENT_MEMBER(name) decltype(&::name) name = nullptr;
    // Expands to one member per listed export, all null at first. A pointer left null would be
    // called through as soon as its case runs, so every entry must be filled.
    RG_EXTENT_EXPORTS(RG_EXTENT_MEMBER)
#undef RG_EXTENT_MEMBER
};

// One refusal to check. The closure takes no arguments, so a runner can treat calls with quite
// different signatures alike.
struct Case {
    // A label for reports, not a lookup key: it drops the export's prefix and sometimes more, as
    // in "Dilation1Bit" for _rg6_MorphoDilation1Bit. Suffixes such as "float", "separable" or
    // "plane" tell apart several cases of one export.
    const char* name;
    // Gives back only the export's own result as a bool. It does not look at the error code, so
    // the runner has to obtain that itself after the call.
    std::function<bool()> call;
    // Follows the export, not the group of sizes: FFTTransform, Deinterlace and
    // FindDeskewAngleOneBit expect 5 even for the images past the largest buffer, where the other
    // plane cases expect 1.
    uint32_t code;  // 5 bad parameter, 1 the work plane cannot be had
};

// Calls over in and out (4096 bytes each at least), which no case may touch.
inline std::vector<Case> Cases(const Api& a, uint8_t* in, uint8_t* out)
{
    // Two channels of 0x80000001 pixels: 0x100000002 samples a row (2 in 32 bits).
    constexpr uint32_t kW = 0x80000001u, kCh = 2;
    // 1-bit rows of 0xFFFFFFF9 pixels: 0x20000000 bytes ((w + 7) / 8 is 0 in 32 bits).
    constexpr uint32_t kBitsW = 0xFFFFFFF9u;
    // Three bytes of 0x55555556 pixels: 0x100000002 bytes (2 in 32 bits).
    constexpr uint32_t kRgbW = 0x55555556u;
    // 4-byte samples of 0x40000001 pixels, 8-byte ones of 0x20000001: 2^32 + 4 or 8 bytes.
    constexpr uint32_t kFloatW = 0x40000001u, kDoubleW = 0x20000001u;
    // Grey rows one byte short of 2^32 behind a stride of 4.
    constexpr uint32_t kGreyW = 0xFFFFFFFFu;
    // The stride is picked to look sufficient once a product has wrapped. For kW * kCh the true
    // row is 4294967298 samples, far over 4, but its low 32 bits are 2, which would pass a 32-bit
    // comparison with the stride. Raising or lowering kStride changes what these rows prove.
    constexpr uint32_t kStride = 4, kH = 2;
    // 2^21 x (2^19 + 1) pixels: 2^40 + 2^21, past the largest image buffer; 2^21 in 32 bits.
    constexpr uint32_t kPW = 0x200000u, kPH = 0x80001u;
    // 1-bit: 2^31 x (2^13 + 1) pixels, 2^41 + 2^28 bytes; 2^31 pixels in 32 bits.
    constexpr uint32_t kBW = 0x80000000u, kBH = 0x2001u, kBS = kBW / 8;

    // Nine ones serve both as the grey calls' element of size 3 and as the 1-bit calls' 3 by 3
    // element; hit-or-miss and thinning pass it twice. Being static, it is named by the closures
    // without capture and is still there after Cases returns.
    static const uint32_t el[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    static const int32_t centre[2] = {0, 0};
    static const double lheMean[8] = {}, lheDev[8] = {};
    static const uint8_t stops[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    static const double positions[2] = {0, 100};
    // Must be static, not just long-lived: a local array would be copied into the closure by [=],
    // and that copy is const inside a non-mutable lambda, so it could not be passed as an output.
    // The standard deviation case splits it in two, with the second result starting at stats + 8.
    static double stats[16];
    static double angle;
    // Two separate outputs for the translation cases, passed as &shift[0] and &shift[1]; static
    // for the same reason as stats.
    static int32_t shift[2];
    // Four pointers 1024 bytes apart, the last starting at 3072, which is why out needs its 4096
    // bytes. This array must not become static: it would keep the out of the first call. As a
    // local it is copied whole into each closure that names it, so it does not dangle.
    void* const layers[4] = {out, out + 1024, out + 2048, out + 3072};
    const uint8_t* i = in;
    uint8_t* o = out;
    // Views out as doubles for the FFT case, so the caller's buffer has to be aligned for double.
    double* grid = reinterpret_cast<double*>(out);
    // [=] copies the Api object itself, although a is a reference. Pointers filled in after this
    // call therefore never reach the cases, while the Api may go away before they run. The buffers
    // are captured only as pointers and must outlive the table.
    std::vector<Case> c = {
        // Rows past 2^32 samples or bytes.
        {"AddNoise", [=] { return a._rg6_AddNoise(o, kW, kH, kCh, kStride, 0, 100.0, 0.0, 0, 0x3); }, 5},
        {"FindImageMean", [=] { return a._rg6_FindImageMean(i, kW, kH, kCh, kStride, stats, 0x3); }, 5},
        {"FindImageStandardDeviation",
         [=] { return a._rg6_FindImageStandardDeviation(i, kW, kH, kCh, kStride, stats, stats + 8, 0x3); }, 5},
        {"ApplyWindow", [=] { return a._rg6_ApplyWindow(o, kW, kH, kCh, kStride, 1, 0x3); }, 5},
        {"ApplyLUTAndCrossoverMatrixToRGB",
         [=] { return a._rg6_ApplyLUTAndCrossoverMatrixToRGB(o, kRgbW, kH, kStride, nullptr, nullptr); }, 5},
        {"SobelFilter", [=] { return a._rg6_SobelFilter(i, kW, kH, kCh, kStride, o, kStride, 0x3); }, 5},
        {"MorphoDilationGray", [=] { return a._rg6_MorphoDilationGray(i, kGreyW, kH, kStride, el, 3, o, kStride, 1); }, 5},
        {"MorphoErosionGray", [=] { return a._rg6_MorphoErosionGray(i, kGreyW, kH, kStride, el, 3, o, kStride, 1); }, 5},
        {"OpenGray", [=] { return a._rg6_OpenGray(i, kGreyW, kH, kStride, el, 3, o, kStride, 1); }, 5},
        {"CloseGray", [=] { return a._rg6_CloseGray(i, kGreyW, kH, kStride, el, 3, o, kStride, 1); }, 5},
        {"MorphoGradientGray", [=] { return a._rg6_MorphoGradientGray(i, kGreyW, kH, kStride, el, 3, o, kStride, 1); }, 5},
        {"TophatGray", [=] { return a._rg6_TophatGray(i, kGreyW, kH, kStride, el, 3, o, kStride, 1); }, 5},
        {"Dilation1Bit", [=] { return a._rg6_MorphoDilation1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, 0); }, 5},
        {"Erosion1Bit", [=] { return a._rg6_MorphoErosion1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, 0); }, 5},
        {"Open1Bit", [=] { return a._rg6_MorphoOpen1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, 0); }, 5},
        {"Close1Bit", [=] { return a._rg6_MorphoClose1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, 0); }, 5},
        {"BoundaryExtraction1Bit",
         [=] { return a._rg6_MorphoBoundaryExtraction1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, 0); }, 5},
        {"HitOrMiss1Bit", [=] { return a._rg6_MorphoHitOrMiss1Bit(i, kBitsW, kH, 1, o, 1, el, 3, 3, el, 3, 3, 0); }, 5},
        {"Thinning1Bit", [=] { return a._rg6_MorphoThinning1Bit(i, kBitsW, kH, 1, o, el, 3, el, 3, 1, 1, 0); }, 5},
        {"BilateralFilterImage",
         [=] { return a._rg6_BilateralFilterImage(i, kW, kH, kCh, kStride, o, kStride, 1, 0, 10.0, 0x3); }, 5},
        {"BilateralFilterImage separable",
         [=] { return a._rg6_BilateralFilterImage(i, kW, kH, kCh, kStride, o, kStride, 1, 0, 10.0, 0x103); }, 5},
        {"GuidedFilter",
         [=] { return a._rg6_GuidedFilter(i, kW, kH, kCh, kStride, i, kStride, o, kStride, 1, 0.1, 0x600); }, 5},
        {"CrossBilateralFilterImage",
         [=] { return a._rg6_CrossBilateralFilterImage(i, kGreyW, kH, kStride, i, o, kStride, 8.0, 0.1, 0); }, 5},
        {"CrossBilateralFilterImage double",
         [=] { return a._rg6_CrossBilateralFilterImage(i, kDoubleW, kH, kStride, i, o, kStride, 8.0, 0.1, 0x400); }, 5},
        {"LocalHistogramEnhancement",
         [=] {
             // Code 5 stands for bad parameters in general, so the arguments other than the size
             // must stay acceptable to the export; otherwise the case would pass without the size
             // having been tested.
             return a._rg6_LocalHistogramEnhancement(i, kW, kH, kCh, kStride, o, kStride, 1, lheMean, lheDev, 0.4,
                                                     0.02, 0.4, 4.0, 0x3);
         },
         5},
        {"MultiscaleDecompose",
         [=] { return a._rg6_MultiscaleDecompose(i, kGreyW, kH, kStride, 3, layers, kStride, 0); }, 5},
        {"MultiscaleDecompose float",
         [=] { return a._rg6_MultiscaleDecompose(i, kFloatW, kH, kStride, 3, layers, kStride, 0x600); }, 5},
        {"MultiscaleRecompose",
         [=] { return a._rg6_MultiscaleRecompose(layers, kGreyW, kH, kStride, 3, o, kStride, 0); }, 5},
        {"MultiscaleRecompose float",
         [=] { return a._rg6_MultiscaleRecompose(layers, kFloatW, kH, kStride, 3, o, kStride, 0x600); }, 5},
        {"MultiscaleDenoise", [=] { return a._rg6_MultiscaleDenoise(i, kW, kH, kCh, kStride, o, kStride, 5.0, 0.5, 0x3); }, 5},
        {"MotionBlur", [=] { return a._rg6_MotionBlur(i, kW, kH, kCh, kStride, o, kStride, 0.0, 2.0, 0x3); }, 5},
        {"RadialBlur", [=] { return a._rg6_RadialBlur(i, kW, kH, kCh, kStride, o, kStride, 0.5, 1.0, centre, 0x3); }, 5},
        {"ZoomBlur", [=] { return a._rg6_ZoomBlur(i, kW, kH, kCh, kStride, o, kStride, 0.5, centre, 0x3); }, 5},
        {"AdaptiveDWMTMFilter",
         [=] { return a._rg6_AdaptiveDWMTMFilter(i, kW, kH, kCh, kStride, o, kStride, 2.0, 1.0, 0x3); }, 5},
        {"AdaptiveUnsharpMask",
         [=] { return a._rg6_AdaptiveUnsharpMask(i, kW, kH, kCh, kStride, o, kStride, 4, 1.0, 0, 0x3); }, 5},
        {"GradientFillImageLinear",
         [=] {
             // The 2 after positions equals the length of that array; change them together.
             return a._rg6_GradientFillImageLinear(o, kW, kH, kCh, kStride, 0, 0, 1, 1, stops, positions, 2, 0, 1, 0);
         },
         5},
        {"GradientFillImageRadial",
         [=] { return a._rg6_GradientFillImageRadial(o, kW, kH, kCh, kStride, 5, 0, 0, stops, positions, 2, 0, 1, 0); },
         5},
        {"IntegerToFloatingPoint",
         [=] { return a._rg6_IntegerToFloatingPoint(i, kW, kH, kCh, kStride, o, kStride, 1.0, 0); }, 5},
        {"FloatingPointToInteger",
         [=] { return a._rg6_FloatingPointToInteger(i, kW, kH, kCh, kStride, o, kStride, 1.0, 0); }, 5},
        {"NormalizeImage", [=] { return a._rg6_NormalizeImage(o, kW, kH, kCh, kStride, 0, 1, 0); }, 5},
        {"Deinterlace", [=] { return a._rg6_Deinterlace(o, kW, 4, kCh, kStride, 1); }, 5},
        {"DeinterlaceCollapse", [=] { return a._rg6_DeinterlaceCollapse(i, kW, 4, kCh, kStride, o, 0); }, 5},
        {"InpaintImage",
         [=] { return a._rg6_InpaintImage(i, kW, kH, kCh, kStride, o, kStride, o, 0xFFFFFFFFu, 3, 0); }, 5},
        {"CannyEdgeDetector",
         [=] { return a._rg6_CannyEdgeDetector(i, kGreyW, 3, kStride, o, kGreyW, 1.0, 0.4, 0.8, 0); }, 5},
        {"FindDeskewAngleOneBit",
         [=] { return a._rg6_FindDeskewAngleOneBit(i, kBitsW, kH, 1, &angle, 10, 5, 0xFFFFFFFFu, 0); }, 5},
        {"DetermineImageTranslation",
         [=] {
             // Both images have the same bad shape. No wrap is involved in the width itself:
             // 4294967295 grey bytes simply do not fit a stride of 4.
             return a._rg6_DetermineImageTranslation(i, kGreyW, kH, kStride, i, kGreyW, kH, kStride, &shift[0],
                                                     &shift[1], 0);
         },
         5},
        // Images past the largest buffer: a work plane of their size cannot be had.
        {"OpenGray plane", [=] { return a._rg6_OpenGray(i, kPW, kPH, kPW, el, 3, o, kPW, 1); }, 1},
        {"CloseGray plane", [=] { return a._rg6_CloseGray(i, kPW, kPH, kPW, el, 3, o, kPW, 1); }, 1},
        {"MorphoGradientGray plane", [=] { return a._rg6_MorphoGradientGray(i, kPW, kPH, kPW, el, 3, o, kPW, 1); }, 1},
        {"TophatGray plane", [=] { return a._rg6_TophatGray(i, kPW, kPH, kPW, el, 3, o, kPW, 1); }, 1},
        {"Open1Bit plane", [=] { return a._rg6_MorphoOpen1Bit(i, kBW, kBH, kBS, o, kBS, el, 3, 3, 0); }, 1},
        {"Close1Bit plane", [=] { return a._rg6_MorphoClose1Bit(i, kBW, kBH, kBS, o, kBS, el, 3, 3, 0); }, 1},
        {"BoundaryExtraction1Bit plane",
         [=] { return a._rg6_MorphoBoundaryExtraction1Bit(i, kBW, kBH, kBS, o, kBS, el, 3, 3, 0); }, 1},
        {"HitOrMiss1Bit plane",
         [=] { return a._rg6_MorphoHitOrMiss1Bit(i, kBW, kBH, kBS, o, kBS, el, 3, 3, el, 3, 3, 0); }, 1},
        {"Thinning1Bit plane",
         [=] { return a._rg6_MorphoThinning1Bit(i, kBW, kBH, kBS, o, el, 3, el, 3, 1, 1, 0); }, 1},
        {"BilateralFilterImage separable plane",
         [=] { return a._rg6_BilateralFilterImage(i, kPW, kPH, 1, kPW, o, kPW, 1, 0, 10.0, 0x101); }, 1},
        {"GuidedFilter plane",
         [=] { return a._rg6_GuidedFilter(i, kPW, kPH, 1, kPW * 4, i, kPW * 4, o, kPW * 4, 1, 0.1, 0x600); }, 1},
        {"MultiscaleDecompose plane",
         [=] { return a._rg6_MultiscaleDecompose(i, kPW, kPH, kPW, 3, layers, kPW, 0); }, 1},
        {"MultiscaleDenoise plane",
         [=] { return a._rg6_MultiscaleDenoise(i, kPW, kPH, 1, kPW, o, kPW, 5.0, 0.5, 1); }, 1},
        {"AdaptiveUnsharpMask plane",
         [=] { return a._rg6_AdaptiveUnsharpMask(i, kPW, kPH, 1, kPW, o, kPW, 4, 1.0, 0, 1); }, 1},
        {"CannyEdgeDetector plane",
         [=] { return a._rg6_CannyEdgeDetector(i, kPW, kPH, kPW, o, kPW, 1.0, 0.4, 0.8, 0); }, 1},
        {"InpaintImage plane",
         [=] { return a._rg6_InpaintImage(i, kPW, kPH, 1, kPW, o, kPW, i, kPW, 3, 0); }, 1},
        {"DetermineImageTranslation plane",
         [=] {
             // Here the stride equals the row width, so the row check has nothing to object to and
             // only the total is out of reach: 2097152 * 524289 is 1099513724928 pixels, whose low
             // 32 bits are just 2097152.
             return a._rg6_DetermineImageTranslation(i, kPW, kPH, kPW, i, kPW, kPH, kPW, &shift[0], &shift[1], 0);
         },
         1},
        {"FFTTransform plane", [=] { return a._rg6_FFTTransform(i, kPW, kPH, kPW, grid, 0); }, 5},
        {"Deinterlace plane", [=] { return a._rg6_Deinterlace(o, kPW, 2 * kPH, 1, kPW, 2); }, 5},
        {"FindDeskewAngleOneBit plane",
         [=] { return a._rg6_FindDeskewAngleOneBit(i, kBW, kBH, kBS, &angle, 10, 5, 0xFFFFFFFFu, 0); }, 5},
    };
    // The cases do not depend on each other's order, but all tables share the static outputs
    // stats, angle and shift.
    return c;
}

}  // namespace extent_cases
