// Noirvane's start-up: folders, the worker pool, the working arrays, the
// preview sets of "Noirvane.ini", and the replayed action of a plug-in run.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Threads.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneDialogSettings.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"

#if VM_PLUGIN_BUILD
#include "host/plugin/PluginServices.h"
#endif

#include <algorithm>
#include <cstdio>
#include <ctime>

#if !VM_PLUGIN_BUILD
const char kNvRegistryPath[] = "Software\\Velmora\\Noirvane2ST";
#elif defined(_WIN64)
const char kNvRegistryPath[] = "Software\\Velmora\\Noirvane264bit";
#else
const char kNvRegistryPath[] = "Software\\Velmora\\Noirvane2";
#endif

int32_t gStartupDone = 0;

namespace {

constexpr int32_t kImageInfo = 320;
constexpr int32_t kInstantPreview = 333;
constexpr int32_t kPreviewCheck = 339;
constexpr int32_t kFrameSeed = 279;
constexpr int32_t kNvOnStartUp = 322;

int32_t Now() { return int32_t(std::time(nullptr)); }

#if VM_PLUGIN_BUILD
// A plug-in run that replays an action (no dialog asked for, or the dialog
// over a replay) in a host that plays actions.
bool ReplaysAction(const FilterContext& c) {
  return (!c.queryFlag || c.dialogShown) && GetHostProperty(0x706C6970u /* 'plip' */, -1) != 0;
}

// The host's script reader parsed the action's texts before the defaults
// existed: the curves and tables are parsed again over the fresh arrays.
void ReparseScriptTexts() {
  // The six effect points travel as the texts' colour pairs (x, y).
  static_assert(sizeof(NvPoint) == 2 * sizeof(int32_t), "an effect point is one pair");
  SetScriptTextBindings(gCurvePointCount, reinterpret_cast<int32_t(*)[2]>(gEffectPoints));
  ParseScriptTextArrays();
  if (GetControlValue(kPreviewCheck) == 0) SetControlValue(kPreviewCheck, 1);
}
#endif

}  // namespace

void NoirvaneCreateWorkingArrays() {
  if (AllocArray(kNvCurveArray, kNvCurvePoints, 2, kNvCurveCount, 4)) {
    FillArray(kNvCurveArray, 0);
    NoirvaneResetCurves(0, kNvCurveCount - 1);
  }
  const bool selective = AllocArray(kNvSelectiveArray, 9, 5, 1, 4) != 0;
  const bool hue = AllocArray(kNvHueRangeArray, 9, 7, 1, 4) != 0;
  if (hue) FillArray(kNvHueRangeArray, 0);
  if (selective && hue) NoirvaneResetSelectiveTables();
  if (AllocArray(kNvPreviewSetArray, kNvSettingsRowCells, 3, 1, 4)) FillArray(kNvPreviewSetArray, 0);
}

void NoirvaneStartSilentRun(FilterContext* context) {
  gNoiseSeed = Now();
  NoirvaneCreateWorkingArrays();
#if VM_PLUGIN_BUILD
  if (ReplaysAction(*context)) ReparseScriptTexts();
#else
  (void)context;
#endif
}

int32_t NoirvaneLoadPreviewSets() {
  char path[kSettingsPathSize];
  const int32_t set = std::clamp(GetControlValue(kNvPreviewSets), 0, 2);
  const bool found =
      GetUserFilePath(path, NvProduct().productFolder, NvProduct().storeFile, 0, NvProduct().registryPath) != 0;
  if (found &&
      LoadSettingsStore(kNvPreviewSetArray, path, NvProduct().storeHeader, NvProduct().title, kNvPreviewSets, kPreviewCheck)) {
    NoirvaneApplySettingsRow(kNvPreviewSetArray, std::clamp(GetControlValue(kNvPreviewSets), 0, 2), 1);
    return 1;
  }
  // A store that does not exist yet or cannot be read: the product may leave it
  // untouched until the dialog closes with OK or Cancel.
  if (!NvProduct().writesStoreAtFirstStart) return 0;
  // First run: every set starts as the current settings. A damaged store is
  // the user's file still: it is replaced at OK, not before.
  for (int32_t row = 0; row < 3; ++row)
    if (row == set || NoirvaneRowStoredMark(kNvPreviewSetArray, row) == 0) NoirvaneStoreSettingsRow(kNvPreviewSetArray, row);
  if (!found && GetUserFilePath(path, NvProduct().productFolder, NvProduct().storeFile, 1, NvProduct().registryPath))
    SaveSettingsStore(kNvPreviewSetArray, path, NvProduct().storeHeader, kNvPreviewSets);
  const int32_t seed = Now() % 1000000;
  SetControlValue(kFrameSeed, seed);
  SetControlTextF(kFrameSeed, "%d", seed);
  return 0;
}

int32_t NoirvaneSavePreviewSets() {
  if (!GetArrayPointer(kNvPreviewSetArray)) return 0;
  NoirvaneSavePresetGroupStates();
  const int32_t set = GetControlValue(kNvPreviewSets);
  for (int32_t row = 0; row < 3; ++row)
    if (row == set || NoirvaneRowStoredMark(kNvPreviewSetArray, row) == 0) NoirvaneStoreSettingsRow(kNvPreviewSetArray, row);
  char path[kSettingsPathSize];
  return GetUserFilePath(path, NvProduct().productFolder, NvProduct().storeFile, 1, NvProduct().registryPath) &&
         SaveSettingsStore(kNvPreviewSetArray, path, NvProduct().storeHeader, kNvPreviewSets);
}

int32_t NoirvaneStartDialog(FilterContext* context) {
  FilterContext& c = *context;
  c.bandedFlag = 0;
  // A host may open the dialog again in the same process: the mode rules start afresh.
  gStartupDone = 0;
  gPreviousMode = NvEasyMode;
  gModeChanges = 0;
  SetDialogSizeGrip(1);
  ShowImageInfo(kImageInfo);
  CreateUserFolders(NvProduct().productFolder);
  gOwnMasking = HostNeedsOwnMasking();
  SetEditLiveDelay(500);
  // Previews and thumbnails run on the persistent pool from here on.
  CreateWorkerPool();
  gUsePersistentPool = 1;
  gNoiseSeed = Now();

  GetPresetFolder(gPresetFolder, NvProduct().productFolder, NvProduct().registryPath);
  std::snprintf(gPresetName, sizeof gPresetName, "%s", "Preset 1");
  std::fill(std::begin(gGroupActive), std::end(gGroupActive), 1);
  NoirvaneCreateWorkingArrays();
  const int32_t stored = NoirvaneReadDialogSettings();

#if !VM_PLUGIN_BUILD
  SetControlValue(kNvHostColorDialog, 0);
#endif
  if (GetControlValue(kPreviewCheck) == 0) SetControlValue(kPreviewCheck, 1);
  if (GetControlValue(kInstantPreview)) FireEvent(kInstantPreview, EventChange, 0);
  NoirvaneApplyListViewOptions();
  NoirvaneScanPresetFolder();
  NoirvaneLoadLanguage(GetControlValue(kNvLanguageCombo));

  NoirvaneLoadPreviewSets();

  // "On Start Up": "Previous Settings" came with the preview sets; a replayed action brings its own.
  const int32_t startWith = GetControlValue(kNvOnStartUp);
#if VM_PLUGIN_BUILD
  const bool replay = ReplaysAction(c);
#else
  const bool replay = false;
#endif
  if (!replay && (startWith == 0 || startWith == 2 || startWith == 3)) NoirvaneApplyStartupSettings(startWith, 0, 1);

#if VM_PLUGIN_BUILD
  // A replayed action wins over the stored preview set: its values go into the
  // current set and are applied, then its curves and tables.
  if (ReplaysAction(c)) {
    const int32_t set = std::clamp(GetControlValue(kNvPreviewSets), 0, 2);
    if (NoirvaneRowStoredMark(kNvPreviewSetArray, set) == 0) NoirvaneStoreSettingsRow(kNvPreviewSetArray, set);
    for (int32_t n = 0; n < kNvSettingControls; ++n)
      if (GetScriptFlag(n)) SetArrayValue(kNvPreviewSetArray, n, set, 0, GetScriptValue(n));
    NoirvaneApplySettingsRow(kNvPreviewSetArray, set, 1);
    ReparseScriptTexts();
  }
#endif

  // Without a stored set no mode change has run yet: the controls take the
  // mode's layout now, so that every later choice starts from a known one.
  if (gModeChanges == 0) FireEvent(kNvModeCombo, EventChange, 0);
  if (stored != 0 && (c.dialogShown || gCurrentTool != 0)) NoirvaneSelectStoredTool();
  // The zoom list's value is the preview's zoom from the start ("Fit" at creation).
  if (c.dialogShown && stored != -2) FireEvent(kNvZoomList, EventChange, GetControlValue(kNvZoomList));

  gStartupDone = 1;
  NoirvaneResetUndo();
  NoirvaneApplyDependencies(-1);
  if (stored == -2) NoirvaneMaximizeStoredDialog();
  return 1;
}
