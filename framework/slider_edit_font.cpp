// The font of a slider's value field: the dialog's font, narrowed when the
// widest value of the slider's range would not fit the field (the field's
// size is part of the product's layout and stays).
#include "framework/ControlsInternal.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Narrowed fonts, kept for the process: one per face, height and width.
struct NarrowFont {
  LOGFONTA look;
  HFONT font;
};
NarrowFont sFonts[32];
int sFontCount = 0;

HFONT NarrowedFont(const LOGFONTA& look) {
  for (int i = 0; i < sFontCount; ++i)
    if (std::memcmp(&sFonts[i].look, &look, sizeof look) == 0) return sFonts[i].font;
  HFONT font = CreateFontIndirectA(&look);
  if (!font || sFontCount == int(std::size(sFonts))) return font;  // a full table: the caller keeps it
  sFonts[sFontCount++] = {look, font};
  return font;
}

// What the field was last fitted for, so that value changes cost nothing.
struct Fitted {
  int32_t minimum, maximum, divisor, width;
  HFONT base;
  HWND edit;
};
Fitted sFitted[kControlCount];

int32_t TextWidth(HDC dc, const char* text) {
  SIZE s{};
  GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &s);
  return s.cx;
}

}  // namespace

void FitSliderEditFont(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  HWND dialog = Dialog();
  if (!r || !IsSliderClass(r->controlClass) || !r->buddyWindow || !dialog) return;
  HWND edit = r->buddyWindow;
  HFONT base = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  if (!base) return;
  RECT client;
  GetClientRect(edit, &client);
  Fitted& f = sFitted[ctl];
  const Fitted now{r->minimum, r->maximum, r->divisor, client.right, base, edit};
  if (std::memcmp(&f, &now, sizeof now) == 0) return;
  f = now;

  char low[64], high[64];
  FormatSliderValue(r->minimum, r->divisor, low, sizeof low);
  FormatSliderValue(r->maximum, r->divisor, high, sizeof high);
  HDC dc = GetDC(edit);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, base);
  const int32_t needed = std::max(TextWidth(dc, low), TextWidth(dc, high));
  // The field's inner margins go first; the font narrows only for what is left.
  const DWORD margins = DWORD(SendMessageA(edit, EM_GETMARGINS, 0, 0));
  int32_t room = client.right - LOWORD(margins) - HIWORD(margins) - 1;
  const bool thinMargins = needed > room;
  if (thinMargins) room = client.right - 3;
  HFONT chosen = base;
  if (needed > room && room > 0) {
    // The same face and height with narrower characters, narrowed again by
    // what the measured text still lacks.
    LOGFONTA look{};
    TEXTMETRICA metrics{};
    GetObjectA(base, sizeof look, &look);
    GetTextMetricsA(dc, &metrics);
    LONG width = LONG(int64_t(std::max<LONG>(1, metrics.tmAveCharWidth)) * room / needed);
    for (int attempt = 0; attempt < 8; ++attempt) {
      look.lfWidth = std::max<LONG>(1, width);
      HFONT narrow = NarrowedFont(look);
      if (!narrow) break;
      chosen = narrow;
      SelectObject(dc, narrow);
      const int32_t shown = std::max(TextWidth(dc, low), TextWidth(dc, high));
      if (shown <= room || look.lfWidth == 1) break;
      width = std::min<LONG>(look.lfWidth - 1, LONG(int64_t(look.lfWidth) * room / shown));
    }
  }
  SelectObject(dc, old);
  ReleaseDC(edit, dc);
  if (reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0)) != chosen)
    SendMessageA(edit, WM_SETFONT, WPARAM(chosen), TRUE);
  // After the font: a new font sets the field's margins anew.
  if (thinMargins) SendMessageA(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(1, 1));
}
