// Helpers of Keenforge's tests: the control records and the generated rows.
#pragma once

#include "framework/Framework.h"
#include "framework/Controls.h"
#include "products/keenforge/dialog/KeenforgeTables.h"

#include <string>

inline const ControlRecord& KfRec(int32_t ctl) { return gParams->controls[ctl]; }

inline const NvControlRow* KfRow(int32_t ctl) {
  for (int32_t i = 0; i < kKfControlRowCount; ++i)
    if (kKfControlRows[i].ctl == ctl) return &kKfControlRows[i];
  return nullptr;
}

// A language-file text as the controls hold it (backslashes become line feeds).
inline std::string KfLines(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s)
    if (c == '\\') c = '\n';
  return s;
}

inline const NvTextEntry* KfText(int32_t language, int32_t kind, int32_t id) {
  const NvTextTable& t = kKfBuiltinTexts[language][kind];
  for (int32_t i = 0; i < t.count; ++i)
    if (t.entries[i].id == id) return &t.entries[i];
  return nullptr;
}
