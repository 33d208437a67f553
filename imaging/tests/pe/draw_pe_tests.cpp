// Rastergem60 loaded by name: HBITMAP and DIB round trips, drawing on memory contexts
// and reading the pixels back, the transparent and RGBA draws, bad handles, and a
// window painted with _rg6_DrawRGB (screenshot for a person to look at).
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Screenshot.h"
#include "pe_library.h"
#include "rastergem_core.h"

namespace {

HMODULE Lib() { return RastergemLibrary(); }

// A memory context holding a 32-bit top-down DIB section filled with one colour.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    // The bitmap the context was created with, kept so that the destructor can select it back.
    HGDIOBJ old = nullptr;
    // Points into the section's own memory, so it is valid only while bmp exists.
    uint32_t* px = nullptr;
    int w, h;
    Canvas(int width, int height, uint32_t fill) : w(width), h(height)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        // The negative height puts the top row first, so pixel (x, y) is px[y * w + x]. Rows of
        // 32-bit pixels need no padding.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        px = static_cast<uint32_t*>(bits);
        old = SelectObject(dc, bmp);
        for (int i = 0; i < w * h; ++i) px[i] = fill;
    }
    ~Canvas()
    {
        // GDI doesn't delete a bitmap that is still selected into a context, so the old one goes
        // back in first.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // 0x00RRGGBB as the section stores it.
    uint32_t At(int x, int y)
    {
        // GDI may batch drawing calls. Without the flush, reading the section's memory directly
        // could see pixels from before the last draw.
        GdiFlush();
        // The top byte is no part of the colour, and GDI calls may leave different values there,
        // so it is masked off.
        return px[y * w + x] & 0xFFFFFF;
    }
};

std::vector<uint8_t> Gradient(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(y * w + x) * 3];
            // Divides by w - 1 and h - 1, so both sides must be at least 2. The last column then
            // gets exactly 255.
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = uint8_t((x + y) * 7);
        }
    return rgb;
}

// Packs in the order Canvas::At returns: {10, 20, 30} becomes 0x0A141E.
uint32_t Rgb(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

}  // namespace

TEST(RastergemDrawPe, ExportsAreThereByName)
{
    ASSERT_NE(Lib(), nullptr);
    const char* names[] = {"_rg6_DIBToHBITMAP", "_rg6_HBITMAPToDIB", "_rg6_DrawRGB", "_rg6_Draw8Bit",
                           "_rg6_DrawRGBAScaled", "_rg6_DCToRGB", "_rg6_PolygonFillImage", "_rg6_FloodFillImage",
                           "_rg6_GetPerlinNoiseSlice", "_rg6_GetExtHook", "_rg6_DivideAndFill",
                           "_rg6_DrawTransparentBitmap", "_rg6_StretchDrawDIBCropped"};
    for (const char* n : names) EXPECT_NE(GetProcAddress(Lib(), n), nullptr) << n;
}

TEST(RastergemDrawPe, ExtHookTableInAGlobalBlock)
{
    auto hook = RG_FN(_rg6_GetExtHook);
    ASSERT_TRUE(hook);
    RGExtHookTable* t = hook(7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->size, 88u);
    EXPECT_EQ(t->version, 7u);
    EXPECT_EQ(GlobalSize(t), 88u);
    // Starts at 5 so that the 0 expected below shows that query wrote it.
    uint32_t n = 5;
    EXPECT_TRUE(t->query(4, 0, &n));  // no JPEG output texts on this thread
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(t->query(5, 0, &n));
    t->setLastError(61);
    // A value set through the table is read back through the export, so both must share one error
    // state.
    EXPECT_EQ(RG_FN(_rg6_GetLastError)(), 61u);
    // The caller owns the block. GlobalFree returns null on success.
    EXPECT_EQ(GlobalFree(t), nullptr);
}

TEST(RastergemDrawPe, DibBitmapRoundTripsAtEveryDepth)
{
    auto toDib8 = RG_FN(_rg6_8BitToDIB);
    auto toDib1 = RG_FN(_rg6_1BitToDIB);
    auto toDib24 = RG_FN(_rg6_RGBToDIB);
    auto toDib32 = RG_FN(_rg6_RGBAToDIB);
    auto toBmp = RG_FN(_rg6_DIBToHBITMAP);
    auto toDib = RG_FN(_rg6_HBITMAPToDIB);
    auto toRgb = RG_FN(_rg6_DIBToRGB);
    auto method = RG_FN(_rg6_SetHBITMAPCreateMethod);
    auto bitCount = RG_FN(_rg6_DIBBitCount);
    ASSERT_TRUE(toDib8 && toDib1 && toDib24 && toDib32 && toBmp && toDib && toRgb && method && bitCount);
    // A width of 13 brings row padding into play: 39 bytes become 40 at 24 bits, and 7 become 8 at
    // 4 bits.
    const uint32_t w = 13, h = 7;
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
    std::vector<uint8_t> idx(w * h), bits1(2 * h), rgba(w * h * 4);
    // Indices stay below 16, so the same pixels fit both the 4-bit and the 8-bit DIB.
    for (uint32_t i = 0; i < w * h; ++i) idx[i] = uint8_t((i * 37) % 16);
    // 13 pixels take 2 bytes per row. In the second byte only pixel 8 is set, and the last three
    // bits lie beyond the width.
    for (uint32_t y = 0; y < h; ++y) bits1[y * 2] = uint8_t(0xA5 ^ y), bits1[y * 2 + 1] = 0x80;
    const std::vector<uint8_t> rgb = Gradient(w, h);
    for (uint32_t i = 0; i < w * h; ++i) std::memcpy(&rgba[i * 4], &rgb[i * 3], 3), rgba[i * 4 + 3] = 255;
    // A 1-bit bitmap made without a context is monochrome: black and white round-trip.
    RGBQUAD mono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    struct Case {
        const char* name;
        void* dib;
    } cases[] = {
        {"1-bit", toDib1(bits1.data(), w, h, 2, mono, nullptr)},
        {"4-bit", toDib8(idx.data(), w, h, w, 16, 4, pal, nullptr)},
        {"8-bit", toDib8(idx.data(), w, h, w, 256, 8, pal, nullptr)},
        {"24-bit", toDib24(rgb.data(), w, h, w * 3, nullptr)},
        {"32-bit", toDib32(rgba.data(), w, h, w * 4, nullptr)},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.dib, nullptr) << c.name;
        // The expected pixels are decoded from the DIB itself, so the comparison covers just the
        // trip through the HBITMAP and back.
        std::vector<uint8_t> want(w * h * 3), got(w * h * 3);
        ASSERT_TRUE(toRgb(c.dib, want.data())) << c.name;
        uint32_t depth = 0;
        bitCount(c.dib, &depth);
        for (uint32_t m : {0u, 1u}) {
            // The method is a setting that stays in force for later bitmap creation, which is why
            // the test ends by putting 0 back.
            method(m);
            HDC screen = GetDC(nullptr);
            HBITMAP bmp = static_cast<HBITMAP>(toBmp(c.dib, nullptr, depth == 1 ? nullptr : screen));
            ReleaseDC(nullptr, screen);
            ASSERT_NE(bmp, nullptr) << c.name << " method " << m;
            // Each round trip yields a new global block and a new bitmap, both released at the end
            // of the loop. c.dib serves both methods and is freed after them.
            void* back = toDib(bmp, nullptr);
            ASSERT_NE(back, nullptr) << c.name;
            uint32_t backDepth = 0;
            bitCount(back, &backDepth);
            // A DIB section keeps the depth it was made with.
            if (m == 1 || depth == 1) EXPECT_EQ(backDepth, depth) << c.name;
            ASSERT_TRUE(toRgb(back, got.data())) << c.name;
            EXPECT_EQ(got, want) << c.name << " method " << m;
            GlobalFree(back);
            DeleteObject(bmp);
        }
        GlobalFree(c.dib);
    }
    method(0);
}

TEST(RastergemDrawPe, RgbBitmapsAndPalettes)
{
    auto rgbToBmp = RG_FN(_rg6_RGBToHBITMAP);
    auto bmpToRgb = RG_FN(_rg6_HBITMAPToRGB);
    auto bmpToRgba = RG_FN(_rg6_HBITMAPToRGBA);
    auto method = RG_FN(_rg6_SetHBITMAPCreateMethod);
    auto toPal = RG_FN(_rg6_RGBQUADToHPALETTE);
    auto dims = RG_FN(_rg6_GetHBITMAPDimensions);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(rgbToBmp && bmpToRgb && bmpToRgba && method && toPal && dims && lastError);
    const uint32_t w = 9, h = 5;
    const auto rgb = Gradient(w, h);
    HDC screen = GetDC(nullptr);
    for (uint32_t m : {1u, 2u}) {  // a DIB section, and 2 = CreateDIBitmap like 0
        method(m);
        HBITMAP bmp = static_cast<HBITMAP>(rgbToBmp(rgb.data(), w, h, w * 3, nullptr, screen));
        ASSERT_NE(bmp, nullptr);
        if (m == 1) {
            DIBSECTION ds;
            // GetObject fills a whole DIBSECTION only for a section; for an ordinary bitmap it
            // returns the smaller size of BITMAP. The check therefore proves which kind was made.
            ASSERT_EQ(GetObjectA(bmp, sizeof ds, &ds), int(sizeof ds));
            const uint8_t* first = static_cast<const uint8_t*>(ds.dsBm.bmBits);
            // The first stored row is the image's bottom row, blue first.
            EXPECT_EQ(first[0], rgb[(h - 1) * w * 3 + 2]);
            EXPECT_EQ(first[2], rgb[(h - 1) * w * 3 + 0]);
        }
        std::vector<uint8_t> back(w * h * 3), back4(w * h * 4);
        ASSERT_TRUE(bmpToRgb(bmp, screen, nullptr, back.data()));
        EXPECT_EQ(back, rgb);
        ASSERT_TRUE(bmpToRgba(bmp, screen, nullptr, 200, back4.data()));
        // Compares the colour of the second pixel: byte 4 at 4 bytes per pixel, byte 3 at 3.
        EXPECT_EQ(0, std::memcmp(&back4[4], &rgb[3], 3));
        int32_t bw = 0, bh = 0;
        EXPECT_TRUE(dims(bmp, &bw, &bh));
        EXPECT_EQ(bw, int32_t(w));
        EXPECT_EQ(bh, int32_t(h));
        // A null context fails with 26 before reading the bitmap.
        EXPECT_FALSE(bmpToRgb(bmp, nullptr, nullptr, back.data()));
        EXPECT_EQ(lastError(), 26u);
        DeleteObject(bmp);
    }
    method(0);
    RGBQUAD table[4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}};
    HPALETTE pal = static_cast<HPALETTE>(toPal(table, 4));
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY e[4];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 4, e), 4u);
    // RGBQUAD stores blue first and PALETTEENTRY red first, so {4, 5, 6} must come back with red 6
    // and blue 4.
    EXPECT_EQ(e[1].peRed, 6);
    EXPECT_EQ(e[1].peBlue, 4);
    DeleteObject(pal);
    EXPECT_EQ(toPal(nullptr, 4), nullptr);
    EXPECT_EQ(lastError(), 5u);
    // Dimensions of nothing: 5, recorded.
    int32_t bw, bh;
    EXPECT_FALSE(dims(nullptr, &bw, &bh));
    EXPECT_EQ(lastError(), 5u);
    ReleaseDC(nullptr, screen);
}

TEST(RastergemDrawPe, ImageRectanglesAndResources)
{
    auto imageToBmp = RG_FN(_rg6_ImageToHBITMAP);
    auto loadRes = RG_FN(_rg6_LoadResourceBitmap);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(imageToBmp && loadRes && lastError);
    HDC screen = GetDC(nullptr);
    std::vector<uint8_t> bits(4 * 8, 0x5A);
    RGBQUAD two[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    int32_t rect[4] = {8, 0, 16, 3};
    HBITMAP b = static_cast<HBITMAP>(imageToBmp(bits.data(), 32, 8, 4, 1, two, 2, rect, nullptr, screen, 0));
    ASSERT_NE(b, nullptr);
    BITMAP bm;
    GetObjectA(b, sizeof bm, &bm);
    // The rectangle includes its right and bottom edges: 16 - 8 + 1 = 9 wide and 3 - 0 + 1 = 4
    // high.
    EXPECT_EQ(bm.bmWidth, 9);
    EXPECT_EQ(bm.bmHeight, 4);
    DeleteObject(b);
    // At 1 bit per pixel, column 4 lies in the middle of a byte, whereas the accepted column 8
    // starts one.
    rect[0] = 4;
    EXPECT_EQ(imageToBmp(bits.data(), 32, 8, 4, 1, two, 2, rect, nullptr, screen, 0), nullptr);
    EXPECT_EQ(lastError(), 5u);
    EXPECT_EQ(imageToBmp(bits.data(), 32, 8, 4, 16, two, 2, nullptr, nullptr, screen, 0), nullptr);
    EXPECT_EQ(imageToBmp(bits.data(), 32, 8, 4, 8, two, 2, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(lastError(), 5u);
    EXPECT_EQ(loadRes(GetModuleHandleA(nullptr), "NO_SUCH_BITMAP", nullptr), nullptr);
    EXPECT_EQ(lastError(), 13u);
    // The narrow form refuses a null module with 5, unlike the wide form, which takes it as the
    // program. A name that isn't found gives 13.
    EXPECT_EQ(loadRes(nullptr, "X", nullptr), nullptr);
    EXPECT_EQ(lastError(), 5u);
    ReleaseDC(nullptr, screen);
}

TEST(RastergemDrawPe, ResourceBitmapWithItsPalette)
{
    auto loadRes = RG_FN(_rg6_LoadResourceBitmap);
    auto loadResW = RG_FN(_rg6_LoadResourceBitmapW);
    auto bmpToRgb = RG_FN(_rg6_HBITMAPToRGB);
    ASSERT_TRUE(loadRes && loadResW && bmpToRgb);
    // The DRAWTEST8 bitmap has to be linked into the test program's own resources.
    HBITMAP a = static_cast<HBITMAP>(loadRes(GetModuleHandleA(nullptr), "DRAWTEST8", nullptr));
    ASSERT_NE(a, nullptr);
    // A null module is the program itself for the wide form.
    HBITMAP b = static_cast<HBITMAP>(loadResW(nullptr, reinterpret_cast<const uint16_t*>(L"DRAWTEST8"), nullptr));
    ASSERT_NE(b, nullptr);
    HDC screen = GetDC(nullptr);
    // Top row first, in RGB: red, green, blue, black, then blue, blue, green, red.
    const uint8_t want[4 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0,
                                     0, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0};
    for (HBITMAP bmp : {a, b}) {
        uint8_t got[4 * 2 * 3] = {};
        ASSERT_TRUE(bmpToRgb(bmp, screen, nullptr, got));
        EXPECT_EQ(0, std::memcmp(got, want, sizeof want));
        DeleteObject(bmp);
    }
    ReleaseDC(nullptr, screen);
}

TEST(RastergemDrawPe, StretchedDibs)
{
    auto toDib = RG_FN(_rg6_RGBToDIB);
    auto stretchDib = RG_FN(_rg6_StretchDrawDIB);
    auto stretchCropped = RG_FN(_rg6_StretchDrawDIBCropped);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(toDib && stretchDib && stretchCropped && lastError);
    const uint8_t rgb[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    void* dib = toDib(rgb, 2, 2, 6, nullptr);
    ASSERT_NE(dib, nullptr);
    Canvas c(12, 12, 0);
    // The 2 x 2 image becomes 8 x 8 at (2, 2), so each source pixel covers 4 x 4 and the picture
    // ends at (9, 9). The probes take its four corners and the untouched pixel just outside.
    ASSERT_TRUE(stretchDib(c.dc, dib, 2, 2, 8, 8));
    EXPECT_EQ(c.At(2, 2), 0xFF0000u);
    EXPECT_EQ(c.At(9, 2), 0x00FF00u);
    EXPECT_EQ(c.At(2, 9), 0x0000FFu);
    EXPECT_EQ(c.At(9, 9), 0xFFFFFFu);
    EXPECT_EQ(c.At(10, 10), 0u);
    // The whole DIB into a given rectangle through the cropped form.
    const int32_t src[4] = {0, 0, 2, 2}, dst[4] = {0, 0, 4, 4};
    Canvas d(6, 6, 0);
    // Bounds of 2 and 4 cover 2 and 4 pixels, not one more as with the inclusive rectangle of
    // _rg6_ImageToHBITMAP: (3, 3) is painted and (4, 4) is not.
    ASSERT_TRUE(stretchCropped(d.dc, dib, src, dst));
    EXPECT_EQ(d.At(0, 0), 0xFF0000u);
    EXPECT_EQ(d.At(3, 3), 0xFFFFFFu);
    EXPECT_EQ(d.At(4, 4), 0u);
    EXPECT_FALSE(stretchCropped(d.dc, dib, nullptr, dst));
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(stretchDib(nullptr, dib, 0, 0, 4, 4));
    EXPECT_EQ(lastError(), 5u);
    GlobalFree(dib);
}

TEST(RastergemDrawPe, DrawOnMemoryContextsAndReadBack)
{
    auto drawRgb = RG_FN(_rg6_DrawRGB);
    auto draw8 = RG_FN(_rg6_Draw8Bit);
    auto draw1 = RG_FN(_rg6_Draw1Bit);
    auto stretch = RG_FN(_rg6_StretchDrawRGB);
    auto stretch8 = RG_FN(_rg6_StretchDraw8Bit);
    auto dcToRgb = RG_FN(_rg6_DCToRGB);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(drawRgb && draw8 && draw1 && stretch && stretch8 && dcToRgb && lastError);
    const uint32_t w = 16, h = 10;
    const auto rgb = Gradient(w, h);
    Canvas c(40, 30, 0x123456);
    // Covers columns 5 to 20 and rows 4 to 13, so (4, 4) must keep the fill colour.
    ASSERT_TRUE(drawRgb(c.dc, rgb.data(), w, h, w * 3, 5, 4, nullptr));
    EXPECT_EQ(c.At(5, 4), Rgb(&rgb[0]));
    EXPECT_EQ(c.At(5 + 15, 4 + 9), Rgb(&rgb[(9 * w + 15) * 3]));
    EXPECT_EQ(c.At(4, 4), 0x123456u);
    // Clipped at the left and top: the visible part lands where it belongs.
    ASSERT_TRUE(drawRgb(c.dc, rgb.data(), w, h, w * 3, -3, -2, nullptr));
    // With the image at (-3, -2), canvas pixel (0, 0) shows source column 3 of row 2.
    EXPECT_EQ(c.At(0, 0), Rgb(&rgb[(2 * w + 3) * 3]));
    // Read back through the library.
    std::vector<uint8_t> cap(w * h * 3);
    // Only the success of this capture is checked; the one from d overwrites cap before the
    // comparison.
    ASSERT_TRUE(dcToRgb(c.dc, 20, 15, w, h, cap.data()));
    Canvas d(40, 30, 0);
    ASSERT_TRUE(drawRgb(d.dc, rgb.data(), w, h, w * 3, 20, 15, nullptr));
    ASSERT_TRUE(dcToRgb(d.dc, 20, 15, w, h, cap.data()));
    EXPECT_EQ(cap, rgb);
    // A width of zero is refused with 5.
    EXPECT_FALSE(dcToRgb(d.dc, 0, 0, 0, 5, cap.data()));
    EXPECT_EQ(lastError(), 5u);
    // Stretched twice as large: each source pixel covers a 2 x 2 block.
    Canvas s(40, 30, 0);
    ASSERT_TRUE(stretch(s.dc, rgb.data(), w, h, w * 3, 0, 0, 2 * w, 2 * h));
    for (uint32_t y = 0; y < h; y += 3)
        for (uint32_t x = 0; x < w; x += 5) {
            // Checks the top left and bottom right pixel of each sampled 2 x 2 block.
            EXPECT_EQ(s.At(2 * x, 2 * y), Rgb(&rgb[(y * w + x) * 3]));
            EXPECT_EQ(s.At(2 * x + 1, 2 * y + 1), Rgb(&rgb[(y * w + x) * 3]));
        }
    // 8-bit with a palette, drawn and stretched.
    RGBQUAD pal[256] = {};
    for (int i = 0; i < 256; ++i) pal[i] = {BYTE(i), BYTE(i / 2), BYTE(255 - i), 0};
    std::vector<uint8_t> idx(w * h);
    for (uint32_t i = 0; i < w * h; ++i) idx[i] = uint8_t(i * 11);
    Canvas p(40, 30, 0);
    ASSERT_TRUE(draw8(p.dc, idx.data(), w, h, w, pal, 1, 1, nullptr));
    // For i = 17 the source pixel is (1, 1), drawn at (2, 2). Its index is 17 x 11 = 187, so the
    // palette gives red 68, green 93 and blue 187.
    for (uint32_t i : {0u, 17u, 99u, 159u}) {
        const RGBQUAD& e = pal[idx[i]];
        EXPECT_EQ(p.At(1 + int(i % w), 1 + int(i / w)), uint32_t(e.rgbRed) << 16 | e.rgbGreen << 8 | e.rgbBlue) << i;
    }
    ASSERT_TRUE(stretch8(p.dc, idx.data(), w, h, w, pal, 0, 0, w * 2, h * 2));
    const RGBQUAD& e0 = pal[idx[0]];
    EXPECT_EQ(p.At(1, 1), uint32_t(e0.rgbRed) << 16 | e0.rgbGreen << 8 | e0.rgbBlue);
    // 1-bit: converted without a context, so the bitmap is monochrome (black and white).
    RGBQUAD two[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Each byte 0xF0 is four set pixels followed by four clear ones, hence white at x = 0 and
    // black at x = 4.
    std::vector<uint8_t> bits(2 * 4, 0xF0);
    ASSERT_TRUE(draw1(p.dc, bits.data(), 16, 4, 2, two, 0, 20, nullptr));
    EXPECT_EQ(p.At(0, 20), 0xFFFFFFu);
    EXPECT_EQ(p.At(4, 20), 0u);
    // Null image or context: 5.
    EXPECT_FALSE(drawRgb(c.dc, nullptr, w, h, w * 3, 0, 0, nullptr));
    EXPECT_EQ(lastError(), 5u);
    // This draw reports a null context with 5, while _rg6_HBITMAPToRGB and _rg6_DrawHBITMAPCropped
    // use 26.
    EXPECT_FALSE(drawRgb(nullptr, rgb.data(), w, h, w * 3, 0, 0, nullptr));
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(draw8(c.dc, idx.data(), w, h, w, nullptr, 0, 0, nullptr));
}

TEST(RastergemDrawPe, RgbaBlendsTransparentAndHbitmapDraws)
{
    auto drawRgba = RG_FN(_rg6_DrawRGBA);
    auto drawScaled = RG_FN(_rg6_DrawRGBAScaled);
    auto transparent = RG_FN(_rg6_DrawTransparentRGB);
    auto transparentBmp = RG_FN(_rg6_DrawTransparentBitmap);
    auto drawBmp = RG_FN(_rg6_DrawHBITMAPCropped);
    auto rgbToBmp = RG_FN(_rg6_RGBToHBITMAP);
    auto bmpToRgb = RG_FN(_rg6_HBITMAPToRGB);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(drawRgba && drawScaled && transparent && transparentBmp && drawBmp && rgbToBmp && bmpToRgb &&
                lastError);
    // Half-transparent white over black: mid grey; opaque pixels replace; clear ones keep.
    Canvas c(20, 20, 0x000000);
    uint8_t rgba[3 * 4] = {255, 255, 255, 128, 10, 20, 30, 255, 200, 200, 200, 0};
    // White at alpha 128 over black is 255 x 128 / 255 = 128, or 0x80. A shift by 8 in place of
    // the division would give 127.
    ASSERT_TRUE(drawRgba(c.dc, rgba, 3, 1, 12, 2, 2, nullptr, 0));
    EXPECT_EQ(c.At(2, 2), 0x808080u);
    EXPECT_EQ(c.At(3, 2), 0x0A141Eu);
    EXPECT_EQ(c.At(4, 2), 0u);
    // Scale 0.5 on 3 x 3 draws 1 x 1; a scale that truncates to 0 draws nothing, FALSE with 0.
    std::vector<uint8_t> nine(3 * 3 * 4, 255);
    ASSERT_TRUE(drawScaled(c.dc, nine.data(), 3, 3, 12, 10, 10, 0.5, nullptr, 0));
    // 3 x 0.5 = 1.5 is cut to 1, so the neighbour at (11, 10) stays black.
    EXPECT_EQ(c.At(10, 10), 0xFFFFFFu);
    EXPECT_EQ(c.At(11, 10), 0u);
    // 3 x 0.2 = 0.6 is cut to 0. FALSE alone therefore doesn't mean an error; the last error tells
    // the two apart.
    EXPECT_FALSE(drawScaled(c.dc, nine.data(), 3, 3, 12, 10, 10, 0.2, nullptr, 0));
    EXPECT_EQ(lastError(), 0u);
    // Transparent colour left out; the caller's bitmap unchanged afterwards.
    const uint8_t img[2 * 3] = {255, 0, 255, 1, 2, 3};
    Canvas t(10, 10, 0x445566);
    // The first pixel equals the key, so the canvas colour stays visible there, while the second
    // is drawn.
    ASSERT_TRUE(transparent(t.dc, img, 2, 1, 6, 1, 1, RGB(255, 0, 255)));
    EXPECT_EQ(t.At(1, 1), 0x445566u);
    EXPECT_EQ(t.At(2, 1), 0x010203u);
    HBITMAP bmp = static_cast<HBITMAP>(rgbToBmp(img, 2, 1, 6, nullptr, t.dc));
    ASSERT_NE(bmp, nullptr);
    // This time the key is the second pixel's colour, so the two swap roles: the magenta one is
    // drawn and the other left out.
    ASSERT_TRUE(transparentBmp(t.dc, bmp, 5, 5, RGB(1, 2, 3)));
    EXPECT_EQ(t.At(5, 5), 0xFF00FFu);
    EXPECT_EQ(t.At(6, 5), 0x445566u);
    uint8_t back[6];
    ASSERT_TRUE(bmpToRgb(bmp, t.dc, nullptr, back));
    EXPECT_EQ(0, std::memcmp(back, img, 6));
    // A cropped bitmap draw copies from the source corner.
    ASSERT_TRUE(drawBmp(t.dc, bmp, 0, 8, 1, 0, 1, 1, nullptr));
    // The arguments run destination (0, 8), source (1, 0), size 1 x 1, so the bitmap's second
    // pixel arrives.
    EXPECT_EQ(t.At(0, 8), 0x010203u);
    EXPECT_FALSE(drawBmp(t.dc, nullptr, 0, 8, 1, 0, 1, 1, nullptr));
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(drawBmp(nullptr, bmp, 0, 8, 1, 0, 1, 1, nullptr));
    EXPECT_EQ(lastError(), 26u);
    DeleteObject(bmp);
}

namespace {
// Shared between the test and the window procedure. It must be filled before the window is created
// and keep its size while the window exists, because WM_PAINT reads kPreviewW x kPreviewH x 3
// bytes from it.
std::vector<uint8_t> gPreview;
const uint32_t kPreviewW = 320, kPreviewH = 200;

// Handles WM_PAINT itself and leaves other messages to the default procedure.
LRESULT CALLBACK PreviewProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint also marks the window as painted. Without it WM_PAINT would be generated
        // again and again, and the PeekMessage loop in the test would not run dry.
        HDC dc = BeginPaint(w, &ps);
        // Looked up at each paint; if the export is missing, nothing is drawn and the paint cycle
        // still completes.
        if (auto draw = RG_FN(_rg6_DrawRGB)) draw(dc, gPreview.data(), kPreviewW, kPreviewH, kPreviewW * 3, 0, 0, nullptr);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}
}  // namespace

TEST(RastergemDrawPe, WindowPaintedWithDrawRgbScreenshot)
{
    auto fill = RG_FN(_rg6_PolygonFillImage);
    auto ellipse = RG_FN(_rg6_DrawEllipseOnImage);
    auto line = RG_FN(_rg6_DrawLineOnImage);
    auto noise = RG_FN(_rg6_GenerateColoredNoise);
    ASSERT_TRUE(fill && ellipse && line && noise);
    // The preview: noise, a filled star, an anti-aliased ellipse and lines.
    gPreview.assign(kPreviewW * kPreviewH * 3, 0);
    // Noise goes in first because it covers the whole image; the shapes are drawn on top of it.
    ASSERT_TRUE(noise(gPreview.data(), kPreviewW, kPreviewH, 3, kPreviewW * 3, 30, 6));
    std::vector<RGDoublePoint> star;
    for (int k = 0; k < 10; ++k) {
        // Ten corners 36 degrees apart alternate between radius 80 and 30. The start at -90
        // degrees puts k = 0 at (100, 20), the top, as y grows downwards.
        const double r = k % 2 ? 30 : 80, a = k * 3.14159265 / 5 - 1.5708;
        star.push_back({100 + r * std::cos(a), 100 + r * std::sin(a)});
    }
    ASSERT_TRUE(fill(gPreview.data(), kPreviewW, kPreviewH, 3, kPreviewW * 3, star.data(), 10, nullptr, 0, 0, 0,
                     0x20A0F0, 1.0, nullptr, 0, 4));
    // Centred at (240, 100) with radii 60 and 40, the ellipse begins near column 180 and leaves
    // the star's centre at (100, 100) alone.
    ASSERT_TRUE(ellipse(gPreview.data(), kPreviewW, kPreviewH, 3, kPreviewW * 3, 0x3030E0, {240, 100}, 60, 40, 1, 0.7,
                        nullptr, 0, 8 | 2));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(line(gPreview.data(), kPreviewW, kPreviewH, 3, kPreviewW * 3, 0xFFFFFF, {180, 20 + i * 40},
                         {310, 40 + i * 35}, 2));
    WNDCLASSA wc{};
    wc.lpfnWndProc = PreviewProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RgDrawPreview";
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    RegisterClassA(&wc);
    // A popup window has no frame or caption, so its client area starts exactly at (40, 40) and
    // preview pixel (x, y) appears at screen (40 + x, 40 + y).
    HWND w = CreateWindowExA(0, "RgDrawPreview", "", WS_POPUP | WS_VISIBLE, 40, 40, kPreviewW, kPreviewH, nullptr,
                             nullptr, wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    // Sends WM_PAINT straight to the window procedure instead of waiting for the message loop.
    UpdateWindow(w);
    // Keeps serving messages for about 20 x 10 ms, giving the desktop time to show the window
    // before the screen is read.
    for (int i = 0; i < 20; ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(10);
    }
    // What the screen shows at the window is the preview, pixel for pixel.
    HDC screen = GetDC(nullptr);
    // Reads one pixel, the star's centre, at screen (140, 140). Something lying over the window at
    // that spot would be read instead.
    const COLORREF centre = GetPixel(screen, 40 + 100, 40 + 100);
    const uint8_t* p = &gPreview[(100 * kPreviewW + 100) * 3];
    // GetPixel returns a COLORREF with red in the low byte, the order the RGB macro builds, so the
    // preview's bytes go in as they are.
    EXPECT_EQ(centre, RGB(p[0], p[1], p[2]));
    ReleaseDC(nullptr, screen);
#ifdef VM_DRAW_SCREENSHOT_BMP
    EXPECT_TRUE(SaveWindowBmp(w, VM_DRAW_SCREENSHOT_BMP));
#endif
    // Comes after the optional screenshot, which still needs the window.
    DestroyWindow(w);
}
