// Rastergem60 loaded by name: the resize and quarter-turn exports the
// standalone programs look up, called across the DLL boundary.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "rastergem.h"

namespace {

HMODULE gGeoLib = nullptr;

HMODULE GeoLib() { return gGeoLib; }

template <class Fn>
Fn GeoGet(const char* name)
{
    return GeoLib() ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GeoLib(), name))) : nullptr;
}

#define GEO_FN(name) GeoGet<decltype(&name)>(#name)

// Runs a test body on a thread of its own, with its own library record and
// reference, so that its errors and load count stay out of the other tests.
template <class Body>
void OnOwnThread(Body body)
{
    struct Ctx {
        Body* body;
    } ctx{&body};
    gGeoLib = LoadLibraryA("Rastergem60");
    ASSERT_NE(gGeoLib, nullptr);
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        (*static_cast<Ctx*>(p)->body)();
        if (auto exitThread = GEO_FN(_rg6_ThreadExit)) exitThread();
        return 0;
    }, &ctx, 0, nullptr);
    ASSERT_NE(t, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    FreeLibrary(gGeoLib);
    gGeoLib = nullptr;
}

}  // namespace

TEST(RastergemPeGeometry, ResizeBicubicAndBilinearOfRgb)
{
    OnOwnThread([] {
    auto resize = GEO_FN(_rg6_ResizeImage);
    auto lastError = GEO_FN(_rg6_GetLastError);
    ASSERT_TRUE(resize && lastError);
    // {0, 0, 255, 255} to 8 columns: 0 0 0 127 255 255 255 255 per channel.
    std::vector<uint8_t> in;
    for (uint8_t v : {0, 0, 255, 255}) in.insert(in.end(), {v, v, v});
    std::vector<uint8_t> out(8 * 3, 1);
    ASSERT_NE(resize(in.data(), 4, 1, 12, out.data(), 8, 1, 24, 3, 17, 0), 0u);
    EXPECT_EQ(lastError(), 0u);
    const uint8_t want[8] = {0, 0, 0, 127, 255, 255, 255, 255};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out[x * 3 + 1], want[x]) << x;
    std::vector<uint8_t> pair = {0, 0, 0, 255, 255, 255}, lin(12);
    ASSERT_NE(resize(pair.data(), 2, 1, 6, lin.data(), 4, 1, 12, 3, 16, 0), 0u);
    EXPECT_EQ(lin[3], 95);
    EXPECT_EQ(lin[6], 191);
    // 16-bit samples and a refused method.
    std::vector<uint16_t> w = {0, 65535}, w4(4);
    ASSERT_NE(resize(w.data(), 2, 1, 2, w4.data(), 4, 1, 4, 1, 16, 0x200), 0u);
    EXPECT_EQ(w4[3], 65535);
    EXPECT_EQ(resize(in.data(), 4, 1, 12, out.data(), 8, 1, 24, 3, 19, 0), 0u);
    EXPECT_EQ(lastError(), 5u);
    });
}

TEST(RastergemPeGeometry, QuickRotateByOrientation)
{
    OnOwnThread([] {
    auto quick = GEO_FN(_rg6_QuickRotateImage);
    auto lastError = GEO_FN(_rg6_GetLastError);
    ASSERT_TRUE(quick && lastError);
    const std::vector<uint8_t> img = {'a', 'b', 'c', 'd', 'e', 'f'};  // 3 x 2
    const char* want[3] = {"daebfc", "fedcba", "cfbead"};
    for (uint32_t code = 0; code < 3; ++code) {
        std::vector<uint8_t> out(6, 0);
        ASSERT_EQ(quick(img.data(), 3, 2, 3, out.data(), code == 1 ? 3 : 2, code, 1, 0), 1u);
        EXPECT_EQ(std::string(out.begin(), out.end()), want[code]);
    }
    std::vector<uint16_t> rgb16(3 * 2 * 3), turned(rgb16.size());
    for (size_t i = 0; i < rgb16.size(); ++i) rgb16[i] = uint16_t(i * 1000);
    ASSERT_EQ(quick(rgb16.data(), 3, 2, 9, turned.data(), 6, 0, 3, 0x200), 1u);
    EXPECT_EQ(turned[0], rgb16[9]) << "pixel (0,1) lands top left after a clockwise turn";
    EXPECT_EQ(quick(img.data(), 3, 2, 3, nullptr, 2, 0, 1, 0), 0u);
    EXPECT_EQ(lastError(), 5u);
    });
}
