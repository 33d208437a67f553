// The library freed while its worker pool runs. Its own program, because the
// library stays loaded for as long as pool threads live and the other PE tests
// expect each load to be a fresh one.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "rastergem.h"
#include "rastergem_core.h"
#include "rastergem_geometry.h"

namespace {

template <class Fn>
Fn Get(HMODULE lib, const char* name)
{
    return lib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name))) : nullptr;
}
#define RG_GET(lib, name) Get<decltype(&name)>(lib, #name)

// A pooled resize, so that the workers have run library code before the unload.
void RunPooledFill(HMODULE lib)
{
    auto resize = RG_GET(lib, _rg6_ResizeImage);
    ASSERT_NE(resize, nullptr);
    std::vector<uint8_t> a(64 * 400 * 3, 7), b(32 * 800 * 3, 0);
    EXPECT_TRUE(resize(a.data(), 64, 400, 64 * 3, b.data(), 32, 800, 32 * 3, 3, 1, 0));
    EXPECT_EQ(b[b.size() - 1], 7);
}

}  // namespace

TEST(RastergemPoolUnload, FreeWithoutExitKeepsTheLibraryUntilThePoolStops)
{
    HMODULE lib = LoadLibraryA("Rastergem60");
    ASSERT_NE(lib, nullptr);
    auto init = RG_GET(lib, _rg6_Initialize);
    ASSERT_NE(init, nullptr);
    ASSERT_TRUE(init("unload test"));
    RunPooledFill(lib);
    // The caller's last reference goes, the workers still hold theirs.
    EXPECT_TRUE(FreeLibrary(lib));
    Sleep(200);
    EXPECT_NE(GetModuleHandleA("Rastergem60"), nullptr) << "unloaded under running pool threads";

    // Loaded again it is the same library with the same pool; the exit export
    // stops the workers, and with them their references.
    lib = LoadLibraryA("Rastergem60");
    ASSERT_NE(lib, nullptr);
    RunPooledFill(lib);
    auto exitFn = RG_GET(lib, _rg6_Exit);
    ASSERT_NE(exitFn, nullptr);
    exitFn();
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_EQ(GetModuleHandleA("Rastergem60"), nullptr) << "a stopped pool keeps the library loaded";
}

TEST(RastergemPoolUnload, FreeWithoutExitThenProcessEnd)
{
    // A fresh load starts a new pool; the program then frees the library and
    // ends without the exit export, the case that crashed.
    HMODULE lib = LoadLibraryA("Rastergem60");
    ASSERT_NE(lib, nullptr);
    ASSERT_TRUE(RG_GET(lib, _rg6_Initialize)("unload test"));
    RunPooledFill(lib);
    EXPECT_TRUE(FreeLibrary(lib));
    Sleep(300);
}
