// The drawing canvas: a drawing begins on a window, is made off screen on a
// bitmap of the window's size and is copied to the window in one step at the
// end. Pens, brushes and the font are re-used while the colour stays the same.
// At most one canvas exists at a time (UI thread only).
#pragma once

#include <windows.h>

#include <cstdint>

// Windows colour values, 0x00BBGGRR.
inline int32_t GetRedValue(COLORREF c) { return int32_t(c & 0xFF); }
inline int32_t GetGreenValue(COLORREF c) { return int32_t((c >> 8) & 0xFF); }
inline int32_t GetBlueValue(COLORREF c) { return int32_t((c >> 16) & 0xFF); }
inline COLORREF PackRgb(int32_t r, int32_t g, int32_t b) {
  return COLORREF(uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16);
}
inline uint32_t PackRgba(int32_t r, int32_t g, int32_t b, int32_t a) {
  return uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16 | uint32_t(a & 0xFF) << 24;
}

// target: the preview control (N-5) draws on the preview area, 0 and above a
// control's main window, below 0 the dialog. factor: supersampling 1..8.
int32_t BeginCanvas(int32_t target, int32_t factor);
int32_t BeginCanvasOnControl(int32_t target);
// The same on any window of the dialog (a skinned tab's header strip).
int32_t BeginCanvasOnWindow(HWND window, int32_t factor);
int32_t EndCanvas(int32_t target);
// Direct mode: drawing goes straight to the caller's DC (owner-draw handlers).
int32_t BeginCanvasOnDC(HDC dc);
// Direct mode on the area (x, y, w, h) of the DC: drawing takes the area's
// top-left as its origin and stays inside it until EndCanvasOnDC.
int32_t BeginCanvasOnDCArea(HDC dc, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t EndCanvasOnDC(HDC dc);
// Whether a canvas (or direct mode) is ready to draw.
int32_t IsCanvasReady();
// Width and height of the canvas in pixels (0 without one).
int32_t GetCanvasWidth();
int32_t GetCanvasHeight();

int32_t SetPenColour(COLORREF colour);
int32_t SetNullPen();
int32_t SetCanvasPenWidth(int32_t width);
int32_t SetPenStyle(int32_t style);  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
int32_t SetBrushColour(COLORREF colour);
int32_t SetNullBrush();
HFONT SetCanvasFont(int32_t height, int32_t angle, int32_t bold, int32_t italic, const char* face);
int32_t DeleteObjectIfSet(HGDIOBJ object);

int32_t DrawCanvasLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, COLORREF colour);
int32_t FillCanvasRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour);
int32_t FrameCanvasRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour);
int32_t ClearCanvas(COLORREF colour);
int32_t DrawCanvasEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour);
int32_t FillCanvasEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, COLORREF colour);
int32_t SetCanvasPixel(int32_t x, int32_t y, COLORREF colour);
COLORREF GetCanvasPixel(int32_t x, int32_t y);
int32_t FillGradientRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour1,
                         COLORREF colour2, int32_t horizontal);
int32_t FillGradientFan(int32_t cx, int32_t cy, int32_t apexX, int32_t apexY, int32_t radius, COLORREF apexColour,
                        COLORREF rimColour, int32_t segments);
// alignment -1: bottom-centre; others are Windows text-alignment flags.
int32_t DrawCanvasText(int32_t x, int32_t y, COLORREF colour, int32_t alignment, const char* text);
int32_t DrawCanvasTextF(int32_t x, int32_t y, COLORREF colour, int32_t alignment, const char* format, ...);
// A 32-bit copy of the bitmap with every channel inverted (dark skins' symbols).
HBITMAP CreateInvertedBitmap(HBITMAP bitmap, HDC dc);
int32_t SetCursorIfForeground(HCURSOR cursor);

// Test seam: how many pens the canvas has created so far.
int32_t GetCanvasPenCreations();
