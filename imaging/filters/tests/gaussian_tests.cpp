// The Gaussian blur engine (choice of method, kernel, direct, recursive and
// three-box methods), its export and the unsharp mask.
#include <cmath>
#include <cstring>
#include <limits>

#include "filter_test_util.h"
#include "filters/gaussian.h"
#include "rastergem_filters.h"

using namespace Rastergem;
using namespace filters_test;

namespace {

// The inherited SetUp and TearDown both drop the thread's record. Tests here leave a callback
// installed that points at a recorder on their own stack, so the next test must not start with
// that record.
class GaussianTest : public FilterTest {};

uint32_t LastError() { return _rg6_GetLastError(); }

}  // namespace

TEST(GaussianKernel, LengthsAndNormalisation)
{
    // The four lengths fit 2 * ceil(2.5 * sigma) + 1: sigma 1 gives a radius of 3 and 7 weights,
    // sigma 0.4 a radius of 1 and 3 weights, sigma 10 a radius of 25 and 51 weights.
    struct Case {
        double sigma;
        uint64_t length;
    } cases[] = {{1.0, 7}, {2.0, 11}, {0.4, 3}, {10.0, 51}};
    for (const auto& c : cases) {
        RGArray<float> k;
        BuildGaussianKernel(c.sigma, k);
        // This must stop the test rather than merely note the mismatch: Count is unsigned, so on
        // an empty kernel the index Count() - 1 below would wrap round to a huge number.
        ASSERT_EQ(k.Count(), c.length) << c.sigma;
        double sum = 0;
        for (uint64_t i = 0; i < k.Count(); ++i) sum += k[i];
        // The weights are floats, each rounded on its own, so their sum taken in double comes
        // close to 1 but need not equal it.
        EXPECT_NEAR(sum, 1.0, 1e-5);
        EXPECT_FLOAT_EQ(k[0], k[k.Count() - 1]);
        EXPECT_GT(k[k.Count() / 2], k[0]);
    }
}

TEST(GaussianBoxWidths, Table)
{
    // Widths are odd so that a box has a centre sample. A box of width w has variance (w * w - 1)
    // / 12, and three of them should add up to sigma squared. For sigma 2 the target is 4: boxes
    // 3, 3, 5 give 3.33 and 3, 5, 5 give 4.67, an exact tie, and the table expects the narrower
    // set. Sigmas 1, 5 and 10 tie in the same way. The last row shows that the sign of sigma is
    // ignored.
    struct Case {
        double sigma;
        double w[3];
    } cases[] = {{0.5, {1, 1, 1}}, {1, {1, 1, 3}}, {2, {3, 3, 5}}, {5, {9, 9, 11}}, {10, {19, 19, 21}},
                 {-2, {3, 3, 5}}};
    for (const auto& c : cases) {
        double w[3];
        BoxWidthsForGauss(c.sigma, 3, w);
        // Exact comparison of doubles holds here because the widths are small whole numbers.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(w[i], c.w[i]) << "sigma " << c.sigma << " box " << i;
    }
}

// Which method ran shows in the progress: the direct method reports twice per
// channel, the recursive method once per row pass and once per column, the
// box method never.
TEST_F(GaussianTest, MethodChoiceSeenThroughProgress)
{
    // With one channel the counts 2, 0 and 501 tell the three methods apart. The limit is
    // inclusive: 249.9 on a side of 500 still takes the boxes, 250 does not. In the last row sigma
    // 2 also exceeds half the width of 3, yet 2 reports come instead of 1 + 3, so the test for a
    // narrow image wins over the one for a large sigma.
    struct Case {
        uint32_t w, h;
        double sx, sy;
        uint32_t flags;
        size_t reports;
    } cases[] = {
        {500, 500, 10, 10, 1 | kGaussDirect, 2},  // forced direct
        {500, 500, 10, 10, 1, 0},                 // box
        {500, 500, 249.9, 10, 1, 0},              // still box
        {500, 500, 250, 10, 1, 1 + 500},          // recursive: sigma x reaches half the width
        {500, 500, 10, 250, 1, 1 + 500},          // ... or sigma y half the height
        {3, 100, 2, 2, 1, 2},                     // narrow: direct
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> src = RandomImage<uint8_t>(c.w, c.h, 1, 1), dst(src.size());
        // A new recorder for each case starts the count at zero. Install hands over its address,
        // so it has to outlive the blur call.
        ProgressRecorder rec;
        rec.Install();
        ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), c.w, c.h, 1, c.w, dst.data(), c.w, c.sx, c.sy, c.flags));
        EXPECT_EQ(rec.calls.size(), c.reports) << c.w << "x" << c.h << " sigma " << c.sx << "," << c.sy;
        EXPECT_EQ(LastError(), 0u);
    }
}

TEST_F(GaussianTest, DirectMethodUsesSigmaXInBothDirections)
{
    std::vector<uint8_t> src = RandomImage<uint8_t>(3, 100, 1, 2), a(src.size()), b(src.size());
    // A width of 3 selects the direct method without its flag. The two calls differ only in sigma
    // y, 0.3 against 7.0, which would give clearly different columns if it were used.
    ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 3, 100, 1, 3, a.data(), 3, 2.0, 0.3, 1));
    ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 3, 100, 1, 3, b.data(), 3, 2.0, 7.0, 1));
    EXPECT_EQ(a, b);
}

TEST_F(GaussianTest, ConstantImagesStayConstantInEveryMethod)
{
    // The rows reach every method: forced direct, box, recursive because 20 is at least half of
    // 40, recursive because 4.8 passes half the height of 9, and direct because the image is only
    // 3 samples wide.
    struct Case {
        uint32_t w, h;
        double sigma;
        uint32_t flags;
    } cases[] = {{40, 30, 2, 7 | kGaussDirect}, {40, 30, 2, 7}, {40, 30, 20, 7}, {10, 9, 4.8, 7}, {3, 3, 1, 7}};
    // 255 and 0 sit at the ends of the range, where a small overshoot in the arithmetic would have
    // to be clamped rather than wrap.
    for (uint8_t value : {uint8_t(200), uint8_t(255), uint8_t(0)}) {
        for (const auto& c : cases) {
            // The destination starts at 7, which is none of the tested values, so a sample that is
            // never written fails the check.
            std::vector<uint8_t> src(c.w * c.h * 3, value), dst(src.size(), 7);
            ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), c.w, c.h, 3, c.w * 3, dst.data(), c.w * 3, c.sigma,
                                               c.sigma, c.flags));
            for (uint8_t v : dst) ASSERT_EQ(v, value) << c.w << "x" << c.h << " sigma " << c.sigma;
        }
    }
}

TEST_F(GaussianTest, BoxMethodSpreadsOneSampleIntoAnEvenBlock)
{
    // Sigma 1: boxes 1, 1, 3; 255 / 3 rounds to 85, 85 / 3 rounds to 28.
    std::vector<uint8_t> src(20 * 20, 0), dst(src.size());
    src[10 * 20 + 10] = 255;
    ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 20, 20, 1, 20, dst.data(), 20, 1.0, 1.0, 1));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Boxes of width 1 change nothing, so only the box of width 3 spreads the sample, one
            // step each way in both directions. The nine results add up to 252, not 255: rounding
            // after each direction means the total is not kept.
            const bool in = std::abs(x - 10) <= 1 && std::abs(y - 10) <= 1;
            EXPECT_EQ(dst[y * 20 + x], in ? 28 : 0) << x << "," << y;
        }
    // Sigma 0.5 is three boxes of width 1: a copy.
    std::vector<uint8_t> rnd = RandomImage<uint8_t>(20, 20, 1, 3);
    ASSERT_TRUE(_rg6_GaussianBlurImage(rnd.data(), 20, 20, 1, 20, dst.data(), 20, 0.5, 0.5, 1));
    EXPECT_EQ(dst, rnd);
}

TEST_F(GaussianTest, UnselectedChannelsKeepTheirSamples)
{
    // In order these take the direct, box and recursive methods, the last because sigma 20 passes
    // half of 30.
    struct Case {
        uint32_t w, h;
        double sigma;
        uint32_t extra;
    } cases[] = {{30, 30, 2, kGaussDirect}, {30, 30, 2, 0}, {30, 30, 20, 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> src = RandomImage<uint8_t>(c.w, c.h, 3, 4), dst(src.size(), 77);
        ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), c.w, c.h, 3, c.w * 3, dst.data(), c.w * 3, c.sigma, c.sigma,
                                           0b101 | c.extra));
        bool changed0 = false;
        for (size_t i = 0; i < dst.size(); i += 3) {
            ASSERT_EQ(dst[i + 1], 77);
            // A blurred sample may happen to equal the fill value 77, so one differing sample is
            // enough to show that channel 0 was written.
            changed0 |= dst[i] != 77;
        }
        EXPECT_TRUE(changed0);
    }
    // The one-channel box path blurs channel 0 whatever the mask says.
    std::vector<uint8_t> src(20 * 20, 0), dst(src.size(), 77);
    // The mask is 0 and the source is all zeros, so the result can equal the source only if the
    // 77s were overwritten.
    ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 20, 20, 1, 20, dst.data(), 20, 1.0, 1.0, 0));
    EXPECT_EQ(dst, src);
}

TEST_F(GaussianTest, SameBufferAcceptedByBoxAndRecursiveOnly)
{
    // On a side of 32, sigma 2 takes the box method and sigma 20 the recursive one. The source is
    // copied into inPlace before either call, so both blurs start from the same samples.
    for (double sigma : {2.0, 20.0}) {
        std::vector<uint8_t> src = RandomImage<uint8_t>(32, 32, 2, 5), apart(src.size()), inPlace = src;
        ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 32, 32, 2, 64, apart.data(), 64, sigma, sigma, 3));
        ASSERT_TRUE(_rg6_GaussianBlurImage(inPlace.data(), 32, 32, 2, 64, inPlace.data(), 64, sigma, sigma, 3));
        EXPECT_EQ(inPlace, apart) << sigma;
    }
    std::vector<uint8_t> img = RandomImage<uint8_t>(32, 3, 1, 6), before = img;
    // No flag is set here: the height of 3 alone leads to the direct method, which refuses a
    // destination equal to its source with error 5.
    EXPECT_FALSE(_rg6_GaussianBlurImage(img.data(), 32, 3, 1, 32, img.data(), 32, 1.0, 1.0, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_GaussianBlurImage(img.data(), 32, 32 / 8, 1, 32, img.data(), 32, 1.0, 1.0, 1 | kGaussDirect));
    EXPECT_EQ(LastError(), 5u);
    // The refusal has to come before the first write, since the caller's only copy of the image is
    // in this buffer.
    EXPECT_EQ(img, before);
}

TEST_F(GaussianTest, DirectRoundingAndTruncation)
{
    std::vector<uint8_t> src = RandomImage<uint8_t>(16, 16, 1, 7), r(src.size()), t(src.size());
    ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 16, 16, 1, 16, r.data(), 16, 1.3, 1.3, 1 | kGaussDirect));
    ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 16, 16, 1, 16, t.data(), 16, 1.3, 1.3,
                                       1 | kGaussDirect | kGaussTruncate));
    int differ = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        // Both runs share the same weights and differ in the last conversion: a sum of 19.7 is
        // stored as 20 when rounded and 19 when truncated, while 19.3 gives 19 both ways. The
        // rounded sample is therefore equal or one higher, never lower.
        ASSERT_TRUE(r[i] == t[i] || r[i] == t[i] + 1) << i;
        differ += r[i] != t[i];
    }
    // Without this the loop would also pass if the truncation flag had no effect.
    EXPECT_GT(differ, 20);
}

TEST_F(GaussianTest, FloatResults)
{
    // Direct: whole numbers. Recursive and box: real values.
    std::vector<float> src(20 * 20), dst(src.size());
    // The samples are multiples of one seventh, so their averages are rarely whole and a rounding
    // step in any method becomes visible.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<float>((i * 37) % 101) / 7.0f;
    CRGRecursiveGaussian g;
    ASSERT_TRUE(g.BlurFloat(src.data(), 20, 20, 1, 20, dst.data(), 20, 1.5, 1.5, 1 | kGaussDirect));
    for (float v : dst) ASSERT_EQ(v, std::floor(v));
    // For a side of 20, sigma 2 is blurred by boxes and sigma 12 by the recursive method. More
    // than 300 of the 400 results must keep a fraction.
    for (double sigma : {2.0, 12.0}) {
        ASSERT_TRUE(g.BlurFloat(src.data(), 20, 20, 1, 20, dst.data(), 20, sigma, sigma, 1));
        int fractional = 0;
        for (float v : dst) fractional += v != std::floor(v);
        EXPECT_GT(fractional, 300) << sigma;
    }
}

TEST_F(GaussianTest, ZeroChannelsAndZeroSigma)
{
    CRGRecursiveGaussian g;
    uint8_t a[16] = {}, b[16] = {};
    // With no channels there is nothing to blur, and a stride of 0 is then accepted: the call
    // succeeds.
    EXPECT_TRUE(g.Blur(a, 4, 4, 0, 0, b, 0, 1.0, 1.0, 1 | kGaussDirect));
    // Sigma 0 in the direct method copies.
    std::vector<uint8_t> src = RandomImage<uint8_t>(3, 9, 2, 8), dst(src.size());
    EXPECT_TRUE(g.Blur(src.data(), 3, 9, 2, 6, dst.data(), 6, 0.0, 0.0, 3));
    EXPECT_EQ(dst, src);
}

// With a progress callback the direct method takes one channel at a time,
// without one all together: the bytes are the same.
TEST_F(GaussianTest, DirectChannelsTogetherOrOneByOne)
{
    const uint32_t w = 45, h = 31, ch = 3, stride = w * ch;
    const std::vector<uint8_t> src = RandomImage<uint8_t>(w, h, ch, 5);
    std::vector<uint8_t> quiet(src.size(), 0xA5), reported(src.size(), 0xA5);
    // This call has to come before Install: with no callback set the channels are blurred
    // together, and after it they go one by one. Both destinations share the same fill, so channel
    // 1, left out by the mask 0b101, compares equal as well.
    ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), w, h, ch, stride, quiet.data(), stride, 2, 2, 0b101 | kGaussDirect));
    ProgressRecorder rec;
    rec.Install();
    ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), w, h, ch, stride, reported.data(), stride, 2, 2, 0b101 | kGaussDirect));
    // Shows that the callback was really in use, without which the comparison below would only set
    // one path against itself.
    EXPECT_FALSE(rec.calls.empty());
    EXPECT_EQ(quiet, reported);
}

TEST_F(GaussianTest, ProgressSequences)
{
    {
        // Direct, 3 channels, mask 0b101.
        std::vector<uint8_t> src(10 * 10 * 3, 9), dst(src.size());
        ProgressRecorder rec;
        rec.Install();
        ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 10, 10, 3, 30, dst.data(), 30, 1, 1, 0b101 | kGaussDirect));
        // The total is two steps for each of the 3 channels, selected or not. Channel 0 reports 0
        // and 1, channel 2 reports 4 and 5, and the skipped channel 1 reports only 3, so the count
        // moves past it.
        EXPECT_EQ(rec.calls, (Calls{{0, 6}, {1, 6}, {3, 6}, {4, 6}, {5, 6}}));
    }
    {
        // Recursive, 2 channels on 6 columns.
        std::vector<uint8_t> src(6 * 6 * 2, 9), dst(src.size());
        ProgressRecorder rec;
        rec.Install();
        ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 6, 6, 2, 12, dst.data(), 12, 3, 3, 3));
        // Sigma 3 is half of 6, which selects the recursive method. Each channel gives one report
        // for its rows and then six, one per column, with the same number: 14 reports in all,
        // rising 0, 1, 2 and never reaching the total of 4.
        Calls want{{0, 4}};
        for (int i = 0; i < 6; ++i) want.push_back({0, 4});
        want.push_back({1, 4});
        for (int i = 0; i < 6; ++i) want.push_back({2, 4});
        EXPECT_EQ(rec.calls, want);
    }
    {
        // The engine called outside any operation stays silent.
        std::vector<uint8_t> src(10 * 10, 9), dst(src.size());
        ProgressRecorder rec;
        rec.Install();
        CRGRecursiveGaussian g;
        // Forced direct here, and recursive on the next line as 8 passes half of 10: the two
        // methods that would report if the call came through the export.
        ASSERT_TRUE(g.Blur(src.data(), 10, 10, 1, 10, dst.data(), 10, 1, 1, 1 | kGaussDirect));
        ASSERT_TRUE(g.Blur(src.data(), 10, 10, 1, 10, dst.data(), 10, 8, 8, 1));
        EXPECT_TRUE(rec.calls.empty());
    }
    {
        // Cancelling the recursive method after the row pass leaves error 14.
        std::vector<uint8_t> src(6 * 6, 9), dst(src.size(), 1);
        ProgressRecorder rec;
        // The recorder answers 0 once it holds more than stopAt calls, so the first report, for
        // the rows, goes on and the second, for the first column, stops. That column is already
        // stored by then, which is why dst[0] is 9 and dst[1] keeps its fill.
        rec.stopAt = 1;
        rec.Install();
        EXPECT_FALSE(_rg6_GaussianBlurImage(src.data(), 6, 6, 1, 6, dst.data(), 6, 3, 3, 1));
        EXPECT_EQ(LastError(), 14u);
        EXPECT_EQ(rec.calls.size(), 2u);
        EXPECT_EQ(dst[0], 9);  // first column written
        EXPECT_EQ(dst[1], 1);  // second not
    }
}

TEST_F(GaussianTest, BadArguments)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<uint8_t> src(20 * 20, 5), dst(src.size(), 1);
    struct Case {
        // The null pointers are spread over the methods: a null source for box and direct, a null
        // destination for recursive, as 30 passes half of 20. Sigma -15 shows that the choice of
        // method looks at the signed value: 15 would be recursive, while -15 goes on to the boxes.
        const void* s;
        void* d;
        double sx, sy;
        uint32_t flags;
        uint32_t code;
    } cases[] = {
        {src.data(), dst.data(), nan, 1, 1, 5},
        {src.data(), dst.data(), 1, inf, 1, 5},
        {src.data(), dst.data(), -inf, 1, 1 | kGaussDirect, 5},
        {src.data(), dst.data(), -15, 1, 1, 5},  // a box as wide as 15 x 2 does not fit 20 samples
        {nullptr, dst.data(), 1, 1, 1, 5},
        {src.data(), nullptr, 30, 30, 1, 5},
        {nullptr, dst.data(), 1, 1, 1 | kGaussDirect, 5},
    };
    for (const auto& c : cases) {
        // A different code is planted first, so a 5 read afterwards must come from this call and
        // not from the case before.
        _rg6_SetLastError(99, "x");
        EXPECT_FALSE(_rg6_GaussianBlurImage(c.s, 20, 20, 1, 20, c.d, 20, c.sx, c.sy, c.flags));
        EXPECT_EQ(LastError(), c.code) << c.sx << " " << c.sy;
    }
    // All cases share this destination, so one look at the end shows that none of the refused
    // calls wrote to it.
    for (uint8_t v : dst) ASSERT_EQ(v, 1);
    // A negative sigma of small magnitude blurs as its magnitude.
    std::vector<uint8_t> rnd = RandomImage<uint8_t>(20, 20, 1, 9), a(rnd.size()), b(rnd.size());
    ASSERT_TRUE(_rg6_GaussianBlurImage(rnd.data(), 20, 20, 1, 20, a.data(), 20, -2, -2, 1));
    ASSERT_TRUE(_rg6_GaussianBlurImage(rnd.data(), 20, 20, 1, 20, b.data(), 20, 2, 2, 1));
    EXPECT_EQ(a, b);
}

TEST_F(GaussianTest, EvenLineWithNearlyHalfSigmaStaysInside)
{
    // Width 10, sigma 4.8: boxes 9, 9, 11, the last narrowed to the line.
    std::vector<uint16_t> src(10 * 10), dst(src.size());
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint16_t>(1000 + i);
    ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 10, 10, 1, 10, dst.data(), 10, 4.8, 4.8, 0x200 | 1));
    // An average of samples from 1000 to 1099 cannot leave that range. Dividing a sum of ten
    // samples by the unnarrowed width of 11 would give about 909 and fail.
    for (uint16_t v : dst) {
        EXPECT_GE(v, 1000);
        EXPECT_LE(v, 1099);
    }
}

TEST_F(GaussianTest, TypeBitsSelectTheSampleType)
{
    // 0x400 and 0x600 run the 8-bit path.
    std::vector<uint8_t> src = RandomImage<uint8_t>(16, 16, 1, 10), a(src.size()), b(src.size());
    ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 16, 16, 1, 16, a.data(), 16, 2, 2, 1));
    for (uint32_t t : {0x400u, 0x600u}) {
        ASSERT_TRUE(_rg6_GaussianBlurImage(src.data(), 16, 16, 1, 16, b.data(), 16, 2, 2, 1 | t));
        EXPECT_EQ(a, b);
    }
    // 16-bit: the same picture scaled by 257 blurs to nearly the same values scaled.
    std::vector<uint16_t> s16(src.begin(), src.end()), d16(s16.size());
    // 257 maps the 8-bit range exactly onto the 16-bit one, as 255 * 257 is 65535.
    for (auto& v : s16) v = static_cast<uint16_t>(v * 257);
    ASSERT_TRUE(_rg6_GaussianBlurImage(s16.data(), 16, 16, 1, 16, d16.data(), 16, 2, 2, 1 | 0x200));
    // The 8-bit run rounds to coarser steps than the 16-bit one, so the two may differ by up to
    // one 8-bit level.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(d16[i] / 257.0, a[i], 1.0);
}

// ---- Unsharp mask ----

namespace {

// The expected unsharp result for one sample s and its blurred value b. The threshold is
// inclusive: at 10 a difference of 10 leaves the sample alone and 11 sharpens it. With s 200, b
// 150 and amount 2.5 the sum is 200 + 125 = 325, held to 255.
int Rule(int s, int b, uint32_t threshold, double amount, int highest)
{
    const int d = s - b;
    if (static_cast<uint32_t>(std::abs(d)) <= threshold) return s;
    // Truncation goes towards zero, so differences of 3 and -3 at amount 0.5 move the sample by 1
    // and -1. Rounding down would give -2 for the second.
    const int v = s + static_cast<int>(std::trunc(d * amount));
    return v < 0 ? 0 : (v > highest ? highest : v);
}

}  // namespace

TEST_F(GaussianTest, UnsharpFollowsItsRuleOverTheBlur)
{
    struct Case {
        uint32_t threshold;
        double amount;
        double radius;
        uint32_t type;
    } cases[] = {{0, 1.0, 2.0, 0}, {10, 1.0, 2.0, 0}, {0, 0.5, 1.0, 0}, {3, 2.5, 20.0, 0}, {0, 1.0, 2.0, 0x200},
                 {300, 1.7, 2.0, 0x200}};
    for (const auto& c : cases) {
        const int highest = c.type ? 65535 : 255;
        const uint32_t w = 40, h = 30, ch = 3;
        // The samples are drawn once as 16-bit values no higher than the type allows. For 8-bit
        // cases the copy into src8 therefore loses nothing; for 16-bit cases src8 is not used by
        // the calls.
        std::vector<uint16_t> src16 = RandomImage<uint16_t>(w, h, ch, 11, 0, highest);
        std::vector<uint8_t> src8(src16.begin(), src16.end());
        std::vector<uint16_t> blur16(src16.size()), out16(src16.size());
        std::vector<uint8_t> blur8(src8.size()), out8(src8.size());
        const void* s = c.type ? static_cast<const void*>(src16.data()) : src8.data();
        void* b = c.type ? static_cast<void*>(blur16.data()) : blur8.data();
        void* o = c.type ? static_cast<void*>(out16.data()) : out8.data();
        // The separate blur must use the same radius both ways and the same flags as the mask,
        // because the results are compared exactly, sample by sample.
        ASSERT_TRUE(_rg6_GaussianBlurImage(s, w, h, ch, w * ch, b, w * ch, c.radius, c.radius, 7 | c.type));
        ASSERT_TRUE(_rg6_UnsharpMaskImage(s, w, h, ch, w * ch, o, w * ch, c.threshold, c.amount, c.radius, 7 | c.type));
        for (size_t i = 0; i < src8.size(); ++i) {
            const int sv = c.type ? src16[i] : src8[i], bv = c.type ? blur16[i] : blur8[i];
            const int ov = c.type ? out16[i] : out8[i];
            ASSERT_EQ(ov, Rule(sv, bv, c.threshold, c.amount, highest)) << i;
        }
    }
}

TEST_F(GaussianTest, UnsharpFrame)
{
    std::vector<uint8_t> src = RandomImage<uint8_t>(10, 7, 1, 12), dst(src.size(), 3);
    {
        ProgressRecorder rec;
        rec.Install();
        ASSERT_TRUE(_rg6_UnsharpMaskImage(src.data(), 10, 7, 1, 10, dst.data(), 10, 0, 1.0, 1.0, 1));
        // Sigma 1 on this size takes the silent box method, so only the sharpening pass is seen,
        // reporting at every third of the 7 rows.
        EXPECT_EQ(rec.calls, (Calls{{0, 7}, {3, 7}, {6, 7}}));
    }
    {
        // The blur's own reports come first when it takes the direct method.
        ProgressRecorder rec;
        rec.Install();
        ASSERT_TRUE(_rg6_UnsharpMaskImage(src.data(), 10, 7, 1, 10, dst.data(), 10, 0, 1.0, 1.0, 1 | kGaussDirect));
        EXPECT_EQ(rec.calls, (Calls{{0, 2}, {1, 2}, {0, 7}, {3, 7}, {6, 7}}));
        rec.calls.clear();
        // The fourth report is the one refused. The blur gives the first two, so the stop falls on
        // {3, 7}, inside the sharpening pass. The calls are cleared above because stopAt is
        // compared with their number.
        rec.stopAt = 3;
        EXPECT_FALSE(_rg6_UnsharpMaskImage(src.data(), 10, 7, 1, 10, dst.data(), 10, 0, 1.0, 1.0, 1 | kGaussDirect));
        EXPECT_EQ(LastError(), 14u);
    }
    // The recorder of the block above is gone, so its address must be taken out before the next
    // call could report to it.
    _rg6_SetCallback(nullptr, 0);
    // Unlike the box blur, which would run for this size and sigma, the mask refuses to write over
    // its source: it needs the original samples next to the blurred ones.
    EXPECT_FALSE(_rg6_UnsharpMaskImage(src.data(), 10, 7, 1, 10, src.data(), 10, 0, 1.0, 1.0, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_UnsharpMaskImage(nullptr, 10, 7, 1, 10, dst.data(), 10, 0, 1.0, 1.0, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_UnsharpMaskImage(src.data(), 10, 7, 1, 10, dst.data(), 10, 0, 1.0, std::nan(""), 1));
    EXPECT_EQ(LastError(), 5u);
    // A clear channel bit keeps the destination's samples.
    std::vector<uint8_t> s3 = RandomImage<uint8_t>(10, 7, 3, 13), d3(s3.size(), 42);
    ASSERT_TRUE(_rg6_UnsharpMaskImage(s3.data(), 10, 7, 3, 30, d3.data(), 30, 0, 1.0, 1.0, 0b011));
    for (size_t i = 2; i < d3.size(); i += 3) ASSERT_EQ(d3[i], 42);
    // Without a thread record nothing is recorded and the answer is FALSE.
    _rg6_SetLastError(0, nullptr);
    // The hook is set before the thread's record is dropped, so that the next call finds no record
    // and cannot make one. It is switched off again at the end so that later calls on this thread
    // can.
    test_hooks::FailThreadStateCreation(true);
    _rg6_ThreadExit();
    EXPECT_FALSE(_rg6_UnsharpMaskImage(s3.data(), 10, 7, 3, 30, d3.data(), 30, 0, 1.0, 1.0, 7));
    EXPECT_FALSE(_rg6_GaussianBlurImage(s3.data(), 10, 7, 3, 30, d3.data(), 30, 1.0, 1.0, 7));
    test_hooks::FailThreadStateCreation(false);
}

TEST_F(GaussianTest, RecursiveMethodApproximatesTheGaussian)
{
    // 400 x 8 with sigma y 4 takes the recursive method; an impulse column
    // keeps every row alike, so each row shows the horizontal response.
    const uint32_t w = 400, h = 8;
    std::vector<double> src(w * h, 0.0), dst(src.size());
    for (uint32_t y = 0; y < h; ++y) src[y * w + 200] = 1000.0;
    CRGRecursiveGaussian g;
    ASSERT_TRUE(g.BlurDouble(src.data(), w, h, 1, w, dst.data(), w, 5.0, 4.0, 1));
    for (int x = 180; x <= 220; ++x) {
        // The expected curve is a Gaussian of area 1000 with sigma 5, where 50 is twice sigma
        // squared. Its peak is about 79.8, so the tolerance of 0.5 allows an error of roughly 0.6
        // percent of the peak.
        const double want = 1000.0 * std::exp(-(x - 200.0) * (x - 200.0) / 50.0) / (5.0 * std::sqrt(2 * M_PI));
        EXPECT_NEAR(dst[3 * w + x], want, 0.5) << x;
    }
}
