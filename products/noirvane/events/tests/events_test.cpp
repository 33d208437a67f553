// Noirvane's event rules driven from window messages inside the running
// dialog: the dependency table (value -> shown controls, labels, places),
// separator rows, linked sliders, the per-colour table and the brush settings.
#include "products/noirvane/events/tests/NvEventsRun.h"
#include <algorithm>

namespace {

using namespace nvtest;

// One row of the dependency table: after the choices, these controls are shown
// and hidden and these sliders carry these short texts as labels.
struct DependencyCase {
  const char* what;
  std::vector<std::pair<int32_t, int32_t>> choices;  // combo or check box, value
  std::vector<int32_t> shown, hidden;
  std::vector<std::pair<int32_t, int32_t>> labels;  // slider, short text
};

TEST_F(NoirvaneEventsTest, DependencyTableShowsHidesAndRelabels) {
  EventsRun::Run([] {
    const DependencyCase cases[] = {
        {"Color Filter", {{270, 0}}, {50, 231}, {51, 52, 53}, {{50, 80}}},
        {"Standard", {{270, 2}}, {}, {50, 231, 51, 52, 53}, {}},
        {"Infra-Red", {{270, 6}}, {50}, {231, 51}, {{50, 81}}},
        {"Split B&W", {{270, 7}}, {50, 51, 52, 53}, {231}, {{50, 82}}},
        {"Lith Film", {{125, 1}, {36, 0}}, {132}, {125, 47, 34, 78}, {{132, 85}}},
        {"Monochrome", {{36, 1}}, {34, 207, 54, 78}, {132, 47, 125}, {}},
        {"Posterization", {{36, 2}}, {132, 78}, {34, 125}, {{132, 85}}},
        {"Solarization, Double", {{125, 1}, {36, 3}}, {125, 132, 47}, {34, 78}, {{132, 86}}},
        {"Solarization, single", {{36, 3}, {125, 0}}, {125, 132}, {47}, {{132, 85}}},
        {"ND-Grad linear", {{227, 0}}, {}, {234}, {{186, 128}}},
        {"ND-Grad circular", {{227, 2}}, {234}, {}, {{186, 129}}},
        {"diffusion off", {{75, 0}}, {}, {280, 274, 275, 276, 277}, {}},
        {"diffusion linear", {{75, 1}}, {280, 274, 275, 277}, {276}, {{274, 128}}},
        {"diffusion circular", {{75, 3}}, {274, 276, 277}, {}, {{274, 129}}},
        {"no frame edge", {{283, 0}}, {}, {284, 264, 271, 272, 273, 281, 282, 278, 279}, {}},
        {"petal edge", {{283, 3}}, {284, 264, 271, 272, 273, 281, 282}, {278, 279}, {}},
        {"random edge", {{283, 6}}, {284, 278, 279}, {}, {}},
        {"mask off", {{1, 0}}, {}, {58, 16, 2, 11, 12, 13, 14, 237, 4, 159, 6, 8, 9, 85, 366, 369}, {}},
        {"tonal mask, range", {{1, 2}, {159, 0}}, {58, 16, 237, 4, 18, 15, 238, 5, 10, 7, 239, 159, 6, 366, 367, 368, 8, 9},
         {2, 11, 12, 13, 14, 369, 85, 86, 87}, {}},
        {"tonal mask, tones", {{1, 2}, {159, 1}}, {85, 86, 87}, {8, 9}, {}},
        {"linear mask", {{1, 3}}, {58, 16, 2, 11, 12, 14, 369}, {13, 237, 159, 8, 85}, {{11, 128}}},
        {"circular mask", {{1, 4}}, {2, 11, 12, 13, 14, 369}, {237}, {{11, 129}}},
        {"tone link on", {{27, 1}}, {25}, {26}, {{25, 150}}},
        {"tone link off", {{27, 0}}, {25, 26}, {}, {{25, 151}, {26, 152}}},
        {"red curve link on", {{249, 1}}, {247}, {248}, {{247, 150}}},
        {"last stroke sliders", {{379, 1}}, {346, 377}, {}, {}},
        {"no last stroke sliders", {{379, 0}}, {}, {346, 377}, {}},
    };
    for (const DependencyCase& c : cases) {
      SCOPED_TRACE(c.what);
      for (auto [ctl, v] : c.choices) {
        if (gParams->controls[ctl].controlClass == ClassComboBox) Choose(ctl, v);
        else Check(ctl, v != 0);
        ASSERT_EQ(GetControlValue(ctl), v) << ctl;
      }
      for (int32_t ctl : c.shown) EXPECT_TRUE(Shown(ctl)) << ctl;
      for (int32_t ctl : c.hidden) EXPECT_FALSE(Shown(ctl)) << ctl;
      for (auto [ctl, text] : c.labels) EXPECT_EQ(Label(ctl), NoirvaneShortText(text)) << ctl;
    }
  });
}

TEST_F(NoirvaneEventsTest, PlacesFollowTheShownControls) {
  EventsRun::Run([] {
    const int32_t home201 = GetControlHomePosition(201, 3);
    Choose(270, 7);
    EXPECT_EQ(GetControlPosition(232, 1), GetControlPosition(53, 1) + 13);
    EXPECT_EQ(GetControlPosition(233, 1), GetControlPosition(53, 1) + 23);
    EXPECT_EQ(GetControlPosition(201, 3), 95);
    Choose(270, 0);
    EXPECT_EQ(GetControlPosition(232, 1), GetControlPosition(50, 1) + 10);
    EXPECT_EQ(GetControlPosition(201, 3), home201);

    Check(125, false);
    for (auto [type, height] : {std::pair{1, 68}, {0, 48}, {3, 48}}) {
      Choose(36, type);
      EXPECT_EQ(GetControlPosition(296, 3), height) << type;
    }
    Check(125, true);
    EXPECT_EQ(GetControlPosition(296, 3), 58);

    Choose(227, 0);
    EXPECT_EQ(GetControlPosition(188, 1), GetControlPosition(234, 1));
    Choose(227, 2);
    EXPECT_EQ(GetControlPosition(188, 1), GetControlPosition(234, 1) + 10);
    Choose(1, 3);
    EXPECT_EQ(GetControlPosition(14, 1), GetControlPosition(13, 1));
    Choose(1, 4);
    EXPECT_EQ(GetControlPosition(14, 1), GetControlPosition(13, 1) + 10);

    // The last stroke's sliders open 23 units in the group box; twice the same state moves nothing.
    Check(379, false);
    const int32_t box = GetControlPosition(287, 3), apply = GetControlPosition(288, 1);
    Check(379, true);
    Check(379, true);
    EXPECT_EQ(GetControlPosition(287, 3), box + 23);
    EXPECT_EQ(GetControlPosition(288, 1), apply + 23);
    Check(379, false);
    EXPECT_EQ(GetControlPosition(287, 3), box);

    // Linked: one slider half way between the two places.
    Check(27, true);
    EXPECT_EQ(GetControlPosition(25, 1), GetControlPosition(26, 1) - 5);
    Check(27, false);
    EXPECT_EQ(GetControlPosition(25, 1), GetControlPosition(26, 1) - 10);
  });
}

TEST_F(NoirvaneEventsTest, SeparatorRowsAreSkipped) {
  struct Case {
    int32_t combo, from, to, lands;
  } const cases[] = {{270, 0, 1, 2}, {270, 2, 1, 0}, {270, 4, 5, 6}, {270, 6, 5, 4},
                     {208, 4, 5, 6}, {208, 6, 5, 4}, {1, 0, 1, 2},  {1, 2, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(NoirvaneSkipSeparatorRow(c.combo, c.to, c.from), c.lands) << c.combo;
  EXPECT_EQ(NoirvaneSkipSeparatorRow(36, 1, 0), 1);
  EventsRun::Run([] {
    Choose(1, 0);
    Choose(1, 1);
    EXPECT_EQ(GetControlValue(1), 2);
    EXPECT_TRUE(Shown(237));
    Choose(270, 6);
    Choose(270, 5);
    EXPECT_EQ(GetControlValue(270), 4);
  });
}

TEST_F(NoirvaneEventsTest, LinkedSlidersMoveTogether) {
  EventsRun::Run([] {
    Check(27, false);
    SlideTo(26, -30);
    Check(27, true);
    SlideTo(25, 40);
    EXPECT_EQ(GetControlValue(25), 40);
    EXPECT_EQ(GetControlValue(26), 40);
    Check(27, false);
    SlideTo(25, 10);
    EXPECT_EQ(GetControlValue(26), 40);  // apart again
    EXPECT_TRUE(Shown(26));
    EXPECT_EQ(Label(26), NoirvaneShortText(152));
  });
}

TEST_F(NoirvaneEventsTest, PerColourTableFollowsBothLayouts) {
  EventsRun::Run([] {
    ASSERT_EQ(AllocArray(kNvColourTable, 9, 5, 1, 4), 1);
    FillArray(kNvColourTable, 0);
    SetArrayValue(kNvColourTable, 8, 0, 0, -25);  // grey brightness
    SetArrayValue(kNvColourTable, 8, 4, 0, 70);   // grey tolerance
    Choose(358, 1);  // the Color layout
    Click(152);      // yellow
    EXPECT_EQ(GetControlValue(kNvColourSlot), 2);
    EXPECT_EQ(GetControlPosition(kNvColourSlot, 0), GetControlPosition(150, 0) + 32);
    SlideTo(60, 35);
    EXPECT_EQ(GetArrayValue(kNvColourTable, 2, 0, 0), 35);
    EXPECT_EQ(GetControlValue(144), 35);  // the Tonal slider of yellow
    SlideTo(62, 120);
    EXPECT_EQ(GetControlValue(113), 120);
    // A tolerance above 50 is stored compressed: 100 as 90, 50 as 50.
    SlideTo(64, 100);
    EXPECT_EQ(GetArrayValue(kNvColourTable, 2, 4, 0), 90);
    SlideTo(64, 50);
    EXPECT_EQ(GetArrayValue(kNvColourTable, 2, 4, 0), 50);
    // The grey patch loads slot 8 and has no hue bar.
    Click(157);
    EXPECT_EQ(GetControlValue(kNvColourSlot), 8);
    EXPECT_EQ(GetControlValue(60), -25);
    EXPECT_EQ(GetControlValue(64), 70);
    EXPECT_FALSE(Shown(67));
    EXPECT_FALSE(Shown(240));
    Click(152);
    EXPECT_EQ(GetControlValue(60), 35);
    EXPECT_TRUE(Shown(67));
    // A Tonal slider of the selected colour moves its Color-layout slider too.
    SlideTo(213, -40);
    EXPECT_EQ(GetArrayValue(kNvColourTable, 2, 1, 0), -40);
    EXPECT_EQ(GetControlValue(61), -40);
    SlideTo(211, 15);  // red: not the selected slot
    EXPECT_EQ(GetArrayValue(kNvColourTable, 0, 1, 0), 15);
    EXPECT_EQ(GetControlValue(61), -40);
  });
}

TEST_F(NoirvaneEventsTest, BrushLevelsAndStrokeButtons) {
  EventsRun::Run([] {
    struct Level {
      int32_t level, amount, tolerance;
    } const levels[] = {{1, 50, 0}, {2, 50, -100}, {3, 100, -100}, {4, 100, 0}, {5, 100, 100}, {0, 0, 100}};
    for (const Level& l : levels) {
      const int32_t old = SetControlValue(kNvStrokeMaskLevel, l.level);
      FireEvent(kNvStrokeMaskLevel, EventChange, old);
      EXPECT_EQ(GetControlValue(346), l.amount) << l.level;
      EXPECT_EQ(GetControlValue(377), l.tolerance) << l.level;
    }
    Check(379, true);
    SlideTo(346, 30);
    EXPECT_EQ(GetControlValue(kNvStrokeMaskLevel), -1);
    ASSERT_EQ(AllocArray(90, 8, 8, 1, 1), 1);
    ASSERT_EQ(AllocArray(91, 8, 8, 1, 1), 1);
    Click(289);  // Remove: the last stroke only
    EXPECT_EQ(GetArrayPointer(91), nullptr);
    EXPECT_NE(GetArrayPointer(90), nullptr);
    Click(206);  // Clear: the whole brush mask
    EXPECT_EQ(GetArrayPointer(90), nullptr);
    // The frame's seed button draws a number of up to six digits and shows it.
    Click(278);
    const int32_t seed = GetControlValue(279);
    EXPECT_GE(seed, 0);
    EXPECT_LE(seed, 1000000);
    EXPECT_EQ(std::string(GetControlText(279)), std::to_string(seed));
  });
}

// ---- shortcuts and preview tools ----

TEST_F(NoirvaneEventsTest, ShortcutTable) {
  struct Case {
    int32_t key;
    bool ctrl;
    int32_t control, value;  // -1: no shortcut
  } const cases[] = {
      {'Z', true, kNvUndoButton, 0}, {'Z', false, -1, 0}, {'Y', true, kNvRedoButton, 0}, {VK_ADD, true, 92, 0},
      {VK_SUBTRACT, true, 91, 0},    {VK_SUBTRACT, false, -1, 0}, {'0', true, 138, 0}, {VK_NUMPAD1, true, 139, 0},
      {'H', false, kNvHandTool, 0},  {'I', false, kNvEyedropperTool, 0}, {'V', false, 342, 0},
      {'E', false, 343, 1},          {'B', false, 343, 2}, {'B', true, 343, 2}, {'Q', false, -1, 0},
  };
  for (const Case& c : cases) {
    const NvShortcut* s = NoirvaneFindShortcut(c.key, c.ctrl);
    if (c.control < 0) {
      EXPECT_EQ(s, nullptr) << c.key;
      continue;
    }
    ASSERT_NE(s, nullptr) << c.key;
    EXPECT_EQ(s->control, c.control) << c.key;
    EXPECT_EQ(s->value, c.value) << c.key;
  }
  int32_t decrease = 0, increase = 0;
  NoirvaneSizeKeys(&decrease, &increase);
  EXPECT_NE(decrease, increase);
  EXPECT_GT(decrease, 0);
}

// Each key is posted to the dialog and checked once its loop has delivered it.
TEST_F(NoirvaneEventsTest, KeysAndButtonsChooseTheTools) {
  struct KeyStep {
    int32_t mode, key;  // key 0: the size keys
    std::function<void()> check;
  };
  static int32_t size = 0, preview = 0;
  const KeyStep keys[] = {
      {NvEasyMode, 'V', [] { EXPECT_EQ(gCurrentTool, 0); }},  // the cross needs an Advanced mode
      {NvAdvancedMode, 'I', [] {
         EXPECT_EQ(gCurrentTool, 1);
         EXPECT_EQ(gToolCursorId, 105);
         EXPECT_STREQ(GetControlImageName(kNvEyedropperTool), "eyedropper2_on.bmp");
       }},
      {NvAdvancedMode, 'V', [] {
         EXPECT_EQ(gCurrentTool, 2);
         EXPECT_EQ(gToolCursorId, 110);
         EXPECT_STREQ(GetControlImageName(342), "cross2_on.bmp");
         EXPECT_STREQ(GetControlImageName(kNvEyedropperTool), "eyedropper2_off.bmp");
       }},
      {NvAdvancedMode, 'B', [] {
         EXPECT_EQ(gCurrentTool, 3);
         EXPECT_EQ(GetControlValue(343), 2);
         EXPECT_EQ(GetControlValue(kNvMainTab), 5);  // the brush settings come into view
         EXPECT_EQ(GetControlValue(kNvMaskPages), 0);
         size = GetControlValue(350);
       }},
      {NvAdvancedMode, 'X', [] { EXPECT_EQ(GetControlValue(343), 1); }},
      {NvAdvancedMode, 'E', [] { EXPECT_EQ(GetControlValue(343), 1); }},
      {NvAdvancedMode, 0, [] { EXPECT_EQ(GetControlValue(350), size + 1); }},
      {NvAdvancedMode, 'H', [] {
         EXPECT_EQ(gCurrentTool, 0);
         EXPECT_EQ(gToolCursorId, 103);
         EXPECT_STREQ(GetControlImageName(343), "brush2_off.bmp");
         SetControlValue(39, 0);
       }},
      // S: the split tool with a vertical line; again with the split tool on: the split view goes.
      {NvAdvancedMode, 'S', [] {
         EXPECT_EQ(gCurrentTool, 4);
         EXPECT_EQ(GetControlValue(39), 2);
         EXPECT_EQ(gToolCursorId, 107);
       }},
      {NvAdvancedMode, 'S', [] {
         EXPECT_EQ(GetControlValue(39), 0);
         EXPECT_EQ(gCurrentTool, 0);  // no split view: back to the hand
         preview = GetControlValue(339);
         SetControlValue(16, 0);
       }},
      {NvAdvancedMode, 'P', [] { EXPECT_EQ(GetControlValue(339), preview ? 0 : 1); }},
      {NvAdvancedMode, 'M', [] {
         EXPECT_NE(GetControlValue(16), 0);
         EXPECT_NE(GetControlValue(17), 0);
       }},
      {NvAdvancedMode, 'M', [] { EXPECT_EQ(GetControlValue(16), 0); }},
  };
  std::vector<std::function<void()>> steps;
  for (const KeyStep& k : keys) {
    steps.push_back([k] {
      SetControlValue(kNvModeCombo, k.mode);
      int32_t decrease, increase;
      NoirvaneSizeKeys(&decrease, &increase);
      PostMessageA(gDialogWindow, WM_KEYDOWN, WPARAM(k.key ? k.key : increase), 1);
    });
    steps.push_back([k] {
      SCOPED_TRACE(k.key);
      k.check();
    });
  }
  // The shortcut buttons beside the effects pick the tool and its target.
  steps.push_back([] {
    Click(363);
    EXPECT_EQ(gCurrentTool, 2);
    EXPECT_EQ(GetControlValue(342), 4);
    EXPECT_STREQ(GetControlImageName(363), "cross_on.bmp");  // the option buttons follow the tool
    Click(366);
    EXPECT_EQ(gCurrentTool, 1);
    EXPECT_EQ(GetControlValue(kNvEyedropperTool), 17);
    EXPECT_STREQ(GetControlImageName(366), "eyedropper_on.bmp");
    EXPECT_STREQ(GetControlImageName(363), "cross_off.bmp");
    Click(364);
    EXPECT_EQ(gCurrentTool, 3);
    EXPECT_EQ(GetControlValue(343), 1);
    Click(kNvHandTool);
    EXPECT_EQ(gCurrentTool, 0);
  });
  EventsRun::Run(steps);
}

// Sizing the dialog lays out the tab blocks again; the standalone menu bar
// keeps its buttons' width, clear of the preview-slot tabs.
TEST_F(NoirvaneEventsTest, SizingLaysOutTheTabBlocks) {
  static RECT before;
  EventsRun::Run(std::vector<std::function<void()>>{
      [] {
        SetControlValue(kNvModeCombo, NvAdvancedMode);
        SetControlValue(kNvMainTab, 0);
        SetControlValue(325, 0);
        SetControlPosition(kNvMainTab, -1, -1, -1, 40);
        SetControlPosition(kNvMenuBar, -1, -1, 20, -1);
        GetWindowRect(gDialogWindow, &before);
        SetWindowPos(gDialogWindow, nullptr, 0, 0, before.right - before.left, before.bottom - before.top + 60,
                     SWP_NOMOVE | SWP_NOZORDER);
      },
      [] {
        auto at = [](int32_t ctl, int32_t which) { return GetControlPosition(ctl, which); };
        EXPECT_EQ(at(kNvMainTab, 3), at(399, 1) - at(kNvSideTab, 3) - at(kNvMainTab, 1) - 8);
#if !VM_PLUGIN_BUILD
        // The bar takes the width its buttons need (at least 130), the tabs move clear of it.
        EXPECT_EQ(at(kNvMenuBar, 2), std::max(130, NoirvaneMenuBarNeededWidth()));
        EXPECT_GE(at(141, 0), at(kNvMenuBar, 0) + at(kNvMenuBar, 2) + 5);
#endif
        // The next dialogs of this process start at the usual size again.
        SetWindowPos(gDialogWindow, nullptr, 0, 0, before.right - before.left, before.bottom - before.top,
                     SWP_NOMOVE | SWP_NOZORDER);
      },
  });
}

}  // namespace
