// The painterly effect: defaults and brush-size lists, cell errors and start points
// against a direct transcription, the documented stroke polygons, repeatable output for a
// fixed generator state, the flat-image cases, progress and the codes.
// SimplifyStroke against skimage is image_effects_check.py's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "colour/tests/log_check.h"
#include "compositing/painterly.h"
#include "compositing/tests/compositing_test_util.h"
#include "filters/gaussian.h"
#include "rastergem_core.h"
#include "rastergem_effects.h"
#include "core/rand15.h"

using namespace Rastergem;
using namespace comptest;

namespace {

// The stroke order's generator, set to a known state.
void SeedStrokeOrder(unsigned seed) { Rastergem::SeedRand15(seed); }

// Builds the test picture: a disc on a left-to-right ramp, with a little noise. The disc is
// centred at (W/2, H/3) with radius W/4, so 64 x 48 gives centre (32, 16) and radius 16. The
// distances are taken in double, so a column left of the centre does not wrap round as unsigned.
Bytes Photo(uint32_t W, uint32_t H, uint32_t seed)
{
    Bytes b = Noise(size_t(W) * H * 3, seed);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) {
                uint8_t& v = b[(size_t(y) * W + x) * 3 + c];
                const bool disc = (x - W / 2.0) * (x - W / 2.0) + (y - H / 3.0) * (y - H / 3.0) < W * W / 16.0;
                // v / 32 cuts the noise to 0 to 7. The ramp peaks at 40 + 2x + 60 + 7, which fits
                // a byte up to x = 74; a picture wider than 75 pixels would wrap in the third
                // channel.
                v = uint8_t((disc ? 220 - c * 60 : 40 + x * 2 + c * 30) + v / 32);
            }
    return b;
}

TEST(Painterly, DefaultsAndBrushSizes)
{
    // Flag 1 is passed here too, so smoothFill staying false below shows that the flags count only
    // together with a record.
    const PainterlySettings d = PainterlySettings::FromParams(nullptr, 1);
    EXPECT_EQ(d.maxLength, 12);
    EXPECT_EQ(d.minLength, 4);
    EXPECT_EQ(d.curvature, 0.5);
    EXPECT_EQ(d.threshold, 50.0);
    EXPECT_EQ(d.blurFactor, 0.95);
    EXPECT_EQ(d.brushSize, 8);
    EXPECT_EQ(d.opacity, 1.0);
    EXPECT_TRUE(d.endStamps);
    EXPECT_FALSE(d.simplify || d.soften || d.outlines || d.smoothFill);  // flags without a record: no effect
    // The list halves the size in integers: 8, 4, 2. From 3 the next value would be 1, which is
    // not listed, and a count of 0 still gives the first size.
    EXPECT_EQ(PainterlyBrushSizes(8, 3), (std::vector<int32_t>{8, 4, 2}));
    EXPECT_EQ(PainterlyBrushSizes(3, 3), (std::vector<int32_t>{3}));
    EXPECT_EQ(PainterlyBrushSizes(64, 2), (std::vector<int32_t>{64, 32}));
    EXPECT_EQ(PainterlyBrushSizes(5, 0), (std::vector<int32_t>{5}));

    PainterlyParams p{};
    p.maxLength = 7, p.minLength = 2, p.curvature = 0.25, p.threshold = 9, p.blurFactor = 0.5, p.simplify = 1;
    p.brushSize = 6, p.brushCount = 2, p.opacity = 7.0, p.endStamps = 2, p.soften = 1, p.outlineColour = 0x123456;
    p.outlines = 1;
    // One byte more than the 68 copied, so that the record can start at raw + 1, where its doubles
    // are misaligned.
    uint8_t raw[69];
    std::memcpy(raw + 1, &p, 68);  // an unaligned record
    const PainterlySettings s = PainterlySettings::FromParams(raw + 1, 1);
    EXPECT_EQ(s.maxLength, 7);
    EXPECT_EQ(s.curvature, 0.25);
    EXPECT_EQ(s.opacity, 1.0);  // clamped
    // simplify and outlines come from the record, smoothFill from the flags argument 1.
    EXPECT_TRUE(s.simplify && s.outlines && s.smoothFill);
    EXPECT_FALSE(s.endStamps || s.soften);  // 2 is not 1; smooth fill clears soften
    EXPECT_EQ(s.outlineColour, 0x123456u);
}

// Works out the expected start points by brute force: for each cell of g x g pixels the mean RGB
// distance between reference and canvas, and the pixel where that distance is largest. The order
// of the points counts, since both lists are compared index by index, cell row by cell row.
TEST(Painterly, CellErrorsAndStartsAgainstATranscription)
{
    const uint32_t W = 23, H = 17, g = 6;
    Bytes ref = Noise(W * H * 3, 2), can = Noise(W * H * 3, 3);
    // 40 equal pixels cover row 0 and the first 17 pixels of row 1. No cell becomes wholly equal,
    // as the cells there are six rows high, but the equal pixels pull down the means that are held
    // against the threshold.
    for (size_t i = 0; i < 3 * 40; ++i) can[i] = ref[i];  // a part without difference
    CRGImgBufExtern<uint8_t> r(W, H, 3, W * 3, ref.data()), c(W, H, 3, W * 3, can.data());
    PainterlySettings s;
    s.threshold = 128;
    // On the first pass a cell needs just some difference to get a start; on later passes its mean
    // must also exceed the threshold.
    for (bool first : {true, false}) {
        std::vector<RGPixelPoint> starts, want;
        PlaceStrokeStarts(s, r, c, g, starts, first);
        // The <= takes in the partial cells at the edges: 23 / 6 = 3, so column 3 covers x = 18 to
        // 22. If g divided the size exactly, this last cell would be empty, which the test of n
        // below covers before the division.
        for (uint32_t gy = 0; gy <= H / g; ++gy)
            for (uint32_t gx = 0; gx <= W / g; ++gx) {
                double sum = 0, best = 0;
                int n = 0;
                RGPixelPoint at{0, 0};
                for (uint32_t y = gy * g; y < std::min((gy + 1) * g, H); ++y)
                    for (uint32_t x = gx * g; x < std::min((gx + 1) * g, W); ++x, ++n) {
                        double d2 = 0;
                        for (int k = 0; k < 3; ++k) {
                            const double e = double(ref[(y * W + x) * 3 + k]) - can[(y * W + x) * 3 + k];
                            d2 += e * e;
                        }
                        sum += std::sqrt(d2);
                        // The strict comparison keeps the first of several equal maxima in row
                        // order, so the library has to settle ties the same way.
                        if (std::sqrt(d2) > best) best = std::sqrt(d2), at = {x, y};
                    }
                if (n && best > 0 && (first || sum / n > 128)) want.push_back(at);
            }
        ASSERT_EQ(starts.size(), want.size()) << first;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(starts[i].x, want[i].x);
            EXPECT_EQ(starts[i].y, want[i].y);
        }
    }
    // An image held against itself has no differing pixel, so there is no point to start from.
    const CellResult none = CellError(0, 0, 4, r, r);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.mean, 0.0);
    EXPECT_FALSE(CellError(100, 0, 4, r, c).found);  // wholly outside
}

TEST(Painterly, StrokePolygons)
{
    PainterlyStroke st;
    st.size = 8;
    // A horizontal segment of size 8 reaches 4 to either side: y runs from 6 to 14, while x ends
    // exactly at the two points, without lengthening.
    st.points = {{10, 10}, {20, 10}};
    const auto one = StrokePolygons(st);
    ASSERT_EQ(one.size(), 1u);
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const DoublePoint& c : one[0].corner) {
        minX = std::min(minX, c.x), minY = std::min(minY, c.y), maxX = std::max(maxX, c.x), maxY = std::max(maxY, c.y);
        EXPECT_TRUE((c.x == 10 || c.x == 20) && (c.y == 6 || c.y == 14));
    }
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(minY, 6);
    EXPECT_EQ(maxX, 20);
    EXPECT_EQ(maxY, 14);
    // A straight three-point stroke: perpendicular offsets at the middle point too.
    DoublePoint mid[2];
    BisectorOffsets(mid, {0, 0}, {5, 0}, {10, 0}, 2);
    EXPECT_EQ(mid[0].x, 5);
    // Which of the two corners comes first is left open, so the size is checked without its sign
    // and the pair just has to be opposite.
    EXPECT_EQ(std::fabs(mid[0].y), 2);
    EXPECT_EQ(mid[0].y, -mid[1].y);
    // A right angle: the corners lie on the bisector (45 degrees).
    BisectorOffsets(mid, {0, 0}, {10, 0}, {10, 10}, 2);
    // An offset of 2 along the diagonal is 2 / sqrt(2) = sqrt(2) in x and in y, with opposite
    // signs.
    EXPECT_NEAR(std::fabs(mid[0].x - 10), std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(mid[0].x - 10, -mid[0].y, 1e-12);
    // A vertical bisector keeps its corners along it.
    BisectorOffsets(mid, {0, 0}, {5, 5}, {10, 0}, 2);
    EXPECT_NEAR(mid[0].x, 5, 1e-12);
    EXPECT_NEAR(std::fabs(mid[0].y - 5), 2, 1e-12);
    // The point divides the chord from a to c in the ratio of the sides meeting at b, 10 to 30, so
    // it lies 10 / 40 of the way from a: (2.5, 7.5).
    const DoublePoint q = ChordDivisionPoint({0, 0}, {10, 0}, {10, 30});
    EXPECT_NEAR(q.x, 2.5, 1e-12);  // u = 30, v = 10: three quarters of the way from c to a
    EXPECT_NEAR(q.y, 7.5, 1e-12);
}

TEST(Painterly, RepeatableFlatCasesAndCodes)
{
    const uint32_t W = 64, H = 48, st = W * 3;
    const Bytes src = Photo(W, H, 4);
    Bytes a(st * H), b(st * H);
    // The generator is put back to the same state before each of the two runs; without the second
    // call the stroke order could differ and the comparison would mean nothing.
    SeedStrokeOrder(77);
    ASSERT_TRUE(_rg6_Painterly(src.data(), W, H, 3, st, a.data(), 0, nullptr, 0));
    SeedStrokeOrder(77);
    ASSERT_TRUE(_rg6_Painterly(src.data(), W, H, 3, st, b.data(), 0, nullptr, 0));
    EXPECT_EQ(a, b);
    // The painting is closer to the source than the first canvas (the 60-sigma blur).
    Bytes first(st * H);
    CRGImgBufExternConst<uint8_t> sv(W, H, 3, st, src.data());
    CRGImgBufExtern<uint8_t> fv(W, H, 3, st, first.data());
    CRGRecursiveGaussian blur;
    ASSERT_TRUE(blur.BlurForPainterly(sv, fv, 60.0));
    double dp = 0, df = 0;
    for (size_t i = 0; i < src.size(); ++i) dp += std::abs(a[i] - src[i]), df += std::abs(first[i] - src[i]);
    // The summed difference of the painting must be under 80 percent of the blur's, so a painting
    // that hardly leaves its first canvas fails.
    EXPECT_LT(dp, df * 0.8);

    PainterlyParams p{12, 4, 0.5, 50.0, 0.95, 1, 6, 3, 0.6, 1, 1, 0x00FF00, 0};
    // The record asks for soften, so flags 0 runs with softening and flags 1 with smooth fill,
    // which clears it.
    for (uint32_t flags : {0u, 1u}) {
        SeedStrokeOrder(5);
        ASSERT_TRUE(_rg6_Painterly(src.data(), W, H, 3, st, a.data(), 0, &p, flags));
        SeedStrokeOrder(5);
        ASSERT_TRUE(_rg6_Painterly(src.data(), W, H, 3, st, b.data(), 0, &p, flags));
        EXPECT_EQ(a, b) << flags;
    }
    // A flat source: the first canvas is the reference, no stroke; with outlines the
    // edge map is 255 everywhere and the canvas takes the outline colour.
    const Bytes flat(st * H, 77);
    ASSERT_TRUE(_rg6_Painterly(flat.data(), W, H, 3, st, a.data(), 0, nullptr, 0));
    EXPECT_EQ(a, flat);
    p.outlines = 1;
    ASSERT_TRUE(_rg6_Painterly(flat.data(), W, H, 3, st, a.data(), 0, &p, 0));
    for (size_t i = 0; i < a.size(); i += 3) ASSERT_EQ(Bytes(&a[i], &a[i] + 3), (Bytes{0, 255, 0})) << i;
    // Codes: 4 channels, brush sizes 0 and 1, null images.
    EXPECT_FALSE(_rg6_Painterly(src.data(), W / 2, H, 4, st, a.data(), 0, nullptr, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_Painterly"));
    for (int32_t size : {0, 1, -5}) {
        p.brushSize = size;
        EXPECT_FALSE(_rg6_Painterly(src.data(), W, H, 3, st, a.data(), 0, &p, 0));
        EXPECT_EQ(_rg6_GetLastError(), 5u);
    }
    EXPECT_FALSE(_rg6_Painterly(nullptr, W, H, 3, st, a.data(), 0, nullptr, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Extremes: a huge brush is memory (1), NaN blur is the blur's 5, long strokes are bounded.
    PainterlyParams e{0x7FFFFFFF, 0x7FFFFFFF, std::nan(""), std::nan(""), std::nan(""), 1, 0x7FFFFFFF, 0x7FFFFFFF,
                      std::nan(""), 1, 1, 0xFFFFFFFF, 1};
    EXPECT_FALSE(_rg6_Painterly(src.data(), W, H, 3, st, a.data(), 0, &e, 1));
    e.brushSize = 4, e.blurFactor = 0.5;
    // The result is left unchecked on purpose: with the longest strokes and NaN curvature,
    // threshold and opacity the call just has to return.
    _rg6_Painterly(src.data(), W, H, 3, st, a.data(), 0, &e, 0);
    e.blurFactor = std::nan("");
    EXPECT_FALSE(_rg6_Painterly(src.data(), W, H, 3, st, a.data(), 0, &e, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

// Counts the progress calls of a full run, then has the callback refuse at the third call and
// expects the painting to stop there with code 14.
TEST(Painterly, ProgressEveryKthStroke)
{
    const uint32_t W = 64, H = 48, st = W * 3;
    const Bytes src = Photo(W, H, 6);
    Bytes out(st * H);
    struct Count {
        int calls = 0, zeroCalls = 0, allow = 1 << 30;
        static RGBOOL RG_CALL Callback(uint32_t done, uint32_t total, RGUserValue user)
        {
            auto* c = reinterpret_cast<Count*>(user);
            ++c->calls;
            if (done == 0 && total == 0) ++c->zeroCalls;
            // Returning false asks for a stop. With allow = 2 the first two calls pass and the
            // third refuses, hence the count of 3 at the end; the default of 1 << 30 is far out of
            // reach.
            return c->calls <= c->allow;
        }
    } all;
    _rg6_SetCallback(&Count::Callback, reinterpret_cast<RGUserValue>(&all));
    SeedStrokeOrder(3);
    ASSERT_TRUE(_rg6_Painterly(src.data(), W, H, 3, st, out.data(), 0, nullptr, 0));
    EXPECT_GT(all.calls, 3);
    EXPECT_EQ(all.calls, all.zeroCalls);  // nothing nested reports
    Count stop;
    stop.allow = 2;
    _rg6_SetCallback(&Count::Callback, reinterpret_cast<RGUserValue>(&stop));
    EXPECT_FALSE(_rg6_Painterly(src.data(), W, H, 3, st, out.data(), 0, nullptr, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    // The counters live on this test's stack, so the callback is taken away before they go out of
    // scope.
    _rg6_SetCallback(nullptr, 0);
    EXPECT_EQ(stop.calls, 3);
}

}  // namespace
