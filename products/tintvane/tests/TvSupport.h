// Helpers of Tintvane's tests: the control records, the generated rows, and
// what a control's window shows.
#pragma once

#include "framework/Framework.h"
#include "framework/Controls.h"
#include "framework/skins/SkinnedControls.h"
#include "products/tintvane/dialog/TintvaneTables.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

inline const ControlRecord& TvRec(int32_t ctl) { return gParams->controls[ctl]; }

inline const NvControlRow* TvRow(int32_t ctl) {
  for (int32_t i = 0; i < kTvControlRowCount; ++i)
    if (kTvControlRows[i].ctl == ctl && kTvControlRows[i].controlClass) return &kTvControlRows[i];
  return nullptr;
}

inline bool TvVistaThemes() { return AreThemesActive() && GetWindowsVersion() >= 11; }

// What a control's window shows as its text, items joined by line feeds; false
// for a control without a text of its own.
inline bool TvShownText(int32_t ctl, std::string* out) {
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

// A language-file text as the controls hold it (backslashes become line feeds).
inline std::string TvLines(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s)
    if (c == '\\') c = '\n';
  return s;
}
