// Tonarch's preset menus: the global menu (169) with the preset files of the
// preset folders, the local menus of the upper and middle tab (170, 171) with
// their tables of values, and the reset options menu (61).
#include "products/tonarch/dialog/Tonarch.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/Settings.h"
#include "framework/Text.h"
#include "products/keenforge/shared/KeenforgeShared.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Values a local preset sets: a control and its value; kX and kY stand for
// 100 / 50 or 50 / 25 by FX Values; the other negative controls are the
// steps that are more than a value.
constexpr int32_t kX = -100001, kY = -100002;
constexpr int32_t kEffect = -1;        // shares: value = 25/18/10 by the count of non-zero shares, in thirds
constexpr int32_t kOneContrastOff = -2;  // 45 = 0 and event 3 on 45
// Default of a Step, so the unused places of a shorter steps list carry it and
// TonarchApplyLocalPreset passes over them.
constexpr int32_t kNoStep = -3;
struct Step {
  int32_t ctl = kNoStep, value = 0, second = 0, third = 0;
};
// One menu item: sheet runs from 0 (Mix) to 6 (Mask), item is the menu id and text the number
// given to TonarchShortText. Items start at 1 and leave out the numbers listed in kSeparators.
struct LocalPreset {
  int32_t sheet, item, text;
  Step steps[10];
};

// Within a sheet the rows must stay in rising item order, because BuildLocalMenu takes the last
// offered row as the end of the menu. Steps run from left to right, and a preset names just the
// controls it changes: sheet 1, item 3 sets control 10 to 120 and leaves the rest of the Dynamic
// sheet alone.
constexpr LocalPreset kLocalPresets[] = {
    // Mix sheet
    {0, 1, 0, {{70, kY}, {71, kY}, {72, kY}, {74, 0}, {76, 0}, {78, 0}}},
    {0, 3, 1, {{kEffect, 25, 18, 10}}},
    {0, 4, 2, {{kEffect, 50, 33, 25}}},
    {0, 5, 3, {{kEffect, 100, 75, 50}}},
    {0, 7, 4, {{70, kX}, {71, 0}, {72, 0}, {74, 0}, {76, 0}, {78, 0}}},
    {0, 8, 5, {{70, 0}, {71, kX}, {72, 0}, {74, 0}, {76, 0}, {78, 0}}},
    {0, 9, 6, {{70, 0}, {71, 0}, {72, kX}, {74, 0}, {76, 0}, {78, 0}}},
    {0, 11, 7, {{70, kX}, {71, kX}, {72, kX}, {74, 0}, {76, 3}, {78, 3}}},
    {0, 12, 8, {{70, kX}, {71, kX}, {72, kX}, {74, 3}, {76, 0}, {78, 3}}},
    {0, 13, 9, {{70, kX}, {71, kX}, {72, kX}, {74, 3}, {76, 3}, {78, 0}}},
    {0, 14, 10, {{70, kX}, {71, kX}, {72, kX}, {74, 3}, {76, 3}, {78, 3}}},
    {0, 16, 11, {{70, kX}, {71, kX}, {72, kX}, {74, 2}, {76, 1}, {78, 3}}},
    {0, 17, 12, {{70, kX}, {71, kX}, {72, kX}, {74, 1}, {76, 2}, {78, 3}}},
    // Dynamic sheet
    {1, 1, 13, {{18, kX}, {10, 80}, {12, 50}, {14, 0}, {15, 0}, {16, 0}}},
    {1, 3, 14, {{10, 120}}},
    {1, 4, 15, {{10, 40}}},
    {1, 6, 16, {{14, 50}}},
    {1, 7, 17, {{14, 100}}},
    {1, 9, 18, {{15, 50}}},
    {1, 10, 19, {{16, 50}}},
    // Adaptive sheet
    {2, 1, 20, {{37, kX}, {30, 40}, {36, 1}, {35, 100}, {31, 64}, {34, 50}, {38, 0}, {32, 0}, {33, 0}}},
    {2, 3, 21, {{30, 20}}},
    {2, 4, 22, {{30, 80}}},
    {2, 6, 23, {{38, 1}, {34, 100}}},
    {2, 7, 24, {{31, 8}, {38, 1}, {34, 50}}},
    {2, 9, 25, {{32, 100}}},
    {2, 10, 26, {{33, 100}}},
    // Local sheet
    {3, 1, 27, {{29, kX}, {22, 40}, {20, 100}, {21, 100}, {24, 50}, {25, 0}}},
    {3, 3, 28, {{22, 20}}},
    {3, 4, 29, {{22, 80}}},
    {3, 6, 30, {{22, 5}, {20, 0}, {21, 200}, {24, 0}, {25, 0}}},
    {3, 7, 31, {{22, 40}, {20, 150}, {21, 0}, {24, 50}, {25, 0}}},
    {3, 9, 32, {{25, 50}}},
    // Global sheet
    {4, 1, 33, {{kOneContrastOff}, {40, 0}, {44, 0}, {41, 0}, {42, 0}, {43, 0}}},
    {4, 3, 34, {{40, -40}, {44, -40}}},
    {4, 4, 35, {{40, 20}, {44, 20}}},
    {4, 5, 36, {{kOneContrastOff}, {40, 20}, {44, -40}}},
    {4, 6, 37, {{kOneContrastOff}, {40, -40}, {44, 20}}},
    {4, 8, 38, {{42, 50}}},
    {4, 9, 39, {{43, 50}}},
    {4, 10, 40, {{43, -50}}},
    // Saturation sheet
    {5, 1, 41, {{54, 0}, {59, 10}, {58, 0}}},
    {5, 3, 42, {{59, 0}, {58, 0}}},
    {5, 4, 43, {{59, 20}, {58, 0}}},
    {5, 6, 44, {{59, 10}, {58, 30}}},
    {5, 7, 45, {{59, 25}, {58, 50}}},
    {5, 8, 46, {{59, 40}, {58, 40}}},
    // Mask sheet
    {6, 1, 47, {{64, 0}, {60, 0}, {62, 0}, {51, 0}, {50, 0}}},
    {6, 3, 48, {{60, 64}, {62, 0}}},
    {6, 4, 49, {{60, 0}, {62, 64}}},
    {6, 5, 50, {{60, 128}, {62, 128}}},
    {6, 7, 51, {{52, int32_t(RGB(238, 200, 158))}, {51, 32}}},
    {6, 8, 52, {{52, int32_t(RGB(137, 110, 94))}, {51, 32}}},
    {6, 9, 53, {{55, int32_t(RGB(100, 136, 176))}, {50, 32}}},
};
// The separators of each sheet's menu.
constexpr int32_t kSeparators[7][4] = {{2, 6, 10, 15}, {2, 5, 8, 0}, {2, 5, 8, 0}, {2, 5, 8, 0},
                                       {2, 7, 0, 0},   {2, 5, 0, 0}, {2, 6, 0, 0}};

void Render() { DoControlAction(ActionPreview); }

// Turns the placeholders into numbers when a preset is applied, not when the table is built: with
// FX Values on, kX is 100 and kY 50, otherwise 50 and 25. Other values pass through, negative ones
// such as -40 included.
int32_t Resolve(int32_t v) {
  const bool fx = GetControlValue(kTrFxValues) != 0;
  if (v == kX) return fx ? 100 : 50;
  if (v == kY) return fx ? 50 : 25;
  return v;
}

void ApplyStep(const Step& s) {
  if (s.ctl == kEffect) {
    const int32_t shares[3] = {kTrMixDynamic, kTrMixAdaptive, kTrMixLocal};
    // For the row {kEffect, 50, 33, 25}, shares of 80, 0 and 10 count as two in use, so both
    // become 33 and the zero one stays 0. With no share in use nothing changes.
    int32_t used = 0;
    for (int32_t ctl : shares) used += GetControlValue(ctl) != 0;
    if (used == 0) return;
    const int32_t value = used == 1 ? s.value : used == 2 ? s.second : s.third;
    for (int32_t ctl : shares)
      if (GetControlValue(ctl) != 0) SetControlValue(ctl, value);
    return;
  }
  if (s.ctl == kOneContrastOff) {
    // The event needs the new check box value in place, since TonarchContrastSliders reads it.
    // That function copies the S value into control 44, so table rows put this step ahead of their
    // value for 44.
    SetControlValue(kTrOneContrast, 0);
    FireEvent(kTrOneContrast, EventChange, 1);
    return;
  }
  if (s.ctl == kTrMaskColour1 || s.ctl == kTrMaskColour2) {
    // Colours skip Resolve. Cell in settings.cpp stores the colour a colour box shows, not its
    // value, so the back colour has to change along with the value.
    SetControlBackColor(s.ctl, COLORREF(s.value));
    SetControlValue(s.ctl, s.value);
    RedrawControl(s.ctl, 1);
    return;
  }
  SetControlValue(s.ctl, Resolve(s.value));
}

const LocalPreset* FindPreset(int32_t sheet, int32_t item) {
  for (const LocalPreset& p : kLocalPresets)
    if (p.sheet == sheet && p.item == item) return &p;
  return nullptr;
}

// Applies to separators as well as presets: with upper tab page 0 the Global menu ends at item 6,
// losing separator 7 and items 8 to 10. TonarchApplyLocalPreset asks again before it acts.
bool Offered(int32_t sheet, int32_t item) {
  // The Global sheet's Equalize and Polarize items follow the upper tab.
  return !(sheet == 4 && item >= 7 && GetControlValue(kTrUpperTab) == 0);
}

// Menu ids equal the item numbers of the table, so a choice can go straight to
// TonarchApplyLocalPreset. Null means the menu could not be created; otherwise the caller has to
// destroy it.
HMENU BuildLocalMenu(int32_t sheet) {
  HMENU m = CreatePopupMenu();
  if (!m) return nullptr;
  int32_t last = 0;
  for (const LocalPreset& p : kLocalPresets)
    if (p.sheet == sheet && Offered(sheet, p.item)) last = p.item;
  for (int32_t item = 1; item <= last; ++item) {
    bool separator = false;
    // The zeros that pad kSeparators match nothing, as items start at 1.
    for (int32_t s : kSeparators[sheet]) separator |= s == item;
    if (separator) {
      if (Offered(sheet, item)) AddMenuItem(m, item, "---", 0, nullptr);
      continue;
    }
    if (const LocalPreset* p = FindPreset(sheet, item))
      if (Offered(sheet, item)) AddMenuItem(m, item, TonarchShortText(p->text), 0, nullptr);
  }
  return m;
}

int32_t CurrentImagePath(char* out) { return GetCurrentImagePath(out) == 1 && out[0]; }

const char* FileNameOf(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

// Returns 1 with the chosen path in out, which must have room for 512 bytes. A cancelled dialog
// returns 0 and leaves out as it was, so callers can pass a stored text directly.
int32_t PresetDialog(bool save, char* out, int32_t title) {
  char folder[kSettingsPathSize] = {};
  GetPresetFolder(folder, kTonarchProductFolder, kTonarchRegistryPath);
  char file[kSettingsPathSize] = {};
  static const char kFilter[] = "Tonarch Presets (*.trp)\0*.trp\0\0";
  // The file dialogs answer 0 when a file was chosen.
  const bool ok = (save ? ShowSaveFileDialog(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, file, sizeof file, nullptr,
                                                nullptr, nullptr, 0, kFilter, nullptr, 0, nullptr, folder,
                                                TonarchShortText(title), "trp", nullptr)
                          : ShowOpenFileDialog(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, file, sizeof file, nullptr,
                                               nullptr, nullptr, 0, kFilter, nullptr, 0, nullptr, folder,
                                               TonarchShortText(title), "trp", nullptr)) == 0;
  if (!ok || !file[0]) return 0;
  std::snprintf(out, 512, "%s", file);
  return 1;
}

// Reads path with the load mode of "Previous Settings" and "Own Defaults".
int32_t ReadKeepingPrefs(const char* path) {
  FilterContext& c = gContext;
  std::snprintf(c.product.texts[kTrFilePathText], 512, "%s", path);
  // TonarchReadFile looks at the load mode while the event runs. It is cleared right after,
  // whether the read worked or not, so that a later settings load is a full one again.
  c.product.integers[kTrLoadMode] = kTrLoadKeepPrefs;
  const int32_t r = FireEvent(3, EventRefresh, 0);
  c.product.integers[kTrLoadMode] = 0;
  return r;
}

int32_t PreviousSettings() {
  char path[kSettingsPathSize] = {};
  if (!TonarchUserFile(path, kTonarchSettingsFile, 0)) return 0;
  return ReadKeepingPrefs(path);
}

// Looks for the file that TonarchLogSettings writes for the current image: the image's file name,
// extension included, plus .trp, so photo.jpg gives photo.jpg.trp. The folder part of the image
// path is dropped, so images of one name share a log. fromMenu picks the message shown when there
// is no image path.
int32_t LoggedSettings(bool fromMenu) {
  FilterContext& c = gContext;
  char image[kSettingsPathSize] = {};
  if (!CurrentImagePath(image)) {
    if (fromMenu) ShowErrorBox("%s", "Sorry, the Logged Settings feature is not supported by the host application.");
    else ShowErrorBox("%s", TonarchLongText(262));
    return 0;
  }
  char folder[kSettingsPathSize] = {};
  TonarchLogFolder(folder);
  std::snprintf(c.product.texts[kTrFilePathText], 512, "%s%s.trp", folder, FileNameOf(image));
  return FireEvent(3, EventRefresh, 0);
}

int32_t OwnDefaults() {
  FilterContext& c = gContext;
  const char* path = c.product.texts[kTrOwnDefaultsText];
  if (!ReadKeepingPrefs(path)) {
    ShowInfoBox(GetCheckedFormat(kTrLongTexts, 261, "s", "%s"), path);
    return 0;
  }
  return 1;
}

}  // namespace

int32_t TonarchUserFile(char* out, const char* name, int32_t forWriting) {
  return GetUserFilePath(out, kTonarchProductFolder, name, forWriting, kTonarchRegistryPath) == 1;
}

// Prefers the logfiles folder under the user's application data, if it can be found there, and
// falls back to the one under the registry's InstallPath. out needs 256 bytes; both forms end with
// a backslash, which LoggedSettings counts on when it appends the name. A result of 0 means that
// no install path was read.
int32_t TonarchLogFolder(char* out) {
  char appData[MAX_PATH] = {};
  char candidate[kSettingsPathSize] = {};
  if (GetSpecialFolderPath(CSIDL_APPDATA, appData)) {
    std::snprintf(candidate, sizeof candidate, "%s\\%s\\%s\\logfiles\\", appData, kMakerFolder, kTonarchProductFolder);
    char name[MAX_PATH] = {};
    uint32_t attributes = 0;
    HANDLE search = FindFirstFileEntry(candidate, name, &attributes);
    if (search != INVALID_HANDLE_VALUE && search != nullptr) {
      CloseFileSearch(search);
      std::snprintf(out, 256, "%s", candidate);
      std::snprintf(gContext.product.texts[kTrLogFolderText], 512, "%s", candidate);
      return 1;
    }
  }
  char install[MAX_PATH] = {};
  // The registry root is shared state: it is switched to the machine branch for this read and set
  // to the user branch afterwards for later calls.
  SetRegistryRoot(HKEY_LOCAL_MACHINE);
  SetRegistryPath("%s", kTonarchRegistryPath);
  const int32_t found = ReadRegistryString(install, sizeof install, "InstallPath") && install[0];
  SetRegistryRoot(HKEY_CURRENT_USER);
  std::snprintf(out, 256, "%s\\logfiles\\", found ? install : "");
  std::snprintf(gContext.product.texts[kTrLogFolderText], 512, "%s", out);
  return found;
}

// Gives the sheet number used in kLocalPresets. The middle button maps pages 0 to 2 to sheets 4 to
// 6. For the upper button, modes 3 to 5 decide by the mode itself, because TonarchLayoutMode
// leaves the tab's value at 0 there; mode 7 uses the page, and the rest get Mix.
int32_t TonarchLocalMenuSheet(int32_t button) {
  if (button == kTrMiddlePresetMenu) return 4 + std::min(std::max(GetControlValue(kTrMiddleTab), 0), 2);
  const int32_t mode = GetControlValue(kTrMode);
  if (mode >= 3 && mode <= 5) return mode - 2;
  if (mode == 7) return std::min(std::max(GetControlValue(kTrUpperTab), 0), 3);
  return 0;
}

int32_t TonarchApplyLocalPreset(int32_t sheet, int32_t item) {
  const LocalPreset* p = FindPreset(sheet, item);
  if (!p || !Offered(sheet, item)) return 0;
  for (const Step& s : p->steps)
    if (s.ctl != kNoStep) ApplyStep(s);
  return 1;
}

int32_t TonarchLocalPresetMenu(int32_t button) {
  const int32_t sheet = TonarchLocalMenuSheet(button);
  HMENU menu = BuildLocalMenu(sheet);
  if (!menu) return 1;
  const int32_t y = button == kTrUpperPresetMenu ? 47 : 156;
  const int32_t choice = ShowPopupMenu(menu, 0, GetDialogClientWidth() - 172, y, 0);
  DestroyPopupMenu(menu);
  if (choice > 0 && TonarchApplyLocalPreset(sheet, choice)) Render();
  return 1;
}

int32_t TonarchGlobalPresetMenu() {
  FilterContext& c = gContext;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  AddMenuItem(menu, 1, TonarchShortText(84), 0, nullptr);
  AddMenuItem(menu, 2, TonarchShortText(85), 0, nullptr);
  AddMenuItem(menu, 3, "---", 0, nullptr);
  // File items start at id 4, so choice - 4 is the row in kTrPresetList: id 6 is row 2. The list
  // has to live until the chosen path is copied, and both ways out below free it.
  KeenforgeBuildPresetMenu(kTrPresetList, menu, 4, "*.trp", kTonarchProductFolder, kTonarchRegistryPath);
  const int32_t choice = ShowPopupMenu(menu, 0, GetDialogClientWidth() - 172, 17, 0);
  DestroyPopupMenu(menu);
  char* path = c.product.texts[kTrFilePathText];
  if (choice == 1) {
    if (PresetDialog(false, c.product.texts[kTrLastOpenedText], 86)) {
      std::snprintf(path, 512, "%s", c.product.texts[kTrLastOpenedText]);
      if (!FireEvent(3, EventRefresh, 0)) ShowErrorBox("%s", TonarchShortText(87));
    }
  } else if (choice == 2) {
    if (PresetDialog(true, c.product.texts[kTrLastSavedText], 88)) {
      std::snprintf(path, 512, "%s", c.product.texts[kTrLastSavedText]);
      if (!FireEvent(2, EventRefresh, 0)) ShowErrorBox("%s", TonarchShortText(89));
    }
  } else if (choice >= 4) {
    const char* listed = GetArrayPointer(kTrPresetList) ? GetArrayString(kTrPresetList, choice - 4) : "";
    std::snprintf(path, 512, "%s", listed ? listed : "");
    if (!path[0] || !FireEvent(3, EventRefresh, 0)) {
      FreeArray(kTrPresetList);
      ShowErrorBox("%s", TonarchShortText(87));
      return 1;
    }
    std::snprintf(c.product.texts[kTrLastOpenedText], 512, "%s", path);
  }
  FreeArray(kTrPresetList);
  if (choice > 0) Render();
  return 1;
}

int32_t TonarchResetMenu() {
  FilterContext& c = gContext;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  // The control stores 0 to 3 while menu ids run from 1 to 4: a stored 2 checks item 3, with text
  // 71.
  const int32_t stored = GetControlValue(kTrResetMenu);
  for (int32_t n = 1; n <= 4; ++n)
    AddMenuItem(menu, n, TonarchShortText(68 + n), n == stored + 1 ? MFS_CHECKED | MFS_DEFAULT : 0, nullptr);
  const int32_t x = GetControlPosition(kTrResetMenu, 0) + GetControlPosition(kTrResetMenu, 2);
  const int32_t y = GetControlPosition(kTrResetMenu, 1) + GetControlPosition(kTrResetMenu, 3);
  const int32_t choice = ShowPopupMenu(menu, 0, x, y, TPM_RIGHTALIGN);
  DestroyPopupMenu(menu);
  if (choice < 1 || choice > 4) return 1;
  // The choice is stored before it is carried out; previous puts it back if the user cancels the
  // search for an own defaults file.
  const int32_t previous = SetControlValue(kTrResetMenu, choice - 1);
  switch (choice) {
    case 1:
      FireEvent(8, EventRefresh, 1234);
      break;
    case 2:
      PreviousSettings();
      break;
    case 3:
      if (c.product.texts[kTrOwnDefaultsText][0]) {
        OwnDefaults();
      } else if (!PresetDialog(false, c.product.texts[kTrOwnDefaultsText], 94)) {
        SetControlValue(kTrResetMenu, previous);
      }
      break;
    default:
      LoggedSettings(true);
      break;
  }
  SetDialogTitle(c.filterTexts[kFilterTextTitle]);
  Render();
  return 1;
}

// Repeats the stored reset choice, here counted from 0. The title is reset before the load, so a
// preset file read by OwnDefaults can still put its name there; TonarchResetMenu resets it after
// the load.
int32_t TonarchReset() {
  FilterContext& c = gContext;
  SetDialogTitle(c.filterTexts[kFilterTextTitle]);
  SetControlValue(kTrPreviewOn, 1);
  switch (GetControlValue(kTrResetMenu)) {
    case 0: FireEvent(8, EventRefresh, 0); break;
    case 1: PreviousSettings(); break;
    case 2: OwnDefaults(); break;
    default: LoggedSettings(false); break;
  }
  return 0;
}
