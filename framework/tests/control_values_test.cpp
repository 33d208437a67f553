// Control values: slider curves, positions, divisors and their texts, inverted
// ranges, per-class value rules, state with tab and sheet binding, the tab reset.
#include "ControlsTestSupport.h"

TEST(SliderCurve, TableOfTheStatedValues) {
  struct Case {
    int32_t minimum, maximum, exponent, v, toValue, expected;
  };
  // The exponent counts in hundredths. With toValue 0 the fraction of the range is raised to
  // 100/exponent, with 1 to exponent/100. Results round to the nearest integer: the first row
  // gives 49.75 and expects 50, the second 25.25 and expects 25. In the last row exponent 50 turns
  // the root into a square, so 50 maps to 25.
  const Case cases[] = {
      {0, 100, 200, 25, 0, 50},    // value to position: (25/99)^0.5 * 99
      {0, 100, 200, 50, 1, 25},    // position to value: (50/99)^2 * 99
      {-50, 50, 200, -25, 0, -35}, // each side of 0 on its own
      {-50, 50, 200, 25, 0, 35},
      {0, 100, 100, 37, 0, 37},    // linear
      {10, 110, 200, 10, 0, 10},   // the start stays
      {0, 100, 50, 50, 0, 25},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapSliderCurveRange(c.minimum, c.maximum, c.exponent, c.v, c.toValue), c.expected)
        << c.minimum << ".." << c.maximum << " e" << c.exponent << " v" << c.v;
}

TEST(SliderText, DivisorsAndTheirTexts) {
  struct Case {
    int32_t v, divisor;
    const char* text;
  };
  // A power of ten sets the digits after the point: 10 gives one, 100 two, 1000 three, 1 none.
  // -5/1000 must keep its sign although the whole part is 0. 11 is no power of ten; 7/11 = 0.636
  // is rounded to two digits.
  const Case cases[] = {{25, 10, "2.5"}, {25, 100, "0.25"}, {-5, 1000, "-0.005"}, {-5, 1, "-5"}, {7, 11, "0.64"}};
  for (const Case& c : cases) {
    char text[32];
    FormatSliderValue(c.v, c.divisor, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.v << "/" << c.divisor;
  }
}

// The sections work on one slider in turn, so an exponent, divisor or thumb size set in one stays
// in force until it is set again. Moving a section changes what the later ones see.
TEST_F(WindowControlsTest, SliderRangesPositionsAndText) {
  ASSERT_EQ(CreateControl(1, ClassSlider, "", -1, -1, -1, -1, 0, 0, 0, 3), 1);
  HWND bar = Item(2001), edit = Item(5001);
  SetControlRange(1, 0, 100);
  // The call answers with the value held before it. 150 is stored as 100, which is why the later
  // set to -5 returns 100 and not 150.
  EXPECT_EQ(SetControlValue(1, 150), 0);
  EXPECT_EQ(GetControlValue(1), 100);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);
  EXPECT_EQ(WindowText(edit), "100");
  EXPECT_EQ(SetControlValue(1, -5), 100);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);

  // Inverted range: the scroll bar runs 0..100, the value from its start at 100.
  SetControlRange(1, 100, 0);
  SetControlLineStep(1, 1);
  // The caller gives a plain step of 1; the record holds it negated because this range runs
  // downwards.
  EXPECT_EQ(Rec(1).lineStep, -1);
  SetControlValue(1, 30);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 70);
  EXPECT_EQ(SliderValueFromPosition(1, 70), 30);

  // Curve and divisor.
  SetControlRange(1, 0, 100);
  ASSERT_EQ(SetSliderExponent(1, 200), 1);
  SetControlValue(1, 25);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
  EXPECT_EQ(SliderValueFromPosition(1, 50), 25);
  ASSERT_EQ(SetSliderDivisor(1, 10), 1);
  // No value is set after the divisor, so SetSliderDivisor itself has to rewrite the edit text,
  // from 25 to 2.5.
  EXPECT_EQ(WindowText(edit), "2.5");

  // Thumb size scales positions.
  SetSliderExponent(1, 100);
  // Written straight into the record, once the exponent is back at 100 so that the curve does not
  // mix in. The integer arithmetic gives 89 * 50 / 100 = 44.
  Rec(1).thumbSize = 10;
  SetControlValue(1, 50);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), (100 - 10 - 1) * 50 / 100);

  // Refusals.
  EXPECT_EQ(SetSliderDivisor(1, 0), 0);
  EXPECT_EQ(SetSliderDivisor(1, 1001), 0);
  EXPECT_EQ(SetSliderExponent(1, 0), 0);
  CreateControl(2, ClassTrackbar, "", -1, -1, -1, -1, 0, 0, 0, 3);
  EXPECT_EQ(SetSliderDivisor(2, 10), 0);
  EXPECT_EQ(Rec(1).divisor, 10);
}

// With a live delay set, a new value must not overwrite the edit box that has the focus: the
// scroll bar moves to 40 while the text stays 12. At delay 0 the text follows as well, focus or
// not.
TEST_F(WindowControlsTest, LiveEditLeavesTypedTextAlone) {
  ASSERT_EQ(CreateControl(1, ClassSlider, "", -1, -1, -1, -1, 0, 0, 0, 3), 1);
  SetEditLiveDelay(500);
  SetForegroundWindow(dialog);
  SetFocus(Item(5001));
  SetWindowTextA(Item(5001), "12");
  SetControlValue(1, 40);
  EXPECT_EQ(GetScrollPos(Item(2001), SB_CTL), 40);
  ASSERT_EQ(GetFocus(), Item(5001)) << "the edit box must hold the focus for this check";
  EXPECT_EQ(WindowText(Item(5001)), "12");
  SetEditLiveDelay(0);
  SetControlValue(1, 41);
  EXPECT_EQ(WindowText(Item(5001)), "41");
}

TEST_F(WindowControlsTest, ButtonsListsAndCombos) {
  CreateControl(1, ClassCheckBox, "c", -1, -1, -1, -1, BS_AUTO3STATE, 0, 0, 3);
  SetControlValue(1, 6);
  EXPECT_EQ(GetControlValue(1), 2);
  EXPECT_EQ(SendMessageA(Item(2001), BM_GETCHECK, 0, 0), BST_INDETERMINATE);

  // Automatic radio buttons of one group: setting one clears the others.
  CreateControl(10, ClassCheckButton, "a", -1, -1, -1, -1, BS_AUTORADIOBUTTON | WS_GROUP, 0, 0, 3);
  CreateControl(11, ClassCheckButton, "b", -1, -1, -1, -1, BS_AUTORADIOBUTTON, 0, 0, 3);
  CreateControl(12, ClassCheckButton, "c", -1, -1, -1, -1, BS_AUTORADIOBUTTON, 0, 0, 3);
  // WS_GROUP on control 10 opens the radio group and on this text closes it. Windows runs a group
  // on to the next control with WS_GROUP, so without this one later controls could fall into it.
  CreateControl(13, ClassText, "end", -1, -1, -1, -1, WS_GROUP, 0, 0, 3);
  SetControlValue(10, 1);
  SetControlValue(12, 1);
  EXPECT_EQ(SetControlValue(11, 1), 0);
  EXPECT_EQ(GetControlValue(10), 0);
  EXPECT_EQ(GetControlValue(12), 0);
  EXPECT_EQ(SendMessageA(Item(2012), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(Item(2011), BM_GETCHECK, 0, 0), BST_CHECKED);

  CreateControl(2, ClassComboBox, "a\nb\nc", -1, -1, -1, -1, CBS_DROPDOWNLIST, 0, 0, 3);
  SetControlValue(2, 1);
  // Three items allow 0 to 2. An index past them is not clamped to the last item but clears the
  // selection, stored as -1; the return value is still the old index 1.
  EXPECT_EQ(SetControlValue(2, 5), 1);
  EXPECT_EQ(GetControlValue(2), -1);
  EXPECT_EQ(SendMessageA(Item(2002), CB_GETCURSEL, 0, 0), CB_ERR);

  CreateControl(3, ClassListBox, "a\nb", -1, -1, -1, -1, 0, 0, 0, 3);
  SetControlValue(3, 1);
  EXPECT_EQ(SendMessageA(Item(2003), LB_GETCURSEL, 0, 0), 1);
  SetControlValue(3, 9);
  EXPECT_EQ(GetControlValue(3), -1);

  // A plain trackbar is not clamped; a push button's range is cut to 0..1.
  CreateControl(4, ClassTrackbar, "", -1, -1, -1, -1, 0, 0, 0, 3);
  SetControlValue(4, 300);
  EXPECT_EQ(GetControlValue(4), 300);
  CreateControl(5, ClassPushButton, "p", -1, -1, -1, -1, 0, 0, 0, 3);
  SetControlRange(5, -4, 9);
  EXPECT_EQ(GetControlRange(5, 0), 0);
  EXPECT_EQ(GetControlRange(5, 1), 1);
}

TEST_F(RecordControlsTest, StateValues) {
  CreateControl(1, ClassText, "t", -1, -1, -1, -1, 0, 0, 0, 3);
  struct Case {
    int32_t set;
    uint8_t stored;
    int32_t reported;
  };
  // The stored byte matches the low two bits of what is set: -1 and 7 give 3, 4 gives 0. On
  // reading, a stored 3 is reported as -1, so 7 comes back as -1.
  const Case cases[] = {{-1, 3, -1}, {7, 3, -1}, {4, 0, 0}, {2, 2, 2}, {1, 1, 1}};
  for (const Case& c : cases) {
    SetControlState(1, c.set);
    EXPECT_EQ(Rec(1).state, c.stored) << c.set;
    EXPECT_EQ(GetControlState(1), c.reported) << c.set;
  }
  EXPECT_EQ(GetEffectiveState(kCtlPreview), 0);
}

TEST_F(WindowControlsTest, TabSheetsShowAndHideBoundControls) {
  ASSERT_EQ(CreateControl(20, ClassTab, "A\nB\nC", 240, 5, 150, 80, 0, 0, 0, 3), 1);
  CreateControl(21, ClassSlider, "On two", 250, 30, 60, 8, 0, 0, 0, 3);
  CreateControl(22, ClassText, "On one", 250, 45, 60, 8, 0, 0, 0, 3);
  ASSERT_EQ(SetControlTab(21, 20, 2), 1);
  ASSERT_EQ(SetControlTab(22, 20, 1), 1);
  EXPECT_EQ(SetControlTab(22, 21, 0), 0);  // a slider owns no sheets
  EXPECT_EQ(GetControlTab(22, 0), 20);

  SetControlValue(20, 1);
  EXPECT_FALSE(IsWindowVisible(Item(2021)));
  EXPECT_FALSE(IsWindowVisible(Item(5021)));
  EXPECT_FALSE(IsWindowVisible(Item(6021)));
  EXPECT_TRUE(IsWindowVisible(Item(2022)));
  SetControlValue(20, 2);
  EXPECT_TRUE(IsWindowVisible(Item(2021)));
  EXPECT_TRUE(IsWindowVisible(Item(5021)));
  EXPECT_FALSE(IsWindowVisible(Item(2022)));
  EXPECT_EQ(GetEffectiveState(21), 3);

  // A disabled tab leaves its sheet shown but disabled.
  SetControlState(20, 1);
  // The control's own 3 is combined with the tab's 1. Bit 1 stands for shown and bit 2 for
  // enabled, so the result is 1: the windows stay visible but take no input.
  EXPECT_EQ(GetEffectiveState(21), 1);
  EXPECT_TRUE(IsWindowVisible(Item(2021)));
  EXPECT_FALSE(IsWindowEnabled(Item(2021)));
  SetControlState(20, -1);

  // Unbound, the control shows whatever the tab shows.
  SetControlValue(20, 0);
  EXPECT_FALSE(IsWindowVisible(Item(2021)));
  SetControlTab(21, -1, 0);
  EXPECT_TRUE(IsWindowVisible(Item(2021)));

  // A loop of bindings is refused.
  CreateControl(23, ClassSheetList, "x\ny", 250, 60, 60, 10, 0, 0, 0, 3);
  ASSERT_EQ(SetControlTab(23, 20, 0), 1);
  CreateControl(24, ClassTab, "p\nq", 250, 70, 60, 10, 0, 0, 0, 3);
  ASSERT_EQ(SetControlTab(24, 23, 0), 1);
  // Nested bindings are accepted: 24 hangs on 23 and 23 on 20. Binding 20 to 24 would close the
  // circle 20, 24, 23, 20, and a walk up the owners would not end.
  EXPECT_EQ(SetControlTab(20, 24, 0), 0);
  EXPECT_EQ(SetControlTab(20, 20, 0), 0);
}

TEST_F(WindowControlsTest, TabResetRestoresDefaultsOnTheCurrentSheet) {
  CreateControl(20, ClassTab, "A\nB", 240, 5, 150, 80, 0, 0, 0, 3);
  CreateControl(1, ClassSlider, "", 250, 30, 60, 8, 0, 0, 0, 3);  // sheet 1, default 10
  CreateControl(2, ClassSlider, "", 250, 40, 60, 8, 0, 0, 0, 3);  // sheet 1, no default
  CreateControl(3, ClassSlider, "", 250, 50, 60, 8, 0, 0, 0, 3);  // sheet 0, default 20
  CreateControl(4, ClassCheckBox, "c", 250, 60, 60, 8, 0, 0, 0, 3);  // sheet 1, default 1
  CreateControl(5, ClassSlider, "", 250, 70, 60, 8, 0, 0, 0, 1);  // sheet 1, state 1, default 30
  for (int32_t n : {1, 2, 4, 5}) SetControlTab(n, 20, 1);
  SetControlTab(3, 20, 0);
  SetControlDefault(1, 10);
  SetControlDefault(3, 20);
  SetControlDefault(4, 1);
  SetControlDefault(5, 30);
  for (int32_t n : {1, 2, 3, 5}) SetControlValue(n, 99);
  // Done before the handler is installed, so the list below holds events of the reset alone.
  SetControlValue(20, 1);

  std::vector<std::pair<int32_t, int32_t>> events;
  TestProduct::handleEvent = [&](FilterContext*, int32_t ctl, int32_t code, int32_t previous) {
    events.push_back({ctl, code});
    return 0;
  };
  ResetTabDefaults(20);
  EXPECT_EQ(GetControlValue(1), 10);
  EXPECT_EQ(GetControlValue(2), 99);
  EXPECT_EQ(GetControlValue(3), 99);
  EXPECT_EQ(GetControlValue(4), 1);
  EXPECT_EQ(GetControlValue(5), 99);
  // Control 1 went from 99 to 10 without an event in the list; the check box reports its change,
  // and the tab's own event comes last. The size is asserted first because the next lines index
  // the vector.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], std::make_pair(4, int32_t(EventChange)));
  EXPECT_EQ(events[1], std::make_pair(20, int32_t(EventTabReset)));
}

// A value field of the product's fixed size shows the widest value of its
// range whole: the dialog's font while it fits, a narrower one of the same
// face otherwise.
TEST_F(WindowControlsTest, SliderValueFieldsFitTheirWidestValue) {
  struct Case {
    int32_t minimum, maximum, divisor;
    const char* widest;
  } const cases[] = {{0, 100, 1, "100"}, {-300, 300, 100, "-3.00"}, {0, 1000, 10, "100.0"}, {-32768, 32768, 1000, "-32.768"}};
  HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widest);
    ASSERT_EQ(CreateControl(1, ClassSlider, "", 20, 20, 90, 8, 0, 0, 0, 3), 1);
    ASSERT_EQ(SetSliderEditSize(1, 18, 9), 1);
    SetControlRange(1, c.minimum, c.maximum);
    SetSliderDivisor(1, c.divisor);
    // The field now shows the minimum, for 0..100 just "0", yet the font has to fit "100": it is
    // chosen for the range, not for the value on show.
    SetControlValue(1, c.minimum);
    HWND edit = Item(5001);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0));
    RECT client;
    GetClientRect(edit, &client);
    const DWORD margins = DWORD(SendMessageA(edit, EM_GETMARGINS, 0, 0));
    HDC dc = GetDC(edit);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE shown{}, plain{};
    GetTextExtentPoint32A(dc, c.widest, int(strlen(c.widest)), &shown);
    SelectObject(dc, dialogFont);
    GetTextExtentPoint32A(dc, c.widest, int(strlen(c.widest)), &plain);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    EXPECT_LE(shown.cx, client.right - LOWORD(margins) - HIWORD(margins)) << "the widest value is cut";
    // Strictly smaller, so a text that fills the field exactly may have either font.
    if (plain.cx + LOWORD(margins) + HIWORD(margins) < client.right) {
      EXPECT_EQ(font, dialogFont) << "narrowed although it fitted";
    }
    LOGFONTA a{}, b{};
    GetObjectA(font, sizeof a, &a);
    GetObjectA(dialogFont, sizeof b, &b);
    EXPECT_STREQ(a.lfFaceName, b.lfFaceName);
    EXPECT_EQ(a.lfHeight, b.lfHeight);
    DestroyControl(1);
  }
}
