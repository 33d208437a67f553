/*
 * Moves control values between the dialog, the three rows of array 18 and the preset, settings,
 * dialog and marker files. Texts are built and parsed by the kfparse functions; the code here
 * gathers the values, reads or replaces the file and applies the result. A preset or settings load
 * parses the whole text first, then fills the array, then passes the current row to the installed
 * apply function, and only after that looks at the controls for follow-up events. An apply
 * function other than the built-in one must be set before the first load that needs it.
 */
#include "products/keenforge/shared/files/KeenforgeFiles.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/FilterContext.h"
#include "framework/Settings.h"
#include "framework/skins/Palette.h"
#include "framework/widgets/Navigator.h"
#include "products/keenforge/shared/files/KfFiles.h"

int32_t gKeenforgeAutoEvaluate = 0;
int32_t gKeenforgeAutoLogic = 0;

namespace {

constexpr int32_t kCtlPreviewBox = 58, kCtlEvaluate = 85, kCtlLogic = 105, kCtlWorkflow = 36, kCtlInfoTabs = 109;
constexpr int32_t kCtlCycle = 210, kCtlInstant = 203, kCtlSets = 230, kCtlNavigator = 204, kMarker = 256;
constexpr int32_t kColourBoxClass = 10;
constexpr int32_t kOwnDefaultsText = 13;

// Null means that ApplyDirect is used.
KeenforgeApplyStoredFn gApply = nullptr;
// Points to string literals, here and from KfpErrorText, so nobody frees it; each preset read
// resets it first.
const char* gLastError = "";

// Reuses array 18 when it is large enough and its last dimension is 4. Otherwise it is allocated
// anew and zeroed, so the marker cell 256 of each row reads 0, which the writer takes as "not
// filled yet".
bool EnsureSets() {
  const int32_t a = kKeenforgePreviewSets;
  if (GetArrayPointer(a) && GetArrayDim(a, 0) >= kKeenforgeSetColumns && GetArrayDim(a, 1) >= 3 &&
      GetArrayDim(a, 3) == 4)
    return true;
  if (!AllocArray(a, kKeenforgeSetColumns, 3, 1, 4)) return false;
  FillArray(a, 0);
  return true;
}

// A control that was not created (a run without its dialog) keeps its value in the cache alone.
void SetValue(int32_t n, int32_t v) {
  if (GetControlClass(n) == 0) gContext.valueCache[n] = v;
  else SetControlValue(n, v);
}

// Clamped because the result indexes the rows of array 18: a control value of 5 gives set 2, a
// negative one set 0.
int32_t CurrentSet() { return std::clamp(gContext.valueCache[kCtlSets], 0, 2); }

// A colour box is stored by the colour it shows, other controls by their cached value; ApplyDirect
// reverses this.
int32_t ControlCell(int32_t n) {
  return GetControlClass(n) == kColourBoxClass ? int32_t(GetControlBackColor(n)) : gContext.valueCache[n];
}

void ApplyDirect(int32_t array, int32_t set, int32_t, int32_t, int32_t) {
  for (int32_t n = 0; n < kfparse::kKfpControls; ++n) {
    const int32_t v = GetArrayValue(array, n, set, 0);
    if (GetControlClass(n) == kColourBoxClass) SetControlBackColor(n, COLORREF(v));
    SetValue(n, v);
  }
}

// Fires a product event only where a dialog can take it.
void Fire(int32_t control, int32_t code, int32_t previous) {
  if (gContext.dialogShown) FireEvent(control, code, previous);
}

}  // namespace

void SetKeenforgeApplyStored(KeenforgeApplyStoredFn fn) { gApply = fn; }
const char* KeenforgeLastFileError() { return gLastError; }

// The path's ending picks the form: ".ini" writes all three sets, anything else the current one.
// Array 18 is brought up to date in both cases, so saving also changes the stored rows.
int32_t KeenforgeWritePresetFile(const char* path) {
  if (!path || !*path) return 0;
  const bool settings = kfparse::IsSettingsPath(path);
  if (!EnsureSets()) return 0;
  const int32_t current = CurrentSet();
  int32_t rows[3][kfparse::kKfpControls];
  for (int32_t r = 0; r < 3; ++r) {
    // The current row is taken afresh from the controls, since they may have changed after it was
    // stored. Another row is filled only while its marker is 0; with marker -1 it keeps its own
    // values. With a new array and set 1 current, all three rows receive the same control values.
    if (r == current || GetArrayValue(kKeenforgePreviewSets, kMarker, r, 0) == 0) {
      for (int32_t n = 0; n < kfparse::kKfpControls; ++n) SetArrayValue(kKeenforgePreviewSets, n, r, 0, ControlCell(n));
      SetArrayValue(kKeenforgePreviewSets, kMarker, r, 0, -1);
    }
    for (int32_t n = 0; n < kfparse::kKfpControls; ++n) rows[r][n] = GetArrayValue(kKeenforgePreviewSets, n, r, 0);
  }
  const int32_t* views[3] = {rows[0], rows[1], rows[2]};
  const std::string text = kfparse::FormatKfp(views, current, settings, gContext.product.texts[kOwnDefaultsText]);
  return WriteFileReplacing(path, text.data(), text.size());
}

int32_t KeenforgeReadPresetFile(const char* path) {
  gLastError = "";
  if (!path || !*path) return 0;
  const bool settings = kfparse::IsSettingsPath(path);
  // Taken before the load overwrites the cache; the comparison after applying needs the old values
  // to tell a control that was switched on from one that was on already.
  const int32_t evaluateBefore = gContext.valueCache[kCtlEvaluate], logicBefore = gContext.valueCache[kCtlLogic];
  std::string bytes;
  if (!ReadSmallFile(path, bytes)) {
    gLastError = "the file cannot be opened";
    return 0;
  }
  // The whole file is parsed before anything changes.
  static kfparse::KfpFile file;
  const kfparse::KfpError e = kfparse::ParseKfp(bytes, settings, &file);
  if (e != kfparse::KfpError::kNone) {
    gLastError = kfparse::KfpErrorText(e);
    return 0;
  }
  if (!EnsureSets()) {
    gLastError = "no memory for the preview sets";
    return 0;
  }
  const int32_t a = kKeenforgePreviewSets;
  int32_t current = CurrentSet();
  if (file.version1) {
    // The controls a version-1 file does not hold keep the values they have now.
    for (int32_t n = kfparse::kKfpV1Controls; n < kfparse::kKfpControls; ++n) SetArrayValue(a, n, current, 0, ControlCell(n));
    for (int32_t n = 0; n < kfparse::kKfpV1Controls; ++n) SetArrayValue(a, n, current, 0, file.values[0][n]);
  } else if (settings) {
    // The marker -1 makes each row count as filled, so a later save does not replace the two other
    // sets with the current controls.
    for (int32_t r = 0; r < 3; ++r) {
      for (int32_t n = 0; n < kfparse::kKfpControls; ++n) SetArrayValue(a, n, r, 0, file.values[r][n]);
      SetArrayValue(a, kMarker, r, 0, -1);
    }
    SetValue(kCtlSets, file.setIndex);
    current = file.setIndex;
    char* text = gContext.product.texts[kOwnDefaultsText];
    const std::string own = file.hasText ? file.text : std::string();
    // The text is cut to the size of its buffer; a file without the last line leaves it empty.
    std::snprintf(text, sizeof gContext.product.texts[0], "%s", own.c_str());
  } else {
    for (int32_t n = 0; n < kfparse::kKfpControls; ++n) SetArrayValue(a, n, current, 0, file.values[0][n]);
    // The preset may come from another set, and its cell 230 holds that set's number. A preset
    // saved in set 1 and loaded into set 2 gets 2 here, or applying the row would move the set
    // control to 1.
    SetArrayValue(a, kCtlSets, current, 0, current);
  }
  (gApply ? gApply : ApplyDirect)(a, current, settings ? 1 : 0, file.version1 ? 1 : 0, 0);
  // Checked after applying, because the loaded row may itself have set the control to 0.
  if (gContext.valueCache[kCtlPreviewBox] == 0) SetValue(kCtlPreviewBox, 1);
  if (!settings) {
    if (evaluateBefore == 0 && gContext.valueCache[kCtlEvaluate] != 0) gKeenforgeAutoEvaluate = 1;
    if (logicBefore == 0 && gContext.valueCache[kCtlLogic] != 0) gKeenforgeAutoLogic = 1;
  }
  if (settings && gContext.valueCache[kCtlCycle] != 0) {
    // The workflow cycle: each pass of a two- or three-pass workflow leads to the next.
    const int32_t w = gContext.valueCache[kCtlWorkflow];
    // 3 and 4 alternate, while 6, 7 and 8 go round: 8 leads back to 6. Other values stay as they
    // are.
    const int32_t next = w == 3 ? 4 : w == 4 ? 3 : w == 6 ? 7 : w == 7 ? 8 : w == 8 ? 6 : w;
    if (next != w) SetValue(kCtlWorkflow, next);
    // Depends on the value and not on a change: 5 stays 5 but still fires, 1 and 2 do not.
    if (next > 2) Fire(kCtlWorkflow, 3, -1);
  }
  if (gContext.valueCache[kCtlInstant] != 0) Fire(kCtlInstant, 3, 0);
  if (gContext.dialogShown && gContext.valueCache[kCtlInfoTabs] == 1) DrawNavigator(kCtlNavigator, 19);
  if (!settings) {
    // The later of the two separators, so a path that mixes them still gives the bare file name; a
    // path with neither is shown whole.
    const char* slash = std::max(std::strrchr(path, '\\'), std::strrchr(path, '/'));
    const char* title = gContext.filterTexts[kFilterTextTitle][0] ? gContext.filterTexts[kFilterTextTitle] : "Keenforge 2.13";
    SetDialogTitleF("%s - Last Preset: %s", title, slash ? slash + 1 : path);
  }
  return 1;
}

int32_t KeenforgeWriteDialogIni(const char* path, const char* header, int32_t fullForm, int32_t tool) {
  if (!path || !*path) return 0;
  // The restored size is written as 0 and 0 unless the dialog is maximised; the reader takes two
  // nonzero values as the sign of a maximised dialog.
  const bool maximised = GetDialogShowState() == SW_SHOWMAXIMIZED;
  int32_t values[kfparse::kKfDialogControls];
  for (int32_t i = 0; i < kfparse::kKfDialogControls; ++i)
    values[i] = gContext.valueCache[kfparse::kKfDialogFirstControl + i];
  const std::string text = kfparse::FormatKfDialogIni(
      header ? header : "", GetDialogClientWidth(), GetDialogClientHeight(), maximised ? GetRestoredDialogWidth() : 0,
      maximised ? GetRestoredDialogHeight() : 0, fullForm != 0, tool, values);
  return WriteFileReplacing(path, text.data(), text.size());
}

int32_t KeenforgeReadDialogIni(const char* path, int32_t fullForm, int32_t* tool, int32_t languageControl,
                               int32_t skinControl, int32_t colourControl) {
  kfparse::KfDialogIni ini;
  // Set before parsing, because the parser leaves a size untouched when its line is missing or
  // holds no number.
  ini.width = kDefaultClientWidth, ini.height = kDefaultClientHeight;
  std::string bytes;
  const bool found = path && ReadSmallFile(path, bytes);
  if (found) {
    kfparse::ParseKfDialogIni(bytes, fullForm != 0, &ini);
    if (ini.hasBlock) {
      if (tool) *tool = ini.tool;
      for (int32_t i = 0; i < kfparse::kKfDialogControls; ++i)
        SetValue(kfparse::kKfDialogFirstControl + i, ini.control[i]);
    }
  } else if (languageControl >= 0) {
    SetValue(languageControl, LocaleLanguage());
  }
  const int32_t maxW = PixelsToDluX(GetMaxClientSize(0, 0)), maxH = PixelsToDluY(GetMaxClientSize(1, 0));
  const int32_t minW = PixelsToDluX(640), minH = PixelsToDluY(455);
  // A value below the minimum becomes the fallback, not the minimum; the maximum then caps either
  // one, and a maximum of 0 or less means no cap.
  auto limit = [](int32_t v, int32_t minimum, int32_t fallback, int32_t maximum) {
    if (v < minimum) v = fallback;
    return maximum > 0 ? std::min(v, maximum) : v;
  };
  const int32_t width = limit(ini.width, minW, kDefaultClientWidth, maxW);
  const int32_t height = limit(ini.height, minH, kDefaultClientHeight, maxH);
  // Done before the return for a missing file, so the size limits are set in that case too; skin,
  // position and anchors are left alone then.
  SetDialogSizeLimits(kDefaultClientWidth, kDefaultClientHeight, 0, 0);
  if (!found) return 0;
  // Comes after the stored block has reached the controls, so a skin or colour control within 200
  // .. 255 already has its value from the file.
  ApplyStoredSkin(skinControl, colourControl);
  const bool maximised = ini.restoredWidth != 0 && ini.restoredHeight != 0;
  const int32_t w = maximised ? limit(ini.restoredWidth, minW, kDefaultClientWidth, maxW) : width;
  const int32_t h = maximised ? limit(ini.restoredHeight, minH, kDefaultClientHeight, maxH) : height;
  SetDialogPosition(0, -1, -1, w, h);
  ApplyControlAnchors(w, h);
  return maximised ? -2 : 1;
}

int32_t KeenforgeCloakModeOn(const char* path) {
  std::string bytes;
  int32_t value = 0;
  // A null path, an unreadable file and a first line without a number all end as 0, the same as
  // "off".
  if (!path || !ReadSmallFile(path, bytes) || !kfparse::ParseCloakMarker(bytes, &value)) return 0;
  return value == kfparse::kCloakOn ? 1 : 0;
}

int32_t KeenforgeWriteCloakMarker(const char* path, int32_t value) {
  if (!path || !*path) return 0;
  const std::string text = kfparse::FormatCloakMarker(value);
  return WriteFileReplacing(path, text.data(), text.size());
}
