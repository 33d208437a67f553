// Scale2x export: the worked cases and the refusals; the rule on larger
// fixtures is checked against numpy in scale2x_check.py.
#include <gtest/gtest.h>

#include <vector>

#include "rastergem_geometry.h"

TEST(Scale2X, WorkedCases)
{
    // A single pixel of three bytes: a 2 x 2 block of it.
    const uint8_t one[3] = {1, 2, 3};
    uint8_t block[12] = {};
    ASSERT_TRUE(_rg6_ResizeScale2X(one, 1, 1, 3, 3, block, 6));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::vector<uint8_t>(block + 3 * i, block + 3 * i + 3), (std::vector<uint8_t>{1, 2, 3}));
    // Checkerboard P Q / Q P: the block of (0, 0) is P P / P Q.
    const uint8_t cb[4] = {7, 9, 9, 7};
    uint8_t o[16] = {};
    ASSERT_TRUE(_rg6_ResizeScale2X(cb, 2, 2, 2, 1, o, 4));
    EXPECT_EQ(o[0], 7);
    EXPECT_EQ(o[1], 7);
    EXPECT_EQ(o[4], 7);
    EXPECT_EQ(o[5], 9);
    // Padded strides stay untouched past each row.
    std::vector<uint8_t> pad(4 * 10, 0xEE);
    const uint8_t row2[4] = {5, 5, 6, 6};
    ASSERT_TRUE(_rg6_ResizeScale2X(row2, 2, 2, 2, 1, pad.data(), 10));
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 10; ++x) EXPECT_EQ(pad[y * 10 + x], 0xEE);
    // Zero sizes write nothing and succeed.
    EXPECT_TRUE(_rg6_ResizeScale2X(cb, 0, 2, 2, 1, o, 4));
    EXPECT_EQ(_rg6_GetLastError(), 0u);
}

TEST(Scale2X, Refusals)
{
    uint8_t a[16] = {}, b[64] = {};
    struct Case {
        const uint8_t* in;
        uint8_t* out;
        uint32_t w, is;
        int32_t bpp;
        uint32_t os, error;
    } cases[] = {
        {nullptr, b, 2, 2, 1, 4, 1},
        {a, nullptr, 2, 2, 1, 4, 1},
        {a, b, 2, 2, 0, 4, 5},          // no bytes per pixel
        {a, b, 2, 2, -3, 4, 5},
        {a, b, 2, 1, 1, 4, 5},          // input stride below a row
        {a, b, 2, 2, 1, 3, 5},          // output stride below a doubled row
        {a, a, 2, 2, 1, 4, 5},          // same memory
        {a, b, 0x80000000u, 0xFFFFFFFFu, 2, 0xFFFFFFFFu, 5},  // doubled row beyond any stride
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_rg6_ResizeScale2X(c.in, c.w, 2, c.is, c.bpp, c.out, c.os) != 0, c.error == 0);
        EXPECT_EQ(_rg6_GetLastError(), c.error) << c.w << " " << c.bpp;
    }
}
