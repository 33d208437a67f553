// Hushgrain's dialog, started once: every case runs inside the live dialog (the
// program's own main starts it and runs the cases from its loop). The state
// after the start, every sheet of both tab controls, the language switch, the
// split views, the comparison strips of choices 7 to 12 and the inspection
// views, each waited for and photographed.
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "host/tests/DialogOnceRun.h"
#include "framework/Settings.h"
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/tests/HgSupport.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using dialog_case::Visible;
using dialog_case::WaitFor;

void SetSheet(int32_t ctl, int32_t value) { dialog_case::Change(ctl, value); }
bool Render() { return dialog_case::RenderAndWait(kHgTimingText); }
void Shoot(const std::string& name) { dialog_case::Shoot(HG_SCREENSHOT_DIR, "hushgrain", name); }

TEST(HushgrainDialog, StateAfterTheStart) {
  EXPECT_EQ(GetControlValue(kHgMode), 1);
  EXPECT_EQ(GetControlValue(kHgMainTab), 0);
  EXPECT_EQ(GetControlValue(kHgInfoTab), 0);
  EXPECT_EQ(GetControlValue(kHgPreviewSets), 0);
  EXPECT_EQ(GetControlValue(187), 11);
  for (int32_t ctl = kHgLumOn; ctl <= kHgGrainOn; ++ctl) EXPECT_EQ(GetControlValue(ctl), 1) << ctl;
  EXPECT_EQ(GetControlValue(kHgPreview), 1);
  EXPECT_FALSE(Visible(kHgCrThreshold));
  EXPECT_FALSE(IsWindowEnabled(gParams->controls[67].window));
  for (int32_t bar = 70; bar <= 113; ++bar)
    if (GetControlClass(bar) == 28) EXPECT_FALSE(Visible(bar)) << bar;
  char title[256] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  EXPECT_NE(std::strstr(title, "Hushgrain 1.13"), nullptr) << title;
  EXPECT_EQ(GetFocus(), gParams->controls[255].window);
  // The cache text of the Prefs sheet names a size and a level.
  EXPECT_NE(std::strstr(GetControlText(kHgCacheText), "K\nL"), nullptr) << GetControlText(kHgCacheText);
  EXPECT_NE(GetControlText(kHgTimingText)[0], 0);
  EXPECT_STREQ(GetControlText(8), "21 presets");
}

struct SheetCase {
  int32_t tab, sheet;
  const char* name;
  std::vector<int32_t> shown, hidden;
};

TEST(HushgrainDialog, EverySheetShowsItsControls) {
  const SheetCase cases[] = {
      {kHgMainTab, 0, "auto", {68, 218, 67, 64, 4, 5, 6, 7, 8}, {0, 34, 49, 21}},
      {kHgMainTab, 1, "manual", {220, 15, 16, 94, 130, 0, 1, 2, 3, 131, 10, 11, 12, 14}, {4, 34, 70, 13}},
      {kHgMainTab, 2, "tone", {17, 18, 95, 30, 33, 34, 35, 40, 41}, {0, 49, 86}},
      {kHgMainTab, 3, "color", {96, 42, 48, 49, 50, 61, 62}, {34, 100}},
      {kHgMainTab, 4, "enhance", {66, 132, 21, 22, 23, 133, 25, 28, 134, 27}, {0, 77}},
      {kHgInfoTab, 0, "help", {147, 159, 203}, {204, 165}},
      {kHgInfoTab, 1, "navigator", {204}, {159, 165}},
      {kHgInfoTab, 2, "info", {165, 166, 207, 208, 209, 205, 206}, {204, 212}},
      {kHgInfoTab, 3, "prefs", {211, 212, 215, 216, 213, 210, 223, 224, 219, 221, 222}, {165, 159}},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetSheet(c.tab, c.sheet);
    ASSERT_TRUE(WaitFor([&] { return Visible(c.shown.front()); })) << "sheet not shown";
    for (int32_t ctl : c.shown) EXPECT_TRUE(Visible(ctl)) << ctl;
    for (int32_t ctl : c.hidden) EXPECT_FALSE(Visible(ctl)) << ctl;
    Shoot(std::string("sheet_") + c.name);
  }
  SetSheet(kHgMainTab, 1);
  SetSheet(kHgInfoTab, 0);
}

TEST(HushgrainDialog, HoverHelpAndTheGermanDialog) {
  SetSheet(kHgMainTab, 1);
  SetSheet(kHgInfoTab, 0);
  FireEvent(2, EventMouseEnter, 0);
  EXPECT_STREQ(GetControlText(kHgHelpText), HushgrainLongText(2));
  const int32_t old = SetControlValue(kHgLanguageCombo, kLanguageGerman);
  FireEvent(kHgLanguageCombo, EventChange, old);
  ASSERT_TRUE(WaitFor([] { return HushgrainCurrentLanguage() == kLanguageGerman; }));
  EXPECT_STREQ(gParams->controls[130].text, "Luminanz Entrauschen");
  EXPECT_STREQ(GetControlText(8), "21 Presets");
  EXPECT_STREQ(gParams->controls[kHgMainTab].text, "Auto\nManuell\nTon\nFarbe\nKorrekt.");
  EXPECT_EQ(GetControlValue(kHgMainTab), 1);  // the sheet stays
  FireEvent(2, EventMouseEnter, 0);
  EXPECT_STREQ(GetControlText(kHgHelpText), HgLines(HgText(1, LanguageLongTexts, 2)->text).c_str());
  Shoot("german_manual");
  SetSheet(kHgMainTab, 4);
  Shoot("german_enhance");
  SetControlValue(kHgLanguageCombo, kLanguageEnglish);
  FireEvent(kHgLanguageCombo, EventChange, kLanguageGerman);
  ASSERT_TRUE(WaitFor([] { return HushgrainCurrentLanguage() == kLanguageEnglish; }));
  EXPECT_STREQ(gParams->controls[130].text, " Luminance Denoise");
  // Separate thresholds show the Cr slider and move the colour Radius down.
  SetSheet(kHgMainTab, 1);
  SetControlValue(kHgSeparateThresholds, 1);
  FireEvent(kHgSeparateThresholds, EventChange, 0);
  ASSERT_TRUE(WaitFor([] { return Visible(kHgCrThreshold); }));
  EXPECT_EQ(GetControlPosition(kHgColRadius, 1), 152);
  Shoot("separate_thresholds");
  SetControlValue(kHgSeparateThresholds, 0);
  FireEvent(kHgSeparateThresholds, EventChange, 1);
  ASSERT_TRUE(WaitFor([] { return !Visible(kHgCrThreshold); }));
  EXPECT_EQ(GetControlPosition(kHgColRadius, 1), 142);
}

TEST(HushgrainDialog, SplitViewsStripsAndInspectionViews) {
  SetSheet(kHgMainTab, 1);
  const struct {
    int32_t choice, multi;
    const char* name;
  } splits[] = {{2, 0, "split_right"},      {3, 0, "split_left"},         {4, 0, "split_bottom"},
                {5, 0, "split_top"},        {7, 0, "strips_lum_intensity"}, {8, 0, "strips_lum_threshold"},
                {9, 1, "strips_lum_radius_multi"}, {11, 0, "strips_color_threshold"}, {12, 1, "strips_color_radius_multi"}};
  for (const auto& s : splits) {
    SCOPED_TRACE(s.name);
    SetControlValue(kHgMulti, s.multi);
    SetControlValue(kHgSplitView, s.choice);
    ASSERT_TRUE(Render());
    // The strip geometry that the passes, the map, the workers and the lines share.
    if (s.choice >= 7) {
      EXPECT_EQ(gHushgrain.stripW, (gHushgrain.px1 - gHushgrain.px0) / 5);
      EXPECT_GT(gHushgrain.stripW, 0);
    } else {
      EXPECT_EQ(gHushgrain.stripW, 0);
    }
    if (s.choice == 2) EXPECT_EQ(gHushgrain.px0, gContext.renderLeft + (gContext.renderRight - gContext.renderLeft) / 2);
    if (s.choice == 5) EXPECT_EQ(gHushgrain.py1, gContext.renderTop + (gContext.renderBottom - gContext.renderTop) / 2);
    Shoot(s.name);
  }
  SetControlValue(kHgMulti, 0);
  SetControlValue(kHgSplitView, 0);
  const struct {
    int32_t ctl;
    const char* name;
  } views[] = {{kHgViewL, "view_l"}, {kHgViewC, "view_c"}, {kHgViewI, "view_i"}, {kHgViewT, "view_t"},
               {kHgShowRemovedNoise, "show_removed_noise"}, {kHgRevealShadows, "reveal_shadows"}};
  for (const auto& v : views) {
    SCOPED_TRACE(v.name);
    SetControlValue(v.ctl, 1);
    ASSERT_TRUE(Render());
    Shoot(v.name);
    SetControlValue(v.ctl, 0);
  }
  // Reveal Shadows built its curve once: 0, 1, 128, 8192, 16383 and 16384 as documented.
  ASSERT_EQ(GetArrayDim(kHgRevealCurve, 0), 32769);
  const std::pair<int32_t, int32_t> curve[] = {{0, 0}, {1, 666}, {128, 3304}, {8192, 13034}, {16383, 16384}, {16384, 16384},
                                               {32768, 32768}};
  for (const auto& [i, v] : curve) EXPECT_EQ(GetArrayValue(kHgRevealCurve, i, 0, 0), v) << i;
  // Preview off: the timing text is emptied and nothing is filtered.
  SetControlValue(kHgPreview, 0);
  SetControlText(kHgTimingText, "x");
  DoControlAction(3);
  EXPECT_TRUE(WaitFor([] { return GetControlText(kHgTimingText)[0] == 0; }));
  SetControlValue(kHgPreview, 1);
  ASSERT_TRUE(Render());
}

TEST(HushgrainDialog, PreviewLimitCutsTheArea) {
  const int32_t n = std::max(1, gContext.zoom);
  const int32_t x0 = gContext.renderLeft * n, y0 = gContext.renderTop * n;
  gHushgrain.previewLimit = HgRect{x0 + 20 * n, y0 + 10 * n, x0 + 120 * n, y0 + 90 * n};
  ASSERT_TRUE(Render());
  EXPECT_EQ(gHushgrain.px0, x0 / n + 20);
  EXPECT_EQ(gHushgrain.px1, x0 / n + 120);
  Shoot("preview_limit");
  // With strips the limited area is cut into fifths.
  SetControlValue(kHgSplitView, 8);
  ASSERT_TRUE(Render());
  EXPECT_EQ(gHushgrain.stripX0, x0 / n + 20);
  EXPECT_EQ(gHushgrain.stripW, 20);
  Shoot("preview_limit_strips");
  SetControlValue(kHgSplitView, 0);
  // A limit wholly outside the area: only the outlines are drawn; an empty cut removes the limit.
  gHushgrain.previewLimit = HgRect{x0 + 20 * n, y0 + 10 * n, x0 + 20 * n, y0 + 90 * n};
  DoControlAction(3);
  EXPECT_TRUE(WaitFor([] { return gHushgrain.previewLimit.x0 == -1; }));
  ASSERT_TRUE(Render());
}

bool IsWelcome(const BoxSeen& b) { return b.text.rfind("Welcome to Hushgrain!", 0) == 0; }
bool WelcomeAsked() { return std::any_of(gBoxes.begin(), gBoxes.end(), IsWelcome); }

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = HushgrainEntryPoints,
      // Each program starts as on a machine where Hushgrain never ran.
      .productFolder = kHushgrainProductFolder,
      // The maker's skin files other products' runs leave in the prefix.
      .makerFiles = kSharedSkinFiles,
      .width = 800,
      .height = 560,
      .pixel = [](int32_t x, int32_t y, int32_t rgb[3]) {
        // A harbour scene with grain: sky, water, a red hull and a dark shed, noise from a fixed hash.
        uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
        h = (h ^ (h >> 13)) * 1274126177u;
        const int32_t noise = int32_t(h >> 27) - 16;
        int32_t r = 120 + y / 5, g = 160 + y / 8, b = 220 - y / 12;
        if (y > 300) r = 30, g = 70 + (x % 40) / 4, b = 110;
        if (x > 200 && x < 520 && y > 250 && y < 360) r = 190, g = 40, b = 35;
        if (x > 560 && x < 760 && y > 120 && y < 300) r = 45, g = 40, b = 38;
        rgb[0] = std::clamp(r + noise, 0, 255), rgb[1] = std::clamp(g + noise, 0, 255),
        rgb[2] = std::clamp(b + noise, 0, 255);
      },
      // The preview has rendered (its timing is shown), the first run's welcome
      // question has been asked and the dialog has the focus again.
      .ready = [] {
        return GetControlText(kHgTimingText)[0] != 0 && WelcomeAsked() && GetForegroundWindow() == gDialogWindow;
      },
      // The welcome question of the first run, once; answered with neither Yes nor No, it left Advanced Mode.
      .afterDialog = [] {
        const auto welcomes = std::count_if(gBoxes.begin(), gBoxes.end(), IsWelcome);
        if (welcomes != 1) std::fprintf(stderr, "the welcome question was asked %d times\n", int(welcomes));
        std::erase_if(gBoxes, IsWelcome);
        return welcomes == 1;
      },
  });
}
