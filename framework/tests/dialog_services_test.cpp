// Dialog services: menu items, chooser colours, key state, focus, mouse position
// and the circle cursor.
#include "ControlsTestSupport.h"

#include <vector>

TEST(Menus, ItemsAndSeparators) {
  HMENU menu = CreatePopupMenu();
  // Id 0 is refused: the call answers 0 and the menu stays empty.
  EXPECT_EQ(AddMenuItem(menu, 0, "zero", 0, nullptr), 0);
  EXPECT_EQ(GetMenuItemCount(menu), 0);
  EXPECT_EQ(AddMenuItem(menu, 1, "---", 0, nullptr), 1);
  // Only the exact text "---" makes a separator; with a trailing space it is an ordinary item that
  // keeps its id.
  EXPECT_EQ(AddMenuItem(menu, 2, "--- ", 0, nullptr), 1);
  EXPECT_EQ(AddMenuItemEx(menu, 3, "Radio", MFS_CHECKED, 1, nullptr), 1);
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE;
  // TRUE selects by position, so 0 to 2 follow the order of adding, not the ids 1 to 3.
  GetMenuItemInfoA(menu, 0, TRUE, &info);
  EXPECT_TRUE(info.fType & MFT_SEPARATOR);
  GetMenuItemInfoA(menu, 1, TRUE, &info);
  EXPECT_FALSE(info.fType & MFT_SEPARATOR);
  EXPECT_EQ(info.wID, 2u);
  GetMenuItemInfoA(menu, 2, TRUE, &info);
  EXPECT_TRUE(info.fType & MFT_RADIOCHECK);
  EXPECT_TRUE(info.fState & MFS_CHECKED);
  DestroyMenu(menu);
}

TEST(ColourChooser, FieldsAreTakenModulo256) {
  // 300 - 256 = 44, and below 259 - 256 = 3: a field wraps and is not clamped to 255.
  EXPECT_EQ(ColourFromFields(300, 0, 0), RGB(44, 0, 0));
  EXPECT_EQ(ColourFromFields(1, 2, 259), RGB(1, 2, 3));
}

// Reads a mask of one bit per pixel, rows of side / 8 bytes, leftmost pixel in the high bit: x =
// 10 is bit 0x20 of byte 1. Coordinates are not checked, so they must lie inside the mask.
static bool Bit(const std::vector<uint8_t>& mask, int side, int x, int y) {
  return mask[size_t(y) * size_t(side / 8) + size_t(x / 8)] & (0x80 >> (x % 8));
}

TEST(CircleCursor, SizesAndCircles) {
  struct Case {
    int32_t radius, side;
    bool inner;
  };
  for (const Case& c : {Case{8, 32, true}, Case{5, 16, false}, Case{0, 16, false}}) {
    std::vector<uint8_t> mask(size_t(c.side) * c.side / 8);
    ASSERT_EQ(CircleCursorMasks(c.radius, mask.data(), mask.size()), c.side);
    const int r = c.radius;
    // The circle is centred on (r, r), so these are its rightmost and topmost pixels. Radius 8
    // reaches column 16, which needs 17 columns and so the 32 side.
    EXPECT_TRUE(Bit(mask, c.side, r + r, r)) << r;
    EXPECT_TRUE(Bit(mask, c.side, r, 0)) << r;
    // Four pixels right of the centre tells whether a second, inner circle is drawn: set for
    // radius 8, clear for 5.
    if (r >= 5) { EXPECT_EQ(Bit(mask, c.side, r + 4, r), c.inner) << r; }
  }
  HCURSOR cursor = CreateCircleCursor(8);
  ASSERT_NE(cursor, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_EQ(info.xHotspot, 8u);
  EXPECT_EQ(info.yHotspot, 8u);
  BITMAP bm{};
  GetObjectA(info.hbmMask, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 64);  // AND and XOR masks one above the other
  // GetIconInfo hands out bitmaps that the caller must delete; a monochrome cursor has no colour
  // bitmap.
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DestroyCursor(cursor);
}

TEST_F(WindowControlsTest, FocusKeysAndMouse) {
  CreateControl(1, ClassSlider, "", -1, -1, -1, -1, 0, 0, 0, 3);
  CreateControl(2, ClassComboBox, "a\nb", -1, -1, -1, -1, CBS_DROPDOWNLIST, 0, 0, 3);
  CreateControl(3, ClassPushButton, "p", 200, 100, 40, 20, 0, 0, 0, 3);
  SetForegroundWindow(dialog);
  ASSERT_EQ(SetControlFocus(3), 1);
  EXPECT_EQ(GetFocusedControl(), 3);
  EXPECT_EQ(SetControlFocus(kControlCount), 0);
  // keybd_event feeds the system's input, which goes to the foreground window.
  ASSERT_EQ(GetForegroundWindow(), dialog) << "the dialog must be the foreground window for the shortcut check";
  // With A held: a shortcut on the button, none while typing into a slider's edit box.
  keybd_event('A', 0, 0, 0);
  SetFocus(Item(2003));
  EXPECT_NE(GetShortcutKeyState('A'), 0);
  SetFocus(Item(5001));
  EXPECT_EQ(GetShortcutKeyState('A'), 0);
  // The release must follow, or A stays down for the whole system; the loop then discards the
  // queued key messages.
  keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
  for (MSG m; PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE);) {
  }
  SetFocus(nullptr);
  EXPECT_EQ(GetFocusedControl(), -1);

  RECT button;
  GetWindowRect(Item(2003), &button);
  // Offsets 5 and 7 from the button's corner come back as x (0) and y (1); outside the button the
  // answer is -1.
  SetCursorPos(button.left + 5, button.top + 7);
  EXPECT_EQ(GetMousePosition(3, 0), 5);
  EXPECT_EQ(GetMousePosition(3, 1), 7);
  SetCursorPos(button.right + 50, button.bottom + 50);
  EXPECT_EQ(GetMousePosition(3, 0), -1);
  EXPECT_EQ(SetPreviewMouseMode(1), 1);
  EXPECT_EQ(gPreviewMouseMode, 1);
  // The mode is a global, so it is set back for later tests.
  SetPreviewMouseMode(0);
}

TEST_F(WindowControlsTest, FindChildByCaption) {
  EXPECT_EQ(FindChildByCaption(dialog, "100%"), Item(kItemZoomText));
  EXPECT_EQ(gFoundChild, Item(kItemZoomText));
  // The whole caption must match; a leading part finds nothing.
  EXPECT_EQ(FindChildByCaption(dialog, "100"), nullptr);
}
