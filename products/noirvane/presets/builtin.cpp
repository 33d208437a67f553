// The effect groups' active rule, the group and full resets, the curves and
// per-colour tables they reset, and applying a built-in preset.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/presets/NvPresetInternal.h"
#include "products/noirvane/presets/NvPresetState.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "framework/Framework.h"
#include "framework/Dialog.h"

#include <algorithm>
#include <iterator>
#include <cstring>

// The file writer stores the groups flagged here and recomputes nothing, so NoirvaneActiveGroups
// has to run after the last change and before a save. Until its first run every group counts as
// active.
int32_t gGroupActive[27] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Category k covers the preset rows from entry k up to, but not including, entry k + 1. This takes
// one entry more than there are categories, the last holding the preset count.
int32_t gCategoryStart[23];
char gPresetName[256] = "Preset 1";
char gPresetFolder[256];

namespace {

constexpr int32_t kCurveEditor = 100;
constexpr int32_t kBrushOpacity = 347;
constexpr int32_t kGamutCheck = 27;  // the tone page's check box that a two-sided tone preset clears

// Columns 0 to 3 are range edges on a 0..255 circle, so a row may run past the top, as 225, 235,
// 10, 15 does. Columns 4 to 6 lie in -100..100. The array has nine rows but only eight have
// defaults.
constexpr int32_t kHueRangeDefaults[8][7] = {
    {225, 235, 10, 15, 100, -50, -50}, {5, 10, 30, 35, 66, 33, -100},   {25, 30, 45, 50, 50, 50, -100},
    {40, 45, 117, 127, -50, 100, -50}, {107, 117, 137, 147, -100, 50, 50}, {127, 137, 185, 195, -50, -50, 100},
    {175, 185, 235, 245, 50, -100, 50}, {251, 7, 29, 40, 100, -50, -50}};

int32_t gLanguageOfNames = 0;

// A larger array passes too, so existing contents are kept. The pointer is tested first, so the
// dimensions are only asked of an array that exists.
bool ArrayHas(int32_t slot, int32_t x, int32_t y, int32_t planes) {
  return GetArrayPointer(slot) && GetArrayDim(slot, 0) >= x && GetArrayDim(slot, 1) >= y &&
         GetArrayDim(slot, 2) >= planes;
}

void ChangeEvent(int32_t ctl, int32_t previous) { FireEvent(ctl, EventChange, previous); }

bool CurveStraight(int32_t c) {
  // Only the first two points are read, not the point count. Because SetCurvePoints sorts by
  // input, a second point already at kNvCurveMax leaves later ones no room further right.
  return GetArrayValue(kNvCurveArray, 0, 0, c) == 0 && GetArrayValue(kNvCurveArray, 0, 1, c) == 0 &&
         GetArrayValue(kNvCurveArray, 1, 0, c) == kNvCurveMax && GetArrayValue(kNvCurveArray, 1, 1, c) == kNvCurveMax;
}

bool AnyNonZero(std::initializer_list<int32_t> controls) {
  for (int32_t c : controls)
    if (GetControlValue(c) != 0) return true;
  return false;
}

bool SelectiveColumnSet(int32_t column) {
  for (int32_t r = 0; r < 9; ++r)
    if (GetArrayValue(kNvSelectiveArray, r, column, 0) != 0) return true;
  return false;
}

// Curve groups 11 to 16: intensity above -100, unless the sliders are 0 and the curve straight.
bool CurveGroupActive(int32_t group) {
  const NvEffectGroup& g = kNvEffectGroups[group];
  // An intensity of -100 switches the group off whatever its curve looks like, and
  // NoirvaneResetGroup relies on that. Group 13, for example, is tested against curve 2.
  if (GetControlValue(g.parameters[0]) <= -100) return false;
  for (int32_t i = 1; i < 5; ++i)
    if (GetControlValue(g.parameters[i]) != 0) return true;
  return !CurveStraight(group - 11);
}

void RedrawCurveEditorOnMainPage() {
  if (GetControlValue(kNvMainTab) == 3) FireEvent(kCurveEditor, EventDraw, 0);
}

}  // namespace

// ---- curves and tables ----------------------------------------------------------

void NoirvaneEnsurePresetArrays() {
  // Each table is filled only when it had to be allocated, so calling this again keeps the current
  // settings. It has to run before code that writes the tables.
  if (!ArrayHas(kNvCurveArray, kNvCurvePoints, 2, kNvCurveCount)) {
    AllocArray(kNvCurveArray, kNvCurvePoints, 2, kNvCurveCount, 4);
    NoirvaneResetCurves(0, 6);
  }
  if (!ArrayHas(kNvSelectiveArray, 9, 5, 1)) {
    AllocArray(kNvSelectiveArray, 9, 5, 1, 4);
    FillArray(kNvSelectiveArray, 0);
    for (int32_t r = 0; r < 9; ++r) SetArrayValue(kNvSelectiveArray, r, 4, 0, 50);
  }
  if (!ArrayHas(kNvHueRangeArray, 9, 7, 1)) {
    AllocArray(kNvHueRangeArray, 9, 7, 1, 4);
    // The ninth row gets its zeros here, since NoirvaneResetHueRanges writes only the first eight.
    FillArray(kNvHueRangeArray, 0);
    NoirvaneResetHueRanges();
  }
}

void NoirvaneResetCurves(int32_t first, int32_t last) {
  // Bounds outside the array are cut to it, so a range such as 0 to 6 needs no check by the
  // caller. Points past the second stay in the array, but a count of 2 keeps them out of use.
  for (int32_t c = std::max(first, 0); c <= std::min(last, kNvCurveCount - 1); ++c) {
    SetArrayValue(kNvCurveArray, 0, 0, c, 0);
    SetArrayValue(kNvCurveArray, 0, 1, c, 0);
    SetArrayValue(kNvCurveArray, 1, 0, c, kNvCurveMax);
    SetArrayValue(kNvCurveArray, 1, 1, c, kNvCurveMax);
    gCurvePointCount[c] = 2;
  }
}

void NoirvaneResetHueRanges() {
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t j = 0; j < 7; ++j) SetArrayValue(kNvHueRangeArray, r, j, 0, kHueRangeDefaults[r][j]);
}

void NoirvaneResetSelectiveTables() {
  // Column 4 rests at 50, not 0, so it is refilled after the clearing. Nothing is allocated here,
  // which is why NoirvaneResetAll ensures the arrays first.
  FillArray(kNvSelectiveArray, 0);
  for (int32_t r = 0; r < 9; ++r) SetArrayValue(kNvSelectiveArray, r, 4, 0, 50);
  NoirvaneResetHueRanges();
}

void NoirvaneCheckHueRanges() {
  // One pair of equal edges, such as 225, 225 in row 0, puts all eight default rows back, not just
  // the bad one. The last row is all zero by default, so testing it as well would discard good
  // ranges every time.
  for (int32_t r = 0; r < 7; ++r)
    if (GetArrayValue(kNvHueRangeArray, r, 1, 0) == GetArrayValue(kNvHueRangeArray, r, 0, 0) ||
        GetArrayValue(kNvHueRangeArray, r, 3, 0) == GetArrayValue(kNvHueRangeArray, r, 2, 0)) {
      NoirvaneResetHueRanges();
      return;
    }
}

// ---- active rule and resets -----------------------------------------------------

int32_t NoirvaneActiveGroups() {
  std::fill(std::begin(gGroupActive), std::end(gGroupActive), 0);
  bool on[27] = {};
  // Group 0 is always on, so the result is at least 1. Groups 10, 17 and 24 have no rule below and
  // therefore always come out inactive.
  on[0] = true;
  on[1] = AnyNonZero({24, 42, 286, 56});
  on[2] = GetControlValue(76) != 0;
  on[3] = GetControlValue(137) != 0;
  on[4] = GetControlValue(140) != 0;
  on[5] = GetControlValue(166) != 0;
  on[6] = AnyNonZero({184, 185});
  // Groups 7, 8 and 9 own columns 0, 1 and 2 of the selective table; a nonzero value in one of the
  // nine rows is enough.
  for (int32_t g = 7; g <= 9; ++g) on[g] = SelectiveColumnSet(g - 7);
  for (int32_t g = 11; g <= 16; ++g) on[g] = CurveGroupActive(g);
  on[18] = GetControlValue(30) != 0;
  on[19] = GetControlValue(121) != 0;
  on[20] = GetControlValue(28) != 0;
  on[21] = GetControlValue(21) != 0;
  on[22] = GetControlValue(70) != 0;
  on[23] = GetControlValue(110) != 0;
  on[25] = GetControlValue(kNvMaskMethod) != 0;
  on[26] = AnyNonZero({101, 203, 204, 205, 241});
  int32_t count = 0;
  for (int32_t g = 0; g < 27; ++g) count += gGroupActive[g] = on[g] ? 1 : 0;
  return count;
}

void NoirvaneResetGroup(int32_t group) {
  auto zero = [](std::initializer_list<int32_t> controls) {
    for (int32_t c : controls) SetControlValue(c, 0);
  };
  switch (group) {
    case 0: {
      SetControlValue(270, 0);
      // The event fires before 50, 232 and 233 are set, so the values written below stand even if
      // the handler changes those controls.
      ChangeEvent(270, -1);
      SetControlValue(50, 75);
      zero({232, 233});
      break;
    }
    case 1: zero({24, 42, 286, 56}); break;
    case 2: zero({76}); break;
    case 3: zero({137}); break;
    case 4: zero({140}); break;
    case 5: zero({166}); break;
    case 6: zero({184, 185}); break;
    case 7: case 8: case 9: {
      for (int32_t r = 0; r < 9; ++r) SetArrayValue(kNvSelectiveArray, r, group - 7, 0, 0);
      const NvEffectGroup& g = kNvEffectGroups[group];
      // The sliders are addressed as consecutive control numbers from the group's first parameter,
      // and group 9 has one fewer. The table column is cleared for all nine rows regardless.
      const int32_t sliders = group == 9 ? 8 : 9;
      for (int32_t i = 0; i < sliders; ++i) SetControlValue(g.parameters[0] + i, 0);
      break;
    }
    case 11: case 12: case 13: case 14: case 15: case 16:
      // Only the intensity is lowered, which is enough to make CurveGroupActive false. The sliders
      // and curve points survive, so raising the intensity again brings the old curve back.
      SetControlValue(kNvEffectGroups[group].parameters[0], -100);
      break;
    case 18: zero({30}); break;
    case 19: zero({121}); break;
    case 20: zero({28}); break;
    case 21: zero({21}); break;
    case 22: zero({70}); break;
    case 23: zero({110}); break;
    case 25: zero({kNvMaskMethod}); break;
    case 26: zero({101, 203, 204, 205, 241}); break;
    default: break;  // 10, 17 and 24 hold nothing a reset clears
  }
  if (group >= 0 && group <= 6) RedrawCurveEditorOnMainPage();
  DoControlAction(ActionPreview);
}

void NoirvaneResetAll(int32_t clearSelection) {
  NoirvaneEnsurePresetArrays();
  SetDialogTitle(NvProduct().title);
  for (int32_t ctl = 1; ctl < kNvSettingControls; ++ctl) {
    if (ctl == 39 || ctl == kNvZoomList) continue;
    const int32_t cls = GetControlClass(ctl);
    if (cls != ClassSlider && cls != ClassComboBox && cls != ClassCheckBox) continue;
    // A default of -1 means the control has none and keeps its value. Controls of other classes,
    // such as buttons, are passed over above.
    const int32_t d = GetControlDefault(ctl);
    if (d != -1) SetControlValue(ctl, d);
  }
  // The events wait until every default is in place, so the handlers see the complete reset state
  // and not a mix of old and new values.
  for (int32_t ctl : {270, 36, 227, 75, 283, kNvMaskMethod}) ChangeEvent(ctl, 0);
  NoirvaneResetCurves(0, 6);
  NoirvaneResetSelectiveTables();
  for (NvPoint& p : gEffectPoints) p = {0, 0};
  // Applying a preset passes 0, so the user's choice in the preset list outlives the reset that
  // comes before it.
  if (clearSelection) SetControlValue(kNvPresetList, -1);
  if (GetControlValue(kBrushOpacity) < 10) SetControlValue(kBrushOpacity, 100);
}

// ---- applying values ------------------------------------------------------------

namespace nvpresets {

void SetPresetControl(int32_t ctl, int32_t value, PresetEvents events) {
  if (gRenderingThumbnails) {
    // Thumbnails need only the cached value, so the real controls, their events and the message
    // queue stay untouched. The index is checked because this path writes straight into the cache.
    if (ctl >= 0 && ctl < kControlCount) gContext.valueCache[ctl] = value;
    return;
  }
  SetControlValue(ctl, value);
  if (GetControlClass(ctl) == ClassButton) SetControlBackColor(ctl, COLORREF(value));
  if (ctl == 279) SetControlTextF(279, "%d", value);
  // The two sources differ: 36 and 125 get an event only from built-in presets, 76 only from
  // files. For 270, 36 and 125 the queue is also emptied before the next value is set.
  if (events == BuiltinEvents) {
    switch (ctl) {
      case 270: case 36: case 125:
        ChangeEvent(ctl, 0);
        PumpMessages();
        break;
      case 1: case 227: case 75: case 283:
        ChangeEvent(ctl, 0);
        break;
      default: break;
    }
  } else if (events == FileEvents) {
    switch (ctl) {
      case 270: case 1: case 76: case 227: case 75: case 283: ChangeEvent(ctl, 0); break;
      default: break;
    }
  }
}

void SetCurvePoints(int32_t curve, const int32_t* pairs, int32_t count) {
  count = std::clamp(count, 0, kNvCurvePoints);
  // This test comes before the first write, so a refused curve keeps both its old points and its
  // old count.
  if (count < 2 || curve < 0 || curve >= kNvCurveCount) return;
  for (int32_t k = 0; k < count; ++k) {
    SetArrayValue(kNvCurveArray, k, 0, curve, std::clamp(pairs[2 * k], 0, kNvCurveMax));
    SetArrayValue(kNvCurveArray, k, 1, curve, std::clamp(pairs[2 * k + 1], 0, kNvCurveMax));
  }
  // Points stay sorted by input, as the editor and the render expect.
  for (int32_t i = 1; i < count; ++i)
    for (int32_t k = i; k > 0 && GetArrayValue(kNvCurveArray, k - 1, 0, curve) > GetArrayValue(kNvCurveArray, k, 0, curve);
         --k)
      for (int32_t j = 0; j < 2; ++j) {
        // Both coordinates are swapped, so a pair stays together. Inputs 0, 100, 50 need one swap
        // to become 0, 50, 100; pairs with equal inputs keep their given order, because the
        // comparison is strict.
        const int32_t a = GetArrayValue(kNvCurveArray, k - 1, j, curve);
        SetArrayValue(kNvCurveArray, k - 1, j, curve, GetArrayValue(kNvCurveArray, k, j, curve));
        SetArrayValue(kNvCurveArray, k, j, curve, a);
      }
  gCurvePointCount[curve] = count;
}

void SetLastPresetTitle(const char* name) { SetDialogTitleF("%s - Last Preset: %s", NvProduct().title, name); }

}  // namespace nvpresets

using namespace nvpresets;

int32_t NoirvaneCategoryOfPreset(int32_t preset) {
  if (preset < 0 || preset >= kNvPresetCount) return -1;
  return kNvPresetCategory[preset];
}

const char* NoirvanePresetName(int32_t preset) {
  const NvProductDescription& p = NvProduct();
  // The limit is the product's own preset count, whereas applying a preset is limited by the size
  // of the table.
  if (preset < 0 || preset >= p.presetCount) return "";
  return p.presetNames[gLanguageOfNames][preset];
}

void NoirvaneLoadPresetTexts(int32_t german) {
  gLanguageOfNames = german == 1 ? 1 : 0;
  int32_t k = 0;
  const NvProductDescription& p = NvProduct();
  // A row whose name contains "None" opens a category. The search uses name list 0 whichever
  // language is shown, so the starts do not depend on translation. With such rows at 0, 12 and 30,
  // categories 0 to 2 start there, and categories without a row are left empty at the end.
  for (int32_t row = 0; row < p.presetCount && k < kNvCategoryCount; ++row)
    if (std::strstr(p.presetNames[0][row], "None")) gCategoryStart[k++] = row;
  while (k < kNvCategoryCount) gCategoryStart[k++] = p.presetCount;
  gCategoryStart[kNvCategoryCount] = p.presetCount;
}

int32_t NoirvaneApplyBuiltinPreset(int32_t preset, int32_t combine) {
  if (preset < 0 || preset >= kNvPresetCount) return 0;
  NoirvaneEnsurePresetArrays();
  // A row holds the group count, then for each group its number, its value count n and n values.
  // The cells 1, 2, 1, 40 mean one group, number 2, with one value: its first parameter becomes
  // 40.
  const int32_t* row = kNvPresetTable[preset];
  const int32_t category = NoirvaneCategoryOfPreset(preset);
  // A count of -1 marks a preset that only clears the settings, even when combining was asked for.
  if (row[0] == -1) {
    if (!gRenderingThumbnails) NoirvaneResetAll(0);
    return 1;
  }
  // Mask presets always add to the current settings.
  if (!gRenderingThumbnails && !combine && category != 21) NoirvaneResetAll(0);

  int32_t at = 1, firstGroup = -1;
  for (int32_t r = 0; r < row[0]; ++r) {
    // The table is checked by its generator; the bounds here keep a damaged build from reading past a row.
    if (at + 2 > kNvPresetRowCells) break;
    const int32_t g = row[at], n = row[at + 1];
    const int32_t* values = row + at + 2;
    // The position moves to the end of this group before the test below, so that test covers all n
    // values and no cell past the row is read.
    at += 2 + n;
    if (g < 0 || g >= kNvEffectGroupCount || n < 0 || at > kNvPresetRowCells) break;
    if (firstGroup < 0) firstGroup = g;
    const NvEffectGroup& group = kNvEffectGroups[g];
    if (!gRenderingThumbnails) {
      if (g == 11 && n > 4 && values[3] != values[4] && GetControlValue(kGamutCheck)) {
        ChangeEvent(kGamutCheck, SetControlValue(kGamutCheck, 0));
      }
      if (g >= 7 && g <= 10) {
        // The ranges and column 4 are shared by the groups 7 to 10, so each starts from the
        // defaults; its own surplus values are written over them further down.
        NoirvaneResetHueRanges();
        FireEvent(13, EventRefresh, 0);
        for (int32_t k = 0; k < 7; ++k) SetArrayValue(kNvSelectiveArray, k, 4, 0, 50);
        SetControlValue(97, 0);
        SetControlValue(40, 0);
      }
    }
    int32_t i = 0;
    for (; i < n && i < group.parameterCount; ++i) {
      const int32_t ctl = group.parameters[i];
      // A kept value still uses up its position, so the values after it stay matched to their
      // parameters.
      if (values[i] == kNvPresetKeep) continue;
      SetPresetControl(ctl, values[i], BuiltinEvents);
      if (g >= 7 && g <= 9) {
        // The per-colour sliders mirror array 21: row i of the group's column.
        if (i < 8) SetArrayValue(kNvSelectiveArray, i, g - 7, 0, values[i]);
        FireEvent(ctl, EventValueChanged, 0);
      }
    }
    // Whatever exceeds the group's parameters is extra data. A curve group with five parameters
    // and n = 11 leaves six values, which make three points.
    const int32_t* extra = values + i;
    const int32_t remaining = n - i;
    if (g >= 11 && g <= 17) {
      SetCurvePoints(g - 11, extra, remaining / 2);
    } else if (g >= 7 && g <= 10) {
      for (int32_t k = 0; k < remaining && k < 9; ++k) SetArrayValue(kNvSelectiveArray, k, 4, 0, extra[k]);
    } else if (g == 5 && remaining >= 2) {
      gEffectPoints[0] = {extra[0], extra[1]};
    }
  }
  // The title, the combos and the shown page belong to the dialog, so a thumbnail stops here.
  if (gRenderingThumbnails) return 1;

  RedrawCurveEditorOnMainPage();
  const char* name = NoirvanePresetName(preset);
  const int32_t mode = GetControlValue(kNvModeCombo);
  // Category 3 uses the first of these combos and category 14 the twelfth. The item is found by
  // its text, and a name that is not listed leaves the combo as it was.
  if (mode != NvPhotographyMode && category >= 3 && category <= 14) {
    // The category's own combo shows the preset.
    const int32_t combo = kNvFirstEasyCombo + category - 3;
    char text[1024];
    for (int32_t item = 0, count = GetItemCount(combo); item < count; ++item)
      if (GetItemText(combo, item, text) && std::strcmp(text, name) == 0) {
        SetControlValue(combo, item);
        break;
      }
  }
  // This follows the reset, which put the plain product title back.
  SetLastPresetTitle(name);
  if (mode == NvAdvancedPlusMode && firstGroup >= 0) NoirvaneShowEffectGroup(firstGroup, 0);
  return 1;
}
