// TonarchST's per-image settings in the live standalone dialog, started once
// with the shell's controls: three images in the shell's list with Individual
// Settings on, switched through the hooks the shell calls (store the image
// left, reset the cache, switch). Each image keeps its values, mode, mask
// colours and preview sets; the preferences are shared; every switch drops
// the cached contrast results.
#include "host/tests/ImageSwitchRun.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "products/tonarch/dialog/Tonarch.h"
#include "products/tonarch/standalone/TonarchShell.h"

namespace {

using namespace image_switch;

int32_t* PreviewSets() { return static_cast<int32_t*>(GetArrayPointer(kTrPreviewSetArray)); }

struct Look {
  int32_t mix, radius, mode, slot;
  COLORREF colour;
  int32_t cell;  // a value in the preview-set array
};

void Apply(const Look& l) {
  if (GetControlValue(kTrMode) != l.mode) {
    const int32_t old = SetControlValue(kTrMode, l.mode);
    FireEvent(kTrMode, EventChange, old);
  }
  SetControlValue(kTrMixAdaptive, l.mix);
  SetControlValue(kTrLocRadius, l.radius);
  SetControlValue(kTrPreviewSets, l.slot);
  SetControlBackColor(kTrMaskColour1, l.colour);
  PreviewSets()[5] = l.cell;
  Pump();
}

void ExpectLook(const Look& l, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(GetControlValue(kTrMode), l.mode);
  EXPECT_EQ(GetControlValue(kTrMixAdaptive), l.mix);
  EXPECT_EQ(GetControlValue(kTrLocRadius), l.radius);
  EXPECT_EQ(GetControlValue(kTrPreviewSets), l.slot);
  EXPECT_EQ(GetControlBackColor(kTrMaskColour1), l.colour);
  EXPECT_EQ(PreviewSets()[5], l.cell);
}

class TonarchImages : public ThreeImages {};

TEST_F(TonarchImages, EachImageKeepsItsSettingsAndPreviewSets) {
  const Look looks[3] = {{10, 40, 7, 0, RGB(10, 20, 30), 111},
                         {80, 120, 4, 1, RGB(200, 10, 10), 222},
                         {45, 5, 5, 2, RGB(0, 128, 255), 333}};
  for (int32_t i = 0; i < 3; ++i) {
    if (i) SwitchTo(i);
    Apply(looks[i]);
  }
  SetControlValue(kTrLanguage, 1);
  for (int32_t to : {0, 2, 1, 0}) {
    SwitchTo(to);
    ExpectLook(looks[to], to == 0 ? "image 0" : to == 1 ? "image 1" : "image 2");
    EXPECT_EQ(gTonarchTabShift, looks[to].mode == 4 ? -2 : looks[to].mode == 5 ? -3 : 0);
    EXPECT_EQ(GetControlValue(kTrLanguage), 1);  // the preferences belong to every image
  }
  SetControlValue(kTrLanguage, 0);
  Apply({25, 40, 7, 0, RGB(238, 200, 158), 0});
}

TEST_F(TonarchImages, EverySwitchDropsTheCachedResults) {
  for (int32_t to : {1, 2, 0}) {
    for (int32_t slot : {kTrDynamicCache, kTrAdaptiveCache, kTrLocalCache})
      if (!GetArrayPointer(slot)) ASSERT_EQ(AllocArray(slot, 8, 8, 1, 2), 1);
    SwitchTo(to);
    for (int32_t slot : {kTrDynamicCache, kTrAdaptiveCache, kTrLocalCache})
      EXPECT_EQ(GetArrayPointer(slot), nullptr) << "array " << slot << " after the switch to " << to;
  }
}

// A skin change keeps the image list's names and the image chosen in it.
TEST_F(TonarchImages, ASkinChangeKeepsBothImagesInTheList) {
  CloseImage(2, 0);
  Pump();
  ASSERT_EQ(gImageCount, 2);
  SwitchTo(1);
  SetControlValue(kShellImageList, 1);
  // A full skin other than the one the start applied, so that the skin pass runs.
  const int32_t skin = gParams->skinApplied && gParams->skinPaletteIndex == 2 ? 4 : 3;
  const int32_t old = SetControlValue(kTrSkin, skin);
  FireEvent(kTrSkin, EventChange, old);
  Pump();
  ASSERT_EQ(gParams->skinPaletteIndex, skin - 1);
  HWND list = gParams->controls[kShellImageList].window;
  ASSERT_TRUE(list);
  const std::vector<std::string> names = ListedNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "one.jpg");
  EXPECT_EQ(names[1], "two.jpg");
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(IsWindowVisible(list));
  SwitchTo(0);
}

}  // namespace

int main(int argc, char** argv) {
  return RunImageSwitchProgram(argc, argv, {
      .entries = TonarchEntryPoints,
      .productFolder = kTonarchProductFolder,
      .installShell = [] {
        SetProductBindings(kTonarchShellBindings);
        SetShellProductHooks(TonarchShellHooks());
        SetKeenforgeImageProduct(TonarchImageTable());
        gShellSlotTabs = kTrPreviewSets;
      },
      .stateMade = [] { return PreviewSets() != nullptr; },
  });
}
