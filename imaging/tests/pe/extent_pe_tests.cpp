// The size table of the native tests (rows past 2^32 samples or bytes, images
// past the largest image buffer) through the library as the programs load it:
// each export looked up by name refuses every case with its code, its buffers
// untouched.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "../../filters/tests/extent_cases.h"

namespace {

template <class Fn>
Fn Lookup(HMODULE lib, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

}  // namespace

TEST(ExtentPe, RowsPastFourGigaSamplesAndPlanesPastAnyBufferAreRefusedUntouched)
{
    // Loaded and released here, its thread record (and error log) with it.
    HMODULE lib = LoadLibraryA("Rastergem60");
    ASSERT_NE(lib, nullptr);
    auto lastError = Lookup<decltype(&_rg6_GetLastError)>(lib, "_rg6_GetLastError");
    auto threadExit = Lookup<decltype(&_rg6_ThreadExit)>(lib, "_rg6_ThreadExit");
    extent_cases::Api api;
    bool found = lastError && threadExit;
#define RG_EXTENT_LOOKUP(name)                                   \
    api.name = Lookup<decltype(&::name)>(lib, #name);            \
    EXPECT_NE(api.name, nullptr) << #name;                       \
    found = found && api.name;
    RG_EXTENT_EXPORTS(RG_EXTENT_LOOKUP)
#undef RG_EXTENT_LOOKUP
    if (found) {
        std::vector<uint8_t> in(4096, 0x11), out(4096, 0x22);
        for (const extent_cases::Case& c : extent_cases::Cases(api, in.data(), out.data())) {
            std::fill(out.begin(), out.end(), uint8_t(0x22));
            std::fill(in.begin(), in.end(), uint8_t(0x11));
            EXPECT_FALSE(c.call()) << c.name;
            EXPECT_EQ(lastError(), c.code) << c.name;
            EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0x22)) << c.name;
            EXPECT_EQ(in, std::vector<uint8_t>(in.size(), 0x11)) << c.name;
        }
    }
    if (threadExit) threadExit();
    FreeLibrary(lib);
}
