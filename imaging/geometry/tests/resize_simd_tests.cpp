// The vector paths of resizing and the cubic sampler, each path forced through
// the feature word: the bytes each one states, and error 71 without its set.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/bicubic_calc.h"
#include "rastergem_geometry.h"
#include "geometry/resize.h"
#include "geometry/resize_simd.h"
#include "geometry/tests/geo_test_util.h"

using namespace Rastergem;
using geotest::SimdWordGuard;

namespace {
// Steers the resize code onto one vector path at a time and compares the bytes with an independent
// or portable result. A test takes the word from DetectSimd, clears bits through SetSimdFlags,
// then calls the export or a geo kernel directly. The word is shared state, so a mask has to be
// set before the call it is meant to steer. ReferenceBicubic gives the expected bicubic bytes and
// ResizeBicubic8 the actual ones. Kernels called directly return 0 on refusal and put the reason
// in a code variable.
constexpr uint32_t kSse3 = 1u << 3, kSsse3 = 1u << 4, kSse41 = 1u << 5, kAvx2 = 1u << 9;

// Independent form of the vector bicubic: taps one column early at the right,
// float weights of the a = -1 kernel, sums in float in the stated order.
std::vector<uint8_t> ReferenceBicubic(const std::vector<uint8_t>& src, uint32_t iw, uint32_t ih, uint32_t ow,
                                      uint32_t oh, uint32_t ch)
{
    // The weights sum to 1: at t = 0.5 they are -0.125, 0.625, 0.625 and -0.125, and at t = 0 the
    // second is 1 and the rest vanish. Each is worked out in double and narrowed once, so a
    // rearranged polynomial may round differently and break the exact comparison.
    auto weights = [](double t, float w[4]) {
        w[0] = float((t - 1) * t * (1 - t));
        w[1] = float(1 - (t + t) * t + t * t * t);
        w[2] = float((t + 1 - t * t) * t);
        w[3] = float(t * t * (t - 1));
    };
    // Near the end, taps 1 to 3 fall back onto the one before. With n = 4 and s = 2.5 the result
    // is 1, 2, 2, 2, although column 3 exists. With n = 1 all four are 0, so tiny sources stay in
    // range.
    auto taps = [](double s, uint32_t n, int64_t i, int64_t t[4]) {
        t[0] = s < 1 ? 0 : i - 1;
        t[1] = s >= double(n) - 1 ? int64_t(n) - 1 : i;
        t[2] = s >= double(n) - 2 ? t[1] : i + 1;
        t[3] = s >= double(n) - 3 ? t[2] : i + 2;
    };
    std::vector<uint8_t> out(size_t(ow) * oh * ch);
    for (uint32_t y = 0; y < oh; ++y) {
        const double sy = y * (double(ih) / oh);
        const int64_t iy = int64_t(sy);
        float g[4];
        // The row fraction is narrowed to float before the weights are formed; the column fraction
        // stays double.
        weights(float(sy - iy), g);
        int64_t r[4];
        taps(sy, ih, iy, r);
        for (uint32_t x = 0; x < ow; ++x) {
            // Columns are clamped to the last one, rows are not. Going from 5 to 9, column 8 would
            // sit at 4.44 and is moved to 4 with fraction 0, while row 8 keeps its 0.44 and still
            // mixes in row 3.
            double sx = std::min(x * (double(iw) / ow), double(iw) - 1);
            const int64_t ix = int64_t(sx);
            float w[4];
            weights(sx - ix, w);
            int64_t c4[4];
            taps(sx, iw, ix, c4);
            for (uint32_t c = 0; c < ch; ++c) {
                float rows[4];
                for (int k = 0; k < 4; ++k) {
                    auto p = [&](int t) { return float(src[(r[k] * iw + c4[t]) * ch + c]); };
                    // Float addition is not associative, so the grouping belongs to the expected
                    // result: one channel adds two pairs, other counts add from left to right.
                    rows[k] = ch == 1 ? (p(0) * w[0] + p(1) * w[1]) + (p(2) * w[2] + p(3) * w[3])
                                      : ((p(0) * w[0] + p(1) * w[1]) + p(2) * w[2]) + p(3) * w[3];
                }
                float v;
                if (ch == 1) {
                    v = (rows[0] * g[0] + rows[1] * g[1]) + (rows[2] * g[2] + rows[3] * g[3]);
                    v = std::nearbyint(v);
                } else {
                    v = ((rows[0] * g[0] + rows[1] * g[1]) + rows[2] * g[2]) + rows[3] * g[3];
                    v = std::trunc(v);
                }
                // Negative weights overshoot at both ends, and casting an out-of-range float to
                // uint8_t is undefined, so the clamp comes before the cast.
                out[(size_t(y) * ow + x) * ch + c] = uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : v);
            }
        }
    }
    return out;
}

// Runs method 17 on tightly packed bytes. The default flag 0x100000 keeps the work on one thread,
// and 0 lets it be pooled. The export's return value is dropped, so a caller that cares about
// failure passes err.
std::vector<uint8_t> ResizeBicubic8(const std::vector<uint8_t>& src, uint32_t iw, uint32_t ih, uint32_t ow, uint32_t oh,
                                    uint32_t ch, uint32_t flags = 0x100000, uint32_t* err = nullptr)
{
    std::vector<uint8_t> out(size_t(ow) * oh * ch, 0);
    _rg6_ResizeImage(src.data(), iw, ih, iw * ch, out.data(), ow, oh, ow * ch, ch, 17, flags);
    if (err) *err = _rg6_GetLastError();
    return out;
}
}  // namespace

TEST(BicubicSimd, EveryPathGivesItsStatedBytes)
{
    SimdWordGuard guard;
    const uint32_t detected = DetectSimd();
    struct Size {
        uint32_t iw, ih, ow, oh;
    } sizes[] = {{37, 23, 80, 51}, {80, 51, 37, 23}, {1, 5, 7, 9}, {2, 3, 5, 8}, {64, 48, 64, 30}};
    for (uint32_t ch : {1u, 3u, 4u}) {
        for (const Size& s : sizes) {
            const std::vector<uint8_t> src = geotest::Noise<uint8_t>(size_t(s.iw) * s.ih * ch, s.iw * 7 + ch);
            const std::vector<uint8_t> want = ReferenceBicubic(src, s.iw, s.ih, s.ow, s.oh, ch);
            SetSimdFlags(detected & ~kAvx2);
            EXPECT_EQ(ResizeBicubic8(src, s.iw, s.ih, s.ow, s.oh, ch), want) << "SSE3 " << ch << " ch " << s.iw;
            if (geotest::HasAvx2() && ch != 1) {
                // With the SSE3 bit cleared the AVX2 kernel has to do the work. Both paths meet
                // the same reference, so they also agree with each other.
                SetSimdFlags(detected & ~kSse3);
                EXPECT_EQ(ResizeBicubic8(src, s.iw, s.ih, s.ow, s.oh, ch), want) << "AVX2 " << ch << " ch " << s.iw;
            }
        }
    }
}

TEST(BicubicSimd, EdgeTapsAndRounding)
{
    SimdWordGuard guard;
    SetSimdFlags(DetectSimd() & ~kAvx2);
    // 4 to 8 pixels: column 5 (sx = 2.5) reads column 2 for taps 1, 2 and 3.
    const std::vector<uint8_t> row = {0, 40, 200, 100};
    const std::vector<uint8_t> out = ResizeBicubic8(row, 4, 1, 8, 1, 1);
    // Tap 0 is column 1 and the other three weights all land on column 2: -0.125 * 40 + 1.125 *
    // 200 = 220. Letting taps 2 and 3 reach column 3 would give 170.
    const float w0 = float(-0.5 * 0.5 * 0.5);
    const float v = w0 * 40 + (1 - w0) * 200;
    EXPECT_EQ(out[5], uint8_t(std::nearbyint(v)));
    // Same samples per channel: one channel rounds, three channels truncate.
    const std::vector<uint8_t> grey = {0, 255, 255, 0, 10, 200};
    std::vector<uint8_t> rgb;
    for (uint8_t g : grey) rgb.insert(rgb.end(), {g, g, g});
    const std::vector<uint8_t> g1 = ResizeBicubic8(grey, 6, 1, 11, 1, 1);
    const std::vector<uint8_t> g3 = ResizeBicubic8(rgb, 6, 1, 11, 1, 3);
    for (int x = 0; x < 11; ++x) EXPECT_LE(std::abs(int(g1[x]) - int(g3[x * 3])), 1);
}

TEST(BicubicSimd, MissingSetsGiveSeventyOne)
{
    SimdWordGuard guard;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(8 * 8 * 4, 9);
    std::vector<uint8_t> dst(16 * 16 * 4);
    CRGImgBufExternConst<uint8_t> in(8, 8, 4, 32, src.data());
    CRGImgBufExtern<uint8_t> out(16, 16, 4, 64, dst.data());
    SetSimdFlags(0);
    uint32_t code = 0;
    EXPECT_EQ(geo::ResizeBicubicSIMD(code, in, out, 0), 0);
    EXPECT_EQ(code, 71u);
    geo::BicubicColumnTable table;
    ASSERT_EQ(geo::BuildBicubicColumnTable(8, 16, 4, table), 0u);
    for (auto kernel : {geo::BicubicResizeRGBAAVX2, geo::BicubicResizeRGBASSE3}) {
        // Reset for each kernel, or the 71 left by the call before would satisfy the check even if
        // this kernel set nothing.
        code = 0;
        EXPECT_EQ(kernel(code, in, out, &table, nullptr), 0);
        EXPECT_EQ(code, 71u);
    }
    // Without both sets the export falls back to the scalar engine.
    uint32_t err = 9;
    ResizeBicubic8(src, 8, 8, 16, 16, 4, 0x100000, &err);
    EXPECT_EQ(err, 0u);
    // Same-size copies need no vector unit; same buffers are refused first.
    code = 0;
    // The feature word is still 0, so getting 5 and not 71 shows that the shared-buffer test runs
    // before the feature test.
    CRGImgBufExtern<uint8_t> same(8, 8, 4, 32, const_cast<uint8_t*>(src.data()));
    EXPECT_EQ(geo::BicubicResizeRGBAAVX2(code, in, same, &table, nullptr), 0);
    EXPECT_EQ(code, 5u);
}

TEST(BicubicSimd, PooledRowsEqualSingleThreaded)
{
    geotest::ThreadsPerJob four(4);
    for (uint32_t ch : {1u, 3u, 4u}) {
        const std::vector<uint8_t> src = geotest::Noise<uint8_t>(size_t(120) * 90 * ch, ch);
        EXPECT_EQ(ResizeBicubic8(src, 120, 90, 301, 170, ch, 0), ResizeBicubic8(src, 120, 90, 301, 170, ch, 0x100000));
    }
}

// The AVX2 bilinear rows against the portable rows (feature word masked):
// up and down, ragged widths, padded and tight strides, 3 and 4 channels.
TEST(BilinearSimd, Avx2RowsEqualThePortableRows)
{
    if (!geotest::HasAvx2()) GTEST_SKIP() << "no AVX2 on this machine";
    SimdWordGuard guard;
    const uint32_t detected = DetectSimd();
    struct Size {
        uint32_t iw, ih, ow, oh;
    } sizes[] = {{37, 23, 80, 51}, {80, 51, 37, 23}, {1, 5, 7, 9}, {2, 3, 5, 8}, {64, 48, 64, 30}, {5, 5, 3, 2}, {300, 40, 701, 90}};
    for (uint32_t ch : {3u, 4u})
        for (const Size& s : sizes)
            for (uint32_t pad : {0u, 1u, 5u}) {
                const uint32_t ss = s.iw * ch + pad, ds = s.ow * ch + pad;
                const std::vector<uint8_t> src = geotest::Noise<uint8_t>(size_t(ss) * s.ih, s.iw * 5 + ch + pad);
                // Both outputs start as 0xA5, padding included, and whole buffers are compared, so
                // a store into the padding by one path alone shows up.
                std::vector<uint8_t> port(size_t(ds) * s.oh, 0xA5);
                SetSimdFlags(detected & ~kAvx2);
                ASSERT_NE(_rg6_ResizeImage(src.data(), s.iw, s.ih, ss, port.data(), s.ow, s.oh, ds, ch, 16, 0x100000), 0u);
                SetSimdFlags(detected);
                // The AVX2 rows with the wide-vector setting off, then on where it can be.
                for (bool wider : {false, true}) {
                    // The setting is shared state and outlasts the call. A machine without wide
                    // vectors skips the second pass but still leaves it on.
                    Settings().wideVectors = wider;
                    if (wider && !HasWideByteVectors()) continue;
                    std::vector<uint8_t> vec(port.size(), 0xA5);
                    ASSERT_NE(_rg6_ResizeImage(src.data(), s.iw, s.ih, ss, vec.data(), s.ow, s.oh, ds, ch, 16, 0x100000), 0u);
                    EXPECT_EQ(vec, port) << (wider ? "512-bit " : "AVX2 ") << ch << " ch " << s.iw << "x" << s.ih << " to "
                                         << s.ow << "x" << s.oh << " pad " << pad;
                }
                Settings().wideVectors = true;
            }
}

TEST(DecimateSimd, KernelChoice)
{
    SimdWordGuard guard;
    SetSimdFlags(kSsse3 | kSse41);
    // Kernel 1 halves, 2 quarters and 0 means neither applies. Ratios are truncated, so 641 to
    // 320, or 2.003, still counts as halving.
    EXPECT_EQ(geo::SelectDecimateKernel(640, 480, 320, 240, 1), 1u);
    EXPECT_EQ(geo::SelectDecimateKernel(641, 481, 320, 240, 1), 1u);
    EXPECT_EQ(geo::SelectDecimateKernel(640, 480, 160, 120, 1), 2u);
    EXPECT_EQ(geo::SelectDecimateKernel(640, 480, 320, 240, 3), 0u);
    SetSimdFlags(kSsse3);
    // The sizes that gave 2 above give 0 without SSE4.1; quartering does not fall back to the
    // halving kernel.
    EXPECT_EQ(geo::SelectDecimateKernel(640, 480, 160, 120, 1), 0u);
    SetSimdFlags(0);
    EXPECT_EQ(geo::SelectDecimateKernel(640, 480, 320, 240, 1), 0u);
}

TEST(DecimateSimd, HalvesAndQuartersAsTheScalarMean)
{
    SimdWordGuard guard;
    const uint32_t detected = DetectSimd();
    const uint32_t w = 200, h = 36;  // vector blocks and a scalar tail
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(w * h, 11);
    for (uint32_t f : {2u, 4u}) {
        if (f == 4 && !geotest::HasSse41()) continue;
        std::vector<uint8_t> fast(w / f * (h / f)), slow(fast.size());
        SetSimdFlags(detected);
        ASSERT_NE(_rg6_ResizeImage(src.data(), w, h, w, fast.data(), w / f, h / f, w / f, 1, 14, 0), 0u);
        SetSimdFlags(0);
        ASSERT_NE(_rg6_ResizeImage(src.data(), w, h, w, slow.data(), w / f, h / f, w / f, 1, 14, 0), 0u);
        EXPECT_EQ(fast, slow) << f;
    }
    // Odd sizes: the last column and row are dropped.
    SetSimdFlags(detected);
    // The rows are 1 3 99, 5 7 99 and 99 99 99. The kept samples sum to 16 and give 4; reading 99
    // in place of 3 would give 28.
    const std::vector<uint8_t> odd = {1, 3, 99, 5, 7, 99, 99, 99, 99};
    std::vector<uint8_t> one(1);
    ASSERT_NE(_rg6_ResizeImage(odd.data(), 3, 3, 3, one.data(), 1, 1, 1, 1, 14, 0), 0u);
    EXPECT_EQ(one[0], (1 + 3 + 5 + 7) >> 2);
    uint8_t row[4] = {}, outRow[2] = {};
    uint32_t code = 0;
    // Each row kernel meets the other one's bit: SSSE3 does not stand in for SSE4.1, nor the
    // reverse.
    SetSimdFlags(kSsse3);
    EXPECT_EQ(geo::DecimateRowSSE41(&code, row, outRow, 4, 4), 0);
    EXPECT_EQ(code, 71u);
    SetSimdFlags(kSse41);
    code = 0;
    EXPECT_EQ(geo::DecimateRowSSSE3(&code, row, outRow, 4, 2), 0);
    EXPECT_EQ(code, 71u);
}

TEST(BicubicSampler, VariantsAndCases)
{
    SimdWordGuard guard;
    alignas(16) uint8_t bytes[16];
    alignas(16) uint16_t words[16];
    alignas(16) float floats[16];
    double doubles[16];
    for (int i = 0; i < 16; ++i) {
        bytes[i] = uint8_t(i * 13);
        words[i] = uint16_t(i * 1300);
        floats[i] = float(i) * 0.5f;
        doubles[i] = i * 0.25;
    }
    CRGBiCubicCalc scalar;
    CRGBiCubicCalcSSE sse;
    for (CRGBiCubicCalcBase* c : {static_cast<CRGBiCubicCalcBase*>(&scalar), static_cast<CRGBiCubicCalcBase*>(&sse)}) {
        // Whole numbers act as fraction 0, so the result is sample 5, second row and second column
        // of the 4 x 4 block: 65, 6500, 2.5 and 1.25.
        c->SetFraction(3.0f, 7.0f);
        EXPECT_EQ(c->InterpolateU8(bytes), bytes[5]);
        EXPECT_EQ(c->InterpolateU16(words), words[5]);
        EXPECT_EQ(c->InterpolateFloat(floats), floats[5]);
        EXPECT_EQ(c->InterpolateDouble(doubles), doubles[5]);
    }
    EXPECT_EQ(BicubicInterpolateU8(2.0, 1.0, bytes), bytes[5]);
    // 255 at sample 7, x fraction 0.5: -31.875, clamped to 0 for bytes.
    alignas(16) uint8_t b7[16] = {};
    alignas(16) float f7[16] = {};
    double d7[16] = {};
    // Sample 7 is the fourth column of the second row. The x weight there is -0.125 and the row
    // weight 1, and float and double keep the negative value.
    b7[7] = 255, f7[7] = 255, d7[7] = 255;
    for (CRGBiCubicCalcBase* c : {static_cast<CRGBiCubicCalcBase*>(&scalar), static_cast<CRGBiCubicCalcBase*>(&sse)}) {
        c->SetFraction(0.5f, 0.0f);
        EXPECT_EQ(c->InterpolateU8(b7), 0);
        EXPECT_FLOAT_EQ(c->InterpolateFloat(f7), -31.875f);
        EXPECT_DOUBLE_EQ(c->InterpolateDouble(d7), -31.875);
    }
    EXPECT_DOUBLE_EQ(BicubicInterpolateDouble(0.5, 0, d7), -31.875);
    // Flat blocks: the truncating scalar path can lose a level, the rounding SSE path never.
    alignas(16) uint8_t flat[16];
    std::fill(flat, flat + 16, uint8_t(200));
    int scalarLow = 0;
    for (int i = 1; i < 40; ++i) {
        const float fx = i / 40.0f, fy = (40 - i) / 41.0f;
        scalar.SetFraction(fx, fy);
        sse.SetFraction(fx, fy);
        EXPECT_EQ(sse.InterpolateU8(flat), 200);
        // Float weights may sum to slightly under 1, and a value such as 199.99998 truncates to
        // 199.
        const uint8_t v = scalar.InterpolateU8(flat);
        EXPECT_TRUE(v == 200 || v == 199);
        scalarLow += v == 199;
    }
    EXPECT_GT(scalarLow, 0) << "the truncating scalar path loses a level somewhere on a flat block";
    SetSimdFlags(kSse3);
    // The class is picked when the object is created, so the word is set first. The SSE3 bit alone
    // is enough for the SSE form.
    std::unique_ptr<CRGBiCubicCalcBase> chosen(CreateBiCubicCalc());
    EXPECT_NE(dynamic_cast<CRGBiCubicCalcSSE*>(chosen.get()), nullptr);
    SetSimdFlags(0);
    chosen.reset(CreateBiCubicCalc());
    EXPECT_NE(dynamic_cast<CRGBiCubicCalc*>(chosen.get()), nullptr);
}

// The 2 x 2 pixel means, SSSE3 and AVX2 forms, against their sums, over widths
// that leave every tail: rows exactly as long as their pixels (no slack to read
// or write past) and the pixels each form leaves to its caller done here.
TEST(ResizeSimd, HalfPixelMeansOfEveryFormAndTail)
{
    if (!HasSimdFeature(4)) GTEST_SKIP() << "no SSSE3";
    using Form = uint32_t (*)(const uint8_t*, const uint8_t*, uint8_t*, uint32_t, uint32_t, size_t);
    std::vector<Form> forms{&geo::AreaHalfPixelsSSSE3};
    if (HasSimdFeature(9)) forms.push_back(&geo::AreaHalfPixelsAVX2);
    for (Form form : forms)
        for (uint32_t ch : {3u, 4u})
            for (uint32_t width = 1; width <= 45; ++width) {
                const size_t span = size_t(width) * 2 * ch;
                const std::vector<uint8_t> noise = geotest::Noise<uint8_t>(2 * span, width * 31 + ch, 255);
                // Two vectors and not one buffer: a read past the end of r0 would otherwise land
                // unnoticed in r1.
                const std::vector<uint8_t> r0(noise.begin(), noise.begin() + span), r1(noise.begin() + span, noise.end());
                std::vector<uint8_t> out(size_t(width) * ch);
                const uint32_t done = form(r0.data(), r1.data(), out.data(), width, ch, span);
                ASSERT_LE(done, width);
                for (uint32_t x = 0; x < done; ++x)
                    for (uint32_t c = 0; c < ch; ++c) {
                        const size_t j = size_t(x) * 2 * ch + c;
                        // The sum is taken in int and reaches at most 1020, so nothing wraps
                        // before the shift. Adding ch moves to the same channel of the
                        // neighbouring pixel.
                        ASSERT_EQ(out[size_t(x) * ch + c], (r0[j] + r1[j] + r0[j + ch] + r1[j + ch]) >> 2)
                            << "ch " << ch << " width " << width << " x " << x;
                    }
                // Stops a form from passing by returning 0: at width 45 it has to finish at least
                // 37 pixels. Narrower rows may be left wholly to the caller.
                if (width >= 24) EXPECT_GE(done + 8, width) << "the vector forms leave a short tail";
            }
}
