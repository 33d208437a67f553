// Huelave's language texts in seven languages through the framework's loader:
// list texts from id 240 on break their lines at backslashes, the language
// list keeps its names (each written in its own language) and "Multi-CPU Off"
// shows the processor count.
#include "products/huelave/dialog/Huelave.h"
#include "products/huelave/dialog/HuelaveLanguage.h"
#include "products/huelave/dialog/HuelaveTables.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Language.h"
#include "framework/Threads.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

int32_t gLanguage = kLanguageEnglish;

int32_t Normalise(int32_t language) { return language >= 0 && language < kHlLanguageCount ? language : kHlEnglish; }

}  // namespace

const char* HuelaveBuiltinText(int32_t language, int32_t kind, int32_t id) {
  if (kind != LanguageControls && kind != LanguageLongTexts) return nullptr;
  const NvTextTable& table = kHlBuiltinTexts[Normalise(language)][kind];
  const NvTextEntry* end = table.entries + table.count;
  const NvTextEntry* at =
      std::lower_bound(table.entries, end, id, [](const NvTextEntry& e, int32_t v) { return e.id < v; });
  return at != end && at->id == id ? at->text : nullptr;
}

int32_t HuelaveCurrentLanguage() { return gLanguage; }

int32_t HuelaveLoadLanguage(int32_t language) {
  language = Normalise(language);
  LoadLanguageTexts(SevenLanguageRules(kHlMultiCpuOff, kHlLanguageCombo), language, kHlLongTextArray, -1,
                    kHlScratchArray, -1, kHlLargestLongId, -1);
  gLanguage = language;
  // The list shows the language loaded, also when a caller loads one directly.
  if (GetControlValue(kHlLanguageCombo) != language) SetControlValue(kHlLanguageCombo, language);
  return 1;
}

const char* HuelaveLongText(int32_t id) {
  if (!GetArrayPointer(kHlLongTextArray)) return "Not Available";
  if (id < 0 || id > kHlLargestLongId || id >= GetArrayDim(kHlLongTextArray, 0)) return "";
  return GetArrayString(kHlLongTextArray, id);
}

int32_t HuelaveLanguageFromLocaleName(const char* name) {
  static const char* const kNames[kHlLanguageCount] = {"English", "German",     "Dutch",   "French",
                                                       "Spanish", "Portuguese", "Romanian"};
  if (!name) return kHlEnglish;
  for (int32_t i = 1; i < kHlLanguageCount; ++i)
    if (std::strcmp(name, kNames[i]) == 0) return i;
  return kHlEnglish;
}
