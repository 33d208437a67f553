// The Gaussian blur, unsharp mask and median exports of Rastergem60, looked
// up by name through LoadLibrary as the standalone programs do.
#include <windows.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "rastergem.h"

namespace {

HMODULE gFiltersLib = nullptr;

HMODULE Lib() { return gFiltersLib; }

template <class Fn>
Fn Get(const char* name)
{
    return Lib() ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Lib(), name))) : nullptr;
}
#define RG_FN(name) Get<decltype(&name)>(#name)

struct Recorder {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    static RGBOOL RG_CALL Callback(uint32_t done, uint32_t total, RGUserValue user)
    {
        reinterpret_cast<Recorder*>(user)->calls.emplace_back(done, total);
        return 1;
    }
};

// Each test loads the library and leaves it as it found it: its thread
// record (and error log) released, its reference dropped.
class FiltersPe : public ::testing::Test {
protected:
    void SetUp() override { gFiltersLib = LoadLibraryA("Rastergem60"); }
    void TearDown() override
    {
        if (!gFiltersLib) return;
        if (auto exitThread = RG_FN(_rg6_ThreadExit)) exitThread();
        FreeLibrary(gFiltersLib);
        gFiltersLib = nullptr;
    }
};

}  // namespace

TEST_F(FiltersPe, ExportsFoundByName)
{
    ASSERT_NE(Lib(), nullptr);
    for (const char* name : {"_rg6_GaussianBlurImage", "_rg6_UnsharpMaskImage", "_rg6_Filter", "_rg6_Convolve",
                             "_rg6_BlurImage", "_rg6_SharpenImage", "_rg6_MedianFilterImage", "_rg6_DustAndScratches",
                             "_rg6_MedianFilter1Bit", "_rg6_ThresholdFilter", "_rg6_DespeckleImage"})
        EXPECT_NE(GetProcAddress(Lib(), name), nullptr) << name;
}

TEST_F(FiltersPe, GaussianBlurAcrossTheBoundary)
{
    auto blur = RG_FN(_rg6_GaussianBlurImage);
    auto lastError = RG_FN(_rg6_GetLastError);
    auto setCallback = RG_FN(_rg6_SetCallback);
    ASSERT_TRUE(blur && lastError && setCallback);
    // Sigma 1 box method: one 255 becomes a 3 x 3 block of 28.
    std::vector<uint8_t> src(20 * 20, 0), dst(src.size(), 1);
    src[10 * 20 + 10] = 255;
    ASSERT_TRUE(blur(src.data(), 20, 20, 1, 20, dst.data(), 20, 1.0, 1.0, 1));
    EXPECT_EQ(dst[9 * 20 + 9], 28);
    EXPECT_EQ(dst[11 * 20 + 11], 28);
    EXPECT_EQ(dst[8 * 20 + 10], 0);
    EXPECT_EQ(lastError(), 0u);
    // The direct method reports twice per channel to the host's callback.
    Recorder rec;
    setCallback(&Recorder::Callback, reinterpret_cast<RGUserValue>(&rec));
    ASSERT_TRUE(blur(src.data(), 20, 20, 1, 20, dst.data(), 20, 1.0, 1.0, 1 | 0x100));
    EXPECT_EQ(rec.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {1, 2}}));
    setCallback(nullptr, 0);
    // Same buffer with the direct method, and a NaN sigma: code 5.
    EXPECT_FALSE(blur(src.data(), 20, 3, 1, 20, src.data(), 20, 1.0, 1.0, 1));
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(blur(src.data(), 20, 20, 1, 20, dst.data(), 20, std::numeric_limits<double>::quiet_NaN(), 1.0, 1));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(FiltersPe, UnsharpAndMedianAcrossTheBoundary)
{
    auto unsharp = RG_FN(_rg6_UnsharpMaskImage);
    auto median = RG_FN(_rg6_MedianFilterImage);
    auto dust = RG_FN(_rg6_DustAndScratches);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(unsharp && median && dust && lastError);
    std::vector<uint8_t> flat(9 * 9 * 3, 90), out(flat.size());
    ASSERT_TRUE(unsharp(flat.data(), 9, 9, 3, 27, out.data(), 27, 0, 1.5, 2.0, 7));
    EXPECT_EQ(out, flat);
    std::vector<uint8_t> speck(7 * 7, 10);
    speck[24] = 250;
    ASSERT_TRUE(median(speck.data(), 7, 7, 1, 7, out.data(), 7, 3, 0.0, 1));
    for (int i = 0; i < 49; ++i) EXPECT_EQ(out[i], 10);
    std::vector<uint16_t> s16(25, 1000), d16(25);
    s16[12] = 9000;
    ASSERT_TRUE(median(s16.data(), 5, 5, 1, 5, d16.data(), 5, 3, 0.0, 1 | 0x200));
    EXPECT_EQ(d16[12], 1000);
    std::vector<uint8_t> field(25, 100), dd(25);
    field[12] = 150;
    ASSERT_TRUE(dust(field.data(), 5, 5, 1, 5, dd.data(), 5, 3, 10, 1.0, 1));
    EXPECT_EQ(dd[12], 101);
    EXPECT_FALSE(median(nullptr, 5, 5, 1, 5, dd.data(), 5, 3, 0.0, 1));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(FiltersPe, RecursiveBlurGivesTheSameBytesWithAndWithoutProgress)
{
    // A sigma of half a side or more takes the recursive method. With a
    // progress callback it blurs one channel at a time; without one, 8-bit
    // images take every channel at once (larger ones written around the
    // caches): the bytes must not differ.
    auto blur = RG_FN(_rg6_GaussianBlurImage);
    auto setCallback = RG_FN(_rg6_SetCallback);
    ASSERT_TRUE(blur && setCallback);
    struct Case {
        uint32_t w, h, ch, pad;
        double sigma;
    } cases[] = {{70, 53, 3, 1, 40.0}, {37, 19, 4, 0, 20.0}, {41, 30, 1, 3, 25.0}, {2900, 1000, 3, 0, 1500.0}};
    for (const Case& c : cases) {
        const uint32_t stride = c.w * c.ch + c.pad;
        std::vector<uint8_t> src(size_t(stride) * c.h);
        uint32_t s = c.w * 7 + c.h;
        for (size_t i = 0; i < src.size(); ++i) {
            s = s * 1103515245u + 12345u;
            src[i] = static_cast<uint8_t>((i % stride) * 150 / stride + ((s >> 16) & 0x3F));
        }
        std::vector<uint8_t> joined(src.size(), 0xA5), apart(src.size(), 0xA5);
        const uint32_t all = (1u << c.ch) - 1;
        ASSERT_TRUE(blur(src.data(), c.w, c.h, c.ch, stride, joined.data(), stride, c.sigma, c.sigma, all));
        Recorder rec;
        setCallback(&Recorder::Callback, reinterpret_cast<RGUserValue>(&rec));
        ASSERT_TRUE(blur(src.data(), c.w, c.h, c.ch, stride, apart.data(), stride, c.sigma, c.sigma, all));
        setCallback(nullptr, 0);
        EXPECT_FALSE(rec.calls.empty());
        EXPECT_TRUE(joined == apart) << c.w << " x " << c.h << " x " << c.ch;
    }
}
