// The Windows DLL gives the same Lab and Luv bits as the native library (the
// table in known_lab_values.h): the cube root is the library's own, not the
// C runtime's, so the value of a colour does not depend on the platform.
#include <windows.h>

#include <gtest/gtest.h>

#include "known_lab_values.h"
#include "rastergem.h"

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

    known_lab::ExpectKnownValues(xyzToLab, xyzToLuv, rgbToLab, rgbToLuv);

    threadExit();
    FreeLibrary(lib);
}
