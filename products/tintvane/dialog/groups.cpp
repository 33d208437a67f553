// Tintvane's effect groups: the pages they live on, lending their controls to
// the Preset sheet and back, their active flags and their resets.
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Arrays.h"

#include <algorithm>
#include <iterator>

// Ties each effect group number, an index into kTvEffectGroups, to its dialog page, its controls
// and its on/off test. Showing a group sets the mode, tab and page controls that
// TintvaneCurrentGroup reads back in the other direction. Lending moves a group's controls to the
// Preset sheet, and this variable records what is there, so placing and hiding must come in pairs.
// The active test and the reset depend on the same control lists: a reset must write exactly the
// values that GroupActive counts as off.
int32_t gTintvanePlacedGroup = -2;

namespace {

constexpr int32_t kPresetSheet = 0;
constexpr int32_t kMainSheet = 1;
constexpr int32_t kTonalMethod = 2;
constexpr int32_t kLinearMethod = 3;
constexpr uint32_t kAnchorsLent = 10;  // right and bottom: the block follows the dialog's lower edge
constexpr uint32_t kAnchorsHome = 6;   // right and top

const NvEffectGroup& Group(int32_t g) { return kTvEffectGroups[g]; }

// How many of a group's controls are lent: its panel size, at most its list.
int32_t LentCount(int32_t g) { return std::min<int32_t>(kTvPanelSizes[g], Group(g).parameterCount); }

// The value is stored before the event goes out, so a handler that reads the control sees the new
// one. The event is sent even if the value was already set.
void SetWithChange(int32_t ctl, int32_t value, int32_t previous) {
  SetControlValue(ctl, value);
  FireEvent(ctl, EventChange, previous);
}

void Lend(int32_t ctl, int32_t top, int32_t bottom) {
  SetControlAnchors(ctl, kAnchorsLent);
  SetControlTab(ctl, kTvMainTab, kPresetSheet);
  // Moves the control by top - bottom, which keeps the spacing inside the block. With top 315 and
  // bottom 200, a control at 150 goes to 315 - (200 - 150) = 265. The shift starts from the
  // current position, so the control must be at its home place when it is lent.
  SetControlPosition(ctl, -1, top - (bottom - GetControlPosition(ctl, 1)), -1, -1);
  // A combo box's list is drawn again at its new place.
  if (GetControlClass(ctl) == ClassComboBox) {
    const int32_t state = GetControlState(ctl);
    SetControlState(ctl, state & ~1);
    SetControlState(ctl, state);
  }
}

void TakeBack(int32_t ctl) {
  SetControlAnchors(ctl, kAnchorsHome);
  SetControlTab(ctl, GetControlHomeTab(ctl, 0), GetControlHomeTab(ctl, 1));
  // Only the vertical place is restored, because Lend changes no other coordinate.
  SetControlPosition(ctl, -1, GetControlHomePosition(ctl, 1), -1, -1);
}

// Curve k counts as unchanged while its first point is (0, 0) and its second is (kNvCurveMax,
// kNvCurveMax). Without the array, no curve counts as changed.
bool CurveChanged(int32_t k) {
  if (!GetArrayPointer(kNvCurveArray)) return false;
  return GetArrayValue(kNvCurveArray, 0, 0, k) != 0 || GetArrayValue(kNvCurveArray, 0, 1, k) != 0 ||
         GetArrayValue(kNvCurveArray, 1, 0, k) != kNvCurveMax || GetArrayValue(kNvCurveArray, 1, 1, k) != kNvCurveMax;
}

bool AnyNonZero(std::initializer_list<int32_t> controls) {
  return std::any_of(controls.begin(), controls.end(), [](int32_t c) { return GetControlValue(c) != 0; });
}

// The Main groups: the Intensity control first, then the amounts that make the group do something.
struct MainGroup {
  int32_t intensity;
  int32_t amounts[4];
};
// The index is the group number 0 to 6, and GroupActive also uses it as the curve number.
constexpr MainGroup kMainGroups[7] = {{19, {20, 25, 26, 22}},     {44, {45, 46, 48, 79}},     {43, {59, 80, 88, 130}},
                                      {245, {246, 247, 248, 250}}, {251, {252, 253, 254, 256}}, {257, {258, 259, 260, 262}},
                                      {81, {82, 83, 133, 58}}};

bool SelectiveColumnSet(int32_t column) {
  if (!GetArrayPointer(kNvSelectiveArray)) return false;
  for (int32_t row = 0; row < 9; ++row)
    if (GetArrayValue(kNvSelectiveArray, row, column, 0) != 0) return true;
  return false;
}

bool GroupActive(int32_t g) {
  if (g <= 6) {
    const MainGroup& m = kMainGroups[g];
    // Intensity at -100 switches the group off whatever its amounts and curve hold. Group 0 with
    // control 19 at -100 is inactive even if control 20 is 30.
    if (GetControlValue(m.intensity) <= -100) return false;
    return std::any_of(std::begin(m.amounts), std::end(m.amounts), [](int32_t c) { return GetControlValue(c) != 0; }) ||
           CurveChanged(g);
  }
  switch (g) {
    // Groups 7 to 10 share one table and own columns 0 to 3 of it; one non-zero value in the nine
    // rows is enough.
    case 7: case 8: case 9: case 10: return SelectiveColumnSet(g - 7);
    case 11: return AnyNonZero({132, 34});
    case 12: return AnyNonZero({54});
    case 13: return AnyNonZero({24, 42, 286, 56});
    case 14: return AnyNonZero({50});
    case 16: return AnyNonZero({77});
    case 17: return AnyNonZero({184, 185});
    case 18: return AnyNonZero({30});
    case 19: return AnyNonZero({121});
    case 20: return AnyNonZero({28});
    case 21: return AnyNonZero({21});
    case 22: return AnyNonZero({70});
    case 23: return AnyNonZero({110});
    case 25: return AnyNonZero({1});
    case 26: return AnyNonZero({101, 203, 204, 205, 241});
    default: return false;  // 15 and 24 are never active
  }
}

// The controls a reset sets to 0 (the Main groups' Intensity goes to -100 instead).
void ZeroControls(std::initializer_list<int32_t> controls) {
  // These lists must match the ones in GroupActive; a control missing here would leave its group
  // active after a reset.
  for (int32_t c : controls) SetControlValue(c, 0);
}

}  // namespace

int32_t TintvaneCurrentGroup(int32_t mode, int32_t control) {
  if (mode == TvQuickEditMode) {
    // In Quick Edit mode button 160 stands for group 0; for any other button, sheet 0 to 3 of
    // control 353 gives group 7 to 10.
    if (control == 160) return 0;
    const int32_t sheet = GetControlValue(353);
    return sheet >= 0 && sheet <= 3 ? 7 + sheet : -1;
  }
  if (mode != TvAdvancedMode) return -1;
  const int32_t tab = GetControlValue(kTvMainTab);
  if (tab < 1) return -1;
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
    const NvEffectGroup& e = Group(g);
    if (e.tabSheet != tab || GetControlValue(e.pageControl) != e.pageSheet) continue;
    // A negative secondControl means that tab and page alone identify the group. Otherwise the
    // second control must match too, and the first match in table order wins.
    if (e.secondControl < 0 || GetControlValue(e.secondControl) == e.secondSheet) return g;
  }
  return -1;
}

void TintvaneShowEffectGroup(int32_t group, int32_t apply) {
  if (group < 0 || group >= kNvEffectGroupCount) return;
  const int32_t mode = GetControlValue(kTvModeCombo);
  if (mode != TvAdvancedMode) SetWithChange(kTvModeCombo, TvAdvancedMode, mode);
  if (!apply) return;
  const NvEffectGroup& e = Group(group);
  SetWithChange(kTvMainTab, e.tabSheet, 0);
  SetWithChange(e.pageControl, e.pageSheet, 0);
  // The second control is set without a change event, unlike the tab and the page.
  if (e.secondControl >= 0) SetControlValue(e.secondControl, e.secondSheet);
  if (GetControlValue(kTvMainTab) == kMainSheet) {
    // Waiting messages are handled first, so the curve editor is drawn after them.
    PumpMessages();
    FireEvent(kTvCurveEditor, EventDraw, 0);
  }
}

int32_t TintvaneEyedropperGroup(int32_t target) {
  if (target >= 1 && target <= 7) return target - 1;
  // The menu's separators open gaps in the numbering: target 7 is group 6, 8 gives -1, and 9 is
  // group 7.
  if (target >= 9 && target <= 12) return target - 2;
  if (target == 14) return 19;
  if (target >= 16 && target <= 18) return 25;
  return -1;
}

void TintvaneShowEyedropperGroup() {
  const int32_t target = GetControlValue(kTvEyedropperTool);
  const int32_t group = TintvaneEyedropperGroup(target);
  // A value the menu never sets opens nothing.
  if (group < 0) return;
  // Group 25 is shown with the mask method set to kTonalMethod, so another method is replaced
  // before the page opens.
  if (group == 25) {
    const int32_t method = GetControlValue(kTvMaskMethod);
    if (method != kTonalMethod) SetWithChange(kTvMaskMethod, kTonalMethod, 0);
  }
  NoirvaneSelectCurvePage();
  TintvaneShowEffectGroup(group, 1);
}

void TintvanePlaceGroupControls(int32_t group, int32_t bottom) {
  const int32_t top = GetControlPosition(kTvMainTab, 1) + GetControlPosition(kTvMainTab, 3) - 5;
  if (group == -1) {
    Lend(kTvFadeIntensity, top, bottom);
    gTintvanePlacedGroup = -1;
    return;
  }
  if (group < 0 || group >= kNvEffectGroupCount) return;
  const NvEffectGroup& e = Group(group);
  for (int32_t i = 0; i < LentCount(group); ++i) Lend(e.parameters[i], top, bottom);
  gTintvanePlacedGroup = group;
}

void TintvaneHideGroupControls(int32_t group) {
  // With nothing placed this does nothing, so a second call is harmless. Otherwise pass the group
  // that was placed: only the argument's controls are taken back, while the record is cleared in
  // any case.
  if (gTintvanePlacedGroup == -2) return;
  if (group == -1) {
    TakeBack(kTvFadeIntensity);
  } else if (group >= 0 && group < kNvEffectGroupCount) {
    const NvEffectGroup& e = Group(group);
    for (int32_t i = 0; i < LentCount(group); ++i) TakeBack(e.parameters[i]);
  }
  gTintvanePlacedGroup = -2;
}

int32_t TintvaneActiveGroups() {
  int32_t count = 0;
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
    gGroupActive[g] = GroupActive(g) ? 1 : 0;
    count += gGroupActive[g];
  }
  return count;
}

int32_t TintvaneResetGroup(int32_t group) {
  if (group >= 0 && group <= 6) {
    // Amounts and curve stay as they are; -100 alone makes GroupActive report the group as off.
    SetControlValue(kMainGroups[group].intensity, -100);
    if (GetControlValue(kTvMainTab) == kMainSheet) FireEvent(kTvCurveEditor, EventDraw, 0);
  } else if (group >= 7 && group <= 10) {
    if (GetArrayPointer(kNvSelectiveArray))
      for (int32_t row = 0; row < 9; ++row) SetArrayValue(kNvSelectiveArray, row, group - 7, 0, 0);
    const NvEffectGroup& e = Group(group);
    // Every control of the group, the Intensity (97) and Tolerance (40) it shares
    // with the other three selective groups among them.
    for (int32_t i = 0; i < e.parameterCount; ++i) SetControlValue(e.parameters[i], 0);
  } else {
    switch (group) {
      case 11: ZeroControls({132, 34}); break;
      case 12: ZeroControls({54}); break;
      case 13: ZeroControls({24, 42, 286, 56}); break;
      case 14: ZeroControls({50}); break;
      case 16: ZeroControls({77}); break;
      case 17: ZeroControls({184, 185}); break;
      case 18: ZeroControls({30}); break;
      case 19: ZeroControls({121}); break;
      case 20: ZeroControls({28}); break;
      case 21: ZeroControls({21}); break;
      case 22: ZeroControls({70}); break;
      case 23: ZeroControls({110}); break;
      case 25: ZeroControls({1}); break;
      case 26: ZeroControls({101, 203, 204, 205, 241}); break;
      default: break;  // 15 and 24: nothing to switch off
    }
  }
  return DoControlAction(ActionPreview);
}

void TintvaneResetAll(int32_t deselectPreset) {
  // Both are read before the loop below, which can change controls 47 and 36; their events are
  // sent later only if they were on.
  const bool hueJoined = GetControlValue(47) != 0, saturationJoined = GetControlValue(36) != 0;
  SetDialogTitle(kTintvaneTitle);
  // Starting at 1 leaves out the mode combo, control 0. Classes other than slider, combo box and
  // check box are skipped, as are controls whose default is -1.
  for (int32_t ctl = 1; ctl < 310; ++ctl) {
    if (ctl == 39 || ctl == kTvZoomList) continue;
    const int32_t cls = GetControlClass(ctl);
    if (cls != ClassSlider && cls != ClassComboBox && cls != ClassCheckBox) continue;
    const int32_t value = GetControlDefault(ctl);
    if (value != -1) SetControlValue(ctl, value);
  }
  // The loop only stores values, so these combos get their change events afterwards, when all the
  // defaults are in place.
  for (int32_t combo : {270, 227, 75, 283, 1}) FireEvent(combo, EventChange, GetControlValue(combo));
  NoirvaneResetCurves(0, 6);
  NoirvaneResetSelectiveTables();
  if (hueJoined) FireEvent(47, EventChange, 0);
  if (saturationJoined) FireEvent(36, EventChange, 0);
  for (int32_t i = 0; i < 6; ++i) gEffectCentreX[i] = gEffectCentreY[i] = 0;
  if (deselectPreset) SetControlValue(kTvPresetList, -1);
  // Control 347 lies outside the loop's range and is kept unless it is below 10: 9 becomes 100, 10
  // stays.
  if (GetControlValue(347) < 10) SetControlValue(347, 100);
}
