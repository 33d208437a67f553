// Huelave's dialog, started once: every case runs inside the live dialog (the
// program's own main starts it and runs the cases from its loop). The state
// after the start, every sheet of the three tab controls, the German dialog,
// the split views and the overlays, each waited for and photographed.
#include "host/tests/DialogOnceRun.h"
#include "products/huelave/tests/HlInput.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/tests/TextFitChecks.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "products/huelave/dialog/Huelave.h"
#include "products/huelave/dialog/HuelaveLanguage.h"
#include "products/huelave/dialog/HuelaveTables.h"
#include "products/huelave/tests/HlSupport.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellCore.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using dialog_case::Visible;
using dialog_case::WaitFor;
using hlinput::ChooseItem;
using hlinput::HoverOn;

// The language chosen from its list on the Prefs sheet, as a user does.
bool ChooseLanguage(int32_t language) {
  const int32_t sheet = GetControlValue(kHlInfoTab);
  if (!hlinput::ClickTab(kHlInfoTab, 3)) {
    ADD_FAILURE() << "no Prefs sheet: the tab shows " << GetControlValue(kHlInfoTab);
    return false;
  }
  if (!ChooseItem(kHlLanguageCombo, language) || !WaitFor([=] { return HuelaveCurrentLanguage() == language; })) {
    ADD_FAILURE() << "the list reads " << GetControlValue(kHlLanguageCombo) << ", the language "
                  << HuelaveCurrentLanguage() << ", menus seen " << hlinput::MenuDriver::seen.size();
    return false;
  }
  return hlinput::ClickTab(kHlInfoTab, sheet);
}
// The pointer rested on a control until the help box shows `text`.
bool HelpOnHover(int32_t ctl, const char* text) {
  return HoverOn(ctl, [text] { return std::strcmp(GetControlText(kHlHelpText), text) == 0; });
}

void SetSheet(int32_t ctl, int32_t value) { dialog_case::Change(ctl, value); }
bool Render() { return dialog_case::RenderAndWait(kHlTimingText); }
void Shoot(const std::string& name) { dialog_case::Shoot(HL_SCREENSHOT_DIR, "huelave", name); }

// Every shown text fits its control in the font it is drawn with, and every shown
// label stays inside its group box and clear of the other controls.
void ExpectShownTextsFit() {
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl)
    if (HlRow(ctl) && HlRec(ctl).window && IsWindowVisible(HlRec(ctl).window))
      for (const std::string& fault : text_fit::CutTexts(ctl)) ADD_FAILURE() << fault;
  for (const std::string& fault : text_fit::OverlappingLabels([](int32_t ctl) { return HlRow(ctl) != nullptr; }))
    ADD_FAILURE() << fault;
}

TEST(HuelaveDialog, StateAfterTheStart) {
  EXPECT_EQ(GetControlValue(kHlMode), 1);
  EXPECT_EQ(GetControlValue(kHlCastTab), 0);
  EXPECT_EQ(GetControlValue(kHlInfoTab), 0);
  EXPECT_EQ(GetControlValue(kHlPreview), 1);
  EXPECT_FALSE(Visible(kHlSampleMode));
  EXPECT_FALSE(Visible(kHlPicture));
  char title[256] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  EXPECT_NE(std::strstr(title, "Huelave 3.13"), nullptr) << title;
  EXPECT_EQ(GetFocus(), gParams->controls[255].window);
  EXPECT_NE(std::strstr(GetControlText(kHlTimingText), " s -> "), nullptr);
  EXPECT_EQ(HlInt(&gContext, kHlHistogramState), kHlHistogramOpen);
  const LONG style = GetWindowLongA(gDialogWindow, GWL_STYLE);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, !VM_PLUGIN_BUILD);
}

struct SheetCase {
  int32_t tab, sheet;
  const char* name;
  std::vector<int32_t> shown, hidden;
};

TEST(HuelaveDialog, EverySheetShowsItsControls) {
  const SheetCase cases[] = {
      {kHlCastTab, 0, "cast", {74, 75, 76, 77, 78, 61, 60, 21, 4, 81, 82, 94}, {30, 32, 5}},
      {kHlCastTab, 1, "color", {46, 30, 23, 48, 32, 63, 62, 44, 5, 6, 7}, {60, 4}},
      {kHlBrightnessTab, 0, "brightness", {26, 20, 33, 40, 45, 9, 8, 13, 49, 24}, {41, 55}},
      {kHlBrightnessTab, 1, "extras", {41, 51, 43, 52, 53, 54, 55}, {20, 8}},
      {kHlInfoTab, 0, "help", {42, 47, 59}, {98, 17, 11}},
      {kHlInfoTab, 1, "histo", {98, 93, 92, 89, 88}, {47, 17}},
      {kHlInfoTab, 2, "info", {17, 39, 29, 18, 95, 96, 84, 197}, {98, 11}},
      {kHlInfoTab, 3, "prefs", {85, 11, 69, 79, 86, 119, 27, 83, 56, 38}, {17, 47}},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetSheet(c.tab, c.sheet);
    ASSERT_TRUE(WaitFor([&] { return Visible(c.shown.front()); })) << "sheet not shown";
    for (int32_t ctl : c.shown) EXPECT_TRUE(Visible(ctl)) << ctl;
    for (int32_t ctl : c.hidden) EXPECT_FALSE(Visible(ctl)) << ctl;
    ASSERT_TRUE(Render());
    Shoot(std::string("sheet_") + c.name);
  }
  SetSheet(kHlCastTab, 0);
  SetSheet(kHlBrightnessTab, 0);
  SetSheet(kHlInfoTab, 0);
}

TEST(HuelaveDialog, HoverHelpAndTheGermanDialog) {
  EXPECT_TRUE(HelpOnHover(kHlCastType, HuelaveLongText(kHlCastType))) << GetControlText(kHlHelpText);
  ASSERT_TRUE(ChooseLanguage(kLanguageGerman));
  EXPECT_STREQ(gParams->controls[kHlCastTab].text, "Farbstich\nFarbe");
  EXPECT_EQ(GetControlValue(kHlCastTab), 0);
  EXPECT_TRUE(HelpOnHover(kHlCastType, HuelaveBuiltinText(kLanguageGerman, LanguageLongTexts, kHlCastType)))
      << GetControlText(kHlHelpText);
  ASSERT_TRUE(Render());
  Shoot("german_cast");
  SetSheet(kHlInfoTab, 3);
  Shoot("german_prefs");
  SetSheet(kHlInfoTab, 0);
  ASSERT_TRUE(ChooseLanguage(kLanguageEnglish));
  EXPECT_STREQ(gParams->controls[kHlCastTab].text, "Cast\nColor");
}

// The language list switches the live dialog through all seven languages: every
// text that a language's file gives differently from English is shown, none of
// those controls still reads English, the preview renders, and every sheet is
// photographed in every language (the labels must fit in the longest).
TEST(HuelaveDialog, TheLanguageListSwitchesThroughAllSeven) {
  const char* const names[kHlLanguageCount] = {"english", "german", "dutch", "french", "spanish", "portuguese",
                                               "romanian"};
  const struct {
    int32_t tab, sheet;
    const char* name;
  } sheets[] = {{kHlCastTab, 0, "cast"},   {kHlCastTab, 1, "color"}, {kHlBrightnessTab, 0, "brightness"},
                {kHlBrightnessTab, 1, "extras"}, {kHlInfoTab, 0, "help"}, {kHlInfoTab, 1, "histo"},
                {kHlInfoTab, 2, "info"},   {kHlInfoTab, 3, "prefs"}};
  auto shown = [](int32_t ctl) { return std::string(GetControlText(ctl)); };
  auto broken = [](const char* text) {
    std::string s = text;
    std::replace(s.begin(), s.end(), '\\', '\n');
    return s;
  };
  const NvTextTable& english = kHlBuiltinTexts[kHlEnglish][LanguageControls];
  for (int32_t step = 1; step <= kHlLanguageCount; ++step) {
    const int32_t language = step % kHlLanguageCount;  // German to Romanian, then back to English
    SCOPED_TRACE(names[language]);
    ASSERT_TRUE(ChooseLanguage(language));
    EXPECT_EQ(GetControlValue(kHlLanguageCombo), language);
    int32_t translated = 0;
    for (int32_t i = 0; i < english.count; ++i) {
      const int32_t id = english.entries[i].id;
      if (id == kHlLanguageCombo || id == kHlMultiCpuOff || !HlRow(id)) continue;
      if (!VM_PLUGIN_BUILD && (id == 254 || id == 255)) continue;  // the shell's Exit and Save As
      const std::string want = broken(HuelaveBuiltinText(language, LanguageControls, id));
      EXPECT_EQ(shown(id), want) << id;
      if (language != kHlEnglish && want != broken(english.entries[i].text)) {
        ++translated;
        EXPECT_NE(shown(id), broken(english.entries[i].text)) << id;
      }
    }
    if (language != kHlEnglish) EXPECT_GT(translated, 50);
    EXPECT_EQ(GetControlValue(kHlCastTab), 0);  // the sheets stay
    EXPECT_TRUE(HelpOnHover(kHlCastType, HuelaveBuiltinText(language, LanguageLongTexts, kHlCastType)))
        << GetControlText(kHlHelpText);
    ASSERT_TRUE(Render());
    for (const auto& sheet : sheets) {
      SetSheet(sheet.tab, sheet.sheet);
      Shoot(std::string("lang_") + names[language] + "_" + sheet.name);
      SCOPED_TRACE(sheet.name);
      ExpectShownTextsFit();
    }
    SetSheet(kHlCastTab, 0);
    SetSheet(kHlBrightnessTab, 0);
    SetSheet(kHlInfoTab, 0);
  }
  EXPECT_STREQ(gParams->controls[kHlCastTab].text, "Cast\nColor");
}

TEST(HuelaveDialog, OverlaysOnThePreview) {
  HlInt(&gContext, kHlSourceColour) = int32_t(RGB(190, 150, 120));
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  ASSERT_TRUE(Render());
  EXPECT_NE(std::strstr(GetControlText(kHlCastStats), "Cast: "), nullptr) << GetControlText(kHlCastStats);
  for (int32_t split : {2, 4, 7, 8, 16}) {
    SetControlValue(kHlSplitView, split);
    ASSERT_TRUE(Render()) << split;
    Shoot("split_" + std::to_string(split));
  }
  SetControlValue(kHlSplitView, 0);
  SetSheet(kHlInfoTab, kHlInfoSheet);
  SetControlValue(kHlNeutral, 1);
  SetControlValue(kHlShowBlown, 1);
  ASSERT_TRUE(Render());
  EXPECT_NE(std::strstr(GetControlText(kHlShowBlown), "Show Blown Highlights: "), nullptr);
  Shoot("neutral");
  SetControlValue(kHlNeutral, 0);
  SetControlValue(kHlShowBlown, 0);
  // A sample area drawn in the preview's middle: the outline and the help text.
  const int32_t n = std::max(1, gContext.zoom);
  SetControlValue(kHlSampleMode, kHlSampleArea);
  HlReal(&gContext, kHlArea1X0) = (gContext.renderLeft + 40) * n, HlReal(&gContext, kHlArea1X1) = (gContext.renderLeft + 140) * n;
  HlReal(&gContext, kHlArea1Y0) = (gContext.renderTop + 30) * n, HlReal(&gContext, kHlArea1Y1) = (gContext.renderTop + 110) * n;
  HlReal(&gContext, kHlAreaCount) = 1;
  SetSheet(kHlInfoTab, 0);
  const int32_t phase = HlInt(&gContext, kHlAntsPhase);
  ASSERT_TRUE(Render());
  EXPECT_GT(HlInt(&gContext, kHlAntsPhase), phase);
  EXPECT_NE(std::string(GetControlText(kHlHelpText)).find("sample area"), std::string::npos)
      << GetControlText(kHlHelpText);
  Shoot("sample_area");
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  ASSERT_TRUE(Render());
}

TEST(HuelaveDialog, EasyAndExpertModeKeepSheetsAndValues) {
  SetSheet(kHlCastTab, 1);
  SetControlValue(kHlAdjustCast, 17);
  SetControlValue(kHlSplitView, 16);
  SetControlValue(kHlShowBlown, 1);
  ASSERT_TRUE(ChooseItem(kHlMode, 0));  // Easy Mode
  ASSERT_TRUE(WaitFor([] { return !Visible(kHlCastTab); }));
  for (int32_t ctl : {74, 75, 76, 61, 60, 26, 20, 33, 45, 9}) EXPECT_TRUE(Visible(ctl)) << ctl;
  for (int32_t ctl : {int32_t(kHlBrightnessTab), 77, 78, 4, 30, 5, 40, 8, 41}) EXPECT_FALSE(Visible(ctl)) << ctl;
  const int32_t w = GetDialogClientWidth();
  EXPECT_EQ(GetControlPosition(74, 0), w - 133);
  EXPECT_EQ(GetControlPosition(76, 0), w - 71);
  EXPECT_EQ(GetItemCount(kHlSplitView), 6);
  EXPECT_EQ(GetControlValue(kHlSplitView), 0);  // Exposure Stripes is no Easy item
  EXPECT_EQ(GetItemCount(kHlAutoContrast), 7);
  EXPECT_EQ(GetControlValue(kHlShowBlown), 0);
  ASSERT_TRUE(Render());
  Shoot("easy_mode");
  ASSERT_TRUE(ChooseItem(kHlMode, 1));  // Expert Mode
  ASSERT_TRUE(WaitFor([] { return Visible(kHlCastTab); }));
  EXPECT_EQ(GetControlTab(74, 0), kHlCastTab);
  EXPECT_EQ(GetControlTab(kHlExposureFix, 0), kHlBrightnessTab);
  EXPECT_EQ(GetControlPosition(74, 0), w - 168);
  EXPECT_EQ(GetControlValue(kHlCastTab), 0);
  EXPECT_EQ(GetControlValue(kHlAdjustCast), 17);
  EXPECT_EQ(GetItemCount(kHlSplitView), 17);
  EXPECT_EQ(GetItemCount(kHlAutoContrast), 9);
  EXPECT_TRUE(Visible(74));
  EXPECT_FALSE(Visible(kHlSlider1));
  SetSheet(kHlCastTab, 1);
  EXPECT_TRUE(Visible(kHlSlider1));
  EXPECT_FALSE(Visible(74));
  SetSheet(kHlCastTab, 0);
  SetControlValue(kHlAdjustCast, 0);
  ASSERT_TRUE(Render());
}

// ---- the program: the dialog once, the cases from inside its loop -------------

void Scene(int32_t x, int32_t y, int32_t rgb[3]) {
  // A warm-cast street: a grey wall, a white door, a blue sign and a bright window.
  int32_t r = 150 + y / 20, g = 130 + y / 24, b = 105 + y / 30;
  if (x > 250 && x < 400 && y > 150 && y < 520) r = 235, g = 222, b = 200;
  if (x > 520 && x < 700 && y > 80 && y < 180) r = 60, g = 90, b = 170;
  if (x > 80 && x < 200 && y > 60 && y < 200) r = 255, g = 252, b = 240;
  rgb[0] = std::clamp(r, 0, 255), rgb[1] = std::clamp(g, 0, 255), rgb[2] = std::clamp(b, 0, 255);
}

bool IsWelcome(const BoxSeen& b) { return b.text.find("Do you want to start Huelave in Easy Mode?") != std::string::npos; }

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = HuelaveEntryPoints,
      // Always a first start: the same state whatever ran before in the prefix.
      .productFolder = "Huelave3",
      // The maker's skin files other products' runs leave in the prefix.
      .makerFiles = kSharedSkinFiles,
      .width = 800,
      .height = 560,
      .pixel = Scene,
      // A preview rendered (its timing shown) with the dialog in front, and the
      // first start's question (answered No).
      .ready = [] {
        return GetControlText(kHlTimingText)[0] != 0 && GetForegroundWindow() == gDialogWindow &&
               std::any_of(gBoxes.begin(), gBoxes.end(), IsWelcome);
      },
      // An open popup menu (a skinned list's items): its answer has the turn.
      .eachTick = [] { return hlinput::MenuDriver::Hook(); },
      .startAnswer = IDNO,
      .beforeCases = [] { std::erase_if(gBoxes, IsWelcome); },
  });
}
