// Median, dust and scratches, the 1-bit majority filter, threshold and despeckle.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "filter_test_util.h"
#include "filters/median.h"
#include "core/library.h"
#include "core/pool.h"
#include "rastergem_core.h"
#include "rastergem_filters.h"

using namespace Rastergem;
using namespace filters_test;

namespace {

// Runs the rank-based filter exports on small images and compares the results with answers worked
// out by hand or with a second way of computing them. For the median, dust and threshold exports
// the last argument carries the channel bits at the bottom and the sample type above them: 0 for 8
// bits, 0x200 for 16 bits, 0x400 for double. Many destinations are filled with a marker value
// first, so an untouched sample can be told from a written one. The last error code, the progress
// callback and the SIMD word outlive a call, so the order of steps within a test matters.
class RankTest : public FilterTest {};

uint32_t LastError() { return _rg6_GetLastError(); }

}  // namespace

// The expected rank is the lower median, index (n - 1) / 2 of the sorted values: n = 10 takes
// index 4, and n = 2 takes the smaller of the two.
TEST(QuickSelect, RankOfTheMiddle)
{
    std::mt19937 rng(3);
    for (uint32_t n : {1u, 2u, 3u, 9u, 10u, 25u, 49u, 1000u}) {
        for (int rep = 0; rep < 20; ++rep) {
            std::vector<int32_t> v(n);
            for (auto& x : v) x = static_cast<int32_t>(rng() % 7);  // many ties
            // The reference copy is made before the call, which gets a pointer to the mutable
            // array and may reorder it.
            std::vector<int32_t> sorted = v;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(QuickSelectMedian(v.data(), n), sorted[(n - 1) / 2]) << n;
        }
    }
}

TEST_F(RankTest, MedianShapes)
{
    for (uint32_t type : {0u, 0x200u, 0x400u}) {
        // Holds the image in three sample types, passes the buffers that fit type to the export
        // and turns the result back into int, so one expected vector serves all three engines.
        // Inputs must stay within 0 to 255 to survive the 8-bit copy.
        auto run = [&](const std::vector<int>& img, uint32_t w, uint32_t h, uint32_t window) {
            std::vector<uint8_t> s8(img.begin(), img.end()), o8(img.size());
            std::vector<uint16_t> s16(img.begin(), img.end()), o16(img.size());
            std::vector<double> sd(img.begin(), img.end()), od(img.size());
            const void* s = type == 0 ? static_cast<const void*>(s8.data())
                                      : type == 0x200 ? static_cast<const void*>(s16.data()) : sd.data();
            void* o = type == 0 ? static_cast<void*>(o8.data()) : type == 0x200 ? static_cast<void*>(o16.data()) : od.data();
            EXPECT_TRUE(_rg6_MedianFilterImage(s, w, h, 1, w, o, w, window, 0.0, 1 | type));
            std::vector<int> r(img.size());
            for (size_t i = 0; i < r.size(); ++i) r[i] = type == 0 ? o8[i] : type == 0x200 ? o16[i] : static_cast<int>(od[i]);
            return r;
        };
        std::vector<int> speck(7 * 7, 0);
        // Index 24 is row 3, column 3. The speck fills one of the nine samples in a window that
        // holds it, while five are needed to move the median.
        speck[24] = 255;
        EXPECT_EQ(run(speck, 7, 7, 3), std::vector<int>(49, 0)) << type;
        // A line one pixel wide fills 3 of 9 samples and vanishes. The band over columns 2 to 4
        // fills 6 of 9 at its edge column 2 and 3 of 9 at column 1 outside it, so it comes back
        // with its edges in place.
        std::vector<int> thin(7 * 7, 0), thick(7 * 7, 0);
        for (int y = 0; y < 7; ++y) {
            thin[y * 7 + 3] = 200;
            for (int x = 2; x <= 4; ++x) thick[y * 7 + x] = 200;
        }
        EXPECT_EQ(run(thin, 7, 7, 3), std::vector<int>(49, 0)) << type;
        EXPECT_EQ(run(thick, 7, 7, 3), thick) << type;
        std::vector<int> rnd(6 * 5);
        for (size_t i = 0; i < rnd.size(); ++i) rnd[i] = static_cast<int>((i * 53) % 251);
        // Windows 1 and 0 both have to return the image unchanged.
        EXPECT_EQ(run(rnd, 6, 5, 1), rnd);
        EXPECT_EQ(run(rnd, 6, 5, 0), rnd);
    }
    // The double median with an even window: side n + 1, rank n^2 / 2 + 1.
    std::vector<double> s = {1, 2, 3, 4, 5, 6, 7, 8, 9}, o(9);
    ASSERT_TRUE(_rg6_MedianFilterImage(s.data(), 3, 3, 1, 3, o.data(), 3, 2, 0.0, 1 | 0x400));
    // Side 3 sees all nine values, and rank 4 / 2 + 1 = 3 picks the third smallest. A plain 3 x 3
    // median would give 5.
    EXPECT_EQ(o[4], 3.0);
}

// 3 x 3 on all channels at once (no progress callback) against a direct
// median of the nine clamped samples, and, with thresholds and partial
// channel masks, against the per-channel path a progress callback selects.
template <class T>
void CheckMedian3(uint32_t type, uint32_t w, uint32_t h, uint32_t ch, int highest)
{
    // Source and destination rows get different padding, 2 samples and 1, so in an image of
    // several rows a mix-up of the two strides shifts the data and shows. Strides count samples,
    // not bytes.
    const uint32_t ss = w * ch + 2, ds = w * ch + 1;
    const std::vector<T> src = RandomImage<T>(ss, h, 1, w * 7 + ch, 0, highest);
    const uint32_t all = (1u << ch) - 1;
    std::vector<T> got(size_t(ds) * h, T(3));
    ASSERT_TRUE(_rg6_MedianFilterImage(src.data(), w, h, ch, ss, got.data(), ds, 3, 0.0, all | type));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < ch; ++c) {
                T v[9];
                int k = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Signed 64-bit arithmetic lets y - 1 become -1 at row 0 and clamp to 0.
                        // In uint32_t it would wrap to a huge value and clamp to the last row
                        // instead.
                        const int64_t yy = std::clamp<int64_t>(int64_t(y) + dy, 0, h - 1);
                        const int64_t xx = std::clamp<int64_t>(int64_t(x) + dx, 0, w - 1);
                        v[k++] = src[size_t(yy) * ss + size_t(xx) * ch + c];
                    }
                // Puts the fifth smallest of the nine samples at index 4 without sorting the rest.
                std::nth_element(v, v + 4, v + 9);
                ASSERT_EQ(got[size_t(y) * ds + size_t(x) * ch + c], v[4]) << w << "x" << h << " ch " << ch;
            }
    // The AND drops bits of channels the image lacks. Three channels give masks 7, 5 and 2, four
    // give 15, 5 and 2, and one gives 1, 1 and 0, where nothing is selected.
    for (uint32_t mask : {all, 5u & all, 2u & all})
        for (int32_t threshold : {0, highest / 10}) {
            // Threshold 0 through the median export, else through dust and
            // scratches; a callback set selects the per-channel path.
            auto run = [&](std::vector<T>& out) {
                return threshold == 0
                           ? _rg6_MedianFilterImage(src.data(), w, h, ch, ss, out.data(), ds, 3, 0.0, mask | type)
                           : _rg6_DustAndScratches(src.data(), w, h, ch, ss, out.data(), ds, 3, threshold, 0.7,
                                                   mask | type);
            };
            // Both outputs start at 9 and are compared as whole buffers, so unselected channels
            // and row padding must match between the two paths too.
            std::vector<T> fast(size_t(ds) * h, T(9)), perChannel(fast);
            ASSERT_TRUE(run(fast));
            ProgressRecorder progress;
            progress.Install();
            ASSERT_TRUE(run(perChannel));
            // If the callback stayed set, the next round's fast run would take the per-channel
            // path as well and the comparison would show nothing.
            _rg6_SetCallback(nullptr, 0);
            EXPECT_EQ(fast, perChannel) << "mask " << mask << " threshold " << threshold << " ch " << ch;
        }
}

// Under the full feature word (the AVX2 row passes) and with AVX2 masked off.
TEST_F(RankTest, Median3AllChannelsAtOnceMatchesTheDirectMedian)
{
    const uint32_t saved = Rastergem::SimdFlags();
    for (uint32_t word : {Rastergem::DetectSimd(), Rastergem::DetectSimd() & ~(1u << 9)}) {
        Rastergem::SetSimdFlags(word);
        for (uint32_t ch : {1u, 3u, 4u})
            for (auto size : {std::pair<uint32_t, uint32_t>{1, 1}, {2, 7}, {17, 9}, {64, 3}, {203, 5}}) {
                CheckMedian3<uint8_t>(0, size.first, size.second, ch, 255);
                CheckMedian3<uint16_t>(0x200, size.first, size.second, ch, 65535);
            }
    }
    // Reached even after a mismatch, since a fatal assertion inside CheckMedian3 returns from that
    // helper and not from this test.
    Rastergem::SetSimdFlags(saved);
}

TEST_F(RankTest, DustAndScratchesRule)
{
    // A single sample p over a flat field of 100: the window median is 100.
    struct Case {
        int p;
        int32_t threshold;
        // Share of the way from the sample to the median. The 8-bit cases count it in steps of
        // 1/255, cut to a whole number: 1.0 becomes 255 and 0.5 becomes 127.
        double amount;
        // Expected 8-bit centre. The division truncates toward zero, so -12622 / 255 gives -49 and
        // full strength stops at 101, one short of the median.
        int want;
    } cases[] = {
        {150, 10, 1.0, 101},  // 150 + (-50 x 255 + 128) / 255 = 150 - 49
        {108, 10, 1.0, 108},  // within the threshold
        {0, 10, 0.5, 50},     // 0 + (100 x 127 + 128) / 255
        {150, -1, 1.0, 150},  // a negative threshold is the highest value: a copy
        {150, 0, 1.0, 100},   // threshold 0 is the plain median
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> src(5 * 5, 100), dst(src.size());
        src[12] = static_cast<uint8_t>(c.p);
        ASSERT_TRUE(_rg6_DustAndScratches(src.data(), 5, 5, 1, 5, dst.data(), 5, 3, c.threshold, c.amount, 1));
        EXPECT_EQ(dst[12], c.want) << c.p << " " << c.threshold;
        std::vector<uint16_t> s16(src.begin(), src.end()), d16(s16.size());
        for (auto& v : s16) v = static_cast<uint16_t>(v * 256);
        // Samples and threshold are both scaled by 256, so each case takes the same branch as at 8
        // bits; -1 becomes -256 and is still negative. The check allows one 8-bit step for the
        // finer rounding.
        ASSERT_TRUE(_rg6_DustAndScratches(s16.data(), 5, 5, 1, 5, d16.data(), 5, 3, c.threshold * 256, c.amount,
                                          1 | 0x200));
        EXPECT_NEAR(d16[12] / 256.0, c.want, 1.0) << c.p;
    }
    double d[4] = {};
    // Plants 99, so the 0 read afterwards shows that the refused call reset the code itself.
    // Double samples are turned down without an error code.
    _rg6_SetLastError(99, "x");
    EXPECT_FALSE(_rg6_DustAndScratches(d, 2, 2, 1, 2, d, 2, 3, 1, 1.0, 1 | 0x400));
    EXPECT_EQ(LastError(), 0u);
}

TEST_F(RankTest, MedianFrame)
{
    std::vector<uint8_t> src = RandomImage<uint8_t>(6, 5, 3, 1), dst(src.size(), 9);
    for (uint32_t type : {0u, 0x200u}) {
        struct Case {
            const void* s;
            void* d;
            uint32_t w, h, ch, window;
        } bad[] = {{nullptr, dst.data(), 3, 2, 1, 3}, {src.data(), nullptr, 3, 2, 1, 3}, {src.data(), dst.data(), 0, 2, 1, 3},
                   {src.data(), dst.data(), 3, 0, 1, 3}, {src.data(), dst.data(), 3, 2, 9, 3}, {src.data(), dst.data(), 3, 2, 1, 0xFFFFFFFF}};
        for (const auto& c : bad) {
            EXPECT_FALSE(_rg6_MedianFilterImage(c.s, c.w, c.h, c.ch, 9, c.d, 9, c.window, 0.0, 1 | type));
            EXPECT_EQ(LastError(), 5u);
        }
    }
    // The refused calls must not have written anything, so dst still holds its fill.
    EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 9));
    ProgressRecorder rec;
    rec.Install();
    ASSERT_TRUE(_rg6_MedianFilterImage(src.data(), 6, 5, 3, 18, dst.data(), 18, 3, 0.0, 0b101));
    // A report carries the channel's index and the full channel count, so mask 0b101 skips {1, 3}
    // but keeps 3 as the total.
    EXPECT_EQ(rec.calls, (Calls{{0, 3}, {2, 3}}));
    for (size_t i = 1; i < dst.size(); i += 3) ASSERT_EQ(dst[i], 9);
    rec.calls.clear();
    // Stopping at the first report has to end the call with FALSE and code 14.
    rec.stopAt = 0;
    EXPECT_FALSE(_rg6_DustAndScratches(src.data(), 6, 5, 3, 18, dst.data(), 18, 3, 5, 1.0, 7));
    EXPECT_EQ(LastError(), 14u);
    // The double engine reports nothing.
    rec.calls.clear();
    std::vector<double> sd(30, 1.0), od(30);
    ASSERT_TRUE(_rg6_MedianFilterImage(sd.data(), 6, 5, 1, 6, od.data(), 6, 3, 0.0, 1 | 0x400));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_FALSE(_rg6_MedianFilterImage(nullptr, 6, 5, 1, 6, od.data(), 6, 3, 0.0, 1 | 0x400));
    EXPECT_EQ(LastError(), 5u);
}

TEST_F(RankTest, OneBitMajority)
{
    // 10 x 5 bits, rows of 2 bytes; the 6 bits after the last pixel are set and must stay.
    auto make = [](std::initializer_list<std::pair<int, int>> on) {
        std::vector<uint8_t> img(10, 0);
        for (int y = 0; y < 5; ++y) img[y * 2 + 1] = 0x3F;
        // Pixels are packed from the high bit down: x = 9 lands in byte 1 as 0x80 >> 1 = 0x40,
        // just above the six bits of 0x3F.
        for (auto [x, y] : on) img[y * 2 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        return img;
    };
    auto bitAt = [](const std::vector<uint8_t>& img, int x, int y) { return (img[y * 2 + x / 8] >> (7 - x % 8)) & 1; };
    // A lone pixel is at most one sample of nine, so the whole result must be clear. As out starts
    // at 0xFF, those zeros have to be written.
    std::vector<uint8_t> lone = make({{4, 2}}), out(10, 0xFF);
    ASSERT_TRUE(_rg6_MedianFilter1Bit(lone.data(), 10, 5, 2, out.data(), 2, 3));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 10; ++x) EXPECT_EQ(bitAt(out, x, y), 0);
        EXPECT_EQ(out[y * 2 + 1] & 0x3F, 0x3F);
    }
    // Pixel (4, 2) is itself clear, but five of its neighbours are set, and 5 of 9 is the smallest
    // majority.
    std::vector<uint8_t> five = make({{3, 1}, {4, 1}, {5, 1}, {3, 2}, {5, 2}});
    ASSERT_TRUE(_rg6_MedianFilter1Bit(five.data(), 10, 5, 2, out.data(), 2, 3));
    EXPECT_EQ(bitAt(out, 4, 2), 1);
    EXPECT_FALSE(_rg6_MedianFilter1Bit(nullptr, 10, 5, 2, out.data(), 2, 3));
    EXPECT_EQ(LastError(), 5u);
    ProgressRecorder rec;
    rec.Install();
    ASSERT_TRUE(_rg6_MedianFilter1Bit(five.data(), 10, 5, 2, out.data(), 2, 3));
    EXPECT_EQ(rec.calls.size(), 5u);
    EXPECT_EQ(rec.calls.back(), (std::pair<uint32_t, uint32_t>{4, 5}));
}

// Integer samples below low become 0, those at or above high become the type's maximum, and the
// rest stay. Low is tested first: with low 999 and high 5 the sample 255 meets both conditions and
// gives 0. That case also shows that levels beyond the sample range are not cut to it.
TEST_F(RankTest, ThresholdLevels)
{
    struct Case {
        uint32_t low, high;
        int in, want;
    } cases[] = {{50, 200, 49, 0},    {50, 200, 50, 50},   {50, 200, 199, 199}, {50, 200, 200, 255},
                 {128, 128, 127, 0},  {128, 128, 128, 255}, {10, 999, 255, 255}, {999, 5, 255, 0}};
    for (const auto& c : cases) {
        uint8_t px[2] = {static_cast<uint8_t>(c.in), 7};
        ASSERT_TRUE(_rg6_ThresholdFilter(px, 1, 1, 2, 2, c.low, c.high, 1));
        EXPECT_EQ(px[0], c.want) << c.low << "-" << c.high << " " << c.in;
        EXPECT_EQ(px[1], 7);
    }
    struct Case16 {
        uint32_t low, high;
        int in, want;
    } cases16[] = {{50, 200, 49, 0}, {50, 200, 199, 199}, {50, 200, 200, 65535}, {10, 70000, 65535, 65535},
                   {70000, 5, 65535, 0}};
    for (const auto& c : cases16) {
        uint16_t p16[1] = {static_cast<uint16_t>(c.in)};
        ASSERT_TRUE(_rg6_ThresholdFilter(p16, 1, 1, 1, 1, c.low, c.high, 1 | 0x200));
        EXPECT_EQ(p16[0], c.want) << c.low << "-" << c.high << " " << c.in;
    }
    // Doubles are clamped to the two levels instead of going to 0 or a maximum: 49.5 rises to 50
    // and 250 falls to 200.
    double d[3] = {49.5, 250.0, 120.0};
    ASSERT_TRUE(_rg6_ThresholdFilter(d, 3, 1, 1, 3, 50, 200, 1 | 0x400));
    EXPECT_EQ(d[0], 50.0);
    EXPECT_EQ(d[1], 200.0);
    EXPECT_EQ(d[2], 120.0);
    double m[3] = {1, 1000, 1000};
    ASSERT_TRUE(_rg6_ThresholdFilter(m, 1, 1, 3, 3, 50, 200, 0b101 | 0x400));
    EXPECT_EQ(m[0], 50.0);
    EXPECT_EQ(m[1], 1000.0);
    EXPECT_EQ(m[2], 200.0);
    uint8_t px[4] = {};
    EXPECT_FALSE(_rg6_ThresholdFilter(px, 2, 2, 9, 2, 1, 2, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_ThresholdFilter(px, 2, 2, -1, 2, 1, 2, 1 | 0x400));
    EXPECT_EQ(LastError(), 5u);
    // The table application reports per row at the caller's first level.
    std::vector<uint8_t> img(4 * 3, 100);
    ProgressRecorder rec;
    rec.Install();
    ASSERT_TRUE(_rg6_ThresholdFilter(img.data(), 4, 3, 1, 4, 50, 200, 1));
    EXPECT_EQ(rec.calls, (Calls{{0, 3}, {1, 3}, {2, 3}}));
}

TEST_F(RankTest, Despeckle)
{
    auto run = [](std::vector<uint8_t>& img, uint32_t w, uint32_t h, uint32_t ch, uint32_t mask) {
        return _rg6_DespeckleImage(img.data(), w, h, ch, w * ch, mask);
    };
    std::vector<uint8_t> dark(9 * 9, 200);
    // One call moves an isolated spike by 16 and not all the way to its surroundings: here 0 rises
    // to 16, and in the bright case 255 falls to 239.
    dark[40] = 0;
    ASSERT_TRUE(run(dark, 9, 9, 1, 1));
    EXPECT_EQ(dark[40], 16);
    std::vector<uint8_t> bright(9 * 9, 100);
    bright[40] = 255;
    ASSERT_TRUE(run(bright, 9, 9, 1, 1));
    EXPECT_EQ(bright[40], 239);
    // Flat images of 0 and 1 stay as they are up to the border. The flat 50 further down keeps its
    // inside, but its corner drops.
    for (uint8_t v : {uint8_t(0), uint8_t(1)}) {
        std::vector<uint8_t> flat(6 * 6, v);
        ASSERT_TRUE(run(flat, 6, 6, 1, 1));
        EXPECT_EQ(flat, std::vector<uint8_t>(36, v));
    }
    std::vector<uint8_t> flat(6 * 6, 50);
    ASSERT_TRUE(run(flat, 6, 6, 1, 1));
    EXPECT_EQ(flat[2 * 6 + 2], 50);
    EXPECT_LT(flat[0], 50);
    // Mask 0 changes nothing but reports after every channel, with 3 as the total.
    std::vector<uint8_t> rgba = RandomImage<uint8_t>(5, 5, 4, 2), before = rgba;
    ProgressRecorder rec;
    rec.Install();
    ASSERT_TRUE(run(rgba, 5, 5, 4, 0));
    EXPECT_EQ(rgba, before);
    EXPECT_EQ(rec.calls, (Calls{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    rec.calls.clear();
    rec.stopAt = 0;
    EXPECT_FALSE(run(rgba, 5, 5, 4, 0xF));
    EXPECT_EQ(LastError(), 14u);
    _rg6_SetCallback(nullptr, 0);
    EXPECT_FALSE(_rg6_DespeckleImage(nullptr, 5, 5, 1, 5, 1));
    EXPECT_EQ(LastError(), 5u);
}

TEST_F(RankTest, DoubleMedianBandsOnThePoolMatchOneBand)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    _rg6_SetWorkerThreadCount(4);
    // Without the pool both runs could stay on one thread, and their equality would say nothing
    // about bands.
    ASSERT_TRUE(UseWorkerPool(1));
    const uint32_t w = 37, h = 1000;
    // The source holds no negative sample, so a -1 left in an output marks a place that was not
    // written.
    std::vector<double> src(static_cast<size_t>(w) * h * 2), pooled(src.size(), -1), single(src.size(), -1);
    std::mt19937 rng(5);
    for (auto& v : src) v = static_cast<double>(rng() % 1000) / 8.0;
    ASSERT_TRUE(_rg6_MedianFilterImage(src.data(), w, h, 2, w * 2, pooled.data(), w * 2, 5, 0.0, 3 | 0x400));
    ASSERT_TRUE(_rg6_MedianFilterImage(src.data(), w, h, 2, w * 2, single.data(), w * 2, 5, 0.0, 3 | 0x400 | 0x100000));
    EXPECT_EQ(pooled, single);
    // Channel 1 only: channel 0 of the output untouched in every band.
    std::vector<double> one(src.size(), -1);
    ASSERT_TRUE(_rg6_MedianFilterImage(src.data(), w, h, 2, w * 2, one.data(), w * 2, 5, 0.0, 2 | 0x400));
    for (size_t i = 0; i < one.size(); i += 2) {
        ASSERT_EQ(one[i], -1);
        ASSERT_EQ(one[i + 1], single[i + 1]);
    }
}
