// Statistical window filters, convolution, box blur and sharpen: their
// statistics, edges, channel masks, progress and errors.
#include <cmath>
#include <cstring>

#include "filter_test_util.h"
#include "rastergem_filters.h"

using namespace filters_test;

namespace {

// Runs the window filters, the convolution and the blur and sharpen exports on small images, with
// expected values worked out from the samples under the window. Positions past the border repeat
// the nearest edge sample, and the corner results rely on that. The last argument holds the
// channel bits, with the sample type above them. The frame tests cover refusals, progress reports
// and stops: they read the last error right after a call and inspect a destination filled
// beforehand to see which samples were written.
class WindowTest : public FilterTest {};

uint32_t LastError() { return _rg6_GetLastError(); }

// One 8-bit 3 x 3 image filtered at the centre pixel with window 3.
int Centre(const std::vector<uint8_t>& img, uint32_t type, int32_t q = 1)
{
    std::vector<uint8_t> out(9, 0);
    // At the centre of a 3 x 3 image the window covers each sample once and stays inside, so edge
    // handling cannot affect the result.
    EXPECT_TRUE(_rg6_Filter(img.data(), 3, 3, 1, 3, out.data(), 3, 3, type, q, 1));
    return out[4];
}

}  // namespace

// Types 0 to 3 are the arithmetic, geometric, harmonic and power means, 4 is the midpoint of the
// extremes, 5 the maximum and 6 the minimum. The mixed image sums to 510, so its mean 56.67 is cut
// to 56, and its midpoint is (255 + 1) >> 1 = 128.
TEST_F(WindowTest, StatisticsOfOneWindow)
{
    const std::vector<uint8_t> tens11 = {10, 10, 10, 10, 11, 10, 10, 10, 10};
    const std::vector<uint8_t> flat(9, 10);
    // A single zero must bring the geometric and harmonic means to 0, as well as the power mean
    // with a negative exponent, where a reciprocal of zero would otherwise enter the sum.
    std::vector<uint8_t> withZero = {0, 50, 50, 50, 50, 50, 50, 50, 50};
    std::vector<uint8_t> mixed = {2, 4, 8, 16, 32, 64, 128, 255, 1};
    struct Case {
        const std::vector<uint8_t>* img;
        uint32_t type;
        // Exponent for type 3; the cases of the other types pass 1.
        int32_t q;
        int want;
    } cases[] = {
        {&tens11, 0, 1, 10},   // 91 / 9 truncated
        {&tens11, 4, 1, 10},   // (11 + 10) >> 1
        {&tens11, 5, 1, 11},   {&tens11, 6, 1, 10},
        {&flat, 2, 1, 10},     // harmonic, 10 + 0.5 truncated
        {&flat, 1, 1, 10},
        {&withZero, 1, 1, 0},  {&withZero, 2, 1, 0},
        {&withZero, 3, -1, 0}, // zero with Q < 0
        {&withZero, 3, 1, 44}, // (400 / 9) truncated
        {&mixed, 3, 0, 1},     // Q = 0: every result 1
        {&mixed, 3, 1, 56},    // Q = 1 is the arithmetic mean: 510 / 9
        {&mixed, 0, 1, 56},    {&mixed, 4, 1, 128}, {&mixed, 5, 1, 255}, {&mixed, 6, 1, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Centre(*c.img, c.type, c.q), c.want) << "type " << c.type << " q " << c.q;
}

TEST_F(WindowTest, FilterWindowSizesEdgesAndMasks)
{
    std::vector<uint8_t> src = RandomImage<uint8_t>(9, 7, 3, 1), a(src.size()), b(src.size());
    for (uint32_t type = 0; type <= 6; ++type) {
        // 4 behaves as 5, 0 as 1; window 1 copies on integer images (geometric/power aside).
        ASSERT_TRUE(_rg6_Filter(src.data(), 9, 7, 3, 27, a.data(), 27, 4, type, 2, 7));
        ASSERT_TRUE(_rg6_Filter(src.data(), 9, 7, 3, 27, b.data(), 27, 5, type, 2, 7));
        EXPECT_EQ(a, b) << type;
        // Types 1 and 3 leave the copy check here, so the test does not promise that window 1
        // returns their exact input.
        if (type == 1 || type == 3) continue;
        ASSERT_TRUE(_rg6_Filter(src.data(), 9, 7, 3, 27, a.data(), 27, 0, type, 2, 7));
        EXPECT_EQ(a, src) << type;
    }
    // A window far larger than the image repeats the border; a 1 x 1 image returns its value.
    uint8_t one = 77, out = 0;
    for (uint32_t type : {0u, 4u, 5u, 6u}) {
        ASSERT_TRUE(_rg6_Filter(&one, 1, 1, 1, 1, &out, 1, 99, type, 1, 1));
        EXPECT_EQ(out, 77);
    }
    // Clear channel bits keep the destination; no bit set writes nothing.
    std::vector<uint8_t> d(src.size(), 3);
    ASSERT_TRUE(_rg6_Filter(src.data(), 9, 7, 3, 27, d.data(), 27, 3, 0, 1, 0b010));
    for (size_t i = 0; i < d.size(); i += 3) ASSERT_TRUE(d[i] == 3 && d[i + 2] == 3);
    std::vector<uint8_t> e(src.size(), 3);
    // With an empty mask the call still succeeds.
    ASSERT_TRUE(_rg6_Filter(src.data(), 9, 7, 3, 27, e.data(), 27, 3, 5, 1, 0));
    EXPECT_EQ(e, std::vector<uint8_t>(src.size(), 3));
}

TEST_F(WindowTest, FloatWindowsOfNegativeValues)
{
    std::vector<float> src(5 * 5), dst(src.size());
    // With all samples negative, a maximum search that started from 0 would return 0 and fail.
    for (size_t i = 0; i < src.size(); ++i) src[i] = -100.0f - static_cast<float>(i);
    ASSERT_TRUE(_rg6_Filter(src.data(), 5, 5, 1, 5, dst.data(), 5, 3, 5, 1, 1 | 0x600));
    // The clamped corner window holds indices 0, 1, 5 and 6, so its maximum is -100 and its
    // minimum -106. The centre window begins at index 6, which makes -106 its maximum.
    EXPECT_EQ(dst[0], -100.0f);
    EXPECT_EQ(dst[12], -106.0f);
    ASSERT_TRUE(_rg6_Filter(src.data(), 5, 5, 1, 5, dst.data(), 5, 3, 4, 1, 1 | 0x600));
    EXPECT_EQ(dst[0], (-100.0f - 106.0f) * 0.5f);
    std::vector<double> flat(16, 7.25), out(16);
    ASSERT_TRUE(_rg6_Filter(flat.data(), 4, 4, 1, 4, out.data(), 4, 3, 2, 1, 1 | 0x400));
    // The harmonic mean goes through reciprocals, so doubles are compared within a tolerance and
    // not for equality.
    for (double v : out) EXPECT_NEAR(v, 7.25, 1e-12);
}

TEST_F(WindowTest, FilterFrame)
{
    std::vector<uint8_t> src = RandomImage<uint8_t>(6, 4, 2, 2), dst(src.size(), 9);
    struct Case {
        const void* s;
        void* d;
        uint32_t w, h, ch, window, type;
        RGBOOL ok;
        // Expected error code. The unknown type 7 is refused with 0, while bad sizes, pointers,
        // channel counts and windows give 5.
        uint32_t code;
    } cases[] = {
        {src.data(), dst.data(), 0, 4, 2, 3, 0, 0, 5},       {src.data(), dst.data(), 6, 0, 2, 3, 0, 0, 5},
        {src.data(), dst.data(), 6, 4, 9, 3, 0, 0, 5},       {nullptr, dst.data(), 6, 4, 2, 3, 0, 0, 5},
        {src.data(), nullptr, 6, 4, 2, 3, 5, 0, 5},          {src.data(), dst.data(), 6, 4, 2, 3, 7, 0, 0},
        {src.data(), dst.data(), 6, 4, 2, 0x10000, 0, 0, 5},  // a window whose square leaves 32 bits
    };
    for (const auto& c : cases) {
        // The planted 99 has to be replaced in each case, so a code left over from the case before
        // cannot pass for the expected one.
        _rg6_SetLastError(99, "x");
        EXPECT_EQ(_rg6_Filter(c.s, c.w, c.h, c.ch, 12, c.d, 12, c.window, c.type, 1, 3), c.ok);
        EXPECT_EQ(LastError(), c.code);
    }
    EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 9));
    // Progress: per selected channel for the ring types, per row for the gather types.
    ProgressRecorder rec;
    rec.Install();
    ASSERT_TRUE(_rg6_Filter(src.data(), 6, 4, 2, 12, dst.data(), 12, 3, 5, 1, 0b10));
    // Mask 0b10 leaves one report, channel index 1 of 2, while type 2 below reports the 4 rows
    // even though both channels are selected.
    EXPECT_EQ(rec.calls, (Calls{{1, 2}}));
    rec.calls.clear();
    ASSERT_TRUE(_rg6_Filter(src.data(), 6, 4, 2, 12, dst.data(), 12, 3, 2, 1, 3));
    EXPECT_EQ(rec.calls, (Calls{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    rec.calls.clear();
    rec.stopAt = 0;
    EXPECT_FALSE(_rg6_Filter(src.data(), 6, 4, 2, 12, dst.data(), 12, 3, 0, 1, 3));
    EXPECT_EQ(LastError(), 14u);
}

// ---- Convolution ----

TEST_F(WindowTest, ConvolutionKernelsAndModes)
{
    std::vector<uint8_t> src = RandomImage<uint8_t>(7, 5, 2, 3), dst(src.size(), 1);
    const double one[1] = {1.0};
    ASSERT_TRUE(_rg6_Convolve(src.data(), 7, 5, 2, 14, dst.data(), 14, 0, 1.0, one, 1, 1, 0b01));
    // Channel 0 goes through the one-entry kernel unchanged, and channel 1, outside the mask,
    // keeps its fill of 1.
    for (size_t i = 0; i < src.size(); i += 2) ASSERT_TRUE(dst[i] == src[i] && dst[i + 1] == 1);
    // Mode 1 with scale 0 copies.
    double mean[9];
    for (double& k : mean) k = 1.0 / 9;
    ASSERT_TRUE(_rg6_Convolve(src.data(), 7, 5, 2, 14, dst.data(), 14, 1, 0.0, mean, 3, 3, 3));
    EXPECT_EQ(dst, src);
    // The kernel is not mirrored: K[1][2] = 1 reads the right neighbour.
    const double shift[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_TRUE(_rg6_Convolve(src.data(), 7, 5, 2, 14, dst.data(), 14, 0, 1.0, shift, 3, 3, 3));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(dst[y * 14 + x * 2 + c], src[y * 14 + std::min(x + 1, 6) * 2 + c]);
    // Clamping before truncation: 255.7 -> 255, -0.5 -> 0, 127.9 -> 127.
    uint8_t px[1] = {100}, out[1];
    const double k1[1] = {1.0};
    struct Case {
        double scale;
        // Mode 2 at scale 0.5 halves the pixel to 50. Mode 1 at the same scale keeps 100, as the
        // kernel leaves the pixel as it is; together with the copy at scale 0 this fits a step of
        // that share from the source toward the filtered value.
        uint32_t mode;
        int want;
    } cases[] = {{2.557, 0, 255}, {-0.005, 0, 0}, {1.279, 0, 127}, {0.5, 2, 50}, {0.5, 1, 100}};
    for (const auto& c : cases) {
        ASSERT_TRUE(_rg6_Convolve(px, 1, 1, 1, 1, out, 1, c.mode, c.scale, k1, 1, 1, 1));
        EXPECT_EQ(out[0], c.want) << c.scale;
    }
}

TEST_F(WindowTest, ConvolutionFrame)
{
    std::vector<uint8_t> src = RandomImage<uint8_t>(5, 4, 1, 4), dst(src.size(), 9);
    // Twelve entries are enough for the largest kernel tried here, 3 x 4.
    double k[12] = {};
    struct Case {
        const void* s;
        void* d;
        const double* k;
        // A kernel with an even side, such as 3 x 4 or 2 x 2, is refused, and so is a call whose
        // source and destination are the same buffer.
        uint32_t kw, kh, ch;
    } bad[] = {{src.data(), dst.data(), k, 3, 4, 1}, {src.data(), dst.data(), k, 2, 2, 1},
               {src.data(), src.data(), k, 3, 3, 1}, {src.data(), dst.data(), nullptr, 3, 3, 1},
               {nullptr, dst.data(), k, 3, 3, 1},    {src.data(), dst.data(), k, 3, 3, 9}};
    for (const auto& c : bad) {
        EXPECT_FALSE(_rg6_Convolve(c.s, 5, 4, c.ch, 5, c.d, 5, 0, 1.0, c.k, c.kw, c.kh, 1));
        EXPECT_EQ(LastError(), 5u);
    }
    EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 9));
    // Progress per row even with nothing selected; a zero answer after row 0 leaves row 0 only.
    ProgressRecorder rec;
    rec.Install();
    ASSERT_TRUE(_rg6_Convolve(src.data(), 5, 4, 1, 5, dst.data(), 5, 0, 1.0, k, 3, 3, 0));
    EXPECT_EQ(rec.calls, (Calls{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 9));
    rec.calls.clear();
    rec.stopAt = 0;
    const double one[1] = {1.0};
    EXPECT_FALSE(_rg6_Convolve(src.data(), 5, 4, 1, 5, dst.data(), 5, 0, 1.0, one, 1, 1, 1));
    EXPECT_EQ(LastError(), 14u);
    // The report comes after its row has been written, so stopping at row 0 leaves the first 5
    // samples copied and the other 15 at 9.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(dst[i], i < 5 ? src[i] : 9);
}

// ---- Box blur and sharpen ----

TEST_F(WindowTest, BlurAmountsAndWindows)
{
    for (uint32_t type : {0u, 0x200u}) {
        const int hi = type ? 65535 : 255;
        std::vector<uint16_t> s16 = RandomImage<uint16_t>(8, 6, 2, 5, 0, hi);
        // In the 8-bit round the samples go no higher than 255, so this copy is exact. In the
        // 16-bit round the values are cut, and only the size of s8 is used.
        std::vector<uint8_t> s8(s16.begin(), s16.end());
        auto run = [&](uint32_t window, double amount, uint32_t w = 8) {
            std::vector<uint16_t> o16(s16.size(), 0);
            std::vector<uint8_t> o8(s8.size(), 0);
            void* o = type ? static_cast<void*>(o16.data()) : o8.data();
            const void* s = type ? static_cast<const void*>(s16.data()) : s8.data();
            EXPECT_TRUE(_rg6_BlurImage(s, w, 6, 2, 16, o, 16, window, amount, 3 | type));
            std::vector<int> r;
            for (size_t i = 0; i < s8.size(); ++i) r.push_back(type ? o16[i] : o8[i]);
            return r;
        };
        std::vector<int> src(s8.size());
        for (size_t i = 0; i < src.size(); ++i) src[i] = type ? s16[i] : s8[i];
        // Windows 1 and 0 and amounts of 0 or less give the source back. Window 4 acts as 5, and
        // an amount above 1 acts as 1.
        EXPECT_EQ(run(1, 1.0), src);
        EXPECT_EQ(run(0, 0.7), src);
        EXPECT_EQ(run(5, 0.0), src);
        EXPECT_EQ(run(5, -1.0), src);
        EXPECT_EQ(run(4, 0.99), run(5, 0.99));
        EXPECT_EQ(run(3, 2.0), run(3, 1.0));
        // The integer fast path gives what the general path gives (width 2 forces the latter).
        EXPECT_EQ(run(5, 1.0), run(5, std::nextafter(1.0, 2.0)));
        // Window sum / 9 at the corner: corner x4, its neighbours x2, diagonal x1.
        const std::vector<int> r = run(3, 1.0);
        // With two interleaved channels and rows of 16 samples, index 2 is the right neighbour, 16
        // the pixel below and 18 the diagonal one.
        const int want = (4 * src[0] + 2 * src[2] + 2 * src[16] + src[18]) / 9;
        EXPECT_EQ(r[0], want);
    }
    // Width 2 takes the general path with the same values as the window sum / 9.
    std::vector<uint16_t> s = {10, 20, 30, 40}, o(4);
    ASSERT_TRUE(_rg6_BlurImage(s.data(), 2, 2, 1, 2, o.data(), 2, 3, 1.0, 1 | 0x200));
    // The weighted sum is 40 + 40 + 60 + 40 = 180, so the expected value is exactly 20.
    EXPECT_EQ(o[0], (4 * 10 + 2 * 20 + 2 * 30 + 40) / 9);
}

TEST_F(WindowTest, SharpenLaplacian)
{
    std::vector<uint8_t> src(5 * 5, 100), dst(src.size());
    src[12] = 200;
    // The values fit the source plus amount times (9 x sample - window sum). The centre gives 200
    // + 1800 - 1000 = 1000, clamped to 255. A pixel next to it gives 100 + 900 - 1000 = 0, and a
    // pixel further out sees a flat window and stays at 100.
    ASSERT_TRUE(_rg6_SharpenImage(src.data(), 5, 5, 1, 5, dst.data(), 5, 3, 1.0, 1));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const int dx = std::abs(x - 2), dy = std::abs(y - 2);
            const int want = dx == 0 && dy == 0 ? 255 : (dx <= 1 && dy <= 1 ? 0 : 100);
            EXPECT_EQ(dst[y * 5 + x], want) << x << "," << y;
        }
    // Constant images and window 1 come back unchanged.
    std::vector<uint16_t> flat(30, 1234), out(30);
    // On a flat image the sample and its window do not differ, so even window 7 with amount 3.5
    // has nothing to add.
    ASSERT_TRUE(_rg6_SharpenImage(flat.data(), 6, 5, 1, 6, out.data(), 6, 7, 3.5, 1 | 0x200));
    EXPECT_EQ(out, flat);
    std::vector<uint8_t> rnd = RandomImage<uint8_t>(6, 5, 1, 6), o8(rnd.size());
    ASSERT_TRUE(_rg6_SharpenImage(rnd.data(), 6, 5, 1, 6, o8.data(), 6, 1, 5.0, 1));
    EXPECT_EQ(o8, rnd);
}

TEST_F(WindowTest, BlurAndSharpenFrame)
{
    std::vector<uint8_t> src = RandomImage<uint8_t>(5, 4, 2, 7), dst(src.size(), 9);
    // Both exports take the same arguments, so one loop holds them to the same refusals, reports
    // and stops.
    for (auto fn : {&_rg6_BlurImage, &_rg6_SharpenImage}) {
        struct Case {
            const void* s;
            void* d;
            uint32_t w, h, ch;
        } bad[] = {{nullptr, dst.data(), 5, 4, 2}, {src.data(), nullptr, 5, 4, 2}, {src.data(), dst.data(), 0, 4, 2},
                   {src.data(), dst.data(), 5, 0, 2}, {src.data(), dst.data(), 5, 4, 9}, {src.data(), dst.data(), 5, 4, 0}};
        for (const auto& c : bad) {
            // The stride of 10 fits a row of 5 pixels with 2 channels, and window 7 is larger than
            // the image on both axes.
            EXPECT_FALSE(fn(c.s, c.w, c.h, c.ch, 10, c.d, 10, 7, 0.5, 3));
            EXPECT_EQ(LastError(), 5u);
        }
        EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 9));
        ProgressRecorder rec;
        rec.Install();
        std::vector<uint8_t> out(src.size(), 9);
        ASSERT_TRUE(fn(src.data(), 5, 4, 2, 10, out.data(), 10, 7, 0.5, 0b10));
        EXPECT_EQ(rec.calls, (Calls{{1, 2}}));
        for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], 9);
        rec.calls.clear();
        rec.stopAt = 0;
        EXPECT_FALSE(fn(src.data(), 5, 4, 2, 10, out.data(), 10, 7, 0.5, 3));
        EXPECT_EQ(LastError(), 14u);
        // Removes the callback before this round's recorder goes out of scope and before the next
        // export runs its refused calls.
        _rg6_SetCallback(nullptr, 0);
    }
}
