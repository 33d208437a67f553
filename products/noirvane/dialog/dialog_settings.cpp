// Noirvane's dialog settings file. Line 6 holds the current tool (the product
// integer of the file; the language is control 338 among the stored values).
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneDialogSettings.h"

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "framework/skins/Palette.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/events/NoirvaneEvents.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

int32_t gPresetListTop = -1;

namespace {
constexpr int32_t kLastTool = 4;  // hand, eyedropper, cross, brush, split line
constexpr int32_t kGroupStates = 22;
}  // namespace

int32_t NoirvaneReadDialogSettings() {
  char path[kSettingsPathSize] = "";
  // The file is taken whole or not at all: a damaged one reads as none. Without
  // one the dialog takes the default size and the locale's language, and the
  // skin file's look, else the skin combo's own (a first start is skinned).
  if (!GetUserFilePath(path, NvProduct().productFolder, NvProduct().dialogSettingsFile, 0, NvProduct().registryPath) ||
      !DialogSettingsFileComplete(path)) {
    ReadDialogSettings("", 1, nullptr, nullptr, kNvLanguageCombo, kNvSkinCombo, kNvPreviewColourBox, nullptr, 0,
                       nullptr, kLastTool);
    return 0;
  }
  int32_t tool = gCurrentTool, top = gPresetListTop;
  int32_t states[kGroupStates];
  std::copy(std::begin(gNvPresetGroupStates), std::end(gNvPresetGroupStates), states);
  char preset[kSettingsPathSize];
  std::snprintf(preset, sizeof preset, "%s", gOwnDefaultsPreset);
  const int32_t result = ReadDialogSettings(path, 1, &tool, preset, kNvLanguageCombo, kNvSkinCombo,
                                            kNvPreviewColourBox, states, kGroupStates, &top, kLastTool);
  gCurrentTool = std::clamp(tool, 0, kLastTool);
  gPresetListTop = top;
  std::copy(std::begin(states), std::end(states), gNvPresetGroupStates);
  // A path too long for the product's buffer is no path.
  if (std::strlen(preset) < sizeof gOwnDefaultsPreset) std::snprintf(gOwnDefaultsPreset, sizeof gOwnDefaultsPreset, "%s", preset);
  return result;
}

void NoirvaneSelectStoredTool() {
  const int32_t tool = std::clamp(gCurrentTool, 0, kLastTool);
  gCurrentTool = 0;
  FireEvent(kNvHandTool + tool, EventChange, 0xFFFF);
}

void NoirvaneMaximizeStoredDialog() {
  MaximizeDialog(SW_SHOWMAXIMIZED, GetDialogClientWidth(), GetDialogClientHeight());
  UpdateAnchorMargins();
  FireEvent(0, EventSize, 0);
}

int32_t NoirvaneWriteDialogSettings() {
  NoirvaneSavePresetGroupStates();
  char path[kSettingsPathSize];
  const int32_t written =
      GetUserFilePath(path, NvProduct().productFolder, NvProduct().dialogSettingsFile, 1, NvProduct().registryPath) &&
      WriteDialogSettings(path, NvProduct().storeHeader, 1, gCurrentTool, gOwnDefaultsPreset, gNvPresetGroupStates,
                          kGroupStates, kNvPresetList);
  SaveSkinSettings(kNvSkinCombo, kNvPreviewColourBox);
  return written ? 1 : 0;
}
