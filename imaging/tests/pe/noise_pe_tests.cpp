// The noise and image statistics exports of Rastergem60 looked up by name
// through LoadLibrary, with the native results as expectations.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "rastergem.h"
#include "rastergem_noise.h"

namespace {

// Valid between SetUp and TearDown. Get looks exports up through it.
HMODULE gNoiseLib = nullptr;

template <class Fn>
Fn Get(const char* name)
{
    return gNoiseLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gNoiseLib, name))) : nullptr;
}
#define RG_FN(name) Get<decltype(&name)>(#name)

class NoisePe : public ::testing::Test {
protected:
    void SetUp() override
    {
        gNoiseLib = LoadLibraryA("Rastergem60");
        ASSERT_NE(gNoiseLib, nullptr);
    }
    void TearDown() override
    {
        if (!gNoiseLib) return;
        // Called while the library is still loaded; after FreeLibrary the pointer would be
        // dangling.
        if (auto exitThread = RG_FN(_rg6_ThreadExit)) exitThread();
        FreeLibrary(gNoiseLib);
        gNoiseLib = nullptr;
    }
};

}  // namespace

TEST_F(NoisePe, NoiseAndStatistics)
{
    auto noise = RG_FN(_rg6_AddNoise);
    auto mean = RG_FN(_rg6_FindImageMean);
    auto deviation = RG_FN(_rg6_FindImageStandardDeviation);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(noise && mean && deviation && lastError);
    // p = 0: the uniform kind adds its mean, the Rayleigh kind nothing.
    std::vector<uint8_t> img(4 * 3 * 2, 100);
    ASSERT_TRUE(noise(img.data(), 4, 3, 2, 8, 3, 0.0, 20.0, 0, 1));
    // The two channels are interleaved. Only the even bytes, the first channel, gain the 20.
    for (size_t i = 0; i < img.size(); ++i) EXPECT_EQ(img[i], i % 2 ? 100 : 120);
    ASSERT_TRUE(noise(img.data(), 4, 3, 2, 8, 2, 0.0, 0.0, 1, 3));
    // 120 is what the call before left there, so these two calls depend on their order.
    EXPECT_EQ(img[0], 120);
    std::vector<uint16_t> top(6, 65535);
    ASSERT_TRUE(noise(top.data(), 6, 1, 1, 6, 0, 1e6, 100.0, 1, 0x201));
    // Samples already at the 16-bit maximum must stay there; a sum that wrapped would come out
    // small.
    EXPECT_EQ(top, std::vector<uint16_t>(6, 65535));
    // Nine channels over the same 8-byte rows must be refused with error 5.
    EXPECT_FALSE(noise(img.data(), 4, 3, 9, 8, 0, 1.0, 0.0, 1, 1));
    EXPECT_EQ(lastError(), 5u);
    const uint8_t two[2] = {0, 255};
    double d[1] = {}, m[1] = {}, mm[1] = {};
    // The mean is (0 + 255) / 2 = 127.5 and both values lie 127.5 from it, so the deviation is
    // 127.5 too. It divides by the pixel count; dividing by count - 1 would give about 180.3.
    ASSERT_TRUE(deviation(two, 2, 1, 1, 2, d, m, 1));
    ASSERT_TRUE(mean(two, 2, 1, 1, 2, mm, 1));
    EXPECT_EQ(d[0], 127.5);
    EXPECT_EQ(m[0], 127.5);
    EXPECT_EQ(mm[0], 127.5);
}
