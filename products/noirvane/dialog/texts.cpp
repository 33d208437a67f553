// Noirvane's language texts through the framework's language files, with the
// built-in texts standing in for every id a loaded file lacks or leaves empty.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "framework/Language.h"
#include "framework/Threads.h"
#include "framework/Skins.h"
#include "framework/ParameterBlock.h"

#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellControls.h"
#endif
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds the loaded language and turns ids into texts. A load first notes which control ids the
// file fills, lets the framework apply the files, switches gLanguage, puts built-in texts into the
// controls left out, then runs the product's compose hook and refreshes the language combo and
// help box. That order matters: composing and every lookup through TableText read gLanguage.
// Lookups try the loaded arrays first, then the sorted built-in tables.
int32_t gLanguage = kLanguageEnglish;


// Whatever is not German becomes English, so the result can index the per-language tables.
int32_t Normalise(int32_t language) { return language == kLanguageGerman ? kLanguageGerman : kLanguageEnglish; }

// The ids a language file gives a non-empty text (the framework's entry rule).
std::vector<bool> IdsWithText(const char* name) {
  // Starts all false: if the file cannot be loaded, every control with a built-in text counts as
  // missing and gets that text.
  std::vector<bool> present(size_t(kControlCount), false);
  if (!name || !LoadResourceIntoArray("RAWTEXT", name, kNvScratchArray)) return present;
  const auto* bytes = static_cast<const uint8_t*>(GetArrayPointer(kNvScratchArray));
  const size_t size = bytes ? size_t(gArrayByteSize[kNvScratchArray]) : 0;
  // The callback captures nothing, so the vector reaches it through the context pointer. A later
  // empty entry sets an id back to false.
  ParseLanguageEntries(
      bytes, size, 1023,
      [](void* context, int32_t id, const char* text, size_t length) {
        auto& seen = *static_cast<std::vector<bool>*>(context);
        if (id < 0 || id >= kControlCount) return;
        // Only the last entry of an id counts, as when the file is applied.
        seen[size_t(id)] = length > 0 && text[0] != '\r' && text[0] != '\n';
      },
      &present);
  FreeArray(kNvScratchArray);
  return present;
}

// A text of the file form (backslashes) as the controls take it (line feeds).
void ToLines(const char* text, bool breaks, char* out, size_t size) {
  // Stops one short of size to leave room for the terminator, so longer texts are cut. The
  // terminator is written in any case, so size must be at least 1. With breaks set, "a\b" becomes
  // a, line feed, b.
  size_t n = 0;
  for (; text[n] && n + 1 < size; ++n) out[n] = breaks && text[n] == '\\' ? '\n' : text[n];
  out[n] = 0;
}

// Combo labels from the short texts.
constexpr struct {
  // Control id, then short text id: {358, 41} labels control 358 with short text 41. An empty
  // short text leaves the label as it is.
  int32_t ctl, shortText;
} kComboLabels[] = {{0, 40},   {358, 41}, {270, 46}, {227, 43}, {75, 44},  {1, 45},
                    {159, 46}, {322, 47}, {338, 48}, {283, 49}, {378, 50}, {381, 51}};

// The value is read before the text is replaced, because afterwards the selected sheet may be
// gone.
void SetTextKeepingSheet(int32_t ctl, const char* text) {
  const int32_t sheet = GetControlValue(ctl);
  SetControlText(ctl, text);
  if (GetControlClass(ctl) == ClassTab) SetControlValue(ctl, sheet);  // a tab keeps its sheet
}

// The control texts the loaded file lacked: the built-in text of the language.
void RestoreMissingControlTexts(int32_t language, const std::vector<bool>& present) {
  // The language is used as an index unchecked here; both callers normalise it first.
  const NvTextTable& table = NvProduct().builtinTexts[language][LanguageControls];
  char text[1024];
  for (int32_t i = 0; i < table.count; ++i) {
    const int32_t id = table.entries[i].id;
    // The range test has to come first, since present holds kControlCount flags. Ids the file
    // supplied and ids without a row in the control table are left alone.
    if (id >= kControlCount || present[size_t(id)] || !NvFindControlRow(id)) continue;
    ToLines(table.entries[i].text, true, text, sizeof text);
    SetTextKeepingSheet(id, text);
  }
}

}  // namespace

// Texts Noirvane composes itself after every language load.
void NoirvaneComposeTexts() {
#if !VM_PLUGIN_BUILD
  // The standalone program's menu bar starts with the shell's File menu.
  if (NoirvaneShortText(64)[0]) SetControlText(kNvMenuBar, NoirvaneShortText(64));
  NoirvaneFitMenuBar();
#endif
  // The main tab's text depends on the mode: short text 0 for easy, 4 for advanced plus. In other
  // modes, or when that text is empty, the tab keeps what the language load gave it.
  const int32_t mode = GetControlValue(kNvModeCombo);
  if (mode == NvEasyMode && NoirvaneShortText(0)[0]) SetTextKeepingSheet(kNvMainTab, NoirvaneShortText(0));
  if (mode == NvAdvancedPlusMode && NoirvaneShortText(4)[0]) SetTextKeepingSheet(kNvMainTab, NoirvaneShortText(4));
  for (const auto& l : kComboLabels)
    if (NoirvaneShortText(l.shortText)[0]) SetControlLabel(l.ctl, NoirvaneShortText(l.shortText));
  if (!(AreThemesActive() && GetWindowsVersion() >= 11)) {
    if (HWND w = gParams->controls[kNvMaskPages].window)
      SendMessageA(w, LB_SETCOLUMNWIDTH, WPARAM(DluToPixelsX(48)), 0);
  }
  // Preset names, categories and the lists that show them follow the language.
  NoirvaneLoadPresetTexts(gLanguage == kLanguageGerman ? 1 : 0);
  // gLanguage must hold the new language by now, because the category lists choose their names by
  // it.
  NoirvaneFillCategoryLists(kNvFirstEasyCombo);
  NoirvaneFillCategoryList(kNvCategoryFilter);
  NoirvaneRefillPresetList(kNvPresetList);
  NoirvaneFillGroupList(kNvGroupList);
  const int32_t cpus = GetCpuCount();
  // The format can come from a language file, so it passes through GetCheckedFormat with "d" for
  // the single integer argument. The built-in text, or a bare "%d" without one, is handed over as
  // the fallback.
  const char* builtIn = NvBuiltinText(gLanguage, LanguageShortTexts, 170);
  SetControlTextF(kNvMultiCpuOff, GetCheckedFormat(kNvShortTextArray, 170, "d", builtIn ? builtIn : "%d"), cpus);
}

namespace {

// The language combo names the language loaded, however it was loaded.
void ShowLoadedLanguage() {
  if (GetControlValue(kNvLanguageCombo) != gLanguage) SetControlValue(kNvLanguageCombo, gLanguage);
}

// The help box shows what it showed, in the language just loaded.
void RefreshHelpBox() {
  // The preview hint is tested before the negative check, so it is handled whatever value its
  // constant has. Any other negative source leaves the box untouched.
  const int32_t source = gNvHelpSource;
  if (source == kNvHelpPreviewHint) {
    const char* hint = NoirvaneLongText(401);
    SetControlText(kNvHelpBox, *hint ? hint : NoirvaneLongText(kNvNoHelpMessage));
    return;
  }
  if (source < 0) return;
#if !VM_PLUGIN_BUILD
  if (ShowShellHelpText(source, kNvHelpBox)) return;
#endif
  char help[512];
  NoirvaneHoverHelp(source, help, sizeof help);
  SetControlText(kNvHelpBox, help);
}

// Returns the loaded text if it is not empty, else the built-in one, else "", so callers can test
// the first character without a null check.
const char* TableText(int32_t slot, int32_t kind, int32_t id) {
  if (GetArrayPointer(slot) && id >= 0 && id < GetArrayDim(slot, 0)) {
    const char* loaded = GetArrayString(slot, id);
    if (loaded[0]) return loaded;
  }
  const char* builtIn = NvBuiltinText(gLanguage, kind, id);
  if (!builtIn) return "";
  static char converted[2][kLongTextRowBytes];
  static int next = 0;
  // Built-in texts are converted into two static buffers used in turn. Two results can be held at
  // once; a third built-in lookup overwrites the first, so copy a text that has to last longer.
  char* out = converted[next ^= 1];
  const size_t limit = kind == LanguageLongTexts ? kLongTextRowBytes : kShortTextRowBytes;
  // Short texts get line breaks for their backslashes at every id, long texts from id 257 on: long
  // text 256 keeps its backslashes, 257 does not.
  ToLines(builtIn, kind == LanguageShortTexts || id >= 257, out, limit);
  return out;
}

}  // namespace

// The control whose help is showing, or kNvHelpPreviewHint; RefreshHelpBox uses it to show the
// same help again after a language load.
int32_t gNvHelpSource = -1;

// Binary search, so each table must be sorted by ascending id. The text comes back raw,
// backslashes included, and null means an unknown kind or id.
const char* NvBuiltinText(int32_t language, int32_t kind, int32_t id) {
  if (kind < LanguageControls || kind > LanguageShortTexts) return nullptr;
  const NvTextTable& table = NvProduct().builtinTexts[Normalise(language)][kind];
  const NvTextEntry* end = table.entries + table.count;
  const NvTextEntry* at = std::lower_bound(table.entries, end, id,
                                           [](const NvTextEntry& e, int32_t v) { return e.id < v; });
  // lower_bound stops at the first id not below the wanted one, which may be a larger id or the
  // end.
  return at != end && at->id == id ? at->text : nullptr;
}

int32_t NoirvaneCurrentLanguage() { return gLanguage; }

int32_t NoirvaneLoadLanguage(int32_t language) {
  language = Normalise(language);
  // Done before the load because it fills and frees kNvScratchArray, the slot the load is then
  // given. The return value is 1 whatever the files contained.
  const std::vector<bool> present = IdsWithText(NvProduct().languageFiles[language][LanguageControls]);
  LoadLanguageTexts(language, kNvLongTextArray, kNvShortTextArray, kNvScratchArray, kNvPreviewSets, kNvLargestLongId,
                    kNvLargestShortId);
  gLanguage = language;
  RestoreMissingControlTexts(language, present);
  NvProduct().composeTexts();
  ShowLoadedLanguage();
  RefreshHelpBox();
  return 1;
}

// A null name skips that file and leaves its texts as they were, but the language still switches.
int32_t NoirvaneLoadLanguageFiles(int32_t language, const char* controls, const char* longTexts,
                                  const char* shortTexts) {
  language = Normalise(language);
  const std::vector<bool> present = IdsWithText(controls);
  if (controls) LoadLanguageFile(LanguageControls, controls, language, kNvPreviewSets, kNvScratchArray, 0);
  if (longTexts)
    LoadLanguageFile(LanguageLongTexts, longTexts, language, kNvLongTextArray, kNvScratchArray, kNvLargestLongId);
  if (shortTexts)
    LoadLanguageFile(LanguageShortTexts, shortTexts, language, kNvShortTextArray, kNvScratchArray, kNvLargestShortId);
  gLanguage = language;
  // Without a control file, present is all false, and restoring would overwrite the current
  // control texts with built-in ones.
  if (controls) RestoreMissingControlTexts(language, present);
  NvProduct().composeTexts();
  ShowLoadedLanguage();
  RefreshHelpBox();
  return 1;
}

const char* NoirvaneLongText(int32_t id) { return TableText(kNvLongTextArray, LanguageLongTexts, id); }
const char* NoirvaneShortText(int32_t id) { return TableText(kNvShortTextArray, LanguageShortTexts, id); }

const char* NoirvaneHelpText(int32_t ctl) {
  const char* text = ctl >= 0 && ctl < kControlCount ? NoirvaneLongText(ctl) : "";
  return text[0] ? text : NoirvaneLongText(kNvNoHelpMessage);
}

void NoirvaneHoverHelp(int32_t ctl, char* out, size_t size) {
  if (!out || size == 0) return;
  int32_t id = ctl;
  // Controls of one group share the help of its first id: 175 shows long text 170. The class below
  // is still taken from ctl, so a slider in a group keeps its slider hint.
  if (ctl >= 170 && ctl <= 182) id = 170;
  else if (ctl >= 189 && ctl <= 200) id = 189;
  else if (ctl >= 150 && ctl <= 158) id = 150;
  const int32_t cls = GetControlClass(ctl);
  const char* hint = cls == ClassSlider ? NoirvaneLongText(409)
                     : cls == ClassTab && ctl != kNvPreviewSets ? NoirvaneLongText(412)
                                                                 : "";
  // The hint is still held while the help text is fetched; with a single buffer in TableText, a
  // built-in help text would overwrite a built-in hint here.
  std::snprintf(out, size, "%s%s%s", NoirvaneHelpText(id), hint[0] ? " " : "", hint);
}

// ---- category lists ----

namespace {

const char kCategorySeparator[] = "-----------------------------";

}  // namespace

void NoirvaneFillCategoryList(int32_t combo) {
  const int32_t selected = std::max(GetControlValue(combo), 0);
  // Some products keep the filter in English. With German loaded, short text 130 would then be in
  // the wrong language, so the built-in English one is used for the first row.
  const int32_t language = NvProduct().categoryFilterInEnglish ? 0 : gLanguage;
  const char* builtInAll = NvBuiltinText(0, LanguageShortTexts, 130);
  std::string items = language == gLanguage ? NoirvaneShortText(130) : builtInAll ? builtInAll : "";
  if (items.empty()) items = "Show All";
  for (int32_t c = 0; c < kNvCategoryCount; ++c) {
    // The own and effect categories, the easy-mode categories, the special looks.
    if (c == 0 || c == 3 || c == 15) items += std::string("\n") + kCategorySeparator;
    // Separators take rows of their own: categories 0 to 2 land in rows 2 to 4, 3 to 14 in rows 6
    // to 17, and 15 onwards from row 19.
    items += std::string("\n") + NvProduct().categoryNames[language][c];
  }
  SetControlText(combo, items.c_str());
  // Putting the old row back works because the number and order of rows do not depend on the
  // language.
  SetControlValue(combo, selected);
}
