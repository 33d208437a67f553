// The guided and cross bilateral exports, local histogram enhancement, the
// multiscale pyramid, the directional blurs, the adaptive exports and the
// edge-response convolution: defining cases, argument errors, progress and
// pooled bands. edge_filters_crosscheck compares with numpy/scipy/OpenCV.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "colour/bilateral_grid.h"
#include "colour/guided_filter.h"
#include "filters/tests/bilateral_pins.h"
#include "filters/tests/motion_pins.h"
#include "core/library.h"
#include "core/tests/progress_probe.h"
#include "filters/adaptive_usm.h"
#include "filters/dwmtm.h"
#include "filters/multiscale.h"
#include "rastergem.h"
#include "rastergem_adaptive.h"
#include "rastergem_directional.h"
#include "rastergem_guided.h"
#include "rastergem_multiscale.h"

namespace {

// Checks the filter exports on small arrays whose results can be worked out by hand, computed by
// calling the engine directly, or compared with recorded hashes. After a refused call the test
// reads LastError straight away, so the code belongs to that call. The tests share process-wide
// state: the worker pool and its thread count, the SIMD flags and the installed progress callback.
// A test that changes the callback or the SIMD flags therefore puts them back at its end. Flag bit
// 0x100000 keeps the work on the calling thread, which is how pooled and single-threaded results
// are compared.
uint32_t LastError() { return _rg6_GetLastError(); }

// The fixed seed makes every run repeat the same data. Integers include hi itself: hi = 255 takes
// the remainder by 256 and gives 0..255, and the + 1 is done in 64 bits so that it cannot wrap for
// a 32-bit maximum. The real distribution may differ between standard libraries, so values from
// here suit comparisons of two computations, not recorded hashes.
template <class T>
std::vector<T> Random(size_t n, uint32_t seed, double hi)
{
    std::mt19937 rng(seed);
    std::vector<T> v(n);
    for (auto& s : v) {
        if constexpr (std::is_floating_point_v<T>) s = T(std::uniform_real_distribution<double>(0, hi)(rng));
        else s = T(rng() % (uint64_t(hi) + 1));
    }
    return v;
}

}  // namespace

// Runs the export on three interleaved channels, then splits input and guide into planes, filters
// each plane with the engine and asks for bit-equal doubles. A channel that picked up a
// neighbour's samples would differ.
TEST(GuidedExport, ChannelsRunThePlaneFilterEach)
{
    const uint32_t w = 13, h = 9, ch = 3;
    auto in = Random<double>(w * h * ch, 1, 1.0), guide = Random<double>(w * h * ch, 2, 1.0);
    // The guide at a wider stride than the input: its own stride is read.
    const uint32_t gs = w * ch + 5;
    // Rows hold 39 samples but start 44 apart, and the five spare ones are -7, far outside the
    // 0..1 data. Stepping through the guide by the input's 39 would pull them in and shift the
    // rows.
    std::vector<double> wideGuide(gs * h, -7.0);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(&wideGuide[y * gs], &guide[y * w * ch], w * ch * sizeof(double));
    std::vector<double> out(w * h * ch, -1);
    ASSERT_TRUE(_rg6_GuidedFilter(in.data(), w, h, ch, w * ch, wideGuide.data(), gs, out.data(), w * ch, 2, 0.1, 0x400));
    for (uint32_t c = 0; c < ch; ++c) {
        std::vector<double> p(w * h), g(w * h), o(w * h);
        // Sample c of pixel i sits at i * ch + c; the planes drop the interleaving and have stride
        // w.
        for (uint32_t i = 0; i < w * h; ++i) p[i] = in[i * ch + c], g[i] = guide[i * ch + c];
        Rastergem::CRGImgBufExternConst<double> pv(w, h, 1, w, p.data()), gv(w, h, 1, w, g.data());
        Rastergem::CRGImgBufExtern<double> ov(w, h, 1, w, o.data());
        uint32_t code = 0;
        ASSERT_TRUE(Rastergem::GuidedFilterPlaneDouble(&code, pv, gv, ov, 2, 0.1));
        for (uint32_t i = 0; i < w * h; ++i) ASSERT_EQ(out[i * ch + c], o[i]) << c << " " << i;
    }
    // One channel, float: the plane filter's result.
    std::vector<float> fi(w * h, 0.25f), fg(w * h, 0.5f), fo(w * h, -1);
    // Flat planes have no variance or covariance, so the fitted slope is 0 and the output is the
    // local mean of the input, 0.25, whatever the guide's level.
    ASSERT_TRUE(_rg6_GuidedFilter(fi.data(), w, h, 1, w, fg.data(), w, fo.data(), w, 1, 0.2, 0x600));
    for (float v : fo) EXPECT_FLOAT_EQ(v, 0.25f);
}

TEST(GuidedExport, Refusals)
{
    std::vector<double> a(64, 0.5), b(64, 0.5), o(64, 9);
    // 8-bit and 16-bit type bits are refused, as the export takes only double and float here. The
    // buffers are doubles, large enough for either reading.
    for (uint32_t type : {0x000u, 0x200u}) {
        EXPECT_FALSE(_rg6_GuidedFilter(a.data(), 8, 8, 1, 8, b.data(), 8, o.data(), 8, 1, 0.1, type));
        EXPECT_EQ(LastError(), 5u);
    }
    EXPECT_EQ(o[0], 9.0);  // nothing written
    EXPECT_FALSE(_rg6_GuidedFilter(nullptr, 8, 8, 1, 8, b.data(), 8, o.data(), 8, 1, 0.1, 0x400));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_GuidedFilter(a.data(), 8, 8, 0, 8, b.data(), 8, o.data(), 8, 1, 0.1, 0x400));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_GuidedFilter(a.data(), 8, 8, 1, 7, b.data(), 8, o.data(), 8, 1, 0.1, 0x400));  // short stride
    EXPECT_EQ(LastError(), 5u);
    // NaN compares false with everything, so a plain range test such as epsilon < 0 would let it
    // through; this pins that it is refused.
    EXPECT_FALSE(_rg6_GuidedFilter(a.data(), 8, 8, 1, 8, b.data(), 8, o.data(), 8, 1, std::nan(""), 0x400));
    EXPECT_EQ(LastError(), 5u);
    // A width x height past any memory: out of memory, no attempt.
    EXPECT_FALSE(_rg6_GuidedFilter(a.data(), 0x7FFFFFFF, 0x7FFFFFFF, 2, 0xFFFFFFFE, b.data(), 0xFFFFFFFE, o.data(),
                                   0xFFFFFFFE, 1, 0.1, 0x400));
    // The stride 0xFFFFFFFE is exactly 0x7FFFFFFF x 2, so the stride is valid and only the size is
    // left to fail. That is why the code is 1 and not the argument error 5.
    EXPECT_EQ(LastError(), 1u);
}

// The grid's bytes recorded before its stages went to the pool: 8-bit and
// double, plain and envelope, on the calling thread and in bands.
TEST(BilateralGrid, BytesArePinned)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    // s and r are the spatial and range arguments; envelope and clamp are passed on as the grid's
    // two switches.
    struct Pin {
        bool wide;  // double samples
        uint32_t w, h;
        double s, r;
        bool envelope, clamp;
        uint64_t hash;
    } pins[] = {
        {false, 203, 57, 4.0, 0.1, false, true, 0x97d3bb8cf7fdddc4},
        {false, 640, 410, 8.0, 0.05, false, true, 0x7341952eb70f1e71},
        {false, 333, 250, 6.0, 0.2, true, true, 0x0ba8eb9e975dbe28},
        {true, 203, 57, 3.0, 0.2, false, false, 0xdfd4e51a863e4f0f},
        {true, 640, 410, 8.0, 0.1, true, false, 0xb5e84f3351d9a06d},
        {true, 129, 300, 5.0, 0.15, false, true, 0x2f5cf454b37cf96f},
    };
    for (const Pin& p : pins) {
        // Two fixture channels are split into input and guide. Both have the hard edge at the same
        // column, but their ramps and noise differ, so swapping the two planes would change the
        // hash.
        const std::vector<uint8_t> src = bilateral_pins::Fixture<uint8_t>(p.w, p.h, 2);
        std::vector<uint8_t> in(size_t(p.w) * p.h), guide(in.size());
        for (size_t i = 0; i < in.size(); ++i) in[i] = src[2 * i], guide[i] = src[2 * i + 1];
        // 0 stands for the calling thread, asked for with flag 0x100000, and 6 for pooled bands.
        // Both must give the same recorded hash, so the result may not depend on how rows are
        // divided.
        for (uint32_t threads : {0u, 6u}) {
            if (threads) _rg6_SetWorkerThreadCount(threads);
            const uint32_t flags = threads ? 0 : 0x100000;
            uint64_t hash = 0;
            if (p.wide) {
                std::vector<double> di(in.size()), dg(in.size()), out(in.size(), 0.0);
                // Dividing by 255 puts the samples on the 0..1 scale that the scale arguments of
                // 1.0 below stand for; the 8-bit branch passes 255.0 instead.
                for (size_t i = 0; i < in.size(); ++i) di[i] = in[i] / 255.0, dg[i] = guide[i] / 255.0;
                Rastergem::CRGImgBufExternConst<double> iv(p.w, p.h, 1, p.w, di.data()), gv(p.w, p.h, 1, p.w, dg.data());
                Rastergem::CRGImgBufExtern<double> ov(p.w, p.h, 1, p.w, out.data());
                // The engine returns an error code, so 0 is success here, the opposite of the
                // exports' TRUE.
                ASSERT_EQ(Rastergem::BilateralGridFilter(iv, gv, ov, p.s, p.r, 1.0, 1.0, p.envelope, p.clamp, flags), 0u);
                // Fnv shifts its samples to get at their bytes, which doubles do not allow, so the
                // bits are copied into a byte vector first.
                std::vector<uint8_t> bytes(out.size() * sizeof(double));
                std::memcpy(bytes.data(), out.data(), bytes.size());
                hash = bilateral_pins::Fnv(bytes);
            } else {
                std::vector<uint8_t> out(in.size(), 0);
                Rastergem::CRGImgBufExternConst<uint8_t> iv(p.w, p.h, 1, p.w, in.data()), gv(p.w, p.h, 1, p.w, guide.data());
                Rastergem::CRGImgBufExtern<uint8_t> ov(p.w, p.h, 1, p.w, out.data());
                ASSERT_EQ(Rastergem::BilateralGridFilter(iv, gv, ov, p.s, p.r, 255.0, 255.0, p.envelope, p.clamp, flags),
                          0u);
                hash = bilateral_pins::Fnv(out);
            }
            // The message prints the new hash in hexadecimal with the case's size and thread mode,
            // since the loop would otherwise not tell which run differed.
            EXPECT_EQ(hash, p.hash) << std::hex << "0x" << hash << std::dec << " " << p.w << "x" << p.h << " s " << p.s
                                    << " threads " << threads;
        }
    }
}

TEST(CrossBilateralExport, EqualsTheGridEngines)
{
    const uint32_t w = 40, h = 30;
    auto in = Random<uint8_t>(w * h, 3, 255), guide = Random<uint8_t>(w * h, 4, 255);
    // The two buffers start with different values, so they can only become equal if both calls
    // write every sample.
    std::vector<uint8_t> got(w * h, 1), want(w * h, 2);
    ASSERT_TRUE(_rg6_CrossBilateralFilterImage(in.data(), w, h, w, guide.data(), got.data(), w, 4.0, 0.1, 0));
    Rastergem::CRGImgBufExternConst<uint8_t> iv(w, h, 1, w, in.data()), gv(w, h, 1, w, guide.data());
    Rastergem::CRGImgBufExtern<uint8_t> ov(w, h, 1, w, want.data());
    // The last arguments are envelope off, clamping on and flags 0: the settings the export is
    // expected to use for 8-bit samples.
    ASSERT_EQ(Rastergem::BilateralGridFilter(iv, gv, ov, 4.0, 0.1, 255.0, 255.0, false, true, 0), 0u);
    EXPECT_EQ(got, want);
    // Float type bits run the 8-bit path.
    std::vector<uint8_t> viaFloat(w * h, 3);
    ASSERT_TRUE(_rg6_CrossBilateralFilterImage(in.data(), w, h, w, guide.data(), viaFloat.data(), w, 4.0, 0.1, 0x600));
    EXPECT_EQ(viaFloat, want);
    // The double path: scales 1.0, no clamping.
    std::vector<double> di(w * h), dg(w * h), dgot(w * h), dwant(w * h);
    // The double run uses the same pictures scaled to 0..1, with other spatial and range values.
    for (uint32_t i = 0; i < w * h; ++i) di[i] = in[i] / 255.0, dg[i] = guide[i] / 255.0;
    ASSERT_TRUE(_rg6_CrossBilateralFilterImage(di.data(), w, h, w, dg.data(), dgot.data(), w, 3.0, 0.2, 0x400));
    Rastergem::CRGImgBufExternConst<double> div(w, h, 1, w, di.data()), dgv(w, h, 1, w, dg.data());
    Rastergem::CRGImgBufExtern<double> dov(w, h, 1, w, dwant.data());
    ASSERT_EQ(Rastergem::BilateralGridFilter(div, dgv, dov, 3.0, 0.2, 1.0, 1.0, false, false, 0), 0u);
    EXPECT_EQ(dgot, dwant);
    // The grid reports its stages to the caller; a 0 answer gives 14.
    ProgressProbe probe;
    // The probe answers 0 at the report whose first number equals stopAt, so 0 cancels at the very
    // first report and exactly one call is recorded.
    probe.stopAt = 0;
    probe.Install();
    EXPECT_FALSE(_rg6_CrossBilateralFilterImage(in.data(), w, h, w, guide.data(), got.data(), w, 4.0, 0.1, 0));
    EXPECT_EQ(LastError(), 14u);
    EXPECT_EQ(probe.calls.size(), 1u);
    // Removed before the refusals below, so that they are judged by their arguments alone and no
    // callback is left pointing at a probe that goes out of scope.
    ProgressProbe::Remove();
    EXPECT_FALSE(_rg6_CrossBilateralFilterImage(in.data(), w, h, w, nullptr, got.data(), w, 4.0, 0.1, 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_CrossBilateralFilterImage(in.data(), w, h, w, guide.data(), got.data(), w, 0.0, 0.1, 0));
    EXPECT_EQ(LastError(), 5u);
    // A stride one less than the width would make rows overlap, so it is an argument error.
    EXPECT_FALSE(_rg6_CrossBilateralFilterImage(in.data(), w, h, w - 1, guide.data(), got.data(), w, 4.0, 0.1, 0));
    EXPECT_EQ(LastError(), 5u);
}

TEST(LocalHistogramEnhancement, WindowsBordersChannelsAndSaturation)
{
    // Window 4 reads the 5 x 5 neighbourhood and divides by 25; edge samples
    // repeat. Ones with 251 in the corner: at (2, 2) the window is the whole
    // image (mean 275 / 25 = 11), at (1, 1) the corner counts four times (41),
    // at (4, 4) it is not reached (1).
    std::vector<uint8_t> img(25, 1);
    img[0] = 251;
    const double mean[1] = {11}, dev[1] = {1};
    std::vector<uint8_t> out(25, 0);
    // A pixel is multiplied by the gain 3.0 when its local mean reaches k0 x mean = 1.0 x 11 and
    // its local deviation lies between k1 x dev = 0 and k2 x dev = 1e9. The deviation limits are
    // open enough here that the mean alone decides.
    ASSERT_TRUE(_rg6_LocalHistogramEnhancement(img.data(), 5, 5, 1, 5, out.data(), 5, 4, mean, dev, 1.0, 0, 1e9,
                                               3.0, 1));
    // The mean equals the limit of 11 exactly, and equality still enhances: 1 x 3.0 = 3.
    EXPECT_EQ(out[2 * 5 + 2], 3);
    EXPECT_EQ(out[1 * 5 + 1], 3);
    // The local mean is 1, below 11, so the sample is copied unchanged.
    EXPECT_EQ(out[4 * 5 + 4], 1);
    EXPECT_EQ(out[0], 255);  // 753 saturates
    std::fill(img.begin(), img.end(), 10);
    img[0] = 110;
    // A reference mean of 0 is reached by every unsigned sample, which leaves the deviation limits
    // to decide.
    const double zero[1] = {0};
    // Window 1: the deviation is 0, so only k1 x deviation <= 0 enhances.
    ASSERT_TRUE(_rg6_LocalHistogramEnhancement(img.data(), 5, 5, 1, 5, out.data(), 5, 1, zero, dev, 0, 0.5, 1e9, 2.0,
                                               1));
    // The lower limit is 0.5 x 1 = 0.5 and the deviation of a single sample is 0, so the sample
    // stays 10.
    EXPECT_EQ(out[1], 10);
    ASSERT_TRUE(_rg6_LocalHistogramEnhancement(img.data(), 5, 5, 1, 5, out.data(), 5, 1, zero, dev, 0, 0.0, 1e9, 2.5,
                                               1));
    EXPECT_EQ(out[1], 25);  // truncate(10 x 2.5)
    // 110 x 2.5 = 275 passes the 8-bit maximum and is held at 255.
    EXPECT_EQ(out[0], 255);
    // A negative gain saturates at 0; the dark mode compares the other way.
    const double ten[1] = {10};
    // Flag 0x100 selects the dark mode: the local mean 10 is at most 2.0 x 10 = 20, so the pixel
    // is enhanced to 10 x -1 = -10 and held at 0. In the other mode 10 would miss the limit of 20
    // and stay 10.
    ASSERT_TRUE(_rg6_LocalHistogramEnhancement(img.data(), 5, 5, 1, 5, out.data(), 5, 1, ten, dev, 2.0, 0.0, 1e9, -1.0,
                                               0x101));
    EXPECT_EQ(out[3], 0);
    // Unselected channels keep the output's content; 16-bit saturates at 65535.
    std::vector<uint16_t> w16(4 * 4 * 2, 40000), o16(4 * 4 * 2, 7);
    const double m2[2] = {0, 0}, d2[2] = {0, 0};
    // Flags 0x202 mean 16-bit samples and channel 1 only. All limits are 0 and the deviation of a
    // flat image is 0, so equality at the upper limit has to pass too; 40000 x 2 = 80000 is then
    // held at 65535.
    ASSERT_TRUE(_rg6_LocalHistogramEnhancement(w16.data(), 4, 4, 2, 8, o16.data(), 8, 3, m2, d2, 0, 0, 0, 2.0, 0x202));
    EXPECT_EQ(o16[0], 7);
    EXPECT_EQ(o16[1], 65535);
}

TEST(LocalHistogramEnhancement, RefusalsAndCancel)
{
    std::vector<uint8_t> img(64, 5), out(64);
    const double m[8] = {}, d[8] = {};
    // Each refusal below changes one thing in an otherwise valid call. The output stride follows w
    // * ch, so a short input stride is tested without making the output's short as well.
    auto call = [&](const void* in, uint32_t w, uint32_t h, uint32_t ch, uint32_t is, const double* mm,
                    uint32_t window, double gain) {
        return _rg6_LocalHistogramEnhancement(in, w, h, ch, is, out.data(), w * ch, window, mm, d, 0, 0, 1, gain, 1);
    };
    EXPECT_FALSE(call(nullptr, 8, 8, 1, 8, m, 3, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(call(img.data(), 8, 8, 1, 8, nullptr, 3, 1));
    EXPECT_EQ(LastError(), 5u);
    // The stride 72 fits nine channels, so only the channel count can cause the refusal; the
    // 64-byte buffer relies on that happening before any sample is read.
    EXPECT_FALSE(call(img.data(), 8, 8, 9, 72, m, 3, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(call(img.data(), 8, 0, 1, 8, m, 3, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(call(img.data(), 8, 8, 1, 7, m, 3, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(call(img.data(), 8, 8, 1, 8, m, 3, std::nan("")));
    EXPECT_EQ(LastError(), 5u);
    // A window far past the image would cost its square for nothing: refused at once.
    EXPECT_FALSE(call(img.data(), 8, 8, 1, 8, m, 0xFFFFFFFF, 1));
    EXPECT_EQ(LastError(), 5u);
    // 17 / 2 = 8 samples to each side, as far as the image is wide and high, is the largest reach
    // tried that is accepted.
    EXPECT_TRUE(call(img.data(), 8, 8, 1, 8, m, 17, 1));  // half 8: still allowed
    ProgressProbe probe;
    probe.stopAt = 2;
    probe.Install();
    // 99 differs from the 5 that a processed row gives, since the gain is 1, so untouched rows can
    // be told apart.
    std::fill(out.begin(), out.end(), 99);
    EXPECT_FALSE(call(img.data(), 8, 8, 1, 8, m, 3, 1));
    EXPECT_EQ(LastError(), 14u);
    ASSERT_EQ(probe.calls.size(), 3u);
    EXPECT_EQ(probe.calls[2], std::make_pair(2u, 8u));
    // The report for row 2 comes after that row is written, so the cancelled call leaves rows 0 to
    // 2 done and row 3 as it was.
    EXPECT_EQ(out[2 * 8], 5);
    EXPECT_EQ(out[3 * 8], 99);
    ProgressProbe::Remove();
}

TEST(Multiscale, LevelsFlatPlanesAndRoundTrip)
{
    // 100 x 100 takes at most 6 levels.
    std::vector<uint8_t> flat(100 * 100, 200);
    // Eight layers, one more than six levels need. The refusal of seven levels below then comes
    // from the level count and not from a missing buffer.
    std::vector<std::vector<uint8_t>> layers(8, std::vector<uint8_t>(100 * 100, 1));
    std::vector<void*> ptrs;
    for (auto& l : layers) ptrs.push_back(l.data());
    ASSERT_TRUE(_rg6_MultiscaleDecompose(flat.data(), 100, 100, 100, 6, ptrs.data(), 100, 0));
    // A flat image has no detail, and 8-bit detail layers store a difference of 0 as 127 so that
    // negative differences fit. The last layer carries the remaining smooth image, here 200
    // everywhere.
    for (int l = 0; l < 6; ++l)
        for (uint8_t v : layers[l]) ASSERT_EQ(v, 127) << l;
    for (uint8_t v : layers[6]) ASSERT_EQ(v, 200);
    EXPECT_FALSE(_rg6_MultiscaleDecompose(flat.data(), 100, 100, 100, 7, ptrs.data(), 100, 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_MultiscaleDecompose(flat.data(), 100, 100, 100, 0, ptrs.data(), 100, 0));
    EXPECT_EQ(LastError(), 5u);
    // Four levels use pointers 0 to 4, so the null at index 3 is one the call would need.
    ptrs[3] = nullptr;
    EXPECT_FALSE(_rg6_MultiscaleDecompose(flat.data(), 100, 100, 100, 4, ptrs.data(), 100, 0));
    EXPECT_EQ(LastError(), 5u);
    // Recompose reads all seven pointers, so this one must be put back first.
    ptrs[3] = layers[3].data();
    std::vector<uint8_t> back(100 * 100, 0);
    // The count is of layers, not levels: six detail layers that add 0 plus the smooth one give
    // 200 again. The result also needs the refused calls to have left the layers alone; a
    // four-level run would have put 200 into layer 4.
    ASSERT_TRUE(_rg6_MultiscaleRecompose(ptrs.data(), 100, 100, 100, 7, back.data(), 100, 0));
    EXPECT_EQ(back, flat);
    EXPECT_FALSE(_rg6_MultiscaleRecompose(ptrs.data(), 100, 100, 100, 0, back.data(), 100, 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_TRUE(_rg6_MultiscaleRecompose(ptrs.data(), 100, 0, 100, 3, back.data(), 100, 0));  // no rows
    // Float: decompose then recompose gives the input back, unclamped.
    auto img = Random<float>(64 * 48, 5, 1000.0);
    // Moves the samples to about -300..700, so that clamping at 0 or at 1 would break the round
    // trip.
    for (auto& v : img) v -= 300;
    std::vector<std::vector<float>> fl(6, std::vector<float>(64 * 48));
    std::vector<void*> fp;
    for (auto& l : fl) fp.push_back(l.data());
    ASSERT_TRUE(_rg6_MultiscaleDecompose(img.data(), 64, 48, 64, 5, fp.data(), 64, 0x600));
    std::vector<float> fb(64 * 48);
    ASSERT_TRUE(_rg6_MultiscaleRecompose(fp.data(), 64, 48, 64, 6, fb.data(), 64, 0x600));
    // The margin covers rounding over five levels: neighbouring floats near 700 are about 0.00006
    // apart.
    for (size_t i = 0; i < img.size(); ++i) ASSERT_NEAR(fb[i], img[i], 1e-3) << i;
}

TEST(Multiscale, DenoiseSizesChannelsAndNoiseZero)
{
    auto img = Random<uint8_t>(130 * 128 * 3, 6, 255);
    std::vector<uint8_t> out(img.size(), 0);
    ASSERT_TRUE(_rg6_MultiscaleDenoise(img.data(), 130, 128, 1, 130, out.data(), 130, 0.0, 1.0, 0));
    // With noise 0 nothing should be removed, but going through the layers and back to bytes may
    // round by one step.
    for (size_t i = 0; i < 130 * 128; ++i) ASSERT_LE(std::abs(int(out[i]) - int(img[i])), 1) << i;
    // Width 127 is refused while 130 x 128 ran above. With one channel the filter works even with
    // flags 0; the three-channel call with flags 0 further down only copies.
    EXPECT_FALSE(_rg6_MultiscaleDenoise(img.data(), 127, 128, 1, 127, out.data(), 127, 1.0, 1.0, 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_MultiscaleDenoise(img.data(), 20, 20, 6, 120, out.data(), 120, 1.0, 1.0, 0x3F));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_MultiscaleDenoise(img.data(), 130, 128, 0, 130, out.data(), 130, 1.0, 1.0, 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_MultiscaleDenoise(img.data(), 130, 128, 1, 130, out.data(), 130, std::nan(""), 1.0, 0));
    EXPECT_EQ(LastError(), 5u);
    // No channel selected: a copy, whatever the size.
    std::vector<uint8_t> small(10 * 10 * 3, 0);
    ASSERT_TRUE(_rg6_MultiscaleDenoise(img.data(), 10, 10, 3, 30, small.data(), 30, 5.0, 1.0, 0));
    for (size_t i = 0; i < small.size(); ++i) ASSERT_EQ(small[i], img[i]);
    // A selected channel of a small image is refused.
    EXPECT_FALSE(_rg6_MultiscaleDenoise(img.data(), 10, 10, 3, 30, small.data(), 30, 5.0, 1.0, 2));
    EXPECT_EQ(LastError(), 5u);
    // Flat planes stay flat, with any noise level.
    std::vector<float> f(128 * 128, 0.4f), fo(128 * 128);
    // The margin of 1e-6 leaves room only for float rounding, so shrinking detail must not move
    // the level of a flat plane.
    ASSERT_TRUE(_rg6_MultiscaleDenoise(f.data(), 128, 128, 1, 128, fo.data(), 128, 0.05, 1.0, 0x600));
    for (float v : fo) ASSERT_NEAR(v, 0.4f, 1e-6);
}

TEST(DirectionalBlur, MotionTapsRadialTwoTapsZoomCopy)
{
    // Angle 0, sigma 1: 7 taps at dx = -2, -1, 0, 0, 1, 2, 3. A single bright
    // sample at x = 10 reaches the pixels that read it: x = 7 .. 12.
    const uint32_t w = 20;
    std::vector<uint8_t> line(w, 0), out(w, 1);
    // 140 divides evenly by the 7 taps, so each read adds exactly 20 and rounding plays no part.
    line[10] = 140;
    ASSERT_TRUE(_rg6_MotionBlur(line.data(), w, 1, 1, w, out.data(), w, 0.0, 1.0, 0x1001));
    for (uint32_t x = 0; x < w; ++x) {
        // Pixel x reads x + dx. dx = 3 makes x = 7 the first to see column 10 and dx = -2 makes x
        // = 12 the last; x = 10 reads it twice, as 0 occurs twice among the taps, and gets 40.
        const int reads = x == 10 ? 2 : (x >= 7 && x <= 12 ? 1 : 0);
        EXPECT_EQ(out[x], 140 * reads / 7) << x;
    }
    // Radial blur with a tiny angle: the centre keeps its value (the two taps,
    // truncated toward zero, are checked by the crosscheck).
    auto img = Random<uint8_t>(15 * 11 * 2, 7, 255);
    std::vector<uint8_t> r(img.size(), 0);
    const int32_t c[2] = {7, 5};
    ASSERT_TRUE(_rg6_RadialBlur(img.data(), 15, 11, 2, 30, r.data(), 30, 1e-9, 1.0, c, 0x1000));
    // Row 5, column 7, channel 0: (5 * 15 + 7) * 2 = 164. Turning about the centre leaves the
    // centre pixel where it is.
    EXPECT_EQ(r[(5 * 15 + 7) * 2], img[(5 * 15 + 7) * 2]);
    // The radial blur ignores the channel bits; motion and zoom leave others alone.
    std::fill(r.begin(), r.end(), 3);
    ASSERT_TRUE(_rg6_RadialBlur(img.data(), 15, 11, 2, 30, r.data(), 30, 0.5, 1.0, c, 0x1));
    // Index 1 is channel 1 of the first pixel, which mask 0x1 does not select, yet it has been
    // written.
    EXPECT_NE(r[1], 3);
    std::fill(r.begin(), r.end(), 3);
    ASSERT_TRUE(_rg6_ZoomBlur(img.data(), 15, 11, 2, 30, r.data(), 30, 0.0, c, 0x1));
    for (size_t i = 0; i < r.size(); ++i) ASSERT_EQ(r[i], i % 2 ? 3 : img[i]) << i;  // amount 0 copies
    std::fill(r.begin(), r.end(), 3);
    ASSERT_TRUE(_rg6_MotionBlur(img.data(), 15, 11, 2, 30, r.data(), 30, 0.3, 2.0, 0x2));
    // Even indexes are channel 0, left out by mask 0x2, so they must keep the 3 filled in before.
    for (size_t i = 0; i < r.size(); i += 2) ASSERT_EQ(r[i], 3);
}

TEST(DirectionalBlur, Refusals)
{
    std::vector<uint8_t> img(16 * 16, 9), out(16 * 16);
    const int32_t c[2] = {8, 8};
    EXPECT_FALSE(_rg6_MotionBlur(nullptr, 16, 16, 1, 16, out.data(), 16, 0.0, 1.0, 1));
    // The directional blurs report a null image as 17, unlike the filters above, which give 5. A
    // null centre is still an ordinary argument error, as the radial call below shows.
    EXPECT_EQ(LastError(), 17u);
    EXPECT_FALSE(_rg6_ZoomBlur(img.data(), 16, 16, 1, 16, nullptr, 16, 0.5, c, 1));
    EXPECT_EQ(LastError(), 17u);
    EXPECT_FALSE(_rg6_RadialBlur(img.data(), 16, 16, 1, 16, out.data(), 16, 0.5, 1.0, nullptr, 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_MotionBlur(img.data(), 16, 16, 1, 15, out.data(), 16, 0.0, 1.0, 1));  // short stride
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_MotionBlur(img.data(), 16, 16, 0, 16, out.data(), 16, 0.0, 1.0, 1));
    EXPECT_EQ(LastError(), 5u);
    for (double bad : {std::nan(""), -1.0}) {
        EXPECT_FALSE(_rg6_MotionBlur(img.data(), 16, 16, 1, 16, out.data(), 16, 0.0, bad, 1));
        EXPECT_EQ(LastError(), 5u);
    }
    EXPECT_FALSE(_rg6_MotionBlur(img.data(), 16, 16, 1, 16, out.data(), 16, INFINITY, 1.0, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_ZoomBlur(img.data(), 16, 16, 1, 16, out.data(), 16, std::nan(""), c, 1));
    EXPECT_EQ(LastError(), 5u);
    // Extreme but finite arguments end quickly: taps that never land in the image
    // are dropped, the zoom walk stops once it has left the image.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(_rg6_MotionBlur(img.data(), 16, 16, 1, 16, out.data(), 16, 0.4, 1e5, 1));
    // Averaging a flat image must give 9 again, so taps that fall outside may not darken the
    // result.
    EXPECT_EQ(out[5], 9);
    EXPECT_TRUE(_rg6_ZoomBlur(img.data(), 16, 16, 1, 16, out.data(), 16, 1e200, c, 1));
    EXPECT_EQ(out[5], 9);
    // The tap table grows with sigma, so 1e12 fails as a lack of memory (1) and not as a bad
    // argument.
    EXPECT_FALSE(_rg6_MotionBlur(img.data(), 16, 16, 1, 16, out.data(), 16, 0.4, 1e12, 1));  // table too large
    EXPECT_EQ(LastError(), 1u);
    EXPECT_FALSE(_rg6_RadialBlur(img.data(), 16, 16, 1, 16, out.data(), 16, 1e12, 1.0, c, 0));
    EXPECT_EQ(LastError(), 1u);
    // A generous limit that catches a walk that does not end, not slowness. The steady clock is
    // not affected by changes of the system time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(DirectionalBlur, PooledBandsEqualTheCallingThreadAndProgress)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    _rg6_SetWorkerThreadCount(4);
    const uint32_t w = 37, h = 90, ch = 3;
    auto img = Random<uint16_t>(w * h * ch, 8, 65535);
    const int32_t c[2] = {10, 60};
    // Modes 0, 1 and 2 are motion, radial and zoom.
    for (int mode = 0; mode < 3; ++mode) {
        std::vector<uint16_t> pooled(img.size(), 5), single(img.size(), 5);
        auto run = [&](std::vector<uint16_t>& o, uint32_t extra) {
            // 16-bit samples and all three channels; extra is the only difference between the two
            // runs, so a mismatch can only come from the split into bands.
            const uint32_t f = 0x200 | 0x7 | extra;
            if (mode == 0) return _rg6_MotionBlur(img.data(), w, h, ch, w * ch, o.data(), w * ch, 1.1, 2.5, f);
            if (mode == 1) return _rg6_RadialBlur(img.data(), w, h, ch, w * ch, o.data(), w * ch, 0.8, 0.5, c, f);
            return _rg6_ZoomBlur(img.data(), w, h, ch, w * ch, o.data(), w * ch, 0.4, c, f);
        };
        ASSERT_TRUE(run(pooled, 0));
        ASSERT_TRUE(run(single, 0x100000));
        EXPECT_EQ(pooled, single) << mode;
    }
    // Channels report on the calling thread; a 0 answer stops with 14, the
    // channels done stay written.
    ProgressProbe probe;
    probe.stopAt = 0;
    probe.Install();
    std::vector<uint16_t> out(img.size(), 5);
    // 0x100207 is the calling thread, 16-bit samples and channels 0 to 2.
    EXPECT_FALSE(_rg6_MotionBlur(img.data(), w, h, ch, w * ch, out.data(), w * ch, 0.0, 2.0, 0x100207));
    EXPECT_EQ(LastError(), 14u);
    ASSERT_EQ(probe.calls.size(), 1u);
    // The report comes after channel 0 is finished and carries its index with the total of three.
    // Hence out[0] has changed below, while out[1], the first sample of channel 1, is still 5.
    EXPECT_EQ(probe.calls[0], std::make_pair(0u, 3u));
    EXPECT_NE(out[0], 5);
    EXPECT_EQ(out[1], 5);
    ProgressProbe::Remove();
}

TEST(AdaptiveExports, EqualTheEnginesAndDispatchByType)
{
    const uint32_t w = 12, h = 10, ch = 3;
    auto img = Random<uint8_t>(w * h * ch, 9, 255);
    // Both buffers start alike on purpose: mask 0x5 leaves channel 1 unwritten, and different
    // fillings would make the comparison fail there.
    std::vector<uint8_t> got(img.size(), 1), want(img.size(), 1);
    ASSERT_TRUE(_rg6_AdaptiveDWMTMFilter(img.data(), w, h, ch, w * ch, got.data(), w * ch, 10.0, 1.5, 0x5));
    // The record carries the largest sample value, 255 here and 65535 for the 16-bit run below,
    // and must agree with the template's sample type.
    Rastergem::AdaptiveFilterRecord rec{255};
    ASSERT_TRUE(Rastergem::AdaptiveDWMTMFilterImpl<uint8_t>(rec, img.data(), w, h, want.data(), ch, w * ch, w * ch,
                                                            10.0, 1.5, 0x5));
    EXPECT_EQ(got, want);
    auto i16 = Random<uint16_t>(w * h * ch, 10, 65535);
    std::vector<uint16_t> g16(i16.size(), 1), w16(i16.size(), 1);
    // Type bits 0x200 must lead to the 16-bit engine; run as bytes, the same buffer would give
    // other values.
    ASSERT_TRUE(_rg6_AdaptiveUnsharpMask(i16.data(), w, h, ch, w * ch, g16.data(), w * ch, 300, 0.7, 2, 0x200));
    Rastergem::AdaptiveUsmRecord urec{65535, 0};
    ASSERT_TRUE(Rastergem::AdaptiveUnsharpMaskImpl<uint16_t>(urec, i16.data(), w, h, ch, w * ch, w * ch, w16.data(),
                                                             300, 0.7, 2, 0x200));
    EXPECT_EQ(g16, w16);
    EXPECT_FALSE(_rg6_AdaptiveUnsharpMask(img.data(), w, h, ch, w * ch, got.data(), w * ch, 3, 0.7, 3, 0));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_AdaptiveDWMTMFilter(img.data(), w, h, 0, w * ch, got.data(), w * ch, 1.0, 1.0, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_AdaptiveDWMTMFilter(nullptr, w, h, ch, w * ch, got.data(), w * ch, 1.0, 1.0, 1));
    EXPECT_EQ(LastError(), 5u);
}

TEST(EdgeResponseConvolution, CopyBiasAndEvenSizes)
{
    using Rastergem::ConvolveWithReplicatedEdges;
    auto img = Random<uint8_t>(7 * 5 * 2, 11, 255);
    std::vector<uint8_t> out(img.size(), 0);
    Rastergem::AdaptiveUsmRecord r8{255, 0};
    const double one = 1.0;
    // A 1 x 1 kernel holding 1 at scale 1 has to return the image exactly, for both interleaved
    // channels.
    ASSERT_TRUE(ConvolveWithReplicatedEdges<uint8_t>(r8, img.data(), 7, 5, 2, out.data(), 14, 14, 1, 1, &one, 1.0,
                                                     false));
    EXPECT_EQ(out, img);
    // Signed: 0 maps to 127 (32767), +255 or more to 254, -255 or less to 0.
    const double zero = 0.0, big = 10.0, neg = -10.0;
    // A single pixel and a single weight leave only the mapping to the signed output. 200 x 10 =
    // 2000 and 200 x -10 = -2000 lie far past the limits, so these cases also check that the sum
    // is clamped before it is mapped.
    const uint8_t level[1] = {200};
    uint8_t o = 1;
    ConvolveWithReplicatedEdges<uint8_t>(r8, level, 1, 1, 1, &o, 1, 1, 1, 1, &zero, 1.0, true);
    EXPECT_EQ(o, 127);
    ConvolveWithReplicatedEdges<uint8_t>(r8, level, 1, 1, 1, &o, 1, 1, 1, 1, &big, 1.0, true);
    EXPECT_EQ(o, 254);
    ConvolveWithReplicatedEdges<uint8_t>(r8, level, 1, 1, 1, &o, 1, 1, 1, 1, &neg, 1.0, true);
    EXPECT_EQ(o, 0);
    Rastergem::AdaptiveUsmRecord r16{65535, 0};
    const uint16_t l16[1] = {9};
    uint16_t o16 = 1;
    ConvolveWithReplicatedEdges<uint16_t>(r16, l16, 1, 1, 1, &o16, 1, 1, 1, 1, &zero, 1.0, true);
    EXPECT_EQ(o16, 32767);
    // Width 4 is a 5-column kernel: its fifth column (x + 2) is read.
    const uint8_t row[6] = {0, 0, 0, 0, 0, 50};
    // Only the last weight is set, so the output shows which column it is applied to.
    const double k5[5] = {0, 0, 0, 0, 1};
    uint8_t r[6] = {};
    ConvolveWithReplicatedEdges<uint8_t>(r8, row, 6, 1, 1, r, 6, 6, 4, 1, k5, 1.0, false);
    // x = 3 reads column 5, which holds 50, while x = 2 reads column 4, which holds 0. A mirrored
    // kernel would read column 1 for x = 3 and give 0.
    EXPECT_EQ(r[3], 50);
    EXPECT_EQ(r[2], 0);
    // No rows: nothing written, still TRUE.
    EXPECT_TRUE(ConvolveWithReplicatedEdges<uint8_t>(r8, row, 6, 0, 1, r, 6, 6, 3, 3, k5, 1.0, false));
}

#include "edge_filters_cases.h"

TEST(EdgeFilterCases, TheSharedRunGivesTheRecordedOutputs)
{
    // The initialisers are matched by position, so they must follow the order of the members in
    // Exports.
    const edge_cases::Exports e{&_rg6_GuidedFilter,   &_rg6_CrossBilateralFilterImage, &_rg6_LocalHistogramEnhancement,
                                &_rg6_MultiscaleDecompose, &_rg6_MultiscaleRecompose,  &_rg6_MultiscaleDenoise,
                                &_rg6_MotionBlur,      &_rg6_RadialBlur,                &_rg6_ZoomBlur,
                                &_rg6_AdaptiveDWMTMFilter, &_rg6_AdaptiveUnsharpMask};
    const std::vector<uint64_t> got = edge_cases::Run(e);
    // Comparing whole vectors also checks their length, so a case added without a recorded hash
    // fails.
    EXPECT_EQ(got, edge_cases::kEdgeCaseHashes);
}

// The motion blur's pinned bytes with and without the AVX2 rows, on one
// thread and in bands.
TEST(DirectionalBlur, MotionBytesArePinned)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    // The flags hold for the whole process, so they are kept here and set again after the loops.
    const uint32_t saved = Rastergem::SimdFlags();
    for (const motion_pins::Pin& p : motion_pins::kPins) {
        for (bool simd : {true, false}) {
            Rastergem::SetSimdFlags(simd ? saved : 0);
            for (uint32_t threads : {0u, 6u}) {
                // Cases marked inPlace are checked on the calling thread only.
                if (p.inPlace && threads) continue;
                if (threads) _rg6_SetWorkerThreadCount(threads);
                const uint64_t hash = motion_pins::Run(_rg6_MotionBlur, p, threads ? 0 : 0x100000);
                // EXPECT lets the loops go on after a mismatch, so every failing combination is
                // listed and the line that restores the flags is still reached.
                EXPECT_EQ(hash, p.hash) << std::hex << "0x" << hash << std::dec << " angle " << p.angle << " sigma "
                                        << p.sigma << " channels " << p.ch << " threads " << threads << " simd "
                                        << simd;
            }
        }
    }
    Rastergem::SetSimdFlags(saved);
}
