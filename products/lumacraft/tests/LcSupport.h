// Helpers of Lumacraft's tests: the control records and the generated rows.
#pragma once

#include "framework/Framework.h"
#include "framework/Controls.h"
#include "products/lumacraft/dialog/LumacraftTables.h"

#include <string>

inline const ControlRecord& LcRec(int32_t ctl) { return gParams->controls[ctl]; }

inline const NvTextEntry* LcText(int32_t language, int32_t kind, int32_t id) {
  const NvTextTable& t = kLcBuiltinTexts[language][kind];
  for (int32_t i = 0; i < t.count; ++i)
    if (t.entries[i].id == id) return &t.entries[i];
  return nullptr;
}

#if defined(_WIN32)
#include "host/tests/DialogOnceRun.h"
#include "products/lumacraft/dialog/LumacraftFiles.h"

#include <cstdio>

// Starts the dialog as a returning user whose settings file cannot be read:
// no first-start welcome (which applies the default skin), no stored dialog
// settings or skin from an earlier program, and the defaults of every control.
inline void LcStartAsReturningUser() {
  ForgetEarlierRuns(kLcProductFolder, kSharedSkinFiles);
  char path[512] = {};
  if (!LumacraftUserFilePath(kLcSettingsFile, true, path, sizeof path)) return;
  if (FILE* f = std::fopen(path, "wb")) std::fclose(f);
}
#endif
