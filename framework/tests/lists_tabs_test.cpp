// Items of lists, combo boxes, tabs and list views; list-view groups; image
// lists; toolbar buttons and the menu switch between them.
#include "ControlsTestSupport.h"

// The index decides between adding and renaming: -1 appends, an index equal to the count appends
// too, and the index of an existing tab replaces its title. The count therefore goes 3, 4, 5 and
// stays at 5.
TEST_F(WindowControlsTest, TabItemsInsertAndRename) {
  CreateControl(1, ClassTab, "A\nB\nC", 240, 5, 150, 60, 0, 0, 0, 3);
  EXPECT_EQ(GetItemCount(1), 3);
  InsertControlItem(1, -1, "D");
  // After "D" there are four tabs, 0 to 3, so 4 is the first free place.
  InsertControlItem(1, 4, "E");
  EXPECT_EQ(GetItemCount(1), 5);
  InsertControlItem(1, 1, "Renamed");
  EXPECT_EQ(GetItemCount(1), 5);
  char text[300] = {};
  ASSERT_EQ(GetItemText(1, 1, text), 1);
  EXPECT_STREQ(text, "Renamed");
  ASSERT_EQ(GetItemText(1, 4, text), 1);
  EXPECT_STREQ(text, "E");
}

TEST_F(WindowControlsTest, ComboAndListItems) {
  CreateControl(1, ClassComboBox, "a\nb\n", -1, -1, -1, -1, CBS_DROPDOWNLIST, 0, 0, 3);
  // The window's list takes the item at index 0, while the stored text gets it at the end, so the
  // two orders differ from here on.
  EXPECT_GE(InsertControlItem(1, 0, "first"), 0);
  EXPECT_STREQ(GetControlText(1), "a\nb\nfirst\n");  // the stored text appends at the end
  EXPECT_EQ(GetItemCount(1), 3);
  char text[64] = {};
  GetItemText(1, 0, text);
  EXPECT_STREQ(text, "first");
  // A stored text near its limit keeps what it has; the list still takes the item.
  SetControlText(1, std::string(1000, 'x').c_str());
  InsertControlItem(1, -1, std::string(30, 'y').c_str());
  EXPECT_EQ(std::strlen(GetControlText(1)), 1000u);
  EXPECT_EQ(GetItemCount(1), 2);
  EXPECT_EQ(IsComboDropped(1), 0);

  CreateControl(2, ClassListBox, "", -1, -1, 90, 20, WS_VSCROLL, 0, 0, 3);
  // Twelve rows are far more than the low box shows, which leaves enough below row 5 for it to
  // become the top one.
  for (int i = 0; i < 12; ++i) InsertControlItem(2, -1, "row");
  EXPECT_EQ(GetItemCount(2), 12);
  EXPECT_EQ(SetTopIndex(2, 5), 1);
  EXPECT_EQ(GetTopIndex(2), 5);

  // Wrong classes.
  CreateControl(3, ClassPushButton, "p", -1, -1, -1, -1, 0, 0, 0, 3);
  // The buffer starts with a known text to show that a failed call writes nothing into it.
  char untouched[16] = "keep";
  EXPECT_EQ(GetItemText(3, 0, untouched), 0);
  EXPECT_STREQ(untouched, "keep");
  // Calls that return an index or a count report failure as -1, because 0 is a valid answer there;
  // those that return a success flag report 0.
  EXPECT_EQ(InsertControlItem(3, 0, "x"), -1);
  EXPECT_EQ(GetItemCount(3), -1);
  EXPECT_EQ(GetTopIndex(3), -1);
  EXPECT_EQ(SetTopIndex(3, 0), 0);
  EXPECT_EQ(EnableListGroups(3, 1), 0);
}

TEST_F(WindowControlsTest, ListViewItemsGroupsAndTopIndex) {
  CreateControl(1, ClassListView, "", 240, 5, 100, 40, LVS_REPORT, 0, 0, 3);
  for (int i = 0; i < 20; ++i) InsertControlItem(1, -1, "item");
  EXPECT_EQ(GetItemCount(1), 20);
  // The value of a list view is its selected row, and -1 clears the selection.
  SetControlValue(1, 3);
  EXPECT_EQ(SendMessageA(Item(2001), LVM_GETITEMSTATE, 3, LVIS_SELECTED), LVIS_SELECTED);
  SetControlValue(1, -1);
  EXPECT_EQ(SendMessageA(Item(2001), LVM_GETITEMSTATE, 3, LVIS_SELECTED), 0);
  SetTopIndex(1, 0);
  EXPECT_EQ(GetTopIndex(1), 0);
  SetTopIndex(1, 19);
  // How far the list scrolls to show the last row depends on the row height, so only a move away
  // from 0 is checked.
  EXPECT_GT(GetTopIndex(1), 0);

  EnableListGroups(1, 1);
  AddListGroup(1, 0, "Group zero");
  // Groups depend on the common controls library that the process has loaded. Without them the
  // count stays 0 after adding one, and the remaining checks could not hold.
  if (GetListGroupCount(1) == 0) GTEST_SKIP() << "this comctl32 has no list-view groups";
  EXPECT_EQ(AddListGroup(1, 1, std::string(700, 'g').c_str()), 1);
  EXPECT_EQ(GetListGroupCount(1), 2);
  SetListItemGroup(1, 0, 1);
  SetListGroupState(1, 1, LVGS_COLLAPSED);
  EXPECT_EQ(GetListGroupState(1, 1) & LVGS_COLLAPSED, LVGS_COLLAPSED);
  SetListGroupState(1, 1, 0);  // expands
  EXPECT_EQ(GetListGroupState(1, 1) & LVGS_COLLAPSED, 0);
  EXPECT_EQ(GetListViewMode(1), 1);
}

TEST_F(RecordControlsTest, ImageLists) {
  EXPECT_EQ(CreateImageList(2, 16, 16, 0, 4, 0), nullptr);
  EXPECT_EQ(CreateImageList(11, 16, 16, 4, 4, 0), nullptr);
  HIMAGELIST list = CreateImageList(2, 16, 16, 4, 4, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(CreateImageList(2, 16, 16, 0, 4, 0), nullptr);  // the slot keeps its list
  HDC screen = GetDC(nullptr);
  // Made from the screen's device context, since a fresh memory context would give a monochrome
  // bitmap.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(SetImageListImage(2, 0, bmp, nullptr), 0);
  // The index returned for slot 2 is not the one asked for. Slot 3 has no list and gives 0, the
  // same as the first image above, so that value alone does not tell whether an image was stored.
  EXPECT_EQ(SetImageListImage(2, 5, bmp, nullptr), 1);
  EXPECT_NE(SetImageListImage(2, 0, bmp, nullptr), 0);
  EXPECT_EQ(SetImageListImage(3, 0, bmp, nullptr), 0);
  DeleteObject(bmp);
  EXPECT_EQ(DestroyImageList(2), 1);
  // The first call empties the slot, so a second one finds nothing to destroy.
  EXPECT_EQ(DestroyImageList(2), 0);
}

TEST_F(WindowControlsTest, ToolbarButtonsAndMenuSwitch) {
  CreateControl(1, ClassToolbar, "File\nView\nHelp", 240, 5, 150, 13, 0, 0, 0, 3);
  EXPECT_EQ(GetToolbarButtonRect(1, 0, 0), 0);
  EXPECT_GT(GetToolbarButtonRect(1, 1, 0), 0);
  EXPECT_GT(GetToolbarButtonRect(1, 0, 2), 0);
  EXPECT_EQ(GetToolbarButtonRect(1, 0, 9), 0);
  EXPECT_EQ(InstallToolbarMenuHook(2), nullptr);
  HHOOK hook = InstallToolbarMenuHook(1);
  ASSERT_NE(hook, nullptr);
  // The hook is taken off at once; the rest of the test sets by hand the field that the hook would
  // fill.
  RemoveHook(hook);

  // The hook saw the mouse reach button 2 while button 0's menu was open.
  std::vector<std::pair<int32_t, int32_t>> events;
  TestProduct::handleEvent = [&](FilterContext*, int32_t ctl, int32_t code, int32_t previous) {
    events.push_back({ctl, code});
    return 0;
  };
  Rec(1).hoveredToolbarButton = 2;
  // Uses up the pending button: it becomes the control's value, the field returns to -1 and one
  // menu event goes out. The repeated call below finds -1 and sends nothing.
  SwitchToolbarMenu(1);
  EXPECT_EQ(GetControlValue(1), 2);
  EXPECT_EQ(Rec(1).hoveredToolbarButton, -1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(1, int32_t(EventContextMenu)));
  SwitchToolbarMenu(1);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(RecordControlsTest, HomeTabsAndLinks) {
  CreateControl(1, ClassText, "t", -1, -1, -1, -1, 0, 0, 0, 3);
  EXPECT_EQ(SetControlHomeTab(1, 7, 2), 1);
  EXPECT_EQ(GetControlHomeTab(1, 0), 7);
  EXPECT_EQ(GetControlHomeTab(1, 1), 2);
  // kControlCount is one past the last control, so the link is refused. Control 4 is accepted
  // although this test never creates it.
  EXPECT_EQ(SetControlLink(1, kControlCount), 0);
  EXPECT_EQ(SetControlLink(1, 4), 1);
  EXPECT_EQ(Rec(1).linkedControl, 4);
  EXPECT_EQ(GetControlTab(kControlCount, 0), -1);
}
