// The DIB overlay's worked cases and its codes for bitmaps that lie.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "colour/tests/log_check.h"
#include "core/dib.h"
#include "rastergem_compositing.h"
#include "rastergem_core.h"
#include "compositing/tests/compositing_test_util.h"

using namespace Rastergem;
using namespace comptest;

namespace {

// A bottom-up uncompressed DIB of the given rows (top row first, each padded here).
Bytes MakeDib(int32_t w, int32_t h, uint16_t bits, const std::vector<Bytes>& rowsTopFirst, const Bytes& table = {},
              uint32_t compression = 0, const Bytes& masks = {})
{
    DibHeader hd{};
    hd.biSize = 40, hd.biWidth = w, hd.biHeight = h, hd.biPlanes = 1, hd.biBitCount = bits;
    hd.biCompression = compression;
    const uint64_t stride = DibStride(uint64_t(w), bits);
    Bytes d(40);
    std::memcpy(d.data(), &hd, 40);
    d.insert(d.end(), table.begin(), table.end());
    d.insert(d.end(), masks.begin(), masks.end());
    for (size_t r = rowsTopFirst.size(); r-- > 0;) {
        Bytes row = rowsTopFirst[r];
        row.resize(stride, 0);
        d.insert(d.end(), row.begin(), row.end());
    }
    return d;
}

TEST(DibOverlay, WorkedCases)
{
    // 24-bit white over black: a copy at 1, 127 at one half.
    Bytes black = MakeDib(2, 1, 24, {Bytes(6, 0)});
    const Bytes white = MakeDib(2, 1, 24, {Bytes(6, 255)});
    ASSERT_TRUE(_rg6_OverlayDIBOnDIB(black.data(), white.data(), 0, 0, 0, 0, 0.5));
    EXPECT_EQ(black[40], 127);
    // 5-6-5 with masks at opacity 1: red (v >> 8) & 248, green (v >> 3) & 252, blue (v & 31) x 8.
    const uint16_t v = 0xB5A7;
    const Bytes masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    const Bytes t565 = MakeDib(1, 1, 16, {{uint8_t(v), uint8_t(v >> 8)}}, {}, 3, masks);
    Bytes b24 = MakeDib(1, 1, 24, {Bytes(3, 0)});
    ASSERT_TRUE(_rg6_OverlayDIBOnDIB(b24.data(), t565.data(), 0, 0, 0, 0, 1.0));
    EXPECT_EQ(b24[40], (v & 31) * 8);
    EXPECT_EQ(b24[41], (v >> 3) & 252);
    EXPECT_EQ(b24[42], (v >> 8) & 248);
    // 32-bit top: copied whatever the opacity; with flag 0x01 alpha 0 keeps the bottom.
    const Bytes t32 = MakeDib(1, 1, 32, {{10, 20, 30, 0}});
    Bytes c = MakeDib(1, 1, 24, {Bytes(3, 99)});
    ASSERT_TRUE(_rg6_OverlayDIBOnDIB(c.data(), t32.data(), 0, 0, 1, 0, 0.2));
    EXPECT_EQ(c[40], 99);
    ASSERT_TRUE(_rg6_OverlayDIBOnDIB(c.data(), t32.data(), 0, 0, 0, 0, 0.2));
    EXPECT_EQ(c[40], 10);
    // A 4-bit top at x = -1 shows its column 1 (low nibble of its first byte) in column 0;
    // y = 0 covers the bottom's top row, which DIBs store last.
    Bytes table(16 * 4, 0);
    table[4 * 0xB] = 77;
    const Bytes t4 = MakeDib(2, 1, 4, {{0xAB}}, table);
    Bytes b2 = MakeDib(1, 2, 24, {Bytes(3, 5), Bytes(3, 6)});
    ASSERT_TRUE(_rg6_OverlayDIBOnDIB(b2.data(), t4.data(), -1, 0, 0, 0, 1.0));
    const uint64_t stride = DibStride(1, 24);
    EXPECT_EQ(b2[40 + stride], 77);  // the top row, stored second
    EXPECT_EQ(b2[40], 6);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
}

TEST(DibOverlay, CodesForBitmapsThatLie)
{
    Bytes b24 = MakeDib(2, 2, 24, {Bytes(6, 1), Bytes(6, 2)});
    const Bytes t24 = MakeDib(2, 2, 24, {Bytes(6, 3), Bytes(6, 4)});
    const Bytes before = b24;
    struct Case {
        const char* name;
        Bytes bottom, top;
        uint32_t code;
    };
    Bytes topDown = t24;
    reinterpret_cast<DibHeader*>(topDown.data())->biHeight = -2;
    Bytes wrongSize = t24;
    reinterpret_cast<DibHeader*>(wrongSize.data())->biSize = 12;
    Bytes b16 = MakeDib(2, 2, 16, {Bytes(4, 0), Bytes(4, 0)});
    Bytes fields = b24;
    reinterpret_cast<DibHeader*>(fields.data())->biCompression = 3;
    Bytes rle = t24;
    reinterpret_cast<DibHeader*>(rle.data())->biCompression = 1;
    Bytes depth = t24;
    reinterpret_cast<DibHeader*>(depth.data())->biBitCount = 2;
    Bytes table = MakeDib(2, 2, 8, {Bytes(2, 0), Bytes(2, 0)}, Bytes(1024, 0));
    reinterpret_cast<DibHeader*>(table.data())->biClrUsed = 0x7FFFFFFF;  // rows would lie anywhere
    const Case cases[] = {
        {"top-down top", b24, topDown, 5}, {"header size", b24, wrongSize, 5}, {"16-bit bottom", b16, t24, 28},
        {"bit-field bottom", fields, t24, 28}, {"RLE top", b24, rle, 28}, {"2-bit top", b24, depth, 5},
        {"colour count", b24, table, 5},
    };
    for (const Case& c : cases) {
        Bytes bottom = c.bottom;
        EXPECT_FALSE(_rg6_OverlayDIBOnDIB(bottom.data(), c.top.data(), 0, 0, 0, 0, 1.0)) << c.name;
        EXPECT_EQ(_rg6_GetLastError(), c.code) << c.name;
        EXPECT_EQ(bottom, c.bottom) << c.name;
    }
    EXPECT_FALSE(_rg6_OverlayDIBOnDIB(b24.data(), b24.data(), 0, 0, 0, 0, 1.0));
    EXPECT_FALSE(_rg6_OverlayDIBOnDIB(nullptr, t24.data(), 0, 0, 0, 0, 1.0));
    EXPECT_TRUE(LastLogNames("rg6_OverlayDIBOnDIB"));
    // Far positions and NaN opacities: nothing overlaps, or the bottom stays.
    ASSERT_TRUE(_rg6_OverlayDIBOnDIB(b24.data(), t24.data(), INT32_MIN, INT32_MAX, 0, 0, 1.0));
    ASSERT_TRUE(_rg6_OverlayDIBOnDIB(b24.data(), t24.data(), 0, 0, 0, 0, std::nan("")));
    EXPECT_EQ(b24, before);
}

}  // namespace
