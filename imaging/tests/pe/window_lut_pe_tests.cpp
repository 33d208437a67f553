// The window and LUT/crossover exports of Rastergem60 looked up by name through
// LoadLibrary, with the native results as expectations.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "rastergem.h"
#include "rastergem_window.h"

namespace {

HMODULE gWindowLib = nullptr;

template <class Fn>
Fn Get(const char* name)
{
    return gWindowLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gWindowLib, name))) : nullptr;
}
#define RG_FN(name) Get<decltype(&name)>(#name)

class WindowLutPe : public ::testing::Test {
protected:
    void SetUp() override
    {
        gWindowLib = LoadLibraryA("Rastergem60");
        ASSERT_NE(gWindowLib, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp failed, so the handle may be null here.
        if (!gWindowLib) return;
        if (auto exitThread = RG_FN(_rg6_ThreadExit)) exitThread();
        FreeLibrary(gWindowLib);
        gWindowLib = nullptr;
    }
};

}  // namespace

TEST_F(WindowLutPe, WindowAndCrossover)
{
    auto window = RG_FN(_rg6_ApplyWindow);
    auto lut = RG_FN(_rg6_ApplyLUTAndCrossoverMatrixToRGB);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(window && lut && lastError);
    std::vector<uint8_t> img(9, 200);
    ASSERT_TRUE(window(img.data(), 3, 3, 1, 3, 1, 1));
    // Only the centre of the 3 x 3 image is kept; the eight pixels around it become 0.
    EXPECT_EQ(img, (std::vector<uint8_t>{0, 0, 0, 0, 200, 0, 0, 0, 0}));
    EXPECT_FALSE(window(img.data(), 3, 3, 1, 3, 6, 1));
    // This refusal shows only in the return value; the last error stays 0.
    EXPECT_EQ(lastError(), 0u);
    std::vector<uint8_t> px{10, 20, 30, 250, 128, 0};
    // One row per output channel: three factors and an offset. In the first pixel 10 + 100 = 110,
    // 20 - 200 is held at 0 and 127.9 is cut to 127; in the second, 250 + 100 is held at 255.
    const double shift[12] = {1, 0, 0, 100, 0, 1, 0, -200, 0, 0, 0, 127.9};
    ASSERT_TRUE(lut(px.data(), 2, 1, 6, nullptr, shift));
    EXPECT_EQ(px, (std::vector<uint8_t>{110, 0, 127, 255, 0, 127}));
}
