// Colour-match masks, flood fill (mazes, strips, tolerances) and divide-and-fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/draw/draw.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {

// A maze from text: '#' walls (0), '.' floor (200), 'x' a diagonal wall cell (0).
std::vector<uint8_t> Maze(const std::vector<std::string>& rows)
{
    std::vector<uint8_t> px;
    for (const auto& r : rows)
        for (char c : r) px.push_back(c == '.' ? 200 : 0);
    return px;
}

size_t Count(const std::vector<uint8_t>& v, uint8_t value)
{
    size_t n = 0;
    for (uint8_t b : v) n += b == value;
    return n;
}

}  // namespace

TEST(ColourMask, ToleranceBoundsAndUniqueStart)
{
    // One channel, mode 1, tolerance 10, start 100: 91..109 marked, 90 and 110 not.
    const uint8_t row[] = {90, 91, 95, 100, 105, 109, 110, 100};
    std::vector<uint8_t> mask(8, 9);
    ASSERT_TRUE(_rg6_GetColorMatchMaskFromImage(row, 8, 1, 1, 8, mask.data(), 8, {3, 0}, 0, 1, 10, 0));
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 1, 1, 1, 1, 1, 0, 0}));  // the last 100 is cut off by 110
    // A start colour that occurs nowhere else: exactly one byte.
    const uint8_t rgb[] = {1, 2, 3, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    std::vector<uint8_t> m2(4, 0);
    ASSERT_TRUE(_rg6_GetColorMatchMaskFromImage(rgb, 4, 1, 3, 12, m2.data(), 4, {0, 0}, 0, 1, 0, 0));
    EXPECT_EQ(Count(m2, 1), 1u);
}

TEST(ColourMask, WideMaskRowsAndTheTableConversion)
{
    // 3 x 2 image, mask rows of 5: bytes 3 and 4 of every mask row are cleared, never marked.
    const uint8_t img[] = {7, 7, 7, 7, 7, 7};
    std::vector<uint8_t> mask(10, 0xEE);
    ASSERT_TRUE(_rg6_GetColorMatchMaskFromImage(img, 3, 2, 1, 3, mask.data(), 5, {1, 1}, 0, 1, 0, 2));
    EXPECT_EQ(mask, (std::vector<uint8_t>{255, 255, 255, 0, 0, 255, 255, 255, 0, 0}));
}

TEST(ColourMask, BoundaryModeAndBadInput)
{
    const uint8_t img[] = {5, 5, 0, 5, 5};
    std::vector<uint8_t> mask(5);
    ASSERT_TRUE(_rg6_GetColorMatchMaskFromImage(img, 5, 1, 1, 5, mask.data(), 5, {0, 0}, 0, 0, 0, 0));
    EXPECT_EQ(mask, (std::vector<uint8_t>{1, 1, 0, 0, 0}));
    EXPECT_FALSE(_rg6_GetColorMatchMaskFromImage(img, 5, 1, 2, 10, mask.data(), 5, {0, 0}, 0, 1, 0, 0));
    EXPECT_FALSE(_rg6_GetColorMatchMaskFromImage(img, 5, 1, 1, 5, nullptr, 5, {0, 0}, 0, 1, 0, 0));
    EXPECT_FALSE(_rg6_GetColorMatchMaskFromImage(img, 5, 1, 1, 5, mask.data(), 5, {5, 0}, 0, 1, 0, 0));
    EXPECT_FALSE(_rg6_GetColorMatchMaskFromImage(img, 5, 1, 1, 5, mask.data(), 4, {0, 0}, 0, 1, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(FloodFill, MazeFollowsFourConnectivityOnly)
{
    const std::vector<std::string> maze = {
        "..#.....",
        "#.#.###.",
        "..#...#.",
        ".####.#.",
        "......#.",
        "######.#",  // (6,5) touches (7,4) only diagonally
        "......#.",
    };
    for (uint32_t mode : {0u, 1u}) {
        auto px = Maze(maze);
        // Mode 0 paints up to the walls (value 0 is the fill colour's boundary only when it
        // equals the fill colour, so fill with 0 to make the walls the boundary).
        const uint32_t colour = mode == 0 ? 0 : 50;
        ASSERT_TRUE(_rg6_FloodFillImage(px.data(), 8, 7, 1, 8, {0, 0}, colour, mode, 0, 0));
        if (mode == 1) {
            // Every floor cell reachable from (0, 0) through edges becomes 50; the diagonal cell does not.
            EXPECT_EQ(px[5 * 8 + 6], 200);
            EXPECT_EQ(px[6 * 8 + 0], 200);
            EXPECT_EQ(px[4 * 8 + 7], 50);
            EXPECT_EQ(px[0 * 8 + 3], 50);
        } else {
            EXPECT_EQ(px[5 * 8 + 6], 200);
            EXPECT_EQ(px[4 * 8 + 7], 0);
        }
    }
}

TEST(FloodFill, StripsCheckerboardAndTolerance)
{
    // 1 x N and N x 1 images.
    std::vector<uint8_t> col(40, 3), row(40, 3);
    col[20] = 9;
    ASSERT_TRUE(_rg6_FloodFillImage(col.data(), 1, 40, 1, 1, {0, 39}, 7, 1, 0, 0));
    EXPECT_EQ(Count(col, 7), 19u);
    ASSERT_TRUE(_rg6_FloodFillImage(row.data(), 40, 1, 1, 40, {0, 0}, 7, 0, 0, 0));
    EXPECT_EQ(Count(row, 7), 40u);
    // A checkerboard in mode 1: only the start pixel.
    std::vector<uint8_t> cb(36);
    for (int i = 0; i < 36; ++i) cb[i] = ((i / 6 + i % 6) & 1) ? 10 : 20;
    ASSERT_TRUE(_rg6_FloodFillImage(cb.data(), 6, 6, 1, 6, {2, 2}, 99, 1, 0, 0));
    EXPECT_EQ(Count(cb, 99), 1u);
    // Mode 0 on a start pixel that already has the fill colour: nothing changes.
    std::vector<uint8_t> same(16, 4);
    ASSERT_TRUE(_rg6_FloodFillImage(same.data(), 4, 4, 1, 4, {1, 1}, 4, 0, 0, 0));
    EXPECT_EQ(Count(same, 4), 16u);
    // RGB, a fill colour with a top byte: the flood still ends; flag 1 writes the bytes reversed.
    std::vector<uint8_t> rgb(4 * 3 * 4, 0);
    ASSERT_TRUE(_rg6_FloodFillImage(rgb.data(), 4, 3, 4, 16, {0, 0}, 0xAA030201, 0, 0, 1));
    EXPECT_EQ(rgb[0], 3);
    EXPECT_EQ(rgb[2], 1);
    EXPECT_EQ(rgb[3], 0);  // fourth byte untouched
    // Within tolerance: dr^2 + dg^2 + db^2 <= tolerance.
    std::vector<uint8_t> near = {10, 10, 10, 12, 10, 10, 14, 10, 10};
    ASSERT_TRUE(_rg6_FloodFillImage(near.data(), 3, 1, 3, 9, {0, 0}, 0, 1, 4, 0));
    EXPECT_EQ(near, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 14, 10, 10}));
    // Bad input: 5.
    EXPECT_FALSE(_rg6_FloodFillImage(near.data(), 3, 1, 3, 9, {3, 0}, 0, 1, 4, 0));
    EXPECT_FALSE(_rg6_FloodFillImage(near.data(), 3, 1, 2, 9, {0, 0}, 0, 1, 4, 0));
    EXPECT_FALSE(_rg6_FloodFillImage(near.data(), 3, 1, 3, 9, {0, 0}, 0, 2, 4, 0));
    EXPECT_FALSE(_rg6_FloodFillImage(nullptr, 3, 1, 3, 9, {0, 0}, 0, 1, 4, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(DivideAndFill, SplitsPaintsAndOutlines)
{
    // 20 x 20 with minimum size 10: not split, one colour (the mean).
    std::vector<uint8_t> src(400), dst(400, 0);
    for (int i = 0; i < 400; ++i) src[i] = uint8_t(i % 20 < 10 ? 0 : 100);
    ASSERT_TRUE(_rg6_DivideAndFill(src.data(), 20, 20, 1, 20, dst.data(), 20, 0, 0, 0, 10, 0, 0));
    EXPECT_EQ(Count(dst, 50), 400u);
    // A uniform image with tolerance 0 and split mode 0: four quarters of its colour.
    std::vector<uint8_t> flat(64 * 64 * 3, 77), out(64 * 64 * 3, 0);
    ASSERT_TRUE(_rg6_DivideAndFill(flat.data(), 64, 64, 3, 192, out.data(), 192, 0, 0, 0, 2, 0, 0));
    EXPECT_EQ(out, flat);
    // Outline mode 1 on a region of mean 40: black lines on the bottom and left edges.
    std::vector<uint8_t> g(16 * 16, 40), o(16 * 16, 9);
    ASSERT_TRUE(_rg6_DivideAndFill(g.data(), 16, 16, 1, 16, o.data(), 16, 1, 0, 0, 10, 0, 0));
    EXPECT_EQ(o[15 * 16 + 7], 0);
    EXPECT_EQ(o[7 * 16 + 0], 0);
    EXPECT_EQ(o[0 * 16 + 7], 0);   // the image's top edge
    EXPECT_EQ(o[7 * 16 + 15], 40); // no line on the right edge
    // Flags bit 0 and outline mode 0 leave the destination unchanged.
    std::vector<uint8_t> keep(16 * 16, 3);
    ASSERT_TRUE(_rg6_DivideAndFill(g.data(), 16, 16, 1, 16, keep.data(), 16, 0, 0, 0, 2, 0, 1));
    EXPECT_EQ(Count(keep, 3), 256u);
    // Ellipses collected and drawn at the end, largest first: small ones stay on top.
    std::vector<uint8_t> e(64 * 64 * 3, 0), src3(64 * 64 * 3);
    for (size_t i = 0; i < src3.size(); ++i) src3[i] = uint8_t((i / 3) % 64 < 32 ? 20 : 220);
    ASSERT_TRUE(_rg6_DivideAndFill(src3.data(), 64, 64, 3, 192, e.data(), 192, 0, 0, 2, 2, 5, 0));
    EXPECT_EQ(e[(10 * 64 + 10) * 3], 20);
    EXPECT_EQ(e[(10 * 64 + 50) * 3], 220);
    // Too small, or the sizes differ: 5.
    EXPECT_FALSE(_rg6_DivideAndFill(g.data(), 1, 16, 1, 16, o.data(), 16, 0, 0, 0, 2, 0, 0));
    EXPECT_FALSE(_rg6_DivideAndFill(nullptr, 16, 16, 1, 16, o.data(), 16, 0, 0, 0, 2, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    for (uint32_t mode = 1; mode <= 4; ++mode)  // randomised splits run to the end
        EXPECT_TRUE(_rg6_DivideAndFill(src3.data(), 64, 64, 3, 192, e.data(), 192, 2, mode, 1, 2, 30, 0));
}
