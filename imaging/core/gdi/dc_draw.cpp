// Drawing bitmaps and DIBs on device contexts and reading a device's pixels back.
#include "core/gdi/gdi.h"
#include "core/gdi/gdi_util.h"
#include "core/rgerrors.h"

namespace Rastergem {

// Copies pixels between bitmaps, packed DIBs and a caller's device context, leaving error codes in
// code. Each function clears code and asks the device for its raster capabilities before it draws
// or creates a bitmap. Scoped owners hold what a call makes; they unwind in reverse order of
// declaration, so a bitmap leaves its context before either is deleted. DCToRGBImpl hands its
// captured bitmap to HBITMAPToRGBImpl for the pixel conversion.
bool DrawHBITMAPImpl(uint32_t& code, HDC hdc, HBITMAP bitmap, int32_t x, int32_t y, int32_t srcX, int32_t srcY,
                     int32_t width, int32_t height, HPALETTE palette)
{
    code = 0;
    if (!bitmap) {
        code = kRgBadParameter;
        return false;
    }
    // A null hdc counts as having no capabilities, so it ends in kRgRasterCaps, not
    // kRgBadParameter.
    const int caps = hdc ? GetDeviceCaps(hdc, RASTERCAPS) : 0;
    if (!(caps & RC_BITBLT)) {
        code = kRgRasterCaps;
        return false;
    }
    const HPALETTE pal = palette ? palette : HPALETTE(GetStockObject(DEFAULT_PALETTE));
    SelectedPalette onDevice(hdc, pal);
    ScopedDC mem(ScopedDC::Compatible(hdc));
    if (!mem.get()) {
        code = kRgDeviceContext;
        return false;
    }
    SelectedPalette onMemory(mem.get(), pal);
    // GDI lets a bitmap be selected into one context at a time, so this fails while the caller
    // still has it selected elsewhere.
    SelectedObject sel(mem.get(), bitmap);
    if (!sel.ok()) {
        code = (caps & RC_BITMAP64) ? kRgSelectObject : kRgRasterCaps;
        return false;
    }
    if (!BitBlt(hdc, x, y, width, height, mem.get(), srcX, srcY, SRCCOPY)) {
        code = kRgBitBlt;
        return false;
    }
    return true;
}

bool StretchDrawDIBImpl(uint32_t& code, HDC hdc, const void* dib, const RECT* src, const RECT* dst)
{
    code = 0;
    if (!hdc || !dib || !src || !dst) {
        code = kRgBadParameter;
        return false;
    }
    if (!(GetDeviceCaps(hdc, RASTERCAPS) & RC_STRETCHDIB)) {
        code = kRgRasterCaps;
        return false;
    }
    DibLayout l;
    if (!DibLayoutOf(code, dib, l)) return false;
    // Right and bottom are exclusive: a source of {10, 20, 110, 70} is read as 100 x 50 from (10,
    // 20).
    const int lines = StretchDIBits(hdc, dst->left, dst->top, dst->right - dst->left, dst->bottom - dst->top,
                                    src->left, src->top, src->right - src->left, src->bottom - src->top, l.bits,
                                    static_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
    return lines == l.header.biHeight;
}

bool DCToRGBImpl(uint32_t& code, HDC hdc, int32_t x, int32_t y, uint32_t width, uint32_t height, uint8_t* out)
{
    code = 0;
    // The upper bounds keep the int casts below from turning negative.
    if (!hdc || width == 0 || height == 0 || !out || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        code = kRgBadParameter;
        return false;
    }
    const int caps = GetDeviceCaps(hdc, RASTERCAPS);
    if (!(caps & RC_BITBLT) || !(caps & RC_BITMAP64)) {
        code = kRgRasterCaps;
        return false;
    }
    ScopedDC mem(ScopedDC::Compatible(hdc));
    if (!mem.get()) {
        code = kRgDeviceContext;
        return false;
    }
    // Made compatible with hdc, not mem: a new memory context holds a 1 x 1 monochrome bitmap, so
    // a bitmap made from it would be monochrome.
    ScopedObject bmp(CreateCompatibleBitmap(hdc, int(width), int(height)));
    if (!bmp.o) {
        code = kRgBitmapCreation;
        return false;
    }
    {
        // This block ends the selection before the conversion, since GetDIBits needs a bitmap that
        // is selected into no context.
        SelectedObject sel(mem.get(), bmp.o);
        if (!sel.ok()) {
            code = kRgSelectObject;
            return false;
        }
        if (!BitBlt(mem.get(), 0, 0, int(width), int(height), hdc, x, y, SRCCOPY)) {
            code = kRgBitBlt;
            return false;
        }
    }
    return HBITMAPToRGBImpl(code, HBITMAP(bmp.o), hdc, nullptr, out);
}

bool DrawTransparentBitmapImpl(uint32_t& code, HDC hdc, HBITMAP bitmap, int32_t x, int32_t y, COLORREF transparent)
{
    code = 0;
    const int caps = hdc ? GetDeviceCaps(hdc, RASTERCAPS) : 0;
    if (!(caps & RC_BITBLT) || !(caps & RC_BITMAP64)) {
        code = kRgRasterCaps;
        return false;
    }
    ScopedDC temp(ScopedDC::Compatible(hdc));
    if (!temp.get()) {
        code = kRgDeviceContext;
        return false;
    }
    SelectedObject tempSel(temp.get(), bitmap);
    BITMAP bm;
    if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm) {
        code = kRgDeviceContext;
        return false;
    }
    POINT size{bm.bmWidth, bm.bmHeight};
    DPtoLP(temp.get(), &size, 1);
    const int w = size.x, h = size.y;
    ScopedDC back(ScopedDC::Compatible(hdc)), object(ScopedDC::Compatible(hdc)), mem(ScopedDC::Compatible(hdc)),
        save(ScopedDC::Compatible(hdc));
    if (!back.get() || !object.get() || !mem.get() || !save.get()) {
        code = kRgDeviceContext;
        return false;
    }
    ScopedObject backBmp(CreateBitmap(w, h, 1, 1, nullptr)), objectBmp(CreateBitmap(w, h, 1, 1, nullptr)),
        memBmp(CreateCompatibleBitmap(hdc, w, h)), saveBmp(CreateCompatibleBitmap(hdc, w, h));
    if (!backBmp.o || !objectBmp.o || !memBmp.o || !saveBmp.o) {
        code = kRgBitmapCreation;
        return false;
    }
    SelectedObject s1(back.get(), backBmp.o), s2(object.get(), objectBmp.o), s3(mem.get(), memBmp.o),
        s4(save.get(), saveBmp.o);
    SetMapMode(temp.get(), GetMapMode(hdc));
    // A blit below overwrites the caller's bitmap, so its pixels are kept here and put back at the
    // end.
    BitBlt(save.get(), 0, 0, w, h, temp.get(), 0, 0, SRCCOPY);
    const COLORREF oldBack = SetBkColor(temp.get(), transparent);
    // Colour to monochrome: pixels equal to the background colour become 1, the rest 0, so object
    // marks the transparent pixels and back, its inverse, the opaque ones.
    BitBlt(object.get(), 0, 0, w, h, temp.get(), 0, 0, SRCCOPY);
    SetBkColor(temp.get(), oldBack);
    BitBlt(back.get(), 0, 0, w, h, object.get(), 0, 0, NOTSRCCOPY);
    BitBlt(mem.get(), 0, 0, w, h, hdc, x, y, SRCCOPY);
    // A transparent pixel ends as the device's pixel OR 0, an opaque one as 0 OR the image's
    // pixel. hdc is written only once, with the finished result.
    BitBlt(mem.get(), 0, 0, w, h, object.get(), 0, 0, SRCAND);
    BitBlt(temp.get(), 0, 0, w, h, back.get(), 0, 0, SRCAND);
    BitBlt(mem.get(), 0, 0, w, h, temp.get(), 0, 0, SRCPAINT);
    BitBlt(hdc, x, y, w, h, mem.get(), 0, 0, SRCCOPY);
    BitBlt(temp.get(), 0, 0, w, h, save.get(), 0, 0, SRCCOPY);
    return true;
}

}  // namespace Rastergem
