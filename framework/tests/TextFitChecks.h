// Checks of a live dialog's texts against their places: every text measured in
// the font it is drawn with must fit its control, and every shown label must
// stay inside the frame around its control and clear of every other shown
// control. Shared by the products' dialog tests.
#pragma once

#include "framework/Framework.h"
#include "framework/Controls.h"
#include "framework/TextFit.h"
#include "framework/skins/Palette.h"
#include "framework/skins/SkinnedControls.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace text_fit {

// What a control's window shows as its text, items joined by line feeds; false
// for a control without a text of its own.
inline bool ShownText(int32_t ctl, std::string* out) {
  const ControlRecord& r = gParams->controls[ctl];
  char buffer[1024] = {};
  HWND w = r.window;
  if (!w) return false;
  out->clear();
  if (IsSkinnedControl(ctl)) {
    // A skin draws these itself from the record: its items, or its text without the '&' marks.
    switch (r.controlClass) {
      case ClassComboBox:
        for (int32_t i = 0, n = GetItemCount(ctl); i < n; ++i) {
          if (i) *out += '\n';
          if (GetItemText(ctl, i, buffer)) *out += buffer;
        }
        return true;
      case ClassCheckBox: case ClassPushButton:
        for (const char* c = r.text; *c; ++c)
          if (*c != '&') *out += *c;
        return true;
      default:
        break;
    }
  }
  switch (r.controlClass) {
    case ClassSlider:
      if (!r.labelWindow) return false;
      GetWindowTextA(r.labelWindow, buffer, sizeof buffer);
      *out = buffer;
      return true;
    case ClassCheckBox: case ClassPushButton: case ClassText: case ClassGroupBox:
      GetWindowTextA(w, buffer, sizeof buffer);
      *out = buffer;
      return true;
    case ClassComboBox:
      for (LRESULT i = 0, n = SendMessageA(w, CB_GETCOUNT, 0, 0); i < n; ++i) {
        if (i) *out += '\n';
        SendMessageA(w, CB_GETLBTEXT, WPARAM(i), LPARAM(buffer));
        *out += buffer;
      }
      return true;
    case ClassSheetList:
      for (LRESULT i = 0, n = SendMessageA(w, LB_GETCOUNT, 0, 0); i < n; ++i) {
        if (i) *out += '\n';
        SendMessageA(w, LB_GETTEXT, WPARAM(i), LPARAM(buffer));
        *out += buffer;
      }
      return true;
    case ClassTab:
      for (LRESULT i = 0, n = SendMessageA(w, TCM_GETITEMCOUNT, 0, 0); i < n; ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        SendMessageA(w, TCM_GETITEMA, WPARAM(i), LPARAM(&item));
        if (i) *out += '\n';
        *out += buffer;
      }
      return true;
    default:
      return false;
  }
}

// A text measured in the font a control is drawn with: the skin's font in the
// size the skin drew the control's text in (or `height`) for a control the skin
// draws, else the font of its window.
class TextMeasure {
 public:
  explicit TextMeasure(int32_t ctl, int32_t height = 0)
      : window_(gParams->controls[ctl].window), dc_(GetDC(window_)) {
    if (IsSkinnedControl(ctl)) {
      const int32_t h = height > 0 ? height : SkinDrawnTextHeight(ctl);
      own_ = CreateFontA(h, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                         gSkinPalette.fontFace[0] ? gSkinPalette.fontFace : "MS Sans Serif");
    }
    HFONT font = own_ ? own_ : HFONT(SendMessageA(window_, WM_GETFONT, 0, 0));
    old_ = SelectObject(dc_, font ? HGDIOBJ(font) : GetStockObject(SYSTEM_FONT));
  }
  ~TextMeasure() {
    SelectObject(dc_, old_);
    ReleaseDC(window_, dc_);
    if (own_) DeleteObject(own_);
  }
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;
  int32_t Width(const std::string& text) const {
    SIZE size{};
    GetTextExtentPoint32A(dc_, text.c_str(), int(text.size()), &size);
    return size.cx;
  }
  // The height a static text takes when wrapped as the control wraps it.
  int32_t WrappedHeight(const std::string& text, int32_t width, bool singleLine) const {
    RECT r{0, 0, width, 0};
    DrawTextA(dc_, text.c_str(), int(text.size()), &r,
              DT_CALCRECT | DT_NOPREFIX | (singleLine ? DT_SINGLELINE : DT_WORDBREAK));
    return r.bottom;
  }
  // The widest word of a wrapped text (a wider one than the control is cut).
  int32_t WidestWord(const std::string& text) const {
    int32_t widest = 0;
    for (size_t start = 0; start < text.size();) {
      const size_t end = std::min(text.find_first_of(" \n", start), text.size());
      if (end > start) widest = std::max(widest, Width(text.substr(start, end - start)));
      start = end + 1;
    }
    return widest;
  }

 private:
  HWND window_;
  HDC dc_;
  HFONT own_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

inline std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = s.find('\n', start)) != std::string::npos; start = end + 1) lines.push_back(s.substr(start, end - start));
  lines.push_back(s.substr(start));
  return lines;
}

// What of one control's shown texts does not fit its place, in words.
inline std::vector<std::string> CutTexts(int32_t ctl) {
  std::vector<std::string> cut;
  const ControlRecord& r = gParams->controls[ctl];
  std::string shown;
  if (!r.window || !ShownText(ctl, &shown)) return cut;
  RECT client{};
  GetClientRect(r.window, &client);
  const int32_t w = client.right, h = client.bottom;
  const bool skinned = IsSkinnedControl(ctl) != 0;
  const TextMeasure m(ctl);
  auto check = [&](const std::string& text, int32_t need, int32_t room) {
    if (need > room)
      cut.push_back(std::to_string(ctl) + " \"" + text + "\": " + std::to_string(need) + " px in " + std::to_string(room));
  };
  // A text the skin draws: in the size it was drawn in when it is on the screen, else in
  // the size the skin would draw it in.
  const bool drawn = IsWindowVisible(r.window) != 0;
  auto skinWidth = [&](const std::string& text, int32_t room, bool shownNow) {
    if (shownNow) return m.Width(text);
    const int32_t height = FitTextHeight(gSkinPalette.fontFace, gSkinPalette.fontHeight, false, text.c_str(), room);
    return TextMeasure(ctl, height).Width(text);
  };
  switch (r.controlClass) {
    case ClassText: {
      if (shown.empty()) break;
      const LONG style = GetWindowLongA(r.window, GWL_STYLE);
      if ((style & SS_TYPEMASK) > SS_LEFTNOWORDWRAP) break;  // a picture or frame
      const bool single = (style & SS_CENTERIMAGE) || (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP;
      check(shown, m.WrappedHeight(shown, w, single), h);
      check(shown, single ? m.Width(shown) : m.WidestWord(shown), w);
      break;
    }
    case ClassCheckBox: {
      if (shown.empty()) break;
      const bool pushLike = r.style & BS_PUSHLIKE;
      const int32_t box = skinned ? std::max(gSkinPalette.checkSquare, 8) + 4 : GetSystemMetrics(SM_CXMENUCHECK) + 3;
      const int32_t room = w - (pushLike ? 4 : box);
      check(shown, skinned ? skinWidth(shown, room, drawn) : m.Width(shown), room);
      break;
    }
    case ClassPushButton:
      // A margin either side: a text that fills its button edge to edge looks cut.
      if (!shown.empty() && shown != "6") check(shown, skinned ? skinWidth(shown, w - 6, drawn) : m.Width(shown), w - 6);
      break;
    case ClassGroupBox:
      if (!shown.empty()) check(shown, m.Width(shown), w - 12);
      break;
    case ClassSheetList: {
      const std::vector<std::string> items = SplitLines(shown);
      for (size_t i = 0; i < items.size(); ++i) {
        RECT item{};
        SendMessageA(r.window, LB_GETITEMRECT, WPARAM(i), LPARAM(&item));
        item.right = std::min(item.right, client.right);
        check(items[i], m.Width(items[i]), item.right - item.left - 2);
      }
      break;
    }
    case ClassComboBox: {
      const int32_t face = skinned ? std::min(h, std::max(gSkinPalette.comboHeight, 8)) : 0;
      const int32_t room = skinned ? w - face + 5 - 4 - 1 : w - GetSystemMetrics(SM_CXVSCROLL) - 6;
      const std::vector<std::string> items = SplitLines(shown);
      for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].find("---") != std::string::npos) continue;
        // The chosen item in the size the face was drawn in; the others in the size it would draw them.
        check(items[i], skinned ? skinWidth(items[i], room, drawn && int32_t(i) == r.value) : m.Width(items[i]), room);
      }
      break;
    }
    default:
      break;
  }
  return cut;
}

inline RECT ScreenRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// The shown labels of the controls `which` takes: inside every shown tab body or
// group box around their control, and clear of every other shown control.
inline std::vector<std::string> OverlappingLabels(const std::function<bool(int32_t)>& which) {
  std::vector<std::string> faults;
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
    const ControlRecord& r = gParams->controls[ctl];
    char text[256] = {};
    if (r.labelWindow) GetWindowTextA(r.labelWindow, text, sizeof text);
    if (!text[0] || !IsWindowVisible(r.labelWindow) || !which(ctl)) continue;
    // Only where the letters are: a right-aligned label's trailing spaces hold the colour swatches.
    std::string letters = text;
    letters.erase(letters.find_last_not_of(' ') + 1);
    RECT label = ScreenRect(r.labelWindow);
    {
      HDC dc = GetDC(r.labelWindow);
      HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(r.labelWindow, WM_GETFONT, 0, 0)));
      SIZE all{}, ink{};
      GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &all);
      GetTextExtentPoint32A(dc, letters.c_str(), int(letters.size()), &ink);
      SelectObject(dc, old);
      ReleaseDC(r.labelWindow, dc);
      if (GetWindowLongA(r.labelWindow, GWL_STYLE) & SS_RIGHT) label.right -= all.cx - ink.cx;
      // The letters fit the label's window.
      if (ink.cx > label.right - label.left)
        faults.push_back(std::to_string(ctl) + " label \"" + letters + "\" is cut: " + std::to_string(ink.cx) +
                         " px in " + std::to_string(label.right - label.left));
    }
    const std::string name = std::to_string(ctl) + " label \"" + letters + "\"";
    const RECT mine = r.window ? ScreenRect(r.window) : label;
    for (int32_t other = 0; other < kControlCount; ++other) {
      const ControlRecord& o = gParams->controls[other];
      if (o.controlClass == ClassTab || o.controlClass == ClassGroupBox) {
        if (other == ctl || !o.window || !IsWindowVisible(o.window)) continue;
        const RECT frame = ScreenRect(o.window);
        const POINT corner{mine.left, mine.top};
        if (!PtInRect(&frame, corner)) continue;
        if (label.left < frame.left + 2) faults.push_back(name + " starts left of the frame of " + std::to_string(other));
        if (label.right > frame.right - 2) faults.push_back(name + " ends right of the frame of " + std::to_string(other));
        continue;
      }
      for (HWND w : {other == ctl ? nullptr : o.window, other == ctl ? nullptr : o.labelWindow}) {
        if (!w || !IsWindowVisible(w)) continue;
        RECT both{};
        const RECT theirs = ScreenRect(w);
        if (IntersectRect(&both, &label, &theirs) && both.right - both.left >= 2 && both.bottom - both.top >= 2)
          faults.push_back(name + " overlaps " + (w == o.labelWindow ? "the label of " : "") + std::to_string(other));
      }
    }
  }
  return faults;
}

// Shown group-box frames that cut through another shown control: each control
// window, edit box or label a frame touches must lie wholly inside it (a frame
// left shown from another layout runs across the rows it overlaps).
inline std::vector<std::string> FramesThroughControls(const std::function<bool(int32_t)>& which) {
  std::vector<std::string> faults;
  for (int32_t box = 0; box < kControlCount; ++box) {
    const ControlRecord& g = gParams->controls[box];
    if (g.controlClass != ClassGroupBox || !g.window || !IsWindowVisible(g.window) || !which(box)) continue;
    const RECT frame = ScreenRect(g.window);
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
      const ControlRecord& r = gParams->controls[ctl];
      if (ctl == box || r.controlClass == ClassTab || r.controlClass == ClassGroupBox || !which(ctl)) continue;
      for (HWND w : {r.window, r.buddyWindow, r.labelWindow}) {
        if (!w || !IsWindowVisible(w)) continue;
        RECT both{};
        const RECT mine = ScreenRect(w);
        if (!IntersectRect(&both, &frame, &mine) || EqualRect(&both, &mine)) continue;
        faults.push_back("the frame of " + std::to_string(box) + " runs through " +
                         (w == r.labelWindow ? "the label of " : w == r.buddyWindow ? "the edit box of " : "") +
                         std::to_string(ctl));
      }
    }
  }
  return faults;
}

}  // namespace text_fit
