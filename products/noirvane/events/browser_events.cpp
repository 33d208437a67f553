// Events of the preset browser and the effect pages: the preset list, the
// category filter and its expand button, the Photography combos, the effect
// combo of Advanced+ with its buttons, the effect menu buttons and the timer
// that renders the thumbnails.
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "framework/Skins.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kExpandButton = kNvCollapseButton;
constexpr int32_t kCombineBox = 351;
constexpr int32_t kPreviousGroup = 305, kNextGroup = 306;
constexpr int32_t kThumbnailTimer = kNvThumbnailTimer;
constexpr int32_t kHueBar = 67, kHueBarCaption = 240;

// A separator row moves on in the direction the value came from.
int32_t SkipSeparator(int32_t ctl, bool separator, int32_t v, int32_t previous) {
  if (!separator) return v;
  const int32_t to = previous == v + 1 ? v - 1 : v + 1;
  SetControlValue(ctl, to);
  return to;
}

bool IsGroupListSeparator(int32_t row) { return row == 7 || row == 11 || row == 18 || row == 25; }

void ApplyListChoice() {
  const int32_t row = GetControlValue(kNvPresetList);
  if (row < 0) return;
  const int32_t combine = GetPhysicalKeyState(VK_CONTROL) < 0 || GetControlValue(kCombineBox) ? 1 : 0;
  const int32_t p = NoirvanePresetFromListIndex();
  const bool easy = GetControlValue(kNvModeCombo) == NvEasyMode;
  if (p < 0) {
    if (!NoirvaneApplyOwnPreset(row - 1, combine)) return;
    if (easy) NoirvaneShowPresetGroupPanel(0);
  } else {
    NoirvaneApplyBuiltinPreset(p, combine);
    // Saving proposes the preset's name.
    std::snprintf(gPresetName, sizeof gPresetName, "%s", NoirvanePresetName(p));
    if (easy) NoirvaneShowPresetGroupPanel(p);
  }
  DoControlAction(ActionPreview);
}

void RenderThumbnailsOnTimer() {
  SetControlTimer(kThumbnailTimer, 0, 0);
  const int32_t mode = GetControlValue(kNvModeCombo);
  if (mode == NvQuickEditMode || mode == NvPhotographyMode) return;
  if (!gDialogWindow || GetImageList(gSampleThumbnails) || GetListViewMode(kNvPresetList) != 0) return;
#if !VM_PLUGIN_BUILD
  // An open image whose preview is not up yet: asked again a little later, for a few seconds.
  static int32_t waits = 0;
  if (!NoirvaneThumbnailImageReady() && GetArrayPointer(kArrayFullSource) && waits < 25) {
    ++waits;
    SetControlTimer(kThumbnailTimer, 200, 1);
    return;
  }
  waits = 0;
#endif
  HCURSOR cursor = GetCursor();
  PumpMessages();
  SetCursor(LoadCursor(nullptr, MAKEINTRESOURCE(32650)));
  NoirvaneRenderThumbnails(kNvPresetList, gThumbnailSize, gThumbnailSize, gThumbnailView,
                           GetControlValue(kNvCategoryFilter), 0);
  SetCursor(cursor);
  if (!AreThemesActive())
    if (HWND list = gParams->controls[kNvPresetList].window) SendMessageA(list, LVM_SCROLL, 30, 0);
}

}  // namespace

int32_t NoirvaneBrowserEvent(int32_t control, int32_t eventCode, int32_t previous) {
  if (eventCode == EventTimer) {
    if (control != kThumbnailTimer) return -1;
    RenderThumbnailsOnTimer();
    return 0;
  }
#if !VM_PLUGIN_BUILD
  // The shell opened another image: thumbnails of the user's image follow it.
  // Not consumed, the brush cursor follows it too.
  if (eventCode == EventRefresh && control == 10) NoirvaneRenewImageThumbnails();
#endif
  if (eventCode == EventDraw && control == kHueBar) {
    NoirvaneDrawHueBar(kHueBar, uint32_t(GetControlTextColor(kHueBarCaption)));
    return 1;
  }
  if (eventCode != EventChange) return -1;
  if (control == kNvPresetList) {
    ApplyListChoice();
    return 1;
  }
  if (control == kNvCategoryFilter) {
    const int32_t v = GetControlValue(control);
    SkipSeparator(control, v == 1 || v == 5 || v == 18, v, previous);
    if (previous == 0 && GetControlValue(control) != 0) NoirvaneSavePresetGroupStates();
    NoirvaneFillPresetList(kNvPresetList);
    const int32_t category = NoirvaneCategoryFromList();
    SetControlState(kExpandButton, category < 0 ? -1 : 1);
    // "Show All" has no first preset of its own: the plain list stays.
    if (GetControlValue(kNvModeCombo) == NvEasyMode && category >= 0)
      NoirvaneShowPresetGroupPanel(std::min(gCategoryStart[category] + 1, kNvPresetCount - 1));
    return 1;
  }
  if (control == kExpandButton) {
    char text[8] = {};
    if (HWND w = gParams->controls[control].window) GetWindowTextA(w, text, sizeof text);
    const bool collapse = std::strcmp(text, "-") == 0;
    for (int32_t g = 0; g < 22; ++g) SetListGroupState(kNvPresetList, g, collapse ? 1u : 0u);
    SetControlText(control, collapse ? "+" : "-");
    SetControlState(kNvPresetList, 0);
    SetControlState(kNvPresetList, -1);
    return 1;
  }
  if (control >= kNvFirstEasyCombo && control < kNvFirstEasyCombo + 12) {
    const int32_t i = control - kNvFirstEasyCombo;
    int32_t v = GetControlValue(control);
    if (NoirvaneComboRowPreset(i, v) < 0 && v >= 0) v = SkipSeparator(control, true, v, previous);
    const int32_t preset = NoirvaneComboRowPreset(i, v);
    if (preset >= 0) {
      NoirvaneApplyBuiltinPreset(preset, 1);
      DoControlAction(ActionPreview);
    }
    return 1;
  }
  if (control == kNvGroupList) {
    const int32_t v = GetControlValue(control);
    SkipSeparator(control, IsGroupListSeparator(v), v, previous);
    NoirvaneShowEffectGroup(NoirvaneSkipListSeparators(GetControlValue(control), 0), 0);
    return 1;
  }
  if (control == kPreviousGroup || control == kNextGroup) {
    const int32_t v = GetControlValue(kNvGroupList);
    int32_t to = v;
    if (control == kPreviousGroup && v >= 1) to = v - 1;
    if (control == kNextGroup && v < GetItemCount(kNvGroupList) - 1) to = v + 1;
    if (to != v) {
      SetControlValue(kNvGroupList, to);
      FireEvent(kNvGroupList, EventChange, v);
    }
    return 1;
  }
  if (control >= 160 && control <= 165) return NoirvaneEffectMenu(control);
  return -1;
}
