// Point, palette and cell effects: the documented edge values, the guards, progress,
// and duotone, tint, mosaic and halftone as the composition of the library's own
// engines called step by step. Bulk arithmetic is image_effects_check.py's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_ops.h"
#include "colour/hsv.h"
#include "colour/palette.h"
#include "colour/tests/log_check.h"
#include "compositing/point_effects.h"
#include "compositing/tests/compositing_test_util.h"
#include "geometry/resize.h"
#include "rastergem_colour.h"
#include "rastergem_core.h"
#include "rastergem_effects.h"

using namespace Rastergem;
using namespace comptest;
using CRGColorConversion::Conv_HSV_dbl_To_RGB_dbl;
using CRGColorConversion::Conv_RGB_dbl_To_HSV_dbl;

namespace {

TEST(PointEffects, PosterizeSolarizeInvertEdgeValues)
{
    uint8_t px[8] = {127, 128, 0, 9, 255, 126, 3, 77};
    // The threshold lies between 127 and 128: 127, 126 and 3 go to 0, while 128 and 255 go to 255.
    // The fourth bytes, 9 and 77, would both become 0 if they were treated as colour.
    ASSERT_TRUE(_rg6_PosterizeImage(px, 2, 1, 4, 8, 0));
    EXPECT_EQ(Bytes(px, px + 8), (Bytes{0, 255, 0, 9, 255, 0, 0, 77}));  // alpha kept
    uint8_t one[3] = {128, 127, 200};
    ASSERT_TRUE(_rg6_PosterizeImage(one, 1, 1, 3, 3, 0));
    EXPECT_EQ(Bytes(one, one + 3), (Bytes{255, 0, 255}));

    uint8_t s[8] = {126, 127, 128, 10, 255, 0, 1, 200};
    // Values from 127 up are replaced by 255 - v, so 127 and 128 change places, 255 falls to 0,
    // and 126 and 1 stay. The alpha of 200 would turn into 55 if it were processed.
    ASSERT_TRUE(_rg6_SolarizeImage(s, 2, 1, 4, 8, 1));
    EXPECT_EQ(Bytes(s, s + 8), (Bytes{126, 128, 127, 10, 0, 0, 1, 200}));
    uint8_t s3[3] = {200, 127, 255};
    ASSERT_TRUE(_rg6_SolarizeImage(s3, 1, 1, 3, 3, 1));  // bit 0 means nothing on 3 channels
    EXPECT_EQ(Bytes(s3, s3 + 3), (Bytes{55, 128, 0}));

    uint8_t inv[3] = {1, 2, 3};
    // Unlike solarize, invert refuses flag 1 on three channels, and it must do so before changing
    // a byte.
    EXPECT_FALSE(_rg6_InvertImage(inv, 1, 1, 3, 3, 1));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(Bytes(inv, inv + 3), (Bytes{1, 2, 3}));
}

TEST(PointEffects, BadParametersGiveTheirCodes)
{
    uint8_t img[64] = {};
    char text[64];
    // Each call, then the code it recorded under its own name.
    auto expect = [](RGBOOL ok, uint32_t code, const char* name) {
        // The library call runs while the lambda's arguments are evaluated, so the last error and
        // last log entry still belong to it here. Another library call placed ahead of these
        // checks could replace them.
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(_rg6_GetLastError(), code) << name;
        EXPECT_TRUE(LastLogNames(name)) << name;
    };
    expect(_rg6_PosterizeImage(nullptr, 2, 2, 3, 6, 0), 5, "rg6_PosterizeImage");
    expect(_rg6_PosterizeImage(img, 2, 2, 2, 6, 0), 5, "rg6_PosterizeImage");
    // A zero width gives code 1 here, while the same mistake in _rg6_TintGrayscale below gives 5.
    // The codes belong to each function and can't be carried over.
    expect(_rg6_PosterizeImage(img, 0, 2, 3, 6, 0), 1, "rg6_PosterizeImage");
    expect(_rg6_PosterizeImage(img, 2, 2, 3, 5, 0), 5, "rg6_PosterizeImage");  // rows shorter than their pixels
    expect(_rg6_SolarizeImage(img, 2, 2, 1, 2, 0), 5, "rg6_SolarizeImage");
    expect(_rg6_SolarizeImage(nullptr, 2, 2, 3, 6, 0), 5, "rg6_SolarizeImage");
    expect(_rg6_DuotoneImage(img, 2, 2, 5, 10, 0xFF, 0), 5, "rg6_DuotoneImage");
    expect(_rg6_TintGrayscale(img, 0, 2, 2, img + 8, 3, 6, 0, 0), 5, "rg6_TintGrayscale");
    expect(_rg6_TintGrayscale(img, 2, 2, 2, nullptr, 3, 6, 0, 0), 5, "rg6_TintGrayscale");
    // The destination pixel size is 2, but a tinted pixel takes three bytes, so neighbours would
    // overwrite each other.
    expect(_rg6_TintGrayscale(img, 2, 2, 2, img + 8, 2, 6, 0, 0), 5, "rg6_TintGrayscale");  // pixels would overlap
    expect(_rg6_ASCIIizeGrayscaleImage(img, 4, 4, 4, nullptr, 2, 2, nullptr, 0), 5, "rg6_ASCIIizeGrayscaleImage");
    expect(_rg6_ASCIIizeGrayscaleImage(img, 4, 4, 4, text, 0, 2, nullptr, 0), 5, "rg6_ASCIIizeGrayscaleImage");
    expect(_rg6_ASCIIizeGrayscaleImage(img, 4, 4, 4, text, 2, 0, nullptr, 0), 5, "rg6_ASCIIizeGrayscaleImage");
    expect(_rg6_ASCIIizeGrayscaleImage(img, 4, 4, 4, text, 2, 2, "", 0), 5, "rg6_ASCIIizeGrayscaleImage");
    expect(_rg6_MosaicImage(img, 4, 4, 3, 12, 0), 5, "rg6_MosaicImage");
    expect(_rg6_MosaicImage(img, 4, 4, 2, 12, 2), 5, "rg6_MosaicImage");
    // Cells larger than the image get code 1, not 5: 4 / 5 leaves no whole cell in either
    // direction. Halftone answers the same way below.
    expect(_rg6_MosaicImage(img, 4, 4, 3, 12, 5), 1, "rg6_MosaicImage");
    expect(_rg6_HalftoneImage(img, 4, 4, 3, 12, 0, 0), 5, "rg6_HalftoneImage");
    // The stride of 16 is right for four channels, so it is the channel count itself that halftone
    // refuses.
    expect(_rg6_HalftoneImage(img, 4, 4, 4, 16, 2, 0), 5, "rg6_HalftoneImage");
    expect(_rg6_HalftoneImage(img, 4, 4, 3, 12, 5, 0), 1, "rg6_HalftoneImage");
    expect(_rg6_HalftoneImage(nullptr, 4, 4, 3, 12, 2, 0), 5, "rg6_HalftoneImage");
    // Sizes near 2^31 with a small buffer are refused by the row check before any read.
    EXPECT_FALSE(_rg6_PosterizeImage(img, 0x7FFFFFFF, 2, 3, 6, 0));
    // A row of 0x7FFFFFFF three-byte pixels needs 6,442,450,941 bytes, more than 32 bits hold,
    // against a stride of 6.
    EXPECT_FALSE(_rg6_MosaicImage(img, 0x7FFFFFFF, 2, 3, 6, 4));
}

TEST(PointEffects, DuotoneIsTheHsvConvertersComposed)
{
    Bytes img = Noise(3 * 17 * 5 * 4 / 3, 7);
    img.resize(4 * 17 * 5);
    img[0] = img[1] = img[2] = 255;  // white
    img[4] = img[5] = img[6] = 0;    // black
    // The effect works in place, so the source pixels have to be saved for computing the expected
    // values.
    const Bytes before = img;
    const uint32_t colour = 0x2080F0;
    ASSERT_TRUE(_rg6_DuotoneImage(img.data(), 17, 5, 4, 68, colour, 1));
    double h, s, v;
    // Only the hue of the tint colour is used afterwards. Its s and v are computed but replaced by
    // values taken from each pixel's luminance.
    Conv_RGB_dbl_To_HSV_dbl::Convert(0x20 / 256.0, 0x80 / 256.0, 0xF0 / 256.0, h, s, v);  // bytes 0 and 2 exchanged
    for (size_t i = 0; i < img.size(); i += 4) {
        const uint8_t* p = &before[i];
        // The weights add up to 1024, so the shift by 10 keeps white at 255 and L at 255 / 256,
        // below 1. Pure 255 in the first byte gives 78030 >> 10 = 76.
        const double L = double((306 * p[0] + 601 * p[1] + 117 * p[2]) >> 10) / 256.0;
        double r, g, b;
        // Saturation falls as luminance rises, so dark pixels take the most colour and light ones
        // fade towards white.
        Conv_HSV_dbl_To_RGB_dbl::Convert(h, 1 - L, L, r, g, b);
        // The conversion truncates instead of rounding. As L never exceeds 255 / 256, the product
        // stays below 256 and fits the byte.
        ASSERT_EQ(img[i], uint8_t(r * 256)) << i;
        ASSERT_EQ(img[i + 1], uint8_t(g * 256)) << i;
        ASSERT_EQ(img[i + 2], uint8_t(b * 256)) << i;
        ASSERT_EQ(img[i + 3], p[3]) << i;
    }
    // Black has L = 0, so a value of 0 gives three zero bytes for any hue. For white, s is 1 / 256
    // and the smallest channel is 255 * 255 / 256, about 254, hence a bound of 250 and not 255.
    EXPECT_EQ(img[4] + img[5] + img[6], 0);
    EXPECT_GE(std::min({img[0], img[1], img[2]}), 250);  // white stays almost white
}

TEST(PointEffects, DuotoneCancelKeepsTheRowsWritten)
{
    Bytes img(3 * 4 * 6, 200);
    // Two calls pass and the third cancels. Duotone reports after writing a row, so rows 0 to 2
    // are changed by then. Rows are 12 bytes long, which makes bytes 24 and 36 the starts of the
    // third and fourth.
    Canceller c{0, 2};
    _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&c));
    EXPECT_FALSE(_rg6_DuotoneImage(img.data(), 4, 6, 3, 12, 0xFF0000, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    _rg6_SetCallback(nullptr, 0);
    EXPECT_EQ(c.calls, 3);
    EXPECT_NE(img[2 * 12], 200);   // third row written before the answer
    EXPECT_EQ(img[3 * 12], 200);   // fourth row not
    // Solarize reports nothing.
    Canceller none{0, 0};
    _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&none));
    // With a limit of 0 the very first report would cancel, so success here already shows that no
    // report was made, and the count confirms it.
    EXPECT_TRUE(_rg6_SolarizeImage(img.data(), 4, 6, 3, 12, 0));
    EXPECT_TRUE(_rg6_PosterizeImage(img.data(), 4, 6, 3, 12, 0));
    _rg6_SetCallback(nullptr, 0);
    EXPECT_EQ(none.calls, 0);
}

TEST(PointEffects, TintOfGreyIsTheHsvConvertersComposed)
{
    Bytes grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = uint8_t(i);
    Bytes out(4 * 256, 0x77);
    // A grey tint has zero saturation, so each pixel must come back as its own grey value. The
    // 0x77 fill shows that the fourth byte of a destination pixel is left alone.
    ASSERT_TRUE(_rg6_TintGrayscale(grey.data(), 16, 16, 16, out.data(), 4, 64, 0x808080, 0));
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(Bytes(&out[4 * i], &out[4 * i + 3]), Bytes(3, uint8_t(i))) << i;
        ASSERT_EQ(out[4 * i + 3], 0x77);
    }
    ASSERT_TRUE(_rg6_TintGrayscale(grey.data(), 16, 16, 16, out.data(), 3, 48, 0x104080, 1));
    double h, s, v;
    // Bytes go in unscaled, unlike duotone's division by 256. Hue and saturation are ratios and
    // don't change with the scale, and v is replaced by the grey value in the loop.
    Conv_RGB_dbl_To_HSV_dbl::Convert(0x10, 0x40, 0x80, h, s, v);
    for (int i = 0; i < 256; ++i) {
        double r, g, b;
        // The grey value acts directly as v on a 0 to 255 scale. The tint's saturation is 112 /
        // 128 = 0.875, so grey 200 gives about 25, 100 and 200 before truncation.
        Conv_HSV_dbl_To_RGB_dbl::Convert(h, s, i, r, g, b);
        ASSERT_EQ(out[3 * i], uint8_t(r));
        ASSERT_EQ(out[3 * i + 1], uint8_t(g));
        ASSERT_EQ(out[3 * i + 2], uint8_t(b));
    }
}

TEST(PointEffects, AsciiRampsAndTerminators)
{
    const uint8_t grey[4] = {0, 255, 0, 255};
    char text[8];
    // The fill makes a write past the terminator visible. Two rows of two characters with their
    // line ends plus the final zero take 7 bytes, so text[7] must still be Q.
    std::memset(text, 'Q', sizeof text);
    ASSERT_TRUE(_rg6_ASCIIizeGrayscaleImage(grey, 2, 2, 2, text, 2, 2, nullptr, 0));
    EXPECT_EQ(std::string(text), "W \nW \n");
    EXPECT_EQ(text[7], 'Q');
    // With a one-character ramp each grey level maps to that character. The text is also wider
    // than the 2 x 2 image and has fewer rows.
    ASSERT_TRUE(_rg6_ASCIIizeGrayscaleImage(grey, 2, 2, 2, text, 3, 1, "x", 0));
    EXPECT_EQ(std::string(text), "xxx\n");
    EXPECT_STREQ(kDefaultAsciiRamp, "WM$@#%^x*o=+:~. ");
    // At the image's own size with rows one byte apart more than the text's pitch
    // would need: a buffer ending at the last pixel is read no further.
    const uint32_t W = 8, H = 4;
    // The last row carries no padding byte, so the buffer is 3 * 9 + 8 = 35 bytes rather than 36.
    std::vector<uint8_t> rows(size_t(H - 1) * (W + 1) + W);
    // Steps of 16 wrap at 256, so the values run repeatedly through the start of each of the 16
    // ramp bands. Byte 17 is 272 - 256 = 16, the second character.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 16);
    std::vector<char> out(size_t(W + 1) * H + 1);
    ASSERT_TRUE(_rg6_ASCIIizeGrayscaleImage(rows.data(), W, H, W + 1, out.data(), W, H, nullptr, 0));
    // Text lines are W characters plus a line end, the same pitch as the image rows, so one index
    // serves both buffers.
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            ASSERT_EQ(out[y * (W + 1) + x], kDefaultAsciiRamp[rows[y * (W + 1) + x] / 16]) << x << "," << y;
}

TEST(PointEffects, MosaicIsAreaReductionThenNearest)
{
    for (uint32_t c : {1u, 3u, 4u}) {
        // Two padding bytes per row are filled with noise and copied into want, so the comparison
        // also catches writes beyond the pixels.
        const uint32_t W = 23, H = 17, cell = 5, stride = W * c + 2;
        Bytes img = Noise(size_t(stride) * H, 11 + c);
        Bytes same = img;
        ASSERT_TRUE(_rg6_MosaicImage(same.data(), W, H, c, stride, 1));
        EXPECT_EQ(same, img);
        // The division drops the remainder: 23 / 5 = 4 and 17 / 5 = 3 cells. Scaling back
        // stretches them over the whole image, about 5.75 by 5.67 pixels each, instead of leaving
        // a partial cell at the edge.
        const uint32_t cw = W / cell, ch = H / cell;
        Bytes small(size_t(cw) * ch * c), want = img;
        uint32_t code = 0;
        ASSERT_TRUE(ResizeImageImpl(&code, img.data(), W, H, small.data(), c, cw, ch, stride, cw * c, 15, 0));
        ASSERT_TRUE(ResizeImageImpl(&code, small.data(), cw, ch, want.data(), c, W, H, cw * c, stride, 18, 0));
        ASSERT_TRUE(_rg6_MosaicImage(img.data(), W, H, c, stride, cell));
        EXPECT_EQ(img, want) << c;
    }
}

TEST(PointEffects, HalftoneIsTheResizeAndMapperComposed)
{
    const uint32_t W = 40, H = 30, cell = 4, stride = 3 * W;
    const Bytes src = Noise(size_t(stride) * H, 5);
    for (uint32_t smooth : {0u, 1u}) {
        const uint32_t cw = W / cell, ch = H / cell;
        Bytes small(size_t(cw) * ch * 3), index(size_t(cw) * ch), want = src;
        // Each entry has three equal colour bytes, so channel order can't affect the two-colour
        // result.
        const RGBQuad bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        uint32_t code = 0;
        ASSERT_TRUE(ResizeImageImpl(&code, src.data(), W, H, small.data(), 3, cw, ch, stride, cw * 3, 16, 0));
        ASSERT_TRUE(RGBTo8BitDitheredImpl(code, small.data(), index.data(), cw, ch, cw * 3, cw, 2, bw, 1, 20, 0));
        // small is reused as the target, which is possible because index already holds all that
        // the later steps need of the reduced image.
        ASSERT_TRUE(Convert8BitToRGBImpl(code, index.data(), small.data(), cw, ch, cw, cw * 3, 2, bw, 0));
        ASSERT_TRUE(ResizeImageImpl(&code, small.data(), cw, ch, want.data(), 3, W, H, cw * 3, stride,
                                    smooth ? 16 : 18, 0));
        Bytes img = src;
        ASSERT_TRUE(_rg6_HalftoneImage(img.data(), W, H, 3, stride, cell, smooth));
        EXPECT_EQ(img, want);
        // Without smoothing, the enlargement only repeats palette colours, so 0 and 255 are the
        // sole legal bytes. Smoothing may blend neighbouring cells, so it is left out of this
        // check.
        if (!smooth)
            for (uint8_t v : img) ASSERT_TRUE(v == 0 || v == 255);
    }
}

}  // namespace
