// Rastergem60's text exports loaded by name, under Wine on the test display: the drawn
// masks against this program's own GDI rendering of the same text with the same font,
// placed as the library places it; measuring against DrawTextEx; the plain and "2"
// forms, 8- and 16-bit text, the transparency, the palette and 1-bit targets, the
// supersampled method at factor 1; bad input. Writes the measured sizes for the PIL
// check and a picture of every target kind.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pe_library.h"
#include "rastergem_core.h"
#include "rastergem_text.h"

namespace {

using Bytes = std::vector<uint8_t>;
const char kFace[] = "DejaVu Sans";
constexpr int kEm = 20;  // negative cell height: an em of 20 pixels

HMODULE Lib() { return RastergemLibrary(); }

// Gives the LOGFONT that the "2" forms take, built from the face and height that the plain forms
// take, so that both forms can be compared byte by byte. A negative height asks for an em size, a
// positive one for a cell height.
LOGFONTA MakeFont(int height, int quality = 0)
{
    HDC dc = CreateCompatibleDC(nullptr);
    POINT pt{0, height};
    // A new device context maps units one to one, so -20 stays -20 here.
    DPtoLP(dc, &pt, 1);
    DeleteDC(dc);
    HFONT f = CreateFontA(pt.y, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, quality, 0x30, kFace);
    LOGFONTA lf{};
    // The description is copied out of the font object, so the handle can be deleted straight
    // away.
    GetObjectA(f, sizeof lf, &lf);
    DeleteObject(f);
    return lf;
}

// The box DrawTextEx gives with DT_CALCRECT, and the blank's width.
RECT Measure(const LOGFONTA& lf, const char* text, RECT in, UINT format, int* blank = nullptr)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    // DT_CALCRECT draws nothing and writes the needed size into the rectangle. That is the
    // by-value copy in, so the caller's rectangle stays as it was.
    DrawTextExA(dc, const_cast<char*>(text), int(strlen(text)), &in, format | DT_CALCRECT, nullptr);
    if (blank) {
        RECT b{0, 0, 0, 0};
        char sp[] = " ";
        DrawTextExA(dc, sp, 1, &b, DT_CALCRECT, nullptr);
        *blank = b.right - b.left;
    }
    // The old font goes back in first, because a GDI object must not be deleted while it is
    // selected into a device context.
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    return in;
}

// This program's own rendering, white on black into {m, 0, m + tw, th} of a w x h bitmap:
// a monochrome bitmap (1-bit coverage, 0/1) or a 32-bit DIB section on a display
// context (grey coverage). Rows top-down.
Bytes Render(const LOGFONTA& lf, const char* text, int w, int h, int m, int tw, UINT format, bool grey)
{
    HDC display = grey ? CreateDCA("DISPLAY", nullptr, nullptr, nullptr) : nullptr;
    HDC dc = CreateCompatibleDC(display);
    HFONT f = CreateFontIndirectA(&lf);
    HGDIOBJ oldFont = SelectObject(dc, f);
    BITMAPINFO bi{};
    // The negative height makes row 0 the top row, in the DIB section as well as in the GetDIBits
    // copy below.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = grey ? CreateDIBSection(display, &bi, DIB_RGB_COLORS, &bits, nullptr, 0)
                       : CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    RECT all{0, 0, w, h};
    HBRUSH black = CreateSolidBrush(0);
    // The bitmap from CreateBitmap has no defined content without initial bits, so the background
    // is painted before the text.
    FillRect(dc, &all, black);
    DeleteObject(black);
    SetBkColor(dc, 0);
    SetTextColor(dc, 0xFFFFFF);
    SetBkMode(dc, TRANSPARENT);
    // The text starts m pixels in, which leaves room on both sides for glyph parts that reach past
    // the measured box.
    RECT rc{m, 0, m + tw, h};
    DrawTextExA(dc, const_cast<char*>(text), int(strlen(text)), &rc, format, nullptr);
    // GDI may hold drawing calls back in a batch; the flush makes them land before the DIB bits
    // are read through the pointer.
    GdiFlush();
    // GetDIBits needs a bitmap that is not selected into a device context, and so does
    // DeleteObject further down.
    SelectObject(dc, oldBmp);
    Bytes out(size_t(w) * h);
    if (grey) {
        const auto* p = static_cast<const uint8_t*>(bits);
        // The weights add up to 1024, so a pixel with three equal channels keeps its value: 255 *
        // 1024 >> 10 = 255. The pixels belong to the DIB section and have to be read before it is
        // deleted.
        for (int i = 0; i < w * h; ++i) out[i] = uint8_t((306u * p[4 * i] + 601u * p[4 * i + 1] + 117u * p[4 * i + 2]) >> 10);
    } else {
        std::vector<uint32_t> px(size_t(w) * h);
        // Asking with a 32-bit header expands the monochrome bitmap to one word per pixel; the
        // mask below then ignores the fourth byte.
        GetDIBits(dc, bmp, 0, UINT(h), px.data(), &bi, DIB_RGB_COLORS);
        for (int i = 0; i < w * h; ++i) out[i] = (px[i] & 0xFFFFFF) ? 1 : 0;
    }
    SelectObject(dc, oldFont);
    DeleteObject(f);
    DeleteObject(bmp);
    DeleteDC(dc);
    if (display) DeleteDC(display);
    return out;
}

// Where the library puts the mask (x, y shown top-down) for a measured text.
POINT Place(const RECT& r, int tw, int th, int m, UINT format)
{
    // The mask carries a margin of m on the left, so it is placed m further left to bring the text
    // itself to the rectangle's edge. In {6, 5, 150, 60}, a text 100 wide with a blank of 5 starts
    // its mask at 1, centred at 6 + 22 - 5 = 23, and right-aligned at 45.
    POINT p{r.left - m, r.top};
    if (format & DT_CENTER) p.x = r.left + (r.right - tw - r.left) / 2 - m;
    else if (format & DT_RIGHT) p.x = r.right - tw - m;
    // As in DrawText, the vertical alignments count only together with DT_SINGLELINE. A text
    // taller than the box gets a negative half that is cut towards zero: 23 rows in {20, 10, 70,
    // 22} start at 10 + (22 - 23 - 10) / 2 = 5.
    if ((format & DT_BOTTOM) && (format & DT_SINGLELINE)) p.y = r.bottom - th;
    else if ((format & DT_VCENTER) && (format & DT_SINGLELINE)) p.y = r.top + (r.bottom - th - r.top) / 2;
    return p;
}

// Integer mix that truncates: a = 0 gives b and a = 255 gives t exactly. For b = 30, t = 255 and a
// = 204 it is (1530 + 52020) / 255 = 210.
uint8_t Blend(uint32_t b, uint32_t t, uint32_t a) { return uint8_t((b * (255 - a) + t * a) / 255); }

// The expected RGB image: the reference mask at the library's place, clipped to the
// rectangle unless DT_NOCLIP, blended with the colour (mask values: 0/1 or grey).
Bytes ExpectedRGB(const Bytes& base, int W, int H, bool bottomUp, const LOGFONTA& lf, const char* text, RECT rect,
                  UINT format, bool grey, uint32_t colour, double t = 1.0)
{
    int m = 0;
    // Measure adds DT_CALCRECT itself, so a caller's own copy is taken out; in the drawing call
    // below it would suppress the text.
    const RECT box = Measure(lf, text, rect, format & ~DT_CALCRECT, &m);
    const int tw = box.right - box.left, th = box.bottom - box.top, mw = tw + 2 * m;
    // The mask is rendered into a box of just the measured size, so alignment has nothing to shift
    // there and Place alone decides the position. DT_NOCLIP lets overhanging glyph parts fall into
    // the margins; clipping to the rectangle is done in the loop.
    const Bytes mask = Render(lf, text, mw, th, m, tw, (format & ~DT_CALCRECT) | DT_NOCLIP, grey);
    const POINT at = Place(rect, tw, th, m, format);
    Bytes out = base;
    // The lowest byte of the colour is the first channel: 0x2080E0 gives 224, 128, 32.
    const uint8_t c[3] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
    for (int v = 0; v < th; ++v)
        for (int u = 0; u < mw; ++u) {
            const int x = at.x + u, y = at.y + v;
            if (x < 0 || y < 0 || x >= W || y >= H) continue;
            if (!(format & DT_NOCLIP) && (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom))
                continue;
            // Both kinds of mask end as a weight from 0 to 255, truncated after the opacity: a set
            // bit at t = 0.5 weighs 127, not 128.
            const uint32_t a = grey ? uint32_t(mask[size_t(v) * mw + u] * t) : (mask[size_t(v) * mw + u] ? uint32_t(255 * t) : 0);
            // For a bottom-up image, shown row y lies in memory at H - 1 - y: with H = 64, row 5
            // is stored as row 58.
            uint8_t* p = &out[(size_t(bottomUp ? H - 1 - y : y) * W + x) * 3];
            for (int i = 0; i < 3; ++i) p[i] = Blend(p[i], c[i], a);
        }
    return out;
}

// Number of differing bytes, which says more on a failure than a plain comparison of two images.
// It runs over a's length, so b must be at least as long.
size_t Changed(const Bytes& a, const Bytes& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// The library's functions, looked up when an object is made and typed from the header's
// declarations. The tests assert all() before calling through the pointers, so a missing export
// fails there and not as a call through null.
struct TextFns {
    decltype(&_rg6_DrawTextOnRGB) rgb = RG_FN(_rg6_DrawTextOnRGB);
    decltype(&_rg6_DrawTextOnRGB2) rgb2 = RG_FN(_rg6_DrawTextOnRGB2);
    decltype(&_rg6_DrawTextOnRGBA) rgba = RG_FN(_rg6_DrawTextOnRGBA);
    decltype(&_rg6_DrawTextOnRGBA2) rgba2 = RG_FN(_rg6_DrawTextOnRGBA2);
    decltype(&_rg6_DrawTextOn1Bit) bit1 = RG_FN(_rg6_DrawTextOn1Bit);
    decltype(&_rg6_DrawTextOn1Bit2) bit12 = RG_FN(_rg6_DrawTextOn1Bit2);
    decltype(&_rg6_DrawTextOn8Bit) bit8 = RG_FN(_rg6_DrawTextOn8Bit);
    decltype(&_rg6_DrawTextOn8Bit2) bit82 = RG_FN(_rg6_DrawTextOn8Bit2);
    decltype(&_rg6_DrawSmoothTextOnRGB) smooth = RG_FN(_rg6_DrawSmoothTextOnRGB);
    decltype(&_rg6_DrawSmoothTextOnRGB2) smooth2 = RG_FN(_rg6_DrawSmoothTextOnRGB2);
    decltype(&_rg6_DrawSmoothTextOnRGBA) smoothA = RG_FN(_rg6_DrawSmoothTextOnRGBA);
    decltype(&_rg6_DrawSmoothTextOnRGBA2) smoothA2 = RG_FN(_rg6_DrawSmoothTextOnRGBA2);
    decltype(&_rg6_GetTextLineSize) size = RG_FN(_rg6_GetTextLineSize);
    decltype(&_rg6_GetTextLineSize2) size2 = RG_FN(_rg6_GetTextLineSize2);
    decltype(&_rg6_SetTextTransparency) transparency = RG_FN(_rg6_SetTextTransparency);
    decltype(&_rg6_GetLastError) lastError = RG_FN(_rg6_GetLastError);
    bool all() const
    {
        return rgb && rgb2 && rgba && rgba2 && bit1 && bit12 && bit8 && bit82 && smooth && smooth2 && smoothA &&
               smoothA2 && size && size2 && transparency && lastError;
    }
};

// A Win32 RECT is four 32-bit values in the order left, top, right, bottom, which is how the
// exports receive their rectangle.
const int32_t* R(const RECT& r) { return reinterpret_cast<const int32_t*>(&r); }

}  // namespace

TEST(RastergemTextPe, ExportsByNameAndMeasuring)
{
    ASSERT_NE(Lib(), nullptr);
    TextFns fn;
    ASSERT_TRUE(fn.all());
    const LOGFONTA lf = MakeFont(-kEm);
    std::string sizes;
    const char* texts[] = {"Hello, text", "Wide glyphs: MWQ", "ij.,;", "Two\nlines"};
    for (const char* text : texts)
        for (UINT format : {0u, UINT(DT_SINGLELINE), UINT(DT_CENTER | DT_WORDBREAK)}) {
            const RECT in{3, 4, 120, 60};
            const RECT want = Measure(lf, text, in, format);
            // Starting at 99 makes an output that was not written show up as a wrong size.
            uint32_t w = 99, h = 99, w2 = 99, h2 = 99;
            // The em height travels as its unsigned bit pattern: -20 becomes 0xFFFFFFEC.
            ASSERT_TRUE(fn.size(text, kFace, uint32_t(-kEm), R(in), format, 0, &w, &h));
            ASSERT_TRUE(fn.size2(text, &lf, R(in), format, 0, &w2, &h2));
            EXPECT_EQ(w, uint32_t(want.right - want.left)) << text;
            EXPECT_EQ(h, uint32_t(want.bottom - want.top)) << text;
            EXPECT_EQ(w, w2);
            EXPECT_EQ(h, h2);
            // Only one-line results are kept for the outside check, one record per text: the text,
            // its width and its height, with tabs between them.
            if (format == DT_SINGLELINE && !strchr(text, '\n'))
                sizes += std::string(text) + "\t" + std::to_string(w) + "\t" + std::to_string(h) + "\n";
        }
    // Empty text: success, 0 x 0; missing arguments: 5 and 0 x 0.
    const RECT in{0, 0, 50, 50};
    // Nonzero start values, since the outputs must be set to 0 both for empty text and on failure.
    uint32_t w = 7, h = 7;
    EXPECT_TRUE(fn.size("", kFace, 20, R(in), 0, 0, &w, &h));
    EXPECT_EQ(w + h, 0u);
    w = h = 7;
    EXPECT_FALSE(fn.size("a", nullptr, 20, R(in), 0, 0, &w, &h));
    EXPECT_EQ(fn.lastError(), 5u);
    EXPECT_EQ(w + h, 0u);
    EXPECT_FALSE(fn.size2(nullptr, &lf, R(in), 0, 0, &w, &h));
    EXPECT_FALSE(fn.size2("a", &lf, R(in), 0, 0, nullptr, &h));
    EXPECT_EQ(fn.lastError(), 5u);
    // For the PIL check beside this program (the same font file at the same em).
    if (FILE* f = std::fopen(VM_TEXT_SIZES, "wb")) {
        std::fwrite(sizes.data(), 1, sizes.size(), f);
        std::fclose(f);
    }
}

// 1-bit and anti-aliased masks, every alignment, both row orders, clipped and DT_NOCLIP:
// pixel for pixel this program's own rendering at the library's placement.
TEST(RastergemTextPe, RgbMasksEqualOwnRenderingAtThePlacement)
{
    TextFns fn;
    ASSERT_TRUE(fn.all());
    const LOGFONTA lf = MakeFont(-kEm);
    const int W = 160, H = 64;
    Bytes base(size_t(W) * H * 3);
    // A background that changes from byte to byte, so the blend is tried over many values and a
    // shifted or flipped result cannot match by chance.
    for (size_t i = 0; i < base.size(); ++i) base[i] = uint8_t(i * 7 / 3);
    struct Case {
        RECT rect;
        UINT format;
        // In this test 0x40 selects the grey mask and 0x02 the bottom-up row order; 0x42 is both.
        uint32_t flags;
    } cases[] = {
        {{6, 5, 150, 60}, 0, 0},
        {{6, 5, 150, 60}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0},
        {{6, 5, 150, 60}, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 0x02},
        {{20, 10, 70, 22}, 0, 0},  // narrower and lower than the text: clipped
        {{20, 10, 70, 22}, DT_NOCLIP, 0x02},
        {{-30, -8, 60, 30}, DT_SINGLELINE, 0},
        {{6, 5, 150, 60}, DT_CENTER, 0x40},
        {{20, 10, 70, 22}, DT_VCENTER | DT_SINGLELINE, 0x42},
        {{6, 5, 150, 60}, DT_RIGHT | DT_NOCLIP, 0x40},
    };
    for (const Case& c : cases) {
        const char* text = "Hello, text";
        const bool grey = c.flags & 0x40, bottomUp = c.flags & 0x02;
        const Bytes want = ExpectedRGB(base, W, H, bottomUp, lf, text, c.rect, c.format, grey, 0x2080E0);
        Bytes img = base, img2 = base;
        // DT_CALCRECT is added for the plain form alone. The result must still equal the image of
        // the "2" form, so the library has to draw in spite of it.
        ASSERT_TRUE(fn.rgb(img.data(), W, H, W * 3, text, kFace, uint32_t(-kEm), R(c.rect), c.format | DT_CALCRECT,
                           c.flags, 0x2080E0));
        ASSERT_TRUE(fn.rgb2(img2.data(), W, H, W * 3, text, &lf, R(c.rect), c.format, c.flags, 0x2080E0));
        // Makes sure that text was drawn at all; without it, an empty rendering on both sides
        // would pass the comparison.
        EXPECT_GT(Changed(img, base), 20u) << c.format << " " << c.flags;
        EXPECT_EQ(Changed(img, want), 0u) << c.format << " " << c.flags;
        EXPECT_EQ(img, img2) << "plain and 2 forms " << c.format << " " << c.flags;
        // 16-bit text draws the same glyphs.
        Bytes wide = base;
        // Flag 0x04 says that the text pointer leads to 16-bit characters, which is what an L
        // literal holds on Windows.
        ASSERT_TRUE(fn.rgb2(wide.data(), W, H, W * 3, L"Hello, text", &lf, R(c.rect), c.format, c.flags | 0x04,
                            0x2080E0));
        EXPECT_EQ(wide, img) << "16-bit " << c.format << " " << c.flags;
    }
}

// Values above 1 must draw like 1, while negative values and NaN must leave the image as it was,
// for the 1-bit and the grey mask alike.
TEST(RastergemTextPe, TransparencyIsClampedAndApplied)
{
    TextFns fn;
    ASSERT_TRUE(fn.all());
    const LOGFONTA lf = MakeFont(-kEm);
    const int W = 120, H = 32;
    const RECT rect{2, 2, 118, 30};
    const Bytes base(size_t(W) * H * 3, 100);
    // Sets the opacity and draws on a fresh copy of the background, so one result does not build
    // on another.
    auto draw = [&](double t, uint32_t flags) {
        fn.transparency(t);
        Bytes img = base;
        EXPECT_TRUE(fn.rgb2(img.data(), W, H, W * 3, "Opacity", &lf, R(rect), 0, flags, 0xFFFFFF));
        return img;
    };
    for (uint32_t flags : {0u, 0x40u}) {
        const Bytes one = draw(1.0, flags);
        EXPECT_EQ(draw(1.5, flags), one);
        EXPECT_EQ(draw(-0.5, flags), base);
        EXPECT_EQ(draw(0.0, flags), base);
        EXPECT_EQ(draw(std::nan(""), flags), base);
        // With the 1-bit mask, white at 0.5 over 100 weighs 127: (100 * 128 + 255 * 127) / 255 =
        // 177.
        EXPECT_EQ(draw(0.5, flags), ExpectedRGB(base, W, H, false, lf, "Opacity", rect, 0, flags & 0x40, 0xFFFFFF, 0.5));
    }
    // The opacity is held in the library from call to call, so it goes back to 1 for the tests
    // that follow.
    fn.transparency(1.0);
}

// Takes the text's pixels from the RGB reference and expects the 1-bit and palette targets to
// change at exactly those places.
TEST(RastergemTextPe, OneBitAndPaletteTargets)
{
    TextFns fn;
    ASSERT_TRUE(fn.all());
    const LOGFONTA lf = MakeFont(-kEm);
    // 130 pixels need 17 bytes; the stride of 20 leaves spare bits at the end of each row, and the
    // test watches that they survive.
    const int W = 130, H = 30, stride = 20;
    const RECT rect{4, 3, 126, 28};
    const char* text = "Bits & pals";
    // The text pixels from the RGB path: white on black.
    const Bytes black(size_t(W) * H * 3, 0);
    const Bytes ref = ExpectedRGB(black, W, H, false, lf, text, rect, 0, false, 0xFFFFFF);
    auto isText = [&](int x, int y) { return ref[(size_t(y) * W + x) * 3] != 0; };
    // Drawing with bit 0 must clear pixels just as bit 1 sets them, over a background that holds
    // both.
    for (uint32_t bit : {1u, 0u}) {
        Bytes img(size_t(stride) * H), img2;
        for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t(i * 37 + 11);
        const Bytes before = img;
        img2 = img;
        // The plain form gets the grey-mask flag 0x40 and the other none, yet the images must
        // match: a 1-bit target has no use for grey.
        ASSERT_TRUE(fn.bit1(img.data(), W, H, stride, text, kFace, uint32_t(-kEm), R(rect), 0, 0x40, bit));
        ASSERT_TRUE(fn.bit12(img2.data(), W, H, stride, text, &lf, R(rect), 0, 0, bit));
        EXPECT_EQ(img, img2);
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < stride * 8; ++x) {
                // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of byte 1.
                auto b = [&](const Bytes& v) { return (v[size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1; };
                // Beyond the width, and outside the glyphs, the old bit must still be there.
                const int want = x < W && isText(x, y) ? int(bit) : b(before);
                wrong += b(img) != want;
            }
        EXPECT_EQ(wrong, 0) << "bit " << bit;
    }
    // Palette: white text on index 0 (black) becomes the white entry; half opacity the grey one.
    const uint8_t palette[4][4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}, {0, 0, 255, 0}};
    Bytes idx(size_t(W) * H, 0), idx2 = idx;
    ASSERT_TRUE(fn.bit8(idx.data(), W, H, W, text, kFace, uint32_t(-kEm), R(rect), 0, 0, 1, palette, 4));
    ASSERT_TRUE(fn.bit82(idx2.data(), W, H, W, text, &lf, R(rect), 0, 0, 1, palette, 4));
    EXPECT_EQ(idx, idx2);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) wrong += idx[size_t(y) * W + x] != (isText(x, y) ? 1 : 0);
    EXPECT_EQ(wrong, 0);
    // At one half a set pixel weighs 127, so white over black mixes to 127; the nearest palette
    // entry is the grey 128, which is index 2.
    fn.transparency(0.5);
    Bytes half(size_t(W) * H, 0);
    ASSERT_TRUE(fn.bit82(half.data(), W, H, W, text, &lf, R(rect), 0, 0, 1, palette, 4));
    fn.transparency(1.0);
    wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) wrong += half[size_t(y) * W + x] != (isText(x, y) ? 2 : 0);
    EXPECT_EQ(wrong, 0);
    // Colour index 4 with four entries is one past the last and is refused with code 5.
    EXPECT_FALSE(fn.bit82(half.data(), W, H, W, text, &lf, R(rect), 0, 0, 4, palette, 4));
    EXPECT_EQ(fn.lastError(), 5u);
}

// Factor 1: trunc(255 t) exactly where the 1-bit rendering of the box (clipped, aligned by
// DrawTextEx itself, margin one blank) sets pixels. Factor 3 and the grey method draw inside
// the rectangle's neighbourhood; the plain and 2 forms agree.
TEST(RastergemTextPe, SmoothText)
{
    TextFns fn;
    ASSERT_TRUE(fn.all());
    const LOGFONTA lf = MakeFont(-kEm, PROOF_QUALITY);
    const int W = 140, H = 40;
    const RECT rect{8, 6, 132, 34};
    const char* text = "Smooth text";
    const Bytes base(size_t(W) * H * 3, 30);
    fn.transparency(0.8);
    Bytes img = base;
    ASSERT_TRUE(fn.smooth2(img.data(), W, H, W * 3, text, &lf, 1, R(rect), DT_CENTER, 0, 0xFFFFFF));
    int m = 0;
    // Only the blank's width is wanted here, for the margin; the measured box is not used.
    Measure(lf, text, rect, 0, &m);
    const int bw = rect.right - rect.left, bh = rect.bottom - rect.top;
    // Here DrawTextEx aligns and clips in the whole rectangle, bw wide between two margins of m,
    // so neither Place nor DT_NOCLIP is involved.
    const Bytes bits = Render(lf, text, bw + 2 * m, bh, m, bw, DT_CENTER, false);
    // 255 * 0.8 gives 204, so set pixels are expected at Blend(30, 255, 204) = 210 and the others
    // stay at 30.
    const uint8_t level = uint8_t(255 * 0.8);
    int wrong = 0, set = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Maps an image pixel into the reference bitmap, whose column 0 lies m left of the
            // rectangle.
            const int u = x - (rect.left - m), v = y - rect.top;
            const bool on = u >= 0 && v >= 0 && u < bw + 2 * m && v < bh && bits[size_t(v) * (bw + 2 * m) + u];
            set += on;
            wrong += img[(size_t(y) * W + x) * 3] != (on ? Blend(30, 255, level) : 30);
        }
    EXPECT_GT(set, 30);
    EXPECT_EQ(wrong, 0);
    for (uint32_t flags : {0u, 0x80u}) {
        Bytes a = base, b = base;
        ASSERT_TRUE(fn.smooth(a.data(), W, H, W * 3, text, kFace, uint32_t(-kEm), 3, R(rect), 0, flags, 0xFFFFFF));
        // The plain form chooses the font quality by method: proof quality when supersampling, the
        // default 0 with the grey mask of flag 0x80. The font for the "2" form has to be built the
        // same way or the images would differ.
        const LOGFONTA built = MakeFont(-kEm, flags ? 0 : PROOF_QUALITY);
        ASSERT_TRUE(fn.smooth2(b.data(), W, H, W * 3, text, &built, 3, R(rect), 0, flags, 0xFFFFFF));
        EXPECT_EQ(a, b) << flags;
        EXPECT_GT(Changed(a, base), 60u) << flags;
        // Nothing above or below the rectangle's rows.
        for (int y = 0; y < H; ++y)
            if (y < rect.top || y >= rect.bottom)
                for (int x = 0; x < W * 3; ++x) ASSERT_EQ(a[size_t(y) * W * 3 + x], 30) << flags << " row " << y;
    }
    fn.transparency(1.0);
    // RGBA: the alpha moves towards the colour's alpha unless flags 0x20 keeps it.
    Bytes rgba(size_t(W) * H * 4, 10), kept = rgba;
    // The colour's top byte, 0xFF, is the alpha to move to, starting from 10.
    ASSERT_TRUE(fn.smoothA2(rgba.data(), W, H, W * 4, text, &lf, 2, R(rect), 0, 0, 0xFFFFFFFF));
    ASSERT_TRUE(fn.smoothA2(kept.data(), W, H, W * 4, text, &lf, 2, R(rect), 0, 0x20, 0xFFFFFFFF));
    int alphaMoved = 0, alphaKept = 0;
    // Every fourth byte from index 3 is an alpha value.
    for (size_t i = 3; i < rgba.size(); i += 4) alphaMoved += rgba[i] != 10, alphaKept += kept[i] != 10;
    EXPECT_GT(alphaMoved, 30);
    EXPECT_EQ(alphaKept, 0);
}

TEST(RastergemTextPe, BadInputGivesCodesAtOnce)
{
    TextFns fn;
    ASSERT_TRUE(fn.all());
    const LOGFONTA lf = MakeFont(-kEm);
    const int W = 40, H = 20;
    Bytes img(size_t(W) * H * 4, 5);
    const Bytes keep = img;
    // A rectangle with right below left is an error, whereas one that lies wholly beside the
    // 40-pixel-wide image is valid and draws nothing.
    const RECT good{0, 0, 40, 20}, reversed{30, 0, 10, 20}, off{50, 0, 80, 20};
    EXPECT_FALSE(fn.rgb2(nullptr, W, H, W * 3, "a", &lf, R(good), 0, 0, 0));
    EXPECT_EQ(fn.lastError(), 5u);
    EXPECT_FALSE(fn.rgb2(img.data(), W, H, W * 3, nullptr, &lf, R(good), 0, 0, 0));
    EXPECT_EQ(fn.lastError(), 5u);
    EXPECT_FALSE(fn.rgb2(img.data(), W, H, W * 3, "a", nullptr, R(good), 0, 0, 0));
    EXPECT_EQ(fn.lastError(), 5u);
    EXPECT_FALSE(fn.rgba2(img.data(), W, H, W * 4, "a", &lf, R(reversed), 0, 0, 0));
    EXPECT_EQ(fn.lastError(), 5u);
    EXPECT_FALSE(fn.rgb(img.data(), W, H, W * 3, "a", nullptr, 20, R(good), 0, 0, 0));
    EXPECT_EQ(fn.lastError(), 5u);
    EXPECT_TRUE(fn.rgb2(img.data(), W, H, W * 3, "a", &lf, R(off), 0, 0, 0));
    // Factor 0 counts as success without drawing; the comparison below checks that neither this
    // call nor the earlier ones touched a byte.
    EXPECT_TRUE(fn.smooth2(img.data(), W, H, W * 3, "a", &lf, 0, R(good), 0, 0, 0));
    EXPECT_EQ(img, keep);
    // The limit of 20 seconds covers the three oversized requests below. They must be turned down
    // before the work they ask for begins, each with its own code, and leave the image alone.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(fn.smooth2(img.data(), W, H, W * 3, "a", &lf, 0xFFFFFFFF, R(good), 0, 0, 0));
    EXPECT_EQ(fn.lastError(), 23u);
    EXPECT_FALSE(fn.smooth2(img.data(), W, H, W * 3, "a", &lf, 100000, R(good), 0, 0x80, 0));
    EXPECT_EQ(fn.lastError(), 40u);
    EXPECT_FALSE(fn.rgb(img.data(), W, H, W * 3, "a", kFace, 0x7FFFFFFF, R(good), 0, 0, 0));
    EXPECT_EQ(fn.lastError(), 18u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(img, keep);
}

// A picture of every target kind for a person to look at: 1-bit, palette, RGB (1-bit and
// anti-aliased masks), RGBA over white, supersampled and grey smooth text.
TEST(RastergemTextPe, PictureOfEveryTargetKind)
{
    TextFns fn;
    ASSERT_TRUE(fn.all());
    const int W = 260, rowH = 28, rows = 7, H = rowH * rows;
    Bytes rgb(size_t(W) * H * 3, 255);
    // Row i with a gap of 2 pixels above and below: row 2 is {4, 58, 256, 82}.
    auto rowRect = [&](int i) { return RECT{4, i * rowH + 2, W - 4, (i + 1) * rowH - 2}; };
    // 1-bit, drawn black on white and copied into row 0.
    {
        // Whole bytes for 260 pixels: 267 / 8 = 33.
        const int stride = (W + 7) / 8;
        Bytes bits(size_t(stride) * rowH, 0);
        const RECT r{4, 2, W - 4, rowH - 2};
        ASSERT_TRUE(fn.bit1(bits.data(), W, rowH, stride, "1-bit image", kFace, uint32_t(-kEm), R(r), 0, 0, 1));
        for (int y = 0; y < rowH; ++y)
            for (int x = 0; x < W; ++x)
                if ((bits[size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1)
                    std::memset(&rgb[(size_t(y) * W + x) * 3], 0, 3);
    }
    {
        const uint8_t palette[3][4] = {{255, 255, 255, 0}, {160, 40, 0, 0}, {0, 0, 200, 0}};
        Bytes idx(size_t(W) * rowH, 0);
        const RECT r{4, 2, W - 4, rowH - 2};
        ASSERT_TRUE(fn.bit8(idx.data(), W, rowH, W, "8-bit palette image", kFace, uint32_t(-kEm), R(r), 0, 0, 1,
                            palette, 3));
        for (int y = 0; y < rowH; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* e = palette[idx[size_t(y) * W + x]];
                uint8_t* p = &rgb[(size_t(rowH + y) * W + x) * 3];
                // The palette stores blue, green, red, while the picture is red first, so the
                // outer two are swapped: {160, 40, 0} appears as red 0, green 40, blue 160.
                p[0] = e[2], p[1] = e[1], p[2] = e[0];
            }
    }
    RECT r = rowRect(2);
    ASSERT_TRUE(fn.rgb(rgb.data(), W, H, W * 3, "RGB, 1-bit mask", kFace, uint32_t(-kEm), R(r), 0, 0, 0x206000));
    r = rowRect(3);
    ASSERT_TRUE(fn.rgb(rgb.data(), W, H, W * 3, "RGB, anti-aliased mask", kFace, uint32_t(-kEm), R(r), 0, 0x40,
                       0x206000));
    {
        // The layer starts fully transparent, so the text's alpha alone decides how much colour
        // reaches the white picture below.
        Bytes rgba(size_t(W) * rowH * 4, 0);
        const RECT rr{4, 2, W - 4, rowH - 2};
        ASSERT_TRUE(fn.rgba(rgba.data(), W, rowH, W * 4, "RGBA layer over white", kFace, uint32_t(-kEm), R(rr), 0,
                            0x40, 0x0000C0));
        for (int y = 0; y < rowH; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* s = &rgba[(size_t(y) * W + x) * 4];
                uint8_t* p = &rgb[(size_t(4 * rowH + y) * W + x) * 3];
                for (int i = 0; i < 3; ++i) p[i] = Blend(p[i], s[i], s[3]);
            }
    }
    r = rowRect(5);
    ASSERT_TRUE(fn.smooth(rgb.data(), W, H, W * 3, "Smooth, supersampled x4", kFace, uint32_t(-kEm), 4, R(r), 0, 0,
                          0x800000));
    r = rowRect(6);
    ASSERT_TRUE(fn.smooth(rgb.data(), W, H, W * 3, "Smooth, grey mask x2", kFace, uint32_t(-kEm), 2, R(r), 0, 0x80,
                          0x800000));
    // A bottom-up 24-bit BMP of the picture.
    const int stride = (W * 3 + 3) & ~3;
    BITMAPFILEHEADER fh{};
    // A positive height declares the rows bottom-up, which is why the writing loop runs from the
    // last row to the first.
    BITMAPINFOHEADER ih{sizeof ih, W, H, 1, 24, BI_RGB, DWORD(stride * H), 0, 0, 0, 0};
    // The letters "BM" in little-endian order, the mark of a BMP file.
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    FILE* f = std::fopen(VM_TEXT_PICTURE_BMP, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(&fh, sizeof fh, 1, f);
    std::fwrite(&ih, sizeof ih, 1, f);
    std::vector<uint8_t> row(size_t(stride), 0);
    for (int y = H - 1; y >= 0; --y) {
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * W + x) * 3];
            // A 24-bit BMP holds blue, green, red, so the channels are reversed on the way out.
            // The row buffer starts zeroed, so padding bytes would be 0.
            row[x * 3] = p[2], row[x * 3 + 1] = p[1], row[x * 3 + 2] = p[0];
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}
