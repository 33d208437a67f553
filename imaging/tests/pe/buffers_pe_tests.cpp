// Rastergem60 loaded by name: DIBs, fills, channel operations and file-type
// detection across the DLL boundary.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "rastergem_core.h"

namespace {

// Checks buffer and file-type exports through one module handle that all the tests here share. The
// first call loads the library and later calls reuse the handle, which this code does not free. A
// failed load is kept as null, the lookups then return null too, and the tests stop at their
// pointer checks.
HMODULE Lib()
{
    static HMODULE lib = LoadLibraryA("Rastergem60");
    return lib;
}

template <class Fn>
Fn Get(const char* name)
{
    return Lib() ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Lib(), name))) : nullptr;
}

#define RG_FN(name) Get<decltype(&name)>(#name)

// These signatures are written by hand, and the cast in Get hides any mismatch from the compiler.
// Arguments and calling convention must therefore be kept equal to the exports.
typedef void*(RG_CALL* OpenMemorySourceFn)(const void*, uint32_t);
typedef uint32_t(RG_CALL* CloseSourceFn)(void*);

}  // namespace

TEST(RastergemBuffersPe, ExportsAreThereByName)
{
    ASSERT_NE(Lib(), nullptr);
    const char* names[] = {"_rg6_GuessFileType", "_rg6_FillSolidRect", "_rg6_FillSolidRect1Bit", "_rg6_RGBToDIB",
                           "_rg6_DIBToColormapped", "_rg6_GetDIBPalette", "_rg6_SplitImage",
                           "_rg6_ShiftImageSubPixel", "_rg6_AlphaBlendSolidColor", "_rg6_GetBorder"};
    for (const char* n : names) EXPECT_NE(GetProcAddress(Lib(), n), nullptr) << n;
}

TEST(RastergemBuffersPe, DibRoundTripInAGlobalBlock)
{
    auto toDib = RG_FN(_rg6_RGBToDIB);
    auto toRgb = RG_FN(_rg6_DIBToRGB);
    auto stride = RG_FN(_rg6_GetDIBRowStride);
    ASSERT_TRUE(toDib && toRgb && stride);
    // Three 24-bit pixels take 9 bytes, and DIB rows are padded to a multiple of four, giving 12.
    EXPECT_EQ(stride(3, 24), 12u);
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};  // 1 x 2
    HGLOBAL dib = static_cast<HGLOBAL>(toDib(rgb, 1, 2, 3, nullptr));
    ASSERT_NE(dib, nullptr);
    // A 40-byte header plus two rows, each padded from 3 to 4 bytes.
    EXPECT_EQ(GlobalSize(dib), 48u);
    uint8_t back[6] = {};
    ASSERT_TRUE(toRgb(dib, back));
    EXPECT_EQ(0, std::memcmp(back, rgb, 6));
    EXPECT_EQ(GlobalFree(dib), nullptr);
}

TEST(RastergemBuffersPe, FillShuffleAndDetect)
{
    auto fill = RG_FN(_rg6_FillSolidRect);
    auto shuffle = RG_FN(_rg6_ShuffleImageChannels);
    auto guess = RG_FN(_rg6_GuessFileType);
    auto lastError = RG_FN(_rg6_GetLastError);
    auto open = Get<OpenMemorySourceFn>("_rg6_OpenMemorySource");
    auto close = Get<CloseSourceFn>("_rg6_CloseSource");
    ASSERT_TRUE(fill && shuffle && guess && lastError && open && close);
    uint8_t img[12] = {};
    // Reads as x, y, width, height: only the top right pixel changes, and img[9], directly below
    // it, stays 0. The low byte of 0x030201 goes to the first channel.
    const uint32_t rect[4] = {1, 0, 1, 1};
    ASSERT_TRUE(fill(img, 2, 2, 3, 6, rect, 0x030201, 0));
    EXPECT_EQ(img[3], 1);
    EXPECT_EQ(img[5], 3);
    EXPECT_EQ(img[9], 0);
    const uint8_t map[3] = {2, 1, 0};
    uint8_t out[12] = {};
    ASSERT_TRUE(shuffle(img, 2, 2, 3, 6, out, 6, map, 0));
    EXPECT_EQ(out[3], 3);
    // The eight signature bytes alone are enough for detection.
    const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    void* src = open(png, 8);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(guess(src), 4u);
    close(src);
    // A null source gives 0 and sets code 5.
    EXPECT_EQ(guess(nullptr), 0u);
    EXPECT_EQ(lastError(), 5u);
}
