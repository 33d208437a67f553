// Tintvane's control table and effect groups as TintvaneBuildControls leaves
// them (no dialog window): rows of every sheet by value, whole-table
// invariants, the system-dependent rules, group pages and lending, active
// flags and resets, and the texts of both languages per id.
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/Language.h"
#include "framework/Skins.h"
#include "framework/Threads.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/tests/TvSupport.h"

#include <cstring>
#include <set>
#include <string>

namespace {

// Fixture for the tests of the built table. SetUp installs Tintvane's entry points, but building
// is left to each test, because the processor, theme and Windows version overrides have to be in
// place before the controls are created.
class TintvaneTableTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // The shared Noirvane code finds this product's tables and file names through the installed
    // entry points, so this has to come before Build.
    SetProductEntryPoints(TintvaneEntryPoints());
    gContext.queryFlag = 1;
  }
  // Runs even when an ASSERT ended the test in the middle of a loop, so an override set there does
  // not reach the next test. A processor count or version of 0 means the machine's own answer.
  void TearDown() override {
    SetCpuCountOverride(0);
    ForgetThemesAnswer();
    SetWindowsVersionOverride(0);
    for (int32_t slot : {kNvLongTextArray, kNvShortTextArray, kNvScratchArray, kNvCurveArray, kNvSelectiveArray,
                         kNvHueRangeArray, kNvPreviewSetArray, kNvUndoArray})
      FreeArray(slot);
    FrameworkTest::TearDown();
  }
  // Returns void because ASSERT_EQ needs a void function. A failed ASSERT here leaves Build only,
  // not the calling test, and the working arrays are then not created. The tests that set curve or
  // selective values need those arrays.
  void Build() {
    ASSERT_EQ(TintvaneBuildControls(&gContext), 1);
    NoirvaneCreateWorkingArrays();
  }
};

// One expected record. A negative x leaves position and size uncompared, and a w or h of -1 leaves
// out that size alone. With owner -1 the sheet is not compared, and the exponent counts for
// sliders only. Control 20, for example, is expected on sheet 0 of list 352 at 405, 171, with a
// range of -300 to 300, divisor 100 and exponent 100.
struct RowCase {
  int32_t ctl, cls, x, y, w, h, owner, sheet, minimum, maximum, value, defaultValue, divisor, exponent, action;
  int32_t visible, scriptable;
  const char* text;  // as created, items separated by line feeds; null: not compared
};

// A few rows of every region and sheet; slider heights and sheet-list widths as
// the themes of Vista and later leave them (adjusted below).
const RowCase kRows[] = {
    // top bar
    {357, 30, 5, 6, 130, 13, -1, -1, 0, 255, 0, -1, 1, 100, 0, 1, 0, "Preset\nShow\nDisable\nHelp"},
    {341, 19, 288, 6, 13, 12, -1, -1, 0, 255, 1, -1, 1, 100, 3, 1, 0, ""},
    {294, 19, 352, 5, 13, 12, -1, -1, 0, 255, 0, -1, 1, 100, 3, 1, 0, ""},
    {0, 12, 405, 4, 70, 323, -1, -1, -1, 65535, 3, -1, 1, 100, 3, 1, 1,
     "Easy Mode\nQuick Edit Mode\nPhotography Mode\nAdvanced Mode"},
    {324, 6, 515, 3, 11, 15, -1, -1, 0, 1, 0, -1, 1, 100, 0, 1, 0, "6"},
    // Photography-mode combos and links
    {173, 12, 403, 72, 60, 400, -1, -1, -1, 65535, 0, 0, 1, 100, 3, 0, 1, nullptr},
    {182, 12, 464, 72, 35, 400, -1, -1, -1, 65535, 0, 0, 1, 100, 3, 0, 1, nullptr},
    {200, 16, 503, 202, 25, 10, -1, -1, 0, 255, 0, -1, 1, 100, 3, 0, 1, "More..."},
    // tab 310 and the Preset sheet
    {310, 27, 353, 20, 174, 192, -1, -1, 0, 255, 0, -1, 1, 100, 0, 1, 0, "Preset\nMain\nSelect\nFX1\nFX2\nMask"},
    {313, 19, 356, 38, 11, 11, 310, 0, 0, 255, 289, -1, 1, 100, 3, 1, 0, ""},
    {124, 29, 357, 53, 165, 155, 310, 0, -1, 65535, -1, -1, 1, 100, 3, 1, 0, ""},
    {351, 7, 460, 39, 50, 8, 310, 0, 0, 2, 0, -1, 1, 100, 0, 1, 0, "Combine"},
    // Main sheet
    {352, 28, 373, 39, 145, 14, 310, 1, -1, 65535, 0, -1, 1, 100, 0, 1, 0, "     Tone\n     Color\n     RGB\n Saturation"},
    {20, 1, 405, 171, 94, 8, 352, 0, -300, 300, 0, 0, 100, 100, 3, 1, 1, "Brightness"},
    {38, 7, 358, 99, 35, 10, 352, 0, 0, 2, 0, 0, 1, 100, 3, 1, 1, "Sat Fix"},
    {131, 10, 364, 120, 20, 20, 348, 1, 0, 2, 0xFF8000, -1, 1, 100, 3, 1, 1, ""},
    {262, 1, 405, 201, 94, 8, 370, 2, -127, 128, 0, 0, 1, 100, 3, 1, 1, "Amplify"},
    {168, 12, 356, 109, 37, 200, 352, 3, -1, 65535, 0, 0, 1, 100, 3, 1, 1, nullptr},
    // Select sheet
    {142, 1, 405, 52, 94, 8, 353, 0, -100, 100, 0, 0, 1, 100, 3, 1, 0, "Red    "},
    {111, 1, 405, 52, 94, 8, 353, 2, -128, 128, 0, 0, 1, 100, 3, 1, 0, "Red    "},
    {109, 1, 405, 124, 94, 8, 353, 3, -100, 100, 0, 0, 1, 100, 3, 1, 0, "Gray    "},
    {64, 1, 405, 109, 94, 8, 310, 2, 0, 100, 50, 50, 1, 100, 3, 0, 0, "Tolerance"},
    {226, 10, 395, 124, 8, 8, 310, 2, 0, 0xFFFFFF, 0x808080, -1, 1, 100, 3, 1, 0, ""},
    {40, 1, 405, 161, 94, 8, 310, 2, -50, 50, 0, 0, 1, 100, 3, 1, 1, "Tolerance"},
    // FX1 sheet
    {132, 1, 405, 62, 92, 8, 354, 0, -100, 100, 0, 0, 1, 200, 3, 1, 1, "Cool/Warm"},
    {209, 9, 357, 132, 166, 53, 354, 0, 0, 1, 0, -1, 1, 100, 0, 1, 0, "Polarizer"},
    {293, 1, 405, 134, 92, 8, 354, 1, -128, 128, 0, 0, 1, 100, 3, 0, 1, "Blue Sat."},
    {137, 10, 437, 167, 14, 14, 354, 2, 0, 2, 0xFF8000, -1, 1, 100, 3, 0, 1, ""},
    {234, 1, 405, 134, 94, 8, 354, 3, 0, 100, 0, 0, 1, 100, 3, 1, 1, "Elliptical"},
    // FX2 sheet
    {31, 1, 405, 62, 94, 8, 355, 0, 1, 100, 25, 25, 1, 100, 3, 1, 1, "Radius"},
    {95, 1, 405, 172, 92, 8, 355, 1, -100, 100, -100, -100, 1, 100, 3, 1, 1, "Shape"},
    {71, 1, 405, 127, 92, 8, 355, 2, 0, 40, 0, 0, 10, 100, 3, 1, 1, "Size"},
    {273, 1, 405, 158, 92, 8, 355, 3, 10, 1280, 160, 160, 10, 310, 3, 1, 1, "Size"},
    {279, 15, 405, 191, 30, 10, 355, 3, 0, 255, 0, -1, 1, 100, 0, 1, 1, "0"},
    // Mask sheet
    {350, 1, 405, 104, -1, -1, 356, 0, 1, 500, 50, 50, 1, 300, 0, 1, 0, "Size"},
    {378, 28, 405, 144, 93, 14, 356, 0, -1, 65535, 0, 0, 1, 100, 3, 1, 0, " Off\n  +1\n  +2\n  +3\n  +4\n  +5"},
    {1, 12, 405, 51, 50, 400, 356, 1, -1, 65535, 0, 0, 1, 100, 3, 1, 1, nullptr},
    {85, 1, 405, 110, 92, 8, 356, 1, 0, 255, 0, 0, 1, 100, 3, 0, 1, "Shadows"},
    {101, 1, 405, 52, -1, -1, 356, 2, -100, 100, 0, 0, 1, 100, 3, 1, 1, "Main Intensity"},
    // lower tab and bottom bar
    {311, 27, 353, 217, 174, 93, -1, -1, 0, 255, 0, -1, 1, 100, 0, 1, 0, "Help\nNav\nHisto\nInfo\nPrefs"},
    {312, 12, 357, 293, 40, 200, 311, 2, -1, 65535, 9, 9, 1, 100, 0, 1, 0, nullptr},
    {381, 12, 405, 262, 70, 200, 311, 4, -1, 65535, 3, -1, 1, 100, 0, 1, 0, nullptr},
    {129, 12, 304, 315, 33, 200, -1, -1, -1, 65535, 26, 26, 1, 100, 3, 1, 1, nullptr},
    {399, 6, 472, 313, 40, 15, -1, -1, 0, 1, 0, -1, 1, 100, 2, 1, 0, "OK"},
    {374, 7, -1, -1, -1, -1, -1, -1, 0, 2, 1, -1, 1, 100, 3, 0, 0, ""},
};

// Uses no override: the table holds the themed look of Vista and later, and the expected values
// are adapted to the look of the machine the test runs on.
TEST_F(TintvaneTableTest, RowsOfEverySheetAsCreated) {
  Build();
  EXPECT_STREQ(gContext.filterTexts[2], "Tintvane 1.13");
  const bool themes = AreThemesActive() != 0;
  for (const RowCase& c : kRows) {
    SCOPED_TRACE(c.ctl);
    const ControlRecord& r = TvRec(c.ctl);
    // An ASSERT, since the fields of a record that was not created would only add a row of
    // follow-up failures.
    ASSERT_TRUE(r.created);
    EXPECT_EQ(int32_t(r.controlClass), c.cls);
    int32_t y = c.y, w = c.w, h = c.h;
    // Without themes control 357 is one unit higher up and one taller: y 5 and height 14 instead
    // of 6 and 13, so its lower edge stays at 19.
    if (!themes && c.ctl == 357) y = 5, h = 14;
    // The test for h > 0 keeps the -1 of sliders 350 and 101 as "not compared"; without it they
    // would be checked against 7.
    if (!TvVistaThemes() && c.cls == ClassSlider && h > 0) h = 7;
    // Sheet lists are two units wider outside the Vista look, so 352 is expected at 147 instead of
    // 145.
    if (!TvVistaThemes() && c.cls == ClassSheetList) w += 2;
    if (c.x >= 0) {
      EXPECT_EQ(r.x, c.x);
      EXPECT_EQ(r.y, y);
      if (w > 0) { EXPECT_EQ(r.width, w); }
      if (h > 0) { EXPECT_EQ(r.height, h); }
    }
    EXPECT_EQ(r.owner, c.owner);
    // An unowned control has no sheet to speak of; its -1 in the table is a filler and is not
    // compared.
    if (c.owner >= 0) { EXPECT_EQ(r.sheet, c.sheet); }
    EXPECT_EQ(r.minimum, c.minimum);
    EXPECT_EQ(r.maximum, c.maximum);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.defaultValue, c.defaultValue);
    EXPECT_EQ(r.divisor, c.divisor);
    // The response exponent and the size of the edit field are compared for sliders alone. The 18
    // by 9 edit field is the same for all sliders in the table, so it has no column.
    if (c.cls == ClassSlider) {
      EXPECT_EQ(r.responseExponent, c.exponent);
      EXPECT_EQ(r.editWidth, 18);
      EXPECT_EQ(r.editHeight, 9);
    }
    EXPECT_EQ(r.action, c.action);
    // Bit 0 of the state is visibility. The other bits are masked out here because some depend on
    // the system, as for control 329.
    EXPECT_EQ(r.state & 1, c.visible);
    EXPECT_EQ(r.scriptable != 0, c.scriptable != 0);
    if (c.text) { EXPECT_STREQ(r.text, c.text); }
  }
  // Colours, anchors, pictures and labels the rows carry besides.
  EXPECT_EQ(TvRec(128).backgroundColour, COLORREF(0x0080FF));
  // A COLORREF keeps red in the low byte and blue in the third: 0x0000FF is pure red, the 0x0080FF
  // above is red 255 with green 128, and 0xFF0000 below is pure blue.
  EXPECT_EQ(TvRec(219).backgroundColour, COLORREF(0x0000FF));
  // The background is separate from the control's value, which kRows expects to be 0x808080.
  EXPECT_EQ(TvRec(226).backgroundColour, COLORREF(0xAAAAAA));
  EXPECT_EQ(TvRec(189).textColour, COLORREF(0xFF0000));
  EXPECT_EQ(TvRec(128).exStyle & WS_EX_CLIENTEDGE, uint32_t(WS_EX_CLIENTEDGE));
  EXPECT_EQ(TvRec(219).exStyle & WS_EX_CLIENTEDGE, 0u);
  EXPECT_EQ(TvRec(100).properties, 0x1A00u);
  EXPECT_EQ(TvRec(332).properties, 0xA00u);
  // Masked, so just these three bits are required and the others may differ; the two lines above
  // compare the whole value.
  EXPECT_EQ(TvRec(395).properties & 0xE00u, 0xE00u);
  EXPECT_EQ(TvRec(207).properties, 0u);
  EXPECT_EQ(TvRec(233).properties, 0u);
  EXPECT_EQ(TvRec(170).style, 0x200003u);
  EXPECT_EQ(TvRec(174).style, 0x3u);
  EXPECT_EQ(TvRec(357).anchorFlags, uint32_t(AnchorLeft | AnchorTop));
  EXPECT_EQ(TvRec(141).anchorFlags, uint32_t(AnchorTop | AnchorCentreX));
  EXPECT_EQ(TvRec(124).anchorFlags, uint32_t(AnchorRight | AnchorTop | AnchorBottom));
  EXPECT_EQ(TvRec(339).anchorFlags, uint32_t(AnchorLeft | AnchorBottom));
  EXPECT_EQ(TvRec(39).anchorFlags, uint32_t(AnchorBottom | AnchorCentreX));
  EXPECT_EQ(TvRec(329).anchorFlags, uint32_t(AnchorRight | AnchorBottom));
  EXPECT_EQ(TvRec(19).anchorFlags, uint32_t(AnchorRight));
  EXPECT_STREQ(TvRec(340).imageName, "hand_on.bmp");
  EXPECT_STREQ(TvRec(341).imageName, "eyedropper2_off.bmp");
  EXPECT_STREQ(TvRec(343).imageName, "brush2_off.bmp");
  EXPECT_STREQ(TvRec(295).imageName, "redo_grey.bmp");
  EXPECT_STREQ(TvRec(331).imageName, "arrow_left.bmp");
  EXPECT_STREQ(TvRec(325).imageName, "arrow_up.bmp");
  EXPECT_STREQ(TvRec(0).labelText, "Mode");
  EXPECT_STREQ(TvRec(76).labelText, "Type");
  EXPECT_STREQ(TvRec(75).labelText, "Gradient");
  EXPECT_STREQ(TvRec(303).labelText, "Effect");
  // The Photography combos carry the categories once built.
  EXPECT_STREQ(TvRec(170).labelText, "Color Film");
  EXPECT_STREQ(TvRec(173).labelText, "Color Grad");
  EXPECT_STREQ(TvRec(181).labelText, "Frame");
  // Home records: the group controls and their page's own controls; not the sheet lists of sheet 1.
  EXPECT_EQ(TvRec(44).homeX, 405);
  EXPECT_EQ(TvRec(44).homeY, 159);
  // The home owner is the innermost sheet list, here 348, and not the list 352 or the tab 310
  // around it.
  EXPECT_EQ(TvRec(44).homeOwner, 348);
  EXPECT_EQ(TvRec(101).homeOwner, 356);
  EXPECT_EQ(TvRec(101).homeSheet, 2);
  // A homeX of 0 shows that no home was recorded: 352 stands at x 373 and 351 at 460, so a
  // recorded position could not be 0.
  EXPECT_EQ(TvRec(352).homeX, 0);
  EXPECT_EQ(TvRec(208).homeX, 0);
  EXPECT_EQ(TvRec(351).homeX, 0);  // the Preset sheet records none
}

// Walks the whole row table once, checking each row against the built records and counting
// classes, then compares the totals. Adding or removing a control means changing the totals and,
// where needed, the list of ids that are not created.
TEST_F(TintvaneTableTest, WholeTableInvariants) {
  Build();
  const std::set<int32_t> notCreated = {89, 165, 183, 201, 210, 296, 297, 298, 299, 300, 301, 302, 307, 308, 309,
                                        373, 380, 382, 383, 384, 385, 386, 387, 388, 389, 390, 391, 393, 396, 397};
  std::set<int32_t> seen;
  int32_t product = 0, counts[32] = {};
  for (int32_t i = 0; i < kTvControlRowCount; ++i) {
    const NvControlRow& row = kTvControlRows[i];
    SCOPED_TRACE(row.ctl);
    // These bounds are ASSERTs because the id is used as an index into the records further down.
    ASSERT_GE(row.ctl, 0);
    ASSERT_LT(row.ctl, kControlCount);
    EXPECT_TRUE(seen.insert(row.ctl).second) << "two rows for one control";
    // A row with class 0 only holds the place of its id: it takes part in the check for
    // duplicates, but nothing is created from it and it is not counted.
    if (!row.controlClass) continue;
    EXPECT_EQ(notCreated.count(row.ctl), 0u);
    EXPECT_TRUE(TvRec(row.ctl).created);
    // The class number is the index, so it has to stay below the 32 entries of counts.
    ++counts[row.controlClass];
    if (row.ctl < 310) ++product;
    // A bound control's owner is a tab or sheet list, and the sheet exists on it.
    if (row.owner >= 0) {
      // The class is read from the built records and not from the row table, so the owner's row
      // may stand before or after this one.
      const int32_t cls = GetControlClass(row.owner);
      EXPECT_TRUE(cls == ClassTab || cls == ClassSheetList) << row.owner;
      EXPECT_GE(row.sheet, 0);
      // The sheets of an owner are the lines of its text, one more than its line feeds. Tab 310
      // has five line feeds in "Preset" to "Mask", hence six sheets, and a row may name sheets 0
      // to 5.
      int32_t sheets = 1;
      for (const char* t = TvRec(row.owner).text; *t; ++t) sheets += *t == '\n';
      EXPECT_LT(row.sheet, sheets) << row.owner;
    }
    // Ids from 310 up are controls of the dialog itself and are not reachable from scripts.
    if (row.ctl >= 310) { EXPECT_EQ(TvRec(row.ctl).scriptable, 0); }
  }
  // Ids 0 to 309 are 310 controls; 15 of them are in notCreated (five single ids, 296 to 302 and
  // 307 to 309), which leaves 295.
  EXPECT_EQ(product, 295);
  EXPECT_EQ(counts[ClassSlider], 166);
  EXPECT_EQ(counts[ClassPushButton], 17);
  EXPECT_EQ(counts[ClassCheckBox], 39);
  EXPECT_EQ(counts[ClassGroupBox], 13);
  EXPECT_EQ(counts[ClassButton], 34);
  EXPECT_EQ(counts[ClassComboBox], 32);
  EXPECT_EQ(counts[ClassText], 25);
  EXPECT_EQ(counts[ClassCanvas], 27);
  EXPECT_EQ(counts[ClassTab], 3);
  EXPECT_EQ(counts[ClassSheetList], 8);
  // For 386 to 397 the created flag is left open; the loop above has still checked that no row
  // with a class names one of the listed ids.
  for (int32_t ctl : notCreated)
    if (ctl < 386 || ctl > 397) { EXPECT_FALSE(TvRec(ctl).created) << ctl; }
  // Scripting: the not-scriptable list and nothing else below 310.
  for (int32_t ctl : {60, 84, 90, 100, 102, 117, 124, 138, 141, 158, 160, 169, 202, 211, 226, 233, 240, 265, 278, 290, 294})
    EXPECT_EQ(TvRec(ctl).scriptable, 0) << ctl;
  // A sample of scriptable controls from different sheets, not the full rest of the ids below 310.
  for (int32_t ctl : {0, 1, 19, 40, 97, 101, 128, 168, 170, 279, 304}) EXPECT_NE(TvRec(ctl).scriptable, 0) << ctl;
  // The separator rows of the effect list are 38 hyphens.
  EXPECT_NE(std::strstr(TvRec(303).text, "\nSaturation\n--------------------------------------\nBrightness"), nullptr);
}

// Checks the group table against the built records, because lending, resets and active flags all
// address controls by group and rely on these pages and counts.
TEST_F(TintvaneTableTest, GroupTableInvariants) {
  Build();
  std::set<std::string> keys;
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
    SCOPED_TRACE(g);
    const NvEffectGroup& e = kTvEffectGroups[g];
    EXPECT_TRUE(keys.insert(e.key).second);
    EXPECT_LE(e.parameterCount, 19);
    // Sheet 0 of the tab is the Preset sheet. It has no group of its own and only borrows
    // controls, so a group's sheet runs from 1 to 5.
    EXPECT_EQ(e.tabSheet >= 1 && e.tabSheet <= 5, true);
    EXPECT_EQ(GetControlClass(e.pageControl), ClassSheetList);
    for (int32_t i = 0; i < e.parameterCount; ++i) {
      EXPECT_TRUE(TvRec(e.parameters[i]).created) << e.parameters[i];
      // Every group control lives on its group's page (97 and 40 on the Select sheet itself).
      const int32_t c = e.parameters[i];
      // Groups 7 to 10 share these two controls, so they cannot belong to the page of one group.
      if (c == 97 || c == 40) continue;
      // Where a group's page lies in a nested list, that inner list is the owner. Group 5 is
      // reached through sheet 2 of 352 and then sheet 2 of 370, and its slider 262 is owned by
      // 370.
      const int32_t owner = e.secondControl >= 0 ? e.secondControl : e.pageControl;
      const int32_t sheet = e.secondControl >= 0 ? e.secondSheet : e.pageSheet;
      EXPECT_EQ(TvRec(c).owner, owner) << c;
      EXPECT_EQ(TvRec(c).sheet, sheet) << c;
    }
  }
  EXPECT_EQ(kTvEffectGroups[25].parameterCount, 19);
  EXPECT_EQ(kTvPanelSizes[25], 19);
  EXPECT_STREQ(kTvEffectGroups[15].key, "gFX1ColorContrast");
  EXPECT_EQ(kTvEffectGroups[15].parameterCount, 0);
  EXPECT_STREQ(kTvEffectGroups[15].names[0], "");
  // Panel size and parameter count are independent: group 15 has a panel size of 3 but no
  // parameters. The lending test below therefore takes the smaller of the two.
  EXPECT_EQ(kTvPanelSizes[15], 3);
  EXPECT_STREQ(kTvEffectGroups[0].key, "gGenTone");
  EXPECT_STREQ(kTvEffectGroups[26].key, "gSelFade");
  // Index 1 is the German name. The h after \xfc is not a hex digit, so the escape ends there and
  // gives the single byte for ü in the Western Windows code page.
  EXPECT_STREQ(kTvEffectGroups[19].names[1], "FX2 - Gl\xfchen");
  // The four selective groups end with the shared pair 97 and 40, in this order; the loop above
  // passes over both ids for that reason.
  for (int32_t g = 7; g <= 10; ++g) {
    const NvEffectGroup& e = kTvEffectGroups[g];
    EXPECT_EQ(e.parameters[e.parameterCount - 2], 97);
    EXPECT_EQ(e.parameters[e.parameterCount - 1], 40);
  }
  // The hidden hue-range controls belong to no group.
  for (int32_t ctl = 150; ctl <= 157; ++ctl) EXPECT_EQ(TvRec(ctl).state & 1, 0) << ctl;
  // The shared code reads Tintvane's tables through its description.
  EXPECT_EQ(NoirvaneGroupPanelSize(0), 5);
  EXPECT_EQ(NoirvaneGroupPanelSize(2), 4);
  EXPECT_STREQ(NvProduct().storeFile, "Tintvane.ini");
  EXPECT_STREQ(NvProduct().dialogSettingsFile, "TNdialog.ini");
  EXPECT_EQ(std::string(NvProduct().presetFilter), "Tintvane Preset (*.tnp)");
  EXPECT_EQ(std::string(NvProduct().allPresetsFilter), "All Presets (*.tnp;*.acv)");
  // 22 categories from the rows named "None", ending at 619.
  EXPECT_EQ(gCategoryStart[0], 0);
  EXPECT_EQ(gCategoryStart[3], 113);
  EXPECT_EQ(gCategoryStart[6], 287);
  EXPECT_EQ(gCategoryStart[21], 600);
  // The entry after the last category is the end mark, so the length of category i is the start of
  // i + 1 minus its own start. The last one, 21, covers 600 to 618, which is 19 rows.
  EXPECT_EQ(gCategoryStart[22], 619);
}

// The system-dependent rules: the machine's look and processors, one
// processor, the classic look, and themes on a Windows before Vista.
TEST_F(TintvaneTableTest, LookAndProcessorRules) {
  // One pass of the loop: the overrides to set before building, and the look they should lead to.
  // The Vista look needs both active themes and a Windows version from Vista on, so themes on XP
  // give wantThemes without wantVista.
  struct Case {
    const char* name;
    int32_t cpus;
    int32_t themes;   // -1: the machine's answer
    int32_t version;  // 0: the machine's
    bool wantThemes, wantVista;
  };
  const int32_t xp = WindowsVersionCode(2, 5, 1, "Service Pack 3");
  // Makes sure that the version code of XP, 5.1, sorts below the Vista threshold; otherwise the
  // last two cases would not test an older Windows.
  ASSERT_LT(xp, kVistaVersionCode);
  // Read before the loop, while no override is set, because later calls may return an override's
  // answer.
  const bool machineThemes = AreThemesActive() != 0, machineVista = TvVistaThemes();
  const Case cases[] = {
      {"the machine's look and processors", 0, -1, 0, machineThemes, machineVista},
      {"one processor", 1, -1, 0, machineThemes, machineVista},
      {"themes off", 0, 0, 0, false, false},
      {"themes off, one processor", 1, 0, 0, false, false},
      {"themes on before Vista", 0, 1, xp, true, false},
      {"themes off before Vista", 0, 0, xp, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCpuCountOverride(c.cpus);
    if (c.themes >= 0) SetThemesAnswer(c.themes);
    SetWindowsVersionOverride(c.version);
    // Each pass builds the table anew after its overrides are set, so the values checked below
    // come from this pass and not from the one before.
    Build();
    const bool themes = AreThemesActive() != 0;
    const bool vista = TvVistaThemes();
    // Checks that the overrides took effect; without that the expectations below, which follow
    // themes and vista, would pass for the wrong look.
    ASSERT_EQ(themes, c.wantThemes);
    ASSERT_EQ(vista, c.wantVista);
    // Control 329 is visible in both cases, since bit 0 is set in 1 and in 3; bit 1 is set when
    // there is more than one processor.
    EXPECT_EQ(TvRec(329).state, GetCpuCount() == 1 ? 1 : 3);
    EXPECT_EQ(TvRec(126).state & 1, vista ? 1 : 0);
    EXPECT_STREQ(TvRec(161).imageName, themes ? "buttonmenu_simple3.bmp" : "buttonmenu_simple2.bmp");
    EXPECT_EQ(TvRec(357).y, themes ? 6 : 5);
    EXPECT_EQ(TvRec(357).height, themes ? 13 : 14);
    EXPECT_EQ(TvRec(141).y, themes ? 8 : 9);
    EXPECT_EQ(TvRec(19).height, vista ? 8 : 7);
    for (int32_t list : {352, 348, 370, 353, 354, 355, 356, 378}) {
      const ControlRecord& r = TvRec(list);
      // Three kinds of frame: a plain border in the Vista look, a client edge with themes on an
      // older Windows, and a static edge in the classic look.
      EXPECT_EQ((r.style & WS_BORDER) != 0, vista) << list;
      if (!vista) { EXPECT_EQ(r.exStyle & (themes ? WS_EX_CLIENTEDGE : WS_EX_STATICEDGE), uint32_t(themes ? WS_EX_CLIENTEDGE : WS_EX_STATICEDGE)); }
    }
    EXPECT_EQ(TvRec(352).width, vista ? 145 : 147);
    // The state after building.
    EXPECT_EQ(GetControlValue(0), 3);
    EXPECT_EQ(GetControlValue(129), 26);
    EXPECT_EQ(GetControlValue(381), 3);
    EXPECT_EQ(GetControlValue(124), -1);
    EXPECT_EQ(GetControlValue(310), 0);
    // -2 stands for nothing placed. -1 cannot serve for that, as it is a valid argument that lends
    // the Main Intensity slider 101.
    EXPECT_EQ(gTintvanePlacedGroup, -2);
    // The answer has to be dropped after each pass: a case with themes -1 sets none and expects
    // the machine's own. The processor count needs no reset here, as every pass sets it.
    ForgetThemesAnswer();
    SetWindowsVersionOverride(0);
  }
}

// ---- pages and lending ----------------------------------------------------------

TEST_F(TintvaneTableTest, PlaceThenHideRestoresEveryGroup) {
  Build();
  // Lent controls end five units above the lower edge of tab 310: 20 + 192 - 5 = 207.
  const int32_t tabBottom = TvRec(310).y + TvRec(310).height - 5;
  for (int32_t g = -1; g < kNvEffectGroupCount; ++g) {
    SCOPED_TRACE(g);
    std::vector<int32_t> lent;
    if (g < 0) lent = {101};
    else
      for (int32_t i = 0; i < std::min<int32_t>(kTvPanelSizes[g], kTvEffectGroups[g].parameterCount); ++i)
        lent.push_back(kTvEffectGroups[g].parameters[i]);
    // The block's lower edge (a combo box counts with its closed height).
    int32_t bottom = 0;
    // The record of a combo box holds the height of its opened list, such as 200 for control 168,
    // which would push the lower edge far too low.
    for (int32_t c : lent) bottom = std::max(bottom, TvRec(c).y + (GetControlClass(c) == ClassComboBox ? 12 : TvRec(c).height));
    std::vector<int32_t> ys;
    // The positions have to be saved before placing, because placing overwrites y in the records.
    for (int32_t c : lent) ys.push_back(TvRec(c).y);
    // The whole block moves by one distance, so the gaps between its controls stay. With a lower
    // edge of 209 the shift is 207 - 209 = -2, and slider 20 goes from y 171 to 169.
    TintvanePlaceGroupControls(g, bottom);
    EXPECT_EQ(gTintvanePlacedGroup, g);
    for (size_t i = 0; i < lent.size(); ++i) {
      const ControlRecord& r = TvRec(lent[i]);
      EXPECT_EQ(r.owner, 310) << lent[i];
      EXPECT_EQ(r.sheet, 0) << lent[i];
      EXPECT_EQ(r.anchorFlags, 10u) << lent[i];
      EXPECT_EQ(r.y, tabBottom - (bottom - ys[i])) << lent[i];
    }
    TintvaneHideGroupControls(g);
    EXPECT_EQ(gTintvanePlacedGroup, -2);
    for (int32_t c : lent) {
      // Hiding returns a control by its home fields, which is why the build has to record a home
      // for every control that can be lent.
      const ControlRecord& r = TvRec(c);
      EXPECT_EQ(r.owner, r.homeOwner) << c;
      EXPECT_EQ(r.sheet, r.homeSheet) << c;
      EXPECT_EQ(r.y, r.homeY) << c;
      // The flags are compared with a fixed 6, not with what the control had before it was placed.
      EXPECT_EQ(r.anchorFlags, 6u) << c;
    }
  }
  // Group 0 lends five controls (not the check box 38), group 25 all nineteen.
  TintvanePlaceGroupControls(0, 209);
  for (int32_t c : {19, 20, 25, 26, 22}) EXPECT_EQ(TvRec(c).owner, 310) << c;
  // Check box 38 belongs to group 0 but lies beyond its panel size, so it stays on its own list.
  EXPECT_EQ(TvRec(38).owner, 352);
  TintvaneHideGroupControls(0);
  TintvanePlaceGroupControls(25, 202);
  int32_t lentCount = 0;
  // 124 and 126 are left out because they are on the Preset sheet without being lent. The loop
  // stops at 310 since dialog controls such as 313 and 351 also live there.
  for (int32_t c = 0; c < 310; ++c) lentCount += c != 124 && c != 126 && TvRec(c).owner == 310 && TvRec(c).sheet == 0;
  EXPECT_EQ(lentCount, 19);
  TintvaneHideGroupControls(25);
  // A Hide with nothing placed changes nothing.
  const int32_t y = TvRec(19).y;
  // The changed anchor is a marker: a Hide that went through its restoring steps would overwrite
  // it.
  SetControlAnchors(19, AnchorRight);
  TintvaneHideGroupControls(0);
  EXPECT_EQ(TvRec(19).y, y);
  EXPECT_EQ(TvRec(19).anchorFlags, uint32_t(AnchorRight));
}

TEST_F(TintvaneTableTest, CurrentGroupFollowsModeAndPages) {
  Build();
  // The mode and the control pressed, the sheets to select first, and the group expected. A list
  // of -1 is left as it is, so selections carry over from one case to the next.
  struct Case {
    int32_t mode, control, tab, sheetList, sheet, second, secondSheet, group;
  };
  const Case cases[] = {
      {3, 0, 0, -1, 0, -1, 0, -1},     // Preset sheet
      {3, 0, 1, 352, 0, -1, 0, 0},     // Main, Tone
      {3, 0, 1, 352, 1, 348, 1, 2},    // Main, Color, Bicolor
      {3, 0, 1, 352, 2, 370, 2, 5},    // Main, RGB, Blue
      {3, 0, 3, 354, 0, -1, 0, 11},    // FX1 Filter: the first of its three groups
      {3, 0, 3, 354, 1, -1, 0, 14},    // Colorshift: 14, never 15
      {3, 0, 4, 355, 1, -1, 0, 19},    // Halo
      {3, 0, 4, 355, 2, -1, 0, 21},    // Detail
      {3, 0, 5, 356, 2, -1, 0, 26},    // Fade
      {1, 160, 0, 353, 3, -1, 0, 0},   // Quick Edit: the Main menu button
      {1, 161, 0, 353, 2, -1, 0, 9},   // Quick Edit: the Select sheet's page
      {0, 160, 1, 352, 0, -1, 0, -1},  // Easy mode
      {2, 160, 1, 352, 0, -1, 0, -1},  // Photography mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " tab " << c.tab << " list " << c.sheetList);
    // Because selections carry over, 352 is still on sheet 2, RGB, when the Quick Edit case for
    // button 160 runs. It expects group 0, so that button does not follow the selected Main sheet,
    // while 161 does follow 353: sheet 2 gives 7 + 2 = 9.
    SetControlValue(310, c.tab);
    if (c.sheetList >= 0) SetControlValue(c.sheetList, c.sheet);
    if (c.second >= 0) SetControlValue(c.second, c.secondSheet);
    EXPECT_EQ(TintvaneCurrentGroup(c.mode, c.control), c.group);
  }
  // The eyedropper targets and their groups; separators and values outside the menu open nothing.
  const int32_t targets[][2] = {{1, 0}, {7, 6}, {8, -1}, {9, 7}, {12, 10}, {13, -1}, {14, 19}, {15, -1},
                                {16, 25}, {18, 25}, {0, -1}, {19, -1}};
  for (const auto& t : targets) EXPECT_EQ(TintvaneEyedropperGroup(t[0]), t[1]) << t[0];
}

// ---- active flags and resets ----------------------------------------------------

TEST_F(TintvaneTableTest, ActiveFlagsFollowTheValues) {
  Build();
  // The call refreshes gGroupActive and returns how many groups are on, so it has to be repeated
  // after each change before the flags are read.
  EXPECT_EQ(TintvaneActiveGroups(), 0);
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g) EXPECT_EQ(gGroupActive[g], 0) << g;
  // Group 0: intensity -100 switches it off whatever else is set; above, only a change counts.
  SetArrayValue(kNvCurveArray, 1, 1, 0, 120);
  SetControlValue(19, -100);
  TintvaneActiveGroups();
  EXPECT_EQ(gGroupActive[0], 0);
  SetControlValue(19, -99);
  TintvaneActiveGroups();
  EXPECT_EQ(gGroupActive[0], 1);
  NoirvaneResetCurves(0, 6);
  TintvaneActiveGroups();
  // The intensity is still -99 here: once the curves are back at their defaults, a changed
  // intensity alone does not make the group active.
  EXPECT_EQ(gGroupActive[0], 0);
  struct Case {
    int32_t ctl, value, group;
  };
  // A group of -1 marks a change that switches nothing on by itself: 55 goes from its default 50
  // to 10, and 99 to 50, and the count stays 0.
  for (const Case& c : {Case{259, 5, 5}, Case{34, -3, 11}, Case{55, 10, -1}, Case{54, 1, 12}, Case{56, 2, 13},
                        Case{50, 10, 14}, Case{77, 1, 16}, Case{185, 1, 17}, Case{30, 1, 18}, Case{121, 1, 19},
                        Case{28, 1, 20}, Case{21, 1, 21}, Case{70, 1, 22}, Case{110, 1, 23}, Case{99, 50, -1},
                        Case{1, 2, 25}, Case{241, 1, 26}}) {
    SCOPED_TRACE(c.ctl);
    // Put back at the end of the pass, since the next case expects exactly its own group to be
    // active.
    const int32_t old = GetControlValue(c.ctl);
    SetControlValue(c.ctl, c.value);
    const int32_t n = TintvaneActiveGroups();
    EXPECT_EQ(n, c.group >= 0 ? 1 : 0);
    if (c.group >= 0) { EXPECT_EQ(gGroupActive[c.group], 1); }
    SetControlValue(c.ctl, old);
  }
  // The selective groups by their column of table 21.
  SetArrayValue(kNvSelectiveArray, 4, 2, 0, 7);
  // The second index is the column, and column c belongs to group 7 + c: the entry in column 2
  // turns on group 9 alone.
  EXPECT_EQ(TintvaneActiveGroups(), 1);
  EXPECT_EQ(gGroupActive[9], 1);
  EXPECT_EQ(gGroupActive[15], 0);
  EXPECT_EQ(gGroupActive[24], 0);
}

TEST_F(TintvaneTableTest, ResetsSwitchGroupsOffAndKeepTheRest) {
  Build();
  // A selective group: its column of table 21, its sliders and the Intensity (97) and
  // Tolerance (40) the four selective groups share; the other groups' sliders stay.
  SetArrayValue(kNvSelectiveArray, 2, 3, 0, 20);
  SetArrayValue(kNvSelectiveArray, 2, 0, 0, 9);
  for (int32_t c : {102, 109, 97, 40, 110, 142}) SetControlValue(c, 12);
  // Group 10 owns column 10 - 7 = 3, so the 20 stored there is cleared while the 9 in column 0,
  // which belongs to group 7, stays.
  TintvaneResetGroup(10);
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 2, 3, 0), 0);
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 2, 0, 0), 9);
  EXPECT_EQ(GetControlValue(102), 0);
  EXPECT_EQ(GetControlValue(109), 0);
  EXPECT_EQ(GetControlValue(97), 0);
  EXPECT_EQ(GetControlValue(40), 0);
  EXPECT_EQ(GetControlValue(110), 12);  // Frame Intensity
  EXPECT_EQ(GetControlValue(142), 12);  // another selective group's slider
  // The Main groups go to intensity -100.
  SetControlValue(20, 50);
  TintvaneResetGroup(0);
  // An intensity of -100 is enough to switch the group off, so its other sliders keep their
  // values.
  EXPECT_EQ(GetControlValue(19), -100);
  EXPECT_EQ(GetControlValue(20), 50);
  // 15 and 24 change nothing.
  SetControlValue(99, 40);
  TintvaneResetGroup(24);
  TintvaneResetGroup(15);
  EXPECT_EQ(GetControlValue(99), 40);
  // Reset all: defaults everywhere, the mode, split view and zoom kept, a low brush opacity raised.
  SetControlValue(0, 1);
  SetControlValue(39, 2);
  SetControlValue(129, 11);
  SetControlValue(347, 5);
  SetControlValue(124, 7);
  gEffectCentreX[3] = 40;
  SetArrayValue(kNvCurveArray, 1, 1, 2, 77);
  // With argument 1 the brush opacity of 5 goes to 100; the call with argument 0 further down
  // leaves a 10 as it is.
  TintvaneResetAll(1);
  EXPECT_EQ(GetControlValue(0), 1);
  EXPECT_EQ(GetControlValue(39), 2);
  EXPECT_EQ(GetControlValue(129), 11);
  EXPECT_EQ(GetControlValue(347), 100);
  EXPECT_EQ(GetControlValue(124), -1);
  // Unlike the reset of a single Main group, which sets -100, this returns the intensity to its
  // default 0. The group is still off because nothing else in it is changed.
  EXPECT_EQ(GetControlValue(19), 0);
  EXPECT_EQ(GetControlValue(97), 0);
  // Defaults are not zero throughout: 95 goes back to -100, 55 to 50, and the curve value set to
  // 77 above to 159.
  EXPECT_EQ(GetControlValue(95), -100);
  EXPECT_EQ(GetControlValue(55), 50);
  EXPECT_EQ(gEffectCentreX[3], 0);
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 1, 1, 2), 159);
  // Column 4 lies past the four group columns and holds 50 after a reset, where the group columns
  // are cleared to 0.
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 0, 4, 0), 50);
  EXPECT_EQ(TintvaneActiveGroups(), 0);
  SetControlValue(347, 10);
  TintvaneResetAll(0);
  EXPECT_EQ(GetControlValue(347), 10);
}

// ---- texts --------------------------------------------------------------------

TEST_F(TintvaneTableTest, EveryTextIdHasATextInBothLanguages) {
  Build();
  // 0 is English and 1 is German, the same order as in the names of the effect groups.
  for (int32_t language : {0, 1}) {
    SCOPED_TRACE(language);
    for (int32_t i = 0; i < kTvControlRowCount; ++i) {
      const NvControlRow& row = kTvControlRows[i];
      // 336's two lines hold colons after digits, which the file form cannot carry: it keeps its built text.
      if (!row.controlClass || !row.englishText[0] || row.ctl == 336) continue;
      // An id of the English control file has a text in the German table or keeps the English one.
      EXPECT_NE(NvBuiltinText(0, LanguageControls, row.ctl), nullptr) << row.ctl;
    }
    for (int32_t id : {0, 19, 88, 126, 150, 170, 189, 264, 295, 310, 339, 369, 399, 400}) {
      const char* help = NvBuiltinText(language, LanguageLongTexts, id);
      ASSERT_NE(help, nullptr) << id;
      // A minimum length, so that an empty or placeholder entry does not pass as a help text.
      EXPECT_GT(std::strlen(help), 20u) << id;
    }
    for (int32_t id = 40; id <= 51; ++id) EXPECT_NE(NvBuiltinText(language, LanguageShortTexts, id), nullptr) << id;
  }
  EXPECT_STREQ(NvBuiltinText(1, LanguageControls, 200), "Mehr...");
  EXPECT_STREQ(NvBuiltinText(0, LanguageLongTexts, 339),
               "If the 'Preview' check box is activated, the preview box will be updated as you change the setting "
               "of a control. You can deactivate 'Preview' if you want to change several controls at once and don't "
               "want to be slowed down by the preview calculation.");
  // Controls that keep their English text have no German entry.
  for (int32_t ctl : {139, 169, 303, 304, 305, 306, 326, 336, 349, 370})
    EXPECT_EQ(NvBuiltinText(1, LanguageControls, ctl), nullptr) << ctl;
}

}  // namespace
