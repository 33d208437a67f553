// The drawing canvas: two off-screen surfaces of the window's size (a DIB
// section for direct pixel access and a bitmap compatible with the window for
// GDI drawing), handed over whenever the kind of operation changes, and one
// copy to the window at the end.
#include "framework/canvas/Canvas.h"

#include "framework/ControlsInternal.h"
#include "framework/Dialog.h"
#include "framework/FrameworkConfig.h"
#include "framework/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>
#include <string>

namespace {
// States of the cached pen and brush. KindNone means nothing has been made yet, so the next setter
// creates an object. The null pen comes from CreatePen and is deleted like a coloured one, while
// the null brush is a stock object.
enum Kind { KindNone, KindNull, KindSolid };

// The one instance c holds all state shared by the functions below. A Begin function fills it, the
// drawing functions read it, and the matching End function resets it to these defaults. In direct
// mode the two surfaces stay null and scaledWidth and scaledHeight equal width and height.
struct Canvas {
  HWND window = nullptr;
  HDC windowDc = nullptr;
  int32_t width = 0, height = 0, factor = 1, scaledWidth = 0, scaledHeight = 0;
  int64_t pixelCount = 0;
  HDC pixelDc = nullptr;
  HBITMAP dib = nullptr;
  HGDIOBJ oldDib = nullptr;
  uint32_t* bits = nullptr;
  HDC gdiDc = nullptr;
  HBITMAP gdiBitmap = nullptr;
  HGDIOBJ oldGdiBitmap = nullptr;
  // True while gdiBitmap holds the latest drawing, false while the DIB does. ToGdi and ToPixels
  // flip it, and EndCanvas copies from the surface it names.
  bool gdiNewer = true;
  bool direct = false;
  HDC directDc = nullptr;
  int savedDcState = 0;  // direct mode on an area: the DC's state before the origin moved
  HPEN pen = nullptr;
  Kind penKind = KindNone;
  COLORREF penColour = 0;
  // penWidth and penStyle are what the caller asked for; madeWidth and madeStyle are what the
  // current pen was built with. A difference forces a new pen: after SetCanvasPenWidth(3) on a pen
  // made with width 1, SetPenColour rebuilds it even for the same colour.
  int32_t penWidth = 1, penStyle = 0, madeWidth = 1, madeStyle = 0;
  HGDIOBJ oldPen = nullptr;
  HBRUSH brush = nullptr;
  Kind brushKind = KindNone;
  COLORREF brushColour = 0;
  HGDIOBJ oldBrush = nullptr;
  HFONT font = nullptr;
  int32_t fontHeight = 8, fontAngle = 0;
  HGDIOBJ oldFont = nullptr;
} c;

// Counts coloured pens only; SetNullPen does not add to it, and ending a canvas does not reset it.
int32_t sPenCreations = 0;

// The DC that GDI drawing goes to.
HDC GdiDc() { return c.direct ? c.directDc : c.gdiDc; }
bool Ready() { return c.direct ? c.directDc != nullptr : (c.gdiDc && c.pixelDc); }

// Before a GDI operation: the pixel surface's newer drawing onto the GDI surface.
void ToGdi() {
  // Drawing on the GDI surface while the other is newer would be lost, because the next hand-over
  // or EndCanvas takes the surface the flag names. Each real switch copies the whole surface, so
  // alternating pixel access and GDI calls is slow.
  if (c.direct || c.gdiNewer) return;
  BitBlt(c.gdiDc, 0, 0, c.scaledWidth, c.scaledHeight, c.pixelDc, 0, 0, SRCCOPY);
  c.gdiNewer = true;
}
// Before direct pixel access: the GDI surface's newer drawing onto the pixel surface.
void ToPixels() {
  if (c.direct || !c.gdiNewer) return;
  BitBlt(c.pixelDc, 0, 0, c.scaledWidth, c.scaledHeight, c.gdiDc, 0, 0, SRCCOPY);
  // GDI may batch the copy; the flush completes it before the caller touches the DIB memory
  // through c.bits.
  GdiFlush();
  c.gdiNewer = false;
}

// Turns canvas coordinates into surface coordinates: 12 becomes 48 at factor 4. Direct mode has
// factor 1, so values pass unchanged.
int32_t Scaled(int32_t v) { return c.factor > 1 ? v * c.factor : v; }

// Puts the DC's former objects back first, since GDI objects must not be deleted while selected.
// Afterwards the kinds are KindNone, so a later setter cannot mistake a deleted object for a
// usable one.
void ReleasePenBrushFont(HDC dc) {
  if (c.pen) {
    if (dc && c.oldPen) SelectObject(dc, c.oldPen);
    DeleteObject(c.pen);
  }
  if (c.brush) {
    if (dc && c.oldBrush) SelectObject(dc, c.oldBrush);
    // Stock hollow brushes are never deleted.
    if (c.brushKind == KindSolid) DeleteObject(c.brush);
  }
  if (c.font) {
    if (dc && c.oldFont) SelectObject(dc, c.oldFont);
    DeleteObject(c.font);
  }
  c.pen = nullptr, c.brush = nullptr, c.font = nullptr;
  c.oldPen = c.oldBrush = c.oldFont = nullptr;
  c.penKind = c.brushKind = KindNone;
}

// Also cleans up a half-built canvas when BeginCanvasOnWindow fails, hence the test on each
// handle. In direct mode it does nothing, because the DC belongs to the caller and EndCanvasOnDC
// does the ending.
void ReleaseCanvas() {
  if (c.direct) return;
  ReleasePenBrushFont(c.gdiDc);
  if (c.gdiDc) {
    if (c.oldGdiBitmap) SelectObject(c.gdiDc, c.oldGdiBitmap);
    DeleteDC(c.gdiDc);
  }
  if (c.gdiBitmap) DeleteObject(c.gdiBitmap);
  if (c.pixelDc) {
    if (c.oldDib) SelectObject(c.pixelDc, c.oldDib);
    DeleteDC(c.pixelDc);
  }
  if (c.dib) DeleteObject(c.dib);
  if (c.windowDc && c.window) ReleaseDC(c.window, c.windowDc);
  const int32_t penWidth = c.penWidth, penStyle = c.penStyle;
  c = Canvas{};
  // Pen width and style are settings of the drawing code, kept across canvases.
  c.penWidth = penWidth, c.penStyle = penStyle;
}

// Yields null without a dialog, or when the control has no live window; BeginCanvas then returns
// 0. The preview control is tested before the record lookup because its drawing area is a dialog
// item of its own.
HWND TargetWindow(int32_t target) {
  HWND dialog = Dialog();
  if (!dialog) return nullptr;
  if (target < 0) return dialog;
  if (target == kCtlPreview) return GetDlgItem(dialog, kItemPreview);
  const ControlRecord* r = CreatedRecord(target);
  return r && r->window && IsWindow(r->window) ? r->window : nullptr;
}

HBITMAP MakeDib(HDC dc, int32_t w, int32_t h, uint32_t** bits) {
  BITMAPINFO bi{};
  // The negative height makes the DIB top-down, so row 0 comes first in memory, and 32-bit rows
  // need no padding. Pixel (x, y) is therefore bits[y * w + x], which the pixel functions rely on.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* p = nullptr;
  HBITMAP b = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  *bits = static_cast<uint32_t*>(p);
  return b;
}

typedef BOOL(WINAPI* GradientFillFn)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
// Looked up once and kept loaded.
GradientFillFn GradientEntry() {
  // The result is kept even when it is null; the gradient functions then return 0 on every call.
  static GradientFillFn fn = [] {
    HMODULE lib = LoadLibraryA("msimg32.dll");
    return lib ? reinterpret_cast<GradientFillFn>(reinterpret_cast<void*>(GetProcAddress(lib, "GradientFill")))
               : nullptr;
  }();
  return fn;
}

TRIVERTEX Vertex(int32_t x, int32_t y, COLORREF colour) {
  TRIVERTEX v{};
  v.x = x, v.y = y;
  // TRIVERTEX channels have 16 bits, so the 8-bit value goes into the high byte: 255 becomes
  // 0xFF00.
  v.Red = COLOR16(GetRedValue(colour) << 8);
  v.Green = COLOR16(GetGreenValue(colour) << 8);
  v.Blue = COLOR16(GetBlueValue(colour) << 8);
  return v;
}

// The surface that the newest-surface flag names (gradients draw there).
HDC NewestDc() { return c.direct ? c.directDc : (c.gdiNewer ? c.gdiDc : c.pixelDc); }
}  // namespace

int32_t BeginCanvas(int32_t target, int32_t factor) { return BeginCanvasOnWindow(TargetWindow(target), factor); }

// Refuses while direct mode is on. Otherwise an unfinished canvas is dropped without reaching its
// window. For a 200 x 100 client area at factor 4 both surfaces are 800 x 400, with pixelCount
// 320000.
int32_t BeginCanvasOnWindow(HWND w, int32_t factor) {
  if (c.direct) return 0;
  ReleaseCanvas();
  if (!w || !IsWindow(w)) return 0;
  RECT r;
  GetClientRect(w, &r);
  c.window = w;
  c.windowDc = GetDC(w);
  if (!c.windowDc) {
    c.window = nullptr;
    return 0;
  }
  // An empty client area still gets one pixel, as bitmaps of zero size cannot serve as surfaces.
  c.width = std::max<int32_t>(1, r.right - r.left);
  c.height = std::max<int32_t>(1, r.bottom - r.top);
  c.factor = std::clamp(factor, 1, 8);
  c.scaledWidth = c.width * c.factor;
  c.scaledHeight = c.height * c.factor;
  c.pixelCount = int64_t(c.scaledWidth) * c.scaledHeight;
  c.pixelDc = CreateCompatibleDC(c.windowDc);
  c.dib = c.pixelDc ? MakeDib(c.windowDc, c.scaledWidth, c.scaledHeight, &c.bits) : nullptr;
  c.gdiDc = CreateCompatibleDC(c.windowDc);
  c.gdiBitmap = c.gdiDc ? CreateCompatibleBitmap(c.windowDc, c.scaledWidth, c.scaledHeight) : nullptr;
  // Nothing has been selected into the DCs yet, so ReleaseCanvas finds the old handles null and
  // only deletes what was made.
  if (!c.dib || !c.bits || !c.gdiBitmap) {
    ReleaseCanvas();
    return 0;
  }
  c.oldDib = SelectObject(c.pixelDc, c.dib);
  c.oldGdiBitmap = SelectObject(c.gdiDc, c.gdiBitmap);
  // What the window shows now, so that parts not drawn stay as they were.
  BitBlt(c.gdiDc, 0, 0, c.width, c.height, c.windowDc, 0, 0, SRCCOPY);
  c.gdiNewer = true;
  return 1;
}

int32_t BeginCanvasOnControl(int32_t target) { return BeginCanvas(target, 1); }

// Ends whichever canvas is open; the target is not looked at. After a successful copy everything
// is released, so further drawing needs a new Begin call.
int32_t EndCanvas(int32_t) {
  if (c.direct || !Ready() || !c.windowDc) return 0;
  HDC from = c.gdiNewer ? c.gdiDc : c.pixelDc;
  if (!c.gdiNewer) GdiFlush();
  if (c.factor > 1) {
    // HALFTONE averages the source pixels, which gives the smoothing that supersampling is for.
    // Windows asks for the brush origin to be set again after choosing this mode.
    SetStretchBltMode(c.windowDc, HALFTONE);
    SetBrushOrgEx(c.windowDc, 0, 0, nullptr);
    StretchBlt(c.windowDc, 0, 0, c.width, c.height, from, 0, 0, c.scaledWidth, c.scaledHeight, SRCCOPY);
  } else {
    BitBlt(c.windowDc, 0, 0, c.width, c.height, from, 0, 0, SRCCOPY);
  }
  ReleaseCanvas();
  return 1;
}

int32_t BeginCanvasOnDC(HDC dc) {
  if (!c.direct) ReleaseCanvas();
  c.direct = true;
  c.directDc = dc;
  RECT r{};
  // A memory DC has no window, so width and height stay 0 and ClearCanvas then fills nothing.
  // BeginCanvasOnDCArea sets the real size itself.
  if (HWND w = WindowFromDC(dc)) GetClientRect(w, &r);
  c.width = c.scaledWidth = r.right - r.left;
  c.height = c.scaledHeight = r.bottom - r.top;
  c.factor = 1;
  return 1;
}

int32_t BeginCanvasOnDCArea(HDC dc, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!dc || w <= 0 || h <= 0) return 0;
  BeginCanvasOnDC(dc);
  c.savedDcState = SaveDC(dc);
  // The order matters: the origin moves first, so the clip rectangle is given in the new
  // coordinates. With x 30, y 10, w 50, h 20 on an unshifted DC, point (0, 0) lands on (30, 10)
  // and drawing is limited to 30..80 by 10..30.
  OffsetViewportOrgEx(dc, x, y, nullptr);
  IntersectClipRect(dc, 0, 0, w, h);
  c.width = c.scaledWidth = w;
  c.height = c.scaledHeight = h;
  return 1;
}

// Leaves an off-screen canvas untouched and returns 1 when direct mode is off. RestoreDC undoes
// the moved origin and the clipping; savedDcState is 0 when no area was set, and nothing is
// restored then.
int32_t EndCanvasOnDC(HDC dc) {
  if (!c.direct) return 1;
  ReleasePenBrushFont(dc ? dc : c.directDc);
  if (c.savedDcState) RestoreDC(c.directDc, c.savedDcState);
  const int32_t penWidth = c.penWidth, penStyle = c.penStyle;
  c = Canvas{};
  c.penWidth = penWidth, c.penStyle = penStyle;
  return 1;
}

int32_t IsCanvasReady() { return Ready() ? 1 : 0; }
// The unscaled size, in the caller's coordinates: a 200 pixel wide window reports 200 at factor 4
// too.
int32_t GetCanvasWidth() { return Ready() ? c.width : 0; }
int32_t GetCanvasHeight() { return Ready() ? c.height : 0; }

// Makes the pen for the current width and style, or keeps the present one if colour, width and
// style all match. The old pen is taken out of the DC before it is deleted, which also makes the
// next SelectObject return the DC's own original pen for oldPen.
int32_t SetPenColour(COLORREF colour) {
  HDC dc = GdiDc();
  if (!dc) return 0;
  if (c.pen && c.penKind == KindSolid && c.penColour == colour && c.madeWidth == c.penWidth &&
      c.madeStyle == c.penStyle)
    return 1;
  if (c.pen) {
    SelectObject(dc, c.oldPen);
    DeleteObject(c.pen);
    c.pen = nullptr;
  }
  static const DWORD kStyles[5] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  LOGBRUSH lb{BS_SOLID, colour, 0};
  // Geometric pens draw their patterns only one pixel wide; dotted lines use the cosmetic form.
  HPEN pen = c.penStyle == 0 || c.penWidth > 1
                 ? ExtCreatePen(PS_GEOMETRIC | kStyles[c.penStyle] | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                DWORD(c.penWidth), &lb, 0, nullptr)
                 : CreatePen(int(kStyles[c.penStyle]), 1, colour);
  if (!pen) return 0;
  ++sPenCreations;
  c.pen = pen;
  c.oldPen = SelectObject(dc, pen);
  c.penKind = KindSolid;
  c.penColour = colour;
  c.madeWidth = c.penWidth;
  c.madeStyle = c.penStyle;
  return 1;
}

int32_t SetNullPen() {
  HDC dc = GdiDc();
  if (!dc) return 0;
  if (c.penKind == KindNull) return 1;
  if (c.pen) {
    SelectObject(dc, c.oldPen);
    DeleteObject(c.pen);
  }
  c.pen = CreatePen(PS_NULL, 1, 0);
  c.oldPen = SelectObject(dc, c.pen);
  c.penKind = KindNull;
  return 1;
}

// Only records the wish; the pen itself changes at the next SetPenColour. Widths below 1 become 1.
int32_t SetCanvasPenWidth(int32_t width) {
  c.penWidth = std::max(width, 1);
  return 1;
}

int32_t SetPenStyle(int32_t style) {
  if (style >= 0 && style <= 4) c.penStyle = style;
  return 1;
}

int32_t SetBrushColour(COLORREF colour) {
  HDC dc = GdiDc();
  if (!dc) return 0;
  if (c.brushKind == KindSolid && c.brushColour == colour) return 1;
  if (c.brush) {
    SelectObject(dc, c.oldBrush);
    // A stock hollow brush is only deselected here; it is not the canvas's to delete.
    if (c.brushKind == KindSolid) DeleteObject(c.brush);
  }
  c.brush = CreateSolidBrush(colour);
  c.oldBrush = SelectObject(dc, c.brush);
  c.brushKind = KindSolid;
  c.brushColour = colour;
  return 1;
}

int32_t SetNullBrush() {
  HDC dc = GdiDc();
  if (!dc) return 0;
  if (c.brushKind == KindNull) return 1;
  if (c.brush) {
    SelectObject(dc, c.oldBrush);
    if (c.brushKind == KindSolid) DeleteObject(c.brush);
  }
  c.brush = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
  c.oldBrush = SelectObject(dc, c.brush);
  c.brushKind = KindNull;
  return 1;
}

// Creates a new font on every call, with the angle in tenths of a degree counter-clockwise. The
// canvas owns the returned handle and deletes it at the next call or when the canvas ends, so
// callers must not delete it or keep it longer.
HFONT SetCanvasFont(int32_t height, int32_t angle, int32_t bold, int32_t italic, const char* face) {
  HDC dc = GdiDc();
  if (!dc) return nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  if (c.font) {
    SelectObject(dc, c.oldFont);
    DeleteObject(c.font);
    c.font = nullptr;
  }
  c.font = CreateFontA(height, 0, angle, angle, bold ? FW_BOLD : FW_NORMAL, italic ? TRUE : FALSE, FALSE, FALSE,
                       ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face ? face : "");
  if (!c.font) return nullptr;
  c.oldFont = SelectObject(dc, c.font);
  // DrawCanvasText uses these two values to place its lines.
  c.fontHeight = height;
  c.fontAngle = angle;
  return c.font;
}

int32_t DeleteObjectIfSet(HGDIOBJ object) { return object ? DeleteObject(object) : 0; }

int32_t DrawCanvasLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, COLORREF colour) {
  if (!Ready()) return 0;
  ToGdi();
  SetPenColour(colour);
  HDC dc = GdiDc();
  MoveToEx(dc, Scaled(x0), Scaled(y0), nullptr);
  LineTo(dc, Scaled(x1), Scaled(y1));
  return 1;
}

int32_t FillCanvasRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour) {
  if (!Ready()) return 0;
  ToGdi();
  SetBrushColour(colour);
  // FillRect leaves out the right and bottom edges: 0, 0, 10, 5 covers 10 x 5 pixels, or 20 x 10
  // surface pixels at factor 2.
  RECT r{Scaled(left), Scaled(top), Scaled(right), Scaled(bottom)};
  FillRect(GdiDc(), &r, c.brush);
  return 1;
}

int32_t FrameCanvasRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour) {
  if (!Ready()) return 0;
  ToGdi();
  SetBrushColour(colour);
  RECT r{Scaled(left), Scaled(top), Scaled(right), Scaled(bottom)};
  // The frame is painted with the brush, so pen width and style have no effect on it.
  FrameRect(GdiDc(), &r, c.brush);
  return 1;
}

int32_t ClearCanvas(COLORREF colour) {
  if (!Ready()) return 0;
  // Passes the unscaled size, because FillCanvasRect does the scaling; scaling here as well would
  // apply the factor twice.
  return FillCanvasRect(0, 0, c.width, c.height, colour);
}

int32_t DrawCanvasEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour) {
  if (!Ready()) return 0;
  ToGdi();
  SetPenColour(colour);
  // Ellipse fills its inside with the selected brush, so without the hollow brush an earlier fill
  // colour would cover what lies within the outline.
  SetNullBrush();
  Ellipse(GdiDc(), left, top, right, bottom);
  return 1;
}

int32_t FillCanvasEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, COLORREF colour) {
  if (!Ready()) return 0;
  ToGdi();
  // Without this the outline would appear in the last pen colour.
  SetNullPen();
  SetBrushColour(colour);
  // Both corners inside: right and bottom one further.
  Ellipse(GdiDc(), std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1);
  return 1;
}

int32_t SetCanvasPixel(int32_t x, int32_t y, COLORREF colour) {
  if (!Ready()) return 0;
  if (c.direct) {
    SetPixel(c.directDc, x, y, colour);
    return 1;
  }
  ToPixels();
  const int64_t i = int64_t(y) * c.scaledWidth + x;
  // Testing the index alone is not enough: at width 100, x = -1 and y = 1 give index 99, the last
  // pixel of row 0. Points outside are ignored and still return 1.
  if (x < 0 || x >= c.scaledWidth || i < 0 || i >= c.pixelCount) return 1;
  // The DIB stores 0x00RRGGBB while COLORREF is 0x00BBGGRR, so red and blue change places:
  // 0x000000FF is stored as 0x00FF0000.
  c.bits[i] = uint32_t(GetRedValue(colour)) << 16 | uint32_t(GetGreenValue(colour)) << 8 | uint32_t(GetBlueValue(colour));
  return 1;
}

// Returns 0 outside the canvas or without one, which looks the same as a black pixel. Off screen,
// even a read makes the pixel surface the newest, so the next GDI drawing copies the surface back.
COLORREF GetCanvasPixel(int32_t x, int32_t y) {
  if (!Ready()) return 0;
  if (c.direct) return GetPixel(c.directDc, x, y);
  ToPixels();
  const int64_t i = int64_t(y) * c.scaledWidth + x;
  if (x < 0 || x >= c.scaledWidth || i < 0 || i >= c.pixelCount) return 0;
  const uint32_t p = c.bits[i];
  return PackRgb(int32_t((p >> 16) & 255), int32_t((p >> 8) & 255), int32_t(p & 255));
}

int32_t FillGradientRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour1,
                         COLORREF colour2, int32_t horizontal) {
  GradientFillFn fill = GradientEntry();
  if (!Ready() || !fill) return 0;
  TRIVERTEX v[2] = {Vertex(left, top, colour1), Vertex(right, bottom, colour2)};
  // Vertex 0 is the top-left corner with colour1 and vertex 1 the bottom-right with colour2. The
  // colour runs left to right if horizontal is non-zero, otherwise top to bottom.
  GRADIENT_RECT g{0, 1};
  if (!c.gdiNewer && !c.direct) GdiFlush();
  // Drawing on the surface that is already newest needs no hand-over, and the flag stays correct.
  return fill(NewestDc(), v, 2, &g, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V) ? 1 : 0;
}

// Vertex 0 is the apex and the rim points follow on a circle round (cx, cy), so an apex off the
// centre moves the highlight. Fewer than 3 or more than 4096 segments are refused.
int32_t FillGradientFan(int32_t cx, int32_t cy, int32_t apexX, int32_t apexY, int32_t radius, COLORREF apexColour,
                        COLORREF rimColour, int32_t segments) {
  GradientFillFn fill = GradientEntry();
  if (!Ready() || !fill || segments < 3 || segments > 4096) return 0;
  std::basic_string<TRIVERTEX> v;
  std::basic_string<GRADIENT_TRIANGLE> t;
  v.push_back(Vertex(apexX, apexY, apexColour));
  for (int32_t k = 0; k < segments; ++k) {
    const double a = 2.0 * std::numbers::pi * k / segments;
    v.push_back(Vertex(cx + int32_t(std::lround(std::cos(a) * radius)), cy + int32_t(std::lround(std::sin(a) * radius)),
                       rimColour));
    // The last triangle returns to rim vertex 1 to close the circle. With 4 segments the triangles
    // are (0,1,2), (0,2,3), (0,3,4) and (0,4,1).
    t.push_back(GRADIENT_TRIANGLE{0, ULONG(k + 1), ULONG(k + 1 < segments ? k + 2 : 1)});
  }
  if (!c.gdiNewer && !c.direct) GdiFlush();
  return fill(NewestDc(), v.data(), ULONG(v.size()), t.data(), ULONG(t.size()), GRADIENT_FILL_TRIANGLE) ? 1 : 0;
}

int32_t DrawCanvasText(int32_t x, int32_t y, COLORREF colour, int32_t alignment, const char* text) {
  if (!Ready()) return 0;
  if (!text || !*text) return 1;
  ToGdi();
  HDC dc = GdiDc();
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, alignment == -1 ? UINT(TA_BOTTOM | TA_CENTER) : UINT(alignment));
  // fontAngle is in tenths of a degree, so 1800 equals pi.
  const double a = c.fontAngle * std::numbers::pi / 1800.0;
  int32_t k = 1;
  for (const char* p = text; *p;) {
    const char* end = p;
    while (*end && *end != '\r' && *end != '\n') ++end;
    // Lines advance at right angles to the writing direction, starting one font height from (x,
    // y). At angle 0 and height 12 they sit at y + 12 and y + 24; at angle 900 and height 20 they
    // sit at x + 20 and x + 40.
    const int32_t lx = x + int32_t(std::sin(a) * k * c.fontHeight);
    const int32_t ly = y + int32_t(std::cos(a) * k * c.fontHeight);
    if (end > p) TextOutA(dc, lx, ly, p, int(end - p));
    // Empty lines draw nothing but still count, so blank lines keep their space.
    ++k;
    if (*end == '\r' && end[1] == '\n') ++end;  // a CR LF pair ends one line
    p = *end ? end + 1 : end;
  }
  return 1;
}

int32_t DrawCanvasTextF(int32_t x, int32_t y, COLORREF colour, int32_t alignment, const char* format, ...) {
  if (!format) return 0;
  char text[1024];
  va_list args;
  va_start(args, format);
  // Longer results are cut to 1023 characters before ExpandText sees them.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return DrawCanvasText(x, y, colour, alignment, ExpandText(text));
}

// The source bitmap stays unchanged and the caller owns the returned copy. Null comes back for a
// missing or unreadable bitmap.
HBITMAP CreateInvertedBitmap(HBITMAP bitmap, HDC dc) {
  BITMAP info{};
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight == 0) return nullptr;
  const int32_t w = info.bmWidth, h = std::abs(info.bmHeight);
  // The limit is 67108864 pixels, for example 8192 x 8192, or 256 MB at four bytes each. The
  // 64-bit product keeps the test itself from overflowing.
  if (int64_t(w) * h > (int64_t(1) << 26)) return nullptr;
  HDC screen = GetDC(nullptr);
  uint32_t* bits = nullptr;
  HBITMAP copy = MakeDib(screen, w, h, &bits);
  HDC to = CreateCompatibleDC(screen);
  // A bitmap selected in the caller's DC is read through that DC.
  const bool selected = dc && GetCurrentObject(dc, OBJ_BITMAP) == bitmap;
  HDC from = selected ? dc : CreateCompatibleDC(screen);
  if (copy && from && to) {
    // A bitmap can be selected into only one DC at a time, so one already held by the caller's DC
    // must not be selected again.
    HGDIOBJ o1 = selected ? nullptr : SelectObject(from, bitmap);
    HGDIOBJ o2 = SelectObject(to, copy);
    BitBlt(to, 0, 0, w, h, from, 0, 0, SRCCOPY);
    GdiFlush();
    // The mask keeps the unused top byte at zero: 0x00FF8000 becomes 0x00007FFF.
    for (int64_t i = 0; i < int64_t(w) * h; ++i) bits[i] = ~bits[i] & 0x00FFFFFF;
    if (!selected) SelectObject(from, o1);
    // The copy has to leave this DC before the caller can select it into another.
    SelectObject(to, o2);
  }
  if (from && !selected) DeleteDC(from);
  if (to) DeleteDC(to);
  ReleaseDC(nullptr, screen);
  return copy;
}

// Leaves the cursor alone and returns 0 unless the dialog itself is the foreground window.
int32_t SetCursorIfForeground(HCURSOR cursor) {
  HWND dialog = Dialog();
  if (!dialog || GetForegroundWindow() != dialog) return 0;
  SetCursor(cursor);
  return 1;
}

int32_t GetCanvasPenCreations() { return sPenCreations; }
