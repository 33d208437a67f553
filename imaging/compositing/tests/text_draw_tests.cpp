// Text drawing after the glyphs, fed with synthetic masks: placement for every alignment,
// bottom-up rows and DT_NOCLIP against a pixel-by-pixel transcription, the 1-bit, palette,
// RGB and RGBA hand-overs, the transparency table, both smooth methods, and the codes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "compositing/compositing_ops.h"
#include "compositing/tests/compositing_test_util.h"
#include "compositing/text_draw.h"
#include "core/rgerrors.h"
#include "core/thread_state.h"
#include "geometry/resize.h"

using namespace Rastergem;
using namespace comptest;

namespace {

// Text of n characters is n x charWidth wide and one line high; its glyph pixels are a
// fixed pattern of the text area, so every position can be checked.
struct FakeRenderer : TextRenderer {
    // Sizes for a font of height 10; Measure multiplies them by the font scale. blank is the
    // margin that goes on each side of the text.
    int32_t charWidth = 5, lineHeight = 7, blank = 2;
    // A nonzero value makes the matching call fail with that value as its code.
    uint32_t failMeasure = 0, failRender = 0;
    // The counters let a test prove that a call was refused before any rendering took place.
    int measures = 0, renders = 0;
    // The arguments of the latest call are kept here, so a test can check which font, format and
    // flags the drawing code hands on.
    TextFont lastFont{};
    uint32_t lastFormat = 0, lastFlags = 0;
    bool lastClip = false;

    // u is counted from the left edge of the mask, margin included. (3, 0) gives 21 % 5 = 1 and is
    // set; (4, 0) gives 28 % 5 = 3 and is clear.
    static bool Glyph(uint32_t u, uint32_t v) { return (u * 7 + v * 3) % 5 < 2; }
    // Values lie between 40 and 255, so each text pixel has some coverage and a misplaced one
    // shows; (3, 0) gives 40 + 111 = 151.
    static uint8_t Grey(uint32_t u, uint32_t v) { return uint8_t(40 + (u * 37 + v * 11) % 216); }

    bool Measure(uint32_t& code, const void* text, const TextFont& font, const TextRect& in, TextRect& out,
                 int32_t* b, uint32_t format, uint32_t flags, bool& measured) override
    {
        ++measures;
        lastFont = font;
        if (failMeasure) return code = failMeasure, false;
        const uint64_t n = TextLength(text, flags);
        // An empty text is a success with measured left false, which is how the caller learns that
        // there is nothing to draw.
        measured = n != 0;
        if (!measured) return true;
        const int32_t scale = font.height > 0 ? font.height / 10 : 1;
        // The result keeps the top-left corner of the input rectangle, so all alignment is left to
        // the code under test.
        out = TextRect{in.left, in.top, in.left + int32_t(n) * charWidth * scale, in.top + lineHeight * scale};
        if (b) *b = blank * scale;
        lastFormat = format;
        return true;
    }
    bool Render1Bit(uint32_t& code, const void*, const TextFont& font, uint32_t tw, uint32_t th, uint32_t m,
                    uint32_t format, uint32_t flags, bool clip, TextMask& mask) override
    {
        // Counted before the failure check, so a rendering that fails is included.
        ++renders;
        lastFont = font, lastFormat = format, lastFlags = flags, lastClip = clip;
        if (failRender) return code = failRender, false;
        // The margin widens the mask on the left and right only: two characters with a margin of 2
        // give 10 + 4 = 14 columns.
        mask.width = tw + 2 * m;
        mask.height = th;
        const uint32_t rb = (mask.width + 7) / 8;
        mask.data.assign(size_t(rb) * th, 0);
        // Only columns m to m + tw - 1 receive pixels; the margins stay clear, as the references
        // in the tests assume.
        for (uint32_t v = 0; v < th; ++v)
            for (uint32_t u = m; u < m + tw; ++u)
                if (Glyph(u, v)) {
                    // For bottom-up images the mask is stored bottom-up too, so text row 0 goes
                    // into the last mask row.
                    const uint32_t row = (flags & kTextBottomUp) ? th - 1 - v : v;
                    // The leftmost pixel is the highest bit: u = 10 sets 0x20 in byte 1.
                    mask.data[size_t(row) * rb + u / 8] |= uint8_t(0x80 >> (u % 8));
                }
        return true;
    }
    bool RenderGrey(uint32_t& code, const void*, const TextFont& font, uint32_t tw, uint32_t th, uint32_t m,
                    uint32_t format, uint32_t flags, TextMask& mask) override
    {
        ++renders;
        lastFont = font, lastFormat = format, lastFlags = flags;
        if (failRender) return code = failRender, false;
        mask.width = tw + 2 * m;
        mask.height = th;
        // One byte per pixel with no row padding, so the row length equals the mask width.
        mask.data.assign(size_t(mask.width) * th, 0);
        for (uint32_t v = 0; v < th; ++v)
            for (uint32_t u = m; u < m + tw; ++u) {
                const uint32_t row = (flags & kTextBottomUp) ? th - 1 - v : v;
                mask.data[size_t(row) * mask.width + u] = Grey(u, v);
            }
        return true;
    }
};

TextFont Font10()
{
    TextFont f{};
    // Height 10 makes the fake renderer's scale exactly 1.
    f.height = 10;
    std::strcpy(f.faceName, "Any");
    return f;
}

// Sets the text opacity of the calling thread for one scope. The destructor puts back 1.0 even
// when a failed ASSERT leaves the test early, so later tests on the thread start opaque.
struct Transparency {
    explicit Transparency(double t) { GetThreadState()->textTransparency = t; }
    ~Transparency() { GetThreadState()->textTransparency = 1.0; }
};

// The reference position of the text area's top-left corner as shown (top-down), from the
// caller's rectangle, and whether a shown pixel lies inside the clip.
struct Reference {
    int64_t x, y;  // the mask's corner (margin included) as shown
};
// Centre wins over right and bottom over vertical centre when both are given. Text wider than the
// rectangle sticks out on both sides: 40 columns centred in 10..18 with margin 2 start at 10 - 16
// - 2 = -8.
Reference Where(const TextRect& r, int64_t tw, int64_t th, int64_t m, uint32_t format)
{
    int64_t x = r.left - m, y = r.top;
    if (format & kDtCenter) x = r.left + (r.right - tw - r.left) / 2 - m;
    else if (format & kDtRight) x = r.right - tw - m;
    // The vertical alignments count only together with the single-line flag; otherwise the text
    // stays at the top.
    if ((format & kDtBottom) && (format & kDtSingleLine)) y = r.bottom - th;
    else if ((format & kDtVCenter) && (format & kDtSingleLine)) y = r.top + (r.bottom - th - r.top) / 2;
    return {x, y};
}

}  // namespace

// Every alignment, both row orders, with and without DT_NOCLIP: each text pixel lands
// where the transcription puts it, shown the same way for bottom-up images, and nothing
// outside the rectangle changes unless DT_NOCLIP is given.
TEST(TextDraw, PlacementClippingAndRowOrderAgainstATranscription)
{
    const uint32_t W = 40, H = 30;
    const uint32_t formats[] = {0,
                                kDtCenter,
                                kDtRight,
                                kDtSingleLine | kDtVCenter,
                                kDtSingleLine | kDtBottom,
                                kDtVCenter,  // without DT_SINGLELINE: top
                                kDtSingleLine | kDtCenter | kDtVCenter,
                                kDtSingleLine | kDtRight | kDtBottom};
    // The rectangles cover a roomy fit, one smaller than the text, two that cross the image border
    // at opposite corners, and one that can show nothing when clipped.
    const TextRect rects[] = {{4, 3, 36, 26}, {10, 5, 18, 9} /* narrower and lower than the text */, {-6, -2, 8, 5},
                              {30, 20, 45, 33}, {3, 4, 3, 20} /* zero width */};
    const char* texts[] = {"abc", "abcdefgh"};
    int checked = 0;
    for (uint32_t format : formats)
        for (uint32_t noclip : {0u, uint32_t(kDtNoClip)})
            for (uint32_t bottomUp : {0u, uint32_t(kTextBottomUp)})
                for (const TextRect& rect : rects)
                    for (const char* text : texts) {
                        FakeRenderer r;
                        const TextFont font = Font10();
                        std::vector<uint8_t> img(W * H * 3, 9);
                        // Starts at a value other than 0, so the check after the call proves that
                        // success resets the code.
                        uint32_t code = 77;
                        // kDtCalcRect is passed on purpose: the renderer must never see it, and
                        // the text must still be drawn.
                        ASSERT_TRUE(DrawTextOnRGBImpl(code, r, img.data(), W, H, W * 3, text, &font, &rect,
                                                      format | noclip | kDtCalcRect, bottomUp, 0x00C08040));
                        EXPECT_EQ(code, 0u);
                        EXPECT_EQ(r.lastFormat & kDtCalcRect, 0u);
                        const int64_t tw = int64_t(std::strlen(text)) * r.charWidth, th = r.lineHeight,
                                      m = r.blank;
                        // The reference works in top-down coordinates for both row orders; only
                        // the lookup of the stored row differs.
                        const Reference at = Where(rect, tw, th, m, format);
                        for (uint32_t sy = 0; sy < H; ++sy)
                            for (uint32_t x = 0; x < W; ++x) {
                                // Row sy as shown; stored at sy or H - 1 - sy.
                                const uint32_t stored = bottomUp ? H - 1 - sy : sy;
                                const uint8_t* p = &img[(size_t(stored) * W + x) * 3];
                                const int64_t u = int64_t(x) - at.x, v = int64_t(sy) - at.y;
                                // u and v are tested for sign before the casts to unsigned, which
                                // would turn a negative position into a huge one.
                                bool text = u >= 0 && v >= 0 && u < tw + 2 * m && v < th &&
                                            u >= m && u < m + tw && FakeRenderer::Glyph(uint32_t(u), uint32_t(v));
                                // Without DT_NOCLIP the rectangle limits the text as well; the
                                // image border limits it in either case, since the loops visit
                                // image pixels only.
                                if (!noclip)
                                    text = text && int64_t(x) >= rect.left && int64_t(x) < rect.right &&
                                           int64_t(sy) >= rect.top && int64_t(sy) < rect.bottom;
                                // The colour 0x00C08040 is stored lowest byte first, as 0x40,
                                // 0x80, 0xC0; the background stays 9.
                                const uint8_t want[3] = {uint8_t(text ? 0x40 : 9), uint8_t(text ? 0x80 : 9),
                                                         uint8_t(text ? 0xC0 : 9)};
                                ASSERT_EQ(std::memcmp(p, want, 3), 0)
                                    << "format " << format << " noclip " << noclip << " bottomUp " << bottomUp
                                    << " rect " << rect.left << "," << rect.top << "," << rect.right << ","
                                    << rect.bottom << " text " << text << " at " << x << "," << sy;
                                ++checked;
                            }
                    }
    // Guards against loops that run empty and would pass without comparing a pixel.
    EXPECT_GT(checked, 0);
}

TEST(TextDraw, OneBitSetsAndClearsExactlyTheTextPixels)
{
    // A row has 48 bits for 37 pixels, so 11 padding bits follow each row and must also survive.
    const uint32_t W = 37, H = 12, stride = 6;
    const TextRect rect{3, 2, 37, 12};
    for (uint32_t bit : {1u, 0u}) {
        FakeRenderer r;
        const TextFont font = Font10();
        // Over noise both outcomes are visible: a bit set where it was clear and one cleared where
        // it was set.
        const Bytes before = Noise(stride * H, 5 + bit);
        Bytes img = before;
        uint32_t code = 0;
        ASSERT_TRUE(DrawTextOn1BitImpl(code, r, img.data(), W, H, stride, "abcd", &font, &rect, 0,
                                       kTextAntialiased /* ignored on 1 bit */, bit));
        // The antialiasing flag has to be removed before the renderer is called, since a 1-bit
        // target cannot hold grey levels.
        EXPECT_EQ(r.lastFlags & kTextAntialiased, 0u);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < stride * 8; ++x) {
                const auto b = [&](const Bytes& v) { return (v[y * stride + x / 8] >> (7 - x % 8)) & 1; };
                // The mask starts at column 3 - 2 = 1, so image column 3 is mask column 2, the
                // first text column.
                const int64_t u = int64_t(x) - (rect.left - r.blank), v = int64_t(y) - rect.top;
                // The test x < W keeps the padding bits on the unchanged side; 20 is four
                // characters of width 5.
                const bool text = x < W && v >= 0 && v < r.lineHeight && u >= r.blank && u < r.blank + 20 &&
                                  FakeRenderer::Glyph(uint32_t(u), uint32_t(v)) && int64_t(x) >= rect.left;
                ASSERT_EQ(b(img), text ? int(bit) : b(before)) << bit << " " << x << "," << y;
            }
    }
}

TEST(TextDraw, PaletteTextStoresTheNearestEntryAtTheTextOpacity)
{
    const RGBQuad palette[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 200, 0}, {100, 100, 100, 0}};
    const uint32_t W = 30, H = 10;
    const TextRect rect{0, 0, 30, 10};
    const TextFont font = Font10();
    {
        FakeRenderer r;
        Bytes img(W * H, 1);
        uint32_t code = 0;
        // The text colour is palette index 2. At full opacity the nearest entry to that colour is
        // the entry itself, so glyph pixels must hold 2.
        ASSERT_TRUE(DrawTextOn8BitImpl(code, r, img.data(), W, H, W, "ab", &font, &rect, 0, 0, 2, palette, 4));
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                // The rectangle starts at column 0, which puts the left margin off the image:
                // image column x is mask column x + 2.
                const int64_t u = int64_t(x) + r.blank;
                const bool text = y < uint32_t(r.lineHeight) && u >= r.blank && u < r.blank + 10 &&
                                  FakeRenderer::Glyph(uint32_t(u), y);
                ASSERT_EQ(img[y * W + x], text ? 2 : 1) << x << "," << y;
            }
    }
    {
        // Half opacity: white blended halfway to red (127, 127, 227) is nearest grey entry 3.
        Transparency half(0.5);
        FakeRenderer r;
        Bytes img(W * H, 1);
        uint32_t code = 0;
        // In squared distance (127, 127, 227) is 17587 from entry 3, 32987 from entry 2 and 33552
        // from entry 1, so the stored index is neither the text colour nor the background.
        ASSERT_TRUE(DrawTextOn8BitImpl(code, r, img.data(), W, H, W, "ab", &font, &rect, 0, 0, 2, palette, 4));
        EXPECT_EQ(img[0 * W + 1], 3);  // x = 1, (u, v) = (3, 0), is a glyph pixel
    }
    FakeRenderer r;
    Bytes img(W * H, 1);
    uint32_t code = 0;
    // Index 4 is one past the last of four entries. The second call fails for the missing palette
    // although its index is valid.
    EXPECT_FALSE(DrawTextOn8BitImpl(code, r, img.data(), W, H, W, "ab", &font, &rect, 0, 0, 4, palette, 4));
    EXPECT_EQ(code, kRgBadParameter);
    EXPECT_FALSE(DrawTextOn8BitImpl(code, r, img.data(), W, H, W, "ab", &font, &rect, 0, 0, 0, nullptr, 4));
    EXPECT_EQ(code, kRgBadParameter);
}

// The RGBA rules of the 1-bit mask (opacity and alpha by flags & 0x18) and of the grey mask.
TEST(TextDraw, RgbaOpacityAndAlphaRules)
{
    const uint32_t W = 20, H = 8;
    // The left edge equals the margin of 2, so the mask starts at image column 0 and mask and
    // image columns have the same number.
    const TextRect rect{2, 0, 20, 8};
    const TextFont font = Font10();
    // Lowest byte first this is 0x10, 0x20, 0x30 with 0x80 as the alpha.
    const uint32_t colour = 0x80302010;
    // (u, v) = (3, 0) is text, (4, 0) is not; shown at x = 2 + u - blank = u.
    const uint32_t textX = 3, plainX = 4;
    struct Case {
        uint32_t flags;
        // text is the expected glyph pixel and plain the expected pixel beside it, inside the
        // mask's box but not part of a glyph. The second shows which rules touch the whole box.
        uint8_t text[4], plain[4];
    } cases[] = {
        {0x00, {0x10, 0x20, 0x30, 255}, {50, 60, 70, 0}},    // blend, the mask's opacity as alpha in the box
        {0x08, {50, 60, 70, 0x80}, {50, 60, 70, 90}},        // alpha only, from the colour
        {0x10, {0x10, 0x20, 0x30, 0x80}, {0, 0, 0, 0}},      // colour and alpha written everywhere in the box
        {0x18, {0x10, 0x20, 0x30, 90}, {50, 60, 70, 90}},    // blend, alpha kept
        {0x41, {0x30, 0x20, 0x10, 255}, {50, 60, 70, 90}},   // grey mask, swapped colour: plain blend by coverage
    };
    for (const Case& c : cases) {
        FakeRenderer r;
        Bytes img(W * H * 4);
        // The starting pixel has four different values, so an untouched channel can be told from a
        // written or swapped one.
        for (size_t i = 0; i < img.size(); i += 4) img[i] = 50, img[i + 1] = 60, img[i + 2] = 70, img[i + 3] = 90;
        uint32_t code = 0;
        ASSERT_TRUE(DrawTextOnRGBAImpl(code, r, img.data(), W, H, W * 4, "abc", &font, &rect, 0, c.flags, colour));
        if (c.flags & kTextAntialiased) {
            // The result depends on the coverage at this position, 151, so the three colour bytes
            // are computed here; the swapped order puts 0x30 first.
            const uint32_t g = FakeRenderer::Grey(3, 0);
            const uint8_t* p = &img[textX * 4];
            EXPECT_EQ(p[0], Blend255(50, 0x30, g));
            EXPECT_EQ(p[1], Blend255(60, 0x20, g));
            EXPECT_EQ(p[2], Blend255(70, 0x10, g));
            continue;
        }
        EXPECT_EQ(std::memcmp(&img[textX * 4], c.text, 4), 0) << c.flags;
        // With flags 0 the colour beside the glyph is kept but its alpha becomes 0, and with 0x10
        // all four bytes become 0; the other two rules leave the pixel alone.
        EXPECT_EQ(std::memcmp(&img[plainX * 4], c.plain, 4), 0) << c.flags;
    }
}

// The grey mask through the transparency table trunc(i x t) and the plain colour blend.
TEST(TextDraw, GreyMaskTransparencyTable)
{
    const uint32_t W = 24, H = 9;
    const TextRect rect{0, 0, 24, 9};
    const TextFont font = Font10();
    // Opaque, a value whose products need truncating, and fully transparent.
    for (double t : {1.0, 0.6, 0.0}) {
        Transparency tr(t);
        FakeRenderer r;
        Bytes img(W * H * 3, 200);
        uint32_t code = 0;
        ASSERT_TRUE(DrawTextOnRGBImpl(code, r, img.data(), W, H, W * 3, "abcd", &font, &rect, 0, kTextAntialiased,
                                      0x000000FF));
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const uint32_t u = x + r.blank;
                // Outside the 20 x 7 text area the coverage is 0, and the blend must then leave
                // the background as it is.
                const uint32_t g = y < uint32_t(r.lineHeight) && u < uint32_t(r.blank + 20) ? FakeRenderer::Grey(u, y)
                                                                                         : 0;
                // The product is truncated, not rounded: coverage 151 at 0.6 is 90.6 and gives 90.
                const uint32_t a = uint32_t(g * t);
                const uint8_t* p = &img[(y * W + x) * 3];
                // The colour 0x000000FF is 255 in the first channel and 0 in the second, so one
                // channel is pulled up and the other down from 200.
                ASSERT_EQ(p[0], Blend255(200, 255, a)) << t << " " << x << "," << y;
                ASSERT_EQ(p[1], Blend255(200, 0, a));
            }
    }
}

TEST(TextDraw, TransparencyZeroLeavesEveryColourTarget)
{
    // Holds for the whole test, so all the drawing paths below run at zero opacity.
    Transparency none(0.0);
    const uint32_t W = 30, H = 12;
    const TextRect rect{0, 0, 30, 12};
    const TextFont font = Font10();
    // A noisy background makes a write visible that a flat one could hide.
    const Bytes rgb = Noise(W * H * 3, 3);
    for (uint32_t flags : {0u, uint32_t(kTextAntialiased)}) {
        FakeRenderer r;
        Bytes img = rgb;
        uint32_t code = 0;
        ASSERT_TRUE(DrawTextOnRGBImpl(code, r, img.data(), W, H, W * 3, "abc", &font, &rect, 0, flags, 0xFFFFFF));
        EXPECT_EQ(img, rgb) << flags;
    }
    for (uint32_t flags : {0u, uint32_t(kTextGreyMethod)}) {
        FakeRenderer r;
        Bytes img = rgb;
        uint32_t code = 0;
        // The flag chooses the function under test; both run at factor 2 and must succeed without
        // changing a byte.
        const bool ok = flags ? DrawSmoothTextGreyImpl(code, r, img.data(), W, H, 3, W * 3, "abc", &font, 2, &rect, 0,
                                                       flags, 0xFFFFFF)
                              : DrawSmoothTextSupersampledImpl(code, r, img.data(), W, H, 3, W * 3, "abc", &font, 2,
                                                               &rect, 0, flags, 0xFFFFFF);
        ASSERT_TRUE(ok);
        EXPECT_EQ(img, rgb) << flags;
    }
}

// Factor 1: opacity trunc(255 t) exactly where the 1-bit rendering of the box has a pixel;
// factor 3: the area average of the factor-scaled rendering. The box, margin, font and
// clipping request handed to the renderer follow the factor.
TEST(TextDraw, SupersampledSmoothText)
{
    const uint32_t W = 30, H = 12;
    const TextRect rect{4, 2, 26, 11};
    const TextFont font = Font10();
    Transparency tr(0.7);
    // 255 * 0.7 is 178.5, truncated to 178, the single opacity that set pixels get.
    const uint32_t level = uint32_t(255 * 0.7);
    {
        FakeRenderer r;
        Bytes img(W * H * 3, 10);
        uint32_t code = 0;
        ASSERT_TRUE(DrawSmoothTextSupersampledImpl(code, r, img.data(), W, H, 3, W * 3, "ab", &font, 1, &rect, 0, 0,
                                                   0x00FFFFFF));
        // The supersampled method asks the 1-bit renderer to clip, because the mask has the size
        // of the rectangle and not that of the measured text.
        EXPECT_TRUE(r.lastClip);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const int64_t u = int64_t(x) - (rect.left - r.blank), v = int64_t(y) - rect.top;
                // The box is 22 x 9, the size of the rectangle. The fake fills whatever width it
                // is given, so the pattern spans 22 columns although "ab" measures only 10.
                const bool set = u >= r.blank && u < r.blank + 22 && v >= 0 && v < 9 &&
                                 FakeRenderer::Glyph(uint32_t(u), uint32_t(v));
                ASSERT_EQ(img[(y * W + x) * 3], set ? Blend255(10, 255, level) : 10) << x << "," << y;
            }
    }
    {
        FakeRenderer r;
        Bytes img(W * H * 4, 10), ref(W * H * 4, 10);
        uint32_t code = 0;
        // Factor 3 on a bottom-up RGBA image: font, box and margin must all grow by the same
        // factor, or the reduced mask would not match the box.
        ASSERT_TRUE(DrawSmoothTextSupersampledImpl(code, r, img.data(), W, H, 4, W * 4, "ab", &font, 3, &rect, 0,
                                                   kTextBottomUp, 0x80FFFFFF));
        EXPECT_EQ(r.lastFont.height, 30);
        EXPECT_EQ(r.lastFlags, uint32_t(kTextBottomUp));
        // The same steps by hand: the 3x rendering (66 x 27, margin 6), 0/level bytes,
        // the area average to 26 x 9, blended at (L - m, H - B) with the alpha rule.
        FakeRenderer again;
        TextFont big = font;
        big.height = 30;
        TextMask bits;
        // The box of 22 x 9 times 3 is 66 x 27, and the margin of 2 becomes 6; with both margins
        // the mask is 78 columns wide.
        ASSERT_TRUE(again.Render1Bit(code, "ab", big, 66, 27, 6, 0, kTextBottomUp, true, bits));
        Bytes bytes(size_t(bits.width) * bits.height);
        // The 1-bit mask is widened to bytes before the reduction, so that averaging can produce
        // levels between 0 and 178 at the glyph edges.
        for (uint32_t y = 0; y < bits.height; ++y)
            for (uint32_t x = 0; x < bits.width; ++x)
                bytes[y * bits.width + x] =
                    (bits.data[y * ((bits.width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1 ? uint8_t(level) : 0;
        // 78 x 27 divided by 3 is 26 x 9, the original box with its margin of 2 on each side.
        Bytes small(26 * 9);
        uint32_t rc = 0;
        ResizeImageImpl(&rc, bytes.data(), bits.width, bits.height, small.data(), 1, 26, 9, bits.width, 26, 14, 0);
        ASSERT_EQ(rc, 0u);
        CRGImgOverlay op;
        // The mask goes to column 4 - 2 = 2 and to stored row 12 - 11 = 1, because in a bottom-up
        // image the rectangle's bottom edge is the first stored row it touches.
        ASSERT_TRUE(AlphaBlendColorImpl(op, ref.data(), W, H, 4, W * 4, small.data(), 26, 9, 26, 0x80FFFFFF, 2,
                                        int32_t(H) - 11, 0x02));
        EXPECT_EQ(img, ref);
    }
}

// Grey method at factor 1 is the anti-aliased non-smooth path; at factor 2 the scaled
// rendering is reduced by the area average and placed as the measured text.
TEST(TextDraw, GreySmoothText)
{
    const uint32_t W = 32, H = 14;
    const TextRect rect{3, 1, 30, 13};
    const TextFont font = Font10();
    // Left and top, right, and bottom centre: the placement must agree with the plain path for
    // each alignment.
    for (uint32_t format : {0u, uint32_t(kDtRight), uint32_t(kDtSingleLine | kDtBottom | kDtCenter)}) {
        // Separate renderers keep the recorded state of the two paths apart.
        FakeRenderer r1, r2;
        Bytes a(W * H * 3, 40), b(W * H * 3, 40);
        uint32_t code = 0;
        ASSERT_TRUE(DrawSmoothTextGreyImpl(code, r1, a.data(), W, H, 3, W * 3, "abc", &font, 1, &rect, format,
                                           kTextGreyMethod, 0x102030));
        // The plain path is asked for a grey mask by kTextAntialiased, where the smooth path is
        // selected by its own flag.
        ASSERT_TRUE(DrawTextOnRGBImpl(code, r2, b.data(), W, H, W * 3, "abc", &font, &rect, format, kTextAntialiased,
                                      0x102030));
        EXPECT_EQ(a, b) << format;
    }
    FakeRenderer r;
    Bytes img(W * H * 3, 40), ref(W * H * 3, 40);
    uint32_t code = 0;
    // With kDtNoClip the reference can blend the whole reduced mask and needs no clipping of its
    // own.
    ASSERT_TRUE(DrawSmoothTextGreyImpl(code, r, img.data(), W, H, 3, W * 3, "ab", &font, 2, &rect, kDtNoClip,
                                       kTextGreyMethod, 0x102030));
    EXPECT_EQ(r.lastFont.height, 20);
    // Scaled: text 20 x 14, blank 4 -> m = 2; mask 28 x 14 reduced to 14 x 7 at (L - 2, T).
    FakeRenderer again;
    TextFont big = font;
    big.height = 20;
    TextMask g;
    // Rendered top-down with the doubled sizes: two characters of width 10, a line of 14 and a
    // margin of 4.
    ASSERT_TRUE(again.RenderGrey(code, "ab", big, 20, 14, 4, 0, 0, g));
    Bytes small(14 * 7);
    uint32_t rc = 0;
    // 20 text columns and two margins of 4; half of that is the 14 columns of the reduced mask.
    ASSERT_EQ(g.width, 28u);
    ResizeImageImpl(&rc, g.data.data(), 28, 14, small.data(), 1, 14, 7, 28, 14, 14, 0);
    CRGImgOverlay op;
    // Column 3 - 2 = 1 puts the reduced margin to the left of the rectangle; row 1 is its top
    // edge.
    ASSERT_TRUE(AlphaBlendColorImpl(op, ref.data(), W, H, 3, W * 3, small.data(), 14, 7, 14, 0x102030, 1, 1, 0x02));
    EXPECT_EQ(img, ref);
}

TEST(TextDraw, CodesAndEdgeCases)
{
    const uint32_t W = 20, H = 10;
    const TextFont font = Font10();
    const TextRect good{0, 0, 20, 10};
    // Room for four channels; the RGB calls use the first 600 bytes, and the comparisons with keep
    // cover the rest as well.
    Bytes img(W * H * 4, 3);
    const Bytes keep = img;
    FakeRenderer r;
    uint32_t code = 0;
    // Clears the code before each call and returns it on failure or 0 on success, so a code left
    // by an earlier call cannot pass for a new one.
    auto rgb = [&](uint8_t* image, const void* text, const TextFont* f, const TextRect* rect, uint32_t stride = 60) {
        code = 0;
        const bool ok = DrawTextOnRGBImpl(code, r, image, W, H, stride, text, f, rect, 0, 0, 0xFFFFFF);
        return ok ? 0u : code;
    };
    // Each is reversed by a single unit, the smallest case that must be refused.
    const TextRect reversedX{5, 0, 4, 10}, reversedY{0, 5, 20, 4};
    EXPECT_EQ(rgb(nullptr, "a", &font, &good), kRgBadParameter);
    EXPECT_EQ(rgb(img.data(), nullptr, &font, &good), kRgBadParameter);
    EXPECT_EQ(rgb(img.data(), "a", nullptr, &good), kRgBadParameter);
    EXPECT_EQ(rgb(img.data(), "a", &font, nullptr), kRgBadParameter);
    EXPECT_EQ(rgb(img.data(), "a", &font, &reversedX), kRgBadParameter);
    EXPECT_EQ(rgb(img.data(), "a", &font, &reversedY), kRgBadParameter);
    // Twenty RGB pixels need 60 bytes, so 59 is one short.
    EXPECT_EQ(rgb(img.data(), "a", &font, &good, W * 3 - 1), kRgBadParameter);
    // Off the image on each side, an empty text: success, nothing drawn, no rendering.
    const TextRect off[] = {{21, 0, 30, 10}, {0, 11, 20, 20}, {-9, 0, -1, 10}, {0, -9, 20, -1}};
    for (const TextRect& o : off) EXPECT_EQ(rgb(img.data(), "a", &font, &o), 0u);
    EXPECT_EQ(rgb(img.data(), "", &font, &good), 0u);
    // The counter is still 0, so the refused calls as well as the off-image and empty ones ended
    // before a mask was made.
    EXPECT_EQ(r.renders, 0);
    EXPECT_EQ(img, keep);
    // The renderer's codes come back unchanged and leave the image.
    for (uint32_t c : {kRgDeviceContext, kRgFont, kRgSelectObject}) {
        r.failMeasure = c;
        EXPECT_EQ(rgb(img.data(), "a", &font, &good), c);
    }
    // The measuring failure has to be switched off first, since measuring comes before rendering
    // and would hide the codes below.
    r.failMeasure = 0;
    for (uint32_t c : {kRgBitmapCreation, kRgTextBrush}) {
        r.failRender = c;
        EXPECT_EQ(rgb(img.data(), "a", &font, &good), c);
    }
    r.failRender = 0;
    EXPECT_EQ(img, keep);
    // Channel counts of the smooth forms; factor 0 and a missing text draw nothing.
    for (uint32_t ch : {0u, 1u, 2u, 5u}) {
        EXPECT_FALSE(DrawSmoothTextSupersampledImpl(code, r, img.data(), W, H, ch, W * 4, "a", &font, 2, &good, 0, 0, 0));
        EXPECT_EQ(code, kRgBadParameter);
        EXPECT_FALSE(DrawSmoothTextGreyImpl(code, r, img.data(), W, H, ch, W * 4, "a", &font, 2, &good, 0, 0x80, 0));
        EXPECT_EQ(code, kRgBadParameter);
    }
    EXPECT_TRUE(DrawSmoothTextSupersampledImpl(code, r, img.data(), W, H, 4, W * 4, "a", &font, 0, &good, 0, 0, 0));
    // A null text is a success here, whereas DrawTextOnRGBImpl answers it with kRgBadParameter.
    EXPECT_TRUE(DrawSmoothTextSupersampledImpl(code, r, img.data(), W, H, 4, W * 4, nullptr, &font, 2, &good, 0, 0, 0));
    EXPECT_TRUE(DrawSmoothTextGreyImpl(code, r, img.data(), W, H, 4, W * 4, "a", &font, 0, &good, 0, 0x80, 0));
    EXPECT_EQ(img, keep);
    // Factors and font heights that would ask for bitmaps beyond what can be made: a code
    // at once, no rendering.
    const int renders = r.renders;
    const auto start = std::chrono::steady_clock::now();
    // Font height 10 times 0xFFFFFFFF wraps to -10 in 32 bits and would look like a usable height,
    // so the limit has to be checked without relying on the wrapped product.
    for (uint32_t factor : {70000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        EXPECT_FALSE(DrawSmoothTextSupersampledImpl(code, r, img.data(), W, H, 4, W * 4, "a", &font, factor, &good, 0,
                                                    0, 0));
        // The two methods report different codes for the same excess, this one for the 1-bit mask
        // and the other for the grey one.
        EXPECT_EQ(code, kRgBitmapCreation) << factor;
        EXPECT_FALSE(DrawSmoothTextGreyImpl(code, r, img.data(), W, H, 4, W * 4, "a", &font, factor, &good, 0, 0x80,
                                            0));
        EXPECT_EQ(code, kRgDibSectionBits) << factor;
    }
    // A factor within the font limit but a box too big for one bitmap.
    const TextRect wide{0, 0, 0x7FFFFFF0, 10};
    EXPECT_FALSE(DrawSmoothTextSupersampledImpl(code, r, img.data(), W, H, 4, W * 4, "a", &font, 100, &wide, 0, 0, 0));
    EXPECT_EQ(code, kRgBitmapCreation);
    TextFont huge = font;
    // The height is negative, so the limit must apply to its magnitude.
    huge.height = -1000000;
    EXPECT_EQ(rgb(img.data(), "a", &huge, &good), kRgFont);
    // A text measured beyond the bitmap limits.
    r.charWidth = 1 << 24;
    EXPECT_EQ(rgb(img.data(), "abcdefghijklmnopqrstuvwxyz", &font, &good), kRgBitmapCreation);
    code = 0;
    EXPECT_FALSE(DrawTextOnRGBImpl(code, r, img.data(), W, H, W * 3, "abcdefghijklmnopqrstuvwxyz", &font, &good, 0,
                                   kTextAntialiased, 0));
    EXPECT_EQ(code, kRgDibSectionBits);
    // Compared with the count taken before the oversized requests, because the failing renderings
    // further up have already raised it.
    EXPECT_EQ(r.renders, renders);
    // A generous bound: it fails only if one of the requests does work in proportion to its size
    // instead of being refused at once.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(img, keep);
}

TEST(TextDraw, WideTextCountsSixteenBitCharacters)
{
    // Ends with a 16-bit zero. The wide flag makes TextLength step in 16-bit units, so the zero
    // high byte of 'a' does not end the text.
    const uint16_t wide[] = {'a', 'b', 'c', 0};
    EXPECT_EQ(TextLength(wide, kTextWide), 3u);
    EXPECT_EQ(TextLength("abc", 0), 3u);
    // A missing text has length 0 and is not dereferenced.
    EXPECT_EQ(TextLength(nullptr, 0), 0u);
    const uint32_t W = 30, H = 10;
    const TextRect rect{0, 0, 30, 10};
    const TextFont font = Font10();
    FakeRenderer r1, r2;
    Bytes a(W * H * 3, 0), b(W * H * 3, 0);
    uint32_t code = 0;
    ASSERT_TRUE(DrawTextOnRGBImpl(code, r1, a.data(), W, H, W * 3, wide, &font, &rect, 0, kTextWide, 0xFFFFFF));
    ASSERT_TRUE(DrawTextOnRGBImpl(code, r2, b.data(), W, H, W * 3, "abc", &font, &rect, 0, 0, 0xFFFFFF));
    // The fake's picture depends only on the character count, so equal images show that the wide
    // flag reached the measuring step and gave 3.
    EXPECT_EQ(a, b);
}
