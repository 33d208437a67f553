// The analysis exports of Rastergem60 (gradients, hulls, splines, float/integer
// buffers, Fourier transform) looked up by name through LoadLibrary and run on
// small inputs whose results the native tests also check.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rastergem.h"

namespace {

// Exercises the analysis exports through their run-time addresses, so the results have crossed the
// DLL boundary. The fixture stores the module handle here before a test body runs, and the lookups
// read it from here. A test first resolves the exports it calls and asserts that the pointers are
// set, then checks outputs against values worked out by hand. After a refused call it reads the
// error code at once, since a later failure could replace it. Blocks returned in global memory
// belong to the test, which frees them.
HMODULE gAnalysisLib = nullptr;

// Yields null both when the library isn't loaded and when the export is missing, so one check of
// the pointer covers both cases. The cast goes through void* to turn the generic FARPROC into the
// export's own pointer type.
template <class Fn>
Fn Get(const char* name)
{
    return gAnalysisLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gAnalysisLib, name))) : nullptr;
}
// decltype doesn't evaluate its operand, so the header supplies the signature without the test
// having to link against the export. The same token, turned into a string, is the name looked up.
#define RG_FN(name) Get<decltype(&name)>(#name)

// Each test loads the library and leaves it as it found it: its thread record
// (and error log) released, its reference dropped.
class AnalysisPe : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but GoogleTest still calls TearDown, which is
        // why that method has to accept a null handle.
        gAnalysisLib = LoadLibraryA("Rastergem60");
        ASSERT_NE(gAnalysisLib, nullptr);
    }
    void TearDown() override
    {
        if (!gAnalysisLib) return;
        // Has to run before FreeLibrary: the address lies inside the module and may be unmapped
        // once the reference is gone.
        if (auto exitThread = RG_FN(_rg6_ThreadExit)) exitThread();
        FreeLibrary(gAnalysisLib);
        // Cleared so that a later lookup returns null and does not use a stale handle.
        gAnalysisLib = nullptr;
    }
};

}  // namespace

TEST_F(AnalysisPe, ExportsFoundByName)
{
    // The names are plain strings here, so a misspelt one shows up only at run time. EXPECT lets
    // the loop go on and report each missing name in one run.
    for (const char* name :
         {"_rg6_GradientFillImageLinear", "_rg6_GradientFillImageRadial", "_rg6_GetConvexHull",
          "_rg6_GetConvexHullXYdouble", "_rg6_Get3DSplinePoints", "_rg6_IntegerToFloatingPoint",
          "_rg6_FloatingPointToInteger", "_rg6_NormalizeImage", "_rg6_NextPowerOfTwo", "_rg6_FFTAllocGrid",
          "_rg6_FFTTransform", "_rg6_FFTTransformInverse", "_rg6_FFTFilter", "_rg6_FFTToGrayscale",
          "_rg6_DetermineImageTranslation", "_rg6_CannyEdgeDetector", "_rg6_Deinterlace",
          "_rg6_DeinterlaceCollapse", "_rg6_FindDeskewAngleOneBit", "_rg6_InpaintImage"})
        EXPECT_NE(GetProcAddress(gAnalysisLib, name), nullptr) << name;
}

TEST_F(AnalysisPe, GradientsAcrossTheBoundary)
{
    auto linear = RG_FN(_rg6_GradientFillImageLinear);
    auto radial = RG_FN(_rg6_GradientFillImageRadial);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(linear && radial && lastError);
    // Two stops of four bytes each, 0 and 255, placed at positions 0 and 100. The one-channel
    // images below therefore hold plain grey ramps.
    const uint8_t colours[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    const double positions[2] = {0, 100};
    std::vector<uint8_t> ramp(101);
    ASSERT_TRUE(linear(ramp.data(), 101, 1, 1, 101, 0, 0, 100, 0, colours, positions, 2, 0, 1.0, 1));
    // Integer division fixes the rounding as truncation: x = 50 gives 12750 / 100 = 127, not 128.
    for (int x = 0; x <= 100; ++x) ASSERT_EQ(ramp[x], 255 * x / 100) << x;
    std::vector<uint8_t> disc(30 * 30);
    ASSERT_TRUE(radial(disc.data(), 30, 30, 1, 30, 10, 5, 5, colours, positions, 2, 0, 1.0, 1));
    // Column 14 lies 9 pixels from the centre column 5. With radius 10 that is 90 percent of the
    // way, and 255 x 0.9 = 229.5 is cut to 229.
    EXPECT_EQ(disc[5 * 30 + 14], 229);
    // The two refusals have different codes: a gradient line only 0.5 long gives 17, while a zero
    // radius gives 5.
    EXPECT_FALSE(linear(ramp.data(), 101, 1, 1, 101, 0, 0, 0.5, 0, colours, positions, 2, 0, 1.0, 1));
    EXPECT_EQ(lastError(), 17u);
    EXPECT_FALSE(radial(disc.data(), 30, 30, 1, 30, 0, 5, 5, colours, positions, 2, 0, 1.0, 1));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(AnalysisPe, HullsInGlobalMemory)
{
    auto hull = RG_FN(_rg6_GetConvexHull);
    auto hullD = RG_FN(_rg6_GetConvexHullXYdouble);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(hull && hullD && lastError);
    // The point (5, 5) lies inside the square of the other four, so the hull must drop it and
    // return 4 points. At 8 bytes a point, that makes the block of 32 bytes.
    const RGPoint pts[5] = {{10, 10}, {0, 0}, {5, 5}, {10, 0}, {0, 10}};
    RGHGLOBAL block = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(hull(pts, 5, &block, &n));
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(GlobalSize(block), 32u);
    // The order and the starting point are part of the check, because the comparison goes index by
    // index. A hull with the same corners starting elsewhere would fail.
    const RGPoint want[4] = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    // The handle is used directly as an address, which works only for a fixed block. A movable one
    // would need GlobalLock first.
    const auto* got = static_cast<const RGPoint*>(block);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(got[i].x == want[i].x && got[i].y == want[i].y) << i;
    // GlobalFree returns null on success, so this also shows that the block came from the global
    // allocator and is the caller's to release.
    EXPECT_EQ(GlobalFree(block), nullptr);

    // The last point is inside the triangle of the other three: 0.5 / 1.5 + 0.5 / 2.5 is about
    // 0.53, below 1. Three points remain.
    const RGDoublePoint dpts[4] = {{0, 0}, {1.5, 0}, {0, 2.5}, {0.5, 0.5}};
    ASSERT_TRUE(hullD(dpts, 4, &block, &n));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(static_cast<const RGDoublePoint*>(block)[2].x, 0.0);
    EXPECT_EQ(GlobalFree(block), nullptr);

    const RGPoint line[3] = {{0, 0}, {1, 1}, {2, 2}};
    // Points on one line enclose no area and get their own code, 61, unlike too few points, which
    // give 5. The count still held 3 from the previous call, so the 0 below proves that the
    // failing call resets it.
    EXPECT_FALSE(hull(line, 3, &block, &n));
    EXPECT_EQ(lastError(), 61u);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(hull(pts, 2, &block, &n));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(AnalysisPe, SplinePoints)
{
    auto spline = RG_FN(_rg6_Get3DSplinePoints);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(spline && lastError);
    const double x[4] = {0, 10, 10, 0}, y[4] = {0, 0, 10, 10}, z[4] = {1, 2, 3, 4};
    double ox[7], oy[7], oz[7];
    ASSERT_TRUE(spline(7, 4, 2, x, y, z, ox, oy, oz));
    // Seven samples over the three spans between four points advance by half a span. With 2 as the
    // third argument the curve follows straight lines, so x goes 0, 5, 10 on the first span, stays
    // at 10 on the second and returns to 0 on the third.
    const double wantX[7] = {0, 5, 10, 10, 10, 5, 0};
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(ox[j], wantX[j], 1e-12) << j;
    // Compared exactly, not within a tolerance: the last sample must be the last control point
    // itself.
    EXPECT_EQ(oz[6], 4.0);
    // Four points with 2 are accepted above; three points with 3, and four points with 0, are both
    // refused.
    EXPECT_FALSE(spline(7, 3, 3, x, y, z, ox, oy, oz));
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(spline(7, 4, 0, x, y, z, ox, oy, oz));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(AnalysisPe, FloatIntegerAndNormalise)
{
    auto toFloat = RG_FN(_rg6_IntegerToFloatingPoint);
    auto toInt = RG_FN(_rg6_FloatingPointToInteger);
    auto normalise = RG_FN(_rg6_NormalizeImage);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(toFloat && toInt && normalise && lastError);
    const uint8_t bytes[3] = {0, 51, 255};
    float f[3];
    ASSERT_TRUE(toFloat(bytes, 3, 1, 1, 3, f, 3, 1.0 / 255, 0));
    EXPECT_EQ(f[2], 1.0f);
    // One value for each conversion rule: 0.99 becomes 0, so fractions are cut and not rounded; -4
    // is held at 0 and does not wrap; 65535.9 stays at the 16-bit maximum.
    const double d[3] = {65535.9, 0.99, -4};
    uint16_t w[3];
    ASSERT_TRUE(toInt(d, 3, 1, 1, 3, w, 3, 1.0, 0x6));
    EXPECT_EQ(w[0], 65535);
    EXPECT_EQ(w[1], 0);
    EXPECT_EQ(w[2], 0);
    // Two interleaved channels, each stretched by its own range. In the first, 50 to 150 maps to 0
    // to 255, so 100 gives 50 x 255 / 100 = 127.5, cut to 127. The second is constant at 7, has no
    // range to divide by, and becomes 0.
    uint8_t img[6] = {50, 7, 100, 7, 150, 7};
    ASSERT_TRUE(normalise(img, 3, 1, 2, 6, 0, 255, 0));
    EXPECT_EQ(img[4], 255);
    EXPECT_EQ(img[2], 127);
    EXPECT_EQ(img[1], 0);
    // Equal lower and upper limits, here 3 and 3, leave no output range and are refused.
    EXPECT_FALSE(normalise(img, 3, 1, 2, 6, 3, 3, 0));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(AnalysisPe, FourierTransformRoundTrip)
{
    auto next = RG_FN(_rg6_NextPowerOfTwo);
    auto alloc = RG_FN(_rg6_FFTAllocGrid);
    auto forward = RG_FN(_rg6_FFTTransform);
    auto inverse = RG_FN(_rg6_FFTTransformInverse);
    auto filter = RG_FN(_rg6_FFTFilter);
    auto grey = RG_FN(_rg6_FFTToGrayscale);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(next && alloc && forward && inverse && filter && grey && lastError);
    EXPECT_EQ(next(5), 8u);
    // The input is already a power of two. The next one, 2^32, does not fit in 32 bits, and the
    // result is 0.
    EXPECT_EQ(next(0x80000000u), 0u);
    // A side of 6 is not a power of two, so no grid is allocated.
    EXPECT_EQ(alloc(6, 8), nullptr);
    EXPECT_EQ(lastError(), 5u);

    auto* grid = static_cast<double*>(alloc(8, 4));
    ASSERT_NE(grid, nullptr);
    // Each cell takes 16 bytes: two doubles, the real part followed by the imaginary part. This is
    // why the loop below reads grid[2 * i].
    EXPECT_EQ(GlobalSize(grid), 8u * 4 * 16);
    std::vector<uint8_t> img(32);
    for (int i = 0; i < 32; ++i) img[i] = static_cast<uint8_t>(i * 7 % 251);
    ASSERT_TRUE(forward(img.data(), 8, 4, 8, grid, 0));
    double mean = 0;
    for (uint8_t v : img) mean += v;
    // The first cell holds the mean, 108.5 for these pixels, and not the sum. The forward
    // transform thus carries the division by 32, and the inverse must not scale again for the
    // round trip to return the original pixels.
    EXPECT_NEAR(grid[0], mean / 32, 1e-12);
    const double p[4] = {0, 0, 0, 0};
    ASSERT_TRUE(filter(grid, 8, 4, 2, p));  // high-pass at 0 keeps everything
    ASSERT_TRUE(inverse(8, 4, grid));
    for (int i = 0; i < 32; ++i) ASSERT_NEAR(grid[2 * i], img[i], 1e-9) << i;
    EXPECT_FALSE(filter(grid, 8, 4, 12, p));
    EXPECT_EQ(lastError(), 5u);

    // Real 180 and imaginary 240 have magnitude 300. The expected byte is 300 - 256 = 44, so the
    // value wraps here and is not held at 255.
    grid[0] = 180, grid[1] = 240;
    std::vector<uint8_t> out(32);
    ASSERT_TRUE(grey(out.data(), grid, 8, 4, 8, 0, 0, 0));
    EXPECT_EQ(out[0], 44);
    EXPECT_EQ(GlobalFree(grid), nullptr);
}

TEST_F(AnalysisPe, ImageTranslation)
{
    auto translate = RG_FN(_rg6_DetermineImageTranslation);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(translate && lastError);
    // A patch moved 5 right and 3 down inside a black frame: (-5, -3), and back.
    std::vector<uint8_t> a(40 * 30, 0), b(40 * 30, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            // Patch values run from 20 to 249, so no patch pixel can be mistaken for the black
            // frame.
            const uint8_t v = static_cast<uint8_t>(20 + (x * 37 + y * 91 + x * y * 13) % 230);
            a[(8 + y) * 40 + 10 + x] = v;
            b[(11 + y) * 40 + 15 + x] = v;
        }
    // Starts at 9, a value neither call should give, so an offset that is not written cannot pass.
    int32_t dx = 9, dy = 9;
    ASSERT_TRUE(translate(a.data(), 40, 30, 40, b.data(), 40, 30, 40, &dx, &dy, 0));
    EXPECT_EQ(dx, -5);
    EXPECT_EQ(dy, -3);
    // Swapping the images must flip both signs. The last argument changes too, from 0 to 1, so
    // both settings are covered.
    ASSERT_TRUE(translate(b.data(), 40, 30, 40, a.data(), 40, 30, 40, &dx, &dy, 1));
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, 3);
    EXPECT_FALSE(translate(a.data(), 40, 30, 40, b.data(), 40, 30, 40, &dx, nullptr, 0));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(AnalysisPe, CannyStepEdge)
{
    auto canny = RG_FN(_rg6_CannyEdgeDetector);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(canny && lastError);
    const uint32_t w = 40, h = 20;
    std::vector<uint8_t> step(w * h), out(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) step[y * w + x] = x < 20 ? 30 : 220;
    ASSERT_TRUE(canny(step.data(), w, h, w, out.data(), w, 1.0, 0.4, 0.7, 0));
    uint32_t edges = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (out[y * w + x] == 0) {
                ++edges;
                // The step lies between column 19, the last dark one, and column 20, the first
                // light one. Either is a fair place for the edge, which is drawn as 0 in the
                // output.
                EXPECT_TRUE(x == 19 || x == 20) << x;
            }
    EXPECT_EQ(edges, h - 3);  // rows 1 .. h - 3
    EXPECT_FALSE(canny(step.data(), w, h, w, out.data(), w, 0.0, 0.4, 0.7, 0));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(AnalysisPe, Deinterlace)
{
    auto deinterlace = RG_FN(_rg6_Deinterlace);
    auto collapse = RG_FN(_rg6_DeinterlaceCollapse);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(deinterlace && collapse && lastError);
    std::vector<uint8_t> img(4 * 6);
    for (int i = 0; i < 24; ++i) img[i] = static_cast<uint8_t>(i * 9);
    auto avg = img;
    ASSERT_TRUE(deinterlace(avg.data(), 4, 6, 1, 4, 3));
    for (int r = 0; r < 6; r += 2)
        for (int c = 0; c < 4; ++c) {
            // Works from the untouched copy, since the call overwrites both rows of a pair. In
            // column 0 the first pair holds 0 and 36, so both rows become 18.
            const int want = (img[r * 4 + c] + img[(r + 1) * 4 + c]) >> 1;
            EXPECT_EQ(avg[r * 4 + c], want);
            EXPECT_EQ(avg[(r + 1) * 4 + c], want);
        }
    std::vector<uint8_t> half(4 * 3);
    ASSERT_TRUE(collapse(img.data(), 4, 6, 1, 4, half.data(), 4));
    // Row 1 of the half-height result is source row 3, unblended: its first byte is 12 x 9 = 108.
    EXPECT_EQ(half[4], img[3 * 4]);
    EXPECT_FALSE(collapse(img.data(), 4, 6, 1, 4, nullptr, 0));
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(deinterlace(img.data(), 4, 5, 1, 4, 0));
    EXPECT_EQ(lastError(), 5u);
    // Only success is checked for this mode, not the pixels it writes.
    ASSERT_TRUE(deinterlace(img.data(), 4, 6, 1, 4, 2));  // resample and blend
}

TEST_F(AnalysisPe, DeskewAngle)
{
    auto deskew = RG_FN(_rg6_FindDeskewAngleOneBit);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(deskew && lastError);
    // Rules falling one row every 20 columns: atan(1/20) = 2.86 degrees.
    const uint32_t w = 400, h = 120, stride = 50;
    std::vector<uint8_t> page(stride * h, 0);
    // One bit per pixel with the leftmost in the top bit: x = 9 sets 0x40 in byte 1. Six rules
    // start at rows 10 to 85 and drop at most 19 rows, so the lowest reaches row 104 and stays on
    // the page.
    for (uint32_t line = 10; line < 100; line += 15)
        for (uint32_t x = 0; x < w; ++x) page[(line + x / 20) * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
    double angle = 0;
    ASSERT_TRUE(deskew(page.data(), w, h, stride, &angle, 10, 5, 0xFFFFFFFFu, 0));
    EXPECT_NEAR(angle, 2.86, 0.15);
    // The same page with 12000 in place of 0xFFFFFFFF must give the same angle within the
    // tolerance.
    ASSERT_TRUE(deskew(page.data(), w, h, stride, &angle, 10, 5, w * h / 4, 0));
    EXPECT_NEAR(angle, 2.86, 0.15);
    EXPECT_FALSE(deskew(page.data(), w, h, stride, &angle, 0, 5, 0xFFFFFFFFu, 0));
    EXPECT_EQ(lastError(), 1u);
    // The angle still held about 2.86 from the call before, so 0 shows that the failure with code
    // 1 writes it.
    EXPECT_EQ(angle, 0.0);
    EXPECT_FALSE(deskew(nullptr, w, h, stride, &angle, 10, 5, 0xFFFFFFFFu, 0));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(AnalysisPe, Inpaint)
{
    auto inpaint = RG_FN(_rg6_InpaintImage);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(inpaint && lastError);
    const uint32_t w = 10, h = 8;
    std::vector<uint8_t> img(w * h * 3), mask(w * h, 0), out(img.size());
    // A horizontal ramp, equal in all three channels: column 0 is 60, and each column adds 5, up
    // to 105.
    for (uint32_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(60 + (i / 3) % w * 5);
    mask[3 * w + 4] = mask[4 * w + 4] = mask[4 * w + 5] = 255;
    for (uint32_t flags : {0u, 1u}) {
        ASSERT_TRUE(inpaint(img.data(), w, h, 3, w * 3, out.data(), w * 3, mask.data(), w, 3, flags));
        for (uint32_t p = 0; p < w * h; ++p)
            for (uint32_t c = 0; c < 3; ++c) {
                // Pixels outside the mask must be copied exactly. Masked ones may be off by 4,
                // less than the step of 5 between neighbouring columns, so a fill that ignores the
                // ramp's position fails.
                if (!mask[p]) EXPECT_EQ(out[p * 3 + c], img[p * 3 + c]);
                else EXPECT_NEAR(out[p * 3 + c], img[p * 3 + c], 4) << p;
            }
    }
    std::vector<float> flat(w * h, 0.25f), flatOut(w * h);
    // The row stride is passed as 10 for rows of 10 floats, so it counts samples and not bytes.
    ASSERT_TRUE(inpaint(flat.data(), w, h, 1, w, flatOut.data(), w, mask.data(), w, 3, 0x600));
    EXPECT_NEAR(flatOut[4 * w + 4], 0.25f, 1e-6);
    EXPECT_FALSE(inpaint(img.data(), w, h, 2, w * 3, out.data(), w * 3, mask.data(), w, 3, 0));
    EXPECT_EQ(lastError(), 5u);
    std::vector<uint8_t> none(w * h, 0);
    // A mask that marks nothing is a failure with code 1, not a plain copy; the unsupported
    // channel count above gives 5.
    EXPECT_FALSE(inpaint(img.data(), w, h, 3, w * 3, out.data(), w * 3, none.data(), w, 3, 0));
    EXPECT_EQ(lastError(), 1u);
}

TEST_F(AnalysisPe, SizesPastAnyBufferAreRefusedAtOnce)
{
    // Through the library as a host loads it: sizes whose byte counts wrap in
    // 32 or 64 bits get their codes, with a buffer of a few bytes behind them.
    auto alloc = RG_FN(_rg6_FFTAllocGrid);
    auto forward = RG_FN(_rg6_FFTTransform);
    auto inverse = RG_FN(_rg6_FFTTransformInverse);
    auto canny = RG_FN(_rg6_CannyEdgeDetector);
    auto toFloat = RG_FN(_rg6_IntegerToFloatingPoint);
    auto inpaint = RG_FN(_rg6_InpaintImage);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(alloc && forward && inverse && canny && toFloat && inpaint && lastError);
    std::vector<uint8_t> small(4096, 0);
    uint8_t* p = small.data();
    double* grid = reinterpret_cast<double*>(p);
    const uint32_t big = 0x80000000u, quarter = 0x40000000u;
    // Both sides are powers of two, so the shape is valid and only the size fails: 2^31 x 2^31
    // cells of 16 bytes is 2^66, which would wrap to 0 in 64 bits. The code is 1, while a bad
    // shape such as 6 x 8 gives 5.
    EXPECT_EQ(alloc(big, big), nullptr);
    EXPECT_EQ(lastError(), 1u);
    EXPECT_FALSE(forward(p, big, big, big, grid, 0));
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(inverse(big, big, grid));
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(canny(p, big, big, big, p, big, 1.0, 0.4, 0.8, 0));
    EXPECT_EQ(lastError(), 1u);
    // A row of 2^30 pixels with 4 channels has 2^32 samples, which is 0 in 32-bit arithmetic. A
    // stride of 16 would then look long enough, so the row length has to be worked out in a wider
    // type.
    EXPECT_FALSE(toFloat(p, quarter, 2, 4, 16, p, 16, 1.0, 0));
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(inpaint(p, quarter, 2, 4, 16, p, 16, p, 0xFFFFFFFFu, 3, 0));
    EXPECT_EQ(lastError(), 5u);
}
