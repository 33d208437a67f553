// Tonarch's dialog as TonarchBuildControls leaves it, without a window: the
// documented rows, both languages' texts, the local presets and Default
// Settings, the mode layout's tab shift, the preview sets and the preset and
// settings files written and read back.
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/Threads.h"
#include "products/tonarch/dialog/Tonarch.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Fixture that leaves each test a freshly built dialog in language 0, Tonarch's events reachable
// through FireEvent, and an empty preview-set array. Tests change controls directly and then fire
// the matching event themselves.
class TonarchTable : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(TonarchEntryPoints());
    ASSERT_EQ(TonarchBuildControls(&gContext), 1);
    // The first index is a control number, with 256 as an extra column, and the second is the
    // preview set, 0 to 2. Column 256 reads -1 once a set has been stored, so filling with 0 marks
    // the three sets as never stored.
    if (AllocArray(kTrPreviewSetArray, 257, 3, 1, 4) == 1) FillArray(kTrPreviewSetArray, 0);
    TonarchLoadLanguage(0);
    // These two are globals, so a tool or tab shift left by an earlier mode test would otherwise
    // carry over and falsify the sheet numbers expected here.
    gTonarchTool = 0;
    gTonarchTabShift = 0;
  }
  void TearDown() override {
    // googletest runs TearDown even when an ASSERT ended the test early, so the forced processor
    // count and the arrays do not reach the next test.
    SetCpuCountOverride(0);
    for (int32_t slot : {kTrLongTexts, kTrShortTexts, kTrScratchArray, kTrPreviewSetArray}) FreeArray(slot);
    FrameworkTest::TearDown();
  }
  static std::string Temp(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("tonarch_table_") + name)).string();
  }
  // Runs one of the dialog's commands by firing a refresh event at its number: 2 writes the file,
  // 3 reads it, 8 applies Default Settings. The path travels through the product's text slot, cut
  // to 511 characters, and not as an argument. An empty path leaves the slot as it was. Writing
  // and reading return 1 on success, and a failed read returns 0.
  static int32_t Command(int32_t command, const std::string& path = "") {
    if (!path.empty()) std::snprintf(gContext.product.texts[kTrFilePathText], 512, "%s", path.c_str());
    return FireEvent(command, EventRefresh, 0);
  }
};

// Linear search of the static control table, giving null for a number without a row.
// RowsAsDocumented checks for null in its main loop, but the short loops after it dereference the
// result directly, so the numbers listed there must stay in the table.
const NvControlRow* Row(int32_t ctl) {
  for (int32_t i = 0; i < kTrControlRowCount; ++i)
    if (kTrControlRows[i].ctl == ctl) return &kTrControlRows[i];
  return nullptr;
}

// Lies outside the values used in the rows, whose lowest is the -300 minimum of control 46. It is
// honoured for minimum, maximum and value only; a kAny in another column would be compared as a
// number.
constexpr int32_t kAny = -9999;
// One expected row. The owner is the tab control the row is bound to, or -1 for none, in which
// case the sheet is not compared. The value is what the build leaves in the control.
struct RowCase {
  int32_t ctl, cls, x, y, owner, sheet, minimum, maximum, value, divisor, scriptable;
  const char* text;  // as created; null: not compared
};

// The documented rows (kAny: not compared).
const RowCase kRows[] = {
    {230, 27, 24, 8, -1, -1, kAny, kAny, 0, 1, 0, "Preview &1\nPreview &2\nPreview &3"},
    {199, 19, 295, 6, -1, -1, kAny, kAny, kAny, 1, 0, nullptr},
    {0, 12, 404, 4, -1, -1, kAny, kAny, 7, 1, 1, nullptr},
    {84, 6, 482, 3, -1, -1, kAny, kAny, kAny, 1, 0, "&Reset"},
    {61, 6, 514, 3, -1, -1, kAny, kAny, 0, 1, 0, "6"},
    {7, 27, 353, 20, -1, -1, kAny, kAny, 0, 1, 1, "Mix\nDynamic\nAdaptive\nLocal"},
    {8, 27, 353, 128, -1, -1, kAny, kAny, 0, 1, 1, "Global\nSaturation\nMask"},
    {9, 27, 353, 217, -1, -1, kAny, kAny, 0, 1, 1, "Help\nHisto\nInfo\nPrefs"},
    {70, 1, 405, 40, 7, 0, 0, 100, 25, 1, 1, "Dynamic"},
    {72, 1, 405, 64, 7, 0, 0, 100, 25, 1, 1, "Local"},
    {78, 12, 470, 99, 7, 0, 0, 4, 0, 1, 1, "Normal\nHighlights\nShadows\nEdges\nSurface"},
    {77, 16, 470, 89, 7, 0, kAny, kAny, kAny, 1, 1, "Local Mix"},
    {10, 1, 405, 47, 7, 1, 20, 320, 80, 10, 1, "Detail"},
    {16, 1, 405, 97, 7, 1, 0, 100, 0, 1, 1, "Shadows"},
    {30, 1, 405, 47, 7, 2, 5, 160, 40, 10, 1, "Radius"},
    {36, 7, 367, 46, 7, 2, 0, 1, 1, 1, 1, ""},
    {19, 7, 475, 56, 7, 2, 0, 1, 1, 1, 1, "Speedup"},
    {31, 1, 405, 67, 7, 2, 1, 100, 50, 1, 1, "Range"},
    {33, 1, 405, 112, 7, 2, -100, 100, 0, 1, 1, "Shadows"},
    {22, 1, 405, 47, 7, 3, 0, 160, 40, 10, 1, "Radius"},
    {21, 1, 405, 72, 7, 3, 0, 200, 100, 1, 1, "Expand"},
    {46, 1, 405, 144, 8, 0, -300, 300, 0, 100, 1, "Brighten"},
    {45, 7, 356, 162, 8, 0, kAny, kAny, 0, 1, 1, ""},
    {41, 1, 405, 177, 8, 0, 0, 128, 0, 1, 1, "Stretch"},
    {53, 16, 366, 146, 8, 1, kAny, kAny, kAny, 1, 0, "Method"},
    {54, 12, 405, 144, 8, 1, 0, 11, 0, 1, 1, nullptr},
    {59, 1, 405, 159, 8, 1, -100, 100, 10, 1, 1, "Saturation"},
    {52, 10, 359, 183, 8, 2, 0, 0xFFFFFF, 10406126, 1, 1, nullptr},
    {60, 1, 405, 160, 8, 2, 0, 255, 0, 1, 1, "Highlights"},
    {50, 1, 405, 196, 8, 2, 0, 128, 0, 1, 1, "Color2"},
    {86, 7, 514, 298, 9, 0, kAny, kAny, 1, 1, 0, ""},
    {85, 10, 354, 233, 9, 1, kAny, kAny, kAny, 1, 0, nullptr},
    {207, 10, 359, 262, 9, 2, 0, 0xFFFFFF, 8421504, 1, 0, nullptr},
    {212, 12, 409, 234, 9, 3, kAny, kAny, 0, 1, 0, "Previous Settings\nDefault Settings\nLogged Settings"},
    {213, 12, 409, 262, 9, 3, kAny, kAny, 3, 1, 0, nullptr},
    {47, 7, 358, 298, 9, 3, kAny, kAny, 1, 1, 0, "Histo Zoom"},
    {229, 7, 3, 317, -1, -1, kAny, kAny, 1, 1, 0, "&Preview"},
    {136, 7, 200, 317, -1, -1, kAny, kAny, 0, 1, 0, "&Multiple"},
    {129, 12, 304, 315, -1, -1, kAny, kAny, 26, 1, 0, nullptr},
    {255, 6, 478, 314, -1, -1, kAny, kAny, kAny, 1, 0, "OK"},
};

// Compares two sources: class, position, tab, range and value come from the live controls after
// the build, while divisor, scriptable and text come from the static row. A difference can
// therefore lie in the table or in how the build applied it.
TEST_F(TonarchTable, RowsAsDocumented) {
  for (const RowCase& c : kRows) {
    SCOPED_TRACE(c.ctl);
    const ControlRecord& r = gParams->controls[c.ctl];
    EXPECT_EQ(GetControlClass(c.ctl), c.cls);
    EXPECT_EQ(GetControlPosition(c.ctl, 0), c.x);
    EXPECT_EQ(GetControlPosition(c.ctl, 1), c.y);
    EXPECT_EQ(GetControlTab(c.ctl, 0), c.owner);
    if (c.owner >= 0) EXPECT_EQ(GetControlTab(c.ctl, 1), c.sheet);
    if (c.minimum != kAny) EXPECT_EQ(r.minimum, c.minimum);
    if (c.maximum != kAny) EXPECT_EQ(r.maximum, c.maximum);
    if (c.value != kAny) EXPECT_EQ(GetControlValue(c.ctl), c.value);
    const NvControlRow* row = Row(c.ctl);
    // An ASSERT rather than an EXPECT, because the lines below dereference the row.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->divisor, c.divisor);
    EXPECT_EQ(row->scriptable, c.scriptable);
    if (c.text) EXPECT_STREQ(row->createdText, c.text);
  }
  // Slider defaults equal their start values; the exponent-200 sliders.
  for (int32_t i = 0; i < kTrControlRowCount; ++i)
    if (kTrControlRows[i].controlClass == 1) {
      // Applies to the whole table, not just the rows listed above, so a new slider needs a
      // default equal to its start value and a width of 94.
      EXPECT_EQ(kTrControlRows[i].defaultValue, kTrControlRows[i].value) << kTrControlRows[i].ctl;
      EXPECT_EQ(kTrControlRows[i].w, 94) << kTrControlRows[i].ctl;
    }
  for (int32_t ctl : {46, 40, 44, 41, 59}) EXPECT_EQ(Row(ctl)->exponent, 200) << ctl;
  // Every control gets the hover events but the preview-set-less readouts.
  for (int32_t ctl : {207, 208, 209, 215, 197}) EXPECT_EQ(Row(ctl)->properties & 0x200u, 0u) << ctl;
  // 0x600 is 0x400 plus the hover bit 0x200, and 0x1A00 is 0x1000 plus 0x800 plus 0x200, so both
  // controls do get the hover events.
  EXPECT_EQ(Row(230)->properties, 0x600u);
  EXPECT_EQ(Row(251)->properties, 0x1A00u);
  EXPECT_STREQ(gContext.filterTexts[kFilterTextTitle], "Tonarch 1.13");
  // A COLORREF keeps red in its lowest byte. The value 10406126 of row 52 is 0x9EC8EE, which reads
  // as red 0xEE = 238, green 0xC8 = 200 and blue 0x9E = 158. The build must turn the value into
  // the box's colour as well.
  EXPECT_EQ(GetControlBackColor(52), COLORREF(RGB(238, 200, 158)));
  EXPECT_EQ(GetControlBackColor(55), COLORREF(RGB(238, 200, 158)));
  EXPECT_EQ(GetControlBackColor(207), COLORREF(RGB(128, 128, 128)));
}

TEST_F(TonarchTable, OneProcessorDisablesMultiCpuOff) {
  // The fixture built this dialog with the machine's own processor count, so just the low bit is
  // compared here. The whole state is compared below, once the count is fixed.
  EXPECT_EQ(GetControlState(kTrMultiCpuOff) & 1, 1);
  // Starts again from the base fixture, because the dialog has already been built without the
  // override. The base versions are called by name, so the texts and the preview-set array are not
  // set up again; this test does not need them.
  FrameworkTest::TearDown();
  FrameworkTest::SetUp();
  SetProductEntryPoints(TonarchEntryPoints());
  // Has to come before the build, since the state checked below is the one the build leaves.
  SetCpuCountOverride(1);
  ASSERT_EQ(TonarchBuildControls(&gContext), 1);
  EXPECT_EQ(GetControlState(kTrMultiCpuOff), 1);
}

TEST_F(TonarchTable, EveryControlHasTextAndHelpInBothLanguages) {
  for (int32_t i = 0; i < kTrControlRowCount; ++i) {
    const NvControlRow& row = kTrControlRows[i];
    if (row.controlClass == 0) continue;
    SCOPED_TRACE(row.ctl);
    // Help is demanded just from rows with the hover bit 0x200. It must exist in both languages,
    // be longer than 20 characters and end in a full stop.
    if (row.properties & 0x200u)
      for (int32_t lang : {0, 1}) {
        const char* help = TonarchBuiltinText(lang, LanguageLongTexts, row.ctl);
        ASSERT_NE(help, nullptr) << lang;
        EXPECT_GT(std::strlen(help), 20u);
        EXPECT_EQ(help[std::strlen(help) - 1], '.');
      }
    // A control may have no label text, but then it must lack it in both languages; a text added
    // to one language alone fails here.
    const bool english = TonarchBuiltinText(0, LanguageControls, row.ctl) != nullptr;
    EXPECT_EQ(english, TonarchBuiltinText(1, LanguageControls, row.ctl) != nullptr);
  }
  // The English and German texts differ where a word is translated.
  EXPECT_STRNE(TonarchBuiltinText(1, LanguageControls, 254), TonarchBuiltinText(0, LanguageControls, 254));
  // The built-in list separates its entries with a backslash and has no ampersands, unlike the
  // row's created text "Preview &1\nPreview &2\nPreview &3".
  EXPECT_STREQ(TonarchBuiltinText(0, LanguageControls, 230), "Preview 1\\Preview 2\\Preview 3");
  EXPECT_STREQ(TonarchBuiltinText(0, LanguageControls, 136), "Multi");
}

TEST_F(TonarchTable, TheQuotedMessagesAndMenuTexts) {
  const std::map<int32_t, std::string> longTexts = {
      {256, "No description available ..."},
      {262, "Sorry, the Logged Settings feature is not supported by the host application."},
      {264, "The HTML Manual can't be found.\nMake sure that it is installed."},
  };
  // The map's std::string makes this a comparison of contents; two char pointers would be compared
  // by address.
  for (const auto& [id, text] : longTexts) EXPECT_EQ(TonarchLongText(id), text) << id;
  // The longer messages are pinned by fragments, line breaks included, so rewording elsewhere in
  // them does not fail the test.
  EXPECT_EQ(std::string(TonarchLongText(258)).substr(0, 26), "an image automatically, wi");
  EXPECT_NE(std::strstr(TonarchLongText(258), "(or alternatively delete the file TRcloak.ini).\n\nDo you want"), nullptr);
  EXPECT_NE(std::strstr(TonarchLongText(257), "Photoshop, Paint Shop Pro\nor Photo-Paint"), nullptr);
  EXPECT_NE(std::strstr(TonarchLongText(259), "TRcloak.ini"), nullptr);
  // The text is a printf format, so a translation or edit has to keep the placeholder.
  EXPECT_NE(std::strstr(TonarchLongText(261), "%s"), nullptr);
  // Some entries depend on exact characters: text 16 ends in a space, and text 95 keeps its
  // doubled percent signs because it is still a format and not yet the finished line.
  const std::map<int32_t, std::string> shortTexts = {
      {16, "Medium Variation "}, {60, "Mix\nDynamic\nAdaptive\nLocal"}, {61, "Global\nSaturation\nMask"},
      {83, "Please choose a color:"}, {87, "Failed to open preset file."}, {89, "Failed to save preset file."},
      {94, "Select Preset (To be used as your default)"}, {95, "Shadows: %d%%   Midtones: %d%%   Highlights: %d%%"},
      {97, "Deactivate Multiprocessor Support"}, {77, "Copy Settings To Preview 3"}};
  for (const auto& [id, text] : shortTexts) EXPECT_EQ(TonarchShortText(id), text) << id;
  // Loading a language replaces the loaded texts and also sets the language control, as the next
  // check shows.
  TonarchLoadLanguage(1);
  EXPECT_EQ(GetControlValue(kTrLanguage), 1);
  EXPECT_STREQ(TonarchShortText(66), "Global");
  EXPECT_STRNE(TonarchLongText(256), "No description available ...");
}

// One menu item to apply. The before pairs are set on a freshly built dialog, fx goes into the FX
// values control, and just the controls named in after are compared.
struct PresetCase {
  const char* name;
  int32_t sheet, item, fx;
  std::vector<std::pair<int32_t, int32_t>> before, after;
};

TEST_F(TonarchTable, LocalPresetItems) {
  // The Weak, Medium and Strong items hand out equal shares to those of sliders 70 to 72 that are
  // not zero, whatever their old sizes: 0, 30, 60 becomes 0, 18, 18, and a lone 7 becomes 50. With
  // three zeros nothing changes. The FX control selects other numbers for the same item: Mix Reset
  // gives 25 each without it and 50 with it.
  const PresetCase cases[] = {
      {"Mix Reset", 0, 1, 0, {{70, 80}, {74, 2}}, {{70, 25}, {71, 25}, {72, 25}, {74, 0}, {76, 0}, {78, 0}}},
      {"Mix Reset, FX", 0, 1, 1, {}, {{70, 50}, {71, 50}, {72, 50}}},
      {"Weak, two shares", 0, 3, 0, {{70, 0}, {71, 30}, {72, 60}}, {{70, 0}, {71, 18}, {72, 18}}},
      {"Weak, no share", 0, 3, 0, {{70, 0}, {71, 0}, {72, 0}}, {{70, 0}, {71, 0}, {72, 0}}},
      {"Medium, one share", 0, 4, 0, {{70, 0}, {71, 0}, {72, 7}}, {{72, 50}}},
      {"Strong, three shares", 0, 5, 0, {{70, 1}, {71, 1}, {72, 1}}, {{70, 50}, {71, 50}, {72, 50}}},
      {"Dynamic Contrast", 0, 7, 0, {}, {{70, 50}, {71, 0}, {72, 0}}},
      {"Edges Only, FX", 0, 14, 1, {}, {{70, 100}, {71, 100}, {72, 100}, {74, 3}, {76, 3}, {78, 3}}},
      {"Contrast Mix", 0, 16, 0, {}, {{74, 2}, {76, 1}, {78, 3}}},
      {"Contrast Mix 2", 0, 17, 0, {}, {{74, 1}, {76, 2}, {78, 3}}},
      {"Dynamic Reset", 1, 1, 0, {{10, 200}, {14, 9}}, {{18, 50}, {10, 80}, {12, 50}, {14, 0}, {15, 0}, {16, 0}}},
      {"Small Details", 1, 3, 0, {}, {{10, 120}}},
      {"Medium Variation", 1, 6, 0, {}, {{14, 50}}},
      {"Adaptive Reset", 2, 1, 0, {}, {{37, 50}, {30, 40}, {36, 1}, {35, 100}, {31, 64}, {34, 50}, {38, 0}}},
      {"Woodcut FX", 2, 7, 0, {}, {{31, 8}, {38, 1}, {34, 50}}},
      {"Sharpen", 3, 6, 0, {}, {{22, 5}, {20, 0}, {21, 200}, {24, 0}, {25, 0}}},
      {"Midtone Shift", 3, 7, 0, {}, {{22, 40}, {20, 150}, {21, 0}, {24, 50}}},
      {"Global Reset keeps Brighten", 4, 1, 0, {{46, 120}, {40, 30}, {43, 9}}, {{46, 120}, {40, 0}, {43, 0}, {45, 0}}},
      {"Cross Contrast", 4, 5, 0, {{45, 1}}, {{45, 0}, {40, 20}, {44, -40}}},
      {"High Masked Saturation", 5, 8, 0, {}, {{59, 40}, {58, 40}}},
      {"Mask Reset", 6, 1, 0, {{64, 5}, {51, 5}}, {{64, 0}, {60, 0}, {62, 0}, {51, 0}, {50, 0}}},
      {"Keep Midtones Only", 6, 5, 0, {}, {{60, 128}, {62, 128}}},
      {"Mask Blue Sky", 6, 9, 0, {}, {{55, int32_t(RGB(100, 136, 176))}, {50, 32}}},
  };
  for (const PresetCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilding brings the start values back, so a case does not inherit what the previous preset
    // set.
    ASSERT_EQ(TonarchBuildControls(&gContext), 1);
    SetControlValue(kTrUpperTab, 1);
    SetControlValue(kTrFxValues, c.fx);
    for (const auto& [ctl, v] : c.before) SetControlValue(ctl, v);
    ASSERT_EQ(TonarchApplyLocalPreset(c.sheet, c.item), 1);
    for (const auto& [ctl, v] : c.after) EXPECT_EQ(GetControlValue(ctl), v) << ctl;
  }
  // The mask colour items set the box's colour as well as its value.
  ASSERT_EQ(TonarchApplyLocalPreset(6, 8), 1);
  EXPECT_EQ(GetControlBackColor(52), COLORREF(RGB(137, 110, 94)));
  // Separators and missing items are no presets; the Global sheet's items 8 to
  // 10 need the upper tab off its first page.
  EXPECT_EQ(TonarchApplyLocalPreset(0, 2), 0);
  EXPECT_EQ(TonarchApplyLocalPreset(3, 10), 0);
  SetControlValue(kTrUpperTab, 0);
  EXPECT_EQ(TonarchApplyLocalPreset(4, 8), 0);
  SetControlValue(kTrUpperTab, 2);
  EXPECT_EQ(TonarchApplyLocalPreset(4, 8), 1);
  EXPECT_EQ(GetControlValue(42), 50);
}

TEST_F(TonarchTable, LocalMenuFollowsTheSheetShown) {
  // Button 170 serves the upper tab and 171 the middle one. In mode 7 the upper page is the sheet,
  // so page 2 gives 2. Modes 3, 4 and 5 give mode minus 2, and mode 0 gives 0 even with page 3
  // selected. Middle pages follow from 4 on, so page 1 gives 5.
  const struct { int32_t mode, upper, middle, button, sheet; } cases[] = {
      {7, 0, 0, 170, 0}, {7, 2, 0, 170, 2}, {0, 3, 0, 170, 0}, {3, 0, 0, 170, 1},
      {4, 0, 0, 170, 2}, {5, 0, 0, 170, 3}, {7, 0, 1, 171, 5}, {7, 0, 2, 171, 6}};
  for (const auto& c : cases) {
    SetControlValue(kTrMode, c.mode);
    SetControlValue(kTrUpperTab, c.upper);
    SetControlValue(kTrMiddleTab, c.middle);
    EXPECT_EQ(TonarchLocalMenuSheet(c.button), c.sheet) << c.mode << " " << c.upper;
  }
}

TEST_F(TonarchTable, DefaultSettingsByMode) {
  for (int32_t mode : {0, 3, 4, 5, 7}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(TonarchBuildControls(&gContext), 1);
    SetControlValue(kTrMode, mode);
    // 3 is none of the defaults expected below (0, 10, 25 and 50), so a control that still holds 3
    // was left alone by the command.
    for (int32_t ctl : {18, 35, 31, 29, 70, 74, 46, 59, 206}) SetControlValue(ctl, 3);
    SetControlValue(45, 1);
    EXPECT_EQ(Command(8), 0);
    // The mode decides which groups are reset. In mode 4, for instance, 35 and 31 return to 50
    // while 18, 29 and 70 stay at 3. Controls 74, 46, 59 and 206 are reset in each mode tried, and
    // check box 45 keeps its 1.
    const bool dyn = mode == 0 || mode == 3 || mode == 7, ada = mode == 0 || mode == 4 || mode == 7;
    EXPECT_EQ(GetControlValue(18), dyn ? 50 : 3);
    EXPECT_EQ(GetControlValue(35), ada ? 50 : 3);  // not the Adaptive Reset item's 100
    EXPECT_EQ(GetControlValue(31), ada ? 50 : 3);
    EXPECT_EQ(GetControlValue(29), mode == 0 || mode == 5 || mode == 7 ? 50 : 3);
    EXPECT_EQ(GetControlValue(70), mode == 0 || mode == 7 ? 25 : 3);
    EXPECT_EQ(GetControlValue(74), 0);
    EXPECT_EQ(GetControlValue(46), 0);
    EXPECT_EQ(GetControlValue(59), 10);
    EXPECT_EQ(GetControlValue(206), 0);
    EXPECT_EQ(GetControlValue(45), 1);
  }
}

TEST_F(TonarchTable, ModeLayoutSkipsSeparatorsAndShiftsTheUpperTab) {
  // Entries 1 and 6 of the mode list are separators. Landing on one moves on in the direction of
  // travel, so 2 to 1 ends at 0, but 0 to 1 ends at 2.
  const struct { int32_t from, to, lands; } steps[] = {{2, 1, 0}, {0, 1, 2}, {7, 6, 5}, {5, 6, 7}};
  for (const auto& s : steps) {
    SetControlValue(kTrMode, s.to);
    // The last argument is the value before the change. The handler needs it because the control
    // already holds the new one, and the direction cannot be told from that alone.
    FireEvent(kTrMode, EventChange, s.from);
    EXPECT_EQ(GetControlValue(kTrMode), s.lands) << s.from << " -> " << s.to;
  }
  // Dynamic Contrast: its sheet becomes page 0 of the upper tab; back in Expert Mode it is page 1.
  for (int32_t mode : {3, 4, 5}) {
    SetControlValue(kTrMode, mode);
    FireEvent(kTrMode, EventChange, 7);
    // Mode 3 shifts by -1, mode 4 by -2 and mode 5 by -3, which puts the mode's own sheet on page
    // 0: Local's page 3 becomes 0 in mode 5. The shift replaces the previous one. If it added up
    // over the loop, mode 4 would leave -3 instead of -2.
    EXPECT_EQ(gTonarchTabShift, -(mode - 2));
    EXPECT_EQ(GetControlTab(kTrDynDetail, 1), 1 - (mode - 2));
    EXPECT_EQ(GetControlTab(kTrLocRadius, 1), 3 - (mode - 2));
    EXPECT_EQ(GetControlValue(kTrUpperTab), 0);
    EXPECT_EQ(GetControlTab(kTrDynIntensity, 0), kTrUpperTab);
  }
  SetControlValue(kTrMode, 7);
  FireEvent(kTrMode, EventChange, 5);
  EXPECT_EQ(gTonarchTabShift, 0);
  EXPECT_EQ(GetControlTab(kTrDynDetail, 1), 1);
  EXPECT_EQ(GetControlTab(kTrLocRadius, 1), 3);
  // The intensity slider is bound to the upper tab in mode 3, 4 or 5 and must be released again in
  // mode 7.
  EXPECT_EQ(GetControlTab(kTrDynIntensity, 0), -1);
  // Novice Mode binds Saturation to the Global sheet.
  SetControlValue(kTrMode, 0);
  FireEvent(kTrMode, EventChange, 2);
  // The row itself puts Saturation on sheet 1 at y 159, so this mode overrides both the sheet and
  // the position.
  EXPECT_EQ(GetControlTab(kTrSaturation, 1), 0);
  EXPECT_EQ(GetControlPosition(kTrSaturation, 1), 182);
  EXPECT_EQ(gTonarchTool, 0);
}

// Ticking the box turns two sliders into one: H-Contrast takes over the S-Contrast value, losing
// its own -10, and leaves the tab, while S-Contrast is relabelled and moved. Unticking binds
// H-Contrast to the middle tab again. The differing return values, 0 and 1, are part of what is
// checked.
TEST_F(TonarchTable, ContrastCheckBoxJoinsAndSplitsTheSliders) {
  SetControlValue(kTrSContrast, 30);
  SetControlValue(kTrHContrast, -10);
  SetControlValue(kTrOneContrast, 1);
  EXPECT_EQ(FireEvent(kTrOneContrast, EventChange, 0), 0);
  EXPECT_EQ(GetControlValue(kTrHContrast), 30);
  EXPECT_EQ(GetControlTab(kTrHContrast, 0), -1);
  EXPECT_STREQ(GetControlText(kTrSContrast), "Contrast");
  EXPECT_EQ(GetControlPosition(kTrSContrast, 1), 162);
  SetControlValue(kTrSContrast, -20);
  SetControlValue(kTrOneContrast, 0);
  EXPECT_EQ(FireEvent(kTrOneContrast, EventChange, 1), 1);
  EXPECT_EQ(GetControlValue(kTrHContrast), -20);  // H-Contrast starts at the S-Contrast value
  EXPECT_EQ(GetControlTab(kTrHContrast, 0), kTrMiddleTab);
  EXPECT_STREQ(GetControlText(kTrHContrast), "H-Contrast");
  // Only the control is changed, without TonarchLoadLanguage, so the label has to be chosen from
  // the control's value when the event runs.
  SetControlValue(kTrLanguage, 1);
  FireEvent(kTrOneContrast, EventChange, 1);
  EXPECT_STREQ(GetControlText(kTrHContrast), "L-Kontrast");
}

TEST_F(TonarchTable, PresetRoundTripKeepsThePreferences) {
  // The file is written in mode 7 so that the last step can show the mode coming from the file.
  const std::string path = Temp("look.trp");
  SetControlValue(kTrMode, 7);
  SetControlValue(kTrMixAdaptive, 77);
  SetControlBackColor(kTrMaskColour1, RGB(1, 2, 3));
  std::snprintf(gContext.product.texts[kTrOwnDefaultsText], 512, "%s", "C:\\own.trp");
  ASSERT_EQ(Command(2, path), 1);
  {
    // The inner block closes the stream before the file is read by the command and removed;
    // Windows refuses to delete a file that is still open this way.
    std::ifstream in(path);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "Tonarch1.0");
  }
  // The values change, and the preferences with them; the preset brings the values back only.
  SetControlValue(kTrMixAdaptive, 3);
  SetControlBackColor(kTrMaskColour1, RGB(9, 9, 9));
  SetControlValue(kTrLanguage, 1);
  SetControlValue(kTrStartUp, 2);
  SetControlValue(kTrSplitView, 3);
  SetControlValue(kTrLogSettings, 1);
  SetControlValue(kTrResetMenu, 2);
  ASSERT_EQ(Command(3, path), 1);
  EXPECT_EQ(GetControlValue(kTrMixAdaptive), 77);
  EXPECT_EQ(GetControlBackColor(kTrMaskColour1), COLORREF(RGB(1, 2, 3)));
  for (const auto& [ctl, v] : std::vector<std::pair<int32_t, int32_t>>{
           {kTrLanguage, 1}, {kTrStartUp, 2}, {kTrSplitView, 3}, {kTrLogSettings, 1}, {kTrResetMenu, 2}})
    EXPECT_EQ(GetControlValue(ctl), v) << ctl;
  // A preset saved in Expert Mode and opened in Novice Mode switches to Expert Mode.
  SetControlValue(kTrMode, 0);
  ASSERT_EQ(Command(3, path), 1);
  EXPECT_EQ(GetControlValue(kTrMode), 7);
  std::filesystem::remove(path);
}

TEST_F(TonarchTable, SettingsFileHoldsAllSetsAndAppliesEveryRow) {
  // The two names end in .ini and .INI. The writer picks the format from the name, and the check
  // on the sizes below relies on the two being treated differently.
  const std::string path = Temp("Tonarch.ini"), caps = Temp("CAPS.INI");
  SetControlValue(kTrPreviewSets, 1);
  SetControlValue(kTrMixLocal, 61);
  SetControlValue(kTrStartUp, 1);
  ASSERT_EQ(Command(2, path), 1);
  ASSERT_EQ(Command(2, caps), 1);
  // Nothing changes between the two writes except the name, so the size shows the format: the .ini
  // file holds the three preview sets, the other is less than half as long.
  EXPECT_EQ(std::filesystem::file_size(path) > std::filesystem::file_size(caps) * 2, true);
  SetControlValue(kTrPreviewSets, 0);
  SetControlValue(kTrMixLocal, 5);
  SetControlValue(kTrStartUp, 0);
  ASSERT_EQ(Command(3, path), 1);
  EXPECT_EQ(GetControlValue(kTrPreviewSets), 1);
  EXPECT_EQ(GetControlValue(kTrMixLocal), 61);
  EXPECT_EQ(GetControlValue(kTrStartUp), 1);  // the start-up read applies the preferences too
  // Column 256 at -1 shows that reading the file also marked set 1 as stored.
  EXPECT_EQ(GetArrayValue(kTrPreviewSetArray, 256, 1, 0), -1);
  // "Previous Settings" reads it as preset-style data: the preferences stay.
  SetControlValue(kTrStartUp, 2);
  // The load mode sits in the context, not in the command's arguments, so it is set around this
  // one read and put back to 0 afterwards. The file holds 1 for the start-up control, and the 2
  // set above must survive.
  gContext.product.integers[kTrLoadMode] = kTrLoadKeepPrefs;
  ASSERT_EQ(Command(3, path), 1);
  gContext.product.integers[kTrLoadMode] = 0;
  EXPECT_EQ(GetControlValue(kTrStartUp), 2);
  std::filesystem::remove(path);
  std::filesystem::remove(caps);
}

TEST_F(TonarchTable, DamagedFilesChangeNothing) {
  const std::string path = Temp("damaged.trp");
  ASSERT_EQ(Command(2, path), 1);
  std::string good;
  {
    // Binary mode keeps the bytes as written. The search for "\n25\n" below needs plain newlines;
    // if it found nothing, replace would throw std::out_of_range.
    std::ifstream in(path, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Four kinds of damage: a file cut in half, a foreign header before intact values, a number
  // beyond the int32 limit of 2147483647, and an empty file. The saved dialog must contain a 25 on
  // a line of its own for the third.
  const std::string cases[] = {good.substr(0, good.size() / 2), "Noirvane2.0\n" + good.substr(good.find('\n') + 1),
                               std::string(good).replace(good.find("\n25\n"), 4, "\n99999999999\n"), ""};
  // Set after saving, so a read that applied some values before noticing the damage would
  // overwrite the 42.
  SetControlValue(kTrMixDynamic, 42);
  for (const std::string& text : cases) {
    // The temporary stream is closed at the end of the statement, so the command reads the
    // complete text.
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(Command(3, path), 0);
    EXPECT_EQ(GetControlValue(kTrMixDynamic), 42);
  }
  EXPECT_EQ(Command(3, Temp("missing.trp")), 0);
  std::filesystem::remove(path);
}

TEST_F(TonarchTable, PreviewSetsAreKeptApart) {
  // Set 1 was never stored: switching to it keeps the values.
  SetControlValue(kTrMixDynamic, 11);
  // As in the dialog, the control changes first and the event then names the set being left. The
  // handler stores the values under that old set before it brings in the new one.
  SetControlValue(kTrPreviewSets, 1);
  EXPECT_EQ(FireEvent(kTrPreviewSets, EventChange, 0), 1);
  EXPECT_EQ(GetControlValue(kTrMixDynamic), 11);
  EXPECT_EQ(GetArrayValue(kTrPreviewSetArray, 256, 0, 0), -1);
  SetControlValue(kTrMixDynamic, 22);
  SetControlValue(kTrLanguage, 1);
  SetControlValue(kTrPreviewSets, 0);
  // Leaving set 1 stores 22 there, and set 0 brings back its 11. The next switch goes the other
  // way and finds the 22.
  FireEvent(kTrPreviewSets, EventChange, 1);
  EXPECT_EQ(GetControlValue(kTrMixDynamic), 11);
  EXPECT_EQ(GetControlValue(kTrLanguage), 1);  // the Prefs sheet stays with the dialog
  SetControlValue(kTrPreviewSets, 1);
  FireEvent(kTrPreviewSets, EventChange, 0);
  EXPECT_EQ(GetControlValue(kTrMixDynamic), 22);
  // Each set must record its own number for the set control. That control already shows the new
  // set when the values are stored, so copying it unchanged would write 1 into set 0, and loading
  // set 0 would then jump to set 1.
  EXPECT_EQ(GetArrayValue(kTrPreviewSetArray, kTrPreviewSets, 0, 0), 0);
  EXPECT_EQ(GetArrayValue(kTrPreviewSetArray, kTrPreviewSets, 1, 0), 1);
}

TEST_F(TonarchTable, ResetImageCacheFreesTheThreeResults) {
  // Small dummy arrays stand for the cached results; without them the null pointers expected below
  // would prove nothing.
  for (int32_t slot : {kTrDynamicCache, kTrAdaptiveCache, kTrLocalCache}) ASSERT_EQ(AllocArray(slot, 4, 4, 1, 1), 1);
  EXPECT_EQ(TonarchResetImageCache(), 1);
  for (int32_t slot : {kTrDynamicCache, kTrAdaptiveCache, kTrLocalCache}) EXPECT_EQ(GetArrayPointer(slot), nullptr);
}

}  // namespace
