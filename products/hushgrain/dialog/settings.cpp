// Hushgrain's settings between runs: the three preview settings sets (array
// 10), the preset and settings files (.hgp, "Hushgrain.ini"), the dialog
// settings file "HGdialog.ini", the preset list with its filter, Open and
// Save, the start-up and Reset choices, the log of applied settings, and the
// switch between Easy and Advanced Mode. The file texts are parsed by
// products/hushgrain/parse; a file that cannot be read whole changes nothing.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/parse/HgExif.h"
#include "products/hushgrain/parse/HgFiles.h"
#include "products/hushgrain/parse/HgTables.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/Text.h"
#include "framework/Threads.h"
#include "framework/skins/Palette.h"
#if VM_PLUGIN_BUILD
#include "host/plugin/PluginServices.h"
#endif

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// A settings array has one row for each of the three sets. Columns below 200 hold control values
// by control number, and column 200 is a marker: 0 means the set was never filled, -1 that it
// holds stored values.
constexpr int32_t kSetColumns = 201, kSetMarker = 200;
constexpr int32_t kColourClass = 10, kTabClass = 27, kSliderClass = 1;
constexpr size_t kListBytes = 128000;
constexpr char kPresetFilter[] = "Hushgrain Presets (*.hgp)\0*.hgp\0\0";

// Holds the reason the latest HushgrainReadPreset failed. It is empty after a successful read,
// because each read clears it first.
const char* gLastError = "";
// The filter of the previous list fill. -1 matches none of the filters 0 to 2, so the first fill
// does not restore a scroll position.
int32_t gLastFilter = -1;

// Reads the cached value with no range check, so the caller must pass a valid control number.
int32_t V(int32_t ctl) { return gContext.valueCache[ctl]; }

// A control that was not created (a run without the dialog) keeps its value in the cache alone.
void SetValue(int32_t n, int32_t v) {
  if (GetControlClass(n) == 0) gContext.valueCache[n] = v;
  else SetControlValue(n, v);
}

// The stored set number is clamped to 0..2, so a bad number from a file cannot index past the
// three rows: 7 gives set 2 and -4 gives set 0.
int32_t CurrentSet(int32_t setControl) { return std::clamp(V(setControl), 0, 2); }

// Keeps an array that is already large enough, together with its contents. Otherwise it allocates
// a new one filled with zeros, which also clears the markers, so HushgrainWritePreset sees its
// sets as not yet filled.
bool EnsureSets(int32_t array) {
  if (GetArrayPointer(array) && GetArrayDim(array, 0) >= kSetColumns && GetArrayDim(array, 1) >= 3 &&
      GetArrayDim(array, 3) == 4)
    return true;
  if (!AllocArray(array, kSetColumns, 3, 1, 4)) return false;
  FillArray(array, 0);
  return true;
}

// For a colour control the value that counts is its background colour, not the cached number.
// HushgrainApplySettingsSet writes that colour back when a set is applied.
int32_t ControlCell(int32_t n) {
  return GetControlClass(n) == kColourClass ? int32_t(GetControlBackColor(n)) : V(n);
}

const char* Title() {
  return gContext.filterTexts[kFilterTextTitle][0] ? gContext.filterTexts[kFilterTextTitle] : kHushgrainTitle;
}

bool Advanced() { return V(kHgMode) == 1; }

// "%s" texts of the language files are formats: one with other conversions is shown as it stands.
void InfoWithPath(int32_t longId, const char* path) {
  const char* text = HushgrainLongText(longId);
  if (FormatFitsArguments(text, "s")) ShowInfoBox(text, path);
  else ShowInfoBox("%s", text);
}

// Joins up to three parts without adding a separator, so a folder passed as the first part must
// already end in one. snprintf returns the length it needed: with a 10-byte buffer, 9 characters
// fit and 10 are refused. On refusal the output is emptied, so a caller never sees a cut path.
bool Join(char* out, size_t size, const char* a, const char* b, const char* c = "") {
  const int n = std::snprintf(out, size, "%s%s%s", a, b, c);
  if (n < 0 || size_t(n) >= size) {
    out[0] = 0;
    return false;
  }
  return true;
}

// A path that does not fit its buffer is refused with a message rather than cut.
void PathTooLong(const char* start) {
  if (gContext.dialogShown) ShowErrorBox("The path is too long:\n%.200s...", start);
}

// Returns false when no folder was found. Callers that ignore the result work on with the empty
// text.
bool PresetFolder(char* out) {
  GetPresetFolder(out, kHushgrainProductFolder, kHushgrainRegistryPath);
  return out[0] != 0;
}

void SetListSelection(int32_t index) { SetValue(kHgPresetList, index); }

}  // namespace

const char* HushgrainLastPresetError() { return gLastError; }

// Returns 1 only when the lookup succeeds and gives a non-empty path. There is no size parameter:
// the callers here pass buffers of kSettingsPathSize.
int32_t HushgrainUserFilePath(char* out, const char* name, int32_t forWriting) {
  out[0] = 0;
  return GetUserFilePath(out, kHushgrainProductFolder, name, forWriting, kHushgrainRegistryPath) == 1 && out[0] ? 1 : 0;
}

// Copies the present control values into one set and marks it as filled. The set number is not
// clamped here: anything outside 0..2 is ignored.
void HushgrainStoreSet(int32_t array, int32_t set) {
  if (!EnsureSets(array) || set < 0 || set > 2) return;
  for (int32_t n = 0; n < hgparse::kHgpControls; ++n) SetArrayValue(array, n, set, 0, ControlCell(n));
  SetArrayValue(array, kSetMarker, set, 0, -1);
}

// ---- preset and settings files ---------------------------------------------------------

int32_t HushgrainReadPreset(int32_t array, const char* path, const char*, const char* title, int32_t setControl,
                            int32_t flag) {
  // Reading fills the array but, apart from the set control and the flag case below, not the
  // controls; the caller follows up with HushgrainApplySettingsSet. The file is read and parsed in
  // full before any of its values is stored, so a failed read leaves the stored sets as they were.
  gLastError = "";
  if (!path || !*path) {
    gLastError = "no file";
    return 0;
  }
  // The path decides the format: a settings file carries three sets and the number of the current
  // one, a preset carries a single set.
  const bool settings = hgparse::IsSettingsPath(path);
  std::string bytes;
  if (!ReadSmallFile(path, bytes)) {
    gLastError = "the file cannot be opened";
    return 0;
  }
  // Being static, the buffer is shared by every call, so reads must run one at a time.
  static hgparse::HgpFile file;  // three sets of 200 values: not on the stack
  const hgparse::HgpError e = hgparse::ParseHgp(bytes, settings, &file);
  if (e != hgparse::HgpError::kNone) {
    gLastError = hgparse::HgpErrorText(e);
    return 0;
  }
  if (!EnsureSets(array)) {
    gLastError = "no memory for the preview sets";
    return 0;
  }
  if (settings) {
    for (int32_t r = 0; r < 3; ++r) {
      for (int32_t n = 0; n < hgparse::kHgpControls; ++n) SetArrayValue(array, n, r, 0, file.values[r][n]);
      SetArrayValue(array, kSetMarker, r, 0, -1);
    }
    // The set number comes from the file, so callers must ask CurrentSet again after reading a
    // settings file. A preset leaves the number alone.
    SetValue(setControl, file.setIndex);
  } else {
    // A preset replaces only the current set; the other two keep their values and markers.
    const int32_t current = CurrentSet(setControl);
    for (int32_t n = 0; n < hgparse::kHgpControls; ++n) SetArrayValue(array, n, current, 0, file.values[0][n]);
    SetArrayValue(array, kSetMarker, current, 0, -1);
  }
  if (flag == 0) SetValue(0, 1);
  // Only a preset is named in the title, without its folder. A settings file is read at start-up
  // and says nothing about a preset the user chose.
  if (!settings && gContext.dialogShown) {
    char name[MAX_PATH + 1] = {};
    const char* slash = std::strrchr(path, '\\');
    std::snprintf(name, sizeof name, "%s", slash ? slash + 1 : path);
    SetDialogTitleF("%s - Last Preset: %s", title ? title : Title(), name);
  }
  return 1;
}

// Returns 0 for an empty path, for missing memory or when the file cannot be written. The file
// text is built completely before WriteFileReplacing is called.
int32_t HushgrainWritePreset(int32_t array, const char* path, const char*, int32_t setControl) {
  if (!path || !*path || !EnsureSets(array)) return 0;
  const bool settings = hgparse::IsSettingsPath(path);
  const int32_t current = CurrentSet(setControl);
  static int32_t rows[3][hgparse::kHgpControls];
  for (int32_t s = 0; s < 3; ++s) {
    // The current set is always taken afresh from the controls, and a set never filled takes the
    // same values, so no row of zeros reaches the file. With set 1 current, set 0 marked -1 and
    // set 2 marked 0, sets 1 and 2 take the controls and set 0 keeps its stored values.
    if (s == current || GetArrayValue(array, kSetMarker, s, 0) == 0) HushgrainStoreSet(array, s);
    for (int32_t n = 0; n < hgparse::kHgpControls; ++n) rows[s][n] = GetArrayValue(array, n, s, 0);
  }
  const int32_t* views[3] = {rows[0], rows[1], rows[2]};
  const std::string text = hgparse::FormatHgp(views, current, settings);
  return WriteFileReplacing(path, text.data(), text.size());
}

// ---- applying sets and start-up choices --------------------------------------------------

int32_t HushgrainApplySettingsSet(int32_t array, int32_t set, int32_t full) {
  // With full set, the mode and the sheet shown are restored too and the keep options are ignored,
  // as at start-up. Without it, as when a preset is loaded, the mode and sheet stay and the keep
  // options protect their controls. The result is 1 even when the set is refused.
  if (!EnsureSets(array) || set < 0 || set > 2) return 1;
  const int32_t mode = GetArrayValue(array, kHgMode, set, 0);
  // The mode is switched before the loop because HushgrainSwitchMode itself writes the sheet and
  // the saturation controls; the loop then puts the set's own values over them. Easy Mode goes
  // through the switch even when it is already current.
  if (full && (mode != V(kHgMode) || mode == 0)) {
    const int32_t m = std::clamp(mode, 0, 1);
    SetValue(kHgMode, m);
    // Passing m - 1 as the previous mode makes it differ from m, so HushgrainSwitchMode does not
    // return early: 0 is paired with -1 and 1 with 0.
    HushgrainSwitchMode(m, m - 1);
  }
  for (int32_t n = 0; n < hgparse::kHgpControls; ++n) {
    // The mode was dealt with above for a full apply, and a partial apply must not change it.
    if (n == kHgMode) continue;
    const int32_t cls = GetControlClass(n);
    if (!full) {
      if (n == kHgLumIntensity && V(kHgKeepLumIntensity)) continue;
      if ((n == kHgSharpAmount || n == kHgSharpRadius || n == kHgSurface || n == kHgSharpOn) && V(kHgKeepSharpness))
        continue;
      if (cls == kTabClass) continue;
    }
    const int32_t v = GetArrayValue(array, n, set, 0);
    SetValue(n, v);
    // Colour controls outside 42 to 48 also get the value as their background colour, which is
    // where ControlCell reads it when the set is stored again.
    if (cls == kColourClass && (n < 42 || n > 48)) SetControlBackColor(n, COLORREF(v));
  }
  // Easy Mode's single switch can only stand for Recover 40 from the original. A set with
  // saturation on and Recover 25 therefore ends with the switch off.
  if (V(kHgMode) == 0 && V(kHgSatOn) && !(V(kHgRecover) == 40 && V(kHgFromOriginal)))
    SetValue(kHgSatOn, 0);
  // The listbar switch is moved to whichever sheet is now shown, except when that is sheet 0.
  if (GetControlClass(kHgListbars) && V(kHgMainTab) > 0) SetControlTab(kHgListbars, kHgMainTab, V(kHgMainTab));
  if (gContext.dialogShown && Advanced()) FireEvent(kHgSeparateThresholds, EventChange, 0);
  return 1;
}

// Puts the controls back to their defaults but leaves the mode, the sheet and the stored sets
// alone. Values protected by a keep option survive. The selection in the preset list is cleared,
// so a caller that still needs it must save it first.
void HushgrainResetControls() {
  SetListSelection(-1);
  for (int32_t ctl = kHgViewL; ctl <= kHgViewT; ++ctl) SetValue(ctl, 0);
  if (Advanced()) {
    SetValue(kHgSeparateThresholds, 0);
    if (gContext.dialogShown) FireEvent(kHgSeparateThresholds, EventChange, 1);
  }
  SetValue(kHgShowRemovedNoise, 0);
  SetValue(kHgRevealShadows, 0);
  SetValue(kHgPreview, 1);
  // The loop depends on the group switches having consecutive control numbers from kHgLumOn to
  // kHgGrainOn.
  for (int32_t ctl = kHgLumOn; ctl <= kHgGrainOn; ++ctl)
    if (!(ctl == kHgSharpOn && V(kHgKeepSharpness))) SetValue(ctl, 1);
  for (int32_t n = 0; n < hgparse::kHgpControls; ++n) {
    if (n == kHgLumIntensity && V(kHgKeepLumIntensity)) continue;
    if (n >= kHgSharpAmount && n <= kHgSurface && V(kHgKeepSharpness)) continue;
    // Only sliders and kHgFromOriginal go back to their defaults here. Controls of other classes
    // keep their values unless they were set above.
    if (GetControlClass(n) == kSliderClass || n == kHgFromOriginal) SetValue(n, GetControlDefault(n));
  }
  gHushgrain.sampleArea = HgRect();
}

namespace {

// Returns false and keeps the earlier path when the user cancels. The file is only remembered
// here; HushgrainApplyStartupSettings reads it.
bool ChooseOwnDefaults() {
  char folder[kSettingsPathSize] = {};
  PresetFolder(folder);
  char file[kSettingsPathSize] = {};
  // The file dialogs answer 0 when a file was chosen.
  const bool ok = ShowOpenFileDialog(OFN_HIDEREADONLY, file, sizeof file, nullptr, nullptr, nullptr, 0, kPresetFilter,
                                     nullptr, 0, nullptr, folder, HushgrainShortText(34), "hgp", nullptr) == 0;
  if (!ok || !file[0]) return false;
  std::snprintf(gHushgrain.ownDefaults, sizeof gHushgrain.ownDefaults, "%s", file);
  return true;
}

// The part of the image name after its last backslash.
bool ImageName(char* out, size_t size) {
  // "C:\Pics\a.jpg" gives "a.jpg", and a path without a backslash is taken whole. The extension
  // stays, so the log file for this image is named "a.jpg.hgp".
  char image[kSettingsPathSize + 8] = {};
  if (!GetCurrentImagePath(image) || !image[0]) return false;
  const char* slash = std::strrchr(image, '\\');
  std::snprintf(out, size, "%s", slash ? slash + 1 : image);
  return out[0] != 0;
}

}  // namespace

int32_t HushgrainApplyStartupSettings(int32_t mode, int32_t ask, int32_t quiet) {
  // Taken before any file is read. The preset cases below apply this set, since reading a preset
  // fills the current set without changing its number.
  const int32_t set = CurrentSet(kHgPreviewSets);
  switch (mode) {
    case 0:
      HushgrainResetControls();
      return 1;
    case 1: {
      char path[kSettingsPathSize];
      // A missing or damaged file changes nothing.
      if (HushgrainUserFilePath(path, "Hushgrain.ini", 0) &&
          HushgrainReadPreset(kHgPreviewSetArray, path, kHushgrainHeader, Title(), kHgPreviewSets, 200))
        HushgrainApplySettingsSet(kHgPreviewSetArray, CurrentSet(kHgPreviewSets), 0);
      PumpMessages();
      return 1;
    }
    case 2: {
      // With ask at 1 the user only picks the file and nothing is loaded now. Otherwise the dialog
      // opens only when no path is known, and a picked file is loaded at once. A quiet call
      // without a path does nothing.
      if (!quiet && (ask == 1 || !gHushgrain.ownDefaults[0])) ChooseOwnDefaults();
      if (ask == 1 || !gHushgrain.ownDefaults[0]) return 1;
      if (HushgrainReadPreset(kHgPreviewSetArray, gHushgrain.ownDefaults, kHushgrainHeader, Title(), kHgPreviewSets, 200)) {
        HushgrainApplySettingsSet(kHgPreviewSetArray, set, 0);
      } else if (!quiet) {
        InfoWithPath(261, gHushgrain.ownDefaults);
        // The path is forgotten only after the user has seen the message, so the next choice asks
        // for a file again. A quiet failure at start-up keeps the path.
        gHushgrain.ownDefaults[0] = 0;
      }
      return 1;
    }
    case 3: {
      // Loads the settings logged for the image now open. The path must be built in the same way
      // as in HushgrainLogSettings, image name with its extension plus ".hgp", or the log is not
      // found.
      char name[kSettingsPathSize] = {};
      if (!ImageName(name, sizeof name)) {
        if (!quiet) ShowErrorBox("%s", HushgrainLongText(262));
        return 1;
      }
      char folder[kSettingsPathSize] = {}, path[kSettingsPathSize];
      GetLogFolder(folder, kHushgrainProductFolder, kHushgrainRegistryPath);
      if (!Join(path, sizeof path, folder, name, ".hgp")) {
        if (!quiet) PathTooLong(folder);
        return 1;
      }
      if (HushgrainReadPreset(kHgPreviewSetArray, path, kHushgrainHeader, Title(), kHgPreviewSets, 200)) {
        HushgrainApplySettingsSet(kHgPreviewSetArray, set, 0);
        PumpMessages();
      } else if (!quiet) {
        ShowErrorBox("%s", HushgrainLongText(266));
      }
      return 1;
    }
    case 4:
      HushgrainAutoSampleFromStartUp();
      return 1;
    case 5:
      FireEvent(kHgAutoPreset, EventChange, quiet ? -123456 : 0);
      return 1;
    default:
      return 1;
  }
}

// ---- Easy and Advanced Mode ------------------------------------------------------------

void HushgrainShowListbars() {
  // Works in Advanced Mode only; HushgrainSwitchMode sets the control states for Easy Mode itself.
  // The sliders and the listbars get opposite states, 3 for the kind in use and 0 for the other.
  if (!Advanced()) return;
  const bool bars = V(kHgListbars) != 0;
  static const int32_t kSliders[] = {0, 1, 2, 3, 10, 11, 12, 13, 14, 21, 23, 22, 25, 27};
  for (int32_t ctl : kSliders) {
    int32_t state = bars ? 0 : 3;
    // The second colour threshold keeps state 0 while the thresholds are not separate, even when
    // sliders are in use.
    if (ctl == kHgCrThreshold && !V(kHgSeparateThresholds)) state = 0;
    SetControlState(ctl, state);
  }
  for (int32_t ctl = 34; ctl <= 41; ++ctl) SetControlState(ctl, bars ? 0 : 3);
  for (int32_t ctl = 49; ctl <= 62; ++ctl) SetControlState(ctl, bars ? 0 : 3);
  for (int32_t ctl = 70; ctl <= 81; ++ctl) SetControlState(ctl, bars ? 3 : 0);
  for (int32_t ctl = 86; ctl <= 93; ++ctl) SetControlState(ctl, bars ? 3 : 0);
  for (int32_t ctl = 100; ctl <= 113; ++ctl) SetControlState(ctl, bars ? 3 : 0);
}

// Rearranges the dialog for a mode without writing kHgMode. The caller must set kHgMode first,
// because HushgrainShowListbars reads it from the cache and would return early. Nothing happens
// for an unchanged or unknown mode, or when the tab control was not created.
int32_t HushgrainSwitchMode(int32_t mode, int32_t previous) {
  if (mode == previous || mode < 0 || mode > 1 || GetControlClass(kHgMainTab) == 0) return 1;
  const bool advanced = mode == 1;
  // When a skin is applied, the tab control is taken to state 0 while its sheets are rebuilt and
  // put back to 3 near the end. An early return added between the two would leave it in state 0.
  const bool hideTab = gHushgrain.skinApplied != 0;
  if (hideTab) SetControlState(kHgMainTab, 0);
  // 2. The sheets of the mode, the sheet shown moved onto one of them.
  SetControlText(kHgMainTab, HushgrainShortText(advanced ? 47 : 46));
  SetControlImage(197, advanced ? "eyedropper_off.bmp" : "eyedropper_grey.bmp", 66);
  // Tool 2 is not kept in Easy Mode, so the hand tool's event is fired to replace it.
  if (!advanced && gHushgrain.tool == 2) FireEvent(kHgHandTool, EventChange, 0);
  // Read once before the moves, so one move cannot trigger the next. Going to Advanced, sheet 2
  // becomes 4; going to Easy, 4 becomes 1, and 2 or 3 becomes 0.
  const int32_t sheet = V(kHgMainTab);
  if (advanced && sheet == 2) SetValue(kHgMainTab, 4);
  if (!advanced && sheet == 4) SetValue(kHgMainTab, 1);
  if (!advanced && (sheet == 2 || sheet == 3)) SetValue(kHgMainTab, 0);
  // 5. Level lists or sliders.
  for (int32_t ctl = kHgEasyIntensity; ctl <= kHgEasyStrength; ++ctl) SetControlState(ctl, advanced ? 0 : 3);
  for (int32_t ctl : {int32_t(kHgManualMenu), int32_t(kHgListbars), 15, 16, 17, 18}) SetControlState(ctl, advanced ? 3 : 0);
  // Easy Mode clears these sliders directly. In Advanced Mode they are left to
  // HushgrainShowListbars below, which chooses between sliders and listbars.
  if (!advanced)
    for (int32_t ctl : {0, 1, 2, 3, 10, 11, 12, 13, 14}) SetControlState(ctl, 0);
  // 6, 7. The groups of the Manual and Enhance sheets.
  SetControlPosition(9, -1, -1, -1, advanced ? 52 : 34);
  SetControlPosition(19, -1, advanced ? 111 : 88, -1, -1);
  // The frame is 23 high in Easy Mode. In Advanced Mode it is 43, or 53 when the two colour
  // thresholds are shown separately.
  SetControlPosition(19, -1, -1, -1, advanced ? (V(kHgSeparateThresholds) ? 53 : 43) : 23);
  SetControlPosition(kHgColOn, -1, advanced ? 111 : 88, -1, -1);
  const int32_t groupSheet = advanced ? 4 : 1;
  for (int32_t ctl : {20, (int32_t)kHgSharpOn, (int32_t)kHgSatOn}) SetControlTab(ctl, kHgMainTab, groupSheet);
  SetControlPosition(20, -1, advanced ? 47 : 120, -1, -1);
  SetControlPosition(20, -1, -1, -1, advanced ? 43 : 23);
  SetControlPosition(kHgSharpOn, -1, advanced ? 47 : 120, -1, -1);
  SetControlPosition(kHgSatOn, -1, advanced ? 97 : 150, -1, -1);
  SetControlPosition(kHgSatOn, -1, -1, advanced ? 48 : 100, -1);
  // 8. Saturation: Easy Mode's "Recover Saturation" is the switch with Recover 40 from the original.
  if (advanced) {
    SetControlText(kHgSatOn, HushgrainShortText(49));
    // A switch that was off in Easy Mode becomes on with Recover 0, and one that was on becomes
    // Recover 40, so Advanced Mode starts with the switch on in both cases.
    if (!V(kHgSatOn)) {
      SetValue(kHgSatOn, 1);
      SetValue(kHgRecover, 0);
    } else {
      SetValue(kHgRecover, 40);
    }
    SetValue(kHgFromOriginal, 1);
  } else {
    SetControlText(kHgSatOn, HushgrainShortText(54));
    // Only the exact Easy Mode combination stays on. Anything else turns the switch off with
    // Recover set to 40, ready for the user to turn on. Recover 25 in Advanced Mode thus becomes
    // off in Easy Mode and comes back as Recover 0.
    if (V(kHgSatOn) && V(kHgRecover) == 40 && V(kHgFromOriginal)) {
      SetValue(kHgSatOn, 1);
    } else {
      SetValue(kHgSatOn, 0);
      SetValue(kHgRecover, 40);
    }
    SetValue(kHgFromOriginal, 1);
  }
  // 9. Sliders or listbars.
  if (advanced) {
    HushgrainShowListbars();
  } else if (V(kHgListbars)) {
    for (int32_t ctl = 70; ctl <= 81; ++ctl) SetControlState(ctl, 0);
  }
  if (hideTab) SetControlState(kHgMainTab, 3);
  if (V(kHgMainTab) > 0) SetControlTab(kHgListbars, kHgMainTab, V(kHgMainTab));
  RedrawControl(kHgPresetList, 1);
  SetControlExStyle(kHgPresetList, WS_EX_CLIENTEDGE);
  for (int32_t ctl = 15; ctl <= 18; ++ctl) RedrawControl(ctl, 0);
  if (advanced && V(kHgMainTab) == 1) RedrawControl(kHgSeparateThresholds, 0);
  return 1;
}

// ---- the preset list ---------------------------------------------------------------

const char* HushgrainBuiltInPresetNames() { return HushgrainLongText(269); }

// Filter 0 lists the user's files followed by the built-in presets, 1 the files only and 2 the
// built-in ones only. HushgrainSelectPreset works out the built-in row from this order, so the
// built-in names must stay last.
int32_t HushgrainFillPresetList(const char* folder, int32_t list, int32_t filterControl, int32_t countControl) {
  // The scroll position is read before the items are replaced, and put back at the end only if the
  // filter is the same as at the last fill.
  const int32_t top = GetTopIndex(list);
  const int32_t filter = V(filterControl);
  std::string text;
  SetValue(list, -1);
  char pattern[kSettingsPathSize];
  if (filter != 2 && folder && Join(pattern, sizeof pattern, folder, "*.hg*")) {
    char name[MAX_PATH + 1] = {};
    uint32_t attributes = 0;
    HANDLE search = FindFirstFileEntry(pattern, name, &attributes);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const size_t n = std::strlen(name);
        // Only .hgp files: an item loads its text with ".hgp" put back, and a
        // name longer than an item buffer could not be read back.
        if (attributes == FILE_ATTRIBUTE_DIRECTORY || n < 5 || n > 240 || std::strcmp(name + n - 4, ".hgp") != 0)
          continue;
        // "Low.hgp" becomes the item "Low *". The " *" marks a user file; HushgrainSelectPreset
        // checks for it and strips it before building the path.
        std::string item(name, n - 4);
        item += " *\n";
        if (text.size() + item.size() < kListBytes - 1024) text += item;  // a name that does not fit is left out
      } while (FindNextFileEntry(search, name, &attributes));
      CloseFileSearch(search);
    }
  }
  if (filter != 1) {
    text += HushgrainBuiltInPresetNames();
    text += '\n';
  }
  // The record keeps what fits its text; the list box takes every line.
  size_t cut = text.size() < 1023 ? text.size() : text.rfind('\n', 1022) + 1;
  if (cut > text.size()) cut = 0;
  // For a long text the cut falls just after the last line break at or before position 1022. With
  // that break at 1015, the first 1016 characters go in here and the rest is added line by line
  // below. Without such a break, adding 1 to npos wraps to 0 and every line goes through the list
  // box.
  SetControlText(list, text.substr(0, cut).c_str());
  if (cut < text.size() && GetControlClass(list)) {
    if (HWND w = gParams->controls[list].window) {
      size_t at = cut;
      while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // Empty lines are skipped, so the line break at the end of the text does not add a blank
        // item.
        if (!line.empty()) SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        at = end + 1;
      }
    }
  }
  // The count stands at the label's left edge: the text's leading blank is dropped.
  const char* format = HushgrainShortText(39);
  while (*format == ' ') ++format;
  // The count is taken after the extra lines were added, so it covers the whole list. The format
  // must take one integer and contain a plain "%d"; otherwise the label is left unchanged.
  if (FormatFitsArguments(format, "d") && std::strstr(format, "%d")) SetControlTextF(countControl, format, GetItemCount(list));
  if (filter == gLastFilter && top >= 0) SetTopIndex(list, top);
  gLastFilter = filter;
  return 1;
}

void HushgrainApplyCameraPreset(int32_t row) {
  // A row outside the table is ignored, so the caller may pass a row worked out from the list
  // without checking it.
  if (row < 0 || row >= hgparse::kHgCameraPresetCount) return;
  const int32_t* r = hgparse::kHgCameraPresets[row].values;
  // Saved before the reset, which puts sliders back to their defaults and clears the list
  // selection. The kept values are written back last.
  const int32_t kept[4] = {V(0), V(kHgSharpAmount), V(kHgSurface), V(kHgSharpRadius)};
  const int32_t selection = V(kHgPresetList);
  HushgrainResetControls();
  SetListSelection(selection);
  // The keep options count here only in Advanced Mode; in Easy Mode the row's own values are used.
  const bool keepLum = V(kHgKeepLumIntensity) && Advanced(), keepSharp = V(kHgKeepSharpness) && Advanced();
  if (!keepLum) SetValue(0, r[0]);
  // A negative entry means the preset has no value for that control, which then keeps what the
  // reset gave it.
  for (int32_t i = 1; i <= 4; ++i)
    if (r[i] >= 0) SetValue(hgparse::kHgCameraPresetControls[i], r[i]);
  // Two equal thresholds in the row mean one common threshold: 30 and 30 turn the separate setting
  // off, 30 and 45 turn it on.
  SetValue(kHgSeparateThresholds, r[5] != r[6] ? 1 : 0);
  if (gContext.dialogShown) FireEvent(kHgSeparateThresholds, EventChange, 0);
  // The thresholds are written after the event has fired, so the row's values stand whatever its
  // handler did to them.
  SetValue(kHgCbThreshold, r[5]);
  SetValue(kHgCrThreshold, r[6]);
  if (r[7] >= 0) SetValue(kHgColRadius, r[7]);
  if (!keepSharp)
    for (int32_t i = 8; i <= 10; ++i)
      if (r[i] >= 0) SetValue(hgparse::kHgCameraPresetControls[i], r[i]);
  if (r[11] >= 0) SetValue(kHgRecover, r[11]), SetValue(kHgFromOriginal, 1);
  if (r[12] >= 0) SetValue(kHgGrainAmount, r[12]);
  if (keepLum) SetValue(0, kept[0]);
  if (keepSharp) SetValue(kHgSharpAmount, kept[1]), SetValue(kHgSurface, kept[2]), SetValue(kHgSharpRadius, kept[3]);
}

int32_t HushgrainSelectPreset() {
  const int32_t i = V(kHgPresetList), count = GetItemCount(kHgPresetList), filter = V(kHgPresetFilter);
  // No selection, or an index beyond the list, is ignored.
  if (i < 0 || i >= count) return 1;
  char item[600] = {};
  if (!GetItemText(kHgPresetList, i, item)) return 1;
  const int32_t builtIns = hgparse::kHgCameraPresetCount;
  int32_t row = -1;
  // The built-in presets fill the end of the list. With 5 user files before them, item 5 is row 0
  // of the table and item 4 is still a file.
  if (filter == 0 && i >= count - builtIns) row = i - count + builtIns;
  if (filter == 2) row = i;
  if (row >= 0) {
    HushgrainApplyCameraPreset(row);
  } else {
    const int32_t kept[4] = {V(0), V(kHgSharpAmount), V(kHgSurface), V(kHgSharpRadius)};
    const size_t n = std::strlen(item);
    char folder[kSettingsPathSize] = {}, path[kSettingsPathSize];
    PresetFolder(folder);
    if (n < 2 || std::strcmp(item + n - 2, " *") != 0) return 1;
    // Cuts the mark off to get the file name. The blank is put back after a successful read, so
    // the title shows the item as it stands in the list.
    item[n - 2] = 0;
    if (!Join(path, sizeof path, folder, item, ".hgp")) {
      PathTooLong(folder);
      return 1;
    }
    if (!HushgrainReadPreset(kHgPreviewSetArray, path, kHushgrainHeader, Title(), kHgPreviewSets, 200)) {
      ShowErrorBox("%s", HushgrainShortText(36));
      return 1;
    }
    item[n - 2] = ' ';
    const int32_t set = CurrentSet(kHgPreviewSets);
    // Reading the preset filled these two cells from the file. They are overwritten with the
    // present filter and selection, so applying the set does not move the list away from the item
    // just chosen.
    SetArrayValue(kHgPreviewSetArray, kHgPresetFilter, set, 0, V(kHgPresetFilter));
    SetArrayValue(kHgPreviewSetArray, kHgPresetList, set, 0, V(kHgPresetList));
    HushgrainApplySettingsSet(kHgPreviewSetArray, set, 0);
    if (Advanced()) {
      if (V(kHgKeepLumIntensity)) SetValue(0, kept[0]);
      if (V(kHgKeepSharpness))
        SetValue(kHgSharpAmount, kept[1]), SetValue(kHgSurface, kept[2]), SetValue(kHgSharpRadius, kept[3]);
    }
  }
  // Replaces the title set while reading the file, and is the only title set for a built-in
  // preset.
  SetDialogTitleF("%s - Last Preset: %s", Title(), item);
  DoControlAction(3);
  return 1;
}

int32_t HushgrainOpenPreset() {
  char folder[kSettingsPathSize] = {};
  PresetFolder(folder);
  char file[256] = {};
  const bool chosen = ShowOpenFileDialog(OFN_HIDEREADONLY, file, sizeof file, nullptr, nullptr, nullptr, 0, kPresetFilter,
                                         nullptr, 0, nullptr, folder, HushgrainShortText(35), "hgp", nullptr) == 0;
  // Stays 0 when the user cancels or the file cannot be read. In those cases the preset list is
  // filled again; a successful open returns 1 earlier and leaves the list as it is.
  int32_t result = 0;
  if (chosen && file[0]) {
    const int32_t kept[4] = {V(0), V(kHgSharpAmount), V(kHgSurface), V(kHgSharpRadius)};
    if (HushgrainReadPreset(kHgPreviewSetArray, file, kHushgrainHeader, Title(), kHgPreviewSets, 200)) {
      // The set number is asked for after the read, because a settings file may have changed it.
      HushgrainApplySettingsSet(kHgPreviewSetArray, CurrentSet(kHgPreviewSets), 0);
      if (Advanced()) {
        if (V(kHgKeepLumIntensity)) SetValue(0, kept[0]);
        if (V(kHgKeepSharpness))
          SetValue(kHgSharpAmount, kept[1]), SetValue(kHgSurface, kept[2]), SetValue(kHgSharpRadius, kept[3]);
      }
      DoControlAction(3);
      return 1;
    }
    ShowErrorBox("%s", HushgrainShortText(36));
  }
  HushgrainFillPresetList(folder, kHgPresetList, kHgPresetFilter, kHgPresetCount);
  return result;
}

int32_t HushgrainSavePreset() {
  static char file[256] = {};  // without EXIF data the name of the previous save is proposed
  char make[256] = {}, model[256] = {};
  uint16_t iso = 0;
  if (HushgrainCameraInfo(make, model, &iso, 1) && model[0])
    std::snprintf(file, sizeof file, "%s", hgparse::ProposedPresetName(model, iso).c_str());
  char folder[kSettingsPathSize] = {};
  PresetFolder(folder);
  const bool chosen =
      ShowSaveFileDialog(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, file, sizeof file, nullptr, nullptr, nullptr, 0,
                         kPresetFilter, nullptr, 0, nullptr, folder, HushgrainShortText(37), "hgp", nullptr) == 0;
  if (chosen && file[0] && !HushgrainWritePreset(kHgPreviewSetArray, file, kHushgrainHeader, kHgPreviewSets))
    ShowErrorBox("%s", HushgrainShortText(38));
  // The list is filled again even after a cancel, so it shows both a newly saved preset and any
  // other change in the folder.
  HushgrainFillPresetList(folder, kHgPresetList, kHgPresetFilter, kHgPresetCount);
  return 0;
}

int32_t HushgrainCleanFileName(char* text) {
  if (!text) return 0;
  std::string s(text);
  hgparse::CleanFileName(s);
  // The cleaned text is written back in place. No size is passed, so the caller's buffer must have
  // room for the cleaned text and its terminating zero.
  std::memcpy(text, s.c_str(), s.size() + 1);
  return 1;
}

// Writes the settings used for an image to the log folder, where start-up choice 3 looks for them.
// Without an image name the processor clock count serves as the name. The result is 1 even if the
// path is too long or the file is not written, so logging never stops the caller.
int32_t HushgrainLogSettings(int32_t array, const char* productFolder, const char* registryPath, const char* header,
                             const char* extension, int32_t setControl) {
  char name[kSettingsPathSize] = {};
  if (!ImageName(name, sizeof name)) std::snprintf(name, sizeof name, "%ld", long(std::clock()));
  char folder[kSettingsPathSize] = {}, path[kSettingsPathSize];
  GetLogFolder(folder, productFolder, registryPath);
  char tail[kSettingsPathSize];
  if (!Join(tail, sizeof tail, name, ".", extension) || !Join(path, sizeof path, folder, tail)) return 1;
  HushgrainWritePreset(array, path, header, setControl);
  return 1;
}

// ---- HGdialog.ini ------------------------------------------------------------------

int32_t HushgrainReadDialogSettings(const char* path) {
  hgparse::HgDialogIni ini;
  ini.width = kDefaultClientWidth, ini.height = kDefaultClientHeight;
  std::string bytes;
  const bool found = path && ReadSmallFile(path, bytes);
  // These are cleared before the file is looked at, so a missing file, or one without the settings
  // block, leaves no state from an earlier dialog.
  gHushgrain.tool = 0;
  gHushgrain.ownDefaults[0] = 0;
  gHushgrain.previewLimit = HgRect();
  if (found) {
    hgparse::ParseHgDialogIni(bytes, &ini);
    if (ini.hasBlock) {
      gHushgrain.tool = ini.tool;
      std::snprintf(gHushgrain.ownDefaults, sizeof gHushgrain.ownDefaults, "%s", ini.ownDefaults.c_str());
      // Only the size of the preview limit is stored, so it comes back at the origin: an area from
      // (10, 20) to (110, 95) is saved as 100 by 75 and read as (0, 0, 100, 75).
      if (ini.limitWidth > 0) gHushgrain.previewLimit = HgRect{0, 0, ini.limitWidth, ini.limitHeight};
      for (int32_t i = 0; i < hgparse::kHgDialogControls; ++i)
        SetValue(hgparse::kHgDialogFirstControl + i, ini.control[i]);
    }
  } else {
    // Without a settings file the language of the system is chosen.
    SetValue(kHgLanguageCombo, LocaleLanguage());
  }
  const int32_t maxW = PixelsToDluX(GetMaxClientSize(0, 0)), maxH = PixelsToDluY(GetMaxClientSize(1, 0));
  const int32_t minW = PixelsToDluX(640), minH = PixelsToDluY(455);
  // A size below the minimum goes to the default rather than to the minimum, and a maximum of 0 or
  // less sets no upper bound. With minimum 300, default 400 and maximum 900, 250 gives 400 and
  // 1000 gives 900.
  auto limit = [](int32_t v, int32_t minimum, int32_t fallback, int32_t maximum) {
    if (v < minimum) v = fallback;
    return maximum > 0 ? std::min(v, maximum) : v;
  };
  SetDialogSizeLimits(kDefaultClientWidth, kDefaultClientHeight, 0, 0);
  if (!found) return 0;
  LoadSkinSettings(kHgSkinCombo, -1);
  if (V(kHgSkinCombo) > 0) ApplySkin(V(kHgSkinCombo));
  // HushgrainWriteDialogSettings stores restored sizes only for a maximised dialog and zeros
  // otherwise, so two non-zero values mean it was closed maximised. The dialog is first placed at
  // its restored size; the result -2 tells HushgrainStartDialog to maximise it later.
  const bool maximised = ini.restoredWidth != 0 && ini.restoredHeight != 0;
  const int32_t w = limit(maximised ? ini.restoredWidth : ini.width, minW, kDefaultClientWidth, maxW);
  const int32_t h = limit(maximised ? ini.restoredHeight : ini.height, minH, kDefaultClientHeight, maxH);
  SetDialogPosition(0, -1, -1, w, h);
  if (maximised) ApplyControlAnchors(w, h);
  return maximised ? -2 : 1;
}

int32_t HushgrainWriteDialogSettings(const char* path) {
  if (!path || !*path) return 0;
  hgparse::HgDialogIni ini;
  const bool maximised = GetDialogShowState() == SW_SHOWMAXIMIZED;
  ini.width = GetDialogClientWidth(), ini.height = GetDialogClientHeight();
  ini.restoredWidth = maximised ? GetRestoredDialogWidth() : 0;
  ini.restoredHeight = maximised ? GetRestoredDialogHeight() : 0;
  ini.tool = gHushgrain.tool;
  ini.ownDefaults = gHushgrain.ownDefaults;
  const HgRect& L = gHushgrain.previewLimit;
  // A left edge of -1 means that no preview limit is set, and no size is passed on for the file.
  if (L.x0 != -1) ini.limitWidth = L.x1 - L.x0, ini.limitHeight = L.y1 - L.y0;
  for (int32_t i = 0; i < hgparse::kHgDialogControls; ++i) ini.control[i] = V(hgparse::kHgDialogFirstControl + i);
  const std::string text = hgparse::FormatHgDialogIni(ini);
  return WriteFileReplacing(path, text.data(), text.size());
}

// The settings sets and the log are written only when the dialog was closed with OK. The dialog's
// size, tool and options are saved after a cancel too, and the skin settings even when no dialog
// was shown.
int32_t HushgrainSaveAtClose(int32_t ok) {
  char path[kSettingsPathSize];
  if (gContext.dialogShown) {
    if (ok) {
      if (HushgrainUserFilePath(path, "Hushgrain.ini", 1))
        HushgrainWritePreset(kHgPreviewSetArray, path, kHushgrainHeader, kHgPreviewSets);
      if (V(kHgLogSettings))
        HushgrainLogSettings(kHgPreviewSetArray, kHushgrainProductFolder, kHushgrainRegistryPath, kHushgrainHeader, "hgp",
                             kHgPreviewSets);
    }
    if (HushgrainUserFilePath(path, "HGdialog.ini", 1)) HushgrainWriteDialogSettings(path);
  }
  SaveSkinSettings(kHgSkinCombo, -1);
  if (V(kHgSkinCombo) <= 1) SetControlBackColor(251, GetSysColor(COLOR_BTNFACE));
  return 0;
}

// ---- the start of the dialog ---------------------------------------------------------

int32_t HushgrainStartDialog(FilterContext* context) {
  FilterContext* c = context ? context : &gContext;
  c->bandedFlag = 1;
  // The previews run on threads kept from here on: a thread start costs
  // milliseconds under Wine, and every preview would start its own.
  CreateWorkerPool();
  gUsePersistentPool = 1;
  // 1. Size grip, the zoom list centred on its button, typed values taken on focus loss.
  SetDialogSizeGrip(1);
  // Half the height difference is added to the button's top: a button at 200 with height 24 and a
  // list of height 20 put the list at 202.
  const int32_t y = (GetControlPixelRect(188, 3) - GetControlPixelRect(187, 3)) / 2 + GetControlPixelRect(188, 1);
  SetControlPositionPixels(187, -1, y, -1, -1);
  SetEditLiveDelay(0);
  SetControlState(248, 0);
  // 2. The preview settings sets.
  if (AllocArray(kHgPreviewSetArray, kSetColumns, 3, 1, 4)) FillArray(kHgPreviewSetArray, 0);
  // 3. The menu buttons.
  for (int32_t ctl : {94, 95, 96, 66})
    SetControlImage(ctl, AreThemesActive() ? "buttonmenu_simple3.bmp" : "buttonmenu_simple2.bmp", 66);
  // 4, 5. The image text, the user's folders, the dialog settings.
  HushgrainShowImageInfo(kHgImageText);
  CreateUserFolders(kHushgrainProductFolder);
  char path[kSettingsPathSize];
  int32_t placed = 0;
  // When no path is found, the function is still called with null, so that the defaults, the
  // language and the size limits are set.
  if (HushgrainUserFilePath(path, "HGdialog.ini", 0)) placed = HushgrainReadDialogSettings(path);
  else placed = HushgrainReadDialogSettings(nullptr);
  // 6. A skin from the file.
  if (V(kHgSkinCombo) > 0) gHushgrain.skinApplied = 1;
  if (V(kHgSkinCombo) > 1) {
    SetControlLink(250, kHgTimingText);
    SetControlState(kHgTimingText, 0);
  }
  // 7, 8. Preview on, the stored tool, listbars, the language.
  if (!V(kHgPreview)) SetValue(kHgPreview, 1);
  if (V(kHgListbars)) FireEvent(kHgListbars, EventChange, 0);
  if (V(kHgInstantPreview)) FireEvent(kHgInstantPreview, EventChange, 0);
  // The language is set before the list is filled below, because the built-in preset names and the
  // count text come from the language texts.
  FireEvent(kHgLanguageCombo, EventChange, -1);
  // 9. The preset list.
  char folder[kSettingsPathSize] = {};
  PresetFolder(folder);
  HushgrainFillPresetList(folder, kHgPresetList, kHgPresetFilter, kHgPresetCount);
  SetControlState(kHgMainTab, 0);
  SetControlState(kHgMainTab, 3);
  // 10. The three sets of the last run, or the first run.
  const bool read = HushgrainUserFilePath(path, "Hushgrain.ini", 0) &&
                    HushgrainReadPreset(kHgPreviewSetArray, path, kHushgrainHeader, Title(), kHgPreviewSets, 200);
  // A settings file that cannot be read is treated like a first run: a new one is written from the
  // controls. If the sets were never filled, all three take the same values.
  if (!read) {
    SetControlTimer(kHgPresetFilter, 100, 1);
    if (HushgrainUserFilePath(path, "Hushgrain.ini", 1))
      HushgrainWritePreset(kHgPreviewSetArray, path, kHushgrainHeader, kHgPreviewSets);
  } else {
    // A full apply, so that the mode and sheet of the last run come back as well.
    HushgrainApplySettingsSet(kHgPreviewSetArray, CurrentSet(kHgPreviewSets), 1);
  }
  // 11. The start-up choice (Auto Sample and Auto Preset come with the first render).
  const int32_t startUp = V(kHgStartUp);
  // Choice 1 needs no work here, because the settings of the last run were applied just above. The
  // call is quiet, so a missing file shows no message while the dialog opens.
  if (startUp == 0 || startUp == 2 || startUp == 3) HushgrainApplyStartupSettings(startUp, 0, 1);
  // 12. 100%.
  SetValue(187, 11);
  // 13. Scripted values into the current set.
  if (!(c->queryFlag && !c->dialogShown) && c->scriptedValuesPresent > 0 &&
      GetHostProperty(MakeOSType('p', 'l', 'i', 'p'), -1) != 0) {
#if VM_PLUGIN_BUILD
    const int32_t set = CurrentSet(kHgPreviewSets);
    // Only controls the script names are changed; the others keep the set's values. The whole set
    // is then applied, mode included.
    for (int32_t n = 0; n < hgparse::kHgpControls; ++n)
      if (GetScriptFlag(n)) SetArrayValue(kHgPreviewSetArray, n, set, 0, GetScriptValue(n));
    HushgrainApplySettingsSet(kHgPreviewSetArray, set, 1);
#endif
    // The applied values may have turned the preview off, so it is turned on again.
    if (!V(kHgPreview)) SetValue(kHgPreview, 1);
  }
  // 14. A grey image has no colour to denoise.
  if (c->imageMode == 1 || c->imageMode == 10) {
    for (int32_t ctl : {15, 16, 131, 19, 10, 11, 12, 14, 133, 24, 25, 28}) SetControlState(ctl, 1);
    // Touched only while the thresholds are separate; otherwise the control has state 0, which
    // state 1 would replace.
    if (V(kHgSeparateThresholds)) SetControlState(kHgCrThreshold, 1);
    // The values are set to 0 as well as the states changed. This has to come after the stored and
    // scripted sets are applied, since applying a set would write the values back.
    for (int32_t ctl = 40; ctl <= 63; ++ctl) {
      SetControlState(ctl, 1);
      SetValue(ctl, 0);
    }
  }
  // 15. The processor cache.
  int32_t level = 0;
  const int32_t kb = HushgrainCpuCacheSize(&level);
  SetControlTextF(kHgCacheText, "%dK\nL%d cache", kb, level);
  // 16. A dialog that was maximised opens maximised.
  if (placed == -2) {
    // The size is measured before maximising, and the same numbers go to the anchors, the maximise
    // call and the margins.
    const int32_t w = GetDialogClientWidth(), h = GetDialogClientHeight();
    ApplyControlAnchors(w, h);
    const uint32_t sig = c->hostSignature;
    // The same four characters are compared in both byte orders, so the host is recognised
    // whichever way its signature is stored. For it, manual layout is on only during the maximise
    // call.
    const bool manual = sig == MakeOSType('P', 'f', 'f', 'A') || sig == MakeOSType('A', 'f', 'f', 'P');
    if (manual) SetManualLayout(1);
    MaximizeDialog(3, w, h);
    if (manual) SetManualLayout(0);
    UpdateAnchorMargins(w, h);
  }
  // 17. The border of a dialog pass.
  if (c->dialogShown) c->savedIntegers8to10[0] = 40;
  return 1;
}
