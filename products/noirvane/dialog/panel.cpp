// The preset panel (the preset list widened over the preview and back, the
// collapsed preset groups), the effect page of the eyedropper's target and the
// page switch of an effect group.
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "framework/Dialog.h"
#include "framework/Preview.h"
#include "framework/Skins.h"

#include <algorithm>

int32_t gNvPresetGroupStates[22];

namespace {

constexpr int32_t kPreviewFrame = 391;
constexpr int32_t kFitZoomIndex = 26;
constexpr int32_t kXpVersionCode = 9;

bool VistaThemes() { return AreThemesActive() && GetWindowsVersion() >= kVistaVersionCode; }

void SetWithChange(int32_t ctl, int32_t value) {
  const int32_t old = SetControlValue(ctl, value);
  FireEvent(ctl, EventChange, old);
}

}  // namespace

void NoirvaneToggleSidePanel(int32_t widen, int32_t marker) {
  const int32_t top = GetTopIndex(kNvPresetList);
  const int32_t tabX = GetControlPosition(kNvMainTab, 0), tabW = GetControlPosition(kNvMainTab, 2);
  const int32_t previewX = GetControlPosition(kCtlPreview, 0), previewH = GetControlPosition(kCtlPreview, 3);
  if (widen == 1) {
    const int32_t half = GetDialogClientWidth() / 2;
    const int32_t d = GetControlPosition(kNvPresetList, 2) - half + 16;
    SetControlPosition(kCtlPreview, -1, -1, GetControlPosition(kCtlPreview, 2) + d, previewH);
    SetControlPosition(kPreviewFrame, -1, -1, GetControlPosition(kPreviewFrame, 2), -1);
    SetPreviewFrameOff(1);
    SetControlPosition(kNvPresetList, GetControlPosition(kNvPresetList, 0) + d, -1, half - 16, -1);
    SetControlImage(kNvSidePanelArrow, "arrow_right.bmp", 66);
  } else {
    SetControlPosition(kNvPresetList, tabX + 4, -1, tabW - 9, -1);
    SetPreviewFrameOff(0);
    SetControlPosition(kCtlPreview, -1, -1, tabX - previewX - 8, previewH);
    SetControlImage(kNvSidePanelArrow, "arrow_left.bmp", 66);
    if (gParams->skinApplied && gParams->skinPaletteIndex > 0 && gDialogWindow) InvalidatePreview(gDialogWindow);
  }
  if (GetListViewMode(kNvPresetList) == 0) {
    PumpMessages();
    SetTopIndex(kNvPresetList, top);
  }
  ZoomPreview(gContext.zoom, gContext.enlargement);
  if (!VistaThemes()) {
    const int32_t state = GetControlState(kNvPresetList);
    SetControlState(kNvPresetList, 0);
    SetControlState(kNvPresetList, state);
    FireEvent(kNvCategoryFilter, EventChange, 0);
    if (HWND list = gParams->controls[kNvPresetList].window) SendMessageA(list, LVM_SCROLL, 30, 0);
  }
  if (marker != kNvNoRerenderMarker) {
    PumpMessages();
    if (GetControlValue(kNvZoomList) == kFitZoomIndex) FireEvent(kNvZoomList, EventChange, 0);
    else if (GetControlValue(kNvSidePanelArrow) != 1) DoControlAction(ActionPreview);
  }
  RedrawControl(kNvSidePanelArrow, 0);
}

void NoirvaneSavePresetGroupStates() {
  if (GetItemCount(kNvPresetList) <= 0 || !AreThemesActive() || GetWindowsVersion() < kXpVersionCode) return;
  for (int32_t g = 0; g < 22; ++g) {
    const int32_t s = GetListGroupState(kNvPresetList, g);
    gNvPresetGroupStates[g] = s <= 1 ? s : 1;
  }
}

int32_t NoirvaneEyedropperGroup(int32_t target) {
  if (target == 15) return 19;                  // glow
  if (target >= 17 && target <= 19) return 25;  // the three mask eyedroppers
  if (target >= 4 && target <= 13) return target + 3;
  return target;
}

void NoirvaneShowEyedropperGroup() {
  const int32_t group = NoirvaneEyedropperGroup(GetControlValue(kNvEyedropperTool));
  if (group == 25 && GetControlValue(kNvMaskMethod) != 2) {
    SetControlValue(kNvMaskMethod, 2);  // the tonal mask, which the mask eyedroppers edit
    FireEvent(kNvMaskMethod, EventChange, 0);
  }
  NoirvaneShowEffectGroup(group, 1);
}

NvGroupPage NoirvaneEffectGroupPage(int32_t group) {
  if (group < 0 || group >= kNvEffectGroupCount) return {-1, -1, -1, -1, -1};
  const NvEffectGroup& g = kNvEffectGroups[group];
  return {g.tabSheet, g.pageControl, g.pageSheet, g.secondControl, g.secondSheet};
}

namespace {

constexpr int32_t kNvEffectChooser = 303, kNvPreviousGroup = 305, kNvNextGroup = 306;
constexpr int32_t kColourLayout[] = {150, 151, 152, 153, 154, 155, 156, 157, 158, 60, 61, 62, 63};

// Rows of the effect chooser 303: the groups with a separator row before
// groups 7, 11, 18 and 24; the two empty groups have none.
int32_t ChooserRow(int32_t group) {
  if (group < 0 || group >= kNvEffectGroupCount || group == 10 || group == 17) return -1;
  return group < 7 ? group : group < 24 ? group + 1 : group + 2;
}

// Every control of a group's Advanced+ page: its parameters, then the controls
// that go with its page.
template <typename F>
void ForGroupControls(const NvEffectGroup& g, F&& f) {
  for (int32_t i = 0; i < g.parameterCount; ++i) f(int32_t(g.parameters[i]));
  for (int32_t i = 0; i < g.pageControlCount; ++i) f(int32_t(g.pageControls[i]));
}

// Advanced+ mode: the group's controls come onto page 1 of tab 310, moved up
// under the chooser when their page holds a second group.
void ShowGroupOnAdjustPage(int32_t group, int32_t select) {
  NoirvaneRestoreHomeLayout();
  if (select == 1 && GetControlValue(kNvMainTab) == 0) SetWithChange(kNvMainTab, 1);
  if (group < 0 || group >= kNvEffectGroupCount) return;
  const NvEffectGroup& g = kNvEffectGroups[group];
  const int32_t row = ChooserRow(group);
  if (row >= 0 && GetControlValue(kNvEffectChooser) != row) SetControlValue(kNvEffectChooser, row);
  if (g.sharesPage) {
    int32_t top = 65535;
    for (int32_t i = 0; i < g.parameterCount; ++i) top = std::min(top, GetControlPosition(g.parameters[i], 1));
    const int32_t d = GetControlPosition(kNvEffectChooser, 1) - top + 16;
    ForGroupControls(g, [d](int32_t ctl) { SetControlPosition(ctl, -1, GetControlPosition(ctl, 1) + d, -1, -1); });
  }
  if (group >= 7 && group <= 10) {
    // The colour layout of the Select sheet sits below the chooser's row.
    for (int32_t ctl : kColourLayout) SetControlPosition(ctl, -1, GetControlHomePosition(ctl, 1) + 14, -1, -1);
  }
  ForGroupControls(g, [](int32_t ctl) { SetControlTab(ctl, kNvMainTab, 1); });
  if (g.pageControl >= 0) SetControlValue(g.pageControl, g.pageSheet);
  if (g.secondControl >= 0) SetControlValue(g.secondControl, g.secondSheet);
  if (g.pageControl == kNvMainPages) {
    PumpMessages();
    FireEvent(kNvCurveEditor, EventDraw, 0);
  }
  // The group's own layout rules run for what is now shown.
  const int32_t layoutControl = group == 0 ? 270 : group == 6 ? 227 : group == 18 ? 75 : group == 25 ? kNvMaskMethod
                                : group >= 7 && group <= 10 ? 358 : -1;
  if (layoutControl >= 0) FireEvent(layoutControl, EventChange, 0);
}

}  // namespace

void NoirvaneRestoreHomeLayout() {
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
    if (ctl == kNvEffectChooser || ctl == kNvPreviousGroup || ctl == kNvNextGroup) continue;
    if (!gParams->controls[ctl].created || GetControlTab(ctl, 0) != kNvMainTab || GetControlTab(ctl, 1) != 1) continue;
    const int32_t owner = GetControlHomeTab(ctl, 0);
    if (owner <= 0) continue;  // no home recorded
    SetControlTab(ctl, owner, GetControlHomeTab(ctl, 1));
    SetControlPosition(ctl, -1, GetControlHomePosition(ctl, 1), -1, -1);
  }
  // The Select sheet's colour layout, lowered for the selective groups, comes back too.
  for (int32_t ctl : kColourLayout)
    if (GetControlPosition(ctl, 1) != GetControlHomePosition(ctl, 1))
      SetControlPosition(ctl, -1, GetControlHomePosition(ctl, 1), -1, -1);
}

void NoirvaneShowEffectGroup(int32_t group, int32_t select) {
  const int32_t mode = GetControlValue(kNvModeCombo);
  if (mode != NvAdvancedMode && mode != NvAdvancedPlusMode) SetWithChange(kNvModeCombo, NvAdvancedPlusMode);
  if (GetControlValue(kNvModeCombo) == NvAdvancedPlusMode) {
    ShowGroupOnAdjustPage(group, select);
    return;
  }
  const NvGroupPage page = NoirvaneEffectGroupPage(group);
  if (select != 1 || page.tabSheet < 0) return;
  SetWithChange(kNvMainTab, page.tabSheet);
  SetWithChange(page.pageControl, page.pageSheet);
  if (page.secondControl >= 0) SetControlValue(page.secondControl, page.secondSheet);
  if (GetControlValue(kNvMainTab) == 3) {
    PumpMessages();
    FireEvent(kNvCurveEditor, EventDraw, 0);
  }
}
