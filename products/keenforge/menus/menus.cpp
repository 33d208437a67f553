// Keenforge's popup menus: built from the tables of menu_tables.cpp and the
// short texts, shown under their arrow buttons; with "Interactive Menus" on the
// highlighted item applies at once and leaving without a choice puts the
// values the menu could change back.
#include "products/keenforge/menus/KeenforgeMenus.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Text.h"
#include "framework/Skins.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/events/KeenforgeEvents.h"
#include "products/keenforge/shared/KeenforgeShared.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"

#include <windows.h>
#include <commdlg.h>

#include <utility>
#include <vector>

namespace {

constexpr int32_t kInteractive = 140;
constexpr int32_t kSnapshotArray = 17;

void Add(HMENU m, int32_t id, int32_t shortText, uint32_t state = 0) {
  AddMenuItem(m, id, KeenforgeShortText(shortText), state, nullptr);
}
void Separator(HMENU m, int32_t id) { AddMenuItem(m, id, "---", 0, nullptr); }
bool Interactive() { return GetControlValue(kInteractive) != 0; }
void Render() { DoControlAction(ActionPreview); }

// A control of class 10 keeps its content in its background colour, so that is read in place of
// the value; control 207 is the exception and gives its plain value. PutBack makes the same
// distinction when it writes.
int32_t CellOf(int32_t n) {
  return gParams->controls[n].controlClass == 10 && n != 207 ? int32_t(GetControlBackColor(n)) : GetControlValue(n);
}

// The values a menu's presets can change, taken before it opens.
struct Snapshot {
  std::vector<std::pair<int32_t, int32_t>> values;  // control, value (colour boxes: colour)
  int32_t zoom = 0;
  KfSampleRect rect{};
};

// Buttons not listed here, such as 164 and 66, yield an empty list, so PutBack would have no
// control to restore for them.
std::vector<int32_t> SnapshotControls(int32_t button) {
  switch (button) {
    case 98: return {92, 93, 91};
    case 163: return {68, 69, 167, 168};
    case 165: return {141, 144, 147};
    case 166: return {44, 9, 6, 5, 15, 30, 7};
    case 96: {
      // An effect writes the 18 controls of its table row; the further ones are kept too, so that
      // leaving the menu also undoes changes to them.
      std::vector<int32_t> v(kKfEffectControls, kKfEffectControls + 18);
      for (int32_t ctl : {28, 30, 15, 20, 80, 150, 151, 152, 153, 154, 155, 156}) v.push_back(ctl);
      return v;
    }
    // A preset file can touch nearly the whole dialog, so controls 0..239 are kept, apart from 87
    // and the mode, which leaving the menu does not reset.
    case 169: {
      std::vector<int32_t> v;
      for (int32_t n = 0; n < 240; ++n)
        if (n != 87 && n != kKfMode) v.push_back(n);
      return v;
    }
    default: return {};
  }
}

Snapshot Take(int32_t button) {
  Snapshot s;
  for (int32_t ctl : SnapshotControls(button)) s.values.push_back({ctl, CellOf(ctl)});
  s.zoom = gContext.zoom;
  s.rect = KeenforgeSampleRect();
  // The main menu also gets a copy in an array slot: cells 0..239 hold the controls, here
  // including 87 and the mode, and cell 240 the zoom. PutBack works from the struct alone, so a
  // failed allocation does not stop the restore. FinishMainMenu frees the slot.
  if (button == 169 && AllocArray(kSnapshotArray, 245, 1, 1, 4) == 1) {
    for (int32_t n = 0; n < 240; ++n) SetArrayValue(kSnapshotArray, n, 0, 0, CellOf(n));
    SetArrayValue(kSnapshotArray, 240, 0, 0, gContext.zoom);
  }
  return s;
}

// Restores in two passes: first the plain values and colours, then the median switch, whose event
// must run with the other controls already back. What follows depends on the menu, as some need an
// event or a zoom change as well as a new preview.
void PutBack(int32_t button, const Snapshot& s) {
  for (const auto& [ctl, v] : s.values) {
    if (ctl == kKfMedian) continue;
    SetControlValue(ctl, v);
    if (gParams->controls[ctl].controlClass == 10 && ctl != 207) SetControlBackColor(ctl, COLORREF(v));
  }
  for (const auto& [ctl, v] : s.values) {
    // The median is compared as on or off, and its refresh event fires only when that state
    // differs. Control 12 is saved around the event and written again, so whatever the handler
    // does to it, the value restored in the first pass stands.
    if (ctl != kKfMedian || (GetControlValue(kKfMedian) != 0) == (v != 0)) continue;
    const int32_t radius = GetControlValue(12);
    SetControlValue(kKfMedian, v);
    FireEvent(kKfMedian, EventRefresh, -1);
    SetControlValue(12, radius);
  }
  switch (button) {
    case 98:
      FireEvent(93, EventChange, -1);
      KeenforgeRunAutoRules();
      return;
    case 165:
      // Without themes, boxes 142, 145 and 148 take the colours of 141, 144 and 147, their left
      // neighbours in number.
      if (!AreThemesActive())
        for (int32_t k = 0; k < 3; ++k) SetControlBackColor(142 + 3 * k, GetControlBackColor(141 + 3 * k));
      // The restored colours call for a new preview only if at least one of these three controls
      // is on.
      if (GetControlValue(142) || GetControlValue(145) || GetControlValue(148)) Render();
      return;
    case 169:
      // The zoom is set only if a highlighted preset changed it and the kept value is at least 1.
      // The sample frame goes back after the zoom, and the render comes last so that it sees both.
      if (s.zoom != gContext.zoom && s.zoom >= 1) {
        ZoomPreview(s.zoom, 1);
        RefreshPreview();
      }
      KeenforgeSetSampleRect(s.rect.x0, s.rect.y0, s.rect.x1, s.rect.y1);
      Render();
      return;
    default:
      Render();
      return;
  }
}

// Where each arrow menu opens (dialog units from the client's left and top).
POINT MenuPlace(int32_t button) {
  // The left edge is 167 units in from the client's right side: a width of 500 gives x = 333. The
  // height depends on the button and, for 98 and 163, on the mode; buttons without a case of their
  // own use 52.
  const bool classic = GetControlValue(kKfMode) == KfClassicMode;
  int32_t y = 52;
  if (button == 169) y = 17;
  else if (button == 166) y = 127;
  else if (button == 98) y = classic ? 36 : 72;
  else if (button == 163) y = classic ? 100 : 48;
  return {GetDialogClientWidth() - 167, y};
}

void FinishMainMenu() {
  FreeArray(kKfPresetPathArray);
  FreeArray(kSnapshotArray);
}

// Item n stores n - 1 in control 131. Item 6 is the separator, so the values are 0..4 and 6..10.
// With workflow 7 the user's other settings stay, and only 131 and 135 are written here.
int32_t ManualChoice(int32_t n) {
  const bool creative = GetControlValue(kKfWorkflow) == 7;
  if (!creative)
    for (int32_t ctl : {92, 93, 91, 190, 191, 192}) SetControlValue(ctl, 0);
  SetControlValue(131, n - 1);
  // Control 133 is 6 only while KeenforgeApplySpecialEffect runs; the user's own value returns
  // before the render.
  const int32_t unsharpness = GetControlValue(133);
  if (!creative) SetControlValue(133, 6);
  SetControlValue(135, 4);
  if (!creative) SetControlValue(137, 0);
  KeenforgeApplySpecialEffect();
  if (!creative) SetControlValue(133, unsharpness);
  Render();
  return 1;
}

int32_t MainMenuChoice(FilterContext* c, int32_t item) {
  switch (item) {
    case 1: case 2: {
      char folder[kSettingsPathSize] = {};
      GetPresetFolder(folder, kKeenforgeProductFolder, kKeenforgeRegistryPath);
      static const char kFilter[] = "Keenforge Presets (*.kfp)\0*.kfp\0\0";
      // The path is written straight into the product's text 1 (load) or 2 (save) and stays there
      // afterwards. It is emptied first so that the check after the dialog cannot take an old path
      // for a new choice.
      char* file = c->product.texts[item];
      file[0] = 0;
      // The file dialogs answer 0 when a file was chosen.
      const bool ok = (item == 1
                             ? ShowOpenFileDialog(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, file, 512, nullptr, nullptr,
                                                  nullptr, 0, kFilter, nullptr, 0, nullptr, folder,
                                                  KeenforgeShortText(86), "kfp", nullptr)
                             : ShowSaveFileDialog(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, file, 512, nullptr, nullptr,
                                                  nullptr, 0, kFilter, nullptr, 0, nullptr, folder,
                                                  KeenforgeShortText(88), "kfp", nullptr)) == 0;
      // Cancelling is not an error: it returns without a message.
      if (!ok || !file[0]) return 1;
      if (item == 1 && !KeenforgeReadPresetFile(file)) ShowErrorBox("%s", KeenforgeShortText(87));
      if (item == 2 && !KeenforgeWritePresetFile(file)) ShowErrorBox("%s", KeenforgeShortText(89));
      return 1;
    }
    case 4:
      return KeenforgeProductCommand(c, 10, 0);
    default:
      // Interactive Menus read the file while it was highlighted; a file that
      // had gone by then is still said so when it is chosen.
      if (item >= 6 && (Interactive() ? !KeenforgeListedPresetReadable(item) : !KeenforgeProductCommand(c, 169, item)))
        ShowErrorBox("%s", KeenforgeShortText(87));
      return 1;
  }
}

// While an arrow menu is open the dialog hears of each highlighted item
// (event 36; previous 1 for an item that opens a submenu).
WNDPROC gDialogProc = nullptr;
LRESULT CALLBACK MenuSelectProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // Windows sends 0xFFFF in the high word when the menu closes, which is no highlight. For an item
  // that opens a submenu the low word is its position, not its id, so the 1 passed along tells the
  // handler not to use it as an item number.
  if (message == WM_MENUSELECT && HIWORD(wParam) != 0xFFFF && !(HIWORD(wParam) & MF_SEPARATOR))
    FireEvent(LOWORD(wParam), 36, (HIWORD(wParam) & MF_POPUP) ? 1 : 0);
  return CallWindowProcA(gDialogProc, w, message, wParam, lParam);
}

// The dialog's window procedure is replaced only while the menu is open. Without a dialog window
// the menu still works, but no highlights are reported.
int32_t TrackWithHighlights(HMENU menu, POINT at) {
  HWND dialog = gDialogWindow;
  if (dialog) gDialogProc = reinterpret_cast<WNDPROC>(
                  SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MenuSelectProc)));
  const int32_t choice = ShowPopupMenu(menu, 0, at.x, at.y, 0);
  // The old procedure goes back before gDialogProc is cleared, because MenuSelectProc forwards
  // every message through that pointer.
  if (dialog && gDialogProc) SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gDialogProc));
  gDialogProc = nullptr;
  return choice;
}

}  // namespace

// Returns a menu the caller must destroy, or null for a button that has none. Item ids are what
// ShowPopupMenu's choice and the highlight events carry, so they must agree with the tables and
// with the switches that handle them.
HMENU KeenforgeBuildMenu(int32_t button) {
  HMENU m = CreatePopupMenu();
  if (!m) return nullptr;
  switch (button) {
    case 98:
      for (int32_t i = 0; i < kKfAutoPresetCount; ++i) {
        const int32_t item = kKfAutoPresets[i].item;
        // A separator takes the unused id just below the group it opens: 11 before item 12, 15
        // before item 16. The other table menus number theirs the same way.
        if (item == 12 || item == 16) Separator(m, item - 1);
        Add(m, item, kKfAutoPresets[i].name);
      }
      break;
    case 164:
      for (int32_t n = 1; n <= 11; ++n) {
        // The separator uses up number 6 but no text, hence the two offsets: item 5 shows text 14
        // and item 7 text 15.
        if (n == 6) Separator(m, 6);
        else Add(m, n, n < 6 ? 9 + n : 8 + n);
      }
      break;
    case 163:
      Add(m, 1, 45);
      Separator(m, 2);
      for (int32_t i = 0; i < kKfHaloPresetCount; ++i) Add(m, kKfHaloPresets[i].item, kKfHaloPresets[i].name);
      break;
    case 165:
      Add(m, 1, 20);
      for (int32_t i = 0; i < kKfProtectionColourCount; ++i) {
        const int32_t item = kKfProtectionColours[i].item;
        if (item == 3 || item == 7 || item == 11) Separator(m, item - 1);
        Add(m, item, kKfProtectionColours[i].name);
      }
      break;
    case 166:
      for (int32_t i = 0; i < kKfEdgeMaskPresetCount; ++i) {
        const int32_t item = kKfEdgeMaskPresets[i].item;
        if (item == 3 || item == 6) Separator(m, item - 1);
        Add(m, item, kKfEdgeMaskPresets[i].name);
      }
      break;
    case 96: {
      HMENU subs[4];
      for (int32_t s = 0; s < 4; ++s) subs[s] = CreatePopupMenu();
      for (int32_t i = 0; i < kKfEffectPresetCount; ++i) {
        const KfEffectPreset& p = kKfEffectPresets[i];
        // The preset's submenu value indexes subs directly, so it must stay within 0..3 and in the
        // order of texts 40..43.
        Add(subs[p.submenu], p.item, p.name);
      }
      for (int32_t s = 0; s < 4; ++s) AddMenuItem(m, 200 + s, KeenforgeShortText(40 + s), 0, subs[s]);
      break;
    }
    case 169:
      Add(m, 1, 84);
      Add(m, 2, 85);
      Separator(m, 3);
      Add(m, 4, 82, gContext.product.reals[25] > 1.0 ? 0 : MFS_GRAYED);
      Separator(m, 5);
      // Listed preset files start at item 6. MainMenuChoice and KeenforgeMenuHighlight both rely
      // on that limit to tell files from commands.
      KeenforgeBuildPresetMenu(kKfPresetPathArray, m, 6, "*.kfp", kKeenforgeProductFolder, kKeenforgeRegistryPath);
      break;
    case 66: {
      const int32_t choice = GetControlValue(66);
      for (int32_t n = 1; n <= 5; ++n) Add(m, n, 68 + n, n - 1 == choice ? MFS_CHECKED | MFS_DEFAULT : 0);
      Separator(m, 6);
      Add(m, 7, 74);
      break;
    }
    case kKfPreviewSets: {
      const int32_t current = GetControlValue(kKfPreviewSets);
      for (int32_t n = 1; n <= 3; ++n) Add(m, n, 74 + n, n - 1 == current ? MFS_GRAYED : 0);
      break;
    }
    default:
      DestroyMenu(m);
      return nullptr;
  }
  return m;
}

int32_t KeenforgeMenuHighlight(FilterContext* c, int32_t item, int32_t opensSubmenu) {
  if (!gKfOpenMenu || !Interactive()) return 0;
  if (opensSubmenu == 1 || gKfOpenMenu == 164 || gKfOpenMenu == 66) return 1;
  // Items below 6 of the main menu are commands such as the file dialogs, which must not start
  // merely because the pointer passes over them.
  if (gKfOpenMenu == 169 && item < 6) return 1;
  KeenforgeProductCommand(c, gKfOpenMenu, item);
  return 1;
}

int32_t KeenforgeShowMenu(FilterContext* c, int32_t button) {
  HMENU menu = KeenforgeBuildMenu(button);
  if (!menu) return 0;
  const bool interactive = Interactive() && button != 164 && button != 66;
  // Taken before the menu opens, since highlighting alone already changes controls in interactive
  // mode.
  const Snapshot before = Take(button);
  int32_t choice = 0;
  if (button == 66) {
    const int32_t x = GetControlPosition(66, 0) + GetControlPosition(66, 2) + 2;
    const int32_t y = GetControlPosition(66, 1) + GetControlPosition(66, 3) + 2;
    choice = ShowPopupMenu(menu, 0, x, y, TPM_RIGHTALIGN | TPM_RIGHTBUTTON);
  } else {
    const POINT at = MenuPlace(button);
    // Set only while the menu is tracked; KeenforgeMenuHighlight ignores events when it is 0.
    gKfOpenMenu = button;
    choice = TrackWithHighlights(menu, at);
    gKfOpenMenu = 0;
  }
  DestroyPopupMenu(menu);
  switch (button) {
    case 164:
      if (choice > 0) ManualChoice(choice);
      return 1;
    case 66:
      if (choice >= 1 && choice <= 5) {
        const int32_t old = SetControlValue(66, choice - 1);
        // Item 4 needs product text 13. If it is empty, control 212's change event gets a chance
        // to fill it; if it is still empty, control 66 returns to its old value and nothing is
        // run.
        if (choice == 4 && !c->product.texts[13][0]) {
          FireEvent(212, EventChange, GetControlValue(212));
          if (!c->product.texts[13][0]) {
            SetControlValue(66, old);
            return 1;
          }
        }
        KeenforgeProductCommand(c, 97, choice - 1);
        Render();
      } else if (choice == 7) {
        KeenforgeProductCommand(c, 97, 6);
        Render();
      }
      return 1;
    case 169:
      // A choice is handled even in interactive mode, because commands do not run on highlight.
      // The arrays are freed only after the choice or the restore is done.
      if (choice > 0) MainMenuChoice(c, choice);
      else if (interactive) PutBack(169, before);
      FinishMainMenu();
      if (choice > 0) Render();
      if (interactive) RedrawControl(kKfMainTab, 1);
      return 1;
    default:
      // In interactive mode a chosen item was already applied when highlighted, so there is
      // nothing left to run; only leaving without a choice needs work.
      if (choice > 0 && !interactive) KeenforgeProductCommand(c, button, choice);
      else if (choice <= 0 && interactive) PutBack(button, before);
      if (interactive && button != 98) RedrawControl(kKfMainTab, 1);
      return 1;
  }
}

int32_t KeenforgeCopyPreviewSet(int32_t target) {
  const int32_t current = GetControlValue(kKfPreviewSets);
  if (target < 0 || target > 2 || target == current || !GetArrayPointer(kKfPreviewSetArray)) return 1;
  // The current set's column is first brought up to date from the dialog, so the copy carries the
  // settings as they stand now and not those last stored.
  for (int32_t n = 0; n < 256; ++n) SetArrayValue(kKfPreviewSetArray, n, current, 0, CellOf(n));
  SetArrayValue(kKfPreviewSetArray, 256, current, 0, -1);
  for (int32_t n = 0; n < 257; ++n)
    SetArrayValue(kKfPreviewSetArray, n, target, 0, GetArrayValue(kKfPreviewSetArray, n, current, 0));
  // The copied column still names the source set in this cell. Copying set 0 to set 2 would leave
  // 0 there, so it is overwritten with 2.
  SetArrayValue(kKfPreviewSetArray, kKfPreviewSets, target, 0, target);
  return 1;
}

int32_t KeenforgePreviewSetMenu() {
  HMENU menu = KeenforgeBuildMenu(kKfPreviewSets);
  if (!menu) return 1;
  const int32_t choice = ShowPopupMenu(menu, 1, 0, 0, 0);
  DestroyPopupMenu(menu);
  // Items 1..3 stand for sets 0..2; a dismissed menu gives no number in that range and copies
  // nothing.
  if (choice >= 1 && choice <= 3) KeenforgeCopyPreviewSet(choice - 1);
  return 1;
}
