// Lumacraft's three button menus: the spot menu (control 17), the top button
// menu with the presets and Undo / Redo (control 13) and the reset menu (48).
#include "products/lumacraft/dialog/LumacraftEvents.h"
#include "products/lumacraft/dialog/Lumacraft.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "framework/Text.h"
#include "products/keenforge/shared/KeenforgeShared.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>

namespace {

// The three menus share one course: build the popup, show it at its button, destroy it, then act
// on the entry number that came back. The number ranges given out while building must therefore
// agree with the tests made afterwards. Spot controls are stored in the selected row before rows
// are copied, so that what the dialog shows is what gets pasted. The reset menu keeps its choice
// in kLcResetArrow, where LumacraftReset finds it. Loading and saving are left to the Lumacraft
// file functions.
constexpr char kPresetFilter[] = "Lumacraft Presets (*.lcp)\0*.lcp\0\0";

int32_t V(int32_t ctl) { return GetControlValue(ctl); }
char* Text(int32_t slot) { return gContext.product.texts[slot]; }
constexpr size_t kTextBytes = sizeof gContext.product.texts[0];

void Add(HMENU m, int32_t id, int32_t text, uint32_t state = 0, HMENU sub = nullptr) {
  AddMenuItem(m, id, LumacraftLongText(text), state, sub);
}
void Separator(HMENU m, int32_t id) { AddMenuItem(m, id, "---", 0, nullptr); }

// The menu under a button, at its left edge, 12 dialog units down.
int32_t ShowAt(HMENU menu, int32_t button) {
  return ShowPopupMenu(menu, 0, GetControlPosition(button, 0), GetControlPosition(button, 1) + 12, 0);
}

// Spot rows lie along the second index, so this copies one property from row `from` to row `to`
// and leaves the rest of the row alone.
void CopyProperty(int32_t column, int32_t from, int32_t to) {
  SetArrayValue(kLcSpots, column, to, 0, GetArrayValue(kLcSpots, column, from, 0));
}

// `file` must hold kTextBytes bytes. It goes in with the suggested name and comes back with the
// chosen path; a dialog that ends with anything but 0, or an empty path, counts as no choice.
bool ChoosePreset(char* file, const char* title) {
  char folder[kSettingsPathSize] = {};
  GetPresetFolder(folder, kLcProductFolder, LumacraftRegistryKey());
  return ShowOpenFileDialog(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, file, kTextBytes, nullptr, nullptr, nullptr, 0,
                            kPresetFilter, nullptr, 0, nullptr, folder, title, "lcp", nullptr) == 0 &&
         file[0];
}

void UndoRedo() {
  if (GetArrayPointer(kLcUndo)) {
    for (int32_t ctl = 0; ctl < 256; ++ctl) SetControlValue(ctl, GetArrayValue(kLcUndo, ctl, 0, 0));
  }
  // The spot and colour tables hold their own copies of these controls and have to follow them.
  // Control 74 is among those restored, so the colour row to store is read after the loop, not
  // before.
  LumacraftStoreSpotControls();
  LumacraftStoreColourControls(V(74));
  LcInts()[kLcUndoMarker] = kLcUndoDone;
}

}  // namespace

int32_t LumacraftSpotMenu() {
  const int32_t n = LumacraftSpotCount();
  const int32_t current = LcInts()[kLcSelectedSpot];
  HMENU menu = CreatePopupMenu();
  HMENU paste = CreatePopupMenu();
  HMENU pasteTo = CreatePopupMenu();
  if (!menu || !paste || !pasteTo) {
    DestroyMenu(paste), DestroyMenu(pasteTo), DestroyMenu(menu);
    return 1;
  }
  Add(menu, 1, V(kLcSpotMarks) ? 226 : 227);
  Separator(menu, 2);
  static const int16_t kPasteTexts[6] = {232, 233, 234, 235, 236, 237};
  for (int32_t i = 0; i < 6; ++i) Add(paste, 101 + i, kPasteTexts[i]);
  Separator(paste, 107);
  Add(paste, 108, 230);
  Add(menu, 3, 228, 0, paste);
  char label[64];
  for (int32_t s = 0; s < n && s < 99; ++s) {
    std::snprintf(label, sizeof label, LumacraftLongText(231)[0] ? LumacraftLongText(231) : "Spot %d", s + 1);
    AddMenuItem(pasteTo, 200 + s, label, s == current ? MFS_GRAYED : 0, nullptr);
  }
  Add(menu, 4, 229, 0, pasteTo);
  Add(menu, 5, 238);
  Separator(menu, 6);
  // Entries 11 to 99 leave room for 89 spots before the paste numbers start at 101: the last one
  // is 11 + 88 = 99.
  for (int32_t s = 0; s < n && s < 89; ++s) {
    std::snprintf(label, sizeof label, "Spot %d", s + 1);
    AddMenuItem(menu, 11 + s, label, s == current ? MFS_DEFAULT : 0, nullptr);
  }
  const int32_t choice = ShowAt(menu, kLcSpotMenuButton);
  DestroyPopupMenu(menu);  // with its submenus
  if (choice == 1) {
    SetControlValue(kLcSpotMarks, V(kLcSpotMarks) ? 0 : 1);
    return LumacraftRenderNow();
  }
  if (choice == 5) {
    FireEvent(kLcCommandDeleteSpot, EventRefresh, 0);
    return LumacraftRenderNow();
  }
  if (choice >= 11 && choice <= 99) {
    FireEvent(kLcCommandSelectSpot, EventRefresh, choice - 11);
    return LumacraftRenderNow();
  }
  if (choice >= 101 && choice <= 199) {
    // The current spot's controls into every other spot.
    LumacraftStoreSpotControls();
    // Entry 101 + i pastes column kColumns[i], in the order of kPasteTexts: 104, for instance,
    // copies column 6. Columns 0 and 1, the position, are absent, so pasted spots stay where they
    // are.
    static const int8_t kColumns[6] = {5, 2, 3, 6, 4, 7};
    for (int32_t s = 0; s < n; ++s) {
      if (s == current) continue;
      if (choice == 108) {
        for (int32_t c = 2; c <= 7; ++c) CopyProperty(c, current, s);
      } else if (choice <= 106) {
        CopyProperty(kColumns[choice - 101], current, s);
      }
    }
    return LumacraftRenderNow();
  }
  if (choice >= 200 && choice - 200 < n) {
    LumacraftStoreSpotControls();
    for (int32_t c = 2; c <= 7; ++c) CopyProperty(c, current, choice - 200);
    return LumacraftRenderNow();
  }
  return 1;
}

int32_t LumacraftTopMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  Add(menu, 1, 173);
  Add(menu, 2, 171);
  Separator(menu, 3);
  Add(menu, 4, 225);
  Separator(menu, 5);
  KeenforgeBuildPresetMenu(kLcPresetPaths, menu, 6, "*.lcp", kLcProductFolder, LumacraftRegistryKey());
  const int32_t choice = ShowAt(menu, kLcPresetMenuButton);
  DestroyPopupMenu(menu);
  // The preset's path before the list goes.
  char preset[kTextBytes] = {};
  // Presets are numbered from 6 in the order of the path array, so entry 8 is path 2. When the
  // list is missing or shorter, preset stays empty, which the default case below treats as no
  // choice.
  if (choice >= 6 && GetArrayPointer(kLcPresetPaths) && choice - 6 < GetArrayDim(kLcPresetPaths, 0))
    std::snprintf(preset, sizeof preset, "%s", GetArrayString(kLcPresetPaths, choice - 6));
  FreeArray(kLcPresetPaths);
  switch (choice) {
    case 1:
      LumacraftOpenPreset();
      return LumacraftRenderNow();
    case 2:
      LumacraftSavePreset();
      return 1;
    case 4:
      UndoRedo();
      return LumacraftRenderNow();
    default:
      if (choice < 6 || !preset[0]) return 1;  // dismissed, or a separator's row
      LumacraftOpenPresetPath(preset);
      return LumacraftRenderNow();
  }
}

// ---- the reset ----

// Reset (control 82) by the entry of control 48.
int32_t LumacraftReset() {
  SetDialogTitle(kLumacraftTitle);
  // The control counts from 0 while the menu's entries count from 1: entry 3 is stored as 2. Value
  // 0 and anything unexpected fall to kLcCommandReset.
  switch (V(kLcResetArrow)) {
    case 1: LumacraftLoadPreviousSettings(); break;
    case 2: LumacraftLoadOwnDefaults(); break;
    case 3: LumacraftLoadLoggedSettings(); break;
    default: FireEvent(kLcCommandReset, EventRefresh, 0); break;
  }
  return 0;
}

int32_t LumacraftResetMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  const int32_t entry = V(kLcResetArrow);
  for (int32_t n = 1; n <= 4; ++n) Add(menu, n, 162 + n, n - 1 == entry ? MFS_CHECKED | MFS_DEFAULT : 0);
  // Right-aligned below the button.
  const int32_t x = GetControlPosition(kLcResetArrow, 0) + GetControlPosition(kLcResetArrow, 2);
  const int32_t y = GetControlPosition(kLcResetArrow, 1) + GetControlPosition(kLcResetArrow, 3);
  const int32_t choice = ShowPopupMenu(menu, 0, x, y, TPM_RIGHTALIGN | TPM_RIGHTBUTTON);
  DestroyPopupMenu(menu);
  if (choice < 1 || choice > 4) return 1;
  // The old entry is kept so that a cancelled file choice below can put it back.
  const int32_t previous = SetControlValue(kLcResetArrow, choice - 1);
  switch (choice) {
    case 1:
      FireEvent(kLcResetButton, EventChange, -1);
      break;
    case 2:
      LumacraftLoadPreviousSettings();
      break;
    case 3:
      // Without a stored path the user is asked for a preset, starting from the last one opened,
      // and its path is kept as the own defaults; with a path the defaults are loaded at once.
      if (!Text(kLcOwnDefaults)[0]) {
        char file[kTextBytes] = {};
        std::snprintf(file, sizeof file, "%s", Text(kLcLastOpened));
        if (ChoosePreset(file, LumacraftLongText(170))) std::snprintf(Text(kLcOwnDefaults), kTextBytes, "%s", file);
        else SetControlValue(kLcResetArrow, previous);
      } else {
        LumacraftLoadOwnDefaults();
      }
      break;
    default:
      LumacraftLoadLoggedSettings();
      break;
  }
  SetDialogTitle(kLumacraftTitle);
  return LumacraftRenderNow();
}
