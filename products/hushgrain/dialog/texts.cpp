// Hushgrain's language texts: the framework's three files, then this product's
// rules for the ids that stand for more than one control (the shared slider
// labels, the level listbars' labels and items) and the widths by language.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/dialog/HushgrainTables.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Language.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The language of the last HushgrainLoadLanguage call, English until then.
// HushgrainCurrentLanguage reads it.
int32_t gLanguage = kLanguageEnglish;
constexpr int32_t kLargestControlText = 259;

// Any value but German becomes English, so the result can index kHgBuiltinTexts without a further
// check.
int32_t Normalise(int32_t language) { return language == kLanguageGerman ? kLanguageGerman : kLanguageEnglish; }

// A backslash in a text stands for a line break: "a\b" becomes two lines.
std::string Lines(const char* text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), '\\', '\n');
  return s;
}

// The last non-empty text of every id up to 259 in a control-language file.
std::vector<std::string> ControlEntries(const char* name) {
  // One slot per id, 0 to 259. The vector has this size even when the load fails, so
  // ApplyProductRules can index it unchecked.
  std::vector<std::string> found(kLargestControlText + 1);
  if (!name || !LoadResourceIntoArray("RAWTEXT", name, kHgScratchArray)) return found;
  const auto* bytes = static_cast<const uint8_t*>(GetArrayPointer(kHgScratchArray));
  const size_t size = bytes ? size_t(gArrayByteSize[kHgScratchArray]) : 0;
  ParseLanguageEntries(
      bytes, size, 1023,
      [](void* context, int32_t id, const char* text, size_t length) {
        // The lambda captures nothing; the vector reaches it through the context pointer.
        auto& out = *static_cast<std::vector<std::string>*>(context);
        if (id < 0 || size_t(id) >= out.size()) return;
        std::string t(text, length);
        while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
        // Line ends are stripped first, so an entry of nothing but line ends counts as empty and
        // leaves an earlier text standing.
        if (!t.empty()) out[size_t(id)] = t;
      },
      &found);
  // Freed only after parsing, because bytes points into this array; the texts kept are copies.
  FreeArray(kHgScratchArray);
  return found;
}

// Null when no row has this control; callers must test for it.
const NvControlRow* FindRow(int32_t ctl) {
  for (int32_t i = 0; i < kHgControlRowCount; ++i)
    if (kHgControlRows[i].ctl == ctl) return &kHgControlRows[i];
  return nullptr;
}

void ApplyProductRules(int32_t language, const std::vector<std::string>& entry) {
  // The level listbars: ids 82..85 are their labels, 257..259 the items of 83..85.
  for (int32_t ctl = 82; ctl <= 85; ++ctl) {
    const NvControlRow* row = FindRow(ctl);
    // The items' entry is the control id plus 174: 83 reads 257 and 85 reads 259. Control 82 has
    // no such entry and takes the text it was created with, as do the others when theirs is empty.
    const std::string items = ctl > 82 && !entry[size_t(ctl + 174)].empty() ? Lines(entry[size_t(ctl + 174)].c_str())
                                                                             : std::string(row ? row->createdText : "");
    SetControlText(ctl, items.c_str());
    SetControlLabel(ctl, !entry[size_t(ctl)].empty() ? entry[size_t(ctl)].c_str() : (row ? row->createdLabel : ""));
  }
  // The zones' sliders and listbars share the words of the luminance Intensity and Threshold.
  if (!entry[0].empty()) {
    for (int32_t ctl : {34, 36, 38, 40}) SetControlText(ctl, entry[0].c_str());
    // Intensity and Threshold alternate through the colour zones: 49, 51, ... 61 take entry 0, and
    // 50, 52, ... 62 take entry 1.
    for (int32_t ctl = 49; ctl <= 61; ctl += 2) SetControlText(ctl, entry[0].c_str());
    for (int32_t ctl : {86, 88, 90, 92}) SetControlLabel(ctl, entry[0].c_str());
    for (int32_t ctl = 100; ctl <= 112; ctl += 2) SetControlLabel(ctl, entry[0].c_str());
  }
  if (!entry[1].empty()) {
    for (int32_t ctl : {35, 37, 39, 41}) SetControlText(ctl, entry[1].c_str());
    for (int32_t ctl = 50; ctl <= 62; ctl += 2) SetControlText(ctl, entry[1].c_str());
    for (int32_t ctl : {87, 89, 91, 93}) SetControlLabel(ctl, entry[1].c_str());
    for (int32_t ctl = 101; ctl <= 113; ctl += 2) SetControlLabel(ctl, entry[1].c_str());
  }
  const bool german = language == kLanguageGerman;
  SetControlPosition(kHgPreviewSets, -1, -1, german ? 128 : 120, -1);
  static const int16_t kGerman[] = {86, 74, 40, 45, 30}, kEnglish[] = {79, 58, 48, 48, 32};
  // Needs the five controls to have consecutive ids from kHgLumOn, in the order of the widths: the
  // first gets 86 in German and 79 in English.
  for (int32_t i = 0; i < 5; ++i) SetControlPosition(kHgLumOn + i, -1, -1, german ? kGerman[i] : kEnglish[i], -1);
}

// Rows of a text table that the loaded file left empty get the built-in text.
void FillMissingRows(int32_t language, int32_t kind, int32_t slot, int32_t largest) {
  const int32_t rowBytes = kind == LanguageLongTexts ? kLongTextRowBytes : kShortTextRowBytes;
  // If loading left no array, a zeroed one is made: its rows read as empty, so the loop below
  // fills them from the built-in table.
  if (!GetArrayPointer(slot) && AllocArray(slot, largest + 1, rowBytes, 1, 1)) FillArray(slot, 0);
  if (!GetArrayPointer(slot)) return;
  const NvTextTable& table = kHgBuiltinTexts[language][kind];
  for (int32_t i = 0; i < table.count; ++i) {
    const int32_t id = table.entries[i].id;
    // A row that already has text is kept; ids beyond the array are skipped.
    if (id > largest || id >= GetArrayDim(slot, 0) || GetArrayString(slot, id)[0]) continue;
    // Short texts and long texts from id 257 up get line breaks; a long text with id 256 or less
    // keeps its backslashes.
    std::string text = kind == LanguageShortTexts || id >= 257 ? Lines(table.entries[i].text) : table.entries[i].text;
    // Cuts the text to leave one byte of the row for the closing zero.
    text.resize(std::min(text.size(), size_t(rowBytes - 1)));
    SetArrayString(slot, id, text.c_str());
  }
}

}  // namespace

// Returns the table's own text, backslashes unconverted, or null for an unknown kind or id.
const char* HushgrainBuiltinText(int32_t language, int32_t kind, int32_t id) {
  if (kind < LanguageControls || kind > LanguageShortTexts) return nullptr;
  const NvTextTable& table = kHgBuiltinTexts[Normalise(language)][kind];
  const NvTextEntry* end = table.entries + table.count;
  // The binary search needs each table sorted by ascending id.
  const NvTextEntry* at =
      std::lower_bound(table.entries, end, id, [](const NvTextEntry& e, int32_t v) { return e.id < v; });
  return at != end && at->id == id ? at->text : nullptr;
}

int32_t HushgrainCurrentLanguage() { return gLanguage; }

int32_t HushgrainLoadLanguage(int32_t language) {
  language = Normalise(language);
  const char* controls = language == kLanguageGerman ? "GERMANCONTROLS.TXT" : "ENGLISHCONTROLS.TXT";
  // The loaded texts must be in place before FillMissingRows looks for gaps.
  LoadLanguageTexts(language, kHgLongTexts, kHgShortTexts, kHgScratchArray, -1, kHgLargestLongId, kHgLargestShortId);
  ApplyProductRules(language, ControlEntries(controls));
  gLanguage = language;
  FillMissingRows(language, LanguageLongTexts, kHgLongTexts, kHgLargestLongId);
  FillMissingRows(language, LanguageShortTexts, kHgShortTexts, kHgLargestShortId);
  // Set only on a difference, and after gLanguage and both tables are up to date.
  if (GetControlValue(kHgLanguageCombo) != language) SetControlValue(kHgLanguageCombo, language);
  return 1;
}

static const char* TableText(int32_t slot, int32_t largest, int32_t id) {
  // Checks the id against the array's real row count too, which may be smaller than the largest id
  // suggests.
  if (GetArrayPointer(slot) && id >= 0 && id <= largest && id < GetArrayDim(slot, 0)) return GetArrayString(slot, id);
  return "";
}

const char* HushgrainLongText(int32_t id) { return TableText(kHgLongTexts, kHgLargestLongId, id); }
const char* HushgrainShortText(int32_t id) { return TableText(kHgShortTexts, kHgLargestShortId, id); }

const char* HushgrainHelpText(int32_t ctl) {
  int32_t row = ctl;
  // The row is normally the control's id. The main tab reads row 259 while kHgMode is 0, and
  // kHgCbThreshold reads the row of kHgCrThreshold while kHgSeparateThresholds is set.
  if (ctl == kHgMainTab && GetControlValue(kHgMode) == 0) row = 259;
  else if (ctl == kHgCbThreshold && GetControlValue(kHgSeparateThresholds)) row = kHgCrThreshold;
  const char* text = ctl >= 0 && ctl < kControlCount ? HushgrainLongText(row) : "";
  // Row 256 answers for controls out of range and for those whose row is empty.
  return text[0] ? text : HushgrainLongText(256);
}
