// Keenforge's language texts through the framework's language files, with the
// built-in texts standing in, id by id, for whatever a loaded file lacks, leaves
// empty or spoils.
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/dialog/KeenforgeTables.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Language.h"

#include <algorithm>
#include <vector>

namespace {

// Loads the language files into the framework's arrays and fills their gaps from the built-in
// tables. Both load functions parse the control file for the ids that carry text, let the
// framework load, and end in Finish, which records the language, fills the gaps and sets the tab
// label and language list. The getters read the arrays first and fall back on the built-in table
// of gLanguage, so they answer in English even before a load. The parse frees the scratch array
// before the framework's loader is handed the same one.
int32_t gLanguage = kLanguageEnglish;

int32_t Normalise(int32_t language) { return language == kLanguageGerman ? kLanguageGerman : kLanguageEnglish; }

const NvControlRow* FindRow(int32_t ctl) {
  for (int32_t i = 0; i < kKfControlRowCount; ++i)
    if (kKfControlRows[i].ctl == ctl) return kKfControlRows[i].controlClass ? &kKfControlRows[i] : nullptr;
  return nullptr;
}

// The ids to which a language file gives a non-empty text (the framework's entry rule).
std::vector<bool> IdsWithText(const char* name, int32_t largest) {
  // One flag more than the largest id, so that this id has its own. If the resource cannot be
  // loaded, all flags stay false and every control counts as missing.
  std::vector<bool> present(size_t(largest) + 1, false);
  if (!name || !LoadResourceIntoArray("RAWTEXT", name, kKfScratchArray)) return present;
  const auto* bytes = static_cast<const uint8_t*>(GetArrayPointer(kKfScratchArray));
  const size_t size = bytes ? size_t(gArrayByteSize[kKfScratchArray]) : 0;
  ParseLanguageEntries(
      bytes, size, 1023,
      [](void* context, int32_t id, const char* text, size_t length) {
        auto& seen = *static_cast<std::vector<bool>*>(context);
        if (id < 0 || size_t(id) >= seen.size()) return;
        // When an id occurs twice, the later entry decides. A text that begins with a line break
        // counts as empty.
        seen[size_t(id)] = length > 0 && text[0] != '\r' && text[0] != '\n';
      },
      &present);
  FreeArray(kKfScratchArray);
  return present;
}

// Cuts the text to size - 1 characters and closes it with a zero, so size must be at least 1. With
// breaks on, one\two becomes two lines.
void ToLines(const char* text, bool breaks, char* out, size_t size) {
  size_t n = 0;
  for (; text[n] && n + 1 < size; ++n) out[n] = breaks && text[n] == '\\' ? '\n' : text[n];
  out[n] = 0;
}

void SetTextKeepingSheet(int32_t ctl, const char* text) {
  // Read before the new text goes in and put back after it, so that a tab with new labels stays on
  // the sheet the user had open.
  const int32_t sheet = GetControlValue(ctl);
  SetControlText(ctl, text);
  if (GetControlClass(ctl) == ClassTab) SetControlValue(ctl, sheet);
}

// Every control whose entry the loaded file lacked gets the built-in text of the language.
void RestoreMissingControlTexts(int32_t language, const std::vector<bool>& present) {
  const NvTextTable& table = kKfBuiltinTexts[language][LanguageControls];
  char text[1024];
  for (int32_t i = 0; i < table.count; ++i) {
    const int32_t id = table.entries[i].id;
    // The range test must come first, as present holds just kControlCount flags.
    if (id >= kControlCount || present[size_t(id)] || !FindRow(id)) continue;
    ToLines(table.entries[i].text, true, text, sizeof text);
    SetTextKeepingSheet(id, text);
  }
}

// Rows of a text table that the loaded file left empty get the built-in text.
void FillMissingRows(int32_t language, int32_t kind, int32_t slot, int32_t largest) {
  // A file that was not loaded may have left no array; it is made here, with ids 0 to largest. If
  // that fails too, TableText still answers from the built-in table.
  if (!GetArrayPointer(slot)) AllocArray(slot, largest + 1, kind == LanguageLongTexts ? kLongTextRowBytes : kShortTextRowBytes, 1, 1);
  if (!GetArrayPointer(slot)) return;
  const NvTextTable& table = kKfBuiltinTexts[language][kind];
  const size_t limit = kind == LanguageLongTexts ? kLongTextRowBytes : kShortTextRowBytes;
  char text[kLongTextRowBytes];
  for (int32_t i = 0; i < table.count; ++i) {
    const int32_t id = table.entries[i].id;
    if (id > largest || id >= GetArrayDim(slot, 0) || GetArrayString(slot, id)[0]) continue;
    // Backslashes become line breaks in the short texts and in long texts from id 257; long texts
    // up to 256 keep them. TableText applies the same rule, so a built-in text reads the same
    // either way.
    ToLines(table.entries[i].text, kind == LanguageShortTexts || id >= 257, text, limit);
    SetArrayString(slot, id, text);
  }
}

const char* TableText(int32_t slot, int32_t kind, int32_t id) {
  if (GetArrayPointer(slot) && id >= 0 && id < GetArrayDim(slot, 0)) {
    const char* loaded = GetArrayString(slot, id);
    if (loaded[0]) return loaded;
  }
  const char* builtIn = KeenforgeBuiltinText(gLanguage, kind, id);
  if (!builtIn) return "";
  // Two buffers take turns, so the results of two calls can be used together; a third converted
  // text overwrites the first.
  static char converted[2][kLongTextRowBytes];
  static int next = 0;
  char* out = converted[next ^= 1];
  ToLines(builtIn, kind == LanguageShortTexts || id >= 257, out, kind == LanguageLongTexts ? kLongTextRowBytes : kShortTextRowBytes);
  return out;
}

void Finish(int32_t language, bool controls, const std::vector<bool>& present) {
  // Set first, because the short text for the tab label below may fall back on this language.
  gLanguage = language;
  if (controls) RestoreMissingControlTexts(language, present);
  FillMissingRows(language, LanguageLongTexts, kKfLongTextArray, kKfLargestLongId);
  FillMissingRows(language, LanguageShortTexts, kKfShortTextArray, kKfLargestShortId);
  // The tab labels follow the mode; the language list names the language loaded.
  const int32_t labels[] = {62, 63, -1, 64, 64, 65, -1, 66, 60};
  // Modes 2 and 6 have no label and leave the tab as it is; modes 3 and 4 share text 64.
  const int32_t mode = GetControlValue(kKfMode);
  if (mode >= 0 && mode <= 8 && labels[mode] >= 0) SetTextKeepingSheet(kKfMainTab, KeenforgeShortText(labels[mode]));
  if (GetControlValue(kKfLanguageCombo) != language) SetControlValue(kKfLanguageCombo, language);
}

}  // namespace

const char* KeenforgeBuiltinText(int32_t language, int32_t kind, int32_t id) {
  if (kind < LanguageControls || kind > LanguageShortTexts) return nullptr;
  const NvTextTable& table = kKfBuiltinTexts[Normalise(language)][kind];
  const NvTextEntry* end = table.entries + table.count;
  // The binary search needs the table sorted by ascending id. For id 5 among 3, 4, 7 it stops at
  // 7, which differs, and the result is null.
  const NvTextEntry* at =
      std::lower_bound(table.entries, end, id, [](const NvTextEntry& e, int32_t v) { return e.id < v; });
  return at != end && at->id == id ? at->text : nullptr;
}

int32_t KeenforgeCurrentLanguage() { return gLanguage; }

int32_t KeenforgeLoadLanguage(int32_t language) {
  language = Normalise(language);
  const char* controls = language == kLanguageGerman ? "GERMANCONTROLS.TXT" : "ENGLISHCONTROLS.TXT";
  const std::vector<bool> present = IdsWithText(controls, kControlCount - 1);
  LoadLanguageTexts(language, kKfLongTextArray, kKfShortTextArray, kKfScratchArray, kKfPreviewSets, kKfLargestLongId,
                    kKfLargestShortId);
  Finish(language, true, present);
  return 1;
}

int32_t KeenforgeLoadLanguageFiles(int32_t language, const char* controls, const char* longTexts,
                                   const char* shortTexts) {
  language = Normalise(language);
  const std::vector<bool> present = IdsWithText(controls, kControlCount - 1);
  if (controls) LoadLanguageFile(LanguageControls, controls, language, kKfPreviewSets, kKfScratchArray, 0);
  if (longTexts)
    LoadLanguageFile(LanguageLongTexts, longTexts, language, kKfLongTextArray, kKfScratchArray, kKfLargestLongId);
  if (shortTexts)
    LoadLanguageFile(LanguageShortTexts, shortTexts, language, kKfShortTextArray, kKfScratchArray, kKfLargestShortId);
  // Without a control file the controls keep their texts: present is all false then and would put
  // the built-in text on every one.
  Finish(language, controls != nullptr, present);
  return 1;
}

const char* KeenforgeLongText(int32_t id) { return TableText(kKfLongTextArray, LanguageLongTexts, id); }
const char* KeenforgeShortText(int32_t id) { return TableText(kKfShortTextArray, LanguageShortTexts, id); }

const char* KeenforgeHelpText(int32_t ctl) {
  const char* text = ctl >= 0 && ctl < kControlCount ? KeenforgeLongText(ctl) : "";
  return text[0] ? text : KeenforgeLongText(256);
}
