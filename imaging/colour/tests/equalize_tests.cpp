// Per-channel equalisation and stretch through the exports, against plain
// sample-by-sample forms of their formulas: runs of equal values, ranges that
// leave samples out, several channels, padded and gapless rows, 8 and 16 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "colour/stretch.h"
#include "colour/tests/progress_log.h"
#include "rastergem_colour.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {

template <class T>
constexpr uint32_t kMax = sizeof(T) == 1 ? 255u : 65535u;

// Padding holds a value inside every tested range, so counting it would show.
template <class T>
constexpr T kPad = sizeof(T) == 1 ? T(0x7B) : T(0x7B7B);

// Runs of 1..40 equal samples drawn from a few values, with single noisy
// samples between them; the padding of every row set to kPad.
template <class T>
std::vector<T> RunsImage(uint32_t w, uint32_t h, uint32_t ch, uint32_t stride, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<T> img(size_t(stride) * h, kPad<T>);
    const uint32_t scale = kMax<T> / 255;
    const T common[] = {T(0), T(12 * scale), T(90 * scale), T(91 * scale), T(200 * scale), T(kMax<T>)};
    for (uint32_t c = 0; c < ch; ++c) {
        uint32_t left = 0;
        T v = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                if (left == 0) {
                    left = 1 + rng() % 40;
                    v = rng() % 3 == 0 ? T(rng() % (kMax<T> + 1)) : common[rng() % 6];
                }
                --left;
                img[size_t(y) * stride + size_t(x) * ch + c] = v;
            }
    }
    return img;
}

// The equalisation sample by sample, as written down.
template <class T>
void EqualizeByHand(std::vector<T>& img, uint32_t w, uint32_t h, uint32_t ch, uint32_t stride, uint32_t low,
                    uint32_t high, uint32_t mask)
{
    const uint32_t M = kMax<T>;
    if (low > high) std::swap(low, high);
    for (uint32_t c = 0; c < ch; ++c) {
        if (!(mask >> c & 1)) continue;
        std::vector<uint64_t> hist(M + 1, 0);
        uint64_t n = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const T v = img[size_t(y) * stride + size_t(x) * ch + c];
                if (v >= low && v <= high) ++hist[v], ++n;
            }
        std::vector<T> map(M + 1, 0);
        uint64_t S = 0;
        for (uint32_t i = 0; i <= M; ++i) {
            S += hist[i];
            if (n) map[i] = static_cast<T>(std::trunc(double(S) * (double(M) / double(n))));
        }
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                T& v = img[size_t(y) * stride + size_t(x) * ch + c];
                if (v >= low && v <= high) v = map[v];
            }
    }
}

uint32_t DepthFlag(size_t bytes) { return bytes == 1 ? 0 : 0x200; }

template <class T>
void CheckEqualizeCases()
{
    const uint32_t s = kMax<T> / 255;
    struct Case {
        uint32_t w, h, ch, pad, mask, low, high;
    } cases[] = {
        {37, 23, 1, 0, 1, 0, kMax<T>},             // gapless single channel: one run
        {37, 23, 1, 5, 1, 0, kMax<T>},             // padded rows
        {37, 23, 1, 3, 1, 60 * s, 190 * s},        // a range that leaves samples out
        {29, 17, 3, 4, 0b101, 200 * s, 40 * s},    // swapped range, middle channel left
        {29, 17, 4, 0, 0xF, 0, kMax<T>},           // gapless rows of four channels
        {29, 17, 4, 7, 0b1010, 91 * s, 91 * s},    // one value only
        {31, 9, 2, 1, 0b11, 12 * s, 100000},       // high beyond the sample range
        {1000, 1, 3, 0, 0b111, 0, kMax<T>},        // one row
        {1, 40, 1, 2, 1, 0, kMax<T>},              // one column
        {13, 11, 3, 2, 0b111, kMax<T> + 1, kMax<T> + 9},  // no sample can be in range
    };
    uint32_t seed = 1;
    for (const Case& k : cases) {
        const uint32_t stride = k.w * k.ch + k.pad;
        std::vector<T> img = RunsImage<T>(k.w, k.h, k.ch, stride, seed++), want = img;
        EqualizeByHand(want, k.w, k.h, k.ch, stride, k.low, k.high, k.mask);
        ASSERT_TRUE(_rg6_HistogramEqualizeImage(img.data(), k.w, k.h, k.ch, stride, k.low, k.high,
                                                k.mask | DepthFlag(sizeof(T))))
            << _rg6_GetLastError();
        EXPECT_EQ(img, want) << sizeof(T) * 8 << "-bit " << k.w << "x" << k.h << "x" << k.ch << " pad " << k.pad
                             << " range " << k.low << ".." << k.high;
    }
}

}  // namespace

TEST(ChannelEqualize, MatchesTheFormulasSampleBySample8)
{
    CheckEqualizeCases<uint8_t>();
}

TEST(ChannelEqualize, MatchesTheFormulasSampleBySample16)
{
    CheckEqualizeCases<uint16_t>();
}

// Progress once per finished channel; a cancel keeps the channels already done.
TEST(ChannelEqualize, ProgressPerChannelAndCancelKeepsFinishedChannels)
{
    const uint32_t w = 21, h = 8, ch = 3, stride = w * ch + 2;
    const std::vector<uint8_t> src = RunsImage<uint8_t>(w, h, ch, stride, 77);
    std::vector<uint8_t> img = src, first = src, outer = src;
    EqualizeByHand(first, w, h, ch, stride, 0, 255, 0b001);
    EqualizeByHand(outer, w, h, ch, stride, 0, 255, 0b101);
    Progress all;
    {
        ProgressScope scope(all);
        ASSERT_TRUE(_rg6_HistogramEqualizeImage(img.data(), w, h, ch, stride, 0, 255, 0b101));
    }
    EXPECT_EQ(all.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {2, 3}}));
    EXPECT_EQ(img, outer);

    img = src;
    Progress stop;
    stop.stopAt = 0;
    {
        ProgressScope scope(stop);
        EXPECT_FALSE(_rg6_HistogramEqualizeImage(img.data(), w, h, ch, stride, 0, 255, 0b111));
        EXPECT_EQ(_rg6_GetLastError(), 14u);
    }
    EXPECT_EQ(stop.calls.size(), 1u);
    EXPECT_EQ(img, first);  // channel 0 equalised, 1 and 2 as they were
}

// The per-channel stretch shares the counting and table passes.
template <class T>
void CheckStretch()
{
    const uint32_t w = 33, h = 19, ch = 3, stride = w * ch + 3, mask = 0b110;
    const double low = 2.5, high = 1.5;
    std::vector<T> img = RunsImage<T>(w, h, ch, stride, 5), want = img;
    TypedOp<T> op;
    std::vector<uint32_t> hist(kMax<T> + 1);
    std::vector<T> table(kMax<T> + 1);
    for (uint32_t c = 0; c < ch; ++c) {
        if (!(mask >> c & 1)) continue;
        std::fill(hist.begin(), hist.end(), 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) ++hist[want[size_t(y) * stride + size_t(x) * ch + c]];
        BuildStretchLUT(op, uint64_t(w) * h, low, high, hist.data(), table.data());
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                T& v = want[size_t(y) * stride + size_t(x) * ch + c];
                v = table[v];
            }
    }
    ASSERT_TRUE(_rg6_HistogramStretchImage(img.data(), w, h, ch, stride, low, high, 0, mask | DepthFlag(sizeof(T))));
    EXPECT_EQ(img, want) << sizeof(T) * 8 << "-bit";
}

TEST(ChannelStretch, PaddedColourRowsMatchTheTableSampleBySample)
{
    CheckStretch<uint8_t>();
    CheckStretch<uint16_t>();
}
