// Helpers of Tintvane's tests: the control records, the generated rows, and
// what a control's window shows.
#pragma once

#include "framework/Framework.h"
#include "framework/Controls.h"
#include "framework/skins/SkinnedControls.h"
#include "framework/tests/TextFitChecks.h"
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
inline bool TvShownText(int32_t ctl, std::string* out) { return text_fit::ShownText(ctl, out); }

// A language-file text as the controls hold it (backslashes become line feeds).
inline std::string TvLines(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s)
    if (c == '\\') c = '\n';
  return s;
}
