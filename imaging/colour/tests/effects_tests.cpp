// Colour and detail adjustments through their exports, and the overlay and
// bilateral engines they are built from.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "compositing/overlay.h"
#include "core/buffers.h"
#include "colour/tests/log_check.h"
#include "core/thread_state.h"
#include "filters/bilateral.h"
#include "rastergem_colour.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {
using Bytes = std::vector<uint8_t>;


Bytes Noise(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = uint8_t(seed >> 16);
    }
    return b;
}

// Answers 0 (cancel) once it has been called `allow` times.
struct Canceller {
    int calls = 0, allow = 0;
    static RGBOOL RG_CALL Callback(uint32_t, uint32_t, RGUserValue user)
    {
        auto* c = reinterpret_cast<Canceller*>(user);
        return ++c->calls <= c->allow;
    }
};

struct CallbackScope {
    explicit CallbackScope(Canceller& c) { _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&c)); }
    ~CallbackScope() { _rg6_SetCallback(nullptr, 0); }
};

RGBOOL Balance(Bytes& px, uint32_t w, uint32_t ch, std::initializer_list<int32_t> shifts, int32_t k = 0,
               uint32_t flags = 0)
{
    std::vector<int32_t> s(shifts);
    s.resize(9, 0);
    return _rg6_AdjustImageColorBalance(px.data(), w, 1, ch, w * ch, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7],
                                        s[8], k, flags);
}
}  // namespace

TEST(ColourBalance, TablesFromShadowsMidtonesHighlights)
{
    // Every value once in each channel, with a marker in a fourth channel.
    Bytes ramp(256 * 4);
    for (int i = 0; i < 256; ++i) ramp[4 * i] = ramp[4 * i + 1] = ramp[4 * i + 2] = uint8_t(i), ramp[4 * i + 3] = 9;

    Bytes px = ramp;
    ASSERT_TRUE(Balance(px, 256, 4, {}));
    EXPECT_EQ(px, ramp);

    // The shadow triple (-30, 0, 0) normalises to (0, 30, 30): at value 100 channel 0 loses
    // 60 x 155 div 255 and the others 30 x 155 div 255; 255 stays.
    px = ramp;
    ASSERT_TRUE(Balance(px, 256, 4, {0, 0, 0, -30, 0, 0}));
    EXPECT_EQ(px[4 * 100], 64);
    EXPECT_EQ(px[4 * 100 + 1], 82);
    EXPECT_EQ(px[4 * 100 + 2], 82);
    EXPECT_EQ(px[4 * 255], 255);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(px[4 * i + 3], 9);

    // Shifts are clamped to 128: 255 and 128 give one table.
    Bytes a = ramp, b = ramp;
    ASSERT_TRUE(Balance(a, 256, 4, {255, -7, 3, 0, 0, 0, 999, 0, -999}, 2));
    ASSERT_TRUE(Balance(b, 256, 4, {128, -7, 3, 0, 0, 0, 128, 0, -128}, 2));
    EXPECT_EQ(a, b);

    // Darkening lowers the midtones of all three channels, not the ends.
    px = ramp;
    ASSERT_TRUE(Balance(px, 256, 4, {}, 10));
    EXPECT_LT(px[4 * 128], 128);
    EXPECT_EQ(px[4 * 128], px[4 * 128 + 1]);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[4 * 255], 255 - 8 * 10 / 255);
    // A darkening far beyond any table's range saturates instead of wrapping.
    px = ramp;
    ASSERT_TRUE(Balance(px, 256, 4, {}, std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(px[4 * 128], 0);

    // Flags bit 0: channel 0 is left and the first table lands on channel 3.
    px = ramp;
    ASSERT_TRUE(Balance(px, 256, 4, {0, 0, 0, -30, 0, 0}, 0, 1));
    EXPECT_EQ(px[4 * 100], 100);
    EXPECT_EQ(px[4 * 100 + 1], 82);
    EXPECT_EQ(px[3], 0);  // T0[9] = 9 - 60 x 246 / 255
}

TEST(ColourBalance, BadArguments)
{
    Bytes px(16, 50);
    for (uint32_t ch : {0u, 1u, 2u, 5u}) {
        EXPECT_FALSE(Balance(px, 2, ch, {10}));
        EXPECT_EQ(_rg6_GetLastError(), 5u);
        EXPECT_TRUE(LastLogNames("rg6_AdjustImageColorBalance"));
    }
    EXPECT_FALSE(_rg6_AdjustImageColorBalance(nullptr, 2, 2, 3, 6, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(_rg6_AdjustImageColorBalance(px.data(), 2, 2, 3, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(px, Bytes(16, 50));
}

TEST(Tint, RotationRoundingOrderAndStep)
{
    struct Case {
        Bytes in;
        uint32_t step;
        int32_t angle;
        uint32_t flags;
        Bytes want;
    } cases[] = {
        {{90, 90, 90}, 3, 0, 0, {90, 90, 90}},
        {{90, 90, 90}, 3, 77, 0, {90, 90, 90}},          // grey has no colour to rotate
        {{255, 0, 0}, 3, 0, 0, {254, 0, 0}},              // integer luma and differences
        {{0, 0, 255}, 3, 0, 1, {0, 0, 254}},              // B G R: byte 2 is red
        {{255, 0, 0, 7}, 4, 0, 0, {254, 0, 0, 7}},        // the fourth byte stays
        {{255, 0, 0}, 3, 180, 0, {0, 152, 151}},          // red turns to cyan
        {{255, 0, 0}, 3, -360, 0, {253, 1, 0}},           // sin(-2 pi) is not quite 0: truncation moves a step
    };
    for (const Case& c : cases) {
        Bytes px = c.in;
        ASSERT_TRUE(_rg6_AdjustTint(px.data(), 1, 1, c.step, c.step, c.angle, c.flags));
        EXPECT_EQ(px, c.want) << "angle " << c.angle;
    }
    Bytes px(12, 1);
    EXPECT_FALSE(_rg6_AdjustTint(px.data(), 4, 1, 2, 8, 10, 0));  // pixels would overlap
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_AdjustTint"));
    EXPECT_FALSE(_rg6_AdjustTint(nullptr, 1, 1, 3, 3, 10, 0));
    EXPECT_EQ(px, Bytes(12, 1));
}

TEST(Tint, CancelStopsAfterTheRow)
{
    Bytes px(3 * 4 * 3, 0);
    for (size_t i = 0; i < px.size(); i += 3) px[i] = 200;
    Canceller c{0, 1};
    CallbackScope scope(c);
    EXPECT_FALSE(_rg6_AdjustTint(px.data(), 4, 3, 3, 12, 90, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    EXPECT_NE(px[0], 200);     // rows 0 and 1 are done
    EXPECT_NE(px[12], 200);
    EXPECT_EQ(px[24], 200);    // row 2 is not
}

TEST(AutoBrightness, EqualiseMovesAllThreeChannelsAlike)
{
    // Dark, low-contrast pixels, some far from grey.
    const uint32_t w = 16, h = 4;
    Bytes px(3 * w * h);
    for (uint32_t i = 0; i < w * h; ++i) {
        px[3 * i] = uint8_t(20 + i % 30);
        px[3 * i + 1] = uint8_t(25 + i % 20);
        px[3 * i + 2] = uint8_t(i % 2 ? 80 : 10);
    }
    const Bytes before = px;
    ASSERT_TRUE(_rg6_AutoBrightnessRGB(px.data(), w, h, 3 * w, 0, 255, 1));
    bool brighter = false;
    for (uint32_t i = 0; i < w * h; ++i) {
        const int d0 = px[3 * i] - before[3 * i], d1 = px[3 * i + 1] - before[3 * i + 1],
                  d2 = px[3 * i + 2] - before[3 * i + 2];
        // No sample reaches a bound here, so the shift is one value for the pixel.
        if (px[3 * i] && px[3 * i + 1] && px[3 * i + 2] && px[3 * i] < 255 && px[3 * i + 1] < 255 &&
            px[3 * i + 2] < 255) {
            EXPECT_EQ(d0, d1);
            EXPECT_EQ(d1, d2);
        }
        brighter |= d0 > 0;
    }
    EXPECT_TRUE(brighter);
    // The brightest grey value becomes 255 after equalisation: some sample reaches the top.
    uint8_t top = 0;
    for (uint8_t v : px) top = std::max(top, v);
    EXPECT_EQ(top, 255);
}

TEST(AutoBrightness, Errors)
{
    Bytes px(3 * 4, 100);
    EXPECT_FALSE(_rg6_AutoBrightnessRGB(nullptr, 2, 2, 6, 0, 255, 1));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_AutoBrightnessRGB(px.data(), 0, 2, 6, 0, 255, 1));  // no grey plane for no pixels
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    EXPECT_TRUE(LastLogNames("rg6_AutoBrightnessRGB"));
    // Clip percentages of 78 and 80 add up to more than the whole.
    EXPECT_FALSE(_rg6_AutoBrightnessRGB(px.data(), 2, 2, 6, 200, 50, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_AutoBrightnessRGB(px.data(), 2, 2, 5, 0, 255, 0));
    EXPECT_EQ(px, Bytes(12, 100));
    // A high level above 255 clips nothing instead of wrapping around.
    EXPECT_TRUE(_rg6_AutoBrightnessRGB(px.data(), 2, 2, 6, 0, 4000, 0));
}

TEST(ContrastMask, ModesOnFlatImages)
{
    // On a flat image the blurred grey is the grey itself, so each result follows
    // from the formulas: mode 1 keeps 128 under 128, mode 0 is a soft light.
    struct Case {
        uint8_t v;
        uint32_t mode;
        uint8_t want;
    } cases[] = {
        {128, 1, 128}, {0, 1, 0}, {255, 1, 255}, {64, 1, 95}, {200, 1, 170},
        {128, 0, 127}, {64, 0, 87}, {200, 0, 175}, {0, 0, 0}, {255, 0, 255}, {128, 2, 128}, {77, 9, 77},
    };
    for (const Case& c : cases) {
        for (uint32_t ch : {3u, 4u}) {
            Bytes px(ch * 6 * 6, c.v);
            for (size_t i = 3; ch == 4 && i < px.size(); i += 4) px[i] = 42;
            ASSERT_TRUE(_rg6_ContrastMaskImage(px.data(), 6, 6, ch, 6 * ch, c.mode, 2.0, 0));
            EXPECT_EQ(px[0], c.want) << int(c.v) << " mode " << c.mode;
            EXPECT_EQ(px[ch * 20 + 2], c.want);
            if (ch == 4) {
                EXPECT_EQ(px[3], 42);
            }
        }
    }
}

TEST(ContrastMask, FlagsAreNotReadAndBadInputIsRefused)
{
    const Bytes src = Noise(3 * 20 * 12, 5);
    Bytes a = src, b = src;
    ASSERT_TRUE(_rg6_ContrastMaskImage(a.data(), 20, 12, 3, 60, 0, 3.5, 0));
    ASSERT_TRUE(_rg6_ContrastMaskImage(b.data(), 20, 12, 3, 60, 0, 3.5, 0xFFFFFFFF));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, src);

    Bytes px(12, 9);
    EXPECT_FALSE(_rg6_ContrastMaskImage(px.data(), 2, 2, 2, 6, 0, 1.0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_ContrastMaskImage"));
    EXPECT_FALSE(_rg6_ContrastMaskImage(px.data(), 2, 2, 3, 6, 0, std::nan(""), 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_ContrastMaskImage(px.data(), 2, 2, 3, 6, 0, INFINITY, 0));
    EXPECT_FALSE(_rg6_ContrastMaskImage(px.data(), 0, 2, 3, 6, 0, 1.0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    EXPECT_EQ(px, Bytes(12, 9));
}

TEST(EnhanceDetails, FlatImageStaysAndDetailGrows)
{
    // A flat image has no detail, but the integer blends move it a step:
    // vivid(128, 127) = 255 - 127 x 255 div 254 = 128, overlay(128, 128) = 255 - 2 x 127 x 127 div 255 = 129.
    Bytes flat(3 * 9 * 7, 128), out(flat.size(), 0);
    ASSERT_TRUE(_rg6_EnhanceDetails(flat.data(), 9, 7, 3, 27, out.data(), 0, 3, 20.0, 0));
    EXPECT_EQ(out, Bytes(flat.size(), 129));

    // A step edge gets steeper: the dark side darker or equal, the bright side brighter or equal.
    const uint32_t w = 12, h = 6;
    Bytes edge(3 * w * h), res(edge.size(), 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) edge[3 * (y * w + x) + c] = x < w / 2 ? 90 : 170;
    ASSERT_TRUE(_rg6_EnhanceDetails(edge.data(), w, h, 3, 3 * w, res.data(), 0, 5, 40.0, 0));
    for (size_t i = 0; i < res.size(); ++i) {
        if (edge[i] == 90) {
            EXPECT_LE(res[i], 90);
        } else {
            EXPECT_GE(res[i], 170);
        }
    }
    // In place: the source is copied before it is overwritten.
    Bytes inPlace = edge;
    ASSERT_TRUE(_rg6_EnhanceDetails(inPlace.data(), w, h, 3, 3 * w, inPlace.data(), 0, 5, 40.0, 0));
    EXPECT_EQ(inPlace, res);
}

TEST(EnhanceDetails, RefusedBeforeAnythingIsWritten)
{
    Bytes src(4 * 8 * 8, 100), out(src.size(), 7);
    struct Case {
        uint32_t ch, window;
        double sigma;
    } cases[] = {{4, 3, 10}, {1, 3, 10}, {3, 0, 10}, {3, 10, 10}, {3, 3, std::nan("")}};
    for (const Case& c : cases) {
        EXPECT_FALSE(_rg6_EnhanceDetails(src.data(), 8, 8, c.ch, 32, out.data(), 0, c.window, c.sigma, 0));
        EXPECT_EQ(_rg6_GetLastError(), 5u);
        EXPECT_TRUE(LastLogNames("rg6_EnhanceDetails"));
    }
    EXPECT_FALSE(_rg6_EnhanceDetails(nullptr, 8, 8, 3, 24, out.data(), 0, 3, 1, 0));
    EXPECT_FALSE(_rg6_EnhanceDetails(src.data(), 8, 8, 3, 24, nullptr, 0, 3, 1, 0));
    EXPECT_EQ(out, Bytes(src.size(), 7));
    // An even window of 8 on an 8-pixel side becomes 9: too large.
    EXPECT_FALSE(_rg6_EnhanceDetails(src.data(), 8, 8, 3, 24, out.data(), 0, 8, 1, 0));
    EXPECT_TRUE(_rg6_EnhanceDetails(src.data(), 8, 8, 3, 24, out.data(), 0, 7, 1e9, 0));  // sigma clamped
}

TEST(HsvMatchMask, GradedModes)
{
    // Pixels (hue, saturation, value); target hue 10, saturation 0.5, value 0.5.
    const std::vector<double> hsv = {10, 0.5, 0.5,  350, 0.5, 0.5,  190, 0.5, 0.5,  10, 0.9, 0.5,
                                     10, 0.5, 0.25, 40,  0.2, 0.5};
    struct Case {
        uint32_t mode, flags;
        double th, ts, tv;
        Bytes want;
    } cases[] = {
        {2, 0, 30, 1, 1, {255, 255, 0, 255, 255, 255}},
        {2, 0, 19.5, 0.3, 0.2, {255, 0, 0, 0, 0, 0}},                      // 350 is 20 away from 10
        {3, 0, 360, 1, 1, {255, 240, 127, 255, 255, 233}},               // 255 / 360 per degree
        {4, 0, 360, 1, 1, {255, 255, 255, 153, 255, 178}},
        {5, 1, 360, 1, 1, {255, 255, 255, 255, 191, 255}},
        {5, 0, 360, 1, 1, {255, 255, 255, 255, 254, 255}},               // 255 - difference
    };
    for (const Case& c : cases) {
        Bytes mask(6, 0xEE);
        ASSERT_TRUE(_rg6_GetHSVColorMatchMaskFromImage(hsv.data(), 6, 1, 18, mask.data(), 6, 0, 0, 10, 0.5, 0.5,
                                                       c.mode, c.th, c.ts, c.tv, c.flags));
        EXPECT_EQ(mask, c.want) << "mode " << c.mode;
    }
}

TEST(HsvMatchMask, RegionGrowing)
{
    // 5 x 4: a red plus-shaped region and a separate red pixel, blue elsewhere.
    const char* pic[] = {".R...", "RRR.R", ".R...", "....."};
    const uint32_t w = 5, h = 4, ms = 7;  // padded mask rows
    std::vector<double> hsv(3 * w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            double* p = &hsv[3 * (y * w + x)];
            p[0] = pic[y][x] == 'R' ? 0 : 240;
            p[1] = p[2] = 1;
        }
    auto grow = [&](uint32_t sx, uint32_t sy, uint32_t mode, double tol, uint32_t flags) {
        Bytes mask(ms * h, 0xEE);
        EXPECT_TRUE(_rg6_GetHSVColorMatchMaskFromImage(hsv.data(), w, h, 3 * w, mask.data(), ms, sx, sy, 240, 1, 1,
                                                       mode, tol, tol, tol, flags));
        std::string s;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) s += mask[y * ms + x] == 0 ? '.' : mask[y * ms + x] == 1 ? '1' : 'F';
            s += '/';
        }
        return s;
    };
    // Mode 1 with no tolerance: exactly the 4-connected pixels of the seed's colour.
    EXPECT_EQ(grow(1, 1, 1, 0, 0), ".1.../111../.1.../...../");
    EXPECT_EQ(grow(1, 1, 1, 0, 2), ".F.../FFF../.F.../...../");
    // Mode 0 grows up to the border colour (blue = the target): the same region here.
    EXPECT_EQ(grow(0, 1, 0, 0, 0), ".1.../111../.1.../...../");
    // A seed on the border colour marks nothing.
    EXPECT_EQ(grow(4, 3, 0, 0, 0), "...../...../...../...../");
    // With tolerances wide enough for every colour, mode 1 fills the whole image.
    EXPECT_EQ(grow(4, 3, 1, 360, 0), "11111/11111/11111/11111/");

    Bytes mask(ms * h);
    EXPECT_FALSE(_rg6_GetHSVColorMatchMaskFromImage(hsv.data(), w, h, 3 * w, mask.data(), ms, 5, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_GetHSVColorMatchMaskFromImage"));
    EXPECT_FALSE(_rg6_GetHSVColorMatchMaskFromImage(nullptr, w, h, 3 * w, mask.data(), ms, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0));
    EXPECT_FALSE(_rg6_GetHSVColorMatchMaskFromImage(hsv.data(), w, h, 3 * w, nullptr, ms, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0));
    EXPECT_FALSE(_rg6_GetHSVColorMatchMaskFromImage(hsv.data(), w, h, 3 * w - 1, mask.data(), ms, 0, 0, 0, 0, 0, 2, 0,
                                                    0, 0, 0));
    EXPECT_FALSE(_rg6_GetHSVColorMatchMaskFromImage(hsv.data(), w, h, 3 * w, mask.data(), w - 1, 0, 0, 0, 0, 0, 2, 0,
                                                    0, 0, 0));
    // NaN tolerances match nothing.
    Bytes graded(w * h, 9);
    ASSERT_TRUE(_rg6_GetHSVColorMatchMaskFromImage(hsv.data(), w, h, 3 * w, graded.data(), w, 0, 0, 0, 1, 1, 2,
                                                   std::nan(""), 1, 1, 0));
    EXPECT_EQ(graded, Bytes(w * h, 0));
}

TEST(OverlayEngine, BlendRulesOfEveryMode)
{
    // b = 100 and t = 200 unless stated, opacity 1. 8-bit mode 0 is the row-blend
    // objects' 256-step mix (the 16-bit case below keeps the two truncated halves).
    struct Case {
        uint32_t mode;
        int b, t;
        double opacity, param;
        int want;
    } cases[] = {
        {14, 0, 0, 1, 0, 1},      {20, 100, 200, 1, 0, 255}, {21, 100, 200, 1, 0, 58},  {22, 100, 200, 1, 0, 185},
        {23, 100, 200, 1, 0, 156}, {24, 100, 200, 1, 0, 156}, {25, 100, 200, 1, 0, 134}, {26, 100, 200, 1, 0, 189},
        {31, 100, 200, 1, 0, 229}, {31, 200, 100, 1, 0, 185}, {32, 100, 200, 1, 0, 244}, {37, 100, 200, 1, 0, 144},
        {13, 100, 200, 1, 1.5, 117}, {28, 255, 17, 1, 0, 17}, {15, 10, 20, 1, 128, 0},  {17, 240, 255, 0.5, 0, 127},
        {42, 0, 9, 1, 0, 0},       {42, 50, 200, 1, 0, 4},    {1, 101, 201, 0.5, 0, 151}, {0, 101, 201, 0.5, 0, 151},
        {9, 100, 200, 1, 200.9, 100}, {9, 100, 201, 1, 200.9, 201}, {2, 100, 200, 0, 0, 100}, {0, 100, 200, 0, 0, 100},
        {40, 100, 200, 0, 0, 200}, {41, 200, 100, 1, 0, 2},   {7, 100, 200, 2.0, 0, 255}, {8, 100, 200, -1, 0, 100},
    };
    for (const Case& c : cases) {
        uint8_t b = uint8_t(c.b);
        const uint8_t t = uint8_t(c.t);
        CRGImgBufExtern<uint8_t> bottom(1, 1, 1, 1, &b);
        CRGImgBufExternConst<uint8_t> top(1, 1, 1, 1, &t);
        uint32_t code = 99;
        ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, bottom, top, 0, 0, c.opacity, c.param, c.mode, 0));
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(int(b), c.want) << "mode " << c.mode << " b " << c.b << " t " << c.t;
    }
    // 16-bit: screen of 0 on 0 gives 1, mode 0 at one half adds two truncated halves.
    for (auto [mode, b0, t0, want] : {std::tuple{14u, 0, 0, 1}, std::tuple{0u, 101, 201, 150}}) {
        uint16_t b = uint16_t(b0);
        const uint16_t t = uint16_t(t0);
        CRGImgBufExtern<uint16_t> bottom(1, 1, 1, 1, &b);
        CRGImgBufExternConst<uint16_t> top(1, 1, 1, 1, &t);
        uint32_t code = 0;
        ASSERT_TRUE(CRGImgOverlayT<uint16_t>::Overlay(code, bottom, top, 0, 0, mode ? 1.0 : 0.5, 0, mode, 0));
        EXPECT_EQ(int(b), want);
    }
}

TEST(OverlayEngine, ClippingPlacementAndErrors)
{
    // A 3 x 2 top image at x = -1, y = 1 on a 4 x 3 bottom image: its columns 1.. land at column 0.
    Bytes bottom(4 * 3, 0);
    const Bytes top = {1, 2, 3, 4, 5, 6};
    CRGImgBufExtern<uint8_t> b(4, 3, 1, 4, bottom.data());
    CRGImgBufExternConst<uint8_t> t(3, 2, 1, 3, top.data());
    uint32_t code = 0;
    ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, b, t, -1, 1, 1.0, 0, 40, 0));
    EXPECT_EQ(bottom, (Bytes{0, 0, 0, 0, 2, 3, 0, 0, 5, 6, 0, 0}));
    // Upside down (copy path only): the top's last row lands first.
    std::fill(bottom.begin(), bottom.end(), 0);
    ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, b, t, 1, 0, 1.0, 0, 0, kOverlayUpsideDown));
    EXPECT_EQ(bottom, (Bytes{0, 4, 5, 6, 0, 1, 2, 3, 0, 0, 0, 0}));
    // Entirely outside: success without looking at the pixels.
    CRGImgBufExternConst<uint8_t> none(3, 2, 1, 3, nullptr);
    for (auto [x, y] : {std::pair{-3, 0}, std::pair{4, 0}, std::pair{0, -2}, std::pair{0, 3}})
        EXPECT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, b, none, x, y, 1.0, 0, 99, 0));
    // Null, shared and unknown-mode inputs.
    const Bytes before = bottom;
    EXPECT_FALSE(CRGImgOverlayT<uint8_t>::Overlay(code, b, none, 0, 0, 1.0, 0, 0, 0));
    EXPECT_EQ(code, 5u);
    CRGImgBufExternConst<uint8_t> same(4, 3, 1, 4, bottom.data());
    EXPECT_FALSE(CRGImgOverlayT<uint8_t>::Overlay(code, b, same, 0, 0, 1.0, 0, 24, 0));
    EXPECT_FALSE(CRGImgOverlayT<uint8_t>::Overlay(code, b, t, 0, 0, 1.0, 0, 43, 0));
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(bottom, before);
}

TEST(OverlayEngine, PooledBandsMatchTheCallingThread)
{
    const uint32_t w = 33, h = 150;
    const Bytes base = Noise(w * h * 3, 1), top = Noise(w * h * 3, 2);
    for (uint32_t mode : {24u, 31u, 0u}) {
        Bytes pooled = base, single = base;
        CRGImgBufExtern<uint8_t> bp(w, h, 3, 3 * w, pooled.data()), bs(w, h, 3, 3 * w, single.data());
        CRGImgBufExternConst<uint8_t> t(w, h, 3, 3 * w, top.data());
        uint32_t code = 0;
        ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, bp, t, 0, 0, 0.7, 0, mode, 0));
        ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, bs, t, 0, 0, 0.7, 0, mode, 0x100000));
        EXPECT_EQ(pooled, single) << "mode " << mode;
        EXPECT_NE(pooled, base);
    }
}

TEST(BilateralFilter, WindowSigmaAndChannels)
{
    const Bytes src = Noise(3 * 9 * 9, 3);
    Bytes out(src.size(), 0);
    CRGImgFilterT<uint8_t> f;
    // An even window is made odd: 4 filters as 5, and 10 does not fit 9 pixels.
    Bytes out5(src.size(), 0);
    ASSERT_TRUE(f.BilateralFilter(src.data(), 9, 9, 3, 27, out.data(), 27, 4, 0, 30.0, 7));
    ASSERT_TRUE(f.BilateralFilter(src.data(), 9, 9, 3, 27, out5.data(), 27, 5, 0, 30.0, 7));
    EXPECT_EQ(out, out5);
    EXPECT_NE(out, src);
    EXPECT_FALSE(f.BilateralFilter(src.data(), 9, 9, 3, 27, out.data(), 27, 10, 0, 30.0, 7));
    EXPECT_EQ(f.code, 5u);
    EXPECT_FALSE(f.BilateralFilter(src.data(), 9, 9, 3, 27, out.data(), 27, 3, 0, 0.0, 7));
    EXPECT_EQ(f.code, 5u);
    EXPECT_FALSE(f.BilateralFilter(src.data(), 9, 9, 9, 81, out.data(), 81, 3, 0, 1.0, 7));
    EXPECT_FALSE(f.BilateralFilter(src.data(), 9, 9, 3, 26, out.data(), 27, 3, 0, 1.0, 7));

    // A negative sigma gives zero weights for the triangle, cosine and box: every output is its input.
    for (uint32_t type : {1u, 2u, 3u})
        for (uint32_t sep : {0u, 0x100u}) {
            Bytes o(src.size(), 0);
            ASSERT_TRUE(f.BilateralFilter(src.data(), 9, 9, 3, 27, o.data(), 27, 5, type, -2.0, 7 | sep));
            EXPECT_EQ(o, src);
        }
    // Channels whose bit is clear keep the output's previous content.
    Bytes o(src.size(), 0xAB);
    ASSERT_TRUE(f.BilateralFilter(src.data(), 9, 9, 3, 27, o.data(), 27, 3, 0, 20.0, 0x102));
    for (size_t i = 0; i < o.size(); ++i)
        if (i % 3 != 1) {
            ASSERT_EQ(o[i], 0xAB);
        }
    // Pooled per channel or on the calling thread: the same bytes.
    Bytes a(src.size()), b(src.size());
    ASSERT_TRUE(f.BilateralFilter(src.data(), 9, 9, 3, 27, a.data(), 27, 5, 0, 25.0, 7));
    ASSERT_TRUE(f.BilateralFilter(src.data(), 9, 9, 3, 27, b.data(), 27, 5, 0, 25.0, 7 | 0x100000));
    EXPECT_EQ(a, b);
}

TEST(BilateralFilter, BoxOfSigmaOneAveragesCloseNeighbours)
{
    // 2-D box of sigma 1: only neighbours at distance <= 1 and within 1 of the centre
    // count, the centre 20 times. Centre 100 with neighbours 101 (left), 150 (right),
    // 99 (above), 100 (below): (20 x 100 + 101 + 99 + 100) / 23 = 100.
    Bytes img(5 * 5, 50);
    img[2 * 5 + 2] = 100, img[2 * 5 + 1] = 101, img[2 * 5 + 3] = 150, img[1 * 5 + 2] = 99, img[3 * 5 + 2] = 100;
    Bytes out(img.size(), 0);
    CRGImgFilterT<uint8_t> f;
    ASSERT_TRUE(f.BilateralFilter(img.data(), 5, 5, 1, 5, out.data(), 5, 3, 3, 1.0, 1 | 0x100000));
    EXPECT_EQ(out[2 * 5 + 2], 100);
    // 101 sees 100 (right) and 50s outside its range: (20 x 101 + 100) / 21 = 100.95 -> 101.
    EXPECT_EQ(out[2 * 5 + 1], 101);
    // 150 has no neighbour within 1: it keeps its value.
    EXPECT_EQ(out[2 * 5 + 3], 150);
}
