// Noirvane's dialog: the control table against the product's tables, the
// sheets, the undo history, the language texts in English and German with
// their per-id fallback, and screenshots of every sheet for a person to look at.
#include "framework/tests/Screenshot.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/TestSupport.h"
#include "framework/Dialog.h"
#include "framework/Language.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Skins.h"
#include "framework/Threads.h"
#include "framework/skins/Palette.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "framework/Settings.h"
#include "framework/Text.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellControls.h"
#endif
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/dialog/tests/NvDialogRun.h"
#include "products/noirvane/events/NoirvaneEvents.h"

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kImageW = 900, kImageH = 600;
// A dark look of the skin combo box other than its default.
constexpr int32_t kNvDarkSkin = 15;

// The standalone shell gives Cancel and OK texts of its own (Exit, Save As),
// and its menu bar a File menu in front.
bool IsShellRelabelled(int32_t ctl) {
  return !VM_PLUGIN_BUILD && (ctl == kCtlCancel || ctl == kCtlOk || ctl == kNvMenuBar);
}

bool VistaThemes() { return AreThemesActive() && GetWindowsVersion() >= 11; }

// A text of the language-file form as the controls hold it.
std::string Lines(const char* text) {
  std::string s = text ? text : "";
  for (char& ch : s)
    if (ch == '\\') ch = '\n';
  return s;
}

int32_t CountLines(const char* text) {
  int32_t n = 1;
  for (const char* p = text; *p; ++p) n += *p == '\n';
  return n;
}

// What a control's window shows as its text, items joined by line feeds; false
// for a control that shows no text of its own.
bool ShownText(int32_t ctl, std::string* out) {
  const ControlRecord& r = gParams->controls[ctl];
  char buffer[1024] = {};
  std::vector<std::string> items;
  HWND w = r.window;
  switch (r.controlClass) {
    case ClassSlider:
      if (!r.labelWindow) return false;
      GetWindowTextA(r.labelWindow, buffer, sizeof buffer);
      *out = buffer;
      return true;
    case ClassCheckBox: case ClassPushButton: case ClassText: case ClassGroupBox: case ClassEdit:
      GetWindowTextA(w, buffer, sizeof buffer);
      *out = buffer;
      return true;
    case ClassComboBox:
      for (LRESULT i = 0, n = SendMessageA(w, CB_GETCOUNT, 0, 0); i < n; ++i) {
        SendMessageA(w, CB_GETLBTEXT, WPARAM(i), LPARAM(buffer));
        items.push_back(buffer);
      }
      break;
    case ClassSheetList:
      for (LRESULT i = 0, n = SendMessageA(w, LB_GETCOUNT, 0, 0); i < n; ++i) {
        SendMessageA(w, LB_GETTEXT, WPARAM(i), LPARAM(buffer));
        items.push_back(buffer);
      }
      break;
    case ClassTab:
      for (LRESULT i = 0, n = SendMessageA(w, TCM_GETITEMCOUNT, 0, 0); i < n; ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        SendMessageA(w, TCM_GETITEMA, WPARAM(i), LPARAM(&item));
        items.push_back(buffer);
      }
      break;
    case ClassToolbar:
      for (LRESULT i = 0, n = SendMessageA(w, TB_BUTTONCOUNT, 0, 0); i < n; ++i) {
        TBBUTTON b{};
        SendMessageA(w, TB_GETBUTTON, WPARAM(i), LPARAM(&b));
        SendMessageA(w, TB_GETBUTTONTEXTA, WPARAM(b.idCommand), LPARAM(buffer));
        items.push_back(buffer);
      }
      break;
    default:
      return false;
  }
  out->clear();
  for (size_t i = 0; i < items.size(); ++i) *out += (i ? "\n" : "") + items[i];
  return true;
}

// The shown state that the table's bindings give a control under the current sheets.
bool ExpectedVisible(int32_t ctl) {
  const NvControlRow* row = NvFindControlRow(ctl);
  if (!row) return false;
  bool shown = row->state & 1;
  if (row->flags & NvNeedsVistaThemes) shown = VistaThemes();
  if (const int32_t rule = NoirvaneRuleShown(ctl); rule >= 0) shown = rule;
#if VM_PLUGIN_BUILD
  if (ctl == kNvHostColorDialog) shown = true;
  // The test host plays actions: the dialog's start applies the current preview
  // set, which shows the collapse button only over a chosen category.
  if (ctl == kNvCollapseButton) shown = GetControlValue(kNvCategoryFilter) != 0;
#endif
  if (!shown) return false;
  return row->owner < 0 || (ExpectedVisible(row->owner) && GetControlValue(row->owner) == row->sheet);
}

class NoirvaneControlsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(NoirvaneEntryPoints());
    gContext.queryFlag = 1;
  }
  void TearDown() override {
    for (int32_t slot : {kNvLongTextArray, kNvShortTextArray, kNvScratchArray, kNvUndoArray}) FreeArray(slot);
    FrameworkTest::TearDown();
  }
  static const ControlRecord& Rec(int32_t ctl) { return gParams->controls[ctl]; }
};

// ---- the control table --------------------------------------------------------------

struct RowCase {
  int32_t ctl, cls, x, y, w, h, owner, sheet, minimum, maximum, value, defaultValue, divisor, exponent, action;
  int32_t visible, scriptable;
  const char* text;  // as created, items separated by line feeds
};

// Rows of every area of the dialog, by value; heights of sliders and widths of
// sheet lists as the themes of Vista and later leave them (adjusted below).
const RowCase kRows[] = {
    // frame, tools, mode and reset
    {357, 30, 5, 6, 130, 13, -1, -1, 0, 255, 0, -1, 1, 100, 0, 1, -1, "Preset\nShow\nDisable\nHelp"},
    {141, 27, 140, 8, 120, 13, -1, -1, 0, 255, 0, -1, 1, 100, 0, 1, 0, "Preview 1\nPreview 2\nPreview 3"},
    {341, 19, 288, 6, 13, 12, -1, -1, 0, 255, 1, -1, 1, 100, 3, 1, 0, ""},
    {0, 12, 405, 4, 70, 323, -1, -1, -1, 65535, 3, -1, 1, 100, 3, 1, -1,
     "Easy Mode\nQuick Edit Mode\nPhotography Mode\nAdvanced Mode"},
    {324, 6, 515, 3, 11, 15, -1, -1, 0, 1, 0, -1, 1, 100, 0, 1, 0, "6"},
    {172, 12, 403, 57, 95, 400, -1, -1, -1, 65535, 0, 0, 1, 100, 3, 0, -1, nullptr},  // its presets: the browser's tests
    {189, 16, 503, 25, 25, 10, -1, -1, 0, 255, 0, -1, 1, 100, 3, 0, -1, "More..."},
    // tab 310 and the Presets sheet
    {310, 27, 353, 20, 174, 192, -1, -1, 0, 255, 0, -1, 1, 100, 0, 1, 0, "Presets\nFX1\nSelect\nMain\nFX2\nMask"},
    {313, 19, 356, 38, 11, 11, 310, 0, 0, 255, 289, -1, 1, 100, 3, 1, -1, ""},
    {124, 29, 357, 53, 165, 155, 310, 0, -1, 65535, -1, -1, 1, 100, 3, 1, 0, ""},
    {303, 12, 405, 36, 70, 400, 310, 1, -1, 65535, 0, -1, 1, 100, 0, 0, -1, nullptr},
    // Main sheet
    {352, 28, 373, 39, 145, 14, 310, 3, -1, 65535, 0, -1, 1, 100, 0, 1, -1, "     Tone\n     Color\n     RGB\n Saturation"},
    {38, 7, 358, 99, 35, 10, 352, 0, 0, 2, 0, -1, 1, 100, 3, 1, -1, "Sat Fix"},
    {20, 1, 405, 171, 94, 8, 352, 0, -300, 300, 0, 0, 100, 100, 3, 1, -1, "Brightness"},
    {128, 10, 364, 94, 20, 20, 348, 0, 0, 2, 0x0080FF, -1, 1, 100, 3, 1, -1, ""},
    {262, 1, 405, 201, 94, 8, 370, 2, -127, 128, 0, 0, 1, 100, 3, 1, -1, "Amplify"},
    // Select sheet
    {142, 1, 405, 52, 94, 8, 353, 0, -100, 100, 0, 0, 1, 100, 3, 1, 0, "Red    "},
    {111, 1, 405, 52, 94, 8, 353, 2, 0, 255, 0, 0, 1, 100, 3, 1, 0, "Red    "},
    {157, 10, 498, 39, 15, 15, 310, 2, 0, 0xFFFFFF, 0x808080, -1, 1, 100, 3, 0, 0, ""},
    {40, 1, 405, 161, 94, 8, 310, 2, -50, 50, 0, 0, 1, 100, 3, 1, -1, "Tolerance"},
    {358, 12, 405, 176, 70, 10, 310, 2, -1, 65535, 0, -1, 1, 100, 3, 1, -1, "Tonal\nColor"},
    // FX1 sheet
    {270, 12, 405, 61, 70, 400, 354, 0, -1, 65535, 0, 0, 1, 100, 3, 1, -1, nullptr},
    {51, 1, 405, 88, 92, 8, 354, 0, 0, 255, 25, 25, 1, 100, 3, 0, -1, "Highlight-Hue"},
    {77, 1, 405, 72, 92, 8, 354, 1, 20, 160, 80, 80, 10, 100, 3, 1, -1, "Detail"},
    {208, 12, 405, 141, 100, 400, 354, 1, -1, 65535, 1, 1, 1, 100, 3, 1, -1, nullptr},
    {24, 1, 415, 162, 82, 8, 354, 0, -100, 100, 0, 0, 1, 200, 3, 1, -1, "Sky"},  // right of "Color Contrast"
    {361, 19, 356, 51, 13, 12, 354, 3, 0, 255, 0, 0, 1, 100, 3, 1, 0, ""},
    // FX2 sheet
    {71, 1, 405, 127, 92, 8, 355, 2, 0, 40, 0, 0, 10, 100, 3, 1, -1, "Size"},
    {66, 1, 405, 65, 92, 8, 355, 3, 0, 1000, 250, 250, 10, 200, 3, 1, -1, "Outside"},
    {273, 1, 405, 158, 92, 8, 355, 3, 10, 1280, 160, 160, 10, 310, 3, 1, -1, "Size"},
    {74, 1, 405, 173, 92, 8, 355, 2, -100, 100, 0, 0, 1, 100, 3, 1, -1, "Midtones"},
    {75, 12, 405, 110, 50, 200, 355, 0, -1, 65535, 0, 0, 1, 100, 3, 1, -1, "None\nLinear\nLinear Middel\nCircular"},
    {279, 15, 405, 191, 30, 10, 355, 3, 0, 255, 0, -1, 1, 100, 0, 1, -1, "0"},
    // Mask sheet
    {350, 1, 405, 104, 90, 8, 356, 0, 1, 500, 50, 50, 1, 300, 0, 1, -1, "Size"},
    {101, 1, 405, 52, 90, 8, 356, 2, -100, 100, 0, 0, 1, 100, 3, 1, -1, "Intensity"},
    {13, 1, 405, 89, 94, 8, 356, 1, 0, 100, 0, 0, 1, 100, 3, 0, -1, "Ovality"},
    {378, 28, 405, 144, 93, 14, 356, 0, -1, 65535, 0, 0, 1, 100, 3, 1, -1, "  Off\n  +1\n  +2\n  +3\n  +4\n  +5"},
    {17, 7, 508, 51, 11, 11, 356, 0, 0, 2, 0, 0, 1, 100, 3, 1, -1, "M"},
    // side tab and bottom bar
    {311, 27, 353, 217, 174, 93, -1, -1, 0, 255, 0, -1, 1, 100, 0, 1, 0, "Help\nNavigator\nHisto\nInfo\nPrefs"},
    {312, 12, 357, 293, 40, 200, 311, 2, -1, 65535, 9, 9, 1, 100, 0, 1, -1, nullptr},
    {381, 12, 405, 262, 70, 200, 311, 4, -1, 65535, 3, -1, 1, 100, 0, 1, -1, nullptr},
    {129, 12, 304, 315, 33, 200, -1, -1, -1, 65535, 26, 26, 1, 100, 3, 1, -1, nullptr},
    {398, 6, 428, 313, 40, 15, -1, -1, 0, 1, 0, -1, 1, 100, 1, 1, -1, "Cancel"},
    {399, 6, 472, 313, 40, 15, -1, -1, 0, 1, 0, -1, 1, 100, 2, 1, -1, "OK"},
    {374, 7, -1, -1, -1, -1, -1, -1, 0, 2, 1, -1, 1, 100, 3, 0, -1, ""},
};

TEST_F(NoirvaneControlsTest, RowsOfEveryAreaAsCreated) {
  gParams->themesOn = 0;
  ASSERT_EQ(NoirvaneBuildControls(&gContext), 1);
  EXPECT_EQ(gParams->themesOn, 1u);  // through the framework's switch, which also drops a window region
  EXPECT_EQ(gParams->windowRegion, nullptr);
  EXPECT_STREQ(gContext.filterTexts[2], "Noirvane 2.13");
  const bool themes = AreThemesActive() != 0;
  for (const RowCase& c : kRows) {
    SCOPED_TRACE(c.ctl);
    const ControlRecord& r = Rec(c.ctl);
    ASSERT_TRUE(r.created);
    EXPECT_EQ(int32_t(r.controlClass), c.cls);
    int32_t y = c.y, w = c.w, h = c.h;
    if (!themes && c.ctl == kNvMenuBar) y = 5, h = 14;
    if (!themes && c.ctl == kNvPreviewSets) y = 9;
    if (!VistaThemes() && c.cls == ClassSlider) h = 7;
    if (!VistaThemes() && c.cls == ClassSheetList) w += 2;
    if (c.x >= 0) {
      EXPECT_EQ(r.x, c.x);
      EXPECT_EQ(r.y, y);
      EXPECT_EQ(r.width, w);
      EXPECT_EQ(r.height, h);
    }
    EXPECT_EQ(r.owner, c.owner);
    if (c.owner >= 0) { EXPECT_EQ(r.sheet, c.sheet); }
    EXPECT_EQ(r.minimum, c.minimum);
    EXPECT_EQ(r.maximum, c.maximum);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(gContext.valueCache[c.ctl], c.value);
    EXPECT_EQ(r.defaultValue, c.defaultValue);
    EXPECT_EQ(r.divisor, c.divisor);
    if (c.cls == ClassSlider) {
      EXPECT_EQ(r.responseExponent, c.exponent);
      EXPECT_EQ(r.editWidth, 18);
      EXPECT_EQ(r.editHeight, 9);
    }
    EXPECT_EQ(r.action, c.action);
    EXPECT_EQ(r.state & 1, c.visible);
    EXPECT_EQ(r.scriptable, c.scriptable);
    if (c.text) { EXPECT_STREQ(r.text, c.text); }
  }
  // Colours, styles and properties that the rows carry besides.
  EXPECT_EQ(Rec(231).backgroundColour, RGB(93, 190, 63));
  EXPECT_EQ(Rec(128).backgroundColour, RGB(255, 128, 0));
  EXPECT_EQ(Rec(189).textColour, RGB(0, 0, 255));
  EXPECT_EQ(Rec(158).properties, 0u);
  EXPECT_EQ(Rec(158).exStyle & WS_EX_DLGMODALFRAME, uint32_t(WS_EX_DLGMODALFRAME));
  EXPECT_EQ(Rec(100).properties, 0x1A00u);
  EXPECT_EQ(Rec(170).style, 0x200003u);
  EXPECT_EQ(Rec(177).style, 0x3u);
  EXPECT_EQ(Rec(124).anchorFlags, uint32_t(AnchorRight | AnchorTop | AnchorBottom));
  EXPECT_EQ(Rec(39).anchorFlags, uint32_t(AnchorBottom | AnchorCentreX));
  EXPECT_STREQ(Rec(340).imageName, "hand_on.bmp");
  EXPECT_STREQ(Rec(313).imageName, themes ? "buttonmenu_simple3.bmp" : "buttonmenu_simple2.bmp");
  EXPECT_EQ(Rec(0).labelText, std::string("Mode"));
  EXPECT_EQ(Rec(172).labelText, std::string("BW Filter"));  // the category, not the created label
  EXPECT_EQ(Rec(329).state, GetCpuCount() == 1 ? 1 : 3);
  EXPECT_EQ(Rec(kNvCollapseButton).state & 1, VistaThemes() ? 1 : 0);
#if VM_PLUGIN_BUILD
  EXPECT_EQ(Rec(kNvHostColorDialog).state, 3);
#else
  EXPECT_EQ(Rec(kNvHostColorDialog).state, 0);
#endif
  // Home data: bound to a page they may leave, except the fixed parts of a sheet.
  EXPECT_EQ(Rec(44).homeX, 405);
  EXPECT_EQ(Rec(44).homeOwner, 348);
  EXPECT_EQ(Rec(201).homeWidth, 166);
  EXPECT_EQ(Rec(201).homeHeight, 58);
  EXPECT_EQ(Rec(201).homeX, 0);
  EXPECT_EQ(Rec(303).homeX, 0);
  EXPECT_EQ(Rec(351).homeX, 0);  // the Presets sheet records none
}

TEST_F(NoirvaneControlsTest, WholeTableInvariants) {
  ASSERT_EQ(NoirvaneBuildControls(&gContext), 1);
  const std::set<int32_t> noControl = {63,  81,  82,  83,  89,  102, 103, 104, 105, 106, 107, 108, 109, 133, 165, 168,
                                       182, 183, 269, 307, 308, 309, 373, 380, 382, 383, 384, 385};
  std::set<int32_t> rows;
  int32_t created = 0;
  for (int32_t i = 0; i < kNvControlRowCount; ++i) {
    const NvControlRow& row = kNvControlRows[i];
    SCOPED_TRACE(row.ctl);
    ASSERT_GE(row.ctl, 0);
    ASSERT_LT(row.ctl, kControlCount);
    EXPECT_TRUE(rows.insert(row.ctl).second) << "two rows on one control";
    if (row.controlClass == 0) continue;
    ++created;
    EXPECT_FALSE(noControl.count(row.ctl));
    EXPECT_FALSE(row.ctl >= 386 && row.ctl <= 397) << "an index the framework or the shell owns";
    EXPECT_TRUE(Rec(row.ctl).created);
    // Every bound sheet exists: the owner is a tab or sheet list with that many sheets.
    if (row.owner >= 0) {
      const NvControlRow* owner = NvFindControlRow(row.owner);
      ASSERT_NE(owner, nullptr);
      EXPECT_TRUE(owner->controlClass == ClassTab || owner->controlClass == ClassSheetList);
      EXPECT_GE(row.sheet, 0);
      EXPECT_LT(row.sheet, CountLines(owner->englishText));
    }
    if (row.hasRange && row.controlClass == ClassSlider) {
      EXPECT_LE(row.minimum, row.maximum);
      if (row.hasValue) { EXPECT_TRUE(row.value >= row.minimum && row.value <= row.maximum); }
      if (row.hasDefault) { EXPECT_TRUE(row.defaultValue >= row.minimum && row.defaultValue <= row.maximum); }
    }
    // Labels of combo boxes and sheet lists fit their record.
    EXPECT_LE(std::strlen(row.englishLabel), 31u);
  }
  EXPECT_EQ(created, 360);
  int32_t live = 0;
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl) live += Rec(ctl).created && NvFindControlRow(ctl);
  EXPECT_EQ(live, 360);
  // The effect groups: pages exist and name the sheet lists of the table.
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
    const NvGroupPage p = NoirvaneEffectGroupPage(g);
    EXPECT_EQ(GetControlClass(p.pageControl), ClassSheetList) << g;
    EXPECT_EQ(GetControlTab(p.pageControl, 0), kNvMainTab) << g;
    EXPECT_EQ(GetControlTab(p.pageControl, 1), p.tabSheet) << g;
  }
}

TEST_F(NoirvaneControlsTest, EveryTextIdHasATextInBothLanguages) {
  for (int32_t kind : {int32_t(LanguageControls), int32_t(LanguageLongTexts), int32_t(LanguageShortTexts)}) {
    const NvTextTable& en = kNvBuiltinTexts[kLanguageEnglish][kind];
    for (int32_t i = 0; i < en.count; ++i) {
      const int32_t id = en.entries[i].id;
      const char* de = NvBuiltinText(kLanguageGerman, kind, id);
      // Short texts 8 and 9 are English only: German leaves those rows empty.
      if (kind == LanguageShortTexts && (id == 8 || id == 9)) {
        EXPECT_EQ(de, nullptr);
        continue;
      }
      ASSERT_NE(de, nullptr) << kind << "/" << id;
      if (en.entries[i].text[0]) { EXPECT_NE(de[0], 0) << kind << "/" << id; }
    }
  }
  // The help texts are real sentences that name their control in both languages.
  int32_t help = 0;
  for (int32_t id = 0; id < 400; ++id) {
    const char* en = NvBuiltinText(kLanguageEnglish, LanguageLongTexts, id);
    const char* de = NvBuiltinText(kLanguageGerman, LanguageLongTexts, id);
    EXPECT_EQ(en == nullptr, de == nullptr) << id;
    if (!en || !de) continue;
    ++help;
    EXPECT_GT(std::strlen(en), 30u) << id;
    EXPECT_GT(std::strlen(de), 30u) << id;
    EXPECT_NE(std::string(en), std::string(de)) << id;
  }
  EXPECT_EQ(help, 282);
  // Every text id of the control files addresses a control or is one the shared files carry.
  ASSERT_EQ(NoirvaneBuildControls(&gContext), 1);
  const NvTextTable& de = kNvBuiltinTexts[kLanguageGerman][LanguageControls];
  for (int32_t i = 0; i < de.count; ++i) EXPECT_LT(de.entries[i].id, kControlCount);
}

TEST_F(NoirvaneControlsTest, LanguageFilesSetTheTextsOfBothLanguages) {
  ASSERT_EQ(NoirvaneBuildControls(&gContext), 1);
  ASSERT_EQ(NoirvaneLoadLanguage(kLanguageEnglish), 1);
  EXPECT_STREQ(Rec(101).text, "Main Intensity");
  EXPECT_STREQ(Rec(74).text, "Midtones ");  // the file's trailing blank
  EXPECT_STREQ(Rec(58).text, "Color");      // the later of the two entries
  EXPECT_STREQ(Rec(0).text, "Easy Mode\nQuick Edit Mode\nPhotography Mode\nAdvanced Mode\nAdvanced+ Mode");
  EXPECT_STREQ(Rec(352).text, "       Tone\n       Color\n       RGB");
  EXPECT_STREQ(Rec(323).text, "On Reset:");  // a colour box keeps the text in its record
  EXPECT_EQ(Rec(kNvPreviewSets).width, 120);
  EXPECT_STREQ(NoirvaneHelpText(19), "The 'Intensity' slider controls the effect intensity of the curve and other sliders.");
  EXPECT_STREQ(NoirvaneHelpText(151), "No description available ...");
  EXPECT_STREQ(NoirvaneLongText(403),
               "Sorry, but the following preset file can't be opened:\n\n%s\nTo correct this problem please choose "
               "'Own Defaults'\nfrom the 'On Reset' combo box on the Prefs tab \nand select a preset file.");
  EXPECT_STREQ(NoirvaneShortText(1), "Preset\nFX1\nSelect\nMain\nFX2\nMask");
  char cpus[64];
  std::snprintf(cpus, sizeof cpus, "Multi-CPU Off (%d CPUs)", GetCpuCount());
  EXPECT_STREQ(Rec(kNvMultiCpuOff).text, cpus);
  EXPECT_STREQ(Rec(kNvCategoryFilter).text,
               "Show All\n-----------------------------\nOwn Presets\nPhoto Effects\nVintage Toning\n"
               "-----------------------------\nBW Film\nFilm Grain\nBW Filter\nNeutral\nDiffusion\nDevelopment\n"
               "Dynamics\nTonal FX\nColor Toner\nPaper\nVignette\nFrame\n-----------------------------\nAging\n"
               "Colorkey\nPartial Color\nBicolor\nNight Effect\nGlow\nMask");

  SetControlValue(kNvMainTab, 4);
  ASSERT_EQ(NoirvaneLoadLanguage(kLanguageGerman), 1);
  EXPECT_EQ(GetControlValue(kNvMainTab), 4);  // a tab keeps its sheet
  EXPECT_STREQ(Rec(kNvMainTab).text, "Preset\nFX1\nWahl\nHaupt\nFX2\nMaske");
  EXPECT_STREQ(Rec(101).text, "Hauptintensit\xe4t");
#if VM_PLUGIN_BUILD
  EXPECT_STREQ(Rec(398).text, "Abbruch");
#endif
  EXPECT_EQ(Rec(kNvPreviewSets).width, 128);
  EXPECT_EQ(Rec(175).labelText, std::string("Entwicklung"));
  EXPECT_STREQ(NoirvaneHelpText(151), "Keine Beschreibung verf\xfcgbar ...");
  EXPECT_STREQ(NoirvaneShortText(8), "");  // no German row
  EXPECT_STREQ(NoirvaneShortText(130), "Alle Zeigen");
  // Every control of the German file shows its German text.
  const NvTextTable& de = kNvBuiltinTexts[kLanguageGerman][LanguageControls];
  for (int32_t i = 0; i < de.count; ++i) {
    const int32_t id = de.entries[i].id;
    if (!NvFindControlRow(id) || id == kNvMultiCpuOff || IsShellRelabelled(id)) continue;
    EXPECT_EQ(Rec(id).text, Lines(de.entries[i].text)) << id;
  }
}

// A language file with missing and malformed entries: every id it does not
// give a text keeps the built-in text of that language.
TEST_F(NoirvaneControlsTest, DamagedLanguageFilesFallBackPerId) {
  ASSERT_EQ(NoirvaneBuildControls(&gContext), 1);
  ASSERT_EQ(NoirvaneLoadLanguage(kLanguageEnglish), 1);
  ASSERT_EQ(NoirvaneLoadLanguageFiles(kLanguageGerman, "NVTEST_BADCONTROLS.TXT", "NVTEST_BADTEXT.TXT",
                                      "NVTEST_BADTEXT2.TXT"),
            1);
  EXPECT_STREQ(Rec(19).text, "Staerke");                  // the file's entry
  EXPECT_STREQ(Rec(20).text, "Helligkeit");               // empty entry: built-in German
  EXPECT_STREQ(Rec(21).text, "Intensit\xe4t");            // line without a colon: built-in German
  EXPECT_STREQ(Rec(22).text, "Belichtung");               // missing: built-in German
  EXPECT_STREQ(Rec(kNvMainTab).text, "Vorgabe\nFX1");     // x-key of the file
  EXPECT_STREQ(Rec(84).text, "Reset");
  EXPECT_STREQ(NoirvaneLongText(19), "Eigene Hilfe");
  EXPECT_EQ(std::string(NoirvaneLongText(20)), NvBuiltinText(kLanguageGerman, LanguageLongTexts, 20));
  EXPECT_EQ(std::string(NoirvaneHelpText(22)), NvBuiltinText(kLanguageGerman, LanguageLongTexts, 22));
  EXPECT_STREQ(NoirvaneHelpText(151), "Keine Beschreibung verf\xfcgbar ...");
  EXPECT_STREQ(NoirvaneShortText(1), "A\nB");
  EXPECT_STREQ(NoirvaneShortText(130), "Alle Zeigen");
  // Files that are not there at all: every control text built in; the long
  // texts stay as they were, and their empty rows come from the built-in texts.
  ASSERT_EQ(NoirvaneLoadLanguageFiles(kLanguageEnglish, "NVTEST_MISSING.TXT", "NVTEST_MISSING2.TXT", nullptr), 1);
  EXPECT_STREQ(Rec(19).text, "Intensity");
  EXPECT_STREQ(Rec(kNvMainTab).text, "Preset\nFX1\nSelect\nMain\nFX2\nMask");
  EXPECT_STREQ(NoirvaneHelpText(19), "Eigene Hilfe");
  EXPECT_EQ(std::string(NoirvaneHelpText(20)), NvBuiltinText(kLanguageEnglish, LanguageLongTexts, 20));
}

// Every picture the table and the tools name is a bitmap of the module.
TEST_F(NoirvaneControlsTest, EveryPictureIsAResource) {
  std::set<std::string> names = {"buttonmenu_simple2.bmp", "arrow_right.bmp", "undo_off.bmp", "undo_grey.bmp",
                                 "redo_off.bmp", "redo_grey.bmp", "hand_off.bmp", "eyedropper_on.bmp",
                                 "eyedropper_grey.bmp", "eyedropper2_on.bmp", "eyedropper2_grey.bmp"};
  for (int32_t i = 0; i < kNvControlRowCount; ++i)
    if (kNvControlRows[i].image[0]) names.insert(kNvControlRows[i].image);
  EXPECT_GE(names.size(), 20u);
  for (const std::string& name : names) {
    HBITMAP b = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), name.c_str(), IMAGE_BITMAP, 0, 0, 0));
    EXPECT_NE(b, nullptr) << name;
    BITMAP info{};
    if (b) {
      GetObjectA(b, sizeof info, &info);
      EXPECT_GE(info.bmWidth, 20) << name;
      DeleteObject(b);
    }
  }
}

TEST_F(NoirvaneControlsTest, EyedropperTargetsOpenTheirGroups) {
  struct Case {
    int32_t target, group;
  };
  const Case cases[] = {{1, 1},   {2, 2},   {3, 3},   {4, 7},   {5, 8},   {6, 9},   {7, 10},  {8, 11},
                        {9, 12},  {10, 13}, {11, 14}, {12, 15}, {13, 16}, {14, 14}, {15, 19}, {16, 16},
                        {17, 25}, {18, 25}, {19, 25}};
  for (const Case& c : cases) EXPECT_EQ(NoirvaneEyedropperGroup(c.target), c.group) << c.target;

  ASSERT_EQ(NoirvaneBuildControls(&gContext), 1);
  // The mask brightness eyedropper: the Mask page with the tonal method.
  SetControlValue(kNvEyedropperTool, 17);
  NoirvaneShowEyedropperGroup();
  EXPECT_EQ(GetControlValue(kNvMainTab), 5);
  EXPECT_EQ(GetControlValue(kNvMaskPages), 1);
  EXPECT_EQ(GetControlValue(kNvMaskMethod), 2);
  // Blue: the RGB page of the Main sheet, channel 2.
  SetControlValue(kNvEyedropperTool, 13);
  NoirvaneShowEyedropperGroup();
  EXPECT_EQ(GetControlValue(kNvMainTab), 3);
  EXPECT_EQ(GetControlValue(kNvMainPages), 2);
  EXPECT_EQ(GetControlValue(kNvChannelPages), 2);
}

TEST_F(NoirvaneControlsTest, PresetGroupStatesNeedThemesAndItems) {
  ASSERT_EQ(NoirvaneBuildControls(&gContext), 1);
  for (int32_t& s : gNvPresetGroupStates) s = 7;
  NoirvaneSavePresetGroupStates();  // an empty list: nothing to read
  for (int32_t s : gNvPresetGroupStates) EXPECT_EQ(s, 7);
}

// ---- the running dialog -----------------------------------------------------------

// The running dialog of the tests: NvDialogRun.h.
using DialogRun = NvDialogRun;

class NoirvaneDialogTest : public NoirvaneControlsTest {
 protected:
  void SetUp() override {
    NoirvaneControlsTest::SetUp();
    // A landscape of the tests' own: sky, a sun, hills and a red barn.
    // Every dialog test starts as a first run: no stored preview sets.
    RemoveStore();
    ASSERT_TRUE(SetUpDialogImage(Host(), kImageW, kImageH, [](int32_t x, int32_t y, int32_t rgb[3]) {
      const int32_t hill = 330 + int32_t(40 * std::sin(x / 90.0)) + x / 12;
      int32_t r = 90 + y / 4, g = 140 + y / 5, b = 230 - y / 8;
      if ((x - 650) * (x - 650) + (y - 130) * (y - 130) < 50 * 50) r = 255, g = 235, b = 150;
      if (y > hill) r = 60 + (x * 7 + y * 3) % 40, g = 120 + (y - hill) / 3, b = 50;
      if (x > 200 && x < 330 && y > 300 && y < 420) r = 170, g = 40, b = 35;
      rgb[0] = r, rgb[1] = g, rgb[2] = b;
    }));
  }
  void TearDown() override {
    for (int32_t slot : {kArrayFullSource, kArrayPreviewSource, kArrayPreviewResult}) FreeArray(slot);
    RemoveStore();
    NoirvaneControlsTest::TearDown();
  }

  static std::string StorePath() {
    char path[kSettingsPathSize] = {};
    GetUserFilePath(path, kNvProductFolder, kNvStoreFile, 1, kNvRegistryPath);
    return path;
  }
  static void RemoveStore() {
    const std::string path = StorePath();
    if (!path.empty()) DeleteFileA(path.c_str());
  }

  static void SetSheet(int32_t ctl, int32_t sheet) {
    const int32_t old = SetControlValue(ctl, sheet);
    FireEvent(ctl, EventChange, old);
  }
  static void ExpectShownAsBound(const char* where) {
    SCOPED_TRACE(where);
    for (int32_t i = 0; i < kNvControlRowCount; ++i) {
      const int32_t ctl = kNvControlRows[i].ctl;
      HWND w = gParams->controls[ctl].window;
      if (!NvFindControlRow(ctl) || !w) continue;
      EXPECT_EQ(IsWindowVisible(w) != FALSE, ExpectedVisible(ctl)) << ctl;
    }
  }
  // A preview render and its after-render step. The plug-in tests have no host
  // image to render, so there the after-render step runs as a render would run it.
  // The preview renders at once, its after-render entry included, in both
  // configurations (the plug-in's through the test host's image).
  static void RenderStep() { DoControlAction(ActionPreview); }
  static void Repaint() {
    RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages();
  }
};

TEST_F(NoirvaneDialogTest, SheetsShowAndHideTheirControls) {
  DialogRun::Run([] {
    ExpectShownAsBound("at start");
    EXPECT_TRUE(IsWindowVisible(gParams->controls[124].window));
    EXPECT_FALSE(IsWindowVisible(gParams->controls[19].window));
    // Every sheet of the main tab with every page of its sheet lists.
    const struct {
      int32_t tab, list, page, second, secondPage;
    } views[] = {{3, kNvMainPages, 0, -1, 0}, {3, kNvMainPages, 1, kNvColorPages, 0}, {3, kNvMainPages, 1, kNvColorPages, 1},
                 {3, kNvMainPages, 2, kNvChannelPages, 1}, {2, kNvSelectPages, 1, -1, 0}, {2, kNvSelectPages, 2, -1, 0},
                 {1, kNvFx1Pages, 0, -1, 0}, {1, kNvFx1Pages, 3, -1, 0}, {4, kNvFx2Pages, 1, -1, 0},
                 {4, kNvFx2Pages, 3, -1, 0}, {5, kNvMaskPages, 0, -1, 0}, {5, kNvMaskPages, 2, -1, 0},
                 {0, -1, 0, -1, 0}};
    for (const auto& v : views) {
      SetSheet(kNvMainTab, v.tab);
      if (v.list >= 0) SetSheet(v.list, v.page);
      if (v.second >= 0) SetSheet(v.second, v.secondPage);
      char where[64];
      std::snprintf(where, sizeof where, "tab %d, list %d page %d", v.tab, v.list, v.page);
      ExpectShownAsBound(where);
    }
    SetSheet(kNvMainTab, 3);
    SetSheet(kNvMainPages, 1);
    SetSheet(kNvColorPages, 1);
    EXPECT_TRUE(IsWindowVisible(gParams->controls[43].window));   // bicolour intensity
    EXPECT_FALSE(IsWindowVisible(gParams->controls[44].window));  // colour intensity
    EXPECT_FALSE(IsWindowVisible(gParams->controls[19].window));  // tone intensity
    EXPECT_TRUE(IsWindowVisible(gParams->controls[100].window));  // the curve belongs to the whole sheet
    for (int32_t side = 0; side < 5; ++side) {
      SetSheet(kNvSideTab, side);
      ExpectShownAsBound("side tab");
    }
  });
}

TEST_F(NoirvaneDialogTest, UndoRestoresValuesAndRedoReturns) {
  DialogRun::Run([] {
    ASSERT_NE(GetArrayPointer(kNvUndoArray), nullptr);
    struct Change {
      int32_t ctl, value;
    };
    const Change changes[] = {{19, 40}, {270, 3}, {57, 0}, {128, int32_t(RGB(10, 20, 30))}, {77, 120}};
    std::vector<int32_t> before;
    for (const Change& c : changes) before.push_back(GetControlValue(c.ctl));
    for (const Change& c : changes) {
      SetControlValue(c.ctl, c.value);
      if (c.ctl == 128) SetControlBackColor(c.ctl, COLORREF(c.value));
    }
    SetControlValue(39, 2);  // the split view belongs to the view, not to the step
    RenderStep();
    EXPECT_STREQ(GetControlImageName(kNvUndoButton), "undo_off.bmp");

    FireEvent(kNvUndoButton, EventChange, 0);
    for (size_t i = 0; i < std::size(changes); ++i) EXPECT_EQ(GetControlValue(changes[i].ctl), before[i]) << changes[i].ctl;
    EXPECT_EQ(GetControlBackColor(128), COLORREF(before[3]));
    EXPECT_EQ(GetControlValue(39), 2);
    EXPECT_STREQ(GetControlImageName(kNvRedoButton), "redo_off.bmp");
    EXPECT_EQ(gSkipUndoStep, 0);  // the render after the undo used up the skip

    FireEvent(kNvRedoButton, EventChange, 0);
    for (const Change& c : changes) EXPECT_EQ(GetControlValue(c.ctl), c.value) << c.ctl;
    EXPECT_STREQ(GetControlImageName(kNvUndoButton), "undo_off.bmp");
    EXPECT_STREQ(GetControlImageName(kNvRedoButton), "redo_grey.bmp");

    // The per-colour table travels with the step.
    ASSERT_EQ(AllocArray(21, 9, 5, 1, 4), 1);
    SetArrayValue(21, 2, 0, 0, 35);  // yellow brightness
    RenderStep();
    SetArrayValue(21, 2, 0, 0, -70);
    RenderStep();
    FireEvent(kNvUndoButton, EventChange, 0);
    EXPECT_EQ(GetArrayValue(21, 2, 0, 0), 35);
    FreeArray(21);

    // After an undo the next render records no step; the one after does.
    NoirvaneUndo();
    const int32_t row0 = GetArrayValue(kNvUndoArray, 19, 0, 0), row1 = GetArrayValue(kNvUndoArray, 19, 1, 0);
    SetControlValue(19, -60);
    NoirvaneRecordUndoStep();
    EXPECT_EQ(GetArrayValue(kNvUndoArray, 19, 0, 0), row0);
    EXPECT_EQ(GetArrayValue(kNvUndoArray, 19, 1, 0), row1);
    NoirvaneRecordUndoStep();
    EXPECT_EQ(GetArrayValue(kNvUndoArray, 19, 0, 0), row1);
    EXPECT_EQ(GetArrayValue(kNvUndoArray, 19, 1, 0), -60);
  });
}

// ---- start-up and settings rows -------------------------------------------------------

TEST_F(NoirvaneDialogTest, FirstStartFillsThePreviewSetsAndTheNextStartLoadsThem) {
  ASSERT_FALSE(StorePath().empty());
  DialogRun::Run([] {
    EXPECT_EQ(gStartupDone, 1);
    // Previews run on the persistent pool the start-up created.
    EXPECT_EQ(gUsePersistentPool, 1);
    EXPECT_EQ(WorkerPoolReady(), GetCpuCount() > 1 ? 1 : 0);
    EXPECT_TRUE(FileExists(StorePath().c_str()));
    const int32_t seed = GetControlValue(279);
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, 1000000);
    EXPECT_EQ(std::string(GetControlText(279)), std::to_string(seed));
    // Every set holds the start-up settings: the seed is drawn after they are
    // stored, and the filter swatch 231 follows its sliders later.
    for (int32_t set = 0; set < 3; ++set) {
      EXPECT_EQ(NoirvaneRowStoredMark(kNvPreviewSetArray, set), -1) << set;
      for (int32_t cell = 0; cell < kNvSettingsRowCells; ++cell)
        EXPECT_EQ(GetArrayValue(kNvPreviewSetArray, cell, set, 0), GetArrayValue(kNvPreviewSetArray, cell, 0, 0));
      for (int32_t ctl = 0; ctl < kNvSettingControls; ++ctl)
        if (ctl != 279 && ctl != 231)
          EXPECT_EQ(GetArrayValue(kNvPreviewSetArray, ctl, set, 0), gContext.valueCache[ctl]) << set << " " << ctl;
      EXPECT_EQ(GetArrayValue(kNvPreviewSetArray, 311, set, 0), 2);        // curve 0: two points
      EXPECT_EQ(GetArrayValue(kNvPreviewSetArray, 314, set, 0), kNvCurveMax);
      EXPECT_EQ(GetArrayValue(kNvPreviewSetArray, 542 + 4, set, 0), 50);  // tolerance of slot 0
      EXPECT_EQ(GetArrayValue(kNvPreviewSetArray, 587, set, 0), 225);     // hue range a of slot 0
    }
    EXPECT_EQ(GetArrayValue(kNvCurveArray, 1, 1, 6), kNvCurveMax);
    EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 8, 4, 0), 50);
    EXPECT_EQ(GetArrayValue(kNvHueRangeArray, 7, 6, 0), -50);
    // Set 1 chosen and changed: OK stores it into its row and writes the store.
    SetControlValue(19, 40);
    SetControlValue(kNvPreviewSets, 1);
    gEffectPoints[2] = {-31, 17};
    ASSERT_EQ(NoirvaneSavePreviewSets(), 1);
    EXPECT_EQ(GetArrayValue(kNvPreviewSetArray, 19, 1, 0), 40);
  });
  gEffectPoints[2] = {0, 0};
  DialogRun::Run([] {
    EXPECT_EQ(GetControlValue(kNvPreviewSets), 1);
    EXPECT_EQ(GetControlValue(19), 40);
    EXPECT_EQ(gEffectPoints[2].x, -31);
    EXPECT_EQ(gEffectPoints[2].y, 17);
    EXPECT_EQ(GetArrayValue(kNvPreviewSetArray, 19, 0, 0), GetControlDefault(19));
  });
}

TEST_F(NoirvaneDialogTest, SettingsRowsRoundTripAndKeepTheViewOnUndo) {
  DialogRun::Run([] {
    // Curves of 2 to 16 points, both tables and all six effect points.
    const int32_t counts[kNvCurveCount] = {2, 3, 16, 5, 2, 9, 4};
    for (int32_t c = 0; c < kNvCurveCount; ++c) {
      gCurvePointCount[c] = counts[c];
      for (int32_t k = 0; k < counts[c]; ++k) {
        SetArrayValue(kNvCurveArray, k, 0, c, k * kNvCurveMax / (counts[c] - 1));
        SetArrayValue(kNvCurveArray, k, 1, c, (k * 37 + c * 11) % (kNvCurveMax + 1));
      }
    }
    for (int32_t r = 0; r < 9; ++r) {
      for (int32_t j = 0; j < 5; ++j) SetArrayValue(kNvSelectiveArray, r, j, 0, r * 10 - j * 7);
      for (int32_t j = 0; j < 7; ++j) SetArrayValue(kNvHueRangeArray, r, j, 0, 20 * j + r);
    }
    for (int32_t p = 0; p < 6; ++p) gEffectPoints[p] = {p * 13 - 40, 7 - p * 5};
    auto capture = [] {
      std::vector<int32_t> v;
      for (int32_t c = 0; c < kNvCurveCount; ++c) {
        v.push_back(gCurvePointCount[c]);
        for (int32_t k = 0; k < gCurvePointCount[c]; ++k)
          for (int32_t j = 0; j < 2; ++j) v.push_back(GetArrayValue(kNvCurveArray, k, j, c));
      }
      for (int32_t r = 0; r < 9; ++r) {
        for (int32_t j = 0; j < 5; ++j) v.push_back(GetArrayValue(kNvSelectiveArray, r, j, 0));
        for (int32_t j = 0; j < 7; ++j) v.push_back(GetArrayValue(kNvHueRangeArray, r, j, 0));
      }
      for (const NvPoint& p : gEffectPoints) v.push_back(p.x), v.push_back(p.y);
      return v;
    };
    const std::vector<int32_t> stored = capture();
    NoirvaneStoreSettingsRow(kNvPreviewSetArray, 2);
    EXPECT_EQ(GetArrayValue(kNvPreviewSetArray, 542 + 5 * 3 + 1, 2, 0), 30 - 7);  // cell of array 21, slot 3, column 1
    EXPECT_EQ(GetArrayValue(kNvPreviewSetArray, 587 + 7 * 8 + 6, 2, 0), 128);     // array 19, slot 8, column 6
    NoirvaneSnapshotSettings();
    NoirvaneResetCurves(0, 6);
    NoirvaneResetSelectiveTables();
    for (NvPoint& p : gEffectPoints) p = {0, 0};
    ASSERT_EQ(NoirvaneApplySettingsRow(kNvPreviewSetArray, 2, 1), 1);
    EXPECT_EQ(capture(), stored);

    // The snapshot around a thumbnail: the defaults, then everything back.
    SetControlValue(19, 55);
    NoirvaneSnapshotSettings();
    NoirvaneLoadDefaultValues();
    EXPECT_EQ(gContext.valueCache[19], GetControlDefault(19));
    EXPECT_EQ(gCurvePointCount[2], 2);
    EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 3, 1, 0), 0);
    EXPECT_EQ(GetArrayValue(kNvHueRangeArray, 0, 0, 0), 225);
    NoirvaneRestoreSnapshot();
    EXPECT_EQ(GetControlValue(19), 55);
    EXPECT_EQ(capture(), stored);

    // A damaged row (as a settings file may hold): counts and coordinates held to
    // the curve's limits, points sorted, a count below 2 leaves the curve.
    SetArrayValue(kNvPreviewSetArray, 311, 2, 0, 99);
    SetArrayValue(kNvPreviewSetArray, 312, 2, 0, 400);
    SetArrayValue(kNvPreviewSetArray, 311 + 33, 2, 0, 1);
    NoirvaneApplySettingsRow(kNvPreviewSetArray, 2, 1);
    EXPECT_EQ(gCurvePointCount[0], kNvCurvePoints);
    EXPECT_EQ(GetArrayValue(kNvCurveArray, kNvCurvePoints - 1, 0, 0), kNvCurveMax);
    EXPECT_EQ(gCurvePointCount[1], 3);
    // An empty row is not applied.
    SetArrayValue(kNvPreviewSetArray, kNvRowMarkerCell, 0, 0, 0);
    EXPECT_EQ(NoirvaneApplySettingsRow(kNvPreviewSetArray, 0, 1), 0);

    // A preview set (all = 1) brings the split view and the tab of the sets; an undo step does not.
    SetControlValue(kNvPreviewSets, 0);
    NoirvaneStoreSettingsRow(kNvPreviewSetArray, 2);
    SetArrayValue(kNvPreviewSetArray, 39, 2, 0, 2);
    SetArrayValue(kNvPreviewSetArray, kNvPreviewSets, 2, 0, 2);
    NoirvaneApplySettingsRow(kNvPreviewSetArray, 2, 0);
    EXPECT_NE(GetControlValue(39), 2);
    EXPECT_EQ(GetControlValue(kNvPreviewSets), 0);
    NoirvaneApplySettingsRow(kNvPreviewSetArray, 2, 1);
    EXPECT_EQ(GetControlValue(39), 2);
    EXPECT_EQ(GetControlValue(kNvPreviewSets), 2);

    // Curves 3 to 6 only.
    NoirvaneResetCurves(3, 9);
    EXPECT_EQ(gCurvePointCount[2], 16);
    for (int32_t c = 3; c < kNvCurveCount; ++c) EXPECT_EQ(gCurvePointCount[c], 2) << c;
    for (NvPoint& p : gEffectPoints) p = {0, 0};
  });
}

TEST_F(NoirvaneDialogTest, HoverShowsTheHelpOfTheControl) {
  DialogRun::Run([] {
    struct Case {
      int32_t ctl;
      std::string expected;
    };
    const std::string slider = std::string(" ") + NoirvaneLongText(409), tab = std::string(" ") + NoirvaneLongText(412);
    const Case cases[] = {
        {19, std::string(NoirvaneLongText(19)) + slider},
        {270, NoirvaneLongText(270)},
        {175, NoirvaneLongText(170)},                       // every Easy-mode combo
        {195, NoirvaneLongText(189)},                       // every "More..." link
        {157, NoirvaneLongText(150)},                       // every colour slot
        {151, NoirvaneLongText(150)},
        {kNvMainTab, std::string(NoirvaneLongText(310)) + tab},
        {kNvPreviewSets, NoirvaneLongText(141)},            // the preview sets get no hint
        {317, NoirvaneLongText(400)},                       // no help of its own
    };
#if !VM_PLUGIN_BUILD
    // The shell's own controls carry the shell's help, in the shell's language.
    FireEvent(kCtlOk, EventMouseEnter, 0);
    EXPECT_STREQ(GetControlText(kNvHelpBox),
                 "The 'Save As...' button displays a file dialog for saving the processed image.");
    FireEvent(kCtlCancel, EventMouseEnter, 0);
    EXPECT_STREQ(GetControlText(kNvHelpBox), "The 'Exit' button exits without saving the effect.");
    EXPECT_EQ(ShowShellHelpText(kControlCount - 14, kNvHelpBox), 1);  // Individual Settings: three messages
    EXPECT_EQ(std::string(GetControlText(kNvHelpBox)).rfind("The activated 'Individual Settings' check box", 0), 0u);
    EXPECT_NE(std::string(GetControlText(kNvHelpBox)).find("images. To reset"), std::string::npos);
    EXPECT_EQ(ShowShellHelpText(20, kNvHelpBox), 0);
    NoirvaneLoadLanguage(kLanguageGerman);
    FireEvent(kCtlCancel, EventMouseEnter, 0);
    EXPECT_STREQ(ExpandText(GetControlText(kNvHelpBox)),
                 "Die 'Beenden' Schaltfl\xE4" "che beended das Programm ohne den Effekt zu speichern.");
    NoirvaneLoadLanguage(kLanguageEnglish);
#endif
    for (const Case& c : cases) {
      FireEvent(c.ctl, EventMouseEnter, 0);
      EXPECT_EQ(std::string(GetControlText(kNvHelpBox)), c.expected) << c.ctl;
    }
    EXPECT_NE(std::string(NoirvaneLongText(409)), "");
    EXPECT_EQ(GetControlTextColor(kNvHelpBox), COLORREF(0));
    // With the check box off the text stays.
    SetControlValue(kNvHelpUpdates, 0);
    FireEvent(20, EventMouseEnter, 0);
    EXPECT_EQ(std::string(GetControlText(kNvHelpBox)), NoirvaneLongText(400));
  });
}

// The "More..." links of the Photography mode turn red under the mouse and
// back to blue, or to the skin's text colour under a skin; hidden ones stay.
TEST_F(NoirvaneDialogTest, MoreLinksLightUpUnderTheMouse) {
  DialogRun::Run([] {
    const int32_t link = 193;
    EXPECT_EQ(GetControlTextColor(link), RGB(0, 0, 255));
    FireEvent(link, EventMouseEnter, 0);  // hidden outside the Photography mode
    EXPECT_EQ(GetControlTextColor(link), RGB(0, 0, 255));
    SetControlState(link, 3);
    FireEvent(link, EventMouseEnter, 0);
    EXPECT_EQ(GetControlTextColor(link), RGB(255, 0, 0));
    FireEvent(link, EventMouseLeave, 0);
    EXPECT_EQ(GetControlTextColor(link), RGB(0, 0, 255));
    SetSheet(kNvSkinCombo, kNvDarkSkin);
    SetControlState(link, 3);
    FireEvent(link, EventMouseEnter, 0);
    EXPECT_EQ(GetControlTextColor(link), RGB(255, 0, 0));
    FireEvent(link, EventMouseLeave, 0);
    EXPECT_EQ(GetControlTextColor(link), COLORREF(gSkinPalette.text));
    // The help box follows the skin's text colour too.
    FireEvent(19, EventMouseEnter, 0);
    EXPECT_EQ(GetControlTextColor(kNvHelpBox), COLORREF(gSkinPalette.text));
    ApplySkin(kSkinNone);
  });
}

TEST_F(NoirvaneDialogTest, LanguageSwitchChangesEveryShownText) {
  DialogRun::Run([] {
    auto expectLanguage = [](int32_t language) {
      const NvTextTable& table = kNvBuiltinTexts[language][LanguageControls];
      int32_t checked = 0;
      for (int32_t i = 0; i < table.count; ++i) {
        const int32_t id = table.entries[i].id;
        std::string shown;
        if (!NvFindControlRow(id) || id == kNvMultiCpuOff || IsShellRelabelled(id) || !ShownText(id, &shown))
          continue;
        EXPECT_EQ(shown, Lines(table.entries[i].text)) << id;
        ++checked;
      }
      EXPECT_GT(checked, 250);
      std::string label;
      EXPECT_TRUE(ShownText(kNvMultiCpuOff, &label));
      EXPECT_EQ(label.rfind(language ? "Multi-CPU Aus (" : "Multi-CPU Off (", 0), 0u) << label;
    };
    expectLanguage(kLanguageEnglish);
    // The user picks German in the language combo.
    HWND combo = gParams->controls[kNvLanguageCombo].window;
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    SendMessageA(gDialogWindow, WM_COMMAND, MAKEWPARAM(2000 + kNvLanguageCombo, CBN_SELENDOK), LPARAM(combo));
    EXPECT_EQ(NoirvaneCurrentLanguage(), kLanguageGerman);
    expectLanguage(kLanguageGerman);
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SendMessageA(gDialogWindow, WM_COMMAND, MAKEWPARAM(2000 + kNvLanguageCombo, CBN_SELENDOK), LPARAM(combo));
    expectLanguage(kLanguageEnglish);
  });
}

TEST_F(NoirvaneDialogTest, SkinComboAppliesAFullSkinAndNeedsARestartToLeaveIt) {
  DialogRun::Run([] {
    SetSheet(kNvSkinCombo, kNvDarkSkin);
    EXPECT_EQ(IsFullSkin(), 1);
    EXPECT_EQ(gParams->skinApplied, 1u);
    // The skinned progress bar carries the timing text, which hides.
    EXPECT_EQ(gParams->controls[kCtlProgress].linkedControl, kNvTimingText);
    EXPECT_EQ(GetControlState(kNvTimingText) & 1, 0);
    EXPECT_FALSE(IsWindowVisible(gParams->controls[kNvTimingText].window));
    EXPECT_EQ(GetControlBackColor(kNvCurveEditor), COLORREF(gSkinPalette.panelBackground));
    EXPECT_EQ(GetControlValue(kNvPreviewColourBox), int32_t(GetControlBackColor(kCtlPreview)));
    // Back to the standard controls only after a restart: a box says so and the skin stays.
    gBoxes.clear();
    SetSheet(kNvSkinCombo, kSkinNone);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "Please exit and restart to see the standard controls.");
    gBoxes.clear();  // seen: the run would count it as unexpected
    EXPECT_EQ(IsFullSkin(), 1);
    EXPECT_EQ(GetControlValue(kNvPreviewColourBox), int32_t(GetSysColor(COLOR_BTNFACE)));
    ApplySkin(kSkinNone);
  });
}

// "Fit" shows the whole image inside the preview: from the start (the zoom
// list is on "Fit" at creation), and when the user presses the Fit button
// after another zoom.
TEST_F(NoirvaneDialogTest, FitShowsTheWholeImage) {
  DialogRun::Run([] {
    auto expectWholeImage = [](const char* when) {
      SCOPED_TRACE(when);
      const int32_t z = gContext.zoom;
      ASSERT_GE(z, 1);
      VRect whole = GetFilterRect();
      ScaleRect(whole, 1, z);
      EXPECT_EQ(gPreview.visibleLeft, whole.left);
      EXPECT_EQ(gPreview.visibleTop, whole.top);
      EXPECT_EQ(gPreview.visibleRight, whole.right);
      EXPECT_EQ(gPreview.visibleBottom, whole.bottom);
      const Rect16& area = gGlobals->previewRect;
      EXPECT_LE(whole.right - whole.left, area.right - area.left);
      EXPECT_LE(whole.bottom - whole.top, area.bottom - area.top);
      // The largest view that fits: the next smaller zoom would not.
      if (z > 1) {
        VRect larger = GetFilterRect();
        ScaleRect(larger, 1, z - 1);
        EXPECT_TRUE(larger.right - larger.left > area.right - area.left - 2 ||
                    larger.bottom - larger.top > area.bottom - area.top - 2);
      }
      EXPECT_EQ(GetControlValue(kNvZoomList), 26);
    };
    expectWholeImage("at the start");
    const int32_t old = SetControlValue(kNvZoomList, 11);  // 100 %: a crop of the 900 x 600 image
    FireEvent(kNvZoomList, EventChange, old);
    ASSERT_EQ(gContext.zoom, 1);
    ASSERT_LT(gPreview.visibleRight - gPreview.visibleLeft, kImageW);
    FireEvent(138, EventChange, 0);  // the Fit button
    PumpMessages();
    expectWholeImage("after the Fit button");
    // The rendered pass is the whole image too.
    VRect whole = GetFilterRect();
    ScaleRect(whole, 1, gContext.zoom);
    RenderStep();
    EXPECT_EQ(gContext.renderRight - gContext.renderLeft, whole.right - whole.left);
    EXPECT_EQ(gContext.renderBottom - gContext.renderTop, whole.bottom - whole.top);
    Repaint();
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s/noirvane_%s_fit.bmp", VM_NV_SCREENSHOT_DIR, VM_PLUGIN_BUILD ? "plugin" : "st");
    EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
  });
}

// The side panel's Histo page shows the histogram of the rendered preview, and
// its Nav page the thumbnail with the red frame of the visible part, in the
// plain look and in a dark skin.
TEST_F(NoirvaneDialogTest, TheSidePanelShowsTheHistogramAndTheNavigator) {
  // Two greys: their bars stand in two columns of the histogram.
  ASSERT_TRUE(SetUpDialogImage(Host(), kImageW, kImageH, [](int32_t x, int32_t, int32_t rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = x < kImageW / 2 ? 60 : 190;
  }));
  // Both looks in one dialog: the dark skin goes on over the plain look (only
  // leaving a full skin needs a new start).
  auto pass = [](int32_t skin) {
    const char* look = skin == kSkinNone ? "plain" : "dark";
    SCOPED_TRACE(look);
    if (skin != kSkinNone) SetSheet(kNvSkinCombo, skin);
    SetSheet(kNvMainTab, 0);
    SetSheet(kNvSideTab, 2);
    SetSheet(312, 1);  // intensity
    SetSheet(314, 0);  // filled
    RenderStep();
    PumpMessages();
    // The rendered preview's own greys, counted here.
    std::vector<int64_t> bins(256, 0);
    for (int32_t y = gContext.renderTop; y < gContext.renderBottom; ++y)
      for (int32_t x = gContext.renderLeft; x < gContext.renderRight; ++x) {
        const uint32_t p = GetOutputPixelPacked(x, y);
        ++bins[((p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)) / 3];
      }
    std::vector<int32_t> levels;
    for (int32_t b = 0; b < 256; ++b)
      if (bins[size_t(b)] > 0) levels.push_back(b);
    ASSERT_EQ(levels.size(), 2u) << "the render of two greys";

    HWND box = gParams->controls[332].window;
    ASSERT_TRUE(IsWindowVisible(box));
    RECT rc;
    GetClientRect(box, &rc);
    const int32_t W = DluToPixelsX(GetControlPosition(332, 2)), H = DluToPixelsY(GetControlPosition(332, 3)) - 3;
    ASSERT_GT(W, 100);
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpMessages();
    HDC dc = GetDC(box);
    // The bar colour of the intensity view is black: how high a column is drawn.
    // (The box's window may be lower than the drawing: what it shows.)
    const int32_t shown = std::min<int32_t>(H, rc.bottom);
    auto barHeight = [&](int32_t x) {
      int32_t h = 0;
      for (int32_t y = shown - 1; y >= 0 && GetPixel(dc, x, y) == RGB(0, 0, 0); --y) ++h;
      return h;
    };
    // Column x shows the bin trunc(x * 256 / W).
    auto binOf = [&](int32_t x) { return int32_t(x * (256.0 / W)); };
    for (int32_t level : levels) {
      // Both greys fill half the image: bars of the full height.
      for (int32_t x = 0; x < W; ++x)
        if (binOf(x) == level) { EXPECT_GE(barHeight(x), shown - 3) << "grey " << level << " at column " << x; }
    }
    const int32_t between = (levels[0] + levels[1]) / 2 * W / 256 + 2;
    EXPECT_EQ(barHeight(between), 0) << "column " << between;
    // The base line under the bars (clear of the dashed tone-range marks).
    if (H < rc.bottom) { EXPECT_EQ(GetPixel(dc, W / 3 + 4, H), RGB(0x88, 0x88, 0x88)); }
    ReleaseDC(box, dc);

    // The navigator: the whole image's thumbnail and the red frame of the visible part.
    // (A 32-bit standalone build cannot load the library that reduces the image.)
    if (!kImagingLibraryLoads) return;
    SetSheet(kNvSideTab, 1);
    PumpMessages();
    HWND nav = gParams->controls[337].window;
    ASSERT_TRUE(IsWindowVisible(nav));
    ASSERT_NE(GetArrayPointer(39), nullptr);
    RedrawWindow(nav, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpMessages();
    GetClientRect(nav, &rc);
    HDC ndc = GetDC(nav);
    int32_t red = 0, dark = 0, light = 0;
    for (int32_t y = 0; y < rc.bottom; ++y)
      for (int32_t x = 0; x < rc.right; ++x) {
        const COLORREF c = GetPixel(ndc, x, y);
        red += c == RGB(255, 0, 0);
        dark += c == RGB(60, 60, 60);
        light += c == RGB(190, 190, 190);
      }
    ReleaseDC(nav, ndc);
    EXPECT_GT(red, 20) << "the frame of the visible part";
    EXPECT_GT(dark, 100) << "the thumbnail's left half";
    EXPECT_GT(light, 100) << "the thumbnail's right half";
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s/noirvane_%s_navigator_%s.bmp", VM_NV_SCREENSHOT_DIR, VM_PLUGIN_BUILD ? "plugin" : "st", look);
    EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
    SetSheet(kNvSideTab, 2);
    PumpMessages();
    Repaint();
    std::snprintf(path, sizeof path, "%s/noirvane_%s_histogram_%s.bmp", VM_NV_SCREENSHOT_DIR, VM_PLUGIN_BUILD ? "plugin" : "st", look);
    EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
    SetSheet(kNvSideTab, 0);
  };
  DialogRun::Run([&] {
    pass(kSkinNone);
    pass(3);
  });
}

TEST_F(NoirvaneDialogTest, WideningThePresetListAndBack) {
  DialogRun::Run([] {
    // The places below are the table's: the dialog at the table's size.
    SetDialogPosition(0, -1, -1, kDefaultClientWidth, kDefaultClientHeight);
    ApplyControlAnchors(kDefaultClientWidth, kDefaultClientHeight);
    PumpMessages();
    const int32_t listW = GetControlPosition(kNvPresetList, 2);
    NoirvaneToggleSidePanel(1, kNvNoRerenderMarker);
    EXPECT_EQ(GetControlPosition(kNvPresetList, 2), GetDialogClientWidth() / 2 - 16);
    EXPECT_LT(GetControlPosition(kCtlPreview, 2), 340);
    EXPECT_STREQ(GetControlImageName(kNvSidePanelArrow), "arrow_right.bmp");
    NoirvaneToggleSidePanel(0, kNvNoRerenderMarker);
    EXPECT_EQ(GetControlPosition(kCtlPreview, 2), 353 - 5 - 8);
    EXPECT_EQ(GetControlPosition(kNvPresetList, 0), 357);
    EXPECT_EQ(GetControlPosition(kNvPresetList, 2), listW);
    EXPECT_STREQ(GetControlImageName(kNvSidePanelArrow), "arrow_left.bmp");
  });
}

#if !VM_PLUGIN_BUILD
// Every sheet and page in English and one in German, as BMP files that a
// ctest step turns into PNG for a person to look at.
TEST_F(NoirvaneDialogTest, ScreenshotsOfEverySheet) {
  // The preset sheet as a user sees it, with its thumbnails (the test programs leave them out elsewhere).
  gNvThumbnailsAtStart = 1;
  DialogRun::Run([] {
    gNvThumbnailsAtStart = 0;
    if (kImagingLibraryLoads) { ASSERT_NE(GetImageList(gSampleThumbnails), nullptr) << "no thumbnails to show"; }
    const struct {
      const char* name;
      int32_t tab, list, page, second, secondPage, side;
    } shots[] = {
        {"preset", 0, -1, 0, -1, 0, 0},          {"main_tone", 3, kNvMainPages, 0, -1, 0, 1},
        {"main_color", 3, kNvMainPages, 1, kNvColorPages, 0, 2}, {"main_bicolor", 3, kNvMainPages, 1, kNvColorPages, 1, 3},
        {"main_rgb", 3, kNvMainPages, 2, kNvChannelPages, 0, 4}, {"select_brightness", 2, kNvSelectPages, 0, -1, 0, 0},
        {"select_contrast", 2, kNvSelectPages, 1, -1, 0, 0},  {"select_colorkey", 2, kNvSelectPages, 2, -1, 0, 0},
        {"fx1_convert", 1, kNvFx1Pages, 0, -1, 0, 0},        {"fx1_depth", 1, kNvFx1Pages, 1, -1, 0, 0},
        {"fx1_retro", 1, kNvFx1Pages, 2, -1, 0, 0},          {"fx1_ndgrad", 1, kNvFx1Pages, 3, -1, 0, 0},
        {"fx2_diffusion", 4, kNvFx2Pages, 0, -1, 0, 0},      {"fx2_halo", 4, kNvFx2Pages, 1, -1, 0, 0},
        {"fx2_detail", 4, kNvFx2Pages, 2, -1, 0, 0},         {"fx2_frame", 4, kNvFx2Pages, 3, -1, 0, 0},
        {"mask_brush", 5, kNvMaskPages, 0, -1, 0, 0},        {"mask_mask", 5, kNvMaskPages, 1, -1, 0, 0},
        {"mask_fade", 5, kNvMaskPages, 2, -1, 0, 4},
    };
    auto shoot = [](const char* name) {
      // A 32-bit standalone test program cannot load the imaging library: its screens would show a
      // blank preview, so only the configurations that draw the image keep screenshots.
      if (!kImagingLibraryLoads) return;
      Repaint();
      char path[MAX_PATH];
      std::snprintf(path, sizeof path, "%s/noirvane_%s.bmp", VM_NV_SCREENSHOT_DIR, name);
      EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
    };
    auto open = [](const auto& s) {
      SetSheet(kNvMainTab, s.tab);
      if (s.list >= 0) SetSheet(s.list, s.page);
      if (s.second >= 0) SetSheet(s.second, s.secondPage);
      SetSheet(kNvSideTab, s.side);
    };
    for (const auto& s : shots) {
      open(s);
      shoot(s.name);
    }
    // Advanced+ with the glow group on the Adjust page, laid out as the mode switch leaves it.
    SetControlValue(kNvModeCombo, NvAdvancedPlusMode);
    SetControlState(kNvFx1Pages, 0);
    for (int32_t ctl : {303, 305, 306}) SetControlState(ctl, 3);
    SetControlText(kNvMainTab, NoirvaneShortText(4));
    SetSheet(kNvMainTab, 1);
    NoirvaneShowEffectGroup(19, 0);
    shoot("advancedplus_glow");
    NoirvaneRestoreHomeLayout();
    for (int32_t ctl : {303, 305, 306}) SetControlState(ctl, 0);
    SetControlState(kNvFx1Pages, 3);
    SetControlText(kNvMainTab, NoirvaneShortText(1));
    SetControlValue(kNvModeCombo, NvAdvancedMode);
    NoirvaneLoadLanguage(kLanguageGerman);
    SetSheet(kNvMainTab, 1);
    SetSheet(kNvFx1Pages, 0);
    SetSheet(kNvSideTab, 4);
    shoot("german_fx1");
    SetSheet(kNvMainTab, 3);
    SetSheet(kNvMainPages, 0);
    SetSheet(kNvSideTab, 0);
    FireEvent(20, EventMouseEnter, 0);  // the help box with the German help of a slider
    // The language combo names the language the dialog speaks.
    EXPECT_EQ(GetControlValue(kNvLanguageCombo), kLanguageGerman);
    shoot("german_main");
    // One dark skin over a few sheets: inverted symbols, skinned controls, the
    // curve editor, the histogram and the navigator on dark panels. The help box
    // shows the same help in English once the language is back.
    char germanHelp[512];
    NoirvaneHoverHelp(20, germanHelp, sizeof germanHelp);
    EXPECT_STREQ(GetControlText(kNvHelpBox), germanHelp);
    NoirvaneLoadLanguage(kLanguageEnglish);
    char englishHelp[512];
    NoirvaneHoverHelp(20, englishHelp, sizeof englishHelp);
    EXPECT_STRNE(englishHelp, germanHelp);
    EXPECT_STREQ(GetControlText(kNvHelpBox), englishHelp);
    SetSheet(kNvSkinCombo, kNvDarkSkin);
    ASSERT_EQ(IsFullSkin(), 1);
    ASSERT_EQ(IsDarkSkin(), 1);
    for (const auto& s : shots) {
      if (std::strcmp(s.name, "preset") && std::strcmp(s.name, "main_tone") && std::strcmp(s.name, "main_color") &&
          std::strcmp(s.name, "fx1_convert") && std::strcmp(s.name, "mask_brush"))
        continue;
      open(s);
      shoot((std::string("dark_") + s.name).c_str());
    }
    ApplySkin(kSkinNone);
  });
}
#endif

}  // namespace

// Advanced+ mode: the chosen group's controls come onto page 1 of tab 310, one
// group at a time, lifted under the chooser when their page holds a second
// group; the next group sends the previous one home.
TEST_F(NoirvaneDialogTest, AdvancedPlusShowsOneGroupOnTheAdjustPage) {
  DialogRun::Run([] {
    SetControlValue(kNvModeCombo, NvAdvancedPlusMode);
    SetControlValue(kNvMainTab, 0);
    auto onAdjustPage = [](int32_t ctl) { return GetControlTab(ctl, 0) == kNvMainTab && GetControlTab(ctl, 1) == 1; };
    const NvEffectGroup& glow = kNvEffectGroups[19];
    std::vector<int32_t> glowControls(glow.parameters, glow.parameters + glow.parameterCount);
    glowControls.insert(glowControls.end(), glow.pageControls, glow.pageControls + glow.pageControlCount);

    NoirvaneShowEffectGroup(19, 1);
    EXPECT_EQ(GetControlValue(kNvMainTab), 1);
    EXPECT_EQ(GetControlValue(303), 20);  // the chooser's row: a separator stands before group 18
    int32_t top = 65535;
    for (int32_t i = 0; i < glow.parameterCount; ++i) top = std::min(top, GetControlPosition(glow.parameters[i], 1));
    EXPECT_EQ(top, GetControlPosition(303, 1) + 16);
    const int32_t d = GetControlPosition(glow.parameters[0], 1) - GetControlHomePosition(glow.parameters[0], 1);
    for (int32_t ctl : glowControls) {
      EXPECT_TRUE(onAdjustPage(ctl)) << ctl;
      EXPECT_EQ(GetControlPosition(ctl, 1) - GetControlHomePosition(ctl, 1), d) << ctl;
      EXPECT_TRUE(IsWindowVisible(gParams->controls[ctl].window)) << ctl;
    }

    // A group with a page of its own keeps its heights; glow goes home.
    NoirvaneShowEffectGroup(7, 0);
    EXPECT_EQ(GetControlValue(303), 8);
    for (int32_t ctl : glowControls) {
      EXPECT_FALSE(onAdjustPage(ctl)) << ctl;
      EXPECT_EQ(GetControlTab(ctl, 0), GetControlHomeTab(ctl, 0)) << ctl;
      EXPECT_EQ(GetControlPosition(ctl, 1), GetControlHomePosition(ctl, 1)) << ctl;
    }
    const NvEffectGroup& brightness = kNvEffectGroups[7];
    for (int32_t i = 0; i < brightness.parameterCount; ++i) {
      const int32_t ctl = brightness.parameters[i];
      EXPECT_TRUE(onAdjustPage(ctl)) << ctl;
      EXPECT_EQ(GetControlPosition(ctl, 1), GetControlHomePosition(ctl, 1)) << ctl;
    }
    EXPECT_EQ(GetControlPosition(150, 1), GetControlHomePosition(150, 1) + 14);

    // Back to the Advanced layout: every control home, the chooser stays on page 1.
    NoirvaneRestoreHomeLayout();
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
      if (!gParams->controls[ctl].created || !onAdjustPage(ctl)) continue;
      EXPECT_TRUE(ctl == 303 || ctl == 305 || ctl == 306 || GetControlHomeTab(ctl, 0) == kNvMainTab) << ctl;
    }
    EXPECT_EQ(GetControlPosition(150, 1), GetControlHomePosition(150, 1));
    SetControlValue(kNvModeCombo, NvAdvancedMode);
  });
}
