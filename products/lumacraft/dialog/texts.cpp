// Lumacraft's language texts: the framework's three files, then the built-in
// texts for rows a loaded file left empty, and the help rows by control and mode.
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftTables.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Language.h"

#include <algorithm>
#include <string>

namespace {

// Keeps the long and short language texts in two arrays and looks rows up for the dialog.
// LumacraftLoadLanguage must run first: it loads the language files, then fills rows still empty
// from the built-in tables. LumacraftHelpText then maps a control and the current mode to a
// long-text row. Lookups in the arrays answer a missing row with an empty string, never with null.
int32_t gLanguage = kLanguageEnglish;

// Any value other than German counts as English, so the result can index the built-in tables.
int32_t Normalise(int32_t language) { return language == kLanguageGerman ? kLanguageGerman : kLanguageEnglish; }

void FillMissingRows(int32_t language, int32_t kind, int32_t slot, int32_t largest) {
  const int32_t rowBytes = kind == LanguageLongTexts ? kLongTextRowBytes : kShortTextRowBytes;
  // If the load left no array at all, an empty one is made here, and every row then comes from the
  // built-in table.
  if (!GetArrayPointer(slot) && AllocArray(slot, largest + 1, rowBytes, 1, 1)) FillArray(slot, 0);
  if (!GetArrayPointer(slot)) return;
  const NvTextTable& table = kLcBuiltinTexts[language][kind];
  for (int32_t i = 0; i < table.count; ++i) {
    const int32_t id = table.entries[i].id;
    // Text from a file wins over the built-in one. The array's own size is checked as well, since
    // a loaded array may have fewer rows than largest + 1.
    if (id > largest || id >= GetArrayDim(slot, 0) || GetArrayString(slot, id)[0]) continue;
    std::string text = table.entries[i].text;
    // A backslash marks a line break in short texts and in long texts from row 257 on; below that,
    // long texts keep their backslashes.
    if (kind == LanguageShortTexts || id >= 257) std::replace(text.begin(), text.end(), '\\', '\n');
    // Leaves one byte of the row for the terminator.
    text.resize(std::min(text.size(), size_t(rowBytes - 1)));
    SetArrayString(slot, id, text.c_str());
  }
}

const char* TableText(int32_t slot, int32_t largest, int32_t id) {
  if (GetArrayPointer(slot) && id >= 0 && id <= largest && id < GetArrayDim(slot, 0)) return GetArrayString(slot, id);
  return "";
}

// A range test, so the colour modes have to stay numbered without a gap.
bool ColourMode(int32_t m) { return m >= kLcModeColors && m <= kLcModeColorsPro; }
bool SpotMode(int32_t m) { return m == kLcModeStudio || m == kLcModeStudioPro; }

}  // namespace

// Unlike the array lookups this returns null when there is no text, and backslashes are not turned
// into line breaks.
const char* LumacraftBuiltinText(int32_t language, int32_t kind, int32_t id) {
  if (kind < LanguageControls || kind > LanguageShortTexts) return nullptr;
  const NvTextTable& table = kLcBuiltinTexts[Normalise(language)][kind];
  const NvTextEntry* end = table.entries + table.count;
  const NvTextEntry* at =
      std::lower_bound(table.entries, end, id, [](const NvTextEntry& e, int32_t v) { return e.id < v; });
  return at != end && at->id == id ? at->text : nullptr;
}

int32_t LumacraftCurrentLanguage() { return gLanguage; }

int32_t LumacraftLoadLanguage(int32_t language) {
  language = Normalise(language);
  LoadLanguageTexts(language, kLcLongTexts, kLcShortTexts, kLcScratchArray, -1, kLcLargestLongId, kLcLargestShortId);
  gLanguage = language;
  FillMissingRows(language, LanguageLongTexts, kLcLongTexts, kLcLargestLongId);
  FillMissingRows(language, LanguageShortTexts, kLcShortTexts, kLcLargestShortId);
  // Brings the language box in line when the caller asked for another language or for an unknown
  // value that became English.
  if (GetControlValue(kLcLanguageCombo) != language) SetControlValue(kLcLanguageCombo, language);
  return 1;
}

const char* LumacraftLongText(int32_t id) { return TableText(kLcLongTexts, kLcLargestLongId, id); }
const char* LumacraftShortText(int32_t id) { return TableText(kLcShortTexts, kLcLargestShortId, id); }

// The switch handles controls that share a row or depend on the mode; the rules after it cover the
// rest. -1 means no help row.
int32_t LumacraftHelpRow(int32_t ctl, int32_t m) {
  const bool colour = ColourMode(m), spot = SpotMode(m);
  switch (ctl) {
    case 25: case 223: case 224: return 25;
    case 0: case 75: return 0;
    case 95: return m == 1 || m == 5 ? 95 : spot ? 209 : colour ? 210 : -1;
    case 96: return m == 5 ? 96 : m == 6 ? 211 : -1;
    case 7: case 19: case 74:
      if (colour) return 213;
      if (m == 1 || m == 5 || m == 6) {
        // Indexed by mask method, whichever of the three controls was asked about: method 4 gives
        // row 212, and method 3 has no row.
        static const int16_t kByMethod[] = {7, 19, 74, -1, 212};
        const int32_t method = GetControlValue(kLcMaskMethod);
        return method >= 0 && method <= 4 ? kByMethod[method] : -1;
      }
      return -1;
    case 97: return m == 0 || m == 4 ? 97 : m == 5 ? 214 : m == 1 ? 215 : spot ? 216 : m == 8 || m == 10 ? 217 : -1;
    case 98: return m == 5 ? 98 : m == 1 ? 218 : spot ? 219 : m == 9 || m == 10 ? 220 : -1;
    case 99: return m == 1 || m == 5 ? 99 : m == 6 ? 221 : m == 10 ? 222 : -1;
    case 100: return m == 1 || m == 5 ? 100 : m == 6 ? 223 : m == 10 ? 224 : -1;
    case kLcMaskTab: return m == 1 ? 219 : m == 2 ? 209 : m == 5 ? 211 : m == 6 ? 223 : colour ? 210 : -1;
    case kLcTopTab: {
      switch (m) {
        case 0: case 4: return 218;
        case 1: return 214;
        case 2: return 216;
        case 5: return 215;
        case 6: return 221;
        case 8: return 217;
        case 9: return 220;
        case 10: return 222;
        default: return -1;
      }
    }
    case 28: return colour ? 28 : 48;
    case 29: case 35: case 55: return 55;
    case 34: case 54: return 54;
    case 31: case 32: case 33: case 51: case 52: case 53: return 53;
    case 59: case 68: case 69: case 101: return 101;
    case 36: case 56: return m == 9 || m == 10 ? 36 : 56;
    case 90: case 91: return 90;
    // Rows 88 and 92 are the histogram's text formats and row 219 is mode help:
    // these controls show the histogram's and their own help instead.
    case 88: case 92: return kLcHistogram;
    case kLcMultiCpuOff: return 239;
    default: break;
  }
  // Controls 140 to 145 use rows 130 to 135.
  if (ctl >= 140 && ctl <= 145) return ctl - 10;
  // Controls 20 to 27 share the rows 20 higher, so 22 gives 42. Control 25 does not get here, as
  // the switch has already answered it with 25.
  if (ctl >= 20 && ctl <= 27) return ctl + 20;
  return ctl >= 0 && ctl < kControlCount ? ctl : -1;
}

const char* LumacraftHelpText(int32_t ctl) {
  const int32_t row = LumacraftHelpRow(ctl, GetControlValue(kLcMode));
  const char* text = row >= 0 ? LumacraftLongText(row) : "";
  // Row 256 is the fallback both for a control without a row and for a row without text.
  return text[0] ? text : LumacraftLongText(256);
}
