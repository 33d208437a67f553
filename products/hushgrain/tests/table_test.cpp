// Hushgrain's control table as HushgrainBuildControls leaves it (no dialog
// window): rows of every sheet by value, whole-table invariants, the listbar
// links and page steps, the language rules of both languages and that every
// text fits its control.
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Language.h"
#include "framework/Skins.h"
#include "framework/Threads.h"
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/tests/HgSupport.h"

#include <cstring>
#include <set>
#include <string>

namespace {

// The fixture registers Hushgrain's entry points before each test but leaves building the table to
// the test, because a build depends on settings a test may want to change first, such as the
// processor count.
class HushgrainTableTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(HushgrainEntryPoints());
  }
  // Undoes what a test may leave outside the control table: the forced processor count and the
  // three array slots. This runs before the base class tears down the framework.
  void TearDown() override {
    SetCpuCountOverride(0);
    for (int32_t slot : {kHgLongTexts, kHgShortTexts, kHgScratchArray}) FreeArray(slot);
    FrameworkTest::TearDown();
  }
  // A fatal assertion ends only the function it stands in, so a failed build is reported here
  // while the calling test runs on.
  void Build() { ASSERT_EQ(HushgrainBuildControls(&gContext), 1); }
  // True with visual themes on Vista or later, where sliders are expected to be 8 units high
  // instead of the 7 written in the rows. Without it the height check would depend on the machine
  // running the tests.
  bool TallSliders() { return AreThemesActive() && GetWindowsVersion() >= kVistaVersionCode; }
};

// Rows are filled by position, so a new field must go into the same place in every row. A negative
// x, w or h means that the value is not compared.
struct RowCase {
  int32_t ctl, cls, x, y, w, h, owner, sheet, minimum, maximum, value, defaultValue, divisor, exponent, visible;
  const char* text;  // as created, items separated by line feeds; null: not compared
};

// Rows of every region and sheet, as the control table documents them (-1: class default).
const RowCase kRows[] = {
    // top bar
    {195, 19, 290, 6, 13, 12, -1, -1, 0, 255, 0, -1, 1, 100, 1, nullptr},
    {199, 19, 335, 6, 13, 12, -1, -1, 0, 255, 0, -1, 1, 100, 1, nullptr},
    {217, 1, -1, -1, -1, -1, -1, -1, 1, 4, 3, 3, 1, 100, 0, nullptr},
    {99, 12, 405, 4, 70, 200, -1, -1, 0, 255, 1, -1, 1, 100, 1, "Easy Mode\nAdvanced Mode"},
    {97, 6, 484, 3, 32, 15, -1, -1, 0, 255, 0, -1, 1, 100, 1, "Reset"},
    {214, 6, 516, 3, 11, 15, -1, -1, 0, 255, 0, -1, 1, 100, 1, "6"},
    {117, 27, 358, 20, 169, 191, -1, -1, 0, 255, 0, -1, 1, 100, 1, "Auto\nManual\nTone\nColor\nEnhance"},
    // Auto
    {68, 6, 362, 36, 50, 13, 117, 0, 0, 255, 0, -1, 1, 100, 1, "Auto Sample"},
    {67, 6, 427, 36, 40, 13, 117, 0, 0, 255, 0, -1, 1, 100, 1, "Next"},
    {4, 11, 362, 57, 105, 150, 117, 0, 0, 255, -1, -1, 1, 100, 1, nullptr},
    {5, 12, 473, 57, 48, 220, 117, 0, 0, 255, 0, 0, 1, 100, 1, "Show All\nOwn\nIncluded"},
    {6, 6, 478, 79, 40, 12, 117, 0, 0, 255, 0, -1, 1, 100, 1, "&Open"},
    {8, 16, 473, 195, 55, 10, 117, 0, 0, 255, 0, -1, 1, 100, 1, "22 presets"},
    // Manual
    {83, 28, 405, 68, 111, -1, 117, 1, 0, 255, 2, 2, 1, 100, 0, " Weak\n  Low\n  Mid\n  High\n  Max"},
    {220, 7, 440, 37, 55, 10, 117, 1, 0, 2, 0, 0, 1, 100, 1, "Listbars"},
    {130, 7, 370, 47, 79, 10, 117, 1, 0, 2, 1, -1, 1, 100, 1, " Luminance Denoise"},
    {0, 1, 405, 58, 92, 7, 117, 1, 0, 100, 50, 50, 1, 100, 1, "Intensity"},
    {1, 1, 405, 68, 92, 7, 117, 1, 1, 50, 20, 20, 1, 140, 1, "Threshold"},
    {2, 1, 405, 78, 92, 7, 117, 1, 1, 16, 3, 3, 1, 100, 1, "Radius"},
    {3, 1, 405, 88, 92, 7, 117, 1, 0, 8, 2, 2, 1, 100, 1, "Softness"},
    {12, 1, 405, 132, 92, 7, 117, 1, 1, 100, 10, 10, 1, 225, 1, "Threshold"},
    {13, 1, 405, 142, 92, 7, 117, 1, 1, 100, 10, 10, 1, 225, 0, "Cr Thres."},
    {14, 1, 405, 142, 92, 7, 117, 1, 1, 32, 8, 8, 1, 100, 1, "Radius"},
    {74, 28, 405, 121, 113, -1, 117, 1, 0, 255, 3, 3, 1, 100, 0, "      0\n     50\n     75\n    100"},
    // Tone
    {33, 9, 362, 167, 161, 32, 117, 2, 0, 255, 0, -1, 1, 100, 1, " Graytones "},
    {40, 1, 405, 178, 92, 7, 117, 2, -100, 100, 0, 0, 1, 100, 1, "Intensity"},
    {41, 1, 405, 188, 92, 7, 117, 2, -20, 20, 0, 0, 1, 100, 1, "Threshold"},
    {93, 28, 405, 187, 113, -1, 117, 2, 0, 255, 3, 3, 1, 100, 0, " -20\n -10\n  -5\n   0\n   5\n  10\n  20"},
    // Color
    {48, 10, 361, 188, 6, 18, 117, 3, 0, 0xFFFFFF, 0, -1, 1, 100, 1, nullptr},
    {61, 1, 405, 188, 92, 7, 117, 3, -100, 100, 0, 0, 1, 100, 1, "Intensity"},
    {62, 1, 405, 198, 92, 7, 117, 3, -20, 20, 0, 0, 1, 100, 1, "Threshold"},
    {112, 28, 405, 187, 113, -1, 117, 3, 0, 255, 3, 3, 1, 100, 0, nullptr},
    // Enhance
    {22, 1, 405, 78, 92, 7, 117, 4, 10, 80, 10, 10, 10, 100, 1, "Radius"},
    {28, 7, 405, 118, 90, 10, 117, 4, 0, 2, 1, 1, 1, 100, 1, "From Original Image"},
    {79, 28, 405, 77, 111, -1, 117, 4, 0, 255, 0, 0, 1, 100, 0, "   1.0\n   2.0\n   4.0\n   6.0\n   8.0"},
    // tab 119
    {119, 27, 358, 217, 169, 92, -1, -1, 0, 255, 0, -1, 1, 100, 1, "Help\nNavigator\nInfo\nPrefs"},
    {203, 7, 515, 298, 9, 9, 119, 0, 0, 2, 1, -1, 1, 100, 1, nullptr},
    {207, 10, 362, 259, 18, 18, 119, 2, 0, 0xFFFFFF, 0x808080, -1, 1, 100, 1, nullptr},
    {212, 12, 414, 233, 70, 200, 119, 3, 0, 255, 1, 1, 1, 100, 1, nullptr},
    {213, 12, 414, 261, 70, 200, 119, 3, 0, 255, 3, -1, 1, 100, 1, nullptr},
    {223, 7, 363, 275, 80, -1, 119, 3, 0, 2, 0, 0, 1, 100, 1, "Preserve L-Intensity"},
    // bottom bar
    {200, 7, 3, 317, 50, 8, -1, -1, 0, 2, 1, 1, 1, 100, 1, "Preview"},
    {201, 12, 135, 315, 65, 200, -1, -1, 0, 255, 0, -1, 1, 100, 1, nullptr},
    {187, 12, 308, 315, 33, 250, -1, -1, 0, 255, 11, -1, 1, 100, 1, nullptr},
    {255, 6, 478, 314, 40, 15, -1, -1, 0, 255, 0, -1, 1, 100, 1, "OK"},
};

// Each row is checked against the live control after one build. The trace puts the control's index
// into any failure message, since the expectations themselves show only the two values.
TEST_F(HushgrainTableTest, RowsOfEverySheetAsTheTableLists) {
  Build();
  for (const RowCase& c : kRows) {
    SCOPED_TRACE(c.ctl);
    const ControlRecord& r = HgRec(c.ctl);
    EXPECT_EQ(int32_t(r.controlClass), c.cls);
    // A negative x leaves out y as well, so a row cannot check y alone. Row 217 uses this for its
    // whole rectangle.
    if (c.x >= 0) {
      EXPECT_EQ(GetControlPosition(c.ctl, 0), c.x);
      EXPECT_EQ(GetControlPosition(c.ctl, 1), c.y);
    }
    if (c.w >= 0) EXPECT_EQ(GetControlPosition(c.ctl, 2), c.w);
    // Only sliders change height with the theme: slider 0, listed with 7, must measure 8 there,
    // while a check box listed with 10 stays at 10.
    if (c.h >= 0) EXPECT_EQ(GetControlPosition(c.ctl, 3), c.cls == ClassSlider && TallSliders() ? 8 : c.h);
    EXPECT_EQ(r.owner, c.owner);
    EXPECT_EQ(r.sheet, c.sheet);
    // The range is compared for sliders and class 10 only. The 0 and 255 in the rows of other
    // classes, such as button 97, are fillers that no check reads.
    if (c.cls == ClassSlider || c.cls == 10) {
      EXPECT_EQ(r.minimum, c.minimum);
      EXPECT_EQ(r.maximum, c.maximum);
    }
    // Value and default are separate columns: list 4 starts at -1 for both, while list 213 holds 3
    // and has -1 as its default.
    EXPECT_EQ(GetControlValue(c.ctl), c.value);
    EXPECT_EQ(GetControlDefault(c.ctl), c.defaultValue);
    EXPECT_EQ(r.divisor, c.divisor);
    EXPECT_EQ(r.responseExponent, c.exponent);
    // Both sides are reduced to yes or no, because the state word carries other bits besides
    // visibility.
    EXPECT_EQ((r.state & kStateVisible) != 0, c.visible != 0);
    if (c.text) EXPECT_STREQ(r.text, c.text);
  }
}

// Walks the source rows instead of chosen samples, so a new control is covered without being
// listed here; only the total further down has to be raised with it.
TEST_F(HushgrainTableTest, WholeTableInvariants) {
  Build();
  std::set<int32_t> seen;
  int32_t created = 0;
  for (int32_t i = 0; i < kHgControlRowCount; ++i) {
    const NvControlRow& row = kHgControlRows[i];
    SCOPED_TRACE(row.ctl);
    // The insertion reports false when the index is already in the set. It comes before the skip
    // below, so a row of class 0 also occupies its index and may not share it.
    EXPECT_TRUE(seen.insert(row.ctl).second) << "twice";
    // Class 0 marks a row that creates no control. It counts as seen but not as created, and its
    // record is not examined.
    if (row.controlClass == 0) continue;
    ++created;
    EXPECT_EQ(HgRec(row.ctl).created, 1);
    // A negative owner means the control lies on no tab. On a tab the sheet counts from 0, so the
    // main tab takes 0 to 4 and the info tab 0 to 3.
    if (row.owner >= 0) {
      EXPECT_TRUE(row.owner == kHgMainTab || row.owner == kHgInfoTab);
      EXPECT_TRUE(row.sheet >= 0 && row.sheet < (row.owner == kHgMainTab ? 5 : 4));
    }
    // Every listbar is a hidden, bordered list on the window colour.
    if (row.controlClass == 28) {
      EXPECT_EQ(HgRec(row.ctl).state & kStateVisible, 0);
      EXPECT_NE(HgRec(row.ctl).style & WS_BORDER, 0u);
    }
    if (row.controlClass == ClassGroupBox) EXPECT_EQ(HgRec(row.ctl).themeMode, 0);
  }
  // 161 created controls; nothing at 198 and none of the reserved indices but 250, 251, 254, 255.
  EXPECT_EQ(created, 161);
  // The set also holds the rows of class 0, so this asks that these indices have no row at all,
  // not merely no control.
  for (int32_t ctl : {198, 252, 253}) EXPECT_EQ(seen.count(ctl), 0u) << ctl;
  // The group boxes' title check boxes: owner-drawn boxes without hover events.
  for (int32_t box : {9, 19, 20, 24, 26}) EXPECT_EQ(HgRec(box).properties & 0xA00, 0x800u) << box;
  // Bit 0x200 is the one the help test below takes as the mark of hover events. Controls without
  // it need no help text; setting it on one of these makes an entry in both languages necessary.
  for (int32_t ctl : {86, 42, 48, 207, 208, 219, 221, 222, 212, 216, 250, 217}) EXPECT_EQ(HgRec(ctl).properties & 0x200, 0u) << ctl;
  // Comparing with the full mask demands all three bits, 0x1000, 0x800 and 0x200. A test for
  // nonzero would pass with one of them.
  EXPECT_EQ(HgRec(204).properties & 0x1A00, 0x1A00u);
  EXPECT_EQ(HgRec(251).properties & 0xA00, 0xA00u);
  for (int32_t ctl : {15, 16, 17, 18}) {
    EXPECT_NE(HgRec(ctl).style & 0x1000, 0u) << ctl;   // push-like
    EXPECT_NE(HgRec(ctl).exStyle & 0x20000, 0u) << ctl;  // static edge
  }
  // Scripting: the values, not the machinery.
  for (int32_t ctl : {0, 1, 2, 3, 10, 14, 21, 27, 34, 62, 99, 130, 134, 165, 166, 187, 5})
    EXPECT_NE(HgRec(ctl).scriptable, 0) << ctl;
  for (int32_t ctl : {4, 68, 97, 117, 119, 195, 200, 201, 202, 212, 213, 216, 220, 223, 230, 251, 254, 255})
    EXPECT_EQ(HgRec(ctl).scriptable, 0) << ctl;
  // Swatches in the zone colours (Windows colour values).
  const COLORREF swatch[7] = {0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};
  // The seven swatches are the consecutive indices 42 to 48. A COLORREF keeps red in its lowest
  // byte, so 0x0080FF for control 43 is red 255, green 128, blue 0: orange.
  for (int32_t k = 0; k < 7; ++k) EXPECT_EQ(HgRec(42 + k).backgroundColour, swatch[k]) << k;
  // Page steps and the canvases' pictures.
  const std::pair<int32_t, int32_t> pages[] = {{1, 5}, {2, 2}, {3, 2}, {12, 5}, {14, 4}, {35, 5}, {49, 10}, {50, 5}};
  for (const auto& [ctl, page] : pages) EXPECT_EQ(HgRec(ctl).pageStep, page) << ctl;
  EXPECT_STREQ(HgRec(196).imageName, "marqee_off.bmp");
  EXPECT_STREQ(HgRec(66).imageName, "buttonmenu_simple2.bmp");
  EXPECT_EQ(HgRec(196).imageMode, 66u);
  EXPECT_EQ(HgRec(255).action, 2);
  EXPECT_EQ(HgRec(254).action, 1);
  EXPECT_STREQ(gContext.filterTexts[2], "Hushgrain 1.13");
  EXPECT_EQ(gContext.bandedFlag, 1);
  for (int32_t i = 3; i <= 6; ++i) EXPECT_EQ(gContext.savedIntegers[i], 0);
}

TEST_F(HushgrainTableTest, ListbarsWriteIntoTheirSliders) {
  Build();
  const std::pair<int32_t, int32_t> links[] = {{70, 0}, {73, 3}, {74, 10}, {76, 14}, {77, 21}, {78, 23}, {80, 25},
                                               {81, 27}, {86, 34}, {93, 41}, {100, 49}, {113, 62}};
  for (const auto& [bar, slider] : links) EXPECT_EQ(HgRec(bar).linkedControl, slider) << bar;
  // These bars have no slider to write into. Bar 83 holds words, and bar 79 holds decimals such as
  // 1.0, which a plain integer conversion would cut to 1.
  for (int32_t bar : {79, 82, 83, 84, 85}) EXPECT_EQ(HgRec(bar).linkedControl, -1) << bar;
  // Every linked listbar offers only values inside its slider's range.
  for (int32_t bar = 70; bar <= 113; ++bar) {
    // The link is asked of the product's own function, so every bar it links in this index range
    // is checked, including any not listed above. A negative answer means no link.
    const int32_t slider = HushgrainListbarLink(bar);
    if (slider < 0) continue;
    SCOPED_TRACE(bar);
    std::string items = HgRec(bar).text;
    size_t at = 0;
    while (at < items.size()) {
      // Items are separated by line feeds and the last has none after it; the search then returns
      // npos and the substring takes the rest of the text.
      const size_t end = items.find('\n', at);
      const std::string item = items.substr(at, end == std::string::npos ? std::string::npos : end - at);
      // A blank item carries no value. Converted, it would read as 0 and fail for a slider whose
      // range starts at 1.
      if (item.find_first_not_of(' ') != std::string::npos) {
        // The conversion skips the padding spaces and keeps the sign: the first item of bar 93, "
        // -20", gives -20, which is just the minimum of its slider 41.
        const int32_t v = std::atoi(item.c_str());
        EXPECT_GE(v, HgRec(slider).minimum) << item;
        EXPECT_LE(v, HgRec(slider).maximum) << item;
      }
      // This must come before the step to the next item: npos + 1 wraps round to 0 and the walk
      // would start again without end.
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
}

TEST_F(HushgrainTableTest, MultiCpuOffFollowsTheProcessorCount) {
  for (int32_t cpus : {1, 4}) {
    SCOPED_TRACE(cpus);
    // The count has to be set before the build, since the state checked next is already fixed by
    // then.
    SetCpuCountOverride(cpus);
    Build();
    // The two expected states differ only in bit 2, which is present with four processors and
    // absent with one.
    EXPECT_EQ(HgRec(219).state, cpus == 1 ? 1 : 3);
    HushgrainLoadLanguage(kLanguageEnglish);
    EXPECT_STREQ(HgRec(219).text, cpus == 1 ? "Multi-CPU Off (1 CPU)" : "Multi-CPU Off (4 CPUs)");
  }
}

// One language's expected results. The title widths belong to five controls with consecutive
// indices starting at kHgLumOn, so their order here is the order of those indices.
struct LanguageCase {
  int32_t language;
  int32_t tabWidth;
  int32_t titleWidths[5];
  const char* zoneIntensity;
  const char* reduction;
  const char* crThreshold;
};

// The table is built once and both languages are loaded over it in turn. The German pass therefore
// also shows that a load replaces the widths and texts left by the English one.
TEST_F(HushgrainTableTest, LanguageRulesInBothLanguages) {
  const LanguageCase cases[] = {
      {kLanguageEnglish, 120, {79, 58, 48, 48, 32}, "Intensity", " Weak\n  Low\n  Mid\n  High\n  Max", "Cr Thres."},
      {kLanguageGerman, 128, {86, 74, 40, 45, 30}, "Intensit\xe4t", " Kaum\nWenig\n Mittel\n Hoch\n  Max", "Cr Schw."},
  };
  Build();
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.language);
    HushgrainLoadLanguage(c.language);
    EXPECT_EQ(GetControlPosition(kHgPreviewSets, 2), c.tabWidth);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(GetControlPosition(kHgLumOn + i, 2), c.titleWidths[i]) << i;
    // Id 0 names every Intensity slider and listbar of the zones.
    for (int32_t ctl : {34, 40, 49, 61}) EXPECT_STREQ(HgRec(ctl).text, c.zoneIntensity) << ctl;
    // A listbar's text field holds its items, so its name is looked up in the label field instead,
    // unlike the sliders above.
    for (int32_t ctl : {86, 112}) EXPECT_STREQ(HgRec(ctl).labelText, c.zoneIntensity) << ctl;
    // The level listbars: labels from 82..85, items of 83 from 257; their own items stay lists.
    EXPECT_STREQ(HgRec(83).text, c.reduction);
    EXPECT_STREQ(HgRec(82).text, "   0%\n  25%\n  50%\n   75%\n 100%");
    // The choice by truth value relies on English being 0. A hex escape runs on over every hex
    // digit after it; here the r ends it, so another word may need its literal split.
    EXPECT_STREQ(HgRec(85).labelText, c.language ? "St\xe4rke" : "Strength");
    EXPECT_STREQ(HgRec(13).text, c.crThreshold);
    // The tab keeps its sheet when its text changes.
    EXPECT_EQ(GetControlValue(kHgMainTab), 0);
    // The built-in texts stay where the file has no entry.
    EXPECT_STREQ(HgRec(223).text, c.language ? "Lum. Intens. Erhalten" : "Keep Lum. Intensity");
    // An id without help, such as 999, must fall back to long text 256. The table entry goes
    // through HgLines before it is compared.
    EXPECT_STREQ(HushgrainHelpText(999), HgLines(HgText(c.language, LanguageLongTexts, 256)->text).c_str());
    EXPECT_NE(std::strlen(HushgrainHelpText(2)), 0u);
    EXPECT_EQ(HushgrainCurrentLanguage(), c.language);
  }
  // The help of slider 12 is row 13 while the thresholds are separate.
  HushgrainLoadLanguage(kLanguageEnglish);
  // No language is loaded between the switch and the question, so the help text has to be chosen
  // at the call from the current value of the check box.
  SetControlValue(kHgSeparateThresholds, 1);
  EXPECT_STREQ(HushgrainHelpText(12), HushgrainLongText(13));
  SetControlValue(kHgSeparateThresholds, 0);
  EXPECT_STRNE(HushgrainHelpText(12), HushgrainLongText(13));
}

// Both languages carry the same ids; every control with hover events has help
// written as a sentence, translated; the messages the event handling shows exist.
TEST_F(HushgrainTableTest, BothLanguagesCarryEveryId) {
  Build();
  for (int32_t kind : {LanguageControls, LanguageLongTexts, LanguageShortTexts}) {
    const NvTextTable& en = kHgBuiltinTexts[0][kind];
    const NvTextTable& de = kHgBuiltinTexts[1][kind];
    // Fatal on purpose of the loop below: it runs to the English count and indexes both tables, so
    // a shorter German table would be read past its end.
    ASSERT_EQ(en.count, de.count) << kind;
    for (int32_t i = 0; i < en.count; ++i) {
      // Ids are compared position by position, so both languages must list them in the same order,
      // not just contain the same set.
      EXPECT_EQ(en.entries[i].id, de.entries[i].id) << kind;
      // Long texts with ids below 256 are the help rows, looked up by control index further down.
      // Only these must differ between the languages.
      if (kind == LanguageLongTexts && en.entries[i].id < 256 && en.entries[i].id != 269)
        EXPECT_STRNE(en.entries[i].text, de.entries[i].text) << "help " << en.entries[i].id << " untranslated";
    }
  }
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
    if (!HgRec(ctl).created || !(HgRec(ctl).properties & 0x200)) continue;
    for (int32_t language : {0, 1}) {
      const NvTextEntry* e = HgText(language, LanguageLongTexts, ctl);
      // Fatal because the entry is dereferenced in the next checks.
      ASSERT_NE(e, nullptr) << "no help for " << ctl;
      EXPECT_GE(std::strlen(e->text), 20u) << ctl;
      EXPECT_EQ(e->text[std::strlen(e->text) - 1], '.') << ctl;
    }
  }
  for (int32_t id : {256, 257, 259, 261, 262, 263, 264, 266, 269, 270, 284, 285})
    for (int32_t language : {0, 1}) EXPECT_NE(HgText(language, LanguageLongTexts, id), nullptr) << id;
  EXPECT_STREQ(HgText(0, LanguageLongTexts, 256)->text, "Sorry, no description available...");
  EXPECT_STREQ(HgText(0, LanguageShortTexts, 62)->text, "Preview");
  EXPECT_STREQ(HgText(0, LanguageShortTexts, 39)->text, " %d presets");
  // The built-in preset names are the list's items and long text 269.
  EXPECT_EQ(HgLines(HgText(0, LanguageLongTexts, 269)->text), std::string(HgRec(4).text));
}

// Every text that a language puts on a fixed-width control fits it at the
// dialog's font (a slider's label its label room, a button or box its width).
TEST_F(HushgrainTableTest, TextsFitTheirControls) {
  Build();
  // The screen's device context serves for measuring only, so no window is needed. It has to be
  // given back at the end.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  for (int32_t language : {kLanguageEnglish, kLanguageGerman}) {
    HushgrainLoadLanguage(language);
    for (int32_t ctl : {6, 7, 29, 64, 67, 68, 97, 130, 131, 132, 133, 134, 165, 166, 200, 202, 211, 215, 219, 220, 221,
                        222, 223, 224, 254, 255}) {
      const ControlRecord& r = HgRec(ctl);
      SIZE size{};
      // The extent is that of a single line, and an ampersand marking a shortcut, as in "&Open",
      // is measured like any other character.
      GetTextExtentPoint32A(dc, r.text, int(std::strlen(r.text)), &size);
      // dialog units to pixels at the default font: 4 units per average character width
      const int32_t room = MulDiv(GetControlPosition(ctl, 2), LOWORD(GetDialogBaseUnits()), 4);
      // A check box loses 16 pixels to its box. With the 6 pixels of tolerance below, 80 pixels of
      // room then leave 70 for the text, against 86 on a button.
      const int32_t box = r.controlClass == ClassCheckBox ? 16 : 0;
      EXPECT_LE(size.cx + box, room + 6) << language << " " << ctl << " \"" << r.text << "\"";
    }
  }
  // The previous font goes back in before the context is released, so the context is returned as
  // it was received.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

}  // namespace
