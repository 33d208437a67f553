// Tintvane's menus and preview tools in the live dialog, started once: every
// menu's items as built against its table, choices made in the open popup
// menus with the keyboard, the tool option menu of a held button, eyedropper
// picks on known pixels, cross clicks, brush strokes (the mask written out for
// a numpy rasterisation of the same strokes), the split line, the brush
// controls and the manual. The cases run from inside the dialog's own loop.
#include "host/tests/RealMouse.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Preview.h"
#include "framework/Hsl.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "host/tests/DialogOnceRun.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/events/tests/NvMenuDriver.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/tintvane/menus/TintvaneMenus.h"
#include "products/tintvane/render/TintvaneRender.h"
#include "products/tintvane/tools/TintvaneTools.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellImageList.h"
#endif

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using nvtest::MenuDriver;
using nvtest::MenuItemSeen;

constexpr int32_t kW = 900, kH = 600;

constexpr const char* kConfig = VM_PLUGIN_BUILD ? "plugin" : "st";

// The scene: sky, hills, a red barn (170, 40, 35) at x 200..329, y 301..419, and
// a grey patch (128, 128, 128) at x 700..799, y 450..549.
void Scene(int32_t x, int32_t y, int32_t rgb[3]) {
  const int32_t hill = 330 + int32_t(40 * std::sin(x / 90.0)) + x / 12;
  int32_t r = 90 + y / 4, g = 140 + y / 5, b = 230 - y / 8;
  if (y > hill) r = 60 + (x * 7 + y * 3) % 40, g = 120 + (y - hill) / 3, b = 50;
  if (x > 200 && x < 330 && y > 300 && y < 420) r = 170, g = 40, b = 35;
  if (x >= 700 && x < 800 && y >= 450 && y < 550) r = g = b = 128;
  rgb[0] = r, rgb[1] = g, rgb[2] = b;
}

HWND Window(int32_t ctl) { return gParams->controls[ctl].window; }

// The events the product saw (the runner records them), for the cases that check what was delivered.
using Seen = SeenEvent;
std::vector<SeenEvent>& gSeen = DialogOnce::seen;

void Pump(int ms) {
  const DWORD end = GetTickCount() + DWORD(ms);
  do {
    PumpMessages();
    Sleep(10);
  } while (int32_t(GetTickCount() - end) < 0);
}

void SetWithChange(int32_t ctl, int32_t value) {
  const int32_t old = SetControlValue(ctl, value);
  FireEvent(ctl, EventChange, old);
}

// ---- real mouse input ----

void MoveTo(POINT at) {
  SetCursorPos(at.x, at.y);
  SendMouse(MOUSEEVENTF_MOVE, at);
  Pump(30);
}
void Press() {
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  Pump(30);
}
void Release() {
  SendMouse(MOUSEEVENTF_LEFTUP);
  Pump(60);
}

// The screen point over the preview pixel that shows a full-image pixel: found
// by asking the framework where the cursor is, as the tools do.
POINT OnImage(int32_t x, int32_t y) {
  const int32_t r = std::max(gContext.zoom, 1);
  // The framework reports the mouse in pass pixels: the pass holds the whole
  // image at the reduction r (the programs), or only its visible part (the plug-in).
  const bool wholeX = gContext.passWidth * r >= kW, wholeY = gContext.passHeight * r >= kH;
  const int32_t px = x / r - (wholeX ? 0 : gContext.inputRect.left);
  const int32_t py = y / r - (wholeY ? 0 : gContext.inputRect.top);
  RECT wr;
  GetWindowRect(GetDlgItem(gDialogWindow, kItemPreview), &wr);
  POINT p{(wr.left + wr.right) / 2, (wr.top + wr.bottom) / 2};
  for (int i = 0; i < 6; ++i) {
    SetCursorPos(p.x, p.y);
    const int32_t gx = GetMousePosition(kCtlPreview, 0), gy = GetMousePosition(kCtlPreview, 1);
    if (gx < 0 || gy < 0 || (gx == px && gy == py)) break;
    p.x += px - gx, p.y += py - gy;
  }
  return p;
}
POINT OnControl(int32_t ctl, double fx, double fy) {
  RECT wr;
  GetWindowRect(Window(ctl), &wr);
  return {LONG(wr.left + (wr.right - wr.left) * fx), LONG(wr.top + (wr.bottom - wr.top) * fy)};
}

// ---- menus as built ----

struct Item {
  int32_t id;
  std::string text;  // "---" a separator
  UINT state;        // MFS_GRAYED / MFS_CHECKED bits expected (others ignored)
};

std::vector<MenuItemSeen> Built(HMENU menu) {
  std::vector<MenuItemSeen> items = MenuDriver::Items(menu);
  DestroyPopupMenu(menu);
  return items;
}

void ExpectMenu(const std::vector<MenuItemSeen>& seen, const std::vector<Item>& want) {
  ASSERT_EQ(seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].id, want[i].id);
    if (want[i].text == "---") {
      EXPECT_TRUE(seen[i].separator);
    } else {
      EXPECT_EQ(seen[i].text, want[i].text);
      EXPECT_EQ(seen[i].state & (MFS_GRAYED | MFS_CHECKED), want[i].state);
    }
  }
}

// Every effect back to its value after the dialog's start, Advanced mode, the hand tool.
void Fresh() {
  static std::vector<int32_t> atStart;
  if (atStart.empty())
    for (int32_t c = 0; c < 310; ++c) atStart.push_back(GetControlValue(c));
  for (int32_t c = 0; c < 310; ++c) SetControlValue(c, atStart[c]);
  NoirvaneResetCurves(0, 6);
  // The Select sheet's table (an eyedropper pick on that sheet writes into it).
  if (GetArrayPointer(kNvSelectiveArray))
    for (int32_t row = 0; row < 9; ++row)
      for (int32_t column = 0; column < 4; ++column) SetArrayValue(kNvSelectiveArray, row, column, 0, 0);
  SetWithChange(kTvModeCombo, TvAdvancedMode);
  FireEvent(340, EventChange, 0x123456);
  gBoxes.clear();
  Pump(50);
}

// Only the current sheet's and page's controls show: every window as its
// bindings say, and no control of an effect group whose page is not current
// (Advanced mode, no group lent to the Preset sheet).
bool GroupPageCurrent(const NvEffectGroup& e) {
  return GetControlValue(kTvMainTab) == e.tabSheet && GetControlValue(e.pageControl) == e.pageSheet &&
         (e.secondControl < 0 || GetControlValue(e.secondControl) == e.secondSheet);
}
void ExpectOnlyCurrentPagesShown(const char* where) {
  SCOPED_TRACE(where);
  PumpMessages();
  for (int32_t ctl = 0; ctl < 390; ++ctl) {
    HWND w = Window(ctl);
    if (!gParams->controls[ctl].created || !w) continue;
    EXPECT_EQ(IsWindowVisible(w) != FALSE, (GetEffectiveState(ctl) & 1) != 0) << "control " << ctl;
  }
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
    const NvEffectGroup& e = kTvEffectGroups[g];
    for (int32_t i = 0; i < e.parameterCount; ++i) {
      const int32_t ctl = e.parameters[i];
      if (!Window(ctl) || !IsWindowVisible(Window(ctl))) continue;
      bool current = false;
      for (int32_t h = 0; h < kNvEffectGroupCount; ++h)
        for (int32_t k = 0; k < kTvEffectGroups[h].parameterCount; ++k)
          current = current || (kTvEffectGroups[h].parameters[k] == ctl && GroupPageCurrent(kTvEffectGroups[h]));
      EXPECT_TRUE(current) << "control " << ctl << " of group " << g << " shows on sheet " << GetControlValue(kTvMainTab);
    }
  }
}

TEST(TintvaneMenus, MenuBarMenus) {
  Fresh();
  std::vector<MenuItemSeen> preset = Built(TintvaneBuildMenu(TvMenuPreset));
  ASSERT_EQ(preset.size(), 5u + 22 + 2);
  ExpectMenu({preset.begin(), preset.begin() + 5},
             {{1, "Open Preset...", 0}, {2, "Save Preset...", 0}, {3, "Save Preset As...", 0},
              {4, "Reset Preset Folder", 0}, {5, "---", 0}});
  // Categories take ids from 6, with the separators before categories 3 and 15.
  EXPECT_EQ(preset[5].id, 6);
  EXPECT_EQ(preset[5].text, "Own Presets");
  EXPECT_TRUE(preset[8].separator);
  EXPECT_EQ(preset[8].id, 9);
  EXPECT_EQ(preset[9].text, "Color Film");
  EXPECT_TRUE(preset[21].separator);
  EXPECT_EQ(preset[28].id, 6 + 22 + 2 - 1);
  EXPECT_EQ(preset[28].text, "Mask");
  for (const MenuItemSeen& i : preset) {
    if (!i.separator && i.id >= 6) EXPECT_TRUE(i.submenu) << i.text;
  }

  // Show: no item for group 15; its id 17 is used up.
  std::vector<Item> show;
  int32_t id = 1;
  for (int32_t g = 0; g < 27; ++g) {
    if (g == 7 || g == 11 || g == 18 || g == 24) show.push_back({id++, "---", 0});
    if (g != 15) show.push_back({id, kTvEffectGroups[g].names[0], 0});
    ++id;
  }
  ExpectMenu(Built(TintvaneBuildMenu(TvMenuShow)), show);
  for (const auto& [ident, group] : std::vector<std::pair<int, int>>{{1, 0}, {7, 6}, {9, 7}, {12, 10}, {14, 11},
                                                                       {17, 14}, {18, -1}, {19, 16}, {20, 17},
                                                                       {22, 18}, {27, 23}, {29, 24}, {31, 26}, {8, -1}})
    EXPECT_EQ(TintvaneShowMenuGroup(ident), group) << ident;

  ExpectMenu(Built(TintvaneBuildMenu(TvMenuDisable)), {{1, "No effect is active", MFS_GRAYED}});
  SetControlValue(82, 150);   // Main - Saturation
  SetControlValue(28, 40);    // FX2 - Vignette
  ExpectMenu(Built(TintvaneBuildMenu(TvMenuDisable)),
             {{7, "Main - Saturation", MFS_CHECKED}, {21, "FX2 - Vignette", MFS_CHECKED}});
  std::vector<MenuItemSeen> shown = Built(TintvaneBuildMenu(TvMenuShow));
  UINT state = 0;
  ASSERT_TRUE(MenuDriver::HasText(shown, "Main - Saturation", &state));
  EXPECT_TRUE(state & MFS_CHECKED);
  ASSERT_TRUE(MenuDriver::HasText(shown, "Main - Tone", &state));
  EXPECT_FALSE(state & MFS_CHECKED);

  ExpectMenu(Built(TintvaneBuildMenu(TvMenuHelp)), {{1, "HTML Manual...", 0}, {2, "PDF Manual...", 0}, {3, "---", 0},
                                                    {4, "Product Page...", 0}, {5, "---", 0}, {6, "About...", 0}});
  EXPECT_EQ(TintvaneFirstMenuButton(), VM_PLUGIN_BUILD ? 0 : 1);
}

TEST(TintvaneMenus, ContextAndOptionMenus) {
  Fresh();
  // The preset list's context menu: none while no effect is active.
  EXPECT_EQ(TintvaneBuildMenu(TvMenuPresetListContext), nullptr);
  SetControlValue(28, 40);
  ExpectMenu(Built(TintvaneBuildMenu(TvMenuPresetListContext)), {{21, "FX2 - Vignette...", 0}});

  for (int32_t slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    SetControlValue(141, slot);
    std::vector<Item> want;
    for (int32_t i = 0; i < 3; ++i)
      want.push_back({i + 1, "Copy Settings To Preview " + std::to_string(i + 1), UINT(i == slot ? MFS_GRAYED : 0)});
    ExpectMenu(Built(TintvaneBuildMenu(TvMenuSlotContext)), want);
  }
  SetControlValue(141, 0);

  ExpectMenu(Built(TintvaneBuildMenu(TvMenuPreviewColour)),
             {{1, "Reset Color", 0}, {2, "---", 0}, {3, "Black", 0}, {4, "Dark Gray", 0}, {5, "Mid Gray", 0},
              {6, "Light Gray", 0}, {7, "White", 0}, {8, "---", 0}, {9, "Choose Color", 0}});

  // The list options by the bits of 313.
  const bool themed = AreThemesActive() && GetWindowsVersion() >= kVistaVersionCode;
  const int32_t kept = GetControlValue(313);
  struct Case {
    int32_t bits;
    UINT thumbnails, icons, list, sizes, labels;
    int32_t sizeTicked;
  };
  const UINT labelsGrey = themed ? 0 : MFS_GRAYED;
  for (const Case& c : {Case{1 | 32 | 256, MFS_CHECKED, 0, 0, 0, labelsGrey | MFS_CHECKED, 12},
                        Case{2 | 8, 0, MFS_CHECKED, 0, 0, labelsGrey, 10},
                        Case{4 | 128, 0, 0, MFS_CHECKED, MFS_GRAYED, MFS_GRAYED, 14}}) {
    SCOPED_TRACE(c.bits);
    SetControlValue(313, c.bits);
    std::vector<Item> want{{1, "Open Preset...", 0}, {2, "Save Preset...", 0}, {3, "Save Preset As...", 0},
                           {4, "Reset Preset Folder", 0}, {5, "---", 0}, {6, "Thumbnails", c.thumbnails},
                           {7, "Icons", c.icons}, {8, "List", c.list}, {9, "---", 0}};
    const char* sizes[] = {"Very Large Thumbs", "Large Thumbs", "Medium Thumbs", "Small Thumbs", "Very Small Thumbs"};
    for (int32_t i = 0; i < 5; ++i) want.push_back({10 + i, sizes[i], c.sizes | (10 + i == c.sizeTicked ? MFS_CHECKED : 0)});
    want.push_back({15, "---", 0});
    want.push_back({16, "Labels", c.labels});
    ExpectMenu(Built(TintvaneBuildMenu(TvMenuListOptions)), want);
  }
  SetControlValue(313, kept);

  for (int32_t option = 0; option < 4; ++option) {
    SCOPED_TRACE(option);
    SetControlValue(324, option);
    std::vector<MenuItemSeen> reset = Built(TintvaneBuildMenu(TvMenuResetOptions));
    const char* texts[] = {"Default Settings", "Previous Settings", "Own Defaults", "Logged Settings"};
    std::vector<Item> want;
    for (int32_t i = 0; i < 4; ++i) want.push_back({i + 1, texts[i], UINT(i == option ? MFS_CHECKED : 0)});
    want.push_back({5, "---", 0});
    want.push_back({6, "Define Own Defaults", 0});
    ExpectMenu(reset, want);
  }
  SetControlValue(324, 0);
}

TEST(TintvaneMenus, ToolOptionMenus) {
  Fresh();
  SetControlValue(341, 16);
  std::vector<Item> eyedropper{
      {1, "Main - Tone", 0},          {2, "Main - Color", 0},        {3, "Main - Bicolor", 0},
      {4, "Main - Red", 0},           {5, "Main - Green", 0},        {6, "Main - Blue", 0},
      {7, "Main - Saturation", 0},    {8, "---", 0},                 {9, "Select - Brightness", 0},
      {10, "Select - Contrast", 0},   {11, "Select - Hue", 0},       {12, "Select - Saturation", 0},
      {13, "---", 0},                 {14, "FX2 - Glow", 0},         {15, "---", 0},
      {16, "Mask - Tonal - Brightness", MFS_CHECKED}, {17, "Mask - Tonal - Color", 0},
      {18, "Mask - Tonal - Saturation", 0}};
  ExpectMenu(Built(TintvaneBuildMenu(TvMenuEyedropper)), eyedropper);
  // Quick Edit: the four Select items only.
  SetControlValue(kTvModeCombo, TvQuickEditMode);
  SetControlValue(341, 10);
  ExpectMenu(Built(TintvaneBuildMenu(TvMenuEyedropper)),
             {{9, "Select - Brightness", 0}, {10, "Select - Contrast", MFS_CHECKED}, {11, "Select - Hue", 0},
              {12, "Select - Saturation", 0}});
  SetControlValue(kTvModeCombo, TvAdvancedMode);
  SetControlValue(342, 3);
  ExpectMenu(Built(TintvaneBuildMenu(TvMenuCross)),
             {{1, "FX1 - Grad", 0}, {2, "FX1 - ND-Grad", 0}, {3, "FX2 - Diffusion", MFS_CHECKED},
              {4, "FX2 - Vignette", 0}, {5, "Mask - Linear", 0}, {6, "Mask - Circular", 0}});
  SetControlValue(343, 1);
  ExpectMenu(Built(TintvaneBuildMenu(TvMenuBrush)), {{1, "Eraser", MFS_CHECKED}, {2, "Brush", 0}});
}

TEST(TintvaneMenus, EffectMenus) {
  Fresh();
  // The Mask button on the Brush section: "None" and, in the programs, the brush-mask files.
  SetWithChange(kTvMainTab, 5);
  SetWithChange(356, 0);
  int32_t c0 = 0;
  std::vector<MenuItemSeen> mask = Built(TintvaneBuildEffectMenu(162, &c0));
  EXPECT_EQ(c0, -1);
  const std::string none = NoirvanePresetName(0);
#if VM_PLUGIN_BUILD
  ExpectMenu(mask, {{999, none, 0}});
#else
  const UINT grey = gImageCount >= 1 ? 0 : MFS_GRAYED;
  ExpectMenu(mask, {{999, none, 0}, {1000, "---", 0}, {1002, "Open Brush Mask...", grey},
                    {1003, "Save Brush Mask...", grey}});
#endif
  // FX2 on its Glow and Vignette page in Advanced mode: Glow then Vignette, a separator between.
  SetWithChange(kTvMainTab, 4);
  SetWithChange(355, 1);
  std::vector<MenuItemSeen> fx2 = Built(TintvaneBuildEffectMenu(164, &c0));
  EXPECT_EQ(TintvaneCurrentGroup(TvAdvancedMode, 164), 19);
  {
    EXPECT_EQ(c0, 20);
    const int32_t glow = gCategoryStart[21] - gCategoryStart[20], vignette = gCategoryStart[14] - gCategoryStart[13];
    ASSERT_EQ(int32_t(fx2.size()), glow + 1 + vignette);
    EXPECT_EQ(fx2[0].id, gCategoryStart[20]);
    EXPECT_TRUE(fx2[glow].separator);
    EXPECT_EQ(fx2[glow].id, 1000);
    EXPECT_EQ(fx2[glow + 1].id, gCategoryStart[13]);
  }
  // FX1 on the Grad page: the Color Grad menu with its colours and directions.
  SetWithChange(kTvMainTab, 3);
  SetWithChange(354, 2);
  ASSERT_EQ(TintvaneCurrentGroup(TvAdvancedMode, 163), 16);
  {
    std::vector<MenuItemSeen> grad = Built(TintvaneBuildEffectMenu(163, &c0));
    EXPECT_EQ(c0, 6);
    ASSERT_EQ(grad.size(), 4u + 27);
    EXPECT_EQ(grad[0].id, 1);
    EXPECT_TRUE(grad[1].separator);
    EXPECT_EQ(grad[2].id, 3);
    EXPECT_TRUE(grad[2].submenu);
    EXPECT_EQ(grad[4].id, 5);
    EXPECT_EQ(grad[30].id, 31);
  }
  ExpectOnlyCurrentPagesShown("FX1 Grad page");
  // A page the FX1 list does not have: no FX1 page shows, neither there nor on other sheets.
  SetWithChange(354, 0);
  SetWithChange(354, 5);
  ExpectOnlyCurrentPagesShown("FX1 without a page");
  for (int32_t sheet : {4, 5, 0}) {
    SetWithChange(kTvMainTab, sheet);
    ExpectOnlyCurrentPagesShown("another sheet");
  }
  SetWithChange(354, 0);
}

// ---- choices in the open menus ----

TEST(TintvaneMenus, ChoicesTakeEffect) {
  Fresh();
  // Disable: the chosen group goes off.
  SetControlValue(82, 150);
  MenuDriver::Expect({7});
  SetControlValue(357, TintvaneFirstMenuButton() + 2);
  FireEvent(357, EventContextMenu, 0);
  Pump(100);
  ASSERT_EQ(MenuDriver::seen.size(), 1u);
  EXPECT_EQ(GetControlValue(81), -100);  // a Main group is switched off by its Intensity

  // The preview's background colour.
  for (const auto& [id, colour] : std::vector<std::pair<int32_t, COLORREF>>{
           {3, RGB(0, 0, 0)}, {5, RGB(128, 128, 128)}, {7, RGB(255, 255, 255)}}) {
    SCOPED_TRACE(id);
    MenuDriver::Expect({id});
    FireEvent(323, EventChange, 0);
    Pump(50);
    EXPECT_EQ(GetControlValue(323), int32_t(colour));
    EXPECT_EQ(GetControlBackColor(kCtlPreview), colour);
  }
  // Dismissed: nothing changes.
  MenuDriver::Expect({0});
  FireEvent(323, EventChange, 0);
  Pump(50);
  EXPECT_EQ(GetControlValue(323), int32_t(RGB(255, 255, 255)));

  // The preview slots: the shown slot's settings copied into slot 3.
  ASSERT_NE(GetArrayPointer(8), nullptr);
  SetControlValue(141, 0);
  SetControlValue(28, 37);
  MenuDriver::Expect({3});
  FireEvent(141, EventContextMenu, 0);
  Pump(50);
  for (int32_t x = 0, n = GetArrayDim(8, 0); x < n; ++x)
    ASSERT_EQ(GetArrayValue(8, x, 2, 0), GetArrayValue(8, x, 0, 0)) << x;
  EXPECT_EQ(GetArrayValue(8, 28, 2, 0), 37);

  // Reset options: "Previous Settings" becomes the Reset option.
  MenuDriver::Expect({2});
  FireEvent(324, EventChange, 0);
  Pump(50);
  EXPECT_EQ(GetControlValue(324), 1);
  SetControlValue(324, 0);

  // The cross menu from the option menu itself: the chosen option's page opens.
  MenuDriver::Expect({4});
  TintvaneToolOptionMenu(342);
  Pump(50);
  EXPECT_EQ(GetControlValue(342), 4);
  EXPECT_EQ(GetControlValue(kTvMainTab), 4);  // FX2, the vignette's sheet
  EXPECT_TRUE(gBoxes.empty());
  ExpectOnlyCurrentPagesShown("after the menu choices");
  SetWithChange(kTvMainTab, 5);
  SetWithChange(356, 0);
  ExpectOnlyCurrentPagesShown("the Brush section");
}

TEST(TintvaneMenus, ScreenshotsOfOpenMenus) {
  if (!kImagingLibraryLoads) GTEST_SKIP() << "a 32-bit standalone program shows no image";
  Fresh();
  SetControlValue(82, 150);
  SetControlValue(28, 40);
  // Every menu: the bar's four, the list's and the slots' context menus, the
  // preview colour, the list and Reset options, the three tool option menus
  // (-1: opened as a held button opens them) and the five effect menus, each
  // on a page of its sheet (the group shown first).
  struct Shot {
    const char* name;
    int32_t control, event, button, group = -1;
  };
  const Shot shots[] = {
      {"menu_preset", 357, EventContextMenu, 0}, {"menu_show", 357, EventContextMenu, 1},
      {"menu_disable", 357, EventContextMenu, 2}, {"menu_help", 357, EventContextMenu, 3},
      {"menu_list_context", kTvPresetList, EventContextMenu, -1}, {"menu_slots", 141, EventContextMenu, -1},
      {"menu_preview_colour", 323, EventChange, -1}, {"menu_options", 313, EventChange, -1},
      {"menu_reset", 324, EventChange, -1}, {"menu_eyedropper", 341, -1, -1}, {"menu_cross", 342, -1, -1},
      {"menu_brush", 343, -1, -1}, {"menu_effect_160", 160, EventChange, -1, 1},
      {"menu_effect_161", 161, EventChange, -1, 9}, {"menu_effect_162", 162, EventChange, -1, 24},
      {"menu_effect_163", 163, EventChange, -1, 16}, {"menu_effect_164", 164, EventChange, -1, 19},
  };
  for (const Shot& s : shots) {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s/tintvane_%s_%s.bmp", TV_SCREENSHOT_DIR, kConfig, s.name);
    MenuDriver::Expect({0});
    MenuDriver::screenshot = path;
    if (s.button >= 0) SetControlValue(357, TintvaneFirstMenuButton() + s.button);
    if (s.group >= 0) {
      TintvaneShowEffectGroup(s.group, 1);
      Pump(50);
    }
    if (s.event < 0) TintvaneToolOptionMenu(s.control);
    else FireEvent(s.control, s.event, 0);
    Pump(50);
    EXPECT_TRUE(MenuDriver::screenshot.empty()) << s.name;
  }
  SetControlValue(82, 0);
  SetControlValue(28, 0);
  Fresh();
}

TEST(TintvaneMenus, MissingManualGivesAClearBox) {
  Fresh();
  EXPECT_EQ(TintvaneOpenManual(-123456789), 0);  // no PDF manual beside the test program
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_NE(gBoxes[0].text.find("The HTML Manual can't be found."), std::string::npos) << gBoxes[0].text;
  gBoxes.clear();
}

// ---- the preview tools ----

// A real click with the tool on a full-image pixel; the left button held for `holdMs`.
void ClickImage(int32_t x, int32_t y) {
  MoveTo(OnImage(x, y));
  Press();
  Release();
}

TEST(TintvaneTools, EyedropperPicksKnownPixels) {
  Fresh();
  FireEvent(341, EventChange, 0x123456);
  ASSERT_EQ(gCurrentTool, 1);
  // The barn's red (170, 40, 35): luminance 67; the grey patch 128.
  struct Case {
    int32_t option, x, y, control, value;
  };
  const int32_t barnSaturation = [] {
    const int32_t d = GetDepthMode();
    SetDepthMode(8);
    const int32_t s = RgbToHslComponent(170, 40, 35, 1);
    SetDepthMode(d);
    return s;
  }();
  for (const Case& c : {Case{14, 265, 360, 33, 67}, Case{16, 265, 360, 8, 67}, Case{18, 265, 360, 10, barnSaturation},
                        Case{17, 265, 360, 15, int32_t(RGB(170, 40, 35))}, Case{16, 750, 500, 8, 128}}) {
    SCOPED_TRACE(c.option);
    SetControlValue(341, c.option);
    SetControlValue(159, 0);
    ClickImage(c.x, c.y);
    EXPECT_EQ(GetControlValue(c.control), c.value);
  }
  EXPECT_EQ(GetControlValue(121), 100);  // the glow switched on by its pick

  // Select Brightness: a grey pick moves the Gray slider 149, a red one the red row 142.
  SetControlValue(341, 9);
  MoveTo(OnImage(750, 500));
  Press();
  MoveTo(OnImage(750, 470));  // 30 preview pixels up
  Release();
  EXPECT_GT(GetControlValue(149), 0);
  EXPECT_EQ(GetControlValue(142), 0);
  SetControlValue(149, 0);
  MoveTo(OnImage(265, 360));
  Press();
  MoveTo(OnImage(265, 330));
  Release();
  EXPECT_GT(GetControlValue(142), 0);
  EXPECT_EQ(GetControlValue(149), 0);

  // A curve level with no point near it adds a point on the diagonal.
  SetControlValue(341, 1);
  SetControlValue(38, 0);
  NoirvaneResetCurves(0, 0);
  ClickImage(265, 360);
  ASSERT_EQ(gCurvePointCount[0], 3);
  const int32_t level = (170 + 40 + 35) / 3 * 159 / 255;
  bool found = false;
  for (int32_t p = 0; p < 3; ++p)
    found = found || (GetArrayValue(kNvCurveArray, p, 0, 0) == level && GetArrayValue(kNvCurveArray, p, 1, 0) == level);
  EXPECT_TRUE(found) << level;
  NoirvaneResetCurves(0, 0);
}

// Pumps messages until the state holds, at most `ms`; answers whether it holds.
bool WaitUntil(const std::function<bool()>& holds, int ms = 3000) {
  const DWORD end = GetTickCount() + DWORD(ms);
  while (!holds()) {
    if (int32_t(GetTickCount() - end) >= 0) return false;
    PumpMessages();
    Sleep(10);
  }
  return true;
}

// A pick reads the pixel under the mouse at every zoom of a scrolled preview:
// zoomed out, at 100% and enlarged (zoom list rows 12, 11 and 9), the image
// larger than the preview in the last two.
TEST(TintvaneTools, EyedropperReadsThePixelUnderTheMouseAtEveryZoom) {
  Fresh();
  FireEvent(341, EventChange, 0x123456);
  ASSERT_EQ(gCurrentTool, 1);
  SetControlValue(341, 17);  // the colour box 15 takes the picked colour
  struct Zoom {
    int32_t row, rate, enlargement;
  };
  for (const Zoom& z : {Zoom{12, 2, 1}, Zoom{11, 1, 1}, Zoom{9, 1, 2}}) {
    SCOPED_TRACE(z.row);
    SetWithChange(kTvZoomList, z.row);
    ASSERT_TRUE(WaitUntil([&] { return gContext.zoom == z.rate && std::max(gContext.enlargement, 1) == z.enlargement; }));
    // Off the centre, toward the barn's lower right corner; then a render.
    ScrollPreview(1, 330 / z.rate, 420 / z.rate, 0);
    DoControlAction(ActionPreview);
    ASSERT_TRUE(WaitUntil([] { return !gPreview.rendering; }));
    RECT wr;
    GetWindowRect(GetDlgItem(gDialogWindow, kItemPreview), &wr);
    for (const auto& f : {std::pair{0.3, 0.4}, std::pair{0.5, 0.5}, std::pair{0.72, 0.66}}) {
      const POINT at{LONG(wr.left + (wr.right - wr.left) * f.first), LONG(wr.top + (wr.bottom - wr.top) * f.second)};
      MoveTo(at);
      ASSERT_TRUE(WaitUntil([] { return GetMousePosition(kCtlPreview, 0) >= 0 && GetMousePosition(kCtlPreview, 1) >= 0; }));
      const int32_t px = GetMousePosition(kCtlPreview, 0), py = GetMousePosition(kCtlPreview, 1);
      SetControlValue(15, -5);
      Press();
      Release();
      ASSERT_TRUE(WaitUntil([] { return GetControlValue(15) != -5 && !gTvDrag.eyedropper; })) << px << "," << py;
      int32_t rgb[3];
      Scene(std::min(px * z.rate, kW - 1), std::min(py * z.rate, kH - 1), rgb);
      EXPECT_EQ(GetControlValue(15), int32_t(RGB(rgb[0], rgb[1], rgb[2]))) << px << "," << py;
    }
  }
  SetWithChange(kTvZoomList, 26);
  EXPECT_TRUE(WaitUntil([] { return !gPreview.rendering; }));
}

TEST(TintvaneTools, HeldButtonOpensTheOptionMenu) {
  Fresh();
  SetControlValue(341, 14);
  // A short click chooses the tool and opens no menu.
  MenuDriver::Expect({});
  MoveTo(OnControl(341, 0.5, 0.5));
  gSeen.clear();
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
  Pump(300);
  EXPECT_EQ(gCurrentTool, 1);
  EXPECT_TRUE(MenuDriver::seen.empty());
  // Held past 100 ms: the menu under the button; its choice sets the option.
  FireEvent(340, EventChange, 0x123456);
  MenuDriver::Expect({17});
  Pump(int(GetDoubleClickTime()) + 100);  // a press now is no double click
  MoveTo(OnControl(341, 0.5, 0.5));
  Press();
  Pump(400);
  Release();
  EXPECT_EQ(MenuDriver::seen.size(), 1u);
  EXPECT_EQ(GetControlValue(341), 17);
}

// What the screen shows over a full-image pixel once the preview is rendered
// and painted (R + G + B); -1 when the pixel is not on the preview.
int32_t ShownLevel(int32_t x, int32_t y) {
  const POINT at = OnImage(x, y);
  SetCursorPos(at.x, at.y);
  const int32_t r = std::max(gContext.zoom, 1);
  const int32_t gx = GetMousePosition(kCtlPreview, 0), gy = GetMousePosition(kCtlPreview, 1);
  const bool wholeX = gContext.passWidth * r >= kW, wholeY = gContext.passHeight * r >= kH;
  if (gx != x / r - (wholeX ? 0 : gContext.inputRect.left) || gy != y / r - (wholeY ? 0 : gContext.inputRect.top))
    return -1;
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, at.x, at.y);
  ReleaseDC(nullptr, screen);
  return c == CLR_INVALID ? -1 : GetRValue(c) + GetGValue(c) + GetBValue(c);
}
void RenderShown() {
  DoControlAction(ActionPreview);
  RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(150);
}

TEST(TintvaneTools, CrossClicksMoveTheCentres) {
  Fresh();
  SetControlValue(342, 4);
  FireEvent(342, EventChange, 0x123456);
  ASSERT_EQ(gCurrentTool, 2);
  ClickImage(225, 150);
  const int32_t r = std::max(gContext.zoom, 1);
  // (x - W/2) r with x the preview pixel under the mouse: within one preview pixel.
  EXPECT_NEAR(gEffectCentreX[3], 225 - kW / 2, r);
  EXPECT_NEAR(gEffectCentreY[3], 150 - kH / 2, r);
  EXPECT_EQ(GetControlValue(28), 100);  // the vignette switched on
  EXPECT_EQ(GetControlValue(kTvMainTab), 4);
  // The render follows: about the clicked point the picture is lighter, and at
  // the point mirrored through the middle darker, than with the centre in the middle.
  RenderShown();
  const int32_t nearMoved = ShownLevel(225, 150), farMoved = ShownLevel(kW - 225, kH - 150);
  // A double click on the button puts the centre back in the middle.
  FireEvent(342, EventDoubleClick, 0);
  EXPECT_EQ(gEffectCentreX[3], 0);
  EXPECT_EQ(gEffectCentreY[3], 0);
  RenderShown();
  const int32_t nearMiddle = ShownLevel(225, 150), farMiddle = ShownLevel(kW - 225, kH - 150);
  if (!kImagingLibraryLoads) return;
  ASSERT_GE(nearMoved, 0);
  ASSERT_GE(nearMiddle, 0);
  EXPECT_GT(nearMoved, nearMiddle);
  // The mirrored point is off a plug-in's partial preview at some zooms.
  if (farMoved >= 0 && farMiddle >= 0) EXPECT_LT(farMoved, farMiddle);
}

TEST(TintvaneTools, SplitLineDrag) {
  Fresh();
  SetControlValue(136, 0);
  FireEvent(344, EventChange, 0);
  ASSERT_EQ(gCurrentTool, 4);
  EXPECT_GE(GetControlValue(39), 2);
  MoveTo(OnImage(360, 300));
  Press();
  MoveTo(OnImage(540, 240));
  const int32_t firstX = gSplitOffsetX, firstY = gSplitOffsetY;
  MoveTo(OnImage(420, 330));
  Release();
  const int32_t r = std::max(gContext.zoom, 1);
  // The line follows the mouse in full-image pixels.
  EXPECT_NEAR(gSplitOffsetX - firstX, 420 - 540, r);
  EXPECT_NEAR(gSplitOffsetY - firstY, 330 - 240, r);
  if (gContext.passWidth * r >= kW && gContext.passHeight * r >= kH) {
    // The pass holds the whole image: the offset is from the image's centre.
    EXPECT_NEAR(gSplitOffsetX, 420 - kW / 2, r);
    EXPECT_NEAR(gSplitOffsetY, 330 - kH / 2, r);
  }
  EXPECT_EQ(gPreviewDragActive, 0);
  FireEvent(344, EventDoubleClick, 0);
  EXPECT_EQ(GetControlValue(39), 0);
  EXPECT_EQ(gCurrentTool, 0);
}

std::string OutFolder() {
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s/../tintvane-brush-%s", TV_SCREENSHOT_DIR, kConfig);
  CreateDirectoryA(path, nullptr);
  return path;
}

// Strokes painted with the mouse; the mask after each is written out with the
// segments' end points for tests/check_brush.py.
struct StrokeLog {
  std::vector<std::string> lines;
};
StrokeLog gStrokes;

void Paint(const std::vector<std::pair<int32_t, int32_t>>& points, const char* what) {
  std::string line = std::string(what) + " size " + std::to_string(GetControlValue(350)) + " hardness " +
                     std::to_string(GetControlValue(345)) + " opacity " + std::to_string(GetControlValue(347)) +
                     " tool " + std::to_string(GetControlValue(343)) + " points";
  MoveTo(OnImage(points[0].first, points[0].second));
  Press();
  line += " " + std::to_string(gTvDrag.lastX) + " " + std::to_string(gTvDrag.lastY);
  for (size_t i = 1; i < points.size(); ++i) {
    MoveTo(OnImage(points[i].first, points[i].second));
    line += " " + std::to_string(gTvDrag.lastX) + " " + std::to_string(gTvDrag.lastY);
  }
  Release();
  FireEvent(288, EventChange, 0);  // Apply
  gStrokes.lines.push_back(line);
  // The tip the stroke was stamped with (a hard disc blurred by the tip's softness).
  const auto* tip = static_cast<const uint8_t*>(GetArrayPointer(89));
  if (tip) {
    std::ofstream f(OutFolder() + "/tip" + std::to_string(gStrokes.lines.size()) + ".raw", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(tip), std::streamsize(GetArrayDim(89, 0)) * GetArrayDim(89, 1));
  }
}

void DumpMask(const std::string& name) {
  const auto* p = static_cast<const uint8_t*>(GetArrayPointer(90));
  ASSERT_NE(p, nullptr);
  std::ofstream f(OutFolder() + "/" + name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(p), std::streamsize(GetArrayDim(90, 0)) * GetArrayDim(90, 1));
}

TEST(TintvaneTools, BrushStrokesIntoTheMask) {
  Fresh();
  FireEvent(206, EventChange, 0);  // Clear
  ASSERT_EQ(GetArrayPointer(90), nullptr);
  // No effect and the M button off: the first click warns once and paints nothing.
  gTvDrag.warningShown = 0;
  FireEvent(343, EventChange, 0x123456);
  ASSERT_EQ(gCurrentTool, 3);
  ClickImage(450, 300);
  ASSERT_EQ(gBoxes.size(), 1u) << TintvaneActiveGroups() << " active groups, M " << GetControlValue(17);
  EXPECT_NE(gBoxes[0].text.find("Please activate an effect"), std::string::npos);
  gBoxes.clear();
  EXPECT_EQ(GetArrayPointer(91), nullptr);

  SetControlValue(82, 150);
  SetControlValue(345, 100);
  SetControlValue(346, 0);
  SetControlValue(347, 100);
  SetControlValue(350, 9);
  SetControlValue(343, 1);  // Eraser: the effect taken out along the stroke
  Paint({{120, 100}, {300, 160}, {420, 320}}, "eraser");
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(GetArrayPointer(91), nullptr);  // applied
  ASSERT_EQ(GetArrayDim(90, 0), kW);
  ASSERT_EQ(GetArrayDim(90, 1), kH);
  DumpMask("mask1.raw");
  SetControlValue(343, 2);  // Brush: part of it painted back at 60 %
  SetControlValue(347, 60);
  Paint({{200, 260}, {380, 120}}, "brush");
  DumpMask("mask2.raw");
  {
    std::ofstream f(OutFolder() + "/strokes.txt", std::ios::trunc);
    f << kW << " " << kH << "\n";
    for (const std::string& l : gStrokes.lines) f << l << "\n";
  }
  // Apply with Opacity 0 discards the stroke: the mask stays.
  const std::vector<uint8_t> before(static_cast<const uint8_t*>(GetArrayPointer(90)),
                                    static_cast<const uint8_t*>(GetArrayPointer(90)) + kW * kH);
  SetControlValue(347, 0);
  SetControlValue(343, 2);
  MoveTo(OnImage(600, 400));
  Press();
  MoveTo(OnImage(700, 450));
  Release();
  ASSERT_NE(GetArrayPointer(91), nullptr);
  FireEvent(288, EventChange, 0);
  EXPECT_EQ(GetArrayPointer(91), nullptr);
  EXPECT_EQ(std::memcmp(before.data(), GetArrayPointer(90), before.size()), 0);
  // Remove frees the stroke; Clear the mask.
  MoveTo(OnImage(600, 400));
  Press();
  MoveTo(OnImage(650, 420));
  Release();
  FireEvent(289, EventChange, 0);
  EXPECT_EQ(GetArrayPointer(91), nullptr);
  EXPECT_NE(GetArrayPointer(90), nullptr);
  if (kImagingLibraryLoads) {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s/tintvane_%s_brush.bmp", TV_SCREENSHOT_DIR, kConfig);
    SetWithChange(kTvMainTab, 5);
    SetWithChange(356, 0);
    MoveTo(OnImage(450, 300));
    RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(200);
    // The circle cursor of the brush size is set over the preview, and drawn into the picture.
    EXPECT_EQ(gContext.product.integers[6], 106);
    WindowCapture shot(gDialogWindow);
    EXPECT_TRUE(shot.DrawCursor());
    EXPECT_TRUE(shot.WriteBmp(path));
  }
  FireEvent(206, EventChange, 0);
  EXPECT_EQ(GetArrayPointer(90), nullptr);
  SetControlValue(82, 0);
  FireEvent(340, EventChange, 0x123456);
}

TEST(TintvaneTools, BrushControls) {
  Fresh();
  struct Level {
    int32_t level, amount, tolerance;
  };
  SetControlValue(377, 33);
  for (const Level& l : {Level{1, 50, 0}, Level{2, 50, -100}, Level{3, 100, -100}, Level{4, 100, 0},
                         Level{5, 100, 100}}) {
    SCOPED_TRACE(l.level);
    SetWithChange(378, l.level);
    EXPECT_EQ(GetControlValue(346), l.amount);
    EXPECT_EQ(GetControlValue(377), l.tolerance);
  }
  SetWithChange(378, 0);
  EXPECT_EQ(GetControlValue(346), 0);
  FireEvent(346, EventValueChanged, 0);
  EXPECT_EQ(GetControlValue(378), -1);
  // Zoom buttons: Fit and 100%.
  SetWithChange(kTvZoomList, 11);
  FireEvent(138, EventChange, 0);
  EXPECT_EQ(GetControlValue(kTvZoomList), 26);
  FireEvent(139, EventChange, 0);
  EXPECT_EQ(GetControlValue(kTvZoomList), 11);
  FireEvent(340, EventDoubleClick, 0);
  EXPECT_EQ(GetControlValue(kTvZoomList), 26);
  Pump(200);
}

}  // namespace

#if !VM_PLUGIN_BUILD
// "Open Brush Mask..." of the Brush section's Mask menu with a damaged file:
// refused with a box naming the file; the mask and every setting stay.
TEST(TintvaneTools, ADamagedBrushMaskFileFromTheMaskMenuChangesNothing) {
  Fresh();
  if (gImageCount < 1) AddImageFile("C:\\tintvane\\scene.jpg");  // the files' items need an image
  SetWithChange(kTvMainTab, 5);
  SetWithChange(356, 0);
  const int32_t w = gArrayXSize[kArrayFullSource], h = gArrayYSize[kArrayFullSource];
  ASSERT_EQ(AllocArray(90, w, h, 1, 1), 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) SetArrayValue(90, x, y, 0, (x * 7 + y) & 255);
  auto mask = [&] {
    std::vector<int32_t> m;
    for (int32_t y = 0; y < h; y += 3)
      for (int32_t x = 0; x < w; x += 3) m.push_back(GetArrayValue(90, x, y, 0));
    return m;
  };
  auto settings = [] {
    std::vector<int32_t> v;
    for (int32_t c = 0; c < 310; ++c) v.push_back(GetControlValue(c));
    return v;
  };
  const std::vector<int32_t> maskBefore = mask(), settingsBefore = settings();
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  const std::string bad = std::string(dir) + "tintvane damaged mask.bmp";
  std::ofstream(bad, std::ios::binary | std::ios::trunc) << "BM this is no bitmap at all";
  gBoxes.clear();
  MenuDriver::Expect({1002});
  dialog_case::FileDialogAnswer::Expect("Open", bad);
  FireEvent(162, EventChange, 0);
  Pump(100);
  EXPECT_FALSE(dialog_case::FileDialogAnswer::pending) << "no file dialog came up";
  dialog_case::FileDialogAnswer::pending = false;
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_NE(gBoxes[0].text.find("tintvane damaged mask.bmp"), std::string::npos) << gBoxes[0].text;
  gBoxes.clear();
  ASSERT_NE(GetArrayPointer(90), nullptr);
  EXPECT_EQ(mask(), maskBefore);
  EXPECT_EQ(settings(), settingsBefore);
  DeleteFileA(bad.c_str());
  FreeArray(90);
  Fresh();
}
#endif

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = TintvaneEntryPoints,
      .recordEvents = true,
      .productFolder = TintvaneDescription().productFolder,
      .makerFiles = kSharedSkinFiles,
      .width = kW,
      .height = kH,
      .pixel = Scene,
      // An open popup menu: its driver has the turn.
      .eachTick = [] { return MenuDriver::Hook() || dialog_case::FileDialogAnswer::Hook(); },
  });
}
