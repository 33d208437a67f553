// Lumacraft's event handling in the live dialog, started once: light spots
// placed, selected, dragged and deleted with the real mouse at several zoom
// factors and their effect in the render, the keys, the spot menu, mask and
// correction colour picks, the Auto Mask combo boxes, the reset by group and
// the reset menu, Undo / Redo, and the full-window picture.
#include "host/tests/RealMouse.h"
#include "host/tests/DialogOnceRun.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/PixelAccess.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftEvents.h"
#include "products/lumacraft/dialog/LumacraftFiles.h"
#include "products/lumacraft/tests/LcSupport.h"
#include "products/noirvane/events/tests/NvMenuDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using dialog_case::Visible;
using dialog_case::WaitFor;
using nvtest::MenuDriver;

void Change(int32_t ctl, int32_t value) { dialog_case::Change(ctl, value); }
bool Render() { return dialog_case::RenderAndWait(kLcTimingText); }
void Shoot(const std::string& name) { dialog_case::Shoot(LC_SCREENSHOT_DIR, "lumacraft_events", name); }

void Pump(int ms) {
  const DWORD end = GetTickCount() + DWORD(ms);
  do {
    PumpMessages();
    Sleep(10);
  } while (int32_t(GetTickCount() - end) < 0);
}

int32_t Spots() { return LumacraftSpotCount(); }
int32_t Spot(int32_t column, int32_t row) { return GetArrayValue(kLcSpots, column, row, 0); }
int32_t Current() { return gContext.product.integers[kLcSelectedSpot]; }
int32_t Key(int32_t key) { return FireEvent(key, EventKeyDown, 0); }
int32_t Command(int32_t command, int32_t argument = 0) { return FireEvent(command, EventRefresh, argument); }

// A render that a gesture or key started has finished: the timing text is back.
bool RenderedAfter(const std::function<void()>& gesture) {
  SetControlText(kLcTimingText, "");
  gesture();
  return WaitFor([] { return GetControlText(kLcTimingText)[0] != 0 && gContext.product.integers[kLcDragState] == 0; },
                 10000);
}

// Takes the message box a case expects; false when none showed that text.
bool TakeBox(const char* text) {
  const auto at = std::find_if(gBoxes.begin(), gBoxes.end(), [&](const BoxSeen& b) { return b.text == text; });
  if (at == gBoxes.end()) return false;
  gBoxes.erase(at);
  return true;
}

// ---- real input ----

void MoveTo(POINT at) {
  SetCursorPos(at.x, at.y);
  SendMouse(MOUSEEVENTF_MOVE, at);
  Pump(40);
}
void Press() {
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  Pump(40);
}
void Release() {
  SendMouse(MOUSEEVENTF_LEFTUP);
  Pump(60);
}
void HoldKey(WORD key, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof in);
  Pump(40);
}

// The screen point over a pass pixel, found by asking the framework where the
// cursor is, as the tools do.
POINT OnPass(int32_t px, int32_t py) {
  RECT wr;
  GetWindowRect(GetDlgItem(gDialogWindow, kItemPreview), &wr);
  POINT p{(wr.left + wr.right) / 2, (wr.top + wr.bottom) / 2};
  for (int i = 0; i < 8; ++i) {
    SetCursorPos(p.x, p.y);
    const int32_t gx = GetPreviewMouseX(), gy = GetPreviewMouseY();
    if (gx < 0 || gy < 0 || (gx == px && gy == py)) break;
    p.x += px - gx, p.y += py - gy;
  }
  return p;
}

void ClickAt(int32_t px, int32_t py) {
  MoveTo(OnPass(px, py));
  Press();
  Release();
}

// The spot marker's white arm right of a spot's centre (drawn by the render).
bool MarkerAt(int32_t px, int32_t py) { return GetOutputPixel8(px + 6, py, 0) == 255 && GetOutputPixel8(px + 6, py, 1) == 255; }

void StudioWithOneSpot() {
  Change(kLcMode, kLcModeStudio);
  SetControlValue(kLcSplitView, 0);
  SetControlValue(kLcMulti, 0);
  SetControlValue(kLcSpotMarks, 1);
  Command(kLcCommandReset, 2);
  ASSERT_TRUE(Render());
}

// ---- the spots with the mouse ----

TEST(LumacraftEvents, SpotsPlacedSelectedDraggedAndDeletedAtSeveralZooms) {
  StudioWithOneSpot();
  SetControlValue(24, 80);  // the spots' brightness: what a spot lights shows
  EXPECT_EQ(gLumacraftTool, 1) << "Virtual Studio chooses the cross tool";
  // The reset leaves one spot at the image's centre.
  ASSERT_EQ(Spots(), 1);
  const int32_t spot0[8] = {400, 280, 2000, 0, 0, 255, 0, 100};
  for (int32_t c = 0; c < 8; ++c) EXPECT_EQ(Spot(c, 0), spot0[c]) << c;

  for (int32_t entry : {26, 11, 13}) {
    SCOPED_TRACE("zoom entry " + std::to_string(entry));
    Command(kLcCommandReset, 2);
    Change(kLcZoomList, entry);
    ASSERT_TRUE(Render());
    const int32_t z = LumacraftFactor();
    const int32_t cx = Spot(0, 0) / z, cy = Spot(1, 0) / z;
    // A click away from the spot (outside its light) adds one under the mouse, and the render shows it.
    const int32_t tx = cx + 200 / z, ty = cy + 150 / z;
    const int32_t before = GetOutputPixel8(tx + 3, ty + 3, 0);
    ASSERT_TRUE(RenderedAfter([&] { ClickAt(tx, ty); }));
    ASSERT_EQ(Spots(), 2);
    EXPECT_EQ(Spot(0, 1), tx * z);
    EXPECT_EQ(Spot(1, 1), ty * z);
    EXPECT_EQ(Spot(2, 1), GetControlValue(60));
    EXPECT_EQ(Spot(7, 1), 100);
    EXPECT_EQ(Current(), 1);
    EXPECT_TRUE(MarkerAt(tx, ty));
    EXPECT_GT(GetOutputPixel8(tx + 3, ty + 3, 0), before) << "the new spot lights its surroundings";
    // 9 preview pixels from a spot's centre selects it; 10 adds another.
    ClickAt(cx + 9, cy - 9);
    EXPECT_EQ(Spots(), 2);
    EXPECT_EQ(Current(), 0);
    ASSERT_TRUE(RenderedAfter([&] { ClickAt(cx - 10, cy); }));
    EXPECT_EQ(Spots(), 3);
    EXPECT_EQ(Current(), 2);
    // Dragging spot 1 moves it by the mouse's way times the factor.
    MoveTo(OnPass(tx, ty));
    Press();
    EXPECT_EQ(Current(), 1);
    MoveTo(OnPass(tx + 10, ty + 5));
    MoveTo(OnPass(tx + 20, ty + 10));
    ASSERT_TRUE(RenderedAfter([] { Release(); }));
    EXPECT_EQ(Spot(0, 1), (tx + 20) * z);
    EXPECT_EQ(Spot(1, 1), (ty + 10) * z);
    EXPECT_TRUE(MarkerAt(tx + 20, ty + 10));
    // Delete removes the current spot (the dragged one) and the render follows.
    ASSERT_TRUE(RenderedAfter([] { EXPECT_EQ(Key(VK_DELETE), 1); }));
    EXPECT_EQ(Spots(), 2);
    EXPECT_FALSE(MarkerAt(tx + 20, ty + 10));
    if (entry == 26) Shoot("spots");
  }
  SetControlValue(24, 0);
  Change(kLcZoomList, 26);
  ASSERT_TRUE(Render());
}

TEST(LumacraftEvents, NoSpotIsPlacedWithSplitViewAndMulti) {
  StudioWithOneSpot();
  SetControlValue(kLcSplitView, 2);
  SetControlValue(kLcMulti, 1);
  FireEvent(kLcCrossTool, EventChange, 0);
  const int32_t z = LumacraftFactor();
  ClickAt(Spot(0, 0) / z + 40, Spot(1, 0) / z);
  Pump(100);
  EXPECT_EQ(Spots(), 1);
  Command(kLcCommandDeleteSpot);  // nothing while both are on, not even the message
  EXPECT_EQ(Spots(), 1);
  SetControlValue(kLcSplitView, 0);
  SetControlValue(kLcMulti, 0);
  ASSERT_TRUE(Render());
}

// ---- keys and the spot commands ----

void ThreeSpots() {
  StudioWithOneSpot();
  ASSERT_TRUE(LumacraftResizeSpots(3));
  for (int32_t s = 1; s < 3; ++s) {
    const int32_t row[8] = {100 * s, 50 * s, 1000 + s, 10 * s, 20 * s, 100 + s, 5 * s, 100};
    for (int32_t c = 0; c < 8; ++c) SetArrayValue(kLcSpots, c, s, 0, row[c]);
  }
}

TEST(LumacraftEvents, KeysSelectMoveAndDeleteSpots) {
  ThreeSpots();
  // Ctrl+1 is 100%, never spot 0.
  Command(kLcCommandSelectSpot, 2);
  HoldKey(VK_CONTROL, true);
  EXPECT_EQ(Key('1'), 1);
  HoldKey(VK_CONTROL, false);
  Pump(100);
  EXPECT_EQ(GetControlValue(kLcZoomList), 11);
  EXPECT_EQ(Current(), 2);
  // The digits select spots (1 is the first); the controls show the spot.
  EXPECT_EQ(Key('2'), 1);
  EXPECT_EQ(Current(), 1);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(GetControlValue(60 + i), Spot(2 + i, 1)) << 60 + i;
  EXPECT_EQ(Key(VK_NUMPAD1), 1);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(Key('9'), 0) << "no ninth spot";
  // A changed spot slider goes into the current spot.
  SetControlValue(60, 4321);
  FireEvent(60, EventValueChanged, 2000);
  EXPECT_EQ(Spot(2, 0), 4321);
  // Arrow keys move the spot only while the preview has the focus; Ctrl moves by 100.
  const int32_t x = Spot(0, 0), y = Spot(1, 0);
  SetControlFocus(kLcZoomList);
  EXPECT_EQ(Key(VK_RIGHT), 0);
  EXPECT_EQ(Spot(0, 0), x);
  SetControlFocus(kLcPreviewControl);
  EXPECT_EQ(Key(VK_RIGHT), 1);
  EXPECT_EQ(Key(VK_UP), 1);
  EXPECT_EQ(Spot(0, 0), x + 10);
  EXPECT_EQ(Spot(1, 0), y - 10);
  HoldKey(VK_CONTROL, true);
  SetControlFocus(kLcPreviewControl);
  EXPECT_EQ(Key(VK_LEFT), 1);
  HoldKey(VK_CONTROL, false);
  EXPECT_EQ(Spot(0, 0), x - 90);
  // Deleting the first of three: index 0 then names the former second.
  const int32_t second = Spot(0, 1);
  Command(kLcCommandSelectSpot, 0);
  Command(kLcCommandDeleteSpot);
  ASSERT_EQ(Spots(), 2);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(Spot(0, 0), second);
  EXPECT_EQ(GetControlValue(60), Spot(2, 0));
  // Deleting the last row selects the one before it.
  Command(kLcCommandSelectSpot, 1);
  Command(kLcCommandDeleteSpot);
  EXPECT_EQ(Spots(), 1);
  EXPECT_EQ(Current(), 0);
  // The last spot stays.
  Command(kLcCommandDeleteSpot);
  EXPECT_EQ(Spots(), 1);
  EXPECT_TRUE(TakeBox(LumacraftLongText(160)));
  // Outside the spot modes the digits and Delete are not theirs.
  Change(kLcMode, kLcModeShadowsPro);
  EXPECT_EQ(Key('1'), 0);
  EXPECT_EQ(Key(VK_DELETE), 0);
  Change(kLcZoomList, 26);
  ASSERT_TRUE(Render());
}

TEST(LumacraftEvents, TheSpotMenu) {
  ThreeSpots();
  Command(kLcCommandSelectSpot, 2);
  // As built: Hide Spots, the submenus, the current spot greyed and default.
  MenuDriver::Expect({0});
  MenuDriver::screenshot = std::string(LC_SCREENSHOT_DIR) + "/lumacraft_events_" + (VM_PLUGIN_BUILD ? "plugin" : "st") +
                           "_spot_menu.bmp";
  FireEvent(kLcSpotMenuButton, EventChange, 0);
  Pump(100);
  ASSERT_EQ(MenuDriver::seen.size(), 1u);
  const auto& items = MenuDriver::seen[0];
  ASSERT_GE(items.size(), 9u);
  EXPECT_EQ(items[0].text, "Hide Spots");
  EXPECT_TRUE(items[2].submenu);
  EXPECT_EQ(items[2].text, "Paste To All Spots");
  EXPECT_EQ(items[3].text, "Paste All Properties To");
  EXPECT_EQ(items[4].text, "Delete Spot");
  EXPECT_EQ(items[6].text, "Spot 1");
  EXPECT_EQ(items[8].text, "Spot 3");
  EXPECT_TRUE(items[8].state & MFS_DEFAULT);
  EXPECT_FALSE(items[6].state & MFS_DEFAULT);
  // Paste All Properties To Spot 1: the current spot's six properties go into row 0.
  MenuDriver::Expect({200});
  ASSERT_TRUE(RenderedAfter([] { FireEvent(kLcSpotMenuButton, EventChange, 0); }));
  for (int32_t c = 2; c < 8; ++c) EXPECT_EQ(Spot(c, 0), Spot(c, 2)) << c;
  EXPECT_NE(Spot(0, 0), Spot(0, 2)) << "the position stays";
  // Paste To All Spots, Size: only column 2.
  SetControlValue(60, 3333);
  SetControlValue(63, 77);
  MenuDriver::Expect({102});
  FireEvent(kLcSpotMenuButton, EventChange, 0);
  Pump(100);
  for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(Spot(2, s), 3333) << s;
  EXPECT_NE(Spot(5, 1), 77);
  // A spot of the list, then Delete Spot, then Hide Spots.
  MenuDriver::Expect({12});
  FireEvent(kLcSpotMenuButton, EventChange, 0);
  Pump(100);
  EXPECT_EQ(Current(), 1);
  MenuDriver::Expect({5});
  FireEvent(kLcSpotMenuButton, EventChange, 0);
  Pump(100);
  EXPECT_EQ(Spots(), 2);
  MenuDriver::Expect({1});
  FireEvent(kLcSpotMenuButton, EventChange, 0);
  Pump(100);
  EXPECT_EQ(GetControlValue(kLcSpotMarks), 0);
  MenuDriver::Expect({0});
  FireEvent(kLcSpotMenuButton, EventChange, 0);
  Pump(100);
  ASSERT_EQ(MenuDriver::seen.size(), 1u);
  EXPECT_EQ(MenuDriver::seen[0][0].text, "Show Spots");
  SetControlValue(kLcSpotMarks, 1);
  ASSERT_TRUE(Render());
}

// ---- colour picks ----

TEST(LumacraftEvents, MaskColourPickSwitchesColoursOnAndOff) {
  Change(kLcMode, kLcModeColors);
  Command(kLcCommandReset, 2);
  ASSERT_TRUE(Render());
  EXPECT_EQ(gLumacraftTool, 1);
  const int32_t z = LumacraftFactor();
  // The red door of the scene.
  const int32_t dx = 360 / z, dy = 400 / z;
  SetControlValue(74, 2);  // Blue shown, with a radius to keep
  SetControlValue(70, 40);
  ASSERT_TRUE(RenderedAfter([&] { ClickAt(dx, dy); }));
  EXPECT_EQ(GetControlValue(74), 0) << "red";
  EXPECT_EQ(GetControlValue(73), 255);
  EXPECT_EQ(GetArrayValue(kLcColourTable, 0, 0, 0), 255);
  EXPECT_EQ(GetArrayValue(kLcColourTable, 2, 1, 0), 40) << "the colour shown before keeps its controls";
  EXPECT_EQ(GetControlValue(70), 0);
  // Shift+click switches it off (Shift pressed once the mouse is there: moving
  // the cursor takes the modifier state of the display).
  MoveTo(OnPass(dx, dy));
  HoldKey(VK_SHIFT, true);
  Press();
  Release();
  HoldKey(VK_SHIFT, false);
  Pump(100);
  EXPECT_EQ(GetControlValue(73), 0);
  EXPECT_EQ(GetArrayValue(kLcColourTable, 0, 0, 0), 0);
  // The colour combo: the old colour's controls stored, the new one's shown.
  SetControlValue(73, 99);
  Change(74, 2);
  EXPECT_EQ(GetArrayValue(kLcColourTable, 0, 0, 0), 99);
  EXPECT_EQ(GetControlValue(70), 40);
  Command(kLcCommandReset, 2);
  for (int32_t x = 0; x < 6; ++x)
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(GetArrayValue(kLcColourTable, x, y, 0), 0);
  ASSERT_TRUE(Render());
}

TEST(LumacraftEvents, EyedropperPicksTheCorrectionColour) {
  Change(kLcMode, kLcModeShadowsPro);
  ASSERT_TRUE(Render());
  SetControlValue(28, 1);
  SetControlValue(34, 50);
  FireEvent(kLcEyedropperTool, EventChange, 0);
  EXPECT_EQ(gLumacraftTool, 2);
  EXPECT_EQ(gContext.product.integers[kLcSelectedBox], 1);
  EXPECT_EQ(GetControlValue(kLcTopTab), 1) << "the box's sheet";
  const int32_t z = LumacraftFactor();
  // The blue sky: the shift that makes it grey takes blue away.
  ASSERT_TRUE(RenderedAfter([&] { ClickAt(100 / z, 60 / z); }));
  EXPECT_EQ(GetControlValue(34), 0);
  EXPECT_EQ(GetControlValue(28), 0);
  EXPECT_LT(GetControlValue(33), 0);
  EXPECT_GT(GetControlValue(31), GetControlValue(33));
  const COLORREF box = GetControlBackColor(kLcColourBox1);
  EXPECT_EQ(int32_t(GetBValue(box)), GetControlValue(33) + 127);
  EXPECT_EQ(int32_t(GetRValue(box)), GetControlValue(31) + 127);
  // The other tools unframe the boxes; the hand tool again.
  FireEvent(kLcHandTool, EventChange, 0);
  EXPECT_EQ(gLumacraftTool, 0);
  Command(kLcCommandReset, 5);
  EXPECT_EQ(GetControlBackColor(kLcColourBox1), RGB(128, 128, 128));
  EXPECT_EQ(GetControlValue(31), 0);
  Change(kLcTopTab, 0);
  ASSERT_TRUE(Render());
}

// ---- the Auto Mask combo boxes and Fine-Tune ----

TEST(LumacraftEvents, AutoMaskCombosAndFineTune) {
  Change(kLcMode, kLcModeShadowsPro);
  struct Row {
    int32_t combo, entry, slider, value;
  };
  const Row rows[] = {{130, 0, 6, 21}, {130, 4, 6, 171}, {134, 1, 1, 300}, {134, 3, 1, 1000},
                      {135, 2, 8, 171}, {135, 5, 8, 43},  {133, 3, 10, 75}, {132, 5, 12, 75}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.combo) + "/" + std::to_string(r.entry));
    SetControlValue(kLcMaskMethod, 0);
    Change(r.combo, r.entry);
    EXPECT_EQ(GetControlValue(r.slider), r.value);
    EXPECT_EQ(GetControlValue(kLcMaskMethod), 4);
    EXPECT_EQ(GetControlValue(kLcStretch), 1);
  }
  Change(131, 1);
  EXPECT_EQ(GetControlValue(kLcRange), 100);
  EXPECT_TRUE(Visible(133));
  EXPECT_FALSE(Visible(132));
  Change(131, 0);
  EXPECT_TRUE(Visible(132));
  // The sliders move the combo boxes back.
  const Row back[] = {{130, 1, 6, 40}, {130, 4, 6, 149}, {134, 0, 1, 149}, {134, 3, 1, 1499},
                      {135, 0, 8, 235}, {135, 3, 8, 120}};
  for (const Row& r : back) {
    SCOPED_TRACE("slider " + std::to_string(r.slider) + "=" + std::to_string(r.value));
    SetControlValue(r.slider, r.value);
    FireEvent(r.slider, EventValueChanged, 0);
    EXPECT_EQ(GetControlValue(r.combo), r.entry);
  }
  SetControlValue(kLcShift, 0), SetControlValue(kLcAntiHalo, 70);
  FireEvent(kLcAntiHalo, EventValueChanged, 0);
  EXPECT_EQ(GetControlValue(132), 5);
  SetControlValue(kLcShift, 5);
  FireEvent(kLcShift, EventValueChanged, 0);
  EXPECT_EQ(GetControlValue(132), 7);
  // Reset groups 2 and 3 put both back.
  Command(kLcCommandReset, 2);
  Command(kLcCommandReset, 3);
  for (const auto& [ctl, v] : std::vector<std::pair<int32_t, int32_t>>{
           {130, 2}, {131, 0}, {132, 0}, {133, 0}, {134, 2}, {135, 1}, {2, 1}, {6, 85}, {12, 0}, {10, 0}, {11, 50},
           {9, 0}, {1, 600}, {8, 85}, {19, 4}})
    EXPECT_EQ(GetControlValue(ctl), v) << ctl;
  ASSERT_TRUE(Render());
}

// ---- the reset ----

TEST(LumacraftEvents, ResetByGroupTouchesOnlyItsControls) {
  Change(kLcMode, kLcModeShadowsPro);
  struct Group {
    int32_t group;
    std::vector<int32_t> reset, kept;
  };
  const Group groups[] = {
      {4, {24, 27, 23, 20}, {44, 34, 54}},
      {5, {34, 31, 35, 22, 26}, {24, 44, 54}},
      {6, {44, 47, 43, 40}, {24, 34}},
      {7, {54, 51, 55, 42, 46}, {24, 34, 44}},
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.group);
    for (int32_t ctl : g.reset) SetControlValue(ctl, 2);
    for (int32_t ctl : g.kept) SetControlValue(ctl, 2);
    SetControlValue(kLcFade, 40);
    SetControlValue(kLcViewN, 1);
    EXPECT_EQ(Command(kLcCommandReset, g.group), 1);
    for (int32_t ctl : g.reset) EXPECT_EQ(GetControlValue(ctl), 0) << ctl;
    for (int32_t ctl : g.kept) EXPECT_EQ(GetControlValue(ctl), 2) << ctl;
    EXPECT_EQ(GetControlValue(kLcFade), 100);
    EXPECT_EQ(GetControlValue(kLcViewN), 0);
  }
  EXPECT_EQ(GetControlValue(21), 300);
  Command(kLcCommandReset, 0);
  for (int32_t ctl : {24, 34, 44, 54}) EXPECT_EQ(GetControlValue(ctl), 0) << ctl;
  ASSERT_TRUE(Render());
}

TEST(LumacraftEvents, TheResetMenu) {
  Change(kLcMode, kLcModeShadowsPro);
  SetControlValue(kLcResetArrow, 0);
  SetDialogTitle("Lumacraft 2.13 - some.lcp");
  SetControlValue(24, 33);
  MenuDriver::Expect({1});
  ASSERT_TRUE(RenderedAfter([] { FireEvent(kLcResetArrow, EventChange, 0); }));
  ASSERT_EQ(MenuDriver::seen.size(), 1u);
  const auto& items = MenuDriver::seen[0];
  ASSERT_EQ(items.size(), 4u);
  const char* texts[4] = {"Default Settings", "Previous Settings", "Own Defaults", "Logged Settings"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(items[i].text, texts[i]);
  EXPECT_TRUE(items[0].state & MFS_CHECKED);
  EXPECT_TRUE(items[0].state & MFS_DEFAULT);
  EXPECT_FALSE(items[1].state & MFS_CHECKED);
  EXPECT_EQ(GetControlValue(24), 0) << "Default Settings reset at once";
  char title[128] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  EXPECT_STREQ(title, "Lumacraft 2.13");
  // Logged Settings without an image path: the message, nothing loaded.
  SetControlValue(24, 33);
  MenuDriver::Expect({4});
  FireEvent(kLcResetArrow, EventChange, 0);
  Pump(200);
  EXPECT_EQ(GetControlValue(kLcResetArrow), 3);
  EXPECT_EQ(GetControlValue(24), 33);
  char image[512] = {};
  if (!GetCurrentImagePath(image) || !image[0]) {
    EXPECT_TRUE(TakeBox(LumacraftLongText(168)));
  }
  // Dismissed: nothing changes.
  MenuDriver::Expect({0});
  FireEvent(kLcResetArrow, EventChange, 0);
  Pump(100);
  EXPECT_EQ(GetControlValue(kLcResetArrow), 3);
  SetControlValue(kLcResetArrow, 0);
  // The R key resets by the menu's entry.
  EXPECT_EQ(Key('R'), 1);
  EXPECT_EQ(GetControlValue(24), 0);
  ASSERT_TRUE(Render());
}

TEST(LumacraftEvents, UndoRedoTwiceComesBack) {
  Change(kLcMode, kLcModeShadowsPro);
  SetControlValue(24, 10);
  ASSERT_TRUE(Render());
  SetControlValue(24, 60);
  ASSERT_TRUE(Render());
  MenuDriver::Expect({4});
  ASSERT_TRUE(RenderedAfter([] { FireEvent(kLcPresetMenuButton, EventChange, 0); }));
  ASSERT_EQ(MenuDriver::seen.size(), 1u);
  EXPECT_EQ(MenuDriver::seen[0][0].text, "Open Preset...");
  EXPECT_EQ(MenuDriver::seen[0][3].text, "Undo / Redo");
  EXPECT_EQ(GetControlValue(24), 10);
  MenuDriver::Expect({4});
  ASSERT_TRUE(RenderedAfter([] { FireEvent(kLcPresetMenuButton, EventChange, 0); }));
  EXPECT_EQ(GetControlValue(24), 60);
  EXPECT_EQ(GetArrayPointer(kLcPresetPaths), nullptr) << "the preset list goes with the menu";
  SetControlValue(24, 0);
  ASSERT_TRUE(Render());
}

// ---- the mode layout's tools and separators ----

TEST(LumacraftEvents, ModeSeparatorsAndTools) {
  Change(kLcMode, kLcModeStudio);
  EXPECT_EQ(gLumacraftTool, 1);
  Change(kLcMode, kLcModeBrightness);
  EXPECT_EQ(gLumacraftTool, 0) << "the cross leaves with the spot modes";
  EXPECT_EQ(FireEvent(kLcCrossTool, EventChange, 0), 1);
  EXPECT_EQ(gLumacraftTool, 0) << "not available in mode 0";
  // The separators: down the list to the mode below, up to the mode above.
  const int32_t cases[][3] = {{3, 2, 4}, {3, 4, 2}, {7, 6, 8}, {7, 8, 6}};
  for (const auto& c : cases) {
    SetControlValue(kLcMode, c[0]);
    FireEvent(kLcMode, EventChange, c[1]);
    EXPECT_EQ(GetControlValue(kLcMode), c[2]) << c[0] << " from " << c[1];
  }
  Change(kLcMode, kLcModeShadowsPro);
  ASSERT_TRUE(Render());
}

// ---- the split view's focus point and the cursors ----

TEST(LumacraftEvents, SplitFocusDragAndSpotCursors) {
  StudioWithOneSpot();
  const int32_t z = LumacraftFactor();
  const int32_t cx = Spot(0, 0) / z, cy = Spot(1, 0) / z;
  // Hovering with the cross: the arrow over the current spot, the cross elsewhere.
  ASSERT_TRUE(LumacraftResizeSpots(2));
  SetArrayValue(kLcSpots, 0, 1, 0, Spot(0, 0) + 60 * z);
  SetArrayValue(kLcSpots, 1, 1, 0, Spot(1, 0));
  MoveTo(OnPass(cx + 2, cy + 2));
  FireEvent(kLcPreviewControl, EventMouseMove, 0);
  EXPECT_EQ(gContext.product.integers[kLcCursorId], kLcCursorArrow);
  MoveTo(OnPass(cx + 60, cy));
  FireEvent(kLcPreviewControl, EventMouseMove, 0);
  EXPECT_EQ(gContext.product.integers[kLcCursorId], kLcCursorOtherSpot);
  MoveTo(OnPass(cx + 30, cy + 30));
  FireEvent(kLcPreviewControl, EventMouseMove, 0);
  EXPECT_EQ(gContext.product.integers[kLcCursorId], kLcCursorCross);
  // The split tool turns the split view on; a drag moves the focus point by the way of the mouse.
  FireEvent(kLcSplitTool, EventChange, 0);
  EXPECT_EQ(GetControlValue(kLcSplitView), 2);
  EXPECT_EQ(gContext.product.integers[kLcCursorId], kLcCursorSplitVertical);
  gContext.product.reals[kLcFocusX] = gContext.product.reals[kLcFocusY] = 0;
  MoveTo(OnPass(cx, cy));
  Press();
  EXPECT_EQ(gContext.product.integers[kLcDragState], kLcFocusDrag);
  MoveTo(OnPass(cx + 25, cy - 10));
  ASSERT_TRUE(RenderedAfter([] { Release(); }));
  EXPECT_EQ(int32_t(gContext.product.reals[kLcFocusX]), 25 * z);
  EXPECT_EQ(int32_t(gContext.product.reals[kLcFocusY]), -10 * z);
  EXPECT_EQ(Spots(), 2) << "a focus drag places no spot";
  // Horizontal views take the other cursor; Multi centres the focus point.
  Change(kLcSplitView, 4);
  EXPECT_EQ(gContext.product.integers[kLcCursorId], kLcCursorSplitHorizontal);
  Change(kLcMulti, 1);
  const FilterContext& c = gContext;
  EXPECT_EQ(int32_t(c.product.reals[kLcFocusX]), (c.renderLeft + (c.renderRight - c.renderLeft) / 2) * z);
  EXPECT_EQ(gContext.product.integers[kLcCursorId], kLcCursorCross);
  Change(kLcMulti, 0);
  EXPECT_EQ(c.product.reals[kLcFocusX], 0.0);
  // Split view off chooses the hand tool; a double click on the split tool does as well.
  Change(kLcSplitView, 0);
  EXPECT_EQ(gLumacraftTool, 0);
  FireEvent(kLcSplitTool, EventChange, 0);
  FireEvent(kLcSplitTool, EventDoubleClick, 0);
  EXPECT_EQ(gLumacraftTool, 0);
  EXPECT_EQ(GetControlValue(kLcSplitView), 0);
  ASSERT_TRUE(Render());
}

// ---- smaller controls ----

TEST(LumacraftEvents, ViewButtonsInstantPreviewHelpAndMaximise) {
  Change(kLcMode, kLcModeShadowsPro);
  // One mask view at a time.
  Change(kLcViewN, 1);
  Change(kLcViewS, 1);
  EXPECT_EQ(GetControlValue(kLcViewN), 0);
  EXPECT_EQ(GetControlValue(kLcViewS), 1);
  Change(kLcViewS, 0);
  // Instant Preview marks every control for live rendering, and back.
  Change(kLcInstantPreview, 1);
  EXPECT_TRUE(gParams->controls[24].properties & 1);
  EXPECT_TRUE(gParams->controls[60].properties & 1);
  Change(kLcInstantPreview, 0);
  EXPECT_FALSE(gParams->controls[24].properties & 1);
  // The preview's help in a spot mode: the spots' text, then the split view's.
  Change(kLcMode, kLcModeStudio);
  SetControlValue(kLcHelpUpdates, 1);
  FireEvent(kLcPreviewControl, EventMouseEnter, 0);
  EXPECT_EQ(std::string(GetControlText(kLcHelpBox)),
            std::string(LumacraftLongText(204)) + " " + LumacraftLongText(208));
  FireEvent(kLcPreviewControl, EventMouseLeave, 0);
  // Shift+click on the top tab's colour sheet greys its colour box.
  LumacraftSetColourBox(kLcColourBox2, 10, 20, 30);
  Change(kLcMode, kLcModeShadowsPro);
  SetControlValue(kLcTopTab, 3);
  EXPECT_EQ(FireEvent(kLcTopTab, EventTabReset, 0), 0);
  EXPECT_EQ(GetControlBackColor(kLcColourBox2), RGB(128, 128, 128));
  SetControlValue(kLcTopTab, 0);
  // Maximise keeps the size to come back to; restore clears it.
  const int32_t w = GetDialogClientWidth();
  FireEvent(238, EventChange, 0);
  Pump(200);
  EXPECT_EQ(int32_t(gContext.product.reals[kLcRestoredWidth]), w);
  FireEvent(238, EventChange, 0);
  Pump(200);
  EXPECT_EQ(gContext.product.reals[kLcRestoredWidth], 0.0);
  EXPECT_EQ(GetDialogClientWidth(), w);
  ASSERT_TRUE(Render());
}

// ---- closing ----

std::string FileText(const char* name) {
  char path[512] = {};
  if (!LumacraftUserFilePath(name, false, path, sizeof path)) return "";
  std::string text;
  if (FILE* f = std::fopen(path, "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

void RemoveFile(const char* name) {
  char path[512] = {};
  if (LumacraftUserFilePath(name, true, path, sizeof path)) std::remove(path);
}

// The handler's part of closing (the framework's button action is not run here).
TEST(LumacraftEvents, ClosingWritesTheSettingsFiles) {
  ASSERT_EQ(gLumacraftPrefsChanged, 0) << "no case before changed a preference";
  RemoveFile(kLcSettingsFile);
  RemoveFile(kLcDialogFile);
  // Cancel without a changed preference: the dialog settings only.
  EXPECT_EQ(FireEvent(254, EventChange, 0), 0);
  EXPECT_EQ(FileText(kLcSettingsFile), "");
  EXPECT_EQ(FileText(kLcDialogFile).rfind(kLcDialogHeader, 0), 0u) << FileText(kLcDialogFile);
  EXPECT_EQ(gContext.product.integers[kLcDialogRunning], 0);
  // A preference changed on the Prefs sheet: Cancel writes the settings file as well.
  SetControlValue(kLcInfoTab, 3);
  Change(kLcLogSettings, GetControlValue(kLcLogSettings));
  EXPECT_EQ(gLumacraftPrefsChanged, 1);
  EXPECT_EQ(FireEvent(254, EventChange, 0), 0);
  EXPECT_FALSE(FileText(kLcSettingsFile).empty());
  // OK always writes it.
  RemoveFile(kLcSettingsFile);
  Change(kLcMode, kLcModeStudio);
  EXPECT_EQ(FireEvent(255, EventChange, 0), 0);
  EXPECT_FALSE(FileText(kLcSettingsFile).empty());
  gContext.product.integers[kLcDialogRunning] = kLcRunning;
  SetControlValue(kLcInfoTab, 0);
  Change(kLcMode, kLcModeShadowsPro);
  ASSERT_TRUE(Render());
}

// ---- the full-window picture ----

TEST(LumacraftEvents, TheFullWindowPicture) {
  EXPECT_EQ(Key('B'), 0);
  ASSERT_TRUE(WaitFor([] { return Visible(kLcPicture); }));
  EXPECT_FALSE(Visible(80));
  EXPECT_FALSE(Visible(255));
  EXPECT_NE(std::strstr(gParams->controls[kLcPicture].imageName, "imagedatalc.dll"), nullptr);
  RECT r, client;
  GetClientRect(gParams->controls[kLcPicture].window, &r);
  GetClientRect(gDialogWindow, &client);
  EXPECT_GE(r.right, client.right - 2);
  EXPECT_GE(r.bottom, client.bottom - 2);
  EXPECT_FALSE(Visible(kLcMode)) << "covered";
  Shoot("picture");
  // Any click hides it again.
  FireEvent(kLcPicture, EventChange, 0);
  EXPECT_FALSE(Visible(kLcPicture));
  EXPECT_TRUE(Visible(255));
  EXPECT_TRUE(Visible(80));
  EXPECT_TRUE(Visible(kLcMode));
}

// ---- the product commands the framework and the shell call ----

std::vector<int32_t> ShownControls() {
  std::vector<int32_t> shown;
  for (int32_t c = 0; c < 250; ++c)
    if (Visible(c)) shown.push_back(c);
  return shown;
}

void SetPath(const std::string& path) {
  std::snprintf(gContext.product.texts[kLcStringPath], sizeof gContext.product.texts[0], "%s", path.c_str());
}

TEST(LumacraftEvents, TheProductCommandsThroughTheHandler) {
  // 1 counts the histograms into their array, 0 draws them with their texts.
  Change(kLcInfoTab, 1);
  ASSERT_TRUE(Render());
  FreeArray(kLcHistograms);
  EXPECT_EQ(Command(1), 1);
  ASSERT_NE(GetArrayPointer(kLcHistograms), nullptr);
  int64_t counted = 0;
  for (int32_t bin = 0; bin < 256; ++bin) counted += GetArrayValue(kLcHistograms, bin, 0, 0);
  EXPECT_GT(counted, 0);
  SetControlText(92, "");
  EXPECT_EQ(Command(0), 1);
  EXPECT_EQ(std::strncmp(GetControlText(92), "Peak: ", 6), 0) << GetControlText(92);
  Change(kLcInfoTab, 0);

  // 2 writes the settings to the path in text 8, 3 reads them back.
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string preset = std::string(temp) + "lc commands " + std::to_string(GetCurrentProcessId()) + ".lcp";
  SetPath(preset);
  SetControlValue(24, 140);
  EXPECT_EQ(Command(kLcCommandWriteSettings), 1);
  ASSERT_TRUE(std::filesystem::exists(preset));
  SetControlValue(24, 60);
  SetPath(preset);
  EXPECT_EQ(Command(kLcCommandReadSettings, 0), 1);
  EXPECT_EQ(GetControlValue(24), 140);
  std::filesystem::remove(preset);
  SetPath(preset);
  EXPECT_EQ(Command(kLcCommandReadSettings, 0), 0) << "a missing file";
  EXPECT_EQ(GetControlValue(24), 140);

  // 4 lays out the mode the mode box holds, from the mode given: the controls
  // shown are those a change of the box itself shows.
  Change(kLcMode, kLcModeStudio);
  const std::vector<int32_t> studio = ShownControls();
  Change(kLcMode, kLcModeShadowsPro);
  const std::vector<int32_t> shadows = ShownControls();
  ASSERT_NE(studio, shadows);
  SetControlValue(kLcMode, kLcModeStudio);
  EXPECT_EQ(ShownControls(), shadows) << "nothing moves before the command";
  Command(kLcCommandModeLayout, kLcModeShadowsPro);
  EXPECT_EQ(ShownControls(), studio);
  Change(kLcMode, kLcModeShadowsPro);

  // 9 logs the settings when logging is on, into the log folder.
  SetControlValue(kLcLogSettings, 1);
  SetPath("");
  EXPECT_EQ(Command(kLcCommandLog), 1);
  const std::string logged = gContext.product.texts[kLcStringPath];
  EXPECT_NE(logged.find("logfiles"), std::string::npos) << logged;
  EXPECT_TRUE(std::filesystem::exists(logged)) << logged;
  std::filesystem::remove(logged);
  SetControlValue(kLcLogSettings, 0);

  // 15 loads the language the combo box holds and lays the dialog out in it.
  const std::string english = GetControlText(kLcTopTab);
  SetControlValue(kLcLanguageCombo, kLanguageGerman);
  EXPECT_EQ(Command(kLcCommandLanguage), 0);
  EXPECT_EQ(LumacraftCurrentLanguage(), kLanguageGerman);
  EXPECT_NE(GetControlText(kLcTopTab), english);
  SetControlValue(kLcLanguageCombo, kLanguageEnglish);
  Command(kLcCommandLanguage);
  EXPECT_EQ(GetControlText(kLcTopTab), english);
  ASSERT_TRUE(Render());
}

// ---- the program ----

void Scene(int32_t x, int32_t y, int32_t rgb[3]) {
  // A back-lit street: a bright sky with a blown sun, dark house fronts, a red door.
  int32_t r = 170 + y / 20, g = 195 + y / 25, b = 240;
  if (y > 180) r = 40 + (x % 60) / 3, g = 36 + (x % 60) / 4, b = 34;
  if (x > 330 && x < 390 && y > 330 && y < 460) r = 150, g = 30, b = 25;
  if ((x - 620) * (x - 620) + (y - 80) * (y - 80) < 1600) r = g = b = 254;
  rgb[0] = std::clamp(r, 0, 255), rgb[1] = std::clamp(g, 0, 255), rgb[2] = std::clamp(b, 0, 255);
}

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = LumacraftEntryPoints,
      .width = 800,
      .height = 560,
      .pixel = Scene,
      .beforeStart =
          [] {
            LcStartAsReturningUser();
            gContext.hostImageWidth = 800, gContext.hostImageHeight = 560;
          },
      .ready = [] { return GetControlText(kLcTimingText)[0] != 0 && GetForegroundWindow() == gDialogWindow; },
      // An open popup menu: its driver has the turn.
      .eachTick = [] { return MenuDriver::Hook(); },
  });
}
