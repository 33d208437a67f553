// Huelave's image switch in the live standalone dialog with the shell's
// controls: three images, each given its own cast, source and target colours
// and sample areas, switched through the hooks the shell calls.
#include "host/tests/ImageSwitchRun.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "host/standalone/ShellTexts.h"
#include "products/huelave/dialog/HuelaveDialog.h"
#include "products/huelave/standalone/HuelaveShell.h"
#include "products/keenforge/shared/KeenforgeImages.h"

namespace {

using namespace image_switch;

// Gives each of three images its own settings, switches between them and checks what comes back.
// Apply writes a Look into the controls, colour boxes and area values of the running dialog,
// SwitchTo changes the image, and Expect compares the live state with a Look. The last test
// changes the dialog language instead and checks the shell's texts. All of them work on the one
// dialog and the global gContext.
struct Look {
  int32_t castType, adjust, exposure;
  COLORREF source, target;
  double area[8];  // area1 x0, y0, x1, y1, area2 x0, y0, x1, y1
};
constexpr HuelaveStateReal kAreas[8] = {kHlArea1X0, kHlArea1Y0, kHlArea1X1, kHlArea1Y1,
                                        kHlArea2X0, kHlArea2Y0, kHlArea2X1, kHlArea2Y1};

void Apply(const Look& l) {
  SetControlValue(kHlCastType, l.castType);
  SetControlValue(kHlAdjustCast, l.adjust);
  SetControlValue(kHlExposure, l.exposure);
  HuelavePutBoxColour(&gContext, kHlSourceBox, l.source);
  HuelavePutBoxColour(&gContext, kHlTargetBox, l.target);
  // The areas have no control here; they go straight into the context's values.
  for (int i = 0; i < 8; ++i) HlReal(&gContext, kAreas[i]) = l.area[i];
  Pump();
}

void Expect(const Look& l, int32_t image) {
  SCOPED_TRACE(image);
  EXPECT_EQ(GetControlValue(kHlCastType), l.castType);
  EXPECT_EQ(GetControlValue(kHlAdjustCast), l.adjust);
  EXPECT_EQ(GetControlValue(kHlExposure), l.exposure);
  EXPECT_EQ(COLORREF(HlInt(&gContext, kHlSourceColour)), l.source);
  EXPECT_EQ(COLORREF(HlInt(&gContext, kHlTargetColour)), l.target);
  EXPECT_EQ(GetControlBackColor(kHlSourceBox), l.source);
  // A switch stores the areas as whole numbers, so 10.7 is expected back as 10.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(HlReal(&gContext, kAreas[i]), double(int32_t(l.area[i]))) << i;
}

class HuelaveImageSwitch : public ThreeImages {};

TEST_F(HuelaveImageSwitch, EachImageKeepsItsCastColoursAndAreas) {
  const Look looks[3] = {
      {2, 10, 20, RGB(200, 150, 100), RGB(150, 150, 150), {10.7, 20.2, 110.9, 90.5, 0, 0, 0, 0}},
      {4, -30, 0, RGB(90, 110, 170), RGB(120, 120, 120), {5, 6, 70, 80, 200, 210, 260, 290}},
      {9, 0, -50, RGB(120, 180, 90), RGB(100, 100, 100), {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (int32_t i = 0; i < 3; ++i) {
    // The dialog starts on image 0, so the first Look needs no switch.
    if (i) SwitchTo(i);
    Apply(looks[i]);
  }
  // Starting from image 2, this order makes each of the six possible moves between two images
  // once.
  for (int32_t to : {0, 2, 1, 0, 1, 2}) {
    SwitchTo(to);
    Expect(looks[to], to);
  }
  // The record holds the boxes by their colour and the areas truncated.
  const ImageSettingsRecord* r = GetImageSettingsRecord(1);
  // 1 marks a record that has been stored; the test without individual settings expects 0 here.
  EXPECT_EQ(r->values[0], 1);
  // Control values sit one place after their control number, because entry 0 is the stored mark.
  EXPECT_EQ(uint32_t(r->values[1 + kHlSourceBox]), uint32_t(RGB(90, 110, 170)));
  // The eight area values follow in the order of kAreas: entry 4 is the second area's x0, entry 7
  // its y1.
  EXPECT_EQ(r->values[kKfRecordExtra + 4], 200);
  EXPECT_EQ(r->values[kKfRecordExtra + 7], 290);
}

TEST_F(HuelaveImageSwitch, AnImageNeverStoredKeepsTheControlsAndClearsBothAreas) {
  Apply({4, 25, 10, RGB(9, 9, 9), RGB(50, 50, 50), {5, 6, 70, 80, 90, 91, 92, 93}});
  // Image 2 has not been visited yet, so it has no record to load.
  SwitchTo(2);
  EXPECT_EQ(GetControlValue(kHlAdjustCast), 25);
  for (HuelaveStateReal a : kAreas) EXPECT_EQ(HlReal(&gContext, a), 0.0) << a;
}

TEST_F(HuelaveImageSwitch, WithoutIndividualSettingsNothingFollowsTheImage) {
  gShellSettings.filterIndividual = 0;
  Apply({4, 25, 10, RGB(9, 9, 9), RGB(50, 50, 50), {5, 6, 70, 80, 90, 91, 92, 93}});
  SwitchTo(1);
  // Set while image 1 is shown. Back on image 0, a restored record would bring 25 again instead of
  // -40.
  SetControlValue(kHlAdjustCast, -40);
  SwitchTo(0);
  EXPECT_EQ(GetControlValue(kHlAdjustCast), -40);
  EXPECT_EQ(HlReal(&gContext, kHlArea2X1), 92.0);
  EXPECT_EQ(GetImageSettingsRecord(0)->values[0], 0);
}

// The shell's own texts follow the language list where they exist: German and
// Dutch; the other four languages show the shell in English.
TEST_F(HuelaveImageSwitch, TheShellSpeaksDutchAndEnglishForTheOthers) {
  const int32_t before = GetControlValue(kHlLanguageCombo);
  const struct {
    int32_t language, shell;
  } cases[] = {{1, 1}, {2, 2}, {3, 0}, {6, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const int32_t previous = GetControlValue(kHlLanguageCombo);
    SetControlValue(kHlLanguageCombo, c.language);
    FireEvent(kHlLanguageCombo, EventChange, previous);
    // Pumps messages until the language has changed, at most 200 times, so a failed change ends in
    // the check below and not in an endless loop.
    for (int i = 0; i < 200 && HuelaveCurrentLanguage() != c.language; ++i) Pump();
    EXPECT_EQ(HuelaveCurrentLanguage(), c.language);
    EXPECT_EQ(gShellTextsLanguage, c.shell);
    EXPECT_STREQ(GetControlText(kShellExit), GetShellTextIn(c.shell, 3));
  }
  // Shows that the Dutch and English texts differ, without which the comparison above could not
  // tell the two apart.
  EXPECT_STRNE(GetShellTextIn(2, 3), GetShellTextIn(0, 3));
  SetControlValue(kHlLanguageCombo, before);
}

}  // namespace

int main(int argc, char** argv) {
  return RunImageSwitchProgram(argc, argv, {
      .entries = HuelaveEntryPoints,
      .installShell = [] {
        // Installs the same bindings, hooks, image table and language count that HuelaveShellMain
        // sets up for the programs.
        SetProductBindings(kHuelaveShellBindings);
        SetShellProductHooks(HuelaveShellHooks());
        SetKeenforgeImageProduct(HuelaveImageTable());
        HuelaveShellSetup();
      },
      .startAnswer = IDNO,
  });
}
