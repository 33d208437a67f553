// Quarter turns, rotation by an angle, shears and the reflection effect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <cmath>
#include <cstring>
#include <vector>

#include "rastergem_core.h"
#include "rastergem_geometry.h"
#include "core/thread_state.h"
#include "geometry/rotate.h"
#include "geometry/tests/geo_test_util.h"
#include "core/rand15.h"

using namespace Rastergem;

namespace {
// Checks turns, shears and reflections by working out the expected pixels separately, from a
// mapping formula or from simpler library calls, and comparing them with what the tested call
// wrote. Destinations are often prefilled with a marker value, so pixels the call must leave alone
// can be told from written ones. Refusals are checked in two steps, the zero return and then the
// last error, which is read before another library call can replace it. The distortion test also
// depends on per-thread state, the transform list and the random generator, so the order of its
// seeding, swapping and clearing matters.
constexpr double kPi = 3.141592653589793;
// Pixels are packed with the leftmost in the highest bit. With stride 2, pixel (9, 1) is in byte 1
// * 2 + 1 = 3, shifted right by 7 - 1 = 6.
inline bool BitAt(const std::vector<uint8_t>& b, uint32_t stride, uint32_t x, uint32_t y)
{
    return (b[y * stride + x / 8] >> (7 - x % 8)) & 1;
}
}  // namespace

// The table pins sizes that plain geometry would not predict: 100 x 50 turned by kPi / 2 gives 50
// x 100, but by 3 * kPi / 2 it gives 51 x 101. Callers therefore have to size buffers from the
// returned values, not from their own trigonometry.
TEST(RotatedSize, CaseTable)
{
    struct Case {
        double angle;
        uint32_t w, h, rw, rh;
    } cases[] = {
        {0, 640, 480, 641, 481}, {0, 100, 100, 100, 100}, {kPi / 2, 640, 480, 481, 641}, {1.0, 1, 1, 1, 1},
        {kPi / 2, 100, 50, 50, 100}, {kPi, 100, 50, 100, 50}, {-kPi / 2, 100, 50, 50, 100},
        {3 * kPi / 2, 100, 50, 51, 101}, {-kPi, 100, 50, 101, 51},
    };
    for (const Case& c : cases) {
        uint32_t rw = 0, rh = 0;
        EXPECT_EQ(_rg6_GetRotatedPixelSize(c.angle, c.w, c.h, &rw, &rh), 1u);
        EXPECT_EQ(rw, c.rw) << c.angle << " " << c.w;
        EXPECT_EQ(rh, c.rh) << c.angle << " " << c.w;
    }
    // The count is rotated width times channels times rotated height, so it uses the 641 x 481
    // result from the table and not 640 x 480.
    EXPECT_EQ(_rg6_GetRotatedBufComponents(0, 640, 480, 3), 641u * 3 * 481);
    // A count beyond 32 bits is refused rather than wrapped.
    EXPECT_EQ(_rg6_GetRotatedBufComponents(0.3, 60000, 60000, 4), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(QuickRotate, TurnsOfEveryType)
{
    // a b c / d e f
    const std::vector<uint8_t> img = {'a', 'b', 'c', 'd', 'e', 'f'};
    // Code 0 turns clockwise, giving the rows da, eb, fc; code 1 is a half turn; code 2 turns
    // counterclockwise, giving cf, be, ad.
    const char* want[3] = {"daebfc", "fedcba", "cfbead"};
    for (uint32_t code = 0; code < 3; ++code) {
        std::vector<uint8_t> out(6, 0);
        // A half turn keeps rows of three pixels, while a quarter turn of this 3 x 2 image makes
        // rows of two.
        const uint32_t ds = code == 1 ? 3 : 2;
        ASSERT_EQ(_rg6_QuickRotateImage(img.data(), 3, 2, 3, out.data(), ds, code, 1, 0), 1u);
        EXPECT_EQ(std::string(out.begin(), out.end()), want[code]) << code;
    }
    std::vector<uint8_t> out(6);
    EXPECT_EQ(_rg6_QuickRotateImage(img.data(), 3, 2, 3, out.data(), 2, 3, 1, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Four quarter turns restore floats and doubles bit for bit.
    std::vector<double> d = geotest::Noise<double>(7 * 5 * 2, 3, 1e9);
    // Negative zero compares equal to positive zero, so only the memcmp below would notice a lost
    // sign bit.
    d[3] = -0.0;
    std::vector<double> a = d, b(d.size());
    uint32_t w = 7, h = 5;
    for (int i = 0; i < 4; ++i) {
        // Strides count elements, not bytes: w * 2 is two channels of double per pixel. The output
        // is h pixels wide, hence h * 2, and the swaps make this output the next round's input.
        ASSERT_EQ(_rg6_QuickRotateImage(a.data(), w, h, w * 2, b.data(), h * 2, 0, 2, 0x400), 1u);
        std::swap(a, b);
        std::swap(w, h);
    }
    EXPECT_EQ(std::memcmp(a.data(), d.data(), d.size() * sizeof(double)), 0);
    std::vector<uint16_t> u = geotest::Noise<uint16_t>(7 * 5 * 3, 4, 65535), u2 = u;
    // Code 1 is its own inverse, so two in-place half turns must give the original samples back.
    ASSERT_EQ(_rg6_QuickRotateImageInPlace(u2.data(), 7, 5, 1, 3, 0x200), 1u);
    ASSERT_EQ(_rg6_QuickRotateImageInPlace(u2.data(), 7, 5, 1, 3, 0x200), 1u);
    EXPECT_EQ(u2, u);
}

// Tiled turns against the pixel-by-pixel mapping: sizes across several tiles
// and ragged edges, padded strides, every channel count and sample size.
template <class T>
void CheckTurnsAgainstMapping(uint32_t flags)
{
    const uint32_t sizes[][2] = {{1, 1}, {1, 70}, {70, 1}, {129, 67}, {33, 200}};
    for (uint32_t ch = 1; ch <= 5; ++ch)
        for (const auto& sz : sizes)
            for (uint32_t rot = 0; rot < 3; ++rot) {
                const uint32_t w = sz[0], h = sz[1];
                // Source rows carry 3 spare elements and destination rows 5, so code that assumed
                // packed rows, or mixed up the two strides, would read or write in the wrong
                // place.
                const uint32_t ss = w * ch + 3;
                const uint32_t ow = rot == 1 ? w : h, oh = rot == 1 ? h : w, ds = ow * ch + 5;
                const std::vector<T> src = geotest::Noise<T>(size_t(ss) * h, w * 31 + ch, 60000);
                // The expected image starts as a copy of the prefilled output, so its row padding
                // stays 7 and a write into the padding fails the comparison too.
                std::vector<T> out(size_t(ds) * oh, T(7)), want(out);
                for (uint32_t y = 0; y < h; ++y)
                    for (uint32_t x = 0; x < w; ++x) {
                        // Gives the destination of source pixel (x, y). For a clockwise turn of a
                        // 3 x 2 image, (0, 0) goes to column 2 - 1 - 0 = 1 of row 0, which is
                        // where 'a' stands in "da".
                        const uint32_t col = rot == 0 ? h - 1 - y : rot == 1 ? w - 1 - x : y;
                        const uint32_t row = rot == 0 ? x : rot == 1 ? h - 1 - y : w - 1 - x;
                        for (uint32_t c = 0; c < ch; ++c)
                            want[size_t(row) * ds + size_t(col) * ch + c] = src[size_t(y) * ss + size_t(x) * ch + c];
                    }
                ASSERT_EQ(_rg6_QuickRotateImage(src.data(), w, h, ss, out.data(), ds, rot, ch, flags), 1u);
                EXPECT_EQ(out, want) << "ch " << ch << " size " << w << "x" << h << " turn " << rot;
            }
}

TEST(QuickRotate, TilesMatchThePixelMapping)
{
    // The flag has to match the template type: 0 goes with 8-bit samples, 0x200 with 16-bit and
    // 0x400 with double.
    CheckTurnsAgainstMapping<uint8_t>(0);
    CheckTurnsAgainstMapping<uint16_t>(0x200);
    CheckTurnsAgainstMapping<double>(0x400);
}

TEST(QuickRotate, InPlaceLeavesPackedRows)
{
    const std::vector<uint8_t> rgb = geotest::Noise<uint8_t>(3 * 2 * 3, 5);
    std::vector<uint8_t> in = rgb, out(18);
    // The 3 x 2 image becomes 2 x 3 in the same 18 bytes, so its rows shrink from 9 to 6 bytes.
    // The out-of-place call with a destination stride of 6 supplies the expected layout.
    ASSERT_EQ(_rg6_QuickRotateImageInPlace(in.data(), 3, 2, 0, 3, 0), 1u);
    ASSERT_EQ(_rg6_QuickRotateImage(rgb.data(), 3, 2, 9, out.data(), 6, 0, 3, 0), 1u);
    EXPECT_EQ(in, out);
    EXPECT_EQ(_rg6_QuickRotateImageInPlace(in.data(), 3, 2, 5, 3, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(QuickRotate, OneBitImages)
{
    const uint32_t w = 13, h = 20, ss = 2;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(ss * h, 6);
    // Code 4 must behave as code 0 does; the check below looks at the low two bits alone to choose
    // the direction.
    for (uint32_t code : {0u, 2u, 4u}) {
        // The turned image is 20 pixels wide, which needs three bytes a row, against two for the
        // 13-pixel source.
        const uint32_t ds = 3;
        std::vector<uint8_t> dst(ds * w, 0);
        ASSERT_EQ(_rg6_QuickRotate1Bit(src.data(), w, h, ss, dst.data(), ds, code), 1u);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const bool cw = (code & 3) == 0;
                ASSERT_EQ(BitAt(dst, ds, cw ? h - 1 - y : y, cw ? x : w - 1 - x), BitAt(src, ss, x, y)) << code;
            }
    }
    // Rows of 13 pixels leave 16 - 13 = 3 unused bits. Starting from 0xFF shows that the half turn
    // clears them instead of leaving them as they were.
    std::vector<uint8_t> half(ss * h, 0xFF);
    ASSERT_EQ(_rg6_QuickRotate1Bit(src.data(), w, h, ss, half.data(), ss, 1), 1u);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(BitAt(half, ss, w - 1 - x, h - 1 - y), BitAt(src, ss, x, y));
        EXPECT_EQ(half[y * ss + 1] & 7, 0) << "the row ends with three clear bits";
    }
    // Plants an error first, to show that the call with code 7 returns 0 and yet resets the last
    // error to 0. For this code the return value is the sole sign of failure.
    _rg6_SetLastError(9, "x");
    EXPECT_EQ(_rg6_QuickRotate1Bit(src.data(), w, h, ss, half.data(), ss, 7), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    // Passing the source as its own destination is refused with error 5; the quarter turn here has
    // no in-place form.
    EXPECT_EQ(_rg6_QuickRotate1Bit(src.data(), w, h, ss, const_cast<uint8_t*>(src.data()), ss, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(RotateImage, RightAnglesAndAngleZeroAreExact)
{
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(100 * 50 * 3, 7);
    for (uint32_t mode : {0u, 1u, 2u}) {
        std::vector<uint8_t> out(100 * 50 * 3, 1);
        ASSERT_EQ(_rg6_RotateImage(src.data(), 100, 50, 3, 300, out.data(), 300, nullptr, 0, 0.0, mode | 0x100000), 1u);
        EXPECT_EQ(out, src) << mode;
    }
    // The two buffers start with different contents, 1 and 0, so a pixel that both calls skipped
    // would show up as a difference. Equality also fixes the direction: a positive angle of kPi /
    // 2 is the clockwise code 0.
    std::vector<uint8_t> turned(50 * 100 * 3, 1), quick(50 * 100 * 3);
    ASSERT_EQ(_rg6_RotateImage(src.data(), 100, 50, 3, 300, turned.data(), 150, nullptr, 0, kPi / 2, 0), 1u);
    ASSERT_EQ(_rg6_QuickRotateImage(src.data(), 100, 50, 300, quick.data(), 150, 0, 3, 0), 1u);
    EXPECT_EQ(turned, quick);
}

TEST(RotateImage, RefusalsAndPrefilledCorners)
{
    std::vector<uint8_t> src(20 * 20 * 4, 200), dst(40 * 40 * 4, 7);
    struct Case {
        uint32_t ch, flags;
        // These are mode 3, two 8-bit channels, and one channel without a palette in modes 2 and
        // 1.
        const void* palette;
    } bad[] = {{3, 3, nullptr}, {2, 0, nullptr}, {1, 2, nullptr}, {1, 1, nullptr}};
    for (const Case& c : bad) {
        EXPECT_EQ(_rg6_RotateImage(src.data(), 20, 20, c.ch, 80, dst.data(), 160, c.palette, 0, 0.5, c.flags), 0u);
        EXPECT_EQ(_rg6_GetLastError(), 5u) << c.ch << " " << c.flags;
    }
    // The same one-channel, palette-free call that was refused in mode 2 succeeds once flag 4 is
    // added.
    EXPECT_EQ(_rg6_RotateImage(src.data(), 20, 20, 1, 80, dst.data(), 160, nullptr, 0, 0.5, 2 | 4), 1u);
    uint32_t rw = 0, rh = 0;
    // The turned bounds are about 20 * (0.878 + 0.479) = 27.1 pixels a side, so they fit the 40 x
    // 40 destination. The size is needed to find the far corner and the centre.
    _rg6_GetRotatedPixelSize(0.5, 20, 20, &rw, &rh);
    for (uint32_t mode : {0u, 1u, 2u}) {
        std::fill(dst.begin(), dst.end(), 7);
        ASSERT_EQ(_rg6_RotateImage(src.data(), 20, 20, 4, 80, dst.data(), 160, nullptr, 0, 0.5, mode), 1u);
        EXPECT_EQ(dst[0], 7) << "top-left corner keeps the caller's fill, mode " << mode;
        EXPECT_EQ(dst[(size_t(rh) - 1) * 160 + (rw - 1) * 4], 7);
        // The source is 200 throughout, so whichever mode samples it, the centre must come out as
        // exactly 200.
        EXPECT_EQ(dst[(rh / 2) * 160 + (rw / 2) * 4], 200) << mode;
    }
}

TEST(RotateImage, PaletteImagesStayIndices)
{
    // Entry 3 is the caller's fill: the source never holds it.
    RGBQuad palette[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}, {0, 255, 0, 0}};
    std::vector<uint8_t> src(16 * 16);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i % 3);
    std::vector<uint8_t> dst(32 * 32, 3);
    ASSERT_EQ(_rg6_RotateImage(src.data(), 16, 16, 1, 16, dst.data(), 32, palette, 4, 0.4, 1), 1u);
    size_t fromSource = 0;
    for (uint8_t v : dst) {
        // The output has to remain palette indices; a blend of colour values written straight into
        // it could exceed the four entries.
        ASSERT_LT(v, 4);
        fromSource += v != 3;
    }
    EXPECT_GT(fromSource, 200u) << "the turned picture covers most of 16 x 16 pixels";
    EXPECT_EQ(dst[0], 3) << "outside the turned picture";

    // A quarter turn samples exact source pixels: output (i, j) is source (j, 15 - i).
    std::fill(dst.begin(), dst.end(), 3);
    ASSERT_EQ(_rg6_RotateImage(src.data(), 16, 16, 1, 16, dst.data(), 32, palette, 4, 1.5707963267948966, 1), 1u);
    for (uint32_t j = 0; j < 32; ++j)
        for (uint32_t i = 0; i < 32; ++i)
            ASSERT_EQ(dst[j * 32 + i], i < 16 && j < 16 ? src[(15 - i) * 16 + j] : 3) << i << "," << j;
}

// Runs the same rotation twice, with flag 0x100000 for the reference and without it for the pooled
// run, and requires identical bytes. The type argument must match T, as nothing here checks the
// pairing.
template <class T>
void ExpectRotatePooledEqualsSingle(uint32_t type, uint32_t ch)
{
    // Kept as a named local so that it lives through both calls in every mode.
    geotest::ThreadsPerJob four(4);
    const std::vector<T> src = geotest::Noise<T>(60 * 45 * ch, 8, std::is_integral_v<T> ? (sizeof(T) == 1 ? 255 : 65535) : 1.0);
    uint32_t rw = 0, rh = 0;
    _rg6_GetRotatedPixelSize(0.3, 60, 45, &rw, &rh);
    for (uint32_t mode : {0u, 1u, 2u}) {
        // Both outputs start with the same fill, so pixels outside the turned picture, which the
        // calls leave alone, also compare equal.
        std::vector<T> one(size_t(rw) * rh * ch, T(3)), pooled = one;
        // Flag 4 is needed because the one-channel cases pass no palette and would otherwise be
        // refused in modes 1 and 2.
        ASSERT_EQ(_rg6_RotateImage(src.data(), 60, 45, ch, 60 * ch, one.data(), rw * ch, nullptr, 0, 0.3, mode | type | 4 | 0x100000), 1u);
        ASSERT_EQ(_rg6_RotateImage(src.data(), 60, 45, ch, 60 * ch, pooled.data(), rw * ch, nullptr, 0, 0.3, mode | type | 4), 1u);
        EXPECT_EQ(std::memcmp(one.data(), pooled.data(), one.size() * sizeof(T)), 0) << mode;
    }
}

TEST(RotateImage, PooledBandsEqualSingleThreaded)
{
    ExpectRotatePooledEqualsSingle<uint8_t>(0, 3);
    ExpectRotatePooledEqualsSingle<uint8_t>(0, 1);
    ExpectRotatePooledEqualsSingle<uint16_t>(0x200, 2);
    ExpectRotatePooledEqualsSingle<float>(0x600, 3);
    ExpectRotatePooledEqualsSingle<double>(0x400, 1);
    geotest::ThreadsPerJob four(4);
    const std::vector<uint8_t> bits = geotest::Noise<uint8_t>(8 * 60, 9);
    uint32_t rw = 0, rh = 0;
    _rg6_GetRotatedPixelSize(0.7, 64, 60, &rw, &rh);
    for (uint32_t fast : {0u, 1u}) {
        // The one-bit stride is the turned width rounded up to whole bytes. The shared 0x55 fill
        // makes bits that neither run writes compare equal.
        std::vector<uint8_t> a((rw + 7) / 8 * rh, 0x55), b = a;
        ASSERT_EQ(_rg6_RotateOneBitImage(bits.data(), 64, 60, 8, a.data(), (rw + 7) / 8, 0.7, fast | 0x100000), 1u);
        ASSERT_EQ(_rg6_RotateOneBitImage(bits.data(), 64, 60, 8, b.data(), (rw + 7) / 8, 0.7, fast), 1u);
        EXPECT_EQ(a, b) << fast;
    }
}

TEST(RotateImage, OneBitSmoothedCopiesAtAngleZero)
{
    const std::vector<uint8_t> src = {0x80, 0x80};
    std::vector<uint8_t> dst(2, 0xFF);
    ASSERT_EQ(_rg6_RotateOneBitImage(src.data(), 2, 2, 1, dst.data(), 1, 0.0, 0), 1u);
    // Just the top two bits are pixels of this two-wide image. The second must be 0 although the
    // destination began as 0xFF, so the copy has to write clear pixels as well as set ones.
    EXPECT_EQ(dst[0] & 0xC0, 0x80);
}

TEST(Shear, FastAndSmoothForms)
{
    const std::vector<uint8_t> rgb = geotest::Noise<uint8_t>(4 * 2 * 3, 10);
    // Colour bytes are taken from the low end, so the three channels receive 0x10, 0x20 and 0x30.
    const uint32_t bg = 0x00302010;
    for (int s : {2, -2}) {
        std::vector<uint8_t> out(6 * 2 * 3, 0);
        ASSERT_EQ(_rg6_ShearImageX(rgb.data(), 4, 2, 3, 12, out.data(), s, 18, bg, 1, nullptr, 0), 1u);
        // Left edge of the picture in each row. With shear 2 over two rows, row 0 moves by 2 and
        // row 1 by 1; with -2, row 0 stays and row 1 moves by 1. The destination is 4 + 2 = 6
        // pixels wide for either sign.
        const int at[2] = {s > 0 ? 2 : 0, 1};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x)
                for (int c = 0; c < 3; ++c) {
                    const bool covered = x >= at[y] && x < at[y] + 4;
                    const uint8_t want = covered ? rgb[y * 12 + (x - at[y]) * 3 + c] : uint8_t(bg >> (8 * c));
                    ASSERT_EQ(out[y * 18 + x * 3 + c], want) << s << " " << x << "," << y;
                }
    }
    // Zero shear copies in both forms and both directions.
    for (uint32_t whole : {0u, 1u}) {
        std::vector<uint8_t> out(24);
        ASSERT_EQ(_rg6_ShearImageX(rgb.data(), 4, 2, 3, 12, out.data(), 0, 12, bg, whole, nullptr, 0), 1u);
        EXPECT_EQ(out, rgb);
        ASSERT_EQ(_rg6_ShearImageY(rgb.data(), 4, 2, 3, 12, out.data(), 0, 12, bg, whole, nullptr, 0), 1u);
        EXPECT_EQ(out, rgb);
    }
    // Smooth form: row 1 moves by (2 - 1) x 5 / 2 = 2.5, so its pixel 2 is half background, half pixel 0.
    std::vector<uint8_t> grey(2 * 2 * 3, 200), out(7 * 2 * 3);
    ASSERT_EQ(_rg6_ShearImageX(grey.data(), 2, 2, 3, 6, out.data(), 5, 21, 0, 0, nullptr, 0), 1u);
    EXPECT_EQ(out[21 + 2 * 3], 100);
    // Row 1 covers 2.5 to 4.5, so pixel 3 is half source pixel 0 and half source pixel 1, both
    // 200.
    EXPECT_EQ(out[21 + 3 * 3], 200);
    EXPECT_EQ(out[21], 0);
    EXPECT_EQ(_rg6_ShearImageX(grey.data(), 2, 2, 1, 6, out.data(), 5, 21, 0, 0, nullptr, 0), 0u) << "no palette";
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // 100 x 50 with shear -10: a 110 x 50 destination, background outside.
    std::vector<uint8_t> big(100 * 50 * 4, 255), dst(110 * 50 * 4, 0);
    ASSERT_EQ(_rg6_ShearImageX(big.data(), 100, 50, 4, 400, dst.data(), -10, 440, 0x01020304, 0, nullptr, 0), 1u);
    EXPECT_EQ(dst[109 * 4], 4) << "row 0 does not move, its right end stays background";
    // Row 49 moves by 49 * 10 / 50 = 9.8 pixels, so its left end is background, whose low byte is
    // 4.
    EXPECT_EQ(dst[49 * 440 + 0], 4);
}

TEST(Shear, OneBit)
{
    const std::vector<uint8_t> src = {0xF0, 0xF0};  // 4 set pixels of 4, two rows
    std::vector<uint8_t> out(2, 0);
    // Row 0 moves by two bits, 0xF0 to 0x3C, and row 1 by one, 0xF0 to 0x78, with clear bits
    // filling the gap.
    ASSERT_EQ(_rg6_ShearOneBitX(src.data(), 4, 2, 1, out.data(), 2, 1, 0), 1u);
    EXPECT_EQ(out[0], 0x3C);
    EXPECT_EQ(out[1], 0x78);
    std::vector<uint8_t> col(4, 0);
    // The vertical form needs 2 + 2 = 4 destination rows for a shear of 2.
    ASSERT_EQ(_rg6_ShearOneBitY(src.data(), 4, 2, 1, col.data(), 2, 1, 1), 1u);
    EXPECT_EQ(col[0] & 0xF0, 0xF0) << "fill bit set above the moved columns";
}

TEST(Reflect, FadeAndRefusals)
{
    const uint32_t w = 4, h = 6, R = 8;
    // A constant source looks the same after resizing and flipping, which leaves the fade as the
    // one effect to check. The destination has a spare row to catch writes past the end.
    std::vector<uint8_t> src(w * h * 3, 100), dst(w * (h + R + 1) * 3, 9);
    ASSERT_EQ(_rg6_ReflectImage(src.data(), w, h, 3, w * 3, dst.data(), w * 3, h, R, 0.0, 1.0, 0x00FFFFFF, 0, 0, 0, 0), 1u);
    for (uint32_t i = 0; i < R; ++i) {
        // The weight is truncated, not rounded. For i = 4, m is 127 and the result is (100 * 128 +
        // 255 * 127) / 255 = 177.
        const uint32_t m = uint32_t(255.0 * i / R);
        EXPECT_EQ(dst[(h + i) * w * 3], (100 * (255 - m) + 255 * m) / 255) << i;
    }
    EXPECT_EQ(dst[(h + R) * w * 3], 9) << "rows below the reflection are not written";
    // The reflection line may equal the image height, as above, but not exceed it.
    EXPECT_EQ(_rg6_ReflectImage(src.data(), w, h, 3, w * 3, dst.data(), w * 3, h + 1, R, 0, 1, 0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

// The rippled reflection is the composition of a Perlin displacement of strength
// 20 x min(distortion, 1), the bicubic clamped pass with the colour as background,
// the Lanczos resize, the flip and the fade; the thread's own transforms stay.
TEST(Reflect, DistortionComposesThePerlinPassAndKeepsTheThreadsTransforms)
{
    const uint32_t w = 31, h = 20, L = 14, R = 9;
    std::vector<uint8_t> src(w * h * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + (i / 93) * 13);
    const uint32_t colour = 0x00336699;
    _rg6_ClearAllTransforms();
    // Gives the thread a transform of its own, so that losing it, or applying it to the
    // reflection, would be noticed.
    ASSERT_EQ(_rg6_AddOffsetTransform(w, h, 2, 1, 0), 1u);
    for (double distortion : {0.4, 3.0}) {
        std::vector<uint8_t> dst(w * (L + R) * 3, 0);
        // The displacement draws on the generator, so the call and the manual steps must both
        // start from seed 77 to ripple alike.
        Rastergem::SeedRand15(77);
        ASSERT_EQ(_rg6_ReflectImage(src.data(), w, h, 3, w * 3, dst.data(), w * 3, L, R, 0.0, 1.0, colour, 0,
                                    distortion, 6, 1), 1u);
        EXPECT_EQ(_rg6_GetLastError(), 0u);
        ASSERT_EQ(Rastergem::GetThreadState()->transforms.size(), 1u) << "the thread's own list comes back";

        // The same steps by hand, from the same generator state.
        std::vector<std::unique_ptr<Rastergem::CRGImgTransform::CXFormer>> mine;
        // Moves the thread's transform aside without destroying it, so the manual pass runs with
        // the displacement alone.
        mine.swap(Rastergem::GetThreadState()->transforms);
        Rastergem::SeedRand15(77);
        // Distortion 0.4 gives strength 8, while 3.0 is capped at 20.
        ASSERT_EQ(_rg6_AddPerlinDisplacementTransform(w, h, 20 * std::min(distortion, 1.0), 6, 6), 1u);
        std::vector<uint8_t> rippled(w * h * 3), refl(w * R * 3);
        const uint8_t bg[3] = {0x99, 0x66, 0x33};
        ASSERT_EQ(_rg6_TransformProcess(src.data(), w, h, 3, w * 3, rippled.data(), w * 3, 10, bg, 0), 1u);
        // Clearing has to come before the swap back; done afterwards, it would destroy the offset
        // transform being preserved.
        _rg6_ClearAllTransforms();
        mine.swap(Rastergem::GetThreadState()->transforms);
        // The whole image is rippled, but just the L rows above the line are resized to R.
        ASSERT_EQ(_rg6_ResizeImage(rippled.data(), w, L, w * 3, refl.data(), w, R, w * 3, 3, 8, 0), 1u);
        EXPECT_NE(rippled, src) << "the pass moved pixels";
        for (uint32_t i = 0; i < R; ++i) {
            const uint32_t m = uint32_t(255.0 * i / R);
            // Reading rows from the bottom up does the flip: i = 0 takes row 8 of the nine.
            const uint8_t* row = &refl[(R - 1 - i) * w * 3];
            for (uint32_t x = 0; x < w * 3; ++x)
                ASSERT_EQ(dst[(L + i) * w * 3 + x], (row[x] * (255 - m) + bg[x % 3] * m) / 255) << distortion << " " << i;
        }
        // The rows above the line are the plain source, not its rippled copy.
        EXPECT_TRUE(std::equal(src.begin(), src.begin() + L * w * 3, dst.begin()));
    }
    // A scale of 0 refuses the displacement: the pass runs with an empty list and copies.
    std::vector<uint8_t> a(w * (L + R) * 3), b(a.size());
    ASSERT_EQ(_rg6_ReflectImage(src.data(), w, h, 3, w * 3, a.data(), w * 3, L, R, 0, 1, colour, 0, 0.5, 0, 1), 1u);
    ASSERT_EQ(_rg6_ReflectImage(src.data(), w, h, 3, w * 3, b.data(), w * 3, L, R, 0, 1, colour, 0, 0.5, 0, 0), 1u);
    EXPECT_EQ(a, b);
    // The list belongs to the thread, so a leftover offset would reach later tests run on it.
    _rg6_ClearAllTransforms();
}

// Without distortion the reflection is the library's own steps: the rows above
// the line resized by method 8 to the reflection's height, flipped, then faded
// toward the colour row by row (linear, S-curve and quarter-sine shapes).
TEST(Reflect, WithoutDistortionComposesResizeFlipAndFade)
{
    const uint32_t w = 9, h = 7, ss = w * 3 + 2, ds = w * 3 + 1, line = 5, R = 11;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(size_t(ss) * h, 21);
    const uint32_t colour = 0x00205080;
    const uint8_t rgb[3] = {0x80, 0x50, 0x20};
    for (uint32_t shape : {0u, 1u, 2u})
        for (auto [fs, fe] : {std::pair<double, double>{0.2, 0.7}, {0.0, 1.0}}) {
            std::vector<uint8_t> dst(size_t(ds) * (line + R), 3);
            ASSERT_EQ(_rg6_ReflectImage(src.data(), w, h, 3, ss, dst.data(), ds, line, R, fs, fe, colour, shape, 0,
                                        0, 0),
                      1u);
            std::vector<uint8_t> refl(size_t(w) * 3 * R, 0);
            ASSERT_TRUE(_rg6_ResizeImage(src.data(), w, line, ss, refl.data(), w, R, w * 3, 3, 8, 0));
            // The flip comes before the fade, so the fade grows with distance from the line and
            // not from the far edge.
            ASSERT_TRUE(_rg6_VerticalFlipImage(refl.data(), w * 3, R));
            // The fade start lies at or above the reflection's first row. With fs = 0.2 and fe =
            // 0.7, it runs from -2.2 to 7.7, so row 0 already has t = 2.2 / 9.9 = 0.222 and a
            // linear weight of 56, and rows 8 to 10 are pure colour.
            const double start = -(R * fs), end = R * fe, pi = 3.141592653589793;
            for (uint32_t i = 0; i < R; ++i) {
                const double t = (i - start) / (end - start);
                const double f = i < start ? 0 : i >= end ? 1
                                 : shape == 1         ? std::sin((t - 0.5) * pi) * 0.5 + 0.5
                                 : shape == 2         ? std::sin(t * pi / 2)
                                                      : t;
                const uint32_t m = uint32_t(std::trunc(255 * f));
                for (uint32_t x = 0; x < w * 3; ++x) {
                    // The two weights add up to 255, so the blend stays within a byte; the integer
                    // division drops the remainder.
                    const uint32_t want = (refl[i * w * 3 + x] * (255 - m) + rgb[x % 3] * m) / 255;
                    ASSERT_EQ(dst[(line + i) * ds + x], want) << "shape " << shape << " row " << i << " byte " << x;
                }
            }
            for (uint32_t y = 0; y < line; ++y)
                ASSERT_EQ(std::memcmp(&dst[y * ds], &src[y * ss], w * 3), 0) << "row " << y << " above the line";
        }
}
