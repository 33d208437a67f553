// Huelave's control table as HuelaveBuildControls leaves it (no dialog
// window): rows of every region and sheet against the documented table,
// the separators of the lists, what is not created, both languages' texts
// and the start values of the dialog state.
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Language.h"
#include "framework/Skins.h"
#include "framework/Threads.h"
#include "products/huelave/dialog/Huelave.h"
#include "products/huelave/dialog/HuelaveLanguage.h"
#include "products/huelave/tests/HlSupport.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Fixture for the tests that need the control table. SetUp registers the entry points but builds
// nothing, so a test can first choose the processor count and then call Build, which the
// MultiCpuOff test depends on.
class HuelaveTableTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(HuelaveEntryPoints());
  }
  // Undoes what this fixture's tests leave behind before the base class tears down: the processor
  // count override, which some tests leave at 4, and three arrays. A new test that fills a further
  // array slot should add it to this list.
  void TearDown() override {
    SetCpuCountOverride(0);
    for (int32_t slot : {kHlLongTextArray, kHlScratchArray, kHlUndoArray}) FreeArray(slot);
    FrameworkTest::TearDown();
  }
  // ASSERT_EQ needs a function returning void, and on failure it leaves Build but not the calling
  // test, so the checks after the call still run and can add follow-on failures.
  void Build() { ASSERT_EQ(HuelaveBuildControls(&gContext), 1); }
};

// Rows are filled by position, so a new field must go in at the same place in every row of kRows.
// A negative w or h is not compared, and with owner -1, a control outside the tabs, the sheet is
// not compared either.
struct RowCase {
  int32_t ctl, cls, x, y, w, h, owner, sheet, minimum, maximum, value, defaultValue, divisor, scriptable, action;
  const char* text;  // as created, null: not compared
};

// Wildcard that the row test honours in minimum, value and action; in another numeric field it
// would be compared as a real number. -1 could not do this job because it is a genuine expected
// value, for example as owner or defaultValue.
constexpr int32_t kAny = -9999;

// The items of a list as its text holds them (no window: no list to ask).
std::vector<std::string> Items(int32_t ctl) {
  std::vector<std::string> out;
  std::string text = GetControlText(ctl), item;
  for (char ch : text) {
    // The comma keeps both actions under the if: the finished item is stored, then the buffer is
    // emptied for the next one.
    if (ch == '\n') out.push_back(item), item.clear();
    else item += ch;
  }
  // The last item has no line break after it, so it is added here. "Cast\nColor" gives two items,
  // and an empty text gives one empty item rather than none.
  out.push_back(item);
  return out;
}

// The documented rows (-1 the class default, kAny not compared).
const RowCase kRows[] = {
    // top row
    {199, 19, 280, 6, 13, 12, -1, -1, kAny, kAny, 0, -1, 1, 0, kAny, nullptr},
    {202, 19, 325, 6, 13, 12, -1, -1, kAny, kAny, 0, -1, 1, 0, kAny, nullptr},
    {68, 19, 355, 5, 11, 11, -1, -1, kAny, kAny, 0, -1, 1, 0, kAny, nullptr},
    {64, 16, 377, 6, -1, -1, -1, -1, kAny, kAny, kAny, -1, 1, 0, kAny, "Mode"},
    {28, 12, 405, 4, 70, 200, -1, -1, kAny, kAny, 1, -1, 1, 1, kAny, "Easy Mode\nExpert Mode"},
    {73, 6, 483, 3, 32, 15, -1, -1, kAny, kAny, 0, -1, 1, 0, kAny, "&Reset"},
    {80, 6, 515, 3, 11, 15, -1, -1, kAny, kAny, 0, -1, 1, 0, 0, "6"},
    {31, 12, 405, 3, 90, 200, -1, -1, kAny, kAny, 5, -1, 1, 1, 3, nullptr},
    // tab 109, Cast and Color
    {109, 27, 353, 21, 174, 92, -1, -1, kAny, kAny, 0, -1, 1, 0, kAny, "Cast\nColor"},
    {74, 6, 360, 38, 28, 14, 109, 0, kAny, kAny, 0, -1, 1, 0, kAny, "Auto&1"},
    {78, 6, 494, 38, 28, 14, 109, 0, kAny, kAny, 0, -1, 1, 0, kAny, "Auto&5"},
    {61, 16, 355, 57, 50, 10, 109, 0, kAny, kAny, kAny, -1, 1, 0, 0, "Cast Type"},
    {60, 12, 409, 55, 60, 200, 109, 0, kAny, kAny, 2, 2, 1, 1, 3, nullptr},
    {21, 7, 479, 56, 42, 10, 109, 0, kAny, kAny, 1, -1, 1, 1, kAny, "Precise"},
    {4, 1, 405, 71, 94, 7, 109, 0, -100, 100, 0, 0, 1, 1, kAny, "Adjust Cast"},
    {81, 1, 405, 81, 94, 7, 109, 0, -100, 100, 0, 0, 1, 1, kAny, "Highlights"},
    {82, 1, 405, 91, 94, 7, 109, 0, -100, 100, 0, 0, 1, 1, kAny, "Shadows"},
    {94, 16, 355, 103, 170, 8, 109, 0, kAny, kAny, kAny, -1, 1, 0, kAny, ""},
    {30, 10, 409, 40, 15, 15, 109, 1, 0, 0xFFFFFF, 0x808080, 0x808080, 1, 1, kAny, nullptr},
    {23, 7, 439, 43, 20, 10, 109, 1, kAny, kAny, 1, -1, 1, 1, kAny, "<->"},
    {32, 10, 496, 40, 15, 15, 109, 1, 0, 0xFFFFFF, 0x808080, 0x808080, 1, 1, kAny, nullptr},
    {62, 12, 409, 63, 60, 200, 109, 1, kAny, kAny, 0, 0, 1, 0, 3, nullptr},
    {44, 16, 474, 65, 50, 10, 109, 1, kAny, kAny, kAny, -1, 1, 0, kAny, "-----"},
    {5, 1, 405, 80, 92, 7, 109, 1, 0, 255, 128, 128, 1, 1, 3, "Red"},
    {7, 1, 405, 100, 92, 7, 109, 1, 0, 255, 128, 128, 1, 1, 3, "Blue"},
    // tab 110, Brightness and Extras
    {110, 27, 353, 119, 174, 95, -1, -1, kAny, kAny, 0, -1, 1, 0, kAny, "Brightness\nExtras"},
    {20, 12, 409, 136, 65, 200, 110, 0, kAny, kAny, 3, 3, 1, 1, 3, nullptr},
    {33, 7, 479, 137, 42, 10, 110, 0, kAny, kAny, 0, 0, 1, 1, kAny, "Boost"},
    {40, 1, 405, 151, 90, 7, 110, 0, 0, 1500, 20, 20, 100, 1, kAny, "Contrast (%)"},
    {9, 12, 409, 164, 65, 200, 110, 0, kAny, kAny, 8, 8, 1, 1, 3, nullptr},
    {8, 1, 405, 179, 92, 7, 110, 0, -300, 300, 0, 0, 100, 1, kAny, "Exposure (EV)"},
    {13, 1, 405, 189, 92, 7, 110, 0, -100, 100, 0, 0, 1, 1, kAny, "Sensitivity"},
    {49, 7, 405, 201, 42, 10, 110, 0, kAny, kAny, 0, 0, 1, 1, kAny, "Sat &Fix"},
    {24, 7, 449, 201, 75, 10, 110, 0, kAny, kAny, 0, 0, 1, 1, kAny, "Histo Fix"},
    {41, 1, 405, 136, 94, 7, 110, 1, -64, 64, 0, 0, 1, 1, kAny, "Highlights"},
    {52, 1, 405, 172, 94, 7, 110, 1, -64, 64, 0, 0, 1, 1, kAny, "S-Contrast"},
    {54, 12, 409, 186, 60, 200, 110, 1, kAny, kAny, 0, 0, 1, 1, 3, nullptr},
    {55, 1, 405, 201, 94, 7, 110, 1, -100, 100, 0, 0, 1, 1, kAny, "Saturation"},
    // tab 111, Help, Histo, Info and Prefs
    {111, 27, 353, 218, 174, 92, -1, -1, kAny, kAny, 0, -1, 1, 0, kAny, "Help\nHisto\nInfo\nPrefs"},
    {59, 7, 514, 297, 9, 9, 111, 0, kAny, kAny, 1, 1, 1, 0, kAny, ""},
    {98, 10, 354, 233, 171, 48, 111, 1, kAny, kAny, kAny, -1, 1, 0, 0, nullptr},
    {92, 16, 407, 286, 100, 10, 111, 1, kAny, kAny, kAny, -1, 1, 0, kAny, "Peak: 0  Mean: 0"},
    {88, 16, 355, 299, 170, 10, 111, 1, kAny, kAny, kAny, -1, 1, 0, kAny, "Shadows: 0%   Midtones: 0%   Highlights: 0%"},
    {17, 7, 358, 237, 138, 8, 111, 2, kAny, kAny, 0, 0, 1, 0, kAny, "Show Blown Highlights"},
    {39, 7, 358, 245, 28, 13, 111, 2, kAny, kAny, 0, 0, 1, 1, kAny, "B/W"},
    {18, 10, 357, 262, 18, 18, 111, 2, 0, 0xFFFFFF, 0x808080, -1, 1, 0, kAny, nullptr},
    {84, 16, 482, 262, 35, 20, 111, 2, kAny, kAny, kAny, -1, 1, 0, kAny, "x: 0\ny: 0"},
    {11, 12, 409, 236, 70, 200, 111, 3, kAny, kAny, 0, 0, 1, 0, kAny, nullptr},
    {79, 12, 409, 250, 70, 200, 111, 3, kAny, kAny, 0, 0, 1, 0, kAny,
     "English\nDeutsch\nNederlands\nFran\xE7" "ais\nEspa\xF1ol\nPortugu\xEAs\nRom\xE2na"},
    {86, 12, 409, 264, 70, 200, 111, 3, kAny, kAny, 3, -1, 1, 0, kAny, nullptr},
    {119, 7, 358, 278, 95, 8, 111, 3, kAny, kAny, 0, 0, 1, 0, kAny, "Multi-CPU Off"},
    {83, 7, 435, 288, 90, 8, 111, 3, kAny, kAny, 0, 0, 1, 1, kAny, "B/W Before Correction"},
    {56, 7, 358, 298, 55, 8, 111, 3, kAny, kAny, 1, 1, 1, 0, kAny, "Histo Zoom"},
    // bottom row
    {229, 7, 3, 317, 45, 8, -1, -1, kAny, kAny, 1, -1, 1, 0, kAny, "&Preview"},
    {25, 12, 132, 315, 65, 200, -1, -1, kAny, kAny, 0, -1, 1, 0, 3, nullptr},
    {12, 7, 200, 317, 37, 10, -1, -1, kAny, kAny, 0, -1, 1, 0, kAny, "&Multi"},
    {87, 12, 304, 315, 33, 200, -1, -1, kAny, kAny, 26, -1, 1, 0, 3, nullptr},
    {99, 20, 4, 3, 351, 304, -1, -1, kAny, kAny, kAny, -1, 1, 0, kAny, nullptr},
    {254, 6, 433, 314, 40, 15, -1, -1, kAny, kAny, kAny, -1, 1, 0, 1, "Cancel"},
    {255, 6, 478, 314, 40, 15, -1, -1, kAny, kAny, kAny, -1, 1, 0, 2, "OK"},
};

// Compares the table right after the build, before any language is loaded. The texts are therefore
// the built-in ones, such as "&Multi", which becomes "Multi" once the English texts are loaded.
TEST_F(HuelaveTableTest, EveryRowAsDocumented) {
  Build();
  for (const RowCase& c : kRows) {
    // Adds the control number to each failure message below, since all rows share the same check
    // lines.
    SCOPED_TRACE(c.ctl);
    const ControlRecord& r = HlRec(c.ctl);
    EXPECT_EQ(GetControlClass(c.ctl), c.cls);
    EXPECT_EQ(GetControlPosition(c.ctl, 0), c.x);
    EXPECT_EQ(GetControlPosition(c.ctl, 1), c.y);
    if (c.w >= 0) {
      EXPECT_EQ(GetControlPosition(c.ctl, 2), c.w);
    }
    // Class 1 rows carry a height of 7 in the table, but it is not compared; changing that number
    // has no effect on the test.
    if (c.h >= 0 && c.cls != 1) {
      EXPECT_EQ(GetControlPosition(c.ctl, 3), c.h);
    }
    // The owner is compared for every row, so -1 also proves that a control belongs to no tab. The
    // sheet number counts only for a control with an owner: control 30 expects owner 109 and sheet
    // 1.
    EXPECT_EQ(GetControlTab(c.ctl, 0), c.owner);
    if (c.owner >= 0) {
      EXPECT_EQ(GetControlTab(c.ctl, 1), c.sheet);
    }
    // The minimum decides for both ends of the range: with kAny there, the maximum is skipped too,
    // whatever it says.
    if (c.minimum != kAny) {
      EXPECT_EQ(GetControlRange(c.ctl, 0), c.minimum);
      EXPECT_EQ(GetControlRange(c.ctl, 1), c.maximum);
    }
    if (c.value != kAny) {
      EXPECT_EQ(GetControlValue(c.ctl), c.value);
    }
    // No wildcard here: each row must state its default, which may differ from the start value.
    // Control 28 starts at 1 while its default is -1.
    EXPECT_EQ(GetControlDefault(c.ctl), c.defaultValue);
    EXPECT_EQ(int32_t(r.divisor), c.divisor);
    // Reduced to 0 or 1 first, so that any nonzero flag in the record matches a 1 in the table.
    EXPECT_EQ(int32_t(r.scriptable != 0), c.scriptable);
    if (c.action != kAny) {
      EXPECT_EQ(int32_t(r.action), c.action);
    }
    // Null skips the text, while "" is a real expectation: controls 94 and 59 must be created with
    // an empty text.
    if (c.text) {
      EXPECT_STREQ(GetControlText(c.ctl), c.text);
    }
  }
}

// A separator takes up an index like any other item, so list values count it. Control 87 has 27
// items with separators at 10 and 25; its start value 26 in kRows is therefore the last item,
// "Fit". Adding or moving a separator shifts the meaning of the values behind it.
TEST_F(HuelaveTableTest, ListsStepOverSeparatorsOfTheirOwnLength) {
  Build();
  struct ListCase {
    int32_t ctl, items, dashes;
    // Zero-based item numbers. An empty list means no separator is checked, and dashes is then
    // unused.
    std::vector<int32_t> separators;
    int32_t probe;
    const char* probeText;
  };
  const ListCase lists[] = {
      {60, 11, 40, {1, 6}, 2, "Autodetect"},        {62, 6, 28, {4}, 5, "ColorTemperature"},
      {20, 9, 31, {1, 7}, 8, "Manual"},             {9, 12, 31, {1, 6}, 8, "Normal"},
      {54, 12, 31, {1, 5}, 6, "Red"},               {25, 17, 30, {1, 6, 10, 15}, 16, "Exposure Stripes"},
      {87, 27, 15, {10, 25}, 26, "Fit"},            {31, 8, 0, {}, 5, "Manual - Color Boxes"},
      {86, 17, 0, {}, 14, "Pixadra Medium"},        {93, 15, 0, {}, 14, "White"},
  };
  for (const ListCase& l : lists) {
    SCOPED_TRACE(l.ctl);
    const std::vector<std::string> items = Items(l.ctl);
    // Must stop the test on a wrong count, because the lines below index into the items without a
    // bounds check.
    ASSERT_EQ(int32_t(items.size()), l.items);
    for (int32_t s : l.separators) EXPECT_EQ(items[size_t(s)], HlDashes(l.dashes)) << "item " << s;
    EXPECT_EQ(items[size_t(l.probe)], l.probeText);
  }
}

TEST_F(HuelaveTableTest, ReservedAndUncreatedControls) {
  Build();
  // Class 0 is what the table reports for a number that has no control behind it.
  for (int32_t ctl : {22, 70, 71, 72, 246, 247, 252}) EXPECT_EQ(GetControlClass(ctl), 0) << ctl;
  EXPECT_EQ(GetControlState(kHlSampleMode), 0);
  EXPECT_EQ(GetControlState(kHlPicture), 0);
  EXPECT_EQ(GetControlState(248), 0);
  EXPECT_EQ(GetControlPosition(251, 2), 340);
  EXPECT_EQ(GetControlPosition(251, 3), 287);
  EXPECT_EQ(HlRec(251).scriptable, 0);
  // Compared with the whole mask because both bits, 0x800 and 0x200, must be set; a plain truth
  // test would pass with one of them.
  EXPECT_EQ(HlRec(251).properties & 0xA00u, 0xA00u);
  // Hover events everywhere but the rows that say otherwise.
  for (int32_t ctl : {4, 60, 30, 59, 229, 255}) EXPECT_TRUE(HlRec(ctl).properties & 0x200u) << ctl;
  // These rows go without the hover bit 0x200. Control 98 is among them, yet has 0x800, as the
  // next check shows.
  for (int32_t ctl : {64, 17, 39, 29, 18, 95, 119, 197, 98}) EXPECT_FALSE(HlRec(ctl).properties & 0x200u) << ctl;
  EXPECT_TRUE(HlRec(98).properties & 0x800u);
  EXPECT_TRUE(HlRec(kHlReset).properties & 0x400u);
  // The sliders' buddy edits and the two fonts' controls.
  const struct { int32_t ctl, w; } edits[] = {{4, 18}, {5, 20}, {40, 22}, {8, 20}, {13, 20}, {55, 18}};
  for (auto e : edits) {
    int32_t w = 0, h = 0;
    // Stops on failure since the sizes below mean something only when the call has found an edit
    // for the control.
    ASSERT_TRUE(HuelaveEditSize(e.ctl, &w, &h)) << e.ctl;
    EXPECT_EQ(w, e.w) << e.ctl;
    EXPECT_EQ(h, 9) << e.ctl;
  }
  // A control without a buddy edit must be refused before anything is written, as both output
  // pointers are null here.
  EXPECT_FALSE(HuelaveEditSize(kHlMode, nullptr, nullptr));
  EXPECT_STREQ(gContext.filterTexts[kFilterTextTitle], "Huelave 3.13");
  EXPECT_EQ(gContext.bandedFlag, 1);
  // Start values of the dialog state: these four saved integers must be zero after the build.
  for (int32_t i = 3; i <= 6; ++i) EXPECT_EQ(gContext.savedIntegers[i], 0) << i;
}

TEST_F(HuelaveTableTest, MultiCpuOffDisabledOnOneProcessor) {
  // Has to come before Build, which sets the control's state from the processor count.
  SetCpuCountOverride(1);
  Build();
  EXPECT_EQ(GetControlState(kHlMultiCpuOff), 1);
  HuelaveLoadLanguage(kLanguageEnglish);
  EXPECT_STREQ(GetControlText(kHlMultiCpuOff), "Multi-CPU Off (1 CPU)");
  // Changing the count alone does not alter the text; the language load that follows writes it
  // anew, with "CPU" for one processor and "CPUs" for four.
  SetCpuCountOverride(4);
  HuelaveLoadLanguage(kLanguageEnglish);
  EXPECT_STREQ(GetControlText(kHlMultiCpuOff), "Multi-CPU Off (4 CPUs)");
}

TEST_F(HuelaveTableTest, BothLanguagesLoadTheirTexts) {
  Build();
  EXPECT_STREQ(HuelaveLongText(184), "Not Available");  // before any language
  HuelaveLoadLanguage(kLanguageEnglish);
  // The English file differs from the built-in texts in three places.
  EXPECT_STREQ(GetControlText(kHlExposure), "Exposure");
  EXPECT_STREQ(GetControlText(kHlMulti), "Multi");
  EXPECT_STREQ(GetControlText(kHlSatFix), "Sat Fix");
  // A printf pattern, so "%%" stands for one percent sign in the finished line.
  EXPECT_STREQ(HuelaveLongText(184), "Cast: %.1f%%   Remaining: %.1f%%   Effectivity: %.1f%%");
  EXPECT_STREQ(HuelaveLongText(198), "Shade");
  EXPECT_EQ(std::string(HuelaveLongText(245)),
            "Split View Off\n" + HlDashes(30) + "\nRight View\nLeft View\nBottom View\nTop View");
  // Text 242 holds several lines and must arrive with real line breaks, while 171 must arrive
  // without a single backslash.
  EXPECT_NE(std::strchr(HuelaveLongText(242), '\n'), nullptr);
  EXPECT_EQ(std::strchr(HuelaveLongText(171), '\\'), nullptr);
  // Every control with hover help has a sentence in both languages.
  for (int32_t language : {kLanguageEnglish, kLanguageGerman})
    for (int32_t i = 0; i < kHlControlRowCount; ++i) {
      const NvControlRow& row = kHlControlRows[i];
      // Help is required just for rows with the hover bit, so giving a row 0x200 also means
      // writing its long text in both languages.
      if (!(row.properties & 0x200u)) continue;
      const char* help = HuelaveBuiltinText(language, LanguageLongTexts, row.ctl);
      // Stops before strlen would read a null pointer. The length check after it demands more than
      // 20 characters, so a bare label does not pass as a sentence.
      ASSERT_NE(help, nullptr) << language << " " << row.ctl;
      EXPECT_GT(std::strlen(help), 20u) << language << " " << row.ctl;
    }
  HuelaveLoadLanguage(kLanguageGerman);
  EXPECT_EQ(HuelaveCurrentLanguage(), kLanguageGerman);
  EXPECT_STREQ(GetControlText(kHlInfoTab), "Hilfe\nHisto\nInfo\nEinst.");
  EXPECT_STREQ(HuelaveLongText(185), "Farbstich: %.1f%%");
  EXPECT_EQ(GetControlValue(kHlLanguageCombo), kLanguageGerman);
  // The language list keeps the names each language writes itself.
  EXPECT_EQ(Items(kHlLanguageCombo)[3], "Fran\xE7" "ais");
  HuelaveLoadLanguage(kLanguageEnglish);
  EXPECT_STREQ(GetControlText(kHlInfoTab), "Help\nHisto\nInfo\nPrefs");
}

// The language files write a line break as a backslash. This turns a file text into its loaded
// form, so "Cast\Color" becomes two lines; the parameter is a copy, and the table stays untouched.
std::string Broken(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '\n');
  return text;
}

// Every language's two files load from the resources: each control text and
// long text of the English files arrives as that language's file gives it, the
// translated controls no longer read English, and the CPU count follows the text.
TEST_F(HuelaveTableTest, EveryLanguageLoadsItsFiles) {
  SetCpuCountOverride(4);
  Build();
  // Indexed by language number, so the order must follow the language constants. The count is 4 in
  // each text because of the override above.
  const char* const multiCpu[kHlLanguageCount] = {"Multi-CPU Off (4 CPUs)", "Multi-CPU aus (4 CPUs)",
                                                  "Multi-CPU uit (4 CPUs)", "Sans multi-CPU (4 CPUs)",
                                                  "Sin multi-CPU (4 CPUs)", "Sem multi-CPU (4 CPUs)",
                                                  "Fara multi-CPU (4 CPUs)"};
  // Copied before the first load, as the reference for the check that no language changes this
  // list.
  const std::string languageList = GetControlText(kHlLanguageCombo);
  const NvTextTable& englishControls = kHlBuiltinTexts[kHlEnglish][LanguageControls];
  const NvTextTable& englishLong = kHlBuiltinTexts[kHlEnglish][LanguageLongTexts];
  for (int32_t language = kHlEnglish; language < kHlLanguageCount; ++language) {
    SCOPED_TRACE(language);
    ASSERT_EQ(HuelaveLoadLanguage(language), 1);
    EXPECT_EQ(HuelaveCurrentLanguage(), language);
    EXPECT_EQ(GetControlValue(kHlLanguageCombo), language);
    EXPECT_EQ(GetControlText(kHlLanguageCombo), languageList);
    EXPECT_STREQ(GetControlText(kHlMultiCpuOff), multiCpu[language]);
    // Walks the English ids and looks each one up in the other language. A missing translation
    // fails the test, but an entry that exists only in the translation goes unnoticed.
    for (int32_t i = 0; i < englishControls.count; ++i) {
      const int32_t id = englishControls.entries[i].id;
      // The language list stays the same in all languages and the multi-CPU text gets the count
      // added, so neither equals its file text; both are checked above. Ids without a table row
      // have no control to ask.
      if (id == kHlLanguageCombo || id == kHlMultiCpuOff || !HlRow(id)) continue;
      if (!VM_PLUGIN_BUILD && (id == 254 || id == 255)) continue;  // the shell's Exit and Save As
      const char* text = HuelaveBuiltinText(language, LanguageControls, id);
      ASSERT_NE(text, nullptr) << id;
      EXPECT_EQ(GetControlText(id), Broken(text)) << id;
    }
    for (int32_t i = 0; i < englishLong.count; ++i) {
      const int32_t id = englishLong.entries[i].id;
      const char* text = HuelaveBuiltinText(language, LanguageLongTexts, id);
      ASSERT_NE(text, nullptr) << id;
      // From id 240 upwards backslashes become line breaks, below it the text arrives exactly as
      // the file has it: 245 is converted, 184 is not. A new multi-line text needs an id in the
      // upper range.
      EXPECT_EQ(HuelaveLongText(id), id >= 240 ? Broken(text) : std::string(text)) << id;
    }
    // The checks below ask for a difference from English, which English itself cannot meet.
    if (language == kHlEnglish) continue;
    // The element type is spelled out because a bare braced list must deduce one type from all its
    // elements, which can fail when named constants and plain numbers are mixed.
    for (int32_t ctl : std::initializer_list<int32_t>{kHlCastTab, kHlBrightnessTab, kHlInfoTab, kHlCastType, 61, kHlMultiCpuOff})
      EXPECT_STRNE(GetControlText(ctl), HuelaveBuiltinText(kHlEnglish, LanguageControls, ctl)) << ctl;
    for (int32_t id : std::initializer_list<int32_t>{kHlCastType, 171, 184, 250, 256})
      EXPECT_STRNE(HuelaveLongText(id), HuelaveBuiltinText(kHlEnglish, LanguageLongTexts, id)) << id;
  }
  // Romanian in code page 1252: the letters with breve, comma and cedilla are
  // written without them, the circumflex letters stay.
  HuelaveLoadLanguage(kHlRomanian);
  EXPECT_STREQ(GetControlText(kHlCastTab), "Dominanta\nCuloare");
  EXPECT_NE(std::strstr(HuelaveLongText(25), "\xCE" "mparte"), nullptr);
  // Ends on English again, since the fixture's own TearDown does not touch the language.
  HuelaveLoadLanguage(kHlEnglish);
}

// The name must match exactly: "german" in lower case and "German " with a trailing space both
// fall back to English, as do an unsupported language, an empty name and null.
TEST(HuelaveLanguage, LocaleNames) {
  const struct {
    const char* name;
    int32_t language;
  } cases[] = {{"German", kHlGerman},        {"Dutch", kHlDutch},      {"French", kHlFrench},
               {"Spanish", kHlSpanish},      {"Portuguese", kHlPortuguese}, {"Romanian", kHlRomanian},
               {"English", kHlEnglish},      {"Italian", kHlEnglish},  {"german", kHlEnglish},
               {"German ", kHlEnglish},      {"", kHlEnglish},         {nullptr, kHlEnglish}};
  for (const auto& c : cases) EXPECT_EQ(HuelaveLanguageFromLocaleName(c.name), c.language) << (c.name ? c.name : "null");
}

TEST_F(HuelaveTableTest, AStartWithoutTheDialogKeepsTheLastRunsState) {
  // Without the dialog only the image information is written: the colours,
  // areas and pending measurement of the last run reach the final render.
  Build();
  // Clears the product state first, so that the three values planted below are known to be the
  // ones found after the start.
  std::memset(&gContext.product, 0, sizeof gContext.product);
  // Selects the path under test: with this flag at zero the start returns 0 and must leave the
  // planted colour, area and pending request as they are.
  gContext.dialogShown = 0;
  HlInt(&gContext, kHlSourceColour) = int32_t(RGB(200, 150, 100));
  HlReal(&gContext, kHlArea1X1) = 40;
  HlInt(&gContext, kHlAutoPending) = kHlAutoRequest;
  EXPECT_EQ(HuelaveStartDialog(&gContext), 0);
  EXPECT_EQ(HlInt(&gContext, kHlSourceColour), int32_t(RGB(200, 150, 100)));
  EXPECT_EQ(HlReal(&gContext, kHlArea1X1), 40.0);
  EXPECT_EQ(HlInt(&gContext, kHlAutoPending), kHlAutoRequest);
}

}  // namespace
