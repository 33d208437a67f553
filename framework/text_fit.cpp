// Fitting a text into its room by the size of its font.
#include "framework/TextFit.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace {

// A font of the base's look in another cell height, made once.
HFONT SizedFont(const LOGFONTA& look, int32_t height) {
  static std::map<std::tuple<std::string, LONG, BYTE, int32_t>, HFONT> made;
  const auto key = std::make_tuple(std::string(look.lfFaceName), look.lfWeight, look.lfItalic, height);
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  LOGFONTA sized = look;
  sized.lfHeight = height;
  sized.lfWidth = 0;
  HFONT font = CreateFontIndirectA(&sized);
  if (font) made.emplace(key, font);
  return font;
}

// Whether every line of the text fits in the font selected into dc.
bool Fits(HDC dc, const std::string& text, int32_t room, int32_t roomHeight) {
  if (roomHeight > 0) {
    // Wrapped: every word whole within the width, all lines within the height.
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = std::min(text.find_first_of(" \n", start), text.size());
      SIZE word{};
      if (end > start && GetTextExtentPoint32A(dc, text.c_str() + start, int(end - start), &word) && word.cx > room)
        return false;
      start = end + 1;
    }
    RECT r{0, 0, room, 0};
    DrawTextA(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    return r.bottom <= roomHeight;
  }
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(text.find('\n', start), text.size());
    SIZE line{};
    if (end > start && GetTextExtentPoint32A(dc, text.c_str() + start, int(end - start), &line) && line.cx > room)
      return false;
    if (end >= text.size()) return true;
    start = end + 1;
  }
}

// The largest height from `height` down to the floor that fits, else the floor.
int32_t FittingHeight(const LOGFONTA& look, int32_t height, int32_t floor, const std::string& text, int32_t room,
                      int32_t roomHeight) {
  HDC dc = GetDC(nullptr);
  if (!dc) return height;
  int32_t chosen = 0;
  for (int32_t h = height; h >= floor; --h) {
    HFONT font = SizedFont(look, h);
    if (!font) break;
    HGDIOBJ old = SelectObject(dc, font);
    const bool fits = Fits(dc, text, room, roomHeight);
    SelectObject(dc, old);
    chosen = h;
    if (fits) break;
  }
  ReleaseDC(nullptr, dc);
  return chosen;
}

std::string WithoutAmpersands(const char* text) {
  std::string s;
  for (const char* c = text; *c; ++c)
    if (*c != '&' || c[1] == '&') s += *c == '&' ? *++c : *c;
  return s;
}

}  // namespace

int32_t TextFitFloor(int32_t height) { return std::min(height, std::max(8, (height * 6 + 9) / 10)); }

int32_t FontCellHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, font ? HGDIOBJ(font) : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  const bool ok = GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return ok ? int32_t(tm.tmHeight) : 0;
}

int32_t FitTextHeight(const char* face, int32_t height, bool bold, const char* text, int32_t room) {
  if (!text || !*text || height <= 0) return height;
  LOGFONTA look{};
  look.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  look.lfCharSet = ANSI_CHARSET;
  look.lfQuality = ANTIALIASED_QUALITY;
  look.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  lstrcpynA(look.lfFaceName, face && *face ? face : "MS Sans Serif", LF_FACESIZE);
  return FittingHeight(look, height, TextFitFloor(height), text, room, 0);
}

HFONT FitFont(HFONT base, const char* text, int32_t room, int32_t roomHeight) {
  if (!text || !*text || room <= 0) return base;
  LOGFONTA look{};
  HFONT from = base ? base : HFONT(GetStockObject(DEFAULT_GUI_FONT));
  if (!GetObjectA(from, sizeof look, &look)) return base;
  const int32_t height = FontCellHeight(from);
  if (height <= 0) return base;
  const std::string plain = WithoutAmpersands(text);
  // The base as it is when it fits: no second font of the same size.
  HDC dc = GetDC(nullptr);
  if (dc) {
    HGDIOBJ old = SelectObject(dc, from);
    const bool fits = Fits(dc, plain, room, roomHeight);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (fits) return base;
  }
  const int32_t h = FittingHeight(look, height - 1, TextFitFloor(height), plain, room, roomHeight);
  HFONT fitted = h > 0 ? SizedFont(look, h) : nullptr;
  return fitted ? fitted : base;
}
