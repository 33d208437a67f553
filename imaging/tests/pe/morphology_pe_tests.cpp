// The morphology exports of Rastergem60 looked up by name through LoadLibrary
// and run on small images whose results the native tests also check.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rastergem.h"
#include "rastergem_morphology.h"

namespace {

// Set by SetUp and cleared by TearDown. Get reads it, so RG_FN gives usable pointers only while a
// test of the fixture runs.
HMODULE gMorphoLib = nullptr;

// Gives null both when the library isn't loaded and when the export is missing, so the tests check
// their pointers before the first call. The step through void* lets FARPROC be cast to an
// unrelated function type without a compiler warning.
template <class Fn>
Fn Get(const char* name)
{
    return gMorphoLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gMorphoLib, name))) : nullptr;
}
// The type comes from the header's declaration and the string from the same token, so the two
// can't drift apart. Inside decltype the name isn't evaluated, so no import library is needed.
#define RG_FN(name) Get<decltype(&name)>(#name)

class MorphologyPe : public ::testing::Test {
protected:
    void SetUp() override
    {
        gMorphoLib = LoadLibraryA("Rastergem60");
        // A fatal failure here skips the test body, but TearDown still runs, hence its null check.
        ASSERT_NE(gMorphoLib, nullptr);
    }
    void TearDown() override
    {
        if (!gMorphoLib) return;
        // Must come before FreeLibrary, since the export's code lives in the library.
        if (auto exitThread = RG_FN(_rg6_ThreadExit)) exitThread();
        FreeLibrary(gMorphoLib);
        gMorphoLib = nullptr;
    }
};

const uint32_t kOnes3[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

}  // namespace

TEST_F(MorphologyPe, ExportsFoundByName)
{
    // Plain strings instead of RG_FN, so a failure prints the name that wasn't found.
    for (const char* name :
         {"_rg6_MorphoDilationGray", "_rg6_MorphoErosionGray", "_rg6_OpenGray", "_rg6_CloseGray",
          "_rg6_MorphoGradientGray", "_rg6_TophatGray", "_rg6_MorphoDilation1Bit", "_rg6_MorphoErosion1Bit",
          "_rg6_MorphoOpen1Bit", "_rg6_MorphoClose1Bit", "_rg6_MorphoBoundaryExtraction1Bit",
          "_rg6_MorphoHitOrMiss1Bit", "_rg6_MorphoThinning1Bit"})
        EXPECT_NE(GetProcAddress(gMorphoLib, name), nullptr) << name;
}

TEST_F(MorphologyPe, GreyOperatorsOnAPoint)
{
    auto dilate = RG_FN(_rg6_MorphoDilationGray);
    auto erode = RG_FN(_rg6_MorphoErosionGray);
    auto open = RG_FN(_rg6_OpenGray);
    auto close = RG_FN(_rg6_CloseGray);
    auto gradient = RG_FN(_rg6_MorphoGradientGray);
    auto tophat = RG_FN(_rg6_TophatGray);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(dilate && erode && open && close && gradient && tophat && lastError);
    std::vector<uint8_t> in(7 * 5, 10), out(in.size());
    // Row 2, column 3 of the 7 x 5 image: a single bright point, one pixel or more from the border
    // even after the 3 x 3 element has spread it.
    in[2 * 7 + 3] = 200;
    ASSERT_TRUE(dilate(in.data(), 7, 5, 7, kOnes3, 3, out.data(), 7, 1));
    // The maximum over 3 x 3 turns the point into a block: columns 2 to 4, rows 1 to 3.
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x)
            EXPECT_EQ(out[y * 7 + x], x >= 2 && x <= 4 && y >= 1 && y <= 3 ? 200 : 10);
    // Any 3 x 3 window over the point also holds a 10, so the minimum is 10 everywhere.
    ASSERT_TRUE(erode(in.data(), 7, 5, 7, kOnes3, 3, out.data(), 7, 1));
    EXPECT_EQ(out, std::vector<uint8_t>(in.size(), 10));
    ASSERT_TRUE(open(in.data(), 7, 5, 7, kOnes3, 3, out.data(), 7, 1));
    EXPECT_EQ(out, std::vector<uint8_t>(in.size(), 10));
    // Dilation makes the 3 x 3 block and erosion shrinks it back to its centre, the only pixel
    // whose whole window is 200. The input returns unchanged.
    ASSERT_TRUE(close(in.data(), 7, 5, 7, kOnes3, 3, out.data(), 7, 1));
    EXPECT_EQ(out, in);
    // Dilation minus erosion: 200 - 10 = 190 at the point, 10 - 10 = 0 in the corner, which the
    // point doesn't reach.
    ASSERT_TRUE(gradient(in.data(), 7, 5, 7, kOnes3, 3, out.data(), 7, 1));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2 * 7 + 3], 190);
    // Input minus its opening. The opening is flat 10, so the point keeps 200 - 10 = 190.
    ASSERT_TRUE(tophat(in.data(), 7, 5, 7, kOnes3, 3, out.data(), 7, 1));
    EXPECT_EQ(out[2 * 7 + 3], 190);
    EXPECT_EQ(out[0], 0);
    // An element of even size has no centre pixel. The call must fail and leave error 5.
    EXPECT_FALSE(dilate(in.data(), 7, 5, 7, kOnes3, 2, out.data(), 7, 1));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(MorphologyPe, OneBitOperators)
{
    auto dilate = RG_FN(_rg6_MorphoDilation1Bit);
    auto erode = RG_FN(_rg6_MorphoErosion1Bit);
    auto open = RG_FN(_rg6_MorphoOpen1Bit);
    auto close = RG_FN(_rg6_MorphoClose1Bit);
    auto boundary = RG_FN(_rg6_MorphoBoundaryExtraction1Bit);
    auto hitOrMiss = RG_FN(_rg6_MorphoHitOrMiss1Bit);
    auto thinning = RG_FN(_rg6_MorphoThinning1Bit);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(dilate && erode && open && close && boundary && hitOrMiss && thinning && lastError);
    // 9 x 3, one set pixel at (4, 1): two bytes a row.
    std::vector<uint8_t> in(6, 0), out(6, 0);
    // Byte 2 is the first byte of row 1. The leftmost pixel is the highest bit, so column 4 is
    // 0x80 >> 4 = 0x08.
    in[2] = 0x08;
    ASSERT_TRUE(dilate(in.data(), 9, 3, 2, out.data(), 2, kOnes3, 3, 3, 0));
    // 0x1C is binary 00011100, columns 3 to 5, now in all three rows. The second bytes hold only
    // column 8 and stay 0.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x1C, 0, 0x1C, 0, 0x1C, 0}));
    ASSERT_TRUE(erode(in.data(), 9, 3, 2, out.data(), 2, kOnes3, 3, 3, 0));
    EXPECT_EQ(out, std::vector<uint8_t>(6, 0));
    ASSERT_TRUE(open(in.data(), 9, 3, 2, out.data(), 2, kOnes3, 3, 3, 0));
    EXPECT_EQ(out, std::vector<uint8_t>(6, 0));
    // Nine set pixels are 0xFF, 0x80. 0xF7 lacks bit 0x08, so the only hole is at (4, 1), and
    // closing has to fill it.
    const std::vector<uint8_t> holed{0xFF, 0x80, 0xF7, 0x80, 0xFF, 0x80};
    ASSERT_TRUE(close(holed.data(), 9, 3, 2, out.data(), 2, kOnes3, 3, 3, 0));
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80}));
    // The boundary is the input without its erosion. That erosion is empty here, so the lone pixel
    // is all boundary.
    ASSERT_TRUE(boundary(in.data(), 9, 3, 2, out.data(), 2, kOnes3, 3, 3, 0));
    EXPECT_EQ(out[2], 0x08);
    // The first element names pixels that must be set, the second those that must be clear.
    // Together they match an isolated pixel, so the hit-or-miss result equals the input.
    const uint32_t centre[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    const uint32_t ring[9] = {1, 1, 1, 1, 0, 1, 1, 1, 1};
    ASSERT_TRUE(hitOrMiss(in.data(), 9, 3, 2, out.data(), 2, centre, 3, 3, ring, 3, 3, 0));
    EXPECT_EQ(out, in);
    // Thinning removes what the pair matches, here the only set pixel.
    ASSERT_TRUE(thinning(in.data(), 9, 3, 2, out.data(), centre, 3, ring, 3, 1, 5, 0));
    EXPECT_EQ(out, std::vector<uint8_t>(6, 0));
    EXPECT_FALSE(dilate(in.data(), 9, 3, 2, out.data(), 2, kOnes3, 3, 2, 0));
    EXPECT_EQ(lastError(), 5u);
}

// Rows wide enough for the 16-byte passes and their tails, flat rectangles
// narrow (one pass), wide (row tables) and tall (prefix/suffix rows), against
// a direct scan with clamped borders.
TEST_F(MorphologyPe, FlatRectanglesEqualADirectScan)
{
    auto dilate = RG_FN(_rg6_MorphoDilationGray);
    auto erode = RG_FN(_rg6_MorphoErosionGray);
    ASSERT_TRUE(dilate && erode);
    // 71 is 4 x 16 + 7, so a row has both full 16-byte steps and a rest.
    const uint32_t w = 71, h = 23;
    std::vector<uint8_t> in(size_t(w) * h);
    uint32_t s = 99;
    // A fixed seed makes the same image on each run. Unsigned overflow wraps by definition, and
    // bits 16 to 23 are taken because the low bits of such a generator repeat quickly.
    for (auto& v : in) v = uint8_t((s = s * 1103515245u + 12345u) >> 16);
    struct Box {
        uint32_t n, x0, x1, y0, y1;  // element size, then the set columns and rows
    };
    // Several boxes lie off centre, so a mirrored or shifted element would show. Box{9, 2, 8, 4,
    // 4} is one row covering column offsets -2 to 4.
    for (const Box& b : {Box{3, 0, 2, 0, 2}, Box{5, 0, 1, 0, 4}, Box{5, 1, 4, 2, 4}, Box{15, 0, 14, 0, 14},
                         Box{9, 2, 8, 4, 4}})
        for (bool isDilate : {true, false}) {
            std::vector<uint32_t> el(size_t(b.n) * b.n, 0);
            for (uint32_t i = b.y0; i <= b.y1; ++i)
                for (uint32_t j = b.x0; j <= b.x1; ++j) el[i * b.n + j] = 1;
            std::vector<uint8_t> want(in.size()), got(in.size());
            const int h2 = int(b.n / 2);
            for (int y = 0; y < int(h); ++y)
                for (int x = 0; x < int(w); ++x) {
                    // The neutral start: 0 for a maximum, 255 for a minimum.
                    int best = isDilate ? 0 : 255;
                    for (int i = int(b.y0); i <= int(b.y1); ++i)
                        for (int j = int(b.x0); j <= int(b.x1); ++j) {
                            // Offsets count from the element's centre and clamp to the edge: for
                            // size 15 at y = 0, i = 0 gives -7, read as row 0. Dilation and
                            // erosion use the same offsets, so the element isn't reflected for
                            // either.
                            const int py = std::min(std::max(y + i - h2, 0), int(h) - 1);
                            const int px = std::min(std::max(x + j - h2, 0), int(w) - 1);
                            const int v = in[size_t(py) * w + px];
                            best = isDilate ? std::max(best, v) : std::min(best, v);
                        }
                    want[size_t(y) * w + x] = uint8_t(best);
                }
            ASSERT_TRUE((isDilate ? dilate : erode)(in.data(), w, h, w, el.data(), b.n, got.data(), w, 1));
            EXPECT_EQ(got, want) << b.n << " " << b.x0 << ".." << b.x1 << " dilate " << isDilate;
        }
}
