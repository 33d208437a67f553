// The packed-DIB resize: its frame (1 with a record, the slot and the code
// telling the outcome) and bad headers. Pixels against PIL in resize_dib_check.py.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/dib.h"
#include "core/platform.h"
#include "rastergem_core.h"
#include "rastergem_geometry.h"

using Rastergem::DibHeader;

namespace {
std::vector<uint8_t> Dib(int32_t w, int32_t h, uint16_t bpp, uint32_t used)
{
    const uint32_t colours = bpp <= 8 ? (used ? used : 1u << bpp) : 0;
    const uint32_t stride = (uint32_t(w > 0 ? w : 1) * bpp + 31) / 32 * 4;
    std::vector<uint8_t> d(40 + colours * 4 + size_t(stride) * (h > 0 ? h : -h), 0x5A);
    DibHeader hd{40, w, h, 1, bpp, 0, 0, 0, 0, used, 0};
    std::memcpy(d.data(), &hd, 40);
    return d;
}
}  // namespace

TEST(ResizeDib, FrameAndRefusals)
{
    RGHGLOBAL out = reinterpret_cast<RGHGLOBAL>(1);
    EXPECT_EQ(_rg6_ResizeDIB(nullptr, 4, 4, &out, 16, 0), 1u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_ResizeDIB(Dib(4, 4, 24, 0).data(), 4, 4, nullptr, 16, 0), 1u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    struct Case {
        std::vector<uint8_t> dib;
        uint32_t nw, nh, code;
    } cases[] = {
        {Dib(4, 4, 16, 0), 3, 3, 5},
        {Dib(4, -4, 24, 0), 3, 3, 5},
        {Dib(0, 4, 24, 0), 3, 3, 5},
        {Dib(4, 4, 24, 0), 0, 3, 5},
        {Dib(4, 4, 8, 257), 3, 3, 5},
        {Dib(4, 4, 4, 17), 3, 3, 5},
        // Sizes whose products overflow 32 bits: refused before anything is read or made.
        {Dib(4, 4, 24, 0), 0x7FFFFFFF, 0x7FFFFFFF, 1},
    };
    for (auto& c : cases) {
        out = reinterpret_cast<RGHGLOBAL>(1);
        EXPECT_EQ(_rg6_ResizeDIB(c.dib.data(), c.nw, c.nh, &out, 16, 0), 1u);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(_rg6_GetLastError(), c.code);
    }
    // The header's own claim to be 2^31 pixels wide is not believed either.
    auto d = Dib(4, 4, 24, 0);
    int32_t big = 0x7FFFFFFF;
    std::memcpy(&d[4], &big, 4);
    std::memcpy(&d[8], &big, 4);
    EXPECT_EQ(_rg6_ResizeDIB(d.data(), 3, 3, &out, 16, 0), 1u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(ResizeDib, EveryDepthKeepsItsTable)
{
    for (uint16_t bpp : {1, 4, 8, 24, 32}) {
        auto d = Dib(13, 9, bpp, bpp == 8 ? 7 : 0);
        for (uint32_t i = 0; i < (bpp <= 8 ? (bpp == 8 ? 7u : 1u << bpp) : 0u); ++i) {
            d[40 + i * 4] = uint8_t(i * 3);
            d[41 + i * 4] = uint8_t(i * 5);
        }
        for (uint32_t method : {14u, 16u, 18u, 3u, 17u}) {
            RGHGLOBAL out = nullptr;
            EXPECT_EQ(_rg6_ResizeDIB(d.data(), 5, 4, &out, method, 0), 1u);
            ASSERT_NE(out, nullptr) << bpp << " " << method << " code " << _rg6_GetLastError();
            DibHeader h;
            std::memcpy(&h, out, 40);
            EXPECT_EQ(h.biWidth, 5);
            EXPECT_EQ(h.biHeight, 4);
            EXPECT_EQ(h.biBitCount, bpp);
            const uint32_t colours = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << bpp) : 0;
            EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(out) + 40, d.data() + 40, colours * 4));
            Rastergem::plat::GlobalFreeBlock(out);
        }
    }
}
