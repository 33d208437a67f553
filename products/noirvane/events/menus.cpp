// Menus and commands: the menu bar (presets, effect groups to show or switch
// off, help), the context menus of the preview, the preview sets and the
// preset list, the preview colour and the colour boxes, the preview settings
// sets, the manual and the preferences.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/events/NoirvaneEvents.h"

#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "framework/Settings.h"
#include "framework/Text.h"
#include "framework/skins/Palette.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"

#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellServices.h"
#endif

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds the popup menus, runs what is chosen from them and answers the change events of the
// colour boxes, the preview sets and the manual. NoirvaneMenuEvent is the entry: a right click or
// a menu bar button arrives as EventContextMenu, the rest as EventChange. Each menu is built
// afresh, shown, destroyed and then decoded from the returned item id, so the numbering in a
// builder and in its decoder must agree. The effect menus read gGroupActive, which tells the
// groups in use, and some commands travel on as events to other controls.
constexpr int32_t kSettingsSets = 8;
constexpr int32_t kCombine = 351;
constexpr int32_t kManual = 98;
// Travels in the previous-value argument of the manual's event and asks for the PDF; other values
// open the HTML manual.
constexpr int32_t kPdfManualMarker = -123456789;
constexpr int32_t kInstantPreview = 333;
constexpr int32_t kColourPreviewBox = 374;

// The page the Help menu's "Product Page..." opens, unless the product's
// registry key names another (value "ProductPage").
constexpr const char kNvProductPage[] = "https://www.velmora.com/noirvane/";
constexpr const char kNvProductPageValue[] = "ProductPage";

#if !VM_PLUGIN_BUILD
constexpr int32_t kFirstProductButton = 1;  // button 0 is the shell's File menu
#elif defined(_WIN64)
constexpr int32_t kFirstProductButton = 0;
#else
constexpr int32_t kFirstProductButton = 0;
#endif

void Render() { DoControlAction(ActionPreview); }

// An effect group's name in the current language, with "&&" shown as "&".
std::string GroupName(int32_t group) {
  // Language 1 uses the second name and all others the first. A group without a name gives an
  // empty string, which the menus take as a sign to leave it out.
  const char* name = NvProduct().groups[group].names[NoirvaneCurrentLanguage() == 1 ? 1 : 0];
  return name ? name : "";
}

// Active groups besides the conversion (group 0), which is always on.
bool AnyEffectActive() { return NoirvaneActiveGroups() > 1; }

// Three id ranges share this menu: small ids for commands, separators and submenu heads, 100 + row
// for built-in presets, and 1000 + index for own presets. PresetChoice splits them again, so the
// built-in rows must stay below 900.
HMENU PresetMenu() {
  HMENU menu = CreatePopupMenu();
  AddMenuItem(menu, 1, NoirvaneShortText(154), 0, nullptr);
  AddMenuItem(menu, 2, NoirvaneShortText(155), 0, nullptr);
  AddMenuItem(menu, 3, NoirvaneShortText(160), 0, nullptr);
  AddMenuItem(menu, 4, NoirvaneShortText(75), 0, nullptr);
  AddMenuItem(menu, 5, "---", 0, nullptr);
  // Submenu entries return nothing themselves: they take the ids after the separators.
  int32_t id = 6;
  // Indexes the category names, which come in two languages.
  const int32_t language = NoirvaneCurrentLanguage() == 1 ? 1 : 0;
  for (int32_t c = 0; c < kNvCategoryCount; ++c) {
    // A separator uses up an id of its own, so the ids of the categories after it move on by one.
    if (c == 3 || c == 15) AddMenuItem(menu, id++, "---", 0, nullptr);
    HMENU sub = CreatePopupMenu();
    for (int32_t r = 0; r < kNvPresetCount; ++r) {
      // Presets are picked by category but keep their row in the id: row 5 is 105 in whichever
      // submenu it appears.
      if (NoirvaneCategoryOfPreset(r) != c) continue;
      // Category 0 holds the "None" row (row 0) ahead of the own preset files.
      if (c == 0 && r != 0) continue;
      AddMenuItem(sub, 100 + r, NoirvanePresetName(r), 0, nullptr);
    }
    if (c == 0)
      for (int32_t k = 0; k < gOwnPresetCount; ++k) AddMenuItem(sub, 1000 + k, NoirvaneOwnPresetTitle(k), 0, nullptr);
    AddMenuItem(menu, id++, NvProduct().categoryNames[language][c], 0, sub);
  }
  return menu;
}

// The Show menu's ids count over items and separators; groups 10 and 17 use up theirs.
HMENU ShowMenu() {
  // The count is dropped; the call is made for gGroupActive, which the check marks below read.
  NoirvaneActiveGroups();
  HMENU menu = CreatePopupMenu();
  int32_t id = 1;
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
    // Groups 0 to 6 get ids 1 to 7, the separator takes 8, and group 7 starts at 9.
    // NoirvaneShowMenuGroup undoes exactly this, so a moved separator or an added group must be
    // changed there too.
    if (g == 7 || g == 11 || g == 18 || g == 24) AddMenuItem(menu, id++, "---", 0, nullptr);
    const std::string name = GroupName(g);
    if (!name.empty()) AddMenuItem(menu, id, name.c_str(), gGroupActive[g] ? MFS_CHECKED : 0, nullptr);
    // Counts a nameless group as well, which keeps the ids independent of which names exist.
    ++id;
  }
  return menu;
}

HMENU DisableMenu() {
  HMENU menu = CreatePopupMenu();
  // With nothing to switch off, a single greyed line stands in for the list.
  if (!AnyEffectActive()) {
    AddMenuItem(menu, 1, NoirvaneShortText(65), MFS_GRAYED, nullptr);
    return menu;
  }
  // The id is the group plus one, whatever was left out before it, so MenuBar gets the group back
  // by subtracting one. The offset keeps group 0 apart from the result 0, which means no choice.
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g)
    if (gGroupActive[g] && !GroupName(g).empty())
      AddMenuItem(menu, g + 1, GroupName(g).c_str(), MFS_CHECKED, nullptr);
  return menu;
}

// Separators take ids 3 and 5, which is why HelpChoice knows only 1, 2, 4 and 6.
HMENU HelpMenu() {
  HMENU menu = CreatePopupMenu();
  AddMenuItem(menu, 1, NoirvaneShortText(66), 0, nullptr);
  AddMenuItem(menu, 2, NoirvaneShortText(67), 0, nullptr);
  AddMenuItem(menu, 3, "---", 0, nullptr);
  AddMenuItem(menu, 4, NoirvaneShortText(68), 0, nullptr);
  AddMenuItem(menu, 5, "---", 0, nullptr);
  AddMenuItem(menu, 6, NoirvaneShortText(69), 0, nullptr);
  return menu;
}

void PresetChoice(int32_t chosen) {
  switch (chosen) {
    case 1:
      NoirvaneOpenPresetDialog();
      return;
    case 2:
      // NoirvaneSavePreset takes no folder, so the shared gPresetFolder is brought up to date
      // first.
      GetPresetFolder(gPresetFolder, NvProduct().productFolder, NvProduct().registryPath);
      NoirvaneSavePreset();
      return;
    case 3:
      NoirvaneSavePresetAsDialog();
      return;
    case 4: {
      char folder[kSettingsPathSize];
      GetPresetFolder(folder, NvProduct().productFolder, NvProduct().registryPath);
      NoirvaneSetPresetDialogFolders(folder);
      return;
    }
    default:
      // Id 105 applies built-in row 5 and id 1002 own preset 2, each with the combine setting
      // passed along. The picture is rendered only if the preset was applied; the ids from 5 to 99
      // match neither range and do nothing.
      if (chosen >= 100 && chosen <= 999 && NoirvaneApplyBuiltinPreset(chosen - 100, GetControlValue(kCombine)))
        Render();
      if (chosen >= 1000 && NoirvaneApplyOwnPreset(chosen - 1000, GetControlValue(kCombine))) Render();
      return;
  }
}

void HelpChoice(int32_t chosen) {
  switch (chosen) {
    case 1: FireEvent(kManual, EventChange, 0); break;
    // Both manual entries go through the manual control's own event, so OpenManual is the one
    // place that finds the files.
    case 2: FireEvent(kManual, EventChange, kPdfManualMarker); break;
    case 4: ShellExecuteFile("open", NoirvaneProductPage().c_str(), nullptr, nullptr); break;
    case 6: DoControlAction(ActionAbout); break;
    default: break;
  }
}

int32_t MenuBar() {
  const int32_t button = GetControlValue(kNvMenuBar);
#if !VM_PLUGIN_BUILD
  // The File button belongs to the shell, which shows and handles that menu itself.
  if (button == 0) {
    ShellEventHook(kNvMenuBar, EventContextMenu, 0, 0, 0, 0, 0, 1);
    return 1;
  }
#endif
  // Makes the menu number independent of the build: in the standalone build button 2 becomes 1,
  // the Show menu, while in a plug-in button 1 does.
  const int32_t which = button - kFirstProductButton;
  HMENU menu = nullptr;
  switch (which) {
    case 0: menu = PresetMenu(); break;
    case 1: menu = ShowMenu(); break;
    case 2: menu = DisableMenu(); break;
    case 3: menu = HelpMenu(); break;
    default: return 1;
  }
  // The hook must be in place while the popup is open and is removed as soon as it has closed.
  HHOOK hook = InstallToolbarMenuHook(kNvMenuBar);
  // The popup opens under its button: the bar's x plus the button's left edge, and the bar's y
  // plus its height, with a small gap.
  const int32_t x = GetControlPosition(kNvMenuBar, 0) + GetToolbarButtonRect(kNvMenuBar, button, 0) + 2;
  const int32_t y = GetControlPosition(kNvMenuBar, 1) + GetControlPosition(kNvMenuBar, 3) + 3;
  const int32_t chosen = ShowPopupMenu(menu, 0, x, y, 0);
  DestroyPopupMenu(menu);  // the submenus go with it
  RemoveHook(hook);
  SwitchToolbarMenu(kNvMenuBar);
  if (chosen <= 0) return 1;
  switch (which) {
    case 0: PresetChoice(chosen); break;
    case 1: {
      // A negative group means the id was a separator or outside the menu's numbering.
      const int32_t group = NoirvaneShowMenuGroup(chosen);
      if (group >= 0) NoirvaneShowEffectGroup(group, 1);
      break;
    }
    case 2:
      NoirvaneResetGroup(chosen - 1);
      Render();
      break;
    default: HelpChoice(chosen); break;
  }
  return 1;
}

// Right click on the preview-set tabs: copy the shown set into another one.
int32_t CopySettingsMenu() {
  const int32_t shown = GetControlValue(kNvPreviewSets);
  HMENU menu = CreatePopupMenu();
  // The shown set is greyed, as copying it onto itself would do nothing.
  for (int32_t i = 0; i < 3; ++i)
    AddMenuItem(menu, i + 1, NoirvaneShortText(55 + i), i == shown ? MFS_GRAYED : 0, nullptr);
  const int32_t chosen = ShowPopupMenu(menu, 1, 0, 0, 0);
  DestroyPopupMenu(menu);
  if (chosen < 1 || chosen > 3 || !GetArrayPointer(kSettingsSets)) return 1;
  // Takes the current settings into the shown set's row first, so that the copy includes changes
  // made since the last switch.
  NoirvaneStoreSettingsRow(kSettingsSets, shown);
  const int32_t cells = GetArrayDim(kSettingsSets, 0), rows = GetArrayDim(kSettingsSets, 1);
  // The array may have fewer rows than the menu has entries, so source and target are both checked
  // before the cells are copied.
  if (shown < 0 || shown >= rows || chosen - 1 >= rows) return 1;
  for (int32_t x = 0; x < cells; ++x)
    SetArrayValue(kSettingsSets, x, chosen - 1, 0, GetArrayValue(kSettingsSets, x, shown, 0));
  return 1;
}

// Lists the active groups with the same ids as the Disable menu, but the choice opens the group
// and does not reset it.
int32_t PresetListMenu() {
  if (!AnyEffectActive()) return 1;
  HMENU menu = CreatePopupMenu();
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g)
    if (gGroupActive[g] && !GroupName(g).empty())
      AddMenuItem(menu, g + 1, (GroupName(g) + "...").c_str(), 0, nullptr);
  const int32_t chosen = ShowPopupMenu(menu, 1, 0, 0, 0);
  DestroyPopupMenu(menu);
  if (chosen > 0) {
    PumpMessages();
    NoirvaneShowEffectGroup(chosen - 1, 1);
  }
  return 1;
}

COLORREF ChooseColour(int32_t box, int32_t previewControl) {
  const COLORREF current = GetControlBackColor(box);
  // The plain colour dialog or the one with a live preview. Both callers take COLORREF(-1) as no
  // colour chosen and then leave the box unchanged.
  if (GetControlValue(kNvHostColorDialog)) return PickColor(current, NoirvaneShortText(153));
  return PickColorWithPreview(box, current, previewControl, GetControlValue(kNvLanguageCombo));
}

int32_t PreviewColourMenu() {
  static const char* const kItems[] = {"Reset Color", "---", "Black", "Dark Gray", "Mid Gray",
                                       "Light Gray",  "White", "---", "Choose Color"};
  HMENU menu = CreatePopupMenu();
  // The separators count too, so Black is 3 and Choose Color is 9; ids 2 and 8 end in the default
  // branch like a closed menu.
  for (int32_t i = 0; i < 9; ++i) AddMenuItem(menu, i + 1, kItems[i], 0, nullptr);
  const int32_t chosen = ShowPopupMenu(menu, 1, 0, 0, 0);
  DestroyPopupMenu(menu);
  COLORREF colour;
  switch (chosen) {
    case 1:
      // Resetting follows the look in use: the skin's own background with a full skin, the
      // system's button face without one.
      colour = IsFullSkin() ? COLORREF(gSkinPalette.previewBackground) : GetSysColor(COLOR_BTNFACE);
      break;
    case 3: colour = RGB(0, 0, 0); break;
    case 4: colour = RGB(64, 64, 64); break;
    case 5: colour = RGB(128, 128, 128); break;
    case 6: colour = RGB(192, 192, 192); break;
    case 7: colour = RGB(255, 255, 255); break;
    case 9:
      colour = ChooseColour(kNvPreviewColourBox, -1);
      if (colour == COLORREF(-1)) return 1;
      break;
    default:
      return 1;
  }
  // The box keeps the colour as a value and as its own background, and the preview takes it as
  // well; the curve editor is redrawn if its tab page 1 is open.
  SetControlValue(kNvPreviewColourBox, int32_t(colour));
  SetControlBackColor(kNvPreviewColourBox, colour);
  SetControlBackColor(kCtlPreview, colour);
  if (GetControlValue(kNvMainTab) == 1) FireEvent(kNvCurveEditor, EventDraw, 0);
  return 1;
}

bool IsColourBox(int32_t ctl) {
  static const int32_t kBoxes[] = {15, 29, 68, 119, 120, 123, 128, 131, 301, 376};
  for (int32_t c : kBoxes)
    if (c == ctl) return true;
  return false;
}

int32_t ColourBox(int32_t box) {
  const COLORREF colour = ChooseColour(box, kColourPreviewBox);
  PumpMessages();
  // Comes before the test for a cancelled dialog, so the curve editor is redrawn in either case.
  if (GetControlValue(kNvMainTab) == 3) FireEvent(kNvCurveEditor, EventDraw, 0);
  if (colour == COLORREF(-1)) return 1;
  SetControlBackColor(box, colour);
  SetControlValue(box, int32_t(colour));
  PumpMessages();
  return 0;  // the box's action renders
}

// The settings are first stored under the set being left, because applying the new set overwrites
// the controls. A set that was never stored has nothing to apply, so the current settings stay and
// no render is needed. The undo steps are reset either way.
int32_t PreviewSet(int32_t previous) {
  NoirvaneStoreSettingsRow(kSettingsSets, previous);
  const int32_t set = GetControlValue(kNvPreviewSets);
  if (NoirvaneRowStoredMark(kSettingsSets, set)) {
    NoirvaneApplySettingsRow(kSettingsSets, set, 0);
    if (GetControlValue(kNvSideTab) == 1) FireEvent(337, EventDraw, 0);
    Render();
  }
  NoirvaneResetUndo();
  return 1;
}

// Tests by opening the file for reading, so a file that exists but cannot be opened counts as
// missing.
bool Readable(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

int32_t OpenManual(int32_t previous) {
  const char* name = previous == kPdfManualMarker ? "Noirvane2Manual.pdf" : "ManualNV2.htm";
  const char* module = GetModuleFolder();
  char path[2 * kSettingsPathSize];
  // Looks beside the module first. If the file cannot be read there, the install folder from the
  // registry replaces it; without such an entry the first path stays, and the failed open below
  // leads to the message.
  std::snprintf(path, sizeof path, "%s\\%s", module ? module : "", name);
  if (!Readable(path)) {
    char install[kSettingsPathSize] = {};
    SetRegistryRoot(HKEY_LOCAL_MACHINE);
    if (SetRegistryPath("%s", kNvRegistryPath) == 0 &&
        ReadRegistryString(install, sizeof install, "InstallPath") == 0 && install[0])
      std::snprintf(path, sizeof path, "%s\\%s", install, name);
  }
  if (!ShellExecuteFile("open", path, nullptr, module)) ShowErrorBox("%s", NoirvaneLongText(407));
  return 1;
}

void InstantPreview() {
  const bool on = GetControlValue(kInstantPreview) != 0;
  // Property 1: a dragged slider renders at once.
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
    // Goes over all control ids and keeps no record of the earlier state, so switching off clears
    // the property from each of them.
    if (on) SetControlProperties(ctl, PropShiftInvertsDrag);
    else ClearControlProperties(ctl, PropShiftInvertsDrag);
  }
}

}  // namespace

std::string NoirvaneProductPage() {
  char page[kSettingsPathSize] = {};
  // A nonzero result means that the value could not be read, and the built-in page is used.
  if (QueryRegistryString(OpenRegistryKey(HKEY_LOCAL_MACHINE, kNvRegistryPath), kNvProductPageValue, page, sizeof page))
    return kNvProductPage;
  // The shell opens whatever it is given: only a web address is taken, so that
  // the setting cannot start a program or open a file.
  const bool web = _strnicmp(page, "https://", 8) == 0 || _strnicmp(page, "http://", 7) == 0;
  bool plain = page[0] != 0;
  // One space, control character or quote anywhere rejects the whole value, and the built-in page
  // is used. The cast to unsigned matters where char is signed: bytes from 128 up would be
  // negative there and would be rejected as well.
  for (const char* c = page; *c && plain; ++c) plain = static_cast<unsigned char>(*c) > ' ' && *c != '"';
  return web && plain ? std::string(page) : std::string(kNvProductPage);
}

int32_t NoirvaneShowMenuGroup(int32_t id) {
  // The inverse of the ids in ShowMenu: the offset grows by one after each separator. Id 9 is
  // group 7 and id 14 is group 11; the separators 8, 13, 21 and 28 fall between the ranges and
  // give -1.
  if (id >= 1 && id <= 7) return id - 1;
  if (id >= 9 && id <= 12) return id - 2;
  if (id >= 14 && id <= 20) return id - 3;
  if (id >= 22 && id <= 27) return id - 4;
  if (id >= 29 && id <= 31) return id - 5;
  return -1;
}

// The same placement as in MenuBar, but at the control's left edge. The caller still owns the menu
// and has to destroy it.
int32_t NoirvaneMenuBelow(int32_t control, HMENU menu) {
  return ShowPopupMenu(menu, 0, GetControlPosition(control, 0) + 2,
                       GetControlPosition(control, 1) + GetControlPosition(control, 3) + 2, 0);
}

// A result of -1 tells NoirvaneEventRules to try its next handler, while 0 or 1 ends the search
// there.
int32_t NoirvaneMenuEvent(int32_t control, int32_t eventCode, int32_t previousValue) {
  if (eventCode == EventContextMenu) {
    if (control == kNvMenuBar) return MenuBar();
    if (control == kNvPreviewSets) return CopySettingsMenu();
    if (control == kNvPresetList) return PresetListMenu();
    if (control == kCtlPreview) {
      const int32_t x = GetMousePosition(kCtlPreview, 0), y = GetMousePosition(kCtlPreview, 1);
      // Only a click beside the rendered image, on the background, opens the colour menu. With a
      // width of 400, x = 399 is still on the image and x = 400 is not.
      if (x < 0 || y < 0 || x >= gContext.passWidth || y >= gContext.passHeight)
        FireEvent(kNvPreviewColourBox, EventChange, 0);
      return 1;
    }
    return -1;
  }
  if (eventCode != EventChange) return -1;
  if (IsColourBox(control)) return ColourBox(control);
  switch (control) {
    case kNvPreviewColourBox: return PreviewColourMenu();
    case kNvPreviewSets: return PreviewSet(previousValue);
    // Here the previous value is no old value but the choice of manual that HelpChoice passes on.
    case kManual: return OpenManual(previousValue);
    case kInstantPreview:
      InstantPreview();
      return 0;
    case 372:
      if (GetControlValue(kNvMainTab) == 3) FireEvent(kNvCurveEditor, EventDraw, 0);
      return 0;
    default:
      return -1;
  }
}
