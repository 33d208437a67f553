// The Windows DLL gives the same Lab and Luv bits as the native library (the
// table in known_lab_values.h): the cube root is the library's own, not the
// C runtime's, so the value of a colour does not depend on the platform.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "known_lab_values.h"
#include "rastergem.h"

namespace {

uint64_t Bits(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void ExpectBits(const char* what, const double* got, const double* want, int count)
{
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(Bits(got[i]), Bits(want[i])) << what << " value " << i << ": " << got[i] << " want " << want[i];
}

}  // namespace

TEST(KnownLabPe, SameBitsAsEveryOtherBuild)
{
    HMODULE lib = LoadLibraryA("Rastergem60");
    ASSERT_NE(lib, nullptr);
    auto get = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(lib, name)); };
    auto xyzToLab = reinterpret_cast<decltype(&_rg6_XYZToLab)>(get("_rg6_XYZToLab"));
    auto xyzToLuv = reinterpret_cast<decltype(&_rg6_XYZToLuv)>(get("_rg6_XYZToLuv"));
    auto rgbToLab = reinterpret_cast<decltype(&_rg6_RGBToLab)>(get("_rg6_RGBToLab"));
    auto rgbToLuv = reinterpret_cast<decltype(&_rg6_RGBToLuv)>(get("_rg6_RGBToLuv"));
    auto threadExit = reinterpret_cast<decltype(&_rg6_ThreadExit)>(get("_rg6_ThreadExit"));
    ASSERT_TRUE(xyzToLab && xyzToLuv && rgbToLab && rgbToLuv && threadExit);

    using namespace known_lab;
    double out[kXyzPixels * 3];
    ASSERT_TRUE(xyzToLab(kXyz, kXyzPixels, 1, kXyzPixels * 3, out, kXyzPixels * 3, nullptr, 0));
    ExpectBits("XYZ to Lab", out, kXyzLab, kXyzPixels * 3);
    ASSERT_TRUE(xyzToLuv(kXyz, kXyzPixels, 1, kXyzPixels * 3, out, kXyzPixels * 3, nullptr, 0));
    ExpectBits("XYZ to Luv", out, kXyzLuv, kXyzPixels * 3);
    ASSERT_TRUE(rgbToLab(kRgb, kRgbPixels, 1, kRgbPixels * 3, out, kRgbPixels * 3, nullptr, nullptr, 0, 0, 0));
    ExpectBits("RGB to Lab", out, kRgbLab, kRgbPixels * 3);
    ASSERT_TRUE(rgbToLuv(kRgb, kRgbPixels, 1, kRgbPixels * 3, out, kRgbPixels * 3, nullptr, nullptr, 0, 0, 0));
    ExpectBits("RGB to Luv", out, kRgbLuv, kRgbPixels * 3);

    threadExit();
    FreeLibrary(lib);
}
