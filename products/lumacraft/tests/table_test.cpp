// Lumacraft's control table as LumacraftBuildControls leaves it (no dialog
// window): rows of every sheet as the table documents them, the whole-table
// rules, the processor rule, the mode layout and the texts of both languages.
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Language.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"
#include "framework/Threads.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/render/LumacraftDriver.h"
#include "products/lumacraft/tests/LcSupport.h"

#include <cstring>
#include <set>
#include <string>

namespace {

// The tests drive the product's build, start, mode-layout, language and help functions directly
// and read the results back from the global control records and gContext. Build comes before any
// other product call, because it creates the controls the rest work on. Where a test goes on to
// LumacraftStartDialog, it first puts an image size into gContext, and a mode is put into its
// combo box before the layout is applied. Arrays and the processor count are global too, so
// TearDown resets them between tests.
class LumacraftTableTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(LumacraftEntryPoints());
  }
  void TearDown() override {
    // gtest runs TearDown even after a failed ASSERT, so a processor count forced by one test
    // cannot carry over into the next.
    SetCpuCountOverride(0);
    // The list is the same for all tests, whichever of these arrays a test has made. A product
    // array that a test can create belongs here, or the next test finds it already filled.
    for (int32_t slot : {kLcLongTexts, kLcShortTexts, kLcScratchArray, kLcSpots, kLcColourTable, kLcUndo, kLcCacheKey})
      FreeArray(slot);
    // The base class goes last, the reverse of SetUp, so the arrays are freed while the framework
    // is still set up.
    FrameworkTest::TearDown();
  }
  // ASSERT_EQ returns from the function it stands in, which therefore has to return void. The
  // expected 1 is this call's success value; LumacraftStartDialog reports success with 0.
  void Build() { ASSERT_EQ(LumacraftBuildControls(&gContext), 1); }
  // Under themes on Vista or later, sliders are expected one unit taller than their table rows
  // say, so the expected height depends on the machine that runs the test.
  bool TallSliders() { return AreThemesActive() && GetWindowsVersion() >= kVistaVersionCode; }
};

// What N means depends on the column. For value, editWidth and the two bounds together it skips
// the check; owner, sheet and defaultValue are compared regardless, so N there demands a real -1
// in the record.
constexpr int32_t N = -1;  // not compared / none

// Rows are filled by position, so a new field has to be added to every row at the same place.
// Slider numbers are raw: they are the displayed value times the divisor. Control 1 starts at 600
// with divisor 10, which is a radius of 60.0 pixels.
struct RowCase {
  int32_t ctl, cls, x, y, w, h, owner, sheet, minimum, maximum, value, defaultValue, divisor, editWidth, visible,
      scriptable;
  const char* text;  // as created, items separated by line feeds; null: not compared
};

// One row or more of every region, sheet and group of the control table.
const RowCase kRows[] = {
    // top bar
    {199, 19, 280, 6, 13, 12, N, N, N, N, N, N, 1, N, 1, 0, nullptr},
    {202, 19, 325, 6, 13, 12, N, N, N, N, N, N, 1, N, 1, 0, nullptr},
    {13, 19, 352, 4, 11, 11, N, N, N, N, N, N, 1, N, 1, 0, nullptr},
    {75, 16, 367, 6, 25, 10, N, N, N, N, N, N, 1, N, 1, 1, "Mode"},
    {0, 12, 395, 4, 85, 200, N, N, N, N, 5, N, 1, N, 1, 1,
     "Brightness/Contrast\nShadows/Highlights\nVirtual Studio\n----------------------------------------------------\n"
     "Brightness/Contrast Pro\nShadows/Highlights Pro\nVirtual Studio Pro\n"
     "----------------------------------------------------\nColors\nColor Replace\nColors Pro"},
    {82, 6, 483, 3, 32, 15, N, N, N, N, N, N, 1, N, 1, 0, "&Reset"},
    {48, 6, 515, 3, 11, 15, N, N, N, N, 0, N, 1, N, 1, 0, "6"},
    {106, 27, 353, 21, 174, 83, N, N, N, N, 0, N, 1, N, 1, 0, "Shadows\nS-Color\nHighlights\nH-Color"},
    // S/0 and S/2
    {24, 1, 405, 46, 94, 7, 106, 0, -500, 500, 0, 0, 100, 20, 1, 1, "Brightness"},
    {27, 1, 405, 56, 96, 7, 106, 0, -100, 100, 0, 0, 1, 18, 1, 1, "Contrast"},
    {23, 1, 405, 66, 96, 7, 106, 0, -127, 128, 0, 0, 1, 18, 1, 1, "Amplify"},
    {20, 1, 405, 81, 96, 7, 106, 0, 0, 100, 0, 0, 1, 18, 1, 1, "Local Contr."},
    {21, 1, 405, 91, 92, 7, 106, 0, 80, 1000, 300, 300, 10, 22, 1, 1, "Radius"},
    {44, 1, 405, 46, 94, 7, 106, 2, -500, 500, 0, 0, 100, 20, 0, 1, "Brightness"},
    {41, 1, 405, 91, 92, 7, 106, 2, 80, 1000, 300, 300, 10, 22, 0, 1, "Radius"},
    // S/1 and S/3
    {29, 16, 371, 39, 30, 10, 106, 1, N, N, N, N, 1, N, 0, 0, "Method"},
    {35, 12, 405, 36, 50, 200, 106, 1, N, N, 0, 0, 1, N, 0, 1, "Normal\n-----------------------------\nStandard\nLinear\nSoft"},
    {34, 1, 405, 51, 96, 7, 106, 1, -100, 100, 0, 0, 1, 18, 0, 1, "Adjust"},
    {33, 1, 405, 79, 96, 7, 106, 1, -127, 128, 0, 0, 1, 18, 0, 1, "Blue"},
    {36, 10, 356, 66, 15, 15, 106, 1, 0, 0xFFFFFF, 0x808080, N, 1, N, 0, 1, nullptr},
    {22, 12, 356, 88, 48, 200, 106, 1, N, N, 0, 0, 1, N, 0, 1, nullptr},
    {26, 1, 405, 91, 96, 7, 106, 1, -100, 100, 0, 0, 1, 18, 0, 1, ""},
    {56, 10, 356, 66, 15, 15, 106, 3, 0, 0xFFFFFF, 0x808080, N, 1, N, 0, 1, nullptr},
    {46, 1, 405, 91, 96, 7, 106, 3, -100, 100, 0, 0, 1, 18, 0, 1, ""},
    // mask views
    {14, 7, 479, 108, 11, 11, N, N, N, N, 0, N, 1, N, 1, 1, "N"},
    {5, 7, 515, 108, 11, 11, N, N, N, N, 0, N, 1, N, 1, 1, "H"},
    // M/0: Auto Mask, spots, colour mask
    {105, 27, 353, 108, 174, 89, N, N, N, N, 0, N, 1, N, 1, 0, "Auto Mask\nFine-Tune"},
    {140, 16, 354, 126, 55, 10, 105, 0, N, N, N, N, 1, N, 1, 0, "Shadow Depth"},
    {130, 12, 415, 123, 70, 200, 105, 0, N, N, 2, 2, 1, N, 1, 1, "Very Deep\nDeep\nNormal\nFlat\nVery Flat"},
    {143, 16, 354, 154, 55, 10, 105, 0, N, N, N, N, 1, N, 0, 0, "Shadow Shift"},
    {133, 12, 415, 151, 70, 200, 105, 0, N, N, 0, 0, 1, N, 0, 1, "Off\nWeak\nNormal\nStrong"},
    {135, 12, 415, 179, 70, 200, 105, 0, N, N, 1, 1, 1, N, 1, 1, "Red\nGreen\nBlue\nCyan\nMagenta\nYellow"},
    {17, 19, 357, 126, 11, 11, 105, 0, N, N, N, N, 1, N, 0, 0, nullptr},
    {18, 7, 358, 126, 10, 10, 105, 0, N, N, 1, N, 1, N, 0, 1, "+"},
    {63, 1, 405, 127, 92, 7, 105, 0, -255, 255, 255, 255, 1, 22, 0, 1, "Intensity"},
    {60, 1, 405, 137, 92, 7, 105, 0, 0, 10000, 2000, 2000, 100, 22, 0, 1, "Size"},
    {62, 1, 405, 167, 92, 7, 105, 0, 0, 512, 0, 0, 1, 22, 0, 1, "Hardness"},
    {65, 1, 405, 177, 92, 7, 105, 0, -100, 100, 0, 0, 1, 22, 0, 1, "Reflection"},
    {74, 12, 405, 123, 60, 200, 105, 0, N, N, 0, 0, 1, N, 0, 1, "Red\nGreen\nBlue\nCyan\nMagenta\nYellow"},
    {30, 7, 470, 125, 50, 10, 105, 0, N, N, 0, 0, 1, N, 0, 1, "Invert"},
    {73, 1, 405, 138, 92, 7, 105, 0, 0, 255, 0, 0, 1, 22, 0, 1, "Intensity"},
    {70, 1, 405, 158, 92, 7, 105, 0, 0, 1000, 0, 0, 10, 22, 0, 1, "Radius"},
    {71, 1, 405, 168, 92, 7, 105, 0, -100, 100, 0, 0, 1, 22, 0, 1, "Range"},
    // M/1: Fine-Tune
    {7, 16, 371, 126, 30, 9, 105, 1, N, N, N, N, 1, N, 0, 0, "Method"},
    {19, 12, 405, 123, 70, 200, 105, 1, N, N, 4, 4, 1, N, 0, 1, nullptr},
    {2, 7, 480, 125, 43, 10, 105, 1, N, N, 1, N, 1, N, 0, 1, "Stretch"},
    {6, 1, 405, 138, 96, 7, 105, 1, 0, 255, 85, 85, 1, 18, 0, 1, "Threshold"},
    {11, 1, 405, 157, 96, 7, 105, 1, 0, 100, 50, 50, 1, 18, 0, 1, "Range"},
    {10, 1, 405, 157, 96, 7, 105, 1, 0, 100, 0, 0, 1, 18, 0, 1, "Shift"},
    {1, 1, 405, 176, 92, 7, 105, 1, 0, 1000, 600, 600, 10, 22, 0, 1, "Radius"},
    {8, 1, 405, 186, 96, 7, 105, 1, 0, 255, 85, 85, 1, 18, 0, 1, "Color Filter"},
    {129, 1, 405, 203, 92, 7, N, N, 0, 100, 100, 100, 1, 22, 1, 1, "Fade"},
    // Help, Histo, Info, Prefs
    {107, 27, 353, 218, 174, 92, N, N, N, N, 0, N, 1, N, 1, 0, "Help\nHisto\nInfo\nPrefs"},
    {59, 7, 514, 298, 9, 9, 107, 0, N, N, 1, 1, 1, N, 1, 0, ""},
    {94, 10, 354, 233, 171, 48, 107, 1, N, N, N, N, 1, N, 0, 0, nullptr},
    {93, 12, 357, 284, 40, 200, 107, 1, N, N, 0, 0, 1, N, 0, 0, nullptr},
    {92, 16, 402, 286, 100, 10, 107, 1, N, N, N, N, 1, N, 0, 0, "Peak: 0  Mean: 0"},
    {88, 16, 355, 299, 170, 10, 107, 1, N, N, N, N, 1, N, 0, 0, "Shadows: 0%   Midtones: 0%   Highlights: 0%"},
    {72, 7, 358, 237, 128, 8, 107, 2, N, N, 0, 0, 1, N, 0, 0, "Show Blown Highlights"},
    {39, 7, 358, 245, 28, 13, 107, 2, N, N, 0, 0, 1, N, 0, 1, "B/W"},
    {66, 10, 357, 262, 18, 18, 107, 2, 0, 0xFFFFFF, 0x808080, N, 1, N, 0, 0, nullptr},
    {218, 16, 482, 262, 35, 20, 107, 2, N, N, N, N, 1, N, 0, 0, "x: 0\ny: 0"},
    {81, 12, 409, 234, 70, 200, 107, 3, N, N, 0, 0, 1, N, 0, 0, "Previous Settings\nDefault Settings\nLogged Settings"},
    {86, 12, 409, 262, 70, 200, 107, 3, N, N, 3, N, 1, N, 0, 0, nullptr},
    {77, 7, 358, 298, 55, 8, 107, 3, N, N, 1, 1, 1, N, 0, 0, "Histo Zoom"},
    {4, 7, 450, 298, 60, 8, 107, 3, N, N, 0, 0, 1, N, 0, 0, "Log Settings"},
    // bottom bar
    {58, 7, 3, 317, 45, 8, N, N, N, N, 1, N, 1, N, 1, 0, "&Preview"},
    {84, 16, 56, 317, 60, 10, N, N, N, N, N, N, 1, N, 1, 0, ""},
    {38, 12, 132, 315, 65, 200, N, N, N, N, 0, N, 1, N, 1, 0, nullptr},
    {37, 7, 200, 317, 37, 8, N, N, N, N, 0, N, 1, N, 1, 0, "&Multi"},
    {87, 12, 304, 315, 33, 200, N, N, N, N, 26, N, 1, N, 1, 0, nullptr},
    {203, 20, 4, 3, 351, 304, N, N, N, N, N, N, 1, N, 0, 0, nullptr},
    {80, 6, 409, 314, 15, 15, N, N, N, N, N, N, 1, N, 1, 0, "&?"},
    {255, 6, 478, 314, 40, 15, N, N, N, N, N, N, 1, N, 1, 0, "OK"},
};

// Compares straight after Build, before a start, a mode layout or a language load has changed
// anything. Those steps move sheets, rewrite texts and fit the radii, so calling one of them here
// would break many rows.
TEST_F(LumacraftTableTest, RowsOfEverySheetAsTheTableLists) {
  Build();
  for (const RowCase& c : kRows) {
    // The EXPECT checks do not stop the loop, so the trace adds the control number to each failure
    // message; without it the failing row could not be told.
    SCOPED_TRACE(c.ctl);
    const ControlRecord& r = LcRec(c.ctl);
    EXPECT_EQ(int32_t(r.controlClass), c.cls);
    EXPECT_EQ(GetControlPosition(c.ctl, 0), c.x);
    EXPECT_EQ(GetControlPosition(c.ctl, 1), c.y);
    EXPECT_EQ(GetControlPosition(c.ctl, 2), c.w);
    // The && binds before the ?:, so 8 replaces the row's height just for sliders on a themed
    // system. Other classes keep the height written in the row.
    EXPECT_EQ(GetControlPosition(c.ctl, 3), c.cls == ClassSlider && TallSliders() ? 8 : c.h);
    EXPECT_EQ(r.owner, c.owner);
    EXPECT_EQ(r.sheet, c.sheet);
    if (c.owner >= 0) { EXPECT_EQ(GetControlHomeTab(c.ctl, 0), c.owner); }
    // One bound other than N is enough to have both compared, so a range with a genuine -1 at one
    // end is still checked.
    if (c.minimum != N || c.maximum != N) {
      EXPECT_EQ(r.minimum, c.minimum);
      EXPECT_EQ(r.maximum, c.maximum);
    }
    if (c.value != N) { EXPECT_EQ(GetControlValue(c.ctl), c.value); }
    // Compared without a skip: the mode list, control 0, holds 5 but has N as its default, so
    // GetControlDefault has to answer -1 for it.
    EXPECT_EQ(GetControlDefault(c.ctl), c.defaultValue);
    EXPECT_EQ(r.divisor, c.divisor);
    if (c.editWidth != N) { EXPECT_EQ(r.editWidth, c.editWidth); }
    // Hidden by the table, or on a sheet that is not shown.
    const bool shown = (r.state & kStateVisible) && (r.owner < 0 || GetControlValue(r.owner) == r.sheet);
    // Example: control 29 sits on sheet 1 of tab 106, whose value is 0, so it counts as hidden
    // whatever its own flag says. Control 143 is on the open sheet 0 of tab 105, so its 0 can come
    // just from a cleared visible flag.
    EXPECT_EQ(shown, c.visible != 0);
    EXPECT_EQ(r.scriptable != 0, c.scriptable != 0);
    if (c.text) { EXPECT_STREQ(r.text, c.text); }
  }
}

TEST_F(LumacraftTableTest, WholeTableRules) {
  Build();
  // A set, so a control number found in several rows counts once. Rows with class 0 create nothing
  // and are left out.
  std::set<int32_t> created;
  for (int32_t i = 0; i < kLcControlRowCount; ++i)
    if (kLcControlRows[i].controlClass) created.insert(kLcControlRows[i].ctl);
  // Adding or removing a control changes this number, so it has to be updated together with the
  // table.
  EXPECT_EQ(created.size(), 118u);
  for (int32_t ctl : created) {
    SCOPED_TRACE(ctl);
    const ControlRecord& r = LcRec(ctl);
    EXPECT_EQ(r.created, 1);
    // Every control bound to a sheet has that binding as its home.
    if (r.owner >= 0) {
      // The home is what a mode layout goes back to after moving a control to another sheet. If it
      // differed from the binding made by Build, leaving such a mode would put the control on the
      // wrong sheet.
      EXPECT_EQ(GetControlHomeTab(ctl, 0), r.owner);
      EXPECT_EQ(GetControlHomeTab(ctl, 1), r.sheet);
    }
  }
  // Hover events on all but the Info sheet's and the picture.
  for (int32_t ctl : {72, 39, 66, 67, 57, 218, 197, 203}) EXPECT_EQ(LcRec(ctl).properties & 0x200, 0u) << ctl;
  // The 0x200 bit also decides which controls BothLanguagesCarryEveryId examines for help texts,
  // so setting it on a new control brings that control under the help rules.
  for (int32_t ctl : {0, 24, 63, 105, 107, 129, 255}) EXPECT_NE(LcRec(ctl).properties & 0x200, 0u) << ctl;
  // The mask covers two bits, 0x200 and 0x800. Comparing with the whole mask demands both, where a
  // test against zero would pass with either one.
  EXPECT_EQ(LcRec(251).properties & 0xA00, 0xA00u);
  EXPECT_EQ(LcRec(94).properties & 0xA00, 0xA00u);
  EXPECT_NE(LcRec(82).properties & 0x400, 0u);
  for (int32_t ctl : {14, 15, 16, 5, 18}) {
    EXPECT_NE(LcRec(ctl).style & 0x1000, 0u) << ctl;     // push-like
    EXPECT_NE(LcRec(ctl).exStyle & 0x20000, 0u) << ctl;  // static edge
  }
  // Actions: OK, Cancel, the combo boxes that render, the switches that do not.
  EXPECT_EQ(LcRec(255).action, 2);
  EXPECT_EQ(LcRec(254).action, 1);
  for (int32_t ctl : {0, 35, 22, 130, 19, 2, 30, 38, 37, 87}) EXPECT_EQ(LcRec(ctl).action, 3) << ctl;
  for (int32_t ctl : {48, 59, 94, 3, 77, 4}) EXPECT_EQ(LcRec(ctl).action, 0) << ctl;
  // Pictures, colours, the page step of Size, the reserved controls.
  EXPECT_STREQ(LcRec(199).imageName, "hand_on.bmp");
  EXPECT_STREQ(LcRec(200).imageName, "cross_grey.bmp");
  EXPECT_STREQ(LcRec(201).imageName, "eyedropper_grey.bmp");
  EXPECT_STREQ(LcRec(202).imageName, "splitdrag_off.bmp");
  EXPECT_STREQ(LcRec(17).imageName, "buttonmenu_simple2.bmp");
  // The row test checks the same grey as these controls' value; the painted background is a
  // separate field and has to start out equal to it.
  for (int32_t ctl : {36, 56, 66}) EXPECT_EQ(LcRec(ctl).backgroundColour, COLORREF(0x808080)) << ctl;
  EXPECT_EQ(LcRec(69).backgroundColour, COLORREF(0xFFFFFF));
  // With the divisor of 100 that control 60 has, one page step moves the displayed size by 1.00.
  EXPECT_EQ(LcRec(60).pageStep, 100);
  EXPECT_EQ(LcRec(248).state & kStateVisible, 0);
  // A fragment is enough here, so the rest of this long text can be reworded without touching the
  // test.
  EXPECT_NE(std::strstr(LcRec(69).text, "If you know Lumacraft very well"), nullptr);
  EXPECT_STREQ(gContext.filterTexts[2], "Lumacraft 2.13");
  for (int32_t i = 3; i <= 6; ++i) EXPECT_EQ(gContext.savedIntegers[i], 0);
}

// The override has to come before Build, which sets the control's state and text from the count.
// The second round starts with German loaded from the first, so its English text also shows that
// Build writes the text anew.
TEST_F(LumacraftTableTest, MultiCpuOffFollowsTheProcessorCount) {
  for (int32_t cpus : {1, 6}) {
    SCOPED_TRACE(cpus);
    SetCpuCountOverride(cpus);
    Build();
    EXPECT_EQ(LcRec(219).state, cpus == 1 ? 1 : 3);
    EXPECT_STREQ(LcRec(219).text, cpus == 1 ? "Multi-CPU Off (1 CPU)" : "Multi-CPU Off (6 CPUs)");
    LumacraftLoadLanguage(kLanguageGerman);
    // Loading a language replaces the control texts, so the count and the choice between CPU and
    // CPUs have to be put together again in the new language.
    EXPECT_STREQ(LcRec(219).text, cpus == 1 ? "Multi-CPU Aus (1 CPU)" : "Multi-CPU Aus (6 CPUs)");
  }
}

// The value goes into the mode list, previous is the mode handed over as the one being left, and
// mode is what the list should hold afterwards. The sets are samples: a control in neither of them
// is not checked.
struct ModeCase {
  int32_t value, previous, mode;
  const char* topCaption;
  const char* maskCaption;  // null: the mask tab is hidden
  std::set<int32_t> shown, hidden;
};

// The layout of each mode: the groups of M/0, the Pro sliders, the captions.
TEST_F(LumacraftTableTest, EveryModeShowsItsGroups) {
  Build();
  gContext.hostImageWidth = 400, gContext.hostImageHeight = 300;
  ASSERT_EQ(LumacraftStartDialog(&gContext), 0);
  LumacraftLoadLanguage(kLanguageEnglish);  // the captions come from the long texts
  // Items 3 and 7 of the mode list are separator lines, and the layout steps past them in the
  // direction of travel. Value 3 coming from 2 ends at 4, but coming from 4 it ends at 2; value 7
  // gives 8 from 6 and 6 from 8.
  const ModeCase cases[] = {
      {0, 5, 0, "Image", nullptr, {24, 27}, {23, 20, 21, 105, 14, 130, 63, 74}},
      {1, 0, 1, "Shadows\nHighlights", "Auto Mask", {130, 131, 132, 134, 14, 105}, {23, 20, 135, 63, 74, 133}},
      {2, 1, 2, "Spots", "Spot Mask", {63, 60, 61, 64, 62, 17, 18}, {65, 130, 74, 23}},
      {3, 2, 4, "Image", nullptr, {23, 20, 21}, {105, 63}},
      {3, 4, 2, "Spots", "Spot Mask", {63}, {23}},
      {5, 2, 5, "Shadows\nS-Color\nHighlights\nH-Color", "Auto Mask\nFine-Tune", {130, 135, 23, 20, 21}, {63, 74}},
      {6, 5, 6, "Spots\nS-Color\nBack\nB-Color", "Spot Mask\nReflection", {63, 65, 23}, {130, 74}},
      {7, 6, 8, "Colors", "Color Mask", {74, 30, 73, 76, 70, 71}, {63, 130, 23}},
      {7, 8, 6, "Spots\nS-Color\nBack\nB-Color", "Spot Mask\nReflection", {65}, {74}},
      {9, 8, 9, "C-Color", "Color Mask", {74, 23, 20}, {63}},
      {10, 9, 10, "Color\nC-Color\nBack\nB-Color", "Color Mask", {74, 23}, {63, 130}},
  };
  for (const ModeCase& c : cases) {
    // Values 3 and 7 occur twice, so the trace joins both numbers: value 3 from mode 4 reads 304.
    SCOPED_TRACE(c.value * 100 + c.previous);
    // The layout takes the new mode from the combo box and is passed just the old one, so the box
    // has to be set before the call.
    SetControlValue(kLcMode, c.value);
    ASSERT_EQ(LumacraftApplyModeLayout(c.previous), 1);
    EXPECT_EQ(GetControlValue(kLcMode), c.mode);
    EXPECT_STREQ(LcRec(kLcTopTab).text, c.topCaption);
    EXPECT_EQ((LcRec(kLcMaskTab).state & kStateVisible) != 0, c.maskCaption != nullptr);
    if (c.maskCaption) { EXPECT_STREQ(LcRec(kLcMaskTab).text, c.maskCaption); }
    // Reads the visible flag alone. Unlike the row test, it accepts a control whose sheet is not
    // the open one.
    for (int32_t ctl : c.shown) EXPECT_NE(LcRec(ctl).state & kStateVisible, 0) << "shown " << ctl;
    for (int32_t ctl : c.hidden) EXPECT_EQ(LcRec(ctl).state & kStateVisible, 0) << "hidden " << ctl;
  }
  // Mode 1 trades sheets 1 and 2 of the top tab and puts the saturation beside Brightness.
  SetControlValue(kLcMode, 1);
  LumacraftApplyModeLayout(0);
  // The home sheets are 2 for control 44, 1 for 34 and 26, and 3 for 46. Mode 1 has two top tabs,
  // Shadows and Highlights, so the second group, 44 and 46, has to move to sheet 1, while 26 goes
  // to sheet 0 beside control 24.
  EXPECT_EQ(LcRec(44).sheet, 1);
  EXPECT_EQ(LcRec(34).sheet, 2);
  EXPECT_EQ(LcRec(26).sheet, 0);
  EXPECT_EQ(LcRec(46).sheet, 1);
  EXPECT_STREQ(LcRec(26).text, "Saturation");
  EXPECT_EQ(GetControlValue(kLcMaskMethod), 4);
  // Mode 9 trades sheets 0 and 1; going back restores the home sheets.
  SetControlValue(kLcMode, 9);
  LumacraftApplyModeLayout(8);
  // Mode 9 has a single top caption, C-Color, so the colour controls have to be on sheet 0;
  // Brightness trades places with them and goes to sheet 1.
  EXPECT_EQ(LcRec(34).sheet, 0);
  EXPECT_EQ(LcRec(24).sheet, 1);
  SetControlValue(kLcMode, 5);
  LumacraftApplyModeLayout(9);
  for (int32_t ctl : {24, 34, 44, 54, 26, 46})
    EXPECT_EQ(LcRec(ctl).sheet, GetControlHomeTab(ctl, 1)) << ctl;
  EXPECT_EQ(LcRec(26).sheet, 1);
  EXPECT_STREQ(LcRec(26).text, "");
  // Low Contrast swaps Anti-Halo for Shadow Shift.
  SetControlValue(kLcImageType, 1);
  // The mode stays 5 and is also passed as the previous one: a change of image type needs the
  // layout applied again even when the mode does not change.
  LumacraftApplyModeLayout(5);
  EXPECT_NE(LcRec(133).state & kStateVisible, 0);
  EXPECT_EQ(LcRec(132).state & kStateVisible, 0);
}

TEST_F(LumacraftTableTest, StartCreatesTheArraysAndFitsTheRadii) {
  Build();
  gContext.hostImageWidth = 801, gContext.hostImageHeight = 203;  // a quarter of 202 is 50
  ASSERT_EQ(LumacraftStartDialog(&gContext), 0);
  // The radii count in tenths of a pixel, so 50 pixels become 500. The table's own maximum for
  // this control is 1000.
  EXPECT_EQ(LcRec(1).maximum, 500);
  EXPECT_EQ(LcRec(21).minimum, 80);
  EXPECT_EQ(LcRec(41).maximum, 500);
  EXPECT_EQ(LcRec(70).maximum, 500);
  EXPECT_EQ(GetArrayDim(kLcUndo, 0), 257);
  EXPECT_EQ(GetArrayDim(kLcUndo, 1), 2);
  EXPECT_EQ(GetArrayDim(kLcCacheKey, 0), 16);
  EXPECT_EQ(GetArrayDim(kLcColourTable, 0), 6);
  EXPECT_EQ(GetArrayDim(kLcColourTable, 1), 4);
  // An ASSERT, because the loop below reads the first spot's values and has nothing to read
  // without one.
  ASSERT_EQ(GetArrayDim(kLcSpots, 1), 1);
  // The first spot sits in the middle of the image, rounded down: 801 / 2 is 400 and 203 / 2 is
  // 101. The 2000 and 255 equal the table's starting Size and Intensity.
  const int32_t spot[8] = {400, 101, 2000, 0, 0, 255, 0, 0};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(GetArrayValue(kLcSpots, i, 0, 0), spot[i]) << i;
  // A 1 x 1 image: no quarter side, the radii run to 500 pixels.
  gContext.hostImageWidth = gContext.hostImageHeight = 1;
  LumacraftStartDialog(&gContext);
  // The first start in this test left 500 here, so 5000 also shows that each start fits the
  // maximum afresh instead of narrowing the one already there.
  EXPECT_EQ(LcRec(1).maximum, 5000);
}

TEST_F(LumacraftTableTest, HelpRowsByControlAndMode) {
  Build();
  LumacraftLoadLanguage(kLanguageEnglish);
  // A help row is not the control number: control 22 uses row 42. Twin controls such as 24 and 44
  // share a row, while 36 has row 36 in mode 9 and row 56 in mode 5. Tab 105 has none in mode 0,
  // where it is hidden, hence -1.
  struct HelpCase {
    int32_t ctl, mode, row;
  } cases[] = {
      {75, 5, 0},    {142, 5, 132}, {22, 1, 42},   {24, 5, 44},  {44, 5, 44},   {31, 5, 53},  {51, 5, 53},
      {35, 5, 55},   {36, 9, 36},   {36, 5, 56},   {91, 5, 90},  {69, 5, 101},  {105, 1, 219}, {105, 2, 209},
      {105, 9, 210}, {106, 0, 218}, {106, 10, 222}, {74, 8, 213}, {19, 5, 212},  {219, 5, 239}, {88, 5, 94},
      {63, 2, 63},   {105, 0, -1},  {7, 0, -1},
  };
  for (const HelpCase& c : cases) EXPECT_EQ(LumacraftHelpRow(c.ctl, c.mode), c.row) << c.ctl << " in mode " << c.mode;
  // For control 7 the row also follows the chosen mask method, so the combo box has to be set
  // before the question is asked.
  SetControlValue(kLcMaskMethod, 1);
  EXPECT_EQ(LumacraftHelpRow(7, 6), 19);
  // A row without text gives text 256.
  SetControlValue(kLcMode, 0);
  // LumacraftHelpText takes no mode, so the mode list is set to 0 first. Control 105 then gets row
  // -1, the case that falls back to the default text.
  EXPECT_STREQ(LumacraftHelpText(105), "No description available ...");
  EXPECT_STREQ(LumacraftHelpText(24), LumacraftLongText(44));
}

// Both languages carry the same ids; every hovered control has help written as
// a sentence and translated; captions and messages exist in both.
TEST_F(LumacraftTableTest, BothLanguagesCarryEveryId) {
  Build();
  for (int32_t kind : {LanguageControls, LanguageLongTexts, LanguageShortTexts}) {
    const NvTextTable& en = kLcBuiltinTexts[0][kind];
    const NvTextTable& de = kLcBuiltinTexts[1][kind];
    // Equal counts are asserted first because the loop below uses one index for both tables. It
    // then expects the same id at each position, so entries have to be kept in the same order in
    // both languages.
    ASSERT_EQ(en.count, de.count) << kind;
    for (int32_t i = 0; i < en.count; ++i) EXPECT_EQ(en.entries[i].id, de.entries[i].id) << kind;
  }
  // Modes 3 and 7 are missing because they are the separators of the mode list.
  for (int32_t mode : {0, 1, 2, 4, 5, 6, 8, 9, 10})
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
      if (!LcRec(ctl).created || !(LcRec(ctl).properties & 0x200) || ctl == 251) continue;
      const int32_t row = LumacraftHelpRow(ctl, mode);
      if (row < 0) continue;
      for (int32_t language : {0, 1}) {
        const NvTextEntry* e = LcText(language, LanguageLongTexts, row);
        // An ASSERT, since the next check reads through the pointer; the message names the row,
        // the control and the mode that asked for it.
        ASSERT_NE(e, nullptr) << "no help row " << row << " for " << ctl << " in mode " << mode;
        EXPECT_EQ(e->text[std::strlen(e->text) - 1], '.') << row;
      }
      // Identical texts in both languages are taken as a help row that was never translated.
      EXPECT_STRNE(LcText(0, LanguageLongTexts, row)->text, LcText(1, LanguageLongTexts, row)->text) << row;
    }
  EXPECT_STREQ(LcText(0, LanguageLongTexts, 256)->text, "No description available ...");
  EXPECT_STREQ(LcText(0, LanguageShortTexts, 158)->text, "Show Blown Highlights");
  EXPECT_STREQ(LcText(1, LanguageControls, 5)->text, "L");
  // The German dialog: labels, lists and the mode list.
  LumacraftLoadLanguage(kLanguageGerman);
  // The byte F6 is the o with two dots in the Windows Western code page. The hex escape ends at
  // the s, which is no hex digit; a letter from a to f there would have been read as part of the
  // number.
  EXPECT_STREQ(LcRec(60).text, "Gr\xf6sse");
  EXPECT_STREQ(LcRec(129).text, "Verblassen");
  EXPECT_STREQ(LcRec(38).text, "Split View Aus\n------------------------------\nRechts\nLinks\nUnten\nOben");
  // The first item is 19 characters long, so this compares just that item and leaves the rest of
  // the list open.
  EXPECT_EQ(std::string(LcRec(0).text).substr(0, 19), "Helligkeit/Kontrast");
  EXPECT_EQ(LumacraftCurrentLanguage(), kLanguageGerman);
  EXPECT_EQ(GetControlValue(kLcLanguageCombo), kLanguageGerman);
  LumacraftLoadLanguage(kLanguageEnglish);
  // The table creates this label as &Multi. After a language load the text comes from the
  // language's own table, which has no ampersand.
  EXPECT_STREQ(LcRec(37).text, "Multi");
}

#if VM_PLUGIN_BUILD
// A cloaked start: the first BeforeRender hides the progress bars, gives the
// preview its size (no dialog settings file: 340 x 262), leaves the banded pass
// and confirms the dialog; the next BeforeRender is an ordinary one.
TEST_F(LumacraftTableTest, FirstBeforeRenderCompletesACloakedStart) {
  Build();
  // Both flags are set by hand to stand for a cloaked start in the middle of a banded pass. The
  // call has to clear the two of them, as the checks below expect.
  gContext.bandedFlag = 1;
  gLumacraftCloakStart = 1;
  EXPECT_EQ(LumacraftBeforeRender(&gContext), 1);
  EXPECT_EQ(gLumacraftCloakStart, 0);
  // The whole state is compared with 0, not just the visible bit, so no other flag may remain on
  // the progress bars.
  for (int32_t ctl : {248, 250}) EXPECT_EQ(LcRec(ctl).state, 0) << ctl;
  EXPECT_EQ(GetControlPosition(251, 0), 5);
  EXPECT_EQ(GetControlPosition(251, 1), 24);
  EXPECT_EQ(GetControlPosition(251, 2), 340);
  EXPECT_EQ(GetControlPosition(251, 3), 262);
  EXPECT_EQ(gContext.bandedFlag, 0);
  // The return value tells the two cases apart: 1 while the cloaked start is being completed, 0
  // once its flag is cleared and the render goes on as usual.
  EXPECT_EQ(LumacraftBeforeRender(&gContext), 0);
}
#endif

}  // namespace
