// Exports of the Windows bitmap and palette conversions and the device-context drawing.
#include <cmath>
#include <cstring>
#include <memory>

#include "compositing/compositing_ops.h"
#include "core/buffers.h"
#include "core/dib.h"
#include "core/frame.h"
#include "core/gdi/gdi.h"
#include "core/gdi/gdi_util.h"
#include "core/platform.h"
#include "geometry/resize.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {

// Wraps the bitmap, palette and drawing functions as exported C calls that take plain pointers and
// integers. An export opens a Frame through RunExport or RunExportBool, casts the handles and
// passes f.code on as the error holder. The draws from raw pixels make a temporary bitmap or
// packed DIB, put it on the device and free it before returning; DrawMadeBitmap and StretchMadeDib
// do so around a callback that supplies the temporary. The create method set by one export changes
// how later calls build their bitmaps.
HDC Dc(void* p) { return static_cast<HDC>(p); }
HBITMAP Bmp(void* p) { return static_cast<HBITMAP>(p); }
HPALETTE Pal(void* p) { return static_cast<HPALETTE>(p); }
const RGBQuad* Table(const void* p) { return static_cast<const RGBQuad*>(p); }

// The image Draw exports: a bitmap made by make(), drawn at (x, y) and deleted.
template <class Make>
RGBOOL DrawMadeBitmap(const char* name, void* hdc, uint32_t width, uint32_t height, int32_t x, int32_t y,
                      void* hpalette, Make&& make)
{
    return RunExportBool(name, [&](Frame& f) {
        // make() checks its own arguments and sets f.code when it fails, so a null bitmap needs no
        // further error here.
        HBITMAP bmp = make(f);
        if (!bmp) return;
        // The result can be dropped because a failure is also left in f.code. The bitmap is
        // deleted either way.
        DrawHBITMAPImpl(f.code, Dc(hdc), bmp, x, y, 0, 0, int32_t(width), int32_t(height), Pal(hpalette));
        DeleteObject(bmp);
    });
}

// The stretching exports: a packed DIB made by make(), stretched into (x, y, outWidth, outHeight).
template <class Make>
RGBOOL StretchMadeDib(const char* name, bool argsGiven, void* hdc, uint32_t height, int32_t x, int32_t y,
                      int32_t outWidth, int32_t outHeight, Make&& make)
{
    return RunExport<RGBOOL>(name, [&](Frame& f) -> RGBOOL {
        // argsGiven is the caller's verdict on its pointers, worked out before the call; it
        // arrives as a flag so that a missing pointer is still reported from inside the frame.
        if (!argsGiven || !hdc) {
            f.code = kRgBadParameter;
            return 0;
        }
        // Tested before make() runs, so no DIB is built for a device that cannot stretch one.
        if (!(GetDeviceCaps(Dc(hdc), RASTERCAPS) & RC_STRETCHDIB)) {
            f.code = kRgRasterCaps;
            return 0;
        }
        void* dib = make(f);
        if (!dib) return 0;
        DibLayout l;
        int lines = 0;
        // The source rectangle is the whole DIB. If the layout is refused, lines stays 0 and
        // f.code says why, and the block is still freed below.
        if (DibLayoutOf(f.code, dib, l))
            lines = StretchDIBits(Dc(hdc), x, y, outWidth, outHeight, 0, 0, l.header.biWidth, l.header.biHeight,
                                  l.bits, static_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
        plat::GlobalFreeBlock(dib);
        // StretchDIBits returns the number of scan lines copied, so a whole image of 480 rows must
        // give 480. A different count returns 0 even when f.code is 0.
        return f.code == 0 && lines == int(height) ? 1 : 0;
    });
}

}  // namespace

// ---- Bitmaps and palettes ----

RG_EXPORT void* RG_CALL _rg6_DIBToHBITMAP(const void* dib, void* hpalette, void* hdc)
{
    // hdc may be null here: DIBToHBITMAPImpl then makes or fetches a context of its own.
    return RunExport<void*>("rg6_DIBToHBITMAP",
                            [&](Frame& f) -> void* { return DIBToHBITMAPImpl(f.code, dib, Pal(hpalette), Dc(hdc)); });
}

RG_EXPORT RGHGLOBAL RG_CALL _rg6_HBITMAPToDIB(void* hbitmap, void* hpalette)
{
    return RunExport<RGHGLOBAL>("rg6_HBITMAPToDIB",
                                [&](Frame& f) -> RGHGLOBAL { return HBITMAPToDIBImpl(f.code, Bmp(hbitmap), Pal(hpalette)); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_HBITMAPToRGB(void* hbitmap, void* hdc, void* hpalette, uint8_t* out)
{
    // hdc must be given although the bits are read through a screen context: it supplies the
    // capability check and, on a palette device with no hpalette, the system palette. A null hdc
    // ends in kRgRasterCaps.
    return RunExportBool("rg6_HBITMAPToRGB",
                         [&](Frame& f) { HBITMAPToRGBImpl(f.code, Bmp(hbitmap), Dc(hdc), Pal(hpalette), out); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_HBITMAPToRGBA(void* hbitmap, void* hdc, void* hpalette, uint8_t alpha, uint8_t* out)
{
    return RunExportBool("rg6_HBITMAPToRGBA", [&](Frame& f) {
        HBITMAPToRGBAImpl(f.code, Bmp(hbitmap), Dc(hdc), Pal(hpalette), alpha, out);
    });
}

RG_EXPORT void* RG_CALL _rg6_RGBToHBITMAP(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowStride,
                                          void* hpalette, void* hdc)
{
    return RunExport<void*>("rg6_RGBToHBITMAP", [&](Frame& f) -> void* {
        // The flags are fixed at 0. hdc may be null, in which case a screen context serves as the
        // reference.
        return RGBToHBITMAPImpl(f.code, rgb, width, height, rowStride, Pal(hpalette), 0, Dc(hdc));
    });
}

RG_EXPORT void* RG_CALL _rg6_ImageToHBITMAP(const uint8_t* pixels, uint32_t width, uint32_t height,
                                            uint32_t rowStride, uint32_t bitsPerPixel, const void* colorTable,
                                            uint32_t colours, const int32_t* rect, void* hpalette, void* hdc,
                                            uint32_t)
{
    return RunExport<void*>("rg6_ImageToHBITMAP", [&](Frame& f) -> void* {
        // rect is four integers in RECT order (left, top, right, bottom), and null means the whole
        // image. Its right and bottom are taken as inclusive. The last, unnamed parameter is
        // ignored.
        return ImageToHBITMAPImpl(f.code, pixels, width, height, rowStride, bitsPerPixel,
                                  static_cast<const RGBQUAD*>(colorTable), colours, reinterpret_cast<const RECT*>(rect),
                                  Pal(hpalette), Dc(hdc));
    });
}

RG_EXPORT void* RG_CALL _rg6_RGBQUADToHPALETTE(const void* colorTable, uint32_t count)
{
    return RunExport<void*>("rg6_RGBQUADToHPALETTE", [&](Frame& f) -> void* {
        // Only the table is checked here; a count above 256 is cut to 256 by
        // PaletteFromColourTable.
        if (!f.Require(colorTable)) return nullptr;
        return PaletteFromColourTable(f.code, static_cast<const RGBQUAD*>(colorTable), count);
    });
}

RG_EXPORT void* RG_CALL _rg6_LoadResourceBitmap(void* module, const char* name, void* hpalette)
{
    return RunExport<void*>("rg6_LoadResourceBitmap", [&](Frame& f) -> void* {
        if (!f.Require(module)) return nullptr;
        // As with any FindResource call, name may be a string or an integer identifier packed into
        // the pointer, so it must not be read as text here.
        HRSRC r = FindResourceA(static_cast<HMODULE>(module), name, MAKEINTRESOURCEA(2));
        if (!r) {
            f.code = kRgResourceNotFound;
            return nullptr;
        }
        return LoadResourceBitmapImpl(f.code, static_cast<HMODULE>(module), r, Pal(hpalette));
    });
}

RG_EXPORT void* RG_CALL _rg6_LoadResourceBitmapW(void* module, const uint16_t* name, void* hpalette)
{
    return RunExport<void*>("rg6_LoadResourceBitmapW", [&](Frame& f) -> void* {
        // Unlike the narrow version, a null module is let through; FindResourceW then searches the
        // module that started the process. The cast relies on wchar_t being 16 bits wide, as it is
        // on Windows.
        HRSRC r = FindResourceW(static_cast<HMODULE>(module), reinterpret_cast<LPCWSTR>(name), MAKEINTRESOURCEW(2));
        if (!r) {
            f.code = kRgResourceNotFound;
            return nullptr;
        }
        return LoadResourceBitmapImpl(f.code, static_cast<HMODULE>(module), r, Pal(hpalette));
    });
}

RG_EXPORT void RG_CALL _rg6_SetHBITMAPCreateMethod(uint32_t method)
{
    // Values other than 1 are stored as 0. With 1, RGBToHBITMAPImpl and DIBToHBITMAPImpl make DIB
    // sections; with 0 they go through CreateDIBitmap.
    RunExport<void>("rg6_SetHBITMAPCreateMethod", [&](Frame& f) { f.state.hbitmapCreateMethod = method == 1 ? 1 : 0; });
}

// ---- Drawing on device contexts ----

RG_EXPORT RGBOOL RG_CALL _rg6_DrawHBITMAP(void* hdc, void* hbitmap, int32_t x, int32_t y, int32_t width,
                                          int32_t height, void* hpalette)
{
    return RunExportBool("rg6_DrawHBITMAP", [&](Frame& f) {
        // Draws from the bitmap's top left corner; the source offset is fixed at (0, 0). Null
        // handles are left for DrawHBITMAPImpl to refuse.
        DrawHBITMAPImpl(f.code, Dc(hdc), Bmp(hbitmap), x, y, 0, 0, width, height, Pal(hpalette));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawHBITMAPCropped(void* hdc, void* hbitmap, int32_t x, int32_t y, int32_t srcX,
                                                 int32_t srcY, int32_t width, int32_t height, void* hpalette)
{
    return RunExportBool("rg6_DrawHBITMAPCropped", [&](Frame& f) {
        DrawHBITMAPImpl(f.code, Dc(hdc), Bmp(hbitmap), x, y, srcX, srcY, width, height, Pal(hpalette));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawRGB(void* hdc, const uint8_t* rgb, uint32_t width, uint32_t height,
                                      uint32_t rowStride, int32_t x, int32_t y, void* hpalette)
{
    return DrawMadeBitmap("rg6_DrawRGB", hdc, width, height, x, y, hpalette, [&](Frame& f) -> HBITMAP {
        if (!f.Require(rgb) || !f.Require(hdc)) return nullptr;
        // hdc serves twice: as the reference the bitmap is made for and as the target
        // DrawMadeBitmap draws on.
        return RGBToHBITMAPImpl(f.code, rgb, width, height, rowStride, Pal(hpalette), 0, Dc(hdc));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Draw8Bit(void* hdc, const uint8_t* pixels, uint32_t width, uint32_t height,
                                       uint32_t rowStride, const void* colorTable, int32_t x, int32_t y,
                                       void* hpalette)
{
    return DrawMadeBitmap("rg6_Draw8Bit", hdc, width, height, x, y, hpalette, [&](Frame& f) -> HBITMAP {
        if (!f.Require(pixels) || !f.Require(colorTable) || !f.Require(hdc)) return nullptr;
        // The colour count is fixed at 256, so unlike _rg6_ImageToHBITMAP this call has no way to
        // announce a shorter table.
        void* dib = Convert8BitToDIBImpl(f.code, pixels, width, height, rowStride, 256, 8, Table(colorTable), nullptr);
        if (!dib) return nullptr;
        HBITMAP bmp = DIBToHBITMAPImpl(f.code, dib, Pal(hpalette), Dc(hdc));
        // The bitmap holds its own copy of the pixels, so the DIB can go at once, whether or not
        // bmp was made.
        plat::GlobalFreeBlock(dib);
        return bmp;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Draw1Bit(void* hdc, const uint8_t* bits, uint32_t width, uint32_t height,
                                       uint32_t rowStride, const void* colorTable, int32_t x, int32_t y,
                                       void* hpalette)
{
    return DrawMadeBitmap("rg6_Draw1Bit", hdc, width, height, x, y, hpalette, [&](Frame& f) -> HBITMAP {
        if (!f.Require(bits) || !f.Require(colorTable) || !f.Require(hdc)) return nullptr;
        void* dib = Convert1BitToDIBImpl(f.code, bits, width, height, rowStride, Table(colorTable), nullptr);
        if (!dib) return nullptr;
        // No context is passed although hdc is at hand: for a 1-bit DIB, DIBToHBITMAPImpl then
        // uses a fresh memory context, whose monochrome format the bitmap takes, instead of the
        // device's colour format.
        HBITMAP bmp = DIBToHBITMAPImpl(f.code, dib, Pal(hpalette), nullptr);
        plat::GlobalFreeBlock(dib);
        return bmp;
    });
}

namespace {

// Shared end of the RGBA draws: the RGBA image blended over the device's pixels at
// (x, y), then drawn there. The capture is w x h; rgba is already w x h.
bool BlendOverDevice(uint32_t& code, HDC hdc, const uint8_t* rgba, uint32_t w, uint32_t h, uint32_t stride,
                     int32_t x, int32_t y, HPALETTE pal, uint32_t blendFlags, uint32_t bitmapFlags)
{
    // Three channels, as the device has no alpha: the capture is the opaque bottom layer and also
    // receives the blended result.
    CRGImgBuf<uint8_t> capture(w, h, 3);
    if (!capture.Pixels()) {
        code = kRgOutOfMemory;
        return false;
    }
    if (!DCToRGBImpl(code, hdc, x, y, w, h, capture.Pixels())) return false;
    // Wraps the caller's pixels without copying them. The const_cast only satisfies the
    // constructor; the wrapper itself is const.
    const CRGImgBufExtern<uint8_t> top(w, h, 4, stride, const_cast<uint8_t*>(rgba));
    CRGImgOverlay op;
    // The blend reports through its own op object, so its code has to be carried over to the
    // caller's.
    if (!AlphaBlendRGBAImpl(op, capture, top, 0, 0, 1.0, 0, blendFlags)) {
        code = op.code;
        return false;
    }
    // blendFlags went to the blend and bitmapFlags goes to the RGB to DIB conversion. With create
    // method 1 the bitmap is made as a DIB section and bitmapFlags has no effect.
    HBITMAP bmp = RGBToHBITMAPImpl(code, capture.Pixels(), w, h, capture.stride, pal, bitmapFlags, hdc);
    if (!bmp) return false;
    // The result is kept so that the bitmap is deleted on success and on failure alike.
    const bool ok = DrawHBITMAPImpl(code, hdc, bmp, x, y, 0, 0, int32_t(w), int32_t(h), pal);
    DeleteObject(bmp);
    return ok;
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_DrawRGBA(void* hdc, const uint8_t* rgba, uint32_t width, uint32_t height,
                                       uint32_t rowStride, int32_t x, int32_t y, void* hpalette, uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_DrawRGBA", [&](Frame& f) -> RGBOOL {
        if (!f.Require(rgba) || !f.Require(hdc)) return 0;
        // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass for
        // an empty image. An empty image returns 0 without setting f.code.
        if (uint64_t(width) * height == 0) return 0;
        return BlendOverDevice(f.code, Dc(hdc), rgba, width, height, rowStride, x, y, Pal(hpalette), flags, flags)
                   ? 1
                   : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawRGBAScaled(void* hdc, const uint8_t* rgba, uint32_t width, uint32_t height,
                                             uint32_t rowStride, int32_t x, int32_t y, double scale, void* hpalette,
                                             uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_DrawRGBAScaled", [&](Frame& f) -> RGBOOL {
        if (!f.Require(rgba) || !f.Require(hdc)) return 0;
        // Sizes are cut, not rounded: a width of 101 at scale 0.5 gives 50.5 and so 50.
        const double ow = std::trunc(width * scale), oh = std::trunc(height * scale);
        // Written as a negated test so that a NaN scale is refused too. A side that shrinks below
        // one pixel, such as 3 at 0.25, returns 0 with no error code.
        if (!(ow >= 1 && oh >= 1)) return 0;
        // Must come before the casts to uint32_t, since converting a double that is out of range
        // is undefined.
        if (ow > 0x7FFFFFFF || oh > 0x7FFFFFFF) {
            f.code = kRgBadParameter;
            return 0;
        }
        const uint32_t w = uint32_t(ow), h = uint32_t(oh);
        CRGImgBuf<uint8_t> scaled(w, h, 4);
        if (!scaled.Pixels()) {
            f.code = kRgOutOfMemory;
            return 0;
        }
        uint32_t rc = 0;
        if (!ResizeImageImpl(&rc, rgba, width, height, scaled.Pixels(), 4, w, h, rowStride, scaled.stride, 16, 0)) {
            // The resize may fail with rc still 0; the fallback makes sure a failure has a code.
            f.code = rc ? rc : kRgOperationFailed;
            return 0;
        }
        // From here the scaled copy stands in for the caller's image, with its own stride. The
        // blend gets flags of 0, whereas _rg6_DrawRGBA passes the caller's flags to both steps.
        return BlendOverDevice(f.code, Dc(hdc), scaled.Pixels(), w, h, scaled.stride, x, y, Pal(hpalette), 0, flags)
                   ? 1
                   : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawTransparentBitmap(void* hdc, void* hbitmap, int32_t x, int32_t y,
                                                    uint32_t transparentColor)
{
    return RunExportBool("rg6_DrawTransparentBitmap", [&](Frame& f) {
        // The colour is a COLORREF, red in the lowest byte: pure red is 0x0000FF and pure blue
        // 0xFF0000.
        DrawTransparentBitmapImpl(f.code, Dc(hdc), Bmp(hbitmap), x, y, transparentColor);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawTransparentRGB(void* hdc, const uint8_t* rgb, uint32_t width, uint32_t height,
                                                 uint32_t rowStride, int32_t x, int32_t y,
                                                 uint32_t transparentColor)
{
    return RunExportBool("rg6_DrawTransparentRGB", [&](Frame& f) {
        if (!f.Require(rgb) || !f.Require(hdc)) return;
        // DrawTransparentBitmapImpl uses its bitmap as scratch space while it works; here that is
        // this temporary one, never the caller's pixels.
        HBITMAP bmp = RGBToHBITMAPImpl(f.code, rgb, width, height, rowStride, nullptr, 0, Dc(hdc));
        if (!bmp) return;
        DrawTransparentBitmapImpl(f.code, Dc(hdc), bmp, x, y, transparentColor);
        DeleteObject(bmp);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_StretchDrawRGB(void* hdc, const uint8_t* rgb, uint32_t width, uint32_t height,
                                             uint32_t rowStride, int32_t x, int32_t y, int32_t outWidth,
                                             int32_t outHeight)
{
    // Only the pixel pointer is judged here; hdc is checked by StretchMadeDib, and the sizes go on
    // to the conversion.
    return StretchMadeDib("rg6_StretchDrawRGB", rgb != nullptr, hdc, height, x, y, outWidth, outHeight,
                          [&](Frame& f) {
        return RGBToDIBImpl(f.code, rgb, width, height, rowStride, nullptr, 0);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_StretchDraw8Bit(void* hdc, const uint8_t* pixels, uint32_t width, uint32_t height,
                                              uint32_t rowStride, const void* colorTable, int32_t x, int32_t y,
                                              int32_t outWidth, int32_t outHeight)
{
    return StretchMadeDib("rg6_StretchDraw8Bit", pixels && colorTable, hdc, height, x, y, outWidth, outHeight,
                          [&](Frame& f) {
        // As in _rg6_Draw8Bit, the colour count is fixed at 256. StretchMadeDib frees the DIB.
        return Convert8BitToDIBImpl(f.code, pixels, width, height, rowStride, 256, 8, Table(colorTable), nullptr);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_StretchDraw1Bit(void* hdc, const uint8_t* bits, uint32_t width, uint32_t height,
                                              uint32_t rowStride, const void* colorTable, int32_t x, int32_t y,
                                              int32_t outWidth, int32_t outHeight)
{
    return StretchMadeDib("rg6_StretchDraw1Bit", bits && colorTable, hdc, height, x, y, outWidth, outHeight,
                          [&](Frame& f) {
        // Runs only after StretchMadeDib has seen that both pointers and hdc are given.
        return Convert1BitToDIBImpl(f.code, bits, width, height, rowStride, Table(colorTable), nullptr);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_StretchDrawDIB(void* hdc, const void* dib, int32_t x, int32_t y, int32_t outWidth,
                                             int32_t outHeight)
{
    return RunExport<RGBOOL>("rg6_StretchDrawDIB", [&](Frame& f) -> RGBOOL {
        // Needed before the header copy below, which reads from dib ahead of the checks in
        // StretchDrawDIBImpl.
        if (!f.Require(dib)) return 0;
        BITMAPINFOHEADER h;
        std::memcpy(&h, dib, sizeof h);
        // The source is the full DIB as its header gives it. The target is turned into edges that
        // StretchDrawDIBImpl subtracts again: x 10 and outWidth 200 make a right edge of 210, then
        // a width of 200.
        const RECT src{0, 0, h.biWidth, h.biHeight}, dst{x, y, x + outWidth, y + outHeight};
        return StretchDrawDIBImpl(f.code, Dc(hdc), dib, &src, &dst) ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_StretchDrawDIBCropped(void* hdc, const void* dib, const int32_t* srcRect,
                                                    const int32_t* dstRect)
{
    return RunExport<RGBOOL>("rg6_StretchDrawDIBCropped", [&](Frame& f) -> RGBOOL {
        // Both arrays hold left, top, right, bottom with exclusive right and bottom edges. A null
        // one is refused by StretchDrawDIBImpl with kRgBadParameter.
        return StretchDrawDIBImpl(f.code, Dc(hdc), dib, reinterpret_cast<const RECT*>(srcRect),
                                  reinterpret_cast<const RECT*>(dstRect))
                   ? 1
                   : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DCToRGB(void* hdc, int32_t x, int32_t y, uint32_t width, uint32_t height, uint8_t* out)
{
    return RunExportBool("rg6_DCToRGB", [&](Frame& f) { DCToRGBImpl(f.code, Dc(hdc), x, y, width, height, out); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetHBITMAPDimensions(void* hbitmap, int32_t* width, int32_t* height)
{
    // Neither clears the last error nor records a success.
    return RunExport<RGBOOL>("rg6_GetHBITMAPDimensions", [&](Frame& f) -> RGBOOL {
        BITMAP bm;
        if (!hbitmap || !width || !height) {
            // Errors are recorded directly through SetError here, where the other exports leave
            // them in f.code.
            SetError(f.state, kRgBadParameter, f.name);
            return 0;
        }
        // GetObject returns the number of bytes it stored, so a handle to another kind of object,
        // such as a palette, is caught by the size. Width and height are written only after this
        // check.
        if (GetObjectA(Bmp(hbitmap), sizeof bm, &bm) != sizeof bm) {
            SetError(f.state, kRgOperationFailed, f.name);
            return 0;
        }
        *width = bm.bmWidth;
        *height = bm.bmHeight;
        return 1;
    }, FrameMode::Quiet);
}
