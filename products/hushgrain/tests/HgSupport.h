// Helpers of Hushgrain's tests: the control records and the generated rows.
#pragma once

#include "framework/Framework.h"
#include "framework/Controls.h"
#include "products/hushgrain/dialog/HushgrainTables.h"

#include <string>

// Gives the tests lookups into the live control records, the generated rows and the built-in
// texts, where the two table searches return the first match, or nullptr when there is none.
inline const ControlRecord& HgRec(int32_t ctl) { return gParams->controls[ctl]; }

inline const NvControlRow* HgRow(int32_t ctl) {
  for (int32_t i = 0; i < kHgControlRowCount; ++i)
    if (kHgControlRows[i].ctl == ctl) return &kHgControlRows[i];
  return nullptr;
}

inline const NvTextEntry* HgText(int32_t language, int32_t kind, int32_t id) {
  const NvTextTable& t = kHgBuiltinTexts[language][kind];
  for (int32_t i = 0; i < t.count; ++i)
    if (t.entries[i].id == id) return &t.entries[i];
  return nullptr;
}

inline std::string HgLines(const char* text) {
  std::string s = text ? text : "";
  // A backslash stands for a line break in the stored text, so "Auto\Ton" becomes two lines; a
  // null text has already become an empty string.
  for (char& c : s)
    if (c == '\\') c = '\n';
  return s;
}
