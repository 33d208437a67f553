// Tonarch's language texts: the framework's three files (control texts, long
// texts in array 24, short texts in array 25), with the built-in texts for
// what a loaded file lacks.
#include "products/tonarch/dialog/Tonarch.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Language.h"

#include <algorithm>
#include <string>

namespace {

// Loads the language files into two text arrays and answers text requests from them.
// TonarchLoadLanguage first lets the framework load, then FillMissingRows puts built-in texts into
// rows still empty, so loaded texts win. The two text getters go through TableText, which falls
// back to the built-in table when the array is absent or the id lies outside it. A language other
// than German counts as English throughout.
int32_t Normalise(int32_t language) { return language == kLanguageGerman ? kLanguageGerman : kLanguageEnglish; }

// A backslash in a built-in text stands for a line break.
std::string Lines(const char* text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), '\\', '\n');
  return s;
}

// Rows of a text table that the loaded file left empty get the built-in text.
void FillMissingRows(int32_t language, int32_t kind, int32_t slot, int32_t largest) {
  const int32_t rowBytes = kind == LanguageLongTexts ? kLongTextRowBytes : kShortTextRowBytes;
  if (!GetArrayPointer(slot) && AllocArray(slot, largest + 1, rowBytes, 1, 1)) FillArray(slot, 0);
  if (!GetArrayPointer(slot)) return;
  const NvTextTable& table = kTrBuiltinTexts[language][kind];
  for (int32_t i = 0; i < table.count; ++i) {
    const int32_t id = table.entries[i].id;
    // Checks both bounds, since an array that was already there may have fewer rows than largest +
    // 1.
    if (id > largest || id >= GetArrayDim(slot, 0) || GetArrayString(slot, id)[0]) continue;
    std::string text = kind == LanguageShortTexts || id >= 256 ? Lines(table.entries[i].text) : table.entries[i].text;
    // Leaves room for the closing null in the row.
    text.resize(std::min(text.size(), size_t(rowBytes - 1)));
    SetArrayString(slot, id, text.c_str());
  }
}

const char* TableText(int32_t slot, int32_t largest, int32_t kind, int32_t id) {
  if (GetArrayPointer(slot) && id >= 0 && id <= largest && id < GetArrayDim(slot, 0)) return GetArrayString(slot, id);
  // Shared by both getters: the next fallback overwrites it, so a returned pointer should be used
  // or copied at once.
  static std::string fallback;
  const char* builtin = TonarchBuiltinText(GetControlValue(kTrLanguage), kind, id);
  if (!builtin) return "";
  fallback = kind == LanguageShortTexts || id >= 256 ? Lines(builtin) : builtin;
  return fallback.c_str();
}

}  // namespace

const char* TonarchBuiltinText(int32_t language, int32_t kind, int32_t id) {
  if (kind < LanguageControls || kind > LanguageShortTexts) return nullptr;
  const NvTextTable& table = kTrBuiltinTexts[Normalise(language)][kind];
  const NvTextEntry* end = table.entries + table.count;
  // The binary search needs the entries sorted by rising id.
  const NvTextEntry* at =
      std::lower_bound(table.entries, end, id, [](const NvTextEntry& e, int32_t v) { return e.id < v; });
  return at != end && at->id == id ? at->text : nullptr;
}

int32_t TonarchLoadLanguage(int32_t language) {
  language = Normalise(language);
  LoadLanguageTexts(language, kTrLongTexts, kTrShortTexts, kTrScratchArray, kTrPreviewSets, kTrLargestLongId,
                    kTrLargestShortId);
  FillMissingRows(language, LanguageLongTexts, kTrLongTexts, kTrLargestLongId);
  FillMissingRows(language, LanguageShortTexts, kTrShortTexts, kTrLargestShortId);
  // Brings the control in line when a number other than German's was turned into English.
  if (GetControlValue(kTrLanguage) != language) SetControlValue(kTrLanguage, language);
  return 1;
}

const char* TonarchLongText(int32_t id) { return TableText(kTrLongTexts, kTrLargestLongId, LanguageLongTexts, id); }
const char* TonarchShortText(int32_t id) { return TableText(kTrShortTexts, kTrLargestShortId, LanguageShortTexts, id); }
