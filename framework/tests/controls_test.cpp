// Control records and creation: defaults, positions, windows of every class,
// re-creation, reserved controls, fonts, the bad-index answers, and the
// screenshot of one control of every class.
#include "ControlsTestSupport.h"
#include "Screenshot.h"

#include <cstdio>

TEST_F(RecordControlsTest, SliderRecordWithoutDialog) {
  ASSERT_EQ(CreateControl(5, ClassSlider, "Amount", -1, -1, -1, -1, 0, 0, 0, 3), 1);
  const ControlRecord& r = Rec(5);
  EXPECT_EQ(r.created, 1);
  EXPECT_EQ(r.window, nullptr);
  // With -1 passed, index n gives x = 5 * (70 - (n / 10) % 10) and y = 10 * (n % 10) + 5: control
  // 5 lands at 350, 55, and control 23 in the next test at 340, 35.
  EXPECT_EQ(r.x, 350);
  EXPECT_EQ(r.y, 55);
  EXPECT_EQ(r.width, 90);
  EXPECT_EQ(r.height, 8);
  EXPECT_EQ(r.minimum, 0);
  EXPECT_EQ(r.maximum, 255);
  EXPECT_EQ(r.action, ActionPreview);
  EXPECT_EQ(r.anchorFlags, 2u);
  EXPECT_EQ(r.buddyStyle, uint32_t(WS_BORDER));
  EXPECT_STREQ(GetControlText(5), "Amount");
  EXPECT_EQ(GetControlValue(5), 0);

  // The record takes the value and clamps it even without windows.
  EXPECT_EQ(SetControlValue(5, 300), 0);
  EXPECT_EQ(GetControlValue(5), 255);
  // A run without dialog stores what it is given.
  gContext.queryFlag = 0;
  // The return value is the previous value, here the 255 from the clamped set. With queryFlag 0
  // the range is not applied, so 9999 stays in the record.
  EXPECT_EQ(SetControlValue(5, 9999), 255);
  EXPECT_EQ(GetControlValue(5), 9999);
  EXPECT_EQ(Rec(5).value, 9999);
}

TEST_F(RecordControlsTest, ClassDefaultsAndPositions) {
  struct Case {
    int32_t ctl;
    uint32_t cls;
    uint32_t style;
    int32_t x, y, w, h, minimum, maximum, value, action;
  };
  // Style 1 on the slider and 2 on the trackbar with edit box are the vertical styles, so width
  // and height come out swapped. The item lists start at -1, meaning no selection. Class 99
  // matches no class and still gets a record, 90 by 8 with range 0 to 255. The OK and Cancel
  // buttons have fixed places and actions of their own instead of the general push button
  // defaults.
  const Case cases[] = {
      {5, ClassSlider, 1, 350, 55, 8, 90, 0, 255, 0, ActionPreview},
      {23, ClassTrackbar, 0, 340, 35, 90, 10, 0, 255, 0, ActionPreview},
      {24, ClassTrackbarEdit, 2, 340, 45, 10, 90, 0, 255, 0, ActionPreview},
      {1, ClassPushButton, 0, 350, 15, 34, 14, 0, 1, 0, ActionPreview},
      {2, ClassCheckBox, 0, 350, 25, 90, 8, 0, 2, 0, ActionPreview},
      {3, ClassCheckButton, 0, 350, 35, 90, 8, 0, 1, 0, ActionNone},
      {4, ClassGroupBox, 0, 350, 45, 100, 32, 0, 1, 0, ActionNone},
      {6, ClassListBox, 0, 350, 65, 90, 32, -1, 65535, -1, ActionNone},
      {7, ClassComboBox, 0, 350, 75, 90, 32, -1, 65535, -1, ActionNone},
      {8, ClassSheetList, 0, 350, 85, 90, 10, -1, 65535, -1, ActionPreview},
      {9, ClassListView, 0, 350, 95, 90, 32, -1, 65535, -1, ActionNone},
      {10, ClassTab, 0, 345, 5, 120, 60, 0, 255, 0, ActionNone},
      {11, ClassToolbar, 0, 345, 15, 150, 13, 0, 255, 0, ActionNone},
      {12, ClassCanvas, 0, 345, 25, 32, 32, 0, 255, 0, ActionPreview},
      {kCtlAbout, ClassBitmap, 0, 5 * (70 - ((kCtlAbout / 10) % 10)), 10 * (kCtlAbout % 10) + 5, 32, 43, 0, 255, 0,
       ActionPreview},
      {kCtlOk, ClassPushButton, 0, 408, 160, 34, 14, 0, 1, 0, ActionApply},
      {kCtlCancel, ClassPushButton, 0, 446, 160, 34, 14, 0, 1, 0, ActionCancel},
      {13, 99, 0, 345, 35, 90, 8, 0, 255, 0, ActionPreview},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ctl);
    ASSERT_EQ(CreateControl(c.ctl, int32_t(c.cls), "a\nb", -1, -1, -1, -1, c.style, 0, 0, 3), 1);
    const ControlRecord& r = Rec(c.ctl);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.width, c.w);
    EXPECT_EQ(r.height, c.h);
    EXPECT_EQ(r.minimum, c.minimum);
    EXPECT_EQ(r.maximum, c.maximum);
    EXPECT_EQ(GetControlValue(c.ctl), c.value);
    EXPECT_EQ(r.action, c.action);
  }
  EXPECT_STREQ(Rec(kCtlAbout).tooltip, "About this filter");
}

TEST_F(RecordControlsTest, BadIndexAndNotCreatedAnswers) {
  // Below the range, just past it, and inside it without a control. The three share their answers
  // up to the last calls; state, destroying and creating are where the third one differs.
  for (int32_t ctl : {-1, kControlCount, 17 /* not created */}) {
    SCOPED_TRACE(ctl);
    const bool outside = ctl < 0 || ctl >= kControlCount;
    EXPECT_EQ(GetControlClass(ctl), 0);
    EXPECT_EQ(GetControlValue(ctl), 0);
    // The refusal value is not uniform: value, steps, divisor, exponent, colours, properties and
    // theme answer -1, while range, default, text, position and others answer 0. Code that tests a
    // result must know which setter it called.
    EXPECT_EQ(SetControlValue(ctl, 5), -1);
    EXPECT_EQ(SetControlRange(ctl, 0, 9), 0);
    EXPECT_EQ(GetControlRange(ctl, 1), 0);
    EXPECT_EQ(SetControlLineStep(ctl, 2), -1);
    EXPECT_EQ(SetControlPageSize(ctl, 2), -1);
    EXPECT_EQ(SetSliderDivisor(ctl, 10), -1);
    EXPECT_EQ(SetSliderExponent(ctl, 200), -1);
    EXPECT_EQ(SetControlDefault(ctl, 1), 0);
    EXPECT_EQ(GetControlDefault(ctl), 0);
    EXPECT_EQ(SetControlAction(ctl, 3), 0);
    EXPECT_EQ(SetControlScriptable(ctl, 1), 0);
    EXPECT_EQ(GetEffectiveState(ctl), 0);
    EXPECT_EQ(SetControlText(ctl, "x"), 0);
    EXPECT_STREQ(GetControlText(ctl), "Not Available");
    EXPECT_EQ(GetControlImageName(ctl), nullptr);
    EXPECT_EQ(SetControlImage(ctl, "x", 0), 0);
    EXPECT_EQ(SetControlTooltip(ctl, "x", 0), 0);
    EXPECT_EQ(SetControlBackColor(ctl, 0), -1);
    EXPECT_EQ(SetControlTextColor(ctl, 0), -1);
    EXPECT_EQ(GetControlTextColor(ctl), COLORREF(-1));
    EXPECT_EQ(SetControlFont(ctl, -1), 0);
    EXPECT_EQ(SetControlStyle(ctl, 1), 0);
    EXPECT_EQ(SetControlProperties(ctl, 1), -1);
    EXPECT_EQ(SetControlTheme(ctl, 1), -1);
    EXPECT_EQ(SetControlPosition(ctl, 1, 1, 1, 1), 0);
    EXPECT_EQ(SetControlAnchors(ctl, 3), 0);
    EXPECT_EQ(SetControlTab(ctl, 10, 0), 0);
    EXPECT_EQ(InsertControlItem(ctl, 0, "x"), 0);
    EXPECT_EQ(GetItemCount(ctl), 0);
    EXPECT_EQ(SetControlFocus(ctl), 0);
    EXPECT_EQ(GetControlTab(ctl, 0), -1) << "bound to no tab";
    // A valid index takes a state before a control exists there, and destroying it succeeds as
    // well. These calls come last because CreateControl fills slot 17, after which the answers
    // above would no longer hold.
    EXPECT_EQ(SetControlState(ctl, 3), outside ? 0 : 3);
    EXPECT_EQ(DestroyControl(ctl), outside ? 0 : 1);
    EXPECT_EQ(CreateControl(ctl, ClassText, "x", 1, 1, 1, 1, 0, 0, 0, 3), outside ? 0 : 1);
  }
}

TEST_F(WindowControlsTest, EveryClassMakesItsWindows) {
  struct Case {
    uint32_t cls;
    const char* windowClass;  // null: no window
    bool edit, label;
  };
  const Case cases[] = {
      {ClassSlider, "ScrollBar", true, true},     {ClassScrollBar, "ScrollBar", false, false},
      {ClassTrackbar, TRACKBAR_CLASSA, false, false}, {4, nullptr, false, false},
      {ClassPushButton, "Button", false, false},  {ClassCheckBox, "Button", false, false},
      {ClassCheckButton, "Button", false, false}, {ClassGroupBox, "Button", false, false},
      {ClassButton, "Button", false, false},      {ClassListBox, "ListBox", false, false},
      {ClassComboBox, "ComboBox", false, true},   {ClassTrackbarEdit, TRACKBAR_CLASSA, true, true},
      {ClassProgress, nullptr, false, false},     {ClassEdit, "Edit", false, false},
      {ClassText, "Static", false, false},        {ClassStatic17, "Static", false, false},
      {ClassCanvas, "Static", false, false},      {ClassBitmap, "Static", false, false},
      {ClassIcon, "Static", false, false},        {ClassMetafile, "Static", false, false},
      {ClassNoWindow24, nullptr, false, false},   {ClassTab, WC_TABCONTROLA, false, false},
      {ClassSheetList, "ListBox", false, true},   {ClassListView, WC_LISTVIEWA, false, false},
      {ClassToolbar, TOOLBARCLASSNAMEA, false, false},
  };
  // The index counts up with the table rows, and the dialog items follow from it: 2000 + index for
  // the main window, 5000 + index for the edit box, 6000 + index for the label. A new row in front
  // of the combo box would move it away from item 2010, which the last check reads.
  int32_t ctl = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    ASSERT_EQ(CreateControl(ctl, int32_t(c.cls), "One\nTwo", -1, -1, -1, -1, 0, 0, 0, 3), 1);
    HWND main = Item(2000 + ctl);
    if (c.windowClass) {
      ASSERT_NE(main, nullptr);
      EXPECT_EQ(Rec(ctl).window, main);
      EXPECT_STRCASEEQ(WindowClass(main).c_str(), c.windowClass);
      if (c.cls != ClassListView) { EXPECT_TRUE(IsWindowVisible(main)); }
    } else {
      EXPECT_EQ(main, nullptr);
    }
    EXPECT_EQ(Item(5000 + ctl) != nullptr, c.edit);
    EXPECT_EQ(Item(6000 + ctl) != nullptr, c.label);
    ++ctl;
  }
  // A push button shows its expanded caption; a combo box took its items.
  CreateControl(40, ClassPushButton, "Gr&ouml;&szlig;e", -1, -1, -1, -1, 0, 0, 0, 3);
  // The entities become single bytes, F6 and DF. The literal is split before the e because the hex
  // escape would otherwise swallow it as another digit.
  EXPECT_EQ(WindowText(Item(2040)), "Gr\xF6\xDF" "e");
  EXPECT_EQ(SendMessageA(Item(2010), CB_GETCOUNT, 0, 0), 2);
}

TEST_F(WindowControlsTest, SliderEditAndLabelPlacement) {
  ASSERT_EQ(CreateControl(5, ClassSlider, "Amount", -1, -1, -1, -1, 0, 0, 0, 3), 1);
  const RECT main = ClientRectOf(Item(2005));
  const RECT want = MapDlu(350, 55, 90, 8);
  EXPECT_EQ(main.left, want.left);
  EXPECT_EQ(main.top, want.top);
  EXPECT_EQ(main.right, want.right);
  // Edit box 24 x 10 DLU, 5 DLU right of the slider and centred on it.
  const RECT edit = ClientRectOf(Item(5005));
  // x is 350 + 90 + 5 = 445. y is 55 + (8 - 10) / 2 = 54, as the box is 2 DLU taller than the
  // slider.
  const RECT wantEdit = MapDlu(445, 54, 24, 10);
  EXPECT_EQ(edit.left, wantEdit.left);
  EXPECT_EQ(edit.top, wantEdit.top);
  EXPECT_EQ(edit.right - edit.left, wantEdit.right - wantEdit.left);
  EXPECT_EQ(WindowText(Item(5005)), "0");
  // The label ends 5 DLU left of the slider and is right-aligned.
  const RECT label = ClientRectOf(Item(6005));
  // The right edge is 350 - 5 = 345. The left edge is not compared; the recorded width just has to
  // be above 0.
  EXPECT_EQ(label.right, MapDlu(345, 0, 0, 0).left);
  EXPECT_GT(Rec(5).labelWidth, 0);
  EXPECT_TRUE(GetWindowLongA(Item(6005), GWL_STYLE) & SS_RIGHT);
  EXPECT_EQ(WindowText(Item(6005)), "Amount");

  // Vertical: edit 2 DLU below, label 10 DLU above, both centred.
  ASSERT_EQ(CreateControl(6, ClassSlider, "Up", -1, -1, -1, -1, 1, 0, 0, 3), 1);
  const RECT v = ClientRectOf(Item(2006));
  const RECT vEdit = ClientRectOf(Item(5006));
  EXPECT_EQ(vEdit.top, MapDlu(0, 65 + 90 + 2, 0, 0).top);
  EXPECT_EQ(vEdit.left, MapDlu(350 + (8 - 24) / 2, 0, 0, 0).left);
  const RECT vLabel = ClientRectOf(Item(6006));
  EXPECT_EQ(vLabel.top, MapDlu(0, 65 - 10, 0, 0).top);
  // Edges are rounded to whole pixels, so the two centres may lie up to one pixel apart.
  EXPECT_NEAR((vLabel.left + vLabel.right) / 2.0, (v.left + v.right) / 2.0, 1.0);
  EXPECT_TRUE(GetWindowLongA(Item(6006), GWL_STYLE) & SS_CENTER);
}

TEST_F(WindowControlsTest, RecreationKeepsSettingsAndDestroysWindows) {
  ASSERT_EQ(CreateControl(3, ClassSlider, "A", -1, -1, -1, -1, 0, 0, 0, 3), 1);
  // The settings below fall into two groups on re-creation: default, exponent, theme mode, link
  // and scriptable outlive it, while anchors, value and tooltip go back to what a new control has.
  // A change to how records are reset has to respect that split.
  SetControlDefault(3, 77);
  SetSliderExponent(3, 200);
  SetControlTheme(3, 0);
  SetControlLink(3, 9);
  SetControlScriptable(3, 0);
  SetControlAnchors(3, 15);
  SetControlValue(3, 50);
  SetControlTooltip(3, "tip", 0);
  HWND first = Item(2003);
  // One tool for each of the slider's three windows. They must go with the windows: after
  // re-creation the count is 0, as the new control has no tooltip text.
  EXPECT_EQ(SendMessageA(gTooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 3);

  ASSERT_EQ(CreateControl(3, ClassSlider, "A", -1, -1, -1, -1, 0, 0, 0, 3), 1);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(SendMessageA(gTooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 0);
  const ControlRecord& r = Rec(3);
  EXPECT_EQ(r.defaultValue, 77);
  EXPECT_EQ(r.responseExponent, 200);
  EXPECT_EQ(r.themeMode, 0);
  EXPECT_EQ(r.linkedControl, 9);
  EXPECT_EQ(r.scriptable, 0);
  EXPECT_EQ(r.anchorFlags, 2u);
  EXPECT_EQ(GetControlValue(3), 0);
  EXPECT_STREQ(r.tooltip, "");

  ASSERT_EQ(DestroyControl(3), 1);
  EXPECT_EQ(Rec(3).created, 0);
  EXPECT_EQ(Item(2003), nullptr);
  EXPECT_EQ(Item(5003), nullptr);
  EXPECT_EQ(Item(6003), nullptr);
}

TEST_F(WindowControlsTest, ReservedControls) {
  EXPECT_EQ(GetControlClass(kCtlZoomIndicator), ClassReserved26);
  EXPECT_EQ(GetControlClass(kCtlPreview), ClassPreview);
  EXPECT_EQ(GetControlClass(kCtlProgress), ClassProgress);
  // Adopted from the template, in DLU, with their anchors and scripting off.
  EXPECT_EQ(Rec(kCtlPreview).window, Item(kItemPreview));
  // Converting between pixels and DLU rounds, hence the tolerance here and for the width.
  EXPECT_NEAR(Rec(kCtlPreview).x, 5, 1);
  EXPECT_NEAR(Rec(kCtlPreview).width, 228, 3);
  EXPECT_EQ(Rec(kCtlPreview).anchorFlags, 15u);
  EXPECT_EQ(Rec(kCtlProgress).anchorFlags, 8u);
  EXPECT_EQ(Rec(kCtlZoomIndicator).window, Item(kItemZoomIn));
  EXPECT_EQ(Rec(kCtlPreviewFrame).scriptable, 0);

  ASSERT_EQ(DestroyControl(kCtlProgress), 1);
  EXPECT_EQ(Item(kItemProgressBar), nullptr);
  // A reserved control keeps its record after destruction: the window goes and the state drops to
  // 0, but created stays 1. For the ordinary control 3 in the previous test it becomes 0.
  EXPECT_EQ(Rec(kCtlProgress).created, 1);
  EXPECT_EQ(Rec(kCtlProgress).state, 0);
  ASSERT_EQ(DestroyControl(kCtlZoomIndicator), 1);
  // The record names a single window, kItemZoomIn, yet destroying the control has to remove all
  // three zoom items of the dialog.
  EXPECT_EQ(Item(kItemZoomIn), nullptr);
  EXPECT_EQ(Item(kItemZoomOut), nullptr);
  EXPECT_EQ(Item(kItemZoomText), nullptr);

  DisableTabletGestures(kCtlPreview);
  // The setting is a property on the window itself, so it is read from there and not from the
  // record. The preview window must still exist at this point.
  EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(Item(kItemPreview), "MicrosoftTabletPenServiceProperty")), 0x10019);
}

TEST_F(RecordControlsTest, FontSlots) {
  // 32 and -1 sit just outside the slot range at either end and are refused with 0.
  EXPECT_EQ(CreateFontInSlot(32, 10, 0, 0, "Arial"), 0);
  EXPECT_EQ(CreateFontInSlot(-1, 10, 0, 0, "Arial"), 0);
  ASSERT_EQ(CreateFontInSlot(3, 0, 1, 0, ""), 1);
  LOGFONTA made{}, gui{};
  GetObjectA(gFontSlots[3], sizeof made, &made);
  // The stock GUI font is read at run time because its height and face may differ between systems.
  // The height of 0 passed above is replaced by this font's height.
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
  EXPECT_EQ(made.lfWeight, FW_BOLD);
  EXPECT_EQ(made.lfHeight, gui.lfHeight);
  EXPECT_STREQ(made.lfFaceName, gui.lfFaceName);
  EXPECT_EQ(made.lfQuality, ANTIALIASED_QUALITY);
}


TEST_F(WindowControlsTest, ScreenshotOfEveryClass) {
#ifndef VM_SCREENSHOT_BMP
  // Without the macro there is no path to write to, so the test reports itself as skipped rather
  // than passed.
  GTEST_SKIP() << "one variant takes the screenshot";
#else
  SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  struct Make {
    int32_t ctl;
    uint32_t cls;
    const char* text;
    int32_t x, y, w, h;
    uint32_t style;
  };
  // The places are given outright. The default layout steps down just 10 DLU per index, which
  // would lay the taller controls over each other.
  const Make makes[] = {
      {0, ClassSlider, "Slider", 290, 8, 90, 8, 0},
      {1, ClassScrollBar, "", 290, 22, 90, 8, 0},
      {2, ClassTrackbar, "", 290, 34, 90, 12, 0},
      {3, ClassTrackbarEdit, "Trackbar", 290, 50, 90, 12, 0},
      {4, ClassPushButton, "Push", 250, 68, 40, 14, BS_PUSHBUTTON},
      {5, ClassCheckBox, "Check box", 300, 68, 60, 10, BS_AUTOCHECKBOX},
      {6, ClassCheckButton, "Radio", 370, 68, 50, 10, BS_AUTORADIOBUTTON},
      {7, ClassGroupBox, "Group", 245, 84, 110, 40, BS_GROUPBOX},
      {8, ClassButton, "Button", 250, 96, 40, 14, BS_PUSHBUTTON},
      {9, ClassListBox, "First\nSecond\nThird", 365, 84, 60, 36, WS_BORDER},
      {10, ClassComboBox, "Alpha\nBeta", 290, 130, 60, 60, CBS_DROPDOWNLIST},
      {11, ClassEdit, "", 365, 130, 60, 12, WS_BORDER},
      {12, ClassText, "Static text", 430, 130, 50, 10, 0},
      {13, ClassStatic17, "S17", 430, 8, 24, 10, SS_SUNKEN},
      {14, ClassCanvas, "", 458, 8, 24, 24, 0},
      {15, ClassBitmap, "", 430, 40, 24, 24, 0},
      {16, ClassIcon, "", 458, 40, 24, 24, 0},
      {17, ClassMetafile, "", 430, 70, 24, 24, SS_BLACKFRAME},
      {18, ClassTab, "One\nTwo\nThree", 245, 150, 110, 24, 0},
      {19, ClassSheetList, "Main\nFX\nMask", 395, 150, 90, 10, WS_BORDER},
      {20, ClassListView, "Item A\nItem B", 430, 96, 55, 30, WS_BORDER | LVS_LIST},
      {21, ClassToolbar, "File\nView", 245, 180, 150, 13, 0},
  };
  RECT grow;
  GetWindowRect(dialog, &grow);
  // The dialog grows by the pixel height of 20 DLU before the controls are made. SWP_NOMOVE keeps
  // it in place, so the two zeros are ignored.
  SetWindowPos(dialog, nullptr, 0, 0, grow.right - grow.left, grow.bottom - grow.top + MapDlu(0, 0, 0, 20).bottom,
               SWP_NOMOVE | SWP_NOZORDER);
  for (const Make& m : makes)
    ASSERT_EQ(CreateControl(m.ctl, int32_t(m.cls), m.text, m.x, m.y, m.w, m.h, m.style, 0, 0, 3), 1) << m.ctl;
  // Sliders and trackbars get a thumb position this way. For the list, combo box, sheet list and
  // list view the value is the selected index, so 1 on control 9 marks "Second".
  SetControlValue(0, 100);
  SetControlValue(2, 60);
  SetControlValue(3, 180);
  SetControlValue(5, 1);
  SetControlValue(9, 1);
  SetControlValue(10, 0);
  SetControlValue(19, 1);
  SetControlValue(20, 0);
  SetControlText(11, "Edit box");
  SetControlText(20, "Item A\nItem B");
  ASSERT_EQ(SetControlImage(15, "TESTBITMAP", 0), 1);
  ASSERT_EQ(SetControlImage(16, "TESTICON", 0), 1);
  SetControlState(20, -1);
  RedrawDialog();
  // Windows paints as messages are handled; without pumping them first, the saved picture could
  // show controls that are not drawn yet.
  PumpMessages(20);
  ASSERT_TRUE(SaveWindowBmp(dialog, VM_SCREENSHOT_BMP));
#endif
}
