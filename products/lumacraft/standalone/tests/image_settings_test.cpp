// Lumacraft's per-image state in the live standalone dialog, started once with
// the shell's controls: images are added to the shell's list as the shell adds
// them and switched through the hooks the shell calls. Each image keeps its
// settings, light spots, colour table and view; the panel takes its width
// from the preview and gives it back.
#include "host/tests/DropFiles.h"
#include "host/tests/ImageSwitchRun.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/ControlRecord.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/PixelAccess.h"
#include "framework/Settings.h"
#include "products/keenforge/shared/KeenforgeImages.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftImages.h"

#include <algorithm>

namespace {

using namespace image_switch;

using Spots = std::vector<std::vector<int32_t>>;

void SetMode(int32_t mode) {
  if (GetControlValue(kLcMode) == mode) return;
  const int32_t old = SetControlValue(kLcMode, mode);
  LumacraftApplyModeLayout(old);
}

void SetSpots(const Spots& spots) {
  ASSERT_EQ(AllocArray(kLcSpots, kLcSpotColumns, int32_t(spots.size()), 1, 4), 1);
  for (size_t r = 0; r < spots.size(); ++r)
    for (int32_t c = 0; c < kLcSpotColumns; ++c) SetArrayValue(kLcSpots, c, int32_t(r), 0, spots[r][size_t(c)]);
}

Spots CurrentSpots() {
  Spots out;
  for (int32_t r = 0; GetArrayPointer(kLcSpots) && r < GetArrayDim(kLcSpots, 1); ++r) {
    std::vector<int32_t> row;
    for (int32_t c = 0; c < kLcSpotColumns; ++c) row.push_back(GetArrayValue(kLcSpots, c, r, 0));
    out.push_back(row);
  }
  return out;
}

std::vector<int32_t> CurrentColours() {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < 24; ++i) out.push_back(GetArrayValue(kLcColourTable, i / 4, i % 4, 0));
  return out;
}

std::vector<int32_t> Table(int32_t seed) {
  std::vector<int32_t> t;
  for (int32_t i = 0; i < 24; ++i) t.push_back(seed * 100 + i);
  return t;
}

struct Look {
  int32_t mode, brightness;
  COLORREF colour;
  Spots spots;
  std::vector<int32_t> colours;
  int32_t selected;
};

void Apply(const Look& l) {
  SetMode(l.mode);
  SetControlValue(24, l.brightness);
  SetControlBackColor(kLcColourBox1, l.colour);
  SetSpots(l.spots);
  for (int32_t i = 0; i < 24; ++i) SetArrayValue(kLcColourTable, i / 4, i % 4, 0, l.colours[size_t(i)]);
  gContext.product.integers[kLcSelectedSpot] = l.selected;
  Pump();
}

void ExpectLook(const Look& l, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(GetControlValue(kLcMode), l.mode);
  EXPECT_EQ(GetControlValue(24), l.brightness);
  EXPECT_EQ(GetControlBackColor(kLcColourBox1), l.colour);
  EXPECT_EQ(CurrentSpots(), l.spots);
  EXPECT_EQ(CurrentColours(), l.colours);
}

// How many different colours a grid of points over the preview window shows:
// the picture is a colourful pattern, an unpainted preview one or two tones.
int32_t PreviewColours() {
  HWND preview = GetDlgItem(gDialogWindow, kItemPreview);
  if (!preview) return 0;
  RECT r;
  GetWindowRect(preview, &r);
  const WindowCapture shot(preview);
  std::vector<COLORREF> seen;
  for (int32_t gy = 1; gy < 16; ++gy)
    for (int32_t gx = 1; gx < 16; ++gx) {
      const COLORREF c = shot.AtScreen(r.left + (r.right - r.left) * gx / 16, r.top + (r.bottom - r.top) * gy / 16);
      if (c != CLR_INVALID && std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
  return int32_t(seen.size());
}

// Three images listed; back to the default mode after each case.
class ImageSettingsTest : public ThreeImages {
 protected:
  void TearDown() override {
    ThreeImages::TearDown();
    SetMode(5);
    Pump();
  }
};

TEST_F(ImageSettingsTest, PanelShowsTheImagesAndGivesThePreviewBack) {
  // The two further images come as the shell gets them from the desktop: a
  // drop, which lays the panel out and renders the narrower preview.
  while (gImageCount > 1) CloseImage(gImageCount - 1, 0);
  RebuildImageList();
  Pump();
  ASSERT_EQ(IsImagePanelShown(), 0);
  SendMessageA(gDialogWindow, WM_DROPFILES,
               reinterpret_cast<WPARAM>(MakeDrop({"C:\\photos\\two.jpg", "C:\\photos\\three.tif"})), 0);
  EXPECT_TRUE(dialog_case::WaitFor([] { return PreviewColours() > 40; }, 20000))
      << "the preview beside the panel shows " << PreviewColours() << " colours";
  EXPECT_EQ(IsImagePanelShown(), 1);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"one.jpg", "two.jpg", "three.tif"}));
  for (int32_t c : {kShellImagesTab, kShellImageList, kShellIndividual, kShellBatch, kShellClose})
    EXPECT_TRUE(Visible(c)) << c;
  const int32_t w = GetDialogClientWidth(), h = GetDialogClientHeight();
  EXPECT_EQ(GetControlPosition(kShellPreview, 0), 105);
  // Read back through the dialog-unit conversion: within one unit.
  EXPECT_NEAR(GetControlPosition(kShellPreview, 2), w - 289, 1);
  EXPECT_NEAR(GetControlPosition(kShellPreview, 3), h - 45, 1);
  EXPECT_EQ(GetControlPosition(kShellMenuButton, 0), 87);
  dialog_case::Shoot(LC_SCREENSHOT_DIR, "lumacraft", "image_panel");
  // The images just added have one spot's block and an empty colour table of their own.
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_NE(ImageProductBlock(i), nullptr);
    ASSERT_NE(ImageProductInts(i), nullptr);
  }
  for (int32_t i = 1; i < 3; ++i) {
    EXPECT_EQ(ImageProductBlock(i)->size(), 32u) << i;
    EXPECT_EQ(std::count(ImageProductInts(i), ImageProductInts(i) + 24, 0), 24) << i;
    EXPECT_EQ(GetImageViewCentre(i, 0), -1) << i;
  }
  CloseImage(2, 0);
  EXPECT_EQ(ImageProductBlock(2), nullptr);
  CloseImage(1, 0);
  Pump();
  EXPECT_EQ(IsImagePanelShown(), 0);
  for (int32_t c : {kShellImagesTab, kShellImageList, kShellIndividual, kShellBatch, kShellClose})
    EXPECT_FALSE(Visible(c)) << c;
  EXPECT_EQ(GetControlPosition(kShellPreview, 0), 5);
  EXPECT_EQ(GetControlPosition(kShellPreview, 1), 22);
  EXPECT_NEAR(GetControlPosition(kShellPreview, 2), w - 189, 1);
  EXPECT_EQ(GetControlPosition(kShellMenuButton, 0), 4);
}

TEST_F(ImageSettingsTest, EachImageKeepsItsSettingsSpotsAndColourTable) {
  const Look looks[3] = {
      {5, 120, RGB(10, 20, 30), {{450, 300, 2000, 0, 0, 255, 0, 0}}, Table(1), 0},
      {kLcModeStudio, -80, RGB(200, 100, 50),
       {{100, 100, 1000, 0, 0, 255, 0, 100}, {400, 250, 3000, 10, 20, 200, 30, 50}, {-20, 700, 500, 1, 2, 3, 4, 5}},
       Table(2), 2},
      {kLcModeColorsPro, 300, RGB(1, 250, 3), {{0, 0, 2000, 0, 0, 255, 0, 0}}, Table(3), 0},
  };
  for (int32_t i = 0; i < 3; ++i) {
    if (i) SwitchTo(i);
    Apply(looks[i]);
  }
  for (int32_t to : {0, 2, 1, 0, 1, 2, 1}) {
    gShellProduct.StoreImageSettings(gCurrentImage);
    gCurrentImage = to;
    gShellProduct.SwitchImage(to);
    Pump();
    ExpectLook(looks[to], "image " + std::to_string(to));
    // The mode's layout ran for the restored mode.
    if (looks[to].mode == kLcModeStudio) { EXPECT_TRUE(Visible(63)) << to; }
    if (looks[to].mode == kLcModeColorsPro) { EXPECT_TRUE(Visible(74)) << to; }
    if (looks[to].mode != kLcModeStudio) { EXPECT_FALSE(Visible(63)) << to; }
  }
  // The record holds the colour box by its colour; the block the spots' bytes.
  const ImageSettingsRecord* r = GetImageSettingsRecord(1);
  EXPECT_EQ(r->values[0], 1);
  EXPECT_EQ(r->values[1 + 24], -80);
  EXPECT_EQ(uint32_t(r->values[1 + kLcColourBox1]), uint32_t(RGB(200, 100, 50)));
  EXPECT_EQ(ImageProductBlock(1)->size(), 3u * 32u);
  // Closing an image takes its entries with it: the last image keeps its own.
  SwitchTo(0);
  CloseImage(1, 0);
  Pump();
  gCurrentImage = 0;
  SwitchTo(1);
  ExpectLook(looks[2], "the former third image");
}

// The centre of the part of the image the preview shows, in image pixels.
POINT ViewCentre() {
  const FilterContext& k = gContext;
  const int32_t zoom = std::max(k.zoom, 1);
  return {((k.renderRight - k.renderLeft) / 2 + k.renderLeft) * zoom,
          ((k.renderBottom - k.renderTop) / 2 + k.renderTop) * zoom};
}

TEST_F(ImageSettingsTest, EachImageKeepsItsPreviewPosition) {
  const int32_t fit = GetControlValue(kLcZoomList);
  const int32_t old = SetControlValue(kLcZoomList, 11);  // 100 %: the picture is larger than the preview
  FireEvent(kLcZoomList, EventChange, old);
  Pump();
  const POINT asked[3] = {{250, 250}, {650, 350}, {450, 300}};
  POINT shown[3] = {};
  for (int32_t i = 0; i < 3; ++i) {
    if (i) SwitchTo(i);
    ScrollPreview(1, asked[i].x, asked[i].y, 0);
    Pump();
    shown[i] = ViewCentre();
  }
  ASSERT_NE(shown[0].x, shown[1].x) << "the preview did not scroll";
  // To and fro: the same view each time, never a pixel further.
  for (int32_t to : {0, 2, 1, 0, 2, 0, 2, 0}) {
    SwitchTo(to);
    EXPECT_EQ(ViewCentre().x, shown[to].x) << "image " << to;
    EXPECT_EQ(ViewCentre().y, shown[to].y) << "image " << to;
  }
  SetControlValue(kLcZoomList, fit);
  FireEvent(kLcZoomList, EventChange, 11);
  Pump();
}

TEST_F(ImageSettingsTest, AnImageNeverStoredKeepsTheCurrentState) {
  Apply({kLcModeStudio, 55, RGB(9, 9, 9), {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}, Table(7), 1});
  SwitchTo(2);
  EXPECT_EQ(GetImageSettingsRecord(2)->values[0], 0);
  ExpectLook({kLcModeStudio, 55, RGB(9, 9, 9), {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}, Table(7), 1},
             "never stored");
}

TEST_F(ImageSettingsTest, TheCurrentSpotStaysWithinTheRestoredSpots) {
  Apply({kLcModeStudio, 0, RGB(0, 0, 0), {{5, 5, 2000, 0, 0, 255, 0, 100}}, Table(4), 0});
  SwitchTo(1);
  Apply({kLcModeStudio, 0, RGB(0, 0, 0), {{1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3}},
         Table(5), 2});
  SwitchTo(0);
  EXPECT_EQ(CurrentSpots().size(), 1u);
  EXPECT_EQ(gContext.product.integers[kLcSelectedSpot], 0);
}

TEST_F(ImageSettingsTest, WithoutIndividualSettingsNothingIsStored) {
  gShellSettings.filterIndividual = 0;
  Apply({kLcModeStudio, 10, RGB(9, 9, 9), {{7, 7, 7, 7, 7, 7, 7, 7}}, Table(6), 0});
  SwitchTo(1);
  EXPECT_EQ(GetImageSettingsRecord(0)->values[0], 0);
  EXPECT_NE(GetImageViewCentre(0, 0), -1);
  SetSpots({{8, 8, 8, 8, 8, 8, 8, 8}});
  SwitchTo(0);
  EXPECT_EQ(CurrentSpots(), (Spots{{8, 8, 8, 8, 8, 8, 8, 8}}));
}

TEST_F(ImageSettingsTest, TheBatchFillGivesEmptyImagesTheCurrentSpots) {
  Apply({kLcModeStudio, 10, RGB(9, 9, 9), {{7, 7, 7, 7, 7, 7, 7, 7}}, Table(6), 0});
  SwitchTo(1);  // image 0 stored
  const Spots now = {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}};
  SetSpots(now);
  gShellProduct.InitImageSettings();
  // The batch switches to each image without storing the one it leaves.
  for (int32_t i : {1, 2}) {
    SetSpots({{0, 0, 0, 0, 0, 0, 0, 0}});
    gShellProduct.SwitchImage(i);
    EXPECT_EQ(CurrentSpots(), now) << i;
  }
  gShellProduct.SwitchImage(0);
  EXPECT_EQ(CurrentSpots(), (Spots{{7, 7, 7, 7, 7, 7, 7, 7}}));
  gCurrentImage = 0;
}

TEST(LumacraftFocus, AControlHasTheFocusOnlyWhenItsWindowHasIt) {
  SetFocus(gParams->controls[24].window);
  Pump();
  EXPECT_EQ(ControlHasFocus(24), 1);
  EXPECT_EQ(ControlHasFocus(27), 0);
  for (int32_t bad : {-1, 256, 100000}) EXPECT_EQ(ControlHasFocus(bad), 0) << bad;
  EXPECT_EQ(EnableHostBuffers(0), 1);
  EXPECT_EQ(EnableHostBuffers(1), 0);
}

}  // namespace

int main(int argc, char** argv) {
  return RunImageSwitchProgram(argc, argv, {
      .entries = LumacraftEntryPoints,
      .productFolder = "Lumacraft2",
      .installShell = [] {
        SetProductBindings(LumacraftShellBindings());
        LumacraftInstallShell(ShellEditionST);
      },
      .beforeStart = [] { gContext.hostImageWidth = 900, gContext.hostImageHeight = 600; },
  });
}
