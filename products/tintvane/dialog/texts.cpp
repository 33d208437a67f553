// Tintvane's own texts after a language load, and its category lists: the
// language files themselves are loaded by the shared code (NoirvaneLoadLanguage).
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "framework/Controls.h"
#include "framework/Language.h"
#include "framework/Text.h"
#include "framework/Threads.h"
#include "framework/Skins.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace {

constexpr int32_t kComboSeparatorLength = 46;

// Labels of the combo boxes and of sheet list 378 from the short texts.
constexpr struct {
  int32_t ctl, shortText;
} kLabels[] = {{0, 40},   {358, 41}, {76, 42},  {227, 43}, {75, 44},  {1, 45},  {270, 46},
               {159, 46}, {322, 47}, {338, 48}, {283, 49}, {378, 50}, {381, 51}};

// Separator rows after these item positions of categories 3 to 14 (-1 ends a list).
constexpr int8_t kSeparators[12][6] = {
    {0, -1},         {0, 7, 13, -1},      {0, 14, 21, 31, -1}, {0, 7, 16, -1},
    {0, 3, 7, 17, -1}, {0, 12, 16, -1},   {0, 6, 12, 16, 21, -1}, {0, 3, 9, -1},
    {0, 4, 7, -1},   {0, 4, 7, -1},       {0, 5, 13, -1},      {0, 6, 12, -1}};
constexpr int32_t kColorGradCategory = 6;

void SetTabTextKeepingSheet(int32_t ctl, const char* text) {
  const int32_t sheet = GetControlValue(ctl);
  SetControlText(ctl, text);
  SetControlValue(ctl, sheet);
}

}  // namespace

const int8_t* TintvaneCategorySeparators(int32_t category) {
  return category >= 3 && category <= 14 ? kSeparators[category - 3] : nullptr;
}

void TintvaneFillCategoryLists(int32_t first, int32_t directions) {
  const int32_t lang = NoirvaneCurrentLanguage() == 1 ? 1 : 0;
  if (gCategoryStart[kNvCategoryCount] == 0) NoirvaneLoadPresetTexts(lang);
  const std::string separator(kComboSeparatorLength, '-');
  for (int32_t c = 3; c <= 14; ++c) {
    const int32_t combo = first + c - 3;
    const int32_t selected = std::max(GetControlValue(combo), 0);
    SetControlText(combo, "");
    SetControlLabel(combo, kTvCategoryNames[lang][c]);
    const int32_t start = gCategoryStart[c], end = gCategoryStart[c + 1];
    const int8_t* after = kSeparators[c - 3];
    // The Color Grad list offers its colours; its rows alternate directions of each.
    const int32_t count = c == kColorGradCategory ? 28 : end - start;
    for (int32_t i = 0; i < count; ++i) {
      InsertControlItem(combo, -1, c == kColorGradCategory ? kTvGradColourNames[lang][i] : NoirvanePresetName(start + i));
      if (*after == i) InsertControlItem(combo, -1, separator.c_str()), ++after;
    }
    SetControlValue(combo, selected);
  }
  const int32_t direction = std::max(GetControlValue(directions), 0);
  SetControlText(directions, "");
  for (const char* name : kTvDirectionNames[lang]) InsertControlItem(directions, -1, name);
  SetControlValue(directions, direction);
}

void TintvaneComposeTexts() {
#if !VM_PLUGIN_BUILD
  // The standalone programs' menu bar starts with the shell's File menu (the
  // shell's skinned bar lays out its button 0 as that menu in both editions).
  if (NoirvaneShortText(64)[0]) SetControlText(357, NoirvaneShortText(64));
  NoirvaneFitMenuBar();
#endif
  const int32_t mode = GetControlValue(kTvModeCombo);
  if (mode == TvEasyMode && NoirvaneShortText(0)[0]) SetTabTextKeepingSheet(kTvMainTab, NoirvaneShortText(0));
  if (mode == TvAdvancedMode && NoirvaneShortText(1)[0]) SetTabTextKeepingSheet(kTvMainTab, NoirvaneShortText(1));
  for (const auto& l : kLabels)
    if (NoirvaneShortText(l.shortText)[0]) SetControlLabel(l.ctl, NoirvaneShortText(l.shortText));
  NoirvaneLoadPresetTexts(NoirvaneCurrentLanguage() == 1 ? 1 : 0);
  TintvaneFillCategoryLists(kTvFirstCategoryCombo, kTvDirectionCombo);
  NoirvaneFillCategoryList(kTvCategoryFilter);
  // The built-in presets and the user's own of the chosen category, from the first start on.
  NoirvaneRefillPresetList(kTvPresetList);
  const char* builtIn = NvBuiltinText(NoirvaneCurrentLanguage(), LanguageShortTexts, 170);
  SetControlTextF(kTvMultiCpuOff, GetCheckedFormat(kNvShortTextArray, 170, "d", builtIn ? builtIn : "%d"), GetCpuCount());
  // Classic controls: the Brush/Mask/Fade list keeps items wide enough for the German names.
  if (!(AreThemesActive() && GetWindowsVersion() >= 11))
    if (HWND w = gParams->controls[356].window) SendMessageA(w, LB_SETCOLUMNWIDTH, WPARAM(DluToPixelsX(48)), 0);
}
