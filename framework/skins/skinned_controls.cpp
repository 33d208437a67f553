// Skinned controls: the owner-drawn replacements of sliders, push buttons,
// check boxes, colour boxes, combo boxes, progress bars and toolbars, drawn
// from the skin palette on the canvas in one pass per drawing.
#include "framework/skins/SkinnedControls.h"

#include "framework/Controls.h"
#include "framework/ControlsInternal.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/TextFit.h"
#include "framework/FrameworkConfig.h"
#include "framework/canvas/Canvas.h"
#include "framework/skins/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Set when CreateSkinnedControl has taken a control over; drawing, clicks and background redraws
// do nothing for a control whose flag is clear.
bool sReplaced[kControlCount];
// Height the control's text was last fitted to; zero means no text has been fitted yet, and
// SkinDrawnTextHeight then answers with the skin font's own height.
int32_t sDrawnTextHeight[kControlCount];
int32_t sTextHeight = 0;  // the canvas font's height while a control is drawn
// Target of DrawIntoEraseDc, which draws nothing while this is null. DrawSkinnedBackground sets it
// for the length of its loop and then puts the former value back.
HDC sOwnerDrawDc = nullptr;
DWORD sLastProgressTick = 0;
// Width in pixels of the last filled part drawn. A real width is never negative because the value
// is clamped to 0..100, so -1 makes the next one count as moved.
int32_t sLastProgressFill = -1;

SkinPalette& P() { return gSkinPalette; }

// Palette entries are signed and a negative one stands for an unset colour. Cast directly, -1
// would become 0xFFFFFFFF, which is no RGB value, so it is turned into black.
COLORREF Col(int32_t c) { return COLORREF(c < 0 ? 0 : c); }

// The rounded DPI scale.
int32_t RoundScale() { return std::max(1, int32_t(std::lround(GetScreenDpiScale()))); }

// The canvas is cleared with the colour of what lies behind the control, so the parts its face
// leaves free blend into the tab sheet or the dialog.
COLORREF Background(int32_t control) {
  return Col(IsOnTabSheet(control) ? P().panelBackground : P().dialogBackground);
}

// Works channel by channel, so nothing carries from one colour into the next; halves round down,
// as 255 and 0 give 127.
COLORREF Mean(COLORREF a, COLORREF b) {
  return PackRgb((GetRedValue(a) + GetRedValue(b)) / 2, (GetGreenValue(a) + GetGreenValue(b)) / 2,
                 (GetBlueValue(a) + GetBlueValue(b)) / 2);
}
// Nine parts background to one part frame: channels of 200 and 100 give (1800 + 100) / 10 = 190.
// DrawSkinnedFrame uses it to fade out the outer corners.
COLORREF Blend91(COLORREF background, COLORREF frame) {
  return PackRgb((9 * GetRedValue(background) + GetRedValue(frame)) / 10,
                 (9 * GetGreenValue(background) + GetGreenValue(frame)) / 10,
                 (9 * GetBlueValue(background) + GetBlueValue(frame)) / 10);
}

// Null counts as empty text. The '&' has to go before measuring, since GetTextExtentPoint32A would
// add it to the width.
std::string PlainText(const char* text) {
  std::string s = text ? text : "";
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  return s;
}

int32_t FontHeight() { return P().fontHeight > 0 ? P().fontHeight : 13; }
const char* FontFace() { return P().fontFace[0] ? P().fontFace : "MS Sans Serif"; }

// The skin font on the canvas; text drawn with DrawCanvasText's line rule
// (the first line one font height below y).
void UseSkinFont(bool bold = false) {
  // Kept beside the canvas font because TextCentred and TextLeft work out their y from it; the two
  // must change together or the text sits off its centre line.
  sTextHeight = FontHeight();
  SetCanvasFont(sTextHeight, 0, bold, 0, FontFace());
}
// The skin font, smaller where the text is wider than its room (never cut);
// the height is kept as the one the control's text was drawn in.
void UseSkinFontFor(int32_t control, const std::string& text, int32_t room, bool bold = false) {
  // From here on TextHeight() gives the fitted height, so the text helpers centre a shrunken text
  // correctly without being told about it.
  sTextHeight = FitTextHeight(FontFace(), FontHeight(), bold, text.c_str(), room);
  SetCanvasFont(sTextHeight, 0, bold, 0, FontFace());
  // Tab headers pass -1 and leave no entry. A toolbar passes its own number for each title, so the
  // height of its last title is the one that remains.
  if (control >= 0 && control < kControlCount) sDrawnTextHeight[control] = sTextHeight;
}
int32_t TextHeight() { return sTextHeight > 0 ? sTextHeight : FontHeight(); }
// The font height comes off once in full because of DrawCanvasText's line rule and once halved for
// the centring. With height 13 and cy 20 the call gets 20 - 6 - 13 = 1, the line starts at 14 and
// its middle is at 20.
void TextCentred(const std::string& text, int32_t cx, int32_t cy, COLORREF colour) {
  DrawCanvasText(cx, cy - TextHeight() / 2 - TextHeight(), colour, TA_CENTER | TA_TOP, text.c_str());
}
void TextLeft(const std::string& text, int32_t x, int32_t cy, COLORREF colour) {
  DrawCanvasText(x, cy - TextHeight() / 2 - TextHeight(), colour, TA_LEFT | TA_TOP, text.c_str());
}

// Width of a text in the skin font, in pixels.
int32_t SkinTextWidth(const std::string& text, bool bold) {
  // Measures on the screen's DC rather than the canvas, so it also works from the hit tests, where
  // no canvas is open.
  HDC dc = GetDC(nullptr);
  if (!dc) return 0;
  HFONT font = CreateFontA(FontHeight(), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           P().fontFace[0] ? P().fontFace : "MS Sans Serif");
  // The former font is remembered because a font must not be deleted while it is still selected
  // into a DC; it goes back in before DeleteObject.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
  if (font) SelectObject(dc, old), DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

// The palette's item width for tab headers and toolbar items is a minimum: a
// title wider than it widens every item alike (so the hit test stays item
// width x item number), as far as the control's width allows.
int32_t FittedItemWidth(const ControlRecord& r, int32_t base, bool bold) {
  // An empty item list keeps the palette's width, and this early return also keeps the division by
  // count further down from dividing by zero.
  const int32_t count = CountTextLines(r.text);
  if (count <= 0) return base;
  int32_t widest = 0;
  for (int32_t i = 0; i < count; ++i) {
    char t[1024] = {};
    TextLine(r.text, i, t, sizeof t);
    widest = std::max(widest, SkinTextWidth(PlainText(t), bold));
  }
  // Ten pixels of margin, times the DPI scale, are shared by both sides of the widest title.
  const int32_t wanted = widest + 10 * RoundScale();
  if (wanted <= base) return base;
  RECT c{};
  if (!r.window || !GetClientRect(r.window, &c) || c.right <= 0) return base;
  // With a client width of 400, 4 items, a wanted width of 120 and a base of 80 the limit is 400 /
  // 4 = 100, so 100 is used. With a base of 110 the result is 110: the palette's width is kept
  // even where the items then run past the control.
  return std::max(base, std::min(wanted, int32_t(c.right / count)));
}
// Measured in bold although only the selected title may be bold. That way the width does not
// depend on the selection, and headers do not move when another one is chosen.
int32_t TabHeaderWidth(int32_t n, const ControlRecord& r, int32_t count) {
  return FittedItemWidth(r, GetTabHeaderWidth(n, count), true);
}
// The lower bound of 8 keeps the width above zero, because HitTestToolbarItem divides by it.
int32_t ToolbarItemWidth(const ControlRecord& r) { return FittedItemWidth(r, std::max(P().toolbarItemWidth, 8), false); }

// The value part of a slider's track, set while a slider draws its track.
int32_t sValueFrom = 0, sValueTo = 0;

// GetFocus returns null when no window of the thread has the focus. Without the first test a
// record with no window would then count as focused.
bool HasFocus(const ControlRecord& r) { return r.window && GetFocus() == r.window; }

// The thumb's left edge for the slider's value.
int32_t ThumbX(int32_t control, int32_t w, int32_t t) {
  const ControlRecord* r = CreatedRecord(control);
  if (!r) return 0;
  // The range may be given in either direction; the smaller bound is at the left end in both
  // cases.
  const int32_t lo = std::min(r->minimum, r->maximum), span = std::abs(r->maximum - r->minimum);
  // No range or no room to travel puts the thumb at the left and avoids dividing by a zero span.
  if (span == 0 || w <= t) return 0;
  // The thumb stands at the position on the slider's curve, not at the raw value. Direction 0 is
  // used here and direction 1 in SkinnedSliderValueAt, which goes from the mouse to a value.
  const int32_t p = MapSliderCurve(control, r->value, 0);
  // The thumb travels w - t pixels: with w 110, t 10 and position 50 in 0..200 it is 100 * 50 /
  // 200 = 25. The product is taken in 64 bits so that wide ranges cannot overflow, and the clamp
  // keeps the thumb on the track.
  return int32_t(int64_t(w - t) * std::clamp(p - lo, 0, span) / span);
}

void DrawSlider(int32_t n, const ControlRecord& r, int32_t w, int32_t h) {
  const SkinPalette& p = P();
  const int32_t rs = RoundScale(), t = std::max(p.thumbWidth, 4);
  ClearCanvas(Background(n));
  const int32_t x = ThumbX(n, w, t);
  // The value part: from the left, from the centre for a range below zero, from the right when the top is 0.
  const int32_t centre = (w - t) / 2 + t / 2;
  // With w 110 and t 10 the centre is 55. A thumb at x 25 has its middle at 30, so the value part
  // runs from 30 to 55; a thumb right of the centre gives the reverse order, hence min and max.
  if (std::min(r.minimum, r.maximum) < 0 && std::max(r.minimum, r.maximum) > 0) {
    sValueFrom = std::min(centre, x + t / 2), sValueTo = std::max(centre, x + t / 2);
  } else if (std::max(r.minimum, r.maximum) == 0) {
    sValueFrom = x + t / 2, sValueTo = w;
  } else {
    sValueFrom = 0, sValueTo = x + t / 2;
  }
  const int32_t ty = (h - 4) / 2 + 1;
  // The frame reads sValueFrom and sValueTo for its fill, so they have to be set before this call.
  // Without a track colour of its own the fill is -1 and the track stays in the dark shade from
  // end to end.
  DrawSkinnedFrame(n, 1, 0, ty, w, (h - 4) / 2 + 4 + rs, 0, -1, p.ownTrackColour ? p.trackColour : -1);
  if (p.thumbShape == 2) {
    // A round thumb is limited to the window's height, so it is not cut off in a low slider.
    const int32_t d = std::min(t, h);
    const int32_t cx = x + t / 2 - 1, cy = h / 2 + rs / 2;
    if (p.roundThumbGradient) {
      FillGradientFan(cx, cy, cx, cy, t / 2 - 1, Col(p.thumbFace), Col(p.thumbRim), 16);
    } else if (p.thumbRim != -1) {
      FillCanvasEllipse(cx - d / 2, cy - d / 2 + 1, cx + d / 2 - 1, cy + d / 2, Col(p.thumbRim));
      FillCanvasEllipse(cx - d / 2 + 2, cy - d / 2 + 2, cx + d / 2 - 3, cy + d / 2 - 2, Col(p.thumbFace));
    } else {
      FillCanvasEllipse(cx - d / 2, cy - d / 2, cx + d / 2 - 1, cy + d / 2 - 1, Col(p.thumbFace));
    }
    // The outline comes after the face, which would otherwise paint over it.
    DrawSkinnedFrame(n, 2, cx - d / 2, cy - d / 2, cx + d / 2, cy + d / 2, 0, 0, -1);
    return;
  }
  FillSkinnedFace(n, x, rs / 2, x + t - 1, h + rs / 2 - 1, Col(p.thumbFace));
  // DrawSkinnedFrame derives its light edge from buttonFace. The difference between the two faces
  // shifts that edge to suit the thumb, and is zero when both have the same colour.
  DrawSkinnedFrame(n, 0, x, rs / 2, x + t, h + rs / 2, p.thumbFace - p.buttonFace, p.thumbShape == 1 ? 1 : 0, -1);
}

void DrawPushButton(int32_t n, const ControlRecord& r, int32_t w, int32_t h, int32_t state) {
  const SkinPalette& p = P();
  const bool pressed = state == kSkinStatePressed;
  // The same 0x202020 is handed to the frame as its delta, so the light edge brightens together
  // with the pressed face.
  const COLORREF face = pressed ? AddColourDelta(p.buttonFace, 0x202020) : Col(p.buttonFace);
  const COLORREF text = Col(pressed ? p.highlightedText : p.text);
  ClearCanvas(Background(n));
  FillSkinnedFace(n, 0, 0, w, h, face);
  DrawSkinnedFrame(n, 0, 0, 0, w, h, pressed ? 0x202020 : 0, -1, -1);
  const int32_t shift = pressed ? 1 : 0;
  const std::string label = PlainText(r.text);
  // This is the text CreateSkinnedControl gives to a menu button. The test looks only at the text,
  // so any push button labelled exactly "6" shows the arrow instead of the digit.
  if (label == "6") {
    DrawSkinnedGlyph(1, w / 2 + shift, h / 2 + shift, text);
    return;
  }
  UseSkinFontFor(n, label, w - 8);
  TextCentred(label, w / 2 + shift, h / 2 + shift, text);
}

void DrawCheckBox(int32_t n, const ControlRecord& r, int32_t w, int32_t h) {
  const SkinPalette& p = P();
  const bool checked = r.value != 0;
  const std::string label = PlainText(r.text);
  ClearCanvas(Background(n));
  const int32_t s = std::max(p.checkSquare, 8);
  // A push-like box leaves 2 pixels on each side. Otherwise the label starts at s + 4 and keeps 1
  // pixel free at the right, which makes w - s - 5.
  UseSkinFontFor(n, label, r.style & BS_PUSHLIKE ? w - 4 : w - s - 5);
  if (r.style & BS_PUSHLIKE) {
    if (checked) {
      FillCanvasRect(0, 0, w, h, p.edgeStyle == 0 ? Background(n) : Col(p.checkBoxFace));
      DrawSkinnedFrame(n, 1, 0, 0, w, h, 0, -1, -1);
    } else {
      FillSkinnedFace(n, 0, 0, w, h, Col(p.buttonFace));
      DrawSkinnedFrame(n, 0, 0, 0, w, h, 0, -1, -1);
    }
    TextCentred(label, w / 2 + (checked ? 1 : 0), h / 2 + (checked ? 1 : 0), Col(checked ? p.highlightedText : p.text));
    return;
  }
  // A square taller than the window starts at the top edge instead of above it; with h 20 and s 13
  // it starts at 3.
  const int32_t y0 = std::max(0, (h - s) / 2);
  if (p.edgeStyle != 0) {
    FillCanvasRect(1, y0 + 1, s - 1, y0 + s - 1, Col(p.checkBoxFace));
    DrawSkinnedFrame(n, 1, 0, y0, s, y0 + s, 0, -1, p.checkBoxFace);
  } else {
    FillCanvasRect(0, y0, s, y0 + s, Col(p.buttonFace));
    DrawSkinnedFrame(n, 0, 0, y0, s, y0 + s, 0, -1, -1);
  }
  const COLORREF text = Col(checked ? p.highlightedText : p.text);
  // The tick reads a canvas pixel as its background colour, so the square must already be painted
  // at this point.
  if (checked) DrawSkinnedGlyph(3, s / 2, y0 + s / 2, text);
  TextLeft(label, s + 4, h / 2, text);
  if (HasFocus(r)) {
    SetPenStyle(2);
    SetNullBrush();
    // The length is an estimate of half the text height per character: 10 characters at height 13
    // add 65 pixels. It is cut at the window's edge for long labels.
    DrawCanvasLine(s + 2, h - 1, std::min(w - 1, s + 6 + int32_t(label.size()) * TextHeight() / 2), h - 1, text);
    SetPenStyle(0);
  }
}

void DrawColourBox(int32_t n, const ControlRecord& r, int32_t w, int32_t h) {
  // A background colour of -1 means the record sets none, and the button face stands in for it.
  const COLORREF fill = r.backgroundColour == COLORREF(-1) ? Col(P().buttonFace) : r.backgroundColour;
  // Needed above all for edge style 0, where the frame only draws lines and leaves the inside as
  // it finds it.
  FillCanvasRect(0, 0, w, h, fill);
  sValueFrom = 0, sValueTo = w;  // the whole inside shows the colour
  if (P().edgeStyle != 0) DrawSkinnedFrame(n, 1, 0, 0, w, h, 0, -1, int32_t(fill));
  else DrawSkinnedFrame(n, 0, 0, 0, w, h, 0, -1, -1);
}

void DrawCombo(int32_t n, const ControlRecord& r, int32_t w, int32_t h) {
  const SkinPalette& p = P();
  // The same height CreateSkinnedControl gives the window, limited to the window in case that is
  // lower.
  const int32_t ch = std::min(h, std::max(p.comboHeight, 8));
  ClearCanvas(Background(n));
  // The arrow part is five pixels narrower than the combo is high: with w 100 and ch 21 it starts
  // at 84 and is 16 wide.
  const int32_t arrowLeft = w - ch + 5;
  if (p.edgeStyle != 0) {
    FillSkinnedFace(n, 0, 0, arrowLeft, ch, Col(p.comboFace));
    FillSkinnedFace(n, arrowLeft, 0, w, ch, Col(p.buttonFace));
  } else {
    FillSkinnedFace(n, 0, 0, w, ch, Col(p.comboFace));
  }
  char item[1024] = {};
  // A negative value means no item is selected; the buffer then stays empty and only the faces,
  // frame and arrow are seen.
  if (r.value >= 0) GetItemText(n, r.value, item);
  const std::string shown = PlainText(item);
  UseSkinFontFor(n, shown, arrowLeft - 4 - 1);
  TextLeft(shown, 4, ch / 2, Col(p.highlightedText));
  // Drawn after the faces, because they fill the same rectangle and would cover the frame's lines.
  DrawSkinnedFrame(n, 0, 0, 0, w, ch, 0, -1, -1);
  if (p.comboSeparator) DrawCanvasLine(arrowLeft - 1, 3, arrowLeft - 1, ch - 3, Col(p.frameColour));
  DrawSkinnedGlyph(p.comboGlyph, (arrowLeft + w) / 2, ch / 2, Col(p.text));
}

void DrawProgress(int32_t n, const ControlRecord& r, int32_t w, int32_t h) {
  const SkinPalette& p = P();
  // The bar receives percentages.
  const int32_t filled = int32_t(int64_t(w) * std::clamp(r.value, 0, 100) / 100);
  // A value of 25 on a bar 200 wide fills 50 pixels. The two rectangles meet at that column and
  // cover the whole canvas, so no separate clearing is needed.
  FillCanvasRect(0, 0, filled, h, GetSysColor(COLOR_HIGHLIGHT));
  FillCanvasRect(filled, 0, w, h, Col(p.buttonFace));
  FrameCanvasRect(0, 0, w, h, Col(p.edgeStyle == 2 ? p.frameColour : p.frameColour));
  // The text on the bar belongs to another control, named by linkedControl; a negative number
  // means there is none. It is drawn at the full font height, without fitting.
  if (r.linkedControl >= 0) {
    if (const char* t = GetControlText(r.linkedControl)) {
      UseSkinFont();
      TextCentred(PlainText(t), w / 2, h / 2, Col(p.text));
    }
  }
}

void DrawToolbar(int32_t n, const ControlRecord& r, int32_t w, int32_t h) {
  const SkinPalette& p = P();
  // HitTestToolbarItem takes its width from the same function, which keeps the drawn items and the
  // clickable ones in step.
  const int32_t iw = ToolbarItemWidth(r);
  ClearCanvas(Col(p.dialogBackground));
  const int32_t count = CountTextLines(r.text);
  // The selected item gets the button face. A value outside the list marks no item.
  if (r.value >= 0 && r.value < count) FillCanvasRect(iw * r.value, 2, iw * (r.value + 1), h, Col(p.buttonFace));
  for (int32_t i = 0; i < count; ++i) {
    char title[1024] = {};
    TextLine(r.text, i, title, sizeof title);
    UseSkinFontFor(n, PlainText(title), iw - 4);
    TextCentred(PlainText(title), iw * i + iw / 2, h / 2 + 1, Col(p.highlightedText));
  }
  (void)w;
}

// Titles of a tab's sheets.
std::string Title(const ControlRecord& r, int32_t i) {
  char t[1024] = {};
  TextLine(r.text, i, t, sizeof t);
  return PlainText(t);
}

// The body: the panel with its frame, below the header strip.
void DrawTabBody(int32_t n, const ControlRecord& r, int32_t w, int32_t h) {
  const SkinPalette& p = P();
  // Limited to the window's height so that the panel rectangle below it cannot turn upside down in
  // a very low tab.
  const int32_t top = std::min(h, p.tabHeight);
  FillCanvasRect(0, 0, w, top, Col(p.dialogBackground));
  FillCanvasRect(0, top, w, h, Col(p.panelBackground));
  // The limit is tested on the record's height, not on the canvas height; a lower tab shows the
  // plain panel without frame or edges.
  if (r.height >= 14) {
    FrameCanvasRect(0, top, w, h, Col(p.frameColour));
    const COLORREF light = AddColourDelta(p.panelBackground, p.lightDelta);
    const COLORREF dark = AddColourDelta(p.panelBackground, p.shadowDelta);
    DrawCanvasLine(1, top + 1, w - 1, top + 1, light);
    DrawCanvasLine(1, top + 1, 1, h - 1, light);
    DrawCanvasLine(1, h - 2, w - 1, h - 2, dark);
    DrawCanvasLine(w - 2, top + 1, w - 2, h - 1, dark);
  }
  (void)n;
}

// The header strip: the selected header on the panel colour, the others as faces.
void DrawTabHeaders(int32_t n, const ControlRecord& r, int32_t w, int32_t h) {
  const SkinPalette& p = P();
  const int32_t count = CountTextLines(r.text), hw = TabHeaderWidth(n, r, count);
  ClearCanvas(Col(p.dialogBackground));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = i * hw;
    if (i == r.value) {
      FillCanvasRect(x, 0, x + hw, h, Col(p.panelBackground));
      // Only the left, top and right sides get a line. The open bottom lets the selected header
      // run into the panel below, which has the same colour.
      DrawCanvasLine(x, h, x, 0, Col(p.frameColour));
      DrawCanvasLine(x, 0, x + hw, 0, Col(p.frameColour));
      DrawCanvasLine(x + hw, 0, x + hw, h, Col(p.frameColour));
      const COLORREF light = AddColourDelta(p.panelBackground, p.lightDelta);
      DrawCanvasLine(x + 1, h, x + 1, 1, light);
      DrawCanvasLine(x + 1, 1, x + hw - 1, 1, light);
      // The selected title is bold where it fits its header, else plain rather than cut.
      const std::string title = Title(r, i);
      UseSkinFontFor(-1, title, hw - 2 * RoundScale(), SkinTextWidth(title, true) + 2 * RoundScale() <= hw);
      TextCentred(title, x + hw / 2, h / 2, Col(p.highlightedText));
    } else {
      FillSkinnedFace(n, x + 1, 2, x + hw, h, Col(p.inactiveTabHeader));
      // The other headers start 2 pixels lower, so the selected one stands out. Their lower line
      // falls below the canvas and does not show.
      FrameCanvasRect(x, 2, x + hw + 1, h + 1, Col(p.frameColour));
      UseSkinFontFor(-1, Title(r, i), hw - 2 * RoundScale());
      TextCentred(Title(r, i), x + hw / 2, h / 2 + 2, Col(p.inactiveTabText));
    }
  }
  (void)w;
}

// A group box: a raised frame from half the font height down with its title
// on a patch of the background; a low one is a separator line.
void DrawGroupBox(int32_t n, const ControlRecord& r, int32_t w, int32_t h) {
  const SkinPalette& p = P();
  const COLORREF bg = Background(n);
  ClearCanvas(bg);
  if (h < 10) {
    DrawCanvasLine(0, h / 2, w, h / 2, Col(p.frameColour));
    DrawCanvasLine(0, h / 2 + 1, w, h / 2 + 1, AddColourDelta(p.buttonFace, p.lightDelta));
    return;
  }
  // Half the font height down, the frame's upper line runs through the middle of the title, which
  // is centred on the same y.
  const int32_t y0 = FontHeight() / 2;
  DrawSkinnedFrame(n, 0, 0, y0, w, h, 0, -1, -1);
  const std::string title = PlainText(r.text);
  if (title.empty()) return;
  UseSkinFontFor(n, title, w - 12);
  // The fitted font is already chosen; it is set once more because its handle is needed for
  // measuring. The height must be the fitted one, or the patch would not match the title's width.
  HFONT font = SetCanvasFont(TextHeight(), 0, 0, 0, FontFace());
  const int32_t tw = MeasureTextPixels(title.c_str(), font, 0);
  // Interrupts the frame's upper line from 3 pixels before the title, which starts at 10, to 1
  // pixel after it. It has to come after the frame and before the text.
  FillCanvasRect(7, 0, 11 + tw, y0 + 2, bg);
  TextLeft(title, 10, y0, Col(p.highlightedText));
}

// A tab body or group box window shows the dialog's background beneath it,
// which holds the skinned tab bodies and group boxes. The dialog's erase draws
// the same (also under the controls on top, where a dialog that clips its
// children cannot).
LRESULT CALLBACK BackgroundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Reports the background as erased, since WM_PAINT fills the whole area itself; erasing
      // first would only add flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      HWND dialog = Dialog();
      if (dc && dialog) {
        POINT origin{0, 0};
        MapWindowPoints(window, dialog, &origin, 1);
        POINT old;
        // Shifts the DC so that dialog coordinates can be used in it. For a window at 50, 80 the
        // origin becomes -50, -80, and what the dialog has at 50, 80 lands in the window's upper
        // left corner.
        SetViewportOrgEx(dc, -origin.x, -origin.y, &old);
        RECT area;
        GetClientRect(window, &area);
        // The client rectangle starts at 0, 0 and has to follow the shifted origin, otherwise the
        // fill would land outside the window.
        OffsetRect(&area, origin.x, origin.y);
        HBRUSH brush = CreateSolidBrush(GetDialogColor());
        FillRect(dc, &area, brush);
        DeleteObject(brush);
        DrawSkinnedBackground(dc);
        SetViewportOrgEx(dc, old.x, old.y, nullptr);
      }
      // Called even when nothing could be drawn: without the BeginPaint and EndPaint pair the area
      // stays invalid and WM_PAINT keeps coming.
      EndPaint(window, &ps);
      return 0;
    }
    default: {
      // The former window procedure is read from the window's user data, so nothing else may store
      // a value there as long as the window is subclassed.
      const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
      return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                      : DefWindowProcA(window, message, wParam, lParam);
    }
  }
}

// A combo box's stand-in answers for its text with its current item as drawn,
// so that its value can be read from outside (another process, an assistive
// tool). Only the answer changes: the window's own title stays empty, so the
// dialog manager finds no mnemonic in it.
LRESULT CALLBACK ComboStandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) {
    const int32_t n = GetDlgCtrlID(window) - kMainIdBase;
    const ControlRecord* r = CreatedRecord(n);
    // The control number is worked out from the window's id; comparing the handles makes sure the
    // record still belongs to this very window.
    if (r && r->window == window) {
      char item[1024] = {};
      if (r->value >= 0) GetItemText(n, r->value, item);
      const std::string text = PlainText(item);
      if (message == WM_GETTEXTLENGTH) return LRESULT(text.size());
      // wParam is the buffer size including the closing zero. A size of 0 has no room even for
      // that, and wParam - 1 would wrap to a huge count.
      if (wParam == 0 || !lParam) return 0;
      // A longer text is cut: "Medium" with a buffer of 4 gives "Med" and the zero, and the answer
      // is 3.
      const size_t copied = std::min(text.size(), size_t(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), text.data(), copied);
      reinterpret_cast<char*>(lParam)[copied] = 0;
      return LRESULT(copied);
    }
  }
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
  return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                  : DefWindowProcA(window, message, wParam, lParam);
}

// The class of the replacement window.
const char* ReplacementClass(uint32_t cls, bool menuButton) {
  switch (cls) {
    case ClassSlider: case ClassPushButton: case ClassCheckBox: case ClassComboBox: case ClassProgress:
    case ClassToolbar:
      return "BUTTON";
    case ClassCanvas:
      return menuButton ? "BUTTON" : nullptr;
    case ClassTab:
    case ClassGroupBox:
      return "STATIC";
    default:
      return nullptr;
  }
}
}  // namespace

// Works in place: the write position is never ahead of the read position, so no character is
// overwritten before it has been read. Null is ignored.
void RemoveCharacter(char* text, char character) {
  if (!text) return;
  char* out = text;
  for (const char* in = text; *in; ++in)
    if (*in != character) *out++ = *in;
  *out = 0;
}

int32_t SkinDrawnTextHeight(int32_t control) {
  return control >= 0 && control < kControlCount && sDrawnTextHeight[control] > 0 ? sDrawnTextHeight[control] : FontHeight();
}

// The flag alone is not enough; the control's record must still be a created one.
int32_t IsSkinnedControl(int32_t control) {
  return control >= 0 && control < kControlCount && sReplaced[control] && CreatedRecord(control) ? 1 : 0;
}

// Clears the bookkeeping only and destroys no window.
void ForgetSkinnedControls() {
  std::memset(sReplaced, 0, sizeof sReplaced);
  sLastProgressFill = -1;
}

int32_t CreateSkinnedControl(int32_t control) {
  ControlRecord* r = CreatedRecord(control);
  HWND dialog = Dialog();
  if (!r || !dialog || !r->window) return 0;
  if (sReplaced[control]) return 1;
  const uint32_t cls = r->controlClass;
  if (cls == ClassButton && (r->exStyle & WS_EX_CLIENTEDGE)) {
    // A colour box keeps its window; the record keeps the edge that marks it.
    SetWindowLongA(r->window, GWL_EXSTYLE, GetWindowLongA(r->window, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
    // Windows keeps using the old frame after a change of the extended style until
    // SWP_FRAMECHANGED makes it work out the frame again.
    SetWindowPos(r->window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    sReplaced[control] = true;
    return 1;
  }
  const bool menuButton = cls == ClassCanvas && std::strstr(r->imageName, "buttonmenu");
  const char* windowClass = ReplacementClass(cls, menuButton);
  if (!windowClass) return 0;
  // From here on the record describes a push button, so drawing and clicks take that path. The
  // local cls still holds the canvas class, which is why the lines below ask for menuButton.
  if (menuButton) {
    r->imageName[0] = 0;
    r->controlClass = ClassPushButton;
    std::snprintf(r->text, sizeof r->text, "6");
  }
  if (cls == ClassCheckBox) r->exStyle &= ~WS_EX_STATICEDGE;
  if (cls == ClassComboBox) r->style &= ~WS_VSCROLL;
  if (cls == ClassProgress || cls == ClassToolbar || menuButton) r->style = WS_CHILD | WS_VISIBLE;

  RECT wr;
  GetWindowRect(r->window, &wr);
  // Turns both corners from screen to dialog coordinates, which CreateWindowExA expects for a
  // child window.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&wr), 2);
  int32_t height = wr.bottom - wr.top;
  if (cls == ClassComboBox) height = std::max(P().comboHeight, 8);
  HWND before = GetWindow(r->window, GW_HWNDPREV);
  const bool tab = cls == ClassTab;
  // Of the old style only visible and disabled are carried over, since the other bits can mean
  // something else for the new window class. SS_NOTIFY is what makes a static window report
  // clicks, and a menu button is left out of the tab order.
  const DWORD style = tab || cls == ClassGroupBox
                          ? WS_CHILD | WS_CLIPSIBLINGS | SS_OWNERDRAW | (tab ? SS_NOTIFY : 0) | (r->style & (WS_VISIBLE | WS_DISABLED))
                          : WS_CHILD | BS_OWNERDRAW | (menuButton ? 0 : WS_TABSTOP) | (r->style & (WS_VISIBLE | WS_DISABLED));
  // The system edges are removed because the skin draws its own, and the title is left empty.
  HWND w = CreateWindowExA(r->exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), windowClass, "", style, wr.left,
                           wr.top, wr.right - wr.left, height, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMainIdBase + control)), FrameworkModule(),
                           nullptr);
  if (!w) return 0;
  // Destroyed only after the new window exists, so a failed creation leaves the control with a
  // window.
  DestroyWindow(r->window);
  r->window = w;
  if (tab || cls == ClassGroupBox) SubclassSkinWindow(w, BackgroundWindowProc);
  if (cls == ClassComboBox) SubclassSkinWindow(w, ComboStandInProc);
  if (tab) {
    // The header strip above the body, both beneath every other control: the
    // sheet's controls lie on top of the body and are never painted over.
    HWND strip = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_CLIPSIBLINGS | SS_OWNERDRAW | SS_NOTIFY |
                                 (r->style & WS_VISIBLE), wr.left, wr.top, wr.right - wr.left, std::max(P().tabHeight, 8),
                                 dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditIdBase + control)),
                                 FrameworkModule(), nullptr);
    // The record's second window holds the strip; one left there from before is destroyed first so
    // that it does not stay on the dialog.
    if (r->buddyWindow) DestroyWindow(r->buddyWindow);
    r->buddyWindow = strip;
    // The order of the two calls counts: the strip goes to the bottom first and then the body,
    // which ends up beneath it. Both start at the same corner, so the other way round the body
    // would cover the headers.
    if (strip) SetWindowPos(strip, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else {
    // No window before the old one means it was the topmost child, so the new one goes to the top
    // as well.
    SetWindowPos(w, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  sReplaced[control] = true;
  ApplyControlState(control);
  return 1;
}

void SetOwnerDrawDC(HDC dc) { sOwnerDrawDc = dc; }

// Fills a face with the palette's gradient for the control's class, or with colour if there is
// none. Where a gradient applies, colour is not used at all.
void FillSkinnedFace(int32_t control, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour) {
  const ControlRecord* r = CreatedRecord(control);
  const SkinPalette& p = P();
  int32_t adjust = 0;
  // The focus wins over hovering: a focused control keeps adjustment 2 while the mouse is over it.
  if (r && HasFocus(*r)) adjust = 2;
  else if (p.drawingState == kSkinStateHover) adjust = 1;
  auto adjusted = [&](COLORREF c) { return adjust ? AdjustColour(c, adjust) : c; };
  // Each class that can have a gradient has one bit. A mask of 3 takes in push buttons and combo
  // boxes; classes without a bit match no mask and are filled plainly.
  uint32_t bit = 0;
  if (r) {
    switch (r->controlClass) {
      case ClassPushButton: bit = 1; break;
      case ClassComboBox: bit = 2; break;
      case ClassTab: bit = 4; break;
      case ClassSlider: bit = 8; break;
      default: break;
    }
  }
  const int32_t* g = nullptr;
  // Gradient A is asked first, so it wins when both masks name the class. A first colour of -1
  // switches a gradient off.
  if (p.gradientA[0] != -1 && (uint32_t(p.gradientAClasses) & bit)) g = p.gradientA;
  else if (p.gradientB[0] != -1 && (uint32_t(p.gradientBClasses) & bit)) g = p.gradientB;
  if (!g) {
    FillCanvasRect(left, top, right, bottom, adjusted(colour));
    return;
  }
  // Without a third colour the first two run over the full height; with one, each half has its own
  // pair.
  if (g[2] == -1) {
    FillGradientRect(left, top, right, bottom, adjusted(Col(g[0])), adjusted(Col(g[1])), 0);
    return;
  }
  // Both halves share this row as their border, so an odd height leaves no gap: 0 to 21 splits at
  // 10. A missing fourth colour makes the lower half plain in the third.
  const int32_t middle = (top + bottom) / 2;
  FillGradientRect(left, top, right, middle, adjusted(Col(g[0])), adjusted(Col(g[1])), 0);
  FillGradientRect(left, middle, right, bottom, adjusted(Col(g[2])), adjusted(Col(g[3] < 0 ? g[2] : g[3])), 0);
}

// Kind 0 is a raised frame, kind 1 a sunken one whose inside is filled as well, and kind 2 an
// ellipse outline. A rounded of -1 takes the palette's setting, a fill of -1 leaves a sunken
// inside dark, and delta changes only the light edge of kind 0.
void DrawSkinnedFrame(int32_t control, int32_t kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t delta,
                      int32_t rounded, int32_t fill) {
  const SkinPalette& p = P();
  const ControlRecord* r = CreatedRecord(control);
  const COLORREF background = Col(r && r->owner >= 0 ? p.panelBackground : p.dialogBackground);
  const COLORREF dark = AddColourDelta(int32_t(background), p.shadowDelta);
  const COLORREF light = AddColourDelta(int32_t(AddColourDelta(p.buttonFace, p.lightDelta)), delta);
  const COLORREF frame = Col(p.frameColour);
  const bool edges = p.edgeStyle != 0;
  if (rounded == -1) rounded = p.roundedCorners;
  if (kind == 2) {
    DrawCanvasEllipse(x0, y0, x1, y1, p.darkSkin ? frame : Col(p.buttonFace));
    return;
  }
  if (kind == 1) {
    FillCanvasRect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, dark);
    // The fill is cut to the value part and to the inside of the frame: a slider track from 0 to
    // 110 with a value part of 0 to 30 is coloured from 1 to 30.
    if (fill != -1) FillCanvasRect(std::max(x0 + 1, sValueFrom), y0 + 1, std::min(x1 - 1, sValueTo), y1 - 1, Col(fill));
    FrameCanvasRect(x0, y0, x1 - 1, y1, frame);
    if (edges) DrawCanvasLine(x0 + 1, y0 + 1, x0 + 1, y1 - 2, dark);
    // The light lies at the bottom and right here, opposite to the raised frame, and that is what
    // makes the area look sunken.
    const COLORREF lit = AddColourDelta(p.panelBackground, p.lightDelta);
    DrawCanvasLine(x0, y1 - 1, x1 - 1, y1 - 1, lit);
    if (edges) DrawCanvasLine(x1 - 1, y0, x1 - 1, y1, lit);
    return;
  }
  // The frame ends one pixel before the rectangle does; that last row and column are left for the
  // shadow.
  FrameCanvasRect(x0, y0, x1 - 1, y1 - 1, frame);
  DrawCanvasLine(x0 + 1, y0 + 1, x1 - 2, y0 + 1, light);
  if (edges) DrawCanvasLine(x0 + 1, y0 + 1, x0 + 1, y1 - 2, light);
  // An inset shadow runs inside the frame, at y1 - 3, and takes its shade from the panel colour;
  // the other kind runs outside, at y1 - 1.
  if (p.insetShadow) {
    const COLORREF inset = AddColourDelta(p.panelBackground, p.shadowDelta);
    DrawCanvasLine(x0 + 2, y1 - 3, x1 - 2, y1 - 3, inset);
    if (edges) DrawCanvasLine(x1 - 3, y0 + 2, x1 - 3, y1 - 2, inset);
  } else {
    DrawCanvasLine(x0, y1 - 1, x1 - 1, y1 - 1, dark);
    if (edges) DrawCanvasLine(x1 - 1, rounded ? y0 + 1 : y0, x1 - 1, rounded ? y1 - 2 : y1, dark);
  }
  if (rounded) {
    const COLORREF corner = Blend91(background, frame);
    // The right and lower corners are at x1 - 2 and y1 - 2, because the frame is one pixel smaller
    // than the rectangle.
    SetCanvasPixel(x0, y0, corner);
    SetCanvasPixel(x0, y1 - 2, corner);
    SetCanvasPixel(x1 - 2, y0, corner);
    SetCanvasPixel(x1 - 2, y1 - 2, corner);
    SetCanvasPixel(x0 + 1, y0 + 1, Mean(frame, light));
    SetCanvasPixel(x1 - 3, y0 + 1, Mean(frame, light));
    // Reads the face back from the canvas, as it may be a gradient with no single colour. The face
    // must therefore be filled before its frame is drawn.
    const COLORREF inner = Mean(frame, GetCanvasPixel(3, 3));
    SetCanvasPixel(x0 + 1, y1 - 3, inner);
    SetCanvasPixel(x1 - 3, y1 - 3, inner);
  }
}

void DrawSkinnedGlyph(int32_t kind, int32_t x, int32_t y, COLORREF colour) {
  switch (kind) {
    case 0:
    case 1:
      // Each row loses one pixel at both ends, which gives a triangle pointing down. Kind 1 spans
      // 7, 5, 3 and 1 pixels, kind 0 one less in each row.
      for (int32_t k = 0; k < 4; ++k) DrawCanvasLine(x - 3 + k, y - 2 + k, x + (kind == 0 ? 3 : 4) - k, y - 2 + k, colour);
      break;
    case 2:
      // Two small triangles at once: the upper one grows by 1, 3 and 5 pixels, the lower one
      // shrinks by 5, 3 and 1.
      for (int32_t k = 0; k < 3; ++k) {
        DrawCanvasLine(x - k, y - 4 + k, x + k + 1, y - 4 + k, colour);
        DrawCanvasLine(x - 2 + k, y + 1 + k, x + 3 - k, y + 1 + k, colour);
      }
      break;
    case 3: {
      // Taken before the strokes, because it is used afterwards to clear the pixel at the start of
      // the tick and make its end thinner.
      const COLORREF under = GetCanvasPixel(x - 4, y - 4);
      SetCanvasPenWidth(2);
      DrawCanvasLine(x - 4, y - 1, x - 1, y + 2, colour);
      DrawCanvasLine(x - 1, y + 2, x + 3, y - 2, colour);
      SetCanvasPenWidth(1);
      SetCanvasPixel(x - 4, y - 1, under);
      SetCanvasPixel(x - 1, y + 3, colour);
      SetCanvasPixel(x + 3, y - 3, colour);
      break;
    }
    default:
      break;
  }
}

// Tab bodies and group boxes lie on the dialog's background: the dialog's
// erase draws them (state 2), and redrawing one means erasing that part of the
// dialog again, with the controls on top painting after it.
static void RedrawOnDialog(const ControlRecord& r, int32_t top) {
  HWND dialog = Dialog();
  RECT rc;
  if (!dialog || !r.window || !GetWindowRect(r.window, &rc)) return;
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
  // The offset leaves out the upper part, so a tab's body can be redrawn without its header strip.
  rc.top += top;
  if (rc.bottom > rc.top && rc.right > rc.left)
    RedrawWindow(dialog, &rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

static void DrawIntoEraseDc(int32_t control, const ControlRecord& r) {
  HWND dialog = Dialog();
  RECT rc;
  if (!sOwnerDrawDc || !dialog || !GetWindowRect(r.window, &rc)) return;
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
  // The canvas covers just this control's rectangle, so the drawing functions can count from 0, 0
  // as they do in a window of their own.
  if (!BeginCanvasOnDCArea(sOwnerDrawDc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top)) return;
  const int32_t w = GetCanvasWidth(), h = GetCanvasHeight();
  if (r.controlClass == ClassTab) DrawTabBody(control, r, w, h);
  else DrawGroupBox(control, r, w, h);
  EndCanvasOnDC(sOwnerDrawDc);
}

void DrawSkinnedBackground(HDC dc) {
  ParameterBlock* p = gParams;
  if (!p || !dc) return;
  // Remembered and put back at the end, so a call made while another drawing has its own DC set
  // does not lose that one.
  HDC previous = sOwnerDrawDc;
  SetOwnerDrawDC(dc);
  // All tab bodies come before the group boxes: a body fills its whole panel and would cover a
  // group box lying on the sheet.
  for (const uint32_t cls : {uint32_t(ClassTab), uint32_t(ClassGroupBox)})
    for (int32_t n = 0; n < kControlCount; ++n)
      if (p->controls[n].created && p->controls[n].controlClass == cls && sReplaced[n])
        DrawSkinnedControl(n, kSkinStateEraseDc);
  SetOwnerDrawDC(previous);
}

void RedrawSkinnedBackground(int32_t control) {
  const ControlRecord* r = CreatedRecord(control);
  if (r && sReplaced[control] && (r->controlClass == ClassTab || r->controlClass == ClassGroupBox))
    RedrawOnDialog(*r, 0);
}

void DrawSkinnedControl(int32_t control, int32_t state) {
  ControlRecord* r = CreatedRecord(control);
  if (!r || !sReplaced[control] || !r->window) return;
  const bool visible = IsWindowVisible(r->window) != 0;
  SkinPalette& p = P();
  if (r->controlClass == ClassTab || r->controlClass == ClassGroupBox) {
    // In this state only the given DC is drawn on and nothing is invalidated. RedrawOnDialog makes
    // the dialog erase itself, which leads back here, so calling it would go round in circles.
    if (state == kSkinStateEraseDc) {
      if (visible) DrawIntoEraseDc(control, *r);
      return;
    }
    if (r->controlClass == ClassGroupBox) {
      RedrawOnDialog(*r, 0);  // shown or hidden: the dialog's background changes
      return;
    }
    if (!visible) return;
    if (r->buddyWindow && BeginCanvasOnWindow(r->buddyWindow, 1)) {
      DrawTabHeaders(control, *r, GetCanvasWidth(), GetCanvasHeight());
      EndCanvas(control);
    }
    // A press fills the body again; the sheets' own changes erase what they uncover.
    if (state == kSkinStatePressed) RedrawOnDialog(*r, std::max(P().tabHeight, 8));
    return;
  }
  if (!visible) return;
  // Progress: at most every 11 ms, and only when the filled part moved.
  if (r->controlClass == ClassProgress && state == kSkinStatePressed) {
    RECT c;
    GetClientRect(r->window, &c);
    // The same formula DrawProgress uses, so an equal number means the same bar would be drawn
    // again.
    const int32_t fill = int32_t(int64_t(c.right) * std::clamp(r->value, 0, 100) / 100);
    const DWORD now = GetTickCount();
    // An empty bar is exempt, so a reset to zero is not dropped for coming too early. The unsigned
    // difference stays right when the tick counter wraps round.
    const bool tooSoon = now - sLastProgressTick < 11 && fill != 0;
    sLastProgressTick = now;
    if (fill == sLastProgressFill || tooSoon) return;
    sLastProgressFill = fill;
  }
  if (!BeginCanvasOnControl(control)) return;
  // FillSkinnedFace learns from this field that the mouse is over the control. It goes back to
  // normal after the drawing, or later faces would be tinted as well.
  p.drawingState = state;
  const int32_t w = GetCanvasWidth(), h = GetCanvasHeight();
  switch (r->controlClass) {
    case ClassSlider: DrawSlider(control, *r, w, h); break;
    case ClassPushButton: DrawPushButton(control, *r, w, h, state); break;
    case ClassCheckBox: DrawCheckBox(control, *r, w, h); break;
    case ClassButton: DrawColourBox(control, *r, w, h); break;
    case ClassComboBox: DrawCombo(control, *r, w, h); break;
    case ClassProgress: DrawProgress(control, *r, w, h); break;
    case ClassToolbar: DrawToolbar(control, *r, w, h); break;
    default: break;
  }
  // Keyboard focus: a dotted frame inside push buttons, combo boxes and sliders.
  if (HasFocus(*r) && (r->controlClass == ClassPushButton || r->controlClass == ClassComboBox)) {
    SetPenStyle(2);
    SetNullBrush();
    const int32_t bottom = r->controlClass == ClassComboBox ? std::min(h, p.comboHeight) : h;
    DrawCanvasLine(3, bottom - 4, w - 4, bottom - 4, Col(p.text));
    SetPenStyle(0);
  }
  p.drawingState = kSkinStateNormal;
  EndCanvas(control);
}

void DrawPreviewFrame(int32_t control) {
  if (control != kCtlPreview || !IsFullSkin()) return;
  HWND dialog = Dialog();
  HWND preview = dialog ? GetDlgItem(dialog, kItemPreview) : nullptr;
  if (!preview) return;
  RECT r;
  GetWindowRect(preview, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  const SkinPalette& p = P();
  // The frame lies around the preview window and not in it, so it is drawn with -1 instead of the
  // control's number, in dialog coordinates.
  if (!BeginCanvasOnControl(-1)) return;
  const COLORREF frame = Col(p.frameColour);
  // One pixel outside on every side: for a preview from 10 to 210 the lines are at 9 and at 210,
  // as the right and bottom of a window rectangle are already outside it.
  const int32_t l = r.left - 1, t = r.top - 1, rr = r.right, b = r.bottom;
  DrawCanvasLine(l, t, rr + 1, t, frame);
  DrawCanvasLine(l, b, rr + 1, b, frame);
  DrawCanvasLine(l, t, l, b + 1, frame);
  DrawCanvasLine(rr, t, rr, b + 1, frame);
  const COLORREF lit = AddColourDelta(p.previewBackground, p.lightDelta);
  // This light line lies on the preview's own first row, inside the frame, while the shade below
  // goes one pixel outside the frame.
  DrawCanvasLine(r.left, r.top, r.right, r.top, lit);
  if (p.edgeStyle) DrawCanvasLine(r.left, r.top, r.left, r.bottom, lit);
  const COLORREF shade = AddColourDelta(p.dialogBackground, p.shadowDelta);
  DrawCanvasLine(l, b + 1, rr + 2, b + 1, shade);
  if (p.edgeStyle) DrawCanvasLine(rr + 1, t, rr + 1, b + 2, shade);
  EndCanvas(-1);
}

int32_t HitTestTabHeader(int32_t control) {
  const ControlRecord* r = CreatedRecord(control);
  if (!r) return -1;
  const int32_t x = GetMousePosition(control, 0), y = GetMousePosition(control, 1);
  const int32_t count = CountTextLines(r->text), width = TabHeaderWidth(control, *r, count);
  if (x < 0 || width <= 0) return -1;
  // With 3 headers of 80 pixels, x 170 gives header 2 and x 240 gives -1, since it is right of the
  // last one.
  return x < count * width && y >= 0 && y < GetTabHeaderHeight() ? x / width : -1;
}

int32_t HitTestToolbarItem(int32_t control) {
  const ControlRecord* r = CreatedRecord(control);
  if (!r) return -1;
  const int32_t x = GetMousePosition(control, 0), iw = ToolbarItemWidth(*r);
  const int32_t count = CountTextLines(r->text);
  // Only x decides; the height of the click plays no part, and column 0 belongs to no item.
  return iw > 0 && x >= 1 && x < count * iw ? x / iw : -1;
}

int32_t SkinnedSliderPositionAt(int32_t control, int32_t x) {
  const ControlRecord* r = CreatedRecord(control);
  if (!r || !r->window) return 0;
  RECT c;
  GetClientRect(r->window, &c);
  const int32_t w = c.right, t = std::max(P().thumbWidth, 4);
  int32_t q;
  // The thumb's middle follows the mouse, so half a thumb is taken off x. With w 110, t 10 and a
  // range of 0 to 200, x 55 gives q = 52 and a position of 200 * 52 / 100 = 104.
  if (x < t / 2) q = 0;
  else if (x <= w - t / 2) q = x + 2 - t / 2;
  else q = w - t / 2;
  const int32_t span = std::abs(r->maximum - r->minimum), lo = std::min(r->minimum, r->maximum);
  // Brings the far right, where q is w - t / 2, back to the end of the travel, so the upper bound
  // can be reached exactly.
  q = std::clamp(q, 0, std::max(w - t, 0));
  return w > t ? lo + int32_t(int64_t(span) * q / (w - t)) : lo;
}

int32_t SkinnedSliderValueAt(int32_t control, int32_t x) {
  return MapSliderCurve(control, SkinnedSliderPositionAt(control, x), 1);
}

// Carries out a click and stores the value from before it in *previous. Returns 1 when a check box
// or combo box has set a value, even if the same item was picked, 3 when a slider's value moved, 2
// when it did not, when a menu was left without a choice or for a toolbar, and 0 for push buttons
// and everything else.
int32_t SkinnedClick(int32_t control, int32_t* previous) {
  ControlRecord* r = CreatedRecord(control);
  if (!r || !sReplaced[control] || !previous) return 0;
  *previous = r->value;
  switch (r->controlClass) {
    case ClassSlider:
      SetSliderValueFromMouse(control);
      DrawSkinnedControl(control, kSkinStateNormal);
      return r->value != *previous ? 3 : 2;
    case ClassPushButton:
      DrawSkinnedControl(control, kSkinStatePressed);
      // Keeps the pressed look on the screen long enough to be seen; the calling thread waits for
      // that time.
      Sleep(100);
      DrawSkinnedControl(control, kSkinStateNormal);
      return 0;
    case ClassCheckBox:
      SetControlValue(control, r->value ? 0 : 1);
      DrawSkinnedControl(control, kSkinStateNormal);
      return 1;
    case ClassComboBox: {
      HMENU menu = CreatePopupMenu();
      if (!menu) return 2;
      const int32_t count = GetItemCount(control);
      for (int32_t i = 0; i < count; ++i) {
        char item[1024] = {};
        GetItemText(control, i, item);
        // An item beginning with '-' becomes a separator but still counts, so the items after it
        // keep their numbers.
        if (item[0] == '-') AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        else AppendMenuA(menu, MF_STRING | (i == r->value ? MF_CHECKED : 0), UINT_PTR(i + 1), item);
      }
      RECT wr;
      GetWindowRect(r->window, &wr);
      // The menu returns 0 when it is closed without a choice. That is why the items are numbered
      // from 1 and chosen - 1 is the item's index.
      const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, wr.left, wr.top + P().comboHeight,
                                        0, Dialog(), nullptr);
      DestroyMenu(menu);
      Sleep(100);
      if (chosen <= 0) {
        DrawSkinnedControl(control, kSkinStateNormal);
        return 2;
      }
      SetControlValue(control, chosen - 1);
      DrawSkinnedControl(control, kSkinStateNormal);
      return 1;
    }
    case ClassToolbar: {
      const int32_t item = HitTestToolbarItem(control);
      if (item < 0) return 2;
      SetControlValue(control, item);
      DrawSkinnedControl(control, kSkinStateNormal);
      // Fired for each click on an item, also on the one already selected, and after the value is
      // set, so a handler finds the new item in the record.
      FireEvent(control, EventContextMenu, *previous);
      return 2;
    }
    default:
      return 0;
  }
}

// Returns 0 if the control is not a skinned tab, and 1 for each message from a tab's strip,
// whether or not it changes the sheet.
int32_t SkinnedStripCommand(int32_t control, int code) {
  ControlRecord* r = CreatedRecord(control);
  if (!r || !sReplaced[control] || r->controlClass != ClassTab) return 0;
  if (code != STN_CLICKED) return 1;
  const int32_t header = HitTestTabHeader(control);
  if (header < 0 || header == r->value) return 1;  // right of the last header: nothing
  const int32_t previous = r->value;
  // Set before the event is fired, so a handler sees the new sheet as the value and gets the old
  // one as the argument.
  SetControlValue(control, header);
  FireEvent(control, EventChange, previous);
  return 1;
}

int32_t SetSliderValueFromMouse(int32_t control) {
  const int32_t x = GetMousePosition(control, 0);
  // A negative x leaves the slider as it is and is reported with 0.
  if (x < 0) return 0;
  SetControlValue(control, SkinnedSliderValueAt(control, x));
  return 1;
}
