// Grey and 1-bit morphology: the operators' defining cases, the error codes,
// the bits after a row's end, progress and cancellation, and pooled bands
// against the calling thread. morphology_crosscheck compares them with scipy
// and OpenCV on random images.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/pool.h"
#include "core/tests/progress_probe.h"
#include "filters/morphology.h"
#include "rastergem.h"
#include "rastergem_morphology.h"

using namespace Rastergem;

namespace {

// Runs the exported morphology calls on small images whose results can be worked out by hand, then
// on random images where a pooled run must equal a single-threaded one. Grey and Bits own the
// pixels, and the exports get raw pointers into them plus a stride. GreyExport and BitExport let
// one loop pass the same arguments to several exports. Refused calls return FALSE, and their code
// is read straight afterwards through LastError. Tests that install a ProgressProbe use stopAt as
// the zero-based number of the progress call that is answered with 0, and remove the probe before
// they end.
constexpr uint32_t kOnes3[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
// Added to the flags to keep a call on the calling thread; such a run is the reference for the
// pooled one.
constexpr uint32_t kNoPool = 0x100000;

uint32_t LastError() { return _rg6_GetLastError(); }

// The element is square here, so one side length follows its pointer and both come before the
// output.
typedef RGBOOL(RG_CALL* GreyExport)(const uint8_t*, uint32_t, uint32_t, uint32_t, const uint32_t*, uint32_t,
                                    uint8_t*, uint32_t, uint32_t);
// The output comes before the element here, and the element has its own width and height, so it
// need not be square.
typedef RGBOOL(RG_CALL* BitExport)(const uint8_t*, uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t,
                                   const uint32_t*, uint32_t, uint32_t, uint32_t);

// Rows have no padding, so the tests pass the width as the stride.
struct Grey {
    uint32_t w, h;
    std::vector<uint8_t> px;
    // The cast comes before the multiplication so that the size is not computed in 32 bits. A fill
    // other than the expected result exposes bytes that a call never wrote.
    Grey(uint32_t w_, uint32_t h_, uint8_t v = 0) : w(w_), h(h_), px(size_t(w_) * h_, v) {}
    uint8_t& at(uint32_t x, uint32_t y) { return px[size_t(y) * w + x]; }
};

// 1-bit image with rows of (w + 7) / 8 bytes.
struct Bits {
    uint32_t w, h, stride;
    std::vector<uint8_t> px;
    Bits(uint32_t w_, uint32_t h_, uint8_t fill = 0) : w(w_), h(h_), stride((w_ + 7) / 8), px(size_t(stride) * h_, fill)
    {
    }
    // The leftmost pixel is the top bit of its byte: x = 9 reads byte 1 shifted right by 6. The
    // shift binds tighter than the &, so the mask applies to the shifted value.
    bool get(uint32_t x, uint32_t y) const { return px[size_t(y) * stride + x / 8] >> (7 - x % 8) & 1; }
    void set(uint32_t x, uint32_t y, bool v = true)
    {
        uint8_t& b = px[size_t(y) * stride + x / 8];
        // The % is applied before the shift, so x = 3 gives the mask 0x10. Clearing uses the
        // complement, which leaves the other seven bits alone.
        b = v ? uint8_t(b | 0x80 >> x % 8) : uint8_t(b & ~(0x80 >> x % 8));
    }
    uint32_t count() const
    {
        // Stops at w, so spare bits after a row's end are not counted whatever the fill was.
        uint32_t n = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) n += get(x, y);
        return n;
    }
};

}  // namespace

TEST(MorphologyGray, FlatSquareGrowsAndRemovesASinglePixel)
{
    // e starts at 7 because the erosion is expected to be 0 everywhere; with a zero fill, a call
    // that wrote nothing would pass.
    Grey in(9, 7), d(9, 7), e(9, 7, 7);
    in.at(4, 3) = 255;
    ASSERT_TRUE(_rg6_MorphoDilationGray(in.px.data(), 9, 7, 9, kOnes3, 3, d.px.data(), 9, 1));
    ASSERT_TRUE(_rg6_MorphoErosionGray(in.px.data(), 9, 7, 9, kOnes3, 3, e.px.data(), 9, 1));
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 9; ++x) {
            // The 3 x 3 block around (4, 3). The erosion is 0 even there, as the window of the
            // bright pixel also holds dark ones.
            const bool inside = x >= 3 && x <= 5 && y >= 2 && y <= 4;
            EXPECT_EQ(d.at(x, y), inside ? 255 : 0) << x << "," << y;
            EXPECT_EQ(e.at(x, y), 0) << x << "," << y;
        }
    // A non-flat element of zeros is the flat square.
    const uint32_t zeros[9] = {};
    // The last flag bit is 0 here, so the entries are heights to add. Adding 0 and taking the
    // maximum over all nine positions gives the flat result.
    Grey nd(9, 7);
    ASSERT_TRUE(_rg6_MorphoDilationGray(in.px.data(), 9, 7, 9, zeros, 3, nd.px.data(), 9, 0));
    EXPECT_EQ(nd.px, d.px);
}

TEST(MorphologyGray, NonFlatHeightsAndEmptyFlatElements)
{
    // In non-flat mode the zero entries still take part, with height 0. On a constant 100 the
    // dilation takes max(100 + 10, 100 + 0) = 110 and the erosion min(100 - 10, 100 - 0) = 90, at
    // the border too, since the centre is always inside the image.
    const uint32_t centre[9] = {0, 0, 0, 0, 10, 0, 0, 0, 0};
    const uint32_t none[9] = {};
    Grey in(6, 5, 100), out(6, 5);
    ASSERT_TRUE(_rg6_MorphoDilationGray(in.px.data(), 6, 5, 6, centre, 3, out.px.data(), 6, 0));
    EXPECT_EQ(out.px, std::vector<uint8_t>(30, 110));
    ASSERT_TRUE(_rg6_MorphoErosionGray(in.px.data(), 6, 5, 6, centre, 3, out.px.data(), 6, 0));
    EXPECT_EQ(out.px, std::vector<uint8_t>(30, 90));
    // Heights beyond the sample range saturate.
    const uint32_t huge[1] = {0xFFFFFFFFu};
    ASSERT_TRUE(_rg6_MorphoDilationGray(in.px.data(), 6, 5, 6, huge, 1, out.px.data(), 6, 0));
    EXPECT_EQ(out.px, std::vector<uint8_t>(30, 255));
    ASSERT_TRUE(_rg6_MorphoErosionGray(in.px.data(), 6, 5, 6, huge, 1, out.px.data(), 6, 0));
    EXPECT_EQ(out.px, std::vector<uint8_t>(30, 0));
    // A flat element without entries: 0 and 255, the gradient the low byte of 0 - 255.
    ASSERT_TRUE(_rg6_MorphoDilationGray(in.px.data(), 6, 5, 6, none, 3, out.px.data(), 6, 1));
    EXPECT_EQ(out.px, std::vector<uint8_t>(30, 0));
    ASSERT_TRUE(_rg6_MorphoErosionGray(in.px.data(), 6, 5, 6, none, 3, out.px.data(), 6, 1));
    EXPECT_EQ(out.px, std::vector<uint8_t>(30, 255));
    ASSERT_TRUE(_rg6_MorphoGradientGray(in.px.data(), 6, 5, 6, none, 3, out.px.data(), 6, 1));
    // 0 - 255 = -255, which is 1 modulo 256; a difference clamped at 0 would fail here.
    EXPECT_EQ(out.px, std::vector<uint8_t>(30, 1));
}

TEST(MorphologyGray, AsymmetricElementAppliedAsWritten)
{
    // Only entry (0, 2): offset (+1, -1), the pixel above and to the right.
    const uint32_t corner[9] = {0, 0, 1, 0, 0, 0, 0, 0, 0};
    Grey in(5, 5), out(5, 5);
    in.at(2, 2) = 200;
    ASSERT_TRUE(_rg6_MorphoDilationGray(in.px.data(), 5, 5, 5, corner, 3, out.px.data(), 5, 1));
    // The output at (x, y) reads the input at (x + 1, y - 1), so the 200 at (2, 2) appears at (1,
    // 3). A mirrored element would put it at (3, 1).
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(out.at(x, y), x == 1 && y == 3 ? 200 : 0) << x << "," << y;
}

TEST(MorphologyGray, OpeningClosingAndTophats)
{
    // The fixed seed gives the same image on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    Grey in(23, 17), open(23, 17), close(23, 17);
    for (auto& v : in.px) v = uint8_t(rng());
    ASSERT_TRUE(_rg6_OpenGray(in.px.data(), 23, 17, 23, kOnes3, 3, open.px.data(), 23, 1));
    ASSERT_TRUE(_rg6_CloseGray(in.px.data(), 23, 17, 23, kOnes3, 3, close.px.data(), 23, 1));
    for (size_t i = 0; i < in.px.size(); ++i) {
        // An opening never exceeds its input and a closing never falls below it. The top-hat
        // differences checked further down therefore lie in 0 to 255 and need no clamping.
        EXPECT_LE(open.px[i], in.px[i]);
        EXPECT_GE(close.px[i], in.px[i]);
    }
    // Top-hats of a constant image are 0; the bytes after each output row stay.
    Grey flat(6, 4, 77);
    // Bit 0 keeps the element flat; bit 1 switches from the white top-hat to the black one.
    for (uint32_t flags : {1u, 3u}) {
        // The stride is 10 for 6 pixels, so each row ends in four bytes that must still hold 0xEE.
        std::vector<uint8_t> out(10 * 4, 0xEE);
        ASSERT_TRUE(_rg6_TophatGray(flat.px.data(), 6, 4, 6, kOnes3, 3, out.data(), 10, flags));
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 10; ++x) EXPECT_EQ(out[y * 10 + x], x < 6 ? 0 : 0xEE) << flags;
    }
    // White top-hat = input - opening, black = closing - input.
    Grey white(23, 17), black(23, 17);
    ASSERT_TRUE(_rg6_TophatGray(in.px.data(), 23, 17, 23, kOnes3, 3, white.px.data(), 23, 1));
    ASSERT_TRUE(_rg6_TophatGray(in.px.data(), 23, 17, 23, kOnes3, 3, black.px.data(), 23, 3));
    for (size_t i = 0; i < in.px.size(); ++i) {
        EXPECT_EQ(white.px[i], in.px[i] - open.px[i]);
        EXPECT_EQ(black.px[i], close.px[i] - in.px[i]);
    }
}

TEST(MorphologyGray, BadArguments)
{
    Grey in(8, 8), out(8, 8);
    // Sixteen entries cover the even sides 2 and 4, which have no centre entry and are refused.
    const uint32_t e4[16] = {1};
    // Each row spoils one thing in an otherwise valid 8 x 8 call: a null input, element or output,
    // then the sides 2, 4 and 0, then an input or output stride of 7, one byte short of a row.
    struct Case {
        const uint8_t* in;
        const uint32_t* el;
        uint32_t n;
        uint8_t* out;
        uint32_t w, h, inStride, outStride;
        uint32_t code;
    } cases[] = {
        {nullptr, kOnes3, 3, out.px.data(), 8, 8, 8, 8, 5},       {in.px.data(), nullptr, 3, out.px.data(), 8, 8, 8, 8, 5},
        {in.px.data(), kOnes3, 3, nullptr, 8, 8, 8, 8, 5},        {in.px.data(), e4, 2, out.px.data(), 8, 8, 8, 8, 5},
        {in.px.data(), e4, 4, out.px.data(), 8, 8, 8, 8, 5},      {in.px.data(), kOnes3, 0, out.px.data(), 8, 8, 8, 8, 5},
        {in.px.data(), kOnes3, 3, out.px.data(), 8, 8, 7, 8, 5},  {in.px.data(), kOnes3, 3, out.px.data(), 8, 8, 8, 7, 5},
    };
    for (const GreyExport fn : {GreyExport(&_rg6_MorphoDilationGray), GreyExport(&_rg6_MorphoErosionGray),
                                GreyExport(&_rg6_OpenGray), GreyExport(&_rg6_CloseGray),
                                GreyExport(&_rg6_MorphoGradientGray), GreyExport(&_rg6_TophatGray)}) {
        for (const Case& c : cases) {
            EXPECT_FALSE(fn(c.in, c.w, c.h, c.inStride, c.el, c.n, c.out, c.outStride, 1));
            EXPECT_EQ(LastError(), c.code);
        }
    }
    // The composites refuse an empty image with 1; the kernels do nothing on it.
    for (const GreyExport fn : {GreyExport(&_rg6_OpenGray), GreyExport(&_rg6_CloseGray),
                                GreyExport(&_rg6_MorphoGradientGray), GreyExport(&_rg6_TophatGray)}) {
        EXPECT_FALSE(fn(in.px.data(), 0, 8, 8, kOnes3, 3, out.px.data(), 8, 1));
        EXPECT_EQ(LastError(), 1u);
    }
    EXPECT_TRUE(_rg6_MorphoDilationGray(in.px.data(), 0, 8, 8, kOnes3, 3, out.px.data(), 8, 1));
}

TEST(MorphologyGray, PooledBandsEqualTheCallingThreadAndReportProgress)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    _rg6_SetWorkerThreadCount(4);
    // Stops the test here if no pool can be used; otherwise both runs below could take the calling
    // thread and comparing them would show nothing.
    ASSERT_TRUE(UseWorkerPool(0));
    // 203 rows do not divide evenly by four threads (4 * 50 + 3), so the bands cannot all have the
    // same height.
    const uint32_t w = 61, h = 203;
    std::mt19937 rng(9);
    Grey in(w, h);
    for (auto& v : in.px) v = uint8_t(rng() % 256);
    std::vector<uint32_t> el(25);
    // Values 0 to 2 suit both modes: as heights they add up to 2, and in a flat element the zeros
    // leave their positions out.
    for (auto& v : el) v = rng() % 3;
    for (const GreyExport fn : {GreyExport(&_rg6_MorphoDilationGray), GreyExport(&_rg6_MorphoErosionGray),
                                GreyExport(&_rg6_OpenGray), GreyExport(&_rg6_MorphoGradientGray),
                                GreyExport(&_rg6_TophatGray)}) {
        for (uint32_t flags : {0u, 1u}) {
            // The two outputs start with different fills, so a byte that neither run writes shows
            // up as a difference.
            Grey pooled(w, h), single(w, h, 1);
            ASSERT_TRUE(fn(in.px.data(), w, h, w, el.data(), 5, pooled.px.data(), w, flags));
            ASSERT_TRUE(fn(in.px.data(), w, h, w, el.data(), 5, single.px.data(), w, flags | kNoPool));
            EXPECT_EQ(pooled.px, single.px) << flags;
        }
    }
    // Through the export the calling thread's kernel reports nothing; the pool
    // reports the bands' average and a 0 answer cancels with 14.
    ProgressProbe probe;
    probe.Install();
    Grey out(w, h);
    ASSERT_TRUE(_rg6_MorphoDilationGray(in.px.data(), w, h, w, el.data(), 5, out.px.data(), w, 1 | kNoPool));
    EXPECT_TRUE(probe.calls.empty());
    // The very first progress call is now answered with 0.
    probe.stopAt = 0;
    const RGBOOL r = _rg6_MorphoDilationGray(in.px.data(), w, h, w, el.data(), 5, out.px.data(), w, 1);
    // Whether the pool reports before its bands are done depends on timing, so the cancellation is
    // only checked when a call arrived.
    if (!probe.calls.empty()) {
        EXPECT_FALSE(r);
        EXPECT_EQ(LastError(), 14u);
    }
    // The gradient's difference pass reports row by row; cancelling keeps the rows before.
    probe.calls.clear();
    // Calls 0 to 2 let the work go on and call 3 stops it, which makes four calls in all.
    probe.stopAt = 3;
    Grey g(w, h, 0xCC);
    EXPECT_FALSE(_rg6_MorphoGradientGray(in.px.data(), w, h, w, el.data(), 5, g.px.data(), w, 1 | kNoPool));
    EXPECT_EQ(LastError(), 14u);
    ASSERT_EQ(probe.calls.size(), 4u);
    EXPECT_EQ(probe.calls[3], std::make_pair(3u, h));
    // Row 3 is written before its report, row 4 is never reached and keeps the fill. A true
    // gradient of 0xCC would also fail the first check, so this relies on the fixed seed.
    EXPECT_NE(g.at(0, 3), 0xCC);
    EXPECT_EQ(g.at(0, 4), 0xCC);
    // Removed before the probe goes out of scope, so that later tests run without it.
    ProgressProbe::Remove();
}

TEST(MorphologyGray, DilationBufChecksItsBuffers)
{
    // small has one column too few and rgb has three channels instead of one; both must be refused
    // as outputs for src.
    CRGImgBuf<uint8_t> src(5, 4, 1), dst(5, 4, 1), small(4, 4, 1), rgb(5, 4, 3);
    src.Fill(0);
    src.Row(0)[4] = 255;
    CRGImgMorphoUtils op;
    ASSERT_TRUE(op.DilationGrayBuf(src, kOnes3, 3, dst, 1));
    // The bright pixel is the top right corner (4, 0). Its 3 x 3 block reaches (3, 1) diagonally
    // but not row 2.
    EXPECT_EQ(dst.Row(1)[3], 255);
    EXPECT_EQ(dst.Row(2)[3], 0);
    EXPECT_FALSE(op.DilationGrayBuf(src, kOnes3, 3, small, 1));
    EXPECT_EQ(op.error, 5u);
    // Reset so that the next 5 has to come from the second refused call.
    op.error = 0;
    EXPECT_FALSE(op.DilationGrayBuf(src, kOnes3, 3, rgb, 1));
    EXPECT_EQ(op.error, 5u);
}

TEST(Morphology1Bit, SquareElementOnAnIsolatedPixelAndAHole)
{
    Bits in(9, 7), d(9, 7), e(9, 7), o(9, 7);
    in.set(4, 3);
    ASSERT_TRUE(_rg6_MorphoDilation1Bit(in.px.data(), 9, 7, 2, d.px.data(), 2, kOnes3, 3, 3, 0));
    ASSERT_TRUE(_rg6_MorphoErosion1Bit(in.px.data(), 9, 7, 2, e.px.data(), 2, kOnes3, 3, 3, 0));
    // An opening erodes first, and nothing survives that here, so its dilation has nothing to
    // grow.
    ASSERT_TRUE(_rg6_MorphoOpen1Bit(in.px.data(), 9, 7, 2, o.px.data(), 2, kOnes3, 3, 3, 0));
    EXPECT_EQ(d.count(), 9u);
    EXPECT_TRUE(d.get(3, 2) && d.get(5, 4));
    EXPECT_EQ(e.count(), 0u);
    EXPECT_EQ(o.count(), 0u);
    Bits holed(9, 7), c(9, 7);
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 9; ++x) holed.set(x, y, !(x == 4 && y == 3));
    ASSERT_TRUE(_rg6_MorphoClose1Bit(holed.px.data(), 9, 7, 2, c.px.data(), 2, kOnes3, 3, 3, 0));
    // All 9 * 7 pixels are set, the border included, so the erosion inside the closing must not
    // count the outside of the image as clear.
    EXPECT_EQ(c.count(), 63u);
}

TEST(Morphology1Bit, EntriesOfTwoCountInErosionOnly)
{
    // Only the right neighbour, as 2.
    const uint32_t right[3] = {0, 1, 2};
    Bits in(8, 1), out(8, 1);
    in.set(3, 0);
    in.set(4, 0);
    // With the 2 ignored only the centre entry is left, and the row 0x18 comes back unchanged. If
    // the 2 counted, pixel 2 would be set as well, giving 0x38.
    ASSERT_TRUE(_rg6_MorphoDilation1Bit(in.px.data(), 8, 1, 1, out.px.data(), 1, right, 3, 1, 0));
    EXPECT_EQ(out.px[0], in.px[0]);
    // Erosion needs both the centre and the right neighbour. Pixel 4 is dropped because pixel 5 is
    // clear.
    ASSERT_TRUE(_rg6_MorphoErosion1Bit(in.px.data(), 8, 1, 1, out.px.data(), 1, right, 3, 1, 0));
    EXPECT_EQ(out.px[0], 0x10);  // pixel 3 only: its right neighbour is set
}

TEST(Morphology1Bit, BitsAfterTheRowEnd)
{
    // Width 9: seven spare bits in each row's second byte.
    Bits in(9, 5);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 9; ++x) in.set(x, y, (x + y) % 3 != 0);
    // 0x55 has its top bit clear, so the ninth pixel of each row keeps its value and only spare
    // bits change.
    for (uint32_t y = 0; y < 5; ++y) in.px[y * 2 + 1] |= 0x55;  // garbage after the pixels
    for (const BitExport fn : {BitExport(&_rg6_MorphoDilation1Bit), BitExport(&_rg6_MorphoErosion1Bit),
                               BitExport(&_rg6_MorphoOpen1Bit), BitExport(&_rg6_MorphoClose1Bit),
                               BitExport(&_rg6_MorphoBoundaryExtraction1Bit)}) {
        // The spare bits of the output must survive as filled, 0xA5 & 0x7F = 0x25, and take
        // nothing from the input's garbage.
        Bits out(9, 5, 0xA5);
        ASSERT_TRUE(fn(in.px.data(), 9, 5, 2, out.px.data(), 2, kOnes3, 3, 3, 0));
        for (uint32_t y = 0; y < 5; ++y) EXPECT_EQ(out.px[y * 2 + 1] & 0x7F, 0xA5 & 0x7F);
    }
    // Hit-or-miss differs from the exports above: it clears the spare bits, hence the fill of ones
    // and the expected 0.
    Bits hm(9, 5, 0xFF);
    const uint32_t centre[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(_rg6_MorphoHitOrMiss1Bit(in.px.data(), 9, 5, 2, hm.px.data(), 2, centre, 3, 3, kOnes3, 1, 1, 0));
    for (uint32_t y = 0; y < 5; ++y) EXPECT_EQ(hm.px[y * 2 + 1] & 0x7F, 0);
}

TEST(Morphology1Bit, BoundaryOfASquare)
{
    Bits in(11, 11), out(11, 11);
    for (uint32_t y = 3; y < 8; ++y)
        for (uint32_t x = 3; x < 8; ++x) in.set(x, y);
    ASSERT_TRUE(_rg6_MorphoBoundaryExtraction1Bit(in.px.data(), 11, 11, 2, out.px.data(), 2, kOnes3, 3, 3, 0));
    // The erosion keeps the inner 3 x 3 of the 5 x 5 square, so 25 - 9 = 16 pixels remain as the
    // boundary.
    EXPECT_EQ(out.count(), 16u);
    EXPECT_FALSE(out.get(5, 5));
    EXPECT_TRUE(out.get(3, 5));
    // Touching the top edge: the clamped erosion keeps the edge row but its corners.
    Bits top(11, 11), edge(11, 11);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 3; x < 8; ++x) top.set(x, y);
    ASSERT_TRUE(_rg6_MorphoBoundaryExtraction1Bit(top.px.data(), 11, 11, 2, edge.px.data(), 2, kOnes3, 3, 3, 0));
    EXPECT_TRUE(edge.get(3, 0) && edge.get(7, 0));
    // Pixels 4 to 6 of row 0 have all their neighbours inside the image set, so the erosion keeps
    // them and they are not boundary. Pixels 3 and 7 each have a clear neighbour beside them.
    for (uint32_t x = 4; x < 7; ++x) EXPECT_FALSE(edge.get(x, 0));
}

TEST(Morphology1Bit, HitOrMissFindsIsolatedPixelsAndThinningStops)
{
    Bits in(10, 6);
    in.set(2, 2);
    in.set(6, 3);
    in.set(7, 3);
    const uint32_t centre[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    // The second element lists the positions that must be clear. The pixels at (6, 3) and (7, 3)
    // see each other through it, so only (2, 2) matches.
    const uint32_t ring[9] = {1, 1, 1, 1, 0, 1, 1, 1, 1};
    Bits out(10, 6);
    ASSERT_TRUE(_rg6_MorphoHitOrMiss1Bit(in.px.data(), 10, 6, 2, out.px.data(), 2, centre, 3, 3, ring, 3, 3, 0));
    EXPECT_EQ(out.count(), 1u);
    EXPECT_TRUE(out.get(2, 2));
    // Thinning with the isolated-pixel pair removes it; 0 iterations write nothing;
    // no pairs leave the image as it is.
    Bits thin(10, 6, 0x33);
    ASSERT_TRUE(_rg6_MorphoThinning1Bit(in.px.data(), 10, 6, 2, thin.px.data(), centre, 3, ring, 3, 1, 0, 0));
    // 6 rows of 2 bytes, all still holding the fill.
    EXPECT_EQ(thin.px, std::vector<uint8_t>(12, 0x33));
    // After the first pass has removed (2, 2) nothing matches any more, so the remaining
    // iterations must leave the pair alone.
    ASSERT_TRUE(_rg6_MorphoThinning1Bit(in.px.data(), 10, 6, 2, thin.px.data(), centre, 3, ring, 3, 1, 10, 0));
    EXPECT_EQ(thin.count(), 2u);
    EXPECT_TRUE(thin.get(6, 3) && thin.get(7, 3));
    // Null elements are accepted because the pair count is 0. The comparison is by whole bytes, so
    // the spare bits must equal the input's too.
    ASSERT_TRUE(_rg6_MorphoThinning1Bit(in.px.data(), 10, 6, 2, thin.px.data(), nullptr, 3, nullptr, 3, 0, 4, 0));
    EXPECT_EQ(thin.px, in.px);
}

TEST(Morphology1Bit, BadArguments)
{
    Bits in(9, 4), out(9, 4);
    // Six entries, read as 3 wide and 2 high for the even height, then with a width of 0.
    const uint32_t el6[6] = {1, 1, 1, 1, 1, 1};
    for (const BitExport fn : {BitExport(&_rg6_MorphoDilation1Bit), BitExport(&_rg6_MorphoErosion1Bit),
                               BitExport(&_rg6_MorphoOpen1Bit), BitExport(&_rg6_MorphoClose1Bit),
                               BitExport(&_rg6_MorphoBoundaryExtraction1Bit)}) {
        EXPECT_FALSE(fn(in.px.data(), 9, 4, 2, out.px.data(), 2, el6, 3, 2, 0));  // even height
        EXPECT_EQ(LastError(), 5u);
        EXPECT_FALSE(fn(in.px.data(), 9, 4, 2, out.px.data(), 2, el6, 0, 3, 0));
        EXPECT_EQ(LastError(), 5u);
        EXPECT_FALSE(fn(nullptr, 9, 4, 2, out.px.data(), 2, kOnes3, 3, 3, 0));
        EXPECT_EQ(LastError(), 5u);
        EXPECT_FALSE(fn(in.px.data(), 9, 4, 2, nullptr, 2, kOnes3, 3, 3, 0));
        EXPECT_EQ(LastError(), 5u);
        // Nine pixels need two bytes a row, so a stride of 1 is too short for either image.
        EXPECT_FALSE(fn(in.px.data(), 9, 4, 2, out.px.data(), 1, kOnes3, 3, 3, 0));  // stride below a row
        EXPECT_EQ(LastError(), 5u);
        EXPECT_FALSE(fn(in.px.data(), 9, 4, 1, out.px.data(), 2, kOnes3, 3, 3, 0));
        EXPECT_EQ(LastError(), 5u);
    }
    EXPECT_FALSE(_rg6_MorphoHitOrMiss1Bit(in.px.data(), 9, 4, 2, out.px.data(), 1, kOnes3, 3, 3, kOnes3, 3, 3, 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_MorphoHitOrMiss1Bit(in.px.data(), 9, 4, 2, out.px.data(), 2, kOnes3, 3, 3, nullptr, 3, 3, 0));
    EXPECT_EQ(LastError(), 5u);
    // An image with a width or height of 0 gets its own code, 1, while bad pointers, strides and
    // elements give 5.
    EXPECT_FALSE(_rg6_MorphoOpen1Bit(in.px.data(), 0, 4, 2, out.px.data(), 2, kOnes3, 3, 3, 0));
    EXPECT_EQ(LastError(), 1u);
    EXPECT_FALSE(_rg6_MorphoThinning1Bit(in.px.data(), 9, 0, 2, out.px.data(), kOnes3, 3, kOnes3, 3, 1, 1, 0));
    EXPECT_EQ(LastError(), 1u);
    EXPECT_FALSE(_rg6_MorphoThinning1Bit(in.px.data(), 9, 4, 2, nullptr, kOnes3, 3, kOnes3, 3, 1, 1, 0));
    EXPECT_EQ(LastError(), 5u);
    // Thinning takes a single stride, placed after the image size, and it is checked against the
    // row length like the others.
    EXPECT_FALSE(_rg6_MorphoThinning1Bit(in.px.data(), 9, 4, 1, out.px.data(), kOnes3, 3, kOnes3, 3, 1, 1, 0));
    EXPECT_EQ(LastError(), 5u);
}

TEST(Morphology1Bit, PooledBandsEqualTheCallingThread)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    _rg6_SetWorkerThreadCount(4);
    const uint32_t w = 45, h = 150;
    std::mt19937 rng(11);
    Bits in(w, h);
    // Whole random bytes, so the three spare bits of each 45-pixel row hold garbage as well.
    for (auto& v : in.px) v = uint8_t(rng());
    std::vector<uint32_t> el(15);
    // The 2s count in erosion only, so the dilation and erosion passes work with different sets of
    // positions.
    for (auto& v : el) v = rng() % 3;
    for (const BitExport fn : {BitExport(&_rg6_MorphoDilation1Bit), BitExport(&_rg6_MorphoErosion1Bit),
                               BitExport(&_rg6_MorphoClose1Bit), BitExport(&_rg6_MorphoBoundaryExtraction1Bit)}) {
        // Both outputs need the same fill here, because these exports leave the spare bits as they
        // were and the comparison covers whole bytes.
        Bits pooled(w, h, 0x5A), single(w, h, 0x5A);
        ASSERT_TRUE(fn(in.px.data(), w, h, in.stride, pooled.px.data(), in.stride, el.data(), 5, 3, 0));
        ASSERT_TRUE(fn(in.px.data(), w, h, in.stride, single.px.data(), in.stride, el.data(), 5, 3, kNoPool));
        EXPECT_EQ(pooled.px, single.px);
    }
    // The boundary pass reports its rows; a 0 answer stops it with 14.
    ProgressProbe probe;
    probe.stopAt = 2;
    probe.Install();
    Bits out(w, h);
    EXPECT_FALSE(_rg6_MorphoBoundaryExtraction1Bit(in.px.data(), w, h, in.stride, out.px.data(), in.stride, el.data(),
                                                   5, 3, kNoPool));
    EXPECT_EQ(LastError(), 14u);
    // The third call, number 2, is answered with 0, and no further call may follow.
    EXPECT_EQ(probe.calls.size(), 3u);
    ProgressProbe::Remove();
}
