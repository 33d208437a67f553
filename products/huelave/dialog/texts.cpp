// Huelave's language texts: the framework's control and long-text files, then
// this product's rules: list texts from id 240 on break their lines at
// backslashes, the language list keeps its names (each written in its own
// language) and "Multi-CPU Off" shows the processor count.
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
constexpr int32_t kFirstBrokenLine = 240;

int32_t Normalise(int32_t language) { return language == kLanguageGerman ? kLanguageGerman : kLanguageEnglish; }

const NvControlRow* FindRow(int32_t ctl) {
  for (int32_t i = 0; i < kHlControlRowCount; ++i)
    if (kHlControlRows[i].ctl == ctl) return &kHlControlRows[i];
  return nullptr;
}

void BreakListLines() {
  if (!GetArrayPointer(kHlLongTextArray)) return;
  const int32_t rows = std::min(GetArrayDim(kHlLongTextArray, 0), kHlLargestLongId + 1);
  for (int32_t id = kFirstBrokenLine; id < rows; ++id) {
    std::string s = GetArrayString(kHlLongTextArray, id);
    if (s.find('\\') == std::string::npos) continue;
    std::replace(s.begin(), s.end(), '\\', '\n');
    SetArrayString(kHlLongTextArray, id, s.c_str());
  }
}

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
  const int32_t chosen = language;
  language = Normalise(language);
  LoadLanguageTexts(language, kHlLongTextArray, -1, kHlScratchArray, -1, kHlLargestLongId, 0);
  BreakListLines();
  if (const NvControlRow* row = FindRow(kHlLanguageCombo)) {
    const int32_t value = GetControlValue(kHlLanguageCombo);
    SetControlText(kHlLanguageCombo, row->createdText);
    SetControlValue(kHlLanguageCombo, value);
  }
  const int32_t cpus = GetCpuCount();
  const std::string base = GetControlText(kHlMultiCpuOff);  // the file's text, without a count
  SetControlTextF(kHlMultiCpuOff, "%s (%d CPU%s)", base.c_str(), cpus, cpus > 1 ? "s" : "");
  gLanguage = language;
  if (GetControlValue(kHlLanguageCombo) != chosen && chosen >= 0 && chosen <= 6)
    SetControlValue(kHlLanguageCombo, chosen);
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
