// Keenforge's control table as KeenforgeBuildControls leaves it (no dialog
// window): rows of every sheet by value, whole-table invariants, the property
// and scripting rules, the plug-in build's difference and the texts of both
// languages per id.
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Language.h"
#include "framework/Skins.h"
#include "framework/Threads.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/tests/KfSupport.h"

#include <cstring>
#include <set>
#include <string>

namespace {

// Checks the control table and the built-in language texts against expected values. Build() runs
// KeenforgeBuildControls on the global context, and the tests then read the control records, the
// static row table or the text tables directly. The row test compares chosen controls field by
// field, the invariant test walks the entire row table, and the processor test builds again under
// another CPU count. The language test needs no build, since it reads only static text tables.
// Control records live in global state, so the fixture's set-up and tear-down frame each test.
class KeenforgeTableTest : public FrameworkTest {
 protected:
  // The base set-up runs first; the product's entry points are registered on top of it, before a
  // test calls Build().
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(KeenforgeEntryPoints());
  }
  // Undoes what a test may have left in global state: the CPU count override goes back to 0 and
  // the three arrays named here are freed. The base tear-down comes last, mirroring the order in
  // SetUp.
  void TearDown() override {
    SetCpuCountOverride(0);
    for (int32_t slot : {kKfLongTextArray, kKfShortTextArray, kKfScratchArray}) FreeArray(slot);
    FrameworkTest::TearDown();
  }
  // A gtest ASSERT macro returns from its function without a value, so this helper has to stay
  // void.
  void Build() { ASSERT_EQ(KeenforgeBuildControls(&gContext), 1); }
};

// One expected control after the build. An owner and sheet of -1 mean that the control sits on no
// tab, and a defaultValue of -1 that it has no default: control 99 starts at 8 with default -1,
// while control 92 has 4 for both.
struct RowCase {
  int32_t ctl, cls, x, y, w, h, owner, sheet, minimum, maximum, value, defaultValue, divisor, exponent, visible;
  const char* text;  // as created, items separated by line feeds; null: not compared
};

// A few rows of every region and sheet, as documented (x of 230 in the standalone).
const RowCase kRows[] = {
    // around the preview
    {230, 27, 24, 8, 120, 13, -1, -1, 0, 255, 0, -1, 1, 100, 1, "Preview 1\nPreview 2\nPreview 3"},
    {199, 19, 295, 6, 13, 12, -1, -1, 0, 255, 0, -1, 1, 100, 1, nullptr},
    {99, 12, 405, 4, 75, 200, -1, -1, 0, 255, 8, -1, 1, 100, 1, nullptr},
    {97, 6, 484, 3, 32, 15, -1, -1, 0, 255, 0, -1, 1, 100, 1, "&Reset"},
    {107, 27, 358, 20, 169, 183, -1, -1, 0, 255, 0, -1, 1, 100, 1, "Auto\nManual\nFix\nMask\nEffect"},
    {109, 27, 358, 217, 169, 92, -1, -1, 0, 255, 0, -1, 1, 100, 1, "Help\nNav\nInfo\nCalibrate\nPrefs"},
    {87, 12, 308, 315, 33, 250, -1, -1, 0, 255, 8, -1, 1, 100, 1, nullptr},
    {255, 6, 478, 314, 40, 15, -1, -1, 0, 255, 0, -1, 1, 100, 1, "OK"},
    {118, 20, 0, 0, 530, 332, -1, -1, 0, 255, 0, -1, 1, 100, 0, nullptr},
    // Auto sheet
    {36, 12, 407, 39, 85, 200, 107, 0, 0, 255, 0, 0, 1, 100, 1, nullptr},
    {92, 12, 422, 59, 57, 200, 107, 0, 0, 255, 4, 4, 1, 100, 1,
     "Off\n----------------------------------------\nVery Low\nLow\nMedium\nHigh\nVery High"},
    {91, 12, 422, 91, 57, 200, 107, 0, 0, 255, 3, 3, 1, 100, 1,
     "Off\n---------------------------\nVery Fine\nFine\nMedium\nRough\nVery Rough"},
    {137, 12, 422, 101, 57, 200, 107, 0, 0, 255, 2, 2, 1, 100, 0, nullptr},
    {60, 7, 422, 107, 30, 15, 107, 0, 0, 255, 1, 1, 1, 100, 1, "Display"},
    {64, 12, 422, 123, 57, 200, 107, 0, 0, 255, 2, 2, 1, 100, 0, nullptr},
    {84, 12, 422, 165, 57, 200, 107, 0, 0, 255, 0, 0, 1, 100, 0, nullptr},
    // Manual sheet
    {0, 1, 406, 70, 90, 7, 107, 1, 0, 2000, 150, 150, 1, 200, 1, "Sharpen"},
    {2, 1, 406, 90, 92, 7, 107, 1, 0, 320, 9, 9, 10, 200, 1, "Radius"},
    {21, 1, 406, 90, 92, 7, 107, 1, 1, 320, 5, 5, 10, 200, 0, "Min Radius"},
    {17, 1, 406, 143, 92, 7, 107, 1, 0, 160, 40, 40, 10, 100, 0, "Resolution"},
    {28, 12, 407, 39, 85, 200, 107, 1, 0, 255, 1, 1, 1, 100, 1, "Single Radius\nDual Radius\nAdaptive Radius"},
    // Fix sheet
    {68, 1, 406, 46, 92, 7, 107, 2, 0, 128, 96, 96, 1, 75, 1, "White Halo"},
    {82, 1, 406, 163, 92, 7, 107, 2, 0, 160, 30, 30, 10, 100, 1, "Noise Size"},
    {67, 1, 406, 176, 92, 7, 107, 2, 0, 32, 0, 0, 1, 100, 1, "Resature"},
    // Mask sheet
    {141, 10, 365, 59, 10, 10, 107, 3, 0, 0xFFFFFF, 0x96A6B9, -1, 1, 100, 1, nullptr},
    {9, 1, 406, 135, 92, 7, 107, 3, 0, 255, 0, -1, 1, 100, 1, "Intensity"},
    {15, 1, 406, 165, 92, 7, 107, 3, -100, 100, 0, 0, 1, 100, 1, "Equalize"},
    {8, 12, 407, 39, 70, 200, -1, -1, 0, 255, 0, 0, 1, 100, 0, nullptr},
    // Effect sheet
    {20, 1, 406, 61, 92, 7, 107, 4, -100, 100, 0, 0, 1, 150, 1, "Glow"},
    {29, 12, 406, 91, 56, 200, 107, 4, 0, 255, 0, 0, 1, 100, 1, "Uniform\nGaussian\nLaplacian"},
    // tab 109
    {89, 7, 515, 298, 9, 9, 109, 0, 0, 255, 1, -1, 1, 100, 1, nullptr},
    {207, 10, 362, 262, 18, 18, 109, 2, 0, 0xFFFFFF, 0x808080, -1, 1, 100, 1, nullptr},
    {218, 12, 398, 241, 30, 200, 109, 3, 0, 255, 3, 3, 1, 100, 1, nullptr},
    {213, 12, 414, 262, 74, 200, 109, 4, 0, 255, 3, -1, 1, 100, 1, nullptr},
    {216, 12, 414, 248, 70, 200, 109, 4, 0, 255, 0, 0, 1, 100, 1, "English\nDeutsch"},
    {215, 16, 360, 250, 50, 10, 109, 4, 0, 255, 0, -1, 1, 100, 1, "Language"},
};

TEST_F(KeenforgeTableTest, RowsOfEverySheetAsThePartLists) {
  Build();
  for (const RowCase& c : kRows) {
    SCOPED_TRACE(c.ctl);
    const ControlRecord& r = KfRec(c.ctl);
    EXPECT_EQ(int32_t(r.controlClass), c.cls);
    // Only the preview selector moves between the builds: the plug-in expects x = 4 in place of
    // the x in its row. Other rows must hold in both.
    const int32_t x = VM_PLUGIN_BUILD && c.ctl == kKfPreviewSets ? 4 : c.x;
    EXPECT_EQ(GetControlPosition(c.ctl, 0), x);
    EXPECT_EQ(GetControlPosition(c.ctl, 1), c.y);
    EXPECT_EQ(GetControlPosition(c.ctl, 2), c.w);
    // A slider's height is left unchecked when themes are active on Vista or later, so the 7 in
    // the slider rows is binding only without them. Position and width are compared regardless.
    if (c.cls != ClassSlider || !(AreThemesActive() && GetWindowsVersion() >= kVistaVersionCode))
      EXPECT_EQ(GetControlPosition(c.ctl, 3), c.h);
    EXPECT_EQ(r.owner, c.owner);
    EXPECT_EQ(r.sheet, c.sheet);
    // The range is compared for sliders and buttons only; in rows of other classes the minimum and
    // maximum columns have no effect on the result.
    if (c.cls == ClassSlider || c.cls == ClassButton) {
      EXPECT_EQ(r.minimum, c.minimum);
      EXPECT_EQ(r.maximum, c.maximum);
    }
    EXPECT_EQ(GetControlValue(c.ctl), c.value);
    EXPECT_EQ(GetControlDefault(c.ctl), c.defaultValue);
    EXPECT_EQ(r.divisor, c.divisor);
    EXPECT_EQ(r.responseExponent, c.exponent);
    // The state bit is reduced to true or false first, because the visible column holds 0 or 1 and
    // not the bit's own value.
    EXPECT_EQ((r.state & kStateVisible) != 0, c.visible != 0);
    if (c.text) EXPECT_STREQ(r.text, c.text);
  }
}

TEST_F(KeenforgeTableTest, WholeTableInvariants) {
  Build();
  std::set<int32_t> seen;
  int32_t created = 0;
  for (int32_t i = 0; i < kKfControlRowCount; ++i) {
    const NvControlRow& row = kKfControlRows[i];
    SCOPED_TRACE(row.ctl);
    EXPECT_TRUE(row.ctl >= 0 && row.ctl < kControlCount);
    // insert() reports false in second when the id is already in the set, so a control listed in
    // two rows fails here.
    EXPECT_TRUE(seen.insert(row.ctl).second) << "twice";
    // A row of class 0 creates no control. Its id must still be in range and unique, but it is
    // left out of the count and the record checks.
    if (row.controlClass == 0) continue;
    ++created;
    EXPECT_EQ(KfRec(row.ctl).created, 1);
    // An owned control must belong to a tab control, on one of the sheets 0 to 4.
    if (row.owner >= 0) {
      EXPECT_EQ(GetControlClass(row.owner), int32_t(ClassTab));
      EXPECT_TRUE(row.sheet >= 0 && row.sheet < 5);
    }
    // Enter/leave events everywhere but group boxes, the swatch, the Info texts and Calibrate/Prefs.
    const bool calibratePrefs = row.owner == kKfInfoTab && row.sheet >= 3;
    // The skin combo is the one control on sheets 3 and up of the info tab that keeps its
    // enter/leave events.
    const bool noHover = row.controlClass == ClassGroupBox || row.ctl == 207 ||
                         std::set<int32_t>{205, 206, 208, 209, 197, 227, 196}.count(row.ctl) ||
                         (calibratePrefs && row.ctl != kKfSkinCombo);
    // Compared in both directions: a missing 0x200 bit fails, and so does one set on a control in
    // the exempt group.
    EXPECT_EQ((KfRec(row.ctl).properties & 0x200) != 0, !noHover);
    if (calibratePrefs) EXPECT_EQ(KfRec(row.ctl).scriptable, 0);
    if (row.controlClass == ClassGroupBox) EXPECT_EQ(KfRec(row.ctl).themeMode, 0);
  }
  // Counts rows with a nonzero class, so adding or removing a control means changing this number.
  EXPECT_EQ(created, 174);
  for (int32_t ctl : {97, 230, 60, 61, 92, 93, 190, 191, 192, 131, 133, 135, 137, 91, 57, 64, 95, 53, 184, 51, 49, 62,
                      46, 55, 84})
    EXPECT_NE(KfRec(ctl).properties & 0x400, 0u) << ctl;
  EXPECT_EQ(KfRec(36).properties & 0x400, 0u);
  // Comparing with the full mask demands both bits; a test for nonzero would pass with just one of
  // them.
  EXPECT_EQ(KfRec(204).properties & 0x1800, 0x1800u);
  for (int32_t ctl : {60, 61, 150, 151, 152, 153, 154, 155}) EXPECT_EQ(KfRec(ctl).themeMode, 0) << ctl;
  for (int32_t ctl : {230, 66, 107, 109, 210, 89, 204, 207, 58, 25, 26, 138, 139, 88, 86, 112, 254, 255, 118})
    EXPECT_EQ(KfRec(ctl).scriptable, 0) << ctl;
  for (int32_t ctl : {99, 87, 65, 39, 0, 2, 36, 92, 141, 9, 20, 40, 128}) EXPECT_NE(KfRec(ctl).scriptable, 0) << ctl;
  // Hidden Intensity exists, is never placed and never shown.
  EXPECT_EQ(KfRec(128).created, 1);
  EXPECT_EQ(KfRec(128).state & kStateVisible, 0);
  // KfRow gives the static table row, KfRec the record that the build filled in.
  EXPECT_EQ(KfRow(128)->x, -1);
  EXPECT_EQ(KfRec(8).owner, -1);
  // No double-click default where none is documented.
  for (int32_t ctl : {9, 44, 99, 25, 26, 87, 213}) EXPECT_EQ(GetControlDefault(ctl), -1) << ctl;
  char title[256];
  std::snprintf(title, sizeof title, "%s", gContext.filterTexts[2]);
  EXPECT_STREQ(title, "Keenforge 2.13");
  EXPECT_EQ(gContext.bandedFlag, 1);
}

TEST_F(KeenforgeTableTest, MultiCpuOffIsDisabledOnOneProcessor) {
  for (int32_t cpus : {1, 4}) {
    SCOPED_TRACE(cpus);
    // The override has to be in place before Build(), which sets the control's state from the
    // processor count.
    SetCpuCountOverride(cpus);
    Build();
    // The whole state is compared: 1 and 3 differ in the bit of value 2, which is clear on one
    // processor and set on four.
    EXPECT_EQ(KfRec(219).state, cpus == 1 ? 1 : 3);
  }
}

// Every key of a language file has its counterpart in the other language, and
// every help id a text that is not the English one in German.
TEST_F(KeenforgeTableTest, BothLanguagesCarryEveryId) {
  for (int32_t kind : {LanguageControls, LanguageLongTexts, LanguageShortTexts}) {
    const NvTextTable& en = kKfBuiltinTexts[0][kind];
    const NvTextTable& de = kKfBuiltinTexts[1][kind];
    // Fatal on purpose: the loop below indexes both tables with the count of the English one.
    ASSERT_EQ(en.count, de.count) << kind;
    for (int32_t i = 0; i < en.count; ++i) {
      // Entries are paired by index, so both languages must list their ids in the same order, not
      // merely hold the same set.
      EXPECT_EQ(en.entries[i].id, de.entries[i].id) << kind;
      EXPECT_NE(en.entries[i].text[0], 0) << kind << " " << en.entries[i].id;
      EXPECT_NE(de.entries[i].text[0], 0) << kind << " " << de.entries[i].id;
      // Only long texts with ids below 256 must differ between the languages; ids from 256 up may
      // read the same in both.
      if (kind == LanguageLongTexts && en.entries[i].id < 256)
        EXPECT_STRNE(en.entries[i].text, de.entries[i].text) << "help " << en.entries[i].id << " untranslated";
    }
  }
  // The help ids and the documented messages.
  for (int32_t id : {0, 2, 5, 99, 230, 232, 251, 254, 255, 256, 262, 267, 268, 269, 270, 271})
    EXPECT_NE(KfText(0, LanguageLongTexts, id), nullptr) << id;
  EXPECT_STREQ(KfText(0, LanguageLongTexts, 256)->text, "Sorry, no description available...");
  EXPECT_STREQ(KfText(0, LanguageLongTexts, 232)->text, "This is the title bar. You can drag it to move the window.");
  // The text table separates items with a backslash, whereas the created tab 107 in kRows has line
  // feeds between the same five names.
  EXPECT_STREQ(KfText(0, LanguageShortTexts, 60)->text, "Auto\\Manual\\Fix\\Mask\\Effect");
  EXPECT_STREQ(KfText(0, LanguageShortTexts, 142)->text, "Smooth Skin 3 ");
  // The language text differs from the one the build leaves: kRows expects "Resature" on control
  // 67.
  EXPECT_STREQ(KfText(0, LanguageControls, 67)->text, "Resaturate");
  // The umlaut is the single byte E4, as in Windows-1252; saving the text as UTF-8 would break the
  // match. Leading and trailing spaces in the texts below count too.
  EXPECT_STREQ(KfText(1, LanguageControls, 0)->text, "Sch\xe4rfen");
  EXPECT_STREQ(KfText(1, LanguageControls, 123)->text, " Farbschutz");
  EXPECT_STREQ(KfText(1, LanguageControls, 129)->text, " Tonwert ");
  EXPECT_STREQ(KfText(0, LanguageControls, 237)->text, " W.Halo    B.Halo    W.Peak    B.Peak");
  // The controls that keep their built-in texts have no entry.
  for (int32_t id : {59, 196, 44, 141, 199}) EXPECT_EQ(KfText(0, LanguageControls, id), nullptr) << id;
}

}  // namespace
