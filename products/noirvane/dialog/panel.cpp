// The preset panel (the preset list widened over the preview and back, the
// collapsed preset groups), the effect page of the eyedropper's target and the
// page switch of an effect group.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "framework/Dialog.h"
#include "framework/Preview.h"
#include "framework/Skins.h"

#include <algorithm>

// Trades width between the preview and the preset list, and brings an effect group's controls into
// view. An eyedropper request is turned from target to group number, then to a page, and each page
// control on the way is set and its change event fired. Control values are read again after such
// events, since a handler may have changed them. The group states are refreshed when
// NoirvaneSavePreviewSets runs, before it stores its rows.
int32_t gNvPresetGroupStates[22];

namespace {

constexpr int32_t kPreviewFrame = 391;
constexpr int32_t kFitZoomIndex = 26;
constexpr int32_t kXpVersionCode = 9;

bool VistaThemes() { return AreThemesActive() && GetWindowsVersion() >= kVistaVersionCode; }

// The event fires even when the value stays the same; handlers get the former value that
// SetControlValue returned.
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
    // With a client width of 600 and a list 200 wide, half is 300 and d is -84: the preview loses
    // 84, and the list starts 84 further left at width 284, so its right edge stays put. Widening
    // again gives d = 0.
    const int32_t d = GetControlPosition(kNvPresetList, 2) - half + 16;
    SetControlPosition(kCtlPreview, -1, -1, GetControlPosition(kCtlPreview, 2) + d, previewH);
    SetControlPosition(kPreviewFrame, -1, -1, GetControlPosition(kPreviewFrame, 2), -1);
    SetPreviewFrameOff(1);
    SetControlPosition(kNvPresetList, GetControlPosition(kNvPresetList, 0) + d, -1, half - 16, -1);
    SetControlImage(kNvSidePanelArrow, "arrow_right.bmp", 66);
  } else {
    // The way back is worked out from the main tab's place, so nothing has to be remembered from
    // the widening.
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
    // A fitted zoom depends on the preview's new width, so the zoom list's own handler runs
    // instead of a plain preview action.
    if (GetControlValue(kNvZoomList) == kFitZoomIndex) FireEvent(kNvZoomList, EventChange, 0);
    else if (GetControlValue(kNvSidePanelArrow) != 1) DoControlAction(ActionPreview);
  }
  RedrawControl(kNvSidePanelArrow, 0);
}

void NoirvaneSavePresetGroupStates() {
  // Leaving early keeps the states saved before.
  if (GetItemCount(kNvPresetList) <= 0 || !AreThemesActive() || GetWindowsVersion() < kXpVersionCode) return;
  for (int32_t g = 0; g < 22; ++g) {
    const int32_t s = GetListGroupState(kNvPresetList, g);
    // Values above 1 are stored as 1, so 9 becomes 1; 0, 1 and negative results pass unchanged.
    gNvPresetGroupStates[g] = s <= 1 ? s : 1;
  }
}

int32_t NoirvaneEyedropperGroup(int32_t target) {
  if (target == 15) return 19;                  // glow
  if (target >= 17 && target <= 19) return 25;  // the three mask eyedroppers
  // Target 4 gives group 7 and target 13 gives group 16; targets outside the listed ranges are
  // their own group.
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
  // A group out of range yields -1 throughout, which NoirvaneShowEffectGroup recognises by
  // tabSheet.
  if (group < 0 || group >= kNvEffectGroupCount) return {-1, -1, -1, -1, -1};
  const NvEffectGroup& g = NvProduct().groups[group];
  return {g.tabSheet, g.pageControl, g.pageSheet, g.secondControl, g.secondSheet};
}

void NoirvaneShowEffectGroup(int32_t group, int32_t select) {
  const int32_t mode = GetControlValue(kNvModeCombo);
  if (mode != NvAdvancedMode && mode != NvAdvancedPlusMode) SetWithChange(kNvModeCombo, NvAdvancedPlusMode);
  if (GetControlValue(kNvModeCombo) == NvAdvancedPlusMode) {
    // The group shown before goes back to its home page first, or its controls would stay on page
    // one beside the new ones.
    NoirvaneRestoreHomeLayout();
    if (select == 1 && GetControlValue(kNvMainTab) == 0) SetWithChange(kNvMainTab, 1);
    NoirvaneShowGroupOnPageOne(group);
    return;
  }
  const NvGroupPage page = NoirvaneEffectGroupPage(group);
  // In Advanced mode nothing moves unless select is 1.
  if (select != 1 || page.tabSheet < 0) return;
  SetWithChange(kNvMainTab, page.tabSheet);
  SetWithChange(page.pageControl, page.pageSheet);
  if (page.secondControl >= 0) SetControlValue(page.secondControl, page.secondSheet);
  if (GetControlValue(kNvMainTab) == 3) {
    PumpMessages();
    FireEvent(kNvCurveEditor, EventDraw, 0);
  }
}
