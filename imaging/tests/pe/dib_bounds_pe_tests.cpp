// Rastergem60 loaded by name: a packed DIB in a GlobalAlloc block is read no
// further than the block, whatever its header claims.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rastergem.h"
#include "rastergem_core.h"

namespace {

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

// A fixed block holding exactly the given bytes.
struct FixedBlock {
    explicit FixedBlock(const std::vector<uint8_t>& bytes) : h(GlobalAlloc(GMEM_FIXED, bytes.size()))
    {
        if (h) std::memcpy(h, bytes.data(), bytes.size());
    }
    ~FixedBlock() { GlobalFree(h); }
    HGLOBAL h;
};

std::vector<uint8_t> Dib(int32_t w, int32_t h, uint16_t bpp, uint32_t compression, uint32_t sizeImage,
                         uint32_t clrUsed, const std::vector<uint8_t>& rest)
{
    const int32_t hdr[10] = {40, w, h, int32_t(1 | uint32_t(bpp) << 16), int32_t(compression), int32_t(sizeImage),
                             0, 0, int32_t(clrUsed), 0};
    std::vector<uint8_t> d(40 + rest.size());
    std::memcpy(d.data(), hdr, 40);
    std::memcpy(d.data() + 40, rest.data(), rest.size());
    return d;
}

}  // namespace

TEST(RastergemDibBoundsPe, UnterminatedRleStopsAtTheBlockEnd)
{
    auto toRgb = RG_FN(_rg6_DIBToRGB);
    auto toMapped = RG_FN(_rg6_DIBToColormapped);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(toRgb && toMapped && lastError);
    // Two entries {9,9,9} and red 200, then 4 x 2 RLE8: bottom line 4 x index 1, end of
    // line, 2 x index 1, and no end marker.
    const std::vector<uint8_t> rest = {9, 9, 9, 0, 0, 0, 200, 0, 4, 1, 0, 0, 2, 1};
    const uint8_t expectIdx[8] = {1, 1, 0, 0, 1, 1, 1, 1};
    for (uint32_t sizeImage : {0u, 4096u}) {
        FixedBlock dib(Dib(4, 2, 8, 1, sizeImage, 2, rest));
        ASSERT_NE(dib.h, nullptr);
        ASSERT_EQ(GlobalSize(dib.h), 54u);
        uint8_t idx[8], rgb[24];
        uint32_t colours = 0;
        uint8_t table[1024];
        ASSERT_TRUE(toMapped(dib.h, 8, &colours, table, idx)) << sizeImage;
        EXPECT_EQ(0, std::memcmp(idx, expectIdx, 8)) << sizeImage;
        ASSERT_TRUE(toRgb(dib.h, rgb)) << sizeImage;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(rgb[3 * i], expectIdx[i] ? 200 : 9) << i;
    }
    // Uncompressed rows the block lacks: refused with 5.
    FixedBlock shortDib(Dib(4, 4, 24, 0, 0, 0, std::vector<uint8_t>(16, 3)));
    uint8_t rgb[48];
    EXPECT_FALSE(toRgb(shortDib.h, rgb));
    EXPECT_EQ(lastError(), 5u);
}
