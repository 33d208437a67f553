// The preset list 124 and its category selector 349, as the event handling
// calls them: a chosen row applies its built-in preset or own preset file, a
// chosen category fills the list with its presets.
#include "products/tintvane/presets/TintvanePresets.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "framework/Settings.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int32_t kCombineBox = 351;

// Folder and name (cut at its last dot) of a path, for the next save to propose.
void RememberPreset(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  std::snprintf(gPresetFolder, sizeof gPresetFolder, "%s", folder.c_str());
  std::snprintf(gPresetName, sizeof gPresetName, "%s", name.c_str());
}

}  // namespace

int32_t TintvanePresetListChosen(int32_t combine) {
  const int32_t row = GetControlValue(kTvPresetList);
  if (row < 0) return 1;
  if (GetPhysicalKeyState(VK_CONTROL) < 0 || GetControlValue(kCombineBox)) combine = 1;
  const bool easy = GetControlValue(kTvModeCombo) == TvEasyMode;
  const int32_t p = NoirvanePresetFromListIndex();
  if (p >= 0 && p < kTvPresetRows) {
    TintvaneApplyBuiltinPreset(p, combine);
    char folder[kSettingsPathSize] = {};
    GetPresetFolder(folder, NvProduct().productFolder, NvProduct().registryPath);
    RememberPreset(std::string(folder) + NoirvanePresetName(p));
    if (easy) NoirvaneShowPresetGroupPanel(p);
    DoControlAction(ActionPreview);
    return 0;
  }
  // List row n is own preset file n - 1.
  const char* path = NoirvaneOwnPresetPath(row - 1);
  if (!path[0] || !TintvaneReadPresetFile(path, combine)) {
    const char* text = NoirvaneShortText(157);
    ShowErrorBox("%s", text[0] ? text : "Failed to open preset file.");
    return 0;
  }
  RememberPreset(path);
  DoControlAction(ActionPreview);
  if (easy) NoirvaneShowPresetGroupPanel(0);
  return 0;
}

int32_t TintvaneCategoryChosen(int32_t previous) {
  int32_t v = GetControlValue(kTvCategoryFilter);
  // Items 1, 5 and 18 are separators: the choice moves on the way it came.
  if (v == 1 || v == 5 || v == 18) {
    v = previous == v + 1 ? v - 1 : v + 1;
    SetControlValue(kTvCategoryFilter, v);
  }
  if (previous == 0 && v != 0) NoirvaneSavePresetGroupStates();
  NoirvaneFillPresetList(kTvPresetList);
  const int32_t category = NoirvaneCategoryFromList();
  SetControlState(kTvCollapseButton, category < 0 ? -1 : 1);
  // "Show All" has no category of its own: the panel stays as it is.
  if (GetControlValue(kTvModeCombo) == TvEasyMode && category >= 0)
    NoirvaneShowPresetGroupPanel(std::min(gCategoryStart[category] + 1, kTvPresetRows - 1));
  return 1;
}
