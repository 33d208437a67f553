// Tonarch's record of 257 values shared by the three preview sets (array 18),
// the preset files (.trp) and the settings file "Tonarch.ini": the writer and
// the reader (product commands 2 and 3), the switch and the copy of preview
// sets, Default Settings (8) and Log Settings (9).
#include "products/tonarch/dialog/Tonarch.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "products/tonarch/parse/TrFiles.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Moves dialog state between three places: the controls, the array of three preview sets and the
// files on disk. StoreControls copies controls into a set, and ApplyRows followed by ApplyMode
// brings a set back, in that order, because the layout works on the tab pages the rows have set.
// Writing, reading, switching and copying are built on these, and create the array on first need
// through EnsureSets. A -1 in row 256 marks a set that holds stored values.
constexpr int32_t kSets = kTrPreviewSetArray;
constexpr int32_t kStoredRow = 256;

void Render() { DoControlAction(ActionPreview); }

// The zero fill matters: row 256 is then not -1, so a new set counts as not yet stored.
bool EnsureSets() {
  if (GetArrayPointer(kSets)) return true;
  if (AllocArray(kSets, kTrSetRows, 3, 1, 4) != 1) return false;
  FillArray(kSets, 0);
  return true;
}

int32_t CurrentSet() { return std::clamp(GetControlValue(kTrPreviewSets), 0, 2); }

bool IsColourBox(int32_t ctl) { return GetControlClass(ctl) == 10; }

// A control's cell of a set: colour boxes store the colour they show.
int32_t Cell(int32_t ctl) { return IsColourBox(ctl) ? int32_t(GetControlBackColor(ctl)) : GetControlValue(ctl); }

// last is included. Callers pass 239 for a file and 255 for a switch or copy, so the mark in row
// 256 is left to them.
void StoreControls(int32_t set, int32_t last) {
  for (int32_t n = 0; n <= last; ++n) SetArrayValue(kSets, n, set, 0, Cell(n));
}

bool OnLowerTab(int32_t ctl) { return GetControlTab(ctl, 0) == kTrLowerTab; }

// Rows 1 to 239 of a set into the controls in index order; skip decides
// which rows stay with the dialog. Rows 44 and 45: when the set's check box
// differs, it is set and its layout runs before 44 is set again.
template <typename Skip>
void ApplyRows(int32_t set, Skip skip) {
  // Rows go in index order, so 44 has been seen before 45. Should skip drop row 44, the slider's
  // current value is kept instead.
  int32_t row44 = GetControlValue(kTrHContrast);
  for (int32_t n = 1; n < 240; ++n) {
    if (n == kTrPreviewSets || GetControlClass(n) == 0 || skip(n)) continue;
    const int32_t v = GetArrayValue(kSets, n, set, 0);
    if (n == kTrHContrast) row44 = v;
    if (n == kTrOneContrast) {
      if ((v != 0) != (GetControlValue(kTrOneContrast) != 0)) {
        SetControlValue(kTrOneContrast, v != 0 ? 1 : 0);
        // The event argument is the old state of the check box. Its layout,
        // TonarchContrastSliders, copies the S value into 44, and the following line restores the
        // set's own value: S at 20 and 44 at -40 would otherwise end as 20 and 20.
        FireEvent(kTrOneContrast, EventChange, v != 0 ? 0 : 1);
        SetControlValue(kTrHContrast, row44);
      }
      continue;
    }
    if (IsColourBox(n) && n != kTrHistogram) {
      // Keeps the low 24 bits, so a stored -1 becomes 0xFFFFFF, a plain RGB colour.
      const int32_t colour = v & 0xFFFFFF;
      SetControlBackColor(n, COLORREF(colour));
      SetControlValue(n, colour);
    } else if (n == kTrUpperTab || n == kTrMiddleTab) {
      SetControlValue(n, std::clamp(v, 0, n == kTrUpperTab ? 3 : 2));
    } else {
      SetControlValue(n, v);
    }
  }
}

// Row 0, the mode: the layout runs when it changes (or always, when asked).
bool ApplyMode(int32_t set, bool always) {
  const int32_t mode = std::clamp(GetArrayValue(kSets, 0, set, 0), 0, 7);
  const int32_t old = GetControlValue(kTrMode);
  if (mode == old && !always) return false;
  SetControlValue(kTrMode, mode);
  // Passing the old mode lets TonarchLayoutMode resolve a separator value from a file: a stored 1
  // becomes 2 when the old mode was 0.
  FireEvent(kTrMode, EventChange, old);
  return true;
}

void RedrawTabs() {
  for (int32_t ctl : {kTrUpperTab, kTrMiddleTab, kTrUpperPresetMenu, kTrMiddlePresetMenu}) RedrawControl(ctl, 1);
}

const char* FileNameOf(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

}  // namespace

int32_t TonarchWriteFile(const char* path) {
  if (!path || !path[0] || !EnsureSets()) return 0;
  const bool settings = trparse::IsSettingsPath(path);
  const int32_t set = CurrentSet();
  // The current set lives in the controls, so it must be brought up to date before the three sets
  // are copied out.
  StoreControls(set, 239);
  SetArrayValue(kSets, kStoredRow, set, 0, -1);
  int32_t rows[3][kTrSetRows];
  const int32_t* ptr[3];
  for (int32_t s = 0; s < 3; ++s) {
    for (int32_t r = 0; r < kTrSetRows; ++r) rows[s][r] = GetArrayValue(kSets, r, s, 0);
    ptr[s] = rows[s];
  }
  const std::string text = trparse::FormatTrp(ptr, set, settings, gContext.product.texts[kTrOwnDefaultsText]);
  return WriteFileReplacing(path, text.data(), text.size()) == 1 ? 1 : 0;
}

int32_t TonarchReadFile(const char* path) {
  FilterContext& c = gContext;
  if (!path || !path[0]) return 0;
  const bool settings = trparse::IsSettingsPath(path);
  const bool full = settings && c.product.integers[kTrLoadMode] != kTrLoadKeepPrefs;
  std::string text;
  if (!ReadSmallFile(path, text)) return 0;
  static trparse::TrpFile file;
  // The whole file is parsed before a control or set is touched, so a missing or malformed one
  // returns 0 with the dialog unchanged.
  if (trparse::ParseTrp(text, settings, &file) != trparse::TrpError::kNone) return 0;
  if (!EnsureSets()) return 0;
  int32_t set = CurrentSet();
  if (settings) {
    for (int32_t s = 0; s < 3; ++s)
      for (int32_t r = 0; r < kTrSetRows; ++r) SetArrayValue(kSets, r, s, 0, file.values[s][r]);
    std::snprintf(c.product.texts[kTrOwnDefaultsText], 512, "%s", file.ownDefaults.c_str());
    set = file.setIndex;
    SetControlValue(kTrPreviewSets, set);
  } else {
    for (int32_t r = 0; r < kTrSetRows; ++r) SetArrayValue(kSets, r, set, 0, file.values[0][r]);
    // A preset fills the current set alone. The file's row for the set selector may come from
    // another set, so it gets this set's number.
    SetArrayValue(kSets, kTrPreviewSets, set, 0, set);
  }
  if (full) {
    ApplyRows(set, [](int32_t n) { return n == kTrPreviewOn || n == kTrZoomList; });
  } else {
    ApplyRows(set, [](int32_t n) {
      return OnLowerTab(n) || n == kTrLowerTab || n == kTrSplitView || n == kTrResetMenu || n == kTrZoomList ||
             n == kTrMultiple || n == kTrLanguage;
    });
  }
  if (!GetControlValue(kTrPreviewOn)) SetControlValue(kTrPreviewOn, 1);
  if (GetControlValue(kTrInstantPreview)) FireEvent(kTrInstantPreview, EventChange, 0);
  // A settings file forces the layout and returns without touching the title. For a preset the
  // layout runs on a mode change; without one the tabs are redrawn here.
  if (ApplyMode(set, settings)) {
    if (settings) {
      RedrawControl(kTrLowerTab, 1);
      return 1;
    }
  } else {
    RedrawTabs();
  }
  SetDialogTitleF("%s - Last Preset: %s", c.filterTexts[kFilterTextTitle], FileNameOf(path));
  return 1;
}

// previous is the set left behind; the selector already shows the new one, so previous gets its
// own number back in that row. A set without the mark has nothing to load: on the first switch
// from 0 to 1 the controls keep their values and set 1 starts from them.
int32_t TonarchSwitchPreviewSet(int32_t previous) {
  if (!EnsureSets()) return 1;
  const int32_t now = CurrentSet();
  if (previous >= 0 && previous <= 2 && previous != now) {
    StoreControls(previous, 255);
    SetArrayValue(kSets, kTrPreviewSets, previous, 0, previous);
    SetArrayValue(kSets, kStoredRow, previous, 0, -1);
  }
  if (previous == now || GetArrayValue(kSets, kStoredRow, now, 0) != -1) return 1;
  ApplyRows(now, [](int32_t n) {
    return OnLowerTab(n) || n == kTrLowerTab || n == kTrSplitView || n == kTrZoomList || n == kTrMultiple;
  });
  if (!ApplyMode(now, false)) RedrawTabs();
  if (GetControlValue(kTrMiddleTab) == 2 && gTonarchTool == 1) {
    const int32_t box = gContext.product.integers[kTrSelectedBox] == 2 ? kTrMaskColour2 : kTrMaskColour1;
    SetControlExStyle(box, 1);
    RedrawControl(box, 1);
  }
  Render();
  return 1;
}

int32_t TonarchCopySettingsMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  const int32_t current = CurrentSet();
  for (int32_t n = 1; n <= 3; ++n)
    AddMenuItem(menu, n, TonarchShortText(74 + n), n - 1 == current ? MFS_GRAYED | MFS_DISABLED : 0, nullptr);
  const int32_t choice = ShowPopupMenu(menu, 1, 0, 0, 0);
  DestroyPopupMenu(menu);
  if (choice < 1 || choice > 3 || choice - 1 == current || !EnsureSets()) return 1;
  const int32_t target = choice - 1;
  StoreControls(current, 255);
  for (int32_t r = 0; r < kTrSetRows; ++r) SetArrayValue(kSets, r, target, 0, GetArrayValue(kSets, r, current, 0));
  SetArrayValue(kSets, kTrPreviewSets, target, 0, target);
  return 1;
}

// The mode decides which method sheets are reset: 4 touches the Adaptive sheet, while 0 and 7
// touch all three and the mix shares. The last list applies in every mode.
int32_t TonarchDefaultSettings() {
  const bool fx = GetControlValue(kTrFxValues) != 0;
  const int32_t x = fx ? 100 : 50, y = fx ? 50 : 25;
  const int32_t mode = GetControlValue(kTrMode);
  auto set = [](std::initializer_list<std::pair<int32_t, int32_t>> values) {
    for (const auto& [ctl, v] : values) SetControlValue(ctl, v);
  };
  if (mode == 0 || mode == 3 || mode == 7) set({{18, x}, {10, 80}, {12, 50}, {14, 0}, {15, 0}, {16, 0}});
  if (mode == 0 || mode == 4 || mode == 7)
    set({{37, x}, {30, 40}, {36, 1}, {35, 50}, {31, 50}, {34, 50}, {38, 0}, {32, 0}, {33, 0}});
  if (mode == 0 || mode == 5 || mode == 7) set({{29, x}, {22, 40}, {20, 100}, {21, 100}, {24, 50}, {25, 0}});
  if (mode == 0 || mode == 7) set({{70, y}, {71, y}, {72, y}});
  set({{74, 0}, {76, 0}, {78, 0}, {46, 0}, {40, 0}, {41, 0}, {42, 0}, {43, 0}, {44, 0}, {54, 0}, {59, 10}, {58, 0},
       {64, 0}, {60, 0}, {62, 0}, {50, 0}, {51, 0}, {206, 0}});
  if (gTonarchTool != 0) FireEvent(kTrHandTool, EventChange, 0);
  return 0;
}

// Names the file after the current image, which is how LoggedSettings finds it again; without an
// image path the tick count serves as name. Nothing is written while the option is off, and the
// result is 1 either way.
int32_t TonarchLogSettings() {
  FilterContext& c = gContext;
  if (!GetControlValue(kTrLogSettings)) return 1;
  char folder[kSettingsPathSize] = {};
  TonarchLogFolder(folder);
  const size_t n = std::strlen(folder);
  const char* joint = n && folder[n - 1] == '\\' ? "" : "\\";
  char image[kSettingsPathSize] = {};
  char* path = c.product.texts[kTrFilePathText];
  if (GetCurrentImagePath(image) == 1 && image[0])
    std::snprintf(path, 512, "%s%s%s.trp", folder, joint, FileNameOf(image));
  else
    std::snprintf(path, 512, "%s%s%d.trp", folder, joint, int32_t(GetTickCount()));
  FireEvent(2, EventRefresh, 0);
  return 1;
}
