// Packed DIBs: what the builders write, reading back every layout, RLE streams,
// and headers that lie about their sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/dib.h"
#include "core/platform.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {
DibHeader HeaderOf(const void* dib)
{
    DibHeader h;
    std::memcpy(&h, dib, sizeof h);
    return h;
}

// A packed DIB assembled by hand: header, table, then the stored bytes.
std::vector<uint8_t> MakeDib(int32_t w, int32_t h, uint16_t bpp, uint32_t compression,
                             const std::vector<RGBQuad>& table, const std::vector<uint8_t>& bits,
                             uint32_t sizeImage = 0, uint32_t clrUsed = 0)
{
    DibHeader hd{40, w, h, 1, bpp, compression, sizeImage, 0, 0, clrUsed, 0};
    std::vector<uint8_t> d(sizeof hd + table.size() * 4 + bits.size());
    std::memcpy(d.data(), &hd, sizeof hd);
    if (!table.empty()) std::memcpy(d.data() + 40, table.data(), table.size() * 4);
    if (!bits.empty()) std::memcpy(d.data() + 40 + table.size() * 4, bits.data(), bits.size());
    return d;
}

struct Block {
    void* p;
    explicit Block(void* b) : p(b) {}
    ~Block() { plat::GlobalFreeBlock(p); }
};
}  // namespace

TEST(DibBuilders, OnePixelRgbAndRowStrides)
{
    const uint8_t rgb[3] = {10, 20, 30};
    Block dib(_rg6_RGBToDIB(rgb, 1, 1, 3, nullptr));
    ASSERT_NE(dib.p, nullptr);
    EXPECT_EQ(plat::GlobalBlockSize(dib.p), 44u);
    const DibHeader h = HeaderOf(dib.p);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biSizeImage, 4u);
    EXPECT_EQ(h.biPlanes, 1);
    const uint8_t* px = static_cast<uint8_t*>(dib.p) + 40;
    EXPECT_EQ(px[0], 30);
    EXPECT_EQ(px[2], 10);
    EXPECT_EQ(px[3], 0);
    EXPECT_EQ(_rg6_GetDIBRowStride(3, 24), 12u);
    EXPECT_EQ(_rg6_GetDIBRowStride(1, 1), 4u);
    EXPECT_EQ(_rg6_RGBToDIB(rgb, 0, 1, 3, nullptr), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(DibBuilders, SizesAndRefusals)
{
    struct Case {
        uint32_t w, h, bpp, colours, size, code;
    } cases[] = {
        {3, 2, 1, 9, 48 + 8, 0}, {3, 2, 4, 16, 40 + 64 + 8, 0}, {3, 2, 8, 256, 40 + 1024 + 8, 0},
        {3, 2, 24, 0, 40 + 24, 0}, {3, 2, 32, 0, 40 + 24, 0}, {3, 2, 16, 0, 0, 5}, {0xFFFFFFFFu, 4, 32, 0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_rg6_GetRGDIBSize(c.w, c.h, c.bpp, c.colours), c.size) << c.bpp;
        EXPECT_EQ(_rg6_GetLastError(), c.code) << c.bpp;
    }
    const uint8_t bits[4] = {};
    const RGBQuad two[2] = {};
    EXPECT_EQ(_rg6_1BitToDIB(bits, 9, 2, 1, two, nullptr), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Blocks of 0x7FFDEFFF bytes or more are refused, also in a caller's block.
    uint8_t own[64];
    EXPECT_EQ(_rg6_RGBAToDIB(bits, 0x8000, 0x4000, 4, own), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 1u);
}

TEST(DibBuilders, EightAndOneBitRoundTripThroughTheColourMappedReader)
{
    RGBQuad table[4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
    const uint8_t idx[6] = {0, 1, 2, 3, 2, 1};  // 3 x 2
    for (uint32_t bpp : {2u, 4u, 8u}) {
        Block dib(_rg6_8BitToDIB(idx, 3, 2, 3, 4, bpp, table, nullptr));
        ASSERT_NE(dib.p, nullptr) << bpp;
        const DibHeader h = HeaderOf(dib.p);
        EXPECT_EQ(h.biClrUsed, 4u);
        EXPECT_EQ(h.biClrImportant, 4u);
        uint8_t rgb[18];
        ASSERT_TRUE(_rg6_DIBToRGB(dib.p, rgb)) << bpp;
        if (bpp == 2) continue;  // the colour-mapped reader expands 1 and 4 bits only
        uint32_t colours = 0;
        RGBQuad out[256];
        uint8_t px[6] = {};
        ASSERT_TRUE(_rg6_DIBToColormapped(dib.p, 8, &colours, out, px)) << bpp;
        EXPECT_EQ(colours, 4u);
        EXPECT_EQ(0, std::memcmp(px, idx, 6)) << bpp;
        EXPECT_EQ(rgb[3 * 3 + 0], 255);  // row 1 pixel 0 is index 3: red
    }
    const uint8_t bits[2] = {0xA0, 0x40};  // 3 x 2, stride 1
    Block one(_rg6_1BitToDIB(bits, 3, 2, 1, table, nullptr));
    ASSERT_NE(one.p, nullptr);
    EXPECT_EQ(plat::GlobalBlockSize(one.p), 48u + 8u);
    uint32_t colours = 0;
    RGBQuad out[256];
    uint8_t px[2] = {};
    ASSERT_TRUE(_rg6_DIBToColormapped(one.p, 1, &colours, out, px));
    EXPECT_EQ(px[0], 0xA0);
    EXPECT_EQ(px[1], 0x40);
    EXPECT_FALSE(_rg6_DIBToColormapped(one.p, 4, &colours, out, px));
    EXPECT_EQ(_rg6_GetLastError(), 28u);
}

TEST(DibReaders, TopDownAndBottomUpGiveTheSameRgb)
{
    // 2 x 2, 24 bits, stride 8; bottom-up rows: bottom first.
    const std::vector<uint8_t> bottom = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const std::vector<uint8_t> top = {7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
    const auto a = MakeDib(2, 2, 24, 0, {}, bottom), b = MakeDib(2, -2, 24, 0, {}, top);
    uint8_t ra[12], rb[12];
    ASSERT_TRUE(_rg6_DIBToRGB(a.data(), ra));
    ASSERT_TRUE(_rg6_DIBToRGB(b.data(), rb));
    EXPECT_EQ(0, std::memcmp(ra, rb, 12));
    const uint8_t expect[12] = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
    EXPECT_EQ(0, std::memcmp(ra, expect, 12));
    // The header and the rows handed apart give the same.
    uint8_t rc[12];
    ASSERT_TRUE(_rg6_DIBPartsToRGB(a.data() + 40, a.data(), nullptr, rc));
    EXPECT_EQ(0, std::memcmp(ra, rc, 12));
}

TEST(DibReaders, RgbaKeepsThe32BitAlphaAndBitfieldsUseTheMasks)
{
    const auto d32 = MakeDib(1, 1, 32, 0, {}, {1, 2, 3, 77});
    uint8_t px[4];
    ASSERT_TRUE(_rg6_DIBToRGBA(d32.data(), 5, px));
    const uint8_t e32[4] = {3, 2, 1, 77};
    EXPECT_EQ(0, std::memcmp(px, e32, 4));
    // BI_BITFIELDS 5-6-5: the masks follow the header.
    std::vector<uint8_t> bits = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    const auto d16 = MakeDib(1, 1, 16, 3, {}, bits);
    ASSERT_TRUE(_rg6_DIBToRGBA(d16.data(), 5, px));
    const uint8_t e16[4] = {248, 252, 248, 5};
    EXPECT_EQ(0, std::memcmp(px, e16, 4));
}

TEST(DibReaders, Rle8DeltaCutRunsAndAbsoluteRuns)
{
    std::vector<RGBQuad> table(3);
    table[0] = {9, 9, 9, 0};
    table[1] = {0, 0, 200, 0};
    table[2] = {0, 100, 0, 0};
    // 4 x 3; bottom line: run of 6 x index 1 (cut at 4); next line: delta (1, 0) then
    // absolute 3 pixels 2,1,2 (+pad) cut at the edge; end of bitmap.
    const std::vector<uint8_t> rle = {6, 1, 0, 0, 0, 2, 1, 0, 0, 3, 2, 1, 2, 0, 0, 1};
    const auto dib = MakeDib(4, 3, 8, 1, table, rle, 0, 3);
    std::vector<uint8_t> idx(12, 0xEE);
    uint32_t colours = 0;
    RGBQuad out[256];
    ASSERT_TRUE(_rg6_DIBToColormapped(dib.data(), 8, &colours, out, idx.data()));
    const std::vector<uint8_t> expect = {0, 0, 0, 0, 0, 2, 1, 2, 1, 1, 1, 1};
    EXPECT_EQ(idx, expect);
    std::vector<uint8_t> rgba(48);
    ASSERT_TRUE(_rg6_DIBToRGBA(dib.data(), 5, rgba.data()));
    EXPECT_EQ(rgba[0], 9);  // skipped pixels: entry 0's colour, opaque
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(rgba[4 * 4 + 4 * 1 + 1], 100);
    EXPECT_EQ(rgba[4 * 8 + 0], 200);
}

TEST(DibReaders, Rle4PairsAlternate)
{
    std::vector<RGBQuad> table(16);
    const std::vector<uint8_t> rle = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 1};
    const auto dib = MakeDib(8, 1, 4, 2, table, rle);
    std::vector<uint8_t> idx(8, 0xEE);
    uint32_t colours = 0;
    RGBQuad out[256];
    ASSERT_TRUE(_rg6_DIBToColormapped(dib.data(), 8, &colours, out, idx.data()));
    const std::vector<uint8_t> expect = {1, 2, 1, 2, 1, 3, 4, 5};
    EXPECT_EQ(idx, expect);
}

TEST(DibReaders, BadHeadersAndShortBlocks)
{
    auto good = MakeDib(2, 2, 8, 0, std::vector<RGBQuad>(256), std::vector<uint8_t>(8, 255));
    uint8_t out[16];
    uint32_t code = 0;
    ASSERT_TRUE(DIBToRGBImpl(code, good.data(), good.size(), out));
    // Each defect on its own copy of the good DIB.
    struct Case {
        const char* name;
        size_t at;
        int32_t value;
        size_t size;  // 0: the full size
        uint32_t code;
    } cases[] = {
        {"header size", 0, 39, 0, 5},
        {"negative width", 4, -2, 0, 5},
        {"no magnitude", 8, INT32_MIN, 0, 5},
        {"rows past the end", 8, 3, 0, 5},
        {"table past the end", 32, 100000, 0, 5},
        {"truncated header", 0, 40, 20, 5},
        {"jpeg compression", 16, 4, 0, 7},
        {"rle at 24 bits", 16, 1, 0, 7},
    };
    for (const Case& c : cases) {
        auto d = good;
        if (c.value == 1) d[14] = 24;  // RLE8 needs 8 bits
        std::memcpy(d.data() + c.at, &c.value, 4);
        code = 0;
        EXPECT_FALSE(DIBToRGBImpl(code, d.data(), c.size ? c.size : d.size(), out)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
    // Indices past a short table read as zero, not past the table.
    auto shortTable = MakeDib(1, 1, 8, 0, {{1, 2, 3, 0}}, {200, 0, 0, 0}, 0, 1);
    ASSERT_TRUE(DIBToRGBImpl(code, shortTable.data(), shortTable.size(), out));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 0);
}

TEST(DibAccessors, FieldsPixelStartAndPalette)
{
    std::vector<RGBQuad> table(4);
    auto d = MakeDib(5, -3, 4, 0, table, std::vector<uint8_t>(12), 0, 4);
    int32_t w = 0, h = 0;
    uint32_t bpp = 0, count = 0;
    EXPECT_TRUE(_rg6_DIBWidth(d.data(), &w));
    EXPECT_TRUE(_rg6_DIBHeight(d.data(), &h));
    EXPECT_TRUE(_rg6_DIBBitCount(d.data(), &bpp));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, -3);
    EXPECT_EQ(bpp, 4u);
    EXPECT_EQ(_rg6_DIBPixelStart(d.data()), d.data() + 40 + 16);
    // The palette query leaves an earlier error in place when it succeeds.
    _rg6_SetLastError(33, "test");
    EXPECT_EQ(_rg6_GetDIBPalette(d.data(), &count), d.data() + 40);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(_rg6_GetLastError(), 33u);
    d[14] = 24;
    EXPECT_EQ(_rg6_GetDIBPalette(d.data(), &count), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 28u);
    d[0] = 12;
    w = 9;
    EXPECT_FALSE(_rg6_DIBWidth(d.data(), &w));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(_rg6_DIBPixelStart(d.data()), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(DibBuilders, RgbaAndSixteenBitAreStoredBottomUp)
{
    const uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // 1 x 2
    Block d(_rg6_RGBAToDIB(rgba, 1, 2, 4, nullptr));
    ASSERT_NE(d.p, nullptr);
    const uint8_t* px = static_cast<uint8_t*>(d.p) + 40;
    const uint8_t expect[8] = {7, 6, 5, 8, 3, 2, 1, 4};
    EXPECT_EQ(0, std::memcmp(px, expect, 8));
    const uint16_t v[2] = {0x7C00, 0x001F};
    Block d16(_rg6_RGB16ToDIB(reinterpret_cast<const uint8_t*>(v), 1, 2, 2, nullptr));
    ASSERT_NE(d16.p, nullptr);
    uint8_t rgb[6];
    ASSERT_TRUE(_rg6_DIBToRGB(d16.p, rgb));
    const uint8_t e[6] = {255, 0, 0, 0, 0, 255};
    EXPECT_EQ(0, std::memcmp(rgb, e, 6));
}

TEST(DibReaders, NoPixelsMeansNoWorkWhateverTheRowCount)
{
    // Zero width and two billion rows: answered at once, nothing read or written.
    for (uint32_t compression : {0u, 1u}) {
        auto d = MakeDib(0, 0x7FFFFFFF, 8, compression, std::vector<RGBQuad>(256), {});
        uint8_t out[4] = {9, 9, 9, 9};
        uint32_t code = 0, colours = 0;
        RGBQuad table[256];
        EXPECT_TRUE(DIBToRGBImpl(code, d.data(), d.size(), out)) << compression;
        EXPECT_TRUE(DIBToColormappedImpl(code, d.data(), d.size(), 8, &colours, table, out)) << compression;
        EXPECT_EQ(out[0], 9);
    }
}

// The exports are given no size; a DIB in a global block is bounded by the block.
// Without that an RLE stream missing its end marker, or rows the header claims but the
// block lacks, would be read from beyond the block (the sanitizer lanes see it).
TEST(DibReaders, GlobalBlockBoundsTheExports)
{
    const RGBQuad table[2] = {{9, 9, 9, 0}, {0, 0, 200, 0}};
    // 4 x 2 RLE8: bottom line 4 x index 1, end of line, 2 x index 1, then the block ends.
    const std::vector<uint8_t> rle = {4, 1, 0, 0, 2, 1};
    const std::vector<uint8_t> expectIdx = {1, 1, 0, 0, 1, 1, 1, 1};
    for (uint32_t sizeImage : {0u, 4096u}) {
        const auto bytes = MakeDib(4, 2, 8, kBiRle8, {table[0], table[1]}, rle, sizeImage, 2);
        Block dib(plat::GlobalAllocZeroed(bytes.size()));
        ASSERT_NE(dib.p, nullptr);
        std::memcpy(dib.p, bytes.data(), bytes.size());
        ASSERT_EQ(plat::GlobalBlockSize(dib.p), bytes.size());

        std::vector<uint8_t> idx(8, 0xEE), rgb(24), rgba(32), parts(24);
        uint32_t colours = 0;
        RGBQuad tableOut[256];
        EXPECT_TRUE(_rg6_DIBToColormapped(dib.p, 8, &colours, tableOut, idx.data())) << sizeImage;
        EXPECT_EQ(idx, expectIdx) << sizeImage;
        EXPECT_TRUE(_rg6_DIBToRGB(dib.p, rgb.data())) << sizeImage;
        EXPECT_TRUE(_rg6_DIBToRGBA(dib.p, 7, rgba.data())) << sizeImage;
        for (size_t i = 0; i < 8; ++i) {
            const RGBQuad& e = table[expectIdx[i]];
            EXPECT_EQ(rgb[3 * i], e.red) << i;
            EXPECT_EQ(rgb[3 * i + 2], e.blue) << i;
            EXPECT_EQ(rgba[4 * i], e.red) << i;
            EXPECT_EQ(rgba[4 * i + 3], 255) << i;
        }
        // The pixels in a block of their own, the header and table elsewhere.
        Block bits(plat::GlobalAllocZeroed(rle.size()));
        std::memcpy(bits.p, rle.data(), rle.size());
        EXPECT_TRUE(_rg6_DIBPartsToRGB(bits.p, bytes.data(), table, parts.data())) << sizeImage;
        EXPECT_EQ(parts, rgb) << sizeImage;
    }

    // Uncompressed rows the block does not hold: refused.
    const auto bytes = MakeDib(4, 4, 24, kBiRgb, {}, std::vector<uint8_t>(16, 3));
    Block dib(plat::GlobalAllocZeroed(bytes.size()));
    std::memcpy(dib.p, bytes.data(), bytes.size());
    std::vector<uint8_t> rgb(48);
    EXPECT_FALSE(_rg6_DIBToRGB(dib.p, rgb.data()));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(DibReaders, PointerThatIsNoBlockHasNoSize)
{
    std::vector<uint8_t> plain(64, 1);
    EXPECT_EQ(plat::GlobalBlockSize(plain.data()), 0u);
    Block b(plat::GlobalAllocZeroed(10));
    EXPECT_EQ(plat::GlobalBlockSize(b.p), 10u);
    void* grown = plat::GlobalReAllocBlock(b.p, 100);
    ASSERT_NE(grown, nullptr);
    b.p = grown;
    EXPECT_EQ(plat::GlobalBlockSize(b.p), 100u);
}
