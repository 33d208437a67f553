// Tintvane's popup menus: what each holds for the dialog's state, and what a
// choice does. Menus are built by TintvaneBuildMenu (the tests read them as
// built) and shown by the event functions below.
#include "products/tintvane/menus/TintvaneMenus.h"
#include "products/tintvane/presets/TintvanePresets.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/tintvane/tools/TintvaneTools.h"
#include "products/tintvane/events/TintvaneEvents.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/Text.h"
#include "framework/skins/Palette.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellFiles.h"
#include "host/standalone/ShellServices.h"
#include "framework/services/ShellHost.h"
#endif

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Builds the popup menus from the current control values and active effect groups, then carries
// out the chosen item. TintvaneMenuEvent receives the dialog's events and hands them to a function
// that builds a menu, shows it, destroys it and acts on the returned id. The ids are the link
// between the two halves, so a builder and the code reading its ids must change together. Presets
// are applied through the hooks in this table, which are tested for null before each call; the
// thumbnail entry is null in a build without rendering.
TintvanePresetHooks gTintvanePresetHooks{TintvaneApplyBuiltinPreset, TintvaneApplyListPreset, TintvaneReadPresetFile,
                                         TintvanePresetRowGroups,
#if TV_WITH_RENDER
                                         TintvaneRenderThumbnails
#else
                                         nullptr
#endif
};

namespace {

constexpr int32_t kMenuBar = 357;
constexpr int32_t kSlotTabs = 141;
constexpr int32_t kSettingsArray = 8;
constexpr int32_t kPreviewColour = 323;
constexpr int32_t kListOptions = 313;
constexpr int32_t kResetOptions = 324;
constexpr int32_t kManualButton = 98;
constexpr int32_t kCombine = 351;
constexpr int32_t kHostColourDialog = 375;
constexpr int32_t kExpandArrow = 331;
constexpr int32_t kCrossTool = 342;
constexpr int32_t kBrushTool = 343;
constexpr int32_t kMainSheetList = 352;
constexpr int32_t kBrushMaskFadeList = 356;
constexpr int32_t kGradType = 76;
// Passed as the event's previous value to ask for the PDF manual; any other previous value opens
// the HTML one.
constexpr int32_t kPdfManual = -123456789;
constexpr int32_t kColorGrad = 6, kColorFilm = 3, kFilmGrain = 4, kDevelopment = 9;
constexpr int32_t kFrame = 14, kFalseColors = 17;
constexpr int32_t kNoPreset = 999, kFirstSeparatorId = 1000;
constexpr int32_t kOpenBrushMask = 1002, kSaveBrushMask = 1003;
// Outside the Color Grad menu, EffectChoice applies an id as a preset row if it is below this
// value. Special items therefore start here, and preset row numbers have to stay below 901.
constexpr int32_t kFilmNone = 901;

constexpr const char kProductPage[] = "https://www.velmora.com/tintvane/";

void Render() { DoControlAction(ActionPreview); }
bool German() { return NoirvaneCurrentLanguage() == 1; }
// Index into the two-language name tables: 1 for German, 0 for any other language.
int32_t Language() { return German() ? 1 : 0; }

// A group with no name in the table gives an empty string, which the menu builders take as "no
// item for this group".
std::string GroupName(int32_t group) {
  const char* name = kTvEffectGroups[group].names[Language()];
  return name ? name : "";
}

const char* PresetName(int32_t preset) { return NoirvanePresetName(preset); }

// One past the category's last row. It reads entry c + 1, so gCategoryStart needs an entry after
// the last category too.
int32_t CategoryEnd(int32_t c) { return gCategoryStart[c + 1]; }

void Separator(HMENU menu, int32_t id) { AddMenuItem(menu, id, "---", 0, nullptr); }

// ---- the menu bar's menus ----

HMENU PresetMenu() {
  // Items 1 to 4 are commands, 100 + p is built-in row p, and 1000 + k is the user's own preset k.
  // PresetChoice decodes the same ranges, so built-in row numbers must stay below 900.
  HMENU menu = CreatePopupMenu();
  AddMenuItem(menu, 1, NoirvaneShortText(154), 0, nullptr);
  AddMenuItem(menu, 2, NoirvaneShortText(155), 0, nullptr);
  AddMenuItem(menu, 3, NoirvaneShortText(160), 0, nullptr);
  AddMenuItem(menu, 4, NoirvaneShortText(75), 0, nullptr);
  Separator(menu, 5);
  int32_t id = 6;
  for (int32_t c = 0; c < kNvCategoryCount; ++c) {
    // Separators take an id from the same counter as the submenus: categories 0 to 2 get 6 to 8,
    // the separator gets 9 and category 3 gets 10.
    if (c == 3 || c == 15) Separator(menu, id++);
    HMENU sub = CreatePopupMenu();
    // Category 0 holds row 0 and the user's own presets instead of a range of built-in rows.
    if (c == 0) {
      AddMenuItem(sub, 100, PresetName(0), 0, nullptr);
      for (int32_t k = 0; k < gOwnPresetCount; ++k) AddMenuItem(sub, 1000 + k, NoirvaneOwnPresetTitle(k), 0, nullptr);
    } else {
      for (int32_t p = gCategoryStart[c]; p < CategoryEnd(c); ++p) AddMenuItem(sub, 100 + p, PresetName(p), 0, nullptr);
    }
    AddMenuItem(menu, id++, kTvCategoryNames[Language()][c], 0, sub);
  }
  return menu;
}

HMENU ShowMenu() {
  // Called for its effect on gGroupActive, which the check marks below read; the returned count is
  // not needed here.
  TintvaneActiveGroups();
  HMENU menu = CreatePopupMenu();
  int32_t id = 1;
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
    // A separator uses up an id, so ids and group numbers drift apart: group 6 has id 7, the
    // separator id 8 and group 7 id 9. TintvaneShowMenuGroup undoes exactly this numbering, so
    // moving a separator means changing its ranges as well.
    if (g == 7 || g == 11 || g == 18 || g == 24) Separator(menu, id++);
    const std::string name = GroupName(g);
    if (!name.empty()) AddMenuItem(menu, id, name.c_str(), gGroupActive[g] ? MFS_CHECKED : 0, nullptr);
    ++id;  // a group without a name uses up its id
  }
  return menu;
}

HMENU DisableMenu() {
  HMENU menu = CreatePopupMenu();
  // With no active group the menu still gets one greyed line, so that the toolbar button has
  // something to show.
  if (TintvaneActiveGroups() < 1) {
    AddMenuItem(menu, 1, NoirvaneShortText(65), MFS_GRAYED, nullptr);
    return menu;
  }
  // The ids here are group + 1 with no separators counted, unlike the Show menu, so MenuBar gets
  // the group back by subtracting 1.
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g)
    if (gGroupActive[g] && !GroupName(g).empty()) AddMenuItem(menu, g + 1, GroupName(g).c_str(), MFS_CHECKED, nullptr);
  return menu;
}

HMENU HelpMenu() {
  HMENU menu = CreatePopupMenu();
  AddMenuItem(menu, 1, NoirvaneShortText(66), 0, nullptr);
  AddMenuItem(menu, 2, NoirvaneShortText(67), 0, nullptr);
  Separator(menu, 3);
  AddMenuItem(menu, 4, NoirvaneShortText(68), 0, nullptr);
  Separator(menu, 5);
  AddMenuItem(menu, 6, NoirvaneShortText(69), 0, nullptr);
  return menu;
}

// Also serves items 1 to 4 of the preset list's options menu, which carry the same four commands.
// Changing an id here means changing both PresetMenu and ListOptionsMenu.
void PresetChoice(int32_t chosen) {
  const int32_t combine = GetControlValue(kCombine);
  switch (chosen) {
    case 1: NoirvaneOpenPresetDialog(); return;
    case 2:
      // Fills gPresetFolder before the save starts.
      GetPresetFolder(gPresetFolder, NvProduct().productFolder, NvProduct().registryPath);
      NoirvaneSavePreset();
      return;
    case 3: NoirvaneSavePresetAsDialog(); return;
    case 4: {
      char folder[kSettingsPathSize] = {};
      GetPresetFolder(folder, NvProduct().productFolder, NvProduct().registryPath);
      NoirvaneSetPresetDialogFolders(folder);
      return;
    }
    default: break;
  }
  // Tested before the built-in range, because an own preset's id is also above 100. Id 1002 is own
  // preset 2, and id 102 is built-in row 2. The preview is rendered again if the hook reports that
  // the preset was applied.
  if (chosen >= 1000) {
    const int32_t k = chosen - 1000;
    if (k < gOwnPresetCount && gTintvanePresetHooks.readFile &&
        gTintvanePresetHooks.readFile(NoirvaneOwnPresetPath(k), combine))
      Render();
  } else if (chosen >= 100 && gTintvanePresetHooks.applyBuiltin &&
             gTintvanePresetHooks.applyBuiltin(chosen - 100, combine)) {
    Render();
  }
}

void HelpChoice(int32_t chosen) {
  switch (chosen) {
    // Both manual items go through the manual button's own event, so the choice between the two
    // files is made in TintvaneOpenManual from the previous value.
    case 1: FireEvent(kManualButton, EventChange, 0); break;
    case 2: FireEvent(kManualButton, EventChange, kPdfManual); break;
    case 4: ShellExecuteFile("open", TintvaneProductPage().c_str(), nullptr, nullptr); break;
    case 6: DoControlAction(ActionAbout); break;
    default: break;
  }
}

int32_t MenuBar() {
  const int32_t button = GetControlValue(kMenuBar);
#if !VM_PLUGIN_BUILD
  // Button 0 of the standalone programs is the File menu, which the shell builds and handles
  // itself.
  if (button == 0) {
    ShellEventHook(kMenuBar, EventContextMenu, 0, 0, 0, 0, 0, 1);
    return 0;
  }
#endif
  // Turns the toolbar button into a menu kind. Button 2 in a standalone program gives 1, the Show
  // menu; in the plug-in button 1 gives the same. This relies on the first four TintvaneMenuKind
  // values following the order of the buttons.
  const int32_t which = button - TintvaneFirstMenuButton();
  if (which < TvMenuPreset || which > TvMenuHelp) return 0;
  HMENU menu = TintvaneBuildMenu(which);
  // The hook is in place just while the menu is open; it has to be removed on the way out whether
  // or not something was chosen.
  HHOOK hook = InstallToolbarMenuHook(kMenuBar);
  const int32_t x = GetControlPosition(kMenuBar, 0) + 2 + GetToolbarButtonRect(kMenuBar, button, 0);
  const int32_t y = GetControlPosition(kMenuBar, 1) + GetControlPosition(kMenuBar, 3) + 2 + 1;
  const int32_t chosen = ShowPopupMenu(menu, 0, x, y, 0);
  DestroyPopupMenu(menu);
  RemoveHook(hook);
  SwitchToolbarMenu(kMenuBar);
  // A dismissed menu leaves here, after the menu, the hook and the toolbar have been dealt with.
  if (chosen <= 0) return 0;
  switch (which) {
    case TvMenuPreset: PresetChoice(chosen); break;
    case TvMenuShow: {
      const int32_t group = TintvaneShowMenuGroup(chosen);
      if (group >= 0) TintvaneShowEffectGroup(group, 1);
      break;
    }
    case TvMenuDisable:
      // The range check keeps chosen - 1 a valid group number; the greyed placeholder cannot be
      // chosen.
      if (chosen >= 1 && chosen <= kNvEffectGroupCount) TintvaneResetGroup(chosen - 1);
      break;
    default: HelpChoice(chosen); break;
  }
  return 0;
}

// ---- context menus ----

bool ColorGradPresetSelected() {
  const int32_t preset = NoirvanePresetFromListIndex();
  return preset >= gCategoryStart[kColorGrad] && preset < CategoryEnd(kColorGrad);
}

HMENU PresetListContextMenu() {
  // Null tells PresetListContext to show nothing. A caller of TintvaneBuildMenu has to expect null
  // for this kind too.
  if (TintvaneActiveGroups() < 1) return nullptr;
  HMENU menu = CreatePopupMenu();
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g)
    if (gGroupActive[g] && !GroupName(g).empty()) AddMenuItem(menu, g + 1, (GroupName(g) + "...").c_str(), 0, nullptr);
  if (ColorGradPresetSelected()) {
    Separator(menu, 100);
    // Directions 0 to 6 get ids 101 to 107, clear of the group ids, which start at 1.
    for (int32_t i = 0; i < 7; ++i) AddMenuItem(menu, 101 + i, kTvDirectionNames[Language()][i], 0, nullptr);
  }
  return menu;
}

// Returns 0 if an effect group was opened, otherwise 1, including when the menu was empty or
// dismissed.
int32_t PresetListContext() {
  HMENU menu = PresetListContextMenu();
  if (!menu) return 1;
  const int32_t chosen = ShowPopupMenu(menu, 1, 0, 0, 0);
  DestroyPopupMenu(menu);
  if (chosen >= 1 && chosen <= kNvEffectGroupCount) {
    // Waiting messages are handled before the dialog is switched to the chosen group.
    PumpMessages();
    TintvaneShowEffectGroup(chosen - 1, 1);
    return 0;
  }
  if (chosen >= 101 && chosen <= 107) {
    const int32_t old = SetControlValue(kTvDirectionCombo, chosen - 101);
    // Setting the combo's value does not by itself run its handler here, so the change event is
    // fired with the old value, and then the preview is rendered.
    FireEvent(kTvDirectionCombo, EventChange, old);
    Render();
  }
  return 1;
}

HMENU SlotContextMenu() {
  const int32_t shown = GetControlValue(kSlotTabs);
  HMENU menu = CreatePopupMenu();
  // The slot being shown is greyed, since copying it onto itself would do nothing.
  for (int32_t i = 0; i < 3; ++i) AddMenuItem(menu, i + 1, NoirvaneShortText(55 + i), i == shown ? MFS_GRAYED : 0, nullptr);
  return menu;
}

// Copies the slot being shown into the chosen one. Each slot is a row of array 8 and each setting
// a cell of that row: with slot 0 shown, item 3 copies row 0 into row 2. The slot shown stays
// selected.
int32_t SlotContext() {
  HMENU menu = SlotContextMenu();
  const int32_t chosen = ShowPopupMenu(menu, 1, 0, 0, 0);
  DestroyPopupMenu(menu);
  const int32_t shown = GetControlValue(kSlotTabs);
  if (chosen < 1 || chosen > 3 || !GetArrayPointer(kSettingsArray)) return 1;
  const int32_t cells = GetArrayDim(kSettingsArray, 0), rows = GetArrayDim(kSettingsArray, 1);
  // Both rows must exist before anything is written; the array may have fewer rows than the menu
  // has items.
  if (shown < 0 || shown >= rows || chosen - 1 >= rows) return 1;
  // Must come before the copy, which reads this row: the stored row would otherwise lack what was
  // changed since it was last written.
  NoirvaneStoreSettingsRow(kSettingsArray, shown);
  for (int32_t x = 0; x < cells; ++x)
    SetArrayValue(kSettingsArray, x, chosen - 1, 0, GetArrayValue(kSettingsArray, x, shown, 0));
  return 1;
}

HMENU PreviewColourMenu() {
  static const char* const kItems[] = {"Reset Color", "---", "Black", "Dark Gray", "Mid Gray",
                                       "Light Gray",  "White", "---", "Choose Color"};
  HMENU menu = CreatePopupMenu();
  // The id is the position in the list plus 1, separators included, so ids 2 and 8 are never
  // returned and PreviewColour has no case for them. Adding an entry shifts the ids after it.
  for (int32_t i = 0; i < 9; ++i) AddMenuItem(menu, i + 1, kItems[i], 0, nullptr);
  return menu;
}

// The chosen colour goes into three places that have to agree: the colour control's value, its own
// background and the background of the preview.
int32_t PreviewColour() {
  HMENU menu = PreviewColourMenu();
  const int32_t chosen = ShowPopupMenu(menu, 1, 0, 0, 0);
  DestroyPopupMenu(menu);
  const COLORREF current = GetControlBackColor(kPreviewColour);
  COLORREF colour;
  switch (chosen) {
    case 1: colour = IsFullSkin() ? COLORREF(gSkinPalette.previewBackground) : GetDialogColor(); break;
    case 3: colour = RGB(0, 0, 0); break;
    case 4: colour = RGB(64, 64, 64); break;
    case 5: colour = RGB(128, 128, 128); break;
    case 6: colour = RGB(192, 192, 192); break;
    case 7: colour = RGB(255, 255, 255); break;
    case 9:
      colour = GetControlValue(kHostColourDialog)
                   ? PickColor(current, NoirvaneShortText(153))
                   : PickColorWithPreview(kPreviewColour, current, -1, GetControlValue(kTvLanguageCombo));
      // The picker's answer for "no colour chosen"; nothing is changed in that case.
      if (colour == COLORREF(-1)) return 1;
      break;
    default: return 0;
  }
  SetControlValue(kPreviewColour, int32_t(colour));
  SetControlBackColor(kPreviewColour, colour);
  SetControlBackColor(kCtlPreview, colour);
  // While tab 1 is in front the curve editor is redrawn as well, after the new colours are set.
  if (GetControlValue(kTvMainTab) == 1) FireEvent(kTvCurveEditor, EventDraw, 0);
  return 0;
}

// ---- the preset list's options 313 ----

bool Themed() { return AreThemesActive() && GetWindowsVersion() >= kVistaVersionCode; }

HWND ListWindow() { return gParams->controls[kTvPresetList].window; }

bool ListInReportView() {
  HWND w = ListWindow();
  // The view type is a field of several bits, so it is masked and compared as a whole; testing the
  // LVS_REPORT bit alone would also match the LVS_LIST view.
  return w && (GetWindowLongA(w, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT;
}

// The control's value holds the list's whole state: bits 1, 2 and 4 for the view, of which
// ListOptions keeps one set, 8 to 128 for the picture size and 256 for the labels. A value of 289
// (1 + 32 + 256) checks items 6, 12 and 16.
HMENU ListOptionsMenu() {
  const int32_t bits = GetControlValue(kListOptions);
  HMENU menu = CreatePopupMenu();
  AddMenuItem(menu, 1, NoirvaneShortText(154), 0, nullptr);
  AddMenuItem(menu, 2, NoirvaneShortText(155), 0, nullptr);
  AddMenuItem(menu, 3, NoirvaneShortText(160), 0, nullptr);
  AddMenuItem(menu, 4, NoirvaneShortText(75), 0, nullptr);
  Separator(menu, 5);
  AddMenuItem(menu, 6, NoirvaneShortText(161), bits & 1 ? MFS_CHECKED : 0, nullptr);
  AddMenuItem(menu, 7, NoirvaneShortText(162), bits & 2 ? MFS_CHECKED : 0, nullptr);
  AddMenuItem(menu, 8, NoirvaneShortText(163), bits & 4 ? MFS_CHECKED : 0, nullptr);
  Separator(menu, 9);
  // The five sizes can be chosen in the two picture views, but the current size stays checked
  // while they are greyed in the report view.
  const bool pictures = (bits & 3) != 0;
  for (int32_t i = 0; i < 5; ++i) {
    UINT state = pictures ? 0 : MFS_GRAYED;
    if (bits & (8 << i)) state |= MFS_CHECKED;
    AddMenuItem(menu, 10 + i, NoirvaneShortText(164 + i), state, nullptr);
  }
  Separator(menu, 15);
  UINT labels = !Themed() || (bits & 4) ? MFS_GRAYED : 0;
  if (bits & 256) labels |= MFS_CHECKED;
  AddMenuItem(menu, 16, NoirvaneShortText(169), labels, nullptr);
  return menu;
}

void SetListLabels(bool shown) {
  // The message's first value is a mask, so just the label style changes and the list's other
  // extended styles stay as they are.
  if (HWND w = ListWindow())
    SendMessageA(w, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HIDELABELS, shown ? 0 : LVS_EX_HIDELABELS);
}

// Index 0 to 4 of the lowest size bit set: 8 gives 0 and 128 gives 4. With no size bit set the
// middle size, 2, is used.
int32_t SizeIndexOf(int32_t bits) {
  for (int32_t i = 0; i < 5; ++i)
    if (bits & (8 << i)) return i;
  return 2;
}

void RenderListThumbnails(int32_t bits) {
  // Set before the hook is called, because the hook is given gThumbnailSize and gThumbnailView as
  // its width, height and size index.
  NoirvaneSetThumbnailSize(0, SizeIndexOf(bits));
  gThumbnailView = SizeIndexOf(bits);
  if (gTintvanePresetHooks.renderThumbnails)
    gTintvanePresetHooks.renderThumbnails(kTvPresetList, gThumbnailSize, gThumbnailSize, gThumbnailView,
                                          GetControlValue(kTvCategoryFilter), 0);
}

// Carries out a choice from the options menu and writes the new state back to the control. The
// commands 1 to 4 and a dismissed menu return early and leave the scroll position alone.
int32_t ListOptions() {
  HMENU menu = ListOptionsMenu();
  const int32_t chosen = NoirvaneMenuBelow(kListOptions, menu);
  DestroyPopupMenu(menu);
  NoirvaneSavePresetGroupStates();
  HWND list = ListWindow();
  // The first visible row is noted before the view changes, so that it can be brought back into
  // sight at the end.
  const int32_t top = list ? int32_t(SendMessageA(list, LVM_GETTOPINDEX, 0, 0)) : 0;
  int32_t bits = GetControlValue(kListOptions);
  switch (chosen) {
    case 1: case 2: case 3: case 4: PresetChoice(chosen); return 1;
    case 6: case 7: {
      SetControlState(kExpandArrow, 3);
      // Clearing the bit turns report view into icon view. It is done just in report view because
      // the bit is part of the view field, and clearing it in another view could select a wrong
      // one.
      if (list && ListInReportView()) ClearControlStyle(kTvPresetList, LVS_REPORT);
      // Sets one picture view, clears the other, and the next line drops the report bit. From 36
      // (4 + 32), item 7 gives 38 and then 34 (2 + 32): the size survives the change.
      bits = chosen == 6 ? ((bits | 1) & ~2) : ((bits | 2) & ~1);
      bits &= ~4;
      SetControlValue(kListOptions, bits);
      if (bits & (64 | 128)) SetControlFont(kTvPresetList, 1);
      RenderListThumbnails(bits);
      if (!Themed()) {
        FireEvent(kTvCategoryFilter, EventChange, GetControlValue(kTvCategoryFilter));
        if (list) SendMessageA(list, LVM_SCROLL, 0, 30);
      }
      // Report view may have turned the labels on for its own needs, so the user's choice in bit
      // 256 is applied again on the way back to pictures.
      if (!(bits & 256)) SetListLabels(false);
      break;
    }
    case 8: {
      SetControlState(kExpandArrow, 1);
      // An expanded list is folded back first, and its change event is fired so that its handler
      // runs too.
      if (GetControlValue(kExpandArrow) != 0) {
        SetControlValue(kExpandArrow, 0);
        FireEvent(kExpandArrow, EventChange, 65535);
      }
      if (list) SendMessageA(list, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
      // The rows need their text in report view even if labels are off. Bit 256 is left alone, so
      // the choice is still known when a picture view returns.
      if (!(bits & 256)) SetListLabels(true);
      SetControlStyle(kTvPresetList, LVS_REPORT);
      bits = (bits & ~3) | 4;
      SetControlValue(kListOptions, bits);
      if (!Themed()) NoirvaneFillPresetList(kTvPresetList);
      break;
    }
    case 10: case 11: case 12: case 13: case 14:
      // Clears all five size bits before setting one: item 10 gives bit 8 and item 14 gives bit
      // 128.
      bits = (bits & ~(8 | 16 | 32 | 64 | 128)) | (1 << (chosen - 7));
      SetControlValue(kListOptions, bits);
      RenderListThumbnails(bits);
      break;
    case 16:
      if (!(bits & 256)) {
        SetListLabels(true);
        // A spacing of -1, -1 makes the list view return to its default icon spacing, which has to
        // be worked out anew when labels come or go.
        if (list) SendMessageA(list, LVM_SETICONSPACING, 0, MAKELPARAM(-1, -1));
        bits |= 256;
      } else {
        SetListLabels(false);
        if (list) SendMessageA(list, LVM_SETICONSPACING, 0, MAKELPARAM(-1, -1));
        bits &= ~256;
      }
      SetControlValue(kListOptions, bits);
      break;
    default: return 1;
  }
  if (list) SendMessageA(list, LVM_ENSUREVISIBLE, WPARAM(top), FALSE);
  return 1;
}

// ---- Reset options 324 ----

HMENU ResetOptionsMenu() {
  const int32_t option = GetControlValue(kResetOptions);
  HMENU menu = CreatePopupMenu();
  for (int32_t i = 0; i < 4; ++i)
    AddMenuItemEx(menu, i + 1, NoirvaneShortText(139 + i), option == i ? 0x1008 : 0, 1, nullptr);
  Separator(menu, 5);
  AddMenuItem(menu, 6, NoirvaneShortText(143), 0, nullptr);
  return menu;
}

// Items 1 to 4 apply start option 0 to 3 and make it the remembered one. Item 6 applies option 2
// with the second argument set and leaves the remembered option as it was.
int32_t ResetOptions() {
  HMENU menu = ResetOptionsMenu();
  // The menu is right-aligned, so x is the button's right edge and the menu extends to the left of
  // it.
  const int32_t x = GetControlPosition(kResetOptions, 0) + GetControlPosition(kResetOptions, 2) + 2;
  const int32_t y = GetControlPosition(kResetOptions, 1) + GetControlPosition(kResetOptions, 3) + 2;
  const int32_t chosen = ShowPopupMenu(menu, 0, x, y, TPM_RIGHTALIGN);
  DestroyPopupMenu(menu);
  if (chosen >= 1 && chosen <= 4) {
    SetDialogTitle(NvProduct().title);
    NoirvaneApplyStartupSettings(chosen - 1, 0, 0);
    SetControlValue(kResetOptions, chosen - 1);
    Render();
  } else if (chosen == 6) {
    NoirvaneApplyStartupSettings(2, 1, 0);
    Render();
  }
  return 1;
}

// ---- tool option menus ----

HMENU EyedropperMenu() {
  const bool quick = GetControlValue(kTvModeCombo) == TvQuickEditMode;
  const int32_t option = GetControlValue(kTvEyedropperTool);
  HMENU menu = CreatePopupMenu();
  auto item = [&](int32_t id, int32_t text) {
    AddMenuItemEx(menu, id, NoirvaneShortText(text), option == id ? MFS_CHECKED : 0, 1, nullptr);
  };
  static const int32_t kMainTexts[7] = {10, 11, 12, 22, 23, 24, 13};
  if (!quick) {
    for (int32_t i = 0; i < 7; ++i) item(1 + i, kMainTexts[i]);
    Separator(menu, 8);
  }
  for (int32_t i = 0; i < 4; ++i) item(9 + i, 14 + i);
  if (!quick) {
    Separator(menu, 13);
    item(14, 18);
    Separator(menu, 15);
    for (int32_t i = 0; i < 3; ++i) item(16 + i, 19 + i);
  }
  return menu;
}

HMENU CrossMenu() {
  const int32_t option = GetControlValue(kCrossTool);
  HMENU menu = CreatePopupMenu();
  for (int32_t i = 1; i <= 6; ++i)
    AddMenuItemEx(menu, i, NoirvaneShortText(24 + i), option == i ? MFS_CHECKED : 0, 1, nullptr);
  return menu;
}

HMENU BrushMenu() {
  const int32_t option = GetControlValue(kBrushTool);
  HMENU menu = CreatePopupMenu();
  AddMenuItemEx(menu, 1, NoirvaneShortText(2), option == 1 ? MFS_CHECKED : 0, 1, nullptr);
  AddMenuItemEx(menu, 2, NoirvaneShortText(3), option == 2 ? MFS_CHECKED : 0, 1, nullptr);
  return menu;
}

// ---- effect menus ----

struct CategoryPart {
  // endCorrection is added to the category's end, so -20 drops its last 20 rows. skip leaves out
  // that many rows after the first one, which is still listed.
  int32_t category, endCorrection, skip;
};

// The categories an effect group's menu lists, in order.
std::vector<CategoryPart> EffectCategories(int32_t group, int32_t mode) {
  // In advanced mode some groups share one menu, so they list the categories of their partners
  // too. Group 12 lists 15, 16 and 7 there, but 16 alone in the other modes. These tests must come
  // before the switch, which has the single lists.
  const bool advanced = mode == TvAdvancedMode;
  if (advanced && (group == 19 || group == 20)) return {{20, 0, 0}, {13, 0, 0}};
  if (advanced && (group == 21 || group == 22)) return {{12, 0, 0}, {4, 0, 0}};
  if (advanced && group >= 11 && group <= 13) return {{15, 0, 0}, {16, 0, 0}, {7, -20, 0}};
  switch (group) {
    case 0: return {{kDevelopment, 0, 0}};
    case 1: return {{5, 0, 0}};
    case 2: return {{10, 0, 0}};
    case 6: return {{11, 0, 0}};
    case 7: case 8: case 9: case 10: return {{kColorFilm, 0, 0}};
    case 11: return {{15, 0, 0}};
    case 12: return {{16, 0, 0}};
    case 13: return {{7, -20, 0}};
    case 14: return {{kFalseColors, 0, 0}};
    case 16: return {{kColorGrad, 0, 0}};
    case 17: return {{7, 0, 3}};
    case 18: return {{8, 0, 0}};
    case 19: return {{20, 0, 0}};
    case 20: return {{13, 0, 0}};
    case 21: return {{12, 0, 0}};
    case 22: return {{kFilmGrain, 0, 0}};
    case 23: return {{kFrame, 0, 0}};
    default: return {};
  }
}

// Ids: 1 is colour 0, 5 to 31 are colours 1 to 27, and 500 to 506 are directions 0 to 6. These are
// not preset rows; EffectChoice decodes them in its own branch.
void AddColorGradItems(HMENU menu) {
  const int32_t lang = Language();
  AddMenuItem(menu, 1, kTvGradColourNames[lang][0], 0, nullptr);
  Separator(menu, 2);
  HMENU directions = CreatePopupMenu();
  const int32_t direction = GetControlValue(kTvDirectionCombo);
  for (int32_t i = 0; i < 7; ++i)
    AddMenuItem(directions, 500 + i, kTvDirectionNames[lang][i], direction == i ? MFS_CHECKED : 0, nullptr);
  AddMenuItem(menu, 3, "Gradient", 0, directions);
  Separator(menu, 4);
  for (int32_t i = 1; i < 28; ++i) AddMenuItem(menu, 4 + i, kTvGradColourNames[lang][i], 0, nullptr);
  // The colour boxes of the grad show while the menu is built.
  for (int32_t box : {135, 35, 137}) SetControlState(box, 3);
}

// Sorts the category's presets into submenus by words in their names. Rows keep their preset
// number as id, while the category's first row becomes kFilmNone so that EffectChoice can treat it
// specially.
void AddFilmItems(HMENU menu, int32_t category) {
  const int32_t first = gCategoryStart[category];
  AddMenuItem(menu, kFilmNone, PresetName(first), 0, nullptr);
  HMENU generic = CreatePopupMenu(), agfa = CreatePopupMenu(), fuji = CreatePopupMenu(), kodak = CreatePopupMenu(),
        polaroid = CreatePopupMenu(), other = CreatePopupMenu();
  for (int32_t p = first + 1; p < CategoryEnd(category); ++p) {
    const char* name = PresetName(p);
    HMENU into = other;
    // The first match wins, and a name that matches nothing goes to the last submenu. The grain
    // words cover English and German names, and "Koda" matches both Kodak and Kodachrome.
    if (std::strstr(name, "Grain") || std::strstr(name, "korn") || std::strstr(name, "Korn")) into = generic;
    else if (std::strstr(name, "Agfa")) into = agfa;
    else if (std::strstr(name, "Fuji")) into = fuji;
    else if (std::strstr(name, "Koda")) into = kodak;
    else if (std::strstr(name, "Polaroid")) into = polaroid;
    AddMenuItem(into, p, name, 0, nullptr);
  }
  if (category == kColorFilm) {
    Separator(menu, 902);
    // This submenu is not attached in the colour film menu, so it has to be destroyed here; the
    // attached ones go with their parent.
    DestroyMenu(generic);
  } else {
    AddMenuItem(menu, 902, NoirvaneShortText(38), 0, generic);
  }
  AddMenuItem(menu, 903, "Agfa", 0, agfa);
  AddMenuItem(menu, 904, "Fuji", 0, fuji);
  AddMenuItem(menu, 905, "Kodak", 0, kodak);
  AddMenuItem(menu, 906, "Polaroid", 0, polaroid);
  AddMenuItem(menu, 906, NoirvaneShortText(39), 0, other);
}

// Adds a category's rows with their preset numbers as ids. Separators take ids from the caller's
// counter, so they stay distinct across the parts of one menu.
void AddCategoryRows(HMENU menu, const CategoryPart& part, bool alone, int32_t* separatorId) {
  const int32_t start = gCategoryStart[part.category];
  const int32_t end = CategoryEnd(part.category) + part.endCorrection;
  const bool separators = alone && part.category != 15 && part.category != 16 && part.category != 17;
  const int8_t* after = separators ? TintvaneCategorySeparators(part.category) : nullptr;
  for (int32_t p = start; p < end; ++p) {
    const int32_t position = p - start;
    // Position 0 is kept whatever skip is: with skip 3, rows 1 to 3 are left out and listing goes
    // on at row 4.
    if (position >= 1 && position <= part.skip) continue;
    AddMenuItem(menu, p, PresetName(p), 0, nullptr);
    // The table gives the positions after which a separator follows, and a negative entry ends it.
    // The pointer moves on a match alone, so the positions must be in ascending order.
    if (after && *after >= 0 && *after == position) {
      Separator(menu, (*separatorId)++);
      ++after;
    }
  }
}

bool OpenImage() {
#if VM_PLUGIN_BUILD
  return false;
#else
  return gImageCount >= 1;
#endif
}

// Carries out an id from an effect menu. c0 is the first category in that menu, or -1 for the
// menus without one, and decides how the id is read; v is 0 if the menu was dismissed.
int32_t EffectChoice(int32_t button, int32_t c0, int32_t v) {
  auto& hooks = gTintvanePresetHooks;
  if (c0 == kColorGrad) {
    if (v == 1 && hooks.applyBuiltin) hooks.applyBuiltin(gCategoryStart[kColorGrad], 1);
    // A direction is stored in the combo and applied to the current colour, which -1 stands for.
    if (v >= 500 && v <= 506) {
      SetControlValue(kTvDirectionCombo, v - 500);
      if (hooks.applyList) hooks.applyList(-1, v - 500);
    }
    // Undoes the numbering of AddColorGradItems: id 5 is colour 1 and id 31 is colour 27.
    if (v >= 5 && v <= 31 && hooks.applyList) hooks.applyList(v - 4, GetControlValue(kTvDirectionCombo));
  } else if (v != 0) {
    if (button == 160 && GetControlValue(kMainSheetList) == 2 && v == kNoPreset) {
      for (int32_t ctl : {245, 246, 247, 248, 250, 251, 252, 253, 254, 256, 257, 258, 259, 260, 262})
        SetControlValue(ctl, GetControlDefault(ctl));
      NoirvaneResetCurves(3, 5);
    } else if (button == 162 && GetControlValue(kBrushMaskFadeList) != 1) {
      if (v == kNoPreset) {
        // The list's value 2 resets group 26 to its defaults, and any other value that gets here
        // resets group 24.
        const NvEffectGroup& g = kTvEffectGroups[GetControlValue(kBrushMaskFadeList) == 2 ? 26 : 24];
        for (int32_t i = 0; i < g.parameterCount; ++i) SetControlValue(g.parameters[i], GetControlDefault(g.parameters[i]));
      }
#if !VM_PLUGIN_BUILD
      if (v == kOpenBrushMask || v == kSaveBrushMask) {
        FireEvent(11, EventRefresh, 0);  // command 11: the last stroke goes into the mask
        if (v == kOpenBrushMask) LoadBrushMask();
        else SaveBrushMask();
      }
#endif
    } else if (button == 164 && v == kFilmNone) {
      // The item stands for the category's first row, so the id is turned back into that row and
      // applied below like any other preset.
      v = gCategoryStart[kFilmGrain];
    } else {
      // The first Development row also resets the curves, before the row itself is applied.
      if (v == gCategoryStart[kDevelopment]) NoirvaneResetCurves(0, 0);
      // Film is removed by zeroing its 9 by 4 array and four runs of controls: 142-149, 211-218,
      // 111-117 and 102-109. The id stays 901, so the test below does not apply it as a preset.
      if (v == kFilmNone) {
        for (int32_t r = 0; r < 9; ++r)
          for (int32_t col = 0; col < 4; ++col) SetArrayValue(kNvSelectiveArray, r, col, 0, 0);
        for (int32_t base : {142, 211, 111, 102})
          for (int32_t k = 0; k < (base == 111 ? 7 : 8); ++k) SetControlValue(base + k, 0);
      }
    }
    // Keeps the special ids, among them the two brush mask commands, from reaching the hook as row
    // numbers. The 1 keeps the other settings.
    if (v < kFilmNone && v != kNoPreset && hooks.applyBuiltin) hooks.applyBuiltin(v, 1);
    if (c0 == kFrame || c0 == kFalseColors) {
      SetControlState(kTvMainTab, 1);
      SetControlState(kTvMainTab, 3);
    }
  }
  // Reached after a dismissed menu as well, so the gradient's handler runs even if nothing was
  // chosen. The combo's present value is passed as the previous one.
  if (c0 == kColorGrad || c0 == 7) FireEvent(kGradType, EventChange, GetControlValue(kGradType));
  return 1;
}

}  // namespace

int32_t TintvaneFirstMenuButton() {
#if VM_PLUGIN_BUILD
  return 0;
#else
  return 1;
#endif
}

// The inverse of the numbering in ShowMenu. The amount subtracted grows by 1 with each separator
// passed: id 7 is group 6, id 9 is group 7 and id 29 is group 24. Separator ids and anything out
// of range give -1.
int32_t TintvaneShowMenuGroup(int32_t id) {
  if (id >= 1 && id <= 7) return id - 1;
  if (id >= 9 && id <= 12) return id - 2;
  if (id >= 14 && id <= 20) return id == 18 ? -1 : id - 3;  // id 18 is group 15, which has no item
  if (id >= 22 && id <= 27) return id - 4;
  if (id >= 29 && id <= 31) return id - 5;
  return -1;
}

HMENU TintvaneBuildMenu(int32_t kind) {
  switch (kind) {
    case TvMenuPreset: return PresetMenu();
    case TvMenuShow: return ShowMenu();
    case TvMenuDisable: return DisableMenu();
    case TvMenuHelp: return HelpMenu();
    case TvMenuPresetListContext: return PresetListContextMenu();
    case TvMenuSlotContext: return SlotContextMenu();
    case TvMenuPreviewColour: return PreviewColourMenu();
    case TvMenuListOptions: return ListOptionsMenu();
    case TvMenuResetOptions: return ResetOptionsMenu();
    case TvMenuEyedropper: return EyedropperMenu();
    case TvMenuCross: return CrossMenu();
    case TvMenuBrush: return BrushMenu();
    default: return nullptr;
  }
}

// Chooses the menu from the group that is current for this mode and button. Outside the Color Grad
// and film menus, items that apply a preset carry its row number without an offset, unlike the
// Preset menu with its 100 + p.
HMENU TintvaneBuildEffectMenu(int32_t button, int32_t* firstCategory) {
  const int32_t mode = GetControlValue(kTvModeCombo);
  const int32_t g = TintvaneCurrentGroup(mode, button);
  HMENU menu = CreatePopupMenu();
  *firstCategory = -1;
  if (g == 24 || g == 25 || g == 26) {
    AddMenuItem(menu, kNoPreset, PresetName(0), 0, nullptr);
#if !VM_PLUGIN_BUILD
    // The mask commands are greyed while the standalone program has no image open.
    const UINT state = OpenImage() ? 0 : MFS_GRAYED;
    Separator(menu, kFirstSeparatorId);
    AddMenuItem(menu, kOpenBrushMask, German() ? "Pinselmaske \xF6" "ffnen..." : "Open Brush Mask...", state, nullptr);
    AddMenuItem(menu, kSaveBrushMask, German() ? "Pinselmaske speichern..." : "Save Brush Mask...", state, nullptr);
#endif
    return menu;
  }
  if (g >= 3 && g <= 5) {
    AddMenuItem(menu, kNoPreset, PresetName(0), 0, nullptr);
    Separator(menu, kFirstSeparatorId);
    if (gTintvanePresetHooks.rowGroups)
      for (int32_t p = 0; p < kTvPresetCount; ++p) {
        int32_t groups[4] = {};
        // Lists the presets that set exactly groups 3, 4 and 5. Asking for up to 4 groups matters:
        // a row with a fourth group then counts 4 and is left out, where a limit of 3 could make
        // it look like a match.
        if (gTintvanePresetHooks.rowGroups(p, groups, 4) == 3 && groups[0] == 3 && groups[1] == 4 && groups[2] == 5)
          AddMenuItem(menu, p, PresetName(p), 0, nullptr);
      }
    return menu;
  }
  const std::vector<CategoryPart> parts = EffectCategories(g, mode);
  if (!parts.empty()) *firstCategory = parts[0].category;
  int32_t separatorId = kFirstSeparatorId;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) Separator(menu, separatorId++);
    // The separators between the parts and those inside a category share one counter. Inner
    // separators are added just when the menu has a single part.
    const int32_t c = parts[i].category;
    if (c == kColorGrad) AddColorGradItems(menu);
    else if (c == kColorFilm || c == kFilmGrain) AddFilmItems(menu, c);
    else AddCategoryRows(menu, parts[i], parts.size() == 1, &separatorId);
  }
  return menu;
}

int32_t TintvaneEffectMenu(int32_t button) {
  int32_t c0 = -1;
  HMENU menu = TintvaneBuildEffectMenu(button, &c0);
  // The menu is destroyed before the choice is carried out, so the handlers run with no menu left
  // open.
  const int32_t chosen = NoirvaneMenuBelow(button, menu);
  DestroyPopupMenu(menu);
  return EffectChoice(button, c0, chosen);
}

void TintvaneToolOptionMenu(int32_t tool) {
  const int32_t kind = tool == kTvEyedropperTool ? TvMenuEyedropper : tool == kCrossTool ? TvMenuCross : TvMenuBrush;
  HMENU menu = TintvaneBuildMenu(kind);
  const int32_t chosen = NoirvaneMenuBelow(tool, menu);
  DestroyPopupMenu(menu);
  if (chosen <= 0) return;
  // The menu id is the tool's new value, which is also what the builders compare with to place the
  // check mark. For the brush tool nothing more is done.
  SetControlValue(tool, chosen);
  if (tool == kTvEyedropperTool) {
    TintvaneShowEyedropperGroup();
    NoirvaneUpdateToolBitmaps();
  } else if (tool == kCrossTool) {
    TintvaneGoToCrossGroup();
    NoirvaneUpdateToolBitmaps();
  }
}

// The registry value is used if it can be read, begins with http or https in any letter case, and
// has no space, control character or quote in it. Anything else falls back to the built-in page.
std::string TintvaneProductPage() {
  char page[kSettingsPathSize] = {};
  // A non-zero result means the value could not be read.
  if (QueryRegistryString(OpenRegistryKey(HKEY_LOCAL_MACHINE, NvProduct().registryPath), "ProductPage", page,
                          sizeof page))
    return kProductPage;
  // Only a web address is taken: the setting cannot start a program or open a file.
  const bool web = _strnicmp(page, "https://", 8) == 0 || _strnicmp(page, "http://", 7) == 0;
  bool plain = page[0] != 0;
  // Compared as unsigned, so that bytes from 128 up are not taken for negative numbers and
  // refused.
  for (const char* c = page; *c && plain; ++c) plain = static_cast<unsigned char>(*c) > ' ' && *c != '"';
  return web && plain ? std::string(page) : std::string(kProductPage);
}

// Looks beside the module first and then in the install folder from the registry. The previous
// value selects the PDF or the HTML manual.
int32_t TintvaneOpenManual(int32_t previous) {
  const char* name = previous == kPdfManual ? "TintvaneManual.pdf" : "ManualTN.htm";
  const char* module = GetModuleFolder();
  char path[2 * kSettingsPathSize];
  std::snprintf(path, sizeof path, "%s\\%s", module ? module : "", name);
  // The module folder ends in a backslash: one separator, not two.
  if (module && module[0] && module[std::strlen(module) - 1] == '\\') std::snprintf(path, sizeof path, "%s%s", module, name);
  // Done before the search goes on, so this text holds the path beside the module even if the
  // manual is then opened from the install folder.
  std::snprintf(gContext.product.texts[0], sizeof gContext.product.texts[0], "%s", path);
  if (!FileExists(path)) {
    char install[kSettingsPathSize] = {};
    // Here 0 means the value was read. If it was not, or is empty, path keeps the module's folder
    // and the test below reports the missing manual.
    if (!QueryRegistryString(OpenRegistryKey(HKEY_LOCAL_MACHINE, NvProduct().registryPath), "InstallPath", install,
                             sizeof install) &&
        install[0])
      std::snprintf(path, sizeof path, "%s\\%s", install, name);
  }
  // The box appears both for a missing file and for one that could not be opened. The text is
  // passed as an argument to "%s", so a percent sign in it is printed as it is.
  if (!FileExists(path) || !ShellExecuteFile("open", path, nullptr, module)) ShowErrorBox("%s", NoirvaneLongText(407));
  return 0;
}

// The return value says whether the event belongs to the menus, and the handler's own answer goes
// into *result. On a return of 0 *result is left untouched, so the caller must not read it.
int32_t TintvaneMenuEvent(FilterContext*, int32_t control, int32_t eventCode, int32_t previous, int32_t* result) {
  if (eventCode == EventContextMenu) {
    switch (control) {
      case kMenuBar: *result = MenuBar(); return 1;
      case kTvPresetList: *result = PresetListContext(); return 1;
      case kSlotTabs: *result = SlotContext(); return 1;
      case kCtlPreview: {
        const int32_t x = GetMousePosition(kCtlPreview, 0), y = GetMousePosition(kCtlPreview, 1);
        // A right click outside the picture area opens the colour menu by way of the colour
        // control's change event. With a pass width of 300, x = 299 is still inside and x = 300 is
        // outside. A click inside does nothing but still counts as handled.
        if (x < 0 || y < 0 || x >= gContext.passWidth || y >= gContext.passHeight)
          FireEvent(kPreviewColour, EventChange, 0);
        *result = 0;
        return 1;
      }
      default: return 0;
    }
  }
  if (eventCode != EventChange) return 0;
  switch (control) {
    case kPreviewColour: *result = PreviewColour(); return 1;
    case kListOptions: *result = ListOptions(); return 1;
    case kResetOptions: *result = ResetOptions(); return 1;
    case kManualButton: *result = TintvaneOpenManual(previous); return 1;
    case 160: case 161: case 162: case 163: case 164:
      TintvaneEffectMenu(control);
      *result = 0;
      return 1;
    default: return 0;
  }
}
