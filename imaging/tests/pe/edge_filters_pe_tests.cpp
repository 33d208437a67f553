// The guided, cross bilateral, local enhancement, multiscale, directional and
// adaptive exports of Rastergem60 looked up by name through LoadLibrary: the
// shared run gives the native build's outputs, and refusals give their codes.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "../../filters/tests/edge_filters_cases.h"
#include "../../filters/tests/motion_pins.h"
#include "rastergem_core.h"

namespace {

// Loaded for each test and freed after it, so that the tests which unload the
// library see it go.
HMODULE gEdgeLib = nullptr;

// Resolves an export to a typed pointer. The result is null when the library is not loaded or has
// no such name, so each test checks its pointers before the first call. The step through void*
// keeps the change from FARPROC to another function type an explicit one.
template <class Fn>
Fn Get(const char* name)
{
    return gEdgeLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gEdgeLib, name))) : nullptr;
}
// The header's declaration supplies the type and its spelling supplies the lookup string, so the
// two cannot drift apart. decltype does not evaluate its operand, so nothing here links against
// the export.
#define RG_FN(name) Get<decltype(&name)>(#name)

class EdgeFiltersPe : public ::testing::Test {
protected:
    void SetUp() override
    {
        gEdgeLib = LoadLibraryA("Rastergem60");
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks the handle again.
        ASSERT_NE(gEdgeLib, nullptr);
    }
    void TearDown() override
    {
        if (!gEdgeLib) return;
        // Must come before FreeLibrary, since the function lives in the module being unloaded.
        if (auto exitThread = RG_FN(_rg6_ThreadExit)) exitThread();
        FreeLibrary(gEdgeLib);
        gEdgeLib = nullptr;
    }
};

}  // namespace

TEST_F(EdgeFiltersPe, ExportsGiveTheNativeOutputs)
{
    // The initializers are positional, so their order has to follow the members of
    // edge_cases::Exports.
    const edge_cases::Exports e{RG_FN(_rg6_GuidedFilter),        RG_FN(_rg6_CrossBilateralFilterImage),
                                RG_FN(_rg6_LocalHistogramEnhancement), RG_FN(_rg6_MultiscaleDecompose),
                                RG_FN(_rg6_MultiscaleRecompose), RG_FN(_rg6_MultiscaleDenoise),
                                RG_FN(_rg6_MotionBlur),          RG_FN(_rg6_RadialBlur),
                                RG_FN(_rg6_ZoomBlur),            RG_FN(_rg6_AdaptiveDWMTMFilter),
                                RG_FN(_rg6_AdaptiveUnsharpMask)};
    ASSERT_TRUE(e.Complete());
    EXPECT_EQ(edge_cases::Run(e), edge_cases::kEdgeCaseHashes);
}

TEST_F(EdgeFiltersPe, MotionBlurPinnedBytesWithAndWithoutAvx2)
{
    auto motion = RG_FN(_rg6_MotionBlur);
    auto simd = RG_FN(_rg6_EnableSIMDFunctions);
    auto setThreads = RG_FN(_rg6_SetWorkerThreadCount);
    ASSERT_TRUE(motion && simd && setThreads);
    setThreads(5);
    // Both settings are held to the same p.hash, so the two code paths must agree byte for byte.
    for (int32_t on : {1, 0}) {
        simd(on);
        for (const motion_pins::Pin& p : motion_pins::kPins)
            for (uint32_t extra : {0x100000u, 0u}) {
                // Pins marked in place run only with the 0x100000 pass; the others run with both
                // values.
                if (p.inPlace && !extra) continue;
                EXPECT_EQ(motion_pins::Run(motion, p, extra), p.hash)
                    << "angle " << p.angle << " channels " << p.ch << " simd " << on;
            }
    }
    // The last pass left the switch at 0, so it is turned on again.
    simd(1);
}

TEST_F(EdgeFiltersPe, Refusals)
{
    auto lastError = RG_FN(_rg6_GetLastError);
    auto guided = RG_FN(_rg6_GuidedFilter);
    auto radial = RG_FN(_rg6_RadialBlur);
    auto motion = RG_FN(_rg6_MotionBlur);
    auto denoise = RG_FN(_rg6_MultiscaleDenoise);
    auto usm = RG_FN(_rg6_AdaptiveUnsharpMask);
    ASSERT_TRUE(lastError && guided && radial && motion && denoise && usm);
    std::vector<uint8_t> img(16 * 16, 9), out(16 * 16, 0);
    EXPECT_FALSE(guided(img.data(), 4, 4, 1, 4, img.data(), 4, out.data(), 4, 1, 0.1, 0));  // 8-bit type
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(radial(img.data(), 16, 16, 1, 16, out.data(), 16, 0.5, 1.0, nullptr, 0));
    EXPECT_EQ(lastError(), 5u);
    // A null source has its own code, 17, where the other refusals in this test give 5.
    EXPECT_FALSE(motion(nullptr, 16, 16, 1, 16, out.data(), 16, 0.0, 1.0, 1));
    EXPECT_EQ(lastError(), 17u);
    EXPECT_FALSE(denoise(img.data(), 16, 16, 1, 16, out.data(), 16, 1.0, 1.0, 0));  // below 128
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(usm(img.data(), 16, 16, 1, 16, out.data(), 16, 3, 0.5, 3, 0));
    EXPECT_EQ(lastError(), 5u);
}
