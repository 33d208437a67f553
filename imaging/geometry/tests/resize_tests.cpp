// Resize export, method dispatch and the scalar engines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rastergem_geometry.h"
#include "geometry/resize.h"
#include "geometry/tests/geo_test_util.h"

using namespace Rastergem;
using geotest::SimdWordGuard;

namespace {
// Holds the resize export and its engines to worked values, direct sums and each other. The Resize
// template sends tight arrays through _rg6_ResizeImage, derives the type bits from the element
// type and ties the return value to the last error, so a test can compare plain vectors. Engines
// called directly bypass the export and report in their own error field. The closing tests run the
// same job pooled and on one thread and expect equal results.
constexpr uint32_t kNoPool = 0x100000;

template <class T>
std::vector<T> Resize(const std::vector<T>& in, uint32_t iw, uint32_t ih, uint32_t ow, uint32_t oh, uint32_t ch,
                      uint32_t method, uint32_t flags, uint32_t* err = nullptr)
{
    // The 77 marks samples that were not written; the cancelled nearest run depends on it.
    std::vector<T> out(size_t(ow) * oh * ch, T(77));
    // Bytes need no type bits. The strides in the next call count samples and not bytes, so iw *
    // ch serves doubles too.
    uint32_t type = std::is_same_v<T, uint16_t> ? 0x200 : std::is_same_v<T, double> ? 0x400 : std::is_same_v<T, float> ? 0x600 : 0;
    const uint32_t ok = _rg6_ResizeImage(in.data(), iw, ih, iw * ch, out.data(), ow, oh, ow * ch, ch, method, flags | type);
    if (err) *err = _rg6_GetLastError();
    // Success and a zero error have to go together. With err passed, the error has already been
    // read once, so reading it must not clear it.
    EXPECT_EQ(ok != 0, _rg6_GetLastError() == 0);
    return out;
}
}  // namespace

TEST(ResizeExport, RefusedMethodsRecordFiveAndSuccessClears)
{
    std::vector<uint8_t> in(16, 9), out(16, 1);
    EXPECT_EQ(_rg6_ResizeImage(in.data(), 4, 4, 4, out.data(), 4, 4, 4, 1, 19, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(out[0], 1) << "a refused method leaves the output untouched";
    std::vector<double> din(16, 1.0), dout(4);
    EXPECT_EQ(_rg6_ResizeImage(din.data(), 4, 4, 4, dout.data(), 2, 2, 2, 1, 14, 0x400), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_ResizeImage(din.data(), 4, 4, 4, dout.data(), 0, 2, 2, 1, 15, 0x400), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    std::vector<uint16_t> w(16, 3), wout(4);
    EXPECT_EQ(_rg6_ResizeImage(w.data(), 4, 4, 4, wout.data(), 2, 2, 2, 1, 0, 0x200), 0u) << "filters are 8-bit only";
    // Several failures come before this call, so the zero read next shows that success clears an
    // old error.
    EXPECT_NE(_rg6_ResizeImage(in.data(), 4, 4, 4, out.data(), 2, 2, 2, 1, 16, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
}

TEST(ResizeExport, ExtentBeyondTheAddressSpaceIsRefused)
{
    // One real double backs the claimed image. Rows times stride times 8 is about 2^67 bytes,
    // which would wrap in a 64-bit size.
    double one = 0;
    // 4294967295 rows of 4294967295 doubles cannot be addressed: refused, not wrapped.
    EXPECT_EQ(_rg6_ResizeImage(&one, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, &one, 1, 1, 1, 1, 18, 0x400), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(ResizeExport, CancelAtFirstReportFailsWith14)
{
    std::vector<uint8_t> in(8 * 8 * 2, 100);
    geotest::ProgressStopper stop(0);
    uint32_t err = 0;
    // On one thread the count is exact: the first report asks to stop and no second one may
    // follow.
    Resize<uint8_t>(in, 8, 8, 16, 16, 2, 16, kNoPool, &err);
    EXPECT_EQ(err, 14u);
    EXPECT_EQ(geotest::ProgressStopper::Calls(), 1);
}

TEST(Bilinear, CaseTable)
{
    // The step is 0.375 and not 2 / 4: positions 0.375 and 0.75 give 95.6 and 191.25, both
    // truncated, and the fourth lies past the last sample and repeats it. The float case below
    // uses the same positions untruncated: 0.25 + 0.375 * 0.5 = 0.4375.
    EXPECT_EQ(Resize<uint8_t>({0, 255}, 2, 1, 4, 1, 1, 16, 0), (std::vector<uint8_t>{0, 95, 191, 255}));
    std::vector<uint8_t> sq(16);
    for (int i = 0; i < 16; ++i) sq[i] = uint8_t(i * 10);
    EXPECT_EQ(Resize<uint8_t>(sq, 4, 4, 2, 2, 1, 16, 0), (std::vector<uint8_t>{0, 20, 80, 100}));
    const std::vector<float> f = Resize<float>({0.25f, 0.75f}, 2, 1, 4, 1, 1, 16, 0);
    EXPECT_EQ(f, (std::vector<float>{0.25f, 0.4375f, 0.625f, 0.75f}));
    const std::vector<double> d = Resize<double>({0.25, 0.75}, 2, 1, 4, 1, 1, 16, 0);
    EXPECT_EQ(d, (std::vector<double>{0.25, 0.4375, 0.625, 0.75}));
    // Equal sizes with other strides run the general path and give the same rows.
    std::vector<uint8_t> out(4 * 6, 0);
    ASSERT_NE(_rg6_ResizeImage(sq.data(), 4, 4, 4, out.data(), 4, 4, 6, 1, 16, 0), 0u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(out[y * 6 + x], sq[y * 4 + x]);
    CRGImgResizeBilinearT<uint8_t> e;
    uint8_t a[6] = {}, b[12] = {};
    CRGImgBufExtern<uint8_t> bv(2, 2, 3, 6, b);
    EXPECT_EQ(e.Resize(CRGImgBufExternConst<uint8_t>(1, 1, 2, 2, a), bv, 0), 0);
    EXPECT_EQ(e.error, 5u);
}

TEST(Bicubic, CaseTableOnTheScalarEngine)
{
    SimdWordGuard guard;
    SetSimdFlags(0);  // 8-bit one-channel images would otherwise take the vector path
    // Output 3 sits at 1.5 and gives 127.5, truncated to 127. Outputs 1 and 5 would be -31.875 and
    // 286.875 and are clamped.
    EXPECT_EQ(Resize<uint8_t>({0, 0, 255, 255}, 4, 1, 8, 1, 1, 17, 0),
              (std::vector<uint8_t>{0, 0, 0, 127, 255, 255, 255, 255}));
    // 10 rows to 20: row 19 sits at 9.5 and mixes rows 8 and 9 as -0.125 and 1.125.
    std::vector<double> col(10);
    for (int i = 0; i < 10; ++i) col[i] = i * 8.0;
    const std::vector<double> rows = Resize<double>(col, 1, 10, 1, 20, 1, 17, 0);
    // The result is 73, above every sample in the column, because the row position is not clamped.
    EXPECT_DOUBLE_EQ(rows[19], -0.125 * 64 + 1.125 * 72);
    // 10 columns to 20: column 19 is clamped to source column 9.
    const std::vector<double> cols = Resize<double>(col, 10, 1, 20, 1, 1, 17, 0);
    // Position 9.5 is pulled back to 9, so the last sample comes through exactly. Rows and columns
    // follow different edge rules.
    EXPECT_EQ(cols[19], 72.0);
    // Doubles pass without clamping; two-channel 8-bit images take this engine too.
    const std::vector<double> big = Resize<double>({2e300, 2e300}, 2, 1, 5, 1, 1, 17, 0);
    for (double v : big) EXPECT_DOUBLE_EQ(v, 2e300);
    std::vector<uint8_t> img(8);
    EXPECT_EQ(_rg6_ResizeImage(img.data(), 2, 2, 4, img.data(), 2, 1, 4, 2, 17, 0), 0u) << "in place is refused";
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(Nearest, CaseTableAndCancelPerChannel)
{
    // Positions are truncated and not rounded. From 3 to 2 the step is 1.5 and output 1 reads
    // sample 1; from 2 to 5 it is 0.4, so three outputs stay on the first sample.
    EXPECT_EQ(Resize<uint8_t>({10, 20, 30}, 3, 1, 2, 1, 1, 18, 0), (std::vector<uint8_t>{10, 20}));
    EXPECT_EQ(Resize<uint16_t>({1000, 2000}, 2, 1, 5, 1, 1, 18, 0),
              (std::vector<uint16_t>{1000, 1000, 1000, 2000, 2000}));
    std::vector<float> col(10);
    for (int i = 0; i < 10; ++i) col[i] = float(i) + 0.5f;
    EXPECT_EQ(Resize<float>(col, 1, 10, 1, 3, 1, 18, 0), (std::vector<float>{0.5f, 3.5f, 6.5f}));
    std::vector<uint8_t> rgb = geotest::Noise<uint8_t>(4 * 4 * 3, 1);
    geotest::ProgressStopper stop(0);
    uint32_t err = 0;
    // One channel is finished over the whole image before the next begins, so stopping at the
    // first report leaves all four red samples written and the others at 77.
    const std::vector<uint8_t> out = Resize<uint8_t>(rgb, 4, 4, 2, 2, 3, 18, 0, &err);
    EXPECT_EQ(err, 14u);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(out[p * 3], rgb[(p / 2) * 2 * 12 + (p % 2) * 2 * 3]) << "red written";
        EXPECT_EQ(out[p * 3 + 1], 77) << "green untouched";
        EXPECT_EQ(out[p * 3 + 2], 77) << "blue untouched";
    }
}

TEST(AreaAverage, BoxesAndRefusals)
{
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(150 * 150, 2);
    // The ratio 1.5 truncates to a box side of 1, so samples are picked and not averaged; output
    // column 99 reads source column 148.
    const std::vector<uint8_t> sub = Resize<uint8_t>(src, 150, 150, 100, 100, 1, 14, 0);
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 100; x += 3) ASSERT_EQ(sub[y * 100 + x], src[int(y * 1.5) * 150 + int(x * 1.5)]);
    // 2 x 2 boxes on 16-bit samples, truncating mean.
    const std::vector<uint16_t> w = Resize<uint16_t>({1, 2, 5, 6, 3, 4, 7, 9}, 4, 2, 2, 1, 1, 14, 0);
    EXPECT_EQ(w, (std::vector<uint16_t>{2, 6}));
    uint32_t err = 0;
    Resize<uint8_t>(src, 150, 150, 151, 100, 1, 14, 0, &err);
    EXPECT_EQ(err, 5u);
    // A box of 5000 x 5000 bytes can sum to 6375000000, above 4294967295. Sixteen bytes are enough
    // here because the refusal comes first.
    uint8_t tiny[16] = {};
    // The box sum would not fit 32 bits: refused before any sample is read.
    EXPECT_EQ(_rg6_ResizeImage(tiny, 20000, 20000, 20000, tiny, 4, 4, 4, 1, 14, kNoPool | 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

// Regular 8-bit boxes (2, 4 and 8 wide, laid end to end) against a direct
// truncating mean; odd sizes leave ragged right and bottom edges unused (grey
// halving and quartering take the decimation kernels instead).
TEST(AreaAverage, RegularByteBoxesMatchTheDirectMean)
{
    struct Case {
        uint32_t iw, ih, ow, oh, ch;
    } cases[] = {{40, 30, 20, 15, 3}, {41, 31, 20, 15, 3}, {64, 64, 16, 16, 4}, {64, 64, 8, 8, 1},
                 {72, 40, 9, 5, 3},  {16, 16, 8, 4, 3},  {9, 9, 4, 4, 4},    {30, 30, 10, 10, 3}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> src = geotest::Noise<uint8_t>(size_t(c.iw) * c.ih * c.ch, c.iw + c.ch);
        const std::vector<uint8_t> got = Resize<uint8_t>(src, c.iw, c.ih, c.ow, c.oh, c.ch, 14, kNoPool);
        const double xs = double(c.iw) / c.ow, ys = double(c.ih) / c.oh;
        // Boxes are square with the smaller ratio as side. For 16 x 16 to 8 x 4 the ratios are 2
        // and 4, so 2 x 2 boxes are read and half the source rows go unused.
        const uint32_t n = std::max<uint32_t>(1, std::min(uint32_t(xs), uint32_t(ys)));
        std::vector<uint8_t> want(got.size());
        // Column starts come from a running sum, row starts from a product. With a step like 2.05
        // the two can differ in the last bits and truncate to another sample, so the forms are not
        // interchangeable.
        double px = 0;
        for (uint32_t x = 0; x < c.ow; ++x, px += xs) {
            const uint32_t sx = std::min(uint32_t(px), c.iw - n);
            for (uint32_t y = 0; y < c.oh; ++y) {
                const uint32_t sy = std::min(uint32_t(y * ys), c.ih - n);
                for (uint32_t ch = 0; ch < c.ch; ++ch) {
                    uint32_t sum = 0;
                    for (uint32_t r = 0; r < n; ++r)
                        for (uint32_t k = 0; k < n; ++k) sum += src[(size_t(sy + r) * c.iw + sx + k) * c.ch + ch];
                    want[(size_t(y) * c.ow + x) * c.ch + ch] = uint8_t(sum / (n * n));
                }
            }
        }
        EXPECT_EQ(got, want) << c.iw << "x" << c.ih << " to " << c.ow << "x" << c.oh << " ch " << c.ch;
    }
}

TEST(Decimate, CoverageTableAndWeightedMeans)
{
    int32_t first[4], end[4];
    double fw[4], lw[4], total[4];
    // Output 0 covers 0 to 2.5, which is samples 0 and 1 in full and half of sample 2, with end
    // one past the last. Output 1 takes the other half of sample 2.
    BuildCoverageTable(4, 2.5, first, end, fw, lw, total);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(end[0], 3);
    EXPECT_EQ(fw[0], 1.0);
    EXPECT_EQ(lw[0], 0.5);
    EXPECT_EQ(total[0], 2.5);
    EXPECT_EQ(first[1], 2);
    EXPECT_EQ(fw[1], 0.5);
    EXPECT_EQ(lw[1], 1.0);
    // 3 to 2: (p0 + 0.5 p1) / 1.5 and (0.5 p1 + p2) / 1.5, truncated.
    EXPECT_EQ(Resize<uint8_t>({30, 61, 90}, 3, 1, 2, 1, 1, 15, 0), (std::vector<uint8_t>{40, 80}));
    const std::vector<double> d = Resize<double>({30, 61, 90}, 3, 1, 2, 1, 1, 15, 0);
    EXPECT_DOUBLE_EQ(d[0], (30 + 30.5) / 1.5);
    // Equal sizes pass through; an output taller than the input is refused.
    const std::vector<uint16_t> same = geotest::Noise<uint16_t>(12, 3, 65535);
    EXPECT_EQ(Resize<uint16_t>(same, 4, 3, 4, 3, 1, 15, 0), same);
    uint32_t err = 0;
    Resize<float>({1, 2, 3, 4}, 2, 2, 2, 3, 1, 15, 0, &err);
    EXPECT_EQ(err, 5u);
}

TEST(Decimate, MethodFifteenChoosesByRemainders)
{
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(400 * 300 * 3, 4);
    auto viaEngine = [&](auto engine, uint32_t ow, uint32_t oh) {
        std::vector<uint8_t> out(size_t(ow) * oh * 3);
        CRGImgBufExtern<uint8_t> ov(ow, oh, 3, ow * 3, out.data());
        engine.Resize(CRGImgBufExternConst<uint8_t>(400, 300, 3, 1200, src.data()), ov, kNoPool);
        return out;
    };
    // 400 / 100 and 300 / 100 leave no remainder, which selects plain boxes. 400 / 120 leaves 40,
    // and that is enough to select the weighted engine although the rows still divide evenly.
    EXPECT_EQ(Resize<uint8_t>(src, 400, 300, 100, 100, 3, 15, 0), viaEngine(CRGImgResizeAreaAverageT<uint8_t>(), 100, 100));
    EXPECT_EQ(Resize<uint8_t>(src, 400, 300, 120, 100, 3, 15, 0), viaEngine(CRGImgDecimateExT<uint8_t>(), 120, 100));
    // If both engines gave the same bytes here, the check before could not tell which one ran.
    EXPECT_NE(viaEngine(CRGImgResizeAreaAverageT<uint8_t>(), 120, 100), viaEngine(CRGImgDecimateExT<uint8_t>(), 120, 100));
}

TEST(FilterResize, KernelsAndErrors)
{
    // Equal sizes with the triangle: a copy.
    const std::vector<uint8_t> img = geotest::Noise<uint8_t>(9 * 7 * 3, 5);
    EXPECT_EQ(Resize<uint8_t>(img, 9, 7, 9, 7, 3, 1, 0), img);
    // Box reducing by 2: mean of samples 2i - 1 and 2i (sample 0 with reflected 1).
    const std::vector<uint8_t> row = {10, 20, 31, 40, 50, 60, 70, 80};
    const std::vector<uint8_t> box = Resize<uint8_t>(row, 8, 1, 4, 1, 1, 0, 0, nullptr);
    // Output 1 is (20 + 31) / 2 = 25.5, truncated to 25. Output 0 uses sample 1 in place of the
    // missing sample -1 and gives 15.
    EXPECT_EQ(box, (std::vector<uint8_t>{15, 25, 45, 65}));
    // Flat stays flat for every kernel, also those with negative lobes.
    const std::vector<uint8_t> flat(20 * 20 * 3, 201);
    for (uint32_t m = 0; m <= 13; ++m) {
        const std::vector<uint8_t> out = Resize<uint8_t>(flat, 20, 20, 33, 9, 3, m, 0);
        EXPECT_EQ(out, std::vector<uint8_t>(33 * 9 * 3, 201)) << m;
    }
    uint32_t err = 0;
    Resize<uint8_t>(flat, 20, 20, 2, 20, 3, 8, 0, &err);
    EXPECT_EQ(err, 68u) << "two columns are narrower than the Lanczos support";
    CRGImgResizeFilter adapter(1);
    uint8_t a[4] = {}, b[4] = {};
    CRGImgBufExtern<uint8_t> bv(1, 1, 2, 2, b);
    EXPECT_EQ(adapter.Resize(CRGImgBufExternConst<uint8_t>(1, 1, 1, 1, a), bv, 0), 0);
    EXPECT_EQ(adapter.error, 17u);
    CRGFilterResize direct;
    // Filter numbers end at 13, and the engine refuses 14 itself without the export's dispatch in
    // front.
    EXPECT_EQ(direct.Resize(a, 2, 2, b, 2, 2, 1, 14, 2, 2, nullptr, 0, 0), 0);
    EXPECT_EQ(direct.error, 5u);
    // Huge windows keep every index inside the source (100 columns to 3 with sinc).
    const std::vector<uint8_t> wide = geotest::Noise<uint8_t>(100 * 4, 6);
    // Each output column spans 25 source columns, so windows reach well past the edges.
    Resize<uint8_t>(wide, 100, 4, 4, 4, 1, 10, 0, &err);
    EXPECT_EQ(err, 0u);
}

// Pooled bands give the bytes of the single-threaded run, for every method and type.
template <class T>
void ExpectPooledEqualsSingle(std::initializer_list<uint32_t> methods, uint32_t ch)
{
    geotest::ThreadsPerJob four(4);
    const uint32_t iw = 97, ih = 61;
    const std::vector<T> src = geotest::Noise<T>(size_t(iw) * ih * ch, 7, std::is_integral_v<T> ? (sizeof(T) == 1 ? 255 : 65535) : 1.0);
    for (uint32_t m : methods) {
        for (auto [ow, oh] : {std::pair<uint32_t, uint32_t>{150, 90}, {40, 30}, {33, 21}}) {
            // Both methods refuse to enlarge. Without the skip, two buffers still full of 77 would
            // compare equal and prove nothing.
            if ((m == 14 || m == 15) && ow > iw) continue;
            const std::vector<T> one = Resize<T>(src, iw, ih, ow, oh, ch, m, kNoPool);
            const std::vector<T> pooled = Resize<T>(src, iw, ih, ow, oh, ch, m, 0);
            EXPECT_EQ(one, pooled) << "method " << m << " " << ow << "x" << oh;
        }
    }
}

TEST(ResizePool, BandsEqualSingleThreaded)
{
    // List only methods the type supports, since a refusal on both sides passes unnoticed: 16-bit
    // samples have no filters, and doubles have no method 14.
    ExpectPooledEqualsSingle<uint8_t>({0, 8, 13, 14, 15, 16, 17, 18}, 3);
    ExpectPooledEqualsSingle<uint8_t>({14, 16, 17}, 1);
    ExpectPooledEqualsSingle<uint16_t>({14, 15, 16, 17, 18}, 3);
    ExpectPooledEqualsSingle<float>({15, 16, 17, 18}, 2);
    ExpectPooledEqualsSingle<double>({15, 16, 17, 18}, 4);
}
