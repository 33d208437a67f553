// Random noise and image statistics: storing rules at the clamps, draws per
// pixel in both modes, per-thread sequences, argument errors and progress.
// noise_stats_crosscheck compares the draws and statistics with Python.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "core/rand15.h"
#include "core/tests/progress_probe.h"
#include "filters/add_noise.h"
#include "rastergem.h"
#include "rastergem_noise.h"

using namespace Rastergem;

namespace {
// Checks the noise export, which changes the image in place, and the two statistics exports, which
// write one double per selected channel. Noise tests seed the calling thread's generator first. To
// count the draws a call made, they note the next Rand15 value, seed again, step the expected
// number of times and compare. Statistics outputs start at -1 where a test must show that an entry
// was not written. The cancellation tests check both the progress calls and what had been stored
// before the stop.
uint32_t LastError() { return _rg6_GetLastError(); }
}  // namespace

TEST(AddNoise, ClampsAtTheSampleRangeForEveryKindAndMode)
{
    for (uint32_t kind = 0; kind < 4; ++kind)
        for (uint32_t shared : {0u, 1u}) {
            // 5 * 4 pixels of 3 channels. Samples already at the limit must stay there; storing
            // 255 + 300 as a plain byte would give 43 instead.
            std::vector<uint8_t> hi(60, 255), lo(60, 0);
            std::vector<uint16_t> hi16(60, 65535), lo16(60, 0);
            SeedRand15(kind + 1);
            ASSERT_TRUE(_rg6_AddNoise(hi.data(), 5, 4, 3, 15, kind, 2000.0, 300.0, shared, 7));
            // The stride is 15 for 16-bit samples too, so it counts samples and not bytes.
            ASSERT_TRUE(_rg6_AddNoise(hi16.data(), 5, 4, 3, 15, kind, 2e8, 70000.0, shared, 0x207));
            EXPECT_EQ(hi, std::vector<uint8_t>(60, 255)) << kind;
            EXPECT_EQ(hi16, std::vector<uint16_t>(60, 65535)) << kind;
            // Only these two kinds are also tested at the lower limit. The means -300 and -70000
            // lie about 6.7 and 4.9 standard deviations (about 45 and 14142) below 0, so the noise
            // stays negative.
            if (kind == 0 || kind == 3) {
                ASSERT_TRUE(_rg6_AddNoise(lo.data(), 5, 4, 3, 15, kind, 2000.0, -300.0, shared, 7));
                ASSERT_TRUE(_rg6_AddNoise(lo16.data(), 5, 4, 3, 15, kind, 2e8, -70000.0, shared, 0x207));
                EXPECT_EQ(lo, std::vector<uint8_t>(60, 0)) << kind;
                EXPECT_EQ(lo16, std::vector<uint16_t>(60, 0)) << kind;
            }
        }
}

TEST(AddNoise, SharedModeDrawsOncePerPixelWhateverTheChannels)
{
    // Uniform: one draw per value. Shared: 20 pixels take 20 draws with or without channels.
    std::vector<uint8_t> img(20 * 3, 100);
    SeedRand15(7);
    // The flags select no channel, so the image stays at 100 although the call still takes its 20
    // draws.
    ASSERT_TRUE(_rg6_AddNoise(img.data(), 20, 1, 3, 60, 3, 100.0, 0.0, 1, 0));
    EXPECT_EQ(img, std::vector<uint8_t>(60, 100));
    const int next = Rand15();
    SeedRand15(7);
    for (int i = 0; i < 20; ++i) Rand15();
    EXPECT_EQ(Rand15(), next);
    // Shared: all selected channels of a pixel move alike; per channel: 2 draws a pixel for 2 channels.
    SeedRand15(7);
    // Channels 0 and 2 are selected; channel 1 must keep its 100.
    ASSERT_TRUE(_rg6_AddNoise(img.data(), 20, 1, 3, 60, 3, 100.0, 0.0, 1, 0b101));
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(img[x * 3], img[x * 3 + 2]);
        EXPECT_EQ(img[x * 3 + 1], 100);
    }
    SeedRand15(7);
    // A new image, since img already carries noise from the shared run.
    std::vector<uint8_t> per(60, 100);
    ASSERT_TRUE(_rg6_AddNoise(per.data(), 20, 1, 3, 60, 3, 100.0, 0.0, 0, 0b101));
    const int after = Rand15();
    SeedRand15(7);
    // 20 pixels times 2 selected channels.
    for (int i = 0; i < 40; ++i) Rand15();
    EXPECT_EQ(Rand15(), after);
}

TEST(AddNoise, ThreadsKeepTheirOwnSequences)
{
    std::vector<uint8_t> a(400, 128), b(400, 128), c(400, 128);
    SeedRand15(3);
    ASSERT_TRUE(_rg6_AddNoise(a.data(), 20, 20, 1, 20, 0, 400.0, 0.0, 1, 1));
    std::thread t([&] {
        // The seed is set inside the thread because the sequence belongs to the thread that draws;
        // seeding outside would not reach it.
        SeedRand15(3);
        _rg6_AddNoise(b.data(), 20, 20, 1, 20, 0, 400.0, 0.0, 1, 1);
    });
    // b is written by the other thread and may only be read after the join.
    t.join();
    EXPECT_EQ(a, b);
    // The same call again continues the sequence: other noise.
    ASSERT_TRUE(_rg6_AddNoise(c.data(), 20, 20, 1, 20, 0, 400.0, 0.0, 1, 1));
    EXPECT_NE(a, c);
}

TEST(AddNoise, ErrorsAndProgress)
{
    std::vector<uint8_t> img(64, 50);
    EXPECT_FALSE(_rg6_AddNoise(nullptr, 4, 4, 1, 4, 0, 1.0, 0.0, 1, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_AddNoise(img.data(), 0, 4, 1, 4, 0, 1.0, 0.0, 1, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_AddNoise(img.data(), 4, 4, 9, 4, 1, 1.0, 0.0, 1, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_AddNoise(img.data(), 4, 4, 2, 7, 1, 1.0, 0.0, 1, 1));  // stride below a row
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_AddNoise(img.data(), 4, 4, 1, 4, 2, -1.0, 0.0, 1, 1));  // negative variance
    EXPECT_EQ(LastError(), 5u);
    // NaN fails every ordered comparison, so a test for a negative variance alone would let it
    // through; variance and mean are both tried.
    EXPECT_FALSE(_rg6_AddNoise(img.data(), 4, 4, 1, 4, 0, NAN, 0.0, 1, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_AddNoise(img.data(), 4, 4, 1, 4, 0, 1.0, NAN, 1, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_AddNoise(img.data(), 4, 4, 1, 4, 4, 1.0, 0.0, 1, 1));  // kind 4: FALSE, 0 recorded
    EXPECT_EQ(LastError(), 0u);
    // None of the refused calls may have touched a sample.
    EXPECT_EQ(img, std::vector<uint8_t>(64, 50));
    // Rows before a 0 answer keep their noise.
    ProgressProbe probe;
    probe.stopAt = 1;
    probe.Install();
    // A variance of 0 leaves only the mean, so each noised sample is exactly 50 + 10 = 60.
    EXPECT_FALSE(_rg6_AddNoise(img.data(), 4, 4, 4, 16, 3, 0.0, 10.0, 1, 0xF));
    EXPECT_EQ(LastError(), 14u);
    ProgressProbe::Remove();
    EXPECT_EQ(probe.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}, {1, 4}}));
    // Row 1 is noised before its report is answered with 0, so two rows of 16 samples, 32 in all,
    // hold 60.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(img[i], i < 32 ? 60 : 50) << i;
}

TEST(ImageStatistics, FlatTwoPixelAndUnselectedChannels)
{
    const uint8_t two[2] = {0, 255};
    double dev[8], mean[8];
    ASSERT_TRUE(_rg6_FindImageStandardDeviation(two, 2, 1, 1, 2, dev, mean, 1));
    // Both samples lie 127.5 from the mean. The sum of squares is divided by the count, 2;
    // dividing by 1 would give about 180.3.
    EXPECT_EQ(dev[0], 127.5);
    EXPECT_EQ(mean[0], 127.5);
    // The mean output is optional and may be null.
    ASSERT_TRUE(_rg6_FindImageStandardDeviation(two, 2, 1, 1, 2, dev, nullptr, 1));
    EXPECT_EQ(dev[0], 127.5);
    // Flat float image, channels 0 and 2 of 3; channel 1 left alone.
    std::vector<float> flat(5 * 4 * 3, 0.25f);
    double d[3] = {-1, -1, -1}, m[3] = {-1, -1, -1}, mm[3] = {-1, -1, -1};
    ASSERT_TRUE(_rg6_FindImageStandardDeviation(flat.data(), 5, 4, 3, 15, d, m, 0x600 | 0b101));
    ASSERT_TRUE(_rg6_FindImageMean(flat.data(), 5, 4, 3, 15, mm, 0x600 | 0b101));
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], -1.0);
    EXPECT_EQ(m[2], 0.25);
    EXPECT_EQ(mm[0], 0.25);
    EXPECT_EQ(mm[1], -1.0);
    // Double samples are not truncated.
    const double halves[2] = {0.5, 1.5};
    ASSERT_TRUE(_rg6_FindImageStandardDeviation(halves, 2, 1, 1, 2, d, m, 0x401));
    EXPECT_EQ(d[0], 0.5);
    // This is the value that shows truncation: 0 and 1 would have the same deviation, 0.5, but a
    // mean of 0.5.
    EXPECT_EQ(m[0], 1.0);
    ASSERT_TRUE(_rg6_FindImageMean(halves, 2, 1, 1, 2, mm, 0x400));  // no channel: nothing written
    // Still the value from the float image above.
    EXPECT_EQ(mm[0], 0.25);
}

TEST(ImageStatistics, ErrorsAndProgressPerChannel)
{
    std::vector<uint16_t> img(6 * 2 * 3, 1000);
    // Only channel 0 varies; the other two are flat at 1000.
    img[0] = 0;
    double d[3] = {-1, -1, -1}, m[3];
    EXPECT_FALSE(_rg6_FindImageMean(nullptr, 6, 2, 3, 18, m, 0x207));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_FindImageStandardDeviation(img.data(), 6, 0, 3, 18, d, m, 0x207));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_FindImageStandardDeviation(img.data(), 6, 2, 0, 18, d, m, 0x207));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_FindImageStandardDeviation(img.data(), 6, 2, 3, 17, d, m, 0x207));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_FindImageStandardDeviation(img.data(), 6, 2, 3, 18, nullptr, m, 0x207));
    EXPECT_EQ(LastError(), 5u);
    ProgressProbe probe;
    probe.stopAt = 1;
    probe.Install();
    EXPECT_FALSE(_rg6_FindImageStandardDeviation(img.data(), 6, 2, 3, 18, d, m, 0x207));
    EXPECT_EQ(LastError(), 14u);
    ProgressProbe::Remove();
    // Progress counts channels here, not rows.
    EXPECT_EQ(probe.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 3}}));
    EXPECT_GT(d[0], 0.0);
    // Channel 1 was reported before its deviation was stored, so the stop leaves its entry at -1.
    EXPECT_EQ(d[1], -1.0);
    EXPECT_EQ(m[2], 1000.0);  // every mean is written before the second pass
}
