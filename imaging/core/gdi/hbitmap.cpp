// HBITMAP and palette conversion through GDI.
#include <cstring>
#include <memory>

#include <algorithm>

#include "core/convert_rows.h"
#include "core/dib.h"
#include "core/gdi/gdi.h"
#include "core/gdi/gdi_util.h"
#include "core/platform.h"
#include "core/rgerrors.h"
#include "core/thread_state.h"

namespace Rastergem {

// Converts between GDI bitmaps, packed DIBs and raw pixels. Pixels on their way to a bitmap are
// first packed into a DIB, whose header DibLayoutOf checks and whose bits it locates before GDI
// makes the bitmap; with create method 1 a DIB section is filled instead. In the other direction
// GetDIBits fills a packed DIB, which a callback then converts to RGB or RGBA. Temporary DIBs are
// global blocks freed by the function that asked for them, and a palette made for one call is
// deleted only after it has been deselected.
HPALETTE PaletteFromColourTable(uint32_t& code, const RGBQUAD* table, uint32_t count)
{
    // A block for 256 entries; larger counts are cut to 256 (the block's size).
    const uint32_t n = count > 256 ? 256 : count;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY)]);
    if (!block) {
        // Only a failed allocation sets code. If CreatePalette fails, null comes back with code
        // untouched, and callers that test code carry on without this palette.
        code = kRgOutOfMemory;
        return nullptr;
    }
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.get());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(n);
    for (uint32_t i = 0; i < n; ++i)
        lp->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    return CreatePalette(lp);
}

// Fills l from the header at dib; l.bits points into the caller's memory, so the layout is valid
// only as long as the DIB. An 8-bit DIB of 10 x 4 with biClrUsed 0 has 256 colours, so its bits
// start at 40 + 1024 = 1064; its rows are padded to 12 bytes, giving 48 bytes of pixels and 1112
// in all.
bool DibLayoutOf(uint32_t& code, const void* dib, DibLayout& l)
{
    if (!dib) {
        code = kRgBadParameter;
        return false;
    }
    // Copied out, not cast, so dib need not be aligned for the header.
    std::memcpy(&l.header, dib, sizeof l.header);
    const BITMAPINFOHEADER& h = l.header;
    // A negative height marks a top-down DIB; only its size matters here. Widening before the
    // negation keeps the lowest 32-bit value from overflowing.
    const uint64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (h.biSize != 40 || h.biWidth <= 0 || height == 0 || h.biPlanes != 1 ||
        (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 &&
         h.biBitCount != 32)) {
        code = kRgBadParameter;
        return false;
    }
    // Up to 8 bits, biClrUsed 0 means a full table: 2, 16 or 256 entries. Above 8 bits a table is
    // optional, but if one is declared it still lies before the pixels and must be counted.
    l.colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : h.biClrUsed;
    if (l.colours > 256 && h.biBitCount <= 8) {
        code = kRgBadParameter;
        return false;
    }
    // With BI_BITFIELDS three 4-byte colour masks follow the header, hence the extra 12 bytes.
    l.bitsOffset = 40 + (h.biBitCount > 8 && h.biCompression == BI_BITFIELDS ? 12 : 0) + uint64_t(l.colours) * 4;
    l.stride = DibStride(uint64_t(h.biWidth), h.biBitCount);
    const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
    // The size of run-length data cannot be worked out from the dimensions, so biSizeImage has to
    // give it; a 0 there is refused just below.
    l.bitsSize = rle ? h.biSizeImage : l.stride * height;
    if (l.bitsSize == 0 || l.bitsOffset + l.bitsSize >= plat::kGlobalBlockLimit) {
        code = kRgBadParameter;
        return false;
    }
    // A global block tells its own size: the bits must lie inside it.
    const uint64_t block = plat::GlobalBlockSize(const_cast<void*>(dib));
    // A size of 0 means there is none to compare with, and the check is skipped.
    if (block && block < l.bitsOffset + l.bitsSize) {
        code = kRgBadParameter;
        return false;
    }
    l.bits = static_cast<const uint8_t*>(dib) + l.bitsOffset;
    return true;
}

HBITMAP DIBToHBITMAPImpl(uint32_t& code, const void* dib, HPALETTE palette, HDC hdc)
{
    code = 0;
    DibLayout l;
    if (!DibLayoutOf(code, dib, l)) return nullptr;
    // With a caller's hdc the holder stays empty, so that context is not released here. For 1-bit
    // DIBs a new memory context is used: CreateDIBitmap follows the format of its reference
    // context, and that one is monochrome.
    ScopedDC screen(hdc ? ScopedDC::Made{nullptr, false}
                        : (l.header.biBitCount == 1 ? ScopedDC::MemoryForScreen() : ScopedDC::Screen()));
    HDC dc = hdc ? hdc : screen.get();
    if (!dc) {
        code = kRgDeviceContext;
        return nullptr;
    }
    ThreadState* ts = GetThreadState();
    const bool section = ts && ts->hbitmapCreateMethod == 1;
    const int caps = GetDeviceCaps(dc, RASTERCAPS);
    // Only CreateDIBitmap depends on this capability, so the section path does without it.
    if (!section && !(caps & RC_DI_BITMAP)) {
        code = kRgRasterCaps;
        return nullptr;
    }
    HPALETTE made = nullptr;
    // On a palette device the DIB's own colour table becomes the palette when the caller gives
    // none. True-colour DIBs without a table have 0 colours and skip this.
    if (!palette && l.colours >= 1 && l.colours <= 256 && (caps & RC_PALETTE)) {
        made = PaletteFromColourTable(code, reinterpret_cast<const RGBQUAD*>(static_cast<const uint8_t*>(dib) + 40),
                                      l.colours);
        if (code) return nullptr;
    }
    SelectedPalette sel(dc, palette ? palette : made);
    const auto* info = static_cast<const BITMAPINFO*>(dib);
    HBITMAP bmp = nullptr;
    if (!section) {
        bmp = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, l.bits, info, DIB_RGB_COLORS);
    } else {
        // GDI may batch a thread's calls; the flush completes them before the section's memory is
        // written directly below.
        GdiFlush();
        void* bits = nullptr;
        bmp = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bmp && !bits) {
            DeleteObject(bmp);
            bmp = nullptr;
            code = kRgDibSectionBits;
        } else if (bmp) {
            // The smaller of the declared size and the computed one is copied, so a large
            // biSizeImage cannot run past the bits DibLayoutOf checked. A 0 means the computed
            // size.
            const uint64_t n = l.header.biSizeImage && l.header.biSizeImage < l.bitsSize ? l.header.biSizeImage
                                                                                           : l.bitsSize;
            std::memcpy(bits, l.bits, size_t(n));
        }
    }
    // The palette has to leave the context before it is deleted, so this cannot wait for the
    // destructor.
    sel.Restore();
    if (made) DeleteObject(made);
    if (!bmp && !code) {
        code = kRgCreateDIBitmap;
        DebugBreakHook(3, "no bitmap could be made");
    }
    return bmp;
}

// Returns a packed DIB that the caller must free. GetDIBits runs twice: first without a pixel
// buffer to complete the header, then into the enlarged block. A 24-bit bitmap of 10 x 4 has rows
// of 32 bytes, so the block grows from 40 to 168 bytes.
void* HBITMAPToDIBImpl(uint32_t& code, HBITMAP bitmap, HPALETTE palette)
{
    code = 0;
    BITMAP bm;
    if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm) {
        code = kRgBadParameter;
        return nullptr;
    }
    BITMAPINFOHEADER h{40, bm.bmWidth, bm.bmHeight, 1, WORD(bm.bmPlanes * bm.bmBitsPixel), BI_RGB, 0, 0, 0, 0, 0};
    // Bitmaps of up to 8 bits need room for a colour table behind the header: 2 entries for 1 bit,
    // 256 for 8. Deeper ones get none.
    const uint32_t entries = h.biBitCount < 32 && h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
    ScopedDC screen(ScopedDC::Screen());
    if (!screen.get()) {
        code = kRgDeviceContext;
        return nullptr;
    }
    SelectedPalette sel(screen.get(), palette ? palette : HPALETTE(GetStockObject(DEFAULT_PALETTE)));
    const uint64_t headerBytes = 40 + 4ull * entries;
    auto* block = static_cast<uint8_t*>(plat::GlobalAllocZeroed(headerBytes));
    if (!block) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    std::memcpy(block, &h, 40);
    // Captures block by reference, so it frees whichever block is current, before or after the
    // reallocation.
    auto fail = [&](uint32_t c) -> void* {
        plat::GlobalFreeBlock(block);
        code = c;
        return nullptr;
    };
    if (!GetDIBits(screen.get(), bitmap, 0, UINT(bm.bmHeight), nullptr, reinterpret_cast<BITMAPINFO*>(block),
                   DIB_RGB_COLORS))
        return fail(kRgGetDIBits);
    BITMAPINFOHEADER got;
    std::memcpy(&got, block, 40);
    // The header GetDIBits filled in describes the bits it will write: keep it uncompressed.
    got.biCompression = BI_RGB;
    const uint64_t image = DibStride(uint64_t(bm.bmWidth), got.biBitCount) * uint64_t(bm.bmHeight);
    got.biSizeImage = DWORD(image);
    std::memcpy(block, &got, 40);
    auto* grown = static_cast<uint8_t*>(plat::GlobalReAllocBlock(block, headerBytes + image));
    // A failed reallocation leaves the old block allocated, which is why the result goes into a
    // separate pointer and fail() can still free the old one.
    if (!grown) return fail(kRgOutOfMemory);
    block = grown;
    if (!GetDIBits(screen.get(), bitmap, 0, UINT(bm.bmHeight), block + headerBytes,
                   reinterpret_cast<BITMAPINFO*>(block), DIB_RGB_COLORS))
        return fail(kRgGetDIBits);
    return block;
}

namespace {

// Reads the bitmap into a temporary packed DIB and runs convert on it. convert must not keep the
// pointer, since the DIB is freed as soon as it returns; its result becomes the result of the
// call.
template <class Convert>
bool HBITMAPToPixels(uint32_t& code, HBITMAP bitmap, HDC hdc, HPALETTE palette, Convert&& convert)
{
    code = 0;
    if (!hdc || !(GetDeviceCaps(hdc, RASTERCAPS) & RC_DI_BITMAP)) {
        code = kRgRasterCaps;
        return false;
    }
    HPALETTE made = nullptr;
    if (!palette && (GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE)) {
        PALETTEENTRY entries[256] = {};
        const UINT n = GetSystemPaletteEntries(hdc, 0, 255, entries);
        RGBQUAD table[256];
        // PALETTEENTRY stores red first and RGBQUAD blue first, so the fields are matched by hand.
        for (UINT i = 0; i < n && i < 256; ++i) table[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        made = PaletteFromColourTable(code, table, n);
        if (code) return false;
    }
    void* dib = HBITMAPToDIBImpl(code, bitmap, palette ? palette : made);
    bool ok = false;
    if (dib) {
        ok = convert(dib);
        plat::GlobalFreeBlock(dib);
    }
    // HBITMAPToDIBImpl has deselected the palette by the time it returns, so it can be deleted
    // here.
    if (made) DeleteObject(made);
    return ok;
}

}  // namespace

bool HBITMAPToRGBImpl(uint32_t& code, HBITMAP bitmap, HDC hdc, HPALETTE palette, uint8_t* out)
{
    if (!out) {
        code = kRgBadParameter;
        return false;
    }
    return HBITMAPToPixels(code, bitmap, hdc, palette, [&](void* dib) {
        // The block's real size goes along with the DIB, so the converter is told how much memory
        // it has.
        return DIBToRGBImpl(code, dib, plat::GlobalBlockSize(dib), out);
    });
}

bool HBITMAPToRGBAImpl(uint32_t& code, HBITMAP bitmap, HDC hdc, HPALETTE palette, uint8_t alpha, uint8_t* out)
{
    if (!out) {
        code = kRgBadParameter;
        return false;
    }
    return HBITMAPToPixels(code, bitmap, hdc, palette, [&](void* dib) {
        return DIBToRGBAImpl(code, dib, plat::GlobalBlockSize(dib), alpha, out);
    });
}

namespace {

// Writes the rows straight into a DIB section's memory, with no packed DIB in between. The
// positive height in its header makes the section bottom-up.
HBITMAP RGBToDIBSectionImpl(uint32_t& code, const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowStride,
                            HPALETTE palette, HDC hdc)
{
    const uint64_t stride = DibStride(width, 24);
    // The order matters: with both sides at most 0x7FFFFFFF, stride * height stays below 2^64, so
    // the limit test cannot be fooled by a wrapped product.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        stride * height >= plat::kGlobalBlockLimit || rowStride < uint64_t(width) * 3) {
        code = kRgBadParameter;
        return nullptr;
    }
    ScopedDC screen(hdc ? ScopedDC::Made{nullptr, false} : ScopedDC::Screen());
    HDC dc = hdc ? hdc : screen.get();
    SelectedPalette sel(dc, palette);
    BITMAPINFO bi{};
    bi.bmiHeader = {40, LONG(width), LONG(height), 1, 24, BI_RGB, DWORD(stride * height), 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits) {
        if (bmp) DeleteObject(bmp);
        code = kRgDibSectionBits;
        return nullptr;
    }
    // The copy returns 0 on success and an error code otherwise; on failure the unfinished bitmap
    // is deleted, not returned.
    if (const uint32_t c = CopyRGBToDIBBits(rgb, static_cast<uint8_t*>(bits), width, height, uint32_t(stride), false,
                                            false, rowStride)) {
        DeleteObject(bmp);
        code = c;
        return nullptr;
    }
    return bmp;
}

}  // namespace

HBITMAP RGBToHBITMAPImpl(uint32_t& code, const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowStride,
                         HPALETTE palette, uint32_t flags, HDC hdc)
{
    code = 0;
    if (!rgb) {
        code = kRgBadParameter;
        return nullptr;
    }
    ThreadState* ts = GetThreadState();
    // Only an explicit 1 picks the section path; a thread without state uses the DIB path. The
    // section path does not take flags.
    if (ts && ts->hbitmapCreateMethod == 1) return RGBToDIBSectionImpl(code, rgb, width, height, rowStride, palette, hdc);
    void* dib = RGBToDIBImpl(code, rgb, width, height, rowStride, nullptr, flags);
    if (!dib) return nullptr;
    HBITMAP bmp = DIBToHBITMAPImpl(code, dib, palette, hdc);
    plat::GlobalFreeBlock(dib);
    return bmp;
}

HBITMAP ImageToHBITMAPImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                           uint32_t bitsPerPixel, const RGBQUAD* colorTable, uint32_t colours, const RECT* rect,
                           HPALETTE palette, HDC hdc)
{
    code = 0;
    if (!hdc || !pixels || (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) ||
        (bitsPerPixel <= 8 && !colorTable) || width == 0 || height == 0 || width > 0x7FFFFFFF ||
        height > 0x7FFFFFFF) {
        code = kRgBadParameter;
        return nullptr;
    }
    const uint8_t* start = pixels;
    uint32_t w = width, h = height;
    if (rect) {
        // The edges are inclusive: in an image 100 pixels wide the last column is 99, and a
        // rectangle from 10 to 19 gives w = 10. Parts outside the image are clipped off.
        const RECT whole{0, 0, LONG(width - 1), LONG(height - 1)};
        RECT r;
        if (!IntersectRect(&r, rect, &whole)) {
            code = kRgBadParameter;
            return nullptr;
        }
        if (bitsPerPixel == 1 && (r.left % 8 || r.right % 8)) {
            code = kRgBadParameter;
            return nullptr;
        }
        w = uint32_t(r.right - r.left + 1);
        h = uint32_t(r.bottom - r.top + 1);
        // start is moved to the first wanted pixel while the stride stays that of the full image.
        // At 24 bits, left 10 adds 30 bytes; at 1 bit, left 16 adds 2, which works only because
        // left is a multiple of 8.
        const uint64_t x = bitsPerPixel == 1 ? uint64_t(r.left) / 8 : uint64_t(r.left) * (bitsPerPixel / 8);
        start = pixels + uint64_t(r.top) * rowStride + x;
    }
    const auto* table = reinterpret_cast<const RGBQuad*>(colorTable);
    void* dib = nullptr;
    switch (bitsPerPixel) {
    case 1: dib = Convert1BitToDIBImpl(code, start, w, h, rowStride, table, nullptr); break;
    case 8: dib = Convert8BitToDIBImpl(code, start, w, h, rowStride, colours, 8, table, nullptr); break;
    case 24: dib = RGBToDIBImpl(code, start, w, h, rowStride, nullptr, 0); break;
    default: dib = RGBAToDIBImpl(code, start, w, h, rowStride, nullptr); break;
    }
    if (!dib) return nullptr;
    HBITMAP bmp = DIBToHBITMAPImpl(code, dib, palette, hdc);
    plat::GlobalFreeBlock(dib);
    return bmp;
}

HBITMAP LoadResourceBitmapImpl(uint32_t& code, HMODULE module, HRSRC resource, HPALETTE palette)
{
    code = 0;
    HGLOBAL loaded = LoadResource(module, resource);
    const void* dib = loaded ? LockResource(loaded) : nullptr;
    if (!dib) {
        code = kRgBadParameter;
        return nullptr;
    }
    const DWORD size = SizeofResource(module, resource);
    BITMAPINFOHEADER h{};
    if (size < 40) {
        code = kRgBadParameter;
        return nullptr;
    }
    std::memcpy(&h, dib, 40);
    ScopedDC screen(ScopedDC::Screen());
    HPALETTE made = nullptr;
    // As in DibLayoutOf, 0 means a full table up to 8 bits and none above.
    const uint32_t colours = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? 1u << h.biBitCount : 0);
    // The table is read only if it fits in the resource: 256 entries need 40 + 1024 = 1064 bytes.
    if (h.biSize == 40 && h.biBitCount <= 8 && colours <= 256 && 40 + 4ull * colours <= size)
        made = PaletteFromColourTable(code, reinterpret_cast<const RGBQUAD*>(static_cast<const uint8_t*>(dib) + 40),
                                      colours);
    uint32_t c = 0;
    const uint8_t* bits = DIBPixelStartImpl(c, dib);
    HBITMAP bmp = nullptr;
    if (bits && uint64_t(bits - static_cast<const uint8_t*>(dib)) < size) {
        // The scope ends before made is deleted below, so the palette is out of the screen context
        // by then. The caller's palette takes precedence over the resource's.
        SelectedPalette sel(screen.get(), palette ? palette : made);
        bmp = CreateDIBitmap(screen.get(), &h, CBM_INIT, bits, static_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS);
    }
    FreeResource(loaded);
    if (made) DeleteObject(made);
    return bmp;
}

}  // namespace Rastergem
