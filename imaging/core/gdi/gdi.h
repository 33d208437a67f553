// Windows bitmaps, palettes and device-context drawing (Windows builds only).
// Every operation takes the caller's error holder first; an HBITMAP or HPALETTE
// returned belongs to the caller, a packed DIB is freed with GlobalFree.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Rastergem {

HBITMAP DIBToHBITMAPImpl(uint32_t& code, const void* dib, HPALETTE palette, HDC hdc);
void* HBITMAPToDIBImpl(uint32_t& code, HBITMAP bitmap, HPALETTE palette);
bool HBITMAPToRGBImpl(uint32_t& code, HBITMAP bitmap, HDC hdc, HPALETTE palette, uint8_t* out);
bool HBITMAPToRGBAImpl(uint32_t& code, HBITMAP bitmap, HDC hdc, HPALETTE palette, uint8_t alpha, uint8_t* out);
HBITMAP RGBToHBITMAPImpl(uint32_t& code, const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowStride,
                         HPALETTE palette, uint32_t flags, HDC hdc);
HBITMAP ImageToHBITMAPImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                           uint32_t bitsPerPixel, const RGBQUAD* colorTable, uint32_t colours, const RECT* rect,
                           HPALETTE palette, HDC hdc);
HBITMAP LoadResourceBitmapImpl(uint32_t& code, HMODULE module, HRSRC resource, HPALETTE palette);

bool DrawHBITMAPImpl(uint32_t& code, HDC hdc, HBITMAP bitmap, int32_t x, int32_t y, int32_t srcX, int32_t srcY,
                     int32_t width, int32_t height, HPALETTE palette);
bool StretchDrawDIBImpl(uint32_t& code, HDC hdc, const void* dib, const RECT* src, const RECT* dst);
bool DCToRGBImpl(uint32_t& code, HDC hdc, int32_t x, int32_t y, uint32_t width, uint32_t height, uint8_t* out);
bool DrawTransparentBitmapImpl(uint32_t& code, HDC hdc, HBITMAP bitmap, int32_t x, int32_t y, COLORREF transparent);

}  // namespace Rastergem
