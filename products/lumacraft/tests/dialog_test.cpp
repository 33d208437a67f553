// Lumacraft's dialog, started once: every case runs inside the live dialog (the
// program's own main starts it and runs the cases from its loop). The state
// after the start, the window's boxes, the sheets of each of the nine modes,
// the four mask views, the Info and Histo sheets after a render and the German
// dialog, each waited for and photographed.
#include "host/tests/DialogOnceRun.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/PixelAccess.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/tests/LcSupport.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellCore.h"
#endif

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using dialog_case::Visible;
using dialog_case::WaitFor;

void Change(int32_t ctl, int32_t value) { dialog_case::Change(ctl, value); }
bool Render() { return dialog_case::RenderAndWait(kLcTimingText); }
void Shoot(const std::string& name) { dialog_case::Shoot(LC_SCREENSHOT_DIR, "lumacraft", name); }

TEST(LumacraftDialog, StateAfterTheStart) {
  EXPECT_EQ(GetControlValue(kLcMode), 5);
  for (int32_t tab : {kLcTopTab, kLcMaskTab, kLcInfoTab}) EXPECT_EQ(GetControlValue(tab), 0) << tab;
  EXPECT_EQ(GetControlValue(kLcZoomList), 26);
  EXPECT_EQ(GetControlValue(kLcPreview), 1);
  for (int32_t ctl : {130, 131, 132, 134, 135, 24, 27, 23, 20, 21, 14, 15, 16, 5, 129, 69}) EXPECT_TRUE(Visible(ctl)) << ctl;
  for (int32_t ctl : {133, 143, 11, 63, 60, 74, 73, 17, 18, 203, 248}) EXPECT_FALSE(Visible(ctl)) << ctl;
  char title[256] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  EXPECT_NE(std::strstr(title, "Lumacraft 2.13"), nullptr) << title;
  EXPECT_EQ(GetFocus(), gParams->controls[255].window);
  // No maximise box; the minimise box only in the standalone programs.
  const LONG_PTR style = GetWindowLongPtrA(gDialogWindow, GWL_STYLE);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, !VM_PLUGIN_BUILD);
  EXPECT_NE(std::strstr(GetControlText(kLcTimingText), " s -> "), nullptr) << GetControlText(kLcTimingText);
  // Without visual themes the slider tracks take the colours of their values.
  if (!AreThemesActive()) {
    EXPECT_EQ(gParams->controls[24].backgroundColour, RGB(127, 127, 127));
    EXPECT_EQ(gParams->controls[kLcThreshold].backgroundColour, RGB(85, 85, 85));
    SetControlValue(31, 100);
    ASSERT_TRUE(Render());
    EXPECT_EQ(gParams->controls[31].backgroundColour, RGB(227, 0, 0));
    SetControlValue(31, 0);
  }
  Shoot("start");
}

struct ModeCase {
  int32_t mode;
  const char* name;
  int32_t topSheets, maskSheets;  // maskSheets 0: the mask tab is hidden
  std::vector<int32_t> shown, hidden;  // on the first sheets
};

TEST(LumacraftDialog, EveryModeShowsItsSheets) {
  const ModeCase cases[] = {
      {0, "brightness", 1, 0, {24, 27}, {23, 105, 14, 130}},
      {1, "shadows", 2, 1, {24, 26, 130, 131, 132, 134}, {23, 135, 63}},
      {2, "studio", 1, 1, {24, 63, 60, 61, 64, 62, 17, 18}, {65, 130, 74}},
      {4, "brightness_pro", 1, 0, {24, 23, 20, 21}, {105, 63}},
      {5, "shadows_pro", 4, 2, {24, 23, 130, 135}, {63, 74}},
      {6, "studio_pro", 4, 2, {63, 65, 23, 17}, {130, 74}},
      {8, "colors", 1, 1, {24, 74, 30, 73, 76, 70, 71}, {23, 63, 130}},
      {9, "color_replace", 1, 1, {34, 31, 36, 74}, {24, 63}},
      {10, "colors_pro", 4, 1, {24, 23, 74}, {63, 130}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Change(kLcTopTab, 0);
    Change(kLcMaskTab, 0);
    Change(kLcMode, c.mode);
    ASSERT_TRUE(WaitFor([&] { return Visible(c.shown.front()); })) << "mode not laid out";
    ASSERT_TRUE(Render());
    for (int32_t ctl : c.shown) EXPECT_TRUE(Visible(ctl)) << ctl;
    for (int32_t ctl : c.hidden) EXPECT_FALSE(Visible(ctl)) << ctl;
    EXPECT_EQ(TabCtrl_GetItemCount(gParams->controls[kLcTopTab].window), c.topSheets);
    EXPECT_EQ(Visible(kLcMaskTab), c.maskSheets > 0);
    if (c.maskSheets) { EXPECT_EQ(TabCtrl_GetItemCount(gParams->controls[kLcMaskTab].window), c.maskSheets); }
    if (c.mode == 2) {
      // The default spot lies at the image's centre and its cross is drawn there.
      EXPECT_EQ(GetArrayValue(kLcSpots, 0, 0, 0), 400);
      EXPECT_EQ(GetArrayValue(kLcSpots, 1, 0, 0), 280);
      const int32_t z = std::max(1, gContext.zoom);
      EXPECT_EQ(GetOutputPixel8(400 / z + 6, 280 / z, 0), 255);
      EXPECT_EQ(GetOutputPixel8(400 / z + 3, 280 / z + 1, 1), 0);
    }
    Shoot(std::string("mode_") + c.name);
    // The other sheets of the Pro modes.
    for (int32_t sheet = 1; sheet < c.topSheets; ++sheet) {
      Change(kLcTopTab, sheet);
      Shoot(std::string("mode_") + c.name + "_top" + std::to_string(sheet));
    }
    Change(kLcTopTab, 0);
    if (c.maskSheets == 2) {
      Change(kLcMaskTab, 1);
      Shoot(std::string("mode_") + c.name + "_mask1");
      Change(kLcMaskTab, 0);
    }
  }
  // In Shadows/Highlights Pro the Fine-Tune sheet carries the mask sliders.
  Change(kLcMode, 5);
  Change(kLcMaskTab, 1);
  ASSERT_TRUE(WaitFor([] { return Visible(kLcThreshold); }));
  for (int32_t ctl : {7, 19, 2, 6, 9, 10, 12, 1, 8}) EXPECT_TRUE(Visible(ctl)) << ctl;
  EXPECT_FALSE(Visible(kLcRange2));
  Change(kLcMaskTab, 0);
}

TEST(LumacraftDialog, MaskViewsAndTheInfoSheets) {
  Change(kLcMode, 5);
  const struct {
    int32_t ctl;
    const char* name;
  } views[] = {{kLcViewN, "view_n"}, {kLcViewP, "view_p"}, {kLcViewS, "view_s"}, {kLcViewH, "view_h"}};
  for (const auto& v : views) {
    SCOPED_TRACE(v.name);
    SetControlValue(v.ctl, 1);
    ASSERT_TRUE(Render());
    Shoot(v.name);
    SetControlValue(v.ctl, 0);
  }
  // Histo: the render computes and draws the histograms and marks them current.
  Change(kLcInfoTab, 1);
  ASSERT_TRUE(Render());
  EXPECT_EQ(gContext.product.integers[kLcHistoMarker], kLcHistogramsCurrent);
  EXPECT_TRUE(Visible(kLcHistogram));
  EXPECT_EQ(std::strncmp(GetControlText(92), "Peak: ", 6), 0) << GetControlText(92);
  Shoot("sheet_histo");
  // Info: the blown-highlight share in the label of 72.
  Change(kLcInfoTab, 2);
  SetControlValue(kLcShowBlown, 1);
  ASSERT_TRUE(Render());
  EXPECT_EQ(gContext.product.integers[kLcHistoMarker], 0);
  EXPECT_NE(std::strstr(GetControlText(kLcShowBlown), "Show Blown Highlights: "), nullptr) << GetControlText(kLcShowBlown);
  EXPECT_NE(std::strstr(GetControlText(kLcShowBlown), "%"), nullptr);
  Shoot("sheet_info");
  SetControlValue(kLcShowBlown, 0);
  ASSERT_TRUE(Render());
  EXPECT_STREQ(GetControlText(kLcShowBlown), "Show Blown Highlights");
  Change(kLcInfoTab, 3);
  Shoot("sheet_prefs");
  Change(kLcInfoTab, 0);
}

TEST(LumacraftDialog, HoverHelpAndTheGermanDialog) {
  Change(kLcMode, 5);
  FireEvent(24, EventMouseEnter, 0);
  EXPECT_STREQ(GetControlText(kLcHelpBox), LumacraftLongText(44));
  FireEvent(251, EventMouseEnter, 0);
  EXPECT_STREQ(GetControlText(kLcHelpBox), LumacraftLongText(208));
  Change(kLcLanguageCombo, kLanguageGerman);
  ASSERT_TRUE(WaitFor([] { return LumacraftCurrentLanguage() == kLanguageGerman; }));
  EXPECT_STREQ(gParams->controls[24].text, "Helligkeit");
  EXPECT_STREQ(gParams->controls[kLcTopTab].text, "Schatten\nS-Farbe\nLichter\nL-Farbe");
  EXPECT_STREQ(gParams->controls[kLcMaskTab].text, "Auto Maske\nFeinabst.");
  EXPECT_STREQ(gParams->controls[kLcInfoTab].text, "Hilfe\nHisto\nInfo\nOptionen");
  EXPECT_EQ(GetControlValue(kLcMode), 5);
  FireEvent(24, EventMouseEnter, 0);
  EXPECT_NE(std::strstr(GetControlText(kLcHelpBox), "Helligkeit dieses Bereichs"), nullptr);
  Shoot("german_shadows_pro");
  Change(kLcMode, 6);
  Shoot("german_studio_pro");
  Change(kLcLanguageCombo, kLanguageEnglish);
  ASSERT_TRUE(WaitFor([] { return LumacraftCurrentLanguage() == kLanguageEnglish; }));
  EXPECT_STREQ(gParams->controls[kLcTopTab].text, "Spots\nS-Color\nBack\nB-Color");
  EXPECT_STREQ(gParams->controls[kLcInfoTab].text, "Help\nHisto\nInfo\nPrefs");
  Change(kLcMode, 5);
}

// ---- the program: the dialog once, the cases from inside its loop -------------

void Scene(int32_t x, int32_t y, int32_t rgb[3]) {
  // A back-lit street: a bright sky with a blown sun, dark house fronts, a red door.
  int32_t r = 200 + y / 20, g = 215 + y / 25, b = 240;
  if (y > 180) r = 40 + (x % 60) / 3, g = 36 + (x % 60) / 4, b = 34;
  if (x > 330 && x < 390 && y > 330 && y < 460) r = 150, g = 30, b = 25;
  if ((x - 620) * (x - 620) + (y - 80) * (y - 80) < 1600) r = g = b = 254;
  rgb[0] = std::clamp(r, 0, 255), rgb[1] = std::clamp(g, 0, 255), rgb[2] = std::clamp(b, 0, 255);
}

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = LumacraftEntryPoints,
      .productFolder = "Lumacraft2",  // the settings of earlier runs would set the skin and size
      .width = 800,
      .height = 560,
      .pixel = Scene,
      .beforeStart =
          [] {
            LcStartAsReturningUser();
            gContext.hostImageWidth = 800, gContext.hostImageHeight = 560;  // as the host layer imports them
          },
      // A preview rendered (its timing shown) with the dialog in front.
      .ready = [] { return GetControlText(kLcTimingText)[0] != 0 && GetForegroundWindow() == gDialogWindow; },
  });
}
