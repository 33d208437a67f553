// The grey and 1-bit dilation and erosion kernels (element spans and word rows)
// against the direct per-entry scan they replaced, kept here as the reference:
// a table of image sizes, element sizes and shapes, flat and non-flat heights,
// strides with spare bytes, elements larger than the image, bands and every
// thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/library.h"
#include "core/pool.h"
#include "filters/morphology.h"
#include "rastergem.h"
#include "rastergem_morphology.h"

using namespace Rastergem;

namespace {

// ORed into an export's flags for the runs that use no worker threads: the tests that never call
// _rg6_Initialize pass it, and so do the threads == 0 passes further down.
constexpr uint32_t kNoPool = 0x100000;

// hi is exclusive and must be at least 1. With hi = 9, -2 gives 0 and 9 gives 8, so a position
// outside the image reads the nearest edge pixel.
int64_t ClampRef(int64_t v, int64_t hi) { return v < 0 ? 0 : v >= hi ? hi - 1 : v; }

// The direct scan: every included entry at its clamped position, early exit at
// the saturated value.
void GreyReference(bool dilate, const uint8_t* in, uint32_t w, uint32_t h, uint32_t inStride, const uint32_t* el,
                   uint32_t n, bool flat, uint8_t* out, uint32_t outStride)
{
    // Signed 64-bit, so that y + i - half can go below zero and be clamped. For n = 5 the offsets
    // run from -2 to +2.
    const int64_t half = n / 2;
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            // The neutral start for max or min, and also the result when a flat element has no
            // entry: 0 for dilation, 255 for erosion.
            int64_t best = dilate ? 0 : 255;
            for (int64_t i = 0; i < n; ++i)
                for (int64_t j = 0; j < n; ++j) {
                    const uint32_t e = el[i * n + j];
                    // In a non-flat element a zero entry is still a member, with height 0, so
                    // zeros are skipped for flat elements only.
                    if (flat && e == 0) continue;
                    const int64_t p = in[ClampRef(y + i - half, h) * inStride + ClampRef(x + j - half, w)];
                    // The heights are unsigned 32-bit and may exceed 255. Widening them first
                    // keeps 250 + 300 = 550 and 10 - 300 = -290 from wrapping; the clamp below
                    // turns these into 255 and 0.
                    const int64_t v = dilate ? p + (flat ? 0 : int64_t(e)) : p - (flat ? 0 : int64_t(e));
                    best = dilate ? std::max(best, v) : std::min(best, v);
                }
            // Columns from w up to outStride are not written, which lets the tests compare whole
            // buffers, spare bytes included.
            out[y * outStride + x] = uint8_t(std::clamp<int64_t>(best, 0, 255));
        }
}

// The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 shifted right by 5. The shift
// binds tighter than the &, and x must not be negative, so callers clamp it first.
bool BitAt(const uint8_t* row, int64_t x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }

// Dilation looks for a set bit under the element and erosion for a clear one. Both are the same
// search for a bit equal to dilate, and the first hit decides the pixel.
void BitReference(bool dilate, const uint8_t* in, uint32_t w, uint32_t h, uint32_t inStride, uint8_t* out,
                  uint32_t outStride, const uint32_t* el, uint32_t ew, uint32_t eh)
{
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            // This value stands when no entry hits, so an empty element clears the whole image in
            // dilation and sets it in erosion.
            bool result = !dilate;
            // The break below leaves just the inner loop; the test on result ends the outer one.
            for (int64_t i = 0; i < eh && result == !dilate; ++i)
                for (int64_t j = 0; j < ew; ++j) {
                    const uint32_t e = el[i * ew + j];
                    // The two operations read the entries differently: dilation takes those equal
                    // to 1, erosion any that are not zero. An entry of 2 is therefore ignored by
                    // the first and used by the second.
                    if (dilate ? e != 1 : e == 0) continue;
                    const uint8_t* row = in + ClampRef(y + i - eh / 2, h) * inStride;
                    if (BitAt(row, ClampRef(x + j - ew / 2, w)) == dilate) {
                        result = dilate;
                        break;
                    }
                }
            // Changes a single bit and keeps its neighbours. With w = 9 the low seven bits of the
            // second byte keep what the caller put there, and the kernels are held to the same.
            uint8_t& b = out[y * outStride + x / 8];
            const uint8_t mask = uint8_t(0x80 >> (x % 8));
            b = result ? uint8_t(b | mask) : uint8_t(b & ~mask);
        }
}

// kHeights, kTallHeights and kEvenHeight hold heights and run non-flat in the grey tests; the
// other shapes are membership masks of zero and non-zero entries.
enum Shape { kOnes, kRandomFlat, kDisc, kRow, kColumn, kEmpty, kHeights, kTallHeights, kSingleCorner, kLeftPair, kBlock4,
             kEvenHeight };

std::vector<uint32_t> Element(Shape shape, uint32_t ew, uint32_t eh, std::mt19937& rng)
{
    std::vector<uint32_t> e(size_t(ew) * eh, 0);
    // The same centre as in the reference scans, so the centred shapes sit on the pixel being
    // computed.
    const int64_t cx = ew / 2, cy = eh / 2;
    for (int64_t i = 0; i < eh; ++i)
        for (int64_t j = 0; j < ew; ++j) {
            uint32_t& v = e[i * ew + j];
            switch (shape) {
            case kOnes: v = 1; break;
            case kRandomFlat: v = rng() % 3; break;  // 2 counts in 1-bit erosion only
            // For 5 x 5 the limit is 2 * 2 + 1 = 5: offset (2, 1) gives 5 and is in, the corner
            // gives 8 and is out. For 3 x 3 the limit is 2, which lets the corners in, so the disc
            // is the full square.
            case kDisc: v = (i - cy) * (i - cy) + (j - cx) * (j - cx) <= cx * cy + 1; break;
            case kRow: v = i == cy; break;
            case kColumn: v = j == cx; break;
            case kEmpty: break;
            case kHeights: v = rng() % 40; break;
            // About a quarter of the entries are 300 to 304, which saturate by themselves: even 0
            // + 300 clamps to 255 and 255 - 300 to 0. The rest stay within 0 to 254.
            case kTallHeights: v = rng() % 4 == 0 ? 300 + rng() % 5 : rng() % 255; break;
            case kSingleCorner: v = i == 0 && j == ew - 1; break;
            // Off-centre rectangles two and four columns wide (all rows / the rows below the centre).
            case kLeftPair: v = j < 2; break;
            // For n = 5 this is columns 0 to 3 of rows 2 to 4. For n = 3 the column range -1 to 2
            // covers the whole width, so a 3 x 2 block remains.
            case kBlock4: v = j >= cx - 2 && j <= cx + 1 && i >= cy; break;
            // One height everywhere: a non-flat rectangle.
            case kEvenHeight: v = 7; break;
            }
        }
    return e;
}

struct Size {
    uint32_t w, h;
};
// Widths 64, 65 and 127 are long enough for the AVX2 rows; the small sizes make most reads clamp
// at an edge.
constexpr Size kSizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 3}, {13, 9}, {64, 4}, {65, 70}, {127, 33}};
// With n = 41 the element reaches 20 pixels each way, past both sides of a 13 x 9 image at once.
constexpr uint32_t kElementSizes[] = {1, 3, 5, 15, 41};
constexpr Shape kShapes[] = {kOnes,         kRandomFlat,   kDisc,     kRow,    kColumn, kEmpty,
                             kHeights,      kTallHeights,  kSingleCorner, kLeftPair, kBlock4, kEvenHeight};

}  // namespace

// With and without the AVX2 rows (rows of 64 bytes and more take them).
TEST(MorphologySpans, GreyEqualsTheDirectScan)
{
    const uint32_t saved = SimdFlags();
    for (bool simd : {true, false}) {
        SetSimdFlags(simd ? saved : 0);
        // Seeded inside the simd loop, so both passes see the same elements and images and a
        // failure in just one of them points at the row code it uses.
        std::mt19937 rng(21);
        for (const Size& s : kSizes)
            for (uint32_t n : kElementSizes)
                for (Shape shape : kShapes) {
                    const auto el = Element(shape, n, n, rng);
                    // The two strides differ, so a kernel that mixed them up would fail here.
                    const uint32_t inStride = s.w + 3, outStride = s.w + 5;
                    std::vector<uint8_t> in(size_t(inStride) * s.h);
                    // About a quarter of the bytes are exactly 0 or 255, to reach the saturated
                    // values often. The spare bytes are random too, so a read past the row end can
                    // show in the result.
                    for (auto& v : in) v = rng() % 4 == 0 ? uint8_t(rng() % 2 ? 0 : 255) : uint8_t(rng());
                    for (uint32_t flags : {0u, 1u}) {
                        const bool heights = shape == kHeights || shape == kTallHeights || shape == kEvenHeight;
                        // Height shapes run with flags 0 and masks with flags 1. kOnes runs with
                        // both: with flags 0 it is a non-flat square of height 1, which shifts
                        // values by one.
                        if (heights ? flags : !flags && shape != kOnes) continue;
                        for (bool dilate : {true, false}) {
                            // Both buffers start with the same fill, so the full comparison also
                            // catches a write into the five spare bytes of a row.
                            std::vector<uint8_t> want(size_t(outStride) * s.h, 0xA7), got(want);
                            GreyReference(dilate, in.data(), s.w, s.h, inStride, el.data(), n, flags & 1, want.data(),
                                          outStride);
                            const auto fn = dilate ? &_rg6_MorphoDilationGray : &_rg6_MorphoErosionGray;
                            ASSERT_TRUE(fn(in.data(), s.w, s.h, inStride, el.data(), n, got.data(), outStride,
                                           flags | kNoPool));
                            ASSERT_EQ(got, want) << s.w << "x" << s.h << " n " << n << " shape " << shape << " flags "
                                                 << flags << " dilate " << dilate << " simd " << simd;
                        }
                    }
                }
    }
    SetSimdFlags(saved);
}

TEST(MorphologySpans, OneBitEqualsTheDirectScan)
{
    std::mt19937 rng(22);
    // Widths 63, 64 and 65 sit around one 64-bit word; 130 leaves two bits after two words.
    const Size sizes[] = {{1, 1}, {1, 9}, {9, 1}, {7, 3}, {63, 5}, {64, 6}, {65, 40}, {130, 17}, {200, 3}};
    // The last two elements are wider than many of the images, so their offsets span several words
    // and clamp on both sides.
    const Size elements[] = {{1, 1}, {3, 3}, {5, 3}, {1, 7}, {15, 15}, {3, 41}, {131, 1}, {201, 5}};
    for (const Size& s : sizes)
        for (const Size& e : elements)
            for (Shape shape : {kOnes, kRandomFlat, kDisc, kRow, kColumn, kEmpty, kSingleCorner}) {
                const auto el = Element(shape, e.w, e.h, rng);
                const uint32_t rowBytes = (s.w + 7) / 8, inStride = rowBytes + 2, outStride = rowBytes + 1;
                std::vector<uint8_t> in(size_t(inStride) * s.h);
                // Sparse, dense and random rows; the bytes past each row are noise.
                const uint32_t density = rng() % 3;
                // ANDing three draws leaves a bit set one time in eight, ORing them seven in
                // eight. Large elements would turn evenly random rows into nearly all ones or all
                // zeros and hide errors.
                for (auto& v : in) v = density == 0 ? uint8_t(rng() & rng() & rng()) : density == 1 ? uint8_t(rng()) : uint8_t(rng() | rng() | rng());
                for (bool dilate : {true, false}) {
                    std::vector<uint8_t> want(size_t(outStride) * s.h), got;
                    for (auto& v : want) v = uint8_t(rng());
                    // The copy must come before the reference writes into want: both outputs then
                    // start from the same noise, and bits past the image width have to survive
                    // unchanged.
                    got = want;
                    BitReference(dilate, in.data(), s.w, s.h, inStride, want.data(), outStride, el.data(), e.w, e.h);
                    const auto fn = dilate ? &_rg6_MorphoDilation1Bit : &_rg6_MorphoErosion1Bit;
                    ASSERT_TRUE(fn(in.data(), s.w, s.h, inStride, got.data(), outStride, el.data(), e.w, e.h, kNoPool));
                    ASSERT_EQ(got, want) << s.w << "x" << s.h << " element " << e.w << "x" << e.h << " shape "
                                         << shape << " dilate " << dilate;
                }
            }
}

TEST(MorphologySpans, BandsWriteOnlyTheirRowsAndTheCompositesFollow)
{
    std::mt19937 rng(23);
    const uint32_t w = 37, h = 29, n = 7;
    std::vector<uint8_t> in(size_t(w) * h);
    for (auto& v : in) v = uint8_t(rng());
    const auto el = Element(kDisc, n, n, rng);
    std::vector<uint8_t> want(in.size());
    GreyReference(true, in.data(), w, h, w, el.data(), n, true, want.data(), w);
    CRGImgMorphoUtils op;
    // Rows 11 to 18; the bottom is exclusive. The input is still the whole image, since with n = 7
    // these rows read rows 8 to 21.
    const JobRect band{0, 11, w, 19};
    std::vector<uint8_t> got(in.size(), 0x33);
    ASSERT_TRUE(op.DilateRowsGray(in.data(), w, h, w, el.data(), n, got.data(), w, 1, &band));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            ASSERT_EQ(got[y * w + x], y >= 11 && y < 19 ? want[y * w + x] : 0x33) << x << "," << y;
    // The gradient is the difference of the reference dilation and erosion.
    std::vector<uint8_t> ero(in.size()), grad(in.size());
    GreyReference(false, in.data(), w, h, w, el.data(), n, true, ero.data(), w);
    ASSERT_TRUE(_rg6_MorphoGradientGray(in.data(), w, h, w, el.data(), n, grad.data(), w, 1 | kNoPool));
    // The difference cannot go negative: the disc contains its centre, so the dilation is at least
    // the pixel and the erosion at most.
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(grad[i], uint8_t(want[i] - ero[i]));
}

TEST(MorphologySpans, EveryThreadCountGivesTheSameBytes)
{
    // The calls below leave out kNoPool, so the library is initialized before thread counts are
    // set.
    ASSERT_TRUE(_rg6_Initialize(""));
    std::mt19937 rng(24);
    const uint32_t w = 301, h = 157;
    // 301 pixels take 38 bytes a row, with three spare bits in the last byte that must keep the
    // 0x5A fill.
    std::vector<uint8_t> grey(size_t(w) * h), bits(size_t((w + 7) / 8) * h);
    for (auto& v : grey) v = uint8_t(rng());
    for (auto& v : bits) v = uint8_t(rng());
    const uint32_t bitStride = (w + 7) / 8;
    for (Shape shape : {kOnes, kDisc, kHeights, kEvenHeight}) {
        const auto el = Element(shape, 9, 9, rng);
        const uint32_t flags = shape == kHeights || shape == kEvenHeight ? 0 : 1;
        std::vector<uint8_t> gWant(grey.size()), bWant(bits.size(), 0x5A);
        GreyReference(false, grey.data(), w, h, w, el.data(), 9, flags, gWant.data(), w);
        // The 1-bit dilation counts entries equal to 1, so kEvenHeight, with 7 everywhere, gives
        // an all-clear image here.
        BitReference(true, bits.data(), w, h, bitStride, bWant.data(), bitStride, el.data(), 9, 9);
        // 157 rows do not divide evenly by any of these counts except 1, so an equal split into
        // bands is not possible.
        for (uint32_t threads : {1u, 2u, 3u, 4u, 7u, 8u}) {
            _rg6_SetWorkerThreadCount(threads);
            std::vector<uint8_t> g(grey.size()), b(bits.size(), 0x5A);
            ASSERT_TRUE(_rg6_MorphoErosionGray(grey.data(), w, h, w, el.data(), 9, g.data(), w, flags));
            ASSERT_TRUE(_rg6_MorphoDilation1Bit(bits.data(), w, h, bitStride, b.data(), bitStride, el.data(), 9, 9, 0));
            EXPECT_EQ(g, gWant) << threads << " shape " << shape;
            EXPECT_EQ(b, bWant) << threads << " shape " << shape;
        }
    }
}

// The output over the input (the same rows, or rows shifted by one) gives the
// bytes of a separate output on one thread and on several bands.
TEST(MorphologySpans, OutputOverTheInputGivesTheSameBytes)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    std::mt19937 rng(25);
    const uint32_t w = 301, h = 157;
    std::vector<uint8_t> grey(size_t(w) * h);
    for (auto& v : grey) v = uint8_t(rng());
    for (uint32_t n : {3u, 15u}) {
        for (Shape shape : {kOnes, kDisc, kHeights}) {
            const auto el = Element(shape, n, n, rng);
            const uint32_t flags = shape == kHeights ? 0 : 1;
            for (bool dilate : {true, false}) {
                const auto fn = dilate ? &_rg6_MorphoDilationGray : &_rg6_MorphoErosionGray;
                std::vector<uint8_t> want(grey.size());
                GreyReference(dilate, grey.data(), w, h, w, el.data(), n, flags, want.data(), w);
                for (uint32_t threads : {1u, 6u}) {
                    _rg6_SetWorkerThreadCount(threads);
                    for (uint32_t shift : {0u, 1u}) {
                        // shift 1: the output starts one row above the input.
                        std::vector<uint8_t> buf(size_t(w) * (h + 1));
                        std::copy(grey.begin(), grey.end(), buf.begin() + shift * w);
                        ASSERT_TRUE(fn(buf.data() + shift * w, w, h, w, el.data(), n, buf.data(), w, flags));
                        // Compares the w * h output bytes; the extra last row is not part of the
                        // result.
                        EXPECT_TRUE(std::equal(want.begin(), want.end(), buf.begin()))
                            << "n " << n << " shape " << shape << " dilate " << dilate << " threads " << threads
                            << " shift " << shift;
                    }
                }
            }
        }
    }
    _rg6_SetWorkerThreadCount(1);
}

// Elements of three consecutive rows at most four columns wide (the 3 x 3 square
// among them) go two output rows at a time: widths around the vector steps,
// heights and bands of odd and even row counts, off-centre rows and columns,
// with and without the AVX2 rows, on one thread and in bands.
TEST(MorphologySpans, ThreeRowElementsEqualTheDirectScan)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    struct Element3 {
        uint32_t n, top, left, columns;  // rows top..top+2, columns left..left+columns-1
    };
    // The centre is n / 2, so {5, 2, 0, 4} covers row offsets 0 to +2 and column offsets -2 to +1,
    // while {7, 1, 3, 4} covers rows -2 to 0 and columns 0 to +3.
    const Element3 elements[] = {{3, 0, 0, 3}, {3, 0, 1, 1}, {3, 0, 0, 2}, {5, 2, 0, 4}, {5, 0, 1, 3}, {7, 1, 3, 4}};
    const uint32_t widths[] = {1, 2, 5, 31, 33, 34, 63, 64, 65, 66, 95, 96, 97, 98, 100, 129, 200, 1000};
    // Heights 1 and 2 are less than the three element rows, so clamping makes several of them read
    // the same image row.
    const uint32_t heights[] = {1, 2, 3, 4, 5, 8};
    std::mt19937 rng(26);
    const uint32_t saved = SimdFlags();
    for (const Element3& e : elements) {
        std::vector<uint32_t> el(size_t(e.n) * e.n, 0);
        for (uint32_t i = e.top; i < e.top + 3; ++i)
            for (uint32_t j = e.left; j < e.left + e.columns; ++j) el[i * e.n + j] = 1;
        for (uint32_t w : widths)
            for (uint32_t h : heights) {
                const uint32_t inStride = w + 7, outStride = w + 3;
                std::vector<uint8_t> in(size_t(inStride) * h);
                for (auto& v : in) v = uint8_t(rng());
                for (bool dilate : {true, false}) {
                    std::vector<uint8_t> want(size_t(outStride) * h, 0xA7);
                    GreyReference(dilate, in.data(), w, h, inStride, el.data(), e.n, true, want.data(), outStride);
                    const auto fn = dilate ? &_rg6_MorphoDilationGray : &_rg6_MorphoErosionGray;
                    for (bool simd : {true, false}) {
                        SetSimdFlags(simd ? saved : 0);
                        // 0 stands for a run with kNoPool, which leaves the worker count alone; 3
                        // goes through the pool.
                        for (uint32_t threads : {0u, 3u}) {
                            if (threads) _rg6_SetWorkerThreadCount(threads);
                            std::vector<uint8_t> got(want.size(), 0xA7);
                            ASSERT_TRUE(fn(in.data(), w, h, inStride, el.data(), e.n, got.data(), outStride,
                                           1 | (threads ? 0 : kNoPool)));
                            ASSERT_EQ(got, want) << w << "x" << h << " n " << e.n << " rows from " << e.top
                                                 << " columns " << e.left << "+" << e.columns << " dilate " << dilate
                                                 << " simd " << simd << " threads " << threads;
                        }
                    }
                    // A band of each odd and even row count writes its rows only.
                    CRGImgMorphoUtils op;
                    for (uint32_t top = 0; top < h; ++top)
                        for (uint32_t bottom : {top + 1, top + 2, h}) {
                            // Near the last row top + 2 can pass the end: with h = 5 and top = 4
                            // the bottoms are 5, 6 and 5, and 6 is skipped.
                            if (bottom > h) continue;
                            const JobRect band{0, top, w, bottom};
                            std::vector<uint8_t> got(want.size(), 0xA7);
                            const auto rows = dilate ? &CRGImgMorphoUtils::DilateRowsGray : &CRGImgMorphoUtils::ErodeRowsGray;
                            ASSERT_TRUE((op.*rows)(in.data(), w, h, inStride, el.data(), e.n, got.data(), outStride, 1,
                                                   &band));
                            // Runs to outStride rather than w, so the three spare bytes of each
                            // row are checked for the 0xA7 fill as well.
                            for (uint32_t y = 0; y < h; ++y)
                                for (uint32_t x = 0; x < outStride; ++x)
                                    ASSERT_EQ(got[size_t(y) * outStride + x],
                                              y >= top && y < bottom && x < w ? want[size_t(y) * outStride + x] : 0xA7)
                                        << x << "," << y << " band " << top << ".." << bottom << " width " << w;
                        }
                }
            }
    }
    SetSimdFlags(saved);
    _rg6_SetWorkerThreadCount(1);
}

// Pinned bytes of the flat 3 x 3 square on a wide image of odd height and a width
// off the vector steps, with and without the AVX2 rows, on one thread and in bands.
TEST(MorphologySpans, PinnedBytesOfTheThreeByThreeSquare)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    // 2051 is 64 * 32 + 3, which leaves a three-pixel tail after 32- or 64-byte steps.
    const uint32_t w = 2051, h = 37, stride = w + 9;
    std::mt19937 rng(27);
    std::vector<uint8_t> in(size_t(stride) * h);
    for (auto& v : in) v = uint8_t(rng() % 5 == 0 ? (rng() % 2 ? 0 : 255) : rng());
    const std::vector<uint32_t> el(9, 1);
    // Xors each byte in and multiplies, wrapping in 64 bits, so the order of the bytes matters.
    // The start value and multiplier are part of the pinned results: changing either changes both
    // numbers.
    auto hash = [](const std::vector<uint8_t>& v) {
        uint64_t f = 1469598103934665603ull;
        for (uint8_t b : v) f = (f ^ b) * 1099511628211ull;
        return f;
    };
    const uint32_t saved = SimdFlags();
    for (bool dilate : {true, false}) {
        const auto fn = dilate ? &_rg6_MorphoDilationGray : &_rg6_MorphoErosionGray;
        for (bool simd : {true, false})
            for (uint32_t threads : {0u, 4u}) {
                SetSimdFlags(simd ? saved : 0);
                if (threads) _rg6_SetWorkerThreadCount(threads);
                // The nine spare bytes of each row are hashed too, so the pins depend on this fill
                // and on the kernel leaving it alone.
                std::vector<uint8_t> got(size_t(stride) * h, 0x3C);
                ASSERT_TRUE(fn(in.data(), w, h, stride, el.data(), 3, got.data(), stride, 1 | (threads ? 0 : kNoPool)));
                // One value per operation, whatever the row code or thread count. The pins also
                // rest on the seed, the order of the rng draws, the sizes and the stride;
                // std::mt19937 yields the same sequence on every platform.
                EXPECT_EQ(hash(got), dilate ? 16805576765628335066ull : 8183900399663946958ull)
                    << "dilate " << dilate << " simd " << simd << " threads " << threads;
            }
    }
    // Puts back the flags and a single worker, so tests that run later in the same process do not
    // inherit this test's last settings.
    SetSimdFlags(saved);
    _rg6_SetWorkerThreadCount(1);
}
