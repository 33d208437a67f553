// How settings get in and out of the dialog: the preset list and its category
// selector, the Photography-mode combos and their "More..." links, the three
// preview slots, one-step undo and redo, Reset and On Start Up, the logged
// settings, and what OK and Cancel store.
#include "products/tintvane/events/TintvaneEvents.h"

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "framework/Text.h"
#include "framework/skins/Palette.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneDialogSettings.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/presets/TintvanePresets.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The log file of the current image (the shared code names it after the image).
int32_t NoirvaneLoggedSettingsPath(char* out, size_t size);

using namespace tv;


namespace {

// Both ranges serve as table indexes. Links 189 to 200 give 0 to 11, the twelve entries of
// kLinkGroups, and combos 170 to 181 give categories 3 to 14 in gCategoryStart. Renumbering the
// controls means changing the tables too.
constexpr int32_t kFirstLink = 189, kLastLink = 200, kFirstCombo = 170, kColorGradCombo = 173, kNeutralCombo = 174;

void Render() { DoControlAction(ActionPreview); }
bool Easy() { return GetControlValue(kTvModeCombo) == TvEasyMode; }

// Folder and name (without its extension) of a chosen preset: what the next save proposes.
void RememberPreset(const char* path) {
  // Without a backslash the folder becomes empty and the whole path is the name.
  // "C:\Looks\Warm.v2.ext" gives "C:\Looks" and "Warm.v2": only the last extension goes, and a dot
  // in first place stays, so the name is not cut to nothing.
  const char* slash = std::strrchr(path, '\\');
  const size_t folder = slash ? size_t(slash - path) : 0;
  std::snprintf(gPresetFolder, sizeof gPresetFolder, "%.*s", int(folder), path);
  std::snprintf(gPresetName, sizeof gPresetName, "%s", slash ? slash + 1 : path);
  if (char* dot = std::strrchr(gPresetName, '.'); dot && dot != gPresetName) *dot = 0;
}

}  // namespace

// Returns 1 only when no row is selected. Built-in rows and preset files take separate paths, but
// both remember the preset for the next save and render.
int32_t TintvanePresetListChosen(int32_t combine) {
  const int32_t row = GetControlValue(kPresetList);
  if (row < 0) return 1;
  // The caller's combine can only be raised here: Ctrl held down or the check box turns it on, and
  // neither turns it off.
  if (GetPhysicalKeyState(VK_CONTROL) < 0 || GetControlValue(kCombine)) combine = 1;
  const int32_t preset = NoirvanePresetFromListIndex();
  if (preset >= 0) {
    TintvaneApplyBuiltinPreset(preset, combine);
    char folder[kSettingsPathSize] = "", text[kSettingsPathSize + 256];
    GetPresetFolder(folder, NvProduct().productFolder, NvProduct().registryPath);
    std::snprintf(text, sizeof text, "%s%s", folder, NoirvanePresetName(preset));
    RememberPreset(text);
    if (Easy()) NoirvaneShowPresetGroupPanel(preset);
    Render();
    return 0;
  }
  const char* path = NoirvaneOwnPresetPath(row - 1);
  // A failed read returns before RememberPreset and Render, so the next save does not propose a
  // preset that never loaded.
  if (!path[0] || !TintvaneReadPresetFile(path, combine)) {
    const char* text = NoirvaneShortText(157);
    ShowErrorBox("%s", text[0] ? text : "Failed to open preset file.");
    return 0;
  }
  RememberPreset(path);
  Render();
  if (Easy()) NoirvaneShowPresetGroupPanel(0);
  return 0;
}

int32_t TintvaneCategoryChosen(int32_t previous) {
  const int32_t v = GetControlValue(kCategory), landed = TintvaneSkipSeparator(kCategory, v, previous);
  // The calls below are not handed the category, so the control must hold the row landed on before
  // they run.
  if (landed != v) SetControlValue(kCategory, landed);
  // Leaving row 0 saves the open and closed groups before the list is refilled.
  if (previous == 0 && landed != 0) NoirvaneSavePresetGroupStates();
  NoirvaneFillPresetList(kPresetList);
  const int32_t category = NoirvaneCategoryFromList();
  SetControlState(kCollapse, category < 0 ? 3 : 1);
  if (Easy()) {
    // "Show All" names no category: the panel of the selected preset stays in view.
    if (category >= 0) NoirvaneShowPresetGroupPanel(std::min(gCategoryStart[category] + 1, kTvPresetRows - 1));
    else NoirvaneShowPresetGroupPanel(std::max(NoirvanePresetFromListIndex(), 0));
  }
  return 1;
}

namespace {

int32_t CollapseAll() {
  // The button's own text is the state: "-" means this click collapses, while "+" or no text means
  // it expands.
  const char* text = GetControlText(kCollapse);
  const bool collapse = text && std::strcmp(text, "-") == 0;
  for (int32_t g = 0; g < 22; ++g) {
    gNvPresetGroupStates[g] = collapse ? 1 : 0;
    SetListGroupState(kPresetList, g, collapse ? 1u : 0u);
  }
  SetControlText(kCollapse, collapse ? "+" : "-");
  // Bit 0 is the visible bit. Clearing and setting it hides and reshows the list after the group
  // changes, and leaves it shown even if it was hidden before.
  SetControlState(kPresetList, GetControlState(kPresetList) & ~1);
  SetControlState(kPresetList, GetControlState(kPresetList) | 1);
  return 0;
}

int32_t ListArrow(int32_t previous) {
  // The two marker values leave the arrow as it is and only bring the side panel in line with it;
  // another previous value counts as a click and flips it first.
  if (previous != 65535 && previous != kNvNoRerenderMarker) SetControlValue(kListArrow, GetControlValue(kListArrow) ? 0 : 1);
  NoirvaneToggleSidePanel(GetControlValue(kListArrow), previous);
  return 1;
}

// The separator rows above item v of a Photography combo.
int32_t SeparatorsAbove(int32_t combo, int32_t v) {
  char text[1024];
  int32_t k = 0;
  for (int32_t i = 0; i < v; ++i)
    if (GetItemText(combo, i, text) > 0 && std::strstr(text, "---")) ++k;
  return k;
}

int32_t PhotographyCombo(int32_t combo, int32_t previous) {
  int32_t v = GetControlValue(combo);
  if (v < 0) return 0;
  const int32_t landed = TintvaneSkipSeparator(combo, v, previous);
  if (landed != v) SetControlValue(combo, v = landed);
  // Separators take up combo rows but have no preset, so they are subtracted. With one at row 3,
  // row 5 is preset 4 of the category. The count comes after the skip because it depends on the
  // final row.
  const int32_t k = SeparatorsAbove(combo, v);
  // The color grading combo has its own list and a direction. The others add to a category start,
  // so combo 174 begins at gCategoryStart[7], and they pass combine as 1.
  if (combo == kColorGradCombo) TintvaneApplyListPreset(v - k, GetControlValue(kDirection));
  else TintvaneApplyBuiltinPreset(gCategoryStart[3 + combo - kFirstCombo] + v - k, 1);
  return 0;
}

// The effect group behind each "More..." link.
constexpr int32_t kLinkGroups[12] = {7, 22, 1, 16, 17, 18, 0, 2, 6, 21, 20, 23};

int32_t MoreLink(int32_t link) {
  int32_t group = kLinkGroups[link - kFirstLink];
  const int32_t neutral = GetControlValue(kNeutralCombo);
  // Link 193 normally opens group 16, but rows 2 to 4 of the neutral combo send it to group 13.
  if (link == 193 && neutral >= 2 && neutral <= 4) group = 13;
  TintvaneShowEffectGroup(group, 1);
  return 0;
}

// Leaving a slot keeps its settings; an empty slot goes on with the current ones.
int32_t PreviewSlot(int32_t previous) {
  const int32_t slot = std::clamp(GetControlValue(kSlots), 0, 2);
  // The old slot is stored before the new one is looked at. An event that names the same slot, or
  // a previous value outside 0 to 2, stores nothing.
  if (previous >= 0 && previous <= 2 && previous != slot) NoirvaneStoreSettingsRow(kNvPreviewSetArray, previous);
  if (NoirvaneRowStoredMark(kNvPreviewSetArray, slot) == 0) {
    NoirvaneResetUndo();
    return 1;
  }
  NoirvaneApplySettingsRow(kNvPreviewSetArray, slot, 0);
  if (GetControlValue(kSideTab) == 1) NoirvaneShowNavigator();
  Render();
  // Rendering can record an undo step, so the reset comes last; otherwise Undo could step back
  // across the slot change.
  NoirvaneResetUndo();
  return 1;
}

bool ShowsImage(int32_t ctl, const char* name) {
  const char* shown = GetControlImageName(ctl);
  return shown && std::strcmp(shown, name) == 0;
}

// The shared code's NoirvaneUndo greys Undo and enables Redo, NoirvaneRedo the reverse.
int32_t UndoButton() {
  // The button's picture is the state: a step exists only while "undo_off.bmp" shows. A greyed
  // button returns 0 and leaves the settings alone.
  if (!ShowsImage(kUndo, "undo_off.bmp")) return 0;
  NoirvaneUndo();
  Render();
  return 1;
}

int32_t RedoButton() {
  if (!ShowsImage(kRedo, "redo_off.bmp")) return 0;
  NoirvaneRedo();
  Render();
  return 1;
}

int32_t ResetButton() {
  if (gDialogWindow) SetWindowTextA(gDialogWindow, kTintvaneTitle);
  NoirvaneApplyStartupSettings(GetControlValue(kResetOption), 0, 0);
  return 0;
}

int32_t OnStartUp() {
  // Choice 2 applies settings at once only while no own defaults preset is named.
  if (GetControlValue(kOnStartUp) == 2 && !gOwnDefaultsPreset[0]) NoirvaneApplyStartupSettings(2, 1, 0);
  return 0;
}

// The settings of the image as a preset in the log folder, named after the image.
void WriteLoggedSettings() {
  char path[kSettingsPathSize];
  if (!NoirvaneLoggedSettingsPath(path, sizeof path)) return;
  // With no active effect group there is nothing to log, so no file is written.
  if (TintvaneActiveGroups() < 1) return;
  TintvaneWritePresetFile(path);
}

void StopTimersAndBrush(bool ok) {
  SetControlTimer(0, 0, 0);
  SetControlTimer(2, 0, 0);
  if (ok) SetControlTimer(3, 0, 0);
  NoirvaneReleaseBrushCursor();
  TintvaneReleaseBrushCursor();
}

int32_t Ok() {
  StopTimersAndBrush(true);
  // The last stroke is committed before anything is saved or logged.
  TintvaneCommitLastStroke();
  NoirvaneSavePresetGroupStates();
  NoirvaneSavePreviewSets();
  NoirvaneWriteDialogSettings();
  if (GetControlValue(kLogSettings)) WriteLoggedSettings();
  return 0;
}

int32_t Cancel() {
  // Both mask views are switched off before the dialog settings are written. Unlike OK, Cancel
  // saves no preview slots and logs nothing.
  SetControlValue(16, 0);
  SetControlValue(17, 0);
  StopTimersAndBrush(false);
  NoirvaneSavePresetGroupStates();
  NoirvaneWriteDialogSettings();
  return 0;
}

}  // namespace

void TintvaneLinkLeft(int32_t control) {
  // A hidden link keeps its color. A shown one goes back to the skin's text color, or to blue
  // without a skin palette.
  if (!(GetControlState(control) & 1)) return;
  const bool skinned = IsSkinActive() && gParams->skinPaletteIndex > 0;
  SetControlTextColor(control, skinned ? COLORREF(GetSkinTextColor()) : RGB(0, 0, 255));
}

// The combo and link ranges are tested before the switch, so a case added inside them would never
// run. A result of -1 means the control is not handled here, distinct from the handlers' 0 and 1.
int32_t TintvaneSettingsEvent(int32_t control, int32_t previous) {
  if (control >= kFirstCombo && control <= 181) return PhotographyCombo(control, previous);
  if (control >= kFirstLink && control <= kLastLink) return MoreLink(control);
  switch (control) {
    case kPresetList: return TintvanePresetListChosen(0);
    case kCategory: return TintvaneCategoryChosen(previous);
    case kCollapse: return CollapseAll();
    case kListArrow: return ListArrow(previous);
    case kDirection: TintvaneApplyListPreset(-1, GetControlValue(kDirection)); return 0;
    case kSlots: return PreviewSlot(previous);
    case kUndo: return UndoButton();
    case kRedo: return RedoButton();
    case kReset: return ResetButton();
    case kOnStartUp: return OnStartUp();
    case kCtlOk: return Ok();
    case kCtlCancel: return Cancel();
    default: return -1;
  }
}
